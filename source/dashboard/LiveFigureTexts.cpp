/*
 * Turns a live figure's state, as the trace snapshot records it, into the clause a page shows in
 * place of the figure's value. liveFigureState picks the state field of each family, folding the
 * latency's own reading into the shared live-figure states. liveFigureStateText then chooses the
 * clause: empty when measured, the wait from measuringText while measuring, a "not measured"
 * clause naming the analysed probe, or a reason from withheldText. Every wait is converted from
 * samples to milliseconds at the snapshot's rate, so the text follows the live analysis's own
 * constants.
 */
#include "dashboard/LiveFigureTexts.h"

#include "analysis/HarmonicAnalysis.h"
#include "analysis/LiveAnalysis.h"
#include "analysis/TransferAnalysis.h"
#include "dashboard/ChartValueFormat.h"
#include "processor/PluginParameters.h"
#include "processor/link/TraceMode.h"
#include "processor/probe/ProbeGenerator.h"

namespace
{
/** A span of samples at the record's rate, in ms. */
juce::String samplesAsTime (const TraceReportSnapshot& s, int samples)
{
    // A snapshot without a positive rate is timed at 48 kHz, so a wait is still given as a time:
    // for example, 4800 samples read as 100 ms.
    const auto rate = s.sampleRateHz > 0.0f ? (double) s.sampleRateHz : 48000.0;
    return formatMilliseconds ((float) (samples * 1000.0 / rate));
}

juce::String measuringText (const TraceReportSnapshot& s, int family)
{
    const auto probe = s.analysedProbeType;
    // Only the impulse probe counts as clicks. For it, both the response and the latency wait for
    // two clicks to agree.
    const auto clicks = probe == generatorImpulse;

    switch (family)
    {
        // Point-only probes are tested first. A Level Sweep or a Step also names the second level
        // its point waits for.
        case liveFamilyResponse:
            // A tone's transfer holds within 0.25 dB over a frame; once its level moves, at two levels.
            if (probeGivesPointsOnly (probe))
                return "measuring: a tone's point shows once it has held within 0.25 dB for " + samplesAsTime (s, hopSizes::frame)
                       + (probe == generatorLevelSweep || probe == generatorStep ? " at two of its levels" : "");

            if (clicks)
                return "measuring: shown once two clicks agree on it";

            // Noise and the host's signal: a point shows once frames enough of it explain what it measured.
            return probe == generatorLogSweep ? juce::String ("measuring: each point shows once the sweep has passed it")
                                              : "measuring: each point shows once the probe has played " + samplesAsTime (s, TransferAnalysis::explainingHops * hopSizes::hop)
                                                    + " and explains what the point measured";

        case liveFamilyLatency:
            return clicks ? "measuring: shown once two clicks agree on it" : "measuring: shown once it has held to the sample for " + samplesAsTime (s, hopSizes::frame);

        case liveFamilyDistortion:
        case liveFamilyProducts:
            return "measuring: shown once " + juce::String (HarmonicAnalysis::seriesAgreeHops) + " steady hops in a row ("
                   + samplesAsTime (s, HarmonicAnalysis::seriesAgreeHops * hopSizes::hop) + ") agree within 10 %";

        // The level curve's wait depends on the role. The linked recorder waits on the Level Sweep
        // passing each level, while any other mode waits for the input level and the gain to hold.
        case liveFamilyLevelCurve:
            // The recorder's points wait for the sweep to settle past the latency and pass their level.
            return s.traceMode == traceModeLinkedRecorder ? "measuring: a level's point shows once the Level Sweep has played 250 ms past the latency and passed it"
                                                          : "measuring: a level's point shows once the input level and the gain have held for " + samplesAsTime (s, LiveAnalysis::levelHoldSamples);

        // A family outside the five gives an empty clause, not a wait.
        default:
            return {};
    }
}

// Any state other than the three withheld ones comes back empty. Through liveFigureStateText, an
// unknown state therefore shows no clause at all.
juce::String withheldText (const TraceReportSnapshot& s, int family, int state)
{
    switch (state)
    {
        case liveFigureWithheldEcho:
            // Only the response words its echo case by probe kind. The other families share the
            // clause about a held tone.
            if (family == liveFamilyResponse)
                return probeGivesPointsOnly (s.analysedProbeType) ? "withheld: the tone's output stepped while the tone held, as an echo or the last probe's tail joins it"
                                                                  : "withheld: the probe explains only part of the output, as an echo or a tail from beyond the frames joins it";

            return "withheld: the output moved while the tone held still, as an echo or the last probe's tail came out";

        case liveFigureWithheldUnresolved:
            return family == liveFamilyProducts ? "withheld: no product lies clear of the tones' window lobes" : "withheld: no harmonic lies clear of its neighbours' window lobes";

        case liveFigureWithheldNoDirectAnswer:
            if (family == liveFamilyLatency)
                return juce::String::fromUTF8 ("withheld: the probe comes out beyond \xc2\xb1") + juce::String (latencyReachSamples) + " samples, later than the frames reach";

            return "withheld: the output answered the probe only later than the frames reach, an echo with no direct path";

        default:
            return {};
    }
}
} // namespace

int liveFigureState (const TraceReportSnapshot& s, int family)
{
    switch (family)
    {
        case liveFamilyResponse: return s.responseState;
        case liveFamilyDistortion: return s.distortionState;
        case liveFamilyProducts: return s.productsState;
        case liveFamilyLevelCurve: return s.levelCurveState;
        case liveFamilyLatency:
            // The latency reading has its own enum, which is mapped here so that callers treat
            // every family alike. A reading other than measured, settling or beyond reach counts
            // as not measured.
            switch (s.latencyState)
            {
                case latencyMeasured: return liveFigureMeasured;
                case latencySettling: return liveFigureMeasuring;
                case latencyBeyondReach: return liveFigureWithheldNoDirectAnswer;
                default: return liveFigureNotMeasured;
            }
        default: return liveFigureNotMeasured;
    }
}

juce::String liveFigureStateText (const TraceReportSnapshot& s, int family)
{
    const auto state = liveFigureState (s, family);

    if (state == liveFigureMeasured)
        return {};

    if (state == liveFigureMeasuring)
        return measuringText (s, family);

    // The wording goes by the probe the snapshot analysed. If its type is outside the name list,
    // probeName returns an empty name and the clause ends after "the".
    if (state == liveFigureNotMeasured)
        return s.analysedProbeType == generatorOff ? juce::String ("not measured: no probe plays") : "not measured by the " + probeName (s.analysedProbeType);

    return withheldText (s, family, state);
}

juce::String probeName (int generatorType)
{
    const auto names = generatorTypeNames();
    // A negative type, or one past the end of the list, returns an empty string instead of
    // indexing out of range.
    return juce::isPositiveAndBelow (generatorType, names.size()) ? names[generatorType] : juce::String();
}

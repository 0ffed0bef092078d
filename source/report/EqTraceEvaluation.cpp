#include "report/EqTraceEvaluation.h"
#include "analysis/SideBySide.h"
#include "analysis/TransferAnalysis.h"
#include "numbers/NumberText.h"
#include "report/TraceLatency.h"
#include "report/TraceReportHelpers.h"
#include "report/TraceTypeEvaluations.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;
constexpr double twoPi = 2.0 * pi;

/** Where the stretches of the EQ program lie, in seconds from its start. */
namespace eqProgram
{
constexpr double sweepStart = 0.0, sweepSeconds = 10.0;
constexpr double impulseStart = 10.0, impulseEnd = 12.0;
constexpr double pinkStart = 12.0, pinkSeconds = 30.0;
constexpr double lowSweepStart = 42.0, highSweepStart = 52.0, levelSweepSeconds = 10.0;
} // namespace eqProgram

constexpr float minimumTraceProgress = 0.98f;
constexpr float nearFlatBelowDb = 0.75f; // a response whose largest change is smaller reads as near flat
constexpr juce::int64 maxTransferSamples = 131072;
constexpr double quietBeforeImpulse = 1.0e-5; // -100 dB re the measured peak

float meanAbs (const std::vector<float>& values)
{
    if (values.empty())
        return 0.0f;

    const auto sum = std::accumulate (values.begin(), values.end(), 0.0, [] (double total, float v)
        { return total + std::abs ((double) v); });
    return (float) (sum / (double) values.size());
}

//==============================================================================
/** measured[start + k + lag] - reference[start + k] for k < length, up to the end of the reference. */
std::vector<float> residualAfterLag (const std::vector<float>& reference, const std::vector<float>& measured, juce::int64 start, juce::int64 length, juce::int64 lag)
{
    std::vector<float> residual;

    for (juce::int64 k = 0; k < length && start + k < (juce::int64) reference.size(); ++k)
    {
        if (start + k < 0)
            continue;

        const auto m = start + k + lag;
        const auto measuredSample = m >= 0 && m < (juce::int64) measured.size() ? measured[(size_t) m] : 0.0f;
        residual.push_back (measuredSample - reference[(size_t) (start + k)]);
    }

    return residual;
}

void measureResidual (EqTraceMeasurement& m, const std::vector<float>& reference, const std::vector<float>& measured, juce::int64 start, juce::int64 length)
{
    const auto residual = residualAfterLag (reference, measured, start, length, m.lagSamples);

    if (residual.empty())
        return;

    m.residualRmsDb = rangeRmsDb (residual, 0, length);
    m.residualPeakDb = rangePeakDb (residual, 0, length);
    m.residualToInputDb = *m.residualRmsDb - rangeRmsDb (reference, start, start + length);
}

/** Unwraps from the second point on, each point brought within pi of the one before it. */
void unwrapPhase (std::vector<float>& phase)
{
    for (size_t i = 1; i < phase.size(); ++i)
    {
        auto value = (double) phase[i];
        const auto previous = (double) phase[i - 1];

        while (value - previous > pi)
            value -= twoPi;

        while (value - previous < -pi)
            value += twoPi;

        phase[i] = (float) value;
    }
}

/**
    A transfer's group delay (ms) from the sums of each signal and of each signal weighted by its
    sample time: with X = sum x[n] e^(-jwn) and Xn = sum n x[n] e^(-jwn), -d(arg X)/dw = Re (Xn / X),
    the phase's derivative at the frequency itself. A difference of the phase between grid points
    1/16 octave apart would average a narrow band's delay away. 0 where either sum vanishes.
*/
float groupDelayMsOf (std::complex<double> reference, std::complex<double> weightedReference, std::complex<double> measured, std::complex<double> weightedMeasured, double rate)
{
    if (std::abs (reference) < 1.0e-12 || std::abs (measured) < 1.0e-12)
        return 0.0f;

    const auto samples = (weightedMeasured / measured).real() - (weightedReference / reference).real();
    return (float) (samples * 1000.0 / rate);
}

/**
    The impulse stretch's two signals, the measured one moved back by the lag; and for the group
    delay both from where the response starts, as they are ("held") and weighted by their time
    from the impulse.
*/
struct ImpulseStretch
{
    std::vector<double> reference, measured, heldReference, heldMeasured, weightedReference, weightedMeasured;
    double rate = 1.0;

    /** The transfer's magnitude (dB) at each frequency, as the grid's is measured. */
    std::vector<float> magnitudesDb (const std::vector<float>& frequencies) const
    {
        const auto sums = singleFrequencySums (reference, measured, frequencies, rate);
        std::vector<float> levels (sums.size());

        for (size_t i = 0; i < sums.size(); ++i)
            levels[i] = (float) (20.0 * std::log10 (std::max (std::abs (sums[i].second / (sums[i].first + 1.0e-12)), 1.0e-12)));

        return levels;
    }
};

/**
    Where a curve's extreme at `index` lies between the grid points either side of it: the
    response `evaluate` gives at fine spacing there (in two passes, each 32 times finer than the
    last), where it is larger (or, for a cut, smaller) than the grid point's value; else the
    grid point. A narrow band's centre falls between grid points, and its depth with it.
*/
template <typename Evaluate>
std::pair<float, float> refineExtreme (const std::vector<float>& frequencies, const std::vector<float>& values, size_t index, bool highest, Evaluate&& evaluate)
{
    std::pair<float, float> best { frequencies[index], values[index] };
    const auto n = std::min (frequencies.size(), values.size());

    if (n < 2 || index >= n || ! std::isfinite (values[index]))
        return best;

    const auto better = [highest] (float value, float than)
    { return std::isfinite (value) && (highest ? value > than : value < than); };

    auto low = (double) frequencies[index > 0 ? index - 1 : 0];
    auto high = (double) frequencies[std::min (index + 1, n - 1)];

    for (int pass = 0; pass < 2 && high > low; ++pass)
    {
        constexpr int points = 33;
        std::vector<float> fine (points);

        for (int k = 0; k < points; ++k)
            fine[(size_t) k] = (float) (low * std::pow (high / low, (double) k / (points - 1)));

        const auto levels = evaluate (fine);
        auto found = -1;

        for (int k = 0; k < points && k < (int) levels.size(); ++k)
            if (better (levels[(size_t) k], best.second))
                best = { fine[(size_t) k], levels[(size_t) k] }, found = k;

        if (found < 0)
            break;

        low = fine[(size_t) std::max (found - 1, 0)];
        high = fine[(size_t) std::min (found + 1, points - 1)];
    }

    return best;
}

/** Both extremes of a curve, each moved to where `evaluate` finds it between the grid points. */
template <typename Evaluate>
ResponseExtremes refineExtremes (const std::vector<float>& frequencies, const std::vector<float>& values, Evaluate&& evaluate)
{
    auto extremes = findResponseExtremes (frequencies, values);
    const auto n = std::min (frequencies.size(), values.size());
    const auto indexOf = [&] (float frequency, float value)
    {
        for (size_t i = 0; i < n; ++i)
            if (frequencies[i] == frequency && values[i] == value)
                return i;

        return n;
    };

    if (const auto i = indexOf (extremes.maxBoostFrequencyHz, extremes.maxBoostDb); i < n)
        std::tie (extremes.maxBoostFrequencyHz, extremes.maxBoostDb) = refineExtreme (frequencies, values, i, true, evaluate);

    if (const auto i = indexOf (extremes.maxCutFrequencyHz, extremes.maxCutDb); i < n)
        std::tie (extremes.maxCutFrequencyHz, extremes.maxCutDb) = refineExtreme (frequencies, values, i, false, evaluate);

    return extremes;
}

/** The index of the first sample of largest magnitude. */
size_t largestAt (const std::vector<double>& x)
{
    return (size_t) std::distance (x.begin(), std::max_element (x.begin(), x.end(), [] (double a, double b)
                                                  { return std::abs (a) < std::abs (b); }));
}

/**
    Where the response to the impulse at `impulse` starts: after the last millisecond before it
    that the measured side held 100 dB under its peak. A linear-phase target rings before its
    peak; what lies earlier is the last stretch's tail.
*/
size_t responseStart (const std::vector<double>& measured, size_t impulse, double rate)
{
    if (measured.empty())
        return 0;

    const auto quiet = std::abs (measured[largestAt (measured)]) * quietBeforeImpulse;
    const auto quietRun = (size_t) std::max (1.0, 0.001 * rate);
    auto first = std::min (impulse, measured.size() - 1);

    for (size_t run = 0; first > 0 && run < quietRun; --first)
        run = std::abs (measured[first - 1]) <= quiet ? run + 1 : 0;

    return first;
}

/** The impulse stretch from `start`, at most maxTransferSamples long, the measured side moved back by the lag. */
ImpulseStretch impulseStretchOf (const std::vector<float>& reference, const std::vector<float>& measured, juce::int64 start, juce::int64 length, juce::int64 lag, double rate)
{
    const auto n = std::max<juce::int64> (std::min (length, maxTransferSamples), 0);
    ImpulseStretch stretch;
    stretch.rate = rate;
    stretch.reference.resize ((size_t) n);
    stretch.measured.resize ((size_t) n);

    for (juce::int64 k = 0; k < n; ++k)
    {
        const auto r = start + k;

        if (r < 0 || r >= (juce::int64) reference.size())
            continue;

        stretch.reference[(size_t) k] = reference[(size_t) r];
        const auto q = r + lag;

        if (q >= 0 && q < (juce::int64) measured.size())
            stretch.measured[(size_t) k] = measured[(size_t) q];
    }

    // The response from the quiet before the impulse: its sums are weighted by the time from the
    // impulse, so that the last stretch's tail, far before it, cannot read as delay.
    const auto impulse = stretch.reference.empty() ? 0 : largestAt (stretch.reference);
    stretch.heldReference.assign (stretch.reference.size(), 0.0);
    stretch.heldMeasured.assign (stretch.measured.size(), 0.0);
    stretch.weightedReference.assign (stretch.reference.size(), 0.0);
    stretch.weightedMeasured.assign (stretch.measured.size(), 0.0);

    for (auto k = responseStart (stretch.measured, impulse, rate); k < stretch.measured.size(); ++k)
    {
        const auto time = (double) k - (double) impulse;
        stretch.heldReference[k] = stretch.reference[k];
        stretch.heldMeasured[k] = stretch.measured[k];
        stretch.weightedReference[k] = time * stretch.reference[k];
        stretch.weightedMeasured[k] = time * stretch.measured[k];
    }

    return stretch;
}

/** Transfer of the impulse stretch at each analysis frequency, the measured side moved back by the latency. */
void measureImpulseTransfer (EqTraceMeasurement& m, const std::vector<float>& reference, const std::vector<float>& measured, juce::int64 start, juce::int64 length, double rate, int magnitudeSmoothing)
{
    const auto stretch = impulseStretchOf (reference, measured, start, length, m.lagSamples, rate);
    const auto points = m.frequencies.size();
    std::vector<float> magnitude (points);
    m.phaseRad.assign (points, 0.0f);
    m.groupDelayMs.assign (points, 0.0f);

    const auto sums = singleFrequencySums (stretch.reference, stretch.measured, m.frequencies, rate);
    const auto heldSums = singleFrequencySums (stretch.heldReference, stretch.heldMeasured, m.frequencies, rate);
    const auto weightedSums = singleFrequencySums (stretch.weightedReference, stretch.weightedMeasured, m.frequencies, rate);

    for (size_t i = 0; i < points; ++i)
    {
        const auto [r, q] = sums[i];
        const auto h = q / (r + 1.0e-12);
        magnitude[i] = (float) (20.0 * std::log10 (std::max (std::abs (h), 1.0e-12)));
        m.phaseRad[i] = (float) std::atan2 (h.imag(), h.real());
        m.groupDelayMs[i] = groupDelayMsOf (heldSums[i].first, weightedSums[i].first, heldSums[i].second, weightedSums[i].second, rate);
    }

    unwrapPhase (m.phaseRad);

    // By the user's fractional-octave choice, as the live curve: a fixed run of grid points
    // would span most of an octave and flatten any band narrower than that.
    jassert (magnitude.size() == (size_t) curveSizes::frequencyGrid);
    const auto unsmoothed = magnitude;

    if (magnitude.size() == (size_t) curveSizes::frequencyGrid)
        smoothMagnitudeOctaves (magnitudeSmoothing, m.frequencies.data(), magnitude.data());

    m.magnitudeDb = std::move (magnitude);

    // The extremes lie where the response has them, between grid points, unless the user's
    // smoothing has widened the drawn curve past a single point: then they are its own.
    if (m.magnitudeDb == unsmoothed)
        m.impulseExtremes = refineExtremes (m.frequencies, m.magnitudeDb, [&stretch] (const std::vector<float>& fine)
            { return stretch.magnitudesDb (fine); });
    else
        m.impulseExtremes = findResponseExtremes (m.frequencies, m.magnitudeDb);

    std::vector<float> midbandDelay;

    for (size_t i = 0; i < points; ++i)
        if (m.frequencies[i] >= 100.0f && m.frequencies[i] <= 10000.0f)
            midbandDelay.push_back (m.groupDelayMs[i]);

    if (! midbandDelay.empty())
        m.meanGroupDelayMs = medianOf (std::move (midbandDelay));
}

/**
    The impulse as the capture holds it, around the measured peak, on the time base of the live
    picture: a figure of the trace's own stretch, where the live picture would be whatever the
    analysis held when the report was made.
*/
void measureImpulsePicture (EqTraceMeasurement& m, const std::vector<float>& measured, juce::int64 peak, double rate)
{
    constexpr int points = curveSizes::impulse, before = points / 2;
    const auto peakMagnitude = std::max (1.0e-6f, peak >= 0 && peak < (juce::int64) measured.size() ? std::abs (measured[(size_t) peak]) : 0.0f);

    for (int n = 0; n < points; ++n)
    {
        const auto index = peak - before + n;

        if (index < 0 || index >= (juce::int64) measured.size())
            continue;

        m.impulseTimeMs.push_back ((float) ((double) (n - before) * 1000.0 / rate));
        m.impulseResponse.push_back (std::clamp (measured[(size_t) index] / peakMagnitude, -1.0f, 1.0f));
    }
}

void measureRinging (EqTraceMeasurement& m, const std::vector<float>& measured, juce::int64 peak, double rate)
{
    const auto before = secondsToSamples (rate, 0.02);
    const auto after = secondsToSamples (rate, 0.05);

    if (before > 1)
        m.preRingingDb = rangePeakDb (measured, peak - before, peak - 1);

    if (after > 1)
        m.postRingingDb = rangePeakDb (measured, peak + 1, peak + after);
}

/**
    The sweep's gain on the grid, the measured windows moved by the impulse's latency as the
    impulse transfer's are; `full` takes the gain at every window, where there is one.
*/
std::vector<float> sweepCurve (const TraceCapture& capture, double rate, double startSeconds, double seconds, const std::vector<float>& frequencies, juce::int64 latencySamples, LevelEnvelope* full = nullptr)
{
    auto response = measureSweepResponse (capture.reference, capture.measured, rate, startSeconds, seconds, latencySamples);
    auto curve = interpolateAtLogFrequencies (response.axis, response.levelsDb, frequencies);

    if (full != nullptr)
        *full = std::move (response);

    return curve;
}

/** The level dependency: the loud sweep's curve against the quiet one's. */
void compareLevelSweeps (EqTraceMeasurement& m)
{
    const auto n = std::min (m.lowCurveDb.size(), m.highCurveDb.size());
    m.differenceDb.resize (n);
    size_t largest = 0;

    for (size_t i = 0; i < n; ++i)
    {
        m.differenceDb[i] = m.highCurveDb[i] - m.lowCurveDb[i];

        if (std::abs (m.differenceDb[i]) > std::abs (m.differenceDb[largest]))
            largest = i;
    }

    if (n > 0)
    {
        m.maxDifferenceDb = std::abs (m.differenceDb[largest]);
        m.maxDifferenceFrequencyHz = m.frequencies[largest];
    }

    m.meanDifferenceDb = meanAbs (m.differenceDb);

    const auto& f = m.frequencies;
    const auto& d = m.differenceDb;
    m.bandSummary = { meanAbsInBand (f, d, 20.0f, 250.0f), meanAbsInBand (f, d, 250.0f, 2500.0f), meanAbsInBand (f, d, 2500.0f, 22000.0f), peakAbsInBand (f, d, 20.0f, 250.0f), peakAbsInBand (f, d, 250.0f, 2500.0f), peakAbsInBand (f, d, 2500.0f, 22000.0f) };
}
} // namespace

std::optional<EqTraceMeasurement> measureEqTrace (const TraceCapture& capture, double sampleRate, float traceProgress, int magnitudeSmoothing)
{
    const auto& reference = capture.reference;
    const auto& measured = capture.measured;

    if (reference.empty() || measured.empty() || ! (traceProgress >= minimumTraceProgress))
        return std::nullopt;

    const auto rate = sampleRate > 1.0 ? sampleRate : 1.0;
    EqTraceMeasurement m;
    m.frequencies = eqAnalysisFrequencies (rate);

    const auto impulseStart = secondsToSamples (rate, eqProgram::impulseStart);
    const auto impulseEnd = secondsToSamples (rate, eqProgram::impulseEnd);
    const auto impulseLength = impulseEnd - impulseStart;

    const auto peaks = findImpulsePeaks (reference, measured, impulseStart, impulseEnd);
    m.lagSamples = peaks.measured - peaks.reference;
    m.latencySamples = m.lagSamples + capture.alignedLatencySamples;
    m.latencyMs = (float) ((double) m.latencySamples * 1000.0 / rate);
    m.impulsePeakInputDb = rangePeakDb (reference, impulseStart, impulseEnd);
    m.impulsePeakOutputDb = rangePeakDb (measured, impulseStart, impulseEnd);

    measureResidual (m, reference, measured, impulseStart, impulseLength);
    measureImpulseTransfer (m, reference, measured, impulseStart, impulseLength, rate, magnitudeSmoothing);
    measureRinging (m, measured, peaks.measured, rate);
    measureImpulsePicture (m, measured, peaks.measured, rate);

    // The pink noise and the three sweeps read the capture and the lag only, and each writes its
    // own curve: side by side they take the time of the longest.
    LevelEnvelope sweepResponse;
    runSideBySide (4, true, [&] (size_t section)
        {
        switch (section)
        {
            case 0: m.noiseCurveDb = measureNoiseTransfer (reference, measured, rate, eqProgram::pinkStart, eqProgram::pinkSeconds, m.frequencies, m.lagSamples); break;
            case 1: m.sweepCurveDb = sweepCurve (capture, rate, eqProgram::sweepStart, eqProgram::sweepSeconds, m.frequencies, m.lagSamples, &sweepResponse); break;
            case 2: m.lowCurveDb = sweepCurve (capture, rate, eqProgram::lowSweepStart, eqProgram::levelSweepSeconds, m.frequencies, m.lagSamples); break;
            default: m.highCurveDb = sweepCurve (capture, rate, eqProgram::highSweepStart, eqProgram::levelSweepSeconds, m.frequencies, m.lagSamples); break;
        } });

    // Each section's extremes where its own measurement has them between grid points: the noise
    // measured again at fine spacing there, the sweep at each of its windows (every 1/94 octave).
    m.noiseExtremes = refineExtremes (m.frequencies, m.noiseCurveDb, [&] (const std::vector<float>& fine)
        { return measureNoiseTransfer (reference, measured, rate, eqProgram::pinkStart, eqProgram::pinkSeconds, fine, m.lagSamples); });
    m.noiseMeanAbsDb = meanAbs (m.noiseCurveDb);
    m.sweepExtremes = refineExtremes (m.frequencies, m.sweepCurveDb, [&] (const std::vector<float>& fine)
        { return interpolateAtLogFrequencies (sweepResponse.axis, sweepResponse.levelsDb, fine); });

    // Past its first and last windows the curve holds their gains: an extreme there lies where
    // the sweep measured it, not at a grid end it never reached.
    if (! sweepResponse.axis.empty())
    {
        const auto [lowest, highest] = std::minmax_element (sweepResponse.axis.begin(), sweepResponse.axis.end());

        for (auto* hz : { &m.sweepExtremes.maxBoostFrequencyHz, &m.sweepExtremes.maxCutFrequencyHz })
            *hz = std::clamp (*hz, *lowest, *highest);
    }
    m.sweepMeanAbsDb = meanAbs (m.sweepCurveDb);
    compareLevelSweeps (m);
    return m;
}

namespace
{
/** A frequency to three significant digits, as the pages write it: "296 Hz", "2.96 kHz". */
juce::String frequencyText (float hz)
{
    return std::abs (hz) >= 999.5f ? formatSignificant (hz / 1000.0) + " kHz" : formatSignificant (hz, 3, 2) + " Hz";
}
} // namespace

std::vector<TraceFinding> buildEqFindings (float peakFrequencyHz, float peakGainDb, float declaredMeanAbsDeltaDb, bool declaredModelPresent)
{
    std::vector<TraceFinding> findings;

    if (std::abs (peakGainDb) < nearFlatBelowDb)
        findings.push_back ({ "eq_near_flat", "Magnitude response", "Measured response is near flat in the current trace.", "info" });
    else
        findings.push_back ({ "eq_change_detected", "Magnitude response", "Measured response shows a clear EQ-like change around " + frequencyText (peakFrequencyHz) + ".", "notice" });

    if (declaredModelPresent)
        findings.push_back ({ "declared_vs_measured_delta", "Declared vs measured", "Declared curve comparison is available; mean absolute delta is " + fixedDecimalsText (declaredMeanAbsDeltaDb, 2) + " dB.", "info" });
    else
        findings.push_back ({ "declared_curve_missing", "Declared setting", "No fixed band form is assumed; add declared EQ bands or controls before judging target-vs-measured fit.", "info" });

    findings.push_back ({ "eq_multi_case_batch", "Case workflow", "Dynamic EQ Trace expects case folders such as 00_flat and 01_bell_1k_p6_q1 with numeric-prefix signal matching.", "info" });
    return findings;
}

//==============================================================================
namespace
{
using Measured = std::optional<EqTraceMeasurement>;

/** Sets `key` to the measured value, or to null without a measurement. */
template <typename Read>
void setMeasured (juce::DynamicObject& object, const char* key, const Measured& m, Read&& read)
{
    object.setProperty (key, m ? juce::var ((double) read (*m)) : juce::var());
}

/** Sets `key` to the measured curve, or to an empty array without a measurement. */
void setCurve (juce::DynamicObject& object, const char* key, const Measured& m, std::vector<float> EqTraceMeasurement::*curve)
{
    setFloatArrayProperty (object, key, m ? (*m).*curve : std::vector<float>());
}

void setExtremes (juce::DynamicObject& object, const Measured& m, ResponseExtremes EqTraceMeasurement::*extremes)
{
    setMeasured (object, "max_boost_db", m, [&] (const auto& x)
        { return (x.*extremes).maxBoostDb; });
    setMeasured (object, "max_cut_db", m, [&] (const auto& x)
        { return (x.*extremes).maxCutDb; });
    setMeasured (object, "max_boost_freq_hz", m, [&] (const auto& x)
        { return (x.*extremes).maxBoostFrequencyHz; });
    setMeasured (object, "max_cut_freq_hz", m, [&] (const auto& x)
        { return (x.*extremes).maxCutFrequencyHz; });
}

/**
    The measured impulse picture; without a measurement the snapshot's live one, the points at
    which both the time and the value are finite.
*/
void setImpulsePicture (juce::DynamicObject& object, const Measured& m, const TraceReportSnapshot& snapshot)
{
    if (m)
    {
        setFloatArrayProperty (object, "impulse_time_ms", m->impulseTimeMs);
        setFloatArrayProperty (object, "impulse_response", m->impulseResponse);
        return;
    }

    std::vector<float> times, values;

    for (int i = 0; i < curveSizes::impulse; ++i)
    {
        if (std::isfinite (snapshot.impulseTimeMs[i]) && std::isfinite (snapshot.impulseResponse[i]))
        {
            times.push_back (snapshot.impulseTimeMs[i]);
            values.push_back (snapshot.impulseResponse[i]);
        }
    }

    setFloatArrayProperty (object, "impulse_time_ms", times);
    setFloatArrayProperty (object, "impulse_response", values);
}

/** `unmeasuredLatency`: what stands in without a measurement, the latency the target reports. */
juce::var makeImpulseTest (const Measured& m, const TraceReportSnapshot& snapshot, const TraceLatency& unmeasuredLatency)
{
    auto* impulse = new juce::DynamicObject();
    impulse->setProperty ("latency_samples", m ? m->latencySamples : unmeasuredLatency.samples);
    impulse->setProperty ("latency_ms", m ? (double) m->latencyMs : unmeasuredLatency.ms);
    setMeasured (*impulse, "impulse_peak_input_dbfs", m, [] (const auto& x)
        { return x.impulsePeakInputDb; });
    setMeasured (*impulse, "impulse_peak_output_dbfs", m, [] (const auto& x)
        { return x.impulsePeakOutputDb; });
    setExtremes (*impulse, m, &EqTraceMeasurement::impulseExtremes);
    impulse->setProperty ("mean_group_delay_ms_100hz_10khz", m ? numberOrNull (m->meanGroupDelayMs) : juce::var());
    impulse->setProperty ("max_post_ringing_dbfs_50ms", m ? numberOrNull (m->postRingingDb) : juce::var());
    impulse->setProperty ("max_pre_ringing_dbfs_20ms", m ? numberOrNull (m->preRingingDb) : juce::var());
    setMeasured (*impulse, "magnitude_peak_frequency_hz", m, [] (const auto& x)
        { return x.impulseExtremes.peakFrequencyHz(); });
    setMeasured (*impulse, "magnitude_peak_db", m, [] (const auto& x)
        { return x.impulseExtremes.peakDb(); });
    setCurve (*impulse, "curve_frequency_hz", m, &EqTraceMeasurement::frequencies);
    setCurve (*impulse, "magnitude_curve_db", m, &EqTraceMeasurement::magnitudeDb);
    setCurve (*impulse, "phase_curve_rad", m, &EqTraceMeasurement::phaseRad);
    setCurve (*impulse, "group_delay_curve_ms", m, &EqTraceMeasurement::groupDelayMs);
    setImpulsePicture (*impulse, m, snapshot);

    for (const auto* key : { "magnitude_response_available", "phase_response_available", "group_delay_available", "impulse_response_available" })
        impulse->setProperty (key, snapshot.hasReference);

    return juce::var (impulse);
}

juce::var makeResidualTest (const Measured& m)
{
    auto* residual = new juce::DynamicObject();
    residual->setProperty ("residual_rms_dbfs", m ? numberOrNull (m->residualRmsDb) : juce::var());
    residual->setProperty ("residual_peak_dbfs", m ? numberOrNull (m->residualPeakDb) : juce::var());
    residual->setProperty ("residual_to_input_rms_db", m ? numberOrNull (m->residualToInputDb) : juce::var());
    return juce::var (residual);
}

juce::var makeNoiseTest (const Measured& m, const TraceReportSnapshot& snapshot)
{
    auto* noise = new juce::DynamicObject();
    // The live measured-minus-reference level, not a figure of the noise stretch.
    noise->setProperty ("mean_change_db", (double) snapshot.gainDb);
    setMeasured (*noise, "mean_abs_change_db", m, [] (const auto& x)
        { return x.noiseMeanAbsDb; });
    setExtremes (*noise, m, &EqTraceMeasurement::noiseExtremes);
    setCurve (*noise, "curve_frequency_hz", m, &EqTraceMeasurement::frequencies);
    setCurve (*noise, "curve_db", m, &EqTraceMeasurement::noiseCurveDb);
    return juce::var (noise);
}

juce::var makeSweepTest (const Measured& m)
{
    auto* sweep = new juce::DynamicObject();
    setExtremes (*sweep, m, &EqTraceMeasurement::sweepExtremes);
    setMeasured (*sweep, "mean_abs_change_db", m, [] (const auto& x)
        { return x.sweepMeanAbsDb; });
    setMeasured (*sweep, "mean_magnitude_change_db", m, [] (const auto& x)
        { return x.sweepMeanAbsDb; });
    setMeasured (*sweep, "peak_frequency_hz", m, [] (const auto& x)
        { return x.sweepExtremes.peakFrequencyHz(); });
    setMeasured (*sweep, "peak_gain_db", m, [] (const auto& x)
        { return x.sweepExtremes.peakDb(); });
    setCurve (*sweep, "curve_frequency_hz", m, &EqTraceMeasurement::frequencies);
    setCurve (*sweep, "curve_db", m, &EqTraceMeasurement::sweepCurveDb);
    return juce::var (sweep);
}

juce::var makeBandSummary (const EqBandSummary& bands)
{
    auto* summary = new juce::DynamicObject();
    summary->setProperty ("low_mean_abs_db", (double) bands.lowMeanAbsDb);
    summary->setProperty ("mid_mean_abs_db", (double) bands.midMeanAbsDb);
    summary->setProperty ("high_mean_abs_db", (double) bands.highMeanAbsDb);
    summary->setProperty ("low_peak_abs_db", (double) bands.lowPeakAbsDb);
    summary->setProperty ("mid_peak_abs_db", (double) bands.midPeakAbsDb);
    summary->setProperty ("high_peak_abs_db", (double) bands.highPeakAbsDb);
    return juce::var (summary);
}

juce::var makeLevelDependencyTest (const Measured& m, const juce::var& bandSummary)
{
    auto* level = new juce::DynamicObject();
    setMeasured (*level, "max_curve_difference_db", m, [] (const auto& x)
        { return x.maxDifferenceDb; });
    setMeasured (*level, "mean_curve_difference_db", m, [] (const auto& x)
        { return x.meanDifferenceDb; });
    setMeasured (*level, "max_difference_freq_hz", m, [] (const auto& x)
        { return x.maxDifferenceFrequencyHz; });
    setCurve (*level, "curve_frequency_hz", m, &EqTraceMeasurement::frequencies);
    setCurve (*level, "low_curve_db", m, &EqTraceMeasurement::lowCurveDb);
    setCurve (*level, "high_curve_db", m, &EqTraceMeasurement::highCurveDb);
    setCurve (*level, "difference_curve_db", m, &EqTraceMeasurement::differenceDb);

    if (! bandSummary.isVoid())
        level->setProperty ("band_summary", bandSummary);

    const auto levelIndependent = m == std::nullopt || sweepsLookLevelIndependent (m->meanDifferenceDb, m->maxDifferenceDb);
    level->setProperty ("note", levelIndependent ? "Low-level and high-level sweep curves are very similar; behavior looks mostly level-independent." : "Level-dependent difference detected; this may be dynamic EQ, saturation, or another nonlinear process.");
    return juce::var (level);
}
} // namespace

void buildEqTraceSections (TraceReport& report, const TraceReportSnapshot& snapshot, const TraceCapture& capture, double sampleRate, int magnitudeSmoothing)
{
    const auto measurement = measureEqTrace (capture, sampleRate, snapshot.traceProgress, magnitudeSmoothing);

    juce::var bandSummary;

    if (measurement)
    {
        bandSummary = makeBandSummary (measurement->bandSummary);
        report.rawAnalysis->setProperty ("dynamic_band_summary", bandSummary);
    }

    auto& tests = *report.measuredBehavior;
    tests.setProperty ("impulse", makeImpulseTest (measurement, snapshot, traceLatencyOf (report.focus, capture, sampleRate, snapshot.traceProgress)));
    tests.setProperty ("residual", makeResidualTest (measurement));
    tests.setProperty ("pink_noise_average_spectral_change", makeNoiseTest (measurement, snapshot));
    tests.setProperty ("sweep_magnitude_response", makeSweepTest (measurement));
    tests.setProperty ("level_dependency", makeLevelDependencyTest (measurement, bandSummary));

    // The snapshot's curve peak is the live transfer reading, smoothed over the last publishes: when
    // a trace completes it still trails the closing sweep (a 1 kHz bell read as 2.5 kHz). A measured
    // capture names the peak of the magnitude its impulse section and page show, unless that reads
    // near flat where the sweep does not: a dynamic band that one quiet impulse does not wake.
    auto peakHz = snapshot.curvePeakFrequencyHz, peakDb = snapshot.curvePeakDb;

    if (measurement)
    {
        const auto& impulse = measurement->impulseExtremes;
        const auto& sweep = measurement->sweepExtremes;
        const auto& shown = std::abs (impulse.peakDb()) < nearFlatBelowDb && std::abs (sweep.peakDb()) >= nearFlatBelowDb ? sweep : impulse;
        peakHz = shown.peakFrequencyHz();
        peakDb = shown.peakDb();
    }

    report.summaryCards.clear();

    // Only declared bands make a model to hold the measurement against: the measured fit,
    // compared with the measurement it was fitted to, would always agree with it.
    const auto declaredModel = snapshot.eqModelPresent && snapshot.eqModelFromMapping;

    for (const auto& finding : buildEqFindings (peakHz, peakDb, snapshot.eqModelMeanAbsDiffDb, declaredModel))
        report.summaryCards.add (makeFinding (finding));
}

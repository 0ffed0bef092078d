#include "dashboard/LinkedRoleView.h"

#include "analysis/HopAnalysis.h"
#include "analysis/LevelCurveAnalysis.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/LiveFigureTexts.h"
#include "numbers/NumberText.h"
#include "processor/PluginParameters.h"
#include "processor/link/TraceMode.h"
#include "processor/probe/ProbeSequence.h"
#include "report/CompTraceSections.h"
#include "report/TraceCatalogue.h"
#include "report/TraceReportHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
bool isEqKind (int traceKind)
{
    return traceKind == traceFocusEq || traceKind == traceFocusDynamicEq;
}

bool isCompressorKind (int traceKind)
{
    return traceKind == traceFocusComp || traceKind == traceFocusMultibandComp;
}

bool keptCurveHasAGap (const TraceReportSnapshot& s);

/**
    "schedule 42.0%, Log Sweep", or once its pass is over "schedule complete", which the recorder's
    pages keep showing the results of.
*/
juce::String scheduleText (const TraceReportSnapshot& s)
{
    if (s.sequenceStarted && s.traceMode == traceModeLinkedRecorder)
        return keptCurveHasAGap (s) ? "last schedule's results, part lost" : "last schedule's results";

    if (s.sequenceStarted)
        return "schedule complete";

    return "schedule " + formatPercent (s.sequenceProgress) + "%, " + probeName (s.analysedProbeType);
}

constexpr float roleNotANumber = std::numeric_limits<float>::quiet_NaN();

juce::var numberOrVoid (float value)
{
    return std::isfinite (value) ? juce::var ((double) value) : juce::var();
}

/** While the schedule's probe gives points only, the pages draw the curve an earlier probe drew. */
bool drawsKeptCurve (const TraceReportSnapshot& s)
{
    return s.keptCurveProbeType != 0 && probeGivesPointsOnly (s.analysedProbeType);
}

/**
    A stretch of grid points a drawn curve lacks where the analysis never read its frames (late
    blocks on a busy machine, a worker behind): between two points it drew, or below its first or
    above its last once a whole sweep has passed (a kept curve, or the last schedule's).
*/
struct LostStretch
{
    bool lost = false;
    float from = 0.0f, to = 0.0f; // Hz on a response, input dBFS on a level curve
};

bool isOverSchedule (const TraceReportSnapshot& s);

/** Every stretch the drawn response lacks, lowest first. */
std::vector<LostStretch> lostStretchesOf (const TraceReportSnapshot& s)
{
    constexpr int grid = curveSizes::frequencyGrid;
    constexpr int wholeBandShort = 8; // grid points, about half an octave: a finished sweep reaches nearer either end
    const auto kept = drawsKeptCurve (s);
    const auto* magnitudeDb = kept ? s.keptMagnitudeDb : s.magnitudeDb;
    const auto* frequencyHz = kept ? s.keptFrequencyHz : s.frequencyHz;
    const auto probe = kept || isOverSchedule (s) ? s.keptCurveProbeType : s.analysedProbeType;
    const auto wholeSweepPassed = (kept || isOverSchedule (s)) && probe == LiveAnalysisContext::logSweepGenerator;
    auto first = -1, last = -1;

    for (int i = 0; i < grid; ++i)
    {
        if (std::isfinite (magnitudeDb[i]))
        {
            first = first < 0 ? i : first;
            last = i;
        }
    }

    std::vector<LostStretch> stretches;

    if (first < 0)
        return stretches;

    const auto add = [&] (int from, int to)
    { stretches.push_back ({ true, frequencyHz[from], frequencyHz[to] }); };

    if (wholeSweepPassed && first >= wholeBandShort)
        add (0, first - 1);

    for (int i = first + 1, runStart = -1; i <= last; ++i)
    {
        if (! std::isfinite (magnitudeDb[i]))
            runStart = runStart < 0 ? i : runStart;
        else if (runStart >= 0)
        {
            add (runStart, i - 1);
            runStart = -1;
        }
    }

    if (wholeSweepPassed && last < grid - wholeBandShort)
        add (last + 1, grid - 1);

    return stretches;
}

/** The input RMS level (dBFS) the schedule's Level Sweep ends at: its sine's peak level less 3 dB; NaN in a schedule without one. */
float levelSweepTopInputDb()
{
    for (auto t = 0.0; t < 30.0; t += 0.1)
        if (const auto row = linkedScheduleSettings (measurementProfileGeneric, 0, t); row.generatorType == generatorLevelSweep)
            return row.levelDb - 3.01f;

    return roleNotANumber;
}

/**
    The widest stretch of input levels the recorder's level curve lacks once its Level Sweep has
    played (another probe plays, or the schedule is over): between two points it drew, or above
    its last one short of where the sweep ended. Levels in dBFS, as the drawn points' inputs.
*/
LostStretch lostLevelsOf (const TraceReportSnapshot& s)
{
    // Bins lie 0.82 dB apart; the follower's settling leaves the sweep's last dB or two unread.
    constexpr float topShortDb = 2.0f, binsApartDb = 78.0f / (float) (curveSizes::levelCurveBins - 1);
    LostStretch widest;

    if (! isCompressorKind (s.traceFocus) || s.analysedProbeType == generatorLevelSweep)
        return widest;

    auto previous = -1;
    auto widestDb = 0.0f;

    for (int k = 0; k < curveSizes::levelCurveBins; ++k)
    {
        if (s.levelCurveCoverage[k] < levelCurveCoveredWeight)
            continue;

        if (previous >= 0 && k - previous > 1 && s.levelCurveInputDb[k] - s.levelCurveInputDb[previous] > widestDb)
        {
            widestDb = s.levelCurveInputDb[k] - s.levelCurveInputDb[previous];
            widest = { true, s.levelCurveInputDb[previous + 1], s.levelCurveInputDb[k - 1] };
        }

        previous = k;
    }

    const auto topDb = levelSweepTopInputDb();

    if (previous >= 0 && std::isfinite (topDb) && s.levelCurveInputDb[previous] < topDb - topShortDb && topDb - s.levelCurveInputDb[previous] > widestDb)
        widest = { true, s.levelCurveInputDb[previous] + binsApartDb, topDb };

    return widest;
}

bool keptCurveHasAGap (const TraceReportSnapshot& s)
{
    return isEqKind (s.traceFocus) ? ! lostStretchesOf (s).empty() : lostLevelsOf (s).lost;
}

bool placesAnImpulse (const float (&response)[curveSizes::impulse])
{
    return std::any_of (std::begin (response), std::end (response), [] (float v)
        { return v != 0.0f; });
}

/** While the probe playing places no impulse, the page draws the last one placed. */
bool drawsKeptImpulse (const TraceReportSnapshot& s)
{
    return s.keptImpulseProbeType != 0 && ! placesAnImpulse (s.impulseResponse);
}

/** The latency the pages quote: the live reading, or while the probe playing places no delay the last one kept. */
struct ShownLatency
{
    int state = latencyUnmeasured;
    float samples = roleNotANumber, ms = roleNotANumber;
    bool kept = false;
};

ShownLatency shownLatency (const TraceReportSnapshot& s)
{
    if (s.latencyState == latencyUnmeasured && s.keptLatencyProbeType != 0)
        return { s.keptLatencyState, s.keptLatencySamples, s.keptLatencyMs, true };

    return { s.latencyState, s.latencySamples, s.latencyMs, false };
}

bool isOverSchedule (const TraceReportSnapshot& s)
{
    return s.traceMode == traceModeLinkedRecorder && s.sequenceStarted;
}

/** "Measured by the Log Sweep (kept while the Sine gives points): " or, once the schedule has played, "Measured by the last schedule's Log Sweep: ". */
juce::String keptLead (const TraceReportSnapshot& s, int probe, const char* whileItDoes)
{
    if (isOverSchedule (s))
        return "Measured by the last schedule's " + probeName (probe) + ": ";

    return "Measured by the " + probeName (probe) + " (kept while the " + probeName (s.analysedProbeType) + " " + whileItDoes + "): ";
}

/** The highest measured point of a drawn curve; level and frequency stay NaN where none is measured. */
void highestPointOf (const std::vector<float>& hz, const std::vector<float>& magnitudeDb, float& peakDb, float& peakHz)
{
    peakDb = peakHz = roleNotANumber;

    for (size_t i = 0; i < magnitudeDb.size(); ++i)
    {
        if (std::isfinite (magnitudeDb[i]) && (std::isnan (peakDb) || magnitudeDb[i] > peakDb))
        {
            peakDb = magnitudeDb[i];
            peakHz = hz[i];
        }
    }
}

/**
    The narrowest band the pair's drawn response resolves: the live frames' bins are
    sampleRate / frame apart, and a band drawn over fewer than this many of them is drawn wider
    and shallower than it is (a cut of -9 dB a sixth of an octave wide reads about -5.5 dB).
*/
float resolvedWidthHz (const TraceReportSnapshot& s)
{
    constexpr float leastBins = 8.0f;
    const auto rate = s.sampleRateHz > 0.0f ? s.sampleRateHz : 48000.0f;
    return leastBins * rate / (float) hopSizes::frame;
}

juce::DynamicObject::Ptr transferSection (const TraceReportSnapshot& s)
{
    constexpr auto grid = (size_t) curveSizes::frequencyGrid;
    const auto kept = drawsKeptCurve (s);
    const auto* frequencyHz = kept ? s.keptFrequencyHz : s.frequencyHz;
    const auto* magnitudeDb = kept ? s.keptMagnitudeDb : s.magnitudeDb;
    const auto* groupDelayMs = kept ? s.keptGroupDelayMs : s.groupDelayMs;
    const auto* phaseDeg = kept ? s.keptPhaseDeg : s.phaseDeg;
    std::vector<float> hz (frequencyHz, frequencyHz + grid), magnitude (magnitudeDb, magnitudeDb + grid), groupDelay (groupDelayMs, groupDelayMs + grid), phase (grid);
    auto measured = false;

    for (size_t i = 0; i < grid; ++i)
    {
        phase[i] = phaseDeg[i] * juce::MathConstants<float>::pi / 180.0f;
        measured = measured || std::isfinite (magnitude[i]);
    }

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    setFloatArrayProperty (*section, "curve_frequency_hz", hz);
    setFloatArrayProperty (*section, "magnitude_curve_db", magnitude);
    setFloatArrayProperty (*section, "phase_curve_rad", phase);
    setFloatArrayProperty (*section, "group_delay_curve_ms", groupDelay);
    const auto latency = shownLatency (s);
    const auto latencyIsFigure = latency.state == latencyMeasured;
    section->setProperty ("latency_samples", latencyIsFigure ? numberOrVoid (latency.samples) : juce::var());
    section->setProperty ("latency_ms", latencyIsFigure ? numberOrVoid (latency.ms) : juce::var());

    if (latency.kept || isOverSchedule (s))
        section->setProperty ("latency_probe_name", probeName (s.keptLatencyProbeType));

    // The impulse page draws the impulse the probe playing places, else the last one placed; not
    // one placed while its delay is still measuring, which lies where no delay is known yet.
    const auto keptImpulse = drawsKeptImpulse (s);
    const auto placedWhileMeasuring = ! keptImpulse && latencyReadingText (s).startsWith ("measuring: ");

    if (! placedWhileMeasuring && (keptImpulse || placesAnImpulse (s.impulseResponse)))
    {
        const auto& response = keptImpulse ? s.keptImpulseResponse : s.impulseResponse;
        const auto& timeMs = keptImpulse ? s.keptImpulseTimeMs : s.impulseTimeMs;
        setFloatArrayProperty (*section, "impulse_time_ms", std::vector<float> (std::begin (timeMs), std::end (timeMs)));
        setFloatArrayProperty (*section, "impulse_response", std::vector<float> (std::begin (response), std::end (response)));
        section->setProperty ("impulse_probe_name", probeName (keptImpulse || isOverSchedule (s) ? s.keptImpulseProbeType : s.analysedProbeType));
    }
    // The live peak follows the points the playing tone gives; a kept curve's peak is its own.
    auto peakDb = s.curvePeakDb, peakHz = s.curvePeakFrequencyHz;

    if (kept)
        highestPointOf (hz, magnitude, peakDb, peakHz);

    section->setProperty ("magnitude_peak_db", numberOrVoid (peakDb));
    section->setProperty ("magnitude_peak_frequency_hz", numberOrVoid (peakHz));
    section->setProperty ("measurement_available", measured);
    section->setProperty ("resolution_hz", (double) resolvedWidthHz (s));
    section->setProperty ("probe_name", probeName (kept ? s.keptCurveProbeType : s.analysedProbeType)); // the legend names the probe, not an impulse
    return section;
}

/** What the drawn points of a static curve hold, read from them alone. */
struct DrawnCurveReading
{
    float constantGainDb = roleNotANumber; // set where every point lies one gain from the diagonal
    float constantGainFromDb = roleNotANumber; // set where only the points from there up do
    float thresholdDb = roleNotANumber; // where the unity stretch below meets the stretch above
    float slope = roleNotANumber; // of the highest points above the threshold that lie on one line
    bool stepsKeepNoSlope = false; // enough points above the threshold to read one, but on no one line
};

// Ripple of a few tenths of a dB is no bend: a curve within this much of one gain is that gain.
constexpr float onGainToleranceDb = 0.75f;
// A slope is read from a run of points within this much of one line, spanning this much input:
// a few points past a soft knee lie near a line of any slope between 1 and flat.
constexpr float onSlopeToleranceDb = 0.25f, leastSlopeSpanDb = 6.0f;
// Highest steps at one gain over this much input are a gain, not a stretch above a knee.
constexpr float leastGainSpanDb = 12.0f;
constexpr size_t leastPointsForSlope = 4;
constexpr double halvesAgreeWithin = 0.05; // dB per dB
constexpr float ratioFromDb = -30.0f;

struct LineFit
{
    double offset = 0.0, slope = 1.0, largestMissDb = 0.0;
};

/** Least squares over points [from, to); slope 1 when the inputs do not spread. */
LineFit fitLine (const std::vector<float>& x, const std::vector<float>& y, size_t from, size_t to)
{
    const auto n = (double) (to - from);
    double sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;

    for (auto i = from; i < to; ++i)
    {
        sumX += x[i];
        sumY += y[i];
        sumXX += (double) x[i] * x[i];
        sumXY += (double) x[i] * y[i];
    }

    LineFit fit;
    const auto divisor = n * sumXX - sumX * sumX;

    if (std::abs (divisor) > 1.0e-6)
        fit.slope = (n * sumXY - sumX * sumY) / divisor;

    fit.offset = (sumY - fit.slope * sumX) / n;

    for (auto i = from; i < to; ++i)
        fit.largestMissDb = std::max (fit.largestMissDb, std::abs (y[i] - (fit.offset + fit.slope * x[i])));

    return fit;
}

/** Mean output minus input over points [from, to), and the furthest point from that gain. */
LineFit fitGain (const std::vector<float>& x, const std::vector<float>& y, size_t from, size_t to)
{
    LineFit fit;

    for (auto i = from; i < to; ++i)
        fit.offset += y[i] - x[i];

    fit.offset /= (double) (to - from);

    for (auto i = from; i < to; ++i)
        fit.largestMissDb = std::max (fit.largestMissDb, std::abs (y[i] - x[i] - fit.offset));

    return fit;
}

/**
    The live fit takes every covered point above -30 dB and the live threshold the first local
    slope off 1, so a knee inside that range mixes two slopes into one ratio and ripple reads as a
    threshold. Here a curve within the tolerance of one gain is that gain; otherwise the points
    split where a unity stretch and the stretch above fit best, and only the highest points above
    the split (and above -30 dB) that lie on one line give the slope.
*/
DrawnCurveReading readDrawnCurve (const std::vector<float>& x, const std::vector<float>& y)
{
    DrawnCurveReading reading;
    const auto n = x.size();

    if (n < 2)
        return reading;

    if (const auto whole = fitGain (x, y, 0, n); whole.largestMissDb <= onGainToleranceDb)
    {
        reading.constantGainDb = (float) whole.offset;
        return reading;
    }

    // The highest steps lying at one gain over a wide stretch, whatever lies below them (a reverb's
    // or an echo's first steps carry the tail of the probe before them): a gain from there up, no knee.
    auto gainFrom = n;

    while (gainFrom > 0 && fitGain (x, y, gainFrom - 1, n).largestMissDb <= onGainToleranceDb)
        --gainFrom;

    if (n - gainFrom >= leastPointsForSlope && x[n - 1] - x[gainFrom] >= leastGainSpanDb)
    {
        reading.constantGainDb = (float) fitGain (x, y, gainFrom, n).offset;
        reading.constantGainFromDb = x[gainFrom];
        return reading;
    }

    auto bestError = std::numeric_limits<double>::max();
    size_t split = 0;
    LineFit below, above;

    for (size_t b = 1; b < n; ++b)
    {
        const auto low = fitGain (x, y, 0, b);
        const auto high = fitLine (x, y, b, n);
        auto error = 0.0;

        for (size_t i = 0; i < n; ++i)
        {
            const auto miss = i < b ? y[i] - x[i] - low.offset : y[i] - (high.offset + high.slope * x[i]);
            error += miss * miss;
        }

        if (error < bestError)
        {
            bestError = error;
            split = b;
            below = low;
            above = high;
        }
    }

    // The knee is where the two lines meet, kept between the last point below and the first above.
    auto knee = (double) x[split];

    if (std::abs (1.0 - above.slope) > 1.0e-6)
        knee = (above.offset - below.offset) / (1.0 - above.slope);

    reading.thresholdDb = (float) std::clamp (knee, (double) x[split - 1], (double) x[split]);

    // Widen a run down from the top while its points stay on one line.
    auto from = n;

    const auto onOneSlope = [&] (size_t first)
    {
        // A curve that keeps bending fits a line closely over a short span: its halves say so.
        const auto middle = first + (n - first) / 2;

        if (fitLine (x, y, first, n).largestMissDb > onSlopeToleranceDb)
            return false;

        return n - first < leastPointsForSlope || std::abs (fitLine (x, y, first, middle).slope - fitLine (x, y, middle, n).slope) <= halvesAgreeWithin;
    };

    // As a trace's report reads its ratio: from the points at -30 dB and above only.
    auto lowest = split;

    while (lowest < n && x[lowest] < ratioFromDb)
        ++lowest;

    while (from > lowest && onOneSlope (from - 1))
        --from;

    const auto spans = [&] (size_t first)
    { return first < n && n - first >= leastPointsForSlope && x[n - 1] - x[first] >= leastSlopeSpanDb; };

    if (spans (from))
        reading.slope = (float) fitLine (x, y, from, n).slope;
    else
        reading.stepsKeepNoSlope = spans (lowest);

    return reading;
}

juce::DynamicObject::Ptr levelCurveSection (const TraceReportSnapshot& s)
{
    std::vector<float> input, output;

    for (int k = 0; k < curveSizes::levelCurveBins; ++k)
    {
        if (s.levelCurveCoverage[k] >= levelCurveCoveredWeight)
        {
            input.push_back (s.levelCurveInputDb[k]);
            output.push_back (s.levelCurveOutputDb[k]);
        }
    }

    // The live ratio is smoothed on its way from 1:1 and held to 0.25..20, and the live threshold
    // starts at 0 dB and keeps its last value while no point bends: the page reads the drawn
    // points' own, as a trace's report reads its curve (flat above the threshold: limiting).
    const auto drawn = readDrawnCurve (input, output);
    auto ratio = roleNotANumber;

    if (std::isfinite (drawn.slope))
        ratio = drawn.slope <= 1.0f / limitingRatio ? limitingRatio : 1.0f / drawn.slope;

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    setFloatArrayProperty (*section, "measured_input_rms_db", input);
    setFloatArrayProperty (*section, "measured_output_rms_db", output);
    section->setProperty ("threshold_like_db", numberOrVoid (drawn.thresholdDb));
    section->setProperty ("ratio_like", numberOrVoid (ratio));
    section->setProperty ("slope_above_threshold", numberOrVoid (drawn.slope));
    section->setProperty ("constant_gain_db", numberOrVoid (drawn.constantGainDb));
    section->setProperty ("constant_gain_from_db", numberOrVoid (drawn.constantGainFromDb));
    section->setProperty ("steps_keep_no_slope", drawn.stepsKeepNoSlope);
    section->setProperty ("makeup_gain_like_db", input.size() >= 2 ? numberOrVoid (s.gainOffsetDb) : juce::var());
    section->setProperty ("measurement_available", input.size() >= 2);
    section->setProperty ("sweep_top_input_db", numberOrVoid (levelSweepTopInputDb()));
    section->setProperty ("sweep_played", s.analysedProbeType != generatorLevelSweep);
    return section;
}
} // namespace

LinkedRoleHeader linkedRoleHeader (const TraceReportSnapshot& s)
{
    // Short: beside the header's buttons a window of the least width leaves it about 190 px.
    if (s.traceMode == traceModeLinkedGenerator)
        return { "Linked generator", ! s.partnerValid ? juce::String ("waiting for the recorder") : s.scheduleWaiting ? juce::String ("waits for the recorder's Analyze")
                                                                                                                      : scheduleText (s) };

    if (s.traceMode == traceModeLinkedRecorder)
        return { "Linked recorder", ! s.partnerValid ? juce::String ("waiting for the generator") : s.scheduleWaiting ? juce::String ("Analyze starts the schedule")
                                                                                                                      : scheduleText (s) };

    return {};
}

bool showsPairReadings (const TraceReportSnapshot& snapshot)
{
    return snapshot.traceMode == traceModeLinkedRecorder;
}

bool pairReadingsDrawChart (int traceKind, int chartNumber)
{
    if (isEqKind (traceKind))
        return chartNumber >= 1 && chartNumber <= 4;

    return isCompressorKind (traceKind) && chartNumber == 9;
}

juce::var pairReadingsReport (const TraceReportSnapshot& s)
{
    juce::DynamicObject::Ptr metadata (new juce::DynamicObject());
    metadata->setProperty ("focus", measurementTypeKey (s.traceFocus));
    metadata->setProperty ("test_set", testSetKey (s.traceFocus));

    juce::DynamicObject::Ptr sections (new juce::DynamicObject());

    if (isEqKind (s.traceFocus))
        sections->setProperty ("impulse", juce::var (transferSection (s).get()));
    else if (isCompressorKind (s.traceFocus))
        sections->setProperty ("static_curve", juce::var (levelCurveSection (s).get()));

    juce::DynamicObject::Ptr report (new juce::DynamicObject());
    report->setProperty ("trace_metadata", juce::var (metadata.get()));
    report->setProperty ("measured_behavior", juce::var (sections.get()));
    return juce::var (report.get());
}

namespace
{
/** A response page's own curve (1 magnitude, 2 phase, 3 group delay) as the live readings hold it. */
const float* liveCurveOf (const TraceReportSnapshot& s, int chartNumber)
{
    return chartNumber == 1 ? s.magnitudeDb : chartNumber == 2 ? s.phaseDeg
                                                               : s.groupDelayMs;
}

/** One point of a page's curve in its own unit: "-10 dB", "-1.57 rad", "2.00 ms". */
juce::String curveValueText (int chartNumber, float value)
{
    if (chartNumber == 1)
        return formatSignedDb (value);

    if (chartNumber == 2)
        return formatSignificant (value * juce::MathConstants<float>::pi / 180.0f, 3, 2) + " rad";

    return formatMilliseconds (value);
}

/** What a page's curve is called where the sentence says it is judged or shows nothing. */
const char* curveName (int chartNumber)
{
    return chartNumber == 1 ? "response" : chartNumber == 2 ? "phase"
                                                            : "group delay";
}

/** A clause of the live texts as a sentence: "measuring: x" as "Measuring: <lead> yet; x.", a withheld one as "Withheld: <lead>: x."; empty otherwise. */
juce::String stateSentence (const juce::String& clause, const juce::String& lead)
{
    if (clause.startsWith ("measuring: "))
        return "Measuring: " + lead + " yet; " + clause.fromFirstOccurrenceOf ("measuring: ", false, false) + ".";

    if (clause.startsWith ("withheld: "))
        return "Withheld: " + lead + ": " + clause.fromFirstOccurrenceOf ("withheld: ", false, false) + ".";

    return {};
}

/** Why a response page under the probe playing draws no point yet, or is withheld; empty when neither. */
juce::String pendingPointsSentence (const TraceReportSnapshot& s, int chartNumber)
{
    return stateSentence (liveFigureStateText (s, liveFamilyResponse), "no " + juce::String (curveName (chartNumber)) + " under the " + probeName (s.analysedProbeType));
}

/**
    A drawn response lying within a decibel of one gain is that gain, a level change, not a cut or
    boost where its ripple happens to peak. Below a decibel of gain the usual words (flat, or the
    largest move) stand: there the ripple is as large as the gain.
*/
juce::String oneGainSentence (const TraceReportSnapshot& s)
{
    constexpr float withinDb = 1.0f;
    const auto* magnitudeDb = drawsKeptCurve (s) ? s.keptMagnitudeDb : s.magnitudeDb;
    std::vector<float> points;

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        if (std::isfinite (magnitudeDb[i]))
            points.push_back (magnitudeDb[i]);

    if (points.size() < 2)
        return {};

    auto sorted = points;
    std::sort (sorted.begin(), sorted.end());
    const auto gainDb = sorted[sorted.size() / 2];

    if (std::abs (gainDb) < withinDb || sorted.front() < gainDb - withinDb || sorted.back() > gainDb + withinDb)
        return {};

    return "Measured: one gain of " + formatSignedDb (gainDb) + " at every frequency drawn, each point within a decibel of it: a level change; no frequency is boosted or cut.";
}

/** The drawn width (Hz) of the magnitude curve's largest deviation, where it stays beyond half that deviation in dB; NaN without one. */
float drawnExtremeWidthHz (const float* frequencyHz, const float* magnitudeDb)
{
    constexpr int grid = curveSizes::frequencyGrid;
    auto peak = -1;

    for (int i = 0; i < grid; ++i)
        if (std::isfinite (magnitudeDb[i]) && (peak < 0 || std::abs (magnitudeDb[i]) > std::abs (magnitudeDb[peak])))
            peak = i;

    if (peak < 0)
        return roleNotANumber;

    const auto half = 0.5f * magnitudeDb[peak];
    const auto beyondHalf = [&] (int i)
    { return i >= 0 && i < grid && std::isfinite (magnitudeDb[i]) && (half < 0.0f ? magnitudeDb[i] <= half : magnitudeDb[i] >= half); };
    auto low = peak, high = peak;

    while (beyondHalf (low - 1))
        --low;

    while (beyondHalf (high + 1))
        ++high;

    return frequencyHz[high] - frequencyHz[low];
}

/**
    The response page's main cut or boost where the drawn curve cannot resolve it: said to lie at
    its frequency, narrower than the frames resolve, with no depth (the drawn one is too shallow).
    Empty where the usual sentence's depth stands.
*/
juce::String unresolvedExtremeSentence (const TraceReportSnapshot& s, const juce::String& usual)
{
    const auto kept = drawsKeptCurve (s);
    const auto width = drawnExtremeWidthHz (kept ? s.keptFrequencyHz : s.frequencyHz, kept ? s.keptMagnitudeDb : s.magnitudeDb);
    const auto resolved = resolvedWidthHz (s);

    if (! (width < resolved) || ! usual.contains ("main "))
        return {};

    const auto moves = usual.fromFirstOccurrenceOf ("main ", false, false).upToFirstOccurrenceOf (" is ", false, false);
    auto at = usual.fromFirstOccurrenceOf (" at ", false, false).upToFirstOccurrenceOf (";", false, false);

    if (at.endsWith ("."))
        at = at.dropLastCharacters (1);

    const auto rest = usual.fromFirstOccurrenceOf (";", true, false);

    if (moves.isEmpty() || at.isEmpty())
        return {};

    return "Measured: main " + moves + " lies near " + at + ", narrower than the " + formatFrequency (resolved)
           + " the pair's frames resolve: drawn shallower than it goes, so no depth quoted" + (rest.isNotEmpty() ? rest : juce::String ("."));
}

/** A flat stretch of a page's curve in words, as far as a sweep has come. */
const char* flatUpToThere (int chartNumber)
{
    return chartNumber == 1 ? "nothing boosted or cut up to there." : chartNumber == 2 ? "no frequency shifted up to there."
                                                                                       : "no frequency delayed up to there.";
}
} // namespace

namespace
{
juce::String responseSentenceBeforeGaps (const TraceReportSnapshot& s, int chartNumber, const juce::String& usualSentence)
{
    if (! showsPairReadings (s) || ! isEqKind (s.traceFocus) || chartNumber < 1 || chartNumber > 4 || ! usualSentence.startsWith ("Measured: "))
        return usualSentence;

    auto gainSentence = chartNumber == 1 ? oneGainSentence (s) : juce::String();

    if (gainSentence.isEmpty() && chartNumber == 1)
        gainSentence = unresolvedExtremeSentence (s, usualSentence);

    const auto& usual = gainSentence.isNotEmpty() ? gainSentence : usualSentence;

    const auto playing = probeName (s.analysedProbeType);
    const auto reading = usual.fromFirstOccurrenceOf ("Measured: ", false, false);

    // The impulse page: a latency kept from an earlier probe, or the schedule's, under that probe's name.
    if (chartNumber == 4)
    {
        const auto latency = shownLatency (s);
        return (latency.kept || (isOverSchedule (s) && s.keptLatencyProbeType != 0)) ? keptLead (s, s.keptLatencyProbeType, "places no delay") + reading : usual;
    }

    if (drawsKeptCurve (s) || (isOverSchedule (s) && s.keptCurveProbeType != 0))
        return keptLead (s, s.keptCurveProbeType, "gives points") + reading;

    // The page's own curve: the phase and the delay are quoted where they were read, not the magnitude.
    const auto* curve = liveCurveOf (s, chartNumber);
    std::vector<int> measured;

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        if (std::isfinite (curve[i]))
            measured.push_back (i);

    if (probeGivesPointsOnly (s.analysedProbeType))
    {
        // A tone gives its point of the response and the phase, never a group delay.
        if (const auto why = chartNumber != 3 ? pendingPointsSentence (s, chartNumber) : juce::String(); measured.empty() && why.isNotEmpty())
            return why;

        if (measured.empty())
            return "Measured: no " + juce::String (curveName (chartNumber)) + " under the " + playing + ": a steady tone gives none; it is read once a sweep of the schedule has drawn it.";

        juce::StringArray points;

        for (const auto i : measured)
            points.add (curveValueText (chartNumber, curve[i]) + " at " + formatFrequency (s.frequencyHz[i]));

        return "Measured: " + points.joinIntoString (", ") + " under the " + playing + ": points, not a curve; the " + curveName (chartNumber)
               + " is judged once a sweep of the schedule has drawn one.";
    }

    if (measured.empty())
    {
        const auto why = pendingPointsSentence (s, chartNumber);
        return why.isNotEmpty() ? why : usual;
    }

    // A sweep on its first pass has measured the band up to where it is: nothing beyond is judged.
    constexpr int wholeBandShort = 8; // grid points, about half an octave
    const auto reachedHz = s.frequencyHz[measured.back()];

    if (s.analysedProbeType == LiveAnalysisContext::logSweepGenerator && measured.back() < curveSizes::frequencyGrid - wholeBandShort)
        return "Measured so far, up to " + formatFrequency (reachedHz) + " where the " + playing + " has come: "
               + (usual.contains (" is flat") ? juce::String (flatUpToThere (chartNumber)) : reading);

    return usual;
}

} // namespace

juce::String pairResponseSentence (const TraceReportSnapshot& s, int chartNumber, const juce::String& usual)
{
    const auto sentence = responseSentenceBeforeGaps (s, chartNumber, usual);

    const auto gaps = showsPairReadings (s) && chartNumber >= 1 && chartNumber <= 3 && isEqKind (s.traceFocus) ? lostStretchesOf (s) : std::vector<LostStretch> {};

    if (gaps.empty() || ! sentence.startsWith ("Measured") || ! sentence.endsWith ("."))
        return sentence;

    juce::StringArray where;

    for (const auto& gap : gaps)
        where.add (gap.from == gap.to ? "at " + formatFrequency (gap.from) : "from " + formatFrequency (gap.from) + " to " + formatFrequency (gap.to));

    return sentence.dropLastCharacters (1) + "; no reading " + where.joinIntoString (" and ") + ", where the analysis read no frame of the sweep: the curve is drawn with " + (gaps.size() > 1 ? "those gaps." : "that gap.");
}

juce::String linkedRolePendingText (const ReportPage& page, const TraceReportSnapshot& s)
{
    const auto traceName = traceDisplayName (s.traceFocus);
    auto text = page.title + "\n";

    if (s.traceMode == traceModeLinkedGenerator)
        return text + "This instance plays the linked pair's probe into the target once Analyze in the recorder starts the schedule; the recorder after the target shows what the pair reads.\n"
               + "This page's chart needs a hosted " + traceName + ": load the target into Brivolan and run Analyze.";

    return text + "The linked pair reads the live response (the first four pages of the EQ Trace) and the static curve (the first page of the Comp Trace).\n"
           + "This page's chart needs a hosted " + traceName + ": load the target into Brivolan and run Analyze.";
}

juce::String latencyReadingText (const TraceReportSnapshot& s)
{
    const auto latency = showsPairReadings (s) ? shownLatency (s) : ShownLatency { s.latencyState, s.latencySamples, s.latencyMs, false };

    switch (latency.state)
    {
        case latencyMeasured:
            if (std::isfinite (latency.samples) && std::isfinite (latency.ms))
                return formatFixed (latency.samples, 0) + " samples (" + formatMilliseconds (latency.ms) + ")";
            break;
        case latencyBeyondReach: return juce::String::fromUTF8 ("beyond \xc2\xb1") + juce::String (latencyReachSamples) + " samples";
        case latencySettling: return liveFigureStateText (s, liveFamilyLatency);
        case latencyUnmeasured: break;
    }

    // Not the probe's own while a kept latency stood in: nothing is said of why none is measured.
    return latency.kept || s.latencyState != latencyUnmeasured ? notMeasured : liveFigureStateText (s, liveFamilyLatency);
}

namespace
{
/** The static curve's sentence, with the stretch of levels its Level Sweep passed unread, if any. */
juce::String withLostLevels (const TraceReportSnapshot& s, const juce::String& sentence)
{
    const auto gap = lostLevelsOf (s);

    if (! gap.lost || ! sentence.endsWith ("."))
        return sentence;

    return sentence.dropLastCharacters (1) + "; no point from " + formatSignedDbfs (gap.from) + " to " + formatSignedDbfs (gap.to)
           + ", where the analysis read no frame of the Level Sweep: the curve is drawn with that gap.";
}
} // namespace

juce::String pairLevelCurveSentence (const TraceReportSnapshot& s, int chartNumber, const juce::String& usual)
{
    if (! showsPairReadings (s) || ! isCompressorKind (s.traceFocus) || chartNumber != 9)
        return usual;

    if (s.levelCurveState == liveFigureMeasured)
        return withLostLevels (s, usual);

    // Points drawn are read as they are, whatever probe plays now; a stretch the sweep passed
    // but the analysis never read is told.
    if (std::any_of (std::begin (s.levelCurveCoverage), std::end (s.levelCurveCoverage), [] (float c)
            { return c >= levelCurveCoveredWeight; }))
        return withLostLevels (s, usual);

    const auto clause = liveFigureStateText (s, liveFamilyLevelCurve);

    if (s.levelCurveState == liveFigureNotMeasured)
        return "Measured: no static curve under the " + probeName (s.analysedProbeType) + ": only the schedule's Level Sweep draws its points.";

    const auto sentence = stateSentence (clause, "no point of the static curve");
    return sentence.isNotEmpty() ? sentence : usual;
}

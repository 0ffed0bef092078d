#include "report/BurstSections.h"
#include "report/CompTraceSections.h"
#include "report/LevelCurveHelpers.h"
#include "report/TraceReportHelpers.h"
#include "report/TraceTypeEvaluations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace
{
constexpr std::array<float, 12> staticStepLevelsDb { -60.0f, -54.0f, -48.0f, -42.0f, -36.0f, -30.0f, -24.0f, -18.0f, -12.0f, -9.0f, -6.0f, -3.0f };
constexpr size_t floorLevelStep = 4; // -36 dB, the level of the release floor
constexpr double staticStepSpacingSeconds = 0.98; // 1 s steps overlapping by their 20 ms crossfade
constexpr float onsetGrLikeDb = 1.0f;
// A step this far below the makeup line already compresses (a hard knee between two steps
// leaves the step above it with a fraction of a dB); it belongs on the line through the
// compressing steps, though it is no onset.
constexpr float compressingGrLikeDb = 0.25f;

struct LineFit
{
    bool valid = false;
    double slope = 0.0, intercept = 0.0;
};

/** Least-squares line of y on x over [first, end); invalid below two points or with no spread in x. */
LineFit fitLine (const std::vector<float>& x, const std::vector<float>& y, size_t first, size_t end)
{
    LeastSquaresSums sums;

    for (auto i = first; i < end; ++i)
        sums.add (x[i], y[i]);

    if (sums.n < 2.0 || std::abs (sums.denominator()) <= 1.0e-9)
        return {};

    const auto slope = sums.slope();
    return { true, slope, sums.intercept (slope) };
}

/** What the twelve steps say of the static curve. */
struct StepReading
{
    float makeupDb = 0.0f;
    std::optional<float> thresholdDb; // none: no step compresses
    std::optional<double> slope; // of the line through the compressing steps
};

/**
    The onset is the first step whose gain lies 1 dB or more below the median gain of the
    steps before it (the first step has none to compare with and is never the onset); the
    makeup is that median, the gain of the steps below the onset, or of every step when none
    compresses. The threshold is the knee: where the line through the compressing steps (from
    the first one below the onset that lies a quarter dB under the makeup line, up to the last
    step) meets the makeup line output = input + makeup, kept within the steps from the lowest
    to the onset; without such a line, the onset step's input.
*/
StepReading readSteps (const std::vector<float>& inputs, const std::vector<float>& outputs, const std::vector<float>& gains)
{
    StepReading reading;
    const auto count = inputs.size();
    auto onset = count;

    for (size_t i = 1; i < count && onset == count; ++i)
    {
        const auto below = medianOf ({ gains.begin(), gains.begin() + (std::ptrdiff_t) i });

        if (grLikeDb (below, inputs[i], outputs[i]) >= onsetGrLikeDb)
            onset = i;
    }

    reading.makeupDb = count == 0 ? 0.0f : medianOf ({ gains.begin(), gains.begin() + (std::ptrdiff_t) std::max<size_t> (onset, 1) });

    if (onset == count)
        return reading;

    auto firstCompressing = onset;

    while (firstCompressing > 0 && grLikeDb (reading.makeupDb, inputs[firstCompressing - 1], outputs[firstCompressing - 1]) >= compressingGrLikeDb)
        --firstCompressing;

    reading.thresholdDb = inputs[onset];
    const auto line = fitLine (inputs, outputs, firstCompressing, count);

    if (! line.valid)
        return reading;

    reading.slope = line.slope;

    if (std::abs (line.slope - 1.0) > 1.0e-3)
    {
        const auto lowest = *std::min_element (inputs.begin(), inputs.begin() + (std::ptrdiff_t) onset + 1);
        const auto knee = ((double) reading.makeupDb - line.intercept) / (line.slope - 1.0);
        reading.thresholdDb = (float) std::clamp (knee, (double) lowest, (double) inputs[onset]);
    }

    return reading;
}

/**
    The ratio of a line through the compressing steps. A curve that rises no more than
    1 / limitingRatio dB per dB above its threshold, holds flat or falls is limiting: it reads as
    that bound, the strongest compression a ratio can say, never as 1:1 or as a negative ratio.
*/
float ratioOfSlope (float slope)
{
    return slope <= 1.0f / limitingRatio ? limitingRatio : 1.0f / slope;
}

void setSingleValueArray (juce::DynamicObject& object, const juce::Identifier& key, float value)
{
    setFloatArrayProperty (object, key, { value });
}

float largestOf (const std::vector<float>& values)
{
    return values.empty() ? 0.0f : *std::max_element (values.begin(), values.end());
}
} // namespace

bool hasTraceCapture (const TraceCapture& capture) noexcept
{
    return ! capture.reference.empty() && ! capture.measured.empty();
}

StaticCurveSection buildStaticCurveSection (const TraceReportSnapshot& snapshot, const TraceCapture& capture, double sampleRate)
{
    StaticCurveSection result;
    result.section = new juce::DynamicObject();
    auto& section = *result.section;

    setFloatArrayProperty (section, "input_levels_db", { staticStepLevelsDb.begin(), staticStepLevelsDb.end() });

    auto makeup = snapshot.gainOffsetDb;
    std::optional<float> threshold = snapshot.thresholdLikeDb;
    auto ratio = snapshot.ratioLike;
    auto slope = ratio > 0.0f ? 1.0f / ratio : 1.0f;

    if (! hasTraceCapture (capture))
    {
        setSingleValueArray (section, "measured_input_rms_db", snapshot.referenceRmsDb);
        setSingleValueArray (section, "measured_output_rms_db", snapshot.measuredRmsDb);
        setSingleValueArray (section, "gain_change_db", snapshot.gainDb);
    }
    else
    {
        std::vector<float> inputs, outputs, gains;

        for (size_t i = 0; i < staticStepLevelsDb.size(); ++i)
        {
            // The middle half-second of the step, clear of both crossfades.
            const auto stepStart = staticStepSpacingSeconds * (double) i;
            inputs.push_back (rmsDbOverSeconds (capture.reference, sampleRate, stepStart + 0.25, stepStart + 0.75));
            outputs.push_back (rmsDbOverSeconds (capture.measured, sampleRate, stepStart + 0.25, stepStart + 0.75));
            gains.push_back (outputs.back() - inputs.back());
        }

        setFloatArrayProperty (section, "measured_input_rms_db", inputs);
        setFloatArrayProperty (section, "measured_output_rms_db", outputs);
        setFloatArrayProperty (section, "gain_change_db", gains);

        const auto reading = readSteps (inputs, outputs, gains);
        makeup = reading.makeupDb;
        result.floorLevelGrLikeDb = grLikeDb (makeup, inputs[floorLevelStep], outputs[floorLevelStep]);

        // A curve on which no step compresses is close to unity: the live readings, taken
        // as the program ends, describe its last stage and not the curve.
        threshold = reading.thresholdDb;
        ratio = 1.0f;
        slope = 1.0f;

        if (reading.slope.has_value())
        {
            slope = (float) *reading.slope;
            ratio = ratioOfSlope (slope);
        }
    }

    section.setProperty ("makeup_gain_like_db", makeup);
    section.setProperty ("threshold_like_db", threshold.has_value() ? juce::var (*threshold) : juce::var());
    section.setProperty ("ratio_like", ratio);
    section.setProperty ("slope_above_threshold", slope);
    result.makeupDb = makeup;
    result.ratioLike = ratio;
    return result;
}

juce::DynamicObject::Ptr buildLevelRampSection (const TraceCapture& capture, double sampleRate, const CompTraceSchedule& schedule, float makeupDb)
{
    juce::DynamicObject::Ptr section (new juce::DynamicObject());

    if (! schedule.enabled[CompTraceSchedule::levelRamp] || ! hasTraceCapture (capture))
    {
        for (const auto* key : { "hysteresis_width_db", "max_ascending_gr_like_db", "max_descending_gr_like_db", "mean_ascending_gr_like_db", "mean_descending_gr_like_db" })
            section->setProperty (key, juce::var());

        return section;
    }

    struct Direction
    {
        std::vector<float> inputs, outputs, grLike;
    };

    // 76 windows of 0.25 s on the 20 s rise and as many on the fall, clear of the fades.
    const auto measureWindows = [&] (double firstOffsetSeconds, double endOffsetSeconds)
    {
        Direction direction;

        for (int j = 0;; ++j)
        {
            const auto offset = firstOffsetSeconds + 0.25 * j;

            if (offset >= endOffsetSeconds)
                break;

            const auto from = schedule.levelRampStart + offset;
            direction.inputs.push_back (rmsDbOverSeconds (capture.reference, sampleRate, from, from + 0.25));
            direction.outputs.push_back (rmsDbOverSeconds (capture.measured, sampleRate, from, from + 0.25));
            direction.grLike.push_back (grLikeDb (makeupDb, direction.inputs.back(), direction.outputs.back()));
        }

        return direction;
    };

    const auto ascending = measureWindows (0.5, 19.5);
    const auto descending = measureWindows (22.5, 41.5);

    // Rising windows in time order against falling ones in reverse: each pair sees the same input
    // levels. Only where either direction compresses: below threshold both read the makeup alone.
    const auto pairs = std::min (ascending.grLike.size(), descending.grLike.size());
    std::vector<float> differences;

    for (size_t j = 0; j < pairs; ++j)
    {
        const auto rising = ascending.grLike[j], falling = descending.grLike[pairs - 1 - j];

        if (std::max (rising, falling) >= onsetGrLikeDb)
            differences.push_back (std::abs (rising - falling));
    }

    setFloatArrayProperty (*section, "ascending_input_rms_dbfs", ascending.inputs);
    setFloatArrayProperty (*section, "ascending_output_rms_dbfs", ascending.outputs);
    setFloatArrayProperty (*section, "descending_input_rms_dbfs", descending.inputs);
    setFloatArrayProperty (*section, "descending_output_rms_dbfs", descending.outputs);
    section->setProperty ("hysteresis_width_db", medianOf (differences));
    section->setProperty ("max_ascending_gr_like_db", largestOf (ascending.grLike));
    section->setProperty ("max_descending_gr_like_db", largestOf (descending.grLike));
    section->setProperty ("mean_ascending_gr_like_db", meanOf (ascending.grLike));
    section->setProperty ("mean_descending_gr_like_db", meanOf (descending.grLike));
    return section;
}

namespace
{
/** A timing the capture measured reliably, else the live reading. */
float measuredTimingOr (const juce::DynamicObject& section, const juce::Identifier& reliableKey, const juce::Identifier& timingKey, float liveMs)
{
    const auto timing = section.getProperty (timingKey);
    return (bool) section.getProperty (reliableKey) && ! timing.isVoid() ? (float) (double) timing : liveMs;
}
} // namespace

void buildCompTraceSections (TraceReport& report, const TraceReportSnapshot& snapshot, const TraceCapture& capture, double sampleRate)
{
    const auto multiband = snapshot.traceFocus == traceFocusMultibandComp;
    const auto staticCurve = buildStaticCurveSection (snapshot, capture, sampleRate);
    const auto schedule = getCompTraceSchedule (multiband);
    const auto makeup = staticCurve.makeupDb;

    // The release floor first: the short burst's attack starts from what its release leaves.
    auto release63Reliable = false;
    const auto releaseFloorBurst = buildReleaseFloorBurstSection (capture, sampleRate, schedule, makeup, staticCurve.floorLevelGrLikeDb, &release63Reliable);
    const auto floorRelease = releaseFloorBurst->getProperty ("release_63_percent_ms");
    const auto shortBurst = buildShortBurstSection (capture, sampleRate, makeup, snapshot.gainDb, floorRelease.isVoid() ? 0.0f : (float) (double) floorRelease);
    const auto clickTrain = makeClickSection (capture, sampleRate, schedule.enabled[CompTraceSchedule::hardClicks], schedule.hardClickStart, "05_click_train.wav");
    const auto softClickTrain = makeClickSection (capture, sampleRate, schedule.enabled[CompTraceSchedule::roundedClicks], schedule.roundedClickStart, "06_soft_click_train.wav");
    const auto longBurst = buildLongBurstSection (capture, sampleRate, schedule, makeup);
    const auto levelRamp = buildLevelRampSection (capture, sampleRate, schedule, makeup);
    const auto pinkNoiseBurst = buildPinkNoiseBurstSection (capture, sampleRate, schedule, makeup, snapshot.releaseMs, multiband);

    // The dashboard reads the sections by name in this order.
    auto& measured = *report.measuredBehavior;
    measured.setProperty ("static_curve", juce::var (staticCurve.section.get()));
    measured.setProperty ("short_burst", juce::var (shortBurst.get()));
    measured.setProperty ("click_train", juce::var (clickTrain.get()));
    measured.setProperty ("soft_click_train", juce::var (softClickTrain.get()));
    measured.setProperty ("long_burst", juce::var (longBurst.get()));
    measured.setProperty ("level_ramp", juce::var (levelRamp.get()));
    measured.setProperty ("pink_noise_burst", juce::var (pinkNoiseBurst.get()));
    measured.setProperty ("release_floor_burst", juce::var (releaseFloorBurst.get()));

    // The cards follow what this trace measured: the live readings, taken as the program ends
    // (and 0 after an offline render), can call a compressor that the static curve has just
    // measured unity, or its timing unreliable where the bursts timed it. Where the capture
    // measured nothing reliable the live readings are all there is.
    const auto attackMs = measuredTimingOr (*shortBurst, "attack_measurement_is_reliable", "attack_63_percent_ms", snapshot.attackMs);
    // The card names the 63 % time, which a slow release shows on the floor before its 90 % time does.
    const auto release63 = releaseFloorBurst->getProperty ("release_63_percent_ms");
    const auto releaseMs = release63Reliable && ! release63.isVoid() ? (float) (double) release63 : snapshot.releaseMs;
    report.summaryCards = buildDynamicsFindings (staticCurve.ratioLike, attackMs, releaseMs, snapshot.gainDb);
}

#include "dashboard/PageTrendText.h"

#include "dashboard/ChartValueFormat.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/ReportSections.h"
#include "drawing/InterfacePalette.h"
#include "numbers/NumberText.h"
#include "report/TraceCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
using Context = PageTrendContext;

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

juce::var sectionOf (const Context& context, const char* name)
{
    return findMeasuredBehavior (context.report, context.traceKind, name);
}

bool isAvailable (const juce::var& section)
{
    return readBool (section, "measurement_available");
}

std::vector<float> listOf (const juce::var& section, const char* key)
{
    return readFloatArray (section.getProperty (key, {}));
}

bool isFinite (float value)
{
    return std::isfinite (value);
}

/** The number with exactly `decimals` decimals, "--" when it is not finite. */
juce::String fixed (float value, int decimals)
{
    return isFinite (value) ? formatNumber (value, decimals) : "--";
}

/** An optional part of a sentence: `text` when `condition` holds, else nothing. */
juce::String when (bool condition, const juce::String& text)
{
    return condition ? text : juce::String();
}

/** The runs of consecutive finite values at least 1 dB away from 0. */
int countStrongRuns (const std::vector<float>& values)
{
    auto runs = 0;
    auto inRun = false;

    for (auto value : values)
    {
        const auto strong = isFinite (value) && std::abs (value) >= 1.0f;
        runs += strong && ! inRun ? 1 : 0;
        inRun = strong;
    }

    return runs;
}

//==============================================================================
// Summary and curve pages

juce::String summarySentence (const Context& context)
{
    if (context.traceKind == traceFocusReverb)
        return "Trend: use the pages below to separate decay length, noise-burst recovery, frequency damping, and repeated-tail consistency.";

    if (context.traceKind == traceFocusEq || context.traceKind == traceFocusDynamicEq)
        return "Trend: use the pages below to separate tone shape, phase timing, ringing, level sensitivity, and residual color.";

    if (context.traceKind == traceFocusLimiter)
        return "Trend: use the pages below to separate ceiling control, transient reduction, low-level recovery, pumping, and loudness-step headroom.";

    if (context.traceKind == traceFocusSaturation)
        return "Trend: use the pages below to separate drive curve, band-dependent color, intermodulation, aliasing, and asymmetry.";

    return "Trend: use the pages below to separate static compression, timing, transient handling, pumping, and release behavior.";
}

juce::String magnitudeCurveSentence (const Context& context, const char* sectionName, const char* curveKey)
{
    const auto section = sectionOf (context, sectionName);
    const auto values = listOf (section, curveKey);
    const auto summary = summarisePeakDeviation (listOf (section, "curve_frequency_hz"), values);

    if (! summary.valid)
        return "Measured: no stable EQ curve values are available for this page yet.";

    return "Measured: main " + juce::String (summary.peakValue >= 0.0f ? "boost" : "cut") + " is " + formatSignedDb (summary.peakValue)
           + " at " + formatFrequency (summary.peakX) + when (countStrongRuns (values) > 1, "; multiple bands move")
           + "; median |change| " + formatDb (summary.medianMagnitude) + ".";
}

juce::String impulseMagnitudeSentence (const Context& context)
{
    return magnitudeCurveSentence (context, "impulse", "magnitude_curve_db");
}

juce::String sweepMagnitudeSentence (const Context& context)
{
    return magnitudeCurveSentence (context, "sweep_magnitude_response", "curve_db");
}

PeakDeviationSummary impulseCurveSummary (const Context& context, const char* curveKey)
{
    const auto impulse = sectionOf (context, "impulse");
    return summarisePeakDeviation (listOf (impulse, "curve_frequency_hz"), listOf (impulse, curveKey));
}

juce::String phaseSentence (const Context& context)
{
    const auto summary = impulseCurveSummary (context, "phase_curve_rad");

    if (! summary.valid)
        return "Measured: no stable phase curve values are available for this page yet.";

    return "Measured: max |phase| is " + fixed (summary.peakMagnitude, 2) + " rad at " + formatFrequency (summary.peakX)
           + "; median |phase| " + fixed (summary.medianMagnitude, 2) + " rad.";
}

juce::String groupDelaySentence (const Context& context)
{
    const auto summary = impulseCurveSummary (context, "group_delay_curve_ms");

    if (! summary.valid)
        return "Measured: no stable group-delay values are available for this page yet.";

    return "Measured: max |delay| is " + formatMilliseconds (summary.peakMagnitude) + " at " + formatFrequency (summary.peakX)
           + "; median |delay| " + formatMilliseconds (summary.medianMagnitude) + ".";
}

juce::String latencySentence (const Context& context)
{
    if (context.latencyMs > 0.2f)
        return "Trend: impulse timing shows about " + formatMilliseconds (context.latencyMs) + " of latency/alignment offset.";

    return "Trend: impulse response is compact, with little visible timing smear.";
}

juce::String broadbandSentence (const Context& context)
{
    const auto section = sectionOf (context, "pink_noise_average_spectral_change");
    const auto summary = summarisePeakDeviation (listOf (section, "curve_frequency_hz"), listOf (section, "curve_db"));

    if (! summary.valid || summary.peakMagnitude < 0.05f)
        return "Measured: broadband tone change is close to flat on the measured noise segment.";

    return "Measured: broadband " + juce::String (summary.peakValue >= 0.0f ? "rise" : "drop") + " is " + formatSignedDb (summary.peakValue)
           + " at " + formatFrequency (summary.peakX) + "; median |change| " + formatDb (summary.medianMagnitude) + ".";
}

juce::String levelDependencySentence (const Context& context)
{
    auto magnitudes = listOf (sectionOf (context, "level_dependency"), "difference_curve_db");
    std::transform (magnitudes.begin(), magnitudes.end(), magnitudes.begin(), [] (float value)
        { return std::abs (value); });
    const auto largest = findMaxFinite (magnitudes);

    if (largest >= 0.5f)
        return "Trend: high and low level sweeps differ by up to " + formatSignedDb (largest) + ", so the EQ is level-reactive.";

    return "Trend: high and low level sweeps track closely, so level-reactive EQ behavior is small.";
}

juce::String residualSentence (const Context& context)
{
    const auto residual = readFloatOrDefault (sectionOf (context, "residual"), "residual_to_input_rms_db", notANumber);

    if (! isFinite (residual))
        return "Measured: no reliable residual level is available for this run.";

    return "Measured: aligned residual is " + formatSignedDb (residual) + " relative to the input impulse. Treat this as a warning flag, not a spectrum.";
}

juce::String staticCurveSentence (const Context& context)
{
    // The live readings trail the trace's last segments (a 4:1 compressor ends a Comp trace
    // reading about 0.8:1), so the figures the trace measured come first.
    const auto staticCurve = sectionOf (context, "static_curve");
    const auto ratio = readNumberProperty (staticCurve, "ratio_like", context.ratioLike);
    const auto threshold = readNumberProperty (staticCurve, "threshold_like_db", context.thresholdLikeDb);
    return "Trend: static curve reads near " + fixed (ratio, 2) + ":1 above about " + formatSignedDb (threshold) + ".";
}

//==============================================================================
// Dynamics and saturation pages: most read a section only while it says it was measured

/** `sentence` of the section, or `missing` while the section is absent or not measured. */
template <typename Sentence>
juce::String whenAvailable (const Context& context, const char* sectionName, const char* missing, Sentence sentence)
{
    const auto section = sectionOf (context, sectionName);
    return isAvailable (section) ? sentence (section) : juce::String (missing);
}

/** "; floor <before> before, <after> after" when either level was measured. */
juce::String floorLevelsPart (const juce::var& section)
{
    const auto before = readFloat (section, "floor_level_before_db");
    const auto after = readFloat (section, "floor_level_after_db");
    return when (isFinite (before) || isFinite (after), "; floor " + formatSignedDb (before) + " before, " + formatSignedDb (after) + " after");
}

/** The strongest extra level change of the transients against the low-level reference (the most negative). */
float transientLeakage (const juce::var& section)
{
    return findMinFinite (listOf (section, "median_leakage_vs_low_level_gain_db"));
}

/** The crossing time, or NaN when the section itself marks that crossing unreliable. */
float quotableCrossingMs (const juce::var& section, const char* timeKey, const char* reliableKey)
{
    const auto markedUnreliable = section.hasProperty (reliableKey) && ! readBool (section, reliableKey);
    return markedUnreliable ? notANumber : readFloat (section, timeKey);
}

juce::String shortBurstSentence (const Context& context)
{
    return whenAvailable (context, "short_burst", "Measured: short-burst data is not available in this report.", [] (const juce::var& section)
        {
            const auto attack = quotableCrossingMs (section, "attack_63_percent_ms", "attack_measurement_is_reliable");
            const auto release = quotableCrossingMs (section, "release_63_percent_ms", "release_measurement_is_reliable");

            if (isFinite (attack) || isFinite (release))
                return "Measured: attack is about " + formatMilliseconds (attack) + " and release is about " + formatMilliseconds (release) + " on the selected short burst.";

            const auto steady = readFloat (section, "steady_gr_like_db");
            const auto offPeak = readFloat (section, "off_residual_peak_dbfs");
            const auto tail = readFloat (section, "off_tail_duration_above_minus60_ms");
            return "Measured: steady gain reduction " + formatDb (isFinite (steady) ? steady : 0.0f)
                   + when (isFinite (offPeak), "; off residual peak " + formatSignedDb (offPeak))
                   + when (isFinite (tail), "; tail above -60 dBFS " + formatMilliseconds (tail))
                   + ". Attack/release crossings were not stable enough to quote."; });
}

juce::String clickTrainSentence (const Context& context, const char* sectionName)
{
    return whenAvailable (context, sectionName, "Measured: click train was not captured in the current trace. Re-run Comp Trace to measure this page.", [] (const juce::var& section)
        {
            const auto leakage = transientLeakage (section);

            if (std::abs (leakage) >= 0.1f)
                return "Trend: transients get extra level change up to " + formatSignedDb (leakage) + " versus the low-level reference.";

            return juce::String ("Trend: transient peaks stay close to the reference level across the tested range."); });
}

juce::String hardClickSentence (const Context& context)
{
    return clickTrainSentence (context, "click_train");
}

juce::String softClickSentence (const Context& context)
{
    return clickTrainSentence (context, "soft_click_train");
}

juce::String softTransientSentence (const Context& context)
{
    return whenAvailable (context, "soft_transient_train", "Measured: soft-transient limiter data is not available in this report.", [] (const juce::var& section)
        {
            const auto leakage = transientLeakage (section);

            if (std::abs (leakage) >= 0.1f)
                return "Measured: softened transient peaks change by up to " + formatSignedDb (leakage) + " versus the low-level reference.";

            return juce::String ("Measured: softened transient peaks stay close to the reference level across the tested range."); });
}

juce::String lowTransientRecoverySentence (const Context& context)
{
    return whenAvailable (context, "low_transient_recovery", "Measured: low-transient recovery data is not available in this report.", [] (const juce::var& section)
        {
            const auto floorGr = readFloat (section, "floor_gr_like_db");
            return "Measured: low-level recovery" + when (isFinite (floorGr), " floor GR " + formatDb (floorGr)) + floorLevelsPart (section) + "."; });
}

juce::String loudnessStepsSentence (const Context& context)
{
    return whenAvailable (context, "loudness_steps", "Measured: loudness-step data is not available in this report.", [] (const juce::var& section)
        { return "Measured: loudness-step rows captured; lowest output crest factor is " + fixed (findMinFinite (listOf (section, "output_crest_db")), 1) + " dB."; });
}

juce::String longBurstSentence (const Context&)
{
    return "Trend: long-burst recovery shows whether sustained compression releases smoothly or stays pinned after loud material.";
}

juce::String hysteresisSentence (const Context& context)
{
    const auto width = readFloatOrDefault (sectionOf (context, "level_ramp"), "hysteresis_width_db", 0.0f);

    if (std::abs (width) >= 0.5f)
        return "Trend: rising and falling ramps diverge by about " + formatSignedDb (width) + ", suggesting hysteresis or memory.";

    return "Trend: rising and falling ramps are close, so hysteresis is not a dominant behavior.";
}

/** "Low 0.20 dB, Mid 0.03 dB, High 0.1 dB": the band depths the multiband chart's bars show; empty without bands. */
juce::String bandPumpingText (const juce::var& section)
{
    const auto pumping = section["band_limited_pumping"];
    const auto* bands = pumping.isObject() ? pumping["bands"].getArray() : nullptr;
    juce::StringArray parts;

    if (bands != nullptr)
        for (const auto& band : *bands)
            if (const auto depth = readFloat (band, "pumping_depth_db"); band.isObject() && std::isfinite (depth))
                parts.add ((band["band"].toString().isNotEmpty() ? band["band"].toString() : juce::String ("Band")) + " " + formatDbAdaptive (depth));

    return parts.joinIntoString (", ");
}

juce::String pumpingSentence (const Context& context)
{
    // A Multiband Comp trace draws its bands' depths: the sentence quotes those.
    if (context.traceKind == traceFocusMultibandComp)
        if (const auto bands = bandPumpingText (sectionOf (context, "pink_noise_burst")); bands.isNotEmpty())
            return "Measured: pumping depth by band " + bands + ".";

    return whenAvailable (context, "pink_noise_burst", "Measured: broadband pumping data is not available in this report.", [] (const juce::var& section)
        {
            const auto depth = readFloatOrDefault (section, "pumping_depth_db", 0.0f);
            const auto steady = readFloat (section, "steady_gr_like_db");
            const auto steadyPart = when (isFinite (steady), "; steady gain reduction " + formatDb (steady));

            if (! readBool (section, "pumping_measurement_is_reliable"))
                return "Measured: pumping curve was captured" + steadyPart + ", but the inner-on pumping depth was not reliable enough to quote.";

            if (std::abs (depth) >= 0.5f)
                return "Measured: broadband pumping depth " + formatSignedDb (depth) + steadyPart + " inside the measured noise burst.";

            return "Measured: broadband pumping is small in the measured burst window" + steadyPart + "."; });
}

juce::String releaseFloorSentence (const Context& context)
{
    return whenAvailable (context, "release_floor_burst", "Measured: release-floor data is not available in this report.", [] (const juce::var& section)
        {
            const auto floorGr = readFloat (section, "floor_gr_like_db");
            const auto release = readFloat (section, "release_63_percent_ms");
            const auto releaseQuoted = readBool (section, "is_release_measurement_reliable") && isFinite (release);
            return "Measured: floor gain reduction " + formatDb (isFinite (floorGr) ? floorGr : 0.0f) + floorLevelsPart (section)
                   + (releaseQuoted ? "; release 63% " + formatMilliseconds (release) : juce::String ("; release crossing not reliable")) + "."; });
}

juce::String driveCurveSentence (const Context& context)
{
    // The only saturation page without an availability test.
    const auto gainChanges = listOf (sectionOf (context, "sine_1k"), "gain_change_db");

    if (gainChanges.empty())
        return "Measured: 1 kHz saturation drive data is not available in this report.";

    return "Measured: hottest 1 kHz drive changes gain by " + formatSignedDb (gainChanges.back()) + ".";
}

juce::String frequencyTransferSentence (const Context& context)
{
    return whenAvailable (context, "frequency_dependent_transfer", "Measured: frequency-dependent transfer data is not available in this report.", [] (const juce::var& section)
        { return "Measured: frequency-dependent transfer captured " + juce::String (readArraySize (section, "rows")) + " low/mid/high drive rows."; });
}

juce::String twoToneSentence (const Context& context)
{
    return whenAvailable (context, "two_tone_imd", "Measured: two-tone IMD data is not available in this report.", [] (const juce::var& section)
        { return "Measured: two-tone segment input " + formatSignedDb (readFloat (section, "input_rms_dbfs")) + ", output " + formatSignedDb (readFloat (section, "output_rms_dbfs")) + "."; });
}

juce::String aliasingSentence (const Context& context)
{
    return whenAvailable (context, "hf_aliasing", "Measured: HF aliasing data is not available in this report.", [] (const juce::var& section)
        { return "Measured: high-frequency aliasing stress output peak " + formatSignedDb (readFloat (section, "output_peak_dbfs")) + "."; });
}

juce::String transientShapeSentence (const Context& context)
{
    return whenAvailable (context, "transient_shape", "Measured: transient-shape data is not available in this report.", [] (const juce::var& section)
        { return "Measured: transient peak moved from " + formatSignedDb (readFloat (section, "input_peak_dbfs")) + " to " + formatSignedDb (readFloat (section, "output_peak_dbfs")) + "."; });
}

juce::String toneShiftSentence (const Context& context)
{
    return whenAvailable (context, "pink_noise_tone_shift", "Measured: pink-noise tone-shift data is not available in this report.", [] (const juce::var& section)
        { return "Measured: pink-noise mean gain change " + formatSignedDb (readFloat (section, "mean_gain_change_db")) + "."; });
}

juce::String dcAsymmetrySentence (const Context& context)
{
    return whenAvailable (context, "dc_offset_asymmetry", "Measured: DC/asymmetry data is not available in this report.", [] (const juce::var& section)
        { return "Measured: DC/asymmetry captured " + juce::String (readArraySize (section, "rows")) + " offset rows."; });
}

//==============================================================================
// Reverb pages: no availability flag, absent values read as NaN

/** The RT60-like decay of the impulse: the RT30-based figure, else the RT20-based one. */
float impulseDecayMs (const Context& context)
{
    const auto impulse = sectionOf (context, "impulse");
    const auto fromRt30 = readFloat (impulse, "rt60_estimated_from_rt30_ms");
    return isFinite (fromRt30) ? fromRt30 : readFloat (impulse, "rt60_estimated_from_rt20_ms");
}

juce::String impulseEnvelopeSentence (const Context& context)
{
    const auto decay = impulseDecayMs (context);
    const auto preDelay = readFloat (sectionOf (context, "impulse"), "pre_delay_like_ms");
    // A pre-delay of 0 is a measurement: the response began with the impulse.
    return (isFinite (decay) ? "Measured: RT-like decay is about " + formatMilliseconds (decay) : juce::String ("Measured: RT-like decay was not stable enough to quote"))
           + when (isFinite (preDelay) && preDelay >= 0.0f, "; pre-delay-like response " + (preDelay > 0.0f ? formatMilliseconds (preDelay) : juce::String ("0 ms"))) + ".";
}

juce::String decayCurveSentence (const Context& context)
{
    const auto decay = impulseDecayMs (context);

    if (! isFinite (decay))
        return "Measured: integrated decay did not provide a stable RT-like estimate.";

    // The figure is the impulse envelope's fit; the integrated curve shows the same decay's shape.
    return "Measured: RT-like decay of the impulse envelope is about " + formatMilliseconds (decay) + "; the integrated decay shows its shape.";
}

juce::String tailSpectrumSentence (const Context& context)
{
    const auto impulse = sectionOf (context, "impulse");
    juce::StringArray silent;

    // A window the report holds as null held only silence: it has no spectrum to compare.
    for (const auto* window : { "early", "mid", "late" })
        if (const auto key = juce::String (window) + "_relative_db"; holdsKey (impulse, key) && impulse[juce::Identifier (key)].isVoid())
            silent.add (window);

    const juce::String sentence = "Measured: tail spectrum is split into early, mid, and late windows; compare the relative slopes rather than absolute level";

    if (silent.isEmpty())
        return sentence + ".";

    const auto last = silent[silent.size() - 1];
    silent.remove (silent.size() - 1);
    const auto windows = silent.isEmpty() ? last + " window" : silent.joinIntoString (", ") + " and " + last + " windows";
    return sentence + "; the " + windows + " held only silence, so " + (silent.isEmpty() ? "its spectrum was" : "their spectra were") + " not measured.";
}

juce::String noiseBurstTailSentence (const Context& context)
{
    const auto section = sectionOf (context, "short_noise_burst");
    const auto decay20 = readFloat (section, "decay_20db_ms");
    const auto decay40 = readFloat (section, "decay_40db_ms");
    const auto tailRms = readFloat (section, "tail_rms_dbfs");
    return "Measured: noise-burst tail" + when (isFinite (decay20), " reaches -20 dB in " + formatMilliseconds (decay20))
           + when (isFinite (decay40), "; -40 dB in " + formatMilliseconds (decay40))
           + when (isFinite (tailRms), "; tail RMS " + formatSignedDb (tailRms)) + ".";
}

juce::String bandDecaySentence (const Context& context)
{
    const auto section = sectionOf (context, "band_decay");
    const auto ratio = readFloat (section, "high_to_mid_decay_ratio");
    return "Measured: low " + formatMilliseconds (readFloat (section, "low_rt60_like_ms")) + ", mid " + formatMilliseconds (readFloat (section, "mid_rt60_like_ms"))
           + ", high " + formatMilliseconds (readFloat (section, "high_rt60_like_ms")) + when (isFinite (ratio), "; high/mid ratio " + fixed (ratio, 2)) + ".";
}

juce::String stereoSentence (const Context& context)
{
    const auto section = sectionOf (context, "stereo");
    const auto width = readFloat (section, "late_tail_width_like");
    const auto correlation = readFloat (section, "late_tail_correlation");
    return "Measured: stereo evidence" + when (isFinite (width), " width " + fixed (width, 2))
           + when (isFinite (correlation), "; correlation " + fixed (correlation, 2)) + ".";
}

juce::String impulseTrainSentence (const Context& context)
{
    const auto span = readFloat (sectionOf (context, "impulse_train"), "tail_peak_span_db");

    if (! isFinite (span))
        return "Measured: repeated impulse consistency was not available in this run.";

    return "Measured: repeated impulse tail peaks span about " + formatSignedDb (span) + " across the train.";
}

//==============================================================================
using TrendRule = juce::String (*) (const Context&);

// The sentence of each chart number.
constexpr std::array<TrendRule, 34> trendRules {
    summarySentence, // 0
    impulseMagnitudeSentence, // 1
    phaseSentence, // 2
    groupDelaySentence, // 3
    latencySentence, // 4
    broadbandSentence, // 5
    sweepMagnitudeSentence, // 6
    levelDependencySentence, // 7
    residualSentence, // 8
    staticCurveSentence, // 9
    shortBurstSentence, // 10
    hardClickSentence, // 11
    softClickSentence, // 12
    softTransientSentence, // 13
    lowTransientRecoverySentence, // 14
    loudnessStepsSentence, // 15
    driveCurveSentence, // 16
    frequencyTransferSentence, // 17
    twoToneSentence, // 18
    aliasingSentence, // 19
    transientShapeSentence, // 20
    toneShiftSentence, // 21
    dcAsymmetrySentence, // 22
    longBurstSentence, // 23
    hysteresisSentence, // 24
    pumpingSentence, // 25
    releaseFloorSentence, // 26
    impulseEnvelopeSentence, // 27
    decayCurveSentence, // 28
    tailSpectrumSentence, // 29
    noiseBurstTailSentence, // 30
    bandDecaySentence, // 31
    stereoSentence, // 32
    impulseTrainSentence // 33
};

constexpr bool everyChartHasARule()
{
    for (auto rule : trendRules)
        if (rule == nullptr)
            return false;

    return true;
}

static_assert (everyChartHasARule());
} // namespace

juce::String buildPageTrendText (const PageTrendContext& context, const ReportPage& page)
{
    const auto chart = page.chartNumber;

    if (chart != 0 && ! isTraceFinished (context.traceComplete, context.traceProgress))
        return "Trend: this chart will summarize the measured tendency after Analyze finishes.";

    if (! juce::isPositiveAndBelow (chart, (int) trendRules.size()))
        return page.description;

    return trendRules[(size_t) chart](context);
}

PeakDeviationSummary summarisePeakDeviation (const std::vector<float>& xs, const std::vector<float>& values)
{
    PeakDeviationSummary summary;
    std::vector<float> magnitudes;
    const auto count = juce::jmin (xs.size(), values.size());
    magnitudes.reserve (count);

    for (size_t i = 0; i < count; ++i)
    {
        if (! isFinite (xs[i]) || ! isFinite (values[i]))
            continue;

        const auto magnitude = std::abs (values[i]);

        // Strictly larger: the first of equal magnitudes stays the peak.
        if (magnitudes.empty() || magnitude > summary.peakMagnitude)
        {
            summary.peakValue = values[i];
            summary.peakX = xs[i];
            summary.peakMagnitude = magnitude;
        }

        magnitudes.push_back (magnitude);
    }

    if (magnitudes.empty())
        return {};

    std::sort (magnitudes.begin(), magnitudes.end());
    summary.medianMagnitude = magnitudes[magnitudes.size() / 2];
    summary.valid = true;
    return summary;
}

juce::String describeBandMovement (float db)
{
    const auto magnitude = std::abs (db);

    if (! std::isfinite (magnitude))
        return "unknown";

    if (magnitude < 0.01f)
        return "flat";

    return magnitude < 1.0f ? "mild" : "strong";
}

juce::Colour getBandMovementColour (float db)
{
    const auto magnitude = std::abs (db);

    if (! std::isfinite (magnitude) || magnitude < 0.01f)
        return textSecondary;

    return magnitude < 1.0f ? accentGreen : accentAmber;
}

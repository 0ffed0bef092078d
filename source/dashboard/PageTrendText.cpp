#include "dashboard/PageTrendText.h"

#include "dashboard/ChartPlotting.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/ReportSections.h"
#include "drawing/InterfacePalette.h"
#include "numbers/NumberText.h"
#include "report/CompTraceSections.h"
#include "report/EqTraceEvaluation.h"
#include "report/ReverbTraceEvaluation.h"
#include "report/TraceCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{
using Context = PageTrendContext;

constexpr float trendNotANumber = std::numeric_limits<float>::quiet_NaN();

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

/** The number with exactly `decimals` decimals, "not measured" when it is not finite. */
juce::String fixed (float value, int decimals)
{
    return orNotMeasured (value, formatNumber (value, decimals));
}

/** A level in dB with its sign, or the words for a value the report does not hold. */
juce::String signedDb (float value)
{
    return orNotMeasured (value, formatSignedDb (value));
}

/** A magnitude in dB, or the words for a value the report does not hold. */
juce::String magnitudeDb (float value)
{
    return orNotMeasured (value, formatDb (value));
}

/** A level re full scale, or the words for a value the report does not hold. */
juce::String levelDbfs (float value)
{
    return orNotMeasured (value, formatSignedDbfs (value));
}

/** A gain reduction: its magnitude, signed only when negative (a gain), as the value boxes write it. */
juce::String reductionDb (float value)
{
    return orNotMeasured (value, value < 0.0f ? formatSignedDb (value) : formatDb (value));
}

/** A level at the silent floor (-120 dB) is no measured level: it is said in words. */
bool isSilentLevel (float db)
{
    return db <= -119.95f;
}

/** Below this a curve's largest deviation from 0 dB is no boost or cut: it is flat. */
constexpr float flatCurveDb = 0.05f;

/** A time, or the words for a value the report does not hold. */
juce::String milliseconds (float value)
{
    return orNotMeasured (value, formatMilliseconds (value));
}

/** An optional part of a sentence: `text` when `condition` holds, else nothing. */
juce::String when (bool condition, const juce::String& text)
{
    return condition ? text : juce::String();
}

/** The finite values of a property that holds one number or a list of them (one per step). */
std::vector<float> finiteValuesOf (const juce::var& section, const char* key)
{
    const auto property = section.getProperty (key, {});
    std::vector<float> values;

    if (property.isArray())
        values = readFloatArray (property);
    else if (! property.isVoid())
        values.push_back (readFloat (section, key));

    values.erase (std::remove_if (values.begin(), values.end(), [] (float v)
                      { return ! std::isfinite (v); }),
        values.end());
    return values;
}

/**
    A value the report holds as one number, or as a list read as its range, in dB of change or
    as a level re full scale: "-18 dBFS", "-24.2 to -2.8 dBFS", "+2.79 to +5.94 dB".
*/
juce::String valueOrRange (const juce::var& section, const char* key, bool fullScale)
{
    const auto values = finiteValuesOf (section, key);

    if (values.empty())
        return notMeasured;

    const auto [lowest, highest] = std::minmax_element (values.begin(), values.end());
    const auto format = [fullScale] (float v)
    { return fullScale ? formatSignedDbfs (v) : formatSignedDb (v); };

    if (format (*lowest) == format (*highest))
        return format (*lowest);

    return format (*lowest).upToLastOccurrenceOf (" dB", false, false) + " to " + format (*highest);
}

/** The runs of consecutive finite values at least 1 dB away from 0. */
int countStrongRuns (const std::vector<float>& values)
{
    auto runs = 0;
    auto inRun = false;

    // An unmeasured point inside a band leaves a gap in its curve, not a second band.
    for (auto value : values)
    {
        if (! isFinite (value))
            continue;

        const auto strong = std::abs (value) >= 1.0f;
        runs += strong && ! inRun ? 1 : 0;
        inRun = strong;
    }

    return runs;
}

/** "Measured: a; b; c." from the parts that were measured, or `nothing` without any. */
juce::String measuredParts (const juce::String& lead, const juce::StringArray& parts, const juce::String& nothing)
{
    return parts.isEmpty() ? nothing : lead + parts.joinIntoString ("; ") + ".";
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

/**
    The section's main boost or cut where the response has it (the larger of its extremes, found
    between grid points), or the curve's own largest deviation in a report without them.
*/
std::pair<float, float> mainExtremeOf (const juce::var& section, const PeakDeviationSummary& curve)
{
    const auto boost = readFloat (section, "max_boost_db"), cut = readFloat (section, "max_cut_db");
    const auto boostHz = readFloat (section, "max_boost_freq_hz"), cutHz = readFloat (section, "max_cut_freq_hz");

    if (! (isFinite (boost) && isFinite (cut) && isFinite (boostHz) && isFinite (cutHz)))
        return { curve.peakValue, curve.peakX };

    return std::abs (cut) > std::abs (boost) ? std::pair { cut, cutHz } : std::pair { boost, boostHz };
}

juce::String magnitudeCurveSentence (const Context& context, const char* sectionName, const char* curveKey)
{
    const auto section = sectionOf (context, sectionName);
    const auto values = listOf (section, curveKey);
    const auto summary = summarisePeakDeviation (listOf (section, "curve_frequency_hz"), values);

    if (! summary.valid)
        return "Measured: no stable EQ curve values are available for this page yet.";

    // A hundredth of a dB is no boost: the curve is flat.
    if (summary.peakMagnitude < flatCurveDb)
        return "Measured: the response is flat; no frequency is boosted or cut.";

    const auto [peakDb, peakHz] = mainExtremeOf (section, summary);
    return "Measured: main " + juce::String (peakDb >= 0.0f ? "boost" : "cut") + " is " + formatSignedDb (peakDb)
           + " at " + formatFrequency (peakHz) + when (countStrongRuns (values) > 1, "; multiple bands move")
           + "; median |change| " + formatDb (summary.medianMagnitude) + ".";
}

PeakDeviationSummary curveSummary (const Context& context, const char* sectionName, const char* curveKey)
{
    const auto section = sectionOf (context, sectionName);
    return summarisePeakDeviation (listOf (section, "curve_frequency_hz"), listOf (section, curveKey));
}

juce::String impulseMagnitudeSentence (const Context& context)
{
    // A dynamic EQ that leaves the impulse flat but moves the sweep acts only above a level the
    // impulse never reached: a bare "flat" would deny the sweep page's cut.
    const auto impulse = curveSummary (context, "impulse", "magnitude_curve_db");
    const auto sweep = curveSummary (context, "sweep_magnitude_response", "curve_db");

    if (context.traceKind == traceFocusDynamicEq && impulse.valid && impulse.peakMagnitude < flatCurveDb && sweep.valid && sweep.peakMagnitude >= flatCurveDb)
        return "Measured: the response is flat; no frequency is boosted or cut at the impulse's level, which played below the threshold the sweep crossed.";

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

    // A largest shift that reads 0 has no frequency to name.
    if (formatSignificant (summary.peakMagnitude, 3, 2) == "0")
        return "Measured: the phase is flat; no frequency is shifted.";

    return "Measured: max |phase| is " + formatSignificant (summary.peakMagnitude, 3, 2) + " rad at " + formatFrequency (summary.peakX)
           + "; median |phase| " + formatSignificant (summary.medianMagnitude, 3, 2) + " rad.";
}

juce::String groupDelaySentence (const Context& context)
{
    const auto summary = impulseCurveSummary (context, "group_delay_curve_ms");

    if (! summary.valid)
        return "Measured: no stable group-delay values are available for this page yet.";

    if (formatMilliseconds (summary.peakMagnitude) == formatMilliseconds (0.0f))
        return "Measured: the group delay is flat; no frequency is delayed.";

    return "Measured: max |delay| is " + formatMilliseconds (summary.peakMagnitude) + " at " + formatFrequency (summary.peakX)
           + "; median |delay| " + formatMilliseconds (summary.medianMagnitude) + ".";
}

/** What the drawn impulse response says of its tail, a clause without its lead; empty without a drawn response. */
juce::String impulseTailClause (const juce::var& impulse)
{
    const auto tail = measureImpulseTail (readPairedArrays (impulse, "impulse_time_ms", "impulse_response"));

    if (! tail.measured)
        return {};

    const auto share = formatCompact (100.0 * tail.largestShare, 2, 1) + "%";
    const auto after = " from " + formatCompact (impulseTailStartMs) + " ms after its peak it ";

    if (tail.compact())
        return "impulse response is compact, with little visible timing smear:" + after + "stays within " + juce::String::fromUTF8 ("\xc2\xb1") + share + " of it";

    if (tail.rings)
        return "impulse response rings:" + after + "still swings to " + juce::String::fromUTF8 ("\xc2\xb1") + share + " of it, so the target keeps resonating";

    return "impulse response is not compact:" + after + "still holds " + share + " of it, a slow tail rather than a clean spike";
}

juce::String latencySentence (const Context& context)
{
    const auto impulse = sectionOf (context, "impulse");
    const auto latencyMs = readFloat (impulse, "latency_ms");
    const auto tail = impulseTailClause (impulse);

    if (! isFinite (latencyMs))
        return tail.isEmpty() ? juce::String ("Measured: impulse latency was not measured in this trace.") : "Trend: " + tail + ".";

    // "Compact" is the drawn response's own: how far its tail still swings after the peak.
    if (latencyMs > 0.2f)
        return "Trend: impulse timing shows about " + formatMilliseconds (latencyMs) + " of latency/alignment offset" + when (tail.isNotEmpty(), "; the " + tail) + ".";

    if (tail.isEmpty())
        return "Trend: impulse timing shows no latency/alignment offset; no impulse response was kept to show its ringing.";

    return "Trend: " + tail + ".";
}

juce::String broadbandSentence (const Context& context)
{
    const auto section = sectionOf (context, "pink_noise_average_spectral_change");
    const auto summary = summarisePeakDeviation (listOf (section, "curve_frequency_hz"), listOf (section, "curve_db"));

    if (! summary.valid || summary.peakMagnitude < flatCurveDb)
        return "Measured: broadband tone change is close to flat on the measured noise segment.";

    const auto [peakDb, peakHz] = mainExtremeOf (section, summary);
    return "Measured: broadband " + juce::String (peakDb >= 0.0f ? "rise" : "drop") + " is " + formatSignedDb (peakDb)
           + " at " + formatFrequency (peakHz) + "; median |change| " + formatDb (summary.medianMagnitude) + ".";
}

juce::String levelDependencySentence (const Context& context)
{
    // The signed extreme the chart draws (high minus low), where it lies.
    const auto section = sectionOf (context, "level_dependency");
    const auto summary = summarisePeakDeviation (listOf (section, "curve_frequency_hz"), listOf (section, "difference_curve_db"));

    if (! summary.valid)
        return "Measured: level dependency was not measured in this trace.";

    if (summary.peakMagnitude < 0.5f)
        return "Trend: high and low level sweeps track closely, so level-reactive EQ behavior is small.";

    // The verdict is the report's own: a difference its mean and largest figures call very
    // similar (as its note says) is quoted, but not called level-reactive.
    const auto meanDb = readFloat (section, "mean_curve_difference_db");
    const auto maxDb = readFloat (section, "max_curve_difference_db");
    const auto independent = isFinite (meanDb) && isFinite (maxDb) && sweepsLookLevelIndependent (meanDb, maxDb);

    // Signed, as the chart draws it and the band box writes it, and which sweep lies higher.
    return "Trend: high minus low level sweep reaches " + formatSignedDb (summary.peakValue) + " at " + formatFrequency (summary.peakX) + " (the "
           + (summary.peakValue > 0.0f ? "loud" : "quiet") + " sweep higher), so "
           + (independent ? "level-reactive EQ behavior is small." : "the EQ is level-reactive.");
}

juce::String residualSentence (const Context& context)
{
    const auto residual = readFloatOrDefault (sectionOf (context, "residual"), "residual_to_input_rms_db", trendNotANumber);

    if (! isFinite (residual))
        return "Measured: no reliable residual level is available for this run.";

    // At the silent floor the relative figure is the floor less the input: no level at all. A
    // peak above the floor is measured all the same, and nothing is said to remain only without one.
    const auto section = sectionOf (context, "residual");

    if (isSilentLevel (readFloat (section, "residual_rms_dbfs")))
    {
        const auto peak = readFloat (section, "residual_peak_dbfs");

        if (isFinite (peak) && ! isSilentLevel (peak))
            return "Measured: aligned residual RMS is silent, but its peak reaches " + formatSignedDbfs (peak) + " after subtracting the aligned reference.";

        return "Measured: aligned residual is silent; nothing remains after subtracting the aligned reference.";
    }

    return "Measured: aligned residual is " + formatSignedDb (residual) + " relative to the input impulse. Treat this as a warning flag, not a spectrum.";
}

/**
    A limiter's steps have no ratio: what the chart shows is how far they are held down, and where
    the peaks end. A saved trace drawn alone is drawn by its output RMS only, so that is what the
    sentence names.
*/
juce::String ceilingCurveSentence (const juce::var& section, bool peaksDrawn)
{
    const auto peaks = finiteValuesOf (section, peaksDrawn ? "output_peak_dbfs" : "measured_output_rms_db");
    const auto reduction = readFloat (section, "max_gain_reduction_db");

    if (! isAvailable (section) || (peaks.empty() && ! isFinite (reduction)))
        return "Measured: static ceiling curve was not measured in this trace.";

    const auto reductionPart = ! isFinite (reduction)           ? "largest gain reduction " + notMeasured
                               : formatDb (reduction) == "0 dB" ? juce::String ("no step is held down")
                                                                : "largest gain reduction " + formatDb (reduction);
    return "Measured: " + reductionPart + (peaksDrawn ? "; output peaks reach at most " : "; output RMS reaches at most ")
           + (peaks.empty() ? notMeasured : formatSignedDb (*std::max_element (peaks.begin(), peaks.end())) + "FS") + ".";
}

/** How far the steps fall below the no-compression line output = input + makeup, at most. */
float largestBendDb (const juce::var& section)
{
    const auto curve = readPairedArrays (section, "measured_input_rms_db", "measured_output_rms_db");
    const auto makeup = readNumberProperty (section, "makeup_gain_like_db", 0.0f);
    auto largest = trendNotANumber;

    for (size_t i = 0; i < curve.size(); ++i)
        if (isFinite (curve.x[i]) && isFinite (curve.y[i]))
            largest = isFinite (largest) ? juce::jmax (largest, curve.x[i] + makeup - curve.y[i]) : curve.x[i] + makeup - curve.y[i];

    return largest;
}

juce::String compressionCurveSentence (const juce::var& section)
{
    const auto threshold = readFloat (section, "threshold_like_db");
    const auto ratio = readFloat (section, "ratio_like");
    const auto slope = readFloat (section, "slope_above_threshold");

    const auto steps = finitePairs (readPairedArrays (section, "measured_input_rms_db", "measured_output_rms_db"));

    if (steps.size() == 0)
        return "Measured: static curve was not measured in this trace.";

    // A steady tone covers one level: the chart marks it, and says no more.
    if (steps.size() == 1)
        return "Measured: static curve has one step so far, " + formatSignedDb (steps.x[0]) + " in, " + formatSignedDb (steps.y[0]) + " out.";

    if (! isFinite (threshold))
    {
        // A curve one gain from the diagonal all the way: a level change, not compression.
        const auto gain = readFloat (section, "constant_gain_db");

        if (const auto from = readFloat (section, "constant_gain_from_db"); isFinite (gain) && isFinite (from))
            return "Trend: static curve shows no compression threshold on the measured steps: from " + formatSignedDbfs (from) + " up they lie at a constant gain of " + formatSignedDb (gain) + ".";

        if (isFinite (gain))
            return "Trend: static curve shows no compression threshold on the measured steps: they lie at a constant gain of " + formatSignedDb (gain) + ".";

        return "Trend: static curve shows no compression threshold on the measured steps.";
    }

    const auto above = " above about " + formatSignedDbfs (threshold);

    // Too few steps above the threshold to fit a line: the report keeps the 1:1 it starts from.
    // The recorder's reading also says where enough steps lie above it, but on no one line.
    if (! isFinite (ratio) || ! isFinite (slope) || (ratio == 1.0f && slope == 1.0f))
        return "Trend: static curve bends up to " + magnitudeDb (largestBendDb (section)) + " below unity gain" + above
               + (readBool (section, "steps_keep_no_slope") ? "; its steps above it keep no one slope, so no ratio is read." : "; too few steps above it to read a ratio.");

    // Flat is the strongest compression there is: it only falls where it clearly does.
    const auto limiting = ratio >= limitingRatio ? ": limiting (" + formatRatio (limitingRatio) + " or more)" : juce::String (" (ratio above 20:1)");

    if (slope <= -0.05f)
        return "Trend: static curve output falls as the input rises" + above + limiting + ".";

    if (slope < 0.05f)
        return "Trend: static curve holds flat" + above + limiting + ".";

    return "Trend: static curve reads near " + formatRatio (ratio) + above + ".";
}

juce::String staticCurveSentence (const Context& context)
{
    const auto section = sectionOf (context, "static_curve");
    return context.traceKind == traceFocusLimiter ? ceilingCurveSentence (section, context.currentShown) : compressionCurveSentence (section);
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

/** "floor <before> before, <after> after" (levels re full scale) when either level was measured; empty otherwise. */
juce::String floorLevelsPart (const juce::var& section)
{
    const auto before = readFloat (section, "floor_level_before_db");
    const auto after = readFloat (section, "floor_level_after_db");
    return when (isFinite (before) || isFinite (after), "floor " + levelDbfs (before) + " before, " + levelDbfs (after) + " after");
}

/** The strongest extra level change of the transients against the low-level reference (the most negative). */
float transientLeakage (const juce::var& section)
{
    return findMinFinite (listOf (section, "median_leakage_vs_low_level_gain_db"));
}

/** Why one crossing of a report's note ("63%: ... 90%: ...", or one text) was not reliable; empty when it names nothing. */
juce::String crossingFault (const juce::String& percent, juce::String note)
{
    note = note.trim().trimCharactersAtEnd (".").upToFirstOccurrenceOf (";", false, false);

    if (note.isEmpty() || note.startsWithIgnoreCase ("Measured after") || note.endsWithIgnoreCase ("measurement is unreliable"))
        return {};

    const auto which = percent.isEmpty() ? juce::String ("the") : "the " + percent;

    if (note.containsIgnoreCase ("ignored boundary window"))
        return which + " crossing lies inside the ignored boundary window";

    if (note.containsIgnoreCase ("not found"))
        return which + " crossing was not found in the measured region";

    return note.substring (0, 1).toLowerCase() + note.substring (1);
}

/** The first fault a crossing note names, as ": reason", or nothing. */
juce::String reasonFromNote (const juce::String& note)
{
    if (! note.startsWith ("63%: "))
        return when (crossingFault ({}, note).isNotEmpty(), ": " + crossingFault ({}, note));

    const auto at63 = note.fromFirstOccurrenceOf ("63%: ", false, false).upToFirstOccurrenceOf (" 90%: ", false, false);
    const auto at90 = note.fromFirstOccurrenceOf (" 90%: ", false, false);

    for (const auto& fault : { crossingFault ("63%", at63), crossingFault ("90%", at90) })
        if (fault.isNotEmpty())
            return ": " + fault;

    return {};
}

/** One crossing of a section: quoted when measured and not marked unreliable, else said in words. */
struct CrossingText
{
    bool quoted = false;
    juce::String text;
};

CrossingText crossingText (const juce::var& section, const juce::String& name, const char* timeKey, const char* reliableKey, const char* noteKey)
{
    const auto ms = readFloat (section, timeKey);

    if (holdsKey (section, reliableKey) && ! readBool (section, reliableKey))
        return { false, name + " not reliable" + reasonFromNote (section[noteKey].toString()) };

    if (! isFinite (ms))
        return { false, name + " " + notMeasured };

    return { true, name + " is about " + formatMilliseconds (ms) };
}

/** Whether the report timed the burst's edges at all: it does not where the burst moved the gain reduction by too little. */
bool crossingsSought (const juce::var& section)
{
    const auto notSought = [&section] (const char* key)
    { return section[key].toString().endsWith ("was not measured."); };

    return ! (notSought ("attack_measurement_note") && notSought ("release_measurement_note"));
}

/** The report's reason for timing no edge: the gain reduction fell instead of rising, or hardly moved. */
juce::String whyNoCrossingWasSought (const juce::var& section)
{
    if (section["attack_response_curve"]["reason"].toString().startsWith ("Gain reduction did not rise"))
        return "The gain reduction did not rise after the burst started, so no attack or release was timed.";

    return "The short burst did not move the gain reduction enough to time attack or release.";
}

juce::String shortBurstSentence (const Context& context)
{
    return whenAvailable (context, "short_burst", "Measured: short-burst data is not available in this report.", [] (const juce::var& section)
        {
            juce::StringArray quoted, unquoted;

            for (const auto& crossing : { crossingText (section, "attack", "attack_63_percent_ms", "attack_measurement_is_reliable", "attack_measurement_note"),
                     crossingText (section, "release", "release_63_percent_ms", "release_measurement_is_reliable", "release_measurement_note") })
                (crossing.quoted ? quoted : unquoted).add (crossing.text);

            if (! quoted.isEmpty())
                return "Measured: " + quoted.joinIntoString (" and ") + " on the selected short burst" + when (! unquoted.isEmpty(), "; " + unquoted.joinIntoString ("; ")) + ".";

            // After the burst: what the output kept, in words where it kept nothing.
            const auto offPeak = readFloat (section, "off_residual_peak_dbfs");
            const auto tail = readFloat (section, "off_tail_duration_above_minus60_ms");
            const auto offPart = ! isFinite (offPeak) ? juce::String() : isSilentLevel (offPeak) ? "; the output is silent after the burst" : "; off residual peak " + formatSignedDbfs (offPeak);
            const auto tailPart = ! isFinite (tail) || isSilentLevel (offPeak) ? juce::String() : tail > 0.0f ? "; tail above -60 dBFS " + formatMilliseconds (tail) : juce::String ("; no tail above -60 dBFS");
            return "Measured: steady gain reduction " + reductionDb (readFloat (section, "steady_gr_like_db")) + offPart + tailPart + ". "
                   + (crossingsSought (section) ? juce::String ("Attack/release crossings were not stable enough to quote.") : whyNoCrossingWasSought (section)); });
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
            // Under the names of the chart's value box and marks.
            const auto pumping = readFloat (section, "pumping_depth_db");
            const auto largest = readFloat (section, "max_gr_like_db");
            const auto floorGr = readFloat (section, "floor_gr_like_db");
            const auto readMs = readFloat (section, "recovery_read_ms");
            juce::StringArray parts;
            // Pumping is the recovery the curve draws: what it still holds down a while after each transient.
            parts.add (when (isFinite (pumping), "pumping " + formatDbAdaptive (pumping)
                                                     + when (isFinite (readMs), ", the gain reduction still held " + formatMilliseconds (readMs) + " after a transient beyond what the quietest one leaves")));
            parts.add (when (isFinite (largest), "largest gain reduction " + formatDbAdaptive (largest)));
            parts.add (when (isFinite (floorGr), "floor GR " + formatDb (floorGr)));
            parts.add (floorLevelsPart (section));
            parts.removeEmptyStrings();
            return measuredParts ("Measured: low-level recovery ", parts, "Measured: low-level recovery figures were not measured in this trace."); });
}

juce::String loudnessStepsSentence (const Context& context)
{
    return whenAvailable (context, "loudness_steps", "Measured: loudness-step data is not available in this report.", [] (const juce::var& section)
        {
            const auto crests = finiteValuesOf (section, "output_crest_db");
            return "Measured: loudness-step rows captured; lowest output crest factor is "
                   + (crests.empty() ? notMeasured : formatDbAdaptive (*std::min_element (crests.begin(), crests.end()))) + "."; });
}

juce::String longBurstSentence (const Context&)
{
    return "Trend: long-burst recovery shows whether sustained compression releases smoothly or stays pinned after loud material.";
}

juce::String hysteresisSentence (const Context& context)
{
    const auto width = readFloat (sectionOf (context, "level_ramp"), "hysteresis_width_db");

    if (! isFinite (width))
        return "Measured: level-ramp hysteresis was not measured in this trace.";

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

/** How a limiter's depth is read, where it leaves the curve's short ticks out: "for 80% of ... with them it spans 1.12 dB"; empty where it holds them all. */
juce::String pumpingTicksRule (const juce::var& section)
{
    const auto whole = pumpingTicksSpanLeftOut (section);
    return std::isfinite (whole) ? "for 80% of the burst 75 ms clear of its edges, its short ticks left out: with them it spans " + formatDbAdaptive (whole) : juce::String();
}

juce::String pumpingSentence (const Context& context)
{
    // A Multiband Comp trace draws its bands' depths: the sentence quotes those.
    if (context.traceKind == traceFocusMultibandComp)
        if (const auto bands = bandPumpingText (sectionOf (context, "pink_noise_burst")); bands.isNotEmpty())
            return "Measured: pumping depth by band " + bands + ".";

    // The Limiter reads its hottest burst, the Comp its selected one.
    const juce::String burst = context.traceKind == traceFocusLimiter ? "hottest" : "measured";

    return whenAvailable (context, "pink_noise_burst", "Measured: broadband pumping data is not available in this report.", [burst] (const juce::var& section)
        {
            // A depth is a spread, written as the value box writes it.
            const auto depth = readFloat (section, "pumping_depth_db");
            const auto steady = readFloat (section, "steady_gr_like_db");
            const auto steadyPart = when (isFinite (steady), "; steady gain reduction " + reductionDb (steady));

            if (! readBool (section, "pumping_measurement_is_reliable") || ! isFinite (depth))
                return "Measured: pumping curve was captured" + steadyPart + ", but the inner-on pumping depth was not reliable enough to quote.";

            const auto rule = pumpingTicksRule (section);

            if (std::abs (depth) >= 0.5f)
                return "Measured: broadband pumping depth " + formatDb (depth) + steadyPart + " inside the " + burst + " noise burst" + when (rule.isNotEmpty(), "; the depth is the span the curve keeps to " + rule) + ".";

            // The box writes a small depth too: the sentence names it where it leaves ticks out.
            return "Measured: broadband pumping is small in the " + burst + " burst window" + steadyPart + when (rule.isNotEmpty(), "; the curve keeps within " + formatDbAdaptive (depth) + " " + rule) + "."; });
}

juce::String releaseFloorSentence (const Context& context)
{
    return whenAvailable (context, "release_floor_burst", "Measured: release-floor data is not available in this report.", [] (const juce::var& section)
        {
            const auto floorLevels = floorLevelsPart (section);
            const auto release = crossingText (section, "release", "release_63_percent_ms", "is_release_measurement_reliable", "reliability_note");
            return "Measured: floor gain reduction " + reductionDb (readFloat (section, "floor_gr_like_db")) + when (floorLevels.isNotEmpty(), "; " + floorLevels)
                   + "; " + (release.quoted ? "release 63% " + formatMilliseconds (readFloat (section, "release_63_percent_ms")) : release.text) + "."; });
}

juce::String driveCurveSentence (const Context& context)
{
    // The only saturation page without an availability test.
    const auto gainChanges = listOf (sectionOf (context, "sine_1k"), "gain_change_db");

    if (gainChanges.empty())
        return "Measured: 1 kHz saturation drive data is not available in this report.";

    return "Measured: hottest 1 kHz drive changes gain by " + signedDb (gainChanges.back()) + ".";
}

juce::String frequencyTransferSentence (const Context& context)
{
    return whenAvailable (context, "frequency_dependent_transfer", "Measured: frequency-dependent transfer data is not available in this report.", [] (const juce::var& section)
        { return "Measured: frequency-dependent transfer captured " + juce::String (readArraySize (section, "rows")) + " low/mid/high drive rows."; });
}

juce::String twoToneSentence (const Context& context)
{
    return whenAvailable (context, "two_tone_imd", "Measured: two-tone IMD data is not available in this report.", [] (const juce::var& section)
        {
            // The output is measured per drive step, the input over the whole segment: per step,
            // what pairs with an output is the gain change the chart draws.
            if (finiteValuesOf (section, "output_rms_dbfs").size() > 1 && finiteValuesOf (section, "input_rms_dbfs").size() == 1)
                return "Measured: two-tone output " + valueOrRange (section, "output_rms_dbfs", true) + " over the drive steps"
                       + when (! finiteValuesOf (section, "gain_change_db").empty(), ", a gain change of " + valueOrRange (section, "gain_change_db", false))
                       + "; the whole segment's input RMS is " + valueOrRange (section, "input_rms_dbfs", true) + ".";

            return "Measured: two-tone segment input " + valueOrRange (section, "input_rms_dbfs", true) + ", output " + valueOrRange (section, "output_rms_dbfs", true)
                   + when (finiteValuesOf (section, "output_rms_dbfs").size() > 1, " over the drive steps") + "."; });
}

juce::String aliasingSentence (const Context& context)
{
    return whenAvailable (context, "hf_aliasing", "Measured: HF aliasing data is not available in this report.", [] (const juce::var& section)
        { return "Measured: high-frequency aliasing stress output peak " + valueOrRange (section, "output_peak_dbfs", true) + "."; });
}

/**
    The chart draws each step at its set level, so a figure at a point is the hottest step's; the
    peaks measured over the whole segment overshoot that level and are said to be the segment's.
*/
juce::String transientShapeSentence (const Context& context)
{
    return whenAvailable (context, "transient_shape", "Measured: transient-shape data is not available in this report.", [] (const juce::var& section)
        {
            const auto moved = "transient peak moved from " + valueOrRange (section, "input_peak_dbfs", true) + " to " + valueOrRange (section, "output_peak_dbfs", true);
            const auto steps = finitePairs (readPairedArrays (section, "level_dbfs_peak", "peak_gain_change_db"));

            if (steps.size() == 0)
                return "Measured: " + moved + ".";

            const auto hottest = (size_t) (std::max_element (steps.x.begin(), steps.x.end()) - steps.x.begin());
            return "Measured: the hottest step, " + formatSignedDbfs (steps.x[hottest]) + ", changes transient peaks by " + formatSignedDb (steps.y[hottest])
                   + "; over the whole segment the " + moved + "."; });
}

juce::String toneShiftSentence (const Context& context)
{
    return whenAvailable (context, "pink_noise_tone_shift", "Measured: pink-noise tone-shift data is not available in this report.", [] (const juce::var& section)
        {
            // The chart draws one gain change per drive step: the sentence quotes their range, and
            // the segment's overall change (energy-weighted, so the loud steps lead it) as what it is.
            const auto steps = finiteValuesOf (section, "gain_change_db");
            const auto overall = readFloat (section, "mean_gain_change_db");
            const auto stepsPart = steps.size() > 1 ? "gain change " + valueOrRange (section, "gain_change_db", false) + " across the drive steps" : juce::String();
            const auto overallPart = when (isFinite (overall), juce::String (stepsPart.isEmpty() ? "gain change " : "") + formatSignedDb (overall) + " over the whole segment's level");
            juce::StringArray parts { stepsPart, overallPart };
            parts.removeEmptyStrings();
            return measuredParts ("Measured: pink-noise ", parts, "Measured: pink-noise gain change was not measured in this trace."); });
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

/** The lower end of the levels the RT-like figure was fitted between: -35 dB for the RT30-based one, -25 dB for the RT20-based one. */
float impulseDecayFloorDb (const Context& context)
{
    return isFinite (readFloat (sectionOf (context, "impulse"), "rt60_estimated_from_rt30_ms")) ? -35.0f : -25.0f;
}

juce::String impulseEnvelopeSentence (const Context& context)
{
    const auto decay = impulseDecayMs (context);
    const auto preDelay = readFloat (sectionOf (context, "impulse"), "pre_delay_like_ms");
    // The figure is the tail's: the integrated decay drawn from where the field starts, fitted in its
    // steady fall, through the tops of its steps where echoes make it fall in steps.
    const auto impulse = sectionOf (context, "impulse");
    const auto floorDb = impulseDecayFloorDb (context);
    const auto throughSteps = fitIntegratedDecay (listOf (impulse, "decay_time_sec"), listOf (impulse, "decay_curve_db"), -5.0f, floorDb).throughSteps;
    return (isFinite (decay) ? "Measured: the tail's RT-like decay is about " + formatMilliseconds (decay) + ", fitted on the integrated decay's " + (throughSteps ? "step tops, one per echo," : "points") + " from -5 to "
                                   + juce::String (juce::roundToInt (floorDb)) + " dB below the tail's start, the direct sound left out"
                             : juce::String ("Measured: RT-like decay was not stable enough to quote"))
           + when (isFinite (preDelay), "; pre-delay-like response " + formatMilliseconds (preDelay)) + ".";
}

juce::String decayCurveSentence (const Context& context)
{
    // The curve this page draws, fitted where its reference lines mark: from -5 dB to the RT30's
    // -35 dB, or the RT20's -25 dB where the tail's range only gave that figure.
    const auto impulse = sectionOf (context, "impulse");
    const auto quoted = isFinite (impulseDecayMs (context));
    const auto floorDb = impulseDecayFloorDb (context);
    const auto fit = quoted ? fitIntegratedDecay (listOf (impulse, "decay_time_sec"), listOf (impulse, "decay_curve_db"), -5.0f, floorDb) : IntegratedDecayFit {};

    if (! fit.ms.has_value())
        return "Measured: integrated decay did not provide a stable RT-like estimate.";

    // An echo train's integral falls a step per echo: its slope is the line through the steps' tops.
    return "Measured: the tail's integrated decay falls 60 dB in about " + formatMilliseconds (*fit.ms) + (fit.throughSteps ? juce::String (" along the tops of its echoes' steps") : juce::String (" at its slope"))
           + " from -5 to " + juce::String (juce::roundToInt (floorDb)) + " dB.";
}

juce::String tailSpectrumSentence (const Context& context)
{
    const auto impulse = sectionOf (context, "impulse");
    juce::StringArray silent;

    for (const auto& window : silentTailWindows (impulse))
        silent.add (window.toLowerCase());

    const juce::String sentence = "Measured: tail spectrum is split into early, mid, and late windows; compare the relative slopes rather than absolute level";

    if (silent.isEmpty())
        return sentence + ".";

    const auto last = silent[silent.size() - 1];
    silent.remove (silent.size() - 1);
    const auto windows = silent.isEmpty() ? last + " window" : silent.joinIntoString (", ") + " and " + last + " windows";
    return sentence + "; the " + windows + " held only silence, so " + (silent.isEmpty() ? "its spectrum was" : "their spectra were") + " not measured.";
}

/**
    Whether a tail envelope holds an echo after `seconds`: a stretch at least echoHoldSeconds
    long lying echoRiseDb or more above `levelDb` (re its peak). A diffuse tail's ripple
    comes back a few dB for a few milliseconds; a repeat of the burst stays up for its length.
*/
bool echoRisesAboveAfter (const PairedArrays& envelope, float seconds, float levelDb)
{
    constexpr float echoRiseDb = 6.0f, echoHoldSeconds = 0.02f;
    const auto above = findMaxFinite (envelope.y) + levelDb + echoRiseDb;
    auto risenAt = std::numeric_limits<float>::quiet_NaN();

    for (size_t i = 0; i < envelope.size(); ++i)
    {
        if (! (envelope.x[i] > seconds && isFinite (envelope.y[i]) && envelope.y[i] >= above))
            risenAt = std::numeric_limits<float>::quiet_NaN();
        else if (! isFinite (risenAt))
            risenAt = envelope.x[i];
        else if (envelope.x[i] - risenAt >= echoHoldSeconds - 1.0e-4f)
            return true;
    }

    return false;
}

/**
    A noise-burst tail peaks late where its drawn peak lies more than latePeakSeconds after the
    burst's end and the curve rises to it from latePeakRiseDb or more below: an echo, not the
    burst's own tail. A curve within that of its peak from its start is the tail itself.
*/
constexpr float latePeakSeconds = 0.02f, latePeakRiseDb = 3.0f;

juce::String noiseBurstTailSentence (const Context& context)
{
    const auto section = sectionOf (context, "short_noise_burst");
    const auto decay20 = readFloat (section, "decay_20db_ms");
    const auto decay40 = readFloat (section, "decay_40db_ms");
    const auto tailRms = readFloat (section, "tail_rms_dbfs");

    if (! isFinite (decay20) && ! isFinite (decay40) && ! isFinite (tailRms))
        return "Measured: noise-burst tail was not measured in this run.";

    // The times are the first falls: where later echoes rise above a level again, the tail is not over there.
    const auto envelope = readPairedArrays (section, "curve_time_sec", "tail_envelope_db");
    const auto rises20 = isFinite (decay20) && echoRisesAboveAfter (envelope, decay20 / 1000.0f, -20.0f);
    const auto rises40 = isFinite (decay40) && echoRisesAboveAfter (envelope, decay40 / 1000.0f, -40.0f);

    // The times count from the burst's end; a tail whose peak comes later (a delay's first echo)
    // is timed below that peak, and the sentence says where it lies.
    auto peakSeconds = std::numeric_limits<float>::quiet_NaN();
    auto peakLevel = -std::numeric_limits<float>::infinity();

    for (size_t i = 0; i < envelope.size(); ++i)
        if (isFinite (envelope.y[i]) && envelope.y[i] > peakLevel)
            peakLevel = envelope.y[i], peakSeconds = envelope.x[i];

    const auto latePeak = isFinite (peakSeconds) && peakSeconds > latePeakSeconds && ! (envelope.y.front() > peakLevel - latePeakRiseDb);
    const auto at = juce::String (latePeak ? " below that peak at " : " in ");

    return "Measured: noise-burst tail" + when (latePeak, " peaks late, at " + formatMilliseconds (1000.0f * peakSeconds) + ";")
           + when (isFinite (decay20), juce::String (rises20 ? " first" : "") + " reaches -20 dB" + at + formatMilliseconds (decay20))
           + when (isFinite (decay40), juce::String (rises40 ? "; first" : ";") + " -40 dB" + at + formatMilliseconds (decay40))
           + when (rises20 || rises40, "; later echoes rise above " + juce::String (rises20 ? "-20 dB" : "-40 dB") + " again")
           + when (isFinite (tailRms), "; tail RMS " + formatSignedDbfs (tailRms)) + ".";
}

juce::String bandDecaySentence (const Context& context)
{
    const auto section = sectionOf (context, "band_decay");
    const auto low = readFloat (section, "low_rt60_like_ms");
    const auto mid = readFloat (section, "mid_rt60_like_ms");
    const auto high = readFloat (section, "high_rt60_like_ms");
    const auto ratio = readFloat (section, "high_to_mid_decay_ratio");

    // Envelopes drawn without a time timed from them were measured: only their times were not.
    const auto drawn = [&section] (int band)
    {
        const auto key = "band_" + juce::String (band) + "_envelope_db";
        return finiteValuesOf (section, key.toRawUTF8()).size() >= 2;
    };

    if (! isFinite (low) && ! isFinite (mid) && ! isFinite (high))
        return drawn (0) || drawn (1) || drawn (2) ? "Measured: the band envelopes are drawn, but no low, mid or high decay time could be timed from them."
                                                   : "Measured: low, mid and high decay times were not measured in this run.";

    // A drawn band without a time gives no decay through the fit's range inside the window.
    const auto time = [&drawn] (int band, float ms)
    { return isFinite (ms) || ! drawn (band) ? milliseconds (ms) : juce::String ("does not decay far enough to time"); };

    return "Measured: low " + time (0, low) + ", mid " + time (1, mid) + ", high " + time (2, high)
           + when (isFinite (ratio), "; high/mid ratio " + fixed (ratio, 2)) + ".";
}

juce::String stereoSentence (const Context& context)
{
    const auto section = sectionOf (context, "stereo");
    const auto width = readFloat (section, "late_tail_width_like");
    const auto correlation = readFloat (section, "late_tail_correlation");

    if (! isFinite (width) && ! isFinite (correlation))
        return "Measured: stereo width and correlation were not measured in this run.";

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

    // The pair's impulse page quotes the latency reading as it stands (a figure, or why there is
    // none), and what the impulse it draws says of its tail.
    if (context.pairReadings && chart == 4)
    {
        const auto tail = impulseTailClause (sectionOf (context, "impulse"));
        const auto reading = context.latencyReading;

        // An impulse read while its delay is still measuring sits where the delay is not yet
        // known: its tail is no evidence of ringing, so no verdict is drawn from it.
        if (reading.startsWith ("measuring: "))
            return "Measuring the latency: " + reading.fromFirstOccurrenceOf ("measuring: ", false, false) + "; the impulse response is judged once it is measured.";

        return "Measured: latency " + reading + when (tail.isNotEmpty(), "; the " + tail) + ".";
    }

    if (chart != 0 && ! context.pairReadings && ! isTraceFinished (context.traceComplete, context.traceProgress))
        return "Trend: this chart will summarize the measured tendency after Analyze finishes.";

    if (! juce::isPositiveAndBelow (chart, (int) trendRules.size()))
        return page.description;

    if (chart == 0 || context.currentShown)
        return trendRules[(size_t) chart](context);

    // The hidden trace is not quoted: the saved one drawn in its place is, under its name.
    if (! context.savedReport.isObject())
        return "Current trace hidden; no saved trace is shown.";

    if (! context.savedDrawn)
        return "Current trace hidden; the saved trace \"" + context.savedLabel + "\" has no curve on this chart.";

    auto saved = context;
    saved.report = context.savedReport;
    const auto sentence = trendRules[(size_t) chart](saved);
    return "Saved \"" + context.savedLabel + "\": " + sentence.fromFirstOccurrenceOf (": ", false, false);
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

ImpulseTail measureImpulseTail (const PairedArrays& response)
{
    const auto points = finitePairs (response);
    ImpulseTail tail;

    if (points.size() == 0)
        return tail;

    size_t peak = 0;

    for (size_t i = 1; i < points.size(); ++i)
        if (std::abs (points.y[i]) > std::abs (points.y[peak]))
            peak = i;

    const auto peakMagnitude = std::abs (points.y[peak]);
    std::vector<float> after;

    for (size_t i = peak + 1; i < points.size(); ++i)
        if (points.x[i] >= points.x[peak] + impulseTailStartMs)
            after.push_back (points.y[i]);

    if (after.empty() || peakMagnitude <= 0.0f)
        return tail;

    tail.measured = true;
    const auto largest = std::abs (*std::max_element (after.begin(), after.end(), [] (float a, float b)
        { return std::abs (a) < std::abs (b); }));
    tail.largestShare = largest / peakMagnitude;

    // Crossings of the tail's own mean by its clear swings: a decay crosses it once, a ring
    // (about zero or about an offset) again and again.
    const auto mean = std::accumulate (after.begin(), after.end(), 0.0f) / (float) after.size();
    auto widest = 0.0f;

    for (const auto v : after)
        widest = std::max (widest, std::abs (v - mean));

    auto changes = 0, sign = 0;

    for (const auto v : after)
    {
        if (std::abs (v - mean) <= 0.25f * widest)
            continue;

        const auto now = v > mean ? 1 : -1;
        changes += sign != 0 && now != sign ? 1 : 0;
        sign = now;
    }

    tail.rings = changes >= 3;
    return tail;
}

float pumpingTicksSpanLeftOut (const juce::var& section)
{
    const auto depth = readFloat (section, "pumping_depth_db");
    const auto whole = readFloat (section, "drawn_span_db");
    // Less is the zigzag texture of the noise's level, which the chart's 1 dB at least keeps flat.
    constexpr float tickFromDb = 0.05f;
    const auto leftOut = std::isfinite (depth) && std::isfinite (whole) && whole - depth >= tickFromDb && formatDbAdaptive (whole) != formatDbAdaptive (depth);
    return leftOut ? whole : std::numeric_limits<float>::quiet_NaN();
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

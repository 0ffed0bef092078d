/*
 * Turns a trace report held as parsed JSON into a few readable lines of measured figures for one
 * trace focus. measuredFigureLines first refuses reports whose raw analysis flags unreadable
 * output. It then hands the report to linesOf, which picks one formatter per focus. Formatters
 * read single numbers through figure and lists through figures, and any missing number prints as
 * "not measured" instead of failing. A focus with no formatter yields no lines at all.
 */
#include "MeasuredFigures.h"

#include "numbers/NumberText.h"
#include "report/CompTraceSections.h"
#include "report/ReportNumbers.h"
#include "report/TraceCatalogue.h"

#include <optional>

namespace
{
/** The finite number at "section.key", when the report holds one. */
std::optional<double> figure (const juce::var& report, const juce::String& path)
{
    // The path is split at the first dot only: "static_curve.ratio_like" asks reportNumber for
    // section static_curve and key ratio_like.
    return reportNumber (report, path.upToFirstOccurrenceOf (".", false, false), path.fromFirstOccurrenceOf (".", false, false));
}

/** The list of numbers at a dotted path below measured_behavior (empty when missing). */
juce::Array<double> figures (const juce::var& report, const juce::String& path)
{
    // Each dotted key goes one level deeper. A missing level gives a void var, which ends the walk
    // as a non-array and so an empty result.
    auto value = report["measured_behavior"];

    for (const auto& key : juce::StringArray::fromTokens (path, ".", {}))
        value = value[juce::Identifier (key)];

    juce::Array<double> numbers;

    if (const auto* list = value.getArray())
        for (const auto& item : *list)
            numbers.add ((double) item);

    return numbers;
}

juce::String withUnit (std::optional<double> value, const juce::String& unit)
{
    return value.has_value() ? formatSignificant (*value) + unit : juce::String ("not measured");
}

juce::String gain (std::optional<double> value)
{
    // The value is narrowed to float for formatGainChange, which is asked for one decimal place.
    return value.has_value() ? formatGainChange ((float) *value, 1) : juce::String ("not measured");
}

/** "+6.0 dB at 998 Hz": a figure and where it was read. */
juce::String atFrequency (const juce::String& value, std::optional<double> hz)
{
    // This compares against the marker text, so a figure that gain or withUnit already reported as
    // missing gets no location appended.
    if (value == "not measured" || ! hz.has_value())
        return value;

    // Frequencies of 1000 Hz and above are shown in kHz after dividing by 1000; for example, 2500
    // is shown as the figure for 2.5 followed by kHz, while 998 stays in Hz.
    return value + " at " + (*hz >= 1000.0 ? formatSignificant (*hz / 1000.0) + " kHz" : formatSignificant (*hz) + " Hz");
}

/** "4.00:1", or the limiting a ratio at its bound stands for. */
juce::String ratioText (std::optional<double> ratio)
{
    if (! ratio.has_value())
        return "not measured";

    // A ratio at or above limitingRatio prints as limiting instead of its value. Below that it
    // uses two decimals, so 4 gives "4.00:1".
    return *ratio >= (double) limitingRatio ? "limiting (" + formatSignificant (limitingRatio) + ":1 or more)" : formatFixed (*ratio, 2) + ":1";
}

juce::StringArray compressorLines (const juce::var& report)
{
    const auto ratio = figure (report, "static_curve.ratio_like");
    // A missing flag casts to false. The attack then prints "not reliable" even when an attack
    // number exists.
    const auto attackReliable = (bool) report["measured_behavior"]["short_burst"]["attack_measurement_is_reliable"];
    const auto attack = figure (report, "short_burst.attack_63_percent_ms");

    return {
        "Static curve: ratio " + ratioText (ratio)
            + " above a threshold of " + withUnit (figure (report, "static_curve.threshold_like_db"), " dBFS")
            + ", makeup " + gain (figure (report, "static_curve.makeup_gain_like_db")),
        "Short burst: " + withUnit (figure (report, "short_burst.steady_gr_like_db"), " dB") + " of steady gain reduction, attack (63 %) "
            + (attackReliable ? withUnit (attack, " ms") : juce::String ("not reliable")),
    };
}

juce::StringArray eqLines (const juce::var& report, bool dynamic)
{
    juce::StringArray lines {
        "Sweep response: largest boost "
            + atFrequency (gain (figure (report, "sweep_magnitude_response.max_boost_db")), figure (report, "sweep_magnitude_response.max_boost_freq_hz"))
            + ", largest cut "
            + atFrequency (gain (figure (report, "sweep_magnitude_response.max_cut_db")), figure (report, "sweep_magnitude_response.max_cut_freq_hz")),
    };

    // Only the dynamic EQ adds the quiet-versus-loud comparison; the plain EQ reports the sweep
    // line alone.
    if (dynamic)
        lines.add ("Level dependency: the quiet and loud curves differ by up to "
                   + atFrequency (withUnit (figure (report, "level_dependency.max_curve_difference_db"), " dB"), figure (report, "level_dependency.max_difference_freq_hz")));

    return lines;
}

juce::StringArray limiterLines (const juce::var& report)
{
    return { "Ceiling: output peaks at " + withUnit (figure (report, "static_ceiling.max_output_sample_peak_dbfs"), " dBFS") + " with up to "
             + withUnit (figure (report, "static_ceiling.max_gain_reduction_db"), " dB") + " of gain reduction" };
}

juce::StringArray saturationLines (const juce::var& report)
{
    const auto levels = figures (report, "sine_1k.input_rms_dbfs");
    const auto changes = figures (report, "sine_1k.gain_change_db");

    // The two lists are read as pairs, so empty lists or lists of different lengths give no curve.
    // Only the first and last pairs are printed.
    if (levels.isEmpty() || levels.size() != changes.size())
        return { "1 kHz drive curve: not measured" };

    return { "1 kHz drive curve: gain change " + gain (changes.getFirst()) + " at " + formatSignificant (levels.getFirst()) + " dBFS in, "
             + gain (changes.getLast()) + " at " + formatSignificant (levels.getLast()) + " dBFS in" };
}

juce::StringArray reverbLines (const juce::var& report)
{
    return { "Decay: RT60 (from the 30 dB fall) " + withUnit (figure (report, "impulse.rt60_estimated_from_rt30_ms"), " ms") + ", pre-delay "
             + withUnit (figure (report, "impulse.pre_delay_like_ms"), " ms") };
}

juce::StringArray linesOf (int traceFocus, const juce::var& report)
{
    switch (traceFocus)
    {
        case traceFocusComp:
        // Compressor and multiband compressor reports share the same figures and lines.
        case traceFocusMultibandComp: return compressorLines (report);
        case traceFocusEq: return eqLines (report, false);
        case traceFocusDynamicEq: return eqLines (report, true);
        case traceFocusLimiter: return limiterLines (report);
        case traceFocusSaturation: return saturationLines (report);
        case traceFocusReverb: return reverbLines (report);
        // Any other focus, including one with no measured figures, gives no lines.
        default: return {};
    }
}
} // namespace

juce::StringArray measuredFigureLines (int traceFocus, const juce::var& report)
{
    // Figures read from output that was replaced by silence describe no target.
    const auto raw = report["raw_analysis"];

    // Either flag means the output was replaced by silence, so no figures are read. A missing flag
    // casts to false, and the figures are printed.
    if ((bool) raw["non_finite_output"] || (bool) raw["output_over_limit"])
        return { "  [measured] none: the target's output could not be read (see the notice above)" };

    juce::StringArray lines;

    // Each formatter line gets the same indent and "[measured]" prefix so that the lines stand
    // apart from the rest of the printed report.
    for (const auto& line : linesOf (traceFocus, report))
        lines.add ("  [measured] " + line);

    return lines;
}

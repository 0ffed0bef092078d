#pragma once

#include "report/ReportNumbers.h"
#include "report/TraceCatalogue.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace test_utils
{
/** How two readings of a figure may differ: levels and gains in dB, times and ratios in per cent. */
constexpr double figureToleranceDb = 0.25, figureTolerancePercent = 2.0;

/** A figure of measured_behavior ("section.key", a list's items as "section.key[i]"), and whether it is a level or gain in dB. */
struct ReportFigure
{
    juce::String path;
    bool inDb = true;
};

/** The figures each trace type states of its target, those the runner prints among them. */
inline std::vector<ReportFigure> headlineFigures (int traceFocus)
{
    switch (traceFocus)
    {
        case traceFocusComp:
        case traceFocusMultibandComp:
            return { { "static_curve.ratio_like", false }, { "static_curve.threshold_like_db" }, { "static_curve.makeup_gain_like_db" }, { "short_burst.steady_gr_like_db" }, { "short_burst.attack_63_percent_ms", false } };
        case traceFocusEq: return { { "sweep_magnitude_response.max_boost_db" }, { "sweep_magnitude_response.max_cut_db" } };
        case traceFocusDynamicEq:
            return { { "sweep_magnitude_response.max_boost_db" }, { "sweep_magnitude_response.max_cut_db" }, { "level_dependency.max_curve_difference_db" } };
        case traceFocusLimiter: return { { "static_ceiling.max_output_sample_peak_dbfs" }, { "static_ceiling.max_gain_reduction_db" } };
        case traceFocusSaturation: return { { "sine_1k.gain_change_db[0]" }, { "sine_1k.gain_change_db[3]" }, { "sine_1k.gain_change_db[-1]" } };
        case traceFocusReverb: return { { "impulse.rt60_estimated_from_rt30_ms", false }, { "impulse.pre_delay_like_ms", false } };
        default: return {};
    }
}

/** The figure's number in `report`, NaN when it holds none. */
inline double figureOf (const juce::var& report, const ReportFigure& figure)
{
    const auto section = figure.path.upToFirstOccurrenceOf (".", false, false);
    auto key = figure.path.fromFirstOccurrenceOf (".", false, false);

    if (! key.endsWithChar (']'))
        return reportNumber (report, section, key).value_or (std::nan (""));

    const auto item = key.fromLastOccurrenceOf ("[", false, false).dropLastCharacters (1).getIntValue();
    key = key.upToFirstOccurrenceOf ("[", false, false);
    const auto* list = report["measured_behavior"][juce::Identifier (section)][juce::Identifier (key)].getArray();

    if (list == nullptr || list->isEmpty())
        return std::nan ("");

    const auto index = item < 0 ? list->size() + item : item;
    return juce::isPositiveAndBelow (index, list->size()) ? (double) (*list)[index] : std::nan ("");
}

/** Whether `value` reads as `expected` within the figure's tolerance; NaN matches only NaN. */
inline bool figureMatches (const ReportFigure& figure, double value, double expected)
{
    if (std::isnan (value) || std::isnan (expected))
        return std::isnan (value) && std::isnan (expected);

    const auto allowed = figure.inDb ? figureToleranceDb : std::abs (expected) * figureTolerancePercent * 0.01;
    return std::abs (value - expected) <= allowed + 1.0e-9;
}

/** Every headline figure of `report` as that of `expected`; returns the largest difference seen, in the figures' own units, for the note. */
inline double expectSameFigures (int traceFocus, const juce::var& report, const juce::var& expected, const juce::String& what)
{
    auto largest = 0.0;

    for (const auto& figure : headlineFigures (traceFocus))
    {
        const auto value = figureOf (report, figure), wanted = figureOf (expected, figure);
        EXPECT_FALSE (std::isnan (wanted)) << what << ": " << figure.path << " is measured";
        EXPECT_TRUE (figureMatches (figure, value, wanted)) << what << ": " << figure.path << " reads " << value << ", not " << wanted;

        if (! std::isnan (value) && ! std::isnan (wanted))
            largest = juce::jmax (largest, std::abs (value - wanted));
    }

    return largest;
}
} // namespace test_utils

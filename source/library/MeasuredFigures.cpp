#include "library/MeasuredFigures.h"

#include "library/CharacterNaming.h"
#include "library/StateFingerprint.h"
#include "report/ReportNumbers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
/** The finite numbers of an array at `section.key`, in order. */
std::vector<double> reportNumbers (const juce::var& report, const juce::String& section, const juce::String& key)
{
    std::vector<double> numbers;

    if (const auto* values = report["measured_behavior"][juce::Identifier (section)][juce::Identifier (key)].getArray())
        for (const auto& value : *values)
            if (const auto v = (double) value; std::isfinite (v))
                numbers.push_back (v);

    return numbers;
}

/** The last finite number of an array at `section.key`. */
std::optional<double> lastReportNumber (const juce::var& report, const juce::String& section, const juce::String& key)
{
    const auto numbers = reportNumbers (report, section, key);
    return numbers.empty() ? std::nullopt : std::optional<double> (numbers.back());
}

/** The first finite number of an array at `section.key` less its last; needs two of them. */
std::optional<double> reportFirstLessLast (const juce::var& report, const juce::String& section, const juce::String& key)
{
    const auto numbers = reportNumbers (report, section, key);
    return numbers.size() < 2 ? std::nullopt : std::optional<double> (numbers.front() - numbers.back());
}

/** Largest minus smallest finite number of an array at `section.key`. */
std::optional<double> reportSpan (const juce::var& report, const juce::String& section, const juce::String& key)
{
    const auto numbers = reportNumbers (report, section, key);

    if (numbers.empty())
        return std::nullopt;

    const auto [low, high] = std::minmax_element (numbers.begin(), numbers.end());
    return *high - *low;
}

struct FigureWriter
{
    LibraryStateEntry& entry;

    void set (float LibraryStateEntry::*member, const char* attribute, std::optional<double> value)
    {
        if (! value)
            return;

        entry.*member = (float) *value;
        entry.measuredFigures.addIfNotAlreadyThere (attribute);
    }
};

void fillDynamics (FigureWriter& w, const juce::var& report)
{
    // A static curve without a level at which the gain fell leaves its default threshold: no measurement.
    if (const auto threshold = reportNumber (report, "static_curve", "threshold_like_db"); threshold && *threshold > -114.0)
        w.set (&LibraryStateEntry::thresholdEstimateDb, "thresholdEstimateDb", threshold);

    w.set (&LibraryStateEntry::estimatedRatio, "estimatedRatio", reportNumber (report, "static_curve", "ratio_like"));
    w.set (&LibraryStateEntry::makeupGainEstimateDb, "makeupGainEstimateDb", reportNumber (report, "static_curve", "makeup_gain_like_db"));
}

void fillEq (FigureWriter& w, const juce::var& report)
{
    w.set (&LibraryStateEntry::responseSpanDb, "responseSpanDb", reportSpan (report, "sweep_magnitude_response", "curve_db"));
    w.set (&LibraryStateEntry::resonanceFrequencyHz, "resonanceFrequencyHz", reportNumber (report, "sweep_magnitude_response", "peak_frequency_hz"));
    w.set (&LibraryStateEntry::resonanceGainDb, "resonanceGainDb", reportNumber (report, "sweep_magnitude_response", "peak_gain_db"));
}

void fillReverb (FigureWriter& w, const juce::var& report)
{
    w.set (&LibraryStateEntry::reverbPreDelayMs, "reverbPreDelayMs", reportNumber (report, "impulse", "pre_delay_like_ms"));
    w.set (&LibraryStateEntry::reverbDecay20Ms, "reverbDecay20Ms", reportNumber (report, "short_noise_burst", "decay_20db_ms"));
    // The dashboard's and the findings' RT-like decay: the -35 dB fit, else the -25 dB one.
    auto decay = reportNumber (report, "impulse", "rt60_estimated_from_rt30_ms");
    w.set (&LibraryStateEntry::reverbDecay60Ms, "reverbDecay60Ms", decay ? decay : reportNumber (report, "impulse", "rt60_estimated_from_rt20_ms"));
    w.set (&LibraryStateEntry::stereoCorrelation, "stereoCorrelation", reportNumber (report, "stereo", "late_tail_correlation"));
    w.set (&LibraryStateEntry::stereoWidth, "stereoWidth", reportNumber (report, "stereo", "late_tail_width_like"));
}

void fillSaturation (FigureWriter& w, const juce::var& report)
{
    w.set (&LibraryStateEntry::driveGainChangeDb, "driveGainChangeDb", lastReportNumber (report, "sine_1k", "gain_change_db"));
    // The sweep runs quietest to hottest; against its quietest step a plain gain or trim cancels out.
    w.set (&LibraryStateEntry::driveCompressionDb, "driveCompressionDb", reportFirstLessLast (report, "sine_1k", "gain_change_db"));
}

/** The character's five area scores of the entry's figures, as the entry's scores. */
void scoreFromFigures (LibraryStateEntry& entry)
{
    static const char* const labels[] { "Tone", "Level", "Color", "Space", "Cost" };
    const auto areas = characterAreaScores (characterInputsFromEntry (entry));

    for (size_t i = 0; i < entry.scores.size(); ++i)
    {
        entry.scores[i].label = labels[i];
        entry.scores[i].value = areas[i];
    }

    entry.axisValues = deriveFingerprint (entry.scores);
}
} // namespace

bool holdsFigure (const LibraryStateEntry& entry, const juce::String& attribute)
{
    if (! entry.measuredFigures.isEmpty())
        return entry.measuredFigures.contains (attribute);

    // Figures that came with the list were never part of a metric snapshot.
    return entry.hasMetricSnapshot && attribute != "driveGainChangeDb" && attribute != "driveCompressionDb";
}

bool holdsAnyFigure (const LibraryStateEntry& entry, std::initializer_list<const char*> attributes)
{
    for (const auto* attribute : attributes)
        if (holdsFigure (entry, attribute))
            return true;

    return false;
}

void fillFiguresFromReport (LibraryStateEntry& entry, const juce::var& report)
{
    if (! report.isObject())
        return;

    FigureWriter writer { entry };
    const auto focus = report["trace_metadata"]["focus"].toString();

    if (focus == "comp" || focus == "multiband_comp" || focus == "limiter")
        fillDynamics (writer, report);
    else if (focus == "eq" || focus == "dynamic_eq")
        fillEq (writer, report);
    else if (focus == "reverb")
        fillReverb (writer, report);
    else if (focus == "saturation")
        fillSaturation (writer, report);

    writer.set (&LibraryStateEntry::latencyMs, "latencyMs", reportNumber (report, {}, "latency_ms"));

    if (entry.measuredFigures.isEmpty())
        return;

    entry.hasMetricSnapshot = true;
    scoreFromFigures (entry);
}

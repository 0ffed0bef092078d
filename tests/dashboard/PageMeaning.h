#pragma once

#include "TextRecordingContext.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartPlotting.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/ReportPageCatalogue.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/ReportSections.h"
#include "drawing/ChartAxes.h"
#include "drawing/InterfacePalette.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

/*
    Whether a drawn page means what it says: each number its sentence or its chart writes is one
    of the report section the page draws (or a stated function of it) in the same kind of unit;
    its words of direction agree with the drawn data; every colour its "Read:" line or its legend
    names can be seen in the plot; a mean or range it quotes is that of the points drawn, unless
    it says over what.
*/

namespace dashboard_test
{
/** What a number measures, as a report key names it and as a text's unit writes it. */
enum class Quantity
{
    change, // dB of gain or level change, relative levels
    level, // dBFS
    milliseconds,
    seconds,
    hertz,
    radians,
    ratio, // "x:1"
    plain
};

inline Quantity quantityOfKey (const juce::String& key)
{
    static const juce::StringArray levelKeys { "threshold_like_db", "measured_input_rms_db", "measured_output_rms_db", "input_levels_db", "floor_level_before_db", "floor_level_after_db", "selected_burst_level_db", "declared_input_level_db", "level_db" };

    if (key.containsIgnoreCase ("dbfs") || levelKeys.contains (key))
        return Quantity::level;

    if (key == "ratio_like")
        return Quantity::ratio;

    if (key.endsWith ("_ms"))
        return Quantity::milliseconds;

    if (key.endsWith ("_sec") || key.endsWith ("_seconds"))
        return Quantity::seconds;

    if (key.endsWith ("_hz"))
        return Quantity::hertz;

    if (key.endsWith ("_rad"))
        return Quantity::radians;

    if (key.endsWith ("_db") || key.contains ("_db_"))
        return Quantity::change;

    return Quantity::plain;
}

/** A number a text writes: its value, how finely, whether signed, and its unit ("" for none). */
struct WrittenNumber
{
    double value = 0.0;
    int decimals = 0;
    bool explicitSign = false;
    juce::String unit;
    juce::String text;
    int position = 0; // where it starts in the text
};

inline std::vector<WrittenNumber> writtenNumbers (const juce::String& text)
{
    // A number with its unit; one glued to letters ("RT20"), a percentage or a part of a word
    // list ("low/mid") is no figure.
    static const std::regex number (R"((^|[^0-9A-Za-z./])([+-]?)([0-9]+)(\.([0-9]+))?(?![0-9.%])(\s?(dBFS|dB|ms|kHz|Hz|rad|s\b|:1))?)");
    const auto s = text.toStdString();
    std::vector<WrittenNumber> found;

    for (std::sregex_iterator it (s.begin(), s.end(), number), end; it != end; ++it)
    {
        const auto& m = *it;
        const auto after = (size_t) (m.position (0) + m.length (0));

        if (m[6].length() == 0 && after < s.size() && std::isalpha ((unsigned char) s[after]))
            continue;

        WrittenNumber written;
        written.explicitSign = m[2].length() > 0;
        written.value = std::stod (m[3].str() + (m[5].length() > 0 ? "." + m[5].str() : std::string()));
        written.value = m[2].str() == "-" ? -written.value : written.value;
        written.decimals = (int) m[5].length();
        written.unit = juce::String (m[7].str()).trim();
        written.text = juce::String (m.str (0)).trimStart().trimCharactersAtStart ("(/");
        written.position = (int) m.position (2);
        found.push_back (written);
    }

    // "-24.2 to -2.8 dB": the first of a range takes the unit written after the second (positions count bytes).
    for (size_t i = 0; i + 1 < found.size(); ++i)
        if (found[i].unit.isEmpty() && found[i + 1].unit.isNotEmpty() && juce::String (s.substr ((size_t) found[i].position, (size_t) (found[i + 1].position - found[i].position))).endsWith (" to "))
            found[i].unit = found[i + 1].unit;

    return found;
}

/** A value of a report section, with what it measures. */
struct SectionValue
{
    double value;
    Quantity quantity;
};

/** The finite values of a list, and what a page may say of the list: its extremes, mean, medians, span, and the same of its magnitudes. */
inline void addListValues (std::vector<SectionValue>& values, std::vector<double> list, Quantity quantity)
{
    list.erase (std::remove_if (list.begin(), list.end(), [] (double v)
                    { return ! std::isfinite (v); }),
        list.end());

    if (list.empty())
        return;

    for (const auto v : list)
        values.push_back ({ v, quantity });

    const auto addStatistics = [&values, quantity] (std::vector<double> of)
    {
        std::sort (of.begin(), of.end());
        values.push_back ({ of.front(), quantity });
        values.push_back ({ of.back(), quantity });
        values.push_back ({ of.back() - of.front(), quantity });
        values.push_back ({ std::accumulate (of.begin(), of.end(), 0.0) / (double) of.size(), quantity });
        values.push_back ({ of[of.size() / 2], quantity });
        values.push_back ({ of[(of.size() - 1) / 2], quantity });
    };

    addStatistics (list);

    for (auto& v : list)
        v = std::abs (v);

    addStatistics (list);
}

/** Where a response curve ("normalized_response" over "time_ms") first rises through `level`. */
inline double responseCrossingMs (const juce::var& curve, double level)
{
    const auto times = readFloatArray (curve["time_ms"]);
    const auto responses = readFloatArray (curve["normalized_response"]);

    for (size_t i = 1; i < std::min (times.size(), responses.size()); ++i)
        if (responses[i - 1] <= level && level <= responses[i] && responses[i] - responses[i - 1] >= 1.0e-4f)
            return times[i - 1] + (level - responses[i - 1]) / (responses[i] - responses[i - 1]) * (times[i] - times[i - 1]);

    return std::nan ("");
}

/** Every value of a section and its nested objects and lists, with the statistics of each list. */
inline void collectSectionValues (const juce::var& value, const juce::String& key, std::vector<SectionValue>& values)
{
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            collectSectionValues (property.value, property.name.toString(), values);

        // A response curve's crossings and depth, as its chart marks them.
        if (object->hasProperty ("normalized_response"))
        {
            for (const auto level : { 0.632, 0.9 })
                if (const auto ms = responseCrossingMs (value, level); std::isfinite (ms))
                    values.push_back ({ ms, Quantity::milliseconds });
        }

        return;
    }

    if (auto* array = value.getArray())
    {
        std::vector<double> numbers;

        for (const auto& element : *array)
        {
            if (element.isObject() || element.isArray())
                collectSectionValues (element, key, values);
            else if (! element.isVoid() && ! element.isString())
                numbers.push_back ((double) element);
        }

        addListValues (values, numbers, quantityOfKey (key));
        values.push_back ({ (double) array->size(), Quantity::plain });
        return;
    }

    if (value.isVoid() || value.isString() || value.isBool())
        return;

    const auto number = (double) value;

    if (! std::isfinite (number))
        return;

    values.push_back ({ number, quantityOfKey (key) });

    // A depth is quoted as a magnitude.
    if (key == "delta_db")
        values.push_back ({ std::abs (number), Quantity::change });
}

/** The sections chart `chartNumber` draws, by name. */
inline juce::StringArray sectionsOfChart (int chartNumber)
{
    switch (chartNumber)
    {
        case 4:
        case 28:
        case 29: return { "impulse" };
        case 8: return { "residual" };
        case 9: return { "static_curve" };
        case 24: return { "level_ramp" };
        case 32: return { "stereo" };
        default: break;
    }

    if (const auto* entry = findChartDispatchEntry (chartNumber); entry != nullptr && entry->section.isNotEmpty())
        return { entry->section };

    return {};
}

inline double integratedDecayMs (const juce::var& report, float floorDb = -35.0f);

/** The values a page of `chartNumber` may quote from `report`, and the stated functions of them that it quotes. */
inline std::vector<SectionValue> pageValues (const juce::var& report, int chartNumber)
{
    std::vector<SectionValue> values;

    for (const auto& name : sectionsOfChart (chartNumber))
        collectSectionValues (getMeasuredSection (report, name), name, values);

    // The static curve's bend: how far the steps lie below output = input + makeup.
    if (chartNumber == 9)
    {
        const auto section = getMeasuredSection (report, "static_curve");
        const auto inputs = readFloatArray (section["measured_input_rms_db"]);
        const auto outputs = readFloatArray (section["measured_output_rms_db"]);
        std::vector<double> bends;

        for (size_t i = 0; i < std::min (inputs.size(), outputs.size()); ++i)
            bends.push_back (inputs[i] + readNumberProperty (section, "makeup_gain_like_db", 0.0f) - outputs[i]);

        addListValues (values, bends, Quantity::change);
    }

    // The integrated decay's own RT-like time, from its slope between -5 and -35 dB.
    if (chartNumber == 28)
        values.push_back ({ integratedDecayMs (report), Quantity::milliseconds });

    return values;
}

/** The finest step a written number stands for: half its last digit. */
inline double roundingOf (const WrittenNumber& written)
{
    return 0.5 * std::pow (10.0, -written.decimals) * 1.0001 + 1.0e-9;
}

/** The section values a unit can write, scaled to that unit. */
inline bool unitWrites (const juce::String& unit, Quantity quantity, double& scale)
{
    scale = 1.0;

    if (unit == "dB")
        return quantity == Quantity::change;

    if (unit == "dBFS")
        return quantity == Quantity::level;

    if (unit == "ms")
    {
        scale = quantity == Quantity::seconds ? 1000.0 : 1.0;
        return quantity == Quantity::milliseconds || quantity == Quantity::seconds;
    }

    if (unit == "s")
    {
        scale = quantity == Quantity::milliseconds ? 0.001 : 1.0;
        return quantity == Quantity::milliseconds || quantity == Quantity::seconds;
    }

    if (unit == "Hz" || unit == "kHz")
    {
        scale = unit == "kHz" ? 0.001 : 1.0;
        return quantity == Quantity::hertz;
    }

    if (unit == "rad")
        return quantity == Quantity::radians;

    if (unit == ":1")
        return quantity == Quantity::ratio;

    return quantity == Quantity::plain;
}

/** The written number is one of the values, in its unit; an unsigned figure stands for itself or a magnitude the values hold. */
inline bool explains (const std::vector<SectionValue>& values, const WrittenNumber& written)
{
    for (const auto& candidate : values)
    {
        double scale = 1.0;

        if (! unitWrites (written.unit, candidate.quantity, scale))
            continue;

        if (std::abs (candidate.value * scale - written.value) <= roundingOf (written) + 1.0e-6 * std::abs (written.value))
            return true;
    }

    return false;
}

/** The page's data as drawn: the y values of the curves the chart plots from `report`. */
inline std::vector<double> drawnValues (const juce::var& report, int chartNumber)
{
    const auto* entry = findChartDispatchEntry (chartNumber);
    std::vector<double> values;

    const auto add = [&values] (const juce::var& section, const juce::String& key)
    {
        for (const auto v : readFloatArray (section[juce::Identifier (key)]))
            if (std::isfinite (v))
                values.push_back (v);
    };

    if (entry == nullptr)
        return values;

    const auto sections = sectionsOfChart (chartNumber);
    const auto section = sections.isEmpty() ? juce::var() : getMeasuredSection (report, sections[0]);

    if (! entry->series.empty())
        for (const auto& series : entry->series)
            add (section, series.yKey);
    else if (entry->yKey.isNotEmpty())
        add (section, entry->yKey);
    else if (holdsKey (section, "curve_level_reduction_db"))
        add (section, "curve_level_reduction_db");

    return values;
}

/** What a page shows, for the meaning checks. */
struct ShownPage
{
    int chartNumber = 0;
    juce::String readLine, sentence;
    juce::String subtitle; // the page's subtitle, as its status line writes it
    juce::var sentenceReport; // the report the sentence reads
    juce::var drawnReport; // the report whose chart is drawn
    const TextRecordingContext* context = nullptr;
    const juce::Image* image = nullptr;
    const ChartView* view = nullptr;
    bool pairReadings = false; // the linked recorder's live readings stand in for the report
    bool chartLive = true; // the page draws its chart (not the notice of a chart still to come)
};

/** The texts drawn inside the chart's grid: its chips, marks and value boxes (tick labels are plain numbers). */
inline std::vector<DrawnText> textsInsideGrid (const ShownPage& page)
{
    std::vector<DrawnText> inside;

    if (page.view == nullptr || ! page.view->valid)
        return inside;

    for (const auto& text : page.context->texts())
        if (page.view->frameBounds.expanded (0.5f).contains (text.box) && ! std::regex_match (text.text.toStdString(), std::regex ("-?[0-9.]+")))
            inside.push_back (text);

    return inside;
}

/** Numbers a chart writes as fixed marks of its own, not as measurements: reference levels and thresholds. */
inline bool isFixedMark (int chartNumber, const WrittenNumber& written)
{
    const auto is = [&written] (double v, const char* unit)
    { return std::abs (written.value - v) < 1.0e-9 && written.unit == unit; };

    switch (chartNumber)
    {
        case 4: return is (1.0, "ms") || is (1024.0, ""); // the latency's reach: "beyond ±1024 samples"
        case 10: return is (-60.0, "dBFS");
        case 16: return is (1.0, "kHz");
        case 11:
        case 12:
        case 13: return is (0.0, "dB");
        case 27: return is (-5.0, "dB") || is (-25.0, "dB") || is (-35.0, "dB");
        case 28: return is (-5.0, "dB") || is (-25.0, "dB") || is (-35.0, "dB") || is (60.0, "dB");
        case 25: return is (75.0, "ms"); // a limiter's pumping read 75 ms clear of the burst's edges
        case 30: return is (-20.0, "dB") || is (-40.0, "dB");
        default: return false;
    }
}

/** Numbers that stand for no measurement: -120 dB is the level a silent window reads. */
inline bool isFloorValue (const WrittenNumber& written)
{
    return (written.unit == "dB" || written.unit == "dBFS") && std::abs (written.value + 120.0) < 0.05;
}

/**
    The waits of the live analysis a recorder's page names while it is still measuring: a frame
    (2048 samples) or 8 hops (4096) at the usual rates, the Level Sweep's 250 ms, a tone's 0.25 dB.
*/
inline bool isLiveWait (const WrittenNumber& written)
{
    if (written.unit == "dB")
        return std::abs (written.value - 0.25) < 1.0e-9;

    if (written.unit != "ms")
        return false;

    for (const auto samples : { 2048.0, 4096.0 })
        for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
            if (std::abs (written.value - samples * 1000.0 / rate) < 0.051)
                return true;

    return std::abs (written.value - 250.0) < 1.0e-9;
}

inline std::vector<std::string> numberProblemsOf (const juce::String& where, const juce::String& text, const std::vector<SectionValue>& values, int chartNumber, bool namesLiveWaits = false)
{
    std::vector<std::string> problems;

    for (const auto& written : writtenNumbers (text))
    {
        if (isFixedMark (chartNumber, written) || (namesLiveWaits && isLiveWait (written)))
            continue;

        if (isFloorValue (written))
            problems.push_back ((where + " quotes the silent floor as a figure: \"" + text + "\"").toStdString());
        else if (! explains (values, written))
            problems.push_back ((where + " writes " + written.text.quoted() + ", which its report section does not hold in " + (written.unit.isEmpty() ? juce::String ("that kind") : written.unit) + ": \"" + text + "\"").toStdString());
    }

    return problems;
}

/** A mean, median or range a sentence quotes is that of the drawn points, unless it says over what. */
inline std::vector<std::string> statisticProblems (const ShownPage& page)
{
    std::vector<std::string> problems;
    auto drawn = drawnValues (page.sentenceReport, page.chartNumber);

    if (drawn.empty())
        return problems;

    std::sort (drawn.begin(), drawn.end());
    const auto mean = std::accumulate (drawn.begin(), drawn.end(), 0.0) / (double) drawn.size();

    for (const auto& clause : juce::StringArray::fromTokens (page.sentence, ";", ""))
    {
        // "over ..." says what a figure is taken over; "|x|" is a magnitude; "from a to b" a move, not a range.
        if (clause.contains (" over ") || clause.contains ("|") || clause.contains (" from "))
            continue;

        const auto numbers = writtenNumbers (clause);
        const auto near = [] (const WrittenNumber& w, double v)
        { return std::abs (w.value - v) <= roundingOf (w) + 1.0e-6; };

        if (clause.contains ("mean") || clause.contains ("average"))
            for (const auto& w : numbers)
                if (! near (w, mean))
                    problems.push_back (("the sentence quotes a mean " + w.text + " where the drawn points' mean is " + juce::String (mean, 2) + ": " + page.sentence).toStdString());

        // "a to b": two numbers with nothing but " to " between them.
        for (size_t i = 0; i + 1 < numbers.size(); ++i)
        {
            const auto& a = numbers[i];
            const auto& b = numbers[i + 1];

            static const std::regex joined (R"(^[+-]?[0-9.]+\s?[A-Za-z]*\s+to\s+$)");

            if (! std::regex_match (clause.toStdString().substr ((size_t) a.position, (size_t) (b.position - a.position)), joined))
                continue;

            if (! (near (a, drawn.front()) && near (b, drawn.back())) && ! (near (b, drawn.front()) && near (a, drawn.back())))
                problems.push_back (("the sentence quotes a range " + a.text + " to " + b.text + " where the drawn points run " + juce::String (drawn.front(), 2) + " to " + juce::String (drawn.back(), 2) + ": " + page.sentence).toStdString());
        }
    }

    return problems;
}

//==============================================================================
// Colours a user can see in the plot

/** The palette hue a pixel shows, or none: grey, a line's colour blended over the dark plot, counts as its own. */
enum class Hue
{
    none,
    cyan,
    green,
    amber,
    violet,
    grey
};

inline Hue hueOf (juce::Colour c)
{
    const auto brightness = c.getBrightness();
    const auto saturation = c.getSaturation();

    if (saturation < 0.3f)
        return brightness >= 0.33f && brightness <= 0.6f ? Hue::grey : Hue::none;

    if (brightness < 0.45f)
        return Hue::none;

    const auto degrees = c.getHue() * 360.0f;
    const struct
    {
        Hue hue;
        float degrees;
    } accents[] { { Hue::cyan, accentCyan.getHue() * 360.0f }, { Hue::green, accentGreen.getHue() * 360.0f }, { Hue::amber, accentAmber.getHue() * 360.0f }, { Hue::violet, accentViolet.getHue() * 360.0f } };

    for (const auto& accent : accents)
        if (std::abs (degrees - accent.degrees) < 16.0f)
            return accent.hue;

    return Hue::none;
}

inline const char* nameOf (Hue hue)
{
    switch (hue)
    {
        case Hue::cyan: return "cyan";
        case Hue::green: return "green";
        case Hue::amber: return "amber";
        case Hue::violet: return "violet";
        case Hue::grey: return "grey";
        case Hue::none: break;
    }

    return "none";
}

/** A piece of a stroke: this many touching pixels of one hue. Fewer are flecks, such as a covered curve shows between the dashes drawn over it. */
constexpr int strokePiecePixels = 4;

/**
    The pixels of each hue inside the grid, away from every text (a value box's dots sit beside
    their names), that lie in groups of at least `piece` touching pixels of that hue.
*/
inline std::array<int, 6> huesInGrid (const ShownPage& page, int piece = 1)
{
    std::array<int, 6> counts {};

    if (page.view == nullptr || ! page.view->valid)
        return counts;

    std::vector<juce::Rectangle<int>> texts;

    for (const auto& glyph : page.context->glyphs)
        texts.push_back (glyph.box.expanded (12.0f, 3.0f).toNearestInt());

    const auto grid = page.view->frameBounds.toNearestInt().getIntersection (page.image->getBounds());
    const juce::Image::BitmapData pixels (*page.image, juce::Image::BitmapData::readOnly);
    const auto width = grid.getWidth(), height = grid.getHeight();
    std::vector<Hue> hues ((size_t) juce::jmax (0, width * height), Hue::none);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The hue first: most pixels have none, and the texts need not be looked at for them.
            const auto px = grid.getX() + x, py = grid.getY() + y;
            const auto hue = hueOf (pixels.getPixelColour (px, py));

            if (hue != Hue::none && std::none_of (texts.begin(), texts.end(), [px, py] (juce::Rectangle<int> r)
                    { return r.contains (px, py); }))
                hues[(size_t) (y * width + x)] = hue;
        }
    }

    // Each group of touching pixels of one hue counts when it is a piece of a stroke.
    std::vector<bool> seen (hues.size(), false);
    std::vector<int> group;

    for (size_t start = 0; start < hues.size(); ++start)
    {
        if (seen[start] || hues[start] == Hue::none)
            continue;

        const auto hue = hues[start];
        group.assign (1, (int) start);
        seen[start] = true;

        for (size_t next = 0; next < group.size(); ++next)
        {
            const auto x = group[next] % width, y = group[next] / width;

            for (int dy = -1; dy <= 1; ++dy)
            {
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const auto nx = x + dx, ny = y + dy;
                    const auto at = (size_t) (ny * width + nx);

                    if (nx >= 0 && ny >= 0 && nx < width && ny < height && ! seen[at] && hues[at] == hue)
                    {
                        seen[at] = true;
                        group.push_back ((int) at);
                    }
                }
            }
        }

        if ((int) group.size() >= piece)
            counts[(size_t) hue] += (int) group.size();
    }

    return counts;
}

/** What can be seen of a hue: a curve or line of it, not a stray pixel at another's edge. */
constexpr int visibleHuePixels = 12;

/** The hue of a legend entry: that of its swatch, left of its name. */
inline Hue swatchHue (const juce::Image& image, const DrawnText& name)
{
    std::array<int, 6> counts {};

    for (int x = (int) name.box.getX() - 30; x < (int) name.box.getX(); ++x)
        for (int y = (int) name.box.getY(); y < (int) name.box.getBottom(); ++y)
            if (image.getBounds().contains (x, y))
                ++counts[(size_t) hueOf (image.getPixelAt (x, y))];

    counts[(size_t) Hue::none] = 0;
    const auto most = std::max_element (counts.begin(), counts.end());
    return *most >= 2 ? (Hue) (most - counts.begin()) : Hue::none;
}

inline std::vector<std::string> colourProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.view == nullptr || ! page.view->valid)
        return problems;

    const auto counts = huesInGrid (page);

    // The "Read:" line's colours.
    for (const auto hue : { Hue::cyan, Hue::green, Hue::amber, Hue::violet, Hue::grey })
        if (page.readLine.containsWholeWordIgnoreCase (nameOf (hue)) && counts[(size_t) hue] < visibleHuePixels)
            problems.push_back ("the \"Read:\" line names " + std::string (nameOf (hue)) + ", which the plot does not show: " + page.readLine.toStdString());

    // The legend's series.
    const auto row = legendAreaRows (page.view->frameBounds).series;

    for (const auto& text : page.context->texts())
    {
        // An entry that says its series was not measured names nothing drawn.
        if (! row.contains (text.box.getCentre()) || text.text.contains ("not measured"))
            continue;

        const auto hue = swatchHue (*page.image, text);

        if (hue != Hue::none && hue != Hue::grey && counts[(size_t) hue] < visibleHuePixels)
            problems.push_back ("the legend names \"" + text.text.toStdString() + "\" (" + nameOf (hue) + "), which the plot does not show");
    }

    return problems;
}

/**
    The colours a "Read:" line names show as strokes of their own, not only as flecks between the
    dashes of a curve drawn over them.
*/
inline std::vector<std::string> readLineStrokeProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.view == nullptr || ! page.view->valid)
        return problems;

    const auto counts = huesInGrid (page, strokePiecePixels);

    for (const auto hue : { Hue::cyan, Hue::green, Hue::amber, Hue::violet })
        if (page.readLine.containsWholeWordIgnoreCase (nameOf (hue)) && counts[(size_t) hue] < visibleHuePixels)
            problems.push_back ("the \"Read:\" line names " + std::string (nameOf (hue)) + ", of which the plot shows only flecks: " + page.readLine.toStdString());

    return problems;
}

//==============================================================================
// Words of direction

/** Least-squares slope of y on x. */
inline double slopeOf (const std::vector<double>& x, const std::vector<double>& y)
{
    const auto n = (double) x.size();
    double sx = 0, sy = 0, sxx = 0, sxy = 0;

    for (size_t i = 0; i < x.size(); ++i)
    {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }

    const auto d = n * sxx - sx * sx;
    return std::abs (d) < 1.0e-12 ? std::nan ("") : (n * sxy - sx * sy) / d;
}

inline std::vector<std::string> directionProblems (const ShownPage& page)
{
    std::vector<std::string> problems;
    const auto& sentence = page.sentence;
    const auto problem = [&problems, &sentence] (const juce::String& what)
    { problems.push_back ((what + ": " + sentence).toStdString()); };

    // A boost is above 0 dB, a cut below, and neither is a hundredth of a dB.
    for (const auto& [word, sign] : { std::pair { "boost is ", 1 }, { "rise is ", 1 }, { "cut is ", -1 }, { "drop is ", -1 } })
    {
        if (! sentence.contains (word))
            continue;

        const auto numbers = writtenNumbers (sentence.fromFirstOccurrenceOf (word, false, false));

        if (numbers.empty())
            continue;

        if (numbers[0].value * sign <= 0.0 || std::abs (numbers[0].value) < 0.05)
            problem ("\"" + juce::String (word).trim() + "\" of " + numbers[0].text);
    }

    // The static curve's slope above the threshold it names.
    if (page.chartNumber == 9 && sentence.contains (" above about "))
    {
        const auto section = getMeasuredSection (page.sentenceReport, "static_curve");
        const auto threshold = writtenNumbers (sentence.fromFirstOccurrenceOf (" above about ", false, false));
        const auto inputs = readFloatArray (section["measured_input_rms_db"]);
        const auto outputs = readFloatArray (section["measured_output_rms_db"]);
        std::vector<double> x, y;

        for (size_t i = 0; i < std::min (inputs.size(), outputs.size()) && ! threshold.empty(); ++i)
            if (inputs[i] >= threshold[0].value - 0.5)
                x.push_back (inputs[i]), y.push_back (outputs[i]);

        const auto slope = x.size() >= 2 ? slopeOf (x, y) : std::nan ("");

        if (std::isfinite (slope))
        {
            if (sentence.contains ("falls as the input rises") && slope > -0.05)
                problem ("\"falls\" where the drawn steps above the threshold rise " + juce::String (slope, 3) + " dB per dB");

            if (sentence.contains ("holds flat") && std::abs (slope) > 0.05)
                problem ("\"holds flat\" where the drawn steps above the threshold rise " + juce::String (slope, 3) + " dB per dB");

            // A ratio read off a curve that bends is true of it when some part of it rises that steeply.
            if (sentence.contains ("reads near "))
            {
                const auto ratio = writtenNumbers (sentence.fromFirstOccurrenceOf ("reads near ", false, false));
                auto steepest = -1.0e9, flattest = 1.0e9;

                for (size_t i = 1; i < x.size(); ++i)
                {
                    const auto local = (y[i] - y[i - 1]) / std::max (x[i] - x[i - 1], 1.0e-6);
                    steepest = std::max (steepest, local);
                    flattest = std::min (flattest, local);
                }

                if (! ratio.empty() && (1.0 / ratio[0].value < flattest - 0.05 || 1.0 / ratio[0].value > steepest + 0.05))
                    problem ("a ratio of " + ratio[0].text + " where the drawn steps above the threshold rise " + juce::String (flattest, 3) + " to " + juce::String (steepest, 3) + " dB per dB");
            }
        }
    }

    return problems;
}

/**
    A "steady" level is where the drawn curve holds: the median of its points in the burst the
    section names (all of them when it names none) lies within 0.5 dB (or a tenth) of it.
*/
inline std::vector<std::string> steadyProblems (const ShownPage& page, const std::vector<DrawnText>& grid)
{
    std::vector<std::string> problems;
    const auto sections = sectionsOfChart (page.chartNumber);

    if (sections.isEmpty())
        return problems;

    const auto section = getMeasuredSection (page.drawnReport, sections[0]);
    const auto times = readFloatArray (section["curve_time_sec"]);
    const auto values = readFloatArray (section["curve_level_reduction_db"]);

    if (times.size() < 2 || values.size() < 2)
        return problems;

    const auto start = readNumberProperty (section, "selected_burst_start_sec", std::nanf (""));
    const auto end = readNumberProperty (section, "selected_burst_end_sec", std::nanf (""));
    const auto named = std::isfinite (start) && std::isfinite (end) && end > start;
    // Curve times count from the selected burst's start when the section names one.
    const auto from = named && times.front() < start - 1.0f ? 0.0f : (named ? start : -1.0e9f);
    const auto to = named ? from + (end - start) : 1.0e9f;
    std::vector<float> held;

    for (size_t i = 0; i < std::min (times.size(), values.size()); ++i)
        if (std::isfinite (values[i]) && times[i] >= from && times[i] <= to)
            held.push_back (values[i]);

    if (held.empty())
        return problems;

    std::sort (held.begin(), held.end());
    const auto median = held[held.size() / 2];

    for (const auto& text : grid)
    {
        if (! text.text.startsWith ("steady "))
            continue;

        for (const auto& written : writtenNumbers (text.text))
            if (std::abs (written.value - median) > std::max (0.5, 0.1 * std::abs (median)))
                problems.push_back ("\"" + text.text.toStdString() + "\" where the drawn curve holds at " + juce::String (median, 2).toStdString() + " dB");
    }

    return problems;
}

/** The lower end of the decay fit a sentence names ("from -5 to -25 dB"): -35 dB unless it names -25 dB. */
inline float namedFitFloorDb (const juce::String& sentence)
{
    return sentence.contains ("to -25 dB") ? -25.0f : -35.0f;
}

/**
    -60 dB over the slope (ms) of a drawn decay's points from `first` on that lie between -5 dB
    and `floorDb`: their least-squares line (at least 8 points), or, where the curve falls in
    steps as an echo train's integral does (half its points there within 0.1 dB of the next, nine
    tenths of its fall in drops of 1 dB or more, three or more steps from `first` down to the
    floor at an even period), the line through the points each step falls from (at least 2).
*/
inline double drawnDecaySlopeMs (const std::vector<float>& times, const std::vector<float>& levels, size_t first, float floorDb)
{
    const auto n = std::min (times.size(), levels.size());
    const auto inRange = [&] (size_t i)
    { return i < n && std::isfinite (times[i]) && std::isfinite (levels[i]) && levels[i] <= -5.0f && levels[i] >= floorDb; };
    const auto drop = [&] (size_t i)
    { return i + 1 < n && std::isfinite (levels[i]) && std::isfinite (levels[i + 1]) ? (double) levels[i] - levels[i + 1] : 0.0; };

    std::vector<double> x, y, stepX, stepY, stepTimes;
    double fall = 0.0, stepFall = 0.0;
    int flat = 0;

    for (auto i = first; i < n; ++i)
    {
        const auto top = std::isfinite (levels[i]) && levels[i] >= floorDb && drop (i) >= 1.0 && (i == 0 || drop (i - 1) < 1.0);

        if (top)
            stepTimes.push_back (times[i]);

        if (! inRange (i))
            continue;

        x.push_back (times[i]), y.push_back (levels[i]);
        fall += std::max (0.0, drop (i));
        stepFall += drop (i) >= 1.0 ? drop (i) : 0.0;
        flat += drop (i) < 0.1 ? 1 : 0;

        if (top)
            stepX.push_back (times[i]), stepY.push_back (levels[i]);
    }

    // The steps of a train come at an even period: each within a fifth of the median one.
    std::vector<double> periods;

    for (size_t k = 1; k < stepTimes.size(); ++k)
        periods.push_back (stepTimes[k] - stepTimes[k - 1]);

    std::sort (periods.begin(), periods.end());
    const auto even = periods.size() >= 2 && periods.front() >= 0.8 * periods[periods.size() / 2] && periods.back() <= 1.2 * periods[periods.size() / 2];
    const auto stepped = even && ! x.empty() && fall > 0.0 && flat >= 0.5 * (double) x.size() && stepFall >= 0.9 * fall;
    const auto slope = stepped ? (stepX.size() >= 2 ? slopeOf (stepX, stepY) : std::nan ("")) : (x.size() >= 8 ? slopeOf (x, y) : std::nan (""));
    return slope < 0.0 ? -60.0 / slope * 1000.0 : std::nan ("");
}

/** The RT-like decay (ms) of the drawn integrated decay: -60 dB over its slope between -5 dB and `floorDb` (drawnDecaySlopeMs). */
inline double integratedDecayMs (const juce::var& report, float floorDb)
{
    const auto impulse = getMeasuredSection (report, "impulse");
    return drawnDecaySlopeMs (readFloatArray (impulse["decay_time_sec"]), readFloatArray (impulse["decay_curve_db"]), 0, floorDb);
}

/** A decay time the integrated-decay page quotes is that of the curve it draws. */
inline std::vector<std::string> decayProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 28)
        return problems;

    const auto drawn = integratedDecayMs (page.sentenceReport, namedFitFloorDb (page.sentence));

    for (const auto& written : writtenNumbers (page.sentence))
    {
        const auto ms = written.unit == "s" ? written.value * 1000.0 : written.unit == "ms" ? written.value
                                                                                            : std::nan ("");

        if (std::isfinite (ms) && ! (std::abs (ms - drawn) <= 0.05 * drawn))
            problems.push_back (("the sentence quotes a decay of " + written.text + " where the drawn integrated decay falls 60 dB in " + juce::String (drawn, 0) + " ms: " + page.sentence).toStdString());
    }

    return problems;
}

/** A figure the sentence and the chart both write is written alike: "+1.09 dB" is not the box's "1.09 dB". */
inline std::vector<std::string> agreementProblems (const ShownPage& page, const std::vector<DrawnText>& grid)
{
    std::vector<std::string> problems;

    for (const auto& said : writtenNumbers (page.sentence))
        for (const auto& text : grid)
            for (const auto& shown : writtenNumbers (text.text))
                if (said.unit == shown.unit && said.unit.isNotEmpty() && std::abs (std::abs (said.value) - std::abs (shown.value)) < 1.0e-9 && said.decimals == shown.decimals
                    && said.text.trimCharactersAtStart ("+-") == shown.text.trimCharactersAtStart ("+-") && said.text != shown.text && said.value != 0.0)
                    problems.push_back ("the sentence writes " + said.text.quoted().toStdString() + " where the chart writes " + shown.text.quoted().toStdString());

    return problems;
}

/** A legend entry names a series, never a bare unit. */
inline std::vector<std::string> legendNameProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.view == nullptr || ! page.view->valid)
        return problems;

    const auto row = legendAreaRows (page.view->frameBounds).series;

    for (const auto& text : page.context->texts())
        if (row.contains (text.box.getCentre()) && juce::StringArray { "dB", "dBFS", "ms", "s", "rad", "Hz" }.contains (text.text))
            problems.push_back ("the legend names a series \"" + text.text.toStdString() + "\", a unit");

    return problems;
}

/** A saved trace that the chart says it does not draw is not quoted either. */
inline std::vector<std::string> undrawnSavedProblems (const ShownPage& page)
{
    std::vector<std::string> problems;
    const auto texts = page.context->texts();
    const auto notDrawn = std::any_of (texts.begin(), texts.end(), [] (const DrawnText& t)
        { return t.text.contains ("is not drawn on this chart") || t.text.contains ("has no saved curve to draw"); });

    if (notDrawn && page.sentence.startsWith ("Saved ") && ! writtenNumbers (page.sentence.fromFirstOccurrenceOf (": ", false, false)).empty())
        problems.push_back ("the sentence quotes the saved trace the chart does not draw: " + page.sentence.toStdString());

    return problems;
}

/** The "Current hidden" badge lies where no visible curve runs. */
inline std::vector<std::string> badgeProblems (const ShownPage& page)
{
    const auto& marks = page.context->marks;

    for (const auto& text : page.context->texts())
    {
        if (text.text != "Current hidden" || page.view == nullptr || ! page.view->valid)
            continue;

        // The badge is the last box drawn under its text; what the frame drew over the hidden chart covers that chart.
        const auto firstGlyph = page.context->glyphs[text.glyphs.front()].order;
        juce::Rectangle<float> badge;
        size_t frameFill = 0;

        for (const auto& mark : marks)
        {
            if (mark.order > firstGlyph)
                break;

            if (mark.holds (text.box.reduced (1.0f)))
                badge = mark.bounds;

            if (mark.bounds.contains (page.view->frameBounds.reduced (2.0f)))
                frameFill = mark.order;
        }

        for (const auto& mark : marks)
        {
            if (mark.order <= frameFill || mark.order >= firstGlyph || badge.expanded (2.0f).contains (mark.bounds) || ! mark.bounds.intersects (badge))
                continue;

            for (juce::PathFlatteningIterator outline (mark.shape); outline.next();)
                if (badge.contains (outline.x1, outline.y1))
                    return { "the \"Current hidden\" badge at " + badge.toNearestInt().toString().toStdString() + " covers a curve drawn within " + mark.bounds.toNearestInt().toString().toStdString() };
        }
    }

    return {};
}

/** An attack or release time the sentence quotes lies on the chart's time axis, where its mark is drawn. */
inline std::vector<std::string> crossingProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if ((page.chartNumber != 10 && page.chartNumber != 26) || page.view == nullptr || ! page.view->valid || ! page.view->xTitle.endsWith ("(ms)") || page.sentence.startsWith ("Saved "))
        return problems;

    for (const auto* words : { "attack is about ", "release is about ", "release 63% " })
    {
        if (! page.sentence.contains (words))
            continue;

        const auto numbers = writtenNumbers (page.sentence.fromFirstOccurrenceOf (words, false, false));

        if (! numbers.empty() && numbers[0].unit == "ms" && (numbers[0].value < page.view->visible.x0 || numbers[0].value > page.view->visible.x1))
            problems.push_back ("the sentence quotes " + juce::String (words).trim().toStdString() + " " + numbers[0].text.toStdString() + ", off the chart's time axis ("
                                + juce::String (page.view->visible.x0, 0).toStdString() + " to " + juce::String (page.view->visible.x1, 0).toStdString() + " ms)");
    }

    return problems;
}

//==============================================================================
// Figures held to the element they describe

/** The first number written after `lead` in `text`, or none. */
inline std::optional<WrittenNumber> numberAfter (const juce::String& text, const juce::String& lead)
{
    if (! text.contains (lead))
        return std::nullopt;

    const auto numbers = writtenNumbers (text.fromFirstOccurrenceOf (lead, false, false));
    return numbers.empty() ? std::nullopt : std::optional<WrittenNumber> (numbers.front());
}

inline bool near (const WrittenNumber& written, double value, double slack = 0.0)
{
    return std::abs (written.value - value) <= roundingOf (written) + slack + 1.0e-6 * std::abs (value);
}

/** The finite (x, y) points of the one curve a chart draws from its section. */
inline std::vector<std::pair<double, double>> drawnPoints (const juce::var& report, int chartNumber)
{
    std::vector<std::pair<double, double>> points;
    const auto* entry = findChartDispatchEntry (chartNumber);
    const auto sections = sectionsOfChart (chartNumber);

    if (entry == nullptr || sections.isEmpty() || entry->xKey.isEmpty() || entry->yKey.isEmpty())
        return points;

    const auto section = getMeasuredSection (report, sections[0]);
    const auto xs = readFloatArray (section[juce::Identifier (entry->xKey)]);
    const auto ys = readFloatArray (section[juce::Identifier (entry->yKey)]);

    for (size_t i = 0; i < std::min (xs.size(), ys.size()); ++i)
        if (std::isfinite (xs[i]) && std::isfinite (ys[i]))
            points.push_back ({ xs[i], ys[i] });

    return points;
}

/** A frequency a text writes, in Hz. */
inline double hertzOf (const WrittenNumber& written)
{
    return written.unit == "kHz" ? written.value * 1000.0 : written.value;
}

/**
    A response page's main boost or cut (charts 1, 5, 6) where its report found it between grid
    points: the report's larger extreme, at least as far from 0 dB as the drawn curve's extreme of
    its sign, at a frequency between the drawn points either side of that one. None for a report
    without extremes, a sentence that quotes no level, or another chart.
*/
inline std::optional<std::vector<std::string>> mainExtremeProblems (const ShownPage& page, const std::vector<std::pair<double, double>>& points)
{
    const auto* name = page.chartNumber == 1 ? "impulse" : page.chartNumber == 5 ? "pink_noise_average_spectral_change"
                                                       : page.chartNumber == 6   ? "sweep_magnitude_response"
                                                                                 : nullptr;
    const auto section = name != nullptr ? getMeasuredSection (page.sentenceReport, name) : juce::var();
    const auto boost = readNumberProperty (section, "max_boost_db", std::nanf ("")), cut = readNumberProperty (section, "max_cut_db", std::nanf (""));
    const auto boostHz = readNumberProperty (section, "max_boost_freq_hz", std::nanf ("")), cutHz = readNumberProperty (section, "max_cut_freq_hz", std::nanf (""));
    const auto figure = numberAfter (page.sentence, " is ");

    if (! (std::isfinite (boost) && std::isfinite (cut) && std::isfinite (boostHz) && std::isfinite (cutHz)) || ! figure.has_value() || figure->unit != "dB")
        return std::nullopt;

    std::vector<std::string> problems;
    const auto problem = [&] (const juce::String& what)
    { problems.push_back ((what + ": " + page.sentence).toStdString()); };
    const auto isCut = std::abs (cut) > std::abs (boost);
    const auto db = isCut ? cut : boost, hz = isCut ? cutHz : boostHz;
    const auto largest = *std::max_element (points.begin(), points.end(), [isCut] (auto a, auto b)
        { return isCut ? a.second > b.second : a.second < b.second; });

    if (! near (*figure, db))
        problem ("the main extreme " + figure->text + " is not the report's, " + juce::String (db, 3) + " dB");

    if (std::abs (db) < std::abs (largest.second) - 0.005)
        problem ("the report's main extreme " + juce::String (db, 3) + " dB lies nearer 0 dB than the drawn curve's " + (isCut ? "cut, " : "boost, ") + juce::String (largest.second, 3));

    const auto at = std::find (points.begin(), points.end(), largest) - points.begin();
    const auto below = points[(size_t) std::max<std::ptrdiff_t> (at - 1, 0)].first, above = points[(size_t) std::min<std::ptrdiff_t> (at + 1, (std::ptrdiff_t) points.size() - 1)].first;

    if (hz < below * 0.999 || hz > above * 1.001)
        problem ("the main extreme at " + juce::String (hz, 1) + " Hz lies outside the drawn points either side of the drawn " + (isCut ? "cut, " : "boost, ") + juce::String (below, 1) + " to " + juce::String (above, 1) + " Hz");

    if (const auto named = numberAfter (page.sentence.fromFirstOccurrenceOf (figure->text, false, false), "at "); named.has_value() && std::abs (hertzOf (*named) - hz) > roundingOf (*named) * (named->unit == "kHz" ? 1000.0 : 1.0))
        problem ("the main extreme is named at " + named->text + " where the report has it at " + juce::String (hz, 1) + " Hz");

    return problems;
}

/**
    The extreme a frequency page names ("main cut is -9.87 dB at 998 Hz", "max |phase| is 0.42 rad
    at 70.5 Hz") is the drawn curve's largest deviation, at the frequency where it is drawn; its
    median is the drawn points' median. A curve whose extreme reads 0 has no location to give. A
    response page whose report found its main boost or cut between grid points quotes that.
*/
inline std::vector<std::string> extremeProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (! juce::Array<int> { 1, 2, 3, 5, 6, 7 }.contains (page.chartNumber))
        return problems;

    const auto points = drawnPoints (page.sentenceReport, page.chartNumber);

    if (points.empty())
        return problems;

    const auto largest = *std::max_element (points.begin(), points.end(), [] (auto a, auto b)
        { return std::abs (a.second) < std::abs (b.second); });
    std::vector<double> magnitudes;

    for (const auto& p : points)
        magnitudes.push_back (std::abs (p.second));

    std::sort (magnitudes.begin(), magnitudes.end());
    const auto problem = [&] (const juce::String& what)
    { problems.push_back ((what + ": " + page.sentence).toStdString()); };

    if (auto main = mainExtremeProblems (page, points))
    {
        problems = std::move (*main);

        if (const auto median = numberAfter (page.sentence, "median |"); median.has_value() && ! near (*median, magnitudes[magnitudes.size() / 2]))
            problems.push_back (("the median " + median->text + " is not the drawn points' median |value|, " + juce::String (magnitudes[magnitudes.size() / 2], 3) + ": " + page.sentence).toStdString());

        return problems;
    }

    for (const auto* lead : { " is ", "differ by up to " })
    {
        const auto figure = numberAfter (page.sentence, lead);

        if (! figure.has_value() || figure->unit == "Hz" || figure->unit == "kHz")
            continue;

        const auto rest = page.sentence.fromFirstOccurrenceOf (lead, false, false).fromFirstOccurrenceOf (figure->text, false, false);
        const auto at = rest.trimStart().startsWith ("at ") ? numberAfter (rest, "at ") : std::nullopt;

        if (! near (*figure, std::abs (figure->value) == figure->value && ! figure->explicitSign ? std::abs (largest.second) : largest.second))
            problem ("the extreme " + figure->text + " is not the drawn curve's, " + juce::String (largest.second, 3));

        if (at.has_value() && std::abs (figure->value) <= roundingOf (*figure))
            problem ("a flat curve (" + figure->text + ") is given a location, " + at->text);
        else if (at.has_value())
        {
            // The drawn value at the named frequency is the extreme written.
            const auto f = hertzOf (*at);
            const auto nearest = std::min_element (points.begin(), points.end(), [f] (auto a, auto b)
                { return std::abs (std::log (a.first / f)) < std::abs (std::log (b.first / f)); });

            if (std::abs (std::abs (nearest->second) - std::abs (figure->value)) > roundingOf (*figure) + 0.02 * std::abs (figure->value))
                problem ("the curve drawn at " + at->text + " reads " + juce::String (nearest->second, 3) + ", not " + figure->text);
        }

        break;
    }

    if (const auto median = numberAfter (page.sentence, "median |"); median.has_value() && ! near (*median, magnitudes[magnitudes.size() / 2]))
        problem ("the median " + median->text + " is not the drawn points' median |value|, " + juce::String (magnitudes[magnitudes.size() / 2], 3));

    return problems;
}

/** The attack and release times a short-burst page quotes are those its 63% marks stand at. */
inline std::vector<std::string> crossingFigureProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 10)
        return problems;

    const auto section = getMeasuredSection (page.sentenceReport, "short_burst");

    for (const auto& [lead, key] : { std::pair { "attack is about ", "attack_63_percent_ms" }, { "release is about ", "release_63_percent_ms" } })
        if (const auto figure = numberAfter (page.sentence, lead); figure.has_value() && ! near (*figure, readNumberProperty (section, key, std::nanf (""))))
            problems.push_back (("the sentence quotes " + juce::String (lead).trim() + " " + figure->text + " where the 63% crossing is " + section[key].toString() + " ms: " + page.sentence).toStdString());

    // A reason for no crossing is the report's: none was sought where the burst moved no gain reduction.
    const auto sought = ! section["attack_measurement_note"].toString().endsWith ("was not measured.") || ! section["release_measurement_note"].toString().endsWith ("was not measured.");

    const auto fell = section["attack_response_curve"]["reason"].toString().startsWith ("Gain reduction did not rise");

    if (sought ? page.sentence.contains ("did not rise after") || page.sentence.contains ("did not move the gain reduction") : page.sentence.contains ("did not move the gain reduction") == fell)
        problems.push_back (("the sentence's reason for no crossing is not the report's (\"" + section["attack_response_curve"]["reason"].toString() + "\"): " + page.sentence).toStdString());

    if (page.sentence.contains ("not stable enough to quote") && ! sought)
        problems.push_back (("the sentence calls the crossings unstable where the report sought none (\"" + section["attack_response_curve"]["reason"].toString() + "\"): " + page.sentence).toStdString());

    return problems;
}

/** The hottest drive step's gain change is the last point the drive-curve chart draws. */
inline std::vector<std::string> hottestStepProblems (const ShownPage& page)
{
    const auto points = drawnPoints (page.sentenceReport, page.chartNumber);
    const auto figure = numberAfter (page.sentence, "hottest 1 kHz drive changes gain by ");

    if (page.chartNumber != 16 || points.empty() || ! figure.has_value())
        return {};

    const auto hottest = std::max_element (points.begin(), points.end())->second;

    if (near (*figure, hottest))
        return {};

    return { ("the sentence quotes the hottest step's gain change " + figure->text + " where the chart draws " + juce::String (hottest, 2) + " dB: " + page.sentence).toStdString() };
}

/** A residual whose output is at the silent floor has no level relative to the input either. */
inline std::vector<std::string> silentFigureProblems (const ShownPage& page, const std::vector<DrawnText>& grid)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 8)
        return problems;

    const auto silent = [] (const juce::var& report)
    { return readNumberProperty (getMeasuredSection (report, "residual"), "residual_rms_dbfs", 0.0f) <= -119.95f; };

    if (silent (page.sentenceReport) && numberAfter (page.sentence, "residual is ").has_value())
        problems.push_back ("the sentence gives a silent residual a level: " + page.sentence.toStdString());

    // Its peak, above the floor, is a level of its own.
    const auto peak = readNumberProperty (getMeasuredSection (page.drawnReport, "residual"), "residual_peak_dbfs", -120.0f);

    if (silent (page.drawnReport))
        for (const auto& text : grid)
            for (const auto& written : writtenNumbers (text.text))
                if (text.text.contains ("dB") && ! (written.unit == "dBFS" && peak > -119.95f && near (written, peak)))
                    problems.push_back ("the chart gives a silent residual a level: \"" + text.text.toStdString() + "\"");

    return problems;
}

/**
    A steady gain reduction, in a value box, a chip or a sentence, is where the drawn curve holds:
    within the span its points cover during the burst.
*/
inline std::vector<std::string> steadyFigureProblems (const ShownPage& page, const std::vector<DrawnText>& grid)
{
    std::vector<std::string> problems;
    const auto sections = sectionsOfChart (page.chartNumber);

    if (sections.isEmpty())
        return problems;

    const auto spanOf = [&sections] (const juce::var& report) -> std::optional<std::pair<double, double>>
    {
        const auto section = getMeasuredSection (report, sections[0]);
        const auto times = readFloatArray (section["curve_time_sec"]);
        const auto values = readFloatArray (section["curve_level_reduction_db"]);
        const auto start = readNumberProperty (section, "selected_burst_start_sec", std::nanf (""));
        const auto end = readNumberProperty (section, "selected_burst_end_sec", std::nanf (""));
        const auto named = std::isfinite (start) && std::isfinite (end) && end > start;
        const auto from = named && ! times.empty() && times.front() < start - 1.0f ? 0.0f : (named ? start : -1.0e9f);
        const auto to = named ? from + (end - start) : 1.0e9f;
        std::optional<std::pair<double, double>> span;

        for (size_t i = 0; i < std::min (times.size(), values.size()); ++i)
            if (std::isfinite (values[i]) && times[i] >= from && times[i] <= to)
                span = span.has_value() ? std::pair<double, double> { std::min (span->first, (double) values[i]), std::max (span->second, (double) values[i]) } : std::pair<double, double> { values[i], values[i] };

        return span;
    };

    const auto check = [&problems] (const std::optional<std::pair<double, double>>& span, const WrittenNumber& figure, const juce::String& where)
    {
        if (span.has_value() && (figure.value < span->first - 0.5 || figure.value > span->second + 0.5))
            problems.push_back ((where + " where the drawn curve spans " + juce::String (span->first, 2) + " to " + juce::String (span->second, 2) + " dB in the burst").toStdString());
    };

    const auto drawnSpan = spanOf (page.drawnReport);

    for (const auto& text : grid)
    {
        if (text.text.startsWith ("steady "))
            for (const auto& figure : writtenNumbers (text.text))
                check (drawnSpan, figure, "the chip \"" + text.text + "\"");

        // A value box's row: its name, and its value on the same line to the right.
        if (text.text == "Steady GR")
            for (const auto& value : grid)
                if (std::abs (value.baseline - text.baseline) < 1.0f && value.box.getX() > text.box.getRight())
                    for (const auto& figure : writtenNumbers (value.text))
                        check (drawnSpan, figure, "the box's \"Steady GR " + value.text + "\"");
    }

    if (const auto figure = numberAfter (page.sentence, "steady gain reduction "); figure.has_value())
        check (spanOf (page.sentenceReport), *figure, "the sentence's steady gain reduction " + figure->text);

    return problems;
}

/** Where a curve's drawn level first falls `drop` dB below its peak, in seconds after the peak's time axis start. */
inline double firstFallSeconds (const std::vector<float>& times, const std::vector<float>& levels, double drop)
{
    auto peak = std::numeric_limits<size_t>::max();

    for (size_t i = 0; i < std::min (times.size(), levels.size()); ++i)
        if (std::isfinite (levels[i]) && (peak == std::numeric_limits<size_t>::max() || levels[i] > levels[peak]))
            peak = i;

    if (peak == std::numeric_limits<size_t>::max())
        return std::nan ("");

    for (auto i = peak; i < std::min (times.size(), levels.size()); ++i)
        if (levels[i] <= levels[peak] - drop)
            return times[i] - times[peak];

    return std::nan ("");
}

/** The RT-like time (ms) of a curve's points from its peak on that lie between -5 dB and `floorDb` (drawnDecaySlopeMs). */
inline double fittedDecayMs (const std::vector<float>& times, const std::vector<float>& levels, float floorDb = -35.0f)
{
    auto peak = std::numeric_limits<size_t>::max();

    for (size_t i = 0; i < std::min (times.size(), levels.size()); ++i)
        if (std::isfinite (levels[i]) && (peak == std::numeric_limits<size_t>::max() || levels[i] > levels[peak]))
            peak = i;

    return peak == std::numeric_limits<size_t>::max() ? std::nan ("") : drawnDecaySlopeMs (times, levels, peak, floorDb);
}

/**
    A decay time the envelope page quotes is one of the drawn curves: the RT-like time of the curve
    it names, as it falls from its peak (from -5 to -35 dB, at most half again or a third off); or,
    where the page says what it was fitted on, that fit of the drawn points.
*/
inline std::vector<std::string> envelopeDecayProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 27)
        return problems;

    const auto impulse = getMeasuredSection (page.sentenceReport, "impulse");
    const auto named = page.sentence.contains ("Schroeder") || page.sentence.contains ("integrated") ? std::pair { "decay_time_sec", "decay_curve_db" } : std::pair { "curve_time_sec", "rms_envelope_db" };
    const auto times = readFloatArray (impulse[named.first]);
    const auto levels = readFloatArray (impulse[named.second]);

    for (const auto& written : writtenNumbers (page.sentence))
    {
        if (written.unit != "ms" && written.unit != "s")
            continue;

        const auto ms = written.unit == "s" ? written.value * 1000.0 : written.value;

        if (page.sentence.contains ("pre-delay") && written.position > page.sentence.indexOf ("pre-delay"))
            continue;

        if (page.sentence.contains ("fitted on"))
        {
            const auto fit = fittedDecayMs (times, levels, namedFitFloorDb (page.sentence));

            if (! (std::abs (ms - fit) <= 0.02 * fit + roundingOf (written)))
                problems.push_back (("the sentence quotes a fit of " + written.text + " where the drawn points' fit gives " + juce::String (fit, 0) + " ms: " + page.sentence).toStdString());

            continue;
        }

        const auto drawn = 2000.0 * (firstFallSeconds (times, levels, 35.0) - firstFallSeconds (times, levels, 5.0));

        if (! (ms <= 1.5 * drawn && ms >= drawn / 1.5))
            problems.push_back (("the sentence quotes a decay of " + written.text + " where the drawn " + juce::String (juce::String (named.second) == "rms_envelope_db" ? "RMS envelope" : "decay") + " falls from -5 to -35 dB at a rate of 60 dB in "
                                 + (std::isfinite (drawn) ? juce::String (drawn, 0) + " ms" : juce::String ("no time it reaches"))
                                 + ": " + page.sentence)
                                    .toStdString());
    }

    return problems;
}

/**
    An input and an output quoted together are a pair: what one over the other implies is the
    gain the chart draws for the same steps.
*/
inline std::vector<std::string> pairingProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    // "input A, output B": the input written right before the output it pairs with.
    const auto pairAt = page.sentence.indexOf ("input ");
    const auto outputAt = page.sentence.indexOf (pairAt, ", output ");

    if (page.chartNumber != 18 || pairAt < 0 || outputAt < 0)
        return problems;

    const auto points = drawnPoints (page.sentenceReport, page.chartNumber);
    const auto inputs = writtenNumbers (page.sentence.substring (pairAt + 6, outputAt));
    const auto outputs = writtenNumbers (page.sentence.substring (outputAt + 9));

    if (points.empty() || inputs.size() != 1 || inputs.front().unit != "dBFS")
        return problems;

    const auto input = std::optional<WrittenNumber> (inputs.front());

    auto lowest = 1.0e9, highest = -1.0e9;

    for (const auto& p : points)
        lowest = std::min (lowest, p.second), highest = std::max (highest, p.second);

    for (const auto& output : outputs)
        if (output.unit == "dBFS" && (output.value - input->value < lowest - 1.0 || output.value - input->value > highest + 1.0))
            problems.push_back (("input " + input->text + " and output " + output.text + " imply " + juce::String (output.value - input->value, 1) + " dB of gain where the chart draws " + juce::String (lowest, 1) + " to "
                                 + juce::String (highest, 1) + " dB: " + page.sentence)
                                    .toStdString());

    return problems;
}

/** The noise-burst tail a page draws, as the report its sentence reads holds it: times and levels. */
inline std::pair<std::vector<float>, std::vector<float>> drawnNoiseBurstTail (const ShownPage& page)
{
    const auto section = getMeasuredSection (page.sentenceReport, "short_noise_burst");
    return { readFloatArray (section["curve_time_sec"]), readFloatArray (section["tail_envelope_db"]) };
}

/** A noise-burst sentence's tail times: "first " (1), "reaches " (2), the level (3), the time (4) and its unit (5). */
inline const std::regex& tailTimeClause()
{
    static const std::regex clause (R"((first )?(reaches )?(-[0-9]+) dB (?:below that peak at|in) ([0-9.]+) (ms|s))");
    return clause;
}

/**
    A tail time the noise-burst page quotes ("reaches -20 dB in 481 ms") is where the drawn
    envelope first falls that far below its peak (whether an echo rises after it is
    echoVerdictProblems' to hold). A drawn peak more than 20 ms after the burst's end that the
    curve rises to from 3 dB or more below at its start (a delay's first echo) is named with its
    time, "peaks late, at 300 ms", and the times are said to lie below that peak: read from the
    curve's start alone they would pass for the tail's own fall. A curve within 3 dB of its peak
    from its first point has no late peak, however its ripple places the top.
*/
inline std::vector<std::string> tailTimeProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 30)
        return problems;

    const auto [times, levels] = drawnNoiseBurstTail (page);
    const auto n = std::min (times.size(), levels.size());
    auto peak = -1.0e9;

    for (size_t i = 0; i < n; ++i)
        peak = std::isfinite (levels[i]) ? std::max (peak, (double) levels[i]) : peak;

    const auto text = page.sentence.toStdString();

    for (std::sregex_iterator it (text.begin(), text.end(), tailTimeClause()), end; it != end; ++it)
    {
        const auto drop = std::stod ((*it)[3].str());
        const auto seconds = std::stod ((*it)[4].str()) / ((*it)[5].str() == "ms" ? 1000.0 : 1.0);

        // The first fall below the level after the peak, and how high the tail climbs after it.
        auto peakAt = n;

        for (size_t i = 0; i < n; ++i)
            if (std::isfinite (levels[i]) && (peakAt == n || levels[i] > levels[peakAt]))
                peakAt = i;

        auto first = std::nan ("");

        for (auto i = peakAt; i < n && ! std::isfinite (first); ++i)
            if (levels[i] <= peak + drop)
                first = times[i];

        if (! (std::abs (seconds - first) <= 0.0015 + 0.005 * first))
            problems.push_back (("the sentence quotes " + juce::String ((*it)[0].str()) + " where the drawn tail first falls " + juce::String (-drop, 0) + " dB at " + juce::String (first * 1000.0, 0) + " ms: " + page.sentence).toStdString());
    }

    auto peakAt = n;

    for (size_t i = 0; i < n; ++i)
        if (std::isfinite (levels[i]) && (peakAt == n || levels[i] > levels[peakAt]))
            peakAt = i;

    const auto late = peakAt < n && times[peakAt] > 0.02f && ! (levels.front() > levels[peakAt] - 3.0f);
    const auto named = numberAfter (page.sentence, "peaks late, at ");
    const auto namedSeconds = named.has_value() ? (named->unit == "s" ? named->value : named->value / 1000.0) : std::nan ("");

    if (late != named.has_value() || (late && ! (std::abs (namedSeconds - times[peakAt]) <= 0.0015 + 0.005 * times[peakAt])) || (late && page.sentence.contains (" dB in ")))
        problems.push_back (("the drawn tail peaks " + (peakAt < n ? juce::String (times[peakAt] * 1000.0, 0) + " ms" : juce::String ("nowhere")) + " into the curve where the sentence "
                             + (named.has_value() ? "says it peaks late, at " + named->text : juce::String ("names no late peak")) + (late && page.sentence.contains (" dB in ") ? " and times a fall from the curve's start" : "") + ": " + page.sentence)
                                .toStdString());

    return problems;
}

/** The quantities a "Read:" line names are drawn: a response it names, the series it says move. */
inline std::vector<std::string> namedQuantityProblems (const ShownPage& page)
{
    std::vector<std::string> problems;
    const auto& read = page.readLine;

    // A line that says no trace is drawn names what the chart will show.
    if (read.startsWith ("Read: no trace is drawn"))
        return problems;

    const auto problem = [&] (const juce::String& what)
    { problems.push_back (("the \"Read:\" line names " + what + ", which the chart does not draw: " + read).toStdString()); };

    const auto pointsOf = [] (const juce::var& section, const char* key)
    {
        auto values = readFloatArray (section[key]);
        return std::count_if (values.begin(), values.end(), [] (float v)
            { return std::isfinite (v); });
    };

    if (page.chartNumber == 10 || page.chartNumber == 26)
    {
        const auto section = getMeasuredSection (page.drawnReport, sectionsOfChart (page.chartNumber)[0]);

        if (read.contains ("(attack)") && ! read.contains ("no attack") && pointsOf (section["attack_response_curve"], "normalized_response") < 2)
            problem ("the attack response");

        if ((read.contains ("(release)") || read.contains ("green is")) && ! read.contains ("no release") && pointsOf (section["release_response_curve"], "normalized_response") < 2)
            problem ("the release response");
    }

    // The loudness-step chart draws the output crest factor alone.
    if (page.chartNumber == 15 && read.contains ("RMS"))
        problem ("RMS");

    if (page.chartNumber == 27)
    {
        const auto impulse = getMeasuredSection (page.drawnReport, "impulse");

        if (read.contains ("RMS envelope") && pointsOf (impulse, "rms_envelope_db") < 2)
            problem ("the RMS envelope");

        if (read.contains ("integrated decay") && pointsOf (impulse, "decay_curve_db") < 2)
            problem ("the integrated decay");
    }

    return problems;
}

/** The value texts of a value box's rows named `name`: on the name's line, to its right. */
inline std::vector<DrawnText> rowValues (const std::vector<DrawnText>& grid, const juce::String& name)
{
    std::vector<DrawnText> values;

    for (const auto& text : grid)
        if (text.text == name)
            for (const auto& value : grid)
                if (std::abs (value.baseline - text.baseline) < 1.0f && value.box.getX() > text.box.getRight())
                    values.push_back (value);

    return values;
}

/** A "Visible swing" is the span of the one curve drawn, as far as the plot shows it. */
inline std::vector<std::string> swingProblems (const ShownPage& page, const std::vector<DrawnText>& grid)
{
    std::vector<std::string> problems;

    if (page.view == nullptr || ! page.view->valid || page.view->curves.size() != 1)
        return problems;

    const auto& plot = page.view->plotBounds;
    const auto perPixel = (page.view->visible.y1 - page.view->visible.y0) / std::max (plot.getHeight(), 1.0f);
    auto top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();

    for (const auto& p : page.view->curves.front())
        if (plot.expanded (0.5f).contains (p))
            top = std::min (top, p.y), bottom = std::max (bottom, p.y);

    if (top > bottom)
        return problems;

    const auto span = (bottom - top) * perPixel;

    for (const auto& value : rowValues (grid, "Visible swing"))
        for (const auto& figure : writtenNumbers (value.text))
            if (! near (figure, span, 2.0 * perPixel))
                problems.push_back ("the box's \"Visible swing " + value.text.toStdString() + "\" where the drawn curve spans " + juce::String (span, 2).toStdString() + " dB");

    return problems;
}

/** A band-decay page never calls unmeasured the band envelopes it draws. */
inline std::vector<std::string> unmeasuredBandProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 31 || ! page.sentence.contains ("not measured in this run"))
        return problems;

    const auto section = getMeasuredSection (page.sentenceReport, "band_decay");

    for (int band = 0; band < 3; ++band)
    {
        const auto levels = readFloatArray (section.getProperty ("band_" + juce::String (band) + "_envelope_db", juce::var()));

        if (std::count_if (levels.begin(), levels.end(), [] (float db)
                { return std::isfinite (db); })
            >= 2)
        {
            problems.push_back (("band " + juce::String (band) + "'s envelope is drawn, yet the sentence says nothing was measured: " + page.sentence).toStdString());
            break;
        }
    }

    return problems;
}

/** An impulse called flat beside a sweep that moves says at what level it was flat. */
inline std::vector<std::string> flatImpulseProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 1 || ! page.sentence.endsWith ("no frequency is boosted or cut."))
        return problems;

    const auto sweep = readFloatArray (getMeasuredSection (page.sentenceReport, "sweep_magnitude_response")["curve_db"]);
    const auto largest = std::accumulate (sweep.begin(), sweep.end(), 0.0f, [] (float most, float db)
        { return std::isfinite (db) ? std::max (most, std::abs (db)) : most; });

    if (largest >= 0.5f)
        problems.push_back (("the impulse is called flat, at no level, where the sweep moves " + juce::String (largest, 2) + " dB: " + page.sentence).toStdString());

    return problems;
}

/** What a legend swatch shows: its colour (grey or a hue), its dashes, and a light rim. */
struct Swatch
{
    juce::String name;
    bool key = false; // "Current" or "Saved" in the key row
    bool neutral = false;
    Hue hue = Hue::none;
    std::vector<int> dashes; // lengths of the lit runs along the swatch, in pixels
    bool rimmed = false;
};

/** The swatch drawn left of a legend name whose row is centred at `centreY`. */
inline Swatch swatchOf (const juce::Image& image, const DrawnText& name, float centreY)
{
    Swatch swatch;
    swatch.name = name.text;
    const auto cy = (int) std::floor (centreY);
    const auto x0 = (int) name.box.getX() - 21, x1 = (int) name.box.getX() - 2;
    std::array<int, 6> hues {};
    int coloured = 0, run = 0, rim = 0;

    const auto at = [&image] (int x, int y)
    { return image.getBounds().contains (x, y) ? image.getPixelAt (x, y) : juce::Colour(); };

    for (int x = x0; x <= x1; ++x)
    {
        auto lit = false;

        for (int y = cy - 1; y <= cy + 1; ++y)
        {
            const auto c = at (x, y);

            if (c.getBrightness() < 0.3f)
                continue;

            lit = true;

            if (c.getSaturation() >= 0.3f)
                ++coloured, ++hues[(size_t) hueOf (c)];
        }

        for (const auto y : { cy - 3, cy - 2, cy + 2, cy + 3 })
            if (const auto c = at (x, y); c.getBrightness() >= 0.6f && c.getSaturation() < 0.3f)
                ++rim;

        if (lit)
            ++run;
        else if (run > 0)
            swatch.dashes.push_back (std::exchange (run, 0));
    }

    if (run > 0)
        swatch.dashes.push_back (run);

    hues[(size_t) Hue::none] = 0;
    // A rim is neutral around any colour: a swatch with a coloured core has that colour.
    swatch.neutral = coloured < 4;
    swatch.hue = swatch.neutral ? Hue::grey : (Hue) (std::max_element (hues.begin(), hues.end()) - hues.begin());
    swatch.rimmed = rim >= 4;
    return swatch;
}

/** Two dash patterns a reader takes for one: both solid, or as many dashes of about the same length. */
inline bool dashesAlike (const std::vector<int>& a, const std::vector<int>& b)
{
    const auto solid = [] (const std::vector<int>& d)
    { return d.size() == 1 && d.front() >= 12; };

    if (solid (a) || solid (b))
        return solid (a) && solid (b);

    // Whole dashes only: one cut at the swatch's end is no dash of its own.
    const auto whole = [] (const std::vector<int>& d)
    {
        std::vector<int> kept;
        std::copy_if (d.begin(), d.end(), std::back_inserter (kept), [] (int n)
            { return n >= 3; });
        return kept;
    };

    const auto wa = whole (a), wb = whole (b);

    if (wa.empty() || wb.empty() || wa.size() != wb.size())
        return wa.size() == wb.size();

    const auto mean = [] (const std::vector<int>& d)
    { return std::accumulate (d.begin(), d.end(), 0.0) / (double) d.size(); };

    return std::abs (mean (wa) - mean (wb)) <= 2.0;
}

/**
    Every legend entry is told apart from the others by its swatch: by colour where both have one
    of their own, else by dash or rim. A series entry names curves of the key entry whose row it
    explains ("Current", or "Saved" while the current trace is hidden), so those two may match.
*/
inline std::vector<std::string> legendSwatchProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.view == nullptr || ! page.view->valid)
        return problems;

    const auto rows = legendAreaRows (page.view->frameBounds);
    std::vector<Swatch> swatches;

    for (const auto& text : page.context->texts())
    {
        if (rows.series.contains (text.box.getCentre()) && ! text.text.contains ("not measured"))
            swatches.push_back (swatchOf (*page.image, text, rows.series.getCentreY()));
        else if (rows.key.contains (text.box.getCentre()) && (text.text == "Current" || text.text == "Saved"))
        {
            swatches.push_back (swatchOf (*page.image, text, rows.key.getCentreY()));
            swatches.back().key = true;
        }
    }

    const auto currentInKey = std::any_of (swatches.begin(), swatches.end(), [] (const Swatch& s)
        { return s.key && s.name == "Current"; });
    const juce::String seriesRole = currentInKey ? "Current" : "Saved";
    const auto savedInKey = std::any_of (swatches.begin(), swatches.end(), [] (const Swatch& s)
        { return s.key && s.name == "Saved"; });

    // Series that are the saved trace's look as its curves do.
    for (const auto& s : swatches)
        if (! s.key && ! currentInKey && savedInKey && ! s.rimmed)
            problems.push_back (("the legend names the saved series \"" + s.name + "\" with a swatch unlike the saved curves: no rim").toStdString());

    for (size_t i = 0; i < swatches.size(); ++i)
    {
        for (size_t j = i + 1; j < swatches.size(); ++j)
        {
            const auto& a = swatches[i];
            const auto& b = swatches[j];

            if (a.key != b.key && (a.key ? a : b).name == seriesRole)
                continue;

            // A grey key stands for curves of every colour; a grey series is a colour of its own.
            const auto anyColourKey = (a.key && a.neutral) || (b.key && b.neutral);
            const auto colourAlike = anyColourKey || (a.neutral == b.neutral && (a.neutral || a.hue == b.hue));

            if (colourAlike && dashesAlike (a.dashes, b.dashes) && a.rimmed == b.rimmed)
                problems.push_back (("the legend's \"" + a.name + "\" and \"" + b.name + "\" share one swatch: " + (anyColourKey ? juce::String ("a grey key and ") : juce::String (nameOf (a.hue)) + ", ") + "the same dashes").toStdString());
        }
    }

    return problems;
}

/**
    The residual bars' values are read on the axis: its title names the units they are written
    in, and each value lies on it with its label inside the plot.
*/
inline std::vector<std::string> residualBarProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 8 || page.view == nullptr || ! page.view->valid)
        return problems;

    const auto& view = *page.view;
    const auto plot = view.plotBounds.expanded (0.5f);
    static const std::regex barValue (R"(^[+-]?[0-9]+(\.[0-9]+)?\s(dBFS|dB)$)");

    for (const auto& text : page.context->texts())
    {
        const auto isValue = std::regex_match (text.text.toStdString(), barValue);

        if ((! isValue && text.text != "silent") || text.box.getCentreX() < plot.getX() || text.box.getCentreX() > plot.getRight())
            continue;

        if (! plot.contains (text.box))
            problems.push_back (("the bar value \"" + text.text + "\" is drawn outside the plot").toStdString());

        if (! isValue)
            continue;

        const auto written = writtenNumbers (text.text).front();

        if (! view.yTitle.contains ("(" + written.unit + ")"))
            problems.push_back (("the axis reads \"" + view.yTitle + "\" for a bar in " + written.unit + ": \"" + text.text + "\"").toStdString());

        if (written.value < view.visible.y0 - roundingOf (written) || written.value > view.visible.y1 + roundingOf (written))
            problems.push_back (("the bar value \"" + text.text + "\" lies beyond the axis, " + juce::String (view.visible.y0, 0) + " to " + juce::String (view.visible.y1, 0)).toStdString());
    }

    return problems;
}

/** The output a limiter's static-curve sentence quotes is drawn: peaks in green, and its largest figure is the drawn one's. */
inline std::vector<std::string> drawnOutputProblems (const ShownPage& page)
{
    std::vector<std::string> problems;
    const auto at = page.sentence.indexOf ("reach");

    if (page.chartNumber != 9 || at < 0 || ! page.sentence.contains (" at most "))
        return problems;

    const auto peaks = page.sentence.contains ("output peaks");

    if (peaks && huesInGrid (page)[(size_t) Hue::green] < visibleHuePixels)
        problems.push_back ("the sentence quotes output peaks, which the chart does not draw: " + page.sentence.toStdString());

    const auto figure = numberAfter (page.sentence, " at most ");
    const auto values = readFloatArray (getMeasuredSection (page.sentenceReport, "static_curve")[peaks ? "output_peak_dbfs" : "measured_output_rms_db"]);
    auto highest = -1.0e9;

    for (const auto v : values)
        if (std::isfinite (v))
            highest = std::max (highest, (double) v);

    if (figure.has_value() && highest > -1.0e9 && std::abs (figure->value - highest) > roundingOf (*figure) + 1.0e-6)
        problems.push_back (("the sentence's largest output " + figure->text + " is not the drawn " + juce::String (highest, 2) + " dBFS: " + page.sentence).toStdString());

    return problems;
}

/**
    A figure the transient page gives at a point is that point as drawn: a level is a drawn step
    (read to the axis's whole dB), a change the step's drawn change. Figures said to be the whole
    segment's are not the points'.
*/
inline std::vector<std::string> pointFigureProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 20)
        return problems;

    const auto points = drawnPoints (page.sentenceReport, page.chartNumber);

    if (points.empty())
        return problems;

    for (const auto& clause : juce::StringArray::fromTokens (page.sentence, ";", ""))
    {
        if (clause.contains ("whole segment"))
            continue;

        auto stepFound = false;
        std::pair<double, double> step { 0.0, 0.0 };

        for (const auto& written : writtenNumbers (clause))
        {
            if (written.unit == "dBFS")
            {
                stepFound = false;

                for (const auto& p : points)
                    if (near (written, p.first, 0.5))
                        step = p, stepFound = true;

                if (! stepFound)
                    problems.push_back (("the sentence gives " + written.text + " at a point; the chart draws its steps at " + juce::String (points.front().first, 0) + " to " + juce::String (points.back().first, 0) + " dBFS: " + page.sentence).toStdString());
            }
            else if (written.unit == "dB" && stepFound && ! near (written, step.second))
                problems.push_back (("the sentence gives " + written.text + " at the step drawn at " + juce::String (step.first, 0) + " dBFS, where the chart draws " + juce::String (step.second, 2) + " dB: " + page.sentence).toStdString());
        }
    }

    return problems;
}

//==============================================================================
// Verdicts: each word a page gives is decided by the property of the drawn element it names

/** The finite (x, y) pairs of two arrays of a section. */
inline std::vector<std::pair<double, double>> sectionPoints (const juce::var& section, const char* xKey, const char* yKey)
{
    // By position: a curve's nulls (silent windows) keep their places.
    std::vector<std::pair<double, double>> points;
    const auto xs = readFloatArrayByPosition (section[xKey]);
    const auto ys = readFloatArrayByPosition (section[yKey]);

    for (size_t i = 0; i < std::min (xs.size(), ys.size()); ++i)
        if (std::isfinite (xs[i]) && std::isfinite (ys[i]))
            points.push_back ({ xs[i], ys[i] });

    return points;
}

/** The largest |y| of points. */
inline double largestMagnitude (const std::vector<std::pair<double, double>>& points)
{
    auto largest = 0.0;

    for (const auto& p : points)
        largest = std::max (largest, std::abs (p.second));

    return largest;
}

/** The drawn impulse response's tail from 1 ms after its peak: its largest swing as a share of the peak, and how often it crosses its own mean beyond a quarter of its widest swing from it. */
struct DrawnImpulseTail
{
    bool measured = false;
    double share = 0.0;
    int signChanges = 0;
};

inline DrawnImpulseTail drawnImpulseTail (const juce::var& report)
{
    const auto points = sectionPoints (getMeasuredSection (report, "impulse"), "impulse_time_ms", "impulse_response");
    DrawnImpulseTail tail;

    if (points.empty())
        return tail;

    const auto peak = *std::max_element (points.begin(), points.end(), [] (auto a, auto b)
        { return std::abs (a.second) < std::abs (b.second); });
    std::vector<double> after;

    for (const auto& p : points)
        if (p.first >= peak.first + 1.0)
            after.push_back (p.second);

    if (after.empty() || peak.second == 0.0)
        return tail;

    auto largest = 0.0, widest = 0.0;
    const auto mean = std::accumulate (after.begin(), after.end(), 0.0) / (double) after.size();

    for (const auto v : after)
        largest = std::max (largest, std::abs (v)), widest = std::max (widest, std::abs (v - mean));

    // Swings about the tail's own mean: a ring may ride on an offset.
    auto sign = 0;

    for (const auto v : after)
    {
        if (std::abs (v - mean) <= 0.25 * widest)
            continue;

        const auto now = v > mean ? 1 : -1;
        tail.signChanges += sign != 0 && now != sign ? 1 : 0;
        sign = now;
    }

    tail.measured = true;
    tail.share = largest / std::abs (peak.second);
    return tail;
}

/** The pumping page's drawn points whose window lies inside the selected burst's inner-on region, sorted; none without a burst. */
inline std::vector<double> drawnPumpingPointsInside (const juce::var& report)
{
    const auto section = getMeasuredSection (report, "pink_noise_burst");
    const auto start = readNumberProperty (section, "selected_burst_start_sec", std::nanf (""));
    const auto end = readNumberProperty (section, "selected_burst_end_sec", std::nanf (""));
    std::vector<double> inside;

    if (! (end > start))
        return inside;

    // 50 ms clear of the edges, as the inner-on windows are, and half the drawn envelope's window more.
    const auto limiter = report["trace_metadata"]["focus"].toString() == "limiter";
    const auto margin = 0.05 + (limiter ? 0.025 : 0.015);

    for (const auto& p : sectionPoints (section, "curve_time_sec", "curve_level_reduction_db"))
        if (p.first >= margin && p.first <= (end - start) - margin && std::isfinite (p.second))
            inside.push_back (p.second);

    std::sort (inside.begin(), inside.end());
    return inside;
}

/** The span between the `tail` and 1 - `tail` quantiles of sorted values (linear between ranks). */
inline double spanOfSorted (const std::vector<double>& sorted, double tail)
{
    const auto rank = [&sorted] (double q)
    {
        const auto at = q * (double) (sorted.size() - 1);
        const auto below = (size_t) at;
        return sorted[below] + (at - (double) below) * (sorted[std::min (below + 1, sorted.size() - 1)] - sorted[below]);
    };

    return rank (1.0 - tail) - rank (tail);
}

/**
    The pumping page's drawn movement, from the curve's points whose window lies inside the
    selected burst's inner-on region: a limiter's is the span its curve keeps to for 80 % of
    them (10th to 90th percentile), so two ticks of a few points are not pumping (the page then
    says so, pumpingTickProblems); a compressor's the span of them all.
*/
inline std::optional<double> drawnPumpingMovement (const juce::var& report)
{
    const auto inside = drawnPumpingPointsInside (report);

    if (inside.empty())
        return std::nullopt;

    return spanOfSorted (inside, report["trace_metadata"]["focus"].toString() == "limiter" ? 0.1 : 0.0);
}

/** The limiter's low-transient recovery as drawn: the curve 250 ms after each transient (median within 12.5 ms), beyond the first transient's. */
inline std::optional<double> drawnRecoveryHeld (const juce::var& report)
{
    const auto section = getMeasuredSection (report, "low_transient_recovery");
    const auto points = sectionPoints (section, "curve_time_sec", "curve_level_reduction_db");
    std::optional<double> first, deepest;

    for (int k = 0; k < 6; ++k)
    {
        std::vector<double> near250;

        for (const auto& p : points)
            if (std::abs (p.first - (0.5 + k + 0.25)) <= 0.0125 + 1.0e-6)
                near250.push_back (p.second);

        if (near250.empty())
            continue;

        std::sort (near250.begin(), near250.end());
        const auto held = near250[near250.size() / 2];
        first = first.has_value() ? first : held;
        deepest = deepest.has_value() ? std::max (*deepest, held - *first) : held - *first;
    }

    return deepest;
}

/** A band movement word ("flat", "mild", "strong") is true of a drawn movement within a factor of 1.5 of its bounds (0.01 and 1 dB): two estimators of one movement differ by that much. */
inline bool movementWordHolds (const juce::String& word, double movement, double slack = 1.5)
{
    if (word == "flat")
        return movement < 0.01 * slack;

    if (word == "mild")
        return movement >= 0.01 / slack && movement < 1.0 * slack;

    if (word == "strong")
        return movement >= 1.0 / slack;

    return true;
}

/** The "Result" word of the page's value box, or empty. */
inline juce::String boxResult (const std::vector<DrawnText>& grid)
{
    const auto values = rowValues (grid, "Result");
    return values.empty() ? juce::String() : values.front().text;
}

/** The report of a Multiband Comp trace holds bands whose pumping its chart draws as bars, measured under band-limited tone bursts. */
inline bool drawsBandBars (const juce::var& report)
{
    if (report["trace_metadata"]["focus"].toString() != "multiband_comp")
        return false;

    const auto* bands = getMeasuredSection (report, "pink_noise_burst")["band_limited_pumping"]["bands"].getArray();

    if (bands == nullptr)
        return false;

    return std::any_of (bands->begin(), bands->end(), [] (const juce::var& band)
        { return std::isfinite (readNumberProperty (band, "pumping_depth_db", std::nanf (""))); });
}

/** The chart's boxes and labels are the current trace's: it is shown (a hidden one is drawn under its cover). */
inline bool currentTraceDrawn (const ShownPage& page)
{
    return page.drawnReport.isObject() && ! page.sentence.startsWith ("Saved ") && ! page.sentence.startsWith ("Current trace hidden");
}

using VerdictCheck = std::vector<std::string> (*) (const ShownPage&, const std::vector<DrawnText>&);

/** One verdict a page can write: its words, the charts that write it, the drawn property that decides it, and the check that computes that property. */
struct VerdictRule
{
    const char* words;
    const char* decidedBy;
    VerdictCheck check;
};

inline std::vector<std::string> impulseTailVerdicts (const ShownPage& page, const std::vector<DrawnText>&)
{
    if (page.chartNumber != 4)
        return {};

    const auto tail = drawnImpulseTail (page.sentenceReport);
    const auto& s = page.sentence;
    std::vector<std::string> problems;
    const auto problem = [&] (const juce::String& what)
    { problems.push_back ((what + " where the drawn response's tail from 1 ms after its peak reaches " + juce::String (100.0 * tail.share, 2) + "% of it with " + juce::String (tail.signChanges) + " sign changes: " + s).toStdString()); };

    if (! tail.measured)
        return {};

    if (s.contains ("is compact") && tail.share > 0.02)
        problem ("\"compact\"");

    if (s.contains ("response rings") && (tail.share <= 0.02 || tail.signChanges < 3))
        problem ("\"rings\"");

    if (s.contains ("is not compact") && tail.share <= 0.02)
        problem ("\"not compact\"");

    if (! s.contains ("compact") && ! s.contains ("rings"))
        problem ("no word of the tail");

    // The share quoted is the drawn tail's.
    static const std::regex share (R"(([0-9.]+)% of it)");
    std::smatch m;
    const auto text = s.toStdString();

    if (std::regex_search (text, m, share) && std::abs (std::stod (m[1].str()) - 100.0 * tail.share) > 0.051 * std::max (1.0, 100.0 * tail.share))
        problem ("a share of " + juce::String (m[1].str()) + "%");

    return problems;
}

inline std::vector<std::string> flatCurveVerdicts (const ShownPage& page, const std::vector<DrawnText>&)
{
    if (! juce::Array<int> { 1, 2, 3, 5, 6 }.contains (page.chartNumber))
        return {};

    const auto points = drawnPoints (page.sentenceReport, page.chartNumber);
    const auto largest = largestMagnitude (points);
    const auto& s = page.sentence;
    // A level curve is flat below 0.05 dB; phase and delay where their largest value reads 0.
    const auto flatBelow = page.chartNumber == 2 || page.chartNumber == 3 ? 0.005 : 0.05;
    std::vector<std::string> problems;

    if (points.empty())
        return problems;

    if ((s.contains (" is flat") || s.contains ("close to flat")) && largest >= flatBelow)
        problems.push_back (("\"flat\" where the drawn curve reaches " + juce::String (largest, 3) + ": " + s).toStdString());

    for (const auto* moves : { "main boost is", "main cut is", "broadband rise is", "broadband drop is", "max |phase| is", "max |delay| is" })
        if (s.contains (moves) && largest < flatBelow)
            problems.push_back (("a curve that moves, where the drawn curve stays within " + juce::String (largest, 3) + ": " + s).toStdString());

    // "multiple bands move": more than one run of drawn points at least 1 dB away from 0.
    auto runs = 0;
    auto inRun = false;

    for (const auto& p : points)
    {
        const auto strong = std::abs (p.second) >= 1.0;
        runs += strong && ! inRun ? 1 : 0;
        inRun = strong;
    }

    if (s.contains ("multiple bands move") != (runs > 1) && (page.chartNumber == 1 || page.chartNumber == 6) && s.contains ("main "))
        problems.push_back (("\"multiple bands move\" " + juce::String (s.contains ("multiple bands move") ? "said" : "left out") + " where the drawn curve has " + juce::String (runs) + " runs beyond 1 dB: " + s).toStdString());

    return problems;
}

inline std::vector<std::string> silentResidualVerdicts (const ShownPage& page, const std::vector<DrawnText>&)
{
    if (page.chartNumber != 8)
        return {};

    std::vector<std::string> problems;
    const auto floor = [] (const juce::var& report, const char* key)
    { return readNumberProperty (getMeasuredSection (report, "residual"), key, 0.0f) <= -119.95f; };

    // The sentence: nothing remains only where neither the RMS nor the peak is above the floor.
    if (page.sentence.contains ("nothing remains") && ! (floor (page.sentenceReport, "residual_rms_dbfs") && floor (page.sentenceReport, "residual_peak_dbfs")))
        problems.push_back ("the sentence says nothing remains where the residual's peak is measured: " + page.sentence.toStdString());

    if (page.sentence.contains ("RMS is silent") && ! floor (page.sentenceReport, "residual_rms_dbfs"))
        problems.push_back ("the sentence calls a measured residual RMS silent: " + page.sentence.toStdString());

    // Each bar: "silent" only where its own level is at the floor; the level against the input is the RMS's.
    if (! currentTraceDrawn (page))
        return problems;

    const auto texts = page.context->texts();

    for (const auto& label : texts)
    {
        const auto key = label.text == "RMS" ? "residual_rms_dbfs" : label.text == "Peak"   ? "residual_peak_dbfs"
                                                                 : label.text == "Vs input" ? "residual_rms_dbfs"
                                                                                            : nullptr;

        if (key == nullptr)
            continue;

        for (const auto& value : texts)
            if (value.text == "silent" && std::abs (value.box.getCentreX() - label.box.getCentreX()) < 4.0f && ! floor (page.drawnReport, key))
                problems.push_back ("the " + label.text.toStdString() + " bar reads \"silent\" where its level is measured");
    }

    return problems;
}

inline std::vector<std::string> limitingVerdicts (const ShownPage& page, const std::vector<DrawnText>&)
{
    if (page.chartNumber != 9)
        return {};

    std::vector<std::string> problems;
    const auto section = getMeasuredSection (page.sentenceReport, "static_curve");

    // "limiting": the drawn steps above the threshold rise no more than 1 dB in 20.
    if (page.sentence.contains ("limiting ("))
    {
        const auto threshold = numberAfter (page.sentence, " above about ");
        const auto inputs = readFloatArray (section["measured_input_rms_db"]);
        const auto outputs = readFloatArray (section["measured_output_rms_db"]);
        std::vector<double> x, y;

        for (size_t i = 0; i < std::min (inputs.size(), outputs.size()) && threshold.has_value(); ++i)
            if (inputs[i] >= threshold->value - 0.5)
                x.push_back (inputs[i]), y.push_back (outputs[i]);

        if (const auto slope = x.size() >= 2 ? slopeOf (x, y) : std::nan (""); std::isfinite (slope) && slope > 0.05 + 0.01)
            problems.push_back (("\"limiting\" where the drawn steps above the threshold rise " + juce::String (slope, 3) + " dB per dB: " + page.sentence).toStdString());
    }

    // A limiter's "no step is held down": no drawn step's output lies below its input.
    if (page.sentence.contains ("no step is held down"))
    {
        const auto gains = readFloatArray (section["gain_change_db"]);
        const auto lowest = gains.empty() ? 0.0f : *std::min_element (gains.begin(), gains.end());

        if (lowest <= -0.05f)
            problems.push_back (("\"no step is held down\" where a drawn step is held " + juce::String (-lowest, 2) + " dB down: " + page.sentence).toStdString());
    }

    return problems;
}

inline std::vector<std::string> pumpingVerdicts (const ShownPage& page, const std::vector<DrawnText>& grid)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 14 && page.chartNumber != 25)
        return problems;

    const auto movementOf = [&page] (const juce::var& report)
    { return page.chartNumber == 14 ? drawnRecoveryHeld (report) : drawnPumpingMovement (report); };

    // The box's result: the drawn movement (chart 14: the recovery, read as the chart draws it, needs no slack).
    const auto bars = page.view != nullptr && page.view->valid && page.view->categoryBars;

    if (const auto result = boxResult (grid); result.isNotEmpty() && currentTraceDrawn (page) && ! bars)
        if (const auto movement = movementOf (page.drawnReport); movement.has_value() && ! movementWordHolds (result, std::max (0.0, *movement), page.chartNumber == 14 ? 1.0001 : 1.5))
            problems.push_back ("the box's \"Result " + result.toStdString() + "\" where the drawn curve moves " + juce::String (*movement, 3).toStdString() + " dB");

    // The multiband bars' word: the tallest drawn bar.
    if (bars && currentTraceDrawn (page))
    {
        double tallest = 0.0;

        if (const auto* bands = getMeasuredSection (page.drawnReport, "pink_noise_burst")["band_limited_pumping"]["bands"].getArray())
            for (const auto& band : *bands)
                tallest = std::max (tallest, (double) readNumberProperty (band, "pumping_depth_db", 0.0f));

        for (const auto& text : page.context->texts())
            if (text.text.startsWith ("Band pumping: ") && ! movementWordHolds (text.text.fromFirstOccurrenceOf (": ", false, false), tallest, 1.0001))
                problems.push_back ("\"" + text.text.toStdString() + "\" where the tallest bar is " + juce::String (tallest, 3).toStdString() + " dB");
    }

    // The sentence's words of the broadband burst.
    if (page.chartNumber == 25)
        if (const auto movement = drawnPumpingMovement (page.sentenceReport); movement.has_value())
        {
            if (page.sentence.contains ("pumping is small") && *movement >= 0.5 * 1.5)
                problems.push_back (("\"pumping is small\" where the drawn curve moves " + juce::String (*movement, 2) + " dB inside the burst: " + page.sentence).toStdString());

            if (page.sentence.contains ("broadband pumping depth") && *movement < 0.5 / 1.5)
                problems.push_back (("a pumping depth where the drawn curve moves " + juce::String (*movement, 2) + " dB inside the burst: " + page.sentence).toStdString());
        }

    // The recovery figure the limiter page quotes is the one its curve draws.
    if (page.chartNumber == 14)
        if (const auto figure = numberAfter (page.sentence, "recovery pumping "); figure.has_value())
            if (const auto held = drawnRecoveryHeld (page.sentenceReport); held.has_value() && ! near (*figure, *held, 0.02))
                problems.push_back (("the sentence's pumping " + figure->text + " where the drawn curve still holds " + juce::String (*held, 2) + " dB 250 ms after a transient, beyond the quietest one's: " + page.sentence).toStdString());

    return problems;
}

/**
    A limiter's pumping figures are its drawn curve's: the box's "Pumping" is the span the curve
    keeps to for 80 % of the burst's inner-on region, and where that leaves out short ticks the
    written figures can tell apart (0.05 dB or more), the page quotes the span with them ("With
    ticks" and the sentence) and says the rule.
*/
inline std::vector<std::string> pumpingTickProblems (const ShownPage& page, const std::vector<DrawnText>& grid)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 25 || ! currentTraceDrawn (page) || page.drawnReport["trace_metadata"]["focus"].toString() != "limiter")
        return problems;

    const auto inside = drawnPumpingPointsInside (page.drawnReport);

    if (inside.empty())
        return problems;

    const auto held = spanOfSorted (inside, 0.1), whole = spanOfSorted (inside, 0.0);
    const auto rowNear = [&grid] (const char* row, double value)
    {
        const auto values = rowValues (grid, row);
        const auto written = values.empty() ? std::vector<WrittenNumber>() : writtenNumbers (values.front().text);
        return ! written.empty() && near (written.front(), value, 0.005);
    };

    if (! rowValues (grid, "Pumping").empty() && ! rowNear ("Pumping", held))
        problems.push_back (("the box's pumping " + rowValues (grid, "Pumping").front().text + " where the drawn curve keeps to " + juce::String (held, 3) + " dB for 80 % of the burst").toStdString());

    // Ticks of less than 0.05 dB are the noise level's zigzag, which the page may leave unsaid.
    if (whole - held < 0.05 + 0.005 || formatDbAdaptive ((float) whole) == formatDbAdaptive ((float) held))
        return problems;

    const auto written = writtenNumbers (page.sentence);
    const auto sentenceQuotes = std::any_of (written.begin(), written.end(), [whole] (const WrittenNumber& w)
        { return w.unit == "dB" && near (w, whole, 0.005); });

    // A page still waiting for its trace quotes nothing, in its sentence or a box, of the saved curve it draws.
    const auto boxSays = rowValues (grid, "Pumping").empty() || rowNear ("With ticks", whole);
    const auto sentenceSays = ! page.sentence.startsWith ("Measured") || (sentenceQuotes && page.sentence.contains ("short ticks left out"));

    if (! boxSays || ! sentenceSays)
        problems.push_back (("the drawn curve spans " + juce::String (whole, 3) + " dB inside the burst, its ticks included, where the page's pumping " + juce::String (held, 3) + " dB leaves them out unsaid: " + page.sentence).toStdString());

    return problems;
}

/** The probe a pumping page's subtitle, "Read:" line or summary tile names is the one its chart draws: band-limited tone bursts for the bands' bars, else the noise burst. */
inline std::vector<std::string> probeNameVerdicts (const ShownPage& page, const std::vector<DrawnText>&)
{
    std::vector<std::string> problems;
    const auto chartDrawn = page.view != nullptr && page.view->valid && (page.view->categoryBars || ! page.view->curves.empty());

    // A page that draws nothing yet names what it will draw.
    if (page.chartNumber == 25 && ! chartDrawn)
        return problems;

    const auto bars = page.chartNumber == 25 ? page.view->categoryBars : drawsBandBars (page.sentenceReport);
    const auto check = [&] (const juce::String& where, const juce::String& text)
    {
        const auto namesNoise = text.containsIgnoreCase ("noise");
        const auto namesTones = text.containsIgnoreCase ("tone burst");

        if ((bars && namesNoise && ! namesTones) || (! bars && namesTones))
            problems.push_back ((where + " names " + (namesTones ? "tone bursts" : "the noise burst") + " where the chart draws " + (bars ? "the bands' bars under band-limited tone bursts" : "the noise burst's curve") + ": " + text).toStdString());
    };

    if (page.chartNumber == 25)
    {
        check ("the subtitle", page.subtitle);
        check ("the \"Read:\" line", page.readLine);
    }

    // The summary's tile of the pumping page.
    if (page.chartNumber == 0 && page.context != nullptr)
        for (const auto& text : page.context->texts())
            if (text.text.containsIgnoreCase ("suggests pumping"))
                check ("the summary tile", text.text);

    return problems;
}

/** The level-dependency page's verdict follows the drawn difference, and never contradicts the report's own mean and largest figures (which its note reads). */
inline std::vector<std::string> levelReactionVerdicts (const ShownPage& page, const std::vector<DrawnText>&)
{
    const auto points = drawnPoints (page.sentenceReport, page.chartNumber);

    if (page.chartNumber != 7 || points.empty() || ! (page.sentence.contains ("level-reactive") || page.sentence.contains ("track closely")))
        return {};

    const auto largest = largestMagnitude (points);
    const auto level = getMeasuredSection (page.sentenceReport, "level_dependency");
    const auto meanDb = level.getProperty ("mean_curve_difference_db", juce::var());
    const auto maxDb = level.getProperty ("max_curve_difference_db", juce::var());
    const auto similar = ! meanDb.isVoid() && ! maxDb.isVoid() && (double) meanDb < 0.15 && (double) maxDb < 1.0;
    const auto reactive = largest >= 0.5 && ! similar;

    if (page.sentence.contains ("is level-reactive") == reactive)
        return {};

    return { ("a verdict of " + juce::String (reactive ? "no " : "") + "level reaction where the drawn difference reaches " + juce::String (largest, 2) + " dB"
              + (similar ? " and the report calls the sweeps very similar" : "") + ": " + page.sentence)
                 .toStdString() };
}

inline std::vector<std::string> silentOutputVerdicts (const ShownPage& page, const std::vector<DrawnText>&)
{
    if (page.chartNumber != 10 || ! page.sentence.contains ("output is silent after the burst"))
        return {};

    const auto peak = readNumberProperty (getMeasuredSection (page.sentenceReport, "short_burst"), "off_residual_peak_dbfs", 0.0f);
    return peak <= -119.95f ? std::vector<std::string>() : std::vector<std::string> { ("\"silent\" after the burst where the output's peak there is " + juce::String (peak, 1) + " dBFS: " + page.sentence).toStdString() };
}

//==============================================================================
// What a response, impulse or static-curve page quotes: its own quantity, as far as it draws, with
// the probe that measured it named; the ratio and threshold its drawn steps hold.

/** The phase and delay pages quote their own curves, never the magnitude's level or its words. */
inline std::vector<std::string> ownQuantityProblems (const ShownPage& page)
{
    if (page.chartNumber != 2 && page.chartNumber != 3)
        return {};

    const auto quoted = page.sentence.fromFirstOccurrenceOf (": ", false, false);
    const auto numbers = writtenNumbers (quoted);
    const auto writesDb = std::any_of (numbers.begin(), numbers.end(), [] (const WrittenNumber& n)
        { return n.unit == "dB" || n.unit == "dBFS"; });

    if (writesDb || quoted.contains ("boosted") || quoted.contains ("boost is") || quoted.contains ("cut is"))
        return { ("the " + juce::String (page.chartNumber == 2 ? "phase" : "group delay") + " page quotes the magnitude: " + page.sentence).toStdString() };

    return {};
}

/** "up to X where the sweep has come": X is the last point the page's own curve draws. */
inline std::vector<std::string> reachProblems (const ShownPage& page)
{
    const auto* entry = findChartDispatchEntry (page.chartNumber);

    if (entry == nullptr || entry->xKey.isEmpty() || ! page.sentence.contains (" up to ") || ! page.sentence.contains (" has come"))
        return {};

    const auto reach = numberAfter (page.sentence, " up to ");
    const auto curve = finitePairs (readPairedArrays (getMeasuredSection (page.sentenceReport, entry->section), entry->xKey, entry->yKey));

    if (! reach.has_value() || curve.size() == 0)
        return {};

    const auto lastHz = (double) *std::max_element (curve.x.begin(), curve.x.end());

    if (std::abs (hertzOf (*reach) - lastHz) > 0.006 * lastHz)
        return { ("the sentence's reach " + reach->text + " where the drawn curve ends at " + juce::String (lastHz, 1) + " Hz: " + page.sentence).toStdString() };

    return {};
}

/** The impulse page's latency: the report's figure in samples and ms, or a word of why there is none. */
inline std::vector<std::string> latencyProblems (const ShownPage& page)
{
    if (page.chartNumber != 4 || ! page.sentence.contains ("latency "))
        return {};

    const auto impulse = getMeasuredSection (page.sentenceReport, "impulse");
    const auto samples = readFloat (impulse, "latency_samples"), ms = readFloat (impulse, "latency_ms");
    const auto told = page.sentence.fromFirstOccurrenceOf ("latency ", false, false);
    const auto numbers = writtenNumbers (told);
    const auto saysNone = told.startsWith ("not ") || told.startsWith ("beyond");
    std::vector<std::string> problems;

    if (std::isfinite (samples) && saysNone)
        problems.push_back (("\"" + told.upToFirstOccurrenceOf (".", false, false) + "\" where the report holds a latency of " + juce::String (samples, 0) + " samples: " + page.sentence).toStdString());

    if (! saysNone && ! numbers.empty() && told.contains (" samples"))
    {
        if (! std::isfinite (samples) || std::abs (numbers[0].value - samples) > 0.5)
            problems.push_back (("a latency of " + numbers[0].text + " samples where the report holds " + juce::String (samples, 0) + ": " + page.sentence).toStdString());

        if (numbers.size() > 1 && (! std::isfinite (ms) || std::abs (numbers[1].value * (numbers[1].unit == "s" ? 1000.0 : 1.0) - ms) > roundingOf (numbers[1]) + 1.0e-6))
            problems.push_back (("a latency of " + numbers[1].text + " where the report holds " + juce::String (ms, 3) + " ms: " + page.sentence).toStdString());
    }

    return problems;
}

/** "Measured by the <probe>": the probe that measured what the page quotes, as its report names it. */
inline std::vector<std::string> namedProbeProblems (const ShownPage& page)
{
    if (! page.sentence.startsWith ("Measured by the "))
        return {};

    auto named = page.sentence.fromFirstOccurrenceOf ("Measured by the ", false, false).upToFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (" (", false, false);
    named = named.fromFirstOccurrenceOf ("last schedule's ", false, false).isNotEmpty() ? named.fromFirstOccurrenceOf ("last schedule's ", false, false) : named;
    const auto impulse = getMeasuredSection (page.sentenceReport, "impulse");
    const auto probe = impulse[page.chartNumber == 4 ? "latency_probe_name" : "probe_name"].toString();

    if (named != probe)
        return { ("the sentence names the " + named + " where the " + (page.chartNumber == 4 ? "latency" : "curve") + " was measured by the " + (probe.isEmpty() ? juce::String ("probe playing") : probe) + ": " + page.sentence).toStdString() };

    return {};
}

/** A page the linked pair does not draw quotes no measurement: it says what the pair reads instead. */
inline std::vector<std::string> undrawnPairPageProblems (const ShownPage& page)
{
    if (! page.pairReadings || page.chartLive || page.chartNumber == 0 || ! page.sentence.startsWith ("Measured"))
        return {};

    return { ("a measurement sentence on a chart the linked pair does not draw: " + page.sentence).toStdString() };
}

/** The drawn steps of a static curve, in input order. */
inline std::vector<std::pair<double, double>> drawnSteps (const juce::var& report)
{
    const auto section = getMeasuredSection (report, "static_curve");
    const auto inputs = readFloatArray (section["measured_input_rms_db"]);
    const auto outputs = readFloatArray (section["measured_output_rms_db"]);
    std::vector<std::pair<double, double>> steps;

    for (size_t i = 0; i < std::min (inputs.size(), outputs.size()); ++i)
        if (std::isfinite (inputs[i]) && std::isfinite (outputs[i]))
            steps.emplace_back (inputs[i], outputs[i]);

    std::sort (steps.begin(), steps.end());
    return steps;
}

/**
    The recorder's static curve: the threshold it names is where its drawn steps leave the unity
    line of its lowest ones (those 3 dB and more below it lie within 1 dB of that line; those 6 dB
    and more above it lie 0.5 dB and more below it), and a ratio it reads is the slope of its
    highest 6 dB of steps, within 0.05 dB per dB.
*/
inline std::vector<std::string> pairStaticCurveProblems (const ShownPage& page)
{
    if (! page.pairReadings || page.chartNumber != 9)
        return {};

    std::vector<std::string> problems;
    const auto steps = drawnSteps (page.sentenceReport);
    const auto threshold = numberAfter (page.sentence, " above about ");

    if (steps.size() < 2 || ! threshold.has_value())
        return problems;

    const auto gain = steps.front().second - steps.front().first;
    const auto bend = [gain] (const std::pair<double, double>& step)
    { return step.first + gain - step.second; };

    for (const auto& step : steps)
    {
        if (step.first <= threshold->value - 3.0 && std::abs (bend (step)) > 1.0)
        {
            problems.push_back (("a threshold of " + threshold->text + " where the drawn step at " + juce::String (step.first, 1) + " dB already lies " + juce::String (bend (step), 2) + " dB off the unity line: " + page.sentence).toStdString());
            break;
        }

        if (step.first >= threshold->value + 6.0 && bend (step) < 0.5)
        {
            problems.push_back (("a threshold of " + threshold->text + " where the drawn step at " + juce::String (step.first, 1) + " dB, 6 dB and more above it, still lies within " + juce::String (bend (step), 2) + " dB of the unity line: " + page.sentence).toStdString());
            break;
        }
    }

    const auto top = steps.back().first;
    std::vector<double> x, y;

    for (const auto& step : steps)
        if (step.first >= top - 6.0 && step.first >= threshold->value)
            x.push_back (step.first), y.push_back (step.second);

    const auto slope = x.size() >= 2 ? slopeOf (x, y) : std::nan ("");

    if (const auto ratio = numberAfter (page.sentence, "reads near "); ratio.has_value() && std::isfinite (slope) && std::abs (1.0 / ratio->value - slope) > 0.05)
        problems.push_back (("a ratio of " + ratio->text + " where the highest drawn steps rise " + juce::String (slope, 3) + " dB per dB: " + page.sentence).toStdString());

    if (page.sentence.contains ("holds flat") && std::isfinite (slope) && std::abs (slope) > 0.05)
        problems.push_back (("\"holds flat\" where the highest drawn steps rise " + juce::String (slope, 3) + " dB per dB: " + page.sentence).toStdString());

    return problems;
}

/** A sentence saying its family is still measuring draws no verdict from it: no tail word, no cut or boost, no flat or limiting. */
inline std::vector<std::string> measuringVerdictProblems (const ShownPage& page)
{
    if (! page.sentence.startsWith ("Measuring"))
        return {};

    for (const auto* verdict : { "compact", "rings", "resonat", "main cut", "main boost", "is flat", "holds flat", "limiting" })
        if (page.sentence.contains (verdict))
            return { ("a verdict (\"" + juce::String (verdict) + "\") on a family still measuring: " + page.sentence).toStdString() };

    return {};
}

/** The recorder's drawn response points (chart 1, 2 or 3): the one curve the page draws, NaN where it draws none. */
inline PairedArrays pairCurveOf (const ShownPage& page)
{
    const auto* key = page.chartNumber == 1 ? "magnitude_curve_db" : page.chartNumber == 2 ? "phase_curve_rad"
                                                                                           : "group_delay_curve_ms";
    return readPairedArrays (getMeasuredSection (page.sentenceReport, "impulse"), "curve_frequency_hz", key);
}

/**
    The recorder's response page whose drawn points all lie within 1 dB of their median gain, a
    decibel or more from 0 dB, calls it that gain (within the written rounding), never a cut or
    boost at some frequency.
*/
inline std::vector<std::string> oneGainProblems (const ShownPage& page)
{
    if (! page.pairReadings || page.chartNumber != 1 || ! page.sentence.startsWith ("Measured"))
        return {};

    const auto points = finitePairs (pairCurveOf (page));

    if (points.size() < 2)
        return {};

    auto sorted = points.y;
    std::sort (sorted.begin(), sorted.end());
    const double gain = sorted[sorted.size() / 2];

    if (std::abs (gain) < 1.0 || sorted.front() < gain - 1.0 || sorted.back() > gain + 1.0)
        return {};

    if (page.sentence.contains ("main cut") || page.sentence.contains ("main boost"))
        return { ("a cut or boost named on a response within 1 dB of one gain, " + juce::String (gain, 2) + " dB: " + page.sentence).toStdString() };

    const auto quoted = numberAfter (page.sentence, "gain of ");

    if (! quoted.has_value() || ! near (*quoted, gain))
        return { ("a response within 1 dB of one gain, " + juce::String (gain, 2) + " dB, not quoted as that gain: " + page.sentence).toStdString() };

    return {};
}

/**
    The recorder's response page quotes no depth of a cut or boost its drawn curve cannot resolve:
    one drawn narrower (where it stays beyond half its depth) than the report's "resolution_hz".
*/
inline std::vector<std::string> unresolvedDepthProblems (const ShownPage& page)
{
    const auto resolution = readFloat (getMeasuredSection (page.sentenceReport, "impulse"), "resolution_hz");

    if (! page.pairReadings || page.chartNumber != 1 || ! std::isfinite (resolution))
        return {};

    const auto curve = pairCurveOf (page);
    auto peak = std::numeric_limits<size_t>::max();

    for (size_t i = 0; i < curve.size(); ++i)
        if (curve.isFinitePair (i) && (peak == std::numeric_limits<size_t>::max() || std::abs (curve.y[i]) > std::abs (curve.y[peak])))
            peak = i;

    if (peak == std::numeric_limits<size_t>::max())
        return {};

    const auto half = 0.5 * curve.y[peak];
    const auto beyondHalf = [&] (size_t i)
    { return i < curve.size() && curve.isFinitePair (i) && (half < 0.0 ? curve.y[i] <= half : curve.y[i] >= half); };
    auto low = peak, high = peak;

    while (low > 0 && beyondHalf (low - 1))
        --low;

    while (beyondHalf (high + 1))
        ++high;

    const auto width = curve.x[high] - curve.x[low];
    const auto depth = numberAfter (page.sentence, "main cut is ").has_value() ? numberAfter (page.sentence, "main cut is ") : numberAfter (page.sentence, "main boost is ");

    if (width < resolution && depth.has_value())
        return { ("a depth, " + depth->text + ", quoted of a band drawn " + juce::String (width, 1) + " Hz wide, narrower than the " + juce::String (resolution, 1) + " Hz the curve resolves: " + page.sentence).toStdString() };

    return {};
}

/**
    A stretch the recorder's drawn response lacks between two points it draws, or above a kept
    sweep's last one (frames the analysis never read), is told: the sentence names where no reading lies, from the gap's first missing
    point to its last (within the written rounding).
*/
inline std::vector<std::string> untoldGapProblems (const ShownPage& page)
{
    if (! page.pairReadings || page.chartNumber < 1 || page.chartNumber > 3 || ! page.sentence.startsWith ("Measured"))
        return {};

    // Lost frames blank every curve of the transfer; the magnitude tells them (a phase or delay
    // the analysis withholds where the magnitude stands is no loss).
    const auto curve = readPairedArrays (getMeasuredSection (page.sentenceReport, "impulse"), "curve_frequency_hz", "magnitude_curve_db");
    std::vector<std::pair<double, double>> lacks; // first and last missing point of each stretch
    auto first = -1, last = -1;

    for (int i = 0; i < (int) curve.size(); ++i)
        if (curve.isFinitePair ((size_t) i))
            first = first < 0 ? i : first, last = i;

    if (first < 0)
        return {};

    // A whole sweep has passed under a kept curve: one that starts or stops half an octave short of either end lacks the rest.
    constexpr int wholeBandShort = 8;
    const auto kept = page.sentence.startsWith ("Measured by the last schedule's Log Sweep") || page.sentence.startsWith ("Measured by the Log Sweep (kept");

    if (kept && first >= wholeBandShort)
        lacks.emplace_back (curve.x.front(), curve.x[(size_t) first - 1]);

    for (int i = first + 1, start = -1; i <= last; ++i)
    {
        if (! curve.isFinitePair ((size_t) i))
            start = start < 0 ? i : start;
        else if (start >= 0)
            lacks.emplace_back (curve.x[(size_t) start], curve.x[(size_t) i - 1]), start = -1;
    }

    if (kept && last < (int) curve.size() - wholeBandShort)
        lacks.emplace_back (curve.x[(size_t) last + 1], curve.x.back());

    // The stretches named: "no reading from A to B and at C, where ...".
    const auto told = page.sentence.fromFirstOccurrenceOf ("no reading ", false, false).upToFirstOccurrenceOf (", where", false, false);
    juce::StringArray named;

    for (auto rest = told; rest.isNotEmpty(); rest = rest.fromFirstOccurrenceOf (" and ", false, false))
        named.add (rest.upToFirstOccurrenceOf (" and ", false, false));

    const auto names = [] (const std::optional<WrittenNumber>& written, double hz)
    { return written.has_value() && std::abs (hertzOf (*written) - hz) <= roundingOf (*written) * (written->unit == "kHz" ? 1000.0 : 1.0) + 1.0e-3 * hz; };
    std::vector<std::string> problems;

    for (const auto& [from, to] : lacks)
    {
        const auto toldOf = std::any_of (named.begin(), named.end(), [&] (const juce::String& stretch)
            {
                const auto single = stretch.startsWith ("at ");
                const auto a = numberAfter (stretch, single ? "at " : "from "), b = single ? a : numberAfter (stretch, " to ");
                return names (a, from) && names (b, to); });

        if (! toldOf)
            problems.push_back (("the drawn curve lacks " + juce::String (from, 1) + " to " + juce::String (to, 1) + " Hz, which the sentence does not tell: " + page.sentence).toStdString());
    }

    return problems;
}

/**
    The recorder's static curve, once its Level Sweep has played, tells a stretch of input levels
    it lacks: between two drawn steps more than 1.5 dB apart (bins lie 0.82 dB apart), or above
    its top step where that lies more than 2 dB short of the level the sweep ended at.
*/
inline std::vector<std::string> untoldLevelGapProblems (const ShownPage& page)
{
    const auto section = getMeasuredSection (page.sentenceReport, "static_curve");

    if (! page.pairReadings || page.chartNumber != 9 || ! readBool (section, "sweep_played") || (! page.sentence.startsWith ("Trend") && ! page.sentence.startsWith ("Measured")))
        return {};

    const auto steps = drawnSteps (page.sentenceReport);
    const auto topDb = readFloat (section, "sweep_top_input_db");

    if (steps.size() < 2)
        return {};

    std::optional<std::pair<double, double>> widest; // the last drawn level before it and the first after
    auto widestDb = 0.0;

    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i].first - steps[i - 1].first > std::max (1.5, widestDb))
            widestDb = steps[i].first - steps[i - 1].first, widest = std::pair { steps[i - 1].first, steps[i].first };

    if (std::isfinite (topDb) && steps.back().first < topDb - 2.0 && topDb - steps.back().first > widestDb)
        widest = std::pair { steps.back().first, (double) topDb + 1.0 };

    if (! widest.has_value())
        return {};

    // The named stretch lies inside the lacking one, from its first missing bin to its last.
    const auto from = numberAfter (page.sentence, "no point from "), to = numberAfter (page.sentence.fromFirstOccurrenceOf ("no point from ", false, false), " to ");

    if (! from.has_value() || ! to.has_value() || from->value <= widest->first || to->value >= widest->second || from->value - widest->first > 1.0 || widest->second - to->value > 1.5)
        return { ("the drawn static curve lacks the inputs between " + juce::String (widest->first, 1) + " and " + juce::String (widest->second, 1) + " dBFS, which the sentence does not tell: " + page.sentence).toStdString() };

    return {};
}

/** A level curve's input axis says which level it stands on: RMS for the steps' RMS inputs. */
inline std::vector<std::string> levelAxisProblems (const ShownPage& page)
{
    if (page.chartNumber != 9 || page.context == nullptr || page.view == nullptr || ! page.view->valid || ! holdsKey (getMeasuredSection (page.drawnReport, "static_curve"), "measured_input_rms_db"))
        return {};

    for (const auto& text : page.context->texts())
        if (text.box.getY() > page.view->frameBounds.getBottom() && text.text.startsWith ("Input"))
            return text.text.contains ("RMS") ? std::vector<std::string> {} : std::vector<std::string> { ("the input axis \"" + text.text + "\" does not say the RMS level its steps stand on").toStdString() };

    return { "the static curve's input axis is not named" };
}

/**
    Every verdict word or phrase the pages write, the drawn property that decides it, and the
    check that computes that property from the drawn element. The reverb pages' "later echoes"
    and damping rows are kept with their decay checks.
*/
inline const std::vector<VerdictRule>& verdictRules()
{
    static const std::vector<VerdictRule> rules {
        { "compact / rings / not compact (chart 4)", "the drawn impulse response's largest swing from 1 ms after its peak, as a share of the peak: compact within 2%; rings where it also crosses its own mean three times or more (counting swings beyond a quarter of the widest)", impulseTailVerdicts },
        { "flat / boost / cut / rise / drop / multiple bands move (charts 1, 2, 3, 5, 6)", "the drawn curve's largest |value|: flat below 0.05 dB (phase and delay: reading 0); boost or rise above 0, cut or drop below (with directionProblems); more than one run of drawn points beyond 1 dB", flatCurveVerdicts },
        { "level-reactive / track closely (chart 7)", "the drawn difference curve's largest |value| of 0.5 dB or more, and the report's mean and largest difference not \"very similar\" (extremeProblems)", levelReactionVerdicts },
        { "silent / nothing remains (chart 8)", "each bar's own level at the -120 dBFS floor; against the input, the RMS's; nothing remains only where the RMS and the peak both are", silentResidualVerdicts },
        { "limiting / no step is held down (chart 9)", "the drawn steps above the threshold rising 1 dB in 20 or less; no drawn step's output below its input by 0.05 dB", limitingVerdicts },
        { "silent after the burst (chart 10)", "the output's peak after the burst at the -120 dBFS floor", silentOutputVerdicts },
        { "a limiter's pumping and its ticks (chart 25)", "the box's depth: the drawn curve's span for 80 % of the burst's inner-on region; where the span of all its points reads otherwise, that span in the box and the sentence, with the rule said", pumpingTickProblems },
        { "pumping flat / mild / strong, pumping small (charts 14, 25)", "chart 25: the drawn curve's span inside the burst's inner-on region (within a factor 1.5 of 0.01 and 1 dB; 0.5 dB for the sentence); chart 14: the drawn gain reduction 250 ms after each transient beyond the quietest's; bars: the tallest drawn bar", pumpingVerdicts },
        { "the probe named (chart 25, summary tile)", "the chart drawing the bands' bars (band-limited tone bursts) or the noise burst's curve", probeNameVerdicts },
    };

    return rules;
}

inline std::vector<std::string> verdictProblems (const ShownPage& page, const std::vector<DrawnText>& grid)
{
    std::vector<std::string> problems;

    for (const auto& rule : verdictRules())
        for (auto& problem : rule.check (page, grid))
            problems.push_back ("verdict " + std::string (rule.words).substr (0, std::string (rule.words).find (" (")) + ": " + problem);

    return problems;
}

/**
    The EQ card's frequency: to three significant digits, as the pages write one, and the main
    boost or cut's of the impulse page (of the sweep's where the impulse reads near flat and the
    sweep does not, as for a dynamic band the quiet impulse does not wake).
*/
inline std::vector<std::string> eqCardProblems (const ShownPage& page)
{
    std::vector<std::string> problems;
    const auto* cards = page.sentenceReport["summary_cards"].getArray();

    if (cards == nullptr)
        return problems;

    for (const auto& card : *cards)
    {
        if (card["tag"].toString() != "eq_change_detected")
            continue;

        const auto detail = card["detail"].toString();
        const auto written = numberAfter (detail, "around ");

        if (! written.has_value())
        {
            problems.push_back (("the EQ card names no frequency: " + detail).toStdString());
            continue;
        }

        const auto digits = written->text.upToFirstOccurrenceOf (" ", false, false).removeCharacters ("+-.").trimCharactersAtStart ("0").length();

        if (digits > 3)
            problems.push_back (("the EQ card writes " + written->text + " to " + juce::String (digits) + " digits where the pages write three: " + detail).toStdString());

        const auto impulse = getMeasuredSection (page.sentenceReport, "impulse"), sweep = getMeasuredSection (page.sentenceReport, "sweep_magnitude_response");
        const auto impulseDb = readNumberProperty (impulse, "magnitude_peak_db", std::nanf ("")), sweepDb = readNumberProperty (sweep, "peak_gain_db", std::nanf (""));
        const auto hz = std::abs (impulseDb) < 0.75f && std::abs (sweepDb) >= 0.75f ? readNumberProperty (sweep, "peak_frequency_hz", std::nanf ("")) : readNumberProperty (impulse, "magnitude_peak_frequency_hz", std::nanf (""));

        if (std::isfinite (hz) && std::abs (hertzOf (*written) - hz) > roundingOf (*written) * (written->unit == "kHz" ? 1000.0 : 1.0))
            problems.push_back (("the EQ card names " + written->text + " where the main boost or cut lies at " + juce::String (hz, 1) + " Hz: " + detail).toStdString());
    }

    return problems;
}

/** Everything a drawn page says that its chart or its report contradicts. */
inline std::vector<std::string> meaningProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    // The summary page: its tiles' words.
    if (page.chartNumber == 0)
    {
        auto summary = probeNameVerdicts (page, {});
        const auto card = eqCardProblems (page);
        summary.insert (summary.end(), card.begin(), card.end());
        return summary;
    }

    const auto append = [&problems] (const std::vector<std::string>& more)
    { problems.insert (problems.end(), more.begin(), more.end()); };

    const auto grid = textsInsideGrid (page);
    append (numberProblemsOf ("the sentence", page.sentence, pageValues (page.sentenceReport, page.chartNumber), page.chartNumber, page.pairReadings && page.sentence.startsWith ("Measuring")));

    const auto drawnValuesOfReport = pageValues (page.drawnReport, page.chartNumber);

    // A box's swing is held to the drawn curve instead.
    const auto swings = rowValues (grid, "Visible swing");

    for (const auto& text : grid)
        if (std::none_of (swings.begin(), swings.end(), [&text] (const DrawnText& swing)
                { return swing.box == text.box; }))
            append (numberProblemsOf ("the chart", text.text, drawnValuesOfReport, page.chartNumber));

    append (swingProblems (page, grid));

    append (statisticProblems (page));
    append (colourProblems (page));
    append (directionProblems (page));
    append (steadyProblems (page, grid));
    append (decayProblems (page));
    append (agreementProblems (page, grid));
    append (legendNameProblems (page));
    append (undrawnSavedProblems (page));
    append (badgeProblems (page));
    append (crossingProblems (page));
    append (extremeProblems (page));
    append (crossingFigureProblems (page));
    append (hottestStepProblems (page));
    append (silentFigureProblems (page, grid));
    append (steadyFigureProblems (page, grid));
    append (envelopeDecayProblems (page));
    append (flatImpulseProblems (page));
    append (unmeasuredBandProblems (page));
    append (pairingProblems (page));
    append (namedQuantityProblems (page));
    append (tailTimeProblems (page));
    append (legendSwatchProblems (page));
    append (residualBarProblems (page));
    append (drawnOutputProblems (page));
    append (pointFigureProblems (page));
    append (ownQuantityProblems (page));
    append (reachProblems (page));
    append (latencyProblems (page));
    append (namedProbeProblems (page));
    append (undrawnPairPageProblems (page));
    append (pairStaticCurveProblems (page));
    append (measuringVerdictProblems (page));
    append (oneGainProblems (page));
    append (unresolvedDepthProblems (page));
    append (untoldGapProblems (page));
    append (untoldLevelGapProblems (page));
    append (levelAxisProblems (page));
    append (verdictProblems (page, grid));
    return problems;
}
} // namespace dashboard_test

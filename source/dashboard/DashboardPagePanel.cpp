// Everything on the dashboard that is not a chart: the header, the page panel with its caption
// pill, the summary page's chapter tiles, the pending-page notice and the explanation cards.
#include "dashboard/TraceReportDashboard.h"

#include "dashboard/DashboardLayout.h"
#include "dashboard/DashboardTexts.h"
#include "dashboard/LinkedRoleView.h"
#include "drawing/ChartDrawing.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "report/TraceCatalogue.h"

#include <cmath>

namespace
{
const juce::Colour progressTrackFill { 15, 31, 40 };

juce::Colour traceAccent (int traceKind)
{
    return traceKind == traceFocusEq || traceKind == traceFocusDynamicEq ? accentCyan : accentAmber;
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification, bool ellipsis)
{
    g.drawText (text, textBoxFor (box), justification, ellipsis);
}

void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification, int maximumLines)
{
    g.drawFittedText (text, textBoxFor (box), justification, maximumLines);
}

/** The whole-pixel height `drawFitted` takes for `text` across the width of `box` (rounded as the drawing rounds it). */
float fittedHeight (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, int maximumLines)
{
    return std::ceil (fittedTextHeight (font, text, (float) textBoxFor (box).getWidth(), maximumLines)) + 1.0f;
}

/**
    The clauses of `line` (parted by `separator`) from its start that fit `width` in `font`, ended
    with a full stop when any were left out; a first clause too long alone is shortened the same
    way at its commas.
*/
juce::String wholeClausesThatFit (const juce::String& line, const juce::Font& font, float width, juce::juce_wchar separator = ';')
{
    if (font.getStringWidthFloat (line) <= width)
        return line;

    const auto clauses = juce::StringArray::fromTokens (line, juce::String::charToString (separator), {});
    auto kept = clauses[0].trim();

    for (int i = 1; i < clauses.size(); ++i)
    {
        const auto longer = kept + juce::String::charToString (separator) + " " + clauses[i].trim();

        if (font.getStringWidthFloat (longer + ".") > width)
            break;

        kept = longer;
    }

    if (separator == ';' && font.getStringWidthFloat (kept + ".") > width)
        kept = wholeClausesThatFit (kept, font, width, ',').trimCharactersAtEnd (".");

    // Still too long: the clause without its last qualifying phrases ("... at its slope from ...").
    for (auto end = kept.length(); separator == ';' && font.getStringWidthFloat (kept + ".") > width && end > 0;)
    {
        end = -1;

        for (const auto* phrase : { " at ", " from ", " over ", " across ", " with ", " for " })
            end = juce::jmax (end, kept.lastIndexOf (phrase));

        if (end <= 0)
            break;

        kept = kept.substring (0, end);
    }

    return kept.endsWithChar ('.') ? kept : kept + ".";
}

void fillAndOutline (juce::Graphics& g, juce::Rectangle<float> box, float corner, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (box, corner);
    g.setColour (outline);
    g.drawRoundedRectangle (box, corner, 1.0f);
}

/** Takes `wanted` px (at most what is left) off the top of a column. */
struct ColumnCursor
{
    float top, left;

    float take (float wanted)
    {
        const auto taken = juce::jmin (left, wanted);
        top += taken;
        left -= taken;
        return taken;
    }
};
} // namespace

void TraceReportDashboard::paintDashboardHeader (juce::Graphics& g, juce::Rectangle<float> area)
{
    paintPanelCard (g, area, {}, traceAccent (snapshot.traceFocus));

    // Without a target a linked role names itself, its partner and its schedule where the target would stand.
    const auto linked = linkedRoleHeader (snapshot);
    const auto showsRole = targetName.isEmpty() && linked.role.isNotEmpty();
    const auto name = showsRole ? linked.role : targetName;
    const auto maker = showsRole ? linked.state : targetMaker;

    // The text has the room up to the button row; a maker that does not fit beside the name gets a line of its own.
    const auto box = headerTextBox (area.getWidth(), area.getHeight()).translated (area.getX(), area.getY());
    const auto text = dashboardHeaderText (name, maker);
    const auto oneLine = fontToFit (text, box.getWidth(), "Bold", 18.0f, 13.0f);

    if (name.isEmpty() || maker.isEmpty() || oneLine.getStringWidthFloat (text) <= box.getWidth() || box.getHeight() < 28.0f)
    {
        g.setColour (textPrimary);
        g.setFont (oneLine);
        drawText (g, text, box, juce::Justification::centredLeft, true);
    }
    else
    {
        auto lines = box;
        const auto nameLine = lines.removeFromTop (box.getHeight() * 0.56f);
        g.setColour (textPrimary);
        g.setFont (fontToFit (name, box.getWidth(), "Bold", 16.0f, 12.5f));
        drawText (g, name, nameLine, juce::Justification::bottomLeft, true);
        g.setColour (textSecondary);
        g.setFont (makeStyledFont (12.0f, "Medium"));
        drawText (g, maker, lines, juce::Justification::centredLeft, true);
    }

    // A running trace's progress, or a linked pair's schedule while it plays.
    const auto traceShown = snapshot.traceRunning && snapshot.traceProgress < 0.999f;
    const auto scheduleShown = showsRole && snapshot.partnerValid && ! snapshot.sequenceStarted && ! snapshot.scheduleWaiting;

    if (! traceShown && ! scheduleShown)
        return;

    const auto progress = traceShown ? snapshot.traceProgress : snapshot.sequenceProgress;
    const auto track = headerProgressTrack (area);
    g.setColour (progressTrackFill);
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (traceAccent (snapshot.traceFocus).withAlpha (0.92f));
    g.fillRoundedRectangle (track.withWidth (juce::jlimit (0.0f, 1.0f, progress) * track.getWidth()), 2.0f);
}

void TraceReportDashboard::paintReportPagePanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    paintPanelCard (g, area, {}, traceAccent (snapshot.traceFocus));

    const auto page = getCurrentPage();
    const auto layout = pagePanelLayout (area);

    // A long title beside the comparison buttons of a narrow page is set smaller, never cut.
    g.setColour (textPrimary);
    g.setFont (fontToFit (page.title, layout.title.getWidth() - 2.0f, "Bold", 15.0f, 10.0f));
    drawText (g, page.title, layout.title, juce::Justification::centredLeft, true);

    g.setColour (textSecondary);
    const auto statusFont = makeStyledFont (11.0f, "Medium");
    g.setFont (statusFont);
    drawText (g, fittedPageStatusLine (page, statusFont, layout.statusLine.getWidth() - 2.0f), layout.statusLine, juce::Justification::centredLeft, true);

    paintReportPageChart (g, layout.chart, page);
    paintPageCaptionPill (g, layout.pill, getPageCaptionText (page));
    paintZoomChip (g);
}

juce::String TraceReportDashboard::fittedPageStatusLine (const ReportPage& page, const juce::Font& font, float width) const
{
    const auto note = statusLineNote();
    const auto lineWith = [&] (const juce::String& subtitle)
    { return pageStatusLine (pageIndex, (int) buildReportPages().size(), subtitle, snapshot) + note; };

    // The note tells what the host hears now: it keeps its words, and so does the trace's state;
    // the page's subtitle gives way, whole (the page's title still names the page).
    const auto line = lineWith (page.subtitle);

    if (font.getStringWidthFloat (line) <= width)
        return line;

    return lineWith ({});
}

void TraceReportDashboard::paintPageCaptionPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    fillAndOutline (g, area, 6.0f, panelFill.brighter (0.07f), panelOutline.withAlpha (0.58f));

    // Every line of the caption shows: a narrow pill takes the text a little smaller rather than cut.
    const juce::Rectangle<float> box { area.getX() + 10.0f, area.getY() + 6.0f, juce::jmax (area.getWidth() - 20.0f, 0.0f), juce::jmax (area.getHeight() - 12.0f, 0.0f) };
    constexpr int anyLines = 32;
    auto font = makeStyledFont (11.0f, "Medium");

    for (auto height = 10.5f; height >= 8.5f && fittedHeight (font, text, box, anyLines) > box.getHeight(); height -= 0.5f)
        font = makeStyledFont (height, "Medium");

    g.setColour (textSecondary);
    g.setFont (font);
    drawFitted (g, text, box, juce::Justification::centredLeft, juce::jmax (1, (int) (box.getHeight() / font.getHeight())));
}

void TraceReportDashboard::paintChapterSummaryChart (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto pages = buildReportPages();
    const auto count = (int) pages.size();
    const auto row = summaryTileRowHeight (area.getHeight(), count);
    const auto compact = row < 32.0f;
    summaryTiles = summaryTileRows (area, count);

    for (const auto& tile : summaryTiles)
    {
        const auto selected = tile.pageIndex == pageIndex;
        const auto colour = selected ? accentGreen : accentCyan;
        const auto& page = pages[(size_t) tile.pageIndex];
        const auto parts = summaryTileParts (tile.bounds, row);

        fillAndOutline (g, tile.bounds, 6.0f, panelFill.brighter (selected ? 0.18f : 0.04f), colour.withAlpha (selected ? 0.72f : 0.42f));
        fillAndOutline (g, parts.badge, 5.0f, colour.withAlpha (0.14f), colour.withAlpha (0.72f));

        g.setColour (textPrimary);
        g.setFont (makeStyledFont (compact ? 9.0f : 9.8f, "Bold"));
        drawText (g, juce::String (tile.pageIndex) + "/" + juce::String (juce::jmax (count - 1, 1)), parts.badge, juce::Justification::centred, true);

        g.setFont (makeStyledFont (compact ? 10.8f : 11.5f, "Bold"));
        drawText (g, page.title, parts.title, juce::Justification::centredLeft, true);

        g.setColour (textSecondary);
        // The chapters of the current trace, whatever a chart page would draw: the clauses that
        // fit whole, set smaller where even the first does not.
        const auto stimulusWidth = parts.stimulus.getWidth() - 2.0f;
        const auto stimulus = wholeClausesThatFit (summaryTileStimulusLine (page, buildPageTrendText (page, false)), makeStyledFont (compact ? 8.8f : 9.5f, "Medium"), stimulusWidth);
        g.setFont (fontToFit (stimulus, stimulusWidth, "Medium", compact ? 8.8f : 9.5f, 7.5f));
        drawText (g, stimulus, parts.stimulus, juce::Justification::centredLeft, true);
    }
}

void TraceReportDashboard::paintChapterPendingPage (juce::Graphics& g, juce::Rectangle<float> area, const ReportPage& page)
{
    const auto plot = reportPlotArea (area);
    paintChartGrid (g, plot);

    g.setColour (textPrimary);
    g.setFont (makeStyledFont (15.0f, "Bold"));
    const auto linkedRole = linkedRoleHeader (snapshot).role.isNotEmpty() && targetName.isEmpty();
    drawFitted (g, linkedRole ? linkedRolePendingText (page, snapshot) : pendingPageText (page, snapshot), { plot.getX() + 22.0f, plot.getY() + 22.0f, juce::jmax (plot.getWidth() - 44.0f, 0.0f), juce::jmax (plot.getHeight() - 44.0f, 0.0f) }, juce::Justification::centred, 6);
}

void TraceReportDashboard::paintExplanationCards (juce::Graphics& g, juce::Rectangle<float> area)
{
    paintPanelCard (g, area, {}, traceAccent (snapshot.traceFocus));

    const auto x = area.getX() + 12.0f;
    const auto width = juce::jmax (area.getWidth() - 24.0f, 0.0f);
    const auto textX = area.getX() + 22.0f;
    const auto textWidth = juce::jmax (width - 20.0f, 0.0f);
    ColumnCursor column { area.getY() + 12.0f, juce::jmax (area.getHeight() - 24.0f, 0.0f) };

    g.setColour (textPrimary);
    g.setFont (makeStyledFont (15.0f, "Bold"));
    const auto headingTop = column.top;
    drawText (g, pageIndex != 0 ? "Page Interpretation" : "Chapter Summary", { x, headingTop, width, column.take (24.0f) }, juce::Justification::centredLeft, false);

    column.take (8.0f);
    const auto page = getCurrentPage();
    const auto caption = getPageCaptionText (page);
    const auto captionFont = makeStyledFont (11.0f, "Medium");

    // The box holds its caption whole: its two paragraphs wrap past four lines in a narrow column.
    const auto boxTop = column.top;
    const auto boxHeight = column.take (juce::jmax (104.0f, 32.0f + fittedHeight (captionFont, caption, { textX, boxTop, textWidth, 1.0f }, 4)));
    column.take (8.0f);

    const auto boxInner = juce::jmax (boxHeight - 14.0f, 0.0f);
    const auto boxTitleHeight = juce::jmin (boxInner, 18.0f);
    fillAndOutline (g, { x, boxTop, width, boxHeight }, 8.0f, panelFill.brighter (0.07f), accentGreen.withAlpha (0.68f));
    g.setColour (textPrimary);
    g.setFont (fontToFit (page.title, textWidth - 2.0f, "Bold", 12.0f, 9.0f));
    drawText (g, page.title, { textX, boxTop + 7.0f, textWidth, boxTitleHeight }, juce::Justification::centredLeft, true);
    g.setColour (textSecondary);
    g.setFont (captionFont);
    drawFitted (g, caption, { textX, boxTop + 7.0f + boxTitleHeight, textWidth, boxInner - boxTitleHeight }, juce::Justification::topLeft, 4);

    const auto* cards = snapshot.summaryCards.getArray();

    if (cards == nullptr || cards->isEmpty())
    {
        // The notice keeps the lines it takes, so the provenance starts below it.
        const juce::String notice ("Run a trace to generate explanation cards.");
        const auto font = makeStyledFont (12.0f, "Medium");
        const auto noticeTop = column.top;
        const auto noticeHeight = column.take (fittedHeight (font, notice, { x, noticeTop, width, 1.0f }, 3));
        column.take (8.0f);

        g.setFont (font);
        drawFitted (g, notice, { x, noticeTop, width, noticeHeight }, juce::Justification::topLeft, 3);
    }
    else
    {
        for (const auto& card : *cards)
        {
            if (column.left <= 54.0f)
                break;

            if (! card.isObject())
                continue;

            const auto cardTop = column.top;
            const auto cardHeight = column.take (74.0f);
            column.take (8.0f);

            const auto inner = juce::jmax (cardHeight - 14.0f, 0.0f);
            const auto titleHeight = juce::jmin (inner, 18.0f);
            fillAndOutline (g, { x, cardTop, width, cardHeight }, 8.0f, panelFill, panelOutline.withAlpha (0.62f));
            g.setColour (textPrimary);
            g.setFont (makeStyledFont (12.0f, "Bold"));
            drawText (g, card["title"].toString(), { textX, cardTop + 7.0f, textWidth, titleHeight }, juce::Justification::centredLeft, true);
            g.setColour (textSecondary);
            g.setFont (makeStyledFont (11.0f, "Medium"));
            drawFitted (g, card["detail"].toString(), { textX, cardTop + 7.0f + titleHeight, textWidth, inner - titleHeight }, juce::Justification::topLeft, 3);
        }
    }

    if (column.left > 112.0f)
        paintMetricProvenance (g, { x, column.top, width, column.left });
}

void TraceReportDashboard::paintMetricProvenance (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto font = makeStyledFont (11.0f, "Medium");
    auto lines = juce::StringArray::fromLines (metricProvenanceText (snapshot));
    lines.removeEmptyStrings();

    // Whole lines only: what a short column cannot hold ends in an ellipsis instead of running off the card.
    const auto fits = [&] (const juce::StringArray& shown)
    { return fittedHeight (font, shown.joinIntoString ("\n"), area, 8) <= area.getHeight(); };

    if (! fits (lines))
    {
        const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
        lines.add (ellipsis);

        while (lines.size() > 1 && ! fits (lines))
            lines.remove (lines.size() - 2);
    }

    g.setColour (textSecondary);
    g.setFont (font);
    drawFitted (g, lines.joinIntoString ("\n"), area, juce::Justification::topLeft, 8);
}

// The panels that stand in for the wheel and the map when the focused state reads as dynamics or reverb.
#include "library/view/DiagnosticLibraryComponent.h"

#include "drawing/ChartDrawing.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "library/DiagnosisNumbers.h"
#include "library/DiagnosticLibrary.h"
#include "library/LibraryChartGeometry.h"
#include "library/LibrarySetups.h"
#include "library/LibraryTextNumbers.h"
#include "library/MeasuredFigures.h"
#include "library/StateColours.h"
#include "library/view/FocusedStateTexts.h"
#include "library/view/LibraryPainting.h"

#include <algorithm>
#include <cmath>

namespace
{
// Separator placed between the parts of the focused view's first header line; the same spacing
// sits on each side.
const juce::String focusedViewBullet = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");

/** The frame both views share: panel, title line and the body below it. */
struct ViewFrame
{
    // The panel inset by 14 on each side, with the width clamped at zero so a panel narrower than
    // 28 gives an empty frame rather than a negative one.
    float left, width; // inner
    // The body starts under the title line and gets whatever the title leaves of the inset height.
    float bodyTop, bodyHeight;
};

/** A panel's title: the fullest of `titles` (fullest first) that fits the panel. */
ViewFrame paintViewFrame (juce::Graphics& g, juce::Rectangle<float> panel, const juce::StringArray& titles)
{
    // The panel is painted first so that the title and everything the callers draw in the body
    // land on top of it.
    paintLibraryPanel (g, panel);

    const auto left = panel.getX() + 14.0f;
    const auto width = juce::jmax (0.0f, panel.getWidth() - 28.0f);
    const auto top = panel.getY() + 12.0f;
    const auto height = juce::jmax (0.0f, panel.getHeight() - 24.0f);
    // The title takes at most 16 and never more than the inset height, so the body height stays at
    // zero or above. For example, a panel 30 high leaves 6, the title takes all 6 and the body is
    // 0 high.
    const auto titleHeight = juce::jmin (height, 16.0f);

    g.setColour (textSecondary);
    paintFittingLine (g, titles, makeStyledFont (11.0f, "SemiBold"), { left, top, width, titleHeight });
    return { left, width, top + titleHeight, height - titleHeight };
}

/** The comparison states of the focused state's setup. */
struct SetupComparisons
{
    // Each of these three may be null when the library holds no such state, so every use checks
    // for null first. One of them may also be the focused state itself.
    const LibraryStateEntry* freshLoad;
    const LibraryStateEntry* current;
    const LibraryStateEntry* bookmark;
};

// Reads the library on every call and picks the latest fresh load, the latest other state and the
// latest bookmark that share the focused state's target, manufacturer and context label.
SetupComparisons comparisonsOf (const LibraryStateEntry& focused)
{
    const auto library = getLibraryEntries();
    const auto& f = focused;
    return { findLatestFreshLoad (library, f.target, f.manufacturer, f.contextLabel),
        findLatestOtherState (library, f.target, f.manufacturer, f.contextLabel),
        findLatestBookmark (library, f.target, f.manufacturer, f.contextLabel) };
}

void paintExplanation (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    // The gap is capped at the area's height, so trimming it off a short area leaves an empty
    // rectangle instead of a negative height.
    const auto gap = juce::jmin (area.getHeight(), 10.0f);
    paintLibraryTextBlock (g, area.withTrimmedTop (gap), text, textSecondary, 12.0f, "Medium", juce::Justification::topLeft);
}

/** Vertical and horizontal grid lines at 0, 25, 50, 75 and 100 % of the chart. */
void paintQuarterGrid (juce::Graphics& g, juce::Rectangle<float> chart)
{
    g.setColour (gridLine);

    for (const auto f : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        // Positions are rounded to whole pixels so the lines stay crisp. For example, a chart at x
        // 100 and 200 wide gets vertical lines at 100, 150, 200, 250 and 300.
        g.drawVerticalLine ((int) std::lround (chart.getX() + f * chart.getWidth()), chart.getY(), chart.getBottom());
        g.drawHorizontalLine ((int) std::lround (chart.getY() + f * chart.getHeight()), chart.getX(), chart.getRight());
    }
}

void strokeCurve (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness, bool fill, float fillAlpha)
{
    // The fill goes down before the stroke, so the outline stays visible over it. The stroke alpha
    // is fixed at 0.92 whatever fillAlpha is.
    if (fill)
    {
        g.setColour (colour.withAlpha (fillAlpha));
        g.fillPath (path);
    }

    strokeLibraryPath (g, path, colour.withAlpha (0.92f), thickness);
}

/** The comparisons (skipping a missing one and the focused state itself), then the focused state filled. */
template <typename BuildPath>
void strokeComparisonCurves (juce::Graphics& g, const LibraryStateEntry& focused, const SetupComparisons& setup, float fillAlpha, BuildPath&& build)
{
    // Fresh load, current and bookmark, in that draw order and growing slightly thicker, so the
    // bookmark lies above the other two where curves cross.
    const struct
    {
        const LibraryStateEntry* entry;
        juce::Colour colour;
        float thickness;
    } comparisons[] { { setup.freshLoad, accentGreen, 1.2f }, { setup.current, accentCyan, 1.35f }, { setup.bookmark, accentAmber, 1.45f } };

    // Skips a missing comparison and any comparison that is the focused state itself, so the
    // focused curve is not also drawn in a comparison colour.
    for (const auto& c : comparisons)
        if (c.entry != nullptr && c.entry->key != focused.key)
            strokeCurve (g, build (*c.entry), c.colour, c.thickness, false, fillAlpha);

    // Drawn last, thickest and as the only filled curve, so the focused state sits above every
    // comparison.
    strokeCurve (g, build (focused), juce::Colour (stateDisplayColour (focused.colour)), 1.8f, true, fillAlpha);
}

void paintDynamicsChart (juce::Graphics& g, juce::Rectangle<float> chart, const LibraryStateEntry& focused, const SetupComparisons& setup)
{
    paintChartFrame (g, chart);
    g.setColour (gridLine);

    for (const auto level : { -72.0f, -54.0f, -36.0f, -18.0f, 0.0f })
    {
        // Both axes cover 78 dB, from -72 to +6. For example, -36 lands at 36/78 ≈ 0.46, and 0 dB
        // at 72/78 ≈ 0.92, which leaves the top and right edges for +6.
        const auto f = juce::jlimit (0.0f, 1.0f, (level + 72.0f) / 78.0f);
        g.drawVerticalLine ((int) std::lround (chart.getX() + f * chart.getWidth()), chart.getY(), chart.getBottom());
        // Measured up from the bottom, so higher levels sit higher on the chart.
        g.drawHorizontalLine ((int) std::lround (chart.getBottom() - f * chart.getHeight()), chart.getX(), chart.getRight());
    }

    g.setColour (textSecondary.withAlpha (0.85f));
    // Because both axes share one mapping, this diagonal is where the two axes read the same
    // level.
    g.drawLine ({ chart.getBottomLeft(), chart.getTopRight() }, 1.4f);

    const auto knee = diagnosisNumbers::finiteReading (focused.kneeWidthEstimateDb);

    // A knee of 0.2 dB or less gets no band.
    if (knee > 0.2f)
    {
        const auto threshold = juce::jlimit (-72.0f, 6.0f, diagnosisNumbers::finiteReading (focused.thresholdEstimateDb));
        // The threshold is clamped to the chart's -72 to +6 range, and half the knee to 24, so the
        // band is at most 48 dB wide. For example, a threshold of -20 with a knee of 10 shades -25
        // to -15.
        const auto half = juce::jlimit (0.0f, 24.0f, 0.5f * knee);
        const auto x0 = compressorChartX (threshold - half, chart);
        const auto x1 = compressorChartX (threshold + half, chart);
        g.setColour (juce::Colour (stateDisplayColour (focused.colour)).withAlpha (0.1f));
        g.fillRoundedRectangle ({ x0, chart.getY(), x1 - x0, chart.getHeight() }, 6.0f);
    }

    // The chart is captured by value, so every curve, comparison or focused, is built against the
    // same rectangle.
    strokeComparisonCurves (g, focused, setup, 0.12f, [chart] (const LibraryStateEntry& e)
        { return buildCompressorCurvePath (e, chart); });
}

void paintTailMarker (juce::Graphics& g, juce::Rectangle<float> chart, float spanMs, float timeMs, juce::Colour colour, const juce::String& label)
{
    // A time at or below zero, or past the shared span, draws no marker, which keeps every marker
    // inside the chart.
    if (timeMs <= 0.0f || timeMs > spanMs)
        return;

    const auto x = reverbChartX (timeMs, chart, spanMs);
    g.setColour (colour.withAlpha (0.75f));
    g.drawVerticalLine ((int) std::lround (x), chart.getY(), chart.getBottom());

    g.setColour (colour);
    g.setFont (makeStyledFont (10.0f, "SemiBold"));
    // The label is 48 wide and centred on the line, starting 4 below the chart's top.
    g.drawText (label, truncatedBox (x - 24.0f, chart.getY() + 4.0f, 48.0f, 12.0f), juce::Justification::centred, true);
}

void paintKeyValueRow (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& key, const juce::String& value, juce::Colour colour)
{
    // An empty row draws nothing, which is how rows squeezed to zero height by the caller
    // disappear.
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    const auto keyFont = makeStyledFont (11.0f, "SemiBold");
    const auto keyText = measureTextWidth (keyFont, key) + 10.0f;
    // A short key still gets 32. A wider key is held to 42% of the row and to 74. For example, in
    // a row 150 wide, a key measuring 60 (70 with padding) gets min(63, 74, 70) = 63.
    const auto keyColumn = keyText < 32.0f ? 32.0f : juce::jmin (0.42f * bounds.getWidth(), 74.0f, keyText);
    auto rest = bounds;
    const auto keyBox = rest.removeFromLeft (keyColumn);
    rest.removeFromLeft (juce::jmin (rest.getWidth(), 6.0f));

    g.setColour (textSecondary);
    g.setFont (keyFont);
    g.drawText (key, textBoxFor (keyBox), juce::Justification::centredLeft, true);

    auto valueHeight = 12.5f;

    // The value font shrinks in steps of 0.5, from 12.5 down to 10, until the value fits. Past
    // that, drawText's ellipsis flag cuts it short.
    while (measureTextWidth (makeStyledFont (valueHeight, "Bold"), value) > rest.getWidth() && valueHeight > 10.0f)
        valueHeight -= 0.5f;

    g.setColour (colour);
    g.setFont (makeStyledFont (valueHeight, "Bold"));
    g.drawText (value, textBoxFor (rest), juce::Justification::centredLeft, true);
}

void paintReverbChart (juce::Graphics& g, juce::Rectangle<float> chart, const LibraryStateEntry& focused, const SetupComparisons& setup)
{
    paintChartFrame (g, chart);
    paintQuarterGrid (g, chart);

    // One span is taken across the focused state and all three comparisons, so every curve and
    // marker shares the same time axis.
    const auto span = reverbTailSpanMs ({ &focused, setup.freshLoad, setup.current, setup.bookmark });
    strokeComparisonCurves (g, focused, setup, 0.08f, [chart, span] (const LibraryStateEntry& e)
        { return buildReverbTailPath (e, chart, span); });

    using diagnosisNumbers::finiteReading;
    // The markers are drawn after the curves so they stay visible on top of the fills.
    paintTailMarker (g, chart, span, finiteReading (focused.reverbPreDelayMs), accentCyan, "Pre");
    paintTailMarker (g, chart, span, finiteReading (focused.reverbDecay20Ms), accentAmber, "-20");
    paintTailMarker (g, chart, span, finiteReading (focused.reverbDecay60Ms), accentRed, "-60");
}
} // namespace

//==============================================================================
void DiagnosticLibraryComponent::paintFocusedStateView (juce::Graphics& g, juce::Rectangle<float> panel, const LibraryStateEntry& focused, int displayProfile)
{
    const auto name = profileShortName (displayProfile);
    const auto frame = paintViewFrame (g, panel, { name + " Focus" });
    const auto setup = comparisonsOf (focused);
    const auto isReverb = displayProfile == displayProfileReverb;

    // Legend at most 26 at the bottom and header at most 30 at the top, with the header's lower 12
    // given to the second line. The middle takes what is left. For example, a body 200 high gives
    // 26, 30 and a middle of 144. Each piece stays at zero or above.
    const auto legendHeight = juce::jmin (frame.bodyHeight, 26.0f);
    const auto headerHeight = juce::jmin (frame.bodyHeight - legendHeight, 30.0f);
    const auto secondLine = juce::jmin (headerHeight, 12.0f);
    const auto middleTop = frame.bodyTop + headerHeight;
    const auto middleHeight = frame.bodyHeight - legendHeight - headerHeight;

    // A narrow panel leaves out what the list and the state panel say already, then the second sentence.
    const juce::StringArray firstLines { focused.label + focusedViewBullet + name + " primary read" + focusedViewBullet + focused.contextLabel, focused.label + focusedViewBullet + focused.contextLabel, focused.label, focused.stateLabel };
    g.setColour (textSecondary);
    paintFittingLine (g, firstLines, makeStyledFont (10.5f, "SemiBold"), { frame.left, frame.bodyTop, frame.width, headerHeight - secondLine });

    // Decides between the charts and the explanation text for the rest of the panel.
    const auto usable = hasUsableMetrics (focused, displayProfile);
    const auto guidance = isReverb ? juce::String ("Use onset, tail slope, and late-field shape to compare reverbs.") : juce::String ("Use the curve and knee zone to compare control feel.");
    // When usable, the longer sentence is tried first and the bare guidance is used where it does
    // not fit.
    const auto secondLines = ! usable ? juce::StringArray { "Dedicated " + name.toLowerCase() + " read pending" }
                                      : juce::StringArray { guidance + " The spider chart is intentionally suppressed here.", guidance };
    paintFittingLine (g, secondLines, makeStyledFont (9.5f, "Medium"), { frame.left, middleTop - secondLine, frame.width, secondLine });

    const juce::Rectangle<float> middle { frame.left, middleTop, frame.width, middleHeight };

    if (! usable)
    {
        paintExplanation (g, middle, isReverb ? "This target reads more like a reverb, but Brivolan does not have usable tail metrics for this saved state yet. Run a dedicated tail capture before comparing onset, decay, density, or late field." : "This target reads more like a dynamics processor, but Brivolan does not have a reliable control curve for this saved state yet. Run a stronger level-dependent scan before comparing threshold, knee, or clamping feel.");
        // Returning here also skips the metric line and the legend.
        return;
    }

    // The bottom block, at most 44, holds the metric line. The chart gets the rest less a 4 gap.
    const auto blockHeight = juce::jmin (middleHeight, 44.0f);
    const auto chartHeight = juce::jmax (0.0f, middleHeight - blockHeight - 4.0f);
    const auto blockTop = middleTop + middleHeight - blockHeight;
    const auto lineGap = juce::jmin (blockHeight, 2.0f);
    const juce::Rectangle<float> metricLine { frame.left, blockTop + lineGap, frame.width, blockHeight - lineGap };

    if (isReverb)
    {
        // The chart takes 64% of the width, inset by 6 on each side, and the value rows fill the
        // column to its right.
        const auto chartWidth = 0.64f * frame.width;
        paintReverbChart (g, { frame.left + 6.0f, middleTop + 2.0f, juce::jmax (0.0f, chartWidth - 12.0f), chartHeight }, focused, setup);

        const auto columnGap = juce::jmin (frame.width - chartWidth, 8.0f);
        const auto columnLeft = frame.left + chartWidth + columnGap;
        const auto columnWidth = frame.width - chartWidth - columnGap;
        auto rest = middleHeight - blockHeight;
        auto rowTop = middleTop;
        auto first = true;

        // Rows stack down at up to 22 each with a 4 gap between them, both taken from what
        // remains. Once space runs out, later rows get zero height and draw nothing. For example,
        // 100 of space gives four rows, the last ending at exactly 100.
        for (const auto& row : reverbValueRows (focused))
        {
            if (! first)
            {
                const auto gap = juce::jmin (rest, 4.0f);
                rowTop += gap;
                rest -= gap;
            }

            const auto rowHeight = juce::jmin (rest, 22.0f);
            paintKeyValueRow (g, { columnLeft, rowTop, columnWidth, rowHeight }, row.key, row.value, row.colour);
            rowTop += rowHeight;
            rest -= rowHeight;
            first = false;
        }
    }
    else
    {
        // Without the value column, the dynamics chart spans the full width, inset by 8 on each
        // side.
        paintDynamicsChart (g, { frame.left + 8.0f, middleTop + 2.0f, juce::jmax (0.0f, frame.width - 16.0f), chartHeight }, focused, setup);
    }

    g.setColour (textSecondary);
    g.setFont (makeStyledFont (11.0f, "SemiBold"));
    g.drawText (isReverb ? reverbMetricLine (focused) : dynamicsMetricLine (focused), textBoxFor (metricLine), juce::Justification::topLeft, true);

    // The legend's focused swatch uses the focused state's own colour, matching its filled curve.
    paintComparisonLegend (g, { frame.left, frame.bodyTop + frame.bodyHeight - legendHeight, frame.width, legendHeight }, juce::Colour (stateDisplayColour (focused.colour)));
}

void DiagnosticLibraryComponent::paintStateHistoryView (juce::Graphics& g, juce::Rectangle<float> panel, const LibraryEntryList& entries, const LibraryStateEntry& focused, int displayProfile)
{
    // A saved trace that measured neither of the map's figures has no place on it (a limiter holds no ratio):
    // its default values would put it in a corner as if measured.
    auto list = filterEntriesByProfile (entries, displayProfile);
    list.erase (std::remove_if (list.begin(), list.end(), [displayProfile] (const LibraryStateEntry* e)
                    {
                        // An entry with no figure list at all is kept. Only a list naming none of
                        // the profile's figures drops the entry.
                        if (e->measuredFigures.isEmpty())
                            return false;

                        return displayProfile == displayProfileReverb ? ! holdsAnyFigure (*e, { "reverbPreDelayMs", "reverbDecay20Ms", "reverbDecay60Ms" })
                                                                      : ! holdsAnyFigure (*e, { "thresholdEstimateDb", "estimatedRatio" }); }),
        list.end());
    // The marker hit areas are cleared before any early return, so an explanation or empty view
    // leaves no stale clickable markers.
    stateMarkerAreas.clear();

    const auto name = profileShortName (displayProfile);
    // The title with the count of the filtered list is tried first, and the bare title where it
    // does not fit.
    const auto frame = paintViewFrame (g, panel, { name + " States | " + countText ((int) list.size(), "saved state"), name + " States" });
    const juce::Rectangle<float> body { frame.left, frame.bodyTop, frame.width, frame.bodyHeight };

    if (! hasUsableMetrics (focused, displayProfile))
    {
        paintExplanation (g, body, displayProfile == displayProfileReverb ? "Reverb tail metrics are not available for the focused state yet, so Brivolan is withholding the history view instead of plotting misleading zeroed values." : "Dynamics control metrics are not reliable enough for the focused state yet, so Brivolan is withholding the history view instead of plotting a misleading compressor chart.");
        return;
    }

    const auto gapAbove = juce::jmin (frame.bodyHeight, 24.0f);
    // Leaves 64 on the left, 24 above for the high-end label drawn 18 over the plot, and 18 below
    // for the low-end label.
    const juce::Rectangle<float> plot { frame.left + 64.0f, frame.bodyTop + gapAbove, juce::jmax (0.0f, frame.width - 64.0f), juce::jmax (0.0f, frame.bodyHeight - gapAbove - 18.0f) };
    paintChartFrame (g, plot);
    paintQuarterGrid (g, plot);

    const auto ends = historyMapAxisEnds (displayProfile);
    const auto centre = plot.getCentre();
    g.setColour (textSecondary.withAlpha (0.85f));
    g.setFont (makeStyledFont (10.5f, "SemiBold"));
    g.drawText (ends.yHigh, truncatedBox (centre.x - 54.0f, plot.getY() - 18.0f, 108.0f, 12.0f), juce::Justification::centred, true);
    g.drawText (ends.yLow, truncatedBox (centre.x - 54.0f, plot.getBottom() + 4.0f, 108.0f, 12.0f), juce::Justification::centred, true);
    g.drawText (ends.xLow, truncatedBox (plot.getX() + 8.0f, centre.y + 4.0f, 84.0f, 12.0f), juce::Justification::centredLeft, true);
    g.drawText (ends.xHigh, truncatedBox (plot.getRight() - 92.0f, centre.y + 4.0f, 84.0f, 12.0f), juce::Justification::centredRight, true);

    if (plot.isEmpty())
        return; // no markers outside the panel

    if (list.empty())
    {
        paintLibraryTextBlock (g, plot.reduced (18.0f), "No saved states are available yet for this specialized view.", textSecondary, 12.0f, "Medium", juce::Justification::topLeft);
        return;
    }

    const auto setup = comparisonsOf (focused);
    const auto positionOf = [&] (const LibraryStateEntry* e)
    { return computeMapPosition (displayProfile, *e, plot); };

    // Arrows run from the fresh load to the current state and to the bookmark. Each is drawn only
    // when both ends exist and their measurement keys differ.
    if (setup.freshLoad != nullptr && setup.current != nullptr && setup.freshLoad->measurementKey != setup.current->measurementKey)
        paintMapArrow (g, positionOf (setup.freshLoad), positionOf (setup.current), accentCyan.withAlpha (0.42f), 1.4f);

    if (setup.freshLoad != nullptr && setup.bookmark != nullptr && setup.freshLoad->measurementKey != setup.bookmark->measurementKey)
        paintMapArrow (g, positionOf (setup.freshLoad), positionOf (setup.bookmark), accentAmber.withAlpha (0.48f), 1.6f);

    for (const auto* entry : list)
    {
        const auto point = positionOf (entry);
        const auto isFocused = entry->key == focused.key;
        // The hit area matches the 12-wide dot and is pushed in list order.
        stateMarkerAreas.push_back ({ entry->key, juce::Rectangle<float> (12.0f, 12.0f).withCentre (point) });

        g.setColour (juce::Colour (stateDisplayColour (entry->colour)).withAlpha (isFocused ? 0.96f : 0.68f));
        fillCircle (g, point, 12.0f);

        // The focus ring at 17.6 sits outside the dot. A focused bookmark's amber ring grows to 22
        // so it clears the focus ring.
        if (isFocused)
        {
            g.setColour (textPrimary.withAlpha (0.9f));
            drawCircle (g, point, 17.6f, 1.3f);
        }

        if (isBookmarkState (*entry))
        {
            g.setColour (accentAmber.withAlpha (isFocused ? 0.95f : 0.82f));
            drawCircle (g, point, isFocused ? 22.0f : 18.0f, isFocused ? 1.5f : 1.1f);
        }
    }
}

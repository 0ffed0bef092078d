// The library view's profile wheel and comparison map on the Shared profile's axes.
#include "library/view/DiagnosticLibraryComponent.h"

#include "drawing/ChartDrawing.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "library/DiagnosticLibrary.h"
#include "library/LibraryChartGeometry.h"
#include "library/LibraryLabels.h"
#include "library/LibrarySetups.h"
#include "library/LibraryTextNumbers.h"
#include "library/StateColours.h"
#include "library/view/LibraryPainting.h"

#include <cmath>

namespace
{
// Separator placed between the parts of a header line when the wheel and map join their
// fitting-line alternatives.
const juce::String wheelBullet = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");

/** A wheel or map panel's title row and the content below it. */
struct PanelContent
{
    // Content box inside the panel: 14 px in from each side and 12 px down from the top edge.
    float left, top, width;
    float titleHeight;
    float rest; // height below the title row
    // Always top + titleHeight, the y where content below the title row starts.
    float restTop;
};

// Takes 12 px off the top and the bottom (24 in all) and 14 px off each side; the title row gets
// up to 16 px of the rest. For a 300×100 area at (0,0): inner 76, titleHeight 16, rest 60, left
// 14, top 12, width 272, restTop 28. An area under 24 px tall gives all heights 0, and one under
// 40 px gives the whole of inner to the title and leaves rest 0.
PanelContent panelContent (juce::Rectangle<float> area)
{
    const auto inner = juce::jmax (area.getHeight() - 24.0f, 0.0f);
    const auto titleHeight = juce::jmin (inner, 16.0f);
    const auto top = area.getY() + 12.0f;
    return { area.getX() + 14.0f, top, juce::jmax (area.getWidth() - 28.0f, 0.0f), titleHeight, inner - titleHeight, top + titleHeight };
}

/** The fullest of `titles` (fullest first) that fits the panel. */
void paintPanelTitle (juce::Graphics& g, const PanelContent& c, const juce::StringArray& titles)
{
    g.setColour (textSecondary);
    paintFittingLine (g, titles, makeStyledFont (11.0f, "SemiBold"), { c.left, c.top, c.width, c.titleHeight });
}

/** The display profile the wheel and map hand over to: Dynamics or Reverb, else none (Shared counts as none). */
int specialisedProfileOf (const LibraryStateEntry* focused)
{
    // With no focused entry the result is none, so handsOver fails and each panel falls back to
    // its own empty-state text.
    if (focused == nullptr)
        return displayProfileNone;

    const auto profile = inferDisplayProfile (*focused);
    // Shared folds into none, so only a specialised profile can reach handsOver or be named in the
    // wheel header.
    return profile == displayProfileShared ? displayProfileNone : profile;
}

// Only these two profiles move the panel to the specialised views; any other value stays on the
// shared wheel and map.
bool handsOver (int profile) { return profile == displayProfileDynamics || profile == displayProfileReverb; }

juce::Colour axisGroupColour (int group)
{
    // Wraps any group, negative ones too, into 0..3: group -1 gives (-1 + 4) % 4 = 3 (violet), and
    // group 5 gives 1 (green).
    switch (((group % 4) + 4) % 4)
    {
        case 0: return accentCyan;
        case 1: return accentGreen;
        case 2: return accentAmber;
        default: return accentViolet;
    }
}

void paintWheelSeries (juce::Graphics& g, const LibraryStateEntry& focused, juce::Point<float> centre, float radius, const LibraryStateEntry* entry, juce::Colour colour, float thickness)
{
    // Skips a missing comparison and the focused entry itself, so the focused polygon is drawn
    // once only, filled, by the caller on top.
    if (entry == nullptr || entry->key == focused.key)
        return;

    strokeLibraryPath (g, buildWheelPolygon (*entry, centre, radius, displayProfileShared), colour.withAlpha (0.92f), thickness);
}

void paintHoverBox (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> pointer, const juce::String& title, const juce::String& detail)
{
    // hoverBoxPosition places a fixed 248×92 box relative to the pointer inside the panel area.
    const auto corner = hoverBoxPosition (pointer, area);
    const juce::Rectangle<float> box { corner.x, corner.y, 248.0f, 92.0f };

    // The shadow is the same box moved 4 px down and painted first, so the body covers all of it
    // except a lower edge.
    g.setColour (panelShadow.withAlpha (0.85f));
    g.fillRoundedRectangle (box.translated (0.0f, 4.0f), 12.0f);
    g.setColour (panelFill.brighter (0.1f));
    g.fillRoundedRectangle (box, 12.0f);
    g.setColour (accentAmber.withAlpha (0.85f));
    g.drawRoundedRectangle (box, 12.0f, 1.0f);

    g.setColour (textPrimary);
    g.setFont (makeStyledFont (11.0f, "SemiBold"));
    // Title and detail use a 10 px inset on each side, so both are 228 = 248 − 2×10 px wide; the
    // detail block starts 29 px down and is 54 px tall.
    g.drawText (title, textBoxFor ({ box.getX() + 10.0f, box.getY() + 9.0f, 228.0f, 16.0f }), juce::Justification::centredLeft, true);
    paintLibraryTextBlock (g, { box.getX() + 10.0f, box.getY() + 29.0f, 228.0f, 54.0f }, detail, textSecondary, 11.0f, "Medium", juce::Justification::topLeft);
}

void paintMapCloud (juce::Graphics& g, const SetupGroup& group, const LibraryEntryList& entries, juce::Rectangle<float> plot, const ProfileComparisonMap& map, bool isCurrentTarget)
{
    // placeMapPoints gives the group's positions in plot coordinates; a group with none draws
    // nothing.
    const auto points = placeMapPoints (group, entries, plot, map);

    if (points.empty())
        return;

    // The cloud's colour comes from the latest bookmark, else the latest state, else the latest
    // fresh load; with none of them it is cyan.
    const auto* colourSource = group.latestBookmark != nullptr ? group.latestBookmark : (group.latestState != nullptr ? group.latestState : group.latestFreshLoad);
    const auto colour = colourSource != nullptr ? juce::Colour (stateDisplayColour (colourSource->colour)) : accentCyan;
    // The current target's cloud is stronger: fill alpha 0.1 against 0.035, and outline alpha 0.3
    // against 0.12.
    const auto fill = colour.withAlpha (isCurrentTarget ? 0.1f : 0.035f);
    const auto line = colour.withAlpha (isCurrentTarget ? 0.3f : 0.12f);

    // A single point becomes a 22 px disc with a ring around it.
    if (points.size() == 1)
    {
        g.setColour (fill);
        fillCircle (g, points[0], 22.0f);
        g.setColour (line);
        drawCircle (g, points[0], 22.0f, isCurrentTarget ? 1.3f : 1.0f);
        return;
    }

    // Two points: stroking their segment wide (18 or 14 px) with rounded ends gives a capsule
    // outline that is filled, then the thin segment is stroked over it.
    if (points.size() == 2)
    {
        const auto segment = pathThrough (points);
        juce::Path capsule;
        juce::PathStrokeType (isCurrentTarget ? 18.0f : 14.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (capsule, segment);
        g.setColour (fill);
        g.fillPath (capsule);
        strokeLibraryPath (g, segment, line, isCurrentTarget ? 2.0f : 1.4f);
        return;
    }

    // Three or more points: the convex hull is drawn, and a hull of under three corners draws
    // nothing.
    const auto hull = computeConvexHull (points);

    if (hull.size() < 3)
        return; // all on one line

    // Hull corners are pushed away from the centroid by 11 px for the current target or 8 px
    // otherwise, then the path is closed, filled and outlined.
    auto outline = pathThrough (pushAwayFromCentroid (hull, isCurrentTarget ? 11.0f : 8.0f));
    outline.closeSubPath();
    g.setColour (fill);
    g.fillPath (outline);
    g.setColour (line);
    g.strokePath (outline, juce::PathStrokeType (isCurrentTarget ? 1.5f : 1.0f));
}
} // namespace

//==============================================================================
void DiagnosticLibraryComponent::paintProfileWheel (juce::Graphics& g, juce::Rectangle<float> area, const LibraryEntryList& entries)
{
    // Cleared before any early return, so axis regions from an earlier wheel never stay behind.
    hoverRegions.clear();
    const auto* focused = focusedEntryOf (entries);
    const auto profile = specialisedProfileOf (focused);

    // Here focused is non-null, because specialisedProfileOf returns none for null and none never
    // hands over.
    if (handsOver (profile))
    {
        paintFocusedStateView (g, area, *focused, profile);
        return;
    }

    paintLibraryPanel (g, area);
    const auto c = panelContent (area);
    paintPanelTitle (g, c, { "Shared Fingerprint" });

    // With no focused state, only the title and a hint are drawn, 8 px below the title row or less
    // in a short panel.
    if (focused == nullptr)
    {
        const auto gap = juce::jmin (c.rest, 8.0f);
        paintLibraryTextBlock (g, { c.left, c.restTop + gap, c.width, c.rest - gap }, "Complete one full scan and the profile wheel will plot the measured state on fixed axes here.", textSecondary, 12.0f, "Medium", juce::Justification::topLeft);
        return;
    }

    const auto legendHeight = juce::jmin (c.rest, 26.0f);
    const auto headerHeight = juce::jmin (c.rest - legendHeight, 30.0f);
    const auto captionHeight = juce::jmin (headerHeight, 12.0f);
    const auto wheelHeight = c.rest - legendHeight - headerHeight;

    // A narrow panel leaves out what the list and the state panel say already.
    g.setColour (textSecondary);
    // Dynamics and Reverb never get here, but any other non-none profile does, and it is named
    // here.
    const auto read = profile != displayProfileNone ? "Specialized read: " + profileShortName (profile) : juce::String ("Specialized read pending");
    const auto& stateName = focused->label;
    // Alternatives run from fullest to barest; the last two are the state's label alone, then its
    // stateLabel.
    paintFittingLine (g, { stateName + wheelBullet + "Shared primary view" + wheelBullet + focused->contextLabel + wheelBullet + read, stateName + wheelBullet + focused->contextLabel + wheelBullet + read, stateName + wheelBullet + read, stateName, focused->stateLabel }, makeStyledFont (10.5f, "SemiBold"), { c.left, c.restTop, c.width, headerHeight - captionHeight });
    paintFittingLine (g, { "Fixed shared axes across plugins   |   Character only here: CPU and latency are scored separately below", "Fixed shared axes across plugins" }, makeStyledFont (9.5f, "Medium"), { c.left, c.restTop + headerHeight - captionHeight, c.width, captionHeight });

    // The wheel sits 10 px in from each side, and 6 px (less when short) plus 2 px below the
    // header; 4 px less its space gives the usable height.
    const auto wheelWidth = juce::jmax (c.width - 20.0f, 0.0f);
    const auto space = juce::jmin (wheelHeight, 6.0f);
    const auto usable = juce::jmax (wheelHeight - space - 4.0f, 0.0f);
    const juce::Point<float> centre { c.left + 10.0f + wheelWidth / 2.0f, c.restTop + headerHeight + space + 2.0f + usable / 2.0f };
    // The spokes reach radius and the labels are centred at radius + 22. For wheelHeight 144 and
    // width 272: space 6, usable 134, wheelWidth 252, radius 0.36 × 134 ≈ 48.2.
    const auto radius = 0.36f * juce::jmin (usable, wheelWidth);

    // drawCircle takes a diameter, so the rings have radii r/4, r/2, 3r/4 and r; the outermost
    // one, drawn thicker in the outline colour, meets the spoke ends.
    for (int ring = 1; ring <= 4; ++ring)
    {
        g.setColour (ring < 4 ? gridLine.withAlpha (0.62f) : panelOutline.withAlpha (0.9f));
        drawCircle (g, centre, 2.0f * radius * (float) ring / 4.0f, ring < 4 ? 0.8f : 1.1f);
    }

    const auto& axes = getProfileLayout (displayProfileShared).axes;
    g.setFont (makeStyledFont (10.2f, "SemiBold"));

    // Each axis gets a spoke and a 60×16 label centred 22 px past the spoke's end, in its group
    // colour. The label box is also kept as a hover region with the axis description and group.
    for (int i = 0; i < profileAxisCount; ++i)
    {
        const auto& axis = axes[(size_t) i];
        const auto angle = wheelAxisAngle (i);
        const juce::Point<float> direction { std::cos (angle), std::sin (angle) };

        g.setColour (gridLine.withAlpha (0.56f));
        g.drawLine ({ centre, centre + direction * radius }, 0.82f);

        const juce::Rectangle<float> label { (radius + 22.0f) * direction.x + centre.x - 30.0f, (radius + 22.0f) * direction.y + centre.y - 8.0f, 60.0f, 16.0f };
        g.setColour (axisGroupColour (axis.group).withAlpha (0.92f));
        g.drawText (axis.label, textBoxFor (label), juce::Justification::centred, true);
        hoverRegions.push_back ({ label, axis.label, axis.description, axis.group });
    }

    // Comparisons are drawn thinnest first: fresh load (green), another state (cyan), then
    // bookmark (amber). The focused polygon is filled and stroked last, over them all. The colours
    // match the legend below.
    const auto library = getLibraryEntries();
    const auto& f = *focused;
    paintWheelSeries (g, f, centre, radius, findLatestFreshLoad (library, f.target, f.manufacturer, f.contextLabel), accentGreen, 1.2f);
    paintWheelSeries (g, f, centre, radius, findLatestOtherState (library, f.target, f.manufacturer, f.contextLabel), accentCyan, 1.35f);
    paintWheelSeries (g, f, centre, radius, findLatestBookmark (library, f.target, f.manufacturer, f.contextLabel), accentAmber, 1.45f);

    const auto polygon = buildWheelPolygon (f, centre, radius, displayProfileShared);
    const juce::Colour colour (stateDisplayColour (f.colour));
    g.setColour (colour.withAlpha (0.14f));
    g.fillPath (polygon);
    strokeLibraryPath (g, polygon, colour.withAlpha (0.95f), 1.7f);

    paintComparisonLegend (g, { c.left, c.restTop + c.rest - legendHeight, c.width, legendHeight }, colour);

    // The hover box is painted last so it covers the wheel, and only while a detail is set and the
    // pointer is inside this panel.
    if (hoverDetail.isNotEmpty() && area.contains (hoverPosition))
        paintHoverBox (g, area, hoverPosition, hoverTitle, hoverDetail);
}

//==============================================================================
void DiagnosticLibraryComponent::paintComparisonMap (juce::Graphics& g, juce::Rectangle<float> area, const LibraryEntryList& entries)
{
    const auto* focused = focusedEntryOf (entries);
    const auto profile = specialisedProfileOf (focused);

    if (handsOver (profile))
    {
        // focused is non-null here for the same reason as in the wheel; the whole area goes to the
        // history view.
        paintStateHistoryView (g, area, entries, *focused, profile);
        return;
    }

    paintLibraryPanel (g, area);
    const auto c = panelContent (area);
    // The current target's identity highlights its clouds, arrows and markers; an empty identity
    // highlights nothing.
    const auto currentIdentity = makeIdentityKey (getCurrentTargetName(), getCurrentTargetMaker());
    // activeAxisGroup is clamped to the last map index, so any larger value shows the last map.
    const auto& map = getProfileLayout (displayProfileShared).maps[juce::jmin (activeAxisGroup, (size_t) profileMapCount - 1)];
    // Only entries that fit the Shared profile are counted in the title and plotted.
    const auto plotted = filterEntriesByProfile (entries, displayProfileShared);

    // A narrow map drops the parts of its title that other panels say, one at a time.
    const auto head = "Comparison Map | " + juce::String (map.title) + " | " + countText ((int) plotted.size(), "saved state");
    const auto read = profile != displayProfileNone ? " | specialized read: " + profileShortName (profile) : juce::String();
    juce::String plugin, target;

    // A plugin part is added only when a plugin is selected, taken from the first entry; with no
    // manufacturer it is the same as the target part.
    if (selectedPluginKey.isNotEmpty() && ! entries.empty())
    {
        const auto* first = entries.front();
        target = " | " + first->target;
        plugin = first->manufacturer.isNotEmpty() ? " | " + makerAsShown (*first) + wheelBullet + first->target : target;
    }

    // Title alternatives go from fullest to barest; the last keeps only the map name.
    paintPanelTitle (g, c, { "Comparison Map | Shared | " + juce::String (map.title) + " | " + countText ((int) plotted.size(), "saved state") + read + plugin, head + read + plugin, head + read + target, head + read, head, "Comparison Map | " + juce::String (map.title) });

    const auto gapAbove = juce::jmin (c.rest, 24.0f);
    // The plot leaves 24 px above for the high y label, which is drawn 18 px up, and 20 px below
    // for the low y label, which is drawn 4 px down and is 12 px tall. It is also inset 72 px from
    // the left.
    const juce::Rectangle<float> plot { c.left + 72.0f, c.restTop + gapAbove, juce::jmax (c.width - 72.0f, 0.0f), juce::jmax (c.rest - gapAbove - 20.0f, 0.0f) };
    // Cleared before the early returns below, so an empty plot leaves no stale click targets.
    stateMarkerAreas.clear();

    paintChartFrame (g, plot);
    // The cross lines are rounded to whole pixels and drawn in the grid colour left by
    // paintChartFrame.
    const auto crossX = (float) std::lround (plot.getX() + plot.getWidth() / 2.0f);
    const auto crossY = (float) std::lround (plot.getY() + plot.getHeight() / 2.0f);
    g.drawVerticalLine ((int) crossX, plot.getY(), plot.getBottom());
    g.drawHorizontalLine ((int) crossY, plot.getX(), plot.getRight());

    g.setColour (textSecondary.withAlpha (0.85f));
    // 5 px ticks extend each end of the cross outside the frame, in the label colour.
    g.drawLine (crossX, plot.getY() - 5.0f, crossX, plot.getY(), 1.0f);
    g.drawLine (crossX, plot.getBottom(), crossX, plot.getBottom() + 5.0f, 1.0f);
    g.drawLine (plot.getX() - 5.0f, crossY, plot.getX(), crossY, 1.0f);
    g.drawLine (plot.getRight(), crossY, plot.getRight() + 5.0f, crossY, 1.0f);

    g.setFont (makeStyledFont (10.5f, "SemiBold"));
    g.drawText (map.yHighLabel, truncatedBox (crossX - 54.0f, plot.getY() - 18.0f, 108.0f, 12.0f), juce::Justification::centred, true);
    g.drawText (map.yLowLabel, truncatedBox (crossX - 54.0f, plot.getBottom() + 4.0f, 108.0f, 12.0f), juce::Justification::centred, true);
    // The x labels sit inside the plot, just below the horizontal centre line, at its left and
    // right ends.
    g.drawText (map.xLowLabel, truncatedBox (plot.getX() + 8.0f, crossY + 4.0f, 84.0f, 12.0f), juce::Justification::centredLeft, true);
    g.drawText (map.xHighLabel, truncatedBox (plot.getRight() - 92.0f, crossY + 4.0f, 84.0f, 12.0f), juce::Justification::centredRight, true);

    // A plot squeezed to nothing draws no states, so no marker answers clicks outside its panel.
    if (plot.isEmpty())
        return;

    if (entries.empty() || plotted.empty())
    {
        // One message covers no entries at all, the other covers entries that don't fit the Shared
        // profile.
        const auto text = entries.empty() ? "Complete one full scan and the state library will begin plotting saved states here."
                                          : "No saved states are available yet, so this shared map has nothing comparable to plot.";
        paintLibraryTextBlock (g, plot.reduced (18.0f), text, textSecondary, 12.0f, "Medium", juce::Justification::topLeft);
        return;
    }

    const auto groups = groupEntriesBySetup (plotted);
    const auto isCurrentTarget = [&currentIdentity] (const SetupGroup& group)
    { return currentIdentity.isNotEmpty() && currentIdentity == makeIdentityKey (group.target, group.maker); };

    // All clouds are drawn before any arrow or marker, so those lie on top of every cloud.
    for (const auto& group : groups)
        paintMapCloud (g, group, plotted, plot, map, isCurrentTarget (group));

    for (const auto& group : groups)
    {
        const auto current = isCurrentTarget (group);
        const auto* fresh = group.latestFreshLoad;
        const auto pointOf = [&] (const LibraryStateEntry* e)
        { return mapPointOf (*e, plot, map); };

        // Arrows start from the group's latest fresh load and are skipped when the target is the
        // same measurement; paintMapArrow also skips points under 4 px apart.
        if (fresh != nullptr && group.latestState != nullptr && fresh->measurementKey != group.latestState->measurementKey)
            paintMapArrow (g, pointOf (fresh), pointOf (group.latestState), accentCyan.withAlpha (current ? 0.52f : 0.18f), current ? 1.7f : 1.0f);

        if (fresh != nullptr && group.latestBookmark != nullptr && fresh->measurementKey != group.latestBookmark->measurementKey)
            paintMapArrow (g, pointOf (fresh), pointOf (group.latestBookmark), accentAmber.withAlpha (current ? 0.58f : 0.22f), current ? 1.9f : 1.1f);
    }

    paintSharedMapMarkers (g, plot, plotted, *focused, currentIdentity);
}

void DiagnosticLibraryComponent::paintSharedMapMarkers (juce::Graphics& g, juce::Rectangle<float> plot, const LibraryEntryList& plotted, const LibraryStateEntry& focused, const juce::String& currentIdentity)
{
    // The same clamped map choice as paintComparisonMap, so markers land where that map's clouds
    // and arrows put the states.
    const auto& map = getProfileLayout (displayProfileShared).maps[juce::jmin (activeAxisGroup, (size_t) profileMapCount - 1)];

    for (const auto* entry : plotted)
    {
        const auto point = mapPointOf (*entry, plot, map);
        // Each marker's 12 px square is kept with its entry key for pointer lookups; later entries
        // are painted over earlier ones.
        stateMarkerAreas.push_back ({ entry->key, juce::Rectangle<float> (12.0f, 12.0f).withCentre (point) });

        const auto isFocused = entry->key == focused.key;
        const auto isCurrent = currentIdentity.isNotEmpty() && currentIdentity == makeIdentityKey (entry->target, entry->manufacturer);

        // Marker alpha: 0.96 when focused, 0.82 for the current target, 0.62 otherwise.
        g.setColour (juce::Colour (stateDisplayColour (entry->colour)).withAlpha (isFocused ? 0.96f : (isCurrent ? 0.82f : 0.62f)));
        fillCircle (g, point, 12.0f);

        if (isFocused || isCurrent)
        {
            g.setColour ((isFocused ? textPrimary : accentGreen).withAlpha (0.88f));
            // The focus ring is 18 px across and the current-target ring 15 px. The bookmark rings
            // below are 22 px and 18 px, so a bookmark ring always lies outside the other ring.
            drawCircle (g, point, 12.0f + 2.0f * (isFocused ? 3.0f : 1.5f), isFocused ? 1.3f : 1.0f);
        }

        if (isBookmarkState (*entry))
        {
            g.setColour (accentAmber.withAlpha (isFocused ? 0.95f : 0.82f));
            drawCircle (g, point, 12.0f + 2.0f * (isFocused ? 5.0f : 3.0f), isFocused ? 1.6f : 1.2f);
        }
    }
}

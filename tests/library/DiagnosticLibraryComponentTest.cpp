// The library view: selection following the target, scrolling, hover, sorting, the two deletions and painting at any size.
#include "LibraryTestSupport.h"

#include "editor/EditorTestSupport.h"
#include "library/DiagnosticLibrary.h"
#include "library/LibraryLabels.h"
#include "library/LibrarySetups.h"
#include "library/LibraryViewGeometry.h"
#include "library/StateDetailText.h"
#include "library/view/DiagnosticLibraryComponent.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/LibraryFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace diagnostic_library_component_test
{
using editor_test::mouseEventOn;

namespace
{
/** A view whose current target is whatever the test sets. */
struct ViewWithTarget
{
    explicit ViewWithTarget (int width = 1080, int height = 760)
        : view ([this]
            { return name; },
            [this]
            { return maker; })
    {
        view.setSize (width, height);
    }

    /** Paints the view once, as the framework would. */
    void paint()
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, view.getWidth()), juce::jmax (1, view.getHeight()), true);
        juce::Graphics g (image);
        view.paint (g);
    }

    /** A click that goes down and up at `position` (or down at `downAt`). */
    void click (juce::Point<float> position, std::optional<juce::Point<float>> downAt = {})
    {
        view.mouseUp (mouseEventOn (view, position, downAt.value_or (position)));
    }

    void clickRow (const juce::String& identityKey)
    {
        for (const auto& area : view.getPluginRowAreas())
            if (area.key == identityKey)
                return click (area.bounds.getCentre());

        ADD_FAILURE() << "no visible row " << identityKey;
    }

    juce::String name, maker;
    DiagnosticLibraryComponent view;
};

class LibraryViewTest : public ::testing::Test
{
protected:
    void SetUp() override { test_utils::useLibrary ({}); }
    void TearDown() override { test_utils::useLibrary ({}); }
};

/** One saved state each of `count` targets, the last one the newest. */
std::vector<LibraryStateEntry> manyTargets (int count)
{
    std::vector<LibraryStateEntry> entries;

    for (int i = 0; i < count; ++i)
    {
        LibraryStateEntry e;
        e.key = "k" + juce::String (i);
        e.target = "Target " + juce::String (i);
        e.contextLabel = "Mix";
        e.savedAtMs = 1000 + i;
        entries.push_back (e);
    }

    return entries;
}

juce::MouseWheelDetails wheel (float deltaY, bool smooth)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    details.isSmooth = smooth;
    return details;
}

juce::StringArray keysInLibrary()
{
    juce::StringArray keys;

    for (const auto* e : getLibraryEntries())
        keys.add (e->key);

    return keys;
}

juce::StringArray keysInFile()
{
    diagnosticLibrary().flush(); // written off the message thread
    DiagnosticLibraryStore reread (getDiagnosticLibraryFile());
    juce::StringArray keys;

    for (const auto& e : reread.entries())
        keys.add (e.key);

    return keys;
}

/** What every paint must leave behind: hit areas inside their panels, keys of what is shown. */
void expectConsistentHitAreas (const DiagnosticLibraryComponent& view, const char* situation)
{
    SCOPED_TRACE (situation);
    const auto layout = layoutLibraryView (view.getLocalBounds());
    const auto entries = getLibraryEntries();
    const auto selected = view.entriesOfSelectedPlugin (entries);

    std::set<juce::String> rowKeys;

    for (const auto& area : view.getPluginRowAreas())
    {
        EXPECT_TRUE (view.getRowsBounds().contains (area.bounds) || area.bounds.isEmpty()) << area.bounds.toString();
        EXPECT_TRUE (rowKeys.insert (area.key).second) << "row painted twice";
    }

    for (const auto& area : view.getStateMarkerAreas())
    {
        EXPECT_TRUE (layout.map.expanded (6.0f).contains (area.bounds)) << area.bounds.toString() << " outside " << layout.map.toString();
        EXPECT_TRUE (std::any_of (selected.begin(), selected.end(), [&area] (const LibraryStateEntry* e)
            { return e->key == area.key; }))
            << area.key;
    }

    EXPECT_TRUE (view.getHoverRegions().empty() || view.getHoverRegions().size() == 6u);

    for (const auto& region : view.getHoverRegions())
        EXPECT_TRUE (layout.wheel.expanded (40.0f).intersects (region.bounds) || layout.wheel.isEmpty()) << region.title;

    for (const auto& button : { view.getDeleteStateBounds(), view.getDeleteSetupBounds() })
        EXPECT_TRUE (button.isEmpty() || layout.statePanel.contains (button)) << button.toString();

    if (selected.empty())
    {
        EXPECT_TRUE (view.getDeleteStateBounds().isEmpty() && view.getStateMarkerAreas().empty());
    }

    EXPECT_GE (view.getListScrollOffset(), 0.0f);
    EXPECT_LE (view.getListScrollOffset(), juce::jmax (0.0f, view.getListContentHeight() - juce::jmax (view.getRowsBounds().getHeight(), 1.0f)));
}
} // namespace

TEST_F (LibraryViewTest, SelectionFollowsTheTargetOnceEachTimeItChanges)
{
    test_utils::useLibrary (test_utils::makeFixtureLibrary (24));
    ViewWithTarget v;

    // No target: the first row in Recent order (the newest save, Air EQ).
    v.paint();
    EXPECT_EQ (v.view.getSelectedPluginKey(), makeIdentityKey ("Air EQ", "acme"));

    v.name = "Glue Comp";
    v.maker = "acme";
    v.paint();
    EXPECT_EQ (v.view.getSelectedPluginKey(), makeIdentityKey ("Glue Comp", "acme"));

    // A row chosen by hand holds while the target stays.
    v.clickRow ("Tape Echo");
    v.paint();
    v.paint();
    EXPECT_EQ (v.view.getSelectedPluginKey(), "Tape Echo");

    // A target with nothing saved gets its placeholder row, selected.
    v.name = "Fresh Thing";
    v.paint();
    EXPECT_EQ (v.view.getSelectedPluginKey(), makeIdentityKey ("Fresh Thing", "acme"));
    EXPECT_EQ (v.view.getPluginRowAreas().size(), 7u);

    // The target goes: its placeholder goes, and the first row is selected again.
    v.name = {};
    v.paint();
    EXPECT_EQ (v.view.getSelectedPluginKey(), makeIdentityKey ("Air EQ", "acme"));

    // Arrow keys walk the rows and stop at the ends.
    EXPECT_TRUE (v.view.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (v.view.getSelectedPluginKey(), makeIdentityKey ("Air EQ", "acme"));
    EXPECT_TRUE (v.view.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (v.view.getSelectedPluginKey(), makeIdentityKey ("Color Strip", "acme"));
    EXPECT_FALSE (v.view.keyPressed (juce::KeyPress ('x')));
}

TEST_F (LibraryViewTest, MakersKeepTheirCapitalsWhereverTheViewShowsThem)
{
    // A save from before makers kept their capitals: the current target, loaded with them, finds it and lends them.
    auto entries = test_utils::makeFixtureLibrary (2);
    for (auto& e : entries)
        e.manufacturer = "damien zammit";
    test_utils::useLibrary (entries);

    ViewWithTarget v;
    v.name = entries.back().target;
    v.maker = "Damien Zammit";
    v.paint();

    EXPECT_EQ (v.view.getSelectedPluginKey(), makeIdentityKey (entries.back().target, "damien zammit"));
    EXPECT_EQ (v.view.makerAsShown (entries.back()), "Damien Zammit");
    EXPECT_TRUE (v.view.getDetailTextBox().getText().contains ("Maker: Damien Zammit")) << v.view.getDetailTextBox().getText();
    EXPECT_FALSE (v.view.getDetailTextBox().getText().contains ("damien"));

    // Without another spelling a maker shows as saved.
    v.maker = {};
    v.name = {};
    EXPECT_EQ (v.view.makerAsShown (entries.back()), "damien zammit");
}

TEST_F (LibraryViewTest, EmptyLibraryWithoutTargetSelectsNothing)
{
    ViewWithTarget v;
    v.paint();
    EXPECT_TRUE (v.view.getSelectedPluginKey().isEmpty());
    EXPECT_TRUE (v.view.getPluginRowAreas().empty());
    EXPECT_FALSE (v.view.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_FALSE (v.view.getDetailTextBox().isVisible());
    expectConsistentHitAreas (v.view, "empty");
}

TEST_F (LibraryViewTest, ListScrollsToTheSelectionAndWithTheWheel)
{
    test_utils::useLibrary (manyTargets (30));
    ViewWithTarget v (1080, 400);
    v.paint();

    const auto visible = v.view.getRowsBounds().getHeight();
    ASSERT_GT (visible, 100.0f);
    EXPECT_FLOAT_EQ (v.view.getListContentHeight(), 30 * 54.0f + 29 * 5.0f);
    EXPECT_FLOAT_EQ (v.view.getListScrollOffset(), 0.0f);

    for (int i = 0; i < 10; ++i)
        v.view.moveSelectedPlugin (1);

    EXPECT_EQ (v.view.getSelectedPluginKey(), "Target 19"); // the newest first
    EXPECT_FLOAT_EQ (v.view.getListScrollOffset(), 59.0f * 10 + 54.0f - visible);

    // A notched wheel moves 116 px per unit, a smooth one 72, never past either end.
    const auto inList = v.view.getRowsBounds().getCentre();
    const auto before = v.view.getListScrollOffset();
    v.view.mouseWheelMove (mouseEventOn (v.view, inList), wheel (-1.0f, false));
    EXPECT_FLOAT_EQ (v.view.getListScrollOffset(), before + 116.0f);
    v.view.mouseWheelMove (mouseEventOn (v.view, inList), wheel (0.5f, true));
    EXPECT_FLOAT_EQ (v.view.getListScrollOffset(), before + 116.0f - 36.0f);
    v.view.mouseWheelMove (mouseEventOn (v.view, inList), wheel (-100.0f, false));
    EXPECT_FLOAT_EQ (v.view.getListScrollOffset(), v.view.getListContentHeight() - visible);
    v.view.mouseWheelMove (mouseEventOn (v.view, inList), wheel (100.0f, false));
    EXPECT_FLOAT_EQ (v.view.getListScrollOffset(), 0.0f);
    EXPECT_DOUBLE_EQ (v.view.getScrollBar().getCurrentRangeStart(), 0.0);

    // Outside the list the wheel is not the list's.
    v.view.mouseWheelMove (mouseEventOn (v.view, { 900.0f, 100.0f }), wheel (-1.0f, false));
    EXPECT_FLOAT_EQ (v.view.getListScrollOffset(), 0.0f);

    // Scrolled half a card away, the card answers only where it shows.
    v.view.mouseWheelMove (mouseEventOn (v.view, inList), wheel (-0.25f, false)); // 29 px
    v.paint();
    const auto& first = v.view.getPluginRowAreas().front();
    EXPECT_FLOAT_EQ (first.bounds.getY(), v.view.getRowsBounds().getY());
    EXPECT_FLOAT_EQ (first.bounds.getHeight(), 54.0f - 29.0f);
    expectConsistentHitAreas (v.view, "scrolled");
}

TEST_F (LibraryViewTest, WheelPassesOnWhenEveryRowFits)
{
    test_utils::useLibrary (manyTargets (3));
    ViewWithTarget v;
    v.paint();
    v.view.mouseWheelMove (mouseEventOn (v.view, v.view.getRowsBounds().getCentre()), wheel (-1.0f, false));
    EXPECT_FLOAT_EQ (v.view.getListScrollOffset(), 0.0f);
}

TEST_F (LibraryViewTest, HoverAndClicksChooseTheFocusedState)
{
    test_utils::useLibrary (test_utils::makeFixtureLibrary (48));
    ViewWithTarget v;
    v.paint();

    // Air EQ (the newest) shows the shared wheel and map: six hover regions and a marker per state.
    ASSERT_EQ (v.view.getHoverRegions().size(), 6u);
    ASSERT_EQ (v.view.getStateMarkerAreas().size(), 8u);

    const auto stereo = v.view.getHoverRegions()[5];
    v.view.mouseMove (mouseEventOn (v.view, stereo.bounds.getCentre()));
    EXPECT_EQ (v.view.getActiveAxisGroup(), 3u);
    v.view.mouseExit (mouseEventOn (v.view));
    EXPECT_EQ (v.view.getActiveAxisGroup(), 3u); // stays when the mouse leaves

    const auto marker = v.view.getStateMarkerAreas().front();
    v.view.mouseMove (mouseEventOn (v.view, marker.bounds.getTopLeft() - juce::Point<float> (4.0f, 4.0f))); // 5 px of reach
    EXPECT_EQ (v.view.getHoveredStateKey(), marker.key);
    v.view.mouseExit (mouseEventOn (v.view));
    EXPECT_TRUE (v.view.getHoveredStateKey().isEmpty());

    v.click (marker.bounds.getCentre());
    EXPECT_EQ (v.view.getSelectedStateKey(), marker.key);
    v.paint();
    EXPECT_EQ (v.view.getSelectedStateKey(), marker.key);

    const auto* focused = getLibraryEntries()[(size_t) marker.key.fromLastOccurrenceOf ("|", false, false).getIntValue()];
    const auto library = getLibraryEntries();
    EXPECT_TRUE (v.view.getDetailTextBox().isVisible());
    EXPECT_EQ (v.view.getDetailTextBox().getText(), buildStateDetailText (*focused, findLatestFreshLoad (library, focused->target, focused->manufacturer, focused->contextLabel), findPreviousState (library, *focused)));

    // Choosing another plug-in drops the state keys.
    v.clickRow ("Tape Echo");
    EXPECT_TRUE (v.view.getSelectedStateKey().isEmpty());
}

TEST_F (LibraryViewTest, SortMenuResultsAndAClosedWindow)
{
    test_utils::useLibrary (test_utils::makeFixtureLibrary (12));
    auto v = std::make_unique<ViewWithTarget>();
    juce::Component::SafePointer<DiagnosticLibraryComponent> view (&v->view);

    const std::pair<int, int> results[] { { 2, librarySortName }, { 0, librarySortName }, { 4, librarySortStates }, { 3, librarySortMaker }, { -1, librarySortMaker }, { 9, librarySortRecent } };

    for (const auto& [result, mode] : results)
    {
        DiagnosticLibraryComponent::applySortMenuResult (view, result);
        EXPECT_EQ (v->view.getSortMode(), mode) << result;
    }

    // The menu outlives the view: its result reaches nothing.
    v.reset();
    DiagnosticLibraryComponent::applySortMenuResult (view, 2);
    EXPECT_EQ (view.getComponent(), nullptr);
}

TEST_F (LibraryViewTest, DeleteStateRemovesOnlyItsKeyAndDeleteSetupItsIdentityAndContext)
{
    const auto fixture = test_utils::makeFixtureLibrary (48);
    test_utils::useLibrary (fixture);
    ViewWithTarget v;
    v.paint();

    const auto focusedKey = fixture.back().key; // the latest Air EQ state
    auto expected = keysInLibrary();

    // Down elsewhere and up on the button is no click on it.
    v.click (v.view.getDeleteStateBounds().getCentre(), v.view.getListBounds().getCentre());
    v.click (v.view.getDeleteSetupBounds().getCentre(), v.view.getDeleteStateBounds().getCentre());
    EXPECT_EQ (keysInLibrary(), expected);

    v.click (v.view.getDeleteStateBounds().getCentre());
    expected.removeString (focusedKey);
    EXPECT_EQ (keysInLibrary(), expected);
    EXPECT_EQ (keysInFile(), expected);

    // The next focused state is the plug-in's state before; Delete Setup takes its target and context only.
    v.paint();
    ASSERT_EQ (v.view.getSelectedPluginKey(), makeIdentityKey ("Air EQ", "acme"));
    const auto* next = v.view.entriesOfSelectedPlugin (getLibraryEntries()).back();
    const auto identity = makeIdentityKey (next->target, next->manufacturer);
    const auto context = next->contextLabel;
    juce::StringArray kept;

    for (const auto* e : getLibraryEntries())
        if (! (makeIdentityKey (e->target, e->manufacturer) == identity && e->contextLabel == context))
            kept.add (e->key);

    ASSERT_LT (kept.size(), expected.size());
    ASSERT_GT (kept.size(), expected.size() - 8); // other Air EQ contexts stay
    v.click (v.view.getDeleteSetupBounds().getCentre());
    EXPECT_EQ (keysInLibrary(), kept);
    EXPECT_EQ (keysInFile(), kept);
    EXPECT_TRUE (v.view.getSelectedStateKey().isEmpty() && v.view.getHoveredStateKey().isEmpty());
}

TEST_F (LibraryViewTest, SetupOfAStateWithoutContextIsNotDeleted)
{
    // Only the list in memory can hold a state without context: the loader gives every one a context.
    auto entries = manyTargets (2);
    entries[1].contextLabel = {};
    test_utils::useLibrary ({});
    diagnosticLibraryEntries() = entries;
    ViewWithTarget v;
    v.paint();

    v.click (v.view.getDeleteSetupBounds().getCentre());
    EXPECT_EQ (keysInLibrary().size(), 2);
}

TEST_F (LibraryViewTest, PaintsAtAnySizeWithConsistentHitAreas)
{
    for (const auto count : { 0, 96 })
    {
        test_utils::useLibrary (test_utils::makeFixtureLibrary (count));

        for (const auto size : { juce::Point<int> { 0, 0 }, { 20, 20 }, { 1080, 760 } })
        {
            ViewWithTarget v (size.x, size.y);
            v.name = "Glue Comp";
            v.maker = "acme";
            v.paint();
            expectConsistentHitAreas (v.view, "first paint");

            if (size.x < 1080)
                continue;

            // Every plug-in in turn, with a hovered state: wheel and map, or the dynamics and reverb views.
            for (int row = 0; row < 6 && count > 0; ++row)
            {
                v.view.moveSelectedPlugin (row == 0 ? -10 : 1);
                v.paint();
                expectConsistentHitAreas (v.view, "selected row");
                ASSERT_FALSE (v.view.getStateMarkerAreas().empty());

                v.view.mouseMove (mouseEventOn (v.view, v.view.getStateMarkerAreas().back().bounds.getCentre()));
                v.paint();
                expectConsistentHitAreas (v.view, "hovered state");
                EXPECT_TRUE (v.view.getDetailTextBox().isVisible());
            }
        }
    }
}

TEST_F (LibraryViewTest, AnUnreadableLibraryFileIsToldBelowThePanels)
{
    // Another program left a damaged file: the next pass over it keeps it aside.
    ASSERT_TRUE (getDiagnosticLibraryFile().replaceWithText ("<BRIVOLAN_DIAGNOSTIC_LIBRARY version=\"12\"><ENTRY key=\"cut"));
    diagnosticLibraryEntries() = manyTargets (3);
    saveDiagnosticLibrary();
    diagnosticLibrary().flush();
    EXPECT_TRUE (getDiagnosticLibraryFile().getSiblingFile ("diagnostic-library.unreadable.xml").existsAsFile());
    EXPECT_EQ (diagnosticLibrary().getNotice(), "The library file was unreadable and is kept as diagnostic-library.unreadable.xml: it is not a complete library document.");

    ViewWithTarget v;
    v.view.resized();
    const auto shot = v.view.createComponentSnapshot (v.view.getLocalBounds());
    test_utils::writeScreenshot (shot, "library-view-unreadable.png");

    // The line is drawn below the panels, which make room for it.
    EXPECT_GT (test_utils::countBrightPixels (shot, { 22, 760 - 31, 500, 15 }, 0.5f), 80);
    EXPECT_LE (v.view.getListBounds().getBottom(), 760.0f - 31.0f);
}
} // namespace diagnostic_library_component_test

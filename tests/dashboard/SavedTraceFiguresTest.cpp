// Saved traces of every trace type, each played through a fixture model in-process: the library
// entry holds the figures its report measured, its texts state those and no others, and the
// library view shows the saves whole and places differing settings apart.
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportPageCatalogue.h"
#include "dashboard/SavedTraces.h"
#include "editor/EditorTestSupport.h"
#include "library/DiagnosticLibrary.h"
#include "library/LibraryLabels.h"
#include "library/LibraryViewGeometry.h"
#include "library/MeasuredFigures.h"
#include "library/StateColours.h"
#include "library/StateDetailText.h"
#include "library/view/DiagnosticLibraryComponent.h"
#include "library/view/FocusedStateTexts.h"
#include "report/FixtureTraceRender.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/DrawnTextCheck.h"
#include "test_utils/LibraryFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace saved_trace_figures_test
{
namespace
{
// The rate each fixture trace is rendered at and the rate its report is evaluated at, so the
// report's times and frequencies match the render.
constexpr double sampleRate = 48000.0;

// One save to make: the label that ends the save's name and that savedEntry looks it up by, the
// trace focus used to render and to evaluate, the fixture model, and a lambda that edits
// FixtureSettings after the model is set.
struct SavedKind
{
    const char* name;
    int focus;
    FixtureModel model;
    std::function<void (FixtureSettings&)> settings;
};

// Table order is library order: savedLibrary appends one entry per row, and savedEntry maps a
// label to the same index. Three pairs share a focus and differ only in settings (comp and comp
// hard, eq and eq cut, even light and even hot), and the view checks place each pair apart. Empty
// lambdas keep the fixture's defaults. "multiband" renders the compressor model under the
// multiband focus.
const SavedKind savedKinds[] {
    { "comp", traceFocusComp, FixtureModel::compressor, [] (FixtureSettings&) {} }, // -30 dB, 4:1
    { "comp hard", traceFocusComp, FixtureModel::compressor, [] (FixtureSettings& s)
        { s.compressor.thresholdDb = -20.0f; s.compressor.ratio = 8.0f; } },
    { "eq", traceFocusEq, FixtureModel::eq, [] (FixtureSettings& s)
        { s.eq = { FixtureEqShape::bell, 1000.0f, 6.0f, 1.0f, -24.0f }; } },
    { "eq cut", traceFocusEq, FixtureModel::eq, [] (FixtureSettings& s)
        { s.eq = { FixtureEqShape::bell, 3000.0f, -9.0f, 2.0f, -24.0f }; } },
    { "multiband", traceFocusMultibandComp, FixtureModel::compressor, [] (FixtureSettings&) {} },
    { "dynamic eq", traceFocusDynamicEq, FixtureModel::dynamicEq, [] (FixtureSettings& s)
        { s.eq = { FixtureEqShape::bell, 1000.0f, 6.0f, 1.0f, -24.0f }; } },
    { "limiter", traceFocusLimiter, FixtureModel::limiter, [] (FixtureSettings&) {} },
    { "saturation", traceFocusSaturation, FixtureModel::tanhSaturator, [] (FixtureSettings&) {} },
    { "even light", traceFocusSaturation, FixtureModel::evenOrder, [] (FixtureSettings& s)
        { s.shaper.evenOrderAmount = 0.2f; } },
    { "even hot", traceFocusSaturation, FixtureModel::evenOrder, [] (FixtureSettings& s)
        { s.shaper.evenOrderAmount = 1.0f; } },
    { "reverb", traceFocusReverb, FixtureModel::reverb, [] (FixtureSettings&) {} }, // RT60 1200 ms
};

/** The library of one save of each kind, made once per test run as the dashboard saves them. */
const std::vector<LibraryStateEntry>& savedLibrary()
{
    // A function-local static filled by an immediately invoked lambda, so the eleven renders run
    // once per process, on the first call, and every later call returns the same vector. The
    // EXPECT_TRUE inside reports to whichever test makes that first call.
    static const auto library = []
    {
        std::vector<LibraryStateEntry> entries;
        juce::int64 now = 1765600000000;

        for (const auto& kind : savedKinds)
        {
            FixtureSettings settings;
            settings.model = kind.model;
            // Runs after the model is set, so a kind's lambda only adjusts parameters and never
            // the model.
            kind.settings (settings);
            auto capture = renderTraceThroughFixture (kind.focus, settings, sampleRate);
            // The fixture yields one measurement, and it is copied to both channels so the
            // report's left and right reads are of the same signal.
            capture.measuredLeft = capture.measuredRight = capture.measured;

            SavedTraceRequest request;
            request.targetName = "Fixture Target";
            request.targetMaker = "Fixture Works";
            request.traceFocus = kind.focus;
            request.testSetKey = testSetKey (kind.focus);
            request.report = evaluateCompletedTrace (kind.focus, capture, sampleRate);
            // Appending the kind's label makes each save's name, and so its label, end with that
            // kind, for example " comp".
            request.name = proposedTraceName (request.targetName, kind.focus, juce::Time (now)) + " " + kind.name;
            request.nowMs = (now += 60000);

            // Given the entries saved so far. The colour check at the end of the first helper
            // expects save i to take palette colour i modulo the palette size.
            auto entry = makeSavedTraceEntry (entries, request);
            // A failed save is reported with its kind and left out, so the vector can then be
            // shorter than the table.
            EXPECT_TRUE (entry.has_value()) << kind.name;

            if (entry.has_value())
                entries.push_back (std::move (*entry));
        }

        return entries;
    }();

    return library;
}

// Linear search of the table's labels, returning the library entry at the same index. That pairing
// holds only while every kind saved, since a skipped save shifts each later index. An unknown
// label throws std::logic_error, and gtest records the exception as a failure of the running test.
const LibraryStateEntry& savedEntry (const char* kindName)
{
    for (size_t i = 0; i < std::size (savedKinds); ++i)
        if (juce::String (savedKinds[i].name) == kindName)
            return savedLibrary()[i];

    throw std::logic_error ("no such kind");
}

// Reads a number from the report the entry stores, under measured_behavior, then the given
// section, then the given key.
double reportNumber (const LibraryStateEntry& entry, const char* section, const char* key)
{
    return (double) parseSavedTraceReport (entry)["measured_behavior"][section][key];
}

// Paints the whole view once into a throwaway transparent image the view's size. The tests call it
// after each resize or mouse move and before they read marker areas, hover regions or glyphs.
void paintOnce (juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, true);
}

// Centre of the marker drawn for the entry with this key, or a point far outside any view when no
// marker has that key.
juce::Point<float> markerOf (const DiagnosticLibraryComponent& view, const juce::String& key)
{
    for (const auto& area : view.getStateMarkerAreas())
        if (area.key == key)
            return area.bounds.getCentre();

    return { -1000.0f, -1000.0f };
}

// Requiring more than 200 glyphs keeps a blank or failed paint from passing the checks that
// follow. Each cut glyph, each overlapping pair and each shortened text is then its own failure,
// tagged with `where`.
void expectWholeText (juce::Component& view, const juce::String& where)
{
    const auto glyphs = test_utils::recordGlyphs (view);
    EXPECT_GT (glyphs.size(), 200u) << where;

    for (const auto& glyph : test_utils::cutGlyphs (glyphs))
        ADD_FAILURE() << where << ": cut " << test_utils::describeGlyph (glyph);

    for (const auto& [a, b] : test_utils::overlappingGlyphs (glyphs))
        ADD_FAILURE() << where << ": " << test_utils::describeGlyph (a) << " lies on " << test_utils::describeGlyph (b);

    for (const auto& glyph : test_utils::shortenedTexts (glyphs))
        ADD_FAILURE() << where << ": shortened " << test_utils::describeGlyph (glyph);
}
} // namespace

// One test: the eleven traces are rendered once per process.
static void expectEachSaveHoldsItsReportsFiguresAndItsTextsStateThem()
{
    const auto& comp = savedEntry ("comp");
    // An ASSERT in this void helper returns only from the helper, so the view helper still runs
    // after it.
    ASSERT_TRUE (comp.hasMetricSnapshot);
    EXPECT_TRUE (holdsFigure (comp, "thresholdEstimateDb"));
    // The entry holds only what its report measured, so a CPU-load figure or a THD figure must be
    // absent. The absent phrases below rely on this.
    EXPECT_FALSE (holdsFigure (comp, "realtimeLoadPercent")) << "a report measures no CPU load";
    EXPECT_FALSE (holdsFigure (comp, "thdPercent"));

    // A save's label; a function that checks that save's figures and returns the phrases its
    // detail text must contain, formatted from those figures; and phrases that must not appear.
    struct Case
    {
        const char* kind;
        std::function<juce::StringArray (const LibraryStateEntry&)> expectedPhrases;
        juce::StringArray absentPhrases;
    };

    // Formats with a fixed number of decimals, for example -29.84 with one decimal gives "-29.8".
    const auto fixed = [] (double value, int decimals)
    { return juce::String (value, decimals); };
    // Adds "+" to zero and to positive values only: 3.2 gives "+3.2", -1.4 gives "-1.4".
    const auto signedText = [&fixed] (double value)
    { return (value >= 0.0 ? "+" : "") + fixed (value, 1); };

    // The hottest step's gain change of the report's 1 kHz sweep, and the quietest step's less it,
    // which the entry holds as its drive figures.
    const auto sweepGains = [] (const LibraryStateEntry& e)
    {
        const auto report = parseSavedTraceReport (e);
        const auto* gains = report["measured_behavior"]["sine_1k"]["gain_change_db"].getArray();
        // The 1 kHz sweep is expected to have eleven steps. The guard below tolerates any count of
        // two or more.
        EXPECT_TRUE (gains != nullptr && gains->size() == 11) << e.label;

        // With no array or fewer than two steps, zeros are returned so the callers' expectations
        // fail on values rather than on a missing element.
        if (gains == nullptr || gains->size() < 2)
            return std::pair { 0.0, 0.0 };

        // The last step is the hottest and the first the quietest. For example, gains from -0.1 to
        // -2.3 give hottest -2.3 and compression -0.1 - (-2.3) = 2.2.
        const auto hottest = (double) gains->getLast(), compression = (double) gains->getFirst() - hottest;
        EXPECT_TRUE (holdsFigure (e, "driveGainChangeDb") && holdsFigure (e, "driveCompressionDb")) << e.label;
        // Exact float equality for a value the entry copies, but a tolerance for the difference,
        // which the entry may compute in float.
        EXPECT_FLOAT_EQ (e.driveGainChangeDb, (float) hottest) << e.label;
        EXPECT_NEAR (e.driveCompressionDb, compression, 1.0e-4) << e.label;
        return std::pair { hottest, compression };
    };

    // Each lambda checks the report's figures against the fixture's settings within a tolerance,
    // checks that the entry copies them, and builds the expected phrases with the same formatting
    // the texts use.
    const Case cases[] {
        { "comp", [&] (const LibraryStateEntry& e)
            {
                // The figures are the report's, and the report's are the fixture's 4:1 at -30 dB.
                const auto threshold = reportNumber (e, "static_curve", "threshold_like_db");
                const auto ratio = reportNumber (e, "static_curve", "ratio_like");
                // Tolerances of 3 dB and 0.8 around the fixture's -30 dB and 4:1.
                EXPECT_NEAR (threshold, -30.0, 3.0);
                EXPECT_NEAR (ratio, 4.0, 0.8);
                EXPECT_FLOAT_EQ (e.thresholdEstimateDb, (float) threshold);
                EXPECT_FLOAT_EQ (e.estimatedRatio, (float) ratio);
                // The threshold takes one decimal and the ratio two. A threshold of -29.84 and a
                // ratio of 3.97 give "Threshold sits near -29.8 dB, ratio reads about 3.97:1", and
                // the same figures fill the one-line row.
                return juce::StringArray { "Threshold sits near " + fixed (threshold, 1) + " dB, ratio reads about " + fixed (ratio, 2) + ":1",
                    "Dyn   ratio " + fixed (ratio, 2) + ":1 | threshold " + fixed (threshold, 1) + " dB" };
            },
            { "-120.0", "CPU load", "mostly clean", "Mono fragility", "Color THD" } },
        { "comp hard", [&] (const LibraryStateEntry& e)
            {
                const auto ratio = reportNumber (e, "static_curve", "ratio_like");
                // A wider tolerance than the 4:1 case allows around the fixture's 8:1.
                EXPECT_NEAR (ratio, 8.0, 2.0);
                return juce::StringArray { "ratio reads about " + fixed (ratio, 2) + ":1" };
            },
            { "-120.0", "CPU load" } },
        { "reverb", [&] (const LibraryStateEntry& e)
            {
                const auto decay = reportNumber (e, "impulse", "rt60_estimated_from_rt30_ms");
                // 60 ms is 5% of the fixture's 1200 ms.
                EXPECT_NEAR (decay, 1200.0, 60.0) << "the fixture's RT60";
                EXPECT_FLOAT_EQ (e.reverbDecay60Ms, (float) decay);
                // The same decay is expected with one decimal in the sentence and with two in the
                // row.
                return juce::StringArray { "the RT-like decay is about " + fixed (decay, 1) + " ms", "| RT-like decay " + fixed (decay, 2) + " ms" };
            },
            { "falls 20 dB in about 0.0 ms", "RT60", "RT20", "decay20", "CPU load", "Density reads" } },
        { "saturation", [&] (const LibraryStateEntry& e)
            {
                const auto [hottest, compression] = sweepGains (e);
                // A negative hottest step and a positive compression together make the text call
                // the drive compressing.
                EXPECT_LT (hottest, -0.5) << "tanh compresses its hottest step";
                EXPECT_GT (compression, 0.5);
                return juce::StringArray { "At the hottest 1 kHz drive step the level changes by " + signedText (hottest) + " dB, " + fixed (compression, 1)
                                               + " dB less gain than at the quietest step, so the drive compresses as it saturates",
                    "Drive hottest 1 kHz step " + signedText (hottest) + " dB | compression " + signedText (compression) + " dB",
                    "Color-led processor" };
            },
            { "mostly clean", "CPU load", "THD" } },
        { "even hot", [&] (const LibraryStateEntry& e)
            {
                // x + x^2 adds its second harmonic and offset to the level: the drive lifts it.
                const auto [hottest, compression] = sweepGains (e);
                // Here compression comes out negative, so the phrase uses -compression. Gains from
                // 0.1 to 4.0 give compression -3.9 and the text "3.9 dB more gain".
                EXPECT_GT (hottest, 3.0);
                return juce::StringArray { "At the hottest 1 kHz drive step the level changes by " + signedText (hottest) + " dB, " + fixed (-compression, 1)
                                               + " dB more gain than at the quietest step, so the drive lifts the level",
                    "Color-led processor" };
            },
            { "CPU load", "THD" } },
        { "even light", [&] (const LibraryStateEntry& e)
            {
                const auto [hottest, compression] = sweepGains (e);
                // The light even-order setting moves the level only about half a dB. Its absent
                // phrases require that it is not called colour-led.
                EXPECT_NEAR (hottest, 0.5, 0.3);
                return juce::StringArray { "so the drive leaves the level about where it was" };
            },
            { "Color-led", "CPU load", "THD" } },
        { "eq", [&] (const LibraryStateEntry& e)
            {
                // The bell's +6 dB at 1 kHz. The "+" is written into the phrase because only a
                // positive peak is expected.
                const auto peak = reportNumber (e, "sweep_magnitude_response", "peak_gain_db");
                EXPECT_NEAR (peak, 6.0, 1.0);
                return juce::StringArray { "resonance +" + fixed (peak, 1) + " dB" };
            },
            { "CPU" } },
        { "limiter", [] (const LibraryStateEntry&)
            { return juce::StringArray { "Control curve is the primary read here" }; },
            { "-120.0", "CPU load" } },
    };

    // Every case's detail text is built with null for both optional arguments. Every expected
    // phrase must be found in it and no absent phrase may appear.
    for (const auto& c : cases)
    {
        const auto& entry = savedEntry (c.kind);
        const auto text = buildStateDetailText (entry, nullptr, nullptr);

        for (const auto& phrase : c.expectedPhrases (entry))
            EXPECT_TRUE (text.contains (phrase)) << c.kind << ": \"" << phrase << "\" missing in\n"
                                                 << text;

        for (const auto& phrase : c.absentPhrases)
            EXPECT_FALSE (text.contains (phrase)) << c.kind << ": \"" << phrase << "\" in\n"
                                                  << text;

        // No figure may be shown as a negative zero.
        EXPECT_FALSE (text.contains ("-0.0")) << c.kind;
        // A lowercase word right after a full stop marks a sentence that was joined without a
        // capital.
        EXPECT_FALSE (text.contains (". mono") || text.contains (". space")) << c.kind << ": sentences start with a capital";
    }

    // The label names the plug-in once; saves cycle through colours that are not comparison colours.
    EXPECT_EQ (comp.label, juce::String::fromUTF8 ("Fixture Target \xe2\x80\xa2 Comp Trace ") + juce::Time (comp.savedAtMs - 60000).formatted ("%H:%M") + " comp");

    // Each save's colour is palette entry i modulo the palette size, so the colours wrap once the
    // palette is used up, and none may be one of the comparison colours.
    for (size_t i = 0; i < savedLibrary().size(); ++i)
    {
        const auto colour = savedLibrary()[i].colour;
        EXPECT_EQ (colour, savedStatePalette()[i % savedStatePalette().size()]) << i;
        EXPECT_EQ (std::find (comparisonColours().begin(), comparisonColours().end(), colour), comparisonColours().end()) << i;
    }
}

static void expectTheLibraryViewShowsEverySaveWholeAndDifferingSettingsApart()
{
    // Installs the eleven saves for the view. The helper clears the library again at its end.
    test_utils::useLibrary (savedLibrary());

    // The two lambdas give the target's name and maker. The selected plug-in key below is expected
    // to be the one made from exactly these strings, with the maker in lower case.
    DiagnosticLibraryComponent view ([]
        { return juce::String ("Fixture Target"); },
        []
        { return juce::String ("fixture works"); });

    // The same view is checked at 1080 by 760 and at the view's minimum size, repainted after each
    // resize.
    for (const auto& [size, fileName] : { std::pair { juce::Point<int> { 1080, 760 }, "brivolan-library-saved-traces-1080x760.png" },
             std::pair { juce::Point<int> { libraryViewMinimumWidth, libraryViewMinimumHeight }, "brivolan-library-saved-traces-minimum.png" } })
    {
        view.setSize (size.x, size.y);
        paintOnce (view);
        const auto where = juce::String (size.x) + " x " + juce::String (size.y);
        EXPECT_EQ (view.getSelectedPluginKey(), makeIdentityKey ("Fixture Target", "fixture works")) << where;

        // Every panel shows: the list's card, the wheel, the map and the focused state's text.
        const auto layout = layoutLibraryView (view.getLocalBounds());

        // Each of the four panels must be at least 150 wide and 150 high.
        for (const auto& panel : { layout.listPanel, layout.wheel, layout.map, layout.statePanel })
            EXPECT_TRUE (panel.getWidth() >= 150.0f && panel.getHeight() >= 150.0f) << where << ": " << panel.toString();

        EXPECT_TRUE (view.getDetailTextBox().isVisible()) << where;
        expectWholeText (view, where);
        test_utils::writeScreenshot (view.createComponentSnapshot (view.getLocalBounds()), fileName);
    }

    // Real targets' long names and makers show whole too.
    auto renamed = savedLibrary();

    // Every entry gets a longer target and maker, and its label is rebuilt from them, so the list
    // draws the longer strings.
    for (auto& entry : renamed)
    {
        entry.target = "Dragonfly Early Reflections";
        entry.manufacturer = "Michael Willis";
        entry.label = makeStateLabel (entry.target, entry.stateLabel, 0);
    }

    test_utils::useLibrary (renamed);
    DiagnosticLibraryComponent longNames ([]
        { return juce::String ("Dragonfly Early Reflections"); },
        []
        { return juce::String ("Michael Willis"); });
    // Only the minimum size is checked, since it leaves the least room for the longer strings.
    longNames.setSize (libraryViewMinimumWidth, libraryViewMinimumHeight);
    paintOnce (longNames);
    expectWholeText (longNames, "long names at the minimum size");
    test_utils::writeScreenshot (longNames.createComponentSnapshot (longNames.getLocalBounds()), "brivolan-library-long-names-minimum.png");

    // With the saves of one trace type the newest, the focused one's view places their differing settings apart.
    struct Apart
    {
        // The trace label whose saves are moved to the end, the two kinds whose markers must lie
        // apart, the screenshot name, and optionally the wheel axis to hover.
        const char* traceLabel;
        const char* first;
        const char* second;
        const char* fileName;
        const char* hoveredAxis = nullptr; // and on the map this wheel axis chooses
    };

    // Only the saturation pair also hovers an axis, the "Color" axis.
    for (const auto& apart : { Apart { "Comp Trace", "comp", "comp hard", "brivolan-library-saved-comp-focused.png" },
             Apart { "EQ Trace", "eq", "eq cut", "brivolan-library-saved-eq-focused.png" },
             Apart { "Saturation Trace", "even light", "even hot", "brivolan-library-saved-saturation-focused.png", "Color" } })
    {
        // stable_partition moves the other trace types to the front and this type's saves to the
        // end, each group keeping its table order. Its return value is not needed.
        auto reordered = savedLibrary();
        std::stable_partition (reordered.begin(), reordered.end(), [&apart] (const LibraryStateEntry& e)
            { return e.traceFocusLabel != apart.traceLabel; });
        test_utils::useLibrary (reordered);

        DiagnosticLibraryComponent focusedView ([]
            { return juce::String ("Fixture Target"); },
            []
            { return juce::String ("fixture works"); });
        focusedView.setSize (1080, 760);
        paintOnce (focusedView);

        const auto& first = savedEntry (apart.first);
        const auto& second = savedEntry (apart.second);
        // In the view's first map the pair must lie more than 10 pixels apart.
        EXPECT_GT (markerOf (focusedView, first.key).getDistanceFrom (markerOf (focusedView, second.key)), 10.0f) << apart.first << " against " << apart.second;

        // Only saves that measured the map's figures are placed on it.
        for (const auto& area : focusedView.getStateMarkerAreas())
        {
            // For the Comp pair only, every marker belonging to a save must be that of a save
            // holding a threshold figure or a ratio figure.
            for (const auto& entry : savedLibrary())
            {
                if (entry.key == area.key && juce::String (apart.traceLabel) == "Comp Trace")
                {
                    EXPECT_TRUE (holdsAnyFigure (entry, { "thresholdEstimateDb", "estimatedRatio" })) << entry.label;
                }
            }
        }
        expectWholeText (focusedView, apart.traceLabel);
        test_utils::writeScreenshot (focusedView.createComponentSnapshot (focusedView.getLocalBounds()), apart.fileName);

        // Pairs with no axis to hover end here.
        if (apart.hoveredAxis == nullptr)
            continue;

        // The map of the axis the settings differ on sets them far apart.
        const auto& regions = focusedView.getHoverRegions();
        // The hover region titled with the axis name. The ASSERT ends the helper if the view has
        // none.
        const auto axis = std::find_if (regions.begin(), regions.end(), [&apart] (const HoverRegion& r)
            { return r.title == apart.hoveredAxis; });
        ASSERT_NE (axis, regions.end()) << apart.hoveredAxis;
        // A synthetic mouse move at the region's centre, then a repaint, must make that region's
        // group the active axis group.
        focusedView.mouseMove (editor_test::mouseEventOn (focusedView, axis->bounds.getCentre()));
        paintOnce (focusedView);
        EXPECT_EQ (focusedView.getActiveAxisGroup(), (size_t) axis->group);
        // A far stricter bound than the 10 pixels of the first map, because the pair differs on
        // this axis.
        EXPECT_GT (markerOf (focusedView, first.key).getDistanceFrom (markerOf (focusedView, second.key)), 100.0f) << apart.hoveredAxis;
        expectWholeText (focusedView, apart.hoveredAxis);
        // The hovered map's screenshot name is the lower-cased axis title, then "-map-", then the
        // pair's file name.
        test_utils::writeScreenshot (focusedView.createComponentSnapshot (focusedView.getLocalBounds()), juce::String (apart.hoveredAxis).toLowerCase() + "-map-" + apart.fileName);
    }

    // Empties the library so later tests start without these saves.
    test_utils::useLibrary ({});
}

TEST (SavedTraceFigures, AReverbSaveReadsInTheLibraryAsOnTheDashboard)
{
    // One figure per quantity: the library's reverb texts quote what the dashboard's pages and
    // cards quote, under the same names; a pre-delay of 0 is a 0 in both.
    std::vector<LibraryStateEntry> saves;

    // Two reverb saves, one with 20 ms of pre-delay and one with none. The second is the newer.
    for (const auto preDelayMs : { 20.0f, 0.0f })
    {
        FixtureSettings settings;
        settings.model = FixtureModel::reverb;
        settings.reverb = { 900.0f, preDelayMs };
        auto capture = renderTraceThroughFixture (traceFocusReverb, settings, sampleRate);
        capture.measuredLeft = capture.measuredRight = capture.measured;

        SavedTraceRequest request;
        request.targetName = "Fixture Target";
        request.targetMaker = "Fixture Works";
        request.traceFocus = traceFocusReverb;
        request.testSetKey = testSetKey (traceFocusReverb);
        request.report = evaluateCompletedTrace (traceFocusReverb, capture, sampleRate);
        request.name = "reverb " + juce::String (preDelayMs) + " ms";
        // Each save is stamped one minute after the previous one.
        request.nowMs = 1765600000000 + (juce::int64) saves.size() * 60000;
        const auto entry = makeSavedTraceEntry (saves, request);
        ASSERT_TRUE (entry.has_value()) << preDelayMs;
        saves.push_back (*entry);

        // The dashboard's texts of the same report.
        PageTrendContext context;
        context.traceKind = traceFocusReverb;
        context.traceComplete = true;
        context.traceProgress = 1.0f;
        context.report = request.report;
        // Finds the reverb page with this chart number and builds its trend text. A missing page
        // gives an empty string, so numberAfter returns NaN and the checks on it fail.
        const auto pageText = [&context] (int chart)
        {
            for (const auto& page : buildReportPages (traceFocusReverb))
                if (page.chartNumber == chart)
                    return buildPageTrendText (context, page);

            return juce::String();
        };

        const auto impulsePage = pageText (27), burstPage = pageText (30);
        // The detail text of the report's first summary card.
        const auto decayCard = request.report["summary_cards"][0]["detail"].toString();
        const auto libraryText = buildStateDetailText (*entry, nullptr, nullptr);
        const auto label = juce::String (preDelayMs) + " ms pre-delay";

        // The number that follows `marker` in `text`; NaN without the marker.
        const auto numberAfter = [] (const juce::String& text, const juce::String& marker)
        { return text.contains (marker) ? text.fromFirstOccurrenceOf (marker, false, false).getDoubleValue() : std::nan (""); };

        // The RT-like decay: the dashboard's 3 significant digits, the card's 6, the library's 2 and 1 decimals.
        const auto decay = (double) entry->reverbDecay60Ms;
        // For a 912.34 ms decay, three significant digits read 912, which is within 0.6% (about
        // 5.5 ms). Two decimals are off by at most 0.005, under 0.006, and one decimal by at most
        // 0.05, under 0.06.
        EXPECT_NEAR (numberAfter (impulsePage, "RT-like decay is about "), decay, 0.006 * decay) << label << ": " << impulsePage;
        EXPECT_NEAR (numberAfter (decayCard, "around "), decay, 0.01) << label << ": " << decayCard;
        EXPECT_NEAR (numberAfter (libraryText, "| RT-like decay "), decay, 0.006) << label << ":\n"
                                                                                  << libraryText;
        EXPECT_NEAR (numberAfter (libraryText, "the RT-like decay is about "), decay, 0.06) << label << ":\n"
                                                                                            << libraryText;

        // The noise burst's 20 dB fall, under a name that says so.
        const auto fall = (double) entry->reverbDecay20Ms;
        // The 20 dB fall uses the same tolerances as the decay: relative on the dashboard page,
        // 0.006 for two decimals and 0.06 for one in the library.
        EXPECT_NEAR (numberAfter (burstPage, "reaches -20 dB in "), fall, 0.006 * fall) << label << ": " << burstPage;
        EXPECT_NEAR (numberAfter (libraryText, "burst -20 dB in "), fall, 0.006) << label << ":\n"
                                                                                 << libraryText;
        EXPECT_NEAR (numberAfter (libraryText, "the noise burst falls 20 dB in about "), fall, 0.06) << label << ":\n"
                                                                                                     << libraryText;

        // The pre-delay: a value in both, 0 included.
        EXPECT_NEAR (entry->reverbPreDelayMs, preDelayMs, 0.05) << label;
        EXPECT_NEAR (numberAfter (impulsePage, "pre-delay-like response "), preDelayMs, 0.05) << label << ": " << impulsePage;
        EXPECT_NEAR (numberAfter (libraryText, "pre "), preDelayMs, 0.05) << label << ":\n"
                                                                          << libraryText;
        // The impulse page text may not contain a double dash, the case of zero pre-delay
        // included.
        EXPECT_FALSE (impulsePage.contains ("--")) << label << ": " << impulsePage;

        // The focused view's rows, under the same names.
        juce::StringArray rows;

        // Each focused-view row is its key and value joined by a space.
        for (const auto& row : reverbValueRows (*entry))
            rows.add (row.key + " " + row.value);

        // StringArray equality compares order as well, so the rows must be pre-delay with two
        // decimals, then the 20 dB fall with one, then the decay with one.
        const juce::StringArray expectedRows { "Pre " + juce::String (entry->reverbPreDelayMs, 2) + " ms", "-20 dB " + juce::String (fall, 1) + " ms", "RT-like " + juce::String (decay, 1) + " ms" };
        EXPECT_EQ (rows, expectedRows) << label;

        // None of these names may appear in the detail text or in the rows.
        for (const auto* misnamed : { "RT20", "RT60", "decay20" })
            EXPECT_FALSE (libraryText.contains (misnamed) || rows.joinIntoString (" ").contains (misnamed)) << label << ": " << misnamed;
    }

    // The focused view of the newest save (pre-delay 0) shows its rows whole at both sizes.
    test_utils::useLibrary (saves);
    // The maker lambda reads `saves` by reference, and `saves` outlives the view.
    DiagnosticLibraryComponent view ([]
        { return juce::String ("Fixture Target"); },
        [&saves]
        { return saves.front().manufacturer; });

    // Both sizes repaint the one view and check that its text is drawn whole.
    for (const auto& [size, fileName] : { std::pair { juce::Point<int> { 1080, 760 }, "brivolan-library-saved-reverb-focused.png" },
             std::pair { juce::Point<int> { libraryViewMinimumWidth, libraryViewMinimumHeight }, "brivolan-library-saved-reverb-focused-minimum.png" } })
    {
        view.setSize (size.x, size.y);
        paintOnce (view);
        expectWholeText (view, fileName);
        test_utils::writeScreenshot (view.createComponentSnapshot (view.getLocalBounds()), fileName);
    }

    // Empties the library so later tests start without these saves.
    test_utils::useLibrary ({});
}

// Both helpers run in one test, so the shared library's renders happen once. A fatal failure in
// the first helper ends only that helper, and the view checks still run.
TEST (SavedTraceFigures, SavesHoldTheirReportsFiguresAndTheLibraryViewShowsThemWholeAndApart)
{
    expectEachSaveHoldsItsReportsFiguresAndItsTextsStateThem();
    expectTheLibraryViewShowsEverySaveWholeAndDifferingSettingsApart();
}
} // namespace saved_trace_figures_test

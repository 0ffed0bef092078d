// Where the editor puts its controls at any size within its limits, and what it paints.
#include "EditorTestSupport.h"

#include "dashboard/TraceReportDashboard.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "editor/EditorLayout.h"
#include "editor/HostedParameterPanel.h"
#include "test_utils/DrawnTextCheck.h"
#include "test_utils/FakePluginInstance.h"

#include <gtest/gtest.h>

namespace editor_layout_test
{
using namespace editor_test;

namespace
{
void installFakeTarget (BrivolanAudioProcessor& processor, const juce::String& name = "Fake Target", const juce::String& maker = "Tests")
{
    auto fake = std::make_unique<test_utils::FakePluginInstance> (name, maker);
    fake->getLog()->spinWhileRendering = false;
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);
}

juce::StringArray traceButtonCaptions (BrivolanAudioProcessorEditor& editor)
{
    juce::StringArray captions;

    for (int i = 0; i < 7; ++i)
        captions.add (editor.getTraceTypeButton (i).getButtonText());

    return captions;
}

/** The innermost showing component at `point` of `parent`, whether or not it takes clicks (a window not on screen takes none). */
const juce::Component& componentDrawnAt (const juce::Component& parent, juce::Point<int> point)
{
    for (int i = parent.getNumChildComponents(); --i >= 0;)
        if (const auto* child = parent.getChildComponent (i); child->isVisible() && child->getBounds().contains (point))
            return componentDrawnAt (*child, point - child->getPosition());

    return parent;
}
} // namespace

TEST (EditorLayout, GeometryAt900x580)
{
    BrivolanAudioProcessor processor;
    installFakeTarget (processor);
    auto editor = openEditor (processor);
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 900, 580));

    auto* title = findChildShowing (*editor, "Brivolan");
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (21, 6, 146, 42));
    EXPECT_EQ (editor->getDashboard()->getBounds(), juce::Rectangle<int> (7, 54, 631, 519));
    EXPECT_EQ (editor->getParameterPanel()->getBounds(), juce::Rectangle<int> (645, 54, 248, 519));
    EXPECT_EQ (toolbarStripFor (editor->getLocalBounds()), juce::Rectangle<float> (191.0f, 8.0f, 702.0f, 38.0f));

    // The toolbar runs from x 195 over 694 px: trace types from the left, Target, UI and Analyze flush right.
    const juce::StringArray order { "Comp", "EQ", "Multiband", "Dynamic EQ", "Limiter", "Saturation", "Reverb", "Load A...", "A Controls", "Analyze" };
    int previousRight = 195 - toolbarGap;

    for (const auto& name : order)
    {
        auto* button = findChild (*editor, name);
        ASSERT_NE (button, nullptr) << name;
        ASSERT_TRUE (button->isVisible()) << name;
        EXPECT_EQ (button->getY(), 11) << name;
        EXPECT_EQ (button->getHeight(), 32) << name;
        EXPECT_GE (button->getX() - previousRight, toolbarGap) << name;
        previousRight = button->getRight();
    }

    EXPECT_EQ (findChild (*editor, "Comp")->getX(), 195);
    EXPECT_EQ (findChild (*editor, "Analyze")->getRight(), 195 + 694);
    EXPECT_EQ (findChild (*editor, "Load A...")->getX() - findChild (*editor, "Reverb")->getRight(), toolbarGroupGap);
}

TEST (EditorLayout, PanelWidthFollowsTheWindowWithinItsLimits)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);

    // A quarter of the inner width, kept within 248..296 px.
    for (auto [width, panel] : { std::pair { 860, 248 }, std::pair { 1100, 282 }, std::pair { 1600, 296 } })
    {
        editor->setSize (width, 700);
        EXPECT_EQ (editor->getParameterPanel()->getWidth(), panel) << width;
        EXPECT_EQ (editor->getParameterPanel()->getRight(), width - 7) << width;
        EXPECT_EQ (editor->getDashboard()->getRight() + 7, editor->getParameterPanel()->getX()) << width;
    }
}

TEST (EditorLayout, EveryVisibleControlStaysInsideAndUnclippedAtTheLimits)
{
    for (const auto withTarget : { false, true })
    {
        BrivolanAudioProcessor processor;

        if (withTarget)
            installFakeTarget (processor, "A Target With A Rather Long Product Name");

        auto editor = openEditor (processor);
        const auto captionFont = makeStyledFont (12.0f, "SemiBold");

        for (auto [w, h] : { std::pair { 860, 560 }, std::pair { 900, 580 }, std::pair { 1600, 1000 } })
        {
            editor->setSize (w, h);
            editor->timerCallback();
            const auto where = juce::String (w) + " x " + juce::String (h) + (withTarget ? " with a target" : "");
            std::vector<juce::Rectangle<int>> toolbar;

            for (auto* child : visibleChildren (*editor))
            {
                const auto bounds = child->getBounds();
                EXPECT_FALSE (bounds.isEmpty()) << where << ": " << child->getName();
                EXPECT_TRUE (editor->getLocalBounds().contains (bounds)) << where << ": " << child->getName() << " at " << bounds.toString();

                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                {
                    // The caption fits the look-and-feel's text box (7 px in from each side) uncut.
                    EXPECT_LE (captionFont.getStringWidthFloat (button->getButtonText()), (float) (bounds.getWidth() - 14)) << where << ": " << button->getButtonText();
                    toolbar.push_back (bounds);
                }
            }

            auto* title = dynamic_cast<juce::Label*> (findChildShowing (*editor, "Brivolan"));
            ASSERT_NE (title, nullptr);
            EXPECT_LE (title->getFont().getStringWidthFloat (title->getText()), (float) title->getWidth()) << where;

            EXPECT_EQ (toolbar.size(), withTarget ? 10u : 8u) << where;

            for (size_t i = 0; i < toolbar.size(); ++i)
                for (size_t j = i + 1; j < toolbar.size(); ++j)
                    EXPECT_FALSE (toolbar[i].intersects (toolbar[j])) << where << ": " << toolbar[i].toString() << " and " << toolbar[j].toString();
        }
    }
}

TEST (EditorLayout, AtTheSmallestSizeALongTargetAndMakerShowWhole)
{
    // Real targets' long names: the maker takes a line of its own when it does not fit beside the name.
    for (const auto& [name, maker] : { std::pair { "Dragonfly Early Reflections", "Michael Willis" }, std::pair { "Dragonfly Early Reflections", "Martin Eastwood, falkTX" } })
    {
        BrivolanAudioProcessor processor;
        installFakeTarget (processor, name, maker);
        auto editor = openEditor (processor);
        editor->setSize (BrivolanAudioProcessorEditor::minWidth, BrivolanAudioProcessorEditor::minHeight);
        click (*findChild (*editor, "Reverb"));

        // As the user sees it a moment later: what the window reads in the background (the
        // library) has arrived, whatever the machine's load.
        for (int tick = 0; tick < 4; ++tick)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            editor->timerCallback();
        }

        const auto glyphs = test_utils::recordGlyphs (*editor);
        const auto header = editor->getDashboard()->getBounds().withHeight (62);
        int inHeader = 0;

        for (const auto& glyph : glyphs)
            inHeader += header.toFloat().contains (glyph.box.getCentre()) ? 1 : 0;

        for (const auto& glyph : test_utils::cutGlyphs (glyphs))
            ADD_FAILURE() << maker << ": cut " << test_utils::describeGlyph (glyph);

        for (const auto& glyph : test_utils::shortenedTexts (glyphs))
        {
            const auto& there = componentDrawnAt (*editor, glyph.box.getCentre().toInt());
            const auto* label = dynamic_cast<const juce::Label*> (&there);
            EXPECT_FALSE (header.toFloat().contains (glyph.box.getCentre()) || glyph.box.getY() < 50.0f)
                << maker << ": shortened " << test_utils::describeGlyph (glyph) << " in " << typeid (there).name() << " " << there.getName()
                << (label != nullptr ? " \"" + label->getText() + "\"" : juce::String());
        }

        // Every letter of the name and the maker, and the header's controls' captions ("Saved Data", "Summary", ...).
        const auto letters = [] (const juce::String& text)
        { return text.removeCharacters (" ").length(); };
        EXPECT_GE (inHeader, letters (name) + letters (maker)) << maker;
    }
}

TEST (EditorLayout, CompactCaptionsOnlyWhileTheFullOnesDoNotFit)
{
    BrivolanAudioProcessor processor;
    installFakeTarget (processor);
    auto editor = openEditor (processor);
    const juce::StringArray full { "Comp", "EQ", "Multiband", "Dynamic EQ", "Limiter", "Saturation", "Reverb" };
    const juce::StringArray compact { "Comp", "EQ", "Multi", "Dyn EQ", "Limiter", "Sat", "Reverb" };

    EXPECT_EQ (traceButtonCaptions (*editor), full);

    // Narrower than the host may make it: only the compact captions leave room for the right group.
    editor->setSize (640, 580);
    EXPECT_EQ (traceButtonCaptions (*editor), compact);

    editor->setSize (900, 580);
    EXPECT_EQ (traceButtonCaptions (*editor), full);
}

TEST (EditorLayout, ToolbarPlacementSharesOutTheSpareWidth)
{
    // 3 left buttons of 40 px and a right group of 50 + 30 px in 300 px: the right group ends at the right edge,
    // 8 px separate the groups, and the left group takes the rest, the first spare pixels going to the first buttons.
    const auto placement = placeToolbar (100, 11, 300, 32, { 40, 40, 40 }, { 50, 30 });
    ASSERT_EQ (placement.right.size(), 2u);
    EXPECT_EQ (placement.right[0], juce::Rectangle<int> (316, 11, 50, 32));
    EXPECT_EQ (placement.right[1], juce::Rectangle<int> (370, 11, 30, 32));

    // remaining = 300 - 84 - 8 = 208; spare = 208 - 120 - 8 = 80; 80 / 3 = 26 each, two more px for the first two.
    ASSERT_EQ (placement.left.size(), 3u);
    EXPECT_EQ (placement.left[0], juce::Rectangle<int> (100, 11, 67, 32));
    EXPECT_EQ (placement.left[1], juce::Rectangle<int> (171, 11, 67, 32));
    EXPECT_EQ (placement.left[2], juce::Rectangle<int> (242, 11, 66, 32));
    EXPECT_LE (placement.left[2].getRight() + toolbarGroupGap, placement.right[0].getX());

    // Too little room: widths are cut to what is left, never below 0.
    const auto cramped = placeToolbar (0, 0, 60, 20, { 40, 40 }, { 50 });
    EXPECT_EQ (cramped.right[0], juce::Rectangle<int> (10, 0, 50, 20));
    EXPECT_EQ (cramped.left[0].getWidth(), 2);
    EXPECT_EQ (cramped.left[1].getWidth(), 0);

    EXPECT_EQ (toolbarButtonWidthFor (30.2f, 50), 53);
    EXPECT_EQ (toolbarButtonWidthFor (10.0f, 50), 50);
    EXPECT_TRUE (toolbarNeedsCompactCaptions (100, { 50, 40 }, { 10 }));
    EXPECT_FALSE (toolbarNeedsCompactCaptions (112, { 50, 40 }, { 10 }));
}

TEST (EditorLayout, PaintsTheBackgroundStripAndTheLoadHighlight)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), backgroundBase.getARGB());

    // The strip's body, between the title and the first button.
    const auto strip = image.getPixelAt (193, 27);
    EXPECT_GT (strip.getBlue(), backgroundBase.getBlue());

    // Without a target the guide outlines "Target" in cyan, over the button's own outline.
    auto* loadButton = findChild (*editor, "Load A...");
    const auto outline = image.getPixelAt (loadButton->getX() + 1, loadButton->getBounds().getCentreY());
    EXPECT_GT ((int) outline.getGreen() - (int) outline.getRed(), 40) << outline.toDisplayString (true);
    EXPECT_GT ((int) outline.getBlue() - (int) outline.getRed(), 40) << outline.toDisplayString (true);
}
} // namespace editor_layout_test

// What the editor tells its user: its help texts name only what this build has and the buttons it shows.
#include "EditorTestSupport.h"

#include "editor/HostedParameterPanel.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace editor_help_texts_test
{
using namespace editor_test;

namespace
{
/** The tooltips of `component` and of everything inside it, shown or not. */
void collectTooltips (juce::Component& component, juce::StringArray& tips, bool onlyShown)
{
    if (onlyShown && ! component.isVisible())
        return;

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        tips.addIfNotAlreadyThere (client->getTooltip());

    for (auto* child : component.getChildren())
        collectTooltips (*child, tips, onlyShown);
}

/** True when `word` stands in `text` as a word of its own ("AU" in "AU/VST3", not in "AUTO"). */
bool hasWord (const juce::String& text, const juce::String& word)
{
    const auto isWordCharacter = [] (juce::juce_wchar c)
    { return juce::CharacterFunctions::isLetterOrDigit (c); };

    for (auto at = text.indexOf (word); at >= 0; at = text.indexOf (at + 1, word))
    {
        const auto before = at > 0 ? text[at - 1] : ' ';
        const auto after = text[at + word.length()];

        if (! isWordCharacter (before) && ! isWordCharacter (after))
            return true;
    }

    return false;
}

/** The captions of the editor's own buttons that are hidden now. */
juce::StringArray hiddenButtonCaptions (BrivolanAudioProcessorEditor& editor)
{
    juce::StringArray captions;

    for (auto* child : editor.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && ! button->isVisible())
            captions.add (button->getButtonText());

    return captions;
}

/** The texts a user can read in the window as it stands: the panel's and the shown controls' tooltips. */
juce::StringArray shownHelpTexts (BrivolanAudioProcessorEditor& editor, bool withTarget)
{
    auto& panel = *editor.getParameterPanel();
    juce::StringArray texts { panel.getSubtitle() };

    if (! withTarget)
        texts.add (HostedParameterPanel::helpText);

    collectTooltips (editor, texts, true);
    texts.removeEmptyStrings();
    return texts;
}
} // namespace

TEST (EditorHelpTexts, NameOnlyThisBuildsSetUpsAndTheButtonsTheWindowShows)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    CapturedNotices notices (*editor);

    // Every tooltip, shown or hidden, the panel's texts and the notices: no other build's formats.
    juce::StringArray everything;
    collectTooltips (*editor, everything, false);
    everything.addArray ({ editor->getParameterPanel()->getSubtitle(), HostedParameterPanel::helpText });

    editor->runAnalyze(); // without a target
    findChild (*editor, "Generate")->onClick();

    for (const auto& notice : notices.notices)
        everything.addArray ({ notice.title, notice.text });

    EXPECT_EQ (notices.notices.size(), 2u);
    EXPECT_GT (everything.size(), 40);

    for (const auto& text : everything)
        for (const auto* other : { "AU", "AAX", "AudioUnit" })
            EXPECT_FALSE (hasWord (text, other)) << other << " in \"" << text << "\"";

    // What the window shows names no button it hides, with and without a target.
    for (const auto withTarget : { false, true })
    {
        if (withTarget)
            editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);

        editor->timerCallback();
        editor->getParameterPanel()->refreshRows();

        const auto hidden = hiddenButtonCaptions (*editor);
        EXPECT_TRUE (hidden.contains ("Generate"));
        EXPECT_EQ (hidden.contains ("Analyze"), ! withTarget);

        for (const auto& text : shownHelpTexts (*editor, withTarget))
            for (const auto& caption : hidden)
                EXPECT_FALSE (hasWord (text, caption)) << "\"" << caption << "\" is hidden but \"" << text << "\" names it";
    }

    EXPECT_TRUE (juce::String (HostedParameterPanel::helpText).contains ("Linked pair"));
}
} // namespace editor_help_texts_test

/*
 * Builds the texts that name library entries: identity keys that group entries by plug-in, maker
 * spellings with their capitals, display labels of new entries, and the notices a save gives of
 * entries it dropped to stay within maxLibraryEntries. removedToMakeRoomNotice puts two
 * removedToMakeRoomText results on separate lines, in a fixed order.
 */
#include "library/LibraryLabels.h"

#include "library/LibraryXml.h"
#include "library/SentenceJoining.h"

juce::String makeIdentityKey (const juce::String& target, const juce::String& manufacturer)
{
    const auto name = target.trim();
    // Only the maker is lowered; the name keeps its case, so "EQ" and "eq" from one maker are
    // different identities.
    const auto maker = manufacturer.trim().toLowerCase();

    if (maker.isEmpty())
        return name;

    return maker + juce::String::charToString (0x1f) + name;
}

bool isSameMaker (const juce::String& a, const juce::String& b)
{
    return a.equalsIgnoreCase (b);
}

juce::String makerWithCapitals (const juce::String& maker, const juce::StringArray& spellings)
{
    // A spelling all in lower case is passed over, so an old lower-case entry never wins over one
    // with capitals; among the rest, the first match in list order wins.
    for (const auto& spelling : spellings)
        if (spelling != spelling.toLowerCase() && isSameMaker (spelling.trim(), maker.trim()))
            return spelling.trim();

    return maker;
}

juce::String makeStateLabel (const juce::String& name, const juce::String& stateLabel, int count)
{
    auto label = name.isNotEmpty() ? name : juce::String ("State");

    if (stateLabel.isEmpty())
        return label;

    auto state = stateLabel;

    // Example: name "Verb" and state "Verb Saved Trace" give "Saved Trace"; a state of "Verb "
    // whose rest is blank is kept whole.
    if (name.isNotEmpty() && state.startsWithIgnoreCase (name + " ") && state.substring (name.length()).trim().isNotEmpty())
        state = state.substring (name.length()).trim();

    label << " " << juce::String::fromUTF8 ("\xe2\x80\xa2") << " " << state; // U+2022

    // The test is on the state label as given, not the shortened one; count 2 appends " 3".
    if (stateLabel != "Fresh Load" && count > 0)
        label << " " << (count + 1);

    return label;
}

juce::String removedToMakeRoomText (const std::vector<LibraryStateEntry>& removed, bool othersSavedMeanwhile)
{
    if (removed.empty())
        return {};

    juce::StringArray names;

    for (const auto& entry : removed)
    {
        const auto& name = entry.label.isNotEmpty() ? entry.label : (entry.stateLabel.isNotEmpty() ? entry.stateLabel : entry.target);
        names.add ("\"" + name + "\"");
    }

    const auto why = othersSavedMeanwhile ? "Traces saved meanwhile in another window or program filled the library's " + juce::String (maxLibraryEntries) + " places"
                                          : "The library holds " + juce::String (maxLibraryEntries) + " traces";
    return why + ": " + joinWithAnd (names) + (removed.size() == 1 ? " was" : " were") + " removed to make room.";
}

juce::String removedToMakeRoomNotice (const std::vector<LibraryStateEntry>& removedFromFull, const std::vector<LibraryStateEntry>& removedFilledMeanwhile)
{
    juce::StringArray texts { removedToMakeRoomText (removedFromFull), removedToMakeRoomText (removedFilledMeanwhile, true) };
    texts.removeEmptyStrings();
    return texts.joinIntoString ("\n");
}

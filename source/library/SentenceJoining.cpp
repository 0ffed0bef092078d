/*
 * Joins phrases into prose, either as sentences that each end in one period or as an English word
 * list with a serial comma. Both functions skip blank items.
 */
#include "library/SentenceJoining.h"

namespace
{
juce::String withoutClosingMarks (juce::String text)
{
    text = text.trim();

    // Loops so that "Done?!" loses both marks, trimming in between so that "ok. ." becomes "ok".
    while (text.endsWithChar ('.') || text.endsWithChar ('!') || text.endsWithChar ('?'))
        text = text.dropLastCharacters (1).trimEnd();

    return text;
}

/** Phrases written to follow another ("mapped moves ...") start a sentence of their own here. */
juce::String withCapital (const juce::String& text)
{
    // Only the first character is raised; the rest is kept as written.
    return text.isEmpty() ? text : juce::String::charToString (juce::CharacterFunctions::toUpperCase (text[0])) + text.substring (1);
}
} // namespace

juce::String joinSentences (const juce::StringArray& items)
{
    juce::StringArray sentences;

    for (const auto& item : items)
        if (const auto sentence = withoutClosingMarks (item); sentence.isNotEmpty())
            sentences.add (withCapital (sentence));

    if (sentences.isEmpty())
        return {};

    // For example, {"a.", " ", "b!"} gives "A. B."
    return sentences.joinIntoString (". ") + ".";
}

juce::String joinWithAnd (const juce::StringArray& items)
{
    juce::StringArray words;

    for (const auto& item : items)
        if (item.trim().isNotEmpty())
            words.add (item);

    // No items give an empty string and one item comes back as it is; items are kept untrimmed.
    if (words.size() <= 1)
        return words.joinIntoString ({});

    if (words.size() == 2)
        return words[0] + " and " + words[1];

    const auto last = words[words.size() - 1];
    words.remove (words.size() - 1);
    // For example, {"a", "b", "c"} gives "a, b, and c".
    return words.joinIntoString (", ") + ", and " + last;
}

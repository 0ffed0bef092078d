#include "editor/UpdateFeed.h"

#include <limits>

namespace
{
// The feed needs three levels; the framework's parser recurses once per level, so a reply of
// nested brackets could otherwise exhaust the worker's stack.
constexpr int maxFeedNesting = 64;

/** The deepest nesting of arrays and objects in a JSON text, strings skipped. */
int jsonNestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (auto c : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = juce::jmax (deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }

    return deepest;
}

/** The value of a run of digits; a run too long for an int reads as the largest int. */
int saturatedNumber (const juce::String& digits)
{
    juce::int64 value = 0;

    for (auto c : digits)
    {
        value = value * 10 + (c - '0');

        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }

    return (int) value;
}
} // namespace

juce::String builtInVersion()
{
    return BRIVOLAN_VERSION; // the project's version, from the build
}

std::vector<int> parseVersionNumbers (const juce::String& text)
{
    const auto kept = text.trim().retainCharacters ("0123456789.");
    std::vector<int> numbers;

    if (kept.isEmpty())
        return numbers;

    auto pieces = juce::StringArray::fromTokens (kept, ".", {});

    if (kept.endsWithChar ('.'))
        pieces.remove (pieces.size() - 1);

    for (const auto& piece : pieces)
        numbers.push_back (saturatedNumber (piece));

    return numbers;
}

bool isNewerVersion (const juce::String& current, const juce::String& candidate)
{
    const auto currentText = current.trim().toLowerCase();
    const auto candidateText = candidate.trim().toLowerCase();

    if (candidateText.isEmpty() || candidateText == currentText)
        return false;

    const auto currentNumbers = parseVersionNumbers (currentText);
    const auto candidateNumbers = parseVersionNumbers (candidateText);

    if (currentNumbers.empty() || candidateNumbers.empty())
        return true;

    const auto numberAt = [] (const std::vector<int>& numbers, size_t i)
    { return i < numbers.size() ? numbers[i] : 0; };

    for (size_t i = 0; i < juce::jmax (currentNumbers.size(), candidateNumbers.size()); ++i)
        if (numberAt (currentNumbers, i) != numberAt (candidateNumbers, i))
            return numberAt (currentNumbers, i) < numberAt (candidateNumbers, i);

    return false;
}

int updateResultForFeed (const juce::String& feedText, const juce::String& current)
{
    if (jsonNestingDepth (feedText) > maxFeedNesting)
        return -1;

    const auto root = juce::JSON::parse (feedText);

    if (! root.isObject())
        return -1;

    const auto products = root["products"];

    if (! products.isObject())
        return -1;

    const auto product = products["brivolan"];

    if (! product.isObject())
        return -1;

    return isNewerVersion (current, product["latest_version"].toString()) ? 2 : 1;
}

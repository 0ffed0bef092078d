#include "report/PlainXmlNesting.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
bool isBlank (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isLetterOrDigit (char c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameChar (char c) noexcept { return isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.'; }
bool isHexDigit (char c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/**
    Walks XML text one construct at a time, keeping the nesting in a counter rather than on the
    stack. It accepts only what it can follow exactly as the framework's parser does, so that a
    document it passes nests in that parser exactly as deep as counted here.
*/
class PlainXmlWalker
{
public:
    PlainXmlWalker (const char* text, size_t length)
        : position (text)
        , end (std::find (text, text + length, '\0')) // the parser stops at the first nul
    {
    }

    PlainXmlShape shape (int limit, int rootElementLimit)
    {
        PlainXmlShape failed;

        if (! skipProlog())
            return failed;

        auto root = readStartTag();

        if (root != Tag::open)
            return root == Tag::empty ? PlainXmlShape { 1, false } : failed;

        int depth = 1, deepest = 1, rootElements = 0;

        while (depth > 0)
        {
            if (position == end)
                return failed;

            if (*position != '<')
            {
                if (! skipTextCharacter())
                    return failed;
                continue;
            }

            if (bool ended = true; skipsCommentOrInstruction (ended))
            {
                if (! ended)
                    return failed;
                continue;
            }

            if (startsWith ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return failed;
                continue;
            }

            if (startsWith ("</"))
            {
                if (! skipPast (2, ">"))
                    return failed;
                --depth;
                continue;
            }

            // Counted before the element is read, so that a document of millions stops here.
            if (depth == 1 && ++rootElements > rootElementLimit)
                return { -1, true };

            const auto tag = readStartTag();

            if (tag == Tag::failed || depth + 1 > limit)
                return failed;

            deepest = std::max (deepest, depth + 1);

            if (tag == Tag::open)
                ++depth;
        }

        return { deepest, false };
    }

private:
    enum class Tag
    {
        open,
        empty,
        failed
    };

    bool startsWith (const char* literal) const noexcept
    {
        const auto length = std::strlen (literal);
        return (size_t) (end - position) >= length && std::memcmp (position, literal, length) == 0;
    }

    /** Moves past `skip` characters and then past the next `terminator`; false when there is none. */
    bool skipPast (size_t skip, const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);
        const auto* found = std::search (position + skip, end, terminator, terminator + length);

        if (found == end)
            return false;

        position = found + length;
        return true;
    }

    /** Skips a comment or processing instruction here; `ended` turns false when it never ends. */
    bool skipsCommentOrInstruction (bool& ended)
    {
        if (startsWith ("<!--"))
            ended = skipPast (4, "-->");
        else if (startsWith ("<?"))
            ended = skipPast (2, "?>");
        else
            return false;

        return true;
    }

    /** Blanks, comments and processing instructions before the root element; nothing else. */
    bool skipProlog()
    {
        for (;;)
        {
            skipBlanks();
            bool ended = true;

            if (! skipsCommentOrInstruction (ended))
                return true;

            if (! ended)
                return false;
        }
    }

    void skipBlanks() noexcept
    {
        while (position != end && isBlank (*position))
            ++position;
    }

    bool skipName() noexcept
    {
        const auto* start = position;

        while (position != end && isNameChar (*position))
            ++position;

        return position != start;
    }

    /** A reference the parser reads up to the same semicolon: &name;, &#digits; or &#xhex;. */
    bool skipEntity() noexcept
    {
        ++position;
        auto accepts = isLetterOrDigit;
        size_t longest = 32;

        if (position != end && *position == '#')
        {
            ++position;
            accepts = isDigit;
            longest = 12;

            if (position != end && (*position == 'x' || *position == 'X'))
            {
                ++position;
                accepts = isHexDigit;
                longest = 8;
            }
        }

        const auto* start = position;

        while (position != end && accepts (*position) && (size_t) (position - start) < longest)
            ++position;

        if (position == start || position == end || *position != ';')
            return false;

        ++position;
        return true;
    }

    /** One character of text or of an attribute value; a reference as a whole. */
    bool skipTextCharacter() noexcept
    {
        if (*position == '&')
            return skipEntity();

        ++position;
        return true;
    }

    bool skipQuoted() noexcept
    {
        const auto quote = *position++;

        while (position != end && *position != quote)
            if (! skipTextCharacter())
                return false;

        if (position == end)
            return false;

        ++position;
        return true;
    }

    /** A start tag at '<': its name, then attributes as name="value" or name='value'. */
    Tag readStartTag() noexcept
    {
        if (position == end || *position != '<')
            return Tag::failed;

        ++position;

        if (! skipName())
            return Tag::failed;

        for (;;)
        {
            skipBlanks();

            if (startsWith ("/>"))
            {
                position += 2;
                return Tag::empty;
            }

            if (startsWith (">"))
            {
                ++position;
                return Tag::open;
            }

            if (! skipName())
                return Tag::failed;

            skipBlanks();

            if (! startsWith ("="))
                return Tag::failed;

            ++position;
            skipBlanks();

            if (position == end || (*position != '"' && *position != '\'') || ! skipQuoted())
                return Tag::failed;
        }
    }

    const char* position;
    const char* end;
};
} // namespace

PlainXmlShape plainXmlShape (const char* text, size_t length, int nestingLimit, int rootElementLimit)
{
    return PlainXmlWalker (text, length).shape (nestingLimit, rootElementLimit);
}

int plainXmlNesting (const char* text, size_t length, int limit)
{
    return plainXmlShape (text, length, limit, std::numeric_limits<int>::max()).nesting;
}

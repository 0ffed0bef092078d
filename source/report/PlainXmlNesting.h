#pragma once

#include <cstddef>

/**
    Nesting depth of the document in `text`, found without recursion, or -1 when the text is
    not the plain XML this plug-in writes (elements, attributes in quotes, text, comments,
    processing instructions, CDATA; no document type) or nests deeper than `limit`. Files and
    blocks from outside are checked with it before the framework's recursive parser sees them.
*/
int plainXmlNesting (const char* text, size_t length, int limit);

/** How deep a plain XML document nests, and whether its root holds more elements than allowed. */
struct PlainXmlShape
{
    int nesting = -1; // as plainXmlNesting; also -1 when the root holds too many elements
    bool tooManyRootElements = false; // the walk stopped at the element past `rootElementLimit`
};

/** plainXmlNesting, stopping at the root's element number `rootElementLimit` + 1. */
PlainXmlShape plainXmlShape (const char* text, size_t length, int nestingLimit, int rootElementLimit);

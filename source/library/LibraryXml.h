#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/*
    The XML form of the library: a root "BRIVOLAN_DIAGNOSTIC_LIBRARY" with "version" 12 and
    one "ENTRY" per entry, oldest first. One table of fields drives both directions.
*/

constexpr int libraryFileVersion = 12;
constexpr int maxLibraryEntries = 96;
constexpr const char* libraryRootTag = "BRIVOLAN_DIAGNOSTIC_LIBRARY";

/** Erases the oldest (front) entries until at most 96 remain. */
void keepNewestLibraryEntries (std::vector<LibraryStateEntry>& entries);

/**
    The entries of a library document, oldest first, with the loader's defaults and
    inferences applied; entries without key or target are dropped and the newest 96 kept.
    The caller checks the root's tag.
*/
std::vector<LibraryStateEntry> readLibraryEntries (const juce::XmlElement& root);

/** The document of the newest 96 entries. Non-finite numbers are written as their field's default. */
std::unique_ptr<juce::XmlElement> makeLibraryDocument (const std::vector<LibraryStateEntry>& entries);

/** The ENTRY element of one entry, as the document holds it. */
std::unique_ptr<juce::XmlElement> makeEntryElement (const LibraryStateEntry& entry);

/** Every field the file keeps is the same in both (a report's text compared by its buffer first). */
bool sameLibraryEntry (const LibraryStateEntry& a, const LibraryStateEntry& b);

/** Longest names and labels read (longer ones are cut, ending in an ellipsis), and longest other texts. */
constexpr int maxLibraryNameLength = 256;
constexpr int maxLibraryTextLength = 8192;

/** Longest key read: a longer one keeps its start and ends in a hash of the whole, so keys stay apart. */
constexpr int maxLibraryKeyLength = 1024;

/** The key of an ENTRY element as the loader reads it, so that changes find their element by it. */
juce::String libraryKeyOf (const juce::XmlElement& entry);

/**
    Makes every attribute and text of the document one that XML 1.0 allows. The separator
    U+001F of identity keys is written as U+241F, which keys read back as U+001F (files of
    earlier versions hold U+001F itself, and read the same); any other character XML 1.0
    forbids becomes U+FFFD.
*/
void makeTextsValidXml (juce::XmlElement& document);

constexpr const char* libraryEntryTag = "ENTRY";
constexpr const char* libraryReportTag = "TRACE_REPORT";

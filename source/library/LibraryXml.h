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

constexpr const char* libraryEntryTag = "ENTRY";
constexpr const char* libraryReportTag = "TRACE_REPORT";

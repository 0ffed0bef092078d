#pragma once

#include "library/DiagnosticLibraryStore.h"

/*
    The one library of the process, shared by every plug-in instance in the host. It is
    made at its first use and read from its file once; message thread only.
*/

/** "Tovrel Audio/Brivolan/diagnostic-library.xml" in the user's application-data folder (not created here). */
juce::File getDiagnosticLibraryFile();

/** The process's store on that file. */
DiagnosticLibraryStore& diagnosticLibrary();

/** The process's list, oldest first, read from the file first. Change it, then call saveDiagnosticLibrary(). */
std::vector<LibraryStateEntry>& diagnosticLibraryEntries();

/** Reads the file the first time it is called in the process; later calls return at once. */
void loadDiagnosticLibrary();

/** Writes the newest 96 entries over the file; false when the file was not replaced. */
bool saveDiagnosticLibrary();

/** Pointers to all entries, oldest first; valid until the list next changes. */
std::vector<const LibraryStateEntry*> getLibraryEntries();

/** Erases every entry with this key and writes the file when one went; the number erased. */
int deleteLibraryState (const juce::String& key);

/** Erases every entry of this identity and exact context label and writes the file when one went; the number erased. */
int deleteLibrarySetup (const juce::String& identityKey, const juce::String& contextLabel);

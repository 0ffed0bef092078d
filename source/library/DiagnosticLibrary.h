#pragma once

#include "library/DiagnosticLibraryStore.h"

/*
    The one library of the process, shared by every plug-in instance in the host. It is made
    at its first use; its file is read and written off the message thread. Message thread only.
*/

/** "Tovrel Audio/Brivolan/diagnostic-library.xml" in the user's settings folder (userSettingsFolder(); not created here). */
juce::File getDiagnosticLibraryFile();

/** The process's store on that file. */
DiagnosticLibraryStore& diagnosticLibrary();

/**
    Lets the process's store go as the module's shutdown does, without waiting for its thread;
    the next use makes a fresh store, which reads the file again (tests).
*/
void releaseDiagnosticLibrary();

/** The process's list, oldest first, read from the file first. Change it, then call saveDiagnosticLibrary(). */
std::vector<LibraryStateEntry>& diagnosticLibraryEntries();

/** Starts the first read of the file; later calls return at once. The list fills when it comes in. */
void loadDiagnosticLibrary();

/** Merges what changed in the list into the file off the message thread; `done` hears there whether it was written. */
bool saveDiagnosticLibrary (DiagnosticLibraryStore::WriteDone done = {});

/** Pointers to all entries, oldest first; valid until the list next changes. */
std::vector<const LibraryStateEntry*> getLibraryEntries();

/** Erases every entry with this key and writes the file when one went (`done` hears how that went); the number erased. */
int deleteLibraryState (const juce::String& key, DiagnosticLibraryStore::WriteDone done = {});

/** Erases every entry of this identity and exact context label, as deleteLibraryState does. */
int deleteLibrarySetup (const juce::String& identityKey, const juce::String& contextLabel, DiagnosticLibraryStore::WriteDone done = {});

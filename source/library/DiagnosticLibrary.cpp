#include "library/DiagnosticLibrary.h"

#include "library/LibrarySetups.h"

juce::File getDiagnosticLibraryFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tovrel Audio")
        .getChildFile ("Brivolan")
        .getChildFile ("diagnostic-library.xml");
}

DiagnosticLibraryStore& diagnosticLibrary()
{
    static DiagnosticLibraryStore store (getDiagnosticLibraryFile(), {}, DiagnosticLibraryStore::Threading::background);
    return store;
}

std::vector<LibraryStateEntry>& diagnosticLibraryEntries()
{
    return diagnosticLibrary().entries();
}

void loadDiagnosticLibrary()
{
    diagnosticLibrary().load();
}

bool saveDiagnosticLibrary (DiagnosticLibraryStore::WriteDone done)
{
    return diagnosticLibrary().save (std::move (done));
}

std::vector<const LibraryStateEntry*> getLibraryEntries()
{
    return diagnosticLibrary().getEntries();
}

namespace
{
/** A deletion that erased nothing leaves the file alone. */
int saveAfterRemoving (int removed, DiagnosticLibraryStore::WriteDone done)
{
    if (removed > 0)
        saveDiagnosticLibrary (std::move (done));

    return removed;
}
} // namespace

int deleteLibraryState (const juce::String& key, DiagnosticLibraryStore::WriteDone done)
{
    loadDiagnosticLibrary();
    return saveAfterRemoving (removeEntriesWithKey (diagnosticLibraryEntries(), key), std::move (done));
}

int deleteLibrarySetup (const juce::String& identityKey, const juce::String& contextLabel, DiagnosticLibraryStore::WriteDone done)
{
    loadDiagnosticLibrary();
    return saveAfterRemoving (removeSetupEntries (diagnosticLibraryEntries(), identityKey, contextLabel), std::move (done));
}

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
    static DiagnosticLibraryStore store (getDiagnosticLibraryFile());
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

bool saveDiagnosticLibrary()
{
    return diagnosticLibrary().save();
}

std::vector<const LibraryStateEntry*> getLibraryEntries()
{
    return diagnosticLibrary().getEntries();
}

namespace
{
/** A deletion that erased nothing leaves the file alone. */
int saveAfterRemoving (int removed)
{
    if (removed > 0)
        saveDiagnosticLibrary();

    return removed;
}
} // namespace

int deleteLibraryState (const juce::String& key)
{
    loadDiagnosticLibrary();
    return saveAfterRemoving (removeEntriesWithKey (diagnosticLibraryEntries(), key));
}

int deleteLibrarySetup (const juce::String& identityKey, const juce::String& contextLabel)
{
    loadDiagnosticLibrary();
    return saveAfterRemoving (removeSetupEntries (diagnosticLibraryEntries(), identityKey, contextLabel));
}

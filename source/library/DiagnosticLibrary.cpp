#include "library/DiagnosticLibrary.h"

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

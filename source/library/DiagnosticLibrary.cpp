#include "library/DiagnosticLibrary.h"

#include "library/LibrarySetups.h"
#include "report/SettingsFolder.h"

juce::File getDiagnosticLibraryFile()
{
    return userSettingsFolder()
        .getChildFile ("Tovrel Audio")
        .getChildFile ("Brivolan")
        .getChildFile ("diagnostic-library.xml");
}

namespace
{
/**
    The store every instance of the module shares. It goes with the framework's other
    singletons when the last instance is released, before the message queue does, and without
    waiting for its thread (a static would outlive the queue and post into it as it is torn
    down). A later instance makes a fresh store, which reads the file again.
*/
class SharedLibraryStore : public juce::DeletedAtShutdown
{
public:
    SharedLibraryStore() = default;
    ~SharedLibraryStore() override { clearSingletonInstance(); }

    DiagnosticLibraryStore store { getDiagnosticLibraryFile(), {}, DiagnosticLibraryStore::Threading::background };

    JUCE_DECLARE_SINGLETON (SharedLibraryStore, false)
};

JUCE_IMPLEMENT_SINGLETON (SharedLibraryStore)
} // namespace

DiagnosticLibraryStore& diagnosticLibrary()
{
    return SharedLibraryStore::getInstance()->store;
}

void releaseDiagnosticLibrary()
{
    SharedLibraryStore::deleteInstance();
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

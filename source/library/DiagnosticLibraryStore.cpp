#include "library/DiagnosticLibraryStore.h"

#include "library/LibraryXml.h"
#include "report/AtomicFileWrite.h"

DiagnosticLibraryStore::DiagnosticLibraryStore (juce::File libraryFile, FileWriter fileWriter)
    : file (std::move (libraryFile))
    , writer (fileWriter != nullptr ? std::move (fileWriter) : FileWriter (replaceFileAtomically))
{
}

void DiagnosticLibraryStore::load()
{
    if (loaded)
        return;

    // Set first, so a failed read is not retried in this process.
    loaded = true;

    if (! file.exists())
        return;

    const auto root = file.existsAsFile() ? juce::XmlDocument::parse (file) : nullptr;

    if (root == nullptr || ! root->hasTagName (libraryRootTag))
    {
        asideLabel = "unreadable";
        return;
    }

    const auto version = root->getIntAttribute ("version");

    // A newer version may hold what this one does not write back.
    if (version > libraryFileVersion)
        asideLabel = "version-" + juce::String (version);

    list = readLibraryEntries (*root); // nothing is in the list yet: every operation loads first
}

std::vector<LibraryStateEntry>& DiagnosticLibraryStore::entries()
{
    load();
    return list;
}

std::vector<const LibraryStateEntry*> DiagnosticLibraryStore::getEntries()
{
    load();
    std::vector<const LibraryStateEntry*> pointers;
    pointers.reserve (list.size());

    for (const auto& entry : list)
        pointers.push_back (&entry);

    return pointers;
}

void DiagnosticLibraryStore::append (LibraryStateEntry entry)
{
    load();
    list.push_back (std::move (entry));
    keepNewestLibraryEntries (list);
}

bool DiagnosticLibraryStore::save()
{
    load();
    file.getParentDirectory().createDirectory(); // a failure shows in the write below

    if (! keepAsideWhatCannotBeRead())
        return false;

    juce::MemoryOutputStream text;
    makeLibraryDocument (list)->writeTo (text);
    return writer (file, text.getData(), text.getDataSize());
}

bool DiagnosticLibraryStore::keepAsideWhatCannotBeRead()
{
    if (asideLabel.isEmpty())
        return true;

    if (file.exists())
    {
        const auto aside = file.getParentDirectory().getNonexistentChildFile (file.getFileNameWithoutExtension() + "." + asideLabel,
            file.getFileExtension(),
            true);

        if (! file.moveFileTo (aside))
            return false;
    }

    asideLabel.clear();
    return true;
}

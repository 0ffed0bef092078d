#include "library/LibraryFile.h"

#include "library/LibraryXml.h"
#include "report/PlainXmlNesting.h"
#include "report/RegularFileAccess.h"

#include <map>
#include <mutex>

namespace
{
constexpr int lockTimeoutMs = 20000;

/**
    The framework's inter-process lock excludes other processes only; stores of this process
    on the same file also take a mutex of their own.
*/
class LibraryFileLock
{
public:
    explicit LibraryFileLock (const juce::File& file)
        : local (mutexFor (file))
        , shared ("Brivolan-library-" + juce::String::toHexString (file.getFullPathName().hashCode64()))
    {
        locked = shared.enter (lockTimeoutMs);
    }

    ~LibraryFileLock()
    {
        if (locked)
            shared.exit();
    }

    bool isLocked() const noexcept { return locked; }

private:
    static std::mutex& mutexFor (const juce::File& file)
    {
        // Never destroyed: a store's last pass may still run while the module's statics go.
        static auto& guard = *new std::mutex;
        static auto& mutexes = *new std::map<juce::String, std::mutex>;
        const std::lock_guard<std::mutex> lock (guard);
        return mutexes[file.getFullPathName()];
    }

    std::lock_guard<std::mutex> local;
    juce::InterProcessLock shared;
    bool locked = false;
};

struct ReadFile
{
    std::unique_ptr<juce::XmlElement> root; // null: absent, unreadable or abandoned
    juce::String unreadableBecause; // empty when absent, read or abandoned
    bool abandoned = false;
};

ReadFile readWithinBounds (const juce::File& file, const std::atomic<bool>* abandon)
{
    auto raw = readRegularFileWithin (file, maxLibraryFileBytes, abandon);

    if (raw.outcome == BoundedFileRead::absent)
        return {};

    if (raw.outcome == BoundedFileRead::abandoned)
        return { nullptr, {}, true };

    if (raw.outcome == BoundedFileRead::unreadable)
        return { nullptr, raw.problem };

    const auto* text = static_cast<const char*> (raw.bytes.getData());
    const auto size = raw.bytes.getSize();
    const juce::String notALibrary ("it is not a complete library document");
    const auto shape = plainXmlShape (text, size, maxLibraryNesting, maxLibraryElementsRead);

    if (shape.tooManyRootElements)
        return { nullptr, "it holds more than " + juce::String (maxLibraryElementsRead) + " entries" };

    if (shape.nesting < 0)
        return { nullptr, notALibrary };

    if (abandon != nullptr && abandon->load())
        return { nullptr, {}, true };

    auto root = juce::parseXML (juce::String::fromUTF8 (text, (int) size));

    if (root == nullptr || ! root->hasTagName (libraryRootTag))
        return { nullptr, notALibrary };

    return { std::move (root), {}, false };
}

juce::File asideFileFor (const juce::File& file, const juce::String& label)
{
    return file.getParentDirectory().getNonexistentChildFile (file.getFileNameWithoutExtension() + "." + label, file.getFileExtension(), true);
}

/** Equal entries and reports read back take the buffers of the copies in `reuse`. */
void reuseUnchanged (std::vector<LibraryStateEntry>& entries, const std::vector<LibraryStateEntry>& reuse)
{
    std::map<juce::String, const LibraryStateEntry*> byKey;

    for (const auto& entry : reuse)
        byKey.emplace (entry.key, &entry);

    for (auto& entry : entries)
    {
        const auto found = byKey.find (entry.key);

        if (found == byKey.end())
            continue;

        if (sameLibraryEntry (*found->second, entry))
            entry = *found->second;
        else if (found->second->traceReport == entry.traceReport)
            entry.traceReport = found->second->traceReport;
    }
}
/** Why the folder could not be made: the part of its path in the way, or the system's words. */
juce::String folderMadeFailure (const juce::File& folder, const juce::Result& made)
{
    const auto inTheWay = folderPathProblem (folder);
    return inTheWay.isNotEmpty() ? inTheWay : made.getErrorMessage();
}
} // namespace

juce::Array<juce::File> leftoverTemporaryFiles (const juce::File& file)
{
    // The names the framework's temporary files take for this file: ".<name>_temp<hex><ext>".
    return file.getParentDirectory().findChildFiles (juce::File::findFiles,
        false,
        "." + file.getFileNameWithoutExtension() + "_temp*" + file.getFileExtension());
}

LibraryFilePass passOverLibraryFile (const juce::File& file, const LibraryChanges& changes, const LibraryFileWriter& writer, const std::vector<LibraryStateEntry>& reuse, const std::atomic<bool>* abandon)
{
    LibraryFilePass pass;
    const auto folder = file.getParentDirectory();
    const auto madeFolder = makeFolder (folder); // a failure shows in the folder's problem and in the write below

    const LibraryFileLock lock (file);

    // Writers hold the lock while their temporary file exists: any found now is a leftover.
    if (lock.isLocked())
        for (const auto& leftover : leftoverTemporaryFiles (file))
            leftover.deleteFile();

    // A pass that writes finishes whatever happens to its store: what the user saved goes in.
    auto read = readWithinBounds (file, changes.empty() ? abandon : nullptr);

    if (read.abandoned)
    {
        pass.read = false;
        return pass;
    }

    // The entry itself is moved, never what a link leads to, and never by copying its contents.
    if (read.unreadableBecause.isNotEmpty() && lock.isLocked())
    {
        const auto aside = asideFileFor (file, "unreadable");

        if (renameFileEntry (file, aside))
            pass.keptAside = aside;
    }

    pass.unreadableBecause = read.unreadableBecause;
    pass.read = read.unreadableBecause.isEmpty() || pass.keptAside != juce::File();
    pass.folderProblem = madeFolder.failed() ? "its folder cannot be made (" + folderMadeFailure (folder, madeFolder) + ")" : folderProblem (folder);

    auto root = read.root != nullptr ? std::move (read.root) : std::make_unique<juce::XmlElement> (libraryRootTag);
    const auto version = root->getIntAttribute ("version");

    if (! changes.empty())
    {
        // A newer version may hold what this one does not write back; nothing is written over a
        // file that could not be moved aside, nor without the lock.
        const auto keptNewer = version <= libraryFileVersion || file.copyFileTo (asideFileFor (file, "version-" + juce::String (version)));

        // Nor are entries beyond the 96 kept dropped from a file unseen: the whole of it stays beside.
        const auto held = countUsableEntryElements (*root);
        auto keptWhole = held <= maxLibraryEntries;

        if (! keptWhole && lock.isLocked())
        {
            const auto whole = asideFileFor (file, juce::String (held) + "-entries");
            keptWhole = file.copyFileTo (whole);

            if (keptWhole)
            {
                pass.keptWhole = whole;
                pass.entriesKeptWhole = held;
            }
        }

        pass.written = lock.isLocked() && pass.read && keptNewer && keptWhole;

        if (pass.written)
        {
            auto removed = applyChanges (*root, changes);

            // An over-full file is kept whole beside and told so; otherwise what the merge left
            // out is told by the store whose write removed it.
            if (pass.keptWhole == juce::File())
                pass.removedToMakeRoom = std::move (removed);

            root->setAttribute ("version", libraryFileVersion);
            makeTextsValidXml (*root);
            juce::MemoryOutputStream text;
            root->writeTo (text);
            pass.written = writer (file, text.getData(), text.getDataSize());

            if (! pass.written)
                pass.removedToMakeRoom.clear();
        }
    }

    pass.entries = readLibraryEntries (*root);
    reuseUnchanged (pass.entries, reuse);
    return pass;
}

#include "processor/hosting/PluginBundleCheck.h"

#include "report/RegularFileAccess.h"

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#include <sys/utsname.h>
#endif

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace
{
#if JUCE_LINUX || JUCE_BSD
/** Where the framework looks for a bundle's library: the folder named after this computer's machine. */
juce::File libraryOf (const juce::File& bundle)
{
    utsname machine {};
    const juce::String machineName = uname (&machine) == 0 ? juce::String (machine.machine) : juce::String();
    return bundle.getChildFile ("Contents").getChildFile (machineName + "-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

/** The class (1: 32 bits, 2: 64 bits), byte order and machine of an ELF header; a zero class for anything else. */
struct ElfKind
{
    int elfClass = 0;
    bool bigEndian = false;
    int machine = 0;

    bool operator== (const ElfKind& other) const noexcept { return elfClass == other.elfClass && bigEndian == other.bigEndian && machine == other.machine; }
};

constexpr size_t elfIdentBytes = 20;

juce::uint64 readUnsigned (const unsigned char* bytes, int numBytes, bool bigEndian)
{
    juce::uint64 value = 0;

    for (int i = 0; i < numBytes; ++i)
        value |= (juce::uint64) bytes[bigEndian ? numBytes - 1 - i : i] << (8 * i);

    return value;
}

ElfKind elfKindOf (const juce::MemoryBlock& head)
{
    const auto* bytes = static_cast<const unsigned char*> (head.getData());

    if (head.getSize() < elfIdentBytes || bytes[0] != 0x7f || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F')
        return {};

    const auto bigEndian = bytes[5] == 2;
    return { bytes[4], bigEndian, (int) readUnsigned (bytes + 18, 2, bigEndian) };
}

ElfKind elfKindOf (const juce::File& file)
{
    const auto head = readRegularFileHead (file, elfIdentBytes);
    return head.outcome == BoundedFileRead::read ? elfKindOf (head.bytes) : ElfKind();
}

/** What this process runs as: the host's own executable, which every plug-in it loads must match. */
const ElfKind& ownElfKind()
{
    static const auto kind = elfKindOf (juce::File ("/proc/self/exe"));
    return kind;
}

juce::String machineName (const ElfKind& kind)
{
    const auto is32 = kind.elfClass == 1;

    switch (kind.machine)
    {
        case 3: return "32-bit x86";
        // x32 runs x86-64 code with 32-bit pointers: a 32-bit library, which no 64-bit process can load.
        case 62: return is32 ? "x32 (the 32-bit ABI of x86-64)" : "x86-64";
        case 40: return "32-bit ARM";
        case 183: return is32 ? "ARM64 ILP32 (32-bit)" : "ARM64 (AArch64)";
        case 243: return is32 ? "32-bit RISC-V" : "RISC-V";
        case 8: return is32 ? "32-bit MIPS" : "64-bit MIPS";
        case 20: return "32-bit PowerPC";
        case 21: return "64-bit PowerPC";
        case 22: return "IBM Z";
        default: return "machine type " + juce::String (kind.machine) + (is32 ? " (32-bit)" : "");
    }
}

/** Where a 32- or 64-bit ELF header keeps the program header table, and where its entries keep their fields. */
struct ElfLayout
{
    size_t headerBytes, entryBytes;
    int tableOffsetAt, tableOffsetBytes, entrySizeAt, entryCountAt;
    int typeAt, offsetAt, addressAt, fileSizeAt, memorySizeAt, fieldBytes;
};

const ElfLayout& layoutOf (const ElfKind& kind)
{
    static const ElfLayout elf32 { 52, 32, 28, 4, 42, 44, 0, 4, 8, 16, 20, 4 };
    static const ElfLayout elf64 { 64, 56, 32, 8, 54, 56, 0, 8, 16, 32, 40, 8 };
    return kind.elfClass == 1 ? elf32 : elf64;
}

/** A loadable or dynamic segment: where it lies in the file and where it is mapped. */
struct ElfSegment
{
    juce::uint64 type = 0, offset = 0, fileSize = 0, address = 0, memorySize = 0;
};

constexpr juce::uint64 loadableSegment = 1, dynamicSegment = 2;

juce::uint64 endOf (juce::uint64 start, juce::uint64 size)
{
    // Summed without overflow: a range whose end cannot be written lies beyond anything.
    return start > std::numeric_limits<juce::uint64>::max() - size ? std::numeric_limits<juce::uint64>::max() : start + size;
}

bool isMapped (const std::vector<ElfSegment>& segments, juce::uint64 address, juce::uint64 size)
{
    for (const auto& segment : segments)
        if (segment.type == loadableSegment && address >= segment.address && endOf (address, size) <= endOf (segment.address, segment.memorySize))
            return true;

    return false;
}

/**
    Why the loader would crash on the dynamic section, which it follows without checking: one
    that is blank (a copy zero-filled from some point on, as an interrupted copy into a
    preallocated file leaves it), that names no symbols, or whose tables lie outside what is
    mapped. Empty when it is sound, or when there is none (the loader then refuses by itself).
*/
juce::String dynamicSectionProblem (const juce::File& library, const ElfKind& kind, const std::vector<ElfSegment>& segments)
{
    const auto& layout = layoutOf (kind);
    const auto dynamic = std::find_if (segments.begin(), segments.end(), [] (const ElfSegment& segment)
        { return segment.type == dynamicSegment; });

    if (dynamic == segments.end())
        return {};

    constexpr size_t mostEntriesRead = 4096;
    const auto entryBytes = (size_t) layout.fieldBytes * 2;
    const auto read = readRegularFileRange (library, (juce::int64) dynamic->offset, (size_t) std::min<juce::uint64> (dynamic->fileSize, mostEntriesRead * entryBytes));

    if (read.outcome != BoundedFileRead::read)
        return "it is damaged: its dynamic section cannot be read";

    // The dynamic tags the loader reads through (the ELF standard's numbers).
    enum : juce::uint64
    {
        endTag = 0,
        pltRelocationsSizeTag = 2,
        hashTag = 4,
        stringsTag = 5,
        symbolsTag = 6,
        relocationsTag = 7,
        relocationsSizeTag = 8,
        stringsSizeTag = 10,
        initTag = 12,
        finiTag = 13,
        plainRelocationsTag = 17,
        plainRelocationsSizeTag = 18,
        pltRelocationsTag = 23,
        initArrayTag = 25,
        finiArrayTag = 26,
        initArraySizeTag = 27,
        finiArraySizeTag = 28,
        gnuHashTag = 0x6ffffef5,
        versionSymbolsTag = 0x6ffffff0,
        versionDefinitionsTag = 0x6ffffffc,
        versionNeedsTag = 0x6ffffffe
    };

    // Each table's address with the tag of its size in bytes (none: at least one byte).
    static const std::pair<juce::uint64, juce::uint64> addressTags[] = {
        { hashTag, endTag },
        { stringsTag, stringsSizeTag },
        { symbolsTag, endTag },
        { relocationsTag, relocationsSizeTag },
        { plainRelocationsTag, plainRelocationsSizeTag },
        { pltRelocationsTag, pltRelocationsSizeTag },
        { initTag, endTag },
        { finiTag, endTag },
        { initArrayTag, initArraySizeTag },
        { finiArrayTag, finiArraySizeTag },
        { gnuHashTag, endTag },
        { versionSymbolsTag, endTag },
        { versionDefinitionsTag, endTag },
        { versionNeedsTag, endTag },
    };

    std::map<juce::uint64, juce::uint64> values;
    const auto* bytes = static_cast<const unsigned char*> (read.bytes.getData());

    for (size_t at = 0; at + entryBytes <= read.bytes.getSize(); at += entryBytes)
    {
        const auto tag = readUnsigned (bytes + at, layout.fieldBytes, kind.bigEndian);

        if (tag == endTag)
            break;

        values.emplace (tag, readUnsigned (bytes + at + layout.fieldBytes, layout.fieldBytes, kind.bigEndian));
    }

    if (values.empty())
        return "it is damaged: its dynamic section is blank";

    if (values.count (stringsTag) == 0 || values.count (symbolsTag) == 0 || (values.count (hashTag) == 0 && values.count (gnuHashTag) == 0))
        return "it is damaged: its dynamic section names no symbol table";

    for (const auto& [tag, sizeTag] : addressTags)
    {
        const auto found = values.find (tag);

        if (found == values.end())
            continue;

        const auto size = values.find (sizeTag);

        if (! isMapped (segments, found->second, size != values.end() ? std::max<juce::uint64> (size->second, 1) : 1))
            return "it is damaged: its dynamic section points outside what is loaded";
    }

    return {};
}

/**
    Why the loader could not map a library of this computer's kind safely: its program headers
    or a segment it maps from the file lie beyond the file's end (a cut-short copy). The loader
    maps them without looking, and the first touch past the end kills the process (SIGBUS).
    Empty when every one lies inside.
*/
juce::String elfLayoutProblem (const juce::File& library, const ElfKind& kind)
{
    const auto& layout = layoutOf (kind);
    const auto header = readRegularFileRange (library, 0, layout.headerBytes);

    if (header.outcome != BoundedFileRead::read)
        return header.problem;

    const auto fileBytes = (juce::uint64) header.fileSize;
    const auto cutShort = [fileBytes] (const juce::String& whatEnds, juce::uint64 end)
    { return "it is cut short or damaged: its " + whatEnds + " at byte " + juce::String (end) + ", beyond the file's " + juce::String (fileBytes) + " bytes"; };

    if (header.bytes.getSize() < layout.headerBytes)
        return cutShort ("ELF header ends", layout.headerBytes);

    const auto* bytes = static_cast<const unsigned char*> (header.bytes.getData());
    const auto tableOffset = readUnsigned (bytes + layout.tableOffsetAt, layout.tableOffsetBytes, kind.bigEndian);
    const auto entryBytes = readUnsigned (bytes + layout.entrySizeAt, 2, kind.bigEndian);
    const auto entryCount = readUnsigned (bytes + layout.entryCountAt, 2, kind.bigEndian);

    if (entryBytes != layout.entryBytes || entryCount == 0)
        return "it is damaged: its ELF header describes no program headers the loader can read";

    const auto tableBytes = entryBytes * entryCount;

    if (tableOffset > fileBytes || tableBytes > fileBytes - tableOffset)
        return cutShort ("program headers end", tableOffset + tableBytes);

    const auto table = readRegularFileRange (library, (juce::int64) tableOffset, (size_t) tableBytes);

    if (table.outcome != BoundedFileRead::read || table.bytes.getSize() < tableBytes)
        return "it is damaged: its program headers cannot be read";

    std::vector<ElfSegment> segments;
    juce::uint64 segmentsEnd = 0;

    for (juce::uint64 i = 0; i < entryCount; ++i)
    {
        const auto* entry = static_cast<const unsigned char*> (table.bytes.getData()) + i * entryBytes;
        const auto field = [&] (int at)
        { return readUnsigned (entry + at, layout.fieldBytes, kind.bigEndian); };
        const ElfSegment segment { readUnsigned (entry + layout.typeAt, 4, kind.bigEndian), field (layout.offsetAt), field (layout.fileSizeAt), field (layout.addressAt), field (layout.memorySizeAt) };

        if (segment.type != loadableSegment && segment.type != dynamicSegment)
            continue;

        segments.push_back (segment);
        segmentsEnd = std::max (segmentsEnd, endOf (segment.offset, segment.fileSize));
    }

    if (segmentsEnd > fileBytes)
        return cutShort ("loadable segments end", segmentsEnd);

    return dynamicSectionProblem (library, kind, segments);
}

/** "it is a pipe" becomes "its library <path> is a pipe": the clause about the file, said of the library. */
juce::String saidOfLibrary (const juce::File& library, const juce::String& clause)
{
    return "its library " + library.getFullPathName() + " " + clause.fromFirstOccurrenceOf ("it ", false, false);
}

/** A bundle's library folder in words: "aarch64-linux (ARM64 Linux)". */
juce::String libraryFolderText (const juce::String& folder)
{
    if (folder == "MacOS")
        return "MacOS (macOS)";

    static const std::pair<const char*, const char*> machines[] = {
        { "x86_64", "x86-64" },
        { "i386", "32-bit x86" },
        { "x86", "32-bit x86" },
        { "aarch64", "ARM64" },
        { "arm64ec", "ARM64EC" },
        { "arm64", "ARM64" },
        { "armv7l", "32-bit ARM" },
        { "armv8l", "32-bit ARM" },
        { "riscv64", "RISC-V" },
    };
    const auto machine = folder.upToLastOccurrenceOf ("-", false, false);
    const auto system = folder.endsWith ("-win") ? "Windows" : "Linux";

    for (const auto& [prefix, name] : machines)
        if (machine == prefix)
            return folder + " (" + name + " " + system + ")";

    return folder;
}

/** What a bundle without a library for this computer holds instead, as a clause. */
juce::String heldLibrariesText (const juce::File& bundle)
{
    juce::StringArray held;

    for (const auto& child : bundle.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false))
        if (const auto name = child.getFileName(); name.endsWith ("-linux") || name.endsWith ("-win") || name == "MacOS")
            held.add (libraryFolderText (name));

    held.sort (true);

    if (held.isEmpty())
        return "the bundle holds no library for any computer";

    return "the bundle holds " + juce::String (held.size() == 1 ? "a library" : "libraries") + " only for "
           + (held.size() == 1 ? held[0] : held.joinIntoString (", ", 0, held.size() - 1) + " and " + held[held.size() - 1]);
}

/** After "is missing": what the bundle holds in its place, as a clause with its separator; empty when nothing. */
juce::String whatIsThereInstead (const juce::File& bundle, const juce::File& library)
{
    const auto folder = library.getParentDirectory();

    if (! folder.isDirectory())
        return ": " + heldLibrariesText (bundle);

    // A renamed bundle keeps its library's old name, which the loader no longer looks for.
    juce::StringArray others;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.so"))
        others.add (file.getFileName());

    others.sort (true);

    if (others.isEmpty())
        return {};

    return ": its " + folder.getFileName() + " folder holds " + others.joinIntoString (", ") + ", and a bundle's library must be named after the bundle";
}

/** Loads the library to hear the loader's reason; a library that loads is let go again. */
juce::String explainLibrary (const juce::File& library)
{
    const auto path = library.getFullPathName();
    dlerror();
    auto* handle = dlopen (path.toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const auto* reason = dlerror();
        return "its library " + path + " could not be loaded: " + juce::String (reason != nullptr ? reason : "no reason given");
    }

    const auto hasEntryPoint = dlsym (handle, "GetPluginFactory") != nullptr;
    dlclose (handle);

    if (! hasEntryPoint)
        return "its library " + path + " has no VST3 entry point (GetPluginFactory)";

    return "its library " + path + " loads but offers no plug-in that can be hosted";
}
#endif
} // namespace

juce::File pluginLibraryOf (const juce::File& bundle)
{
#if JUCE_LINUX || JUCE_BSD
    return libraryOf (bundle);
#else
    return bundle;
#endif
}

juce::String checkPluginBinary (const juce::File& bundle)
{
#if JUCE_LINUX || JUCE_BSD
    if (! bundle.hasFileExtension (".vst3") || ! bundle.isDirectory())
        return {};

    const auto library = libraryOf (bundle);
    const auto head = readRegularFileHead (library, elfIdentBytes);

    if (head.outcome == BoundedFileRead::absent)
        return "its library " + library.getFullPathName() + " is missing" + whatIsThereInstead (bundle, library);

    if (head.outcome != BoundedFileRead::read)
        return saidOfLibrary (library, head.problem) + ", not a library file";

    // The loader's own words for a library of another machine are that the file does not exist.
    const auto kind = elfKindOf (head.bytes);
    const auto& own = ownElfKind();

    if (kind.elfClass != 0 && own.elfClass != 0 && ! (kind == own))
        return "its library " + library.getFullPathName() + " is built for " + machineName (kind) + ", not for this computer (" + machineName (own) + ")";

    // Anything else that is no ELF file the loader refuses in words of its own.
    if (kind.elfClass != 0 && kind == own)
        if (const auto problem = elfLayoutProblem (library, kind); problem.isNotEmpty())
            return saidOfLibrary (library, problem);
#else
    juce::ignoreUnused (bundle);
#endif

    return {};
}

juce::String explainUnloadableBundle (const juce::File& bundle)
{
    if (! bundle.hasFileExtension (".vst3"))
        return {};

#if JUCE_LINUX || JUCE_BSD
    if (! bundle.isDirectory())
    {
        const auto entry = readRegularFileHead (bundle, 0);
        const auto kind = entry.outcome == BoundedFileRead::unreadable ? entry.problem : juce::String ("it is a file");
        return kind + ", but a VST3 plug-in here is a bundle folder";
    }

    if (const auto problem = checkPluginBinary (bundle); problem.isNotEmpty())
        return problem;

    return explainLibrary (libraryOf (bundle));
#else
    return "its library could not be loaded";
#endif
}

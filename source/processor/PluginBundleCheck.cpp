#include "processor/PluginBundleCheck.h"

#include "report/RegularFileAccess.h"

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#include <sys/utsname.h>
#endif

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

/** The class (32 or 64 bits) and machine of an ELF header; a zero class for anything else. */
struct ElfKind
{
    int elfClass = 0;
    int machine = 0;

    bool operator== (const ElfKind& other) const noexcept { return elfClass == other.elfClass && machine == other.machine; }
};

ElfKind elfKindOf (const juce::MemoryBlock& head)
{
    constexpr size_t headerBytes = 20;
    const auto* bytes = static_cast<const unsigned char*> (head.getData());

    if (head.getSize() < headerBytes || bytes[0] != 0x7f || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F')
        return {};

    const auto bigEndian = bytes[5] == 2;
    const auto machine = bigEndian ? (bytes[18] << 8) | bytes[19] : bytes[18] | (bytes[19] << 8);
    return { bytes[4], machine };
}

ElfKind elfKindOf (const juce::File& file)
{
    const auto head = readRegularFileHead (file, 20);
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
    switch (kind.machine)
    {
        case 3: return "32-bit x86";
        case 62: return "x86-64";
        case 40: return "32-bit ARM";
        case 183: return "ARM64 (AArch64)";
        case 243: return kind.elfClass == 1 ? "32-bit RISC-V" : "RISC-V";
        case 8: return "MIPS";
        case 20: return "32-bit PowerPC";
        case 21: return "64-bit PowerPC";
        case 22: return "IBM Z";
        default: return "machine type " + juce::String (kind.machine) + (kind.elfClass == 1 ? " (32-bit)" : "");
    }
}

/** "it is a pipe" becomes "its library <path> is a pipe": the clause about the file, said of the library. */
juce::String saidOfLibrary (const juce::File& library, const juce::String& clause)
{
    return "its library " + library.getFullPathName() + " " + clause.fromFirstOccurrenceOf ("it ", false, false);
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

juce::String checkPluginBinary (const juce::File& bundle)
{
#if JUCE_LINUX || JUCE_BSD
    if (! bundle.hasFileExtension (".vst3") || ! bundle.isDirectory())
        return {};

    const auto library = libraryOf (bundle);
    const auto head = readRegularFileHead (library, 20);

    if (head.outcome == BoundedFileRead::absent)
        return "its library " + library.getFullPathName() + " is missing";

    if (head.outcome != BoundedFileRead::read)
        return saidOfLibrary (library, head.problem) + ", not a library file";

    // The loader's own words for a library of another machine are that the file does not exist.
    const auto kind = elfKindOf (head.bytes);
    const auto& own = ownElfKind();

    if (kind.elfClass != 0 && own.elfClass != 0 && ! (kind == own))
        return "its library " + library.getFullPathName() + " is built for " + machineName (kind) + ", not for this computer (" + machineName (own) + ")";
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

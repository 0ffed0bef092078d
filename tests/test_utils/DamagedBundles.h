#pragma once

#include "test_utils/TestUtils.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <sys/stat.h>

namespace test_utils
{
/** A copy of the fixture's bundle whose library is not one this computer can load, and the cause the loader states. */
struct DamagedBundle
{
    const char* what;
    juce::File bundle, library;
    juce::String cause; // "#" stands for a number that depends on the fixture's build
};

/** Whether `text` holds `cause`, its "#" read as any decimal number. */
inline bool holdsCause (const juce::String& text, const juce::String& cause)
{
    if (! cause.contains ("#"))
        return text.contains (cause);

    const auto before = cause.upToFirstOccurrenceOf ("#", false, false);
    const auto after = cause.fromFirstOccurrenceOf ("#", false, false);
    const auto at = text.indexOf (before);

    if (at < 0)
        return false;

    const auto rest = text.substring (at + before.length());
    const auto digits = rest.initialSectionContainingOnly ("0123456789");
    return digits.isNotEmpty() && rest.substring (digits.length()).startsWith (after);
}

/**
    Bundles made under `root`: the fixture's library cut to its first 4096 bytes (an
    interrupted copy), the same zero-filled to its full length, a named pipe, a folder, an x32
    library (a 32-bit ELF for x86-64), a bundle holding only a library for ARM64 Linux, and a
    renamed bundle.
*/
inline std::vector<DamagedBundle> makeDamagedBundles (const juce::File& root)
{
    const auto fixtureLibrary = fixtureBundle().getChildFile ("Contents/x86_64-linux/Fixture Target.so");

    const auto bundleWith = [&root] (const juce::String& name, const std::function<bool (const juce::File&)>& makeLibrary)
    {
        const auto bundle = root.getChildFile (name + ".vst3");
        fixtureBundle().copyDirectoryTo (bundle);
        const auto library = bundle.getChildFile ("Contents/x86_64-linux/" + name + ".so");
        bundle.getChildFile ("Contents/x86_64-linux/Fixture Target.so").deleteFile();
        makeLibrary (library);
        return std::make_pair (bundle, library);
    };

    std::vector<DamagedBundle> bundles;
    const auto add = [&] (const char* what, const juce::String& name, const std::function<bool (const juce::File&)>& makeLibrary, const juce::String& causeAfterPath)
    {
        const auto [bundle, library] = bundleWith (name, makeLibrary);
        bundles.push_back ({ what, bundle, library, "its library " + library.getFullPathName() + " " + causeAfterPath });
    };

    add (
        "cut short", "Cut Short", [&] (const juce::File& library)
        {
            juce::MemoryBlock bytes;
            fixtureLibrary.loadFileAsData (bytes);
            return library.replaceWithData (bytes.getData(), juce::jmin<size_t> (4096, bytes.getSize())); },
        "is cut short or damaged: its loadable segments end at byte #, beyond the file's 4096 bytes");
    // An interrupted copy into a file made full-sized first: zeros from 4096 bytes on, the loader's dynamic section among them.
    add (
        "zero-filled", "Zero Filled", [&] (const juce::File& library)
        {
            juce::MemoryBlock bytes;
            fixtureLibrary.loadFileAsData (bytes);
            std::fill (static_cast<char*> (bytes.getData()) + 4096, static_cast<char*> (bytes.getData()) + bytes.getSize(), 0);
            return library.replaceWithData (bytes.getData(), bytes.getSize()); },
        "is damaged: its dynamic section is blank");
    add (
        "pipe", "Pipe", [] (const juce::File& library)
        { return ::mkfifo (library.getFullPathName().toRawUTF8(), 0600) == 0; },
        "is a pipe, not a library file");
    add (
        "folder", "Folder", [] (const juce::File& library)
        { return library.createDirectory().wasOk(); },
        "is a folder, not a library file");
    add (
        "x32", "X32", [] (const juce::File& library)
        {
            unsigned char header[52] = { 0x7f, 'E', 'L', 'F', 1, 1, 1 }; // 32 bits, little-endian
            header[16] = 3; // a shared object
            header[18] = 62; // x86-64 machine code
            return library.replaceWithData (header, sizeof (header)); },
        "is built for x32 (the 32-bit ABI of x86-64), not for this computer (x86-64)");

    // Only an ARM64 build: the library this computer would load is missing, and the text says what there is.
    const auto [elsewhere, elsewhereLibrary] = bundleWith ("Elsewhere", [] (const juce::File&)
        { return true; });
    const auto contents = elsewhere.getChildFile ("Contents");
    contents.getChildFile ("x86_64-linux").moveFileTo (contents.getChildFile ("aarch64-linux"));
    bundles.push_back ({ "for ARM64 only", elsewhere, elsewhereLibrary, "its library " + elsewhereLibrary.getFullPathName() + " is missing: the bundle holds a library only for aarch64-linux (ARM64 Linux)" });

    // A bundle renamed by its user: the library keeps the old name, which the loader no longer looks for.
    const auto renamed = root.getChildFile ("Renamed.vst3");
    fixtureBundle().copyDirectoryTo (renamed);
    const auto renamedLibrary = renamed.getChildFile ("Contents/x86_64-linux/Renamed.so");
    bundles.push_back ({ "renamed", renamed, renamedLibrary, "its library " + renamedLibrary.getFullPathName() + " is missing: its x86_64-linux folder holds Fixture Target.so, and a bundle's library must be named after the bundle" });

    return bundles;
}
} // namespace test_utils

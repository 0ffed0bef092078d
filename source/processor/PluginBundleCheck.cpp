#include "processor/PluginBundleCheck.h"

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
/** The folder of a bundle's Contents that holds the library for this computer's architecture. */
constexpr const char* architectureFolder()
{
#if defined(__x86_64__)
    return "x86_64-linux";
#elif defined(__aarch64__)
    return "aarch64-linux";
#elif defined(__i386__)
    return "i386-linux";
#elif defined(__arm__)
    return "armv7l-linux";
#else
    return "unknown-linux";
#endif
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

juce::String explainUnloadableBundle (const juce::File& bundle)
{
    if (! bundle.hasFileExtension (".vst3"))
        return {};

#if JUCE_LINUX || JUCE_BSD
    if (! bundle.isDirectory())
        return "it is a file, but a VST3 plug-in here is a bundle folder";

    const auto library = bundle.getChildFile ("Contents").getChildFile (architectureFolder()).getChildFile (bundle.getFileNameWithoutExtension() + ".so");

    if (! library.existsAsFile())
        return "its library " + library.getFullPathName() + " is missing";

    return explainLibrary (library);
#else
    return "its library could not be loaded";
#endif
}

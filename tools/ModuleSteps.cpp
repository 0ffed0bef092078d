/*
 * On Linux and BSD, loads a VST3 bundle's library by hand and calls its ModuleEntry, its
 * GetPluginFactory and its first audio component in turn, naming each call to the callback just
 * before making it. take() keeps the library handle, whether the entry returned true, and the
 * factory with its reference. The destructor undoes them in reverse: it releases the factory,
 * calls ModuleExit only if the entry succeeded, then closes the library. On other platforms both
 * are empty.
 */
#include "ModuleSteps.h"

#include "processor/hosting/PluginBundleCheck.h"

#if JUCE_LINUX || JUCE_BSD
#include <pluginterfaces/base/ipluginbase.h>

#include <cstring>
#include <dlfcn.h>

namespace
{
using ModuleEntryProc = bool (*) (void*);
using ModuleExitProc = bool (*)();
using GetFactoryProc = Steinberg::IPluginFactory* (*) ();

// Spelled out so that nothing of the SDK but its headers is needed.
const Steinberg::TUID componentIid = INLINE_UID (0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
constexpr const char* audioModuleCategory = "Audio Module Class";

Steinberg::IPluginFactory* factoryOf (void* factory)
{
    return static_cast<Steinberg::IPluginFactory*> (factory);
}
} // namespace

void ModuleSteps::take (const juce::File& bundle, const std::function<void (const juce::String& step)>& aboutToTake)
{
    // Nothing is done when a library is already held, when checkPluginBinary returns any text, or
    // when the bundle is not a folder, so one object holds at most one library.
    if (library != nullptr || checkPluginBinary (bundle).isNotEmpty() || ! bundle.isDirectory())
        return;

    aboutToTake ("opening its library (its start-up code)");
    library = dlopen (pluginLibraryOf (bundle).getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return;

    if (auto* entry = reinterpret_cast<ModuleEntryProc> (dlsym (library, "ModuleEntry")))
    {
        aboutToTake ("its module entry (ModuleEntry)");
        // The destructor calls ModuleExit only when ModuleEntry returned true; a library that
        // exports no ModuleEntry leaves entered false.
        entered = entry (library);
    }

    auto* getFactory = reinterpret_cast<GetFactoryProc> (dlsym (library, "GetPluginFactory"));

    if (getFactory == nullptr)
        return;

    aboutToTake ("its factory (GetPluginFactory)");
    factory = getFactory();

    if (factory == nullptr)
        return;

    // The search stops at the first class in the audio module category; classes whose info cannot
    // be read are skipped.
    for (Steinberg::int32 i = 0; i < factoryOf (factory)->countClasses(); ++i)
    {
        Steinberg::PClassInfo info {};

        if (factoryOf (factory)->getClassInfo (i, &info) != Steinberg::kResultOk || std::strcmp (info.category, audioModuleCategory) != 0)
            continue;

        aboutToTake ("making its component");
        Steinberg::FUnknown* component = nullptr;

        // The component is released at once, since only its making is the step being named; a
        // failed creation is ignored here.
        if (factoryOf (factory)->createInstance (info.cid, componentIid, reinterpret_cast<void**> (&component)) == Steinberg::kResultOk && component != nullptr)
            component->release();

        return;
    }
}

ModuleSteps::~ModuleSteps()
{
    // The reference GetPluginFactory handed out is released before ModuleExit and dlclose, while
    // the library's code is still loaded.
    if (factory != nullptr)
        factoryOf (factory)->release();

    if (library == nullptr)
        return;

    if (entered)
        if (auto* exit = reinterpret_cast<ModuleExitProc> (dlsym (library, "ModuleExit")))
            exit();

    dlclose (library);
}
#else
void ModuleSteps::take (const juce::File&, const std::function<void (const juce::String&)>&) {}
ModuleSteps::~ModuleSteps() = default;
#endif

// Reads the module's VST3 factory directly, as a host's scanner does before creating anything.
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace
{
using GetFactoryProc = Steinberg::IPluginFactory* (*) ();
using ModuleEntryProc = bool (*) (void*);
using ModuleExitProc = bool (*)();

juce::File moduleBinary()
{
    return test_utils::brivolanBundle().getChildFile ("Contents/x86_64-linux/Brivolan.so");
}

// IPluginFactory2's interface id, spelled out so the test needs no SDK sources.
const Steinberg::TUID factory2Iid = INLINE_UID (0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

struct LoadedModule
{
    explicit LoadedModule (const juce::File& file)
        : handle (dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedModule()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    template <typename Fn>
    Fn symbol (const char* name) const
    {
        return reinterpret_cast<Fn> (dlsym (handle, name));
    }

    void* handle;
};
} // namespace

TEST (Vst3Factory, TwoClassesWithTheProductIdentity)
{
    LoadedModule module (moduleBinary());
    ASSERT_NE (module.handle, nullptr) << dlerror();

    auto moduleEntry = module.symbol<ModuleEntryProc> ("ModuleEntry");
    auto moduleExit = module.symbol<ModuleExitProc> ("ModuleExit");
    auto getFactory = module.symbol<GetFactoryProc> ("GetPluginFactory");
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getFactory, nullptr);
    ASSERT_TRUE (moduleEntry (module.handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Tovrel Audio");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (factory2Iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);
    ASSERT_EQ (factory2->countClasses(), 2);

    const char* expectedCategories[] = { "Audio Module Class", "Component Controller Class" };

    for (Steinberg::int32 i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        EXPECT_STREQ (info.category, expectedCategories[i]);
        EXPECT_STREQ (info.name, "Brivolan");
        EXPECT_STREQ (info.vendor, "Tovrel Audio");
        EXPECT_STREQ (info.version, "1.1.0");

        if (i == 0)
        {
            EXPECT_STREQ (info.subCategories, "Fx|Fx|Analyzer");
        }

        // The class id carries the maker code and the plug-in code in its last eight bytes.
        EXPECT_EQ (std::string (info.cid + 8, info.cid + 12), "TOVR");
        EXPECT_EQ (std::string (info.cid + 12, info.cid + 16), "BRVL");
    }

    factory2->release();
    factory->release();
    EXPECT_TRUE (moduleExit());
}

// Reads the module's VST3 factory directly, as a host's scanner does before creating anything.
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

namespace vst3_factory_test
{
namespace
{
using GetFactoryProc = Steinberg::IPluginFactory* (*) ();
using ModuleEntryProc = bool (*) (void*);
using ModuleExitProc = bool (*)();

juce::File moduleBinary()
{
    return test_utils::brivolanBundle().getChildFile ("Contents/x86_64-linux/Brivolan.so");
}

// Interface ids, spelled out so the test needs no SDK sources.
const Steinberg::TUID factory2Iid = INLINE_UID (0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
const Steinberg::TUID componentIid = INLINE_UID (0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
const Steinberg::TUID editControllerIid = INLINE_UID (0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
const Steinberg::TUID connectionPointIid = INLINE_UID (0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

struct LoadedModule
{
    // RTLD_NOW resolves every undefined symbol at load, so a binary with an unresolved dependency
    // fails here and leaves handle null (dlerror then says why); RTLD_LOCAL keeps the module's
    // symbols from resolving later loads.
    explicit LoadedModule (const juce::File& file)
        : handle (dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedModule()
    {
        // A failed dlopen leaves handle null, and the tests assert on it after construction, so
        // the destructor must still cope with null.
        if (handle != nullptr)
            dlclose (handle);
    }

    // Returns null when the module exports no such name; each test checks every entry point before
    // calling it.
    template <typename Fn>
    Fn symbol (const char* name) const
    {
        return reinterpret_cast<Fn> (dlsym (handle, name));
    }

    void* handle;
};
} // namespace

// Walks the factory the way a scanner does: ModuleEntry first, then the factory's info, then each
// class's info, then releases and ModuleExit.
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
    // ModuleEntry must succeed before GetPluginFactory is used, and ModuleExit is called only
    // after every factory reference is released.
    ASSERT_TRUE (moduleEntry (module.handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Tovrel Audio");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // queryInterface hands back an added reference, so factory2 needs its own release beside
    // factory's.
    ASSERT_EQ (factory->queryInterface (factory2Iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);
    ASSERT_EQ (factory2->countClasses(), 2);

    // Class order matters: index 0 must be the audio module and index 1 its controller, and the
    // second test relies on index 0.
    const char* expectedCategories[] = { "Audio Module Class", "Component Controller Class" };

    for (Steinberg::int32 i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        EXPECT_STREQ (info.category, expectedCategories[i]);
        EXPECT_STREQ (info.name, "Brivolan");
        EXPECT_STREQ (info.vendor, "Tovrel Audio");
        EXPECT_STREQ (info.version, "1.1.0");

        // Only the audio module's subcategories are checked.
        if (i == 0)
        {
            EXPECT_STREQ (info.subCategories, "Fx|Fx|Analyzer");
        }

        // The class id carries the maker code and the plug-in code in its last eight bytes.
        EXPECT_EQ (std::string (info.cid + 8, info.cid + 12), "TOVR");
        // Bytes 8 to 11 and 12 to 15 of the 16-byte class id are compared as four-character
        // strings, for both classes.
        EXPECT_EQ (std::string (info.cid + 12, info.cid + 16), "BRVL");
    }

    factory2->release();
    factory->release();
    EXPECT_TRUE (moduleExit());
}

TEST (Vst3Factory, TheMeasurementSetUpIsReadOnlyToTheHostAndEveryOtherParameterAutomatable)
{
    using Steinberg::Vst::ParameterInfo;
    LoadedModule module (moduleBinary());
    ASSERT_NE (module.handle, nullptr) << dlerror();
    auto moduleEntry = module.symbol<ModuleEntryProc> ("ModuleEntry");
    auto moduleExit = module.symbol<ModuleExitProc> ("ModuleExit");
    auto getFactory = module.symbol<GetFactoryProc> ("GetPluginFactory");
    ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (moduleEntry (module.handle));
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    // Component and edit controller made, initialised and connected as a host's scanner does.
    Steinberg::PClassInfo audioModule;
    // Index 0 is the audio module, as the first test checks.
    ASSERT_EQ (factory->getClassInfo (0, &audioModule), Steinberg::kResultOk);
    Steinberg::Vst::IComponent* component = nullptr;
    ASSERT_EQ (factory->createInstance (audioModule.cid, componentIid, reinterpret_cast<void**> (&component)), Steinberg::kResultOk);
    // A null context stands in for no host application; both objects must still initialise.
    ASSERT_EQ (component->initialize (nullptr), Steinberg::kResultOk);
    Steinberg::TUID controllerCid {};
    // The controller's class id comes from the component, as a host learns it, rather than from
    // the factory's class list.
    ASSERT_EQ (component->getControllerClassId (controllerCid), Steinberg::kResultOk);
    Steinberg::Vst::IEditController* controller = nullptr;
    ASSERT_EQ (factory->createInstance (controllerCid, editControllerIid, reinterpret_cast<void**> (&controller)), Steinberg::kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), Steinberg::kResultOk);
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    ASSERT_EQ (component->queryInterface (connectionPointIid, reinterpret_cast<void**> (&componentPoint)), Steinberg::kResultOk);
    ASSERT_EQ (controller->queryInterface (connectionPointIid, reinterpret_cast<void**> (&controllerPoint)), Steinberg::kResultOk);
    // Each point is connected to the other, so messages flow in both directions, as they do in a
    // host.
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    // What Analyze, a linked schedule and the trace-type buttons set has no automation lane in a
    // host; read-only, it keeps its place among the parameters a host lists, as every other does
    // with its lane (a host that drops what is neither keys old sessions' lanes by that place).
    const juce::StringArray setUp { "Trace Focus", "Reality Check", "Analysis Mode", "Generator Type", "Trace Path", "Reference Source", "Measured Source", "Freeze" };
    juce::StringArray setUpFound;
    const auto count = controller->getParameterCount();
    EXPECT_EQ (count, 22); // the plug-in's 21 and the wrapper's bypass

    for (Steinberg::int32 i = 0; i < count; ++i)
    {
        ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (i, info), Steinberg::kResultOk);
        // ParameterInfo's title is a zero-terminated UTF-16 array; the cast lets JUCE read it as
        // UTF-16 text.
        const juce::String title (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)));
        const auto automatable = (info.flags & ParameterInfo::kCanAutomate) != 0;
        const auto readOnly = (info.flags & ParameterInfo::kIsReadOnly) != 0;

        if (setUp.contains (title))
            setUpFound.add (title);

        // Set-up names must be read-only and not automatable; every other parameter, the bypass
        // included, must be automatable and not read-only.
        EXPECT_EQ (automatable, ! setUp.contains (title)) << title;
        EXPECT_EQ (readOnly, setUp.contains (title)) << title;
    }

    // Guards against a set-up name that is missing, which the per-parameter checks alone would not
    // notice.
    EXPECT_EQ (setUpFound.size(), setUp.size()) << setUpFound.joinIntoString (", ");

    // Teardown mirrors setup: disconnect both ways and release the connection points, then
    // terminate each object before its final release, and only then release the factory and call
    // ModuleExit.
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    factory->release();
    EXPECT_TRUE (moduleExit());
}
} // namespace vst3_factory_test

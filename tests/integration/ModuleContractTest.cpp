// The module's contract with a host, read through dlopen and the raw VST3 interfaces: its
// exported symbols, the factory information, the two classes and the entry-point nesting.
#include "RawVst3Module.h"
#include "TestEnvironment.h"
#include "hosting/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>

using namespace Steinberg;

namespace
{
// One row per class the module must offer. The index is the position passed to the factory's
// getClassInfo calls, so the rows follow the order in which the module lists its classes.
struct ExpectedClass
{
    int index;
    const char* category;
    RawVst3::ClassId id;
};

// googletest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ExpectedClass; otherwise a failing case is printed as raw bytes.
void PrintTo (const ExpectedClass& c, std::ostream* os) { *os << c.category; }

const ExpectedClass expectedClasses[] = {
    { 0, "Audio Module Class", RawVst3::processorClassId },
    { 1, "Component Controller Class", RawVst3::controllerClassId },
};

class ModuleContract : public ::testing::Test
{
protected:
    // The module opens in the member initialiser, where a fatal assertion cannot be used, so the
    // result is checked here. A fatal failure in SetUp skips the test body, which is why the
    // bodies use the factory without testing it again.
    void SetUp() override
    {
        ASSERT_TRUE (module.isOpen()) << module.getError();
        factory = module.getFactory();
        ASSERT_NE (factory, nullptr);
    }

    // Members are destroyed in reverse order, so the factory reference goes before the module
    // object. Keep the module declared first.
    RawVst3::Module module{ TestEnvironment::builtBundle() };
    IPtr<IPluginFactory> factory;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ModuleContract.
class ModuleClasses : public ModuleContract, public ::testing::WithParamInterface<ExpectedClass>
{
};
} // namespace

//==============================================================================
TEST (ModuleExports, DefinesExactlyTheThreeVst3EntryPoints)
{
    const auto library = Hosting::moduleFileOf (TestEnvironment::builtBundle());
    const auto symbols = RawVst3::readDefinedDynamicSymbols (library);
    ASSERT_TRUE (symbols.has_value()) << library.getFullPathName() << " is not an ELF64 shared library";

    // The order of a symbol table means nothing, so a copy is sorted, case-sensitively. Comparing
    // the joined names makes a missing symbol and an extra one both fail, and the message shows
    // the whole list.
    auto sorted = *symbols;
    sorted.sort (false);
    EXPECT_EQ (sorted.joinIntoString (" "), "GetPluginFactory ModuleEntry ModuleExit");

    // And the dynamic loader finds them under those plain names.
    RawVst3::Module module (TestEnvironment::builtBundle());
    ASSERT_TRUE (module.isOpen()) << module.getError();

    for (const char* name : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (::dlsym (module.getNativeHandle(), name), nullptr) << name;
}

TEST_F (ModuleContract, FactoryNamesTovarinWithUnicodeClassInfo)
{
    PFactoryInfo info{};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Tovarin");
    EXPECT_STREQ (info.email, "");
    EXPECT_GT (std::strlen (info.url), 0u);
    // The literal pins the number a host reads and the next line ties it to the SDK's name, 1 <<
    // 4. Equality, unlike a bit test, also rejects any further flag.
    EXPECT_EQ (info.flags, 16) << "kUnicode only";
    EXPECT_EQ (info.flags, (int32) PFactoryInfo::kUnicode);
}

TEST_F (ModuleContract, FactoryHasTwoClasses)
{
    // Only indices below countClasses are asked for: JUCE 7.0.5's factory does not check the
    // index, so a host that asks beyond it reads past the class table.
    EXPECT_EQ (factory->countClasses(), 2);
}

TEST_P (ModuleClasses, PlainClassInfoCarriesCategoryNameAndId)
{
    const auto& expected = GetParam();
    PClassInfo info{};
    ASSERT_EQ (factory->getClassInfo (expected.index, &info), kResultOk);

    // Both ids go through toHex so that a mismatch prints as readable text.
    EXPECT_EQ (RawVst3::toHex (RawVst3::toClassId (info.cid)), RawVst3::toHex (expected.id));
    EXPECT_EQ (info.cardinality, (int32) PClassInfo::kManyInstances);
    EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ (info.category, expected.category);
    EXPECT_STREQ (info.name, "Brisvane");
}

TEST_P (ModuleClasses, ClassInfo2CarriesTheFullIdentity)
{
    const auto& expected = GetParam();
    auto factory2 = RawVst3::queryAs<IPluginFactory2> (factory, IPluginFactory2_iid);
    ASSERT_NE (factory2, nullptr);

    PClassInfo2 info{};
    ASSERT_EQ (factory2->getClassInfo2 (expected.index, &info), kResultOk);

    EXPECT_EQ (RawVst3::toHex (RawVst3::toClassId (info.cid)), RawVst3::toHex (expected.id));
    EXPECT_EQ (info.cardinality, (int32) PClassInfo::kManyInstances);
    EXPECT_STREQ (info.category, expected.category);
    EXPECT_STREQ (info.name, "Brisvane");
    // Zero leaves out kDistributable, so the module does not tell hosts that the processor and the
    // controller may run in separate places.
    EXPECT_EQ (info.classFlags, 0u);
    EXPECT_STREQ (info.subCategories, "Fx");
    EXPECT_STREQ (info.vendor, "Tovarin");
    EXPECT_STREQ (info.version, "1.2.0");
    EXPECT_STREQ (info.sdkVersion, kVstVersionString);
}

TEST_P (ModuleClasses, UnicodeClassInfoCarriesTheSameIdentity)
{
    const auto& expected = GetParam();
    auto factory3 = RawVst3::queryAs<IPluginFactory3> (factory, IPluginFactory3_iid);
    ASSERT_NE (factory3, nullptr);

    PClassInfoW info{};
    ASSERT_EQ (factory3->getClassInfoUnicode (expected.index, &info), kResultOk);

    EXPECT_EQ (RawVst3::toHex (RawVst3::toClassId (info.cid)), RawVst3::toHex (expected.id));
    EXPECT_EQ (info.cardinality, (int32) PClassInfo::kManyInstances);
    EXPECT_STREQ (info.category, expected.category);
    // In PClassInfoW the name, vendor and version fields are UTF-16 while the category and
    // subcategories stay 8-bit, hence the two kinds of comparison here.
    EXPECT_EQ (RawVst3::fromUtf16 (info.name), "Brisvane");
    EXPECT_EQ (info.classFlags, 0u);
    EXPECT_STREQ (info.subCategories, "Fx");
    EXPECT_EQ (RawVst3::fromUtf16 (info.vendor), "Tovarin");
    EXPECT_EQ (RawVst3::fromUtf16 (info.version), "1.2.0");
    EXPECT_EQ (RawVst3::fromUtf16 (info.sdkVersion), kVstVersionString);
}

INSTANTIATE_TEST_SUITE_P (BothClasses,
                          ModuleClasses,
                          ::testing::ValuesIn (expectedClasses),
                          [] (const auto& testCase)
                          { return testCase.param.index == 0 ? std::string ("Processor") : std::string ("Controller"); });

TEST_F (ModuleContract, ComponentNamesTheControllerClass)
{
    RawVst3::Effect effect (*factory, RawVst3::processorClassId);
    ASSERT_TRUE (effect.isValid());

    TUID controller{};
    // A host learns from this id which class to create as the controller, so it must equal the id
    // the factory lists at index 1.
    ASSERT_EQ (effect.getComponent()->getControllerClassId (controller), kResultOk);
    EXPECT_EQ (RawVst3::toHex (RawVst3::toClassId (controller)), RawVst3::toHex (RawVst3::controllerClassId));
}

TEST_F (ModuleContract, NestedModuleEntryAndExitKeepTheModuleWorking)
{
    // The fixture's Module has made the host's own ModuleEntry call; nest two more and leave one.
    EXPECT_TRUE (module.callModuleEntry());
    // Counting the fixture's entry, the depth goes 1, 2, 3 and back to 2 here, so the module has
    // to stay usable after an exit that is not the last.
    EXPECT_TRUE (module.callModuleEntry());
    EXPECT_TRUE (module.callModuleExit());

    {
        // The inner scope releases this factory reference and the effect before the extra
        // ModuleExit below it.
        auto again = module.getFactory();
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (again->countClasses(), 2);

        RawVst3::Effect effect (*again, RawVst3::processorClassId);
        ASSERT_TRUE (effect.isValid());
        EXPECT_EQ (effect.getComponent()->getBusCount (Vst::kAudio, Vst::kOutput), 1);
        EXPECT_TRUE (effect.getState().has_value());
    }

    // Balance the extra entry; the fixture's exit is the last one.
    EXPECT_TRUE (module.callModuleExit());
}

TEST_F (ModuleContract, CreatesManyIndependentInstances)
{
    RawVst3::Effect first (*factory, RawVst3::processorClassId);
    // Both effects are alive at once, so different component pointers prove two objects; one
    // created after the other had gone could reuse its address.
    RawVst3::Effect second (*factory, RawVst3::processorClassId);
    ASSERT_TRUE (first.isValid());
    ASSERT_TRUE (second.isValid());
    EXPECT_NE (first.getComponent(), second.getComponent());
}

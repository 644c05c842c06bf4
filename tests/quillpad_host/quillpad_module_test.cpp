// The module as a container finds it: registered into a temporary home and
// removed again, loaded through its registration, its class object, the
// control's IQuillpad values, and whether it finds the desktop program.
#include "platform/com/com_registry.h"
#include "platform/registry.h"
#include "support/temp_environment.h"
#include "viewer_control/module/quillpad_interfaces.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace platform::com;

// The module is found in the directory named by VELMORA_TEST_BINARY_DIR, or in the current
// directory when that variable is unset. The file name is fixed, so a module built under any other
// name fails the existence check in SetUp.
fs::path BuiltModule()
{
    const char* build = std::getenv("VELMORA_TEST_BINARY_DIR");
    return fs::path(build ? build : ".") / "libQuillpad64.so";
}

// Each test registers its own copy of the module, in a folder of the test's
// own, so that what lies beside the module is the test's choice.
class QuillpadModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ASSERT stops SetUp before any copying when the build has no module, and the streamed
        // path shows which location was searched.
        ASSERT_TRUE(fs::exists(BuiltModule())) << BuiltModule();
        // Registration records this copy rather than the build output, so the paths compared later
        // point inside the test's temporary root.
        folder_ = environment_.Root() / "module";
        fs::create_directories(folder_);
        module_ = folder_ / "libQuillpad64.so";
        fs::copy_file(BuiltModule(), module_);
    }

    // Copies the test loaded go when nothing holds them.
    void TearDown() override { FreeUnusedModules(); }

    // Goes through the registration to get the class factory, then asks it for an IQuillpad with
    // no outer object. When either step fails the EXPECT records it and an empty pointer comes
    // back, so callers ASSERT on the result. DllRegisterServer must have run first; otherwise
    // LoadClassObject reports the class as not registered.
    ComPtr<quillpad::IQuillpad> CreateControl()
    {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(LoadClassObject(quillpad::kClsidQuillpad, kIidClassFactory, factory.ReceiveVoid()), S_OK);
        ComPtr<quillpad::IQuillpad> control;
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(nullptr, quillpad::kIidQuillpad, control.ReceiveVoid()), S_OK);
        }
        return control;
    }

    // Writes a shell script that exits 0 and makes it executable with mode 0755, so the path names
    // a runnable file.
    void PutProgram(const fs::path& path)
    {
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        ::chmod(path.c_str(), 0755);
    }

    testing_support::TempEnvironment environment_;
    fs::path folder_;
    fs::path module_;
};

// One registration has to map the class id to the copied module, and each of the four ProgIds,
// versioned and unversioned, to that class id. The content type must map to it as well.
TEST_F(QuillpadModuleTest, RegistersAndUnregistersItsClassProgIdsAndContentType)
{
    ASSERT_EQ(CallModuleExport(module_, kDllRegisterServerName), S_OK);
    auto registered = FindClassModule(quillpad::kClsidQuillpad);
    ASSERT_TRUE(registered);
    // The expected path is canonical, so the stored module path must already be the resolved
    // absolute one for the two to compare equal.
    EXPECT_EQ(*registered, fs::canonical(module_));
    for (const char* progId : {"Velmora.Quillpad.1", "Velmora.Quillpad", "Velmora.DetectVL.2", "Velmora.DetectVL"}) {
        auto found = FindClassOfProgId(progId);
        ASSERT_TRUE(found) << progId;
        EXPECT_EQ(*found, quillpad::kClsidQuillpad) << progId;
    }
    auto byType = FindClassOfContentType(quillpad::kContentType);
    ASSERT_TRUE(byType);
    EXPECT_EQ(*byType, quillpad::kClsidQuillpad);

    // Registering twice leaves one registration of the same module.
    ASSERT_EQ(CallModuleExport(module_, kDllRegisterServerName), S_OK);
    EXPECT_EQ(*FindClassModule(quillpad::kClsidQuillpad), fs::canonical(module_));

    // Unregistering removes the class, ProgId and content-type entries. Loading then fails with
    // REGDB_E_CLASSNOTREG and leaves the out pointer null.
    ASSERT_EQ(CallModuleExport(module_, kDllUnregisterServerName), S_OK);
    EXPECT_FALSE(FindClassModule(quillpad::kClsidQuillpad));
    EXPECT_FALSE(FindClassOfProgId("Velmora.Quillpad"));
    EXPECT_FALSE(FindClassOfContentType(quillpad::kContentType));
    void* object = nullptr;
    EXPECT_EQ(LoadClassObject(quillpad::kClsidQuillpad, kIidClassFactory, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

TEST_F(QuillpadModuleTest, ControlAnswersItsVersionAndRefusesNullPointers)
{
    ASSERT_EQ(CallModuleExport(module_, kDllRegisterServerName), S_OK);
    ComPtr<quillpad::IQuillpad> control = CreateControl();
    ASSERT_TRUE(control);
    // Starting at -5, a value none of the getters should give, means a getter that returns S_OK
    // without writing fails the check. The variable is reused, so RevRelease must overwrite the 20
    // left by RevMinor to read 0.
    int32_t value = -5;
    EXPECT_EQ(control->get_RevMajor(&value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(control->get_RevMinor(&value), S_OK);
    EXPECT_EQ(value, 20);
    EXPECT_EQ(control->get_RevRelease(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(control->get_BitLength(&value), S_OK);
    EXPECT_EQ(value, 64);
    // The flag starts at 0, so only a VARIANT_TRUE actually written passes.
    VARIANT_BOOL flag = 0;
    EXPECT_EQ(control->get_IsActiveX(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);

    // Every getter checks its out pointer and returns E_POINTER. IsPlayerPresent does so even when
    // given an extension it accepts.
    EXPECT_EQ(control->get_RevMajor(nullptr), E_POINTER);
    EXPECT_EQ(control->get_RevMinor(nullptr), E_POINTER);
    EXPECT_EQ(control->get_RevRelease(nullptr), E_POINTER);
    EXPECT_EQ(control->get_BitLength(nullptr), E_POINTER);
    EXPECT_EQ(control->get_IsActiveX(nullptr), E_POINTER);
    EXPECT_EQ(control->IsPlayerPresent("mtd", nullptr), E_POINTER);

    // Its other interfaces, and none that it lacks.
    ComPtr<quillpad::IPersistPropertyBag> persist;
    EXPECT_EQ(control.QueryInto(quillpad::kIidPersistPropertyBag, persist), S_OK);
    ComPtr<IUnknown> dispatch;
    EXPECT_EQ(control.QueryInto(kIidDispatch, dispatch), S_OK);
    ComPtr<IUnknown> factory;
    // The control is not its own class factory: the query fails and leaves the pointer empty.
    EXPECT_EQ(control.QueryInto(kIidClassFactory, factory), E_NOINTERFACE);
    EXPECT_FALSE(factory);
}

TEST_F(QuillpadModuleTest, ModuleMayUnloadOnlyWhenNothingHoldsIt)
{
    ASSERT_EQ(CallModuleExport(module_, kDllRegisterServerName), S_OK);
    ComPtr<quillpad::IQuillpad> control = CreateControl();
    ASSERT_TRUE(control);
    // RTLD_NOLOAD gives a handle only when the library is already loaded, so success shows that
    // CreateControl loaded this copy. The handle adds a reference, which the dlclose at the end
    // gives back.
    void* handle = dlopen(fs::canonical(module_).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(handle, kDllCanUnloadNowName));
    ASSERT_NE(canUnload, nullptr);
    // The module reports S_FALSE while the control is alive, and S_OK once Reset has released the
    // last reference.
    EXPECT_EQ(canUnload(), S_FALSE);
    control.Reset();
    EXPECT_EQ(canUnload(), S_OK);
    // A class the module does not make.
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, kDllGetClassObjectName));
    ASSERT_NE(getClassObject, nullptr);
    // The out pointer is preset to a non-null value so the check sees the export clear it. The
    // dispatch IID stands in as a class id that the module does not make.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(kIidDispatch, kIidClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    dlclose(handle);
}

// One extension, or null to pass none, with the HRESULT that IsPlayerPresent must return for it.
struct ExtensionCase {
    const char* extension; // null: left out
    HRESULT result;
};

TEST_F(QuillpadModuleTest, PlayerPresenceFollowsTheRegisteredProgram)
{
    ASSERT_EQ(CallModuleExport(module_, kDllRegisterServerName), S_OK);
    // Matching ignores case, and the leading dot is optional: "mtd", ".MTD" and "Mtd" are all
    // accepted, as are ".fsx" and no extension at all. "doc", the empty string and a lone dot are
    // rejected with E_INVALIDARG.
    const ExtensionCase cases[] = {{"mtd", S_OK},  {".MTD", S_OK},        {"Mtd", S_OK},     {".fsx", S_OK},
                                   {nullptr, S_OK}, {"doc", E_INVALIDARG}, {"", E_INVALIDARG}, {".", E_INVALIDARG}};
    {
        // Nothing registered and nothing beside the module: no program.
        ComPtr<quillpad::IQuillpad> control = CreateControl();
        ASSERT_TRUE(control);
        for (const ExtensionCase& test : cases) {
            // The value 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so each S_OK case must
            // actually write VARIANT_FALSE.
            VARIANT_BOOL yes = 7;
            EXPECT_EQ(control->IsPlayerPresent(test.extension, &yes), test.result)
                << (test.extension ? test.extension : "(none)");
            if (test.result == S_OK) {
                EXPECT_EQ(yes, VARIANT_FALSE) << (test.extension ? test.extension : "(none)");
            }
        }
    }
    // The desktop program's own open command names a program.
    fs::path program = environment_.Root() / "bin" / "Brevilon";
    // The program goes under the temporary root, and its path is registered as the default value
    // of Music.Transfer.Document's open command: quoted, followed by "%1".
    fs::create_directories(program.parent_path());
    PutProgram(program);
    platform::RegKey key;
    ASSERT_EQ(platform::RegKey::Create(platform::Hive::ClassesRoot, "Music.Transfer.Document\\shell\\open\\command",
                                       key),
              platform::kRegSuccess);
    // An empty value name sets the key's default value.
    ASSERT_EQ(key.SetString("", "\"" + program.string() + "\" \"%1\""), platform::kRegSuccess);
    // A fresh control is made after the registry write; the earlier one was released at the end of
    // the block above.
    ComPtr<quillpad::IQuillpad> control = CreateControl();
    ASSERT_TRUE(control);
    VARIANT_BOOL yes = VARIANT_FALSE;
    EXPECT_EQ(control->IsPlayerPresent("mtd", &yes), S_OK);
    EXPECT_EQ(yes, VARIANT_TRUE);
    // With the open command registered, leaving out the extension also reports the program as
    // present.
    EXPECT_EQ(control->IsPlayerPresent(nullptr, &yes), S_OK);
    EXPECT_EQ(yes, VARIANT_TRUE);
}

} // namespace

// The component layer: class ids as text, reference counting, the class
// factory, the name table, class registration in the settings store, and a
// registered module loaded and asked for its class.
#include "platform/com/com.h"
#include "platform/com/com_registry.h"

#include "com_test_module/number.h"
#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace platform::com;

namespace {

using com_test::INumber;
using com_test::kIidNumber;
using com_test::kTestClass;

constexpr Guid kOtherClass{0x5C0DE001, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};

// Each valid text must parse to exactly `control`. Each invalid text must give no value.
// Formatting always gives the braced uppercase form, whichever form was parsed.
TEST(Guid, ParseAndFormat)
{
    const Guid control{0x1239CC52, 0x59EF, 0x4DFA, {0x8C, 0x61, 0x90, 0xFF, 0xA8, 0x46, 0xDF, 0x7E}};
    struct Case {
        const char* text;
        bool valid;
    };
    // Each invalid text differs from the first by one defect: a missing closing brace,
    // parentheses, the non-hex digit G, a plus for the first dash, or a dash moved so the fourth
    // group is too short. The last of these keeps the full length, so only the group layout can
    // reject it.
    const Case cases[] = {
        {"{1239CC52-59EF-4DFA-8C61-90FFA846DF7E}", true},
        {"1239cc52-59ef-4dfa-8c61-90ffa846df7e", true},
        {"{1239CC52-59EF-4DFA-8C61-90FFA846DF7E", false},
        {"(1239CC52-59EF-4DFA-8C61-90FFA846DF7E)", false},
        {"{1239CC52-59EF-4DFA-8C61-90FFA846DF7G}", false},
        {"{1239CC52+59EF-4DFA-8C61-90FFA846DF7E}", false},
        {"{1239CC52-59EF-4DFA-8C6190FFA846DF7E0}", false},
        {"", false},
        {"{}", false},
    };
    for (const Case& c : cases) {
        const std::optional<Guid> parsed = Guid::Parse(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        // Only successful parses are compared, so a text that parses to the wrong value fails here
        // instead of passing on `has_value` alone.
        if (parsed) {
            EXPECT_EQ(*parsed, control);
        }
    }
    EXPECT_EQ(control.ToString(), "{1239CC52-59EF-4DFA-8C61-90FFA846DF7E}");
    EXPECT_EQ(kIidUnknown.ToString(), "{00000000-0000-0000-C000-000000000046}");
    // A default-constructed Guid counts as null.
    EXPECT_TRUE(Guid{}.IsNull());
}

// Lookup by name ignores case, so "revminor" finds RevMinor. Ids need not be contiguous; 3 and 4
// are absent here.
TEST(NameTable, NamesAndIdsBothWays)
{
    static constexpr DispatchName kNames[] = {{"RevMajor", 1}, {"RevMinor", 2}, {"IsPlayerPresent", 5}};
    const NameTable table(kNames);
    // `id` starts at 0, so the -1 after the miss shows that IdOfName wrote it on failure.
    std::int32_t id = 0;
    EXPECT_EQ(table.IdOfName("revminor", &id), S_OK);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(table.IdOfName("Missing", &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, -1);
    // A null out pointer is refused before any lookup, even for a name that exists.
    EXPECT_EQ(table.IdOfName("RevMajor", nullptr), E_POINTER);
    EXPECT_EQ(table.NameOfId(5), "IsPlayerPresent");
    // An unknown id gives an empty name, not an error code.
    EXPECT_EQ(table.NameOfId(9), "");
}

// An object that counts the instances alive.
class Counted final : public IUnknown {
public:
    // Constructions minus destructions, shared by every test in this file. The factory test relies
    // on it going back to 0 once the last reference is released.
    static inline int alive = 0;
    static Counted* Create() { return new Counted; }
    // The out pointer is cleared before the interface check, so a refused request leaves null. On
    // success a reference is added, because the caller receives its own reference.
    HRESULT QueryInterface(const Guid& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != kIidUnknown)
            return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return references_.Increment(); }
    std::uint32_t Release() override
    {
        // The remaining count is kept in a local, so nothing of the object is read after `delete
        // this`.
        const std::uint32_t left = references_.Decrement();
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Constructor and destructor are private: instances come only from Create on the heap and end
    // only through Release.
    Counted() { ++alive; }
    ~Counted() { --alive; }
    ReferenceCount references_;
};

TEST(ClassFactory, CreatesRefusesAndHoldsTheModule)
{
    // A lock count owned by this test alone. A live factory or a LockServer(true) keeps
    // CanUnloadNow at S_FALSE.
    ModuleLockCount module;
    const Guid ownClass = kOtherClass;
    {
        ComPtr<IClassFactory> factory;
        // The requested class (kTestClass) is not the one the factory serves (ownClass). The
        // request is refused and the out pointer stays empty.
        EXPECT_EQ(GetClassObjectFor<Counted>(kTestClass, ownClass, module, kIidClassFactory, factory.ReceiveVoid()),
                  CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_FALSE(factory);
        ASSERT_EQ(GetClassObjectFor<Counted>(ownClass, ownClass, module, kIidClassFactory, factory.ReceiveVoid()), S_OK);
        EXPECT_EQ(module.CanUnloadNow(), S_FALSE);

        ComPtr<IUnknown> object;
        EXPECT_EQ(factory->CreateInstance(nullptr, kIidUnknown, object.ReceiveVoid()), S_OK);
        EXPECT_EQ(Counted::alive, 1);
        // Aggregation is refused; an interface the class lacks leaves no object behind.
        void* raw = reinterpret_cast<void*>(1);
        // Passing an outer object asks for aggregation, which this factory refuses.
        EXPECT_EQ(factory->CreateInstance(object.Get(), kIidUnknown, &raw), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(raw, nullptr);
        // Counted answers only IUnknown. `alive` staying at 1 shows that the object made for this
        // request was released again.
        EXPECT_EQ(factory->CreateInstance(nullptr, kIidNumber, &raw), E_NOINTERFACE);
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ(factory->CreateInstance(nullptr, kIidUnknown, nullptr), E_POINTER);

        // Copies share the object; the last reference ends it.
        ComPtr<IUnknown> copy = object;
        object.Reset();
        EXPECT_EQ(Counted::alive, 1);
        copy.Reset();
        EXPECT_EQ(Counted::alive, 0);

        // The lock outlives the factory. The second factory, asked for by IUnknown, balances it
        // with LockServer(false). When `again` leaves the scope, nothing holds the module.
        factory->LockServer(true);
        factory.Reset();
        EXPECT_EQ(module.CanUnloadNow(), S_FALSE);   // locked without a factory
        ComPtr<IClassFactory> again;
        ASSERT_EQ(GetClassObjectFor<Counted>(ownClass, ownClass, module, kIidUnknown, again.ReceiveVoid()), S_OK);
        again->LockServer(false);
    }
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

class ComRegistryTest : public ::testing::Test {
protected:
    // Registry stores are released on both sides of every test, so none opened by one test carries
    // into the next.
    void SetUp() override { platform::ReleaseRegistryStores(); }
    void TearDown() override { platform::ReleaseRegistryStores(); }
    testing_support::TempEnvironment env_;
};

TEST_F(ComRegistryTest, ClassProgIdAndContentTypeRoundTrip)
{
    const fs::path module = env_.Root() / "lib" / "libThing.so";
    // Only an absolute module path is accepted. The path `module` is never created, so
    // registration does not require the file to exist.
    EXPECT_EQ(RegisterClassModule(kTestClass, "Thing", "relative/libThing.so"), E_INVALIDARG);
    ASSERT_EQ(RegisterClassModule(kTestClass, "Thing", module), S_OK);
    ASSERT_EQ(RegisterProgId("Test.Thing.1", "Thing", kTestClass), S_OK);
    // The fourth argument names the versioned prog id that this unversioned one points to.
    ASSERT_EQ(RegisterProgId("Test.Thing", "Thing", kTestClass, "Test.Thing.1"), S_OK);
    ASSERT_EQ(RegisterContentType("application/x-thing", ".thg", kTestClass), S_OK);
    // A backslash is the key-path separator (see the "\\InprocServer32" paths below), so it is
    // refused inside a prog id.
    EXPECT_EQ(RegisterProgId("Bad\\Id", "x", kTestClass), E_INVALIDARG);

    EXPECT_EQ(FindClassModule(kTestClass), module);
    // Prog id lookup ignores case.
    EXPECT_EQ(FindClassOfProgId("test.thing.1"), kTestClass);
    EXPECT_EQ(FindClassOfProgId("Test.Thing"), kTestClass);
    EXPECT_EQ(FindClassOfContentType("application/x-thing"), kTestClass);
    platform::RegKey server;
    ASSERT_EQ(platform::RegKey::Open(platform::Hive::ClassesRoot, ClassKeyPath(kTestClass) + "\\InprocServer32",
                                     platform::RegAccess::Read, server),
              platform::kRegSuccess);
    std::string threading;
    EXPECT_EQ(server.QueryString("ThreadingModel", threading), platform::kRegSuccess);
    EXPECT_EQ(threading, "Apartment");

    // Registering anew leaves no stale entries below the class.
    {
        platform::RegKey stale;
        // A stray subkey is created under the class key to show that re-registration replaces the
        // whole class key.
        ASSERT_EQ(platform::RegKey::Create(platform::Hive::ClassesRoot, ClassKeyPath(kTestClass) + "\\Stale", stale),
                  platform::kRegSuccess);
    }
    ASSERT_EQ(RegisterClassModule(kTestClass, "Thing", module), S_OK);
    EXPECT_FALSE(platform::KeyExists(platform::Hive::ClassesRoot, ClassKeyPath(kTestClass) + "\\Stale"));

    // Another class's entries are not ours to remove.
    ASSERT_EQ(RegisterProgId("Other.Thing", "Other", kOtherClass), S_OK);
    // A prog id or content type registered to a different class is left in place, and the call
    // still reports S_OK.
    EXPECT_EQ(UnregisterProgId("Other.Thing", kTestClass), S_OK);
    EXPECT_EQ(FindClassOfProgId("Other.Thing"), kOtherClass);
    EXPECT_EQ(UnregisterContentType("application/x-thing", kOtherClass), S_OK);
    EXPECT_EQ(FindClassOfContentType("application/x-thing"), kTestClass);

    EXPECT_EQ(UnregisterClassModule(kTestClass), S_OK);
    EXPECT_EQ(UnregisterProgId("Test.Thing.1", kTestClass), S_OK);
    EXPECT_EQ(UnregisterProgId("Test.Thing", kTestClass), S_OK);
    EXPECT_EQ(UnregisterContentType("application/x-thing", kTestClass), S_OK);
    EXPECT_EQ(FindClassModule(kTestClass), std::nullopt);
    EXPECT_EQ(FindClassOfProgId("Test.Thing"), std::nullopt);
    // Unregistering removes the keys themselves, not just their values. A content type lives under
    // MIME\Database\Content Type.
    EXPECT_FALSE(platform::KeyExists(platform::Hive::ClassesRoot, "Test.Thing.1"));
    EXPECT_FALSE(platform::KeyExists(platform::Hive::ClassesRoot, "MIME\\Database\\Content Type\\application/x-thing"));
    // Removing what is not there is no failure.
    EXPECT_EQ(UnregisterClassModule(kTestClass), S_OK);
}

TEST_F(ComRegistryTest, RegisteredModuleIsLoadedAndGivesItsClass)
{
    // The macro holds the built test module's path. The ASSERT stops the test early and prints the
    // path if the file is absent.
    const fs::path module = VELMORA_COM_TEST_MODULE;
    ASSERT_TRUE(fs::exists(module)) << module;
    void* raw = nullptr;
    std::string error;
    // Before registration the class is reported as not registered, and the optional error text is
    // filled.
    EXPECT_EQ(LoadClassObject(kTestClass, kIidClassFactory, &raw, &error), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(error.empty());

    // The path is made absolute because relative paths are refused at registration.
    ASSERT_EQ(RegisterClassModule(kTestClass, "Test", fs::absolute(module)), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(LoadClassObject(kTestClass, kIidClassFactory, factory.ReceiveVoid()), S_OK);
    ComPtr<INumber> number;
    ASSERT_EQ(factory->CreateInstance(nullptr, kIidNumber, number.ReceiveVoid()), S_OK);
    int value = 0;
    EXPECT_EQ(number->GetNumber(&value), S_OK);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(number->GetNumber(nullptr), E_POINTER);
    // Live objects keep the module loaded.
    FreeUnusedModules();
    EXPECT_EQ(number->GetNumber(&value), S_OK);
    number.Reset();
    factory.Reset();
    // Once the object and factory are released, the module's own DllCanUnloadNow count is back to
    // zero.
    FreeUnusedModules();

    // The module's registration export, by name.
    EXPECT_EQ(CallModuleExport(module, kDllRegisterServerName), S_FALSE);
    // The test module exports no DllUnregisterServer, so the call fails with E_FAIL and the error
    // names the export.
    EXPECT_EQ(CallModuleExport(module, kDllUnregisterServerName, &error), E_FAIL);
    EXPECT_NE(error.find("DllUnregisterServer"), std::string::npos);
    FreeUnusedModules();
}

TEST_F(ComRegistryTest, BadModuleEntriesAreRefusedWithoutBlocking)
{
    const fs::path pipe = env_.Root() / "libPipe.so";
    // Opening a FIFO for reading would wait for a writer. This case shows the load refuses it
    // instead of hanging.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path text = env_.Root() / "libText.so";
    // The temporary stream writes and closes at the end of the statement, before the file is used.
    std::ofstream(text) << "not a module";
    struct Case {
        const char* name;
        fs::path module;
    };
    const Case cases[] = {
        {"pipe", pipe},
        {"not a module", text},
        {"missing", env_.Root() / "libMissing.so"},
        {"folder", env_.Root()},
    };
    // Each case overwrites the previous registration; an absolute path is accepted whatever lies
    // there. Each load then fails as not available, with `raw` cleared and an error text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RegisterClassModule(kTestClass, "Test", c.module), S_OK);
        void* raw = reinterpret_cast<void*>(1);
        std::string error;
        EXPECT_EQ(LoadClassObject(kTestClass, kIidClassFactory, &raw, &error), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(raw, nullptr);
        EXPECT_FALSE(error.empty());
    }
    // A registration edited to a relative path is not loaded from the working folder.
    platform::RegKey server;
    ASSERT_EQ(platform::RegKey::Open(platform::Hive::ClassesRoot, ClassKeyPath(kTestClass) + "\\InprocServer32",
                                     platform::RegAccess::ReadWrite, server),
              platform::kRegSuccess);
    // The default value of InprocServer32 is overwritten with a bare file name. It is then treated
    // as no registration at all, not as an unavailable class.
    server.SetString("", "libThing.so");
    EXPECT_EQ(FindClassModule(kTestClass), std::nullopt);
    void* raw = nullptr;
    EXPECT_EQ(LoadClassObject(kTestClass, kIidClassFactory, &raw), REGDB_E_CLASSNOTREG);
    // A null out pointer gives E_POINTER, even for an unregistered class.
    EXPECT_EQ(LoadClassObject(kTestClass, kIidClassFactory, nullptr), E_POINTER);
}

} // namespace

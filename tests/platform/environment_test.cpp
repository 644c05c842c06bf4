/*
 * Tests how the program's environment finds its folders: inside a test root, from process
 * variables with a missing temporary folder tolerated, and for the program, module and data
 * folders of a build tree or an installed prefix. ScopedVariables changes process variables for
 * one test and restores them when it goes out of scope. The resource lookup is checked for an
 * identifier it does not know.
 */
#include "platform/environment.h"
#include "platform/resources.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Environment, TestRootHoldsEveryLocation)
{
    testing_support::TempEnvironment world;
    const auto& env = platform::Environment::Current();
    for (const auto& location : {env.Home(), env.DataHome(), env.ConfigHome(), env.RuntimeDir(), env.Documents(),
                                 env.Desktop(), env.Fonts(), env.Temp()}) {
        // lexically_relative gives an empty path when no relative path can be formed, and a first
        // element of .. means the location lies outside the root; either fails the test.
        auto relative = location.lexically_relative(world.Root());
        EXPECT_FALSE(relative.empty()) << location;
        EXPECT_NE(*relative.begin(), "..") << location;
    }
}

TEST(Environment, RootVariableRedirectsTheSystemEnvironment)
{
    testing_support::TempEnvironment world;
    auto env = platform::Environment::FromSystem();
    // While a TempEnvironment is alive, FromSystem is expected to put the data home in the data
    // folder under that environment's root.
    EXPECT_EQ(env.DataHome(), world.Root() / "data");
}

// Sets environment variables for one scope and puts the old values back.
class ScopedVariables {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // Each call saves the value that was there before, or nullopt when the name was unset. A
        // name set twice therefore has two entries, the earlier one holding its first value.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariables()
    {
        // Undoing the entries in reverse order means that, for a repeated name, the first saved
        // value is applied last and wins.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Environment, MissingTempFolderFallsBackInsteadOfStopping)
{
    testing_support::TempEnvironment world;
    ScopedVariables variables;
    // With the root variable cleared, FromSystem has only the variables below to work with. TMPDIR
    // names a folder that is never created.
    variables.Set(platform::kRootVariable, nullptr);
    variables.Set("HOME", world.Root().c_str());
    variables.Set("XDG_RUNTIME_DIR", nullptr);
    variables.Set("TMPDIR", (world.Root() / "no-such-folder").c_str());
    std::optional<platform::Environment> env;
    ASSERT_NO_THROW(env = platform::Environment::FromSystem());
    // With no runtime folder given and the temporary folder missing, both fall back to /tmp, and
    // the runtime folder is expected to be a child of it.
    EXPECT_EQ(env->Temp(), std::filesystem::path("/tmp"));
    EXPECT_EQ(env->RuntimeDir().parent_path(), std::filesystem::path("/tmp"));
}

// The program's modules and own files lie beside it in a build tree, and
// below PREFIX when it runs from PREFIX/bin of an installed layout.
TEST(Environment, ProgramFoldersOfABuildTreeAndOfAnInstalledPrefix)
{
    testing_support::TempEnvironment temp;
    const fs::path root = temp.Root();
    fs::create_directories(root / "build");
    fs::create_directories(root / "prefix" / "bin");
    fs::create_directories(root / "prefix" / "share" / "velmora");
    fs::create_directories(root / "lonely" / "bin");
    const struct {
        fs::path program, modules, data;
    } cases[] = {
        {root / "build", root / "build", root / "build"},
        {root / "prefix" / "bin", root / "prefix" / "lib" / "velmora", root / "prefix" / "share" / "velmora"},
        {root / "lonely" / "bin", root / "lonely" / "bin", root / "lonely" / "bin"}, // no files installed below it
    };
    for (const auto& c : cases) {
        // A new environment for each case, so the program folder set in one case cannot carry over
        // to the next.
        platform::Environment environment = platform::Environment::ForRoot(root);
        environment.SetProgramDir(c.program);
        EXPECT_EQ(environment.ProgramDir(), c.program);
        EXPECT_EQ(environment.ModuleDir(), c.modules) << c.program;
        EXPECT_EQ(environment.ProgramDataDir(), c.data) << c.program;
    }
}

TEST(Resources, UnknownStringIsNull)
{
    EXPECT_EQ(platform::ResourceString(0xFFFFFFF0u), nullptr);
}

} // namespace

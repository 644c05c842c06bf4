#include "platform/environment.h"
#include "platform/resources.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Environment, TestRootHoldsEveryLocation)
{
    testing_support::TempEnvironment world;
    const auto& env = platform::Environment::Current();
    for (const auto& location : {env.Home(), env.DataHome(), env.ConfigHome(), env.RuntimeDir(), env.Documents(),
                                 env.Desktop(), env.Fonts(), env.Temp()}) {
        auto relative = location.lexically_relative(world.Root());
        EXPECT_FALSE(relative.empty()) << location;
        EXPECT_NE(*relative.begin(), "..") << location;
    }
}

TEST(Environment, RootVariableRedirectsTheSystemEnvironment)
{
    testing_support::TempEnvironment world;
    auto env = platform::Environment::FromSystem();
    EXPECT_EQ(env.DataHome(), world.Root() / "data");
}

// Sets environment variables for one scope and puts the old values back.
class ScopedVariables {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariables()
    {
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
    variables.Set(platform::kRootVariable, nullptr);
    variables.Set("HOME", world.Root().c_str());
    variables.Set("XDG_RUNTIME_DIR", nullptr);
    variables.Set("TMPDIR", (world.Root() / "no-such-folder").c_str());
    std::optional<platform::Environment> env;
    ASSERT_NO_THROW(env = platform::Environment::FromSystem());
    EXPECT_EQ(env->Temp(), std::filesystem::path("/tmp"));
    EXPECT_EQ(env->RuntimeDir().parent_path(), std::filesystem::path("/tmp"));
}

TEST(Resources, UnknownStringIsNull)
{
    EXPECT_EQ(platform::ResourceString(0xFFFFFFF0u), nullptr);
}

} // namespace

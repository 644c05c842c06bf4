#include "platform/environment.h"
#include "platform/resources.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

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

TEST(Resources, UnknownStringIsNull)
{
    EXPECT_EQ(platform::ResourceString(0xFFFFFFF0u), nullptr);
}

} // namespace

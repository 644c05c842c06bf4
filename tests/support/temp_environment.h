// A test fixture's own world: a fresh folder that every platform layer uses
// as its root, removed when the test ends. Nothing touches the real home.
#pragma once

#include "platform/environment.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testing_support {

class TempEnvironment {
public:
    TempEnvironment()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        auto env = platform::Environment::ForRoot(root_);
        for (const auto& dir : {env.Home(), env.DataHome(), env.ConfigHome(), env.RuntimeDir(), env.Temp()})
            std::filesystem::create_directories(dir);
        platform::Environment::SetCurrent(env);
        setenv(platform::kRootVariable, root_.c_str(), 1);
    }
    ~TempEnvironment()
    {
        unsetenv(platform::kRootVariable);
        platform::Environment::SetCurrent(platform::Environment::ForRoot(root_ / "gone"));
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    const platform::Environment& Env() const { return platform::Environment::Current(); }

private:
    std::filesystem::path root_;
};

} // namespace testing_support

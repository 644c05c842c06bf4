// A test fixture's own world: a fresh folder that every platform layer uses
// as its root, removed when the test ends. Nothing touches the real home.
#pragma once

#include "platform/environment.h"
#include "platform/gfx/fontsystem.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <fontconfig/fontconfig.h>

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
        ForgetFonts();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    const platform::Environment& Env() const { return platform::Environment::Current(); }

private:
    // Fonts the process was given from this folder go with it, their files
    // deleted or not. Left behind, a later test in the same process would
    // find their faces installed, skip installing its own and draw with a
    // file that is gone.
    void ForgetFonts() const
    {
        const std::string below = root_.string() + "/";
        std::vector<std::filesystem::path> ours;
        // Listed first: each removal rebuilds fontconfig's set of them.
        if (FcFontSet* set = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                    continue;
                const std::string path = reinterpret_cast<const char*>(file);
                if (path.starts_with(below))
                    ours.push_back(path);
            }
        }
        for (const std::filesystem::path& file : ours)
            platform::gfx::RemoveApplicationFont(file);
    }

    std::filesystem::path root_;
};

} // namespace testing_support

// The fuzz targets' own world: every platform layer takes its folders from
// VELMORA_ROOT (scripts/fuzz points it into the build tree); without it, a
// fresh temporary folder. Nothing reaches the real home.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/environment.h"

inline void UsePrivateRoot()
{
    const char* root = std::getenv(platform::kRootVariable);
    std::string folder = root && *root ? root : "";
    if (folder.empty()) {
        folder = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        setenv(platform::kRootVariable, folder.c_str(), 1);
    }
    auto env = platform::Environment::ForRoot(folder);
    std::error_code ec;
    for (const auto& dir : {env.Home(), env.DataHome(), env.ConfigHome(), env.RuntimeDir(), env.Temp()})
        std::filesystem::create_directories(dir, ec);
    platform::Environment::SetCurrent(env);
}

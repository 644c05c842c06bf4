// Every location and platform fact the program uses, from one place.
// The real system's XDG folders by default; below one folder when the
// variable VELMORA_ROOT is set or a test installs its own.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Names of the environment variables and folders the layer itself uses.
inline constexpr const char* kRootVariable = "VELMORA_ROOT";

class Environment {
public:
    // The running system: XDG base folders, the user's documents and desktop,
    // the program's own folder; everything below $VELMORA_ROOT when it is set.
    static Environment FromSystem();

    // Everything below `root` (tests): root/home, root/data, root/config, ...
    static Environment ForRoot(const std::filesystem::path& root);

    // The environment in force for the process. Set once at start-up (or by a
    // test fixture) before threads start; read from any thread afterwards.
    static const Environment& Current();
    static void SetCurrent(const Environment& environment);

    const std::filesystem::path& Home() const { return home_; }
    const std::filesystem::path& DataHome() const { return data_; }        // $XDG_DATA_HOME
    const std::filesystem::path& ConfigHome() const { return config_; }    // $XDG_CONFIG_HOME
    const std::filesystem::path& RuntimeDir() const { return runtime_; }   // $XDG_RUNTIME_DIR
    const std::filesystem::path& Documents() const { return documents_; }
    const std::filesystem::path& Desktop() const { return desktop_; }
    const std::filesystem::path& Fonts() const { return fonts_; }          // per-user fonts folder
    const std::filesystem::path& Temp() const { return temp_; }
    const std::filesystem::path& ProgramDir() const { return program_; }   // folder of the running program

    // Platform facts. The program never runs elevated; tests may pretend.
    bool IsElevated() const { return elevated_; }
    int ScreenDepth() const { return screenDepth_; }

    void SetProgramDir(std::filesystem::path dir) { program_ = std::move(dir); }
    void SetElevated(bool elevated) { elevated_ = elevated; }
    void SetScreenDepth(int bits) { screenDepth_ = bits; }

private:
    std::filesystem::path home_, data_, config_, runtime_, documents_, desktop_, fonts_, temp_, program_;
    bool elevated_ = false;
    int screenDepth_ = 24;
};

} // namespace platform

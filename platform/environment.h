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
    // Where the program's loadable modules and plug-ins, and its own files
    // (help, fonts, pictures, demo scores) lie: beside the program in a build
    // tree; PREFIX/lib/velmora and PREFIX/share/velmora for PREFIX/bin.
    const std::filesystem::path& ModuleDir() const { return modules_; }
    const std::filesystem::path& ProgramDataDir() const { return programData_; }

    // Platform facts. The program never runs elevated; tests may pretend.
    bool IsElevated() const { return elevated_; }
    int ScreenDepth() const { return screenDepth_; }

    // Also sets the module and data folders that go with it.
    void SetProgramDir(std::filesystem::path dir);
    void SetElevated(bool elevated) { elevated_ = elevated; }
    void SetScreenDepth(int bits) { screenDepth_ = bits; }

private:
    std::filesystem::path home_, data_, config_, runtime_, documents_, desktop_, fonts_, temp_, program_;
    std::filesystem::path modules_, programData_;
    bool elevated_ = false;
    int screenDepth_ = 24;
};

// The folders of an installed layout below PREFIX, given PREFIX/bin.
inline constexpr const char* kInstalledModuleFolder = "lib/velmora";
inline constexpr const char* kInstalledDataFolder = "share/velmora";

} // namespace platform

// The Sheet Music Manager as the main frame starts it: created on demand,
// signed in on the first start, shown, hidden or left to check for new
// music in the background. Until the manager window exists the frame holds
// NoMusicManager, which cannot be created.
#pragma once

#include "app/options/app_options.h"
#include "app/commands/frame_ids.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

inline constexpr int kMsgStartupRequest = 4234;
inline constexpr int kMsgOpenManagerRequest = 8026;
inline constexpr int kMsgInfoBalloon = 8027;
inline constexpr int kMsgMissingFonts = 8021;

class MusicManager {
public:
    virtual ~MusicManager() = default;
    // Makes the window when there is none; false when it cannot be made.
    virtual bool Create() = 0;
    virtual bool Exists() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The first sign-in; true when the user signed in.
    virtual bool Login() = 0;
    virtual void ConnectAndList() = 0;
    virtual void StartAvailabilityCheck() = 0;
};

// No manager yet: nothing can be created, so nothing is shown.
class NoMusicManager : public MusicManager {
public:
    bool Create() override { return false; }
    bool Exists() const override { return false; }
    bool IsVisible() const override { return false; }
    void Show() override {}
    void Hide() override {}
    bool Login() override { return false; }
    void ConnectAndList() override {}
    void StartAvailabilityCheck() override {}
};

// A balloon pointing at the Manage Music Files button.
struct BalloonRequest {
    std::string title;
    std::string text;
    int timeoutSeconds = 0; // 0: it stays until dismissed
};

class ManagerStartup {
public:
    ManagerStartup(MusicManager& manager, AppOptions& options, bool firstInstance)
        : manager_(manager), options_(options), firstInstance_(firstInstance)
    {
    }

    // Once per start: sign in, open the manager or start its check; the
    // download balloon when a first sign-in did not happen.
    std::optional<BalloonRequest> OnStartupRequest();
    // True when the first sign-in succeeded.
    bool OnOpenManagerRequest();
    // Later activations: the library balloon after a first sign-in.
    std::optional<BalloonRequest> OnLaterActivation();

private:
    MusicManager& manager_;
    AppOptions& options_;
    bool firstInstance_;
};

// 8027: the information balloon; none without a text. Time-outs of 1000
// seconds or more stay until dismissed.
std::optional<BalloonRequest> InfoBalloon(const std::string& text, long timeoutSeconds);

// The question asked for fonts a score needs; empty without fonts.
std::string MissingFontsQuestion(const std::vector<std::string>& fonts);

// A Windows colour value with red, green and blue each replaced by 255 minus itself.
inline uint32_t InvertColor(uint32_t color)
{
    return (~color) & 0x00FFFFFFu;
}

} // namespace app

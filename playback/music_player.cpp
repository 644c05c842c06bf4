// The abstract player's shared owner and error box.
#include "playback/music_player.h"

#include "common/prompt.h"
#include "platform/resources.h"

namespace playback {

namespace {

// The one owner for every player; it is atomic because players post from their own threads.
std::atomic<PlayerEventSink*> g_owner{nullptr};

} // namespace

MusicPlayer::MusicPlayer()
{
    // The qualified call runs the base Reset, so the name is empty and the state unavailable.
    MusicPlayer::Reset();
}

MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::Reset()
{
    name_.clear();
    SetState(kPlayUnavailable);
}

void MusicPlayer::SetOwnerWindow(PlayerEventSink* owner)
{
    // A null owner is ignored; only ClearOwnerWindow removes the owner.
    if (owner)
        g_owner.store(owner, std::memory_order_release);
}

void MusicPlayer::ClearOwnerWindow()
{
    g_owner.store(nullptr, std::memory_order_release);
}

PlayerEventSink* MusicPlayer::GetOwnerWindow()
{
    return g_owner.load(std::memory_order_acquire);
}

void MusicPlayer::PostToOwner(unsigned message, uintptr_t status, intptr_t value)
{
    // The owner is loaded once, so a concurrent clear cannot turn this call into one through null.
    if (PlayerEventSink* owner = GetOwnerWindow())
        owner->PostPlayerMessage(message, status, value);
}

bool MusicPlayer::ReportMciError(int error, bool offerRetry)
{
    std::string text = MciErrorText(error);
    if (text.size() > 256)
        text.resize(256);
    const char* title = platform::ResourceString(platform::kIdsCdDriveProblem);
    std::string caption = std::string(title ? title : "") + name_;
    unsigned style = offerRetry ? (common::kMbRetryCancel | common::kMbIconQuestion)
                                : (common::kMbOk | common::kMbIconInformation);
    // Any answer but Retry gives false, and so does every answer of the OK box.
    return common::ShowMessage(text, caption, style) == common::kIdRetry;
}

std::string MciErrorText(int error)
{
    // Each error's string sits at the base id plus its number; an error without one gets a generic
    // text that names the number.
    if (const char* text = platform::ResourceString(platform::kIdsMciErrorTextBase + static_cast<unsigned>(error)))
        return text;
    return "The device reported an unknown error (" + std::to_string(error) + ").";
}

} // namespace playback

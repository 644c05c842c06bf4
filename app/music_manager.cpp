// Start-up of the music manager, the balloons and the missing-fonts question.
#include "app/music_manager.h"

#include "platform/resources.h"

namespace app {

namespace {

constexpr const char* kNewFeature = "New Feature!";

} // namespace

std::optional<BalloonRequest> ManagerStartup::OnStartupRequest()
{
    if (!firstInstance_)
        return std::nullopt;
    if (options_.firstLogin == 1) {
        if (OnOpenManagerRequest())
            return std::nullopt;
        options_.SetFirstLogin(0);
        return BalloonRequest{kNewFeature, "Download your sheet music!\nStart by clicking this button.", 0};
    }
    if (options_.autoLogin == 1 || options_.autoOpenManager == 1)
        OnOpenManagerRequest();
    return std::nullopt;
}

bool ManagerStartup::OnOpenManagerRequest()
{
    if (!firstInstance_ || manager_.Exists())
        return false;
    if (!manager_.Create())
        return false;
    if (options_.firstLogin == 1) {
        if (!manager_.Login())
            return false;
        options_.SetFirstLogin(2);
        manager_.Show();
        manager_.ConnectAndList();
        return true;
    }
    if (options_.autoOpenManager == 1)
        manager_.Show();
    else if (options_.autoLogin == 1)
        manager_.StartAvailabilityCheck();
    return false;
}

std::optional<BalloonRequest> ManagerStartup::OnLaterActivation()
{
    if (options_.firstLogin != 2)
        return std::nullopt;
    options_.SetFirstLogin(0);
    return BalloonRequest{kNewFeature, "Access your sheet music library by clicking this button.", 0};
}

std::optional<BalloonRequest> InfoBalloon(const std::string& text, long timeoutSeconds)
{
    if (text.empty())
        return std::nullopt;
    return BalloonRequest{"Information!", text, timeoutSeconds >= 0 && timeoutSeconds < 1000
                                                    ? static_cast<int>(timeoutSeconds) : 0};
}

std::string MissingFontsQuestion(const std::vector<std::string>& fonts)
{
    if (fonts.empty())
        return {};
    const bool several = fonts.size() > 1;
    std::string list;
    for (const std::string& font : fonts) {
        if (!list.empty())
            list += ", ";
        list += font;
    }
    std::string text = several ? platform::ResourceText(platform::kIdsMissingFontsIntro)
                               : platform::ResourceText(platform::kIdsMissingFontIntro);
    text += list;
    text += several ? platform::ResourceText(platform::kIdsMissingFontsQuestion)
                    : platform::ResourceText(platform::kIdsMissingFontQuestion);
    return text;
}

} // namespace app

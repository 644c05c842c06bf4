// Start-up of the music manager, the balloons and the missing-fonts question.
#include "app/music_manager.h"

#include "platform/resources.h"

namespace app {

namespace {

BalloonRequest NewFeatureBalloon(unsigned textId)
{
    // A timeout of 0 keeps the balloon until it is dismissed.
    return BalloonRequest{platform::ResourceText(platform::kIdsNewFeatureTitle), platform::ResourceText(textId), 0};
}

} // namespace

std::optional<BalloonRequest> ManagerStartup::OnStartupRequest()
{
    // Only the first instance runs the start-up; later instances get neither a manager nor a
    // balloon.
    if (!firstInstance_)
        return std::nullopt;
    // While firstLogin is 1, a successful sign-in sets it to 2 and shows no balloon. Otherwise it
    // becomes 0 and the manager balloon is returned, so this happens on one start only.
    if (options_.firstLogin == 1) {
        if (OnOpenManagerRequest())
            return std::nullopt;
        options_.SetFirstLogin(0);
        return NewFeatureBalloon(platform::kIdsManagerFirstBalloon);
    }
    // The result is ignored here, because outside a first sign-in OnOpenManagerRequest returns
    // false.
    if (options_.autoLogin == 1 || options_.autoOpenManager == 1)
        OnOpenManagerRequest();
    return std::nullopt;
}

bool ManagerStartup::OnOpenManagerRequest()
{
    // An existing window returns false. At start-up with firstLogin 1, this leads to the manager
    // balloon and firstLogin 0.
    if (!firstInstance_ || manager_.Exists())
        return false;
    if (!manager_.Create())
        return false;
    if (options_.firstLogin == 1) {
        // A refused sign-in returns false with firstLogin still 1, which OnStartupRequest then
        // clears to 0.
        if (!manager_.Login())
            return false;
        // The value 2 is what OnLaterActivation turns into the library balloon.
        options_.SetFirstLogin(2);
        manager_.Show();
        manager_.ConnectAndList();
        return true;
    }
    // autoOpenManager takes precedence: with both options set, the window is shown and no
    // background check starts.
    if (options_.autoOpenManager == 1)
        manager_.Show();
    else if (options_.autoLogin == 1)
        manager_.StartAvailabilityCheck();
    return false;
}

std::optional<BalloonRequest> ManagerStartup::OnLaterActivation()
{
    // firstLogin is reset to 0, so the library balloon appears on one activation only.
    if (options_.firstLogin != 2)
        return std::nullopt;
    options_.SetFirstLogin(0);
    return NewFeatureBalloon(platform::kIdsManagerLibraryBalloon);
}

std::optional<BalloonRequest> InfoBalloon(const std::string& text, long timeoutSeconds)
{
    if (text.empty())
        return std::nullopt;
    // A timeout of 30 gives 30 seconds, while -1 or 1000 give 0, which stays until dismissed.
    return BalloonRequest{platform::ResourceText(platform::kIdsInformationTitle), text,
        timeoutSeconds >= 0 && timeoutSeconds < 1000 ? static_cast<int>(timeoutSeconds) : 0};
}

std::string MissingFontsQuestion(const std::vector<std::string>& fonts)
{
    if (fonts.empty())
        return {};
    // One font and several fonts use separate intro and question resources. The names are joined
    // with ", ", so {"A","B"} gives the plural intro, then "A, B", then the plural question.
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

// The music manager's start-up decisions, the balloons' time-outs, the
// missing-fonts question and the colour inverse.
#include "app/music_manager.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using playback::OptionsProfile;

namespace {

// Records the calls the startup code makes, in order, so tests can compare whole sequences. Hide,
// Exists and IsVisible are not recorded.
class FakeManager : public app::MusicManager {
public:
    bool creatable = true;
    bool signIn = false;
    bool exists = false;
    bool visible = false;
    std::vector<std::string> calls;
    // When creatable is false, exists stays false and the failure is reported.
    bool Create() override
    {
        calls.push_back("create");
        exists = creatable;
        return creatable;
    }
    bool Exists() const override { return exists; }
    bool IsVisible() const override { return visible; }
    void Show() override
    {
        calls.push_back("show");
        visible = true;
    }
    void Hide() override { visible = false; }
    bool Login() override
    {
        calls.push_back("login");
        return signIn;
    }
    void ConnectAndList() override { calls.push_back("list"); }
    void StartAvailabilityCheck() override { calls.push_back("check"); }
};

class ManagerStartupTest : public ::testing::Test {
protected:
    testing_support::TempEnvironment env_;
    app::AppOptions options_{OptionsProfile()};
    FakeManager manager_;
};

// firstLogin 1 without a sign-in gives one balloon with timeout 0 and resets firstLogin to 0.
// Because of that reset, neither a second request nor a later activation shows anything.
TEST_F(ManagerStartupTest, FirstStartWithoutSignInShowsTheDownloadBalloonOnce)
{
    options_.firstLogin = 1;
    app::ManagerStartup startup(manager_, options_, true);
    const auto balloon = startup.OnStartupRequest();
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->title, "New Feature!");
    EXPECT_EQ(balloon->timeoutSeconds, 0);
    EXPECT_EQ(options_.firstLogin, 0);
    EXPECT_FALSE(startup.OnStartupRequest());
    EXPECT_FALSE(startup.OnLaterActivation());
}

TEST_F(ManagerStartupTest, FirstSignInShowsTheManagerAndLaterTheLibraryBalloon)
{
    options_.firstLogin = 1;
    manager_.signIn = true;
    app::ManagerStartup startup(manager_, options_, true);
    EXPECT_FALSE(startup.OnStartupRequest());
    // A successful first sign-in runs create, login, show and list in that order, and moves
    // firstLogin from 1 to 2. The later activation then shows the library balloon and brings it to
    // 0.
    EXPECT_EQ(manager_.calls, (std::vector<std::string>{"create", "login", "show", "list"}));
    EXPECT_EQ(options_.firstLogin, 2);
    const auto balloon = startup.OnLaterActivation();
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->text, "Access your sheet music library by clicking this button.");
    EXPECT_EQ(options_.firstLogin, 0);
}

TEST_F(ManagerStartupTest, OtherStarts)
{
    options_.firstLogin = 0;
    options_.autoOpenManager = 0;
    options_.autoLogin = 1;
    app::ManagerStartup startup(manager_, options_, true);
    EXPECT_FALSE(startup.OnStartupRequest());
    // With no first login and no automatic opening, the manager is created and the availability
    // check started, but no sign-in is tried and nothing is shown.
    EXPECT_EQ(manager_.calls, (std::vector<std::string>{"create", "check"}));

    // A second running instance never starts the manager.
    FakeManager other;
    options_.firstLogin = 1;
    // The same options are reused with firstLogin set back to 1. Only the constructor's false flag
    // keeps the second manager's calls empty.
    app::ManagerStartup second(other, options_, false);
    EXPECT_FALSE(second.OnStartupRequest());
    EXPECT_TRUE(other.calls.empty());

    // Without a manager window nothing opens.
    app::NoMusicManager none;
    options_.autoOpenManager = 1;
    options_.firstLogin = 0;
    app::ManagerStartup empty(none, options_, true);
    // With the empty manager, the open request returns nothing even though autoOpenManager is set.
    EXPECT_FALSE(empty.OnOpenManagerRequest());
}

TEST(InfoBalloonTest, TimeOuts)
{
    // An empty text gives no balloon at all.
    EXPECT_FALSE(app::InfoBalloon("", 10));
    EXPECT_EQ(app::InfoBalloon("x", 10)->timeoutSeconds, 10);
    EXPECT_EQ(app::InfoBalloon("x", 999)->timeoutSeconds, 999);
    // Timeouts of 10 and 999 are kept, while 1000 and -5 both become 0, the same timeout the
    // first-start balloon carries.
    EXPECT_EQ(app::InfoBalloon("x", 1000)->timeoutSeconds, 0);
    EXPECT_EQ(app::InfoBalloon("x", -5)->timeoutSeconds, 0);
    EXPECT_EQ(app::InfoBalloon("x", 10)->title, "Information!");
}

TEST(MissingFontsTest, SingularAndPlural)
{
    // No fonts give an empty question. One font uses the singular wording, and several are joined
    // with ", " under the plural wording.
    EXPECT_EQ(app::MissingFontsQuestion({}), "");
    EXPECT_EQ(app::MissingFontsQuestion({"Foo"}),
              "This music was specially formatted for the font:\n\nFoo\n\nYour system doesn't seem to have this "
              "font, yet.\nWould you like to go online and get it?");
    const std::string plural = app::MissingFontsQuestion({"Foo Bar", "Baz-Sans"});
    // rfind with position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(plural.rfind("This music was specially formatted to use these fonts:\n\nFoo Bar, Baz-Sans\n\n", 0), 0u);
    EXPECT_NE(plural.find("to get them?"), std::string::npos);
}

TEST(InvertColorTest, EachChannel)
{
    EXPECT_EQ(app::InvertColor(app::MakeColorRef(0, 255, 255)), app::MakeColorRef(255, 0, 0));
    // Each channel becomes 255 minus itself: 0x56 gives 0xA9, 0x34 gives 0xCB, and 0x12 gives
    // 0xED. The expected value is built from these three channels alone, without the input's 0xFF
    // top byte.
    EXPECT_EQ(app::InvertColor(0xFF123456u), app::MakeColorRef(0xA9, 0xCB, 0xED));
}

} // namespace

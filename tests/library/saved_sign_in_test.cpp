// Saved sign-in values, the per-account last-check time and the sign-in
// dialog's rules.
#include "library/login_dialog_model.h"
#include "library/saved_sign_in.h"
#include "common/settings.h"

#include "platform/app_profile.h"
#include "platform/protect.h"
#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using library::AccountKeyName;
using library::CleanLoginEmail;
using library::LoginDialogModel;
using library::ProtectSavedValue;
using library::ReadDealerTsf;
using library::ReadSavedSignIn;
using library::RevealSavedValue;
using library::SavedSignIn;
using library::StoreSavedSignIn;
using library::WriteDealerTsf;
using library::kLoginCaption;
using library::kLoginCaptionFirstTime;
using library::kLoginEmailField;
using library::kLoginFieldLimit;
using library::kLoginPasswordField;
using library::kProbeDealerKey;
using library::kProtectedValueMark;

namespace {

// Entry reads a raw stored value from the options section of the current profile, so tests can see
// the protected form directly. env gives each test its own temporary environment.
class SavedSignInTest : public ::testing::Test {
protected:
    static std::string Entry(const char* name)
    {
        return platform::AppProfile::Current().GetProfileString(platform::kOptionsProfileSection, name);
    }
    testing_support::TempEnvironment env;
};

TEST_F(SavedSignInTest, ValuesRoundTripInTheProtectedForm)
{
    // The stored form starts with the mark and does not contain the plain text. Empty input maps
    // to empty in both directions.
    const std::string stored = ProtectSavedValue("pat@example.com");
    EXPECT_TRUE(stored.starts_with(kProtectedValueMark));
    EXPECT_EQ(stored.find("pat"), std::string::npos);
    EXPECT_EQ(RevealSavedValue(stored), "pat@example.com");
    EXPECT_EQ(ProtectSavedValue(""), "");
    EXPECT_EQ(RevealSavedValue(""), "");
}

TEST_F(SavedSignInTest, ChangedForeignOrOrphanedValuesReadAsEmpty)
{
    const std::string stored = ProtectSavedValue("C100");
    std::string tampered = stored;
    // This swaps one character near the end between 'A' and 'B', so the character always changes.
    // A changed value reads as empty rather than failing loudly; a value cut by 4 characters and
    // garbage after the mark also read as empty.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(RevealSavedValue(tampered), "");
    EXPECT_EQ(RevealSavedValue(stored.substr(0, stored.size() - 4)), "");
    EXPECT_EQ(RevealSavedValue(std::string(kProtectedValueMark) + "!!!!"), "");
    // The older scrambled form and plain text are not read.
    EXPECT_EQ(RevealSavedValue("Zm9vYmFyYmF6cXV4"), "");
    EXPECT_EQ(RevealSavedValue("C100"), "");

    // The key file gone: nothing is readable, and reading makes no key.
    std::filesystem::remove(platform::ProtectKeyPath());
    EXPECT_EQ(RevealSavedValue(stored), "");
    EXPECT_FALSE(std::filesystem::exists(platform::ProtectKeyPath()));
}

TEST_F(SavedSignInTest, SignInValuesAreStoredAndRemovedAsTheAccountSays)
{
    // User and customer id are stored in protected form, while the dealer is stored as plain text.
    StoreSavedSignIn("pat@example.com", "C100", "probedealer");
    EXPECT_TRUE(Entry(common::sign_in_names::kUser).starts_with(kProtectedValueMark));
    EXPECT_TRUE(Entry(common::sign_in_names::kCustomerId).starts_with(kProtectedValueMark));
    EXPECT_EQ(Entry(common::sign_in_names::kDealer), "probedealer");
    {
        SavedSignIn saved = ReadSavedSignIn();
        EXPECT_EQ(saved.user, "pat@example.com");
        EXPECT_EQ(saved.customerId, "C100");
        EXPECT_EQ(saved.dealer, "probedealer");
        // A password is never saved, so it always reads back as empty.
        EXPECT_EQ(saved.password, "");
    }
    // A sign-in without a customer id forgets the id and the dealer only.
    StoreSavedSignIn("pat@example.com", "", "Velmora");
    // The user survives a sign-in that carries no customer id.
    SavedSignIn saved = ReadSavedSignIn();
    EXPECT_EQ(saved.user, "pat@example.com");
    EXPECT_EQ(saved.customerId, "");
    EXPECT_EQ(saved.dealer, "");
}

TEST_F(SavedSignInTest, LastCheckTimeLivesUnderOneKeyPerAccount)
{
    // Reading returns nothing when the account is unknown or when the customer id or dealer is
    // empty. Writing with an empty customer id is refused.
    EXPECT_FALSE(ReadDealerTsf("C100", "Velmora"));
    EXPECT_FALSE(ReadDealerTsf("", "Velmora"));
    EXPECT_FALSE(ReadDealerTsf("C100", ""));
    EXPECT_FALSE(WriteDealerTsf("", "Velmora", "t"));

    // The time is stored under Software\Velmora, then the dealer, then the customer id, with one
    // key per dealer and account.
    ASSERT_TRUE(WriteDealerTsf("C100", "Velmora", "2024-05-01T10:00:00"));
    EXPECT_EQ(ReadDealerTsf("C100", "Velmora").value_or("-"), "2024-05-01T10:00:00");
    EXPECT_TRUE(platform::KeyExists(platform::Hive::CurrentUser, "Software\\Velmora\\Velmora\\C100"));
    EXPECT_FALSE(ReadDealerTsf("C101", "Velmora"));

    // Server text with key separators stays one key below the dealer's.
    struct Case {
        const char* customerId;
        const char* keyName;
    } cases[] = {
        {"..\\..\\Settings", "..%5C..%5CSettings"},
        {"a\\b", "a%5Cb"},
        {"50%", "50%25"},
        {"x/y z", "x%2Fy%20z"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteDealerTsf(c.customerId, "127.0.0.1:8443", "T")) << c.customerId;
        EXPECT_EQ(AccountKeyName(c.customerId), c.keyName);
        EXPECT_TRUE(platform::KeyExists(platform::Hive::CurrentUser,
                                        std::string("Software\\Velmora\\127.0.0.1:8443\\") + c.keyName));
        EXPECT_EQ(ReadDealerTsf(c.customerId, "127.0.0.1:8443").value_or("-"), "T");
    }
    // Neither the "..\..\" id nor "a\b" created a key outside or below the account's own key.
    EXPECT_FALSE(platform::KeyExists(platform::Hive::CurrentUser, "Software\\Velmora\\Settings"));
    EXPECT_FALSE(platform::KeyExists(platform::Hive::CurrentUser, "Software\\Velmora\\127.0.0.1:8443\\a"));
    // A name too long for a key is not written at all.
    EXPECT_FALSE(WriteDealerTsf(std::string(100, '\\'), "Velmora", "T"));
    EXPECT_FALSE(WriteDealerTsf("C100", "Velmora", std::string(300, '1')));
}

TEST(LoginDialogModelTest, CleaningAndEmptyFields)
{
    // Angle brackets, CR, LF and tab are removed, while spaces and UTF-8 letters are kept.
    EXPECT_EQ(CleanLoginEmail("a<b>c"), "abc");
    EXPECT_EQ(CleanLoginEmail(" p\r\n\tat "), " pat ");
    EXPECT_EQ(CleanLoginEmail("\xc3\xa9l\xc3\xa8ve"), "\xc3\xa9l\xc3\xa8ve");

    LoginDialogModel dialog;
    // Ok checks the email before the password, and field names the control to focus. "<<>>" cleans
    // down to nothing and is reported as kNameEmpty.
    EXPECT_EQ(dialog.Ok("", "pw", -1, false).field, kLoginEmailField);
    EXPECT_EQ(dialog.Ok("a@b", "", -1, false).field, kLoginPasswordField);
    const auto onlyBrackets = dialog.Ok("<<>>", "pw", -1, false);
    EXPECT_EQ(onlyBrackets.result, LoginDialogModel::OkResult::kNameEmpty);
    EXPECT_EQ(onlyBrackets.field, kLoginEmailField);
    // With list index -1 the dealer stays "Velmora", and autoLogin follows the last argument.
    const auto ok = dialog.Ok("a<b>c", "pw", -1, true);
    EXPECT_EQ(ok.result, LoginDialogModel::OkResult::kClosed);
    EXPECT_TRUE(ok.autoLogin);
    EXPECT_EQ(dialog.email, "abc");
    EXPECT_EQ(dialog.dealer, "Velmora");
    // Fields hold 250 characters, counted as characters.
    dialog.Ok(std::string(300, 'x'), "pw", -1, false);
    EXPECT_EQ(dialog.email.size(), kLoginFieldLimit);
}

TEST(LoginDialogModelTest, ChooserCaptionAndCheckBox)
{
    struct Case {
        const char* dealer;
        bool requested, probeKey, ctrl;
        bool shown;
        int selected;
    } cases[] = {
        {"", false, false, false, false, 0},          {"Velmora", false, false, false, false, 0},
        {"VELMORA", false, false, false, false, 0},   {"probedealer", false, false, false, true, 1},
        {"127.0.0.1:9", false, false, false, true, 0}, {"", true, false, false, true, 0},
        {"", false, true, false, true, 0},            {"", false, false, true, true, 0},
    };
    // The chooser shows when the dealer is neither empty nor "Velmora" in any case, when it was
    // requested, when the probe key exists, or when ctrl is held. "probedealer" preselects index
    // 1.
    for (const Case& c : cases) {
        LoginDialogModel dialog;
        dialog.dealer = c.dealer;
        dialog.dealerChoice = c.requested;
        dialog.InitDialog(0, false, c.probeKey, c.ctrl);
        EXPECT_EQ(dialog.dealerListShown, c.shown) << c.dealer;
        EXPECT_EQ(dialog.selectedDealer, c.selected) << c.dealer;
        EXPECT_EQ(dialog.caption, kLoginCaption);
        EXPECT_FALSE(dialog.focusPassword);
        const auto ok = dialog.Ok("a@b", "pw", 1, false);
        // Picking index 1 sets "probedealer" only while the list is shown. Otherwise the dealer is
        // "Velmora".
        EXPECT_EQ(dialog.dealer, c.shown ? "probedealer" : "Velmora") << c.dealer;
        EXPECT_FALSE(ok.autoLogin);
    }

    LoginDialogModel first;
    first.email = "a@b";
    // On a first run the caption changes and the save box starts checked. Because an email is
    // already filled in, focus goes to the password.
    first.InitDialog(1, false, false, false);
    EXPECT_EQ(first.caption, kLoginCaptionFirstTime);
    EXPECT_TRUE(first.saveChecked);
    EXPECT_TRUE(first.focusPassword);
    LoginDialogModel later;
    // On later runs the save box follows the second argument.
    later.InitDialog(2, true, false, false);
    EXPECT_TRUE(later.saveChecked);
    later.InitDialog(2, false, false, false);
    EXPECT_FALSE(later.saveChecked);
}

TEST_F(SavedSignInTest, TheProbeDealerKeyShowsTheList)
{
    // The clean temporary environment has no probe key until the test creates it under the current
    // user.
    EXPECT_FALSE(LoginDialogModel::ProbeDealerKeyExists());
    platform::RegKey key;
    ASSERT_EQ(platform::RegKey::Create(platform::Hive::CurrentUser, kProbeDealerKey, key), platform::kRegSuccess);
    EXPECT_TRUE(LoginDialogModel::ProbeDealerKeyExists());
}

} // namespace

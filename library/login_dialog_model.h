// The sign-in dialog's rules without its window: the caption, when the
// dealer list shows and what it selects, the check box, the empty-field
// checks and the cleaning of the e-mail text on OK. The window shows what
// this says and hands back what the user did.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace library {

// Controls of the dialog (template 2200).
inline constexpr int kLoginEmailField = 2201;
inline constexpr int kLoginPasswordField = 2202;
inline constexpr int kLoginDealerList = 2203;
inline constexpr int kLoginSaveCheckBox = 2204;

inline constexpr const char* kLoginCaption = "Login to Velmora";
inline constexpr const char* kLoginCaptionFirstTime = "Log in to Velmora to sync your music";
inline constexpr const char* kLoginFieldEmpty = "This field cannot be empty.";
// String 11012.
inline constexpr const char* kLoginEnterName = "Please enter your velmora login name / email address.";
// The dealers the list offers, in order; the first is the default.
inline constexpr const char* kLoginDealers[] = {"Velmora", "probedealer"};
// A key of the current user whose presence shows the dealer list.
inline constexpr const char* kProbeDealerKey = "Software\\Velmora\\probedealer";
// The fields hold at most this many characters.
inline constexpr std::size_t kLoginFieldLimit = 250;

// The e-mail text without CR, LF, tab, "<" and ">" (never parts of a
// UTF-8 character, so each such byte goes).
std::string CleanLoginEmail(std::string_view text);

class LoginDialogModel {
public:
    // Filled by the caller before the dialog shows.
    std::string email;
    std::string password;
    std::string dealer;
    bool dealerChoice = false;

    // What the dialog shows, set by InitDialog.
    std::string caption = kLoginCaption;
    bool dealerListShown = false;
    int selectedDealer = 0;       // index into kLoginDealers
    bool saveChecked = false;
    bool focusPassword = false;   // the password field takes the focus, its text selected

    ~LoginDialogModel();

    // `firstLogin` and `autoLogin` are the options' values; `probeKeyExists`
    // and `ctrlHeld` the facts of the moment.
    void InitDialog(int firstLogin, bool autoLogin, bool probeKeyExists, bool ctrlHeld);
    // Reads whether the probe key exists in the settings store.
    static bool ProbeDealerKeyExists();

    enum class OkResult {
        kClosed,          // the dialog ends with OK
        kFieldEmpty,      // balloon kLoginFieldEmpty at `field`; the dialog stays
        kNameEmpty,       // message kLoginEnterName; the e-mail field takes the focus
    };
    struct OkOutcome {
        OkResult result = OkResult::kClosed;
        int field = 0;
        // With kClosed: the AutoLogin option's new value.
        bool autoLogin = false;
    };
    // OK with the fields as typed (cut to the limit), the list's selection
    // (-1 for none) and the check box. With kClosed the e-mail is the
    // cleaned text and the dealer the selected entry, or "Velmora" when none
    // or the list was not shown.
    OkOutcome Ok(std::string_view typedEmail, std::string_view typedPassword, int dealerSelection, bool checked);
};

} // namespace library

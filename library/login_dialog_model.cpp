// The sign-in dialog's rules.
#include "library/login_dialog_model.h"

#include "library/secret_text.h"
#include "platform/ascii_text.h"
#include "platform/registry.h"

#include <iterator>

namespace library {

namespace {

// The entry count of kLoginDealers as an int, so the loops and the list's selection index can be
// compared with it without casts.
constexpr int kDealerCount = static_cast<int>(std::size(kLoginDealers));

// At most `limit` characters, never half of a UTF-8 character.
std::string CutToCharacters(std::string_view text, std::size_t limit)
{
    // Counts characters by their lead bytes: any byte whose top two bits are not 10 starts a new
    // UTF-8 character, and continuation bytes (10xxxxxx) are never counted.
    std::size_t characters = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The loop stops at the lead byte of character number limit+1, so the continuation
            // bytes of the last kept character stay. For "héllo" with limit 2: 'h' counts 1, 0xC3
            // counts 2, 0xA9 is skipped, and 'l' breaks at i=3, giving the three bytes of "hé". A
            // limit of 0 gives "".
            if (characters == limit)
                break;
            ++characters;
        }
    }
    // When the loop ends without a break, i equals text.size() and the whole text is kept.
    return std::string(text.substr(0, i));
}

} // namespace

std::string CleanLoginEmail(std::string_view text)
{
    std::string cleaned;
    // Works byte by byte, so a text made only of these bytes comes back empty; Ok reports that as
    // kNameEmpty.
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\t' && c != '<' && c != '>')
            cleaned += c;
    return cleaned;
}

LoginDialogModel::~LoginDialogModel()
{
    // Clears the password's bytes before the string's storage is released.
    WipeSecret(password);
}

bool LoginDialogModel::ProbeDealerKeyExists()
{
    return platform::KeyExists(platform::Hive::CurrentUser, kProbeDealerKey);
}

void LoginDialogModel::InitDialog(int firstLogin, bool autoLogin, bool probeKeyExists, bool ctrlHeld)
{
    // Only the value 1 picks the first-time caption; 0, 2 and any other value give the usual one.
    caption = firstLogin == 1 ? kLoginCaptionFirstTime : kLoginCaption;
    // The list shows on request, for a saved dealer other than the first entry (compared without
    // case), when the probe key exists, or when Ctrl is held.
    dealerListShown = dealerChoice || (!dealer.empty() && !platform::ascii::EqualsNoCase(dealer, kLoginDealers[0])) ||
                      probeKeyExists || ctrlHeld;
    selectedDealer = 0;
    if (dealerListShown) {
        // The selection matches the dealer exactly, with case. A dealer that matches no entry, or
        // a hidden list, leaves entry 0 selected.
        for (int i = 0; i < kDealerCount; ++i)
            if (dealer == kLoginDealers[i])
                selectedDealer = i;
    }
    focusPassword = !email.empty();
    // A first login always starts with the box ticked; otherwise the box shows the AutoLogin
    // option.
    saveChecked = firstLogin == 1 ? true : autoLogin;
}

LoginDialogModel::OkOutcome LoginDialogModel::Ok(std::string_view typedEmail, std::string_view typedPassword,
                                                 int dealerSelection, bool checked)
{
    OkOutcome outcome;
    std::string typed = CutToCharacters(typedEmail, kLoginFieldLimit);
    // The old password is wiped before the new one replaces it, so its bytes do not stay in freed
    // memory.
    WipeSecret(password);
    password = CutToCharacters(typedPassword, kLoginFieldLimit);
    // The empty check runs on the cut text before cleaning. The e-mail is kept uncleaned here, and
    // the balloon goes to the e-mail field when that is empty, otherwise to the password field.
    if (typed.empty() || password.empty()) {
        email = std::move(typed);
        outcome.result = OkResult::kFieldEmpty;
        outcome.field = email.empty() ? kLoginEmailField : kLoginPasswordField;
        return outcome;
    }
    email = CleanLoginEmail(typed);
    // Typed text made only of removed bytes, such as "<>", passes the check above but ends up
    // empty here; the password stays set.
    if (email.empty()) {
        outcome.result = OkResult::kNameEmpty;
        outcome.field = kLoginEmailField;
        return outcome;
    }
    // A hidden list, -1 or any out-of-range index falls back to the first entry.
    dealer = dealerListShown && dealerSelection >= 0 && dealerSelection < kDealerCount ? kLoginDealers[dealerSelection]
                                                                                         : kLoginDealers[0];
    // result stays kClosed from OkOutcome's default and field stays 0.
    outcome.autoLogin = checked;
    return outcome;
}

} // namespace library

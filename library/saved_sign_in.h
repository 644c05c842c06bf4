// The account's saved sign-in values in the options profile (user name and
// customer id protected with the per-user key, the dealer plain) and the
// per-account time of the last new-music check in the settings store.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace library {

// The mark that starts a protected saved value; the base64 of the
// platform's protected blob follows.
inline constexpr std::string_view kProtectedValueMark = "vlp1:";

// The stored form of `text` (empty for an empty text, and when no key can
// be had: the value is then not saved rather than saved in the clear).
std::string ProtectSavedValue(std::string_view text);
// The text of a stored value. Empty for an empty value, for one in another
// form (the older scrambled form is not read: see the notes of the .cpp),
// and for one that was changed, sealed under another key or whose key file
// is gone.
std::string RevealSavedValue(std::string_view stored);

// The values read when the manager is made; texts that cannot be read are
// empty.
struct SavedSignIn {
    std::string user;
    std::string customerId;
    std::string password;
    std::string dealer;
    ~SavedSignIn();
};
SavedSignIn ReadSavedSignIn();
// After a sign-in: with a customer id, the user and customer id are stored
// protected and the dealer plain; without one the saved customer id and
// dealer are removed (the user stays).
void StoreSavedSignIn(std::string_view user, std::string_view customerId, std::string_view dealer);

// One registry key name for a text from outside (the dealer, the customer
// id the service sent): bytes other than letters, digits and ".-_@+:" are
// written as "%XX", so the text never reaches another key. Empty for an
// empty text and for one whose key name would be too long.
std::string AccountKeyName(std::string_view text);

// The account's last-check time; nullopt when either text is empty, the key
// cannot be opened or the value is missing.
std::optional<std::string> ReadDealerTsf(std::string_view customerId, std::string_view dealer);
// Stores it (the key is made when missing); false when that fails.
bool WriteDealerTsf(std::string_view customerId, std::string_view dealer, std::string_view time);

} // namespace library

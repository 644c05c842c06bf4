// Saved sign-in values and the per-account last-check time.
//
// Older Windows builds of the player kept these values in a machine-bound
// scrambled form. This program never wrote that form, and a scramble whose
// key is a fact of the machine protects nothing, so it is not read: a value
// without our mark reads as empty and the user signs in once more, after
// which the value is saved in the protected form.
#include "library/saved_sign_in.h"

#include "common/registry_key.h"
#include "library/secret_text.h"
#include "platform/app_profile.h"
#include "platform/protect.h"
#include "platform/registry.h"

namespace library {

namespace {

// A stored time stamp longer than this is not the service's.
constexpr std::size_t kMaxLastCheckTimeBytes = 256;

std::string ReadRevealed(const char* entry)
{
    std::string stored = platform::AppProfile::Current().GetProfileString(platform::kOptionsProfileSection, entry);
    std::string text = RevealSavedValue(stored);
    WipeSecret(stored);
    return text;
}

bool KeepsByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == '@' || c == '+' || c == ':';
}

} // namespace

std::string ProtectSavedValue(std::string_view text)
{
    if (text.empty())
        return {};
    std::string blob;
    if (!platform::ProtectData(text, blob))
        return {};
    return std::string(kProtectedValueMark) + platform::EncodeBase64(blob);
}

std::string RevealSavedValue(std::string_view stored)
{
    if (!stored.starts_with(kProtectedValueMark))
        return {};
    std::string blob;
    if (!platform::DecodeBase64(stored.substr(kProtectedValueMark.size()), blob))
        return {};
    std::string text;
    platform::UnprotectData(blob, text);
    return text;
}

SavedSignIn::~SavedSignIn()
{
    WipeSecret(password);
}

SavedSignIn ReadSavedSignIn()
{
    SavedSignIn values;
    values.user = ReadRevealed(kSavedUserEntry);
    values.customerId = ReadRevealed(kSavedCustomerIdEntry);
    values.password = ReadRevealed(kSavedPasswordEntry);
    values.dealer = platform::AppProfile::Current().GetProfileString(platform::kOptionsProfileSection, kSavedDealerEntry);
    return values;
}

void StoreSavedSignIn(std::string_view user, std::string_view customerId, std::string_view dealer)
{
    const platform::AppProfile& profile = platform::AppProfile::Current();
    const char* section = platform::kOptionsProfileSection;
    if (customerId.empty()) {
        profile.DeleteProfileEntry(section, kSavedCustomerIdEntry);
        profile.DeleteProfileEntry(section, kSavedDealerEntry);
        return;
    }
    // A value that cannot be protected is removed rather than left stale.
    const std::string storedId = ProtectSavedValue(customerId);
    if (storedId.empty())
        profile.DeleteProfileEntry(section, kSavedCustomerIdEntry);
    else
        profile.WriteProfileString(section, kSavedCustomerIdEntry, storedId);
    const std::string storedUser = ProtectSavedValue(user);
    if (storedUser.empty())
        profile.DeleteProfileEntry(section, kSavedUserEntry);
    else
        profile.WriteProfileString(section, kSavedUserEntry, storedUser);
    profile.WriteProfileString(section, kSavedDealerEntry, dealer);
}

std::string AccountKeyName(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (KeepsByte(byte)) {
            name += c;
        } else {
            name += '%';
            name += kHex[byte >> 4];
            name += kHex[byte & 0xF];
        }
    }
    if (name.size() > platform::kRegMaxKeyNameLength)
        return {};
    return name;
}

std::optional<std::string> ReadDealerTsf(std::string_view customerId, std::string_view dealer)
{
    const std::string dealerKey = AccountKeyName(dealer);
    const std::string customerKey = AccountKeyName(customerId);
    if (dealerKey.empty() || customerKey.empty())
        return std::nullopt;
    common::CRegistryKey key;
    if (!key.OpenProductKey(dealerKey.c_str(), customerKey.c_str()))
        return std::nullopt;
    std::optional<std::string> time = key.QueryString(kLastCheckTimeValue);
    if (time && time->size() > kMaxLastCheckTimeBytes)
        return std::nullopt;
    return time;
}

bool WriteDealerTsf(std::string_view customerId, std::string_view dealer, std::string_view time)
{
    const std::string dealerKey = AccountKeyName(dealer);
    const std::string customerKey = AccountKeyName(customerId);
    if (dealerKey.empty() || customerKey.empty() || time.size() > kMaxLastCheckTimeBytes ||
        time.find('\0') != std::string_view::npos)
        return false;
    common::CWriteableRegistryKey key;
    if (!key.OpenProductKey(dealerKey.c_str(), customerKey.c_str(), true))
        return false;
    return key.SetString(kLastCheckTimeValue, std::string(time).c_str());
}

} // namespace library

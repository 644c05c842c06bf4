// mtdtool store: the account's music against any delivery service. The
// dispatcher and option parsing are in store.cpp with the list command;
// store_sync.cpp and store_print.cpp hold the sync and print commands. What
// they share (options, the headless sign-in, the JSON of the lists) is here.
#pragma once

#include "library/account_interfaces.h"
#include "tools/mtdtool/commands.h"
#include "tools/mtdtool/json.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace library {
class AccountManager;
} // namespace library

namespace mtdtool::store {

// Exit statuses of the store commands.
inline constexpr int kStoreOk = 0; // signed in and the run ended (a sync: every piece stored)
inline constexpr int kStoreSignInFailed = 1;
inline constexpr int kStorePiecesFailed = 1; // a sync: a chosen piece was not stored
inline constexpr int kStoreError = 2; // usage, file or transport error; a sync's folder or list

struct StoreOptions {
    std::string subcommand; // "list", "sync" or "print"
    std::string dealer;
    std::string user;
    std::filesystem::path passwordFile;
    std::filesystem::path ca; // empty: the system's authorities
    std::optional<int> timeoutSeconds;
    // sync
    std::filesystem::path folder;
    bool all = false;
    int answer = 3; // common::kIdAbort, Retry 4, Ignore 5
    // print
    std::string productNumber;
    std::filesystem::path out;
};

// Answers for a run without a person: the sign-in dialog once with the
// command line's values (a second showing is a Cancel), every Abort/Retry/
// Ignore question with the --answer choice, any other box with its default
// button; every box's text, and every wait's, goes to `err`.
class HeadlessPrompts : public library::AccountPrompts {
public:
    HeadlessPrompts(const StoreOptions& options, std::string password, std::ostream& err);
    ~HeadlessPrompts() override;
    int MessageBox(std::string_view text, unsigned style) override;
    bool RunSignInDialog(library::SignInValues& values) override;
    void ShowHtmlReply(const std::string& html) override;
    bool ChooseFolder(std::filesystem::path& folder, const std::string& prompt) override;
    // A wait for another sync is told on `err`.
    void ShowFolderWait(const std::string& text, std::function<void()> cancel) override;

private:
    const StoreOptions& options_;
    std::string password_;
    std::ostream& err_;
    bool signInShown_ = false;
};

// The password: the file's first line without its line end; false (with a
// message on `err`) when the file cannot be read or holds none.
bool ReadPassword(const std::filesystem::path& file, std::string& password, std::ostream& err);

// Prepares the manager for a run: transport (trust anchors, time-outs) and
// dealer and user from the options.
void ConfigureManager(library::AccountManager& manager, const StoreOptions& options);

// Signs in, runs the new-music check and the list requests as the manager
// does after a sign-in. kStoreOk, kStoreSignInFailed, or kStoreError (the
// lists could not be had).
int SignInAndList(library::AccountManager& manager, std::ostream& err);

// The "signin" member and the "songs" and "print" arrays. With `withFiles`,
// each song also gets its "file" (the library path of its chosen
// transposition, or null).
void WriteSignIn(JsonWriter& json, library::AccountManager& manager);
void WriteSongs(JsonWriter& json, library::AccountManager& manager, bool withFiles);
void WritePrintEntries(JsonWriter& json, library::AccountManager& manager);

int RunStoreList(const StoreOptions& options, const CommandContext& context);
int RunStoreSync(const StoreOptions& options, const CommandContext& context);
int RunStorePrint(const StoreOptions& options, const CommandContext& context);

} // namespace mtdtool::store

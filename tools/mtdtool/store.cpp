// mtdtool store: signs in to a delivery service as the Sheet Music Manager
// does and lists, syncs or prints the account's music. This file holds the
// dispatcher, the option parsing, the headless sign-in and the list command.
#include "tools/mtdtool/store.h"

#include "common/prompt.h"
#include "library/account_manager.h"
#include "library/secret_text.h"
#include "platform/file_access.h"

#include <charconv>
#include <ostream>
#include <string_view>

using library::AccountManager;
using library::AccountTransport;
using library::kDeliveryXmlReply;
using library::kLoginNotStarted;
using library::PrintEntryList;
using library::RunPostedAccountTasks;
using library::SignInValues;
using library::SongEntry;
using library::SongEntryList;
using library::TranspositionEntry;
using library::WipeSecret;

namespace mtdtool {

namespace store {

namespace {

// A password file is a line of text, not a document.
constexpr std::size_t kPasswordFileLimit = 4096;
// The longest --timeout taken, in seconds.
constexpr int kMaxTimeoutSeconds = 3600;

// Falls back to the first command, so a usage message can always be produced.
const Command& StoreCommand()
{
    for (const Command& command : Commands()) {
        if (command.name == "store")
            return command;
    }
    return Commands().front();
}

// Returns UsageError's status, but callers in this file discard it; parse mistakes exit with the
// status that ParseOptions set.
int Usage(std::ostream& err, std::string_view problem)
{
    return UsageError(StoreCommand(), err, problem);
}

// Parses the words after "store"; a usage message and false on a mistake.
bool ParseOptions(std::span<const std::string_view> args, StoreOptions& options, std::ostream& err, int& status)
{
    // Set first, so that every early return leaves the error status behind.
    status = kStoreError;
    if (args.empty()) {
        Usage(err, "a subcommand is needed: list, sync or print");
        return false;
    }
    // The first word must be the subcommand; options come after it.
    options.subcommand = std::string(args[0]);
    const bool sync = options.subcommand == "sync";
    const bool print = options.subcommand == "print";
    if (!sync && !print && options.subcommand != "list") {
        Usage(err, "unknown subcommand '" + options.subcommand + "'");
        return false;
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view word = args[i];
        // Consumes the next word as the option's value, advancing i past it. It prints a usage
        // message and gives nullopt when the option is the last word.
        auto value = [&](std::string_view name) -> std::optional<std::string_view> {
            if (i + 1 >= args.size()) {
                Usage(err, std::string(name) + " needs a value");
                return std::nullopt;
            }
            return args[++i];
        };
        std::optional<std::string_view> given;
        if (word == "--dealer") {
            if (!(given = value(word)))
                return false;
            options.dealer = std::string(*given);
        } else if (word == "--user") {
            if (!(given = value(word)))
                return false;
            options.user = std::string(*given);
        } else if (word == "--password-file") {
            if (!(given = value(word)))
                return false;
            options.passwordFile = std::filesystem::path(*given);
        } else if (word == "--ca") {
            if (!(given = value(word)))
                return false;
            options.ca = std::filesystem::path(*given);
        } else if (word == "--timeout") {
            if (!(given = value(word)))
                return false;
            int seconds = 0;
            // The whole word must be a number from 1 to kMaxTimeoutSeconds: "30s", "0" and "3601"
            // are all refused.
            auto [end, error] = std::from_chars(given->data(), given->data() + given->size(), seconds);
            if (error != std::errc() || end != given->data() + given->size() || seconds < 1
                || seconds > kMaxTimeoutSeconds) {
                Usage(err, "--timeout takes a number of seconds from 1 to " + std::to_string(kMaxTimeoutSeconds));
                return false;
            }
            options.timeoutSeconds = seconds;
        } else if (sync && word == "--folder") {
            if (!(given = value(word)))
                return false;
            options.folder = std::filesystem::path(*given);
        } else if (sync && word == "--all") {
            options.all = true;
        } else if (sync && word == "--answer") {
            if (!(given = value(word)))
                return false;
            if (*given == "abort") {
                options.answer = common::kIdAbort;
            } else if (*given == "retry") {
                options.answer = common::kIdRetry;
            } else if (*given == "ignore") {
                options.answer = common::kIdIgnore;
            } else {
                Usage(err, "--answer takes abort, retry or ignore");
                return false;
            }
        } else if (print && word == "--out") {
            if (!(given = value(word)))
                return false;
            options.out = std::filesystem::path(*given);
        } else if (print && options.productNumber.empty() && !word.empty() && word[0] != '-') {
            options.productNumber = std::string(word);
        } else {
            Usage(err, "unexpected '" + std::string(word) + "' for store " + options.subcommand);
            return false;
        }
    }
    // Sign-in always needs these three, whatever the subcommand.
    if (options.dealer.empty() || options.user.empty() || options.passwordFile.empty()) {
        Usage(err, "--dealer, --user and --password-file are needed");
        return false;
    }
    if (sync && options.folder.empty()) {
        Usage(err, "store sync needs --folder DIR");
        return false;
    }
    if (print && (options.productNumber.empty() || options.out.empty())) {
        Usage(err, "store print needs a product number and --out FILE.pdf");
        return false;
    }
    status = kStoreOk;
    return true;
}

} // namespace

// Reads at most kPasswordFileLimit bytes and keeps only the first line, stopping at either CR or
// LF: "abc\r\n" gives "abc". The whole buffer is wiped on both paths. An empty first line is
// refused even if later lines hold text.
bool ReadPassword(const std::filesystem::path& file, std::string& password, std::ostream& err)
{
    std::string contents;
    if (!platform::ReadWholeFile(file, contents, kPasswordFileLimit)) {
        err << "mtdtool store: cannot read the password file " << file.string() << '\n';
        WipeSecret(contents);
        return false;
    }
    const std::size_t end = contents.find_first_of("\r\n");
    password.assign(contents, 0, end == std::string::npos ? contents.size() : end);
    WipeSecret(contents);
    if (password.empty()) {
        err << "mtdtool store: the password file " << file.string() << " holds no password\n";
        return false;
    }
    return true;
}

HeadlessPrompts::HeadlessPrompts(const StoreOptions& options, std::string password, std::ostream& err)
    : options_(options), password_(std::move(password)), err_(err)
{
}

// The password may still be here if the sign-in dialog never ran, so it is wiped on destruction.
HeadlessPrompts::~HeadlessPrompts()
{
    WipeSecret(password_);
}

// CR is dropped, and other bytes below 0x20 except newline and tab, as well as 0x7F, become '?':
// "a\x1b[2J" prints as "a?[2J". Abort/retry/ignore prompts get the --answer choice; every other
// style gets common::DefaultAnswer.
int HeadlessPrompts::MessageBox(std::string_view text, unsigned style)
{
    // Messages carry the service's texts: control bytes that could drive a
    // terminal are not passed on.
    std::string shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            continue;
        shown += (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F ? '?' : c;
    }
    err_ << "mtdtool store: " << shown << '\n';
    if ((style & common::kMbButtonMask) == common::kMbAbortRetryIgnore)
        return options_.answer;
    return common::DefaultAnswer(style);
}

// Answers only the first request; any later one returns false, so a refused password is not
// offered again. The old value in values is wiped before being replaced, and password_ is wiped
// once copied, so the secret then lives only in values.
bool HeadlessPrompts::RunSignInDialog(SignInValues& values)
{
    if (signInShown_)
        return false;
    signInShown_ = true;
    values.user = options_.user;
    values.dealer = options_.dealer;
    WipeSecret(values.password);
    values.password = password_;
    WipeSecret(password_);
    return true;
}

void HeadlessPrompts::ShowHtmlReply(const std::string& html)
{
    // The page is the service's, so it is reported by size, never printed.
    err_ << "mtdtool store: the service answered with an HTML page of " << html.size() << " bytes\n";
}

// Gives false when no --folder was given, which only sync requires; the second argument is not
// used.
bool HeadlessPrompts::ChooseFolder(std::filesystem::path& folder, const std::string&)
{
    if (options_.folder.empty())
        return false;
    folder = options_.folder;
    return true;
}

// Only the text is reported; the callback is never called.
void HeadlessPrompts::ShowFolderWait(const std::string& text, std::function<void()>)
{
    err_ << "mtdtool store: " << text << '\n';
}

// An empty --ca path becomes an empty trustAnchors string. A given --timeout sets both the connect
// and receive timeouts; without it, the transport keeps its own defaults.
void ConfigureManager(AccountManager& manager, const StoreOptions& options)
{
    AccountTransport transport;
    transport.trustAnchors = options.ca.string();
    if (options.timeoutSeconds) {
        transport.connectTimeout = std::chrono::seconds(*options.timeoutSeconds);
        transport.receiveTimeout = transport.connectTimeout;
    }
    manager.SetTransport(std::move(transport));
    manager.SetDealer(options.dealer);
    manager.SetUser(options.user);
}

// Returns kStoreSignInFailed or kStoreError when login fails, kStoreError when the lists cannot be
// fetched, and kStoreOk otherwise.
int SignInAndList(AccountManager& manager, std::ostream& err)
{
    if (!manager.Login()) {
        // The service's own refusal is a failed sign-in; anything that kept the
        // exchange from an answer is a transport error.
        const int32_t code = manager.LastLoginResult();
        return code == kDeliveryXmlReply || code == kLoginNotStarted ? kStoreSignInFailed : kStoreError;
    }
    // The check asks with what the sign-in gave; its news is only kept.
    if (manager.StartAvailabilityCheck(true)) {
        // Waits at most the sum of the connect and receive timeouts, then runs the account tasks
        // that were posted.
        manager.WaitForWorkers(manager.Transport().connectTimeout + manager.Transport().receiveTimeout);
        RunPostedAccountTasks();
    }
    manager.flags.connectRequested = false;
    if (!manager.RequestMusicList()) {
        err << "mtdtool store: the account's lists could not be had\n";
        return kStoreError;
    }
    return kStoreOk;
}

void WriteSignIn(JsonWriter& json, AccountManager& manager)
{
    json.Key("signin").BeginObject();
    json.Field("result", static_cast<int64_t>(manager.LastLoginResult()));
    json.Field("cid", manager.CustomerId());
    json.EndObject();
}

// Walks the song list by chain index; transpositions that come back null are skipped. With
// withFiles, file is null when the song has no transposition set or its current one has no library
// path.
void WriteSongs(JsonWriter& json, AccountManager& manager, bool withFiles)
{
    SongEntryList& songs = manager.Model().Songs();
    json.Key("songs").BeginArray();
    for (int chain = 0; chain < songs.Count(); ++chain) {
        const SongEntry& song = *songs.Chain(chain);
        json.BeginObject();
        json.Field("ppn", song.productNumber);
        json.Field("title", song.title);
        json.Field("by", song.artist);
        json.Field("key", library::song_entry::GetKey(song));
        json.Key("transpositions").BeginArray();
        const int count = library::song_entry::GetTranspositionCount(song);
        for (int index = 0; index < count; ++index) {
            const TranspositionEntry* entry = library::song_entry::GetTransposition(song, index);
            if (!entry)
                continue;
            json.BeginObject();
            json.Field("ppn", entry->productNumber);
            json.Field("key", entry->key);
            json.Field("marked", entry->mark);
            json.EndObject();
        }
        json.EndArray();
        // What the song's row shows.
        json.Field("state", static_cast<int64_t>(library::song_entry::ShownSyncState(song)));
        json.Field("stateText", library::song_entry::ShownStatusText(song));
        if (withFiles) {
            json.Key("file");
            std::string file;
            if (song.transpositions)
                file = song.transpositions->LibraryPath(song.transpositions->CurrentIndex());
            if (file.empty()) {
                json.Null();
            } else {
                json.String(file);
            }
        }
        json.EndObject();
    }
    json.EndArray();
}

// Each print entry is reported under its current product number.
void WritePrintEntries(JsonWriter& json, AccountManager& manager)
{
    PrintEntryList& entries = manager.Model().PrintList();
    json.Key("print").BeginArray();
    for (int index = 0; index < entries.Count(); ++index) {
        const SongEntry& entry = *entries.At(index);
        json.BeginObject();
        json.Field("ppn", library::song_entry::CurrentProductNumber(entry));
        json.Field("title", entry.title);
        json.Field("key", library::song_entry::GetKey(entry));
        json.EndObject();
    }
    json.EndArray();
}

// The JSON object is written even when sign-in or listing failed, so the output always has signin,
// songs and print; the failure shows only in the returned status. A password file that cannot be
// read stops the command before any output.
int RunStoreList(const StoreOptions& options, const CommandContext& context)
{
    std::string password;
    if (!ReadPassword(options.passwordFile, password, context.err))
        return kStoreError;
    HeadlessPrompts prompts(options, std::move(password), context.err);
    AccountManager manager(&prompts);
    ConfigureManager(manager, options);
    const int status = SignInAndList(manager, context.err);
    JsonWriter json(context.out);
    json.BeginObject();
    WriteSignIn(json, manager);
    WriteSongs(json, manager, false);
    WritePrintEntries(json, manager);
    json.EndObject();
    return status;
}

} // namespace store

// ParseOptions accepts only list, sync and print, so list is what remains after the first two
// checks.
int RunStore(const CommandContext& context)
{
    store::StoreOptions options;
    int status = store::kStoreError;
    if (!store::ParseOptions(context.args, options, context.err, status))
        return status;
    if (options.subcommand == "sync")
        return store::RunStoreSync(options, context);
    if (options.subcommand == "print")
        return store::RunStorePrint(options, context);
    return store::RunStoreList(options, context);
}

} // namespace mtdtool

// The per-user secret box: libsodium's XSalsa20-Poly1305 with a random
// nonce per value, under a key file made on first use. libsodium is opened
// at the first secret: most runs keep none, and would load it at every start.
#include "platform/protect.h"

#include "platform/environment.h"
#include "platform/library_symbol.h"

#include <sodium.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Key making in one process is serialized; between processes the key file
// is published with link(2), which never replaces a key someone else made.
std::mutex g_keyMutex;
// Combined with the process id, this gives each thread and process its own temporary key name.
std::atomic<unsigned> g_temporaryCounter{0};

// Closes the descriptor when it leaves scope, so each early return in ReadKey, MakeKey and the
// callers releases it. Copying is refused, so it is never closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

struct Key {
    std::array<unsigned char, kProtectKeyBytes> bytes{};
    // explicit_bzero is a write the compiler may not drop, so key bytes do not outlive the Key.
    ~Key() { explicit_bzero(bytes.data(), bytes.size()); }
};

constexpr const char* kSodiumLibraryName = "libsodium.so.23";

struct Sodium {
    // The types are taken from the header's declarations, so a mismatch between the pointer types
    // and the functions shows up at compile time.
    decltype(&::sodium_init) init = nullptr;
    decltype(&::randombytes_buf) randomBytes = nullptr;
    decltype(&::crypto_secretbox_easy) seal = nullptr;
    decltype(&::crypto_secretbox_open_easy) open = nullptr;
    decltype(&::sodium_bin2base64) toBase64 = nullptr;
    decltype(&::sodium_base642bin) fromBase64 = nullptr;
};

// libsodium, loaded and started once; null where it cannot be.
const Sodium* SodiumLibrary()
{
    // The static initialiser runs once and its result is kept. A missing library is therefore not
    // retried, and the handle is never closed.
    static const Sodium* const library = []() -> const Sodium* {
        static Sodium sodium;
        void* handle = ::dlopen(kSodiumLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        const bool bound = BindSymbol(handle, "sodium_init", sodium.init) && BindSymbol(handle, "randombytes_buf", sodium.randomBytes) &&
                           BindSymbol(handle, "crypto_secretbox_easy", sodium.seal) &&
                           BindSymbol(handle, "crypto_secretbox_open_easy", sodium.open) &&
                           BindSymbol(handle, "sodium_bin2base64", sodium.toBase64) &&
                           BindSymbol(handle, "sodium_base642bin", sodium.fromBase64);
        // sodium_init returns 0 on the first call and 1 when already started; both are accepted,
        // and only a negative result fails.
        return bound && sodium.init() >= 0 ? &sodium : nullptr;
    }();
    return library;
}

fs::path KeyFolder()
{
    return Environment::Current().DataHome() / kProtectKeyFolder;
}

// Opens the key folder without following a link in its place; with `create`
// the folder (and its parents) are made, and a folder of ours that others
// may enter is closed to them.
int OpenKeyFolder(bool create)
{
    const fs::path folder = KeyFolder();
    // A relative path would depend on the working folder, so only an absolute one is used.
    if (folder.empty() || folder.is_relative())
        return -1;
    if (create) {
        std::error_code ignored;
        // Errors here are ignored; the mkdir of the folder itself reports any that matter.
        fs::create_directories(folder.parent_path(), ignored);
        // An existing folder is accepted; the checks below decide whether it is used.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return -1;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    // Must be a real folder owned by the effective user, so a folder of another user is refused.
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    // Only when creating; the read path leaves the mode as it is.
    if ((info.st_mode & 077) != 0 && create)
        ::fchmod(fd, 0700);
    return fd;
}

enum class KeyRead { kRead, kMissing, kUnusable };

KeyRead ReadKey(int folder, Key& key)
{
    Descriptor file(::openat(folder, kProtectKeyFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        return errno == ENOENT ? KeyRead::kMissing : KeyRead::kUnusable;
    struct stat info {};
    // Anything other than a regular file owned by this user with exactly kProtectKeyBytes bytes is
    // unusable.
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        info.st_size != static_cast<off_t>(kProtectKeyBytes))
        return KeyRead::kUnusable;
    std::size_t done = 0;
    while (done < key.bytes.size()) {
        const ssize_t got = ::read(file.Get(), key.bytes.data() + done, key.bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 means the file shrank after fstat, which also counts as unusable.
        if (got <= 0)
            return KeyRead::kUnusable;
        done += static_cast<std::size_t>(got);
    }
    return KeyRead::kRead;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes a new key and publishes it. `replace`: an unusable file stands in
// the key's place and is replaced; otherwise a key made meanwhile by
// another process wins and is read.
bool MakeKey(int folder, Key& key, bool replace)
{
    // For example, process 1234's first key is written to a name ending in ".1234-0.tmp".
    const std::string temporary = std::string(".") + kProtectKeyFile + "." + std::to_string(::getpid()) + "-" +
                                  std::to_string(g_temporaryCounter.fetch_add(1)) + ".tmp";
    // O_EXCL makes the open fail rather than reuse an existing file of that name.
    Descriptor file(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const Sodium* sodium = SodiumLibrary();
    if (file.Get() < 0 || !sodium)
        return false;
    sodium->randomBytes(key.bytes.data(), key.bytes.size());
    bool published = WriteAll(file.Get(), key.bytes.data(), key.bytes.size()) && ::fsync(file.Get()) == 0;
    if (published) {
        // With replace, rename overwrites the unusable file. Otherwise linkat fails with EEXIST
        // when a key has appeared meanwhile, so an existing key is never replaced.
        if (replace)
            published = ::renameat(folder, temporary.c_str(), folder, kProtectKeyFile) == 0;
        else
            published = ::linkat(folder, temporary.c_str(), folder, kProtectKeyFile, 0) == 0;
    }
    // errno is saved before unlinkat, which may change it. The temporary name is removed in every
    // case, while a linked key keeps its own name.
    const int linkError = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    if (published)
        return true;
    // Reading the key another process published means both processes seal with the same key.
    return !replace && linkError == EEXIST && ReadKey(folder, key) == KeyRead::kRead;
}

} // namespace

fs::path ProtectKeyPath()
{
    return KeyFolder() / kProtectKeyFile;
}

bool ProtectData(std::string_view plain, std::string& blob)
{
    blob.clear();
    // Oversized input is refused before the library is even loaded.
    const Sodium* sodium = plain.size() <= kMaxProtectedBytes ? SodiumLibrary() : nullptr;
    if (!sodium)
        return false;
    Key key;
    {
        // The lock covers only finding or making the key; sealing runs outside it.
        std::lock_guard<std::mutex> lock(g_keyMutex);
        Descriptor folder(OpenKeyFolder(true));
        if (folder.Get() < 0)
            return false;
        const KeyRead read = ReadKey(folder.Get(), key);
        // A missing key is made with linkat, while an unusable one is replaced by rename.
        if (read != KeyRead::kRead && !MakeKey(folder.Get(), key, read == KeyRead::kUnusable))
            return false;
    }
    // Layout: the mark, then a 24-byte nonce, a 16-byte MAC and the ciphertext, which is as long
    // as the plain text. A 10-byte value takes the mark plus 50 bytes.
    std::string sealed(kProtectedBlobMark.size() + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                           plain.size(),
                       '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    std::copy(kProtectedBlobMark.begin(), kProtectedBlobMark.end(), sealed.begin());
    unsigned char* nonce = out + kProtectedBlobMark.size();
    sodium->randomBytes(nonce, crypto_secretbox_NONCEBYTES);
    // The easy API writes the MAC followed by the ciphertext, starting right after the nonce.
    if (sodium->seal(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                     plain.size(), nonce, key.bytes.data()) != 0)
        return false;
    blob = std::move(sealed);
    return true;
}

bool UnprotectData(std::string_view blob, std::string& plain)
{
    // The old contents are wiped before the string is emptied. On every failure below, plain stays
    // empty.
    explicit_bzero(plain.data(), plain.size());
    plain.clear();
    const std::size_t overhead = kProtectedBlobMark.size() + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Length, size limit and mark are all checked before any key is read.
    if (blob.size() < overhead || blob.size() - overhead > kMaxProtectedBytes ||
        blob.substr(0, kProtectedBlobMark.size()) != kProtectedBlobMark)
        return false;
    const Sodium* sodium = SodiumLibrary();
    if (!sodium)
        return false;
    Key key;
    {
        std::lock_guard<std::mutex> lock(g_keyMutex);
        // Nothing is created when reading: without a key file nothing sealed here can be opened.
        Descriptor folder(OpenKeyFolder(false));
        if (folder.Get() < 0 || ReadKey(folder.Get(), key) != KeyRead::kRead)
            return false;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = in + kProtectedBlobMark.size();
    const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
    // Includes the MAC. The overhead check guarantees at least crypto_secretbox_MACBYTES here, so
    // the subtraction below cannot wrap.
    const std::size_t boxBytes = blob.size() - kProtectedBlobMark.size() - crypto_secretbox_NONCEBYTES;
    std::string opened(boxBytes - crypto_secretbox_MACBYTES, '\0');
    // Fails with a wrong key or any altered byte of nonce or box, because the MAC no longer
    // matches.
    if (sodium->open(reinterpret_cast<unsigned char*>(opened.data()), box, boxBytes, nonce, key.bytes.data()) != 0)
        return false;
    plain = std::move(opened);
    return true;
}

std::string EncodeBase64(std::string_view bytes)
{
    const Sodium* sodium = SodiumLibrary();
    // An empty result also comes from empty input.
    if (!sodium)
        return {};
    // The length includes the terminating NUL. For example, 5 bytes give 8 characters plus 1, and
    // the resize below keeps 8.
    const std::size_t length = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string text(length, '\0');
    sodium->toBase64(text.data(), length, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(length - 1); // the terminator
    return text;
}

bool DecodeBase64(std::string_view text, std::string& bytes)
{
    bytes.clear();
    // Only padded text in whole 4-character groups is accepted. Any other length is refused before
    // the library is loaded.
    const Sodium* sodium = text.size() % 4 == 0 ? SodiumLibrary() : nullptr;
    if (!sodium)
        return false;
    // Each 4 characters give at most 3 bytes, so "QQ==" fits in 3 bytes and decodes to a length of
    // 1.
    std::string decoded(text.size() / 4 * 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // The null ignore argument lets no character be skipped. The end check below refuses text with
    // anything left after the encoded data.
    if (sodium->fromBase64(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), text.data(), text.size(),
                           nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return false;
    decoded.resize(length);
    bytes = std::move(decoded);
    return true;
}

} // namespace platform

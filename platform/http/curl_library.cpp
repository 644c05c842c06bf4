// libcurl opened with dlopen at its first use.
#include "platform/http/curl_library.h"

#include "platform/library_symbol.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {
namespace {

// Guards libraryName, which the test hook may set while Load reads it.
std::mutex nameMutex;
std::string libraryName = kCurlLibraryName;

// The one outcome of loading, kept for the whole process. When loading fails, the table is left
// with null members or, after a failed global set-up, with bound ones.
struct LoadResult {
    CurlLibrary table;
    bool loaded = false;
    std::string error;
};

// As BindSymbol, keeping the first name that was missing.
template <typename Function>
bool Bind(void* library, const char* symbol, Function& function, std::string& missing)
{
    // Every symbol is still tried after a miss, but only the first missing name is reported.
    const bool found = BindSymbol(library, symbol, function);
    if (!found && missing.empty())
        missing = symbol;
    return found;
}

LoadResult Load()
{
    // The name is copied under the lock so that dlopen runs without holding the mutex.
    std::string name;
    {
        std::lock_guard lock(nameMutex);
        name = libraryName;
    }
    LoadResult result;
    const std::string failure = "The HTTP library " + name + " could not be loaded (";
    ::dlerror();
    void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        result.error = failure + (reason ? reason : "no reason given") + ").";
        return result;
    }
    CurlLibrary& table = result.table;
    std::string missing;
    Bind(library, "curl_global_init", table.globalInit, missing);
    Bind(library, "curl_easy_init", table.easyInit, missing);
    Bind(library, "curl_easy_cleanup", table.easyCleanup, missing);
    Bind(library, "curl_easy_setopt", table.easySetopt, missing);
    Bind(library, "curl_easy_getinfo", table.easyGetinfo, missing);
    Bind(library, "curl_easy_perform", table.easyPerform, missing);
    Bind(library, "curl_easy_strerror", table.easyStrerror, missing);
    Bind(library, "curl_slist_append", table.slistAppend, missing);
    Bind(library, "curl_slist_free_all", table.slistFreeAll, missing);
    Bind(library, "curl_version_info", table.versionInfo, missing);
    if (!missing.empty()) {
        ::dlclose(library);
        // After dlclose, the table is reset to nulls so that no pointer into the unloaded library
        // remains.
        table = CurlLibrary{};
        result.error = failure + "it has no " + missing + ").";
        return result;
    }
    // Once per process, before any handle; the library stays open for good,
    // as its global state lives as long as the process.
    const CURLcode code = table.globalInit(CURL_GLOBAL_DEFAULT);
    // On a failed set-up the library stays open and the table stays filled, but loaded stays
    // false, so LoadCurlLibrary still answers null.
    if (code != CURLE_OK) {
        const char* reason = table.easyStrerror(code);
        result.error = failure + "its set-up failed: " + (reason ? reason : "no reason given") + ").";
        return result;
    }
    result.loaded = true;
    return result;
}

// Load runs at most once, so a name set later and a failure are both final for the process.
const LoadResult& Loaded()
{
    // A function-local static: initialised once, thread-safe.
    static const LoadResult result = Load();
    return result;
}

} // namespace

const CurlLibrary* LoadCurlLibrary(std::string* error)
{
    const LoadResult& result = Loaded();
    if (!result.loaded) {
        if (error)
            *error = result.error;
        return nullptr;
    }
    return &result.table;
}

const CurlLibrary& Curl()
{
    // Does not look at loaded: when loading failed the table is returned all the same, so callers
    // must first have a successful LoadCurlLibrary.
    return Loaded().table;
}

void SetCurlLibraryNameForTesting(const std::string& name)
{
    std::lock_guard lock(nameMutex);
    libraryName = name;
}

} // namespace platform

// libcurl, opened at the first transfer (or the first question about its
// version) rather than linked: its chain of TLS, Kerberos and directory
// libraries then costs start-up nothing. <curl/curl.h> still gives the types
// and constants; the functions are called through one table.
#pragma once

#include <curl/curl.h>

#include <string>

namespace platform {

// The shared library opened, by its run-time name.
inline constexpr const char* kCurlLibraryName = "libcurl.so.4";

// The libcurl functions our code calls.
struct CurlLibrary {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_version_info) versionInfo = nullptr;
};

// The table, the library opened and set up once per process on the first
// call (from any thread); null when it cannot be opened, with `error` (when
// given) telling why in our own words. The answer never changes afterwards.
const CurlLibrary* LoadCurlLibrary(std::string* error = nullptr);

// The table once LoadCurlLibrary has succeeded: every curl handle and header
// list exists only after that.
const CurlLibrary& Curl();

// Tests only: opens `name` instead of the usual library. Has effect only
// before the first LoadCurlLibrary call of the process.
void SetCurlLibraryNameForTesting(const std::string& name);

} // namespace platform

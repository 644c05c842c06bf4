// The libcurl pieces both transfers share: the library's one-time set-up,
// owned handles, the connection and certificate options, and what a result
// code means to our callers.
#pragma once

#include "platform/http/curl_library.h"
#include "platform/http/http_post.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>

namespace platform {

struct CurlDeleter {
    void operator()(CURL* curl) const { Curl().easyCleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { Curl().slistFreeAll(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// A new easy handle, the library opened and set up once per process; null
// with `outcome` telling why when libcurl cannot be opened or make one.
CurlHandle NewCurlHandle(HttpOutcome& outcome);

// Adds one header line; a line libcurl cannot take is left out.
void AppendHeader(HeaderList& headers, const char* header);

// Certificates always checked (against `trustAnchors` alone when given),
// the user agent, the connect time-out, and no signals from the resolver.
void SetConnectionOptions(CURL* curl, const std::string& userAgent, const std::string& trustAnchors,
                          std::chrono::milliseconds connectTimeout);

// The body and progress callbacks with their data, and the buffer for
// libcurl's own error text.
void SetTransferCallbacks(CURL* curl, curl_write_callback onBody, curl_xferinfo_callback onProgress, void* data,
                          char* errorBuffer);

// The failure of a transfer that ended with `code` (not CURLE_OK); a refused
// certificate is told apart by the handle's verification result.
HttpFailure CurlFailure(CURL* curl, CURLcode code);

} // namespace platform

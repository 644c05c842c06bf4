// What a libcurl result code means to our callers, shared by the transfers.
#pragma once

#include "platform/http/http_post.h"

#include <curl/curl.h>

namespace platform {

// The failure of a transfer that ended with `code` (not CURLE_OK); a refused
// certificate is told apart by the handle's verification result.
HttpFailure CurlFailure(CURL* curl, CURLcode code);

} // namespace platform

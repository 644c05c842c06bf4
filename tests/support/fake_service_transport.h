// How an account manager under test reaches the fake delivery service: the
// suite authority's certificate as its trust anchors, and waits bounded so
// that a failing test ends.
#pragma once

#include "library/account_manager.h"

#include <chrono>
#include <string>

namespace testing_support {

inline library::AccountTransport FakeServiceTransport(const std::string& caFile,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    library::AccountTransport transport;
    transport.trustAnchors = caFile;
    transport.connectTimeout = timeout;
    transport.receiveTimeout = timeout;
    return transport;
}

} // namespace testing_support

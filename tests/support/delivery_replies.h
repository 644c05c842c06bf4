// Replies of the fake delivery service: the service's XML envelope around a
// reply's elements, and a scripted reply with that body.
#pragma once

#include "support/fake_https_server.h"

#include <string>
#include <utility>

namespace testing_support {

inline std::string Reply(const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DeliveryAPI><ver>1</ver>" + inner + "</DeliveryAPI>";
}

inline FakeReply Body(std::string body)
{
    FakeReply reply;
    reply.body = std::move(body);
    return reply;
}

} // namespace testing_support

// Transfers and the support report when libcurl cannot be opened: each
// request fails with our own words, nothing is delivered, nothing crashes.
#include "platform/http/curl_library.h"
#include "platform/http/http_get.h"
#include "platform/http/http_post.h"
#include "support/temp_environment.h"
#include "sysinfo/fact_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

// This library file name is meant not to exist, so every attempt to open it fails.
constexpr const char* kMissingLibrary = "libvelmora-no-such-http-library.so.4";

// Counts every data callback. Returning true would let a transfer continue, so any count above
// zero means bytes reached the receiver.
class CountingStreamReceiver : public platform::HttpStreamReceiver {
public:
    bool OnDataAvailable(unsigned, const char*, std::size_t, const platform::HttpStreamInfo&) override
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

// Status lines and body chunks are counted together, because the test only needs to know that
// nothing at all was delivered.
class CountingReplyReceiver : public platform::HttpReplyReceiver {
public:
    bool OnStatus(long, std::string_view) override
    {
        ++calls;
        return true;
    }
    bool OnBody(const char*, std::size_t) override
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

class HttpWithoutLibraryTest : public ::testing::Test {
protected:
    // The name is set once, before any test in the suite runs, so every transfer here goes through
    // the library that cannot be opened.
    static void SetUpTestSuite() { platform::SetCurlLibraryNameForTesting(kMissingLibrary); }
};

TEST_F(HttpWithoutLibraryTest, EveryRequestFailsWithOurMessage)
{
    const std::string expectedStart =
        std::string("The HTTP library ") + kMissingLibrary + " could not be loaded (";
    struct Case {
        const char* name;
        std::function<platform::HttpOutcome(int& deliveries)> request;
    };
    // get turns a URL into a request closure. The addresses never need to answer, because the
    // library fails before any connection is made, which the connected check below confirms.
    const auto get = [](std::string url) {
        return [url](int& deliveries) {
            CountingStreamReceiver receiver;
            auto outcome = platform::HttpGet(url, {}, receiver);
            deliveries = receiver.calls;
            return outcome;
        };
    };
    const Case cases[] = {
        {"get", get("http://127.0.0.1:9/score.mtd")},
        {"post",
         [](int& deliveries) {
             CountingReplyReceiver receiver;
             auto outcome = platform::HttpPost("https://127.0.0.1:9/service", "<request/>", {}, receiver);
             deliveries = receiver.calls;
             return outcome;
         }},
        // The first failure is remembered: a second request says the same.
        {"get again", get("https://127.0.0.1:9/again.mtd")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // deliveries starts at -1, so a request that never writes it fails the zero check.
        int deliveries = -1;
        const platform::HttpOutcome outcome = c.request(deliveries);
        EXPECT_EQ(outcome.failure, platform::HttpFailure::Transport);
        EXPECT_EQ(outcome.curlCode, CURLE_FAILED_INIT);
        // rfind with position 0 is a starts-with test. Together with the ends_with check below, it
        // pins the message to the library name followed by the loader's own reason inside the
        // parentheses.
        EXPECT_EQ(outcome.detail.rfind(expectedStart, 0), 0u) << outcome.detail;
        EXPECT_TRUE(outcome.detail.ends_with(").")) << outcome.detail;
        EXPECT_FALSE(outcome.connected);
        EXPECT_EQ(deliveries, 0);
    }
    // Loading directly gives a null handle and fills the error string, which names the library.
    std::string error;
    EXPECT_EQ(platform::LoadCurlLibrary(&error), nullptr);
    EXPECT_NE(error.find(kMissingLibrary), std::string::npos) << error;
}

TEST_F(HttpWithoutLibraryTest, ReadingLocalFilesNeedsNoLibrary)
{
    testing_support::TempEnvironment world;
    const std::filesystem::path file = world.Root() / "page.mtd";
    std::ofstream(file, std::ios::binary) << "score bytes";
    CountingStreamReceiver receiver;
    platform::HttpGetOptions options;
    options.allowFile = true;
    const platform::HttpOutcome outcome = platform::HttpGet("file://" + file.string(), options, receiver);
    EXPECT_EQ(outcome.failure, platform::HttpFailure::None) << outcome.detail;
    EXPECT_EQ(outcome.status, 200);
    EXPECT_GT(receiver.calls, 0);
}

// When the library cannot be loaded, the support report has no HTTP library version to show.
TEST_F(HttpWithoutLibraryTest, SupportReportHasNoHttpLibraryVersion)
{
    sysinfo::SystemFactSource facts;
    EXPECT_FALSE(facts.HttpLibraryVersion().has_value());
}

} // namespace

// What the control tells when a document does not come as it should: every
// failure's box has a caption that names the document (or the viewer), a
// server's page cannot open a local file, and a document cut short or
// damaged ends the wait with its message instead of a progress text.
#include "control_fixture.h"

#include "support/fake_https_server.h"

#include <sys/stat.h>

namespace viewer_ui_test {
namespace {

namespace fs = std::filesystem;

class DownloadFailureTest : public ControlTest {
protected:
    // Makes the control on SRC `address` and waits for the one box it shows.
    testing_support::ScriptedPrompt::Shown OpenAndWaitForBox(const std::string& address, const std::string& part)
    {
        prompt_.Expect(part, common::kIdOk);
        const size_t before = prompt_.ShownBoxes().size();
        MakeControl({{"SRC", address}});
        EXPECT_TRUE(testing_support::PumpUntil([&] { return prompt_.ShownBoxes().size() > before; }, 600))
            << "no box for " << address;
        return prompt_.ShownBoxes().size() > before ? prompt_.ShownBoxes().back()
                                                    : testing_support::ScriptedPrompt::Shown{};
    }
    // The control goes as the page does, for the next case.
    void CloseControl()
    {
        core_->Teardown();
        frame_->Destroy();
        testing_support::PumpEvents();
        frame_ = nullptr;
        core_.reset();
        browser_.reset();
        ui_.reset();
    }
    std::vector<uint8_t> Score(int pages) { return mtdwriter::WriteScoreFile(mtdwriter::MakeExampleScore(pages, true)); }
};

TEST_F(DownloadFailureTest, EveryFailureBoxHasACaption)
{
    server_.Redirect("/loop.mtd", server_.Address("/loop.mtd"));
    server_.Redirect("/to-file.mtd", "file:///etc/hostname");
    server_.Redirect("/to-ftp.mtd", "ftp://127.0.0.1/x.mtd");
    testing_support::LoopbackReply broken;
    broken.status = 500;
    server_.Serve("/broken.mtd", broken);
    testing_support::LoopbackReply huge;
    huge.contentType = "application/x-velmora";
    huge.headers.push_back("X-Filler: " + std::string(300000, 'a'));
    huge.body = "RIFF";
    server_.Serve("/huge.mtd", huge);
    const fs::path fifo = environment_.Root() / "pipe.mtd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::string page; // empty: the server's
        std::string address;
        std::string caption;
    };
    const Case cases[] = {
        {"", server_.Address("/loop.mtd"), "loop.mtd"},
        {"", server_.Address("/to-file.mtd"), "to-file.mtd"},
        {"", server_.Address("/to-ftp.mtd"), "to-ftp.mtd"},
        {"", server_.Address("/broken.mtd"), "broken.mtd"},
        {"", server_.Address("/huge.mtd"), "huge.mtd"},
        {"", "javascript:alert(1)", "javascript:alert(1)"},
        {"file://" + (environment_.Root() / "page.html").string(), "file://" + fifo.string(), "pipe.mtd"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.address);
        page_ = test.page;
        const auto box = OpenAndWaitForBox(test.address, "Failed to reach Dealer");
        EXPECT_EQ(box.caption, test.caption);
        EXPECT_NE(box.text.find(test.address), std::string::npos) << box.text;
        CloseControl();
    }
}

TEST_F(DownloadFailureTest, AnUntrustedCertificateIsAFailureWithACaption)
{
    testing_support::TestCertificateAuthority authority;
    testing_support::FakeHttpsServer secure(authority.Issue("DNS:localhost,IP:127.0.0.1"));
    const std::string address = "https://" + secure.HostAndPort() + "/music/secure.mtd";
    const auto box = OpenAndWaitForBox(address, "Failed to reach Dealer");
    EXPECT_EQ(box.caption, "secure.mtd");
    EXPECT_EQ(core_->Reader().PageCount(), 0);
}

TEST_F(DownloadFailureTest, AServersPageCannotOpenALocalDocument)
{
    const fs::path local = environment_.Root() / "local.mtd";
    ASSERT_TRUE(mtdwriter::WriteFileBytes(local.string(), Score(2)));
    const std::string address = "file://" + local.string();

    const auto box = OpenAndWaitForBox(address, "Failed to reach Dealer");
    EXPECT_EQ(box.caption, "local.mtd");
    testing_support::PumpEvents();
    EXPECT_EQ(core_->Reader().PageCount(), 0);
    CloseControl();

    // The same document from a page on the disk is shown.
    page_ = "file://" + (environment_.Root() / "page.html").string();
    MakeControl({{"SRC", address}});
    EXPECT_TRUE(testing_support::PumpUntil(
        [&] { return core_->Reader().PageCount() == 2 && core_->View().Display() == viewer::PageDisplay::kPages; },
        600));
}

TEST_F(DownloadFailureTest, AShortOrDamagedDocumentEndsTheWaitWithItsMessage)
{
    const auto whole = Score(3);
    // The first chunk claims more than the container holds.
    auto damaged = whole;
    std::fill(damaged.begin() + 16, damaged.begin() + 20, uint8_t{0xFF});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"half", {whole.begin(), whole.begin() + whole.size() / 2}, "Not all sheet music data received"},
        {"100 bytes", {whole.begin(), whole.begin() + 100}, "Not all sheet music data received"},
        {"damaged", damaged, "File data garbled"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string address = ServeBytes(test.bytes, "/music/study.mtd");
        const auto box = OpenAndWaitForBox(address, test.message);
        EXPECT_NE(box.caption, "0");
        EXPECT_FALSE(box.caption.empty());
        testing_support::PumpEvents();
        if (!host_.statuses.empty()) {
            EXPECT_NE(host_.statuses.back().rfind("opening ", 0), 0u) << host_.statuses.back();
        }
        CloseControl();
    }
}

} // namespace
} // namespace viewer_ui_test

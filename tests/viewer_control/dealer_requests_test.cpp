// The dealer's side: the report text and its escaping, the stored values,
// session and sign-in decisions, the reply parser, and the download log.
#include "common/data_folders.h"
#include "common/file_names.h"
#include "common/registry_key.h"
#include "platform/resources.h"
#include "support/temp_environment.h"
#include "viewer_control/dealer_requests.h"
#include "viewer_control/download_log.h"
#include "viewer_core_fakes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using common::kDownloadLogHeader;
using common::kRegistryStore;

namespace {

using namespace viewer;
using viewer_test::FakeBrowser;
using viewer_test::FakeClock;
using viewer_test::FakeSettings;
using viewer_test::FakeView;
using viewer_test::ListParams;

constexpr int64_t kNow = 1714979289; // 2024-05-06T07:08:09Z

// "(no key)" and "(none)" tell a missing dealer key apart from a missing value, and both apart
// from an empty string.
std::string Stored(const char* dealer, const char* name)
{
    common::CRegistryKey key;
    if (!key.Open(kRegistryStore, dealer))
        return "(no key)";
    return key.QueryString(name).value_or("(none)");
}

// A failed ASSERT here returns only from this helper; the calling test goes on.
void Store(const char* dealer, const char* name, const char* value)
{
    common::CWriteableRegistryKey key;
    ASSERT_TRUE(key.Open(kRegistryStore, dealer));
    ASSERT_TRUE(key.SetString(name, value));
}

struct DealerFixture : ::testing::Test {
    // The settings path and the dealer process state are reset before and after each test. The
    // clock and the view's strings feed TSM, the default AGT and the status text.
    DealerFixture()
    {
        common::ReleaseSettingsIniPath();
        ResetDealerProcess();
        clock.seconds = kNow;
        view.strings[platform::kIdsDefaultAgent] = "VL";
        view.strings[platform::kIdsDefaultWebHost] = "www.velmora.example";
        view.strings[platform::kIdsFindingDealer] = "Finding Velmora dealer: ";
    }
    ~DealerFixture() override
    {
        ResetDealerProcess();
        common::ReleaseSettingsIniPath();
    }

    testing_support::TempEnvironment environment;
    FakeClock clock;
    FakeView view;
    // Declared after `clock`, so the clock it is given is already constructed.
    ReportValues values{clock};
};

TEST_F(DealerFixture, AReportWithOnlyDealerAndProductIsGolden)
{
    // Arguments are positional: dealer first, product number seventh. Every unset field is
    // reported with its default: 0, epoch zero for TSL and TSF, and the view's default agent "VL".
    values.TakeParams("velmora", nullptr, nullptr, nullptr, nullptr, nullptr, "P-100", nullptr, nullptr, false, 2, -1);
    const auto report = values.FormatReport(view, false, nullptr, "www.velmora.example");
    ASSERT_TRUE(report);
    EXPECT_EQ(*report,
              "mscssid=0\nSES=0\nDLR=velmora\nPPN=P-100\nAGT=VL\nRFR=0\nREV=1.20\n"
              "TSM=2024-05-06T07:08:09Z\nTSL=1970-01-01T00:00:00Z\nTSF=1970-01-01T00:00:00Z\nRAN=0\nSER=1\n"
              "HLP=0\nECO=0\nPLY=n\nWPR=0\nMCD=0\nSHR=0\n");
    // The serial counts reports; the event bits go with one report only.
    values.eventBits = 0x202;
    // The second argument gives PLY=y and the third becomes ECO. The event bits 0x202 print in
    // decimal as HLP=514 and are then cleared. SER counts the reports formatted so far on these
    // values, here 2.
    const auto second = values.FormatReport(view, true, "fontA!fontB", "www.velmora.example");
    ASSERT_TRUE(second);
    EXPECT_NE(second->find("\nSER=2\nHLP=514\nECO=fontA!fontB\nPLY=y\n"), std::string::npos);
    EXPECT_EQ(values.eventBits, 0);
    // Full screen without an ECO value reports "-"; no dealer, no report.
    values.flags = 0;
    // The empty fourth argument is the host the report goes to.
    EXPECT_NE(values.FormatReport(view, false, nullptr, "")->find("\nECO=-\n"), std::string::npos);
    ReportValues none(clock);
    // Values never given a dealer produce no report at all.
    EXPECT_FALSE(none.FormatReport(view, false, nullptr, "www.velmora.example"));
}

TEST_F(DealerFixture, ValuesCannotForgeReportLines)
{
    // The sixth argument is the agent. Its line feed becomes a space, so the value stays on the
    // AGT line and cannot start a line of its own.
    values.TakeParams("velmora", nullptr, nullptr, nullptr, nullptr, "a\nSES=forged", "P", nullptr, nullptr, false,
                      2, -1);
    const auto report = values.FormatReport(view, false, nullptr, "");
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("\nAGT=a SES=forged\n"), std::string::npos);
    EXPECT_EQ(report->find("\nSES=forged"), std::string::npos);
}

TEST_F(DealerFixture, StoredCustomerAndSessionGoOnlyToTheDealersHost)
{
    // The dealer's stored host, customer, session and last sign-in, as a previous reply would have
    // left them.
    Store("velmora", "URL", "shop.velmora.example");
    Store("velmora", "CID", "C42");
    Store("velmora", "SES", "S-stored");
    Store("velmora", "TSL", "2024-05-06T07:00:00Z");
    // A page that names the dealer but another host, with a later TSF.
    values.TakeParams("velmora", "evil.example", "2030-01-01T00:00:00Z", nullptr, nullptr, nullptr, "P", nullptr,
                      nullptr, false, 2, -1);
    // minPeriod is set to an hour before the two reports.
    DealerProcess().minPeriod = 3600;
    const auto toEvil = values.FormatReport(view, false, nullptr, "evil.example");
    ASSERT_TRUE(toEvil);
    // The stored customer and session are withheld from a host other than the stored URL. They go
    // to it even with different letter case and a port.
    EXPECT_TRUE(toEvil->starts_with("mscssid=0\nSES=0\n")) << *toEvil;
    const auto toDealer = values.FormatReport(view, false, nullptr, "Shop.Velmora.example:443");
    ASSERT_TRUE(toDealer);
    EXPECT_TRUE(toDealer->starts_with("mscssid=C42\nSES=S-stored\n")) << *toDealer;
    // The stored host stays the dealer's.
    EXPECT_EQ(Stored("velmora", "URL"), "shop.velmora.example");
}

TEST_F(DealerFixture, DealerNamesThatAreNoKeyNamesAreRefused)
{
    // Backslash, slash, a line break and the empty name are all refused, so `dlr` stays unset.
    for (const char* name : {"..\\Settings", "a/b", "line\nbreak", ""}) {
        ReportValues refused(clock);
        refused.TakeParams(name, "h", nullptr, nullptr, nullptr, nullptr, "P", nullptr, nullptr, false, 2, -1);
        EXPECT_FALSE(refused.dlr.IsSet()) << name;
    }
    EXPECT_TRUE(IsValidDealerName("velmora"));
}

TEST_F(DealerFixture, ReportEscaping)
{
    // A space becomes '+' and a line feed becomes '&', so each report line turns into one query
    // field (see the request address below). '=' is kept, so key=value survives.
    EXPECT_EQ(EscapeReport("A b\nC"), "A+b&C");
    EXPECT_EQ(EscapeReport("x/y"), "x%2Fy");
    EXPECT_EQ(EscapeReport("\xE9"), "%E9");
    EXPECT_EQ(EscapeReport("\"%&()+,./:;<>?@[\\]^`{|}~"),
              "%22%25%26%28%29%2B%2C%2E%2F%3A%3B%3C%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%7E");
    // Control bytes, including NUL, are percent-encoded in uppercase hex. This needs the
    // std::string length form, because a C string would end at the NUL.
    EXPECT_EQ(EscapeReport(std::string("a\r\t\0z", 5)), "a%0D%09%00z");
    EXPECT_EQ(EscapeReport("Az09-_=!*'$#"), "Az09-_=!*'$#");
}

// A scheme is added only where none is present. http and https are kept in any letter case. Any
// other scheme, including "javascript:", gives no address.
TEST_F(DealerFixture, SchemesAreAddedOnlyWhereThereIsNone)
{
    struct Case {
        const char* address;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"shop.example/commerce/x.asp", "https://shop.example/commerce/x.asp"},
        {"https://shop.example/x", "https://shop.example/x"},
        {"HTTP://shop.example/x", "HTTP://shop.example/x"},
        {"ftp://shop.example/x", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
    };
    for (const auto& test : cases)
        EXPECT_EQ(WithWebScheme(test.address), test.expected) << test.address;

    // The page is the host with its scheme, then /commerce/<name>.asp. An empty host or a non-web
    // scheme gives none.
    EXPECT_EQ(DealerPageAddress("shop.example", "mtdlogin"), "https://shop.example/commerce/mtdlogin.asp");
    EXPECT_EQ(DealerPageAddress("http://shop.example", "sample"), "http://shop.example/commerce/sample.asp");
    EXPECT_EQ(DealerPageAddress("https://shop.example", "getfont"), "https://shop.example/commerce/getfont.asp");
    EXPECT_EQ(DealerPageAddress("ftp://shop.example", "sample"), std::nullopt);
    EXPECT_EQ(DealerPageAddress("", "sample"), std::nullopt);
}

TEST_F(DealerFixture, SessionFreshnessAndSignIn)
{
    values.TakeParams("velmora", "shop.example", nullptr, nullptr, nullptr, nullptr, "P", nullptr, nullptr, false, 2,
                      -1);
    // The last sign-in is set to 100 seconds before the clock's time.
    DealerProcess().lastSignIn.Set(IsoTime::Format(kNow - 100).c_str());
    struct Fresh {
        int64_t period;
        const char* wish;
        bool fresh;
    };
    // Traced: a period of 50 or 100 against 100 elapsed is stale, and 101 is fresh, so a positive
    // period needs elapsed < period. A period of -1 is never fresh. A period of 0 is fresh here at
    // 100 s but not at 8000 s below.
    for (const Fresh test : {Fresh{-1, "", false}, Fresh{0, "", true}, Fresh{0, "1", true}, Fresh{50, "", false},
                             Fresh{101, "", true}, Fresh{100, "", false}}) {
        DealerProcess().minPeriod = test.period;
        values.cidWish.Set(test.wish);
        EXPECT_EQ(values.SessionFresh(), test.fresh) << test.period << " " << test.wish;
    }
    DealerProcess().lastSignIn.Set(IsoTime::Format(kNow - 8000).c_str());
    DealerProcess().minPeriod = 0;
    values.cidWish.Set("1");
    EXPECT_FALSE(values.SessionFresh());

    struct SignIn {
        int32_t log;
        uint32_t flags;
        const char* wish;
        const char* customer;
        bool expected;
    };
    // The fields are log, flags, wish, customer and expected. For example, with log 2 a wish equal
    // to the customer needs no sign-in, a different customer id needs one, and "2" needs one only
    // once a customer is set.
    const SignIn cases[] = {
        {1, 2, "", "", true},       {0, 2, "0", "", false},     {1, 3, "", "", false},
        {2, 2, "", "", false},      {2, 2, "0", "", true},      {2, 6, "0", "", false},
        {2, 2, "2", "", false},     {2, 2, "2", "C1", true},    {2, 2, "C1", "C1", false},
        {2, 2, "C9", "C1", true},   {2, 2, "1", "", true},      {2, 2, "7", "", false},
    };
    for (const auto& test : cases) {
        values.log = test.log;
        values.flags = test.flags;
        values.cidWish.Set(test.wish);
        values.customer.Set(test.customer);
        EXPECT_EQ(values.NeedsSignIn(), test.expected)
            << test.log << " " << test.flags << " '" << test.wish << "' '" << test.customer << "'";
    }
    // Without a POP value no sign-in is needed, even with log 1.
    values.pop.Unset();
    values.log = 1;
    EXPECT_FALSE(values.NeedsSignIn());
}

TEST_F(DealerFixture, RepliesAreParsedForKeys)
{
    ReplyKeys keys;
    // Leading blank lines are skipped and spaces around '=' are trimmed. A key is found even at
    // the end of a longer word ("xyzLOG"). LOG=yes reads as 1, and unknown keys are ignored.
    ASSERT_TRUE(ParseReplyKeys("  \r\nSES = abc\r\nMIN=30\r\nxyzLOG=yes\nSHR=3\nunknown=1", keys));
    EXPECT_EQ(keys.ses, "abc");
    EXPECT_EQ(keys.minutes, 30);
    EXPECT_EQ(keys.log, 1);
    EXPECT_EQ(keys.shr, 3);

    // An HTML reply is rejected even though it contains a key. An XML declaration or an <XML> line
    // is accepted. Text with no key, or a null text, gives false.
    EXPECT_FALSE(ParseReplyKeys("<html><body>SES=abc</body></html>", keys));
    EXPECT_TRUE(ParseReplyKeys("<?xml version=\"1.0\"?>\nSES=x", keys));
    EXPECT_EQ(keys.ses, "x");
    EXPECT_TRUE(ParseReplyKeys("<XML>\nCID=9", keys));
    EXPECT_FALSE(ParseReplyKeys("nothing here", keys));
    EXPECT_FALSE(ParseReplyKeys(nullptr, keys));

    // For a repeated key the first value wins. TSN overrides TSM whatever order they come in.
    ASSERT_TRUE(ParseReplyKeys("TSM=2024-01-01T00:00:00Z\nTSM=2025-01-01T00:00:00Z\nWPR=a\nWPR=b", keys));
    EXPECT_EQ(keys.time, "2024-01-01T00:00:00Z");
    EXPECT_EQ(keys.wpr, "a");
    ASSERT_TRUE(ParseReplyKeys("TSM=2024-01-01T00:00:00Z\nTSN=2025-01-01T00:00:00Z", keys));
    EXPECT_EQ(keys.time, "2025-01-01T00:00:00Z");

    // Addresses: web ones only; relative ones only where they are resolved.
    ASSERT_TRUE(ParseReplyKeys("PAG=https://shop.example/p main\nSLF=next.asp\nTOP=javascript:x\nGET=file:///etc/passwd",
                               keys));
    EXPECT_EQ(keys.page, "https://shop.example/p");
    EXPECT_EQ(keys.pageTarget, "main");
    EXPECT_EQ(keys.navigation, "next.asp");
    EXPECT_EQ(keys.navigationTarget, 0);
    EXPECT_FALSE(keys.pending);
    EXPECT_FALSE(keys.fontsToCheck);
    ASSERT_TRUE(ParseReplyKeys("DWN=http://shop.example/font.mtd", keys));
    // DWN sets the pending address and the download flag.
    EXPECT_EQ(keys.pending, "http://shop.example/font.mtd");
    EXPECT_TRUE(keys.download);
}

TEST_F(DealerFixture, AReplyStoresTheDealersValues)
{
    values.TakeParams("velmora", "shop.example", nullptr, nullptr, nullptr, nullptr, "P", nullptr, nullptr, false, 2,
                      -1);
    ReplyKeys keys;
    ASSERT_TRUE(ParseReplyKeys("SES=abc\r\nMIN=30\r\nCID=C7\nSHR=3\nLOG=yes\nWPR=w1\nTSN=2024-05-06T07:00:00Z", keys));
    // Each optional is dereferenced without a check because the reply above contains every one of
    // these keys.
    values.TakeReply(keys.ses ? keys.ses->c_str() : nullptr, keys.cid->c_str(), keys.time->c_str(), keys.minutes,
                     keys.wpr->c_str(), nullptr, keys.download, keys.log, keys.shr);
    EXPECT_EQ(Stored("velmora", "SES"), "abc");
    EXPECT_EQ(Stored("velmora", "CID"), "C7");
    // SHR is stored as "1", while 3 is kept in `values.shr`.
    EXPECT_EQ(Stored("velmora", "SHR"), "1");
    EXPECT_EQ(Stored("velmora", "WPR"), "w1");
    EXPECT_EQ(Stored("velmora", "TSL"), "2024-05-06T07:00:00Z");
    uint32_t minutes = 0;
    common::CRegistryKey key;
    ASSERT_TRUE(key.Open(kRegistryStore, "velmora"));
    ASSERT_TRUE(key.QueryDword("MIN", minutes));
    // MIN is given in minutes and stored in seconds: 30 × 60 = 1800.
    EXPECT_EQ(minutes, 1800u);
    EXPECT_EQ(values.shr, 3);
    EXPECT_EQ(values.log, 1);
    EXPECT_EQ(values.customer.Value(), "C7");
    // The reply's session makes the session fresh at once.
    EXPECT_TRUE(values.SessionFresh());
}

TEST_F(DealerFixture, AnotherHostsReplyChangesNoStoredValue)
{
    Store("velmora", "URL", "shop.velmora.example");
    Store("velmora", "CID", "C42");
    values.TakeParams("velmora", "evil.example", nullptr, nullptr, nullptr, nullptr, "P", nullptr, nullptr, false, 2,
                      -1);
    values.replyHost = "https://evil.example/commerce/sample.asp";
    // The reply came from a host other than the stored URL, so nothing is stored and the earlier
    // values stay.
    values.TakeReply("S-evil", "C-evil", "2030-01-01T00:00:00Z", 99, "w-evil", "evil.example", false, 2, 1);
    EXPECT_EQ(Stored("velmora", "CID"), "C42");
    EXPECT_EQ(Stored("velmora", "SES"), "(none)");
    EXPECT_EQ(Stored("velmora", "WPR"), "(none)");
    EXPECT_EQ(Stored("velmora", "URL"), "shop.velmora.example");
    EXPECT_EQ(Stored("velmora", "TSL"), "(none)");

    values.replyHost = "https://shop.velmora.example/commerce/sample.asp";
    // The same dealer's host is accepted. A null time and -1 minutes mean those values are not
    // given.
    values.TakeReply("S-good", "C-good", nullptr, -1, nullptr, nullptr, false, 2, -1);
    EXPECT_EQ(Stored("velmora", "CID"), "C-good");
    EXPECT_EQ(Stored("velmora", "SES"), "S-good");
}

struct DealerCoreFixture : DealerFixture {
    DealerCoreFixture()
    {
        // The dealer is attached before Initialize reads the page's DLR, POP and PPN parameters.
        dealer.AttachCore(&core);
        ListParams params({{"DLR", "velmora"}, {"POP", "shop.example"}, {"PPN", "P-1"}});
        core.Initialize(&view, &browser, &params);
    }
    ~DealerCoreFixture() override { core.Teardown(); }

    FakeBrowser browser;
    FakeSettings settings;
    CDealerRequests dealer{clock};
    // Declared last, so the browser, settings, dealer and clock it points to already exist. The
    // fixture destructor tears it down before they go.
    CViewerCore core{ViewerServices{&dealer, nullptr, &settings, &clock}};
};

TEST_F(DealerCoreFixture, ARequestGoesToTheCommercePageWithTheEscapedReport)
{
    ASSERT_TRUE(dealer.SendDealerRequest("sample", kRequestSampleForPlaying, nullptr));
    ASSERT_EQ(browser.downloads.size(), 1u);
    const auto& [address, mode] = browser.downloads[0];
    // The address is the commerce page, '?', and then the escaped report.
    EXPECT_TRUE(address.starts_with("https://shop.example/commerce/sample.asp?mscssid=0&SES=0&DLR=velmora&PPN=P-1&"))
        << address;
    // The colons of TSM are escaped as %3A.
    EXPECT_NE(address.find("&TSM=2024-05-06T07%3A08%3A09Z&"), std::string::npos);
    EXPECT_EQ(mode, kDownloadModeReply);
    EXPECT_EQ(core.Requests().Kind(), kRequestSampleForPlaying);
    // The status text is the view's "finding dealer" string followed by the POP host.
    EXPECT_EQ(std::string(core.Status().Text()), "Finding Velmora dealer: shop.example");

    // A reply that names a download for a font request leads to it.
    core.Requests().SetKind(kRequestFonts);
    // Only for a font request does a DWN reply switch the kind to a font download and record the
    // address as pending.
    EXPECT_TRUE(dealer.ParseReply("DWN=https://shop.example/fonts/a.mtd\n"));
    EXPECT_EQ(core.Requests().Kind(), kRequestFontDownload);
    EXPECT_EQ(core.Requests().Pending().Value(), "https://shop.example/fonts/a.mtd");
    EXPECT_FALSE(dealer.ParseReply("<html>no keys</html>"));
}

TEST_F(DealerCoreFixture, WithoutADealerNothingIsSent)
{
    CDealerRequests bare(clock);
    bare.AttachCore(&core);
    EXPECT_FALSE(bare.SendDealerRequest("sample", kRequestSampleForSaving, nullptr));
    EXPECT_TRUE(browser.downloads.empty());
    // With no dealer nothing is downloaded, and exactly one message is shown: the "dealer missing"
    // string.
    EXPECT_EQ(view.messages, std::vector<unsigned>{platform::kIdsDealerMissing});
}

TEST_F(DealerFixture, LogLinesAndTheirRefusals)
{
    // Fields are separated by tabs and the path is quoted. Kinds 0 to 3 give Ful, Smp, Try and
    // Fre, and any other kind is refused.
    EXPECT_EQ(FormatDownloadLogLine(0, kNow, "/home/me/My Music/a b.mtd"),
              "Ful\t2024-05-06T07:08:09Z\t\"/home/me/My Music/a b.mtd\"");
    EXPECT_EQ(FormatDownloadLogLine(1, kNow, "/x")->substr(0, 4), "Smp\t");
    EXPECT_EQ(FormatDownloadLogLine(2, kNow, "/x")->substr(0, 4), "Try\t");
    EXPECT_EQ(FormatDownloadLogLine(3, kNow, "/x")->substr(0, 4), "Fre\t");
    // Each path that could break the tab and line layout is refused: a line feed, a carriage
    // return, a tab or a quote. An empty path is refused as well.
    for (const char* forged : {"/a\nFul\t2024\t\"/b", "/a\r", "/a\tb", "/a\"b", ""})
        EXPECT_FALSE(FormatDownloadLogLine(0, kNow, forged)) << forged;
    EXPECT_FALSE(FormatDownloadLogLine(4, kNow, "/x"));
}

TEST_F(DealerFixture, TheLogStartsWithItsHeaderAndThenOnlyGrows)
{
    // The header is written once, when the file is first created. Every line, header included,
    // ends in CRLF.
    ASSERT_TRUE(AppendDownloadLogLine(*FormatDownloadLogLine(0, kNow, "/a.mtd"), common::file_names::kDownloadLog,
                                      kDownloadLogHeader));
    ASSERT_TRUE(AppendDownloadLogLine(*FormatDownloadLogLine(3, kNow, "/b c.mtd"), common::file_names::kDownloadLog,
                                      kDownloadLogHeader));
    // The desktop program and the system report read it where it was written.
    std::filesystem::path path;
    ASSERT_TRUE(common::GetDataFolderPath(false, path, common::file_names::kDownloadLog, false));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "# Vldown.log Rev 1.0\r\nFul\t2024-05-06T07:08:09Z\t\"/a.mtd\"\r\n"
                          "Fre\t2024-05-06T07:08:09Z\t\"/b c.mtd\"\r\n");
    // Text with its own CRLF is refused, so each append adds exactly one line.
    EXPECT_FALSE(AppendDownloadLogLine("x\r\ny", common::file_names::kDownloadLog, kDownloadLogHeader));
}

} // namespace

// Dealer-site links: the composer's forms, the query's order and bounds,
// and pieces whose information tries to steer the link elsewhere.
#include "app/desktop/web_links.h"
#include "common/web_url.h"
#include "platform/shell.h"
#include "resources/string_ids.h"
#include "support/scripted_prompt.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

// Info answers from texts only. An absent tag gives nullopt, which stays distinct from a tag set
// to an empty text.
class FakePiece : public app::PieceInfoSource {
public:
    std::map<std::string, std::string> texts;
    std::optional<std::string> Info(const char* tag) const override
    {
        auto found = texts.find(tag);
        if (found == texts.end())
            return std::nullopt;
        return found->second;
    }
};

// IniValue answers on two levels. The outer optional is empty when the dealer has no section, and
// the inner one is empty when the section lacks the value. ViewerValue has a single level for both
// misses.
class FakeDealers : public app::DealerSettings {
public:
    // dealer -> value -> text
    std::map<std::string, std::map<common::DealerValue, std::string>> ini;
    std::map<std::string, std::map<common::DealerValue, std::string>> viewer;
    std::optional<std::optional<std::string>> IniValue(const std::string& dealer, common::DealerValue name) override
    {
        auto section = ini.find(dealer);
        if (section == ini.end())
            return std::nullopt;
        auto value = section->second.find(name);
        return value == section->second.end() ? std::optional<std::string>() : value->second;
    }
    std::optional<std::string> ViewerValue(const std::string& dealer, common::DealerValue name) override
    {
        auto key = viewer.find(dealer);
        if (key == viewer.end())
            return std::nullopt;
        auto value = key->second.find(name);
        if (value == key->second.end())
            return std::nullopt;
        return value->second;
    }
};

// Records every address it is handed, in order, and answers with result, so a test can make the
// browser launch succeed or fail.
class RecordingOpener : public platform::UrlOpener {
public:
    std::vector<std::string> opened;
    int result = platform::kShellOpened;
    int OpenUrl(const std::string& address) override
    {
        opened.push_back(address);
        return result;
    }
};

TEST(CombineWebUrlTest, FormsOfHostText)
{
    struct Case {
        const char* host;
        const char* page;
        const char* folder;
        const char* expected;
    } cases[] = {
        {"www.h.example", "docs/playport", nullptr, "http://www.h.example/docs/playport.asp"},
        {"http://www.h.example/", "docs/playport", nullptr, "http://www.h.example/docs/playport.asp"},
        {"www.h.example shop/?php", "buy", "commerce/", "http://www.h.example/shop/buy.php"},
        {"www.h.example shop/?php", "buy", nullptr, "http://www.h.example/buy.asp"},
        {"www.h.example  .cfm", "buy", "commerce/", "http://www.h.example/buy.cfm"},
        {"www.h.example", "buy", "commerce/", "http://www.h.example/commerce/buy.asp"},
        {"www.h.example/", "buy", "commerce/", "http://www.h.example/buy.asp"},
        {"www.h.example /abs/", "buy", "commerce/", "http://www.h.example/abs/buy.asp"},
    };
    // The host text may carry a scheme and a trailing slash, and both are dropped. After a space,
    // a path and an extension (?php or .cfm) may follow. These are used only when a folder is
    // passed, and then they replace the folder, even when the path is empty (buy.cfm). Without a
    // folder, or when the host ends in a slash, the page goes straight under the host as .asp.
    for (const Case& c : cases)
        EXPECT_EQ(common::CombineWebUrl(c.host, c.page, c.folder), c.expected) << c.host;
}

TEST(PlainHostTest, AcceptsHostAndPortOnly)
{
    // Host names with an optional port pass, including single-label and very short ones.
    for (const char* good : {"www.example.com", "shop-1.example.com:8080", "localhost", "a.b"})
        EXPECT_TRUE(common::IsPlainHost(good)) << good;
    // Each rejected text adds something beyond host and port: an empty text, a path or query, a
    // user part, a scheme, a space or fragment, or a port that is 0, above 65535, empty or has a
    // letter. An empty label, or a label that starts or ends with a hyphen, is rejected too.
    for (const char* bad : {"", "evil.example/steal?", "user@evil.example", "http://evil.example", "evil.example:0",
                            "evil.example:99999", "evil.example:", "-x.example", "x-.example", "a..b", "evil example",
                            "evil.example#", "evil.example:80x"})
        EXPECT_FALSE(common::IsPlainHost(bad)) << bad;
}

TEST(PercentEncodeTest, KeepsOnlyUnreserved)
{
    // Letters, digits and - . _ ~ pass unchanged. Every other byte becomes % and two upper-case
    // hex digits, one escape per byte, so a two-byte character becomes two escapes.
    EXPECT_EQ(common::PercentEncode("Abc-1._~"), "Abc-1._~");
    EXPECT_EQ(common::PercentEncode("a&b=c d"), "a%26b%3Dc%20d");
    EXPECT_EQ(common::PercentEncode("\xC3\xA9"), "%C3%A9");
}

// Each test gets a fresh piece and dealer store, so entries set in one test never reach another.
class WebLinkTest : public ::testing::Test {
protected:
    FakePiece piece;
    FakeDealers dealers;
};

TEST_F(WebLinkTest, DefaultsWithoutPiece)
{
    // Without a piece the builder falls back to the default dealer: its name Velmora goes in as
    // dlr, with its host. The version string follows as the last parameter, rev.
    app::WebLinkBuilder builder(nullptr, dealers);
    ASSERT_TRUE(builder.Build(platform::kIdsPageGoOnline, "1.2", nullptr));
    EXPECT_EQ(builder.Output(), "http://www.velmora.example/docs/playport.asp?dlr=Velmora&rev=1.2");
}

TEST_F(WebLinkTest, ParametersInOrderAndEncoded)
{
    // Piece tags map to parameters: Idlr to dlr, Icid to ref, and Ippn, Iagt and Ifrn to ppn, agt
    // and frn. The named dealer's ini customer id gives MCD and its viewer one gives cid. The ini
    // address replaces the default host.
    piece.texts = {{"Idlr", "notehaven"}, {"Icid", "R&1"}, {"Ippn", "P 2"}, {"Iagt", "ag"}, {"Ifrn", "f=3"}};
    dealers.ini["notehaven"]
        = {{common::DealerValue::kCustomerId, "M1"}, {common::DealerValue::kAddress, "shop.notehaven.example"}};
    dealers.viewer["notehaven"] = {{common::DealerValue::kCustomerId, "C9"}};
    app::WebLinkBuilder builder(&piece, dealers);
    const std::string extra = "Foo+Bar";
    // The extra text goes in as eco just before rev, unescaped (its + stays). Piece values are
    // percent-encoded: & as %26, space as %20, = as %3D.
    ASSERT_TRUE(builder.Build(platform::kIdsPageGetFont, "1.2", &extra));
    EXPECT_EQ(builder.Output(), "http://shop.notehaven.example/docs/getfont.asp?dlr=notehaven&MCD=M1&cid=C9"
                                "&ref=R%261&ppn=P%202&agt=ag&frn=f%3D3&eco=Foo+Bar&rev=1.2");
}

TEST_F(WebLinkTest, HostChoice)
{
    dealers.ini["notehaven"] = {{common::DealerValue::kAddress, "dealer.example"}};
    dealers.ini["Velmora"] = {{common::DealerValue::kAddress, "velmora-dealer.example"}};
    struct Case {
        std::map<std::string, std::string> info;
        const char* host;
    } cases[] = {
        // The piece's host wins over the named dealer's URL.
        {{{"Ipop", "piece.example"}, {"Idlr", "notehaven"}}, "http://piece.example/"},
        // Without a dealer the default dealer's URL replaces the piece's host.
        {{{"Ipop", "piece.example"}}, "http://velmora-dealer.example/"},
        {{{"Idlr", "notehaven"}}, "http://dealer.example/"},
        {{{"Ipop", "dev.velmora.example"}, {"Idlr", "x"}}, "http://test.velmora.example/"},
        // A host with a path, a user part or another scheme is not taken.
        {{{"Ipop", "evil.example/collect?x="}, {"Idlr", "x"}}, "http://www.velmora.example/"},
        {{{"Ipop", "user@evil.example"}, {"Idlr", "x"}}, "http://www.velmora.example/"},
        {{{"Ipop", "evil.example shop/?php"}, {"Idlr", "x"}}, "http://www.velmora.example/"},
        {{{"Ipop", std::string(96, 'a')}, {"Idlr", "x"}}, "http://www.velmora.example/"},
    };
    // Only the start of each output is compared (rfind at 0), which checks the host chosen, not
    // the query. A dealer x with no ini section gives the default host. A piece host with a path,
    // a user part or a space-separated extra, or one 96 characters long, falls back the same way.
    for (const Case& c : cases) {
        piece.texts = c.info;
        app::WebLinkBuilder builder(&piece, dealers);
        builder.Build(platform::kIdsPageGoOnline, "1", nullptr);
        EXPECT_EQ(builder.Output().rfind(c.host, 0), 0u) << builder.Output();
    }
}

TEST_F(WebLinkTest, EmptyValuesAreLeftOut)
{
    // An empty Idlr counts as no dealer at all: neither dlr nor the default dealer's name appears.
    // The viewer entry stored under the empty name is not used, so only ref and rev remain.
    piece.texts = {{"Idlr", ""}, {"Icid", "7"}};
    dealers.viewer[""] = {{common::DealerValue::kCustomerId, "should-not-appear"}};
    app::WebLinkBuilder builder(&piece, dealers);
    ASSERT_TRUE(builder.Build(platform::kIdsPageGoOnline, "1", nullptr));
    EXPECT_EQ(builder.Output(), "http://www.velmora.example/docs/playport.asp?ref=7&rev=1");
}

TEST_F(WebLinkTest, CapacityBoundsTheQuery)
{
    // Base "http://www.velmora.example/docs/playport.asp" is 45 characters.
    const std::string base = "http://www.velmora.example/docs/playport.asp?dlr=Velmora";
    // room fills the output exactly to kWebLinkCapacity − 1: the base, then five characters for
    // &ref=, then one place held back. The output never reaches the capacity itself.
    const size_t room = app::kWebLinkCapacity - base.size() - 5 - 1; // longest "ref" that still fits
    piece.texts = {{"Icid", std::string(room, 'r')}};
    app::WebLinkBuilder fits(&piece, dealers);
    // ref fits exactly, so the following &rev=1 cannot. Build fails but keeps what it already
    // appended.
    EXPECT_FALSE(fits.Build(platform::kIdsPageGoOnline, "1", nullptr)); // "rev" no longer fits
    EXPECT_EQ(fits.Output().size(), app::kWebLinkCapacity - 1);

    // With one character more, ref itself fails. The short ppn after it would fit, yet it stays
    // out.
    piece.texts = {{"Icid", std::string(room + 1, 'r')}, {"Ippn", "p"}};
    app::WebLinkBuilder tooLong(&piece, dealers);
    EXPECT_FALSE(tooLong.Build(platform::kIdsPageGoOnline, "1", nullptr));
    // Once an append fails nothing more is appended.
    EXPECT_EQ(tooLong.Output(), base);
    // Encoding counts: three bytes per escaped character.
    piece.texts = {{"Icid", std::string(room / 3 + 1, '&')}};
    app::WebLinkBuilder encoded(&piece, dealers);
    EXPECT_FALSE(encoded.Build(platform::kIdsPageGoOnline, "1", nullptr));
    EXPECT_LT(encoded.Output().size(), app::kWebLinkCapacity);
}

TEST_F(WebLinkTest, OpenAppendsDiscAndCdFlag)
{
    RecordingOpener opener;
    // The fields are the piece, the dealers, the opener, a supplier of the uid value and an empty
    // window-thread callback. address receives the text handed to the opener.
    app::WebLinkRequest request{&piece, &dealers, &opener, [] { return 1234u; }, {}};
    std::string address;
    EXPECT_TRUE(app::OpenWebLink(request, platform::kIdsPageOnlineHelp, nullptr, 1, &address));
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], address);
    EXPECT_NE(address.find("&rev="), std::string::npos);
    // The last fifteen characters are &uid=1234, from the supplier, and &cds=1, from the fourth
    // argument 1.
    EXPECT_EQ(address.substr(address.size() - 15), "&uid=1234&cds=1");
}

TEST_F(WebLinkTest, BrowserFailureIsReported)
{
    RecordingOpener opener;
    // kShellFileNotFound makes OpenWebLink return false. The expected prompt names the base
    // address and is answered OK.
    opener.result = platform::kShellFileNotFound;
    testing_support::ScriptedPrompt prompt;
    prompt.Expect("Your system didn't start a Web browser for: http://www.velmora.example/docs/playport.asp",
                  common::kIdOk);
    app::WebLinkRequest request{nullptr, &dealers, &opener, nullptr, {}};
    EXPECT_FALSE(app::OpenWebLink(request, platform::kIdsPageGoOnline, nullptr, -1));
}

// The opener starts but finds no browser (xdg-open ends with a failure):
// the user hears of it on the window thread, and not when it succeeded.
TEST_F(WebLinkTest, AnOpenerThatFailsLaterIsReported)
{
    const struct {
        const char* program;
        bool reported;
    } cases[] = {{"true", false}, {"false", true}};
    for (const auto& c : cases) {
        platform::XdgUrlOpener opener(c.program, true);
        std::vector<std::function<void()>> queued;
        app::WebLinkRequest request{nullptr, &dealers, &opener, nullptr, {}};
        // queued collects what is handed to onWindowThread instead of running it. The test can
        // then count the reports raised and run the expected one itself, inside a scripted prompt.
        request.onWindowThread = [&](std::function<void()> task) { queued.push_back(std::move(task)); };
        // OpenWebLink returns true for both programs, because the launch itself worked. Only the
        // program's own result decides whether a report is queued.
        EXPECT_TRUE(app::OpenWebLink(request, platform::kIdsPageGoOnline, nullptr, -1)) << c.program;
        ASSERT_EQ(queued.size(), c.reported ? 1u : 0u) << c.program;
        if (c.reported) {
            testing_support::ScriptedPrompt prompt;
            prompt.Expect("Your system didn't start a Web browser for: http://www.velmora.example/docs/playport.asp",
                          common::kIdOk);
            queued.front()();
        }
    }
}

TEST(MissingFontsLinkTest, EncodesNames)
{
    // Names are joined by !, and a space becomes +. The hyphen is escaped as %2D, unlike in
    // PercentEncode, which keeps it.
    EXPECT_EQ(app::MissingFontsLinkText({"Foo Bar", "Baz-Sans"}), "Foo+Bar!Baz%2DSans");
    EXPECT_EQ(app::MissingFontsLinkText({"A&B=C"}), "A%26B%3DC");
}

} // namespace

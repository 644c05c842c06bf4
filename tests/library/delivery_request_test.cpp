// Request documents of the delivery service, byte for byte.
#include "library/delivery_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using library::ClassifyReply;
using library::DeliverySession;
using library::kDeliveryNoDealer;
using library::kDeliveryNoRequest;
using library::kDevelopmentServiceHost;
using library::kProductionServiceHost;

namespace {

// Every request body starts with this fixed prolog. Its lines end in CRLF and are indented two
// spaces. The rev text must match the SetRev value in the fixture, so changing one means changing
// the other.
const std::string kHeadStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DeliveryAPI>\r\n  <ver>1</ver>\r\n  <dt>2</dt>\r\n  <rev>2.5.1</rev>\r\n";

// Appends the msg line that names the request. For example, Head("reqID") gives the prolog
// followed by "  <msg>reqID</msg>\r\n". Body elements after it are not indented, as the expected
// strings show.
std::string Head(const std::string& message)
{
    return kHeadStart + "  <msg>" + message + "</msg>\r\n";
}

// Each test gets a session with rev 2.5.1 and a dealer. The dealer is given in lower case but is
// written as "Velmora" in every dlr element below.
class DeliveryRequestTest : public ::testing::Test {
protected:
    DeliveryRequestTest()
    {
        session.SetRev("2.5.1");
        EXPECT_TRUE(session.SetDealerHost("velmora"));
    }
    // The test bodies share this session, and each request call in a test replaces its body
    // instead of adding to it.
    DeliverySession session;
};

TEST_F(DeliveryRequestTest, SignInEscapesNameAndPassword)
{
    // Both values hold XML special characters. The expected body shows the five escapes (&amp;
    // &lt; &gt; &quot; &apos;), and the non-ASCII bytes pass through unchanged.
    EXPECT_TRUE(session.reqID("Ann & Bob \xC3\xA9", "p<w>\"d'"));
    EXPECT_EQ(session.GetRequestBody(), Head("reqID") +
                                            "<dlr>Velmora</dlr>\r\n"
                                            "<usr>Ann &amp; Bob \xC3\xA9</usr>\r\n"
                                            "<pwd>p&lt;w&gt;&quot;d&apos;</pwd>\r\n"
                                            "</DeliveryAPI>");
}

TEST_F(DeliveryRequestTest, AvailableSendsTheLastCheckOnlyWhenGiven)
{
    // With no second argument, no tsf element is written. The second call checks that tsf follows
    // cid, and that the body from the first call is gone.
    EXPECT_TRUE(session.reqAvailable("C9"));
    EXPECT_EQ(session.GetRequestBody(), Head("reqAvailable") + "<dlr>Velmora</dlr>\r\n<cid>C9</cid>\r\n</DeliveryAPI>");
    EXPECT_TRUE(session.reqAvailable("C9", "2024-01-02T03:04:05"));
    EXPECT_EQ(session.GetRequestBody(), Head("reqAvailable") +
                                            "<dlr>Velmora</dlr>\r\n<cid>C9</cid>\r\n"
                                            "<tsf>2024-01-02T03:04:05</tsf>\r\n</DeliveryAPI>");
}

TEST_F(DeliveryRequestTest, ValuesFromOutsideAreEscaped)
{
    // The srn value tries to close its own element and open another one. Escaping keeps all of it
    // as text inside srn. The why, to and ses elements that follow are fixed text written after
    // srn.
    EXPECT_TRUE(session.reqDeliver("C<1>", "P&1", "O\"1", "S'1</srn><x>"));
    EXPECT_EQ(session.GetRequestBody(), Head("reqDeliver") +
                                            "<dlr>Velmora</dlr>\r\n<cid>C&lt;1&gt;</cid>\r\n<ppn>P&amp;1</ppn>\r\n"
                                            "<oid>O&quot;1</oid>\r\n<srn>S&apos;1&lt;/srn&gt;&lt;x&gt;</srn>\r\n"
                                            "<why>\r\n<to>save</to>\r\n</why>\r\n<ses>secure</ses>\r\n</DeliveryAPI>");
}

TEST_F(DeliveryRequestTest, SongDataGoesInBatches)
{
    // 120 product numbers, P0 to P119, sent in slices of at most 50.
    std::vector<std::string> numbers;
    for (int i = 0; i < 120; ++i)
        numbers.push_back("P" + std::to_string(i));
    // Counts the ppn elements in the current body. It searches again from one past each match, so
    // it never counts the same element twice.
    auto countPpn = [this] {
        std::size_t count = 0;
        for (auto at = session.GetRequestBody().find("<ppn>"); at != std::string::npos;
             at = session.GetRequestBody().find("<ppn>", at + 1))
            ++count;
        return count;
    };
    std::vector<std::size_t> batches;
    // first takes the values 0, 50 and 100. The last slice is cut to 20 because only 120 numbers
    // exist, which gives the batches 50, 50 and 20.
    for (int first = 0; first < 120; first += 50) {
        ASSERT_TRUE(session.reqSongData("C9", numbers, first, 50));
        batches.push_back(countPpn());
    }
    EXPECT_EQ(batches, (std::vector<std::size_t>{50, 50, 20}));
    // The songs element opens directly before the first ppn with no line break, and the third
    // batch starts at P100.
    EXPECT_NE(session.GetRequestBody().find("<songs><ppn>P100</ppn>\r\n"), std::string::npos);

    // A count of -1 means "through the end": starting at 118 sends P118 and P119.
    ASSERT_TRUE(session.reqSongData("C9", numbers, 118, -1));
    EXPECT_EQ(session.GetRequestBody(), Head("reqSongData") +
                                            "<dlr>Velmora</dlr>\r\n<cid>C9</cid>\r\n"
                                            "<songs><ppn>P118</ppn>\r\n<ppn>P119</ppn>\r\n</songs></DeliveryAPI>");

    // A start equal to the size still succeeds and writes an empty songs element.
    ASSERT_TRUE(session.reqSongData("C9", numbers, 120, 50));
    EXPECT_EQ(session.GetRequestBody(),
              Head("reqSongData") + "<dlr>Velmora</dlr>\r\n<cid>C9</cid>\r\n<songs></songs></DeliveryAPI>");
    std::string before = session.GetRequestBody();
    // A start past the end fails, and the body from the previous call is left untouched.
    EXPECT_FALSE(session.reqSongData("C9", numbers, 121, 50));
    EXPECT_EQ(session.GetRequestBody(), before);
}

TEST_F(DeliveryRequestTest, TransCarriesNeitherDealerNorCustomer)
{
    std::vector<std::string> numbers = {"A1", "B2", "C3"};
    // reqTrans writes neither dlr nor cid. The negative start -5 behaves like 0 here, so the list
    // starts at A1, and a count of 2 stops after B2.
    ASSERT_TRUE(session.reqTrans(numbers, -5, 2));
    EXPECT_EQ(session.GetRequestBody(),
              Head("reqTrans") + "<songs><ppn>A1</ppn>\r\n<ppn>B2</ppn>\r\n</songs></DeliveryAPI>");
    // A start of 4 is past the three numbers, so the call fails.
    EXPECT_FALSE(session.reqTrans(numbers, 4, 1));
}

TEST_F(DeliveryRequestTest, ConfirmKinds)
{
    std::string product = "AB1234567";
    std::string report = "rep&ort";
    // The product is given and the report is not empty, so ppn and rpt (with its text escaped) are
    // written, followed by copy and keep. The third argument 1 gives result confirm. The copy of
    // -3 becomes "new". Code 0 writes no fail block.
    ASSERT_TRUE(session.reqConfirm("C9", &product, &report, 1, -3, 1, 0, nullptr, "Deliver", 0));
    EXPECT_EQ(session.GetRequestBody(), Head("reqConfirm") +
                                            "<dlr>Velmora</dlr>\r\n<cid>C9</cid>\r\n<ppn>AB1234567</ppn>\r\n"
                                            "<rpt>rep&amp;ort</rpt>\r\n<result>confirm</result>\r\n<copy>new</copy>\r\n"
                                            "<tries>1</tries>\r\n<keep>new</keep>\r\n</DeliveryAPI>");

    // With no product, the ppn, copy and keep elements are left out, and with no report, rpt is
    // too. The argument 3 gives warn. Code 5 writes a fail block whose reason falls back to "no
    // reason given", with in and err taken from the last two arguments.
    ASSERT_TRUE(session.reqConfirm("C9", nullptr, nullptr, 3, -4, 9, 5, nullptr, "Deliver", 28));
    EXPECT_EQ(session.GetRequestBody(), Head("reqConfirm") +
                                            "<dlr>Velmora</dlr>\r\n<cid>C9</cid>\r\n<result>warn</result>\r\n"
                                            "<tries>1</tries>\r\n"
                                            "<fail>\r\n  <code>5</code>\r\n  <in>Deliver</in>\r\n"
                                            "  <reason>no reason given</reason>\r\n  <err>28</err>\r\n</fail>\r\n"
                                            "</DeliveryAPI>");

    std::string reason = "disk <full>";
    std::string empty;
    // An empty report string writes no rpt, in the same way as a null one. The argument 2 gives
    // fail, and keep then reads "fail". Here a fail block is written even with code 0, and the
    // given reason is escaped.
    ASSERT_TRUE(session.reqConfirm("C9", &product, &empty, 2, 0, 3, 0, &reason, "Deliver", -1));
    EXPECT_EQ(session.GetRequestBody(), Head("reqConfirm") +
                                            "<dlr>Velmora</dlr>\r\n<cid>C9</cid>\r\n<ppn>AB1234567</ppn>\r\n"
                                            "<result>fail</result>\r\n<copy>0</copy>\r\n<tries>1</tries>\r\n"
                                            "<keep>fail</keep>\r\n"
                                            "<fail>\r\n  <code>0</code>\r\n  <in>Deliver</in>\r\n"
                                            "  <reason>disk &lt;full&gt;</reason>\r\n  <err>-1</err>\r\n</fail>\r\n"
                                            "</DeliveryAPI>");
}

TEST_F(DeliveryRequestTest, LongValuesAreKeptWhole)
{
    std::string longId(10000, 'x');
    // A 10000-byte customer id must show up whole inside cid, not shortened.
    ASSERT_TRUE(session.reqAvailable(longId));
    EXPECT_NE(session.GetRequestBody().find("<cid>" + longId + "</cid>\r\n"), std::string::npos);
}

TEST_F(DeliveryRequestTest, EnvelopeOperations)
{
    DeliverySession fresh;
    fresh.SetRev("2.5.1");
    // AddElement and FinishRequest both fail until BeginRequest has opened a request.
    EXPECT_FALSE(fresh.AddElement("a", std::string_view("b")));
    EXPECT_FALSE(fresh.FinishRequest());
    EXPECT_TRUE(fresh.BeginRequest("custom"));
    // An element with an empty name is refused. A null value writes a self-closing element such as
    // <empty/>.
    EXPECT_FALSE(fresh.AddElement("", std::string_view("b")));
    EXPECT_TRUE(fresh.AddElement("empty", nullptr));
    EXPECT_TRUE(fresh.FinishRequest());
    EXPECT_EQ(fresh.GetRequestBody(), Head("custom") + "<empty/>\r\n</DeliveryAPI>");
    // A new request starts a fresh body.
    EXPECT_TRUE(fresh.BeginRequest("other"));
    EXPECT_EQ(fresh.GetRequestBody(), Head("other"));
}

TEST(DeliveryDealerTest, DealerTextsChooseTheService)
{
    struct Case {
        const char* dealer;
        bool result;
        std::string name;
        std::string url;
    } cases[] = {
        {"VELMORA", true, "Velmora", std::string("https://") + kProductionServiceHost + "/get/DeliveryAPI.aspx"},
        {"ProbeDealer", true, "probedealer", std::string("https://") + kDevelopmentServiceHost + "/get/DeliveryAPI.aspx"},
        {"https://shop.example.com/store/x", true, "shop.example.com", "https://shop.example.com/get/DeliveryAPI.aspx"},
        {"https://shop.example.com", true, "shop.example.com", "https://shop.example.com/get/DeliveryAPI.aspx"},
        {"shop.example.com:8443", true, "shop.example.com:8443", "https://shop.example.com:8443/get/DeliveryAPI.aspx"},
    };
    for (const auto& c : cases) {
        DeliverySession session;
        EXPECT_EQ(session.SetDealerHost(c.dealer), c.result) << c.dealer;
        EXPECT_EQ(session.GetDealerName(), c.name) << c.dealer;
        EXPECT_EQ(session.GetServiceUrl(), c.url) << c.dealer;
    }
    DeliverySession session;
    ASSERT_TRUE(session.SetDealerHost("velmora"));
    // A text with no dot that is not a known dealer name is refused, and the earlier dealer stays.
    // An empty text returns true and also keeps the earlier dealer.
    EXPECT_FALSE(session.SetDealerHost("nodothere"));
    EXPECT_EQ(session.GetDealerName(), "Velmora");
    EXPECT_TRUE(session.SetDealerHost(""));
    EXPECT_EQ(session.GetDealerName(), "Velmora");
}

TEST(DeliveryDealerTest, SendRefusesWithoutDealerOrRequest)
{
    DeliverySession session;
    // The dealer is checked before the request. With neither set, the result is kDeliveryNoDealer.
    // Once a dealer is set but no request has begun, it is kDeliveryNoRequest.
    EXPECT_EQ(session.SendRequest(), kDeliveryNoDealer);
    ASSERT_TRUE(session.SetDealerHost("velmora"));
    EXPECT_EQ(session.SendRequest(), kDeliveryNoRequest);
}

TEST(DeliveryReplyKindTest, FirstBytesDecide)
{
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
    } cases[] = {
        {"xml", "<?xml version=\"1.0\"?><DeliveryAPI/>", 2},
        {"upper-case xml after blanks", " \t\r\n\v\f<?XML version=\"1.0\"?><x/>", 2},
        {"bom then xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?><x/>", 2},
        {"blanks, bom, xml", "  \xEF\xBB\xBF<?xml version=\"1.0\"?><x/>", 2},
        {"bom then blank", "\xEF\xBB\xBF <?xml version=\"1.0\"?><x/>", 0},
        {"root without declaration", "<DeliveryAPI><msg>id</msg></DeliveryAPI>", 0},
        {"html", "<HTML><body>hello there</body></HTML>", -1},
        {"html after blanks", "\r\n<html><body>hello there</body>", -1},
        {"riff", std::string("RIFF\x10\0\0\0mtd data follows here", 28), 1},
        {"rifx", std::string("RIFX\0\0\x10\0mtd data follows here", 28), 1},
        {"riff in lower case", std::string("riff\x10\0\0\0mtd data follows here", 28), 0},
        {"riff after blanks", std::string("  RIFF\x10\0\0\0mtd data follows here", 30), 0},
        {"riff after a byte-order mark", std::string("\xEF\xBB\xBFRIFF\x10\0\0\0mtd data follows", 28), 0},
        {"20 bytes", "<?xml version=\"1.0\"?", 0},
        {"21 bytes", "<?xml version=\"1.0\"?>", 2},
        {"blanks only", std::string(40, ' '), 0},
        {"json", "{\"error\": \"not what we expect\"}", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyReply(c.bytes.data(), c.bytes.size()), c.kind) << c.name;
    // A null pointer gives 0 even when a nonzero size is passed.
    EXPECT_EQ(ClassifyReply(nullptr, 100), 0);
}

} // namespace

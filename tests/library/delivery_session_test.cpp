// The delivery transport against the fake service over real TLS on loopback.
#include "library/delivery_session.h"

#include "common/sync_event.h"
#include "support/fake_https_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using library::DeliveryServerCodeText;
using library::DeliverySession;
using library::TransactionResult;
using library::kDeliveryCancelled;
using library::kDeliveryCannotConnect;
using library::kDeliveryFileReply;
using library::kDeliveryHtmlReply;
using library::kDeliveryParseFailed;
using library::kDeliveryTimedOut;
using library::kDeliveryUnrecognised;
using library::kDeliveryXmlReply;
using library::kMaxEchoBytes;
using library::kMessageAvailable;
using library::kMessageConfirm;
using library::kMessageFail;
using library::kMessageId;
using library::kMessageSongData;
using library::kMessageTrans;
using library::kSystemErrorBase;

using testing_support::FakeHttpsServer;
using testing_support::FakeReply;
using testing_support::TestCertificateAuthority;

namespace {

// A reply to reqAvailable listing two products. The first product number is lower case and the
// test expects it back in upper case, so the parser must normalise it. The first product's siz of
// 4104 matches RiffFile(4096) plus its 8-byte header. The second product has no siz. The eco value
// is what later requests must send back.
const char kAvailableReply[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<DeliveryAPI>\r\n  <ver>1</ver>\r\n  <msg>available</msg>\r\n  <eco>first-echo</eco>\r\n"
    "  <cid>C9</cid>\r\n  <products>\r\n"
    "    <prd><ppn>ab1234567</ppn><oid>O1</oid><srn>S1</srn><siz>4104</siz></prd>\r\n"
    "    <prd><ppn>CD7654321</ppn><oid>O2</oid><srn>S2</srn></prd>\r\n"
    "  </products>\r\n</DeliveryAPI>\r\n";

// A minimal well-formed reply with no eco element, so it leaves any stored echo as it was.
const char kPlainReply[] = "<?xml version=\"1.0\"?><DeliveryAPI><msg>confirm</msg></DeliveryAPI>";

// Builds a file of 8 + payload bytes: a four-byte tag, then the payload length, then payload bytes
// cycling through 'a' to 'z'. The tag RIFX means the length is written big-endian; RIFF means
// little-endian. For payload 4096 (0x1000) the length bytes are 00 10 00 00 little-endian and 00
// 00 10 00 big-endian, and the whole string is 4104 bytes.
std::string RiffFile(std::uint32_t payload, bool bigEndian)
{
    std::string bytes = bigEndian ? "RIFX" : "RIFF";
    for (int i = 0; i < 4; ++i) {
        // Big-endian starts at shift 24 so the most significant byte comes first; little-endian
        // starts at shift 0.
        int shift = bigEndian ? 24 - 8 * i : 8 * i;
        bytes += static_cast<char>((payload >> shift) & 0xFF);
    }
    for (std::uint32_t i = 0; i < payload; ++i)
        bytes += static_cast<char>('a' + i % 26);
    return bytes;
}

// One certificate authority for the whole suite: making keys takes time.
class DeliverySessionTest : public ::testing::Test {
protected:
    // Runs once before any test. The authority and paths live behind raw static pointers created
    // here and deleted in TearDownTestSuite, so every test shares one key set and one trust file.
    static void SetUpTestSuite()
    {
        // Loopback never goes through a proxy of the machine.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        authority_ = new TestCertificateAuthority();
        // The process id in the folder name keeps concurrent runs of the suite from sharing or
        // deleting each other's files.
        folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("velmora-delivery-" + std::to_string(getpid())));
        std::filesystem::create_directories(*folder_);
        // anchors_ holds whatever WritePemFile returns for the authority's certificate, and each
        // session gets it through SetTrustAnchors. Only certificates issued by authority_ are
        // trusted.
        anchors_ = new std::string(testing_support::WritePemFile(*folder_, "ca.pem", authority_->CertificatePem()));
    }
    static void TearDownTestSuite()
    {
        // Removes the folder before freeing the pointers, since remove_all still reads folder_.
        std::filesystem::remove_all(*folder_);
        delete anchors_;
        delete folder_;
        delete authority_;
    }

    // The defaults issue a certificate for both the loopback address and localhost. The validity
    // offsets -3600 and 86400 straddle zero, so the certificate is current.
    // CertificateFailuresSendNothing passes other names and two negative offsets to get a
    // wrong-host or expired certificate instead.
    std::unique_ptr<FakeHttpsServer> StartServer(const std::string& names = "IP:127.0.0.1,DNS:localhost",
                                                 long notBefore = -3600, long notAfter = 86400)
    {
        return std::make_unique<FakeHttpsServer>(authority_->Issue(names, notBefore, notAfter));
    }

    // Returns a session ready for a request to the given server. The rev 2.5.1 shows up in the
    // User-Agent checked by XmlReplyInOneBytePiecesIsParsed. The 5-second timeouts are replaced by
    // tests that need a stall to end sooner or later.
    std::unique_ptr<DeliverySession> MakeSession(const FakeHttpsServer& server)
    {
        auto session = std::make_unique<DeliverySession>();
        session->SetRev("2.5.1");
        session->SetTrustAnchors(*anchors_);
        session->SetTimeouts(std::chrono::seconds(5), std::chrono::seconds(5));
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function that returns a
        // value.
        EXPECT_TRUE(session->SetDealerHost(server.HostAndPort()));
        return session;
    }

    std::string TempFile(const std::string& name) const { return (*folder_ / name).string(); }

    static TestCertificateAuthority* authority_;
    static std::filesystem::path* folder_;
    static std::string* anchors_;
};

TestCertificateAuthority* DeliverySessionTest::authority_ = nullptr;
std::filesystem::path* DeliverySessionTest::folder_ = nullptr;
std::string* DeliverySessionTest::anchors_ = nullptr;

// Builds a scripted reply with an explicit status line. Headers are full header lines and default
// to none.
FakeReply Reply(int status, std::string reason, std::string body, std::vector<std::string> headers = {})
{
    FakeReply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    return reply;
}

// Reads the whole file as bytes. If the file cannot be opened the stream is bad and the result is
// an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DeliverySessionTest, XmlReplyInOneBytePiecesIsParsed)
{
    auto server = StartServer();
    FakeReply reply;
    reply.body = kAvailableReply;
    // Per the test's name, the server sends the body split into one-byte pieces. The parse must
    // then succeed across many reads.
    reply.pieces = {1};
    server->Script(reply);
    auto session = MakeSession(*server);
    ASSERT_TRUE(session->reqAvailable("C9"));
    std::string replyText;
    // The reply text handed back must be the exact body, byte for byte, with nothing lost between
    // pieces.
    ASSERT_EQ(session->SendRequest({}, &replyText), kDeliveryXmlReply) << session->GetErrorText();
    EXPECT_EQ(replyText, kAvailableReply);
    TransactionResult* result = session->GetParser()->FindLastResult(kMessageAvailable);
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->Products(), nullptr);
    ASSERT_EQ(result->Products()->size(), 2u);
    EXPECT_EQ((*result->Products())[0].productNumber, "AB1234567");
    EXPECT_EQ((*result->Products())[0].size, 4104);

    auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/get/DeliveryAPI.aspx");
    EXPECT_EQ(request.msg, "reqAvailable");
    // What the server received must equal the body the session says it built, so GetRequestBody
    // reflects the request that went out.
    EXPECT_EQ(request.body, session->GetRequestBody());
    EXPECT_FALSE(request.HasHeader("Content-Type"));
    EXPECT_FALSE(request.HasHeader("Expect"));
    EXPECT_EQ(request.Header("Accept"), "text/html,application/xhtml+xml,application/xml,*/*");
    // The expected User-Agent is built from the running kernel's release and machine names, so the
    // check holds on any Linux host.
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(request.Header("User-Agent"),
              std::string("VelmoraPlayer/2.5.1 (Linux ") + names.release + "; " + names.machine + ")");
}

TEST_F(DeliverySessionTest, EchoGoesBackUntilAnotherReplaces)
{
    auto server = StartServer();
    FakeReply first;
    first.body = kAvailableReply;
    server->Script(first);
    FakeReply second;
    second.body = kPlainReply;
    server->Script(second);
    // Two plain replies follow the first. The third request then shows the echo is kept, not just
    // carried over once.
    server->Script(second);
    auto session = MakeSession(*server);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(session->reqAvailable("C9"));
        ASSERT_EQ(session->SendRequest(), kDeliveryXmlReply) << session->GetErrorText();
    }
    auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Before any reply has supplied an echo, the request carries no eco element.
    EXPECT_EQ(requests[0].body.find("<eco>"), std::string::npos);
    // The echo is placed after the msg element and followed by dlr, which holds the host and port
    // the session was set to, then the customer id.
    const std::string withEcho = "  <msg>reqAvailable</msg>\r\n<eco>first-echo</eco><dlr>" + server->HostAndPort() +
                                 "</dlr>\r\n<cid>C9</cid>\r\n</DeliveryAPI>";
    EXPECT_NE(requests[1].body.find(withEcho), std::string::npos) << requests[1].body;
    EXPECT_NE(requests[2].body.find(withEcho), std::string::npos) << requests[2].body;
}

// Each case sends a 4104-byte RIFF or RIFX file followed by extra text. Only the bytes covered by
// the declared length may reach the descriptor, whether the body arrives whole, in 7-byte pieces
// or one byte at a time.
TEST_F(DeliverySessionTest, FileReplyIsWrittenUpToItsDeclaredSize)
{
    struct Case {
        const char* name;
        bool bigEndian;
        std::size_t piece;
    } cases[] = {{"RIFX in pieces of 7", true, 7}, {"RIFF whole", false, 0}, {"RIFF in single bytes", false, 1}};
    for (const auto& c : cases) {
        auto server = StartServer();
        std::string file = RiffFile(4096, c.bigEndian);
        FakeReply reply;
        reply.body = file + "trailing bytes that are not part of the file";
        if (c.piece)
            reply.pieces = {c.piece};
        server->Script(reply);
        auto session = MakeSession(*server);
        ASSERT_TRUE(session->reqDeliver("C9", "AB1234567", "O1", "S1"));
        std::string path = TempFile("delivered.mtd");
        // O_TRUNC empties the file left by the previous case, so each case checks only its own
        // write.
        int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(session->SendRequest({}, nullptr, fd), kDeliveryFileReply) << c.name << session->GetErrorText();
        close(fd);
        // 8 header bytes plus the 4096 declared, with the trailing text dropped.
        EXPECT_EQ(ReadFile(path).size(), 4104u) << c.name;
        EXPECT_EQ(ReadFile(path), file) << c.name;
    }
}

TEST_F(DeliverySessionTest, ShortFilesAreTransportErrors)
{
    struct Case {
        const char* name;
        std::size_t closeAfter;
        std::size_t bodyBytes;
    } cases[] = {{"reply shorter than the declared size", static_cast<std::size_t>(-1), 1000},
                 {"connection closed early", 2000, 4104}};
    for (const auto& c : cases) {
        auto server = StartServer();
        FakeReply reply;
        reply.body = RiffFile(4096, false).substr(0, c.bodyBytes);
        reply.closeAfter = c.closeAfter;
        server->Script(reply);
        auto session = MakeSession(*server);
        ASSERT_TRUE(session->reqDeliver("C9", "P", "O", "S"));
        // With fd -1 and a short body, the result must still be a positive error, not
        // kDeliveryFileReply.
        std::int32_t result = session->SendRequest({}, nullptr, -1);
        EXPECT_NE(result, kDeliveryFileReply) << c.name;
        EXPECT_GT(result, 0) << c.name;
        EXPECT_NE(session->GetErrorText().find("reading data from server"), std::string::npos)
            << c.name << ": " << session->GetErrorText();
    }
}

TEST_F(DeliverySessionTest, HugeDeclaredFileSizeIsRefused)
{
    auto server = StartServer();
    FakeReply reply;
    // A RIFF tag whose size bytes declare far more than the 100 bytes sent. The session must
    // answer kDeliveryUnrecognised rather than try to receive that much.
    reply.body = std::string("RIFF\xF0\xFF\xFF\xFF", 8) + std::string(100, 'x');
    server->Script(reply);
    auto session = MakeSession(*server);
    ASSERT_TRUE(session->reqDeliver("C9", "P", "O", "S"));
    EXPECT_EQ(session->SendRequest(), kDeliveryUnrecognised);
}

TEST_F(DeliverySessionTest, ReplyKindsAndFailures)
{
    struct Case {
        const char* name;
        FakeReply reply;
        std::int32_t result;
        // An HTTP status is returned as the result itself, as in 404 or 503. Reply kinds use the
        // kDelivery constants.
        const char* errorText;   // a part of the error text, or null
    } cases[] = {
        {"html page", Reply(200, "OK", "<html><body>Maintenance</body></html>"), kDeliveryHtmlReply, nullptr},
        {"short reply", Reply(200, "OK", "<?xml version=\"1"), kDeliveryUnrecognised, nullptr},
        {"empty reply", Reply(200, "OK", ""), kDeliveryUnrecognised, nullptr},
        {"no declaration", Reply(200, "OK", "<DeliveryAPI><msg>id</msg></DeliveryAPI>"), kDeliveryUnrecognised, nullptr},
        {"parse error", Reply(200, "OK", "<?xml version=\"1.0\"?><DeliveryAPI><msg>id</DeliveryAPI>"),
         kDeliveryParseFailed, "Parser failed error "},
        {"not found", Reply(404, "Not Found", "<html>nothing</html>"), 404, "Error sending request to server: 404 Not Found"},
        {"server error", Reply(503, "Service Unavailable", ""), 503, "Error sending request to server: 503 Service Unavailable"},
        {"error without reason", Reply(500, "", ""), 500, "Communications Error"},
        {"redirect", Reply(302, "Found", "", {"Location: https://127.0.0.1:1/elsewhere"}), kDeliveryUnrecognised, nullptr},
    };
    for (auto& c : cases) {
        auto server = StartServer();
        server->Script(c.reply);
        auto session = MakeSession(*server);
        ASSERT_TRUE(session->reqAvailable("C9"));
        std::string replyText;
        EXPECT_EQ(session->SendRequest({}, &replyText), c.result) << c.name << ": " << session->GetErrorText();
        if (c.errorText) {
            EXPECT_NE(session->GetErrorText().find(c.errorText), std::string::npos)
                << c.name << ": " << session->GetErrorText();
        }
        // Exactly one request per case: no retry after an error status or an unusable body.
        EXPECT_EQ(server->Requests().size(), 1u) << c.name;
        if (c.result == kDeliveryHtmlReply) {
            EXPECT_EQ(replyText, c.reply.body);
        }
        // None of these replies may leave a parsed result behind, including the parse-error case.
        EXPECT_EQ(session->GetParser()->CountResults(), 0u) << c.name;
    }
}

TEST_F(DeliverySessionTest, HostileReplies)
{
    // Nested entities that would expand &b; eight times into &a;. The parser must refuse the
    // document rather than expand it.
    std::string doctype = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><DeliveryAPI><reason>&b;</reason></DeliveryAPI>";
    // 50u << 20 is 52,428,800 spaces, and bigElement holds 1,048,576 characters. Both must be
    // rejected as parse failures.
    std::string huge = "<?xml version=\"1.0\"?><DeliveryAPI><x>" + std::string(50u << 20, ' ') + "</x></DeliveryAPI>";
    std::string bigElement = "<?xml version=\"1.0\"?><DeliveryAPI><reason>" + std::string(1u << 20, 'r') +
                             "</reason></DeliveryAPI>";
    // \xC3 followed by '(' is not a valid UTF-8 sequence, and \xFF never is.
    std::string badUtf8 = "<?xml version=\"1.0\"?><DeliveryAPI><reason>\xC3\x28\xFF</reason></DeliveryAPI>";
    for (const std::string* body : {&doctype, &huge, &bigElement, &badUtf8}) {
        auto server = StartServer();
        FakeReply reply;
        reply.body = *body;
        server->Script(reply);
        auto session = MakeSession(*server);
        ASSERT_TRUE(session->reqAvailable("C9"));
        EXPECT_EQ(session->SendRequest(), kDeliveryParseFailed) << body->substr(0, 60);
        // rfind with position 0 checks only for the prefix at the start. The next check caps the
        // text at 257 characters, so hostile content can't bloat the error.
        EXPECT_EQ(session->GetErrorText().rfind("Parser failed error ", 0), 0u);
        EXPECT_LE(session->GetErrorText().size(), 257u);
        EXPECT_EQ(session->GetParser()->CountResults(), 0u);
    }
}

TEST_F(DeliverySessionTest, EchoHoldingMarkupIsEscapedWhenSentBack)
{
    auto server = StartServer();
    FakeReply first;
    // After parsing, the echo is the text </eco><pwd>x. Sent back unescaped, it would close the
    // eco element and open a pwd element in the request.
    first.body = "<?xml version=\"1.0\"?><DeliveryAPI><eco>&lt;/eco&gt;&lt;pwd&gt;x</eco></DeliveryAPI>";
    server->Script(first);
    FakeReply second;
    second.body = kPlainReply;
    server->Script(second);
    auto session = MakeSession(*server);
    ASSERT_TRUE(session->reqAvailable("C9"));
    ASSERT_EQ(session->SendRequest(), kDeliveryXmlReply);
    ASSERT_TRUE(session->reqAvailable("C9"));
    ASSERT_EQ(session->SendRequest(), kDeliveryXmlReply);
    // The second request must escape the echo again, exactly as it arrived.
    EXPECT_NE(server->Requests()[1].body.find("<eco>&lt;/eco&gt;&lt;pwd&gt;x</eco>"), std::string::npos);
}

TEST_F(DeliverySessionTest, CancelEndsTheExchange)
{
    auto server = StartServer();
    common::SyncEvent cancel;
    FakeReply stalled;
    stalled.stall = true;
    // The server never replies, and it sets the event only once the request has arrived. The
    // cancel is therefore seen during the wait for a reply, not before connecting.
    stalled.onRequest = [&cancel] { cancel.Set(); };
    server->Script(stalled);
    auto session = MakeSession(*server);
    // Thirty-second timeouts mean only the cancel can end the exchange within the test.
    session->SetTimeouts(std::chrono::seconds(30), std::chrono::seconds(30));
    ASSERT_TRUE(session->reqAvailable("C9"));
    EXPECT_EQ(session->SendRequest({}, nullptr, -1, &cancel), kDeliveryCancelled);

    // A cancel already set ends the exchange whatever happens.
    FakeReply reply;
    // The event is still set from the first exchange. So even with a ready reply, the call must
    // come back cancelled, which shows the flag is checked before or during the exchange.
    reply.body = kPlainReply;
    server->Script(reply);
    EXPECT_EQ(session->SendRequest({}, nullptr, -1, &cancel), kDeliveryCancelled);
}

TEST_F(DeliverySessionTest, StalledReplyTimesOut)
{
    FakeReply beforeReply;
    beforeReply.stall = true;
    // The second case stalls after 100 bytes of the file. The first stalls before any reply.
    FakeReply insideFile = Reply(200, "OK", RiffFile(4096, false));
    insideFile.stallAfter = 100;
    for (const FakeReply& stalled : {beforeReply, insideFile}) {
        auto server = StartServer();
        server->Script(stalled);
        auto session = MakeSession(*server);
        // One-second timeouts keep each case short. Both a stall before the reply and a stall
        // inside the file must map to kDeliveryTimedOut.
        session->SetTimeouts(std::chrono::seconds(1), std::chrono::seconds(1));
        ASSERT_TRUE(session->reqDeliver("C9", "P", "O", "S"));
        EXPECT_EQ(session->SendRequest(), kDeliveryTimedOut);
        EXPECT_NE(session->GetErrorText().find("timed out"), std::string::npos) << session->GetErrorText();
    }
}

TEST_F(DeliverySessionTest, ProxiesComeFromTheEnvironment)
{
    // A port taken from a server that has already been destroyed, so nothing should be listening
    // on it.
    int deadPort = 0;
    {
        auto server = StartServer();
        deadPort = server->Port();
    }
    auto server = StartServer();
    server->Script(Reply(200, "OK", kPlainReply));
    auto session = MakeSession(*server);
    ASSERT_TRUE(session->reqAvailable("C9"));
    // NO_PROXY is saved so its value can be put back. Otherwise later tests would run with a
    // changed environment.
    const bool hadUpperNoProxy = getenv("NO_PROXY") != nullptr;
    std::string savedUpperNoProxy = hadUpperNoProxy ? getenv("NO_PROXY") : "";
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    // With both no_proxy spellings cleared, the session must route through this dead proxy. That
    // shows it reads the environment at request time.
    setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(deadPort)).c_str(), 1);
    std::int32_t throughDeadProxy = session->SendRequest();
    unsetenv("https_proxy");
    // The environment is restored before any expectation is checked.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    if (hadUpperNoProxy)
        setenv("NO_PROXY", savedUpperNoProxy.c_str(), 1);
    EXPECT_EQ(throughDeadProxy, kDeliveryCannotConnect);
    // Nothing reached the real server through the dead proxy.
    EXPECT_TRUE(server->Requests().empty());
    // The request built once is sent again and now goes straight to the server, since loopback is
    // excluded from proxying again.
    EXPECT_EQ(session->SendRequest(), kDeliveryXmlReply);
}

TEST_F(DeliverySessionTest, StalledHandshakeTimesOut)
{
    // Per the test's name, the true argument makes the server stall the TLS handshake. The timeout
    // error text must then mention connecting, not reading.
    FakeHttpsServer server(authority_->Issue("IP:127.0.0.1"), true);
    auto session = MakeSession(server);
    session->SetTimeouts(std::chrono::seconds(1), std::chrono::seconds(1));
    ASSERT_TRUE(session->reqAvailable("C9"));
    EXPECT_EQ(session->SendRequest(), kDeliveryTimedOut);
    EXPECT_NE(session->GetErrorText().find("trying to connect"), std::string::npos) << session->GetErrorText();
}

TEST_F(DeliverySessionTest, NoServerCannotConnect)
{
    int port = 0;
    {
        auto server = StartServer();
        port = server->Port();
    }
    // Built without MakeSession, so it uses the default rev and timeouts. The port belonged to a
    // server that has shut down, so the connection is refused.
    DeliverySession session;
    session.SetTrustAnchors(*anchors_);
    ASSERT_TRUE(session.SetDealerHost("127.0.0.1:" + std::to_string(port)));
    ASSERT_TRUE(session.reqAvailable("C9"));
    EXPECT_EQ(session.SendRequest(), kDeliveryCannotConnect);
    EXPECT_NE(session.GetErrorText().find("Error 12029 trying to connect to server."), std::string::npos)
        << session.GetErrorText();
}

TEST_F(DeliverySessionTest, CertificateFailuresSendNothing)
{
    // Each case must fail during the TLS handshake with its own code. Its error text must mention
    // the certificate, and the server must record no request, so reqID's password never leaves the
    // client.
    TestCertificateAuthority stranger("Somebody Else's CA");
    struct Case {
        const char* name;
        testing_support::TestCertificate certificate;
        std::int32_t result;
    } cases[] = {
        {"unknown authority", stranger.Issue("IP:127.0.0.1"), 12045},
        {"wrong host", authority_->Issue("DNS:wrong.example"), 12038},
        {"expired", authority_->Issue("IP:127.0.0.1", -2 * 86400, -86400), 12037},
    };
    for (const auto& c : cases) {
        FakeHttpsServer server(c.certificate);
        auto session = MakeSession(server);
        ASSERT_TRUE(session->reqID("ann", "secret"));
        EXPECT_EQ(session->SendRequest(), c.result) << c.name << ": " << session->GetErrorText();
        EXPECT_NE(session->GetErrorText().find("certificate"), std::string::npos) << session->GetErrorText();
        EXPECT_TRUE(server.Requests().empty()) << c.name;
    }
}

// One server and one session serve all six message kinds in turn. This also shows a session can be
// reused after each exchange.
TEST_F(DeliverySessionTest, EveryRequestRoundTrips)
{
    auto server = StartServer();
    auto session = MakeSession(*server);
    const std::vector<std::string> numbers = {"AB1234567", "AB1234567A"};
    const std::string product = "AB1234567";
    struct Case {
        const char* msg;
        std::function<bool()> build;
        std::string reply;
        std::int32_t type;
    } cases[] = {
        {"reqID", [&] { return session->reqID("ann", "secret"); },
         "<msg>id</msg><cid>C9</cid><pwd>from-server</pwd>", kMessageId},
        {"reqAvailable", [&] { return session->reqAvailable("C9", "2024-01-01T00:00:00"); },
         "<msg>available</msg><TSN>2024-02-02T00:00:00</TSN>", kMessageAvailable},
        {"reqSongData", [&] { return session->reqSongData("C9", numbers, 0, 50); },
         "<msg>songData</msg><songs><song><ppn>AB1234567</ppn><NAM>T</NAM></song></songs>", kMessageSongData},
        {"reqTrans", [&] { return session->reqTrans(numbers, 0, -1); },
         "<msg>trans</msg><transpositions><transprd><ppn>AB1234567A</ppn><ud>2</ud></transprd></transpositions>",
         kMessageTrans},
        {"reqConfirm", [&] { return session->reqConfirm("C9", &product, nullptr, 1, -3, 1, 0, nullptr, "Deliver", 0); },
         "<msg>confirm</msg>", kMessageConfirm},
        {"reqDeliver", [&] { return session->reqDeliver("C9", product, "O1", "S1"); },
         "<msg>fail</msg><code>6</code><reason>gone</reason>", kMessageFail},
    };
    for (const auto& c : cases) {
        // Each reply is scripted just before its request is built and sent, so the server answers
        // the requests in order.
        server->Script(Reply(200, "OK", std::string("<?xml version=\"1.0\"?>\r\n<DeliveryAPI>") + c.reply + "</DeliveryAPI>"));
        ASSERT_TRUE(c.build()) << c.msg;
        ASSERT_EQ(session->SendRequest(), kDeliveryXmlReply) << c.msg << ": " << session->GetErrorText();
        EXPECT_EQ(server->Requests().back().msg, c.msg);
        EXPECT_EQ(server->Requests().back().body, session->GetRequestBody()) << c.msg;
        // The parser keeps results from earlier exchanges, so each lookup is by message type.
        TransactionResult* result = session->GetParser()->FindLastResult(c.type);
        ASSERT_NE(result, nullptr) << c.msg;
    }
    // The reqDeliver case got a fail reply with code 6 and reason gone, which maps to the text
    // product not found.
    EXPECT_EQ(DeliveryServerCodeText(session->GetParser()->FindLastResult(kMessageFail)->code, "gone"),
              "product not found");
}

TEST_F(DeliverySessionTest, AnOverlongEchoIsNotSentBack)
{
    auto server = StartServer();
    server->Script(Reply(200, "OK", "<?xml version=\"1.0\"?><DeliveryAPI><eco>short</eco></DeliveryAPI>"));
    // One byte over kMaxEchoBytes. This echo is not stored, and the earlier short echo stays in
    // use.
    server->Script(Reply(200, "OK", "<?xml version=\"1.0\"?><DeliveryAPI><eco>" + std::string(kMaxEchoBytes + 1, 'e') +
                                        "</eco></DeliveryAPI>"));
    server->Script(Reply(200, "OK", kPlainReply));
    auto session = MakeSession(*server);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(session->reqAvailable("C9"));
        ASSERT_EQ(session->SendRequest(), kDeliveryXmlReply);
    }
    // The third request still carries the echo from the first reply.
    EXPECT_NE(server->Requests()[2].body.find("<eco>short</eco>"), std::string::npos);
}

TEST_F(DeliverySessionTest, AFailedWriteIsASystemError)
{
    auto server = StartServer();
    server->Script(Reply(200, "OK", RiffFile(100, false)));
    auto session = MakeSession(*server);
    ASSERT_TRUE(session->reqDeliver("C9", "P", "O", "S"));
    // A read-only descriptor makes the write of the file fail with EBADF. The result is
    // kSystemErrorBase plus errno, and the error text quotes the strerror text.
    int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    EXPECT_EQ(session->SendRequest({}, nullptr, readOnly), kSystemErrorBase + EBADF);
    close(readOnly);
    EXPECT_EQ(session->GetErrorText(), "Error " + std::to_string(kSystemErrorBase + EBADF) +
                                           " trying write file. (Bad file descriptor)");
}

TEST_F(DeliverySessionTest, OnlyHttpsAddresses)
{
    auto server = StartServer();
    auto session = MakeSession(*server);
    ASSERT_TRUE(session->reqAvailable("C9"));
    // A plain http address is refused before any connection is made. The server's connection count
    // stays at zero.
    EXPECT_EQ(session->SendRequest("http://" + server->HostAndPort() + "/get/DeliveryAPI.aspx"), 12006);
    EXPECT_EQ(server->Connections(), 0);
}

} // namespace

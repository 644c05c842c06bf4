// `mtdtool store list` against the fake delivery service: the whole session
// (sign-in, new-music check, lists) as JSON, and the exit codes of a refused
// sign-in, an unreachable service and wrong command lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/delivery_replies.h"
#include "support/fake_https_fixture.h"
#include "support/fake_https_server.h"
#include "support/run_mtdtool.h"
#include "support/temp_environment.h"
#include "tools/mtdtool/store.h"

using testing_support::FakeHttpsServer;
using testing_support::FakeReply;
using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;
using testing_support::Reply;
using testing_support::Body;

namespace {

class MtdtoolStoreListTest : public testing_support::FakeHttpsServiceTest {
 protected:
  void SetUp() override {
    FakeHttpsServiceTest::SetUp();
    // The password file ends with a newline, and the request below must carry the password without
    // it.
    passwordFile_ = testing_support::WritePemFile(environment_.Root(), "password", "Tr0ub4dor&3\n").string();
  }

  std::vector<std::string> Words(const std::string& dealer) const {
    // In this list, "--ca" and its file sit at positions 8 and 9.
    return {"store", "list", "--dealer", dealer, "--user", "user@example.com", "--password-file", passwordFile_,
            "--ca", caFile_, "--timeout", "5"};
  }

  std::string passwordFile_;
};

TEST_F(MtdtoolStoreListTest, ASessionPrintsTheAccountsSongsAndPrintEntries) {
  const std::string available =
      Reply("<msg>available</msg><TSN>T1</TSN><products><prd><ppn>AB1234567</ppn></prd></products>");
  // Scripted replies are handed out in request order: id, the new-music check, the list, song data
  // and transpositions.
  server_->Script(Body(Reply("<msg>id</msg><cid>C42</cid>")));
  server_->Script(Body(available));  // the new-music check
  server_->Script(Body(available));  // the list
  server_->Script(Body(Reply("<msg>songData</msg><songs><song><ppn>AB1234567</ppn><NAM>Caf\xC3\xA9 Song</NAM>"
                             "<ART>The Band</ART><ton>C Major</ton><ppt>vl</ppt></song></songs>")));
  server_->Script(Body(Reply("<msg>trans</msg><transpositions>"
                             "<tran/><ppn>AB1234567</ppn><ton>C Major</ton><ud>0</ud>"
                             "<tran/><ppn>AB1234567A</ppn><too>D Major</too><ud>2</ud></transpositions>")));

  MtdtoolOutcome outcome = RunMtdtool(Words(server_->HostAndPort()));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string& out = outcome.out;
  // The sign-in block carries the result -6 and the cid from the id reply.
  EXPECT_NE(out.find("\"signin\": {\n    \"result\": -6,\n    \"cid\": \"C42\"\n  }"), std::string::npos) << out;
  EXPECT_NE(out.find("\"ppn\": \"AB1234567\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"title\": \"Caf\xC3\xA9 Song\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"by\": \"The Band\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"key\": \"C Major\""), std::string::npos) << out;
  // The transposed PPN takes its key from <too>, "D Major", and is reported as not marked.
  EXPECT_NE(out.find("\"ppn\": \"AB1234567A\",\n          \"key\": \"D Major\",\n          \"marked\": false"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"state\": 2"), std::string::npos) << out;
  // The print list begins with the account's one piece.
  EXPECT_NE(out.find("\"print\": [\n    {\n      \"ppn\": \"AB1234567\""), std::string::npos) << out;
  // The password went to the service once and nowhere else.
  EXPECT_EQ(out.find("Tr0ub4dor"), std::string::npos);
  EXPECT_EQ(outcome.err.find("Tr0ub4dor"), std::string::npos);

  auto requests = server_->Requests();
  // Exactly five requests, in the scripted order, show that nothing was asked twice or left out.
  ASSERT_EQ(requests.size(), 5u);
  const char* expected[] = {"reqID", "reqAvailable", "reqAvailable", "reqSongData", "reqTrans"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(requests[i].msg, expected[i]);
  // The "&" is sent escaped as "&amp;", and the file's newline is not part of <pwd>.
  EXPECT_NE(requests[0].body.find("<pwd>Tr0ub4dor&amp;3</pwd>"), std::string::npos);
}

TEST_F(MtdtoolStoreListTest, ARefusedSignInEndsWithOne) {
  server_->Script(Body(Reply("<msg>fail</msg><code>3</code><reason>no</reason>")));
  MtdtoolOutcome outcome = RunMtdtool(Words(server_->HostAndPort()));
  // A refused sign-in ends with status 1 but still prints the JSON, with an empty song list.
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("Login failed. Invalid login name / password combination"), std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.out.find("\"result\": -6"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("\"songs\": []"), std::string::npos) << outcome.out;
  // After the refusal no further request is made.
  EXPECT_EQ(server_->Requests().size(), 1u);
}

TEST_F(MtdtoolStoreListTest, AnUnreachableServiceEndsWithTwo) {
  const std::string dealer = server_->HostAndPort();
  // Resetting the server closes its port, so the saved address reaches nothing.
  server_.reset();
  MtdtoolOutcome outcome = RunMtdtool(Words(dealer));
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("Unable to connect to sync server"), std::string::npos) << outcome.err;

  // A dealer with no dot is neither resolved as a host nor sent anywhere.
  MtdtoolOutcome nowhere = RunMtdtool(Words("nodots"));
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("\"nodots\" is neither a dealer nor the name of a delivery service."), std::string::npos)
      << nowhere.err;
}

TEST_F(MtdtoolStoreListTest, AServiceOfAnotherAuthorityIsRefused) {
  // Without --ca the test authority is not trusted: nothing is sent.
  std::vector<std::string> words = Words(server_->HostAndPort());
  // This removes "--ca" and its file, so the service's certificate has no trusted authority.
  words.erase(words.begin() + 8, words.begin() + 10);
  MtdtoolOutcome outcome = RunMtdtool(words);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(MtdtoolStoreListTest, WrongCommandLinesEndWithTwoAndSendNothing) {
  const std::string dealer = server_->HostAndPort();
  // The cases cover no subcommand, an unknown one, a missing --dealer, timeouts of "0" and "5s",
  // options that list does not take, --password-file with no value, a missing password file and a
  // folder given as the password file.
  const std::vector<std::vector<std::string>> cases = {
      {"store"},
      {"store", "shop", "--dealer", dealer},
      {"store", "list", "--user", "u", "--password-file", passwordFile_},
      {"store", "list", "--dealer", dealer, "--user", "u", "--password-file", passwordFile_, "--timeout", "0"},
      {"store", "list", "--dealer", dealer, "--user", "u", "--password-file", passwordFile_, "--timeout", "5s"},
      {"store", "list", "--dealer", dealer, "--user", "u", "--password-file", passwordFile_, "--folder", "x"},
      {"store", "list", "--dealer", dealer, "--user", "u", "--password-file", passwordFile_, "--password", "pw"},
      {"store", "list", "--dealer", dealer, "--user", "u", "--password-file"},
      {"store", "sync", "--dealer", dealer, "--user", "u", "--password-file", passwordFile_},
      {"store", "print", "--dealer", dealer, "--user", "u", "--password-file", passwordFile_, "--out", "a.pdf"},
      {"store", "list", "--dealer", dealer, "--user", "u", "--password-file",
       (environment_.Root() / "missing").string()},
      {"store", "list", "--dealer", dealer, "--user", "u", "--password-file", environment_.Root().string()},
  };
  for (const auto& words : cases) {
    MtdtoolOutcome outcome = RunMtdtool(words);
    // Each must end with 2, name its error on stderr and print nothing on stdout.
    EXPECT_EQ(outcome.status, 2) << words.size() << " words: " << outcome.err;
    EXPECT_FALSE(outcome.err.empty());
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
  }
  // No wrong command line may reach the service.
  EXPECT_TRUE(server_->Requests().empty());
}

}  // namespace

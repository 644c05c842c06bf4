// `mtdtool store sync` and `mtdtool store print` against the fake delivery
// service: whole sessions into a save folder and a PDF file, with the JSON,
// the library list, the last-check time and the exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/delivery_replies.h"
#include "support/fake_https_fixture.h"
#include "support/fake_https_server.h"
#include "support/pdf_tools.h"
#include "support/run_mtdtool.h"
#include "support/temp_environment.h"
#include "store_account_fixture.h"
#include "store_account_replies.h"
#include "tools/writer/container_writer.h"

using testing_support::FakeHttpsServer;
using testing_support::FakeReply;
using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;
using testing_support::Reply;
using testing_support::Body;
using store_test::Has;
using store_test::Read;

namespace fs = std::filesystem;

namespace {

// Wraps the two-page piece from store_test::PieceBytes as the body of one scripted reply, so a
// delivery request gets a readable score named by its title.
FakeReply Piece(const std::string& productNumber, const std::string& title) {
  return Body(store_test::PieceBytes(productNumber, title));
}

class MtdtoolStoreSyncTest : public store_test::StoreAccountTest {
 protected:
  // Sign-in, the new-music check and the lists of two songs, the first
  // with a second transposition.
  void ScriptSession() {
    // Every test scripts these five replies before any piece reply, so their order must match the
    // requests a session makes before its first delivery.
    server_->Script(Body(store_test::IdReply()));
    server_->Script(Body(store_test::AvailableReply()));
    server_->Script(Body(store_test::AvailableReply()));
    server_->Script(Body(store_test::SongDataReply()));
    server_->Script(Body(store_test::TransReply()));
  }
};

TEST_F(MtdtoolStoreSyncTest, ASyncStoresEveryMarkedPieceAndKeepsTheLibraryList) {
  ScriptSession();
  // With --all the second transposition comes too; product order.
  server_->Script(Piece("AB1234567", "Blue Moon"));
  // Each stored piece is followed by a confirm reply, which is why three reqConfirm requests are
  // counted below.
  server_->Script(Body(Reply("<msg>confirm</msg>")));
  server_->Script(Piece("AB1234567A", "Blue Moon D"));
  server_->Script(Body(Reply("<msg>confirm</msg>")));
  server_->Script(Piece("CD7654321", "Red Sky"));
  server_->Script(Body(Reply("<msg>confirm</msg>")));

  // --all adds AB1234567A, the D Major transposition from TransReply, to the two songs in the
  // available list.
  const MtdtoolOutcome outcome = RunMtdtool(Words("sync", {"--folder", folder_.string(), "--all"}));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::is_regular_file(folder_ / "BlueMoon.mtd"));
  EXPECT_TRUE(fs::is_regular_file(folder_ / "BlueMoonD.mtd"));
  EXPECT_TRUE(fs::is_regular_file(folder_ / "RedSky.mtd"));
  const std::string& out = outcome.out;
  // The JSON names each stored file by its full path in the save folder, and the file name is the
  // title without spaces, as with Blue Moon D becoming BlueMoonD.mtd.
  EXPECT_TRUE(Has(out, "\"file\": \"" + (folder_ / "RedSky.mtd").string() + "\"")) << out;
  EXPECT_TRUE(Has(out, "\"stateText\": \"Synced\"")) << out;
  // T1 is the TSN value of AvailableReply.
  EXPECT_TRUE(Has(out, "\"tsf\": \"T1\"")) << out;
  const fs::path list = ListPath();
  EXPECT_TRUE(Has(out, "\"library\": \"" + list.string() + "\"")) << out;
  // The list kept in the data home holds the transposition by both its file path and its product
  // number.
  const std::string listed = Read(list);
  EXPECT_TRUE(Has(listed, (folder_ / "BlueMoonD.mtd").string())) << listed;
  EXPECT_TRUE(Has(listed, "AB1234567A")) << listed;
  ASSERT_EQ(Requests("reqConfirm").size(), 3u);
  // Deliveries go in product order, so index 1 is the request for the transposition, which sorts
  // between the two songs.
  EXPECT_TRUE(Has(Requests("reqDeliver")[1].body, "<ppn>AB1234567A</ppn>"));

  // A second run finds everything synced and has nothing to do.
  ScriptSession();
  const MtdtoolOutcome again = RunMtdtool(Words("sync", {"--folder", folder_.string()}));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(Has(again.err, "Nothing to do!")) << again.err;
  EXPECT_TRUE(Has(again.out, "\"file\": \"" + (folder_ / "BlueMoon.mtd").string() + "\"")) << again.out;
  EXPECT_EQ(Requests("reqDeliver").size(), 3u);
}

TEST_F(MtdtoolStoreSyncTest, RefusalsAreAnsweredFromTheCommandLine) {
  ScriptSession();
  // Without --all only the two songs are asked for, so this refusal answers the Blue Moon delivery
  // and the next two replies store Red Sky.
  server_->Script(Body(Reply("<msg>fail</msg><code>5</code><reason>not for you</reason>")));
  server_->Script(Piece("CD7654321", "Red Sky"));
  server_->Script(Body(Reply("<msg>confirm</msg>")));

  const MtdtoolOutcome outcome = RunMtdtool(Words("sync", {"--folder", folder_.string(), "--answer", "retry"}));
  // Exit status 1 means a piece was not stored although the session itself went through.
  EXPECT_EQ(outcome.status, 1) << "a piece was not stored; " << outcome.err;
  EXPECT_TRUE(Has(outcome.err, "Code:5 not for you")) << outcome.err;
  EXPECT_TRUE(Has(outcome.out, "\"stateText\": \"not for you\"")) << outcome.out;
  // The refused piece is reported with the service's reason as its state and no file.
  EXPECT_TRUE(Has(outcome.out, "\"file\": null")) << outcome.out;
  EXPECT_TRUE(fs::is_regular_file(folder_ / "RedSky.mtd"));
}

TEST_F(MtdtoolStoreSyncTest, ASyncWhoseEveryDeliveryFailsEndsWithOne) {
  ScriptSession();
  for (int piece = 0; piece < 2; ++piece) {
    // A RIFF header followed by filler that the reader rejects as file data; one such body and one
    // confirm reply are scripted for each of the two songs.
    server_->Script(Body(std::string("RIFF\xf7\x00\x00\x00", 8) + std::string(247, 'x')));
    server_->Script(Body(Reply("<msg>confirm</msg>")));
  }
  const MtdtoolOutcome outcome = RunMtdtool(Words("sync", {"--folder", folder_.string()}));
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_TRUE(Has(outcome.out, "\"stateText\": \"File data invalid\"")) << outcome.out;
  // The folder must be empty afterwards, so a rejected delivery may leave no partial file behind.
  EXPECT_EQ(fs::directory_iterator(folder_), fs::directory_iterator()) << "nothing is left of the deliveries";
}

TEST_F(MtdtoolStoreSyncTest, ATransportFailureOrAFolderThatCannotBeWrittenEndsWithTwo) {
  // A folder that does not exist and a path that is a plain file both end with 2 before any
  // request is sent, as the empty request list below shows.
  EXPECT_EQ(RunMtdtool(Words("sync", {"--folder", (folder_ / "missing").string()})).status, 2);
  std::ofstream(folder_ / "file") << "x";
  EXPECT_EQ(RunMtdtool(Words("sync", {"--folder", (folder_ / "file").string()})).status, 2);
  EXPECT_TRUE(server_->Requests().empty());

  ScriptSession();
  FakeReply cut = Piece("AB1234567", "Blue Moon");
  // closeAfter ends the connection part way through the piece reply, so reading the body fails.
  cut.closeAfter = 500;
  server_->Script(cut);
  const MtdtoolOutcome outcome = RunMtdtool(Words("sync", {"--folder", folder_.string()}));
  EXPECT_EQ(outcome.status, 2) << outcome.err;
  EXPECT_TRUE(Has(outcome.err, "reading data from server")) << outcome.err;
  // The plain file made for the second check is still the first entry of the folder.
  EXPECT_EQ(fs::directory_iterator(folder_)->path().filename(), "file");
}

TEST_F(MtdtoolStoreSyncTest, PrintDeliversThePieceAndPrintsItToPdf) {
  ScriptSession();
  server_->Script(Piece("AB1234567A", "Blue Moon D"));
  // The PDF goes to the environment root, outside the save folder.
  const fs::path pdf = environment_.Root() / "out.pdf";

  // print takes one product number, here the transposition, which is asked for under its song's
  // order id O1, as the checks below show.
  const MtdtoolOutcome outcome = RunMtdtool(Words("print", {"AB1234567A", "--out", pdf.string()}));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Read(pdf).substr(0, 5), "%PDF-");
  // The piece from PieceBytes has two pages, so the PDF needs at least two.
  EXPECT_GE(testing_support::PdfPageCount(pdf), 2);
  EXPECT_TRUE(Has(outcome.out, "\"result\": 10")) << outcome.out;
  // Names beginning with '~' mark temporary copies of the delivered piece, and none may survive
  // anywhere in the tree.
  for (const auto& entry : fs::recursive_directory_iterator(environment_.Root()))
    EXPECT_NE(entry.path().filename().string().front(), '~') << "the printed piece's temporary stays: " << entry.path();
  const auto delivers = Requests("reqDeliver");
  ASSERT_EQ(delivers.size(), 1u);
  EXPECT_TRUE(Has(delivers[0].body, "<ppn>AB1234567A</ppn>"));
  EXPECT_TRUE(Has(delivers[0].body, "<oid>O1</oid>"));
  // Printing asks for a delivery but never confirms one, unlike sync.
  EXPECT_TRUE(Requests("reqConfirm").empty());
}

TEST_F(MtdtoolStoreSyncTest, PrintRefusedOrUnknownPrintsNothing) {
  ScriptSession();
  // The CD7654321 delivery is refused, and print reports this with status 2, not with the 1 that a
  // refused sync piece gives.
  server_->Script(Body(Reply("<msg>fail</msg><code>6</code><reason>no prints left</reason>")));
  const fs::path pdf = environment_.Root() / "out.pdf";
  const MtdtoolOutcome refused = RunMtdtool(Words("print", {"CD7654321", "--out", pdf.string()}));
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(Has(refused.err, "Code:6 no prints left")) << refused.err;
  EXPECT_FALSE(fs::exists(pdf));
  for (const auto& entry : fs::recursive_directory_iterator(environment_.Root()))
    EXPECT_NE(entry.path().filename().string().front(), '~') << entry.path();

  ScriptSession();
  // ZZ0000000 is in neither the available list nor the transpositions.
  const MtdtoolOutcome unknown = RunMtdtool(Words("print", {"ZZ0000000", "--out", pdf.string()}));
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(Has(unknown.err, "ZZ0000000 is not among")) << unknown.err;
  // An --out path ending in .png also ends with 2; no session replies are scripted for this run.
  EXPECT_EQ(RunMtdtool(Words("print", {"AB1234567", "--out", (environment_.Root() / "out.png").string()})).status, 2);
}

}  // namespace

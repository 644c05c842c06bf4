// The selection a performance's page worker tints from is taken once, as
// the performance starts: a selection command that replaces (and frees) the
// current context afterwards changes nothing the worker reads.
#include "app/selection_snapshot.h"

#include "app/pellum_doc.h"
#include "app/commands/frame_ids.h"
#include "app_test_scores.h"
#include "score/model/scorecontext.h"
#include "support/stub_document_host.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using score::PageRect;

using score::CurrentScoreContext;
using score::ScoreContext;

namespace {

using namespace app;

TEST(SelectionSnapshot, KeepsThePassageAfterTheContextIsReplaced)
{
    testing_support::TempEnvironment env;
    testing_support::StubDocumentHost host;
    CPellumDoc document(host);
    ASSERT_TRUE(document.OnOpenDocument(app_test::WriteScore(env.Root() / "piece.mtd", 40)));
    ASSERT_GT(document.PageCount(), 1);
    EXPECT_FALSE(document.SnapshotSelection().Rectangles(0)) << "the whole score tints nothing";

    // One part of the whole score: its staves on every page.
    document.SelectInstrument(2);
    const SelectionSnapshot snapshot = document.SnapshotSelection();
    std::vector<std::vector<PageRect>> expected;
    for (int page = 0; page < document.PageCount(); ++page) {
        bool fromDocument = false;
        bool fromSnapshot = false;
        const auto now = document.SelectionRectangles(page, &fromDocument);
        const auto kept = snapshot.Rectangles(page, &fromSnapshot);
        ASSERT_TRUE(now && kept);
        EXPECT_EQ(*kept, *now) << "page " << page;
        EXPECT_EQ(fromSnapshot, fromDocument);
        EXPECT_TRUE(fromSnapshot) << "the part has staves on page " << page;
        expected.push_back(*kept);
    }

    // The preset passage replaces the context the snapshot was taken from.
    const ScoreContext* before = CurrentScoreContext();
    ASSERT_TRUE(document.SelectSection(kCmdSelectionFirst));
    ASSERT_NE(CurrentScoreContext(), before);
    ASSERT_TRUE(document.SelectWholeScore());
    for (int page = 0; page < document.PageCount(); ++page)
        EXPECT_EQ(*snapshot.Rectangles(page), expected[static_cast<size_t>(page)]) << "page " << page;

    // A page the passage does not reach is tinted whole.
    ASSERT_TRUE(document.SelectSection(kCmdSelectionFirst));
    document.SelectInstrument(0);
    const SelectionSnapshot opening = document.SnapshotSelection();
    bool has = true;
    EXPECT_EQ(*opening.Rectangles(document.PageCount() - 1, &has), (std::vector<PageRect>{{0, 0, 1, 1}}));
    EXPECT_FALSE(has);
    EXPECT_TRUE(opening.Rectangles(0, &has));
    EXPECT_TRUE(has);
}

} // namespace

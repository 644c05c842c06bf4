#include "score/chunkio.h"
#include <gtest/gtest.h>
TEST(ChunkIo, Placeholder) { EXPECT_EQ(MakeTag("RIFF"), kTagRiff); }

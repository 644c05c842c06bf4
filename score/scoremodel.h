// The score model read from a score file's score data.
#pragma once

#include <cstdint>

// (buffer, count, context) -> bytes delivered; fewer than asked when the source ends.
using ReadCallback = int32_t (*)(void* buffer, int32_t count, void* context);

class ScoreModel;

// Reads `size` bytes of score data through `read` into a new model handed to
// the caller through `out`. Returns the score reader's result code.
int ReadScoreData(uint32_t size, int byteOrder, ReadCallback read, void* context, ScoreModel** out);

// Frees a model made by ReadScoreData (none is fine).
void FreeScoreModel(ScoreModel* model);

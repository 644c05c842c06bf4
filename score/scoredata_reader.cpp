#include "score/scoremodel.h"

// Score data is not read yet: the chunk is consumed by the caller and the
// read reports damaged score data, so no caller mistakes it for a model.
int ReadScoreData(uint32_t, int, ReadCallback, void*, ScoreModel** out)
{
    if (out)
        *out = nullptr;
    return 8;
}

void FreeScoreModel(ScoreModel*) {}

// ReadScoreData: walks the score data's sub-chunks and hands each, read
// whole into memory, to its reader, so no reader can run past its sub-chunk.
#include "score/model/scoremodel.h"
#include "score/model/scoremodel_readers.h"

#include <atomic>
#include <new>
#include <vector>

namespace score {

namespace {

// The hook FreeScoreModel runs on each model just before deleting it. It is atomic so that
// SetScoreModelReleaseHook on one thread and a free on another each see a whole pointer.
std::atomic<ScoreModelReleaseHook> releaseHook{nullptr};

// ReadSubChunk matches the index FindChunk returns against these values, so their order has to
// follow the tag table that ReadScoreData passes to FindChunk. The three Skipped entries are
// recognised, and their bytes are consumed without being read.
enum TagIndex {
    kVersion, kSections, kSkipped1, kNotes, kHotspotDefs, kChords, kLayout, kParts,
    kDynamics, kRamps, kLyricLines, kSkipped2, kTimingSources, kMeasureTable, kSkipped3,
};

// Each non-skipped body is copied into a buffer of exactly size bytes before its reader runs. A
// reader that reads past the end therefore meets the ByteCursor's end rather than the next
// sub-chunk. A short read returns kScoreDataShortRead before any reader sees partial data.
int ReadSubChunk(int64_t index, uint32_t size, ReadCallback read, void* context, ScoreModel& model)
{
    if (index == kSkipped1 || index == kSkipped2 || index == kSkipped3)
        return SkipBytes(static_cast<int32_t>(size), read, context) == 0 ? 0 : kScoreDataShortRead;

    // A zero size gives an empty buffer, and read is never called for it.
    std::vector<uint8_t> bytes(size);
    if (size > 0 && read(bytes.data(), static_cast<int32_t>(size), context) != static_cast<int32_t>(size))
        return kScoreDataShortRead;
    scoredata::ByteCursor in(bytes.data(), bytes.size());
    switch (index) {
    case kVersion: return scoredata::ReadVersion(in, model);
    case kSections: return scoredata::ReadSections(in, model);
    case kNotes: return scoredata::ReadNotes(in, model);
    case kHotspotDefs: return scoredata::ReadHotspotDefs(in, model);
    case kChords: return scoredata::ReadChords(in, model);
    case kLayout: return scoredata::ReadLayout(in, model);
    case kParts: return scoredata::ReadParts(in, model);
    case kDynamics: return scoredata::ReadDynamics(in, model);
    case kRamps: return scoredata::ReadRamps(in, model);
    case kLyricLines: return scoredata::ReadLyricLines(in, model);
    case kTimingSources: return scoredata::ReadTimingSources(in, model);
    case kMeasureTable: return scoredata::ReadMeasureTable(in, model);
    default: return 0;
    }
}

// A negative result stays; else a negative one replaces it; else the first
// positive one stays.
int Combine(int result, int next)
{
    if (result < 0)
        return result;
    if (next < 0)
        return next;
    // For example, Combine(0, 2) gives 2, Combine(2, 3) keeps 2, and Combine(2, -1) gives -1.
    return result > 0 ? result : next;
}

} // namespace

int ReadScoreData(uint32_t size, int byteOrder, ReadCallback read, void* context, ScoreModel** out)
{
    if (out)
        *out = nullptr;
    // Every read goes through a window of the chunk, so the caller's
    // accounting stays exact whatever the sub-chunks claim.
    BoundedSource chunk{read, context, size};
    // On every return path, finish drains whatever part of the chunk the walk left unread,
    // including the early out-of-memory path. The caller's stream then always ends just past this
    // chunk.
    auto finish = [&](int result) {
        if (chunk.remaining > 0)
            SkipBytes(static_cast<int32_t>(chunk.remaining), ReadFromBoundedSource, &chunk);
        return result;
    };

    ScoreModel* model = new (std::nothrow) ScoreModel();
    if (!model)
        return finish(kScoreDataNoMemory);

    uint32_t position = 0;
    int result = kScoreDataOk;
    int lastIndex = 0;
    try {
        // The walk stops at the first negative combined result or when FindChunk reports no
        // further tag.
        while (result >= 0) {
            uint32_t subSize = 0;
            int64_t index = FindChunk(&position, &subSize, size, kScoreDataTags, lastIndex, byteOrder,
                                      ReadFromBoundedSource, &chunk);
            if (index < 0)
                break;
            lastIndex = static_cast<int>(index);
            result = Combine(result, ReadSubChunk(index, subSize, ReadFromBoundedSource, &chunk, *model));
            // Position must advance by the body just consumed. The check after the loop compares
            // it with size.
            position += subSize;
        }
        // Leftover bytes turn only a clean result into a short read; a warning already recorded
        // stays as it is.
        if (position < size && result == kScoreDataOk)
            result = kScoreDataShortRead;
        if (result >= 0) {
            // A measure table with no timing source gets one default-built source before the
            // cross-reference check runs.
            if (model->timingSources.empty() && !model->measureTable.measures.empty())
                model->timingSources.emplace_back();
            result = Combine(result, scoredata::CheckReferences(*model));
        }
    } catch (const std::bad_alloc&) {
        result = kScoreDataNoMemory;
    }

    // The model is freed on an error, or when the caller passed no out pointer. Positive (warning)
    // results still hand the model over.
    if (result < 0 || !out) {
        FreeScoreModel(model);
        return finish(result);
    }
    *out = model;
    return finish(result);
}

// A null model is ignored. The hook runs before delete, so it sees the whole model.
void FreeScoreModel(ScoreModel* model)
{
    if (!model)
        return;
    if (ScoreModelReleaseHook hook = releaseHook.load())
        hook(model);
    delete model;
}

ScoreModelReleaseHook SetScoreModelReleaseHook(ScoreModelReleaseHook hook)
{
    // The previous hook is returned so that a caller can put it back.
    return releaseHook.exchange(hook);
}

} // namespace score

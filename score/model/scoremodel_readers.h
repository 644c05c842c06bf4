// Readers of the score data's sub-chunks, each over the sub-chunk's bytes.
// Each returns 0, a negative error or a positive damage result.
#pragma once

#include "score/model/scoremodel.h"
#include "score/model/scoremodel_cursor.h"

#include <string>
#include <string_view>
#include <vector>

namespace score::scoredata {

int ReadVersion(ByteCursor& in, ScoreModel& model);         // "mmpv"
int ReadSections(ByteCursor& in, ScoreModel& model);        // "mmpd"
int ReadNotes(ByteCursor& in, ScoreModel& model);           // "mmnd"
int ReadHotspotDefs(ByteCursor& in, ScoreModel& model);     // "mmhd"
int ReadChords(ByteCursor& in, ScoreModel& model);          // "mmcd"
int ReadLayout(ByteCursor& in, ScoreModel& model);          // "mmbd"
int ReadParts(ByteCursor& in, ScoreModel& model);           // "mmsd"
int ReadDynamics(ByteCursor& in, ScoreModel& model);        // "mmpt"
int ReadRamps(ByteCursor& in, ScoreModel& model);           // "mmet"
int ReadLyricLines(ByteCursor& in, ScoreModel& model);      // "mmld"
int ReadTimingSources(ByteCursor& in, ScoreModel& model);   // "mmas"
int ReadMeasureTable(ByteCursor& in, ScoreModel& model);    // "mmtd"

// Checks every index between tables once all sub-chunks are read: a
// reference outside its table is set to 0 and gives kScoreDataMissing.
int CheckReferences(ScoreModel& model);

// Zero-terminated names of a names block, in order. A name that would start
// past the block's end is an error; an unterminated last name ends with the block.
class NameReader {
public:
    explicit NameReader(std::string_view block) : block_(block) {}
    bool Next(std::string* name)
    {
        if (next_ > block_.size())
            return false;
        size_t end = block_.find('\0', next_);
        if (end == std::string_view::npos)
            end = block_.size();
        *name = std::string(block_.substr(next_, end - next_));
        next_ = end + 1;
        return true;
    }

private:
    std::string_view block_;
    size_t next_ = 0;
};

// Every name of a names block (an unterminated tail counts as one).
std::vector<std::string> SplitNames(std::string_view block);

} // namespace score::scoredata

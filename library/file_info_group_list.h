// The rows of the My Sheet Music grid: records grouped by product and licensee.
#pragma once

#include "library/file_info_group.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace library {

// Results of CFileInfoGroupList::AddRecord.
inline constexpr int kGroupJoined = 1;
inline constexpr int kGroupHadProduct = 0;
inline constexpr int kGroupMade = 2;

class CFileInfoGroupList {
public:
    // 1 joined a group, 0 its group already held that PPN, 2 a new group.
    int AddRecord(CFileStoreInfo* record);
    void Clear()
    {
        groups_.clear();
        byProduct_.clear();
    }

    int Count() const { return static_cast<int>(groups_.size()); }
    CFileInfoGroup* At(int index) const;

    static int GetColumnCount() { return 11; }
    std::string GetCellText(int row, int column) const;

private:
    std::vector<std::unique_ptr<CFileInfoGroup>> groups_;
    // Group positions, in order, by normalised product number and licensee
    // ("NUMBER\0LICENSEEID"), so that filing a record does not visit every group.
    std::unordered_map<std::string, std::vector<std::size_t>> byProduct_;
};

} // namespace library

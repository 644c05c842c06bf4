// Groups of library records and the grouping rule of the My Sheet Music grid.
#include "library/file_info_group.h"

#include "common/text_routines.h"
#include "library/file_info_group_list.h"

namespace library {

CFileInfoGroup::CFileInfoGroup(std::string key) : key_(std::move(key))
{
    // A view list never deletes its records; whoever made them keeps them.
    records_.SetView(true);
}

bool CFileInfoGroup::AddRecord(CFileStoreInfo* record)
{
    if (!record)
        return false;
    // Records are compared by exact PPN, so a second record of the same number is refused and the
    // caller keeps ownership of it.
    for (const CFileStoreInfo* existing : records_)
        if (existing->PPN == record->PPN)
            return false;
    std::string product = common::NormalizeProductId(record->PPN.c_str());
    // Room is reserved before the record is added, so the push_back afterwards cannot fail and
    // leave records_ and products_ out of step; products_[i] is the normalized id of record i.
    products_.reserve(products_.size() + 1);
    // A view list never owns what it holds.
    std::unique_ptr<CFileStoreInfo> held(record);
    const bool added = records_.Add(held);
    // The pointer is released whether or not Add succeeded, so the group never deletes a record.
    held.release();
    if (added)
        products_.push_back(std::move(product));
    return added;
}

const std::string& CFileInfoGroup::SelectedProduct() const
{
    static const std::string none;
    // An index outside products_, including any negative one, gives a shared empty string instead.
    return selected_ >= 0 && static_cast<std::size_t>(selected_) < products_.size()
               ? products_[static_cast<std::size_t>(selected_)]
               : none;
}

bool CFileInfoGroup::Select(int index)
{
    // Returns false and leaves the selection unchanged for an index out of range or one already
    // selected.
    if (index < 0 || index >= Count() || index == selected_)
        return false;
    selected_ = index;
    return true;
}

void CFileInfoGroup::SetDefault(int index)
{
    // Clears Default on every other record; an index out of range clears them all and leaves the
    // selection as it was.
    for (int i = 0; i < Count(); ++i)
        records_.At(i)->Default = i == index;
    if (index >= 0 && index < Count())
        selected_ = index;
}

int CFileInfoGroup::GetDefault() const
{
    for (int i = 0; i < Count(); ++i)
        if (records_.At(i)->Default)
            return i;
    return -1;
}

void CFileInfoGroup::MarkRemoved()
{
    for (CFileStoreInfo* record : records_)
        record->ProductStatus = kProductStatusRemoved;
}

std::string CFileInfoGroup::GetKeyAt(int index) const
{
    const CFileStoreInfo* r = records_.At(index);
    return r ? r->Key : std::string();
}

// Every text accessor below reads its field from the selected record through this pointer to
// member; with no selected record each gives an empty string and the number accessors give 0.
std::string CFileInfoGroup::SelectedText(std::string tagFileStoreInfo::*field) const
{
    const CFileStoreInfo* r = SelectedRecord();
    return r ? r->*field : std::string();
}

std::string CFileInfoGroup::GetPath() const { return SelectedText(&tagFileStoreInfo::Path); }
std::string CFileInfoGroup::GetTitle() const { return SelectedText(&tagFileStoreInfo::Title); }
std::string CFileInfoGroup::GetPerformer() const { return SelectedText(&tagFileStoreInfo::Performer); }
std::string CFileInfoGroup::GetComposer() const { return SelectedText(&tagFileStoreInfo::Composer); }
std::string CFileInfoGroup::GetFor() const { return SelectedText(&tagFileStoreInfo::for_); }
std::string CFileInfoGroup::GetStyle() const { return SelectedText(&tagFileStoreInfo::style); }
std::string CFileInfoGroup::GetIns() const { return SelectedText(&tagFileStoreInfo::ins); }
std::string CFileInfoGroup::GetKey() const { return SelectedText(&tagFileStoreInfo::Key); }
std::string CFileInfoGroup::GetPPN() const { return SelectedText(&tagFileStoreInfo::PPN); }
std::string CFileInfoGroup::GetLicensee() const { return SelectedText(&tagFileStoreInfo::Licensee); }

int32_t CFileInfoGroup::GetPages() const
{
    const CFileStoreInfo* r = SelectedRecord();
    return r ? r->Pages : 0;
}

int32_t CFileInfoGroup::GetProductType() const
{
    const CFileStoreInfo* r = SelectedRecord();
    return r ? r->ProductType : 0;
}

int32_t CFileInfoGroup::GetProductStatus() const
{
    const CFileStoreInfo* r = SelectedRecord();
    return r ? r->ProductStatus : 0;
}

CFileInfoGroup* CFileInfoGroupList::At(int index) const
{
    return index >= 0 && index < Count() ? groups_[static_cast<std::size_t>(index)].get() : nullptr;
}

int CFileInfoGroupList::AddRecord(CFileStoreInfo* record)
{
    if (!record)
        return -1;
    // For product "ABC" and licensee "L1" the key is "ABC", a NUL, then "L1"; each key maps to
    // positions in groups_.
    const std::string product = common::NormalizeProductId(record->PPN.c_str());
    // The number is cut at its first NUL, so this key is never ambiguous.
    std::string key = product;
    key.push_back('\0');
    key += record->LicenseeID;
    const auto found = byProduct_.find(key);
    if (found != byProduct_.end()) {
        // Among groups under the same key, a record joins the first one whose selected product and
        // licensee match; if that group already has its PPN, kGroupHadProduct is returned.
        for (std::size_t index : found->second) {
            CFileInfoGroup& group = *groups_[index];
            // An empty licensee joins only a group without one.
            if (group.SelectedRecord() && group.SelectedProduct() == product && group.Key() == record->LicenseeID)
                return group.AddRecord(record) ? kGroupJoined : kGroupHadProduct;
        }
    }
    // A new group is keyed by the record's licensee ID and starts with this record.
    auto group = std::make_unique<CFileInfoGroup>(record->LicenseeID);
    group->AddRecord(record);
    std::vector<std::size_t>& positions = byProduct_[std::move(key)];
    // Reserving before groups_ grows means the index entry can be added without failing after the
    // group is stored.
    positions.reserve(positions.size() + 1);
    groups_.push_back(std::move(group));
    positions.push_back(groups_.size() - 1);
    return kGroupMade;
}

std::string CFileInfoGroupList::GetCellText(int row, int column) const
{
    const CFileInfoGroup* group = At(row);
    if (!group)
        return {};
    // Columns 0 to 10 give the selected record's fields, page count as decimal text and status
    // through ProductStatusText; any other column, or a row out of range, gives an empty string.
    switch (column) {
    case 0: return group->GetTitle();
    case 1: return group->GetPerformer();
    case 2: return group->GetComposer();
    case 3: return group->GetFor();
    case 4: return group->GetStyle();
    case 5: return group->GetIns();
    case 6: return group->GetKey();
    case 7: return std::to_string(group->GetPages());
    case 8: return ProductStatusText(group->GetProductStatus());
    case 9: return group->GetPPN();
    case 10: return group->GetLicensee();
    default: return {};
    }
}

} // namespace library

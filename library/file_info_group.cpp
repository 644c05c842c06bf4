// Groups of library records and the grouping rule of the My Sheet Music grid.
#include "library/file_info_group.h"

#include "common/text_routines.h"
#include "library/file_info_group_list.h"

CFileInfoGroup::CFileInfoGroup(std::string key) : key_(std::move(key))
{
    records_.SetView(true);
}

bool CFileInfoGroup::AddRecord(CFileStoreInfo* record)
{
    if (!record)
        return false;
    for (const CFileStoreInfo* existing : records_)
        if (existing->PPN == record->PPN)
            return false;
    // A view list never owns what it holds.
    std::unique_ptr<CFileStoreInfo> held(record);
    const bool added = records_.Add(held);
    held.release();
    return added;
}

bool CFileInfoGroup::Select(int index)
{
    if (index < 0 || index >= Count() || index == selected_)
        return false;
    selected_ = index;
    return true;
}

void CFileInfoGroup::SetDefault(int index)
{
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
    const std::string product = NormalizeProductId(record->PPN.c_str());
    for (const auto& group : groups_) {
        const CFileStoreInfo* selected = group->SelectedRecord();
        if (!selected || NormalizeProductId(selected->PPN.c_str()) != product)
            continue;
        const bool bothEmpty = record->LicenseeID.empty() && group->Key().empty();
        const bool bothEqual = !record->LicenseeID.empty() && record->LicenseeID == group->Key();
        if (bothEmpty || bothEqual)
            return group->AddRecord(record) ? kGroupJoined : kGroupHadProduct;
    }
    auto group = std::make_unique<CFileInfoGroup>(record->LicenseeID);
    group->AddRecord(record);
    groups_.push_back(std::move(group));
    return kGroupMade;
}

std::string CFileInfoGroupList::GetCellText(int row, int column) const
{
    const CFileInfoGroup* group = At(row);
    if (!group)
        return {};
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

// One row of the My Sheet Music grid: the library records of one product and
// one licensee, of which the selected one stands for the row.
#pragma once

#include "library/file_info_list.h"

#include <string>
#include <vector>

namespace library {

class CFileInfoGroup {
public:
    explicit CFileInfoGroup(std::string key);
    virtual ~CFileInfoGroup() = default;

    // False when the group already holds a record of that PPN (exact).
    bool AddRecord(CFileStoreInfo* record);
    // True when the index is valid and differs from the selected one.
    bool Select(int index);
    // Sets Default on that record only (and selects it); an invalid index
    // clears Default everywhere.
    void SetDefault(int index);
    int GetDefault() const;
    // Every record of the group becomes a removed record.
    void MarkRemoved();

    const std::string& Key() const { return key_; }
    int Count() const { return records_.Count(); }
    int Selected() const { return selected_; }
    CFileStoreInfo* At(int index) const { return records_.At(index); }
    std::string GetKeyAt(int index) const;
    // The selected record, null for an empty group.
    const CFileStoreInfo* SelectedRecord() const { return records_.At(selected_); }
    // The selected record's product number as the grouping compares it
    // (NormalizeProductId), kept from its adding; "" for an empty group.
    const std::string& SelectedProduct() const;

    std::string GetPath() const;
    std::string GetTitle() const;
    std::string GetPerformer() const;
    std::string GetComposer() const;
    std::string GetFor() const;
    std::string GetStyle() const;
    std::string GetIns() const;
    std::string GetKey() const;
    std::string GetPPN() const;
    std::string GetLicensee() const;
    int32_t GetPages() const;
    int32_t GetProductType() const;
    int32_t GetProductStatus() const;

private:
    std::string SelectedText(std::string tagFileStoreInfo::*field) const;

    std::string key_;
    CFileInfoList records_; // a view: the main list owns the records
    std::vector<std::string> products_; // NormalizeProductId of each record
    int selected_ = 0;
};

} // namespace library

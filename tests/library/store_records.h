// Library records for the list tests: a path and a product number, with the
// product status and licensee a test asks for.
#pragma once

#include "library/file_store_info.h"

#include <cstdint>
#include <memory>
#include <string>

namespace library_test {

inline std::unique_ptr<library::CFileStoreInfo> Record(const std::string& path, const std::string& ppn,
                                              int32_t status = library::kProductStatusFull, const std::string& licenseeId = "")
{
    auto r = std::make_unique<library::CFileStoreInfo>();
    r->Path = path;
    r->PPN = ppn;
    r->ProductStatus = status;
    r->LicenseeID = licenseeId;
    return r;
}

} // namespace library_test

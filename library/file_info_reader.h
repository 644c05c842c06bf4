// The reader of the library list file: expat callbacks that turn each
// FileEntry element into a library record.
#pragma once

#include "library/expat_reader.h"
#include "library/file_store_info.h"

#include <memory>
#include <string>

namespace library {

class CFileInfoList;

class CFileInfoReader : public ExpatReader {
public:
    explicit CFileInfoReader(CFileInfoList& list);
    ~CFileInfoReader() override;

    // Makes the parser (no declared encoding) with the three handlers on.
    bool Create();

protected:
    void OnStartElement(const char* name, const char** attributes) override;
    void OnEndElement(const char* name) override;
    void OnCharacterData(const char* text, int length) override;

private:
    void FilePending();
    void StoreField(int element);

    CFileInfoList& list_;
    std::unique_ptr<CFileStoreInfo> pending_;
    int open_ = 0;
    int state_ = 0; // 0 outside FileInfo, 1 inside it, 2 inside a FileEntry
    std::string text_;
    std::string firstAttribute_;
};

} // namespace library

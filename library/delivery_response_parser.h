// Reads the delivery service's XML replies while they arrive and turns each
// `DeliveryAPI` document into a TransactionResult with its records.
#pragma once

#include "library/delivery_records.h"
#include "library/expat_reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace library {

class DeliveryResponseParser : public ExpatReader {
public:
    // Limits against a hostile service, far above any real reply: one reply's
    // bytes, one element's text and the records of one document.
    static constexpr unsigned long long kMaxReplyBytes = 32ull << 20;
    static constexpr std::size_t kMaxElementText = 64u << 10;
    static constexpr std::size_t kMaxRecords = 200000;

    DeliveryResponseParser();
    ~DeliveryResponseParser() override;

    // Makes the expat parser (no encoding and no separator for the service).
    bool Create(const char* encoding = nullptr, const char* separator = nullptr);
    // Drops every result and any half-read document; the echo text stays.
    void Reset();

    bool HasEcho() const { return !echo_.empty(); }
    const std::string& GetEcho() const { return echo_; }

    // Results of the documents read since the last reset. A type of 0 means
    // any message type.
    std::size_t CountResults(std::int32_t type = 0) const;
    bool FirstResult(std::int32_t type = 0);
    bool NextResult(std::int32_t type = 0);
    bool CurrentResult(TransactionResult*& out) const;
    bool ResultAt(std::size_t index, TransactionResult** out) const;
    bool RemoveResult(const TransactionResult* result);
    TransactionResult* FindLastResult(std::int32_t type = 0) const;

protected:
    void OnStartElement(const char* name, const char** attributes) override;
    void OnEndElement(const char* name) override;
    void OnCharacterData(const char* text, int length) override;

private:
    enum State { kOutside = 0, kInside = 1, kInProducts = 6, kInSongs = 7, kInTranspositions = 8 };

    void StartRecord(std::unique_ptr<Response> record);
    void FileRecord();
    void ClearDocument();

    std::vector<std::unique_ptr<TransactionResult>> results_;
    std::size_t cursor_ = 0;
    State state_ = kOutside;
    int openElement_ = kElementNone;
    std::unique_ptr<TransactionResult> building_;
    std::unique_ptr<Response> record_;
    std::size_t recordCount_ = 0;
    std::string text_;
    std::string echo_;
    // The ids of the open elements, innermost last: an end tag always closes
    // the innermost, so its name need not be looked up again.
    std::vector<DeliveryElement> openIds_;
};

} // namespace library

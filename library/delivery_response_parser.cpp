// The delivery service's reply parser: a small state machine over the
// `DeliveryAPI` document (outside, inside, and inside one of the three lists).
#include "library/delivery_response_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace library {

namespace {

// Only these four characters count as blank; other white space is kept as text.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Blank lines before an element's text are layout, not text: everything up
// to the line break before the first other character goes; a text of blanks
// alone is empty. Decided on the whole text, so however the reply was split
// into pieces the result is the same.
void DropLeadingBlankLines(std::string& text)
{
    if (text.empty() || !IsBlank(text.front()))
        return;
    auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
    if (first == text.end()) {
        text.clear();
        return;
    }
    // The search runs backwards from the first other character to the nearest line break. Blanks
    // on that character's own line are kept. For example, "\n  \n  abc" becomes "  abc", while "
    // abc" with no break before it is left as it is.
    auto lineStart = std::find_if(std::make_reverse_iterator(first), text.rend(),
                                  [](char c) { return c == '\n' || c == '\r'; });
    text.erase(text.begin(), lineStart.base());
}

} // namespace

DeliveryResponseParser::DeliveryResponseParser() = default;
DeliveryResponseParser::~DeliveryResponseParser() = default;

// The limit and the three handlers are set only when the underlying reader was created; otherwise
// the call gives false with nothing set.
bool DeliveryResponseParser::Create(const char* encoding, const char* separator)
{
    if (!ExpatReader::Create(encoding, separator))
        return false;
    SetInputLimit(kMaxReplyBytes);
    EnableStartElementHandler(true);
    EnableEndElementHandler(true);
    EnableCharacterDataHandler(true);
    return true;
}

// Only the document being read is dropped, along with any half-built result and record. The
// finished results and the echo are kept.
void DeliveryResponseParser::ClearDocument()
{
    state_ = kOutside;
    openElement_ = kElementNone;
    building_.reset();
    record_.reset();
    recordCount_ = 0;
    text_.clear();
    openIds_.clear();
}

// Unlike ClearDocument, this also drops every finished result and rewinds the cursor.
void DeliveryResponseParser::Reset()
{
    results_.clear();
    ClearDocument();
    cursor_ = 0;
    ResetParser();
}

// Type 0 counts every result. Any other type counts results whose message type equals it.
std::size_t DeliveryResponseParser::CountResults(std::int32_t type) const
{
    if (type == 0)
        return results_.size();
    return static_cast<std::size_t>(std::count_if(results_.begin(), results_.end(),
                                                  [type](const auto& result) { return result->kind == type; }));
}

// When nothing matches, the cursor is left past the end, and CurrentResult then gives null.
bool DeliveryResponseParser::FirstResult(std::int32_t type)
{
    cursor_ = 0;
    while (type != 0 && cursor_ < results_.size() && results_[cursor_]->kind != type)
        ++cursor_;
    return cursor_ < results_.size();
}

// At the end this gives false without moving. Otherwise the search starts from the result after
// the current one.
bool DeliveryResponseParser::NextResult(std::int32_t type)
{
    if (cursor_ >= results_.size())
        return false;
    ++cursor_;
    while (type != 0 && cursor_ < results_.size() && results_[cursor_]->kind != type)
        ++cursor_;
    return cursor_ < results_.size();
}

bool DeliveryResponseParser::CurrentResult(TransactionResult*& out) const
{
    out = cursor_ < results_.size() ? results_[cursor_].get() : nullptr;
    return out != nullptr;
}

// A null out-pointer or an index past the end gives false and leaves *out untouched.
bool DeliveryResponseParser::ResultAt(std::size_t index, TransactionResult** out) const
{
    if (!out || index >= results_.size())
        return false;
    *out = results_[index].get();
    return true;
}

// The result is found by identity, not by content. Erasing it destroys it, so any pointer to it
// taken earlier from CurrentResult or ResultAt is no longer valid.
bool DeliveryResponseParser::RemoveResult(const TransactionResult* result)
{
    auto found = std::find_if(results_.begin(), results_.end(),
                              [result](const auto& held) { return held.get() == result; });
    if (found == results_.end())
        return false;
    std::size_t index = static_cast<std::size_t>(found - results_.begin());
    results_.erase(found);
    // A cursor past the removed result keeps pointing at the same one; a
    // cursor on it moves to the one after.
    if (cursor_ > index)
        --cursor_;
    return true;
}

// The search runs from the newest result, so the most recently finished reply of that type wins.
TransactionResult* DeliveryResponseParser::FindLastResult(std::int32_t type) const
{
    for (auto it = results_.rbegin(); it != results_.rend(); ++it)
        if (type == 0 || (*it)->kind == type)
            return it->get();
    return nullptr;
}

void DeliveryResponseParser::StartRecord(std::unique_ptr<Response> record)
{
    // A record opened inside another is a new record: the open one is filed
    // first rather than dropped.
    if (record_)
        FileRecord();
    // recordCount_ is cleared only by ClearDocument, so the limit covers every record read since
    // the last Reset, not one document. A record over the limit stops the parse and is destroyed
    // unfiled.
    if (++recordCount_ > kMaxRecords) {
        StopParsing("the reply holds more than " + std::to_string(kMaxRecords) + " records");
        return;
    }
    record_ = std::move(record);
}

// The kind picks the cast. Each record class sets its kind in its constructor, so the kind always
// matches the record's real class. A record of any other kind is dropped.
void DeliveryResponseParser::FileRecord()
{
    if (!record_ || !building_)
        return;
    switch (record_->kind) {
    case kResponseProduct:
        building_->AddProduct(std::unique_ptr<ProductEntry>(static_cast<ProductEntry*>(record_.release())));
        break;
    case kResponseSong:
        building_->AddSong(std::unique_ptr<SongEntry>(static_cast<SongEntry*>(record_.release())));
        break;
    case kResponseTransposition:
        building_->AddTransposition(
            std::unique_ptr<TranspositionEntry>(static_cast<TranspositionEntry*>(record_.release())));
        break;
    default:
        record_.reset();
        break;
    }
}

// Every start tag is pushed, unknown ones too, so each end tag pops its own id. Unknown elements
// leave openElement_ at none, and their text is not collected.
void DeliveryResponseParser::OnStartElement(const char* name, const char** /*attributes*/)
{
    if (IsStopped())
        return;
    DeliveryElement id = FindDeliveryElement(name);
    openIds_.push_back(id);
    openElement_ = id;
    if (id == kElementNone)
        return;
    // Layout between tags is not text of the element that follows.
    if (!text_.empty() && std::find_if_not(text_.begin(), text_.end(), IsBlank) == text_.end())
        text_.clear();
    // A `DeliveryAPI` start tag outside a document begins a new result. One met inside a document
    // is handed to the result like any other element.
    if (state_ == kOutside && id == kElementDeliveryAPI) {
        state_ = kInside;
        building_ = std::make_unique<TransactionResult>();
        return;
    }
    switch (state_) {
    case kInside:
        if (id == kElementProducts)
            state_ = kInProducts;
        else if (id == kElementSongs)
            state_ = kInSongs;
        else if (id == kElementTranspositions)
            state_ = kInTranspositions;
        else
            building_->StartElement(id);
        break;
    case kInProducts:
        if (id == kElementPrd || id == kElementPrt)
            StartRecord(std::make_unique<ProductEntry>());
        else if (record_)
            record_->StartChild(id);
        break;
    case kInSongs:
        if (id == kElementSong)
            StartRecord(std::make_unique<SongEntry>());
        else if (record_)
            record_->StartChild(id);
        break;
    // Child start tags of a transposition are not passed to the record, unlike products and songs.
    case kInTranspositions:
        if (id == kElementTransprd || id == kElementTran)
            StartRecord(std::make_unique<TranspositionEntry>());
        break;
    case kOutside:
        break;
    }
}

void DeliveryResponseParser::OnCharacterData(const char* text, int length)
{
    // Text is collected only while an element has opened since the last end tag. Text that follows
    // a child's end tag, before the parent closes, is therefore dropped.
    if (IsStopped() || openElement_ == kElementNone || length <= 0)
        return;
    // The limit is checked on the combined length before appending, so a long text split into many
    // pieces stops the parse as soon as the total would pass it.
    if (text_.size() + static_cast<std::size_t>(length) > kMaxElementText) {
        StopParsing("an element's text is longer than " + std::to_string(kMaxElementText) + " bytes");
        return;
    }
    text_.append(text, static_cast<std::size_t>(length));
}

void DeliveryResponseParser::OnEndElement(const char* name)
{
    if (IsStopped())
        return;
    DeliveryElement id;
    // The name is looked up only when no start tag is on the stack. Otherwise the id pushed by the
    // matching start tag is used.
    if (openIds_.empty()) {
        id = FindDeliveryElement(name);
    } else {
        id = openIds_.back();
        openIds_.pop_back();
    }
    if (id == kElementNone) {
        openElement_ = kElementNone;
        return;
    }
    DropLeadingBlankLines(text_);
    // An `eco` element is taken in any state, and a later one replaces an earlier one.
    if (id == kElementEco) {
        echo_ = text_;
    } else {
        switch (state_) {
        case kInside:
            if (id == kElementDeliveryAPI) {
                // The finished result is moved to the list, and the cursor goes back to the first
                // result.
                results_.push_back(std::move(building_));
                cursor_ = 0;
                state_ = kOutside;
            } else {
                building_->SetField(id, text_);
            }
            break;
        case kInProducts:
            if (id == kElementPrd || id == kElementPrt)
                FileRecord();
            else if (record_)
                record_->SetField(id, text_);
            if (id == kElementProducts)
                state_ = kInside;
            break;
        case kInSongs:
            if (id == kElementSong)
                FileRecord();
            else if (record_)
                record_->SetField(id, text_);
            if (id == kElementSongs)
                state_ = kInside;
            break;
        case kInTranspositions:
            if (id == kElementTransprd || id == kElementTrans)
                FileRecord();
            else if (record_)
                record_->SetField(id, text_);
            if (id == kElementTranspositions) {
                // A block whose last entry was never closed still files it.
                FileRecord();
                state_ = kInside;
            }
            break;
        case kOutside:
            break;
        }
    }
    // The text is cleared at every known end tag, so the next element starts with no text.
    text_.clear();
    openElement_ = kElementNone;
}

} // namespace library

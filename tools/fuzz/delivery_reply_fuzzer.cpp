// Feeds arbitrary bytes to the delivery service's reply parser, in pieces of a
// size the first byte chooses, then uses every result as the manager does:
// fields and products read, songs chained into the Sync and Print lists,
// transpositions filed into their sets and the sets attached to the songs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "library/delivery_response_parser.h"
#include "library/song_entry_list.h"
#include "library/transposition_set.h"

using library::DeliveryResponseParser;
using library::DeliveryServerCodeText;
using library::kMessageSongData;
using library::PrintEntryList;
using library::ProductEntryList;
using library::SetPurchaseDateFormatter;
using library::SongEntry;
using library::SongEntryList;
using library::TransactionResult;
using library::TranspositionSetList;

namespace {

volatile std::size_t sink = 0;

void Touch(const std::string& text)
{
    sink = sink + text.size();
}

void FileRecords(TransactionResult& result)
{
    Touch(DeliveryServerCodeText(result.code, result.reason));
    Touch(result.messageText);
    Touch(result.customerId);
    if (const ProductEntryList* products = result.Products()) {
        for (std::size_t i = 0; i < products->size(); ++i)
            Touch((*products)[i].productNumber);
    }

    SongEntryList songs;
    PrintEntryList prints;
    for (auto& song : result.TakeSongs()) {
        prints.Append(library::song_entry::CopyFrom(*song));
        songs.Insert(std::move(song));
    }
    TranspositionSetList sets;
    for (auto& entry : result.TakeTranspositions())
        sets.Add(entry);
    for (int i = 0; i < sets.Count(); ++i) {
        songs.AttachTranspositions(sets.At(i));
        prints.AttachTranspositions(*sets.At(i));
        Touch(sets.At(i)->Key());
    }
    for (int row = 0; row < songs.Count(); ++row) {
        for (int column = 0; column < SongEntryList::GetColumnCount(); ++column)
            Touch(songs.GetCellText(row, column));
        SongEntry& first = *songs.Chain(row);
        library::song_entry::SetTranspositionIndex(first, library::song_entry::GetTranspositionCount(first));
        Touch(library::song_entry::CurrentProductNumber(first));
    }
    for (int row = 0; row < prints.Count(); ++row) {
        for (int column = 0; column < PrintEntryList::GetColumnCount(); ++column)
            Touch(prints.GetCellText(row, column));
    }
    songs.DetachTranspositions();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Dates as numbers: the user's locale is no part of the reply.
    static const bool formatterSet = [] {
        SetPurchaseDateFormatter([](double oleDate) { return std::to_string(static_cast<long long>(oleDate)); });
        return true;
    }();
    (void)formatterSet;

    // 0 feeds the reply whole; otherwise pieces of 1 to 8160 bytes.
    const std::size_t piece = data[0] == 0 ? size : static_cast<std::size_t>(data[0]) * (data[0] < 16 ? 1 : 32);
    ++data;
    --size;

    DeliveryResponseParser parser;
    if (!parser.Create())
        return 0;
    bool ok = true;
    for (std::size_t at = 0; ok && at < size; at += piece) {
        ok = parser.Parse(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at), false);
    }
    if (ok)
        ok = parser.Parse(nullptr, 0, true);
    if (!ok)
        Touch(parser.ErrorText());
    Touch(parser.GetEcho());

    for (bool more = parser.FirstResult(); more; more = parser.NextResult()) {
        TransactionResult* result = nullptr;
        if (parser.CurrentResult(result))
            FileRecords(*result);
    }
    sink = sink + parser.CountResults(kMessageSongData);
    if (TransactionResult* last = parser.FindLastResult())
        parser.RemoveResult(last);

    // The parser reads again after a reset.
    parser.Reset();
    const char again[] = "<DeliveryAPI><msg>id</msg></DeliveryAPI>";
    if (!parser.Parse(again, sizeof again - 1, true) || parser.CountResults() != 1)
        __builtin_trap();
    return 0;
}

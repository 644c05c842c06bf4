// Links into the dealer's web site: the site host and dealer taken from the
// open piece or the settings store, the page from the string table, and a
// short query telling the site who asks (dealer, customer, piece, version).
#pragma once

#include "common/settings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class UrlOpener;
}

namespace app {

// The query's room, terminating zero included.
inline constexpr std::size_t kWebLinkCapacity = 249;
inline constexpr std::size_t kMaxPieceHostLength = 96;   // "Ipop" must be shorter
inline constexpr std::size_t kMaxPieceDealerLength = 64; // "Idlr" must be shorter
inline constexpr std::size_t kMaxDealerUrlLength = 95;

// The dealer's development site is swapped for its test site.
inline constexpr const char* kDealerDevelopmentHost = "dev.velmora.example";
inline constexpr const char* kDealerTestHost = "test.velmora.example";

// The dealer's web host when neither the piece nor the settings name one,
// from the string table.
std::string DefaultWebHost();

// The open piece's information texts (UTF-8).
class PieceInfoSource {
public:
    virtual ~PieceInfoSource() = default;
    virtual std::optional<std::string> Info(const char* tag) const = 0;
};

// A dealer's settings: its section of "Viewer.ini" and its subkey of the
// per-user viewer key.
class DealerSettings {
public:
    virtual ~DealerSettings() = default;
    // Nullopt when the section is missing; an empty optional value inside
    // when the section exists without the value.
    virtual std::optional<std::optional<std::string>> IniValue(const std::string& dealer, common::DealerValue value)
        = 0;
    virtual std::optional<std::string> ViewerValue(const std::string& dealer, common::DealerValue value) = 0;
};

// The settings store of the program and the viewer control.
class StoreDealerSettings : public DealerSettings {
public:
    std::optional<std::optional<std::string>> IniValue(const std::string& dealer, common::DealerValue value) override;
    std::optional<std::string> ViewerValue(const std::string& dealer, common::DealerValue value) override;
};

class WebLinkBuilder {
public:
    WebLinkBuilder(const PieceInfoSource* piece, DealerSettings& settings) : piece_(piece), settings_(settings) {}

    void SetAgentFallback(std::string text) { agentFallback_ = std::move(text); }
    void SetCapacity(std::size_t capacity) { capacity_ = capacity; }

    void FindDealerAndHost(std::string* dealer, std::string* host) const;
    // Composes the address of page string `pageId`; false when it did not
    // fit (the output then holds what fitted). `extra` is used as given: the
    // caller encodes it.
    bool Build(unsigned pageId, const std::string& version, const std::string* extra);

    const std::string& Output() const { return output_; }

private:
    std::optional<std::string> PieceValue(const char* tag) const;
    bool Append(const char* name, const std::string& value);

    const PieceInfoSource* piece_;
    DealerSettings& settings_;
    std::string agentFallback_;
    std::size_t capacity_ = kWebLinkCapacity;
    std::string output_;
    bool failed_ = false;
    bool appended_ = false;
};

// The program's version text ("rev").
const char* ProgramVersionText();

struct WebLinkRequest {
    const PieceInfoSource* piece = nullptr;
    DealerSettings* settings = nullptr;
    platform::UrlOpener* opener = nullptr;
    // The current CD's identity, else the piece's disc found in a drive; 0 none.
    std::function<uint32_t()> discId;
    // Runs a task on the window thread. Given, a browser opener that started
    // but then failed (no browser to start) is reported there as well.
    std::function<void(std::function<void()>)> onWindowThread;
};

// Builds the link to page `pageId` with the CD flag (negative none, 0 or 1),
// opens it and tells the user when no browser started. The address in
// `address` when given; true when the browser opener was started.
bool OpenWebLink(const WebLinkRequest& request, unsigned pageId, const std::string* extra, int cdFlag,
                 std::string* address = nullptr);

// The extra text of the get-font link for the missing fonts (from the score
// file): names encoded, joined by "!" when several, blanks as "+", "-" as "%2D".
std::string MissingFontsLinkText(const std::vector<std::string>& names);

} // namespace app

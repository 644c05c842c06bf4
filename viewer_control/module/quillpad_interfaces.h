// The interfaces of the viewer control `Quillpad64` as a container sees them:
// the class and interface ids, `IQuillpad` with its name table, the PARAMs of
// the page handed over as a property bag, and the container's side (its
// window, navigation, status text and user agent). Header only: the container
// includes it without linking the module.
#pragma once

#include "common/viewer_identity.h"
#include "platform/com/com.h"
#include "platform/score_document_type.h"

#include <cstdint>
#include <string>

class wxWindow;

namespace quillpad {

using platform::com::Guid;
using platform::com::HRESULT;
using platform::com::IUnknown;
using platform::com::VARIANT_BOOL;

using common::viewer_identity::kModuleFile;
using common::viewer_identity::kRegisterArgument;
using common::viewer_identity::kUnregisterArgument;

// The control's class, its interface and its library.
using common::viewer_identity::kClsidQuillpad;
inline constexpr Guid kIidQuillpad{0xC51E56E1, 0xC7E5, 0x41F4, {0xA6, 0x8B, 0x4F, 0xCC, 0x88, 0xF6, 0x07, 0x0B}};
inline constexpr Guid kLibidQuillpad{0xE145950E, 0xA687, 0x4E13, {0x9D, 0xA5, 0xED, 0x05, 0x3A, 0x34, 0x2D, 0xA3}};
// Our own interfaces for the container's part.
inline constexpr Guid kIidPropertyBag{0x6A1E0B31, 0x3C52, 0x4E9A, {0x9B, 0x20, 0x51, 0x7D, 0x0E, 0x44, 0x21, 0x01}};
inline constexpr Guid kIidPersistPropertyBag{0x6A1E0B31, 0x3C52, 0x4E9A, {0x9B, 0x20, 0x51, 0x7D, 0x0E, 0x44, 0x21, 0x02}};
inline constexpr Guid kIidControlWindow{0x6A1E0B31, 0x3C52, 0x4E9A, {0x9B, 0x20, 0x51, 0x7D, 0x0E, 0x44, 0x21, 0x03}};

// The document type a `.mtd` link is shown full-page for.
inline constexpr const char* kContentType = platform::kScoreMimeTypeName;
inline constexpr const char* kProgId = "Velmora.Quillpad.1";

class IQuillpad : public IUnknown {
public:
    virtual HRESULT get_RevMajor(int32_t* value) = 0;
    virtual HRESULT get_RevMinor(int32_t* value) = 0;
    virtual HRESULT get_RevRelease(int32_t* value) = 0;
    virtual HRESULT get_IsActiveX(VARIANT_BOOL* value) = 0;
    // `fileExtension` null: the argument was left out.
    virtual HRESULT IsPlayerPresent(const char* fileExtension, VARIANT_BOOL* yes) = 0;
    virtual HRESULT get_BitLength(int32_t* value) = 0;

protected:
    ~IQuillpad() = default;
};

// Dispatch ids of IQuillpad's members.
inline constexpr platform::com::DispatchName kQuillpadNames[] = {
    {"RevMajor", 1}, {"RevMinor", 2}, {"RevRelease", 3}, {"IsActiveX", 4}, {"IsPlayerPresent", 5}, {"BitLength", 6},
};
inline constexpr platform::com::NameTable kQuillpadNameTable{kQuillpadNames};

// The OBJECT tag's PARAMs in the order of the page.
class IPropertyBag : public IUnknown {
public:
    virtual uint32_t CountProperties() = 0;
    // The property's name and value; `isText` false for a value that is no
    // text (which ends the control's reading).
    virtual HRESULT GetProperty(uint32_t index, std::string* name, std::string* value, bool* isText) = 0;

protected:
    ~IPropertyBag() = default;
};

class IPersistPropertyBag : public IUnknown {
public:
    // Reads the PARAMs; a null bag loads the defaults.
    virtual HRESULT Load(IPropertyBag* bag) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

// What the container does for the control (its client site and frame).
class IQuillpadSite {
public:
    virtual ~IQuillpadSite() = default;
    // `target` null: a new browser window; "_self", "_parent", "_top" or
    // another name otherwise.
    virtual bool Navigate(const std::string& address, const char* target) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual bool OpenTextWindow(const std::string& text) = 0;
    virtual std::string UserAgent() = 0;
    // The page's own address (relative addresses are resolved against it).
    virtual std::string PageAddress() = 0;
    // The container's top-level window id, given to the desktop program so
    // that its Back command returns to the page.
    virtual unsigned long TopLevelWindowId() = 0;
    // The control has just shown the first page of its document; a container
    // may time its start by it.
    virtual void FirstPagePainted() {}
};

class IControlWindow : public IUnknown {
public:
    // The site stays the container's and must outlive the control's window.
    virtual HRESULT SetSite(IQuillpadSite* site) = 0;
    // In-place activation: the control window as a child of `parent`.
    virtual HRESULT CreateControlWindow(wxWindow* parent, int x, int y, int width, int height, wxWindow** made) = 0;
    // The control's window goes (before the last Release).
    virtual HRESULT Close() = 0;

protected:
    ~IControlWindow() = default;
};

} // namespace quillpad

// CNumericEdit: the toolbar's tempo control. An edit box showing the tempo
// in beats per minute, spin arrows (CSpinArrows), a button back to the
// piece's speed and a thin position bar that a click or drag sets. It works
// on the position scale of TempoScale; the frame hears every position that
// takes effect.
#pragma once

#include "app/tempo_scale.h"
#include "app/ui/spin_arrows.h"

#include <wx/control.h>

#include <functional>

class wxTextCtrl;
class wxButton;

namespace app {

class CNumericEdit : public wxControl {
public:
    // Style bits.
    static constexpr int kShowSpin = 1;
    static constexpr int kShowDropButton = 2;
    static constexpr int kShowBar = 4;
    static constexpr int kNotifyWhileTracking = 8;

    CNumericEdit(wxWindow* parent, int id, int style);

    void SetPos(int position);
    int GetPos() const { return position_; }
    void SetValue(int value);
    int GetValue() const { return value_; }
    void SetBaseTempo(int tempo);
    void SetRange(int minimum, int maximum);
    const TempoScale& Scale() const { return scale_; }
    // Back to the piece's own speed.
    void SetNormal();

    // Called with each position that takes effect (the frame's tempo change).
    void SetPositionHandler(std::function<void(int)> handler) { onPosition_ = std::move(handler); }

    // The edit box's Enter: the typed tempo, saturated and held in the range.
    void ApplyTypedValue();
    wxTextCtrl* EditBox() const { return edit_; }

    // The drop button's slider: opens it under the pointer; while it is open
    // each position it reaches takes effect.
    void OpenPopup();
    wxWindow* Popup() const { return popup_; }
    // From the popup: it opened, or it ended (the focus then returns to the
    // edit box unless `keepFocus`).
    void OnPopupOpened();
    void OnPopupEnded(bool keepFocus);

protected:
    wxSize DoGetBestSize() const override { return GetMinSize(); }

private:
    void LayoutChildren();
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnBarMouse(wxMouseEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnEditKey(wxKeyEvent& event);
    void OnEditChar(wxKeyEvent& event);
    void ShowValue();
    wxRect BarRect() const;

    int style_;
    TempoScale scale_;
    int value_ = 60;
    int position_ = kTempoPositionNormal;
    bool dragging_ = false;
    bool tracking_ = false;
    bool settingPosition_ = false;
    bool settingValue_ = false;
    wxTextCtrl* edit_ = nullptr;
    CSpinArrows* spin_ = nullptr;
    wxButton* dropButton_ = nullptr;
    wxWindow* popup_ = nullptr;
    std::function<void(int)> onPosition_;
};

} // namespace app

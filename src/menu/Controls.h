#pragma once

// The menu's plain controls as small components: a push button and an edit box. Each keeps its
// object in a window property; the parent hands WM_COMMAND, WM_DRAWITEM and WM_CTLCOLOREDIT on to
// the control they name (TControl::FromHandle), which reports them as named events.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <functional>
#include <string>

namespace halvex {

class TControl {
public:
    TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl();

    [[nodiscard]] HWND handle() const noexcept { return handle_; }
    // The component of a control; null for any other window.
    [[nodiscard]] static TControl* FromHandle(HWND window) noexcept;

    // The parent's messages about this control.
    virtual void Command(WORD) {}
    // True when the control drew itself.
    virtual bool Draw(const DRAWITEMSTRUCT&) { return false; }
    // The brush of an edit control's background, having set the colours on dc; null for the default.
    virtual HBRUSH Colours(HDC) { return nullptr; }

    void MoveTo(const RECT& bounds);
    void SetVisible(bool visible);
    void SetFont(HFONT font, bool redraw);
    // Visible and enabled on a visible window.
    [[nodiscard]] bool CanTakeFocus() const noexcept;
    [[nodiscard]] std::wstring Text() const;

protected:
    // Makes the native control as a child of parent; false when Windows refused.
    [[nodiscard]] bool Make(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, HFONT font);

private:
    HWND handle_ = nullptr;
};

class TButton final : public TControl {
public:
    [[nodiscard]] bool Create(HWND parent, const wchar_t* caption, DWORD style, HFONT font)
    {
        return Make(parent, L"BUTTON", caption, style, font);
    }
    void SetCaption(const wchar_t* caption);

    std::function<void()> OnClick;
    // An owner-drawn button paints itself through this.
    std::function<void(const DRAWITEMSTRUCT&)> OnDraw;

    void Command(WORD code) override;
    bool Draw(const DRAWITEMSTRUCT& item) override;
};

class TEditBox final : public TControl {
public:
    [[nodiscard]] bool Create(HWND parent, const wchar_t* text, DWORD style, HFONT font)
    {
        return Make(parent, L"EDIT", text, style, font);
    }
    void SetText(const wchar_t* text);
    void SetTextColour(COLORREF colour) noexcept { textColour_ = colour; }
    [[nodiscard]] COLORREF TextColour() const noexcept { return textColour_; }

    std::function<void()> OnFocus;   // the box took the focus
    std::function<void()> OnChange;  // its text changed, by the user or not

    void Command(WORD code) override;
    HBRUSH Colours(HDC dc) override;

private:
    COLORREF textColour_ = ::GetSysColor(COLOR_WINDOWTEXT);
};

} // namespace halvex

/*
 * Ties each native control to its TControl object through a window property. Make creates the
 * child window, stores the object pointer in the property and sets the font. FromHandle reads the
 * pointer back, so the parent can forward notifications to Command, Draw or Colours. The button
 * and edit box subclasses turn notification codes into their callbacks.
 */
#include "menu/Controls.h"

namespace halvex {

namespace {

constexpr wchar_t ControlProperty[] = L"Halvex.Control";

} // namespace

TControl::~TControl()
{
    // The property is removed only while the window still exists.
    if (handle_ && ::IsWindow(handle_))
        ::RemovePropW(handle_, ControlProperty);
}

TControl* TControl::FromHandle(HWND window) noexcept
{
    // A window without the property yields null from GetPropW, so any other window maps to null.
    return window ? static_cast<TControl*>(::GetPropW(window, ControlProperty)) : nullptr;
}

bool TControl::Make(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, HFONT font)
{
    // WS_CHILD is always added, and the size starts at zero until MoveTo places the control.
    handle_ = ::CreateWindowExW(0, className, text, WS_CHILD | style, 0, 0, 0, 0, parent, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    if (!handle_)
        return false;
    ::SetPropW(handle_, ControlProperty, this);
    SetFont(font, false);
    return true;
}

void TControl::MoveTo(const RECT& bounds)
{
    ::MoveWindow(handle_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
}

// SW_SHOWNA shows the control without activating it.
void TControl::SetVisible(bool visible) { ::ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE); }

void TControl::SetFont(HFONT font, bool redraw)
{
    ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

bool TControl::CanTakeFocus() const noexcept
{
    // A hidden menu window blocks the focus even when the control itself is visible.
    return handle_ && ::IsWindowVisible(handle_) && ::IsWindowEnabled(handle_) &&
           ::IsWindowVisible(::GetAncestor(handle_, GA_ROOT));
}

std::wstring TControl::Text() const
{
    const int length = ::GetWindowTextLengthW(handle_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // The buffer holds one more character for the terminator, and the string is then cut to the
    // count copied: a length of 5 gives a buffer of 6, trimmed back to 5.
    text.resize(static_cast<size_t>(::GetWindowTextW(handle_, text.data(), length + 1)));
    return text;
}

// The invalidation makes an owner-drawn button repaint with its new caption.
void TButton::SetCaption(const wchar_t* caption)
{
    ::SetWindowTextW(handle(), caption);
    ::InvalidateRect(handle(), nullptr, TRUE);
}

void TButton::Command(WORD code)
{
    if (code == BN_CLICKED && OnClick)
        OnClick();
}

bool TButton::Draw(const DRAWITEMSTRUCT& item)
{
    // Returning false without a handler leaves the painting to the parent's default handling.
    if (!OnDraw)
        return false;
    OnDraw(item);
    return true;
}

void TEditBox::SetText(const wchar_t* text) { ::SetWindowTextW(handle(), text); }

void TEditBox::Command(WORD code)
{
    if (code == EN_SETFOCUS && OnFocus)
        OnFocus();
    else if (code == EN_CHANGE && OnChange)
        OnChange();
}

HBRUSH TEditBox::Colours(HDC dc)
{
    ::SetTextColor(dc, textColour_);
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    return ::GetSysColorBrush(COLOR_WINDOW);
}

} // namespace halvex

#pragma once

// The About window "About" (class TForm3): the product's name, version and the vendor's addresses.
// Made on first use without an owner, shown without modality, hidden by Close, Escape and the close
// box, shown again by later calls; it lives as long as the process. Main thread only.

#include "platform/Handles.h"
#include "platform/Window.h"

#include <string>

namespace halvex {

inline constexpr wchar_t VendorHomePageAddress[] = L"https://www.tervane.com/";
inline constexpr wchar_t VendorSupportPageAddress[] = L"https://www.tervane.com/support/";
inline constexpr wchar_t VendorSupportMailAddress[] = L"support@tervane.com";
inline constexpr wchar_t AboutNotice[] = L"Freeware. \u00A9 Tervane, all rights reserved.";

class TForm3 final : public Window {
public:
    // Not scaled with the screen's resolution.
    static constexpr int ClientWidth = 404;
    static constexpr int ClientHeight = 206;

    TForm3() = default;

    // Makes the native window, hidden; false when Windows refused.
    [[nodiscard]] bool CreateForm() noexcept;
    // Centres the window over the menu and shows it in front, with the focus on Close.
    void ShowForm();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateControls();
    void PaintLogo(HDC dc);
    void Label3bClick();
    void Label4bClick();
    void Button1Click();

    HWND Label1a = nullptr;
    HWND VersionLabel = nullptr;
    HWND Label1b = nullptr;
    HWND Label3a = nullptr;
    HWND Label3b = nullptr;
    HWND Label4a = nullptr;
    HWND Label4b = nullptr;
    HWND Button1 = nullptr;
    UniqueIcon logo;
    UniqueFont font;
    UniqueFont titleFont;
    UniqueFont linkFont;
    UniqueBrush background;
};

// "Version 2.0": the major and minor file version of the program's own version resource.
[[nodiscard]] std::wstring VersionText();

// Creates the window on first use and shows it.
void ShowAbout() noexcept;
// The window once it has been made; null before.
[[nodiscard]] HWND AboutWindow() noexcept;
// Gives the window its keys (Escape and Enter close it, Tab moves between its links' button); true
// when the message was used up. The message loop asks before it dispatches.
bool IsAboutDialogMessage(MSG& msg) noexcept;

} // namespace halvex

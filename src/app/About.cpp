/*
 * Builds and runs the About window. CreateForm registers the class and makes a hidden popup whose
 * WM_CREATE runs CreateControls, which lays out static labels and a Close button sized with Arial
 * fonts. HandleMessage paints the background and the logo, colours the two link labels and hands
 * their clicks to the shell. VersionText reads the major and minor file version from the
 * executable's own version resource and falls back to the build's numbers. ShowAbout makes the
 * single form on first use and shows that same form again later, since closing it in any way only
 * hides it.
 */
#include "app/About.h"

#include "app/SecondaryWindow.h"
#include "platform/Logger.h"
#include "resources/ResourceIds.h"
#include "resources/Version.h"

#include <shellapi.h>

#include <cstring>

namespace halvex {

namespace {

constexpr wchar_t AboutClass[] = L"TForm3";
constexpr DWORD FormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// In front of the menu, which is itself topmost.
constexpr DWORD FormExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
constexpr COLORREF FormColour = RGB(240, 240, 240);
constexpr COLORREF TextColour = RGB(102, 102, 102);
constexpr COLORREF LinkColour = RGB(0, 0, 255);
// The logo's place in client coordinates, 64 by 64 pixels to match the size the icon is loaded at
// in CreateControls.
constexpr RECT LogoBounds{24, 47, 24 + 64, 47 + 64};
constexpr int IdButton1 = IDCANCEL;
constexpr int IdLabel3b = 103;
constexpr int IdLabel4b = 104;

// Made on first use and kept until the process ends, window and all.
TForm3* AboutForm = nullptr;

// The height is negative so that it names the character height rather than the cell height: 8
// points at 96 pixels per inch gives MulDiv(8, 96, 72) = 11, rounded from 10.67, so -11.
UniqueFont MakeArialFont(int points, bool bold, bool underline)
{
    const int logPixels = ScreenPixelsPerInch();
    return UniqueFont(::CreateFontW(-::MulDiv(points, logPixels, 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                                    underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial"));
}

// The pixel size of one line of text drawn in font on the window's DC, used to size the labels to
// their text.
SIZE TextSize(HWND window, HFONT font, const wchar_t* text)
{
    SIZE size{};
    const WindowDC dc(window);
    const SelectedObject selected(dc.get(), font);
    ::GetTextExtentPoint32W(dc.get(), text, static_cast<int>(std::wcslen(text)), &size);
    return size;
}

void OpenPage(HWND window, const wchar_t* address)
{
    const auto result =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(window, L"open", address, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success; 32 or less is an error code, which is
    // only logged.
    if (result <= 32)
        Log(std::wstring(L"About.OpenPage: could not open ") + address + L" (" + std::to_wstring(result) + L")");
}

} // namespace

std::wstring VersionText()
{
    // The fixed part of the version resource starts with its signature, on a four-byte boundary.
    std::wstring version =
        L"Version " + std::to_wstring(HALVEX_VERSION_MAJOR) + L"." + std::to_wstring(HALVEX_VERSION_MINOR);
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
    HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
    const auto* bytes = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    const DWORD size = found ? ::SizeofResource(nullptr, found) : 0;
    // Steps 4 bytes at a time and stops where a whole VS_FIXEDFILEINFO would no longer fit; with
    // no resource, bytes is null or size is 0, so the loop never runs and the build's own version
    // stays.
    for (DWORD offset = 0; bytes && offset + sizeof(VS_FIXEDFILEINFO) <= size; offset += 4) {
        VS_FIXEDFILEINFO info;
        // memcpy makes no demand on the alignment of bytes + offset.
        std::memcpy(&info, bytes + offset, sizeof(info));
        if (info.dwSignature == VS_FFI_SIGNATURE) {
            // The major number is the high word of dwFileVersionMS and the minor its low word, so
            // 0x00020000 reads as "Version 2.0".
            version = L"Version " + std::to_wstring(HIWORD(info.dwFileVersionMS)) + L"." +
                      std::to_wstring(LOWORD(info.dwFileVersionMS));
            break;
        }
    }
    return version;
}

bool TForm3::CreateForm() noexcept
{
    HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_HALVEX));
    // Registered with no class brush; WM_ERASEBKGND fills the client area with the form's own
    // colour instead.
    if (!RegisterClassOnce(AboutClass, nullptr, icon))
        return false;
    // AdjustWindowRectEx grows the fixed 404 by 206 client area by the caption and the dialog
    // frame, so Create gets the outer size.
    RECT frame{0, 0, ClientWidth, ClientHeight};
    ::AdjustWindowRectEx(&frame, FormStyle, FALSE, FormExStyle);
    return Create(FormExStyle, AboutClass, L"About", FormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  frame.right - frame.left, frame.bottom - frame.top, nullptr);
}

void TForm3::CreateControls()
{
    // The fonts and the brush are kept as members because controls given a font with WM_SETFONT go
    // on drawing with it.
    background.reset(::CreateSolidBrush(FormColour));
    font = MakeArialFont(8, false, false);
    titleFont = MakeArialFont(14, true, false);
    linkFont = MakeArialFont(8, false, true);
    logo.reset(static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_HALVEX), IMAGE_ICON, 64, 64, 0)));

    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    auto make = [&](const wchar_t* className, const wchar_t* caption, DWORD style, int x, int y, int width,
                    int height, int id, HFONT controlFont) {
        HWND control = ::CreateWindowExW(0, className, caption, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                         handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                         nullptr);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), FALSE);
        return control;
    };
    // The labels size themselves to their text, as labels do; the centred ones keep their width.
    auto label = [&](const wchar_t* text, DWORD style, int x, int y, HFONT labelFont, int id = -1) {
        const SIZE size = TextSize(handle(), labelFont, text);
        return make(WC_STATICW, text, style | SS_NOPREFIX, x, y, size.cx, size.cy, id, labelFont);
    };
    Label1a = label(L"Halvex Start Menu", SS_LEFT, 104, 7, titleFont.get());
    const std::wstring version = VersionText();
    VersionLabel = label(version.c_str(), SS_CENTER, 188, 35, font.get());
    const SIZE notice = TextSize(handle(), font.get(), AboutNotice);
    // The notice keeps a fixed width of 241 pixels and is centred in it; only its height comes
    // from the measured text.
    Label1b = make(WC_STATICW, AboutNotice, SS_CENTER | SS_NOPREFIX, 104, 65, 241, notice.cy, -1, font.get());
    const SIZE internet = TextSize(handle(), font.get(), L"Internet:");
    // The captions are right-aligned to end at x = 164, so a caption 50 pixels wide starts at 114;
    // the values beside them start at 180.
    Label3a = make(WC_STATICW, L"Internet:", SS_RIGHT, 164 - internet.cx, 89, internet.cx, internet.cy, -1,
                   font.get());
    // SS_NOTIFY makes the link labels send STN_CLICKED with their ids, which HandleMessage turns
    // into opening the pages.
    Label3b = label(L"www.tervane.com", SS_LEFT | SS_NOTIFY, 180, 89, linkFont.get(), IdLabel3b);
    const SIZE mail = TextSize(handle(), font.get(), L"E-mail:");
    Label4a = make(WC_STATICW, L"E-mail:", SS_RIGHT, 164 - mail.cx, 113, mail.cx, mail.cy, -1, font.get());
    Label4b = label(VendorSupportMailAddress, SS_LEFT | SS_NOTIFY, 180, 113, linkFont.get(), IdLabel4b);
    // IdButton1 is IDCANCEL, so Escape routed through the dialog keys reaches the same hide as a
    // click on Close.
    Button1 = make(WC_BUTTONW, L"Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 166, 154, 75, 25, IdButton1, font.get());
}

void TForm3::PaintLogo(HDC dc)
{
    if (logo)
        ::DrawIconEx(dc, LogoBounds.left, LogoBounds.top, logo.get(), LogoBounds.right - LogoBounds.left,
                     LogoBounds.bottom - LogoBounds.top, 0, nullptr, DI_NORMAL);
}

void TForm3::ShowForm()
{
    // Every call centres and shows the form, whether it is new or was hidden, and puts the focus
    // on Close.
    CenterOverMenu(handle());
    ::ShowWindow(handle(), SW_SHOW);
    ::SetForegroundWindow(handle());
    ::SetFocus(Button1);
}

void TForm3::Label3bClick() { OpenPage(handle(), VendorHomePageAddress); }

// The support address is shown; its page is opened rather than a mail program.
void TForm3::Label4bClick() { OpenPage(handle(), VendorSupportPageAddress); }

// Closing only hides the window: the next ShowAbout shows the same one.
void TForm3::Button1Click() { ::ShowWindow(handle(), SW_HIDE); }

LRESULT TForm3::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateControls();
        return 0;
    // Returning 1 tells Windows the background is erased, which the brushless class would not do
    // itself.
    case WM_ERASEBKGND: {
        RECT client{};
        ::GetClientRect(handle(), &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, background.get());
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(handle(), &paint);
        PaintLogo(dc);
        ::EndPaint(handle(), &paint);
        return 0;
    }
    // The returned brush paints each static control's background in the form's colour, and
    // SetBkColor gives the text cells the same colour.
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        HWND control = reinterpret_cast<HWND>(lParam);
        ::SetTextColor(dc, control == Label3b || control == Label4b ? LinkColour : TextColour);
        ::SetBkColor(dc, FormColour);
        return reinterpret_cast<LRESULT>(background.get());
    }
    // wParam is the window under the cursor; over the two links the hand is set, and TRUE keeps
    // the default handler from resetting it.
    case WM_SETCURSOR: {
        HWND over = reinterpret_cast<HWND>(wParam);
        if (over == Label3b || over == Label4b) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        return DefaultHandling(message, wParam, lParam);
    }
    case WM_COMMAND:
        // Close, and Enter and Escape through the dialog keys of the message loop.
        if (LOWORD(wParam) == IdButton1 || LOWORD(wParam) == IDOK)
            Button1Click();
        else if (LOWORD(wParam) == IdLabel3b && HIWORD(wParam) == STN_CLICKED)
            Label3bClick();
        else if (LOWORD(wParam) == IdLabel4b && HIWORD(wParam) == STN_CLICKED)
            Label4bClick();
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            Button1Click();
            return 0;
        }
        return DefaultHandling(message, wParam, lParam);
    case WM_NEXTDLGCTL:
        MoveDialogFocus(handle(), wParam, lParam);
        return 0;
    case WM_CLOSE:
        Button1Click();
        return 0;
    // Focus given to the form itself is passed on to Close, so that the keys reach a control.
    case WM_SETFOCUS:
        ::SetFocus(Button1);
        return 0;
    default:
        return DefaultHandling(message, wParam, lParam);
    }
}

void ShowAbout() noexcept { ShowSecondaryForm(AboutForm, L"About.ShowAbout"); }

HWND AboutWindow() noexcept { return AboutForm ? AboutForm->handle() : nullptr; }

bool IsAboutDialogMessage(MSG& msg) noexcept { return IsSecondaryDialogMessage(AboutWindow(), msg); }

} // namespace halvex

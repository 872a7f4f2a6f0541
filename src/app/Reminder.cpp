/*
 * Shows a translucent, topmost, borderless hint centred on the primary screen for a fixed time,
 * then ends the message loop. CreateForm sets logPixels, registers the class and calls Create,
 * which sends WM_CREATE so that HandleMessage runs FormCreate. FormCreate builds the fonts, the
 * icon and the two labels and starts Timer1. When Timer1 fires, Timer1Timer posts the quit message
 * that ends the loop in RunReminder.
 */
#include "app/Reminder.h"

#include "platform/Logger.h"
#include "resources/ResourceIds.h"

#include <shobjidl.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace halvex {

namespace {

constexpr wchar_t ReminderClass[] = L"TReminderForm";
constexpr COLORREF HintColour = RGB(128, 128, 128);
constexpr wchar_t Title[] = L"Halvex Start Menu";
constexpr wchar_t Hint[] = L"Click in left bottom corner of the desktop or press Win button on the keybord";

// A negative height asks for the character height in pixels: 8 points at 96 dpi is MulDiv(8, 96,
// 72) = 11, so the height passed is -11.
UniqueFont MakeTahomaFont(int points, int logPixels)
{
    return UniqueFont(::CreateFontW(-::MulDiv(points, logPixels, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                    DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
}

// The hint has no taskbar button; where the shell's list cannot be had, it keeps one.
void RemoveTaskbarButton(HWND window)
{
    ComPtr<ITaskbarList> taskbarList;
    if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&taskbarList)))) {
        taskbarList->HrInit();
        taskbarList->DeleteTab(window);
    }
}

} // namespace

bool TReminderForm::CreateForm() noexcept
{
    // Set before Create, because WM_CREATE arrives inside Create and FormCreate sizes everything
    // through Scaled.
    logPixels = ScreenPixelsPerInch();
    HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_HALVEX));
    if (!RegisterClassOnce(ReminderClass, ::GetSysColorBrush(COLOR_BTNFACE), icon))
        return false;
    // Borderless, so the window is its client area; centred on the primary screen.
    const int width = Scaled(ClientWidth), height = Scaled(ClientHeight);
    // At 96 dpi on a 1920-pixel screen, (1920 - 408) / 2 = 756.
    const int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    // WS_EX_LAYERED is what lets SetLayeredWindowAttributes apply Opacity (200 of 255) below.
    if (!Create(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, ReminderClass, L"ReminderForm", WS_POPUP, left,
                top, width, height, nullptr))
        return false;
    ::SetLayeredWindowAttributes(handle(), 0, Opacity, LWA_ALPHA);
    // Needs the COM apartment that RunReminder opens before creating the form.
    RemoveTaskbarButton(handle());
    ::ShowWindow(handle(), SW_SHOW);
    ::UpdateWindow(handle());
    return true;
}

void TReminderForm::FormCreate()
{
    windowFont = MakeTahomaFont(8, logPixels);
    titleFont = MakeTahomaFont(18, logPixels);
    hintFont = MakeTahomaFont(20, logPixels);
    ::SendMessageW(handle(), WM_SETFONT, reinterpret_cast<WPARAM>(windowFont.get()), FALSE);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // At 144 dpi the 32-pixel icon becomes 48 pixels, and the static control is given the same
    // size.
    const int size = Scaled(32);
    picture.reset(static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(IDI_HALVEX), IMAGE_ICON, size, size, 0)));
    HWND image = ::CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL,
                                   Scaled(72), Scaled(5), size, size, handle(), nullptr, instance, nullptr);
    ::SendMessageW(image, STM_SETICON, reinterpret_cast<WPARAM>(picture.get()), 0);
    Label1 = ::CreateWindowExW(0, WC_STATICW, Title, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, Scaled(110),
                               Scaled(8), Scaled(288), Scaled(25), handle(), nullptr, instance, nullptr);
    ::SendMessageW(Label1, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont.get()), FALSE);
    // The handle is kept so that WM_CTLCOLORSTATIC can tell the hint from the title.
    lblHint = ::CreateWindowExW(0, WC_STATICW, Hint, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 0, Scaled(43),
                                Scaled(ClientWidth), Scaled(ClientHeight - 43), handle(), nullptr, instance, nullptr);
    ::SendMessageW(lblHint, WM_SETFONT, reinterpret_cast<WPARAM>(hintFont.get()), FALSE);
    ::SetTimer(handle(), Timer1, LifetimeMs, nullptr);
}

// Killing the timer first makes it fire only once.
void TReminderForm::Timer1Timer()
{
    ::KillTimer(handle(), Timer1);
    ::PostQuitMessage(0);
}

LRESULT TReminderForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        FormCreate();
        return 0;
    case WM_TIMER:
        // Timer ids other than Timer1 are swallowed without action.
        if (wParam == Timer1)
            Timer1Timer();
        return 0;
    // The brush returned matches the class background, so the labels' backgrounds blend into the
    // form; it is a system brush and is not freed.
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, reinterpret_cast<HWND>(lParam) == lblHint ? HintColour : ::GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    // Answering 0 instead of passing the message on keeps the default handling from destroying the
    // window.
    case WM_CLOSE:
        // Alt+F4 and the like: the hint stays its five seconds.
        return 0;
    default:
        return DefaultHandling(message, wParam, lParam);
    }
}

void RunReminder()
{
    ComInit com;
    TReminderForm form;
    if (!form.CreateForm()) {
        Log(L"Reminder.RunReminder: the window could not be created");
        return;
    }
    MSG msg;
    // The loop ends on WM_QUIT (0) and also on an error (-1).
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

} // namespace halvex

// The start button made inside the test process, in the stand-in's taskbar: its picture's drawing,
// which the screen never shows under Wine (a child of another process's window is not painted there),
// printed into a bitmap instead; and the events it reports.

#include "activation/StartButton.h"

#include "E2E.h"
#include "taskbar/StandInProtocol.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace halvex;

namespace {

constexpr COLORREF Below = RGB(200, 60, 30);

struct Pixels {
    UniqueBitmap bitmap;
    std::uint32_t* bits = nullptr;
};

// A top-down 32-bit bitmap filled with one colour.
Pixels FilledBitmap(int width, int height, COLORREF colour)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    Pixels p;
    void* bits = nullptr;
    p.bitmap.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    p.bits = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i)
        p.bits[i] = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    return p;
}

} // namespace

TEST(StartButtonWindow, DrawsItsPictureBlendedByItsAlphaOverWhatIsBelow)
{
    e2e::TaskbarStandIn taskbar;
    TStartButton button({});
    button.CreateStartButton();
    ASSERT_NE(button.panel(), nullptr);
    EXPECT_EQ(::GetParent(button.panel()), taskbar.tray());
    HWND picture = ::FindWindowExW(button.panel(), nullptr, L"THalvexWinLogo", nullptr);
    ASSERT_NE(picture, nullptr);

    const Picture expected = LoadPicture(IDP_WINLOGO);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected.width, 32);
    Pixels printed = FilledBitmap(expected.width, expected.height, Below);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, printed.bitmap.get());
    ::SendMessageW(picture, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::GdiFlush();
    ::SelectObject(dc, old);
    ::DeleteDC(dc);

    // Premultiplied source over the colour below: out = src + below * (255 - alpha) / 255.
    DIBSECTION section{};
    ASSERT_TRUE(::GetObjectW(expected.bitmap.get(), sizeof(section), &section));
    const auto* source = static_cast<const std::uint32_t*>(section.dsBm.bmBits);
    int transparent = 0, opaque = 0, wrong = 0;
    for (int i = 0; i < expected.width * expected.height; ++i) {
        const std::uint32_t s = source[i], d = printed.bits[i];
        const int alpha = static_cast<int>(s >> 24);
        transparent += alpha == 0;
        opaque += alpha == 255;
        const int below[3] = {GetBValue(Below), GetGValue(Below), GetRValue(Below)};
        for (int channel = 0; channel < 3; ++channel) {
            const int src = static_cast<int>((s >> (8 * channel)) & 0xFF);
            const int want = src + below[channel] * (255 - alpha) / 255;
            const int got = static_cast<int>((d >> (8 * channel)) & 0xFF);
            if (std::abs(got - want) > 2)
                ++wrong;
        }
    }
    // The picture has both: without blending, or drawn elsewhere, the check above would show it.
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(wrong, 0);
    button.RemoveStartButton();
    EXPECT_EQ(button.panel(), nullptr);
}

TEST(StartButtonWindow, AsksTheMenuToFindItsPlaceWhenTheTaskbarChanges)
{
    e2e::TaskbarStandIn taskbar;
    int positions = 0;
    TStartButton button({nullptr, [&] { ++positions; }});
    button.CreateStartButton();
    // Creation reads the bands for the first time: the menu is placed once.
    EXPECT_EQ(positions, 1);
    // A quiet taskbar: ticks that find nothing changed ask nothing of the menu.
    RECT placed{};
    ASSERT_TRUE(e2e::WaitFor([&] {
        placed = e2e::RectInParent(taskbar.bands());
        return placed.left == StartButtonThickness;
    }));
    // The ticks are running: a band put back at the taskbar's edge, at the same size, is moved aside
    // again by the next one, which finds the taskbar itself unchanged.
    ::SetWindowPos(taskbar.bands(), nullptr, 0, placed.top, placed.right, placed.bottom - placed.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(e2e::WaitFor([&] { return e2e::RectInParent(taskbar.bands()).left == StartButtonThickness; }));
    EXPECT_EQ(positions, 1);
    // A taller taskbar changes the bands' bottom.
    ::SendMessageW(taskbar.tray(), standin::WM_STANDIN_MOVE, static_cast<WPARAM>(standin::Edge::Bottom), 60);
    EXPECT_TRUE(e2e::WaitFor([&] { return positions == 2 && e2e::RectInParent(taskbar.bands()).left == 45; }));
    button.RemoveStartButton();
}

// The menu's pictures as the program gets them: carried by both executables byte for byte as drawn,
// loaded from the 64-bit one into DIB sections with exactly the meant pixels, and drawn with alpha.
// The look the menu relies on is checked here from its own description, not from the generator: the
// arrow glyphs row by row, white on transparent where the pictures sit on the window's blue, the
// four roles of the small icons.

#include "E2E.h"
#include "PeResources.h"
#include "TestData.h"

#include "resources/Pictures.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace pngtest;
using halvex::DecodePicture;
using halvex::DrawPicture;
using halvex::LoadPicture;
using halvex::Picture;
using halvex::png::AlphaMode;

namespace {

// The program, loaded as a data file so that its resources can be read without running it.
class ProgramResources {
public:
    // Loads the 64-bit program as a data file and image resource, so its resources can be read
    // without running it; module_ is null when the load fails.
    ProgramResources()
        : module_(::LoadLibraryExW(e2e::HalvexExe().c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    // Frees the module only when the load succeeded.
    ~ProgramResources()
    {
        if (module_)
            ::FreeLibrary(module_);
    }
    // Copying is deleted so that the module is freed exactly once, by its one owner.
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

// The bitmap's pixels as GDI sees them, rows from the top down (whatever order they have in memory),
// after checking that it is a 32-bit DIB section.
std::vector<std::uint8_t> PixelsOf(const Picture& picture)
{
    // GetObjectW fills the whole DIBSECTION only for a DIB section; an ordinary bitmap reports the
    // smaller BITMAP size, so a size mismatch means the loader made the wrong kind of bitmap.
    DIBSECTION dib{};
    if (::GetObjectW(picture.bitmap.get(), sizeof(dib), &dib) != sizeof(dib)) {
        ADD_FAILURE() << "not a DIB section";
        return {};
    }
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(dib.dsBm.bmWidth, picture.width);
    EXPECT_EQ(dib.dsBm.bmHeight, picture.height);
    BITMAPINFO info{};
    // The negative height asks GetDIBits for top-down rows, so row 0 of the buffer is always the
    // picture's top row, whatever order the section keeps in memory. BI_RGB at 32 bits gives four
    // bytes per pixel in B, G, R, A order.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // Four bytes per pixel with no row padding; for example, a 32 x 32 picture needs 4096 bytes.
    std::vector<std::uint8_t> pixels(std::size_t(picture.width) * picture.height * 4);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // GetDIBits returns the number of rows it copied, which is checked against the height below.
    const int rows = ::GetDIBits(dc, picture.bitmap.get(), 0, UINT(picture.height), pixels.data(), &info, DIB_RGB_COLORS);
    ::DeleteDC(dc);
    EXPECT_EQ(rows, picture.height);
    return pixels;
}

// The straight RGBA pixel at (x, y) of a picture loaded with AlphaMode::Straight.
struct Rgba {
    int r, g, b, a;
};
Rgba At(const std::vector<std::uint8_t>& bgra, int width, int x, int y)
{
    // Pixels are packed four bytes apart, row after row. For example, in a 64-wide strip the pixel
    // (56, 8) starts at byte (8 * 64 + 56) * 4 = 2272. The bytes are in B, G, R, A order, so red
    // is p[2].
    const std::uint8_t* p = bgra.data() + (std::size_t(y) * width + x) * 4;
    return {p[2], p[1], p[0], p[3]};
}

// Each menu picture's RCDATA resource must match the picture file byte for byte, in the 64-bit
// build and in the 32-bit build alike.
TEST(Pictures, BothExecutablesCarryEveryPictureAsDrawn)
{
    const std::vector<std::pair<const char*, std::wstring>> builds{
        {"x86_64", e2e::HalvexExe()}, {"i686", e2e::FromBuildPath(HALVEX_I686_EXE_PATH)}};
    for (const auto& [build, path] : builds) {
        SCOPED_TRACE(build);
        // The file is checked first, so a build that was never made is reported as missing rather
        // than as an empty resource.
        ASSERT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "missing; build both presets first";
        const PeResources program(path);
        for (const PictureInfo& picture : MenuPictures()) {
            SCOPED_TRACE(picture.name);
            // Resource type 10 is RT_RCDATA. The pictures are stored as raw files under their
            // numeric ids.
            const std::vector<BYTE> resource = program.Find(10 /* RT_RCDATA */, static_cast<WORD>(picture.id));
            ASSERT_FALSE(resource.empty()) << "no RCDATA resource " << picture.id;
            const std::vector<std::uint8_t> file = ReadFileBytes(PicturePath(picture));
            EXPECT_TRUE(std::vector<std::uint8_t>(resource.begin(), resource.end()) == file)
                << "the resource is not the committed picture file";
        }
    }
}

// Each picture is loaded in both alpha modes and compared with its expected PAM image. That image
// is converted to BGRA, premultiplied when the mode asks for it. FirstDifference returns an empty
// string when every pixel matches.
TEST(Pictures, LoadIntoDibSectionsWithTheMeantPixels)
{
    const ProgramResources program;
    ASSERT_NE(program.get(), nullptr);
    for (const PictureInfo& picture : MenuPictures()) {
        SCOPED_TRACE(picture.name);
        const RgbaImage meant = ReadPam(ExpectedPath(picture));
        ASSERT_FALSE(meant.rgba.empty());
        for (const AlphaMode alpha : {AlphaMode::Premultiplied, AlphaMode::Straight}) {
            const Picture loaded = LoadPicture(picture.id, alpha, program.get());
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded.width, int(picture.width));
            EXPECT_EQ(loaded.height, int(picture.height));
            EXPECT_EQ(FirstDifference(PixelsOf(loaded), ToBgra(meant.rgba, alpha == AlphaMode::Premultiplied),
                                      picture.width),
                      "");
        }
    }
}

// Colours in straight RGBA. MenuBlue is the same colour that DrawBlendedByTheirAlpha fills its
// surface with, where its bytes are written in B, G, R order.
const Rgba Black{0, 0, 0, 255}, White{255, 255, 255, 255}, Clear{0, 0, 0, 0}, MenuBlue{77, 141, 198, 255};

// A glyph drawn row by row: '#' is the ink, '.' the background.
struct GlyphCase {
    const char* name;
    int id;
    std::vector<std::string> rows;
    Rgba ink, background;
};

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

// Each pixel is turned back into its row's character when it matches the wanted colour, or into
// '?' when it does not. A failing row therefore prints as the glyph with '?' wherever a pixel is
// wrong.
TEST_P(Glyphs, AreDrawnRowByRowInTheirColours)
{
    const GlyphCase& glyph = GetParam();
    const ProgramResources program;
    const Picture picture = LoadPicture(glyph.id, AlphaMode::Straight, program.get());
    ASSERT_TRUE(picture);
    // The expected size comes from the drawing itself. For example, the back glyph has 10 rows of
    // 5 characters, so its picture must be 5 x 10.
    ASSERT_EQ(picture.height, int(glyph.rows.size()));
    ASSERT_EQ(picture.width, int(glyph.rows[0].size()));
    const std::vector<std::uint8_t> pixels = PixelsOf(picture);
    for (int y = 0; y < picture.height; ++y) {
        std::string actual;
        for (int x = 0; x < picture.width; ++x) {
            const Rgba p = At(pixels, picture.width, x, y);
            const Rgba& want = glyph.rows[y][x] == '#' ? glyph.ink : glyph.background;
            // A transparent background is matched on alpha alone, because the colour channels of a
            // fully clear pixel carry nothing.
            const bool same = want.a == 0 ? p.a == 0 : (p.r == want.r && p.g == want.g && p.b == want.b && p.a == want.a);
            actual += same ? glyph.rows[y][x] : '?';
        }
        EXPECT_EQ(actual, glyph.rows[y]) << "row " << y;
    }
}

// The name generator uses each case's name as the test's name.
INSTANTIATE_TEST_SUITE_P(
    Pictures, Glyphs,
    ::testing::Values(
        // The back glyph: a left-pointing triangle against the right edge.
        GlyphCase{"BackGlyph", IDP_ARROW1,
                  {"....#", "...##", "..###", ".####", "#####", "#####", ".####", "..###", "...##", "....#"}, Black, Clear},
        // The All Programs glyph: a right-pointing triangle one pixel from the left.
        GlyphCase{"AllProgramsGlyph", IDP_ARROW2,
                  {".#....", ".##...", ".###..", ".####.", ".#####", ".#####", ".####.", ".###..", ".##...", ".#...."},
                  Black, Clear},
        // The shutdown arrow: white on the column's blue, and opaque.
        GlyphCase{"ShutdownArrow", IDP_ARROW3,
                  {".#....", ".##...", ".###..", ".####.", ".#####", ".#####", ".####.", ".###..", ".##...", ".#...."},
                  White, MenuBlue}),
    [](const ::testing::TestParamInfo<GlyphCase>& glyph) { return std::string(glyph.param.name); });

TEST(Pictures, LogoAndCaptionsAreWhiteOnTransparent)
{
    const ProgramResources program;
    for (const int id : {IDP_WINLOGO, IDP_WIN8MENU, IDP_LABEL}) {
        SCOPED_TRACE(id);
        const Picture picture = LoadPicture(id, AlphaMode::Straight, program.get());
        ASSERT_TRUE(picture);
        const std::vector<std::uint8_t> pixels = PixelsOf(picture);
        // Partly transparent pixels count as ink, and they must be pure white too. Only alpha 0
        // counts as clear.
        int inked = 0, clear = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const Rgba p = At(pixels, picture.width, x, y);
                if (p.a == 0) {
                    ++clear;
                    continue;
                }
                ++inked;
                ASSERT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << "non-white ink at " << x << "," << y;
            }
        }
        // More than a twentieth of the area must be ink, and more than half must be clear. For a
        // 32 x 32 logo, that means more than 51 inked pixels and more than 512 clear ones.
        EXPECT_GT(inked, picture.width * picture.height / 20);
        EXPECT_GT(clear, picture.width * picture.height / 2);
        // The corners are background.
        for (const auto& [x, y] : {std::pair{0, 0}, {picture.width - 1, 0}, {0, picture.height - 1}})
            EXPECT_EQ(At(pixels, picture.width, x, y).a, 0);
    }
}

TEST(Pictures, LogoIsARingAroundAFlagWithSoftEdges)
{
    const ProgramResources program;
    const Picture logo = LoadPicture(IDP_WINLOGO, AlphaMode::Straight, program.get());
    ASSERT_TRUE(logo);
    const std::vector<std::uint8_t> pixels = PixelsOf(logo);
    // The width is fixed at 32 here, so the logo's pixels are read as 32 to a row.
    auto alpha = [&](int x, int y) { return At(pixels, 32, x, y).a; };
    // Along the middle row from the left: clear outside, the ring, clear inside it, the flag.
    EXPECT_EQ(alpha(0, 16), 0);
    EXPECT_EQ(alpha(2, 16), 255);
    EXPECT_EQ(alpha(6, 16), 0);
    EXPECT_EQ(alpha(12, 12), 255);
    EXPECT_EQ(alpha(16, 16), 0) << "the flag has a gap between its panes";
    int partial = 0;
    // Alpha is every fourth byte, starting at byte 3. A value strictly between 0 and 255 marks a
    // smoothed edge.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        partial += pixels[i] != 0 && pixels[i] != 255;
    EXPECT_GT(partial, 40) << "the round edges are smoothed with alpha";
}

TEST(Pictures, SmallIconsAreEmptyFolderProgramAndCross)
{
    const ProgramResources program;
    const Picture strip = LoadPicture(IDP_SMALL_ICONS, AlphaMode::Straight, program.get());
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip.width, 64);
    ASSERT_EQ(strip.height, 16);
    const std::vector<std::uint8_t> pixels = PixelsOf(strip);
    // Counts the opaque pixels of image `index` that satisfy the colour test.
    auto count = [&](int index, auto test) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Rgba p = At(pixels, 64, index * 16 + x, y);
                n += p.a == 255 && test(p);
            }
        return n;
    };
    auto any = [](const Rgba&) { return true; };
    EXPECT_EQ(count(0, any), 0);
    // count(0, any) only proves that image 0 has no opaque pixels. This loop also requires every
    // one of its pixels to be fully clear.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(At(pixels, 64, x, y).a, 0) << "image 0 is empty";
    const int yellow = count(1, [](const Rgba& p) { return p.r > 200 && p.g > 150 && p.b < 130; });
    EXPECT_GT(yellow, count(1, any) / 2) << "image 1 is a yellow folder";
    const int white = count(2, [](const Rgba& p) { return p.r == 255 && p.g == 255 && p.b == 255; });
    const int blue = count(2, [](const Rgba& p) { return p.b > 150 && p.r < 100; });
    EXPECT_GT(white, 60) << "image 2 is a window with a white client area";
    EXPECT_GT(blue, 10) << "and a blue title bar";
    const int red = count(3, [](const Rgba& p) { return p.r > 130 && p.g < 60 && p.b < 60; });
    EXPECT_GT(red, count(3, any) * 9 / 10) << "image 3 is a red cross";
    // Image 3 starts at x = 48, so (56, 8) is its centre, where the cross's strokes meet. The
    // pixel (56, 2) lies between its arms.
    EXPECT_EQ(At(pixels, 64, 48 + 8, 8).a, 255) << "crossing at the centre";
    EXPECT_EQ(At(pixels, 64, 48 + 8, 2).a, 0);

    // The strip is what an image list of 16 x 16 images takes in one call.
    HIMAGELIST list = ::ImageList_Create(16, 16, ILC_COLOR32, 4, 4);
    ASSERT_NE(list, nullptr);
    // ImageList_Add returns the index of the first image it adds, which is 0 for a fresh list. The
    // 64-wide bitmap is cut into four images of 16 x 16.
    EXPECT_EQ(::ImageList_Add(list, strip.bitmap.get(), nullptr), 0);
    EXPECT_EQ(::ImageList_GetImageCount(list), 4);
    ::ImageList_Destroy(list);
}

TEST(Pictures, AvatarIsAnOpaqueGreySilhouetteAndTheFrameLeavesItsMiddleOpen)
{
    const ProgramResources program;
    const Picture avatar = LoadPicture(IDP_AVATAR, AlphaMode::Straight, program.get());
    const Picture frame = LoadPicture(IDP_AVATAR_FRAME, AlphaMode::Straight, program.get());
    ASSERT_TRUE(avatar && frame);
    const std::vector<std::uint8_t> a = PixelsOf(avatar), f = PixelsOf(frame);
    for (int y = 0; y < 58; ++y)
        for (int x = 0; x < 58; ++x) {
            const Rgba p = At(a, 58, x, y);
            // Every avatar pixel must be opaque and grey (R = G = B), so the red channel alone
            // serves as its brightness below.
            ASSERT_TRUE(p.a == 255 && p.r == p.g && p.g == p.b) << "avatar pixel " << x << "," << y;
        }
    EXPECT_LT(At(a, 58, 29, 22).r, At(a, 58, 3, 3).r) << "the head is darker than the background";
    EXPECT_LT(At(a, 58, 29, 52).r, At(a, 58, 3, 52).r) << "so are the shoulders";
    EXPECT_GT(At(f, 58, 0, 29).a, 200) << "the frame's edge covers the picture";
    EXPECT_EQ(At(f, 58, 29, 29).a, 0) << "the frame's middle shows it";
    EXPECT_EQ(At(f, 58, 6, 29).a, 0);
}

TEST(Pictures, DrawBlendedByTheirAlpha)
{
    const ProgramResources program;
    const Picture logo = LoadPicture(IDP_WINLOGO, AlphaMode::Premultiplied, program.get());
    ASSERT_TRUE(logo);
    // A 32-bit surface in the menu's blue, the logo drawn over it at (2, 1).
    BITMAPINFO info{};
    // A top-down 36 x 34 surface. It leaves the 32 x 32 logo drawn at (2, 1) two spare columns on
    // the right and one spare row below.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 36, -34, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    halvex::UniqueBitmap surface(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(surface && bits);
    auto* px = static_cast<std::uint8_t*>(bits);
    for (int i = 0; i < 36 * 34; ++i) {
        // The bytes are B = 198, G = 141, R = 77, alpha 0: the menu's blue, stored in BGRA order.
        px[i * 4] = 198, px[i * 4 + 1] = 141, px[i * 4 + 2] = 77, px[i * 4 + 3] = 0;
    }
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, surface.get());
    // GdiFlush then makes sure any batched GDI drawing has reached the section's memory before it
    // is read.
    EXPECT_TRUE(DrawPicture(dc, logo, 2, 1));
    ::GdiFlush();
    ::SelectObject(dc, old);
    ::DeleteDC(dc);

    const RgbaImage meant = ReadPam(ExpectedPath(MenuPictures()[0]));
    // The first menu picture's PAM serves as the reference, so it has to be the logo.
    ASSERT_EQ(MenuPictures()[0].id, IDP_WINLOGO);
    int worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::uint8_t* m = meant.rgba.data() + (y * 32 + x) * 4;
            const std::uint8_t* d = px + ((y + 1) * 36 + x + 2) * 4;
            const int background[3] = {77, 141, 198};
            for (int c = 0; c < 3; ++c) {
                // Straight alpha over an opaque background. For example, white (255) at alpha 128
                // over red 77 gives (255 * 128 + 77 * 127) / 255 ≈ 166.35, and a drawn value of
                // 166 or 167 would pass.
                const double expected = (m[c] * m[3] + background[c] * (255 - m[3])) / 255.0;
                // d[2 - c] maps the RGB channel c onto the surface's BGR bytes.
                worst = std::max(worst, int(std::abs(d[2 - c] - expected) + 0.5));
            }
        }
    EXPECT_LE(worst, 1) << "white over blue by the logo's alpha, within GDI's rounding";
    // px[0] is the blue byte of pixel (0, 0), which lies outside the logo's place.
    EXPECT_EQ(px[0], 198) << "outside the picture nothing changed";
}

TEST(Pictures, MissingOrBrokenPicturesComeBackEmpty)
{
    const ProgramResources program;
    // 4242 is an id under which the program carries no picture, so both the loader and the raw
    // resource lookup must come back empty.
    EXPECT_FALSE(LoadPicture(4242, AlphaMode::Premultiplied, program.get()));
    EXPECT_TRUE(halvex::PictureResource(4242, program.get()).empty());
    // A GIF signature rather than a PNG one, and then a real picture cut to half its length.
    // Neither may decode.
    const std::vector<std::uint8_t> notPng{'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_FALSE(DecodePicture(notPng));
    std::vector<std::uint8_t> file = ReadFileBytes(PicturePath(MenuPictures()[0]));
    file.resize(file.size() / 2);
    EXPECT_FALSE(DecodePicture(file));
    HDC dc = ::CreateCompatibleDC(nullptr);
    // An empty Picture cannot be drawn, and DrawPicture reports this as false.
    EXPECT_FALSE(DrawPicture(dc, Picture{}, 0, 0));
    ::DeleteDC(dc);
}

} // namespace

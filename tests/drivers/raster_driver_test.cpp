// The raster driver acc_dexo, loaded by the engine from a folder of its own: frames drawn from
// output chips placed on the screen by hand and read back from the window (the desktop is 32
// bits deep, so channels come back exact).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/case_folder.h"
#include "ddraw.h"
#include "krn.h"
#include "wynplat.h"
#include "zem40.h"

namespace {

namespace fs = std::filesystem;

// Passes every message to DefWindowProcA, so the test window has no behaviour of its own and
// serves only as the driver's drawing target and the source that At captures.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

// Colour read back or expected, compared field by field through the defaulted operator==; At
// returns {-1, -1, -1} when it cannot read a pixel, which never equals a real 0..255 colour.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Lets gtest print an Rgb in a failed EXPECT as (r,g,b).
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// A 24-bit bottom-up BMP whose pixel (x, y) is colour(x, y).
template <class F>
void WriteBmp(const fs::path& path, int w, int h, F colour) {
    std::string s;
    // Appends v little-endian, low byte first: 0x00000036 becomes the bytes 36 00 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char(v >> (8 * i) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        s += char(v & 0xFF);
        s += char(v >> 8);
    };
    // Each stored row is padded to a multiple of four bytes: w = 5 gives 15 bytes, and (15 + 3) &
    // ~3 = 16; w = 256 gives 768, already a multiple.
    const int stride = (w * 3 + 3) & ~3;
    s = "BM";
    // File header: total size (14-byte file header, 40-byte info header, then the pixel rows), two
    // reserved zero words, and the offset 54 at which the pixels start.
    u32(14 + 40 + stride * h);
    u32(0);
    u32(14 + 40);
    // Info header: its own size 40, width, a positive height (rows stored bottom-up), one plane,
    // 24 bits per pixel, compression 0, the pixel byte count, two resolution fields and two zero
    // palette counts.
    u32(40);
    u32(w);
    u32(h);
    u16(1);
    u16(24);
    u32(0);
    u32(stride * h);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // With a positive height the first stored row is the bottom one, so rows go out from y = h - 1
    // down to 0 and colour(x, 0) ends up on the image's top row.
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            // BMP stores each pixel as blue, green, red.
            row += char(c.b);
            row += char(c.g);
            row += char(c.r);
        }
        // Pads the row with zero bytes up to the stride computed above.
        row.resize(stride, '\0');
        s += row;
    }
    // Binary mode keeps the bytes untranslated; the temporary stream is flushed and closed at the
    // end of this statement, before the caller reads the file.
    std::ofstream(path, std::ios::binary) << s;
}

// A chip already on the screen: three vertices (x, y, z, fourth component), one colour.
tagKRNCHIP Chip(std::initializer_list<tagKRN3D> v, Rgb c, int blend = 0,
                DWORD flags = KRNCHIP_FRONT, int trans = 0) {
    tagKRNCHIP chip;
    // Zeroing first leaves every field not set below at zero, including the texture handle and
    // texture coordinates, so a chip is untextured unless the caller sets htex.
    std::memset(&chip, 0, sizeof chip);
    chip.mode = 1;
    int k = 0;
    // k indexes the per-vertex arrays; every call in this file passes exactly three vertices, all
    // sharing one colour and one blend value.
    for (const tagKRN3D& p : v) {
        chip.v[k] = p;
        chip.r[k] = c.r;
        chip.g[k] = c.g;
        chip.b[k] = c.b;
        // m is the per-vertex blend value; the translucency test reads it as alpha 255 - m, so 0
        // is fully opaque.
        chip.m[k] = blend;
        ++k;
    }
    chip.flags = flags;
    // The translucent cases pass trans = 1; every other chip keeps 0.
    chip.trans = trans;
    return chip;
}

// Two chips covering the rectangle (x0, y0)-(x1, y1) at depth z.
std::vector<tagKRNCHIP> Quad(double x0, double y0, double x1, double y1, double z, Rgb c,
                             int blend = 0, DWORD flags = KRNCHIP_FRONT, int trans = 0) {
    // Splits the rectangle along its diagonal (x0, y0)-(x1, y1): (x0,y0),(x1,y0),(x1,y1) and
    // (x0,y0),(x1,y1),(x0,y1), both wound the same way and both carrying the same flags, with the
    // fourth component equal to z.
    return {Chip({{x0, y0, z, z}, {x1, y0, z, z}, {x1, y1, z, z}}, c, blend, flags, trans),
            Chip({{x0, y0, z, z}, {x1, y1, z, z}, {x0, y1, z, z}}, c, blend, flags, trans)};
}

// Each test gets a fresh folder holding the three driver libraries, made the program folder, with
// the ini naming them as the DRV, LGT and ACC drivers, and a 320 x 240 window; tests call Start
// (or KRN_Start and KRN_ViewPort) before Frame or At.
class RasterCase : public ::testing::Test {
  protected:
    void SetUp() override {
        // The libraries are copied in before EnterProgramFolder so the engine loads them from this
        // folder; an ASSERT failing here ends the test before its body runs.
        dir_ = MakeCaseFolder();
        for (const char* f : {"acc_dexo.dll", "drv_pasu.dll", "lgt_pasu.dll"})
            fs::copy_file(fs::path(RASTER_BIN_DIR) / f, dir_ / f);
        ASSERT_TRUE(EnterProgramFolder(dir_));
        // ini_ receives the engine's settings file path; Ini and IniValue read and write that
        // file, so values written before Start are what the engine sees.
        KRN_GetProFileName(ini_);
        Ini("DRIVER", "DRV", "drv_pasu.dll");
        Ini("DRIVER", "LGT", "lgt_pasu.dll");
        Ini("DRIVER", "ACC", "acc_dexo.dll");
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "RasterCase";
        // The return is not checked: from the second test on the class is already registered in
        // this process and CreateWindowExA still finds it by name.
        RegisterClassA(&wc);
        // A popup has no frame or caption, so the client area is the whole 320 x 240 window and
        // At's coordinates match view coordinates plus the view's offset.
        hwnd_ = CreateWindowExA(0, "RasterCase", "raster", WS_POPUP | WS_VISIBLE, 50, 40, 320, 240,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
    }
    void TearDown() override {
        // The engine is ended while its window still exists, then the window is destroyed.
        if (krn_) KRN_End(krn_);
        if (hwnd_) DestroyWindow(hwnd_);
    }
    void Ini(const char* section, const char* key, const char* value) {
        WritePrivateProfileStringA(section, key, value, ini_);
    }
    std::string IniValue(const char* section, const char* key) {
        char buf[64] = "";
        // A key that is absent reads as the empty string; values longer than 63 characters are cut
        // to fit buf.
        GetPrivateProfileStringA(section, key, "", buf, sizeof buf, ini_);
        return buf;
    }
    // The engine with view 0 at `view` in the window; false when the view could not be made.
    bool Start(RECT view = RECT{0, 0, 160, 120}) {
        // Frame copies its chips into krn_->lpcalc; the one test that sends 1051 chips restarts
        // the engine with 1100 in place of 64.
        krn_ = KRN_Start(hwnd_, 64);
        if (!krn_) return false;
        // krn_ stays set even when the view cannot be made, so TearDown still ends the engine and
        // a test can inspect it afterwards.
        return KRN_ViewPort(krn_, 0, hwnd_, &view) == 1;
    }
    // Draws the chips as the frame's output list and presents it.
    int Frame(const std::vector<tagKRNCHIP>& chips, DWORD colour, double zmin = 0.0,
              double zmax = 99.0) {
        // Fills the output list directly, skipping the transform stage, and sets the depth range
        // the raster reads; the default 0..99 covers the depths most tests use, and the fog test
        // widens it to 999.
        for (size_t i = 0; i < chips.size(); ++i) krn_->lpcalc[i] = chips[i];
        krn_->calc = static_cast<int>(chips.size());
        krn_->zbufmin = zmin;
        krn_->zbufmax = zmax;
        // Only the raster's result is returned; the flip's result is ignored.
        const int r = krn_->ACC_RASTER(krn_, 0, colour);
        krn_->ACC_FLIP(krn_, 0);
        return r;
    }
    // A pixel of the window's client area.
    Rgb At(int x, int y) {
        int w = 0, h = 0;
        // The first call, with no buffer, only reports the size; the second captures. A failed
        // capture or a point outside the client area gives {-1, -1, -1}.
        WynPlat_CaptureWindow(hwnd_, nullptr, 0, &w, &h);
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        if (!WynPlat_CaptureWindow(hwnd_, px.data(), static_cast<int>(px.size()), &w, &h) ||
            x >= w || y >= h)
            return Rgb{-1, -1, -1};
        const uint32_t p = px[static_cast<size_t>(y) * w + x];
        // Captured pixels are packed 0x00RRGGBB: red in bits 16-23, blue in the low byte.
        return Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
    }
    // Source over destination at alpha a, rounded to nearest by adding 127 before dividing:
    // Over(0, 200, 255) = (255 * 55 + 127) / 255 = 14152 / 255 = 55.
    static int Over(int s, int a, int d) { return (s * a + d * (255 - a) + 127) / 255; }

    fs::path dir_;
    char ini_[260] = "";
    HWND hwnd_ = nullptr;
    // Null until KRN_Start succeeds; TearDown ends it only when set.
    tagKRN* krn_ = nullptr;
};

TEST_F(RasterCase, CheckNamesTheDriverInBig5) {
    ASSERT_TRUE(Start());
    HMODULE lib = LoadLibraryA("acc_dexo.dll");
    ASSERT_NE(lib, nullptr);
    auto check = reinterpret_cast<KRNDRV_CHECK>(
        reinterpret_cast<void*>(GetProcAddress(lib, "?CHECK@@YAHPAUtagKRN@@PAD11PAK2@Z")));
    ASSERT_NE(check, nullptr);
    char corp[32], name[32], file[32];
    // Both start at 9 so the test sees that CHECK overwrites them.
    DWORD c1 = 9, c2 = 9;
    EXPECT_EQ(check(krn_, corp, name, file, &c1, &c2), 1);
    EXPECT_STREQ(corp, "Microsoft");
    EXPECT_STREQ(file, "acc_dexo.dll");
    EXPECT_EQ(c1, 1u);
    EXPECT_EQ(c2, 0u);
    char utf8[128];
    // The driver's name is compared after converting it from code page 950 (Big5) to UTF-8.
    WynPlat_ToUtf8(name, 950, utf8, sizeof utf8);
    EXPECT_STREQ(utf8, reinterpret_cast<const char*>(u8"0200Direct3D HAL（硬體支援）"));
    FreeLibrary(lib);
}

TEST_F(RasterCase, ViewZeroIsMadeOnceInHardwareMode) {
    const int boxes = WynPlat_MessageBoxCount();
    // Written before start so the test shows the driver rewriting it to hard once hardware works.
    Ini("MODE", "EMULATION", "soft");
    krn_ = KRN_Start(hwnd_, 64);
    ASSERT_NE(krn_, nullptr);
    // Before any view exists the raster returns 0.
    EXPECT_EQ(krn_->ACC_RASTER(krn_, 0, 0), 0) << "no view ready: the frame fails";
    RECT view{0, 0, 160, 120};
    ASSERT_EQ(KRN_ViewPort(krn_, 0, hwnd_, &view), 1);
    EXPECT_EQ(IniValue("MODE", "EMULATION"), "hard");
    EXPECT_EQ(krn_->accwork, 1u);
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes);
    EXPECT_EQ(krn_->ACC_MAKEVIEW(krn_, 1), 0) << "only view 0";
    EXPECT_EQ(krn_->ACC_MAKEVIEW(krn_, 0), 0) << "made already";
    EXPECT_EQ(krn_->ACC_RELEASEVIEW(krn_, 0), 1);
    EXPECT_EQ(krn_->ACC_MAKEVIEW(krn_, 0), 1);
    EXPECT_EQ(Frame({}, 0x0000FF), 1);
}

// With hardware refused, the driver falls back to emulation, writes EMULATION=soft, leaves accwork
// at 0 and shows exactly one message box captioned with its file name.
TEST_F(RasterCase, RefusedHardwareFallsBackToEmulationOnce) {
    WynPlat_SetDirect3DRefusal(1);
    const int boxes = WynPlat_MessageBoxCount();
    ASSERT_TRUE(Start());
    EXPECT_EQ(IniValue("MODE", "EMULATION"), "soft");
    EXPECT_EQ(krn_->accwork, 0u);
    ASSERT_EQ(WynPlat_MessageBoxCount(), boxes + 1);
    char caption[64], text[512];
    ASSERT_EQ(WynPlat_LastMessageBox(caption, sizeof caption, text, sizeof text), 1);
    EXPECT_STREQ(caption, "acc_dexo.dll");
    // Drawing goes on in software.
    EXPECT_EQ(Frame(Quad(10, 10, 50, 50, 5, {0, 255, 0}), 0x0000FF), 1);
    EXPECT_EQ(At(20, 30), (Rgb{0, 255, 0}));
    // The view made again still draws in emulation, without a second notice.
    krn_->ACC_RELEASEVIEW(krn_, 0);
    // The ini is set back to hard, yet the remade view still reads soft afterwards and shows no
    // second box, so the fallback is remembered by the driver and not taken from the ini.
    Ini("MODE", "EMULATION", "hard");
    EXPECT_EQ(krn_->ACC_MAKEVIEW(krn_, 0), 1);
    EXPECT_EQ(IniValue("MODE", "EMULATION"), "soft");
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes + 1);
    WynPlat_SetDirect3DRefusal(0);
}

TEST_F(RasterCase, NoDeviceAtAllMakesNoView) {
    // Mode 2 refuses emulation as well, so no view can be made and no message appears.
    WynPlat_SetDirect3DRefusal(2);
    const int boxes = WynPlat_MessageBoxCount();
    EXPECT_FALSE(Start());
    ASSERT_NE(krn_, nullptr);
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes) << "no message when emulation fails too";
    EXPECT_EQ(krn_->ACC_MAKEVIEW(krn_, 0), 0) << "until the view is released";
    EXPECT_EQ(krn_->ACC_RASTER(krn_, 0, 0), 0);
    WynPlat_SetDirect3DRefusal(0);
}

TEST_F(RasterCase, ColourWordFillsTheClipRectangleUnlessZeroOrBit31) {
    ASSERT_TRUE(Start());
    struct Case {
        DWORD colour;
        Rgb expect;
    };
    // The low byte is red and the third byte blue: 0x00FF8000 gives red 0x00, green 0x80 = 128,
    // blue 0xFF. With bit 31 set, 0x800000FF leaves the view black instead of red.
    const Case cases[] = {
        {0x000000FF, {255, 0, 0}},
        {0x00FF8000, {0, 128, 255}},
        {0x0F000000, {0, 0, 0}},
        {0x800000FF, {0, 0, 0}},
        {0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Something else first, so that "only the clear" shows.
        Frame({}, 0x00FFFFFF);
        EXPECT_EQ(Frame({}, c.colour), 1);
        EXPECT_EQ(At(80, 60), c.expect) << std::hex << c.colour;
        EXPECT_EQ(At(159, 119), c.expect) << std::hex << c.colour;
    }
}

TEST_F(RasterCase, ColourWordFillLeavesTheRestOfTheViewBlackAndTheDepthsCleared) {
    ASSERT_TRUE(Start());
    // The fill's rectangle is the view's clip rectangle: the whole view, or a part of it, the
    // rest of which the frame's clear leaves black.
    struct Case {
        LONG cxsize, cysize;
    };
    // The clip size is changed in the view directly; {200, 150} is larger than the view, so the
    // whole view is filled.
    const Case cases[] = {{160, 120}, {80, 120}, {160, 60}, {200, 150}};
    const Rgb fill{255, 0, 0};
    for (const Case& c : cases) {
        // A white view with a near chip in its corner, then a frame whose chip lies behind
        // where that one was: the depths are cleared, so the far chip shows.
        krn_->view[0].cxsize = 160;
        krn_->view[0].cysize = 120;
        Frame(Quad(0, 0, 40, 40, 10, {0, 0, 255}), 0x00FFFFFF);
        krn_->view[0].cxsize = c.cxsize;
        krn_->view[0].cysize = c.cysize;
        // The far green chip at depth 60 shows where the near blue one at depth 10 stood in the
        // previous frame, proving the depths were cleared between frames.
        ASSERT_EQ(Frame(Quad(0, 0, 40, 40, 60, {0, 255, 0}), 0x000000FF), 1);
        EXPECT_EQ(At(20, 20), (Rgb{0, 255, 0})) << c.cxsize << "x" << c.cysize;
        auto expect = [&](int x, int y) {
            return x < c.cxsize && y < c.cysize ? fill : Rgb{0, 0, 0};
        };
        for (const auto& [x, y] : {std::pair{60, 30}, {100, 30}, {60, 90}, {159, 119}})
            EXPECT_EQ(At(x, y), expect(x, y))
                << c.cxsize << "x" << c.cysize << " at " << x << "," << y;
    }
}

TEST_F(RasterCase, OpaqueChipsAreDepthTested) {
    ASSERT_TRUE(Start());
    // The near chip comes first in the list; the far one drawn after it stays hidden.
    std::vector<tagKRNCHIP> chips = Quad(10, 10, 60, 60, 20, {255, 0, 0});
    // The red chip at depth 20 is listed first; the blue one at 40 is hidden where they overlap,
    // at (45, 45), and shows alone at (80, 80).
    for (auto& c : Quad(30, 30, 90, 90, 40, {0, 0, 255})) chips.push_back(c);
    ASSERT_EQ(Frame(chips, 0), 1);
    EXPECT_EQ(At(20, 20), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(45, 45), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(80, 80), (Rgb{0, 0, 255}));
    EXPECT_EQ(At(120, 100), (Rgb{0, 0, 0}));
    // A chip seen from behind is drawn too, its colours kept with their vertices.
    tagKRNCHIP back =
        Chip({{100, 10, 10, 10}, {150, 10, 10, 10}, {100, 60, 10, 10}}, {0, 255, 0}, 0, 0);
    ASSERT_EQ(Frame({back}, 0), 1);
    EXPECT_EQ(At(110, 20), (Rgb{0, 255, 0}));
}

TEST_F(RasterCase, TranslucentChipsFollowTheOpaqueOnesFarToNear) {
    ASSERT_TRUE(Start());
    // List order: the near translucent chip, the far translucent chip, then an opaque chip
    // behind both. Blend values m give the alpha 255 - m.
    std::vector<tagKRNCHIP> chips = Quad(10, 10, 100, 100, 10, {0, 0, 255}, 155, KRNCHIP_FRONT, 1);
    for (auto& c : Quad(10, 10, 100, 100, 20, {0, 255, 0}, 55, KRNCHIP_FRONT, 1))
        chips.push_back(c);
    for (auto& c : Quad(10, 10, 100, 100, 30, {255, 0, 0})) chips.push_back(c);
    ASSERT_EQ(Frame(chips, 0), 1);
    // red, then green at alpha 200, then blue at alpha 100.
    const Rgb under{Over(0, 200, 255), Over(255, 200, 0), 0};
    // Blue at alpha 100 over that: red (55 * 155 + 127) / 255 = 33, green (200 * 155 + 127) / 255
    // = 122, blue (255 * 100 + 127) / 255 = 100, giving (33, 122, 100) whatever the list order.
    const Rgb expect{Over(0, 100, under.r), Over(0, 100, under.g), Over(255, 100, under.b)};
    EXPECT_EQ(At(50, 50), expect);
}

TEST_F(RasterCase, BlendFlagsUseTheirFormulas) {
    ASSERT_TRUE(Start());
    const Rgb base{200, 100, 40};
    const Rgb s{100, 50, 255};
    std::vector<tagKRNCHIP> chips = Quad(0, 0, 160, 120, 50, base);
    for (auto& c : Quad(10, 10, 70, 70, 10, s, 0, KRNCHIP_FRONT | KRNCHIP_ALPHA))
        chips.push_back(c);
    for (auto& c : Quad(80, 10, 150, 70, 10, s, 0, KRNCHIP_FRONT | KRNCHIP_SHADOW))
        chips.push_back(c);
    ASSERT_EQ(Frame(chips, 0), 1);
    // Additive: source weighted by 255, destination by 255 - s, capped at 255. For red: (100 * 255
    // + 200 * 155 + 127) / 255 = 222; for blue: 255 * 255 + 127 over 255 gives 255.
    auto add = [](int s, int d) { return std::min(255, (s * 255 + d * (255 - s) + 127) / 255); };
    // Shadow darkens the destination by the source: red (200 * 155 + 127) / 255 = 122.
    auto shade = [](int s, int d) { return (d * (255 - s) + 127) / 255; };
    EXPECT_EQ(At(40, 40), (Rgb{add(s.r, base.r), add(s.g, base.g), add(s.b, base.b)}));
    EXPECT_EQ(At(110, 40), (Rgb{shade(s.r, base.r), shade(s.g, base.g), shade(s.b, base.b)}));
    EXPECT_EQ(At(40, 100), base);
}

TEST_F(RasterCase, MoreThanAThousandTranslucentChipsAreAllDrawn) {
    ASSERT_TRUE(Start());
    // The view is released before the engine ends so that a larger engine can be started in its
    // place.
    krn_->ACC_RELEASEVIEW(krn_, 0);
    KRN_End(krn_);
    krn_ = KRN_Start(hwnd_, 1100);
    RECT view{0, 0, 160, 120};
    ASSERT_EQ(KRN_ViewPort(krn_, 0, hwnd_, &view), 1);
    // 1,050 faint chips in one place, then one more at the far end of the list, elsewhere.
    std::vector<tagKRNCHIP> chips;
    for (int i = 0; i < 1050; ++i)
        chips.push_back(Chip({{10, 10, 10, 10}, {40, 10, 10, 10}, {10, 40, 10, 10}},
                             {255, 255, 255}, 254, KRNCHIP_FRONT, 1));
    chips.push_back(Chip({{100, 10, 10, 10}, {140, 10, 10, 10}, {100, 40, 10, 10}}, {255, 255, 255},
                         0, KRNCHIP_FRONT, 1));
    ASSERT_EQ(Frame(chips, 0), 1);
    EXPECT_EQ(At(105, 15), (Rgb{255, 255, 255})) << "the 1051st translucent chip";
    // Layers of white at alpha 1 over black stop adding at 128.
    EXPECT_EQ(At(15, 15), (Rgb{128, 128, 128})) << "many faint chips add up";
}

TEST_F(RasterCase, FogAtTheHalfwayPointGivesFactor127) {
    ASSERT_TRUE(Start());
    // The test's chips at depths 50, 200 and 400 are before the fog, at its halfway point and
    // beyond it.
    KRN_SetDistance(krn_, 1000.0, 100.0, 300.0);
    // White chips at the halfway point; fog colour red (the colour word); one without fog.
    std::vector<tagKRNCHIP> chips;
    for (auto& c : Quad(0, 0, 80, 60, 200, {255, 255, 255})) chips.push_back(c);
    for (auto& c : Quad(80, 0, 160, 60, 200, {255, 255, 255}, 0, KRNCHIP_FRONT | KRNCHIP_NOFOG))
        chips.push_back(c);
    for (auto& c : Quad(0, 60, 80, 120, 50, {255, 255, 255})) chips.push_back(c);
    for (auto& c : Quad(80, 60, 160, 120, 400, {255, 255, 255})) chips.push_back(c);
    ASSERT_EQ(Frame(chips, 0x0000FF, 0, 999), 1);
    // Fog factor 127 mixes white toward red: (127 * 255 + 127) / 255 = 127 for green and blue,
    // while red stays 255.
    const int half = (127 * 255 + 128 * 0 + 127) / 255;
    EXPECT_EQ(At(40, 30), (Rgb{255, half, half}));
    EXPECT_EQ(At(120, 30), (Rgb{255, 255, 255})) << "no fog";
    EXPECT_EQ(At(40, 90), (Rgb{255, 255, 255})) << "before the fog start";
    EXPECT_EQ(At(120, 90), (Rgb{255, 0, 0})) << "beyond the fog end";
}

TEST_F(RasterCase, OutlinesByFlagAndByColourBit29) {
    ASSERT_TRUE(Start());
    struct Case {
        DWORD flags;
        DWORD colour;
    };
    for (const Case& c :
         {Case{KRNCHIP_FRONT | KRNCHIP_WIREFRAME, 0}, Case{KRNCHIP_FRONT, 0x20000000}}) {
        std::vector<tagKRNCHIP> chips = {Chip(
            {{20, 20, 10, 10}, {120, 20, 10, 10}, {20, 100, 10, 10}}, {0, 255, 0}, 0, c.flags)};
        ASSERT_EQ(Frame(chips, c.colour), 1);
        // (60, 20) lies on the top edge and (20, 60) on the left edge.
        EXPECT_EQ(At(60, 20), (Rgb{0, 255, 0})) << std::hex << c.flags << " " << c.colour;
        EXPECT_EQ(At(20, 60), (Rgb{0, 255, 0})) << std::hex << c.flags << " " << c.colour;
        EXPECT_EQ(At(40, 40), (Rgb{0, 0, 0})) << "inside stays empty";
    }
}

TEST_F(RasterCase, DebugWireframeDrawsOutlinesOnDarkBlue) {
    Ini("DEBUG", "WIREFRAME", "1");
    ASSERT_TRUE(Start());
    std::vector<tagKRNCHIP> chips = {
        Chip({{20, 20, 10, 10}, {120, 20, 10, 10}, {20, 100, 10, 10}}, {0, 255, 0})};
    ASSERT_EQ(Frame(chips, 0x000000FF), 1);
    EXPECT_EQ(At(60, 20), (Rgb{0, 255, 0}));
    // With the debug setting the fill becomes (0, 0, 8) whatever the colour word asks for.
    EXPECT_EQ(At(40, 40), (Rgb{0, 0, 8})) << "the caller's red is replaced";
}

TEST_F(RasterCase, TexturesAreKeyedAndHalvedInSmallMode) {
    Ini("TEXTURE", "SMALL", "1");
    ASSERT_TRUE(Start());
    WriteBmp(dir_ / "big.bmp", 256, 128, [](int x, int) {
        return x < 128 ? Rgb{255, 0, 0} : Rgb{0, 0, 0};
    });
    WriteBmp(dir_ / "tiny.bmp", 64, 64, [](int, int) { return Rgb{0, 0, 255}; });
    struct Case {
        const char* file;
        int mask;
        DWORD w, h;
    };
    // In small mode the 256 x 128 texture is halved to 128 x 64, while the 64 x 64 one keeps its
    // size.
    for (const Case& c : {Case{"big.bmp", 1, 128, 64}, Case{"tiny.bmp", 0, 64, 64}}) {
        const DWORD_PTR h = KRN_ReadTexture(krn_, c.file, c.mask);
        ASSERT_NE(h, 0u) << c.file;
        // The handle is a pointer to the texture slot, whose work2 holds the DirectDraw surface.
        auto* slot = reinterpret_cast<tagKRNTEXTURE*>(h);
        ASSERT_NE(slot->work2, 0u);
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(reinterpret_cast<IDirectDrawSurface*>(slot->work2)->GetSurfaceDesc(&d), DD_OK);
        EXPECT_EQ(d.dwWidth, c.w) << c.file;
        EXPECT_EQ(d.dwHeight, c.h) << c.file;
    }
    // The keyed texture over a green chip: red texels show, black ones let the green through.
    const DWORD_PTR big = KRN_ReadTexture(krn_, "big.bmp", 1);
    std::vector<tagKRNCHIP> chips = Quad(0, 0, 160, 120, 50, {0, 255, 0});
    for (auto c : Quad(0, 0, 160, 120, 10, {255, 255, 255})) {
        c.htex = big;
        for (int k = 0; k < 3; ++k) {
            // Texture coordinates are the vertex position divided by the view size, so the texture
            // spans the view: its red left half covers screen x below 80.
            c.x[k] = c.v[k].x / 160.0;
            c.y[k] = c.v[k].y / 120.0;
        }
        chips.push_back(c);
    }
    ASSERT_EQ(Frame(chips, 0), 1);
    EXPECT_EQ(At(30, 60), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(130, 60), (Rgb{0, 255, 0}));
}

TEST_F(RasterCase, PutScreenClipsAndKeysOnTheCellsColourKey) {
    ASSERT_TRUE(Start(RECT{0, 0, 640, 480}));
    // A 100 x 100 cell: pixel (x, y) has red x/4, green y/4; its bottom-right quarter black
    // and one stripe in the key colour.
    tagCELL cell{};
    ASSERT_EQ(KRN_CreateCell(&cell, 100, 100), 1);
    const ZEMPIXEL key = 0x001F;  // blue
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // 5-5-5 pixels: red in bits 10-14, green in bits 5-9, blue in bits 0-4, so 0x001F is
            // full blue.
            ZEMPIXEL p = ZEMPIXEL(((x / 4) << 10) | ((y / 4) << 5));
            if (x >= 50 && y >= 50) p = 0;
            if (x >= 60 && x < 70 && y < 40) p = key;
            cell.bits[y * cell.xsize + x] = p;
        }
    ASSERT_EQ(Frame({}, 0x00FFFFFF), 1);
    // No colour key: copied whole, clipped at (-20, -10).
    cell.mask = (int)0x80000000;
    EXPECT_EQ(KRN_PutScreen(krn_, 0, -20, -10, &cell, nullptr), 1);
    // KRN_PutScreen draws into the frame after Frame has already flipped it, so the test flips
    // again to see the result.
    krn_->ACC_FLIP(krn_, 0);
    // Widens 5 bits to 8 by repeating the top bits: widen(5) = 40 | 1 = 41, widen(2) = 16,
    // widen(31) = 255.
    auto widen = [](int c) { return (c << 3) | (c >> 2); };
    EXPECT_EQ(At(0, 0), (Rgb{widen(5), widen(2), 0})) << "cell pixel (20, 10)";
    EXPECT_EQ(At(79, 89), (Rgb{0, 0, 0})) << "black is copied";
    // Window pixel (45, 5) is cell pixel (65, 15), inside the key stripe.
    EXPECT_EQ(At(45, 5), (Rgb{0, 0, 255})) << "the key colour is copied too";
    EXPECT_EQ(At(80, 20), (Rgb{255, 255, 255})) << "right of the cell";
    // With a key: only the key colour is left out.
    ASSERT_EQ(Frame({}, 0x00FFFFFF), 1);
    cell.mask = key;
    EXPECT_EQ(KRN_PutScreen(krn_, 0, -20, -10, &cell, nullptr), 1);
    krn_->ACC_FLIP(krn_, 0);
    EXPECT_EQ(At(0, 0), (Rgb{widen(5), widen(2), 0}));
    EXPECT_EQ(At(45, 5), (Rgb{255, 255, 255})) << "key colour left out";
    EXPECT_EQ(At(79, 89), (Rgb{0, 0, 0})) << "black drawn";
    // And back out of the frame.
    tagCELL out{};
    ASSERT_EQ(KRN_CreateCell(&out, 16, 16), 1);
    EXPECT_EQ(KRN_GetScreen(krn_, &out, 0, 0, 0, nullptr), 1);
    // Frame pixel (0, 0) holds cell pixel (20, 10) because of the (-20, -10) offset.
    EXPECT_EQ(out.bits[0], cell.bits[10 * cell.xsize + 20]);
    KRN_DeleteCell(&out);
    KRN_DeleteCell(&cell);
}

TEST_F(RasterCase, FrameIsPresentedAtTheViewsPlaceInTheWindow) {
    ASSERT_TRUE(Start(RECT{30, 20, 130, 100}));
    ASSERT_EQ(Frame({}, 0x000000FF), 1);
    // The view rectangle's right and bottom are exclusive: (129, 99) is inside and (130, 99)
    // outside.
    EXPECT_EQ(At(30, 20), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(129, 99), (Rgb{255, 0, 0}));
    EXPECT_NE(At(29, 20), (Rgb{255, 0, 0}));
    EXPECT_NE(At(130, 99), (Rgb{255, 0, 0}));
    EXPECT_EQ(krn_->ACC_REFRESH(krn_, 0, nullptr), 1);
}

TEST_F(RasterCase, FullScreenOnlyAtTheSystemsSizes) {
    ASSERT_TRUE(Start(RECT{0, 0, 700, 500}));
    const int boxes = WynPlat_MessageBoxCount();
    // Asking for a window while already in one succeeds; full screen at 700 x 500 is refused with
    // one message box, and at 800 x 600 it is allowed.
    EXPECT_EQ(krn_->ACC_FULLSCREEN(krn_, 0, 0), 1) << "already in a window";
    EXPECT_EQ(krn_->ACC_FULLSCREEN(krn_, 0, 1), 0);
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes + 1);
    RECT v{0, 0, 800, 600};
    ASSERT_EQ(KRN_ViewPort(krn_, 0, hwnd_, &v), 1);
    EXPECT_EQ(krn_->ACC_FULLSCREEN(krn_, 0, 1), 1);
    EXPECT_EQ(Frame(Quad(10, 10, 50, 50, 5, {0, 255, 0}), 0x0000FF), 1);
    EXPECT_EQ(krn_->ACC_FULLSCREEN(krn_, 0, 0), 1);
    EXPECT_EQ(Frame(Quad(10, 10, 50, 50, 5, {0, 255, 0}), 0x0000FF), 1);
    // The frame drawn after returning to a window shows at its place in the window.
    EXPECT_EQ(At(20, 20), (Rgb{0, 255, 0}));
}

}  // namespace

// BMP reading (1, 4, 8, 24 bits, row padding, both row orders, the data offset) and 24-bit
// writing; compressed and other depths refused.
#include <gtest/gtest.h>

#include <cstring>

#include "../nxlib/scratch.h"
#include "picture_fixtures.h"
#include "umb_internal.h"

namespace {

using fx::Bytes;

// Pixels are 15-bit, 5 bits per channel: red is the top five bits, green the middle five and blue
// the low five. W has all three channels full, and bit 15 carries no colour.
const ZEMPIXEL W = 0x7FFF, R = 0x7C00, G = 0x03E0, B = 0x001F;

struct BmpCase {
    const char* what;
    Bytes file;
    int xsize, ysize;
    std::vector<ZEMPIXEL> pixels;  // top row first
};

// Each case lists its expected pixels top row first, so for a bottom-up file the last stored row
// is listed first.
std::vector<BmpCase> Cases() {
    std::vector<BmpCase> c;
    // Each row takes 4 bytes. The first stored row, 0xA0 (bits 1,0,1), is the bottom row W,0,W.
    // The second, 0x40 (bits 0,1,0), is the top row 0,W,0.
    c.push_back({"1 bit, padded rows, bottom-up",
                 fx::Bmp(1, 3, 2, {0x000000, 0xFFFFFF}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}),
                 3,
                 2,
                 {0, W, 0, W, 0, W}});
    // Byte 0x21 holds index 2 in its high nibble and index 1 in its low nibble, and the next byte
    // gives index 0. Through the palette these read as blue, green and red.
    c.push_back({"4 bits, three colours used",
                 fx::Bmp(4, 3, 1, {0xFF0000, 0x00FF00, 0x0000FF}, {0x21, 0x00, 0, 0}, 0, 0, 3),
                 3,
                 1,
                 {B, G, R}});
    std::vector<uint32_t> grey(256);
    for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
    // Maps an 8-bit grey to five bits per channel by dividing by 8, so 200 becomes 25 in each
    // channel.
    auto g = [](int v) { return UMB_MakePixel(v / 8, v / 8, v / 8); };
    // The first stored row (1 to 5, then three 0xEE padding bytes) is the bottom row, so the
    // expected pixels begin with the second stored row.
    c.push_back(
        {"8 bits, width 5 padded to 8",
         fx::Bmp(8, 5, 2, grey, {1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE, 200, 100, 50, 25, 8, 0, 0, 0}),
         5,
         2,
         {g(200), g(100), g(50), g(25), g(8), g(1), g(2), g(3), g(4), g(5)}});
    c.push_back({"8 bits, the data offset honoured past a gap",
                 fx::Bmp(8, 1, 1, grey, {64, 0, 0, 0}, 0, 6),
                 1,
                 1,
                 {g(64)}});
    c.push_back({"8 bits, a data offset of 0 means behind the palette",
                 fx::Bmp(8, 1, 1, grey, {64, 0, 0, 0}, 0, 0, 0, true),
                 1,
                 1,
                 {g(64)}});
    // More colours used than the depth has: the palette is held to 256 entries, and pixels
    // written behind the whole palette (a data offset of 0) are found behind all of it.
    std::vector<uint32_t> wide = grey;
    for (uint32_t i = 0; i < 44; ++i) wide.push_back(0x00FF00);
    // 256 greys plus 44 greens make 300 entries. Index 255 must still read as grey 255.
    c.push_back({"8 bits, 300 colours used",
                 fx::Bmp(8, 2, 1, wide, {255, 7, 0, 0}, 0, 0, 300, true),
                 2,
                 1,
                 {g(255), g(7)}});
    std::vector<uint32_t> five = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
    // Only the first two of the five entries are reachable at this depth. 0x40 gives the bits 0,1.
    c.push_back({"1 bit, five colours used",
                 fx::Bmp(1, 2, 1, five, {0x40, 0, 0, 0}, 0, 0, 5, true),
                 2,
                 1,
                 {0, W}});
    // Pixel bytes are in blue, green, red order, so 0,0,255 is red. Each 6-byte row gets 2 padding
    // bytes. The stored bottom row R,B is listed last.
    c.push_back(
        {"24 bits, padded rows, bottom-up",
         fx::Bmp(24, 2, 2, {}, {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0}),
         2,
         2,
         {G, W, R, B}});
    Bytes topDown =
        fx::Bmp(24, 2, 2, {}, {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0});
    // A negative height at offset 22 makes the rows top-down, so the first stored row R,B becomes
    // the top row.
    topDown.put32(22, uint32_t(-2));
    c.push_back({"24 bits, top-down", topDown, 2, 2, {R, B, G, W}});
    return c;
}

TEST(UmbBmp, ReadsEveryDepth) {
    for (const BmpCase& c : Cases()) {
        tagCELL cell{};
        // On success the parser returns 1 and allocates cell.bits, which must be released with
        // UmbFree.
        ASSERT_EQ(UmbParseBmp(c.file.data(), c.file.size(), &cell), 1) << c.what;
        EXPECT_EQ(cell.xsize, c.xsize) << c.what;
        EXPECT_EQ(cell.ysize, c.ysize) << c.what;
        EXPECT_EQ(cell.mask, CELL_MASK_NONE) << c.what;
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(cell.bits[i], c.pixels[i]) << c.what << ", pixel " << i;
        UmbFree(cell.bits);
    }
}

TEST(UmbBmp, RefusesWhatItCannotRead) {
    const Bytes good = fx::Bmp(24, 2, 1, {}, {1, 2, 3, 4, 5, 6, 0, 0});
    struct Case {
        const char* what;
        Bytes file;
        bool cut;  // shorter than its header promises
    };
    Bytes bits16 = good;
    // Offset 28 holds the bit count. Changing only that field leaves an otherwise valid file.
    bits16[28] = 16;
    Bytes bits32 = good;
    bits32[28] = 32;
    Bytes zeroWidth = good;
    zeroWidth.put32(18, 0);
    Bytes infoCore = good;
    // Offset 14 holds the info header size, and 12 is the size of the older core header.
    infoCore.put32(14, 12);
    Bytes hugeHeight = good;
    hugeHeight.put32(22, 0x7FFFFFFF);
    Bytes offsetPast = good;
    offsetPast.put32(10, 5000);
    Bytes minHeight = good;
    // This is the lowest 32-bit value, whose magnitude does not fit in a signed 32-bit int.
    minHeight.put32(22, 0x80000000u);
    Bytes paletteCut = fx::Bmp(8, 1, 1, std::vector<uint32_t>(256, 0x00FFFFFF), {0, 0, 0, 0});
    // Keeps the 54-byte header and only 100 of the 256 palette entries.
    paletteCut.resize(54 + 100 * 4);
    const Case cases[] = {
        {"RLE8 compression", fx::Bmp(8, 1, 1, {0}, {1, 0, 0, 0}, 1), false},
        {"bit fields", fx::Bmp(24, 2, 1, {}, {1, 2, 3, 4, 5, 6, 0, 0}, 3), false},
        {"16 bits", bits16, false},
        {"32 bits", bits32, false},
        {"zero width", zeroWidth, false},
        {"a core header", infoCore, false},
        {"rows beyond the data", hugeHeight, false},
        {"the smallest height", minHeight, false},
        {"a data offset beyond the file", offsetPast, true},
        {"cut inside the rows", fx::Bmp(24, 2, 2, {}, {1, 2, 3}), true},
        {"cut inside the header", fx::Bmp(24, 2, 1, {}, {}), true},
        {"cut inside the palette", paletteCut, true},
        {"empty", {}, true},
        {"more colours than bytes", fx::Bmp(8, 1, 1, {0}, {0, 0, 0, 0}, 0, 0, 0x40000000), true},
    };
    for (const Case& c : cases) {
        Bytes file = c.file;
        // Thirty bytes end partway through the 40-byte info header.
        if (std::string(c.what) == "cut inside the header") file.resize(30);
        tagCELL cell;
        // Filling the cell with a pattern shows that the parser sets bits to null on failure
        // rather than leaving it untouched.
        std::memset(&cell, 0x5A, sizeof cell);
        bool cut = false;
        // The cut flag separates files shorter than their header promises from formats that are
        // refused outright.
        EXPECT_EQ(UmbParseBmp(file.data(), file.size(), &cell, &cut), 0) << c.what;
        EXPECT_EQ(cell.bits, nullptr) << c.what;
        EXPECT_EQ(cut, c.cut) << c.what;
    }
}

TEST(UmbBmp, Writes24BitsAndReadsThemBack) {
    Scratch s;
    tagCELL cell{};
    ASSERT_EQ(UMBDLL_CreateCell(&cell, 3, 2), 1);
    const ZEMPIXEL px[6] = {R, G, B, W, 0x8421, 0x0000};
    std::memcpy(cell.bits, px, sizeof px);
    cell.bits[4] |= 0x8000;  // bit 15 is not a colour
    ASSERT_EQ(UMBDLL_WriteBMP24(s.Sys("out.bmp").c_str(), &cell), 1);
    std::vector<uint8_t> f = s.Get("out.bmp");
    // Each row holds 3 pixels of 3 bytes (9 bytes), padded to 12; two such rows follow the 54-byte
    // header.
    ASSERT_EQ(f.size(), 54u + 2 * 12);
    wyn::ByteReader r(f.data(), f.size());
    EXPECT_EQ(r.u8(), 'B');
    EXPECT_EQ(r.u8(), 'M');
    // The total file size: 54 + 24 = 78.
    EXPECT_EQ(r.u32(), 78u);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 54u);
    EXPECT_EQ(r.u32(), 40u);
    EXPECT_EQ(r.i32(), 3);
    EXPECT_EQ(r.i32(), 2);
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.u16(), 24);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 0u);
    // These are the horizontal and vertical resolution fields, in pixels per metre.
    EXPECT_EQ(r.u32(), 4000u);
    EXPECT_EQ(r.u32(), 4000u);
    // The bottom row comes first: W, 0x8421 (channels 1, 1, 1 -> 8), black, 3 padding bytes.
    const uint8_t row[12] = {255, 255, 255, 8, 8, 8, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(f.data() + 54, row, 12), 0);
    tagCELL back{};
    ASSERT_EQ(UMBDLL_ReadBMP(s.Sys("out.bmp").c_str(), &back), 1);
    // Bit 15 is dropped on the round trip. 0x8421 is written as 8,8,8 and reads back as channels
    // of 1.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.bits[i], px[i] & 0x7FFF) << "pixel " << i;
    UmbFree(back.bits);
    UmbFree(cell.bits);
}

}  // namespace

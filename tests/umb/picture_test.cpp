// The system's own picture file: coding, reading, writing, the 8-bit form, and every
// malformed input refused with 0.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "../nxlib/file_limit.h"
#include "../nxlib/scratch.h"
#include "../nxlib/test_window.h"
#include "picture_fixtures.h"
#include "umb_internal.h"
#include "vfs_writer.h"
#include "wynplat.h"

namespace {

using fx::Bytes;

// Owns the pixel buffer a reader or CreateCell fills in: the destructor frees cell.bits even when
// an ASSERT leaves the test early, and value-initialising tagCELL starts bits at null.
struct CellHolder {
    tagCELL cell{};
    ~CellHolder() { UmbFree(cell.bits); }
};

TEST(UmbCell, CreateCell) {
    CellHolder h;
    // A mask set beforehand must come back as CELL_MASK_NONE, so CreateCell resets the whole
    // record and does not only allocate.
    h.cell.mask = 5;
    ASSERT_EQ(UMBDLL_CreateCell(&h.cell, 3, 2), 1);
    EXPECT_EQ(h.cell.mode, CELL_MODE_NORMAL);
    EXPECT_EQ(h.cell.mask, CELL_MASK_NONE);
    EXPECT_EQ(h.cell.xsize, 3);
    EXPECT_EQ(h.cell.ysize, 2);
    EXPECT_EQ(h.cell.user, 0u);
    ASSERT_NE(h.cell.bits, nullptr);
    // The buffer comes from the global heap, so the handle found from the pointer reports its
    // size: 3 x 2 pixels of two bytes each need at least 12 bytes.
    EXPECT_GE(GlobalSize(GlobalHandle(h.cell.bits)), 12u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(h.cell.bits[i], 0);
}

TEST(UmbCell, NoMemoryAsksRetryCancelAndGivesUpOnCancel) {
    tagCELL cell{};
    cell.xsize = 77;
    // Counting before the call measures only the boxes this call raises, whatever earlier tests
    // left.
    int before = WynPlat_MessageBoxCount();
    WynPlat_PushMessageBoxAnswer(IDRETRY);
    WynPlat_PushMessageBoxAnswer(IDCANCEL);
    // 0x7FFFFFFF squared pixels can never be allocated; the first queued answer, retry, makes
    // CreateCell try again, and the second, cancel, makes it give up, so two boxes show.
    EXPECT_EQ(UMBDLL_CreateCell(&cell, 0x7FFFFFFF, 0x7FFFFFFF), 0);
    EXPECT_EQ(cell.bits, nullptr);
    EXPECT_EQ(cell.xsize, 77) << "the record is left alone but for its pixels";
    EXPECT_EQ(WynPlat_MessageBoxCount() - before, 2);
    char caption[64], text[512];
    ASSERT_EQ(WynPlat_LastMessageBox(caption, sizeof caption, text, sizeof text), 1);
    EXPECT_STREQ(caption, "UMB33.DLL");
}

// Runs, steps, literals, the raw fallback and mask runs, coded by hand.
TEST(UmbCoding, HandMadeRowsDecodeToTheExpectedPixels) {
    // In the codes, a literal word is written high byte first (0x12 0x34 gives 0x1234), a 0xFE run
    // gives its count plus one pixels of a colour written low byte first, and 0xFF ends the pixel
    // codes before the mask part.
    Bytes d;
    // Row 0: literal red, a step, a run of four blue, a step, a literal; pixels 0, 5 and 7
    // half-transparent.
    d.u8(0x01).u8(0x7C).u8(0x00).u8(0xC7).u8(0xFE).u8(3).u16(0x001F).u8(0x8E).u8(0x12).u8(0x34).u8(
        0xFF);
    // Mask part: flag 0x01, then one byte per six pixels with bit 5 the leftmost; 0x21 marks
    // pixels 0 and 5, 0x10 marks pixel 7 (the second pixel of the second group).
    d.u8(0x01).u8(0x21).u8(0x10).u8(0xFF);
    // Row 1: raw pixels, all half-transparent through one mask run.
    d.u8(0x00);
    for (int x = 0; x < 8; ++x) d.u16(x == 0 ? 0x8001 : x);
    // A mask byte of 0x80 plus a value is a run: 0xBF then 1 repeats 0x3F twice, 12 pixels' worth,
    // more than the row's 8.
    d.u8(0xFF).u8(0x01).u8(0x80 + 0x3F).u8(1).u8(0xFF);
    while (d.size() % 4) d.u8(0xFF);
    // Pixel 0 is red 0x7C00 with bit 15 from the mask, pixels 2 to 5 are the run of four blue,
    // pixel 7 is the literal 0x1234 with bit 15 added.
    const ZEMPIXEL row0[8] = {0xFC00, 0x7840, 0x001F, 0x001F, 0x001F, 0x801F, 0x081D, 0x9234};
    ZEMPIXEL out[16] = {};
    // Arguments are the code, its length, the output, the width and the row count; 1 means every
    // row decoded.
    ASSERT_EQ(UmbDecodeRows(d.data(), d.size(), out, 8, 2), 1);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(out[x], row0[x]) << "row 0 pixel " << x;
        EXPECT_EQ(out[8 + x], ZEMPIXEL(0x8000 | (x == 0 ? 1 : x))) << "row 1 pixel " << x;
    }
}

// One coded row each. A fill run's colour word carries bit 15 as the writer leaves it, but
// the decoder keeps bits 0-14: half transparency comes from the row's mask alone.
TEST(UmbCoding, RowCodesDecodeOneRow) {
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        std::vector<ZEMPIXEL> row;
    };
    const Case cases[] = {
        {"fill run with bit 15 set in its colour",
         {0x01, 0xFE, 2, 0x1F, 0x80, 0xFF, 0x00, 0xFF},
         {0x001F, 0x001F, 0x001F}},
        {"the same colour without bit 15",
         {0x01, 0xFE, 1, 0x1F, 0x00, 0xFF, 0x00, 0xFF},
         {0x001F, 0x001F}},
        {"the mask alone makes pixels half-transparent",
         {0x01, 0xFE, 1, 0x1F, 0x80, 0xFF, 0x01, 0x20, 0xFF},
         {0x801F, 0x001F}},
    };
    // The output is as long as the expected row and prefilled with 0x5A5A, so any pixel the
    // decoder skips shows as a mismatch.
    for (const Case& c : cases) {
        std::vector<ZEMPIXEL> out(c.row.size(), 0x5A5A);
        ASSERT_EQ(UmbDecodeRows(c.code.data(), c.code.size(), out.data(), int(out.size()), 1), 1)
            << c.what;
        EXPECT_EQ(out, c.row) << c.what;
    }
}

// Encodes one row into a buffer sized by UmbEncodeBound, then trims it to the length UmbEncodeRows
// returns.
std::vector<uint8_t> EncodeRow(const std::vector<ZEMPIXEL>& row) {
    std::vector<uint8_t> out(UmbEncodeBound(int(row.size()), 1));
    size_t n =
        UmbEncodeRows(row.data(), int(row.size()), 1, out.data(), out.size(), nullptr, nullptr);
    out.resize(n);
    return out;
}

TEST(UmbCoding, WriterChoices) {
    struct Case {
        const char* what;
        std::vector<ZEMPIXEL> row;
        std::vector<uint8_t> code;
    };
    const ZEMPIXEL far1 = 0x4210, far2 = 0x6318;  // channels 16 and 24: no step between
    // Each code ends "0xFF, 0x00, 0xFF" when no pixel is half-transparent: the end of the pixel
    // codes, mask flag 0x00, and the end of the row.
    const Case cases[] = {
        {"three equal pixels are a run, two are not",
         {far1, far1, far1, 0x0C63, 0x0C63},
         {0x01, 0xFE, 2, 0x10, 0x42, 0x0C, 0x63, 0xBE, 0xFF, 0x00, 0xFF}},
        {"the first pixel steps from 0",
         {0x0842, 0x0842, far2, far1, far2},
         {0x01, 0xFC, 0xBE, 0x63, 0x18, 0x42, 0x10, 0x63, 0x18, 0xFF, 0x00, 0xFF}},
        {"a row that codes no shorter is raw",
         {far1, far2},
         {0x00, 0x10, 0x42, 0x18, 0x63, 0xFF, 0x00, 0xFF}},
        {"six half-transparent pixels",
         {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0, 0},
         {0x01, 0xFE, 7, 0, 0, 0xFF, 0x01, 0x3F, 0x00, 0xFF}},
        {"x = 6 alone",
         {0, 0, 0, 0, 0, 0, 0x8000, 0},
         {0x01, 0xFE, 7, 0, 0, 0xFF, 0x01, 0x00, 0x20, 0xFF}},
    };
    // The writer pads its output with 0xFF to a multiple of four bytes, so the expectation gets
    // the same padding.
    for (const Case& c : cases) {
        std::vector<uint8_t> want = c.code;
        while (want.size() % 4) want.push_back(0xFF);
        EXPECT_EQ(EncodeRow(c.row), want) << c.what;
    }
    // 300 equal mask bytes: a run of 256 and a run of 44.
    std::vector<ZEMPIXEL> wide(1800, 0x8000);
    std::vector<uint8_t> code = EncodeRow(wide);
    const uint8_t tail[] = {0x01, 0x80 + 0x3F, 255, 0x80 + 0x3F, 43, 0xFF};
    ASSERT_GE(code.size(), sizeof tail + 1);
    size_t end = code.size();
    while (code[end - 1] == 0xFF && code[end - 2] == 0xFF) --end;  // padding
    // The slice is the sizeof tail bytes that end where the padding starts.
    EXPECT_EQ(
        std::vector<uint8_t>(code.end() - (code.size() - end) - sizeof tail, code.begin() + end),
        std::vector<uint8_t>(tail, tail + sizeof tail));
}

// Mixes the cases the writer must handle: case 0 repeats the previous pixel to make runs, case 1
// gives any word with or without bit 15, case 2 flips the lowest bit of some of the three 5-bit
// channels for small steps, and case 3 only sets bit 15.
ZEMPIXEL RandomPixel(std::mt19937& rng, ZEMPIXEL prev) {
    switch (rng() % 4) {
        case 0:
            return prev;
        case 1:
            return ZEMPIXEL(rng());
        case 2:
            return ZEMPIXEL((prev & 0x7FFF) ^ (rng() & 0x0421));  // small steps
        default:
            return ZEMPIXEL(prev | 0x8000);
    }
}

TEST(UmbPicture, RandomPicturesSurviveWriteAndReadInBothForms) {
    Scratch s;
    // A fixed seed makes every run of the suite see the same 40 pictures.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        // Widths of 1 to 70 and heights of 1 to 9 cover rows shorter and longer than one six-pixel
        // mask byte.
        int w = 1 + int(rng() % 70), h = 1 + int(rng() % 9);
        tagCELL src{};
        ASSERT_EQ(UMBDLL_CreateCell(&src, w, h), 1);
        ZEMPIXEL prev = 0;
        for (int i = 0; i < w * h; ++i) src.bits[i] = prev = RandomPixel(rng, prev);
        src.xpos = round;
        src.ypos = 2;
        src.xoffset = 3;
        // 65535 checks that the field survives at its full 16-bit value.
        src.yoffset = 65535;
        src.mask = round % 2 ? CELL_MASK_NONE : 0x1234;
        // coded 0 writes raw pixels and coded 1 the row codes; both go to the same path, and the
        // second write replaces the first.
        for (int coded = 0; coded < 2; ++coded) {
            std::string path = s.Sys("p" + std::to_string(round) + ".umb");
            ASSERT_NE(UMBDLL_WriteUMB16(path.c_str(), &src, "TEST", coded, nullptr), 0);
            CellHolder back;
            ASSERT_EQ(UMBDLL_ReadUMB(path.c_str(), &back.cell), 1) << round << " coded " << coded;
            EXPECT_EQ(back.cell.xsize, w);
            EXPECT_EQ(back.cell.ysize, h);
            EXPECT_EQ(back.cell.xpos, round);
            EXPECT_EQ(back.cell.yoffset, 65535);
            EXPECT_EQ(back.cell.mask, src.mask);
            EXPECT_EQ(back.cell.mode, CELL_MODE_NORMAL);
            // The whole word is compared, bit 15 included; the decoder takes bit 15 only from the
            // row mask, so the coded form passes only if the writer masks every pixel that had bit
            // 15 set.
            EXPECT_EQ(std::memcmp(back.cell.bits, src.bits, size_t(w * h) * 2), 0)
                << "round " << round << " coded " << coded;
            std::vector<uint8_t> file = s.Get("p" + std::to_string(round) + ".umb");
            // Row data begins at offset 88, so every file holds at least that much header.
            ASSERT_GE(file.size(), 88u);
            // The file opens with "RIFF", a size word of 0x38 stored low byte first, and the
            // four-letter tag passed to the writer.
            EXPECT_EQ(std::memcmp(file.data(), "RIFF\x38\0\0\0TEST", 12), 0);
            // Coded files must be a multiple of four bytes long; for raw files the check holds at
            // any length.
            EXPECT_EQ(file.size() % 4, coded ? 0u : file.size() % 4);
        }
        UmbFree(src.bits);
    }
}

TEST(UmbPicture, ReadsThroughTheFoldersArchive) {
    Scratch s;
    tagCELL src{};
    ASSERT_EQ(UMBDLL_CreateCell(&src, 4, 4), 1);
    for (int i = 0; i < 16; ++i) src.bits[i] = ZEMPIXEL(i * 99);
    std::string plain = s.Sys("plain.umb");
    ASSERT_NE(UMBDLL_WriteUMB16(plain.c_str(), &src, "TEST", 1, nullptr), 0);
    // Packs the written file into data.vfs under a name in capitals.
    s.Put("data.vfs", vfsmake::Build({{"PIC.UMB", s.Get("plain.umb")}}, 32));
    CellHolder back;
    // The path names a folder data and a lower-case file name, yet the read finds the archive
    // entry.
    ASSERT_EQ(UMBDLL_ReadUMB(s.Sys("data\\pic.umb").c_str(), &back.cell), 1);
    // 32 bytes are the 16 two-byte pixels.
    EXPECT_EQ(std::memcmp(back.cell.bits, src.bits, 32), 0);
    UmbFree(src.bits);
}

TEST(UmbPicture, MissingFileIsReportedByName) {
    CellHolder h;
    // Stays null after the failed read: the reader allocates nothing when the file cannot be
    // opened.
    h.cell.bits = nullptr;
    EXPECT_EQ(UMBDLL_ReadUMB("no_such_folder\\missing.umb", &h.cell), 0);
    char caption[64], text[512];
    ASSERT_EQ(WynPlat_LastMessageBox(caption, sizeof caption, text, sizeof text), 1);
    EXPECT_STREQ(caption, "UMB33.DLL");
    EXPECT_NE(std::strstr(text, "no_such_folder\\missing.umb"), nullptr) << text;
    EXPECT_EQ(h.cell.bits, nullptr);
}

TEST(UmbPicture, EightBitPaletteForm) {
    for (int packed = 0; packed < 2; ++packed) {
        Bytes f = fx::Head(0x00020001, 1, 1);
        Bytes pal;
        // The chunk length is 4 bytes of zero, a 32-byte presence map and three entries of three
        // bytes each.
        pal.tag("pal ").u32(36 + 9).u32(0);
        Bytes map;
        // The presence map is read high bit first: bit 7 for entry 0, bit 6 for entry 1, bit 2 for
        // entry 5.
        map.u8(0x80 | 0x40 | 0x04);  // entries 0, 1 and 5
        for (int i = 1; i < 32; ++i) map.u8(0);
        // Entries hold red, green and blue bytes: entry 1 is (255, 0, 0), entry 5 is (8, 16, 255).
        pal.add(map).u8(0).u8(0).u8(0).u8(255).u8(0).u8(0).u8(8).u8(16).u8(255);
        f.add(pal);
        const uint8_t indices[6] = {0, 1, 5, 5, 5, 1};
        Bytes data;
        if (packed) {
            data.u8(0x00).u8(0).u8(0);  // run of one 0
            data.u8(0x00).u8(0).u8(1);  // run of one 1
            data.u8(0x00).u8(2).u8(5);  // run of three 5
            // Five indices are out by then, so four back is position 1, which holds index 1.
            data.u8(0x10).u8(3).u8(0);  // copy one byte from four back
            data.u8(0x0F);
        } else {
            data.insert(data.end(), indices, indices + 6);
        }
        // The block length is the data plus its 24-byte header: width 3, height 2, a zero word,
        // four placement words, a depth of 8, the packed flag, key index 5 and a zero word.
        f.tag("bmp ").u32(uint32_t(data.size() + 24)).u16(3).u16(2).u32(0);
        f.u16(1).u16(2).u16(3).u16(4).u16(8).u16(packed).u16(5).u16(0).add(data);
        CellHolder h;
        ASSERT_EQ(UmbParsePicture(f.data(), f.size(), &h.cell), 1) << "packed " << packed;
        // An 8-bit channel keeps its top five bits: 255 gives 31, so entry 1 is 0x7C00; entry 5
        // gives (1, 2, 31), and the array's value for it is not used.
        const ZEMPIXEL colours[6] = {0, 0x7C00, 0x0000, 0, 0, 0x7C00};
        const ZEMPIXEL c5 = UMB_MakePixel(1, 2, 31);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(h.cell.bits[i], indices[i] == 5 ? c5 : colours[i]) << "pixel " << i;
        // With key index 5 the mask becomes that entry's colour rather than the index.
        EXPECT_EQ(h.cell.mask, LONG(c5)) << "the key is the colour of the key index";
        EXPECT_EQ(h.cell.xpos, 1);
        EXPECT_EQ(h.cell.yoffset, 4);
        EXPECT_EQ(h.cell.mode, CELL_MODE_NORMAL);
    }
}

// The exported readers of the 8-bit form work on an open file at its position.
TEST(UmbPicture, EightBitReadersOnAnOpenFile) {
    Scratch s;
    Bytes f = fx::Head(0x00020001, 1, 1);
    // Only entry 1 is present, so the chunk length is 36 plus three bytes.
    f.tag("pal ").u32(36 + 3).u32(0).u8(0x40);  // entry 1 only
    for (int i = 1; i < 32; ++i) f.u8(0);
    f.u8(0).u8(255).u8(0);
    f.tag("bmp ").u32(24 + 4).u16(2).u16(2).u32(0).u16(0).u16(0).u16(0).u16(0).u16(8).u16(0);
    f.u16(0xFFFF).u16(0).u8(1).u8(0).u8(0).u8(1);
    s.Put("p8.umb", f);
    OFSTRUCT of = {};
    HFILE file = OpenFile(s.Sys("p8.umb").c_str(), &of, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    // 56 is where the pal chunk starts, right after what fx::Head wrote.
    ASSERT_EQ(_llseek(file, 56, FILE_BEGIN), 56);
    ZEMPIXEL palette[256];
    // 0xFF in every slot shows that entries absent from the map are set to 0 by the reader.
    std::memset(palette, 0xFF, sizeof palette);
    ASSERT_EQ(UMBDLL8_ReadPal(file, palette), 1);
    EXPECT_EQ(palette[0], 0);
    // Entry 1 is (0, 255, 0): green 255 gives 31, shifted into bits 5 to 9 as 0x03E0.
    EXPECT_EQ(palette[1], 0x03E0);
    // With a null cell the call returns 1 and the next call still finds the one picture block.
    EXPECT_EQ(UMBDLL8_ReadBmp(file, nullptr), 1);
    tagCELL cell{};
    ASSERT_EQ(UMBDLL8_ReadBmp(file, &cell), 1);
    EXPECT_EQ(cell.xsize, 2);
    EXPECT_EQ(cell.mask, 0xFFFF) << "the key index as it stands";
    // The 8-bit reader leaves one index byte per pixel in bits, not converted colours; the 2 x 2
    // indices are 1, 0, 0, 1.
    const BYTE* idx = reinterpret_cast<const BYTE*>(cell.bits);
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[3], 1);
    UmbFree(cell.bits);
    ASSERT_EQ(_llseek(file, 56, FILE_BEGIN), 56);
    // At the pal chunk the block reader finds no picture block and returns 0.
    EXPECT_EQ(UMBDLL8_ReadBmp(file, &cell), 0) << "a palette chunk is no picture block";
    _lclose(file);
}

TEST(UmbPicture, UnpackTable) {
    struct Case {
        const char* what;
        std::vector<uint8_t> src;
        size_t dst;
        int ok;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        {"literal bytes and the escape", {0x20, 0xFF, 0x0E, 0x0F}, 3, 1, {0x10, 0xEF, 0x0E}},
        {"a long run", {0x01, 0x00, 7, 0x0F}, 257, 1, std::vector<uint8_t>(257, 7)},
        {"an overlapping copy", {0x21, 0x10, 0x00, 3, 0x0F}, 5, 1, {0x11, 0x11, 0x11, 0x11, 0x11}},
        {"a copy from before the start", {0x21, 0x10, 0x01, 0, 0x0F}, 5, 0, {}},
        {"a run past the destination", {0x00, 9, 1, 0x0F}, 5, 0, {}},
        {"no end code", {0x21, 0x22}, 5, 0, {}},
        {"a code cut short", {0x00, 9}, 50, 0, {}},
    };
    for (const Case& c : cases) {
        // The destination is exactly the size given, so a run or copy past it must be refused;
        // output is compared only on success.
        std::vector<uint8_t> dst(c.dst, 0xAA);
        EXPECT_EQ(Umb8Unpack(c.src.data(), c.src.size(), dst.data(), dst.size()), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(dst, c.out) << c.what;
        }
    }
}

// Every malformed picture file reads as 0 with the cell left empty.
TEST(UmbPicture, MalformedFilesAreRefused) {
    auto coded = [](std::initializer_list<int> bytes) {
        Bytes d;
        for (int b : bytes) d.u8(b);
        return d;
    };
    Bytes goodRow = coded({0x01, 0xFE, 1, 0x1F, 0x00, 0xFF, 0x00, 0xFF});
    // A good 2 x 1 coded picture parses, so each refused case below fails through its own fault.
    ASSERT_TRUE([&] {
        Bytes f = fx::Picture16(2, 1, true, goodRow);
        CellHolder h;
        return UmbParsePicture(f.data(), f.size(), &h.cell) == 1;
    }());
    struct Case {
        const char* what;
        Bytes file;
        bool cut;  // shorter than its header promises
    };
    // 65535 x 65535 raw pixels promise far more data than the four bytes given.
    Bytes huge = fx::Picture16(65535, 65535, false, {1, 2, 3, 4});
    Bytes longer = fx::Picture16(2, 1, true, goodRow);
    // The word at offset 60 holds the coded length: 5000 runs past the file, 8 is below the block.
    longer.put32(60, 5000);
    Bytes shortLen = fx::Picture16(2, 1, true, goodRow);
    shortLen.put32(60, 8);
    Bytes eight = fx::Head(0x00020001, 1, 1);
    // The 32-byte presence map gets only its first byte.
    eight.tag("pal ").u32(36).u32(0).u8(0xFF);  // presence map cut short
    Bytes eightKeyless = fx::Head(0x00020001, 0, 0);
    Bytes eightHuge = fx::Head(0x00020001, 0, 1);
    eightHuge.tag("bmp ")
        .u32(24 + 4)
        .u16(65535)
        .u16(65535)
        .u32(0)
        .u32(0)
        .u32(0)
        .u16(8)
        .u16(1)
        .u16(0)
        .u16(0);
    // A run of 0xFF plus one, 256 zeros, then the end code: far short of the 65535 x 65535 indices
    // the block promises.
    eightHuge.u8(0x00).u8(0xFF).u8(0).u8(0x0F);
    Bytes eightBlockCut = fx::Head(0x00020001, 0, 1);
    // The length promises 3 x 2 = 6 index bytes after the 24-byte header.
    eightBlockCut.tag("bmp ").u32(24 + 6).u16(3).u16(2).u32(0).u32(0).u32(0).u16(8).u16(0);
    eightBlockCut.u16(0xFFFF).u16(0).u8(1).u8(2).u8(3);  // three of its six indices
    const Case cases[] = {
        {"empty", {}, true},
        {"shorter than the header", Bytes(fx::Head(0x00030003)).add({1, 2}), true},
        {"raw pixels beyond the data", huge, true},
        {"zero width", fx::Picture16(0, 1, false, {}), false},
        {"coded length beyond the file", longer, true},
        {"coded length below the block", shortLen, false},
        {"coded data too small for its rows", fx::Picture16(4000, 4000, true, goodRow), false},
        {"unknown row code 0xFD", fx::Picture16(2, 1, true, coded({0x01, 0xFD, 0xFF, 0x00, 0xFF})),
         false},
        {"unknown row flag", fx::Picture16(2, 1, true, coded({0x02, 0xFF, 0x00, 0xFF, 0, 0, 0, 0})),
         false},
        {"run past the row",
         fx::Picture16(2, 1, true, coded({0x01, 0xFE, 2, 0, 0, 0xFF, 0x00, 0xFF})), false},
        {"literal past the row",
         fx::Picture16(1, 1, true, coded({0x01, 0x80, 0x01, 0x02, 0xFF, 0x00, 0xFF, 0xFF})), false},
        {"row shorter than its width",
         fx::Picture16(2, 1, true, coded({0x01, 0x80, 0xFF, 0x00, 0xFF, 0xFF})), false},
        // The block's length covers the codes: the file holds all it says, its codes are bad.
        {"literal cut by the data", fx::Picture16(2, 1, true, coded({0x01, 0x80, 0x01})), false},
        {"mask past the row",
         fx::Picture16(2, 1, true, coded({0x01, 0xFE, 1, 0, 0, 0xFF, 0x01, 0x81, 1, 0xFF})), false},
        {"unknown mask flag",
         fx::Picture16(2, 1, true, coded({0x01, 0xFE, 1, 0, 0, 0xFF, 0x05, 0xFF})), false},
        {"raw row without its end",
         fx::Picture16(2, 1, true, coded({0x00, 1, 2, 3, 4, 0x00, 0x00, 0xFF})), false},
        {"8-bit palette cut", eight, true},
        {"8-bit picture block cut", eightBlockCut, true},
        {"8-bit without picture", eightKeyless, false},
        {"8-bit far larger than its packed data", eightHuge, false},
    };
    for (const Case& c : cases) {
        tagCELL cell;
        // Filling the cell with 0x5A means a refusal passes only if the parser itself clears bits
        // and xsize.
        std::memset(&cell, 0x5A, sizeof cell);
        bool cut = false;
        // The fourth argument reports whether the file was shorter than its header promised.
        EXPECT_EQ(UmbParsePicture(c.file.data(), c.file.size(), &cell, &cut), 0) << c.what;
        EXPECT_EQ(cell.bits, nullptr) << c.what;
        EXPECT_EQ(cell.xsize, 0) << c.what;
        EXPECT_EQ(cut, c.cut) << c.what;
    }
}

// A picture or BMP file cut short (by its length, or an archive cut inside its entry) gets the
// missing-file box naming it, as one that is not there; a whole file of bad codes is refused
// without a word, as before; every cut leaves the cell empty.
TEST(UmbPicture, CutFilesAreReportedAsMissing) {
    Scratch s;
    tagCELL src{};
    ASSERT_EQ(UMBDLL_CreateCell(&src, 40, 30), 1);
    // i * 37 gives varied pixels, so neither form codes them all away.
    for (int i = 0; i < 40 * 30; ++i) src.bits[i] = ZEMPIXEL(i * 37);
    ASSERT_NE(UMBDLL_WriteUMB16(s.Sys("coded.umb").c_str(), &src, "TEST", 1, nullptr), 0);
    ASSERT_NE(UMBDLL_WriteUMB16(s.Sys("raw.umb").c_str(), &src, "TEST", 0, nullptr), 0);
    ASSERT_EQ(UMBDLL_WriteBMP24(s.Sys("pic.bmp").c_str(), &src), 1);
    UmbFree(src.bits);
    const std::vector<uint8_t> coded = s.Get("coded.umb");
    std::vector<uint8_t> bad = coded;
    // Offset 88 is the first row's flag byte.
    bad[88] = 0x02;  // an unknown row flag in a file of full length
    s.Put("bad.umb", bad);
    std::vector<uint8_t> archive = vfsmake::Build({{"PIC.UMB", coded}}, 32);
    // Removing half the entry's size cuts the archive inside the entry.
    archive.resize(archive.size() - coded.size() / 2);
    s.Put("cutarc.vfs", archive);
    struct Case {
        const char* name;  // under the scratch folder
        const char* from;  // the whole file it is cut from ("" when put as it stands)
        size_t keep;       // bytes kept
        bool box;
        int (*read)(LPCSTR, tagCELL*);
    };
    // rawhalf keeps the 88-byte header and 15 of the 30 rows of 40 two-byte pixels; half.bmp keeps
    // a 54-byte header and 15 rows of 120 bytes, 40 pixels of three bytes.
    const Case cases[] = {
        {"half.umb", "coded.umb", coded.size() / 2, true, UMBDLL_ReadUMB},
        {"zero.umb", "coded.umb", 0, true, UMBDLL_ReadUMB},
        {"head.umb", "coded.umb", 70, true, UMBDLL_ReadUMB},
        {"rawhalf.umb", "raw.umb", 88 + 40 * 15 * 2, true, UMBDLL_ReadUMB},
        {"cutarc\\pic.umb", "", 0, true, UMBDLL_ReadUMB},
        {"bad.umb", "", 0, false, UMBDLL_ReadUMB},
        {"half.bmp", "pic.bmp", 54 + 120 * 15, true, UMBDLL_ReadBMP},
        {"zero.bmp", "pic.bmp", 0, true, UMBDLL_ReadBMP},
        {"head.bmp", "pic.bmp", 30, true, UMBDLL_ReadBMP},
    };
    for (const Case& c : cases) {
        // An empty from means the file was put as it stands above.
        if (*c.from) {
            std::vector<uint8_t> f = s.Get(c.from);
            f.resize(c.keep);
            s.Put(c.name, f);
        }
        const std::string path = s.Sys(c.name);
        const int before = WynPlat_MessageBoxCount();
        CellHolder h;
        std::memset(&h.cell, 0x5A, sizeof h.cell);
        EXPECT_EQ(c.read(path.c_str(), &h.cell), 0) << c.name;
        EXPECT_EQ(h.cell.bits, nullptr) << c.name;
        // A cut file raises exactly one box; bad codes in a full-length file raise none.
        EXPECT_EQ(WynPlat_MessageBoxCount() - before, c.box ? 1 : 0) << c.name;
        if (!c.box) continue;
        char caption[64], text[1200];
        ASSERT_EQ(WynPlat_LastMessageBox(caption, sizeof caption, text, sizeof text), 1);
        EXPECT_STREQ(caption, "UMB33.DLL") << c.name;
        EXPECT_NE(std::strstr(text, path.c_str()), nullptr) << c.name << ": " << text;
    }
}

TEST(UmbPicture, WriterReportsFailures) {
    Scratch s;
    tagCELL cell{};
    ASSERT_EQ(UMBDLL_CreateCell(&cell, 64, 64), 1);
    // The folder does not exist, so the file cannot be created and the writer returns 0.
    EXPECT_EQ(UMBDLL_WriteUMB16(s.Sys("no\\folder\\x.umb").c_str(), &cell, "TEST", 1, nullptr), 0);
    {
        // Inside this scope, file writes are capped at 100 bytes; a 64 x 64 picture does not fit
        // in any of the three forms.
        FileSizeLimit full(100);
        EXPECT_EQ(UMBDLL_WriteUMB16(s.Sys("full.umb").c_str(), &cell, "TEST", 0, nullptr), 0);
        EXPECT_EQ(UMBDLL_WriteUMB16(s.Sys("full2.umb").c_str(), &cell, "TEST", 1, nullptr), 0);
        EXPECT_EQ(UMBDLL_WriteBMP24(s.Sys("full.bmp").c_str(), &cell), 0);
    }
    tagCELL empty{};
    // A cell with no pixels and zero size is refused.
    EXPECT_EQ(UMBDLL_WriteUMB16(s.Sys("e.umb").c_str(), &empty, "TEST", 1, nullptr), 0);
    UmbFree(cell.bits);
}

}  // namespace

namespace {

TEST(UmbPicture, WriterSendsRowProgressToItsWindow) {
    Scratch s;
    RecordingWindow w;
    tagCELL cell{};
    ASSERT_EQ(UMBDLL_CreateCell(&cell, 5, 3), 1);
    ASSERT_NE(UMBDLL_WriteUMB16(s.Sys("p.umb").c_str(), &cell, "TEST", 1, w.hwnd()), 0);
    const std::vector<RecordedMessage>& log = RecordingWindow::Log();
    ASSERT_EQ(log.size(), 3u);
    // One message per row, row * 100 / 3 truncated: 0, 33 and 66; none reports 100.
    const WPARAM percent[3] = {0, 33, 66};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].message, UMB_WM_PROGRESS);
        EXPECT_EQ(log[i].wParam, percent[i]) << "row " << i;
    }
    UmbFree(cell.bits);
}

}  // namespace

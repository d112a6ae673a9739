// The script file library: opening through archives, the error texts, retry boxes, blocks,
// path splitting, scrambling and RIFF containers.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <vector>

#include "scratch.h"
#include "vfs_writer.h"
#include "vsk_test_support.h"
#include "vskfile_internal.h"
#include "vsktask.h"

using namespace vsktest;

namespace {

// Copies the characters of s as raw bytes, with no terminating zero, so a vector can be compared
// with file or block contents.
std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Copies the first n bytes of a block the library returned; the caller passes a size it has
// already checked with VSKTASK_SizeMemory.
std::vector<uint8_t> Block(void* block, size_t n) {
    auto* p = static_cast<uint8_t*>(block);
    return std::vector<uint8_t>(p, p + n);
}

// The caption the first test expects on the file library's error box.
const std::string kFileCaption = U8(u8"『Veskeran33』ファイルマネージャ(VSKFILE.DLL）");

TEST(VskFileArchives, AnArchiveWithoutTheEntryFailsThoughThePlainFileExists) {
    Scratch s;
    s.Put("data/a.txt", "plain a");
    s.Put("data/b.txt", "plain b");
    // The archive data.vfs stands beside the plain folder data, and the test below shows that it
    // takes over every name under data, so data\a.txt fails although data/a.txt exists.
    s.Put("data.vfs", vfsmake::Build({{"b.txt", Bytes("packed b")}, {"C.TXT", Bytes("c")}}, 32));
    s.Put("other/d.txt", "plain d");
    Boxes boxes;
    std::string a = s.Sys("data\\a.txt");
    // Exist reports a missing name quietly; only the open call below raises a box.
    EXPECT_EQ(VSKFILE_Exist(nullptr, a.c_str()), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(VSKFILE_ReadOpen(nullptr, a.c_str()), 0);
    auto all = boxes.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].caption, kFileCaption);
    // The box quotes the path upper-cased, so the expected text is built from an upper-cased copy;
    // the cast to unsigned char keeps std::toupper defined for bytes above 0x7F.
    std::string upper = a;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(all[0].text, "\"" + upper + "\"\n" + U8(u8"0x0002:ファイルが見つかりません。"));

    // Entries are found without regard to case; the plain file beside them is never read.
    std::string b = s.Sys("DATA\\B.TXT");
    EXPECT_EQ(VSKFILE_Exist(nullptr, b.c_str()), 1);
    EXPECT_EQ(VSKFILE_Size(nullptr, b.c_str()), 8u);
    void* block = VSKFILE_ReadBlock(nullptr, b.c_str(), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(VSKTASK_SizeMemory(nullptr, block), 8u);
    EXPECT_EQ(Block(block, 8), Bytes("packed b"));
    VSKTASK_FreeMemory(nullptr, block);
    // The entry stored as C.TXT is found under the lower-case name and holds one byte.
    EXPECT_EQ(VSKFILE_Size(nullptr, s.Sys("data\\c.txt").c_str()), 1u);
    // Without an archive the plain file is read.
    EXPECT_EQ(VSKFILE_Size(nullptr, s.Sys("other\\d.txt").c_str()), 7u);
    // A missing plain file gives size 0.
    EXPECT_EQ(VSKFILE_Size(nullptr, s.Sys("other\\none.txt").c_str()), 0u);
}

// A block of a file that may not be there: nothing and no box when it does not open; what
// VSKFILE_ReadBlock gives when it does, through an archive too.
TEST(VskFileOpening, TryReadBlockReadsWhatOpensAndSaysNothingOfTheRest) {
    Scratch s;
    s.Put("plain.txt", "plain");
    s.Put("data.vfs", vfsmake::Build({{"B.TXT", Bytes("packed b")}}, 32));
    s.Put("data/b.txt", "plain b");
    // Each case is a name under the scratch folder and the bytes a successful read must hold.
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: does not open
    };
    const Case kCases[] = {{"plain.txt", "plain"},      {"PLAIN.TXT", "plain"},
                           {"data\\b.txt", "packed b"}, {"missing.txt", nullptr},
                           {"data\\a.txt", nullptr},  // an archive without the entry
                           {"nofolder\\x.txt", nullptr}};
    Boxes boxes;
    for (const Case& c : kCases) {
        int opened = -1;
        // With 1 as the third argument, a block that opens comes back with two bytes after the
        // data, 0x1A then 0, so "plain" gives a block of 7.
        void* block = VSKFILE_TryReadBlock(nullptr, s.Sys(c.name).c_str(), 1, &opened);
        if (!c.bytes) {
            EXPECT_EQ(block, nullptr) << c.name;
            EXPECT_EQ(opened, 0) << c.name;
            continue;
        }
        EXPECT_EQ(opened, 1) << c.name;
        ASSERT_NE(block, nullptr) << c.name;
        std::vector<uint8_t> want = Bytes(c.bytes);
        want.push_back(0x1A);
        want.push_back(0);
        EXPECT_EQ(VSKTASK_SizeMemory(nullptr, block), want.size()) << c.name;
        EXPECT_EQ(Block(block, want.size()), want) << c.name;
        VSKTASK_FreeMemory(nullptr, block);
    }
    // None of the six cases, failures included, may raise a box.
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(VskFileOpening, RetryTriesAgainAndTheErrorTextNamesAnyCode) {
    Scratch s;
    Boxes boxes;
    // The queued Retry answers the first box, so the open is tried again; the second failure gets
    // the default answer and the call gives up.
    WynPlat_PushMessageBoxAnswer(IDRETRY);
    EXPECT_EQ(VSKFILE_ReadOpen(nullptr, s.Sys("missing.txt").c_str()), 0);
    EXPECT_EQ(boxes.Count(), 2u);  // Retry, then the default Cancel
    boxes.Clear();
    // A missing folder reports code 3 rather than code 2.
    EXPECT_EQ(VSKFILE_ReadOpen(nullptr, s.Sys("nofolder\\missing.txt").c_str()), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(U8(u8"0x0003:パスが見つかりません。")), std::string::npos);

    // A code and the whole text expected for it.
    struct Code {
        DWORD code;
        const char8_t* text;
    };
    const Code kCodes[] = {{0x0000, u8"0x0000:成功"},
                           {0x0005, u8"0x0005:アクセスが拒否されました。"},
                           {0x000E, u8"0x000E:"},
                           {0x0024, u8"0x0024:共有バッファの限界を超えました。"},
                           {0x0025, u8"0x0025:"},
                           {0x0031, u8"0x0031:"},
                           {0x0032, u8"0x0032:サポートされていません。"},
                           {0x0048, u8"0x0048:リダイレクトが一時停止しています。"},
                           {0x004F, u8"0x004F:"},
                           {0x0050, u8"0x0050:ファイルが存在します。"},
                           {0x0058, u8"0x0058:ネット書き込みに失敗しました"},
                           {0x0059, u8"0x0059:"},
                           {0x0070, u8"0x0070:"},
                           {0x00DF, u8"0x00DF:ファイルが大きすぎます。"},
                           {0xABCD, u8"0xABCD:"}};
    // Every text starts with the code as four upper-case hex digits and a colon; codes with no
    // known message, such as 0xABCD, end right there.
    for (const Code& c : kCodes) EXPECT_EQ(Utf8(vskfile::ErrorText(c.code).c_str()), U8(c.text));
}

// A file past 2 GB, which the file calls cannot reach, is there: reading it says it is too
// large, not that it is missing, and nothing is read. The file is sparse: it takes no room.
TEST(VskFileOpening, AFilePast2GBIsTooLargeNotMissing) {
    Scratch s;
    s.Put("big.sna", "");
    // 1ull << 31 is 2147483648 bytes, one more than the largest signed 32-bit value, 2147483647.
    std::filesystem::resize_file(std::filesystem::path(s.Name()) / "big.sna", 1ull << 31);
    std::string name = s.Sys("big.sna");
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string want = "\"" + upper + "\"\n" + U8(u8"0x00DF:ファイルが大きすぎます。");
    Boxes boxes;
    int opened = -1;
    EXPECT_EQ(VSKFILE_TryReadBlock(nullptr, name.c_str(), 1, &opened), nullptr);
    // Opened is 1 although no block comes back: the file is found, and the failure is its size.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{want}) << "VSKFILE_TryReadBlock";
    boxes.Clear();
    EXPECT_EQ(VSKFILE_ReadBlock(nullptr, name.c_str(), 1), nullptr);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{want}) << "VSKFILE_ReadBlock";
    boxes.Clear();
    // Exist answers 0 for this file and raises no box.
    EXPECT_EQ(VSKFILE_Exist(nullptr, name.c_str()), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(VskFileOpening, DeletingAndWritingWholeFiles) {
    Scratch s;
    std::string name = s.Sys("out.bin");
    // WriteBlock returns 1 when all ten bytes are written.
    ASSERT_EQ(VSKFILE_WriteBlock(nullptr, name.c_str(), "0123456789", 10), 1);
    EXPECT_EQ(s.Get("OUT.BIN"), Bytes("0123456789"));  // names are upper-cased
    void* block = VSKFILE_ReadBlock(nullptr, name.c_str(), 1);
    ASSERT_NE(block, nullptr);
    // Reading back with 1 adds the same two bytes after the data, so 10 bytes give 12.
    EXPECT_EQ(VSKTASK_SizeMemory(nullptr, block), 12u);
    std::vector<uint8_t> want = Bytes("0123456789");
    want.push_back(0x1A);
    want.push_back(0);
    EXPECT_EQ(Block(block, 12), want);
    VSKTASK_FreeMemory(nullptr, block);
    EXPECT_EQ(VSKFILE_Delete(nullptr, name.c_str()), 1);
    EXPECT_EQ(VSKFILE_Exist(nullptr, name.c_str()), 0);
    Boxes boxes;
    EXPECT_EQ(VSKFILE_Delete(nullptr, name.c_str()), 0);  // one attempt, one box
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(U8(u8"0x0002:ファイルが見つかりません。")), std::string::npos);
}

// Three bytes are on disk and five are asked for, so the read must fail.
TEST(VskFileOpening, AShortReadOffersRetryAndCancelClosesTheFile) {
    Scratch s;
    s.Put("short.bin", "abc");
    HFILE f = VSKFILE_ReadOpen(nullptr, s.Sys("short.bin").c_str());
    ASSERT_NE(f, 0);
    char buffer[8] = {};
    Boxes boxes;
    WynPlat_PushMessageBoxAnswer(IDRETRY);
    // The queued Retry repeats the read, which fails again; the second box takes the default
    // answer, and the read returns 0.
    EXPECT_EQ(VSKFILE_Read(nullptr, f, buffer, 5), 0);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{U8(u8"読み込みに失敗しました。"),
                                                       U8(u8"読み込みに失敗しました。")}));
    EXPECT_EQ(VSKFILE_Close(nullptr, f), 0);  // already closed by the read
}

TEST(VskFilePaths, SplitAndJoin) {
    struct Case {
        const char *path, *folder, *name;
        bool joinsBack;
    };
    // Folder and name come back upper-cased; joinsBack says whether Merge must rebuild the input
    // exactly, which fails for a leading backslash because the empty folder loses it.
    const Case kCases[] = {{"a\\b\\c.txt", "A\\B", "C.TXT", true},
                           {"c.txt", "", "C.TXT", true},
                           {"\\root.snb", "", "ROOT.SNB", false},
                           {"d\\\x95\x5C.txt", "D", "\x95\x5C.TXT", true}};  // 0x5C a trail byte
    for (const Case& c : kCases) {
        char path[MAX_PATH], folder[MAX_PATH], name[MAX_PATH], joined[MAX_PATH];
        std::strcpy(path, c.path);
        VSKFILE_Sprit(folder, name, path);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        VSKFILE_Merge(joined, folder, name);
        if (c.joinsBack) {
            EXPECT_STREQ(joined, path) << c.path;
        }
    }
    // Merge upper-cases too and puts one backslash between the folder and the name.
    char out[MAX_PATH];
    VSKFILE_Merge(out, "data", "x.snb");
    EXPECT_STREQ(out, "DATA\\X.SNB");
}

TEST(VskFileScrambling, LockAndUnlockRoundTripForEveryKey) {
    // One fixed case with key 6 pins the exact scrambled bytes; the loop below checks only that
    // scrambling changes the data and undoes itself.
    BYTE golden[] = {0x61, 0x00, 0x62, 0x00, 0x00, 0x00};
    VSKFILE_LockCode(golden, 6, 6);
    EXPECT_EQ(std::vector<BYTE>(golden, golden + 6),
              (std::vector<BYTE>{0x05, 0x64, 0x62, 0x06, 0x00, 0x06}));
    std::vector<BYTE> plain(257);
    // BYTE(i * 7 + 3) wraps at 256, e.g. i = 1 gives 10 and i = 256 gives 1795 - 1792 = 3.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = BYTE(i * 7 + 3);
    for (int key = 1; key <= 254; ++key) {
        // The lengths cover empty, one byte, short runs and 257, one byte past 256.
        for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(5), size_t(257)}) {
            std::vector<BYTE> b(plain.begin(), plain.begin() + long(n));
            VSKFILE_LockCode(b.data(), DWORD(n), key);
            // A single byte is expected to come through LockCode unchanged, while any longer run
            // must change.
            if (n == 1) {
                EXPECT_EQ(b[0], plain[0]);
            } else if (n > 1) {
                EXPECT_NE(b, std::vector<BYTE>(plain.begin(), plain.begin() + long(n)));
            }
            VSKFILE_UnlockCode(b.data(), DWORD(n), key);
            ASSERT_EQ(b, std::vector<BYTE>(plain.begin(), plain.begin() + long(n)))
                << "key " << key << " length " << n;
        }
    }
}

TEST(VskFileScrambling, KeysAreNeverZeroNor255) {
    WynPlat_SetVirtualClock(1);
    // Virtual time starts at one minute; tenths of a second 767 and 768 give 255 and 0.
    WynPlat_AdvanceClock((76700 - GetTickCount()) * 1000ull);
    EXPECT_EQ(VSKFILE_MakeCode(), 1);
    // MakeCode returned 1 only after the clock passed 76900, that is 769 tenths, beyond 767 and
    // 768; 767 and 768 taken mod 256 are 255 and 0, and 769 gives 1.
    EXPECT_GE(GetTickCount(), 76900u);
    for (int i = 0; i < 50; ++i) {
        int key = VSKFILE_MakeCode();
        EXPECT_GE(key, 1);
        EXPECT_LE(key, 254);
        // Each step moves the clock by 3100, 31 tenths, so successive keys land on widely spread
        // values.
        WynPlat_AdvanceClock(3100 * 1000);
    }
}

// A RIFF file of form `form` with the chunks given.
std::vector<uint8_t> Riff(const char* form,
                          const std::vector<std::pair<std::string, std::string>>& chunks) {
    // The four bytes after "RIFF" hold a placeholder until the total size is known.
    std::vector<uint8_t> out = Bytes("RIFF....");
    out.insert(out.end(), form, form + 4);
    for (auto& [tag, data] : chunks) {
        out.insert(out.end(), tag.begin(), tag.end());
        // The chunk size goes in little-endian, and no pad byte follows data of odd length.
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(data.size() >> (8 * i)));
        out.insert(out.end(), data.begin(), data.end());
    }
    // The stored size counts everything after the first 8 bytes; for TEST with ONE "abc" and TWO
    // "de" that is 4 + 11 + 10 = 25 of 33 bytes.
    uint32_t size = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(size >> (8 * i));
    return out;
}

TEST(VskFileRiff, HeadersChunksAndSearchAlsoInsideAnArchive) {
    Scratch s;
    std::string name = s.Sys("made.riff");
    HFILE f = VSKFILE_WriteOpen(nullptr, name.c_str());
    ASSERT_NE(f, 0);
    // Twelve zero bytes reserve the header; the expected bytes below show that VSKFILE_MakeRIFF
    // fills them in.
    char zeros[12] = {};
    VSKFILE_Write(nullptr, f, zeros, 12);
    // Each chunk is declared with its size before its data is written.
    VSKFILE_SetChunk(nullptr, f, "ONE ", 3);
    VSKFILE_Write(nullptr, f, "abc", 3);
    VSKFILE_SetChunk(nullptr, f, "TWO ", 2);
    VSKFILE_Write(nullptr, f, "de", 2);
    ASSERT_EQ(VSKFILE_MakeRIFF(nullptr, f, "TEST"), 1);
    VSKFILE_Close(nullptr, f);
    EXPECT_EQ(s.Get("MADE.RIFF"), Riff("TEST", {{"ONE ", "abc"}, {"TWO ", "de"}}));

    s.Put("pack/inner.riff", "not packed");
    // The junk entry comes before the RIFF entry in the archive, and the plain pack/inner.riff
    // beside it must not be the one read.
    s.Put("pack.vfs",
          vfsmake::Build({{"junk", Bytes("0123456789")},
                          {"inner.riff", Riff("TEST", {{"ONE ", "abc"}, {"TWO ", "de"}})}},
                         32));
    for (const std::string& path : {name, s.Sys("pack\\inner.riff")}) {
        f = VSKFILE_OpenRIFF(nullptr, path.c_str(), "TEST");
        ASSERT_NE(f, 0) << path;
        char tag[5];
        DWORD size = 0;
        // GetChunk gives the first chunk's tag, terminated in the fifth byte, and its data size.
        ASSERT_EQ(VSKFILE_GetChunk(nullptr, f, tag, &size), 1);
        EXPECT_STREQ(tag, "ONE ");
        EXPECT_EQ(size, 3u);
        ASSERT_EQ(VSKFILE_SearchChunk(nullptr, f, "TWO ", &size), 1) << path;
        EXPECT_EQ(size, 2u);
        char data[3] = {};
        // After SearchChunk finds TWO, the next read starts at that chunk's data.
        VSKFILE_Read(nullptr, f, data, 2);
        EXPECT_STREQ(data, "de");
        // ONE is still found after the reader has moved past it, and a tag not present gives 0.
        EXPECT_EQ(VSKFILE_SearchChunk(nullptr, f, "ONE ", &size), 1);
        EXPECT_EQ(VSKFILE_SearchChunk(nullptr, f, "NONE", &size), 0);
        VSKFILE_Close(nullptr, f);
    }
}

TEST(VskFileRiff, WrongFilesAreRefusedWithTheirMessage) {
    Scratch s;
    s.Put("text.txt", "plain text, no RIFF");
    s.Put("tiny.bin", "RIF");
    s.Put("other.riff", Riff("WAVE", {}));
    s.Put("long.riff", Riff("TEST", {{"ONE ", "abc"}}));
    // The declared size of the last chunk runs past the end.
    std::vector<uint8_t> cut = Riff("TEST", {{"ONE ", "abc"}, {"TWO ", "de"}});
    // Offset 12 + 11 + 4 = 27 is the low byte of TWO's size, which becomes 9 while only 2 bytes
    // follow.
    cut[12 + 11 + 4] = 9;
    s.Put("cut.riff", cut);
    Boxes boxes;
    EXPECT_EQ(VSKFILE_OpenRIFF(nullptr, s.Sys("text.txt").c_str(), "TEST"), 0);
    EXPECT_EQ(VSKFILE_OpenRIFF(nullptr, s.Sys("tiny.bin").c_str(), "TEST"), 0);
    EXPECT_EQ(VSKFILE_OpenRIFF(nullptr, s.Sys("other.riff").c_str(), "TEST"), 0);
    auto texts = boxes.Texts();
    // Each refused open raises exactly one box.
    ASSERT_EQ(texts.size(), 3u);
    const std::string kNotRiff = U8(u8"指定されたファイルは RIFF 形式ファイルではありません。");
    // The message follows the quoted, upper-cased file name.
    EXPECT_NE(texts[0].find("TEXT.TXT\"\n" + kNotRiff), std::string::npos);
    EXPECT_NE(texts[1].find(kNotRiff), std::string::npos);
    EXPECT_NE(texts[2].find(U8(u8"指定されたファイルは種類が一致しません。")), std::string::npos);
    // A chunk that runs past the end does not stop the file from opening; only the search that
    // reaches it fails, while ONE before it is still found.
    HFILE f = VSKFILE_OpenRIFF(nullptr, s.Sys("cut.riff").c_str(), "TEST");
    ASSERT_NE(f, 0);
    DWORD size;
    EXPECT_EQ(VSKFILE_SearchChunk(nullptr, f, "ONE ", &size), 1);
    EXPECT_EQ(VSKFILE_SearchChunk(nullptr, f, "TWO ", &size), 0);
    VSKFILE_Close(nullptr, f);
}

}  // namespace

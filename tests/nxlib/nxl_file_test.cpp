// Files, archives and paths in the build this test is linked with (NXL_TEST_WIDTH is its
// archive entry width).
#include <gtest/gtest.h>
#include <wynplat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nxl_vfs.h"
#include "file_limit.h"
#include "scratch.h"
#include "vfs_writer.h"

// Each build's cases carry its width in their names, so that both builds' tests stand apart.
#define NXL_PASTE2(a, b) a##b
// The two-level paste lets NXL_TEST_WIDTH expand to its number before ## joins it; pasting
// directly in NXL_SUITE would glue on the macro's name instead, giving NxlArchiveNXL_TEST_WIDTH
// rather than, say, NxlArchive36.
#define NXL_PASTE(a, b) NXL_PASTE2(a, b)
#define NXL_SUITE(name) NXL_PASTE(name, NXL_TEST_WIDTH)

namespace {

// Copies the characters without any terminator, so Bytes("PICTURE") is exactly 7 bytes.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// An empty result from the builder is recorded as a failure, but not a fatal one: the empty vector
// is still returned and the calling test goes on to report its own misses.
std::vector<uint8_t> Archive(int width, const std::vector<vfsmake::Item>& items) {
    std::vector<uint8_t> a = vfsmake::Build(items, width);
    EXPECT_FALSE(a.empty());
    return a;
}

// Sizes the string to n first, so a short read leaves trailing zeros in it besides failing the
// count check.
std::string ReadAll(HANDLE h, int n) {
    std::string s(size_t(n), '\0');
    EXPECT_EQ(NXL_FILE_Read(h, s.data(), n), n);
    return s;
}

TEST(NXL_SUITE(NxlArchive), LooksUpEntriesOfThisBuildsWidthIgnoringCase) {
    Scratch s;
    s.Put("data/pic.vfs",
          Archive(NXL_TEST_WIDTH, {{"other.txt", Bytes("xx")}, {"pic.bmp", Bytes("PICTURE")}}));
    tagVFENTRY e;
    // The archive data/pic.vfs is named after the path's stem, and its entry after stem plus
    // extension. Each of these spellings differs only in case and must reach the same entry, while
    // e.name keeps the stored spelling.
    for (const char* name : {"data/pic.bmp", "data/PIC.BMP", "DATA/Pic.Bmp"}) {
        HANDLE h = VFS_OpenFile(s.Sys(name).c_str(), &e);
        ASSERT_NE(h, nullptr) << name;
        EXPECT_STREQ(e.name, "pic.bmp") << name;
        EXPECT_EQ(e.size, 7u) << name;
        EXPECT_EQ(ReadAll(h, 7), "PICTURE") << name;
        NXL_FILE_Close(h);
    }
    EXPECT_EQ(NXL_FILE_Size(s.Sys("data/pic.bmp").c_str()), 7);
    EXPECT_EQ(NXL_FILE_Exist(s.Sys("data/pic.txt").c_str()), 0) << "the entry is stem + ext";
}

// Once an archive of that stem exists, it alone decides: the plain pic.bmp beside it is reported
// as absent, with size -1.
TEST(NXL_SUITE(NxlArchive), ArchiveLackingTheEntryDoesNotFallBackToThePlainFile) {
    Scratch s;
    s.Put("data/pic.vfs", Archive(NXL_TEST_WIDTH, {{"pic.png", Bytes("P")}}));
    s.Put("data/pic.bmp", "plain");
    EXPECT_EQ(NXL_FILE_Exist(s.Sys("data/pic.bmp").c_str()), 0);
    EXPECT_EQ(NXL_FILE_Size(s.Sys("data/pic.bmp").c_str()), -1);
    s.Put("data/snd.wav", "plain!");
    EXPECT_EQ(NXL_FILE_Exist(s.Sys("data/snd.wav").c_str()), 1) << "no archive: the plain file";
    tagVFENTRY e;
    // With no snd.vfs the plain file stands in as a whole-file entry, at offset 0 with its full
    // length.
    HANDLE h = VFS_OpenFile(s.Sys("data/snd.wav").c_str(), &e);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(e.name, "snd.wav");
    EXPECT_EQ(e.offset, 0u);
    EXPECT_EQ(e.size, 6u);
    NXL_FILE_Close(h);
}

TEST(NXL_SUITE(NxlArchive), ArchiveOfAnotherWidthMisses) {
    Scratch s;
    // A 280-wide build tests against a 36-wide archive, and every other build against a 280-wide
    // one, so the widths always differ.
    int other = NXL_TEST_WIDTH == 280 ? 36 : 280;
    s.Put("data/pic.vfs", Archive(other, {{"a.txt", Bytes("A")}, {"pic.bmp", Bytes("PICTURE")}}));
    EXPECT_EQ(NXL_FILE_Exist(s.Sys("data/pic.bmp").c_str()), 0);
}

// Every rule of the tree, through the shared lookup.
TEST(NXL_SUITE(NxlArchive), FolderRuleOfThePictureSoundAndScriptLibraries) {
    Scratch s;
    for (int width : {32, 36, 280}) {
        s.Put("data.vfs", Archive(width, {{"a.bin", Bytes("A")}, {"pic.bmp", Bytes("BMP")}}));
        // The archive sits at data.vfs, beside the data folder, so this rule's lookup for
        // data\PIC.bmp has to find it by folder name. The loop also checks that the same lookup
        // works for each of the three widths.
        NxlVfsRule rule = {width, 1};
        tagVFENTRY e;
        HFILE f = NxlVfs_OpenHFile(s.Sys("data\\PIC.bmp").c_str(), &rule, &e);
        ASSERT_NE(f, HFILE_ERROR) << width;
        // Four zeroed bytes leave a terminator after the three read, so STREQ can compare.
        char buf[4] = {};
        EXPECT_EQ(_hread(f, buf, 3), 3);
        EXPECT_STREQ(buf, "BMP") << width;
        _lclose(f);
        HANDLE h = NxlVfs_OpenHandle(s.Sys("data\\a.bin").c_str(), &rule, 0, FALSE, &e);
        ASSERT_NE(h, nullptr) << width;
        EXPECT_EQ(e.size, 1u);
        CloseHandle(h);
        // A name missing from the archive gives a null handle rather than a plain-file open.
        EXPECT_EQ(NxlVfs_OpenHandle(s.Sys("data\\b.bin").c_str(), &rule, 0, FALSE, &e), nullptr);
    }
}

TEST(NXL_SUITE(NxlArchive), PathWithoutFolderUsesTheCurrentFolder) {
    Scratch s;
    char old[MAX_PATH];
    GetCurrentDirectoryA(sizeof old, old);
    s.Put("pic.vfs", Archive(NXL_TEST_WIDTH, {{"pic.bmp", Bytes("inside")}}));
    // Scratch::Name() is relative to the current folder, so it only works when called before the
    // change.
    ASSERT_TRUE(SetCurrentDirectoryA(s.Name().c_str()));
    EXPECT_EQ(NXL_FILE_Size("pic.bmp"), 6);
    // Restoring the old folder is also what lets the Scratch destructor find its relative folder
    // to remove it.
    SetCurrentDirectoryA(old);
}

// A bad directory is a miss, never a read outside what the archive holds.
TEST(NXL_SUITE(NxlArchive), MalformedDirectoriesMiss) {
    const int w = NXL_TEST_WIDTH;
    std::vector<uint8_t> good = Archive(w, {{"pic.bmp", Bytes("PICTURE")}});
    // The value's low `bytes` bytes are written at byte `at`, low byte first. For example, the
    // count case sets bytes 4 and 5 to 2 and 0.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
    };
    const Case cases[] = {
        {"count beyond the directory", 4, 2, 2},
        {"directory beyond the file", 8, 0x7FFFFFF0u, 4},
        {"entry offset beyond the file",
         16 + (w == 32   ? 19u
               : w == 36 ? 20u
                         : 264u),
         5000, 4},
        {"entry size beyond the file",
         16 + (w == 32   ? 23u
               : w == 36 ? 24u
                         : 268u),
         0xFFFFFFFFu, 4},
    };
    Scratch s;
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < c.bytes; ++i) bad[c.at + i] = uint8_t(c.value >> (8 * i));
        s.Put("data/pic.vfs", bad);
        EXPECT_EQ(NXL_FILE_Exist(s.Sys("data/pic.bmp").c_str()), 0) << c.what;
    }
    // A name filling its whole field without terminator is cut to the field, not read on.
    std::vector<uint8_t> full = good;
    // With no terminator in the field, a lookup that read past it would run into the following
    // fields; the all-'a' name must simply fail to match.
    size_t field = w == 280 ? 256 : 13;
    std::memset(&full[16], 'a', field);
    s.Put("data/pic.vfs", full);
    EXPECT_EQ(NXL_FILE_Exist(s.Sys("data/pic.bmp").c_str()), 0);
    // Too short for a header.
    s.Put("data/pic.vfs", std::vector<uint8_t>(good.begin(), good.begin() + 10));
    EXPECT_EQ(NXL_FILE_Exist(s.Sys("data/pic.bmp").c_str()), 0);
    // A header length shorter than the entry: the missing fields read as 0.
    std::vector<uint8_t> shortEntry = good;
    // Byte 6 is the low byte of the header's entry length. For width 36 the length becomes 8, so
    // the offset and size fields at 36 and 40 lie outside it. For 280 (0x118) it becomes 0x108 =
    // 264, which still drops the size field at 268. Either way the entry is found with size 0.
    shortEntry[6] = 8;
    s.Put("data/pic.vfs", shortEntry);
    EXPECT_EQ(NXL_FILE_Size(s.Sys("data/pic.bmp").c_str()), 0);
}

// An entry may end exactly where the archive ends; an empty entry may even start there (an
// empty file stored last). Anything reaching further is a miss.
TEST(NXL_SUITE(NxlArchive), EntriesEndingAtTheArchivesEnd) {
    const int w = NXL_TEST_WIDTH;
    // Each position is the entry's field within the first entry, which starts at byte 16. For
    // width 36 the offset is at 36 and the size at 40.
    const size_t offsetAt = 16 + (w == 32 ? 19u : w == 36 ? 20u : 264u), sizeAt = offsetAt + 4;
    const std::vector<uint8_t> good = Archive(w, {{"pic.bmp", Bytes("PICTURE")}});
    const uint32_t end = uint32_t(good.size());
    struct Case {
        const char* what;
        uint32_t offset, size;
        int size_or_miss;  // the size found, or -1 for a miss
    };
    const Case cases[] = {
        {"empty entry at the archive's end", end, 0, 0},
        {"last byte of the archive", end - 1, 1, 1},
        {"one byte past the end", end, 1, -1},
        {"empty entry past the end", end + 1, 0, -1},
    };
    Scratch s;
    for (const Case& c : cases) {
        std::vector<uint8_t> a = good;
        for (int i = 0; i < 4; ++i) {
            a[offsetAt + size_t(i)] = uint8_t(c.offset >> (8 * i));
            a[sizeAt + size_t(i)] = uint8_t(c.size >> (8 * i));
        }
        s.Put("data/pic.vfs", a);
        // The exist check expects 1 exactly when a size is listed, and the size itself is checked
        // only for those cases.
        EXPECT_EQ(NXL_FILE_Exist(s.Sys("data/pic.bmp").c_str()), c.size_or_miss >= 0 ? 1 : 0)
            << c.what;
        if (c.size_or_miss >= 0) {
            EXPECT_EQ(NXL_FILE_Size(s.Sys("data/pic.bmp").c_str()), c.size_or_miss) << c.what;
        }
    }
}

TEST(NXL_SUITE(NxlArchive), DirectoryParserStaysInsideItsBytes) {
    // The count says 3 entries, but the buffer holds only two entries of this width, so the first
    // call has to miss rather than read a third.
    tagVFHEAD head = {0, 0, 3, NXL_TEST_WIDTH, 0, 0};
    std::vector<BYTE> dir(size_t(NXL_TEST_WIDTH) * 2);
    tagVFENTRY e;
    head.skip = DWORD(dir.size());
    EXPECT_EQ(NxlVfs_FindEntry(&head, dir.data(), dir.size(), NXL_TEST_WIDTH, "", 1000, &e), 0);
    head.count = 2;
    head.length = 0xFFFF;  // more than an entry: only the entry's own bytes are read
    // With a count of 2 both entries fit; the oversized length must not widen what is read past
    // each entry's width.
    EXPECT_EQ(NxlVfs_FindEntry(&head, dir.data(), dir.size(), NXL_TEST_WIDTH, "", 1000, &e), 1);
    // A width other than the build's must not match.
    EXPECT_EQ(NxlVfs_FindEntry(&head, dir.data(), dir.size(), 33, "", 1000, &e), 0);
}

struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* stem;
    const char* ext;
};
// Each case must also join back to exactly its path. The extension starts at the first dot of the
// last part, so c.d.e gives stem c and extension .d.e. A lead byte followed by 0x5C or ':' is one
// character, not a separator or a drive.
const SplitCase kSplit[] = {
    {"C:pic.bmp", "C:", "", "pic", ".bmp"},
    {"\\data\\x", "", "\\data\\", "x", ""},
    {"C:\\a\\b\\c.d.e", "C:", "\\a\\b\\", "c", ".d.e"},
    {"pic.bmp", "", "", "pic", ".bmp"},
    {"data\\.hidden", "", "data\\", "", ".hidden"},
    {"\x95\x5c\\\x95\x5c.txt", "", "\x95\x5c\\", "\x95\x5c", ".txt"},  // trail byte 0x5C
    {"\x95\x5c"
     "abc",
     "", "",
     "\x95\x5c"
     "abc",
     ""},
    {"\x81:x", "", "", "\x81:x", ""},  // a lead byte is no drive letter
    {"", "", "", "", ""},
};

TEST(NXL_SUITE(NxlPaths), SplitsLikeTheSystem) {
    for (const SplitCase& c : kSplit) {
        char drive[NXL_MAX_DRIVE], dir[NXL_MAX_DIR], stem[NXL_MAX_FNAME], ext[NXL_MAX_EXT];
        char* last = NXL_FILE_SeparatePath(c.path, drive, dir, stem, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(stem, c.stem) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
        // The return value points at the last part filled, here the extension buffer, even when
        // that part is empty.
        EXPECT_EQ(last, ext) << c.path;
        char joined[NXL_MAX_PATH];
        EXPECT_EQ(NXL_FILE_MakePath(joined, drive, dir, stem, ext), joined);
        EXPECT_STREQ(joined, c.path) << "joined again: " << c.path;
    }
    char stem[NXL_MAX_FNAME];
    // A null buffer skips a part; with ext null the stem becomes the last part filled and is
    // returned.
    EXPECT_EQ(NXL_FILE_SeparatePath("a\\b.c", nullptr, nullptr, stem, nullptr), stem);
    EXPECT_STREQ(stem, "b");
}

TEST(NXL_SUITE(NxlPaths), LongPartsAreCutToTheirCapacity) {
    std::string path =
        "C:\\" + std::string(400, 'd') + "\\" + std::string(300, 's') + "." + std::string(300, 'e');
    char drive[8], dir[16], stem[16], ext[16];
    std::memset(dir, 'z', sizeof dir);
    // Each capacity counts the terminator: a capacity of 10 keeps 9 characters. Byte 10 of dir,
    // still 'z', shows nothing was written past that.
    NXL_FILE_SeparatePath(path.c_str(), drive, dir, stem, ext, 3, 10, 10, 10);
    EXPECT_STREQ(drive, "C:");
    EXPECT_EQ(std::strlen(dir), 9u);
    EXPECT_EQ(dir[10], 'z');
    EXPECT_STREQ(stem, "sssssssss");
    EXPECT_STREQ(ext, ".eeeeeeee");
    char out[12];
    std::memset(out, 'z', sizeof out);
    // The joined path is cut to 9 characters plus a terminator, with nothing written beyond the
    // capacity.
    NXL_FILE_MakePath(out, "C:", "\\folder\\", "name", ".ext", 10);
    EXPECT_STREQ(out, "C:\\folder");
    EXPECT_EQ(out[10], 'z');
    // An over-long path has no archive name rather than a cut, wrong one.
    NxlVfsRule rule = {NXL_TEST_WIDTH, 0};
    char archive[MAX_PATH], entry[NXL_MAX_PATH];
    // The 400-character folder makes the path too long, and the call returns 0 instead of filling
    // in names.
    EXPECT_EQ(NxlVfs_Names(path.c_str(), &rule, archive, sizeof archive, entry, sizeof entry), 0);
}

#if NXL_TEST_WIDTH == 280
// Exists only in the 280-wide build, so the case is compiled there alone.
TEST(NXL_SUITE(NxlPaths), SeparateFileOfTheLongNameBuild) {
    char folder[NXL_MAX_PATH], file[NXL_MAX_PATH];
    NXL_FILE_SeparateFile("C:\\data\\pic.bmp", folder, file);
    EXPECT_STREQ(folder, "C:\\data\\");
    EXPECT_STREQ(file, "pic.bmp");
}
#endif

TEST(NXL_SUITE(NxlFiles), BlocksAndText) {
    Scratch s;
    s.Put("empty.txt", "");
    s.Put("eof.txt", std::string("ab\x1A", 3));
    s.Put("bin.dat", std::string("\x1A\x00\x1A", 3));
    // The text flag appends a terminator, so an empty file gives a one-byte block holding 0. A
    // 0x1A byte ends the text, which is why eof.txt reads as "ab".
    char* text = static_cast<char*>(NXL_FILE_ReadBlock(s.Sys("empty.txt").c_str(), 1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(NXL_MEM_Size(text), 1);
    EXPECT_EQ(text[0], 0);
    NXL_MEM_Free(text);
    text = static_cast<char*>(NXL_FILE_ReadBlock(s.Sys("eof.txt").c_str(), 1));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "ab");
    NXL_MEM_Free(text);
    // Binary mode adds no terminator: the block is exactly the file's 3 bytes, 0x1A included.
    BYTE* bin = static_cast<BYTE*>(NXL_FILE_ReadBlock(s.Sys("bin.dat").c_str(), 0));
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(NXL_MEM_Size(bin), 3);
    EXPECT_EQ(bin[2], 0x1A) << "binary blocks are kept as they are";
    NXL_MEM_Free(bin);
    EXPECT_EQ(NXL_FILE_ReadBlock(s.Sys("none.txt").c_str(), 1), nullptr);

    EXPECT_EQ(NXL_FILE_WriteBlock(s.Sys("out.dat").c_str(), "12345", 5), 1);
    // The shorter second write must truncate the file, leaving only "67".
    EXPECT_EQ(NXL_FILE_WriteBlock(s.Sys("out.dat").c_str(), "67", 2), 1) << "replaced";
    EXPECT_EQ(s.Get("out.dat"), Bytes("67"));
    // Folders are not created for the write; a missing folder is a failure, returning 0.
    EXPECT_EQ(NXL_FILE_WriteBlock(s.Sys("no\\such\\folder\\x").c_str(), "1", 1), 0);
}

TEST(NXL_SUITE(NxlFiles), ShortWriteIsAFailure) {
    Scratch s;
    // While this limit object is alive, the 5-byte write can complete only in part, and WriteBlock
    // must report that as 0.
    FileSizeLimit full(3);
    EXPECT_EQ(NXL_FILE_WriteBlock(s.Sys("out.dat").c_str(), "12345", 5), 0);
}

TEST(NXL_SUITE(NxlFileDialogRecord), Filters) {
    tagNXLFILESELECT sel;
    // Filling the record with 0x55 first makes any field InitFilter leaves unset show up in the
    // checks.
    std::memset(&sel, 0x55, sizeof sel);
    ASSERT_EQ(NXL_FILE_InitFilter(&sel, nullptr, "title", ".bmp"), 1);
    EXPECT_EQ(sel.filtercount, 1);
    EXPECT_STREQ(sel.filter[0].ext, ".*");
    EXPECT_STREQ(sel.filter[0].title, "すべてのファイル");
    EXPECT_STREQ(sel.ext, ".bmp");
    EXPECT_NE(sel.dir[0], 0);
    EXPECT_EQ(NXL_FILE_AddFilter(&sel, "BMP", ".bmp"), 1);
    EXPECT_EQ(NXL_FILE_AddFilter(&sel, "PNG", ".png"), 1);
    // Index 3 is the third filter, the PNG one added last; the all-files filter from InitFilter is
    // the first.
    EXPECT_EQ(sel.index, 3) << "the filter added last is shown first";
    for (int i = 3; i < 10; ++i) EXPECT_EQ(NXL_FILE_AddFilter(&sel, "x", ".x"), 1);
    tagNXLFILESELECT before = sel;
    // The ten filters already held are the most allowed: the eleventh add returns 0 and leaves the
    // record byte for byte as it was.
    EXPECT_EQ(NXL_FILE_AddFilter(&sel, "y", ".y"), 0);
    EXPECT_EQ(std::memcmp(&before, &sel, sizeof sel), 0);
    EXPECT_EQ(NXL_FILE_AddFilter(&sel, nullptr, nullptr), 0);
    tagNXLFILESELECT longer;
    NXL_FILE_InitFilter(&longer, nullptr, std::string(200, 't').c_str(), ".jpeg1234");
    // The 200-character title is cut to 63 characters, and the extension to its first four,
    // ".jpe".
    EXPECT_EQ(std::strlen(longer.title), 63u);
    EXPECT_STREQ(longer.ext, ".jpe");
}

TEST(NXL_SUITE(NxlFileDialogRecord), SelectFileFillsTheRecordFromTheChoice) {
    Scratch s;
    s.Put("pic.bmp", "BM");
    tagNXLFILESELECT sel;
    ASSERT_EQ(NXL_FILE_InitFilter(&sel, nullptr, "choose", ".bmp"), 1);
    NXL_FILE_AddFilter(&sel, "BMP", ".BMP");
    NXL_FILE_AddFilter(&sel, "PNG", ".png");

    WynPlat_SetFileDialogAnswers("cancel");
    tagNXLFILESELECT before = sel;
    // A cancelled dialog returns 0 and keeps dir and index, but path is left as the default
    // pattern.
    EXPECT_EQ(NXL_FILE_SelectFile(&sel, 0), 0);
    EXPECT_STREQ(sel.path, "*.bmp") << "the open dialog proposes the default extension";
    EXPECT_STREQ(sel.dir, before.dir);
    EXPECT_EQ(sel.index, 3);

    struct Case {
        int save;
        const char* answer;
        const char* file;
        const char* ext;
        int index;
    };
    // The cases run in order and share sel. The txt case keeps index 3, which was left by the png
    // case before it.
    const Case cases[] = {
        {0, "pic.bmp", "pic.bmp", ".bmp", 2},  // an existing file, its filter found ignoring case
        {1, "new.png", "new.png", ".png", 3},  // a new name for saving
        {1, "notes.txt", "notes.txt", ".txt", 3},  // no filter of that extension: index kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Absolute: after a choice the dialog starts in the chosen file's folder.
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof cwd, cwd);
        // Sys() gives a path relative to the current folder, so the current folder is put in front
        // to make the answer absolute.
        std::string answer = std::string(cwd) + "\\" + s.Sys(c.answer);
        WynPlat_SetFileDialogAnswers(answer.c_str());
        ASSERT_EQ(NXL_FILE_SelectFile(&sel, c.save), 1);
        std::string path = sel.path;
        EXPECT_EQ(path.substr(path.size() - std::strlen(c.file)), c.file);
        EXPECT_STREQ(sel.filetitle, c.file);
        EXPECT_STREQ(sel.ext, c.ext);
        EXPECT_EQ(sel.index, c.index);
        std::string dir = sel.dir;
        const std::string folder = s.Sys("");  // the scratch folder, its backslash after it
        // Compares only the tail of dir with the scratch folder's form; the min keeps substr in
        // range when dir is shorter.
        EXPECT_EQ(dir.substr(dir.size() - std::min(dir.size(), folder.size())), folder);
    }
    EXPECT_EQ(NXL_FILE_SelectFile(nullptr, 0), 0);
    // Clears the queued answers so later cases do not inherit them.
    WynPlat_SetFileDialogAnswers("");
}

TEST(NXL_SUITE(NxlMemory), Blocks) {
    // The new block's 16 bytes must all read as zero.
    BYTE* p = static_cast<BYTE*>(NXL_MEM_Alloc(16));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(NXL_MEM_Size(p), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    const char pat[] = "ab";
    // Writes the 2-byte pattern 3 times, filling 6 bytes, and returns the repeat count. Byte 6
    // stays zero from the allocation.
    EXPECT_EQ(NXL_MEM_Clear(p, pat, 2, 3), 3);
    EXPECT_EQ(std::memcmp(p, "ababab\0", 7), 0);
    // Shrinking to 4 keeps the block's first 4 bytes.
    BYTE* q = static_cast<BYTE*>(NXL_MEM_Resize(p, 4));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(NXL_MEM_Size(q), 4);
    EXPECT_EQ(std::memcmp(q, "abab", 4), 0);
    char a[] = "1234", b[] = "abcd";
    EXPECT_EQ(NXL_MEM_Exchange(a, b, 2), 2);
    EXPECT_STREQ(a, "ab34");
    EXPECT_STREQ(b, "12cd");
    NXL_MEM_Copy(a, "zz", 2);
    EXPECT_STREQ(a, "zz34");
    // A pointer that did not come from NXL_MEM_Alloc gives size -1 and a null resize, and freeing
    // it does nothing.
    int notABlock = 0;
    EXPECT_EQ(NXL_MEM_Size(&notABlock), -1);
    EXPECT_EQ(NXL_MEM_Resize(&notABlock, 8), nullptr);
    NXL_MEM_Free(&notABlock);  // ignored
    NXL_MEM_Free(q);
    EXPECT_EQ(NXL_MEM_Alloc(-1), nullptr);
}

// The archive maker's two naming rules, read back by this build's and the folder rule's
// lookups.
TEST(NXL_SUITE(NxlArchiveMaker), BothNamingRules) {
    Scratch s;
    s.Put("src/pic.bmp", "P1");
    s.Put("src/pic.txt", "T22");
    s.Put("src/\xe5\xad\x97.wav", "W333");  // a Japanese name, stored in Shift-JIS
    std::string tool = VFSMAKE_PATH;
    std::string w = std::to_string(NXL_TEST_WIDTH);
    // The -stem run reads the src folder and writes into the stem folder. The lookups that follow
    // expect both pic files to be found under stem/ regardless of case.
    ASSERT_EQ(
        std::system((tool + " -stem " + w + " " + s.Name() + "/src " + s.Name() + "/stem").c_str()),
        0);
    EXPECT_EQ(NXL_FILE_Size(s.Sys("stem/PIC.TXT").c_str()), 3);
    EXPECT_EQ(NXL_FILE_Size(s.Sys("stem/pic.bmp").c_str()), 2);
    // The name is looked up by the Shift-JIS bytes the tool stores for it.
    EXPECT_EQ(NXL_FILE_Size(s.Sys("stem/\x8e\x9a.wav").c_str()), 4);
    // The second run writes one 32-wide archive, src.vfs, beside the folder, which the folder rule
    // {32, 1} then reads; the extension's case does not matter.
    ASSERT_EQ(std::system((tool + " 32 " + s.Name() + "/src " + s.Name() + "/src.vfs").c_str()), 0);
    NxlVfsRule rule = {32, 1};
    tagVFENTRY e;
    HANDLE h = NxlVfs_OpenHandle(s.Sys("src\\\x8e\x9a.WAV").c_str(), &rule, 0, FALSE, &e);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(e.size, 4u);
    CloseHandle(h);
    // With the src folder gone, a hit can only come from the stem archives.
    std::filesystem::remove_all(s.Name() + "/src");
    EXPECT_EQ(NXL_FILE_Exist(s.Sys("stem/pic.bmp").c_str()), 1) << "read from the archive";
}

}  // namespace

// The path resolver: separators, drives, case, Shift-JIS names, "..", limits.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <windows.h>
#include <wynplat.h>

#include "temp_folder.h"

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string Resolve(const std::string& path, DWORD* error = nullptr) {
    char out[4096];
    SetLastError(0);
    int ok = WynPlat_ResolvePath(path.c_str(), out, sizeof out);
    if (error) *error = GetLastError();
    return ok ? std::string(out) : std::string("<fail>");
}

class Resolver : public ::testing::Test {
  protected:
    void SetUp() override {
        t.MakeDir("Data");
        t.Write("Data/Pic.BMP", "x");
        t.MakeDir("sub");
        t.MakeDir("Dup");
        t.MakeDir("dup");
        t.MakeDir(U8(u8"日本"));
        t.Write(U8(u8"日本/表.txt"), "y");  // 表 is 0x95 0x5C in Shift-JIS: its trail byte is '\'
        setenv("WYN_DRIVE_D", t.Linux("sub").c_str(), 1);
        unsetenv("WYN_DRIVE_E");
    }
    void TearDown() override { unsetenv("WYN_DRIVE_D"); }
    TempFolder t;
    KeepCurrentFolder keep;
};

struct ResolveCase {
    const char* path;      // inside the temp folder unless it names a drive
    const char* expected;  // relative to the temp folder (UTF-8); "/..." is absolute
};

TEST_F(Resolver, MapsSystemPathsOntoTheDisk) {
    const ResolveCase cases[] = {
        {"\\Data\\Pic.BMP", "Data/Pic.BMP"},
        {"\\data\\pic.bmp", "Data/Pic.BMP"},
        {"/DATA/PIC.BMP", "Data/Pic.BMP"},
        {"\\data/Pic.bmp", "Data/Pic.BMP"},
        {"\\Data\\new.txt", "Data/new.txt"},      // a missing name is kept as written
        {"\\NoFolder\\X.Txt", "NoFolder/X.Txt"},  // never upper- or lower-cased
        {"\\data\\No\\Deeper\\X.Txt", "Data/No/Deeper/X.Txt"},
        {"\\Data\\No\\PIC.BMP", "Data/No/PIC.BMP"},
        {"\\data\\..\\SUB", "sub"},
        {"\\.\\sub\\.\\", "sub"},
        {"\\Data\\Pic.BMP.", "Data/Pic.BMP"},  // trailing dots go, as on the system
        {"\\dup", "dup"},                      // an exact match wins
        {"\\Dup", "Dup"},
        {"\\DUP", "Dup"},  // else the first in byte order
        {"\\\x93\xFA\x96\x7B\\\x95\x5C.txt", "\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xA1\xA8.txt"},  // UTF-8
        {"\\\x93\xFA\x96\x7B\\\x95\x5C.TXT", "\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xA1\xA8.txt"},  // UTF-8
    };
    for (const auto& c : cases) {
        std::string expected = c.expected[0] == '/' ? c.expected : t.Linux(c.expected);
        EXPECT_EQ(Resolve(t.Sys() + c.path), expected) << "case " << c.path;
    }
}

TEST_F(Resolver, HandlesDrivesAndRelativePaths) {
    ASSERT_EQ(chdir(t.linux().c_str()), 0);
    const ResolveCase cases[] = {
        {"data\\pic.bmp", "Data/Pic.BMP"},
        {".\\Data\\..\\sub", "sub"},
        {"C:data\\pic.bmp", "Data/Pic.BMP"},  // drive-relative: the current folder of C:
        {"c:\\", "/"},
        {"C:/", "/"},
        {"\\", "/"},
        {"C:\\..\\..\\tmp", "/tmp"},  // ".." stops at the root
        {"D:\\x.ini", "sub/x.ini"},
        {"d:/X.ini", "sub/X.ini"},
        {"D:x.ini", "sub/x.ini"},  // drive-relative on a drive without a current folder
        {"D:\\..\\escape", "sub/escape"},
    };
    for (const auto& c : cases) {
        std::string expected = c.expected[0] == '/' ? c.expected : t.Linux(c.expected);
        EXPECT_EQ(Resolve(c.path), expected) << "case " << c.path;
    }
    // ".." may leave the program folder, as on the system.
    ASSERT_EQ(chdir(t.Linux("sub").c_str()), 0);
    EXPECT_EQ(Resolve("..\\Data\\PIC.bmp"), t.Linux("Data/Pic.BMP"));
}

TEST_F(Resolver, RefusesWhatCannotBeAPath) {
    struct Bad {
        std::string path;
        DWORD error;
    };
    const Bad cases[] = {
        {"E:\\x", ERROR_PATH_NOT_FOUND},  // no such drive
        {"", ERROR_PATH_NOT_FOUND},
        {"\\\\server\\share\\x", ERROR_BAD_NETPATH},
        {"\\\\.\\mailslot\\vsk\\message", ERROR_FILE_NOT_FOUND},
        {t.Sys("a*b.txt"), ERROR_INVALID_NAME},
        {t.Sys("a?b"), ERROR_INVALID_NAME},
        {t.Sys("a|b"), ERROR_INVALID_NAME},
        {"C:\\" + std::string(300, 'a'), ERROR_FILENAME_EXCED_RANGE},
        {t.Sys() + "\\" + std::string(250, 'b'), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        DWORD error = 0;
        EXPECT_EQ(Resolve(c.path, &error), "<fail>") << "case " << c.path.substr(0, 40);
        EXPECT_EQ(error, c.error) << "case " << c.path.substr(0, 40);
    }
    // A short relative name in a deep current folder is too long as a whole.
    std::string deep =
        std::string(60, 'd') + "/" + std::string(60, 'e') + "/" + std::string(60, 'f');
    t.MakeDir(deep);
    ASSERT_EQ(chdir(t.Linux(deep).c_str()), 0);
    DWORD error = 0;
    EXPECT_EQ(Resolve(std::string(100, 'g'), &error), "<fail>");
    EXPECT_EQ(error, (DWORD)ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(Resolve(std::string(10, 'g')), t.Linux(deep + "/" + std::string(10, 'g')));
    char small[8];
    SetLastError(0);
    EXPECT_EQ(WynPlat_ResolvePath("C:\\a\\long\\enough\\name", small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(WynPlat_ResolvePath(nullptr, small, sizeof small), 0);
}

TEST_F(Resolver, GivesLinuxPathsTheSystemForm) {
    char out[1024];
    ASSERT_TRUE(WynPlat_ToSystemPath("/", out, sizeof out));
    EXPECT_STREQ(out, "C:\\");
    ASSERT_TRUE(WynPlat_ToSystemPath("/usr/./lib/../bin", out, sizeof out));
    EXPECT_STREQ(out, "C:\\usr\\bin");
    ASSERT_TRUE(WynPlat_ToSystemPath(t.Linux(U8(u8"日本/表.txt")).c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), t.Sys("\x93\xFA\x96\x7B\\\x95\x5C.txt"));
    // And back: the system form resolves to the same file.
    EXPECT_EQ(Resolve(out), t.Linux(U8(u8"日本/表.txt")));
    // A UTF-8 path handed through (not valid Shift-JIS) is taken as it is.
    EXPECT_EQ(Resolve(t.Linux(U8(u8"日本/表.txt"))), t.Linux(U8(u8"日本/表.txt")));
    char tiny[4];
    EXPECT_EQ(WynPlat_ToSystemPath("/usr/bin", tiny, sizeof tiny), 0);
}

// Sets the change time of folder `rel` of `t`.
void SetFolderTime(const TempFolder& t, const std::string& rel, timespec when) {
    timespec times[2] = {{0, UTIME_OMIT}, when};
    ASSERT_EQ(utimensat(AT_FDCWD, t.Linux(rel).c_str(), times, 0), 0) << rel;
}

timespec SecondsFromNow(time_t seconds, long nanoseconds) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return timespec{now.tv_sec + seconds, nanoseconds};
}

// Waits until the coarse clock, which the resolver reads as a look at a folder begins, has
// passed the folder's status-change time: from then on what a look finds there may be kept.
void WaitPastStatusChange(const TempFolder& t, const std::string& rel) {
    struct stat st {};
    ASSERT_EQ(stat(t.Linux(rel).c_str(), &st), 0) << rel;
    for (int i = 0; i < 20000; ++i) {  // a generous bound: the clock moves every few ms
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec ||
            (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
        usleep(500);
    }
    FAIL() << "the clock did not pass the change time of " << rel;
}

// A folder whose names the resolver has kept from an earlier look: each change is seen at once,
// by the resolver and by the look for attributes, also when the folder's modification time
// was set back after the change (as tar, rsync -t and cp -p do).
TEST_F(Resolver, SeesEveryChangeOfAFolderItLookedInto) {
    // Long unchanged, so that what a look finds in it may be kept.
    const timespec longAgo = SecondsFromNow(-3600, 500000000);
    auto rename = [](const TempFolder& f, const char* from, const char* to) {
        ASSERT_EQ(std::rename(f.Linux(from).c_str(), f.Linux(to).c_str()), 0) << from;
    };
    struct ChangeCase {
        const char* change;
        std::function<void(const TempFolder&)> make;
        const char* path;    // looked up before and after the change
        const char* before;  // relative to the temp folder
        const char* after;
        bool thereAfter;  // whether the attributes are found after the change
    };
    const ChangeCase cases[] = {
        {"a file added", [](const TempFolder& f) { f.Write("Kept/New.TXT", "n"); },
         "\\KEPT\\new.txt", "Kept/new.txt", "Kept/New.TXT", true},
        {"a file removed",
         [](const TempFolder& f) { std::remove(f.Linux("Kept/Old.TXT").c_str()); },
         "\\KEPT\\old.txt", "Kept/Old.TXT", "Kept/old.txt", false},
        {"a file renamed into another case",
         [&](const TempFolder& f) { rename(f, "Kept/Old.TXT", "Kept/OLD.txt"); }, "\\kept\\old.txt",
         "Kept/Old.TXT", "Kept/OLD.txt", true},
        {"a file renamed into another case, the folder's time set back",
         [&](const TempFolder& f) {
             rename(f, "Kept/Old.TXT", "Kept/OLD.txt");
             SetFolderTime(f, "Kept", longAgo);
         },
         "\\kept\\old.txt", "Kept/Old.TXT", "Kept/OLD.txt", true},
        {"a folder made", [](const TempFolder& f) { f.MakeDir("Kept/Deeper"); },
         "\\kept\\deeper\\x.txt", "Kept/deeper/x.txt", "Kept/Deeper/x.txt", false},
    };
    for (const auto& c : cases) {
        TempFolder f;
        f.MakeDir("Kept");
        f.Write("Kept/Old.TXT", "o");
        SetFolderTime(f, "Kept", longAgo);
        WaitPastStatusChange(f, "Kept");
        EXPECT_EQ(Resolve(f.Sys() + c.path), f.Linux(c.before)) << c.change;
        EXPECT_EQ(Resolve(f.Sys() + c.path), f.Linux(c.before)) << c.change << ", asked again";
        c.make(f);
        EXPECT_EQ(Resolve(f.Sys() + c.path), f.Linux(c.after)) << c.change;
        EXPECT_EQ(GetFileAttributesA((f.Sys() + c.path).c_str()) != INVALID_FILE_ATTRIBUTES,
                  c.thereAfter)
            << c.change;
    }
}

// A folder whose time a later change might leave as it is (a time not yet past, or whole
// seconds from a filesystem that keeps no fraction) is looked into every time.
TEST_F(Resolver, KeepsNothingOfAFolderThatMayChangeWithoutANewTime) {
    struct TimeCase {
        const char* what;
        timespec time;
    };
    const TimeCase cases[] = {
        {"a time in the future", SecondsFromNow(3600, 250000000)},
        {"whole seconds, a second ago", SecondsFromNow(-1, 0)},
    };
    for (const auto& c : cases) {
        TempFolder f;
        f.MakeDir("Kept");
        SetFolderTime(f, "Kept", c.time);
        EXPECT_EQ(Resolve(f.Sys() + "\\KEPT\\new.txt"), f.Linux("Kept/new.txt")) << c.what;
        f.Write("Kept/New.TXT", "n");
        SetFolderTime(f, "Kept", c.time);  // as if the change had left the time as it was
        EXPECT_EQ(Resolve(f.Sys() + "\\KEPT\\new.txt"), f.Linux("Kept/New.TXT")) << c.what;
    }
}

// What a lookup finds, through the resolver, the look for attributes, and an open.
struct Seen {
    std::string path;  // relative to the temp folder
    bool there;        // the attributes and the open find it
    DWORD error;       // else the error both give
};

Seen Look(const TempFolder& f, const std::string& sysPath) {
    Seen seen{Resolve(sysPath), false, 0};
    if (seen.path.compare(0, f.linux().size() + 1, f.linux() + "/") == 0)
        seen.path = seen.path.substr(f.linux().size() + 1);
    SetLastError(0);
    DWORD attributes = GetFileAttributesA(sysPath.c_str());
    DWORD attributeError = GetLastError();
    SetLastError(0);
    HANDLE h = CreateFileA(sysPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD openError = GetLastError();
    seen.there = h != INVALID_HANDLE_VALUE;
    if (seen.there) CloseHandle(h);
    if ((attributes != INVALID_FILE_ATTRIBUTES) != seen.there)
        seen.error = ~0u;  // they disagree
    else if (!seen.there)
        seen.error = attributeError == openError ? openError : ~0u;
    return seen;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// A path asked again and again is answered at once from what was found before; a change made
// after any of those answers is seen by the very next lookup, and opens and looks for
// attributes agree with it. The paths are upper case from the root down, so that every folder
// on the way is found in another case.
TEST(ResolverKept, SeesEveryChangeMadeAfterALookup) {
    struct ChangeCase {
        const char* change;
        std::function<void(const TempFolder&)> make;
        const char* path;
        Seen before, after;
    };
    auto rename = [](const TempFolder& f, const char* from, const char* to) {
        ASSERT_EQ(std::rename(f.Linux(from).c_str(), f.Linux(to).c_str()), 0) << from;
    };
    const ChangeCase cases[] = {
        {"a file created",
         [](const TempFolder& f) { f.Write("Kept/new.txt", "n"); },
         "\\KEPT\\NEW.TXT",
         {"Kept/NEW.TXT", false, ERROR_FILE_NOT_FOUND},
         {"Kept/new.txt", true, 0}},
        {"a file removed",
         [](const TempFolder& f) { std::remove(f.Linux("Kept/Old.TXT").c_str()); },
         "\\KEPT\\OLD.TXT",
         {"Kept/Old.TXT", true, 0},
         {"Kept/OLD.TXT", false, ERROR_FILE_NOT_FOUND}},
        {"a file renamed away",
         [&](const TempFolder& f) { rename(f, "Kept/Old.TXT", "Kept/x.txt"); },
         "\\KEPT\\OLD.TXT",
         {"Kept/Old.TXT", true, 0},
         {"Kept/OLD.TXT", false, ERROR_FILE_NOT_FOUND}},
        {"a file renamed into the name",
         [&](const TempFolder& f) { rename(f, "Kept/Old.TXT", "Kept/Got.txt"); },
         "\\KEPT\\GOT.TXT",
         {"Kept/GOT.TXT", false, ERROR_FILE_NOT_FOUND},
         {"Kept/Got.txt", true, 0}},
        {"a name made in the case asked for",
         [](const TempFolder& f) { f.Write("Kept/OLD.TXT", "u"); },
         "\\KEPT\\OLD.TXT",
         {"Kept/Old.TXT", true, 0},
         {"Kept/OLD.TXT", true, 0}},
        {"a folder renamed away",
         [&](const TempFolder& f) { rename(f, "Kept", "Gone"); },
         "\\KEPT\\OLD.TXT",
         {"Kept/Old.TXT", true, 0},
         {"KEPT/OLD.TXT", false, ERROR_PATH_NOT_FOUND}},
        {"a folder renamed into the name",
         [&](const TempFolder& f) { rename(f, "Kept", "Moved"); },
         "\\MOVED\\OLD.TXT",
         {"MOVED/OLD.TXT", false, ERROR_PATH_NOT_FOUND},
         {"Moved/Old.TXT", true, 0}},
        {"a folder made where one was missing",
         [](const TempFolder& f) {
             f.MakeDir("Made");
             f.Write("Made/x.txt", "x");
         },
         "\\MADE\\X.TXT",
         {"MADE/X.TXT", false, ERROR_PATH_NOT_FOUND},
         {"Made/x.txt", true, 0}},
        {"a folder made in the case asked for",
         [](const TempFolder& f) { f.MakeDir("KEPT"); },
         "\\KEPT\\OLD.TXT",
         {"Kept/Old.TXT", true, 0},
         {"KEPT/OLD.TXT", false, ERROR_FILE_NOT_FOUND}},
        {"a file replaced by a folder",
         [](const TempFolder& f) {
             std::remove(f.Linux("Kept/Old.TXT").c_str());
             f.MakeDir("Kept/Old.TXT");
             f.Write("Kept/Old.TXT/in.txt", "i");
         },
         "\\KEPT\\OLD.TXT\\IN.TXT",
         {"Kept/Old.TXT/IN.TXT", false, ERROR_PATH_NOT_FOUND},
         {"Kept/Old.TXT/in.txt", true, 0}},
    };
    auto expect = [](const Seen& seen, const Seen& want, const std::string& what) {
        EXPECT_EQ(seen.path, want.path) << what;
        EXPECT_EQ(seen.there, want.there) << what;
        EXPECT_EQ(seen.error, want.error) << what;
    };
    for (const auto& c : cases) {
        TempFolder f;
        f.MakeDir("Kept");
        f.Write("Kept/Old.TXT", "o");
        const std::string path = Upper(f.Sys()) + c.path;
        for (int ask = 0; ask < 3; ++ask)
            expect(Look(f, path), c.before,
                   std::string(c.change) + ", before, look " + std::to_string(ask));
        c.make(f);
        expect(Look(f, path), c.after, std::string(c.change) + ", after");
        expect(Look(f, path), c.after, std::string(c.change) + ", after, asked again");
    }
}

// A folder looked through once (its watch set, nothing kept yet) and then replaced by another of
// the same name: what is kept of lookups in the new folder sees the changes made in it.
TEST(ResolverKept, AFolderReplacedAfterItsFirstLookIsWatchedAnew) {
    TempFolder f;
    f.MakeDir("Kept");
    const std::string path = Upper(f.Sys()) + "\\KEPT\\NEW.TXT";
    Resolve(path);  // one walk: it sets the watches and keeps nothing
    ASSERT_EQ(::rmdir(f.Linux("Kept").c_str()), 0);
    f.MakeDir("Kept");
    for (int ask = 0; ask < 3; ++ask) ASSERT_EQ(Look(f, path).path, "Kept/NEW.TXT") << ask;
    f.Write("Kept/new.txt", "n");
    Seen after = Look(f, path);
    EXPECT_EQ(after.path, "Kept/new.txt");
    EXPECT_TRUE(after.there);
}

// A child made by fork shares nothing of what the parent's resolver keeps: what the child
// keeps of its own lookups sees the changes made after them, and its lookups leave the parent's
// news of changes for the parent.
TEST(ResolverKept, AForkedChildLeavesTheParentItsNews) {
    TempFolder f;
    f.MakeDir("Kept");
    const std::string path = Upper(f.Sys()) + "\\KEPT\\NEW.TXT";
    for (int ask = 0; ask < 3; ++ask) ASSERT_EQ(Look(f, path).path, "Kept/NEW.TXT") << ask;
    pid_t child = fork();
    if (child == 0) {
        bool seen = true;
        for (int ask = 0; ask < 3; ++ask) seen &= Look(f, path).path == "Kept/NEW.TXT";
        f.Write("Kept/new.txt", "n");
        seen &= Look(f, path).path == "Kept/new.txt" && Look(f, path).there;
        _exit(seen ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child did not see its own file, or saw it before it made it";
    Seen after = Look(f, path);
    EXPECT_EQ(after.path, "Kept/new.txt");
    EXPECT_TRUE(after.there);
}

TEST(Text, ConvertsCodePages) {
    struct Case {
        int codePage;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {932, "\x93\xFA\x96\x7B\x8C\xEA", U8(u8"日本語")},
        {932, "\x95\x5C", U8(u8"表")},
        {932, "abc\\", "abc\\"},
        {950, "\xA4\xA4\xA4\xE5", U8(u8"中文")},
    };
    char out[64];
    for (const auto& c : cases) {
        EXPECT_EQ(WynPlat_ToUtf8(c.bytes.c_str(), c.codePage, out, sizeof out), c.utf8.size())
            << c.utf8;
        EXPECT_EQ(std::string(out), c.utf8);
        EXPECT_EQ(WynPlat_FromUtf8(c.utf8.c_str(), c.codePage, out, sizeof out), c.bytes.size())
            << c.utf8;
        EXPECT_EQ(std::string(out), c.bytes);
    }
    // Undecodable bytes become U+FFFD; characters a code page lacks become '?'.
    WynPlat_ToUtf8("a\x80z", 932, out, sizeof out);
    EXPECT_EQ(std::string(out), U8(u8"a\uFFFDz"));
    WynPlat_FromUtf8(U8(u8"a\U0001F600z").c_str(), 932, out, sizeof out);
    EXPECT_STREQ(out, "a?z");
    // Cut to the buffer, never inside a character.
    EXPECT_EQ(WynPlat_ToUtf8("\x93\xFA\x96\x7B", 932, out, 5), 3u);
    EXPECT_EQ(WynPlat_FromUtf8(U8(u8"日本").c_str(), 932, out, 4), 2u);
    EXPECT_EQ(WynPlat_ToUtf8("abc", 932, out, 0), 0u);
}

}  // namespace

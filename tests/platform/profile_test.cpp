// Ini files: reading, lists, numbers, writing with other lines kept, the Windows folder, bad
// input; writes that fail or are cut short leave the old file whole, programs writing one file
// at once lose no key, reads parse a file once while it is unchanged, oversized files refused.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <atomic>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <wynplat.h>

#include "../common/child_process.h"
#include "../common/held_lock.h"
#include "../common/other_user.h"
#include "temp_folder.h"

namespace {

const char kIni[] =
    "; settings\r\n"
    "[Game]\r\n"
    "Speed = 3 \r\n"
    "Name=\"Tower One\"\r\n"
    "quoted='x'\r\n"
    "Half=\"abc\r\n"
    "empty=\r\n"
    "neg=-32768\r\n"
    "hex=0x1F\r\n"
    "junk=12abc\r\n"
    "=orphan\r\n"  // an empty name: no key, neither read nor listed
    " \t= spaced\r\n"
    "\r\n"
    "[ DISPLAY ]\n"
    "Width=640\n"
    "[game]\n"
    "Speed=9\n";

class Profiles : public ::testing::Test {
  protected:
    void SetUp() override {
        t.Write("test.ini", std::string(kIni, sizeof kIni - 1));
        t.MakeDir("win");
        setenv("WYN_WINDOWS_DIR", t.Linux("win").c_str(), 1);
        file = t.Sys("TEST.INI");
    }
    void TearDown() override { unsetenv("WYN_WINDOWS_DIR"); }
    TempFolder t;
    std::string file;
};

TEST_F(Profiles, ReadsValuesAsTheSystemDoes) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        DWORD cap;
        const char* value;
        DWORD result;
    };
    const Case cases[] = {
        {"Game", "Speed", "d", 64, "3", 1},
        {"GAME", "speed", "d", 64, "3", 1},         // case-insensitive; the first [game] wins
        {"game", "Name", "d", 64, "Tower One", 9},  // quotes dropped
        {"game", "quoted", "d", 64, "x", 1},
        {"game", "Half", "d", 64, "\"abc", 4},       // an unmatched quote stays
        {"game", "empty", "d", 64, "", 0},           // present but empty: not the default
        {"game", "missing", "def  ", 64, "def", 3},  // the default without trailing blanks
        {"game", "missing", nullptr, 64, "", 0},
        {"nosuch", "Speed", "d", 64, "d", 1},
        {"display", "WIDTH", "d", 64, "640", 3},  // blanks around the section name ignored
        {"game", "Name", "d", 4, "Tow", 3},       // cut to the buffer
        {"game", "missing", "default", 4, "def", 3},
        {"game", "Name", "d", 1, "", 0},
        {"game", "", "d", 64, "d", 1},  // a line that begins with '=' is no key
    };
    for (const auto& c : cases) {
        char buf[64];
        memset(buf, 'Z', sizeof buf);
        DWORD n = GetPrivateProfileStringA(c.section, c.key, c.def, buf, c.cap, file.c_str());
        EXPECT_EQ(n, c.result) << c.section << "/" << c.key << " cap " << c.cap;
        EXPECT_STREQ(buf, c.value) << c.section << "/" << c.key << " cap " << c.cap;
    }
    char buf[8];
    EXPECT_EQ(GetPrivateProfileStringA("game", "Speed", "d", nullptr, 8, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileStringA("game", "Speed", "d", buf, 0, file.c_str()), 0u);
    // A missing file reads as an empty one.
    EXPECT_EQ(GetPrivateProfileStringA("game", "Speed", "d", buf, 8, t.Sys("none.ini").c_str()),
              1u);
    EXPECT_STREQ(buf, "d");
}

TEST_F(Profiles, ReadsNumbers) {
    struct Case {
        const char* key;
        INT def;
        UINT value;
    };
    const Case cases[] = {
        {"Speed", 0, 3},           {"neg", 0, (UINT)-32768}, {"hex", 0, 31},
        {"junk", 0, 12},           {"Name", 5, 0},  // not a number
        {"empty", 7, 7},                            // empty: the default
        {"missing", -5, (UINT)-5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("GAME", c.key, c.def, file.c_str()), c.value) << c.key;
}

TEST_F(Profiles, ListsSectionsAndKeys) {
    struct Case {
        const char* section;
        DWORD cap;
        std::string list;
        DWORD result;
    };
    const Case cases[] = {
        {nullptr, 64, std::string("Game\0DISPLAY\0game\0\0", 19), 18},
        {nullptr, 8, std::string("Game\0D\0\0", 8), 6},  // cut: two zeros at the end
        {"display", 64, std::string("Width\0\0", 7), 6},
        {"game", 64, std::string("Speed\0Name\0quoted\0Half\0empty\0neg\0hex\0junk\0\0", 43), 42},
        {"nosuch", 64, std::string("\0\0", 2), 0},
    };
    for (const auto& c : cases) {
        char buf[64];
        memset(buf, 'Z', sizeof buf);
        DWORD n = GetPrivateProfileStringA(c.section, nullptr, "d", buf, c.cap, file.c_str());
        EXPECT_EQ(n, c.result) << (c.section ? c.section : "(sections)") << " cap " << c.cap;
        EXPECT_EQ(std::string(buf, c.list.size()), c.list)
            << (c.section ? c.section : "(sections)");
    }
}

TEST_F(Profiles, WritesAndKeepsOtherLines) {
    std::string before(kIni, sizeof kIni - 1);
    ASSERT_TRUE(WritePrivateProfileStringA("DISPLAY", "width", "800", file.c_str()));
    std::string after = t.Read("test.ini");
    std::string expected = before;
    expected.replace(expected.find("Width=640\n"), 10, "Width=800\n");  // the file's own line ends
    EXPECT_EQ(after, expected);

    ASSERT_TRUE(WritePrivateProfileStringA("game", "New", "n v", file.c_str()));
    expected.replace(expected.find("\r\n\r\n[ DISPLAY") + 2, 0,
                     "New=n v\r\n");  // after the section's last line, before the blank one
    EXPECT_EQ(t.Read("test.ini"), expected);
    char buf[32];
    GetPrivateProfileStringA("GAME", "new", "", buf, sizeof buf, file.c_str());
    EXPECT_STREQ(buf, "n v");

    ASSERT_TRUE(
        WritePrivateProfileStringA("Game", "NEW", nullptr, file.c_str()));  // deletes the key
    ASSERT_TRUE(WritePrivateProfileStringA("Game", "absent", nullptr, file.c_str()));
    EXPECT_EQ(t.Read("test.ini"),
              before.substr(0, 0) + expected.replace(expected.find("New=n v\r\n"), 9, ""));

    ASSERT_TRUE(
        WritePrivateProfileStringA("Display", nullptr, nullptr, file.c_str()));  // the section
    EXPECT_EQ(GetPrivateProfileIntA("display", "width", -1, file.c_str()), (UINT)-1);
    EXPECT_NE(t.Read("test.ini").find("[game]\nSpeed=9\n"), std::string::npos);

    ASSERT_TRUE(WritePrivateProfileStringA("Added", "k", "v", file.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("added", "K", 0, file.c_str()), 0u);
    GetPrivateProfileStringA("added", "K", "", buf, sizeof buf, file.c_str());
    EXPECT_STREQ(buf, "v");
}

// A value written again as it stands leaves the file where it is (the programs write their
// settings back at every start and end); a changed line, even one changed only in its blanks,
// replaces it. The test fault still counts such a write.
TEST_F(Profiles, AValueWrittenAsItStandsLeavesTheFileInPlace) {
    const auto inode = [&] {
        struct stat st {};
        stat(t.Linux("test.ini").c_str(), &st);
        return st.st_ino;
    };
    const std::string before(kIni, sizeof kIni - 1);
    const ino_t first = inode();
    ASSERT_TRUE(WritePrivateProfileStringA("display", "WIDTH", "640", file.c_str()));
    EXPECT_EQ(t.Read("test.ini"), before);
    EXPECT_EQ(inode(), first) << "rewritten though nothing changed";

    WynPlat_SetIniWriteFault(1, 0);
    EXPECT_FALSE(WritePrivateProfileStringA("DISPLAY", "Width", "640", file.c_str()));
    EXPECT_EQ(t.Read("test.ini"), before);
    WynPlat_SetIniWriteFault(0, 0);

    ASSERT_TRUE(WritePrivateProfileStringA("Game", "Speed", "3", file.c_str()));
    EXPECT_NE(t.Read("test.ini").find("\r\nSpeed=3\r\n"), std::string::npos);
    EXPECT_NE(inode(), first);
    EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 3u);
}

TEST_F(Profiles, WritesWithTheFilesOwnLineEnds) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    const Case cases[] = {
        {"[a]\r\nk=1", "a", "k", "2", "[a]\r\nk=2"},  // an unended last line stays so
        {"[a]\r\nk=1", "a", "j", "3", "[a]\r\nk=1\r\nj=3\r\n"},
        {"[a]\r\nk=1", "b", "x", "1", "[a]\r\nk=1\r\n\r\n[b]\r\nx=1\r\n"},
        {"[a]\nk=1\n", "A", "j", "3", "[a]\nk=1\nj=3\n"},
        {"[a]\nk=1\n", "b", "x", "1", "[a]\nk=1\n\n[b]\nx=1\n"},
        {"[a]\nk=1\n  \n[b]\n", "a", "j", "3", "[a]\nk=1\nj=3\n  \n[b]\n"},
        {"[a]\n\n", "c", "x", "1", "[a]\n\n[c]\nx=1\n"},
        {"", "a", "k", "v", "[a]\r\nk=v\r\n"},
        {"x=1\r\n[a]\r\n", "a", "x", "2",
         "x=1\r\n[a]\r\nx=2\r\n"},  // a key before any section is no key of [a]
    };
    for (const auto& c : cases) {
        t.Write("ends.ini", c.before);
        ASSERT_TRUE(
            WritePrivateProfileStringA(c.section, c.key, c.value, t.Sys("ends.ini").c_str()))
            << c.before;
        EXPECT_EQ(t.Read("ends.ini"), c.after) << c.before;
    }
}

TEST_F(Profiles, CreatesFilesAndUsesTheWindowsFolder) {
    std::string fresh = t.Sys("Fresh.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, fresh.c_str()));
    EXPECT_FALSE(t.Exists("Fresh.ini"));  // nothing to write: nothing created
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", fresh.c_str()));
    EXPECT_EQ(t.Read("Fresh.ini"), "[S]\r\nk=v\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("T", "a", "1", fresh.c_str()));
    EXPECT_EQ(t.Read("Fresh.ini"), "[S]\r\nk=v\r\n\r\n[T]\r\na=1\r\n");

    ASSERT_TRUE(WritePrivateProfileStringA("X", "y", "z", "bare.ini"));
    EXPECT_EQ(t.Read("win/bare.ini"), "[X]\r\ny=z\r\n");
    char buf[16];
    EXPECT_EQ(GetPrivateProfileStringA("x", "Y", "", buf, sizeof buf, "BARE.INI"), 1u);

    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", t.Sys("NoFolder\\x.ini").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", fresh.c_str()));
    EXPECT_FALSE(
        WritePrivateProfileStringA("S", "k", "v", ("C:\\" + std::string(300, 'q')).c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(Profiles, TheCountryFollowsTheLanguage) {
    UINT expected = WynPlat_IsJapanese() ? 81 : 1;
    EXPECT_EQ(GetProfileIntA("intl", "iCountry", 0), expected);
    // The one language setting wins over whatever win.ini says.
    t.Write("win/win.ini", "[intl]\r\niCountry=44\r\nsLanguage=xx\r\n");
    EXPECT_EQ(GetProfileIntA("INTL", "icountry", 0), expected);
    char buf[16];
    GetProfileStringA("intl", "sLanguage", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "xx");
    EXPECT_EQ(GetProfileIntA("intl", "missing", 3), 3u);
}

TEST_F(Profiles, SurvivesBinaryGarbage) {
    std::string garbage;
    uint32_t seed = 12345;
    const char alphabet[] = "[]=\r\n \"'ab\0\x81\x5C\xFF";
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage +=
            (seed >> 16) % 3 ? alphabet[(seed >> 8) % (sizeof alphabet - 1)] : char(seed >> 24);
    }
    garbage += "\n[end]\nk=v";  // and no line end at the very end
    t.Write("garbage.ini", garbage);
    std::string g = t.Sys("garbage.ini");
    char buf[64];
    for (DWORD cap : {1u, 2u, 3u, 64u}) {
        DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, cap, g.c_str());
        EXPECT_LE(n, cap) << cap;
        n = GetPrivateProfileStringA("a", nullptr, "", buf, cap, g.c_str());
        EXPECT_LE(n, cap) << cap;
        n = GetPrivateProfileStringA("a", "b", "dflt", buf, cap, g.c_str());
        EXPECT_LT(n, cap) << cap;
    }
    EXPECT_EQ(GetPrivateProfileIntA("end", "k", 0, g.c_str()), 0u);
    GetPrivateProfileStringA("end", "k", "", buf, sizeof buf, g.c_str());
    EXPECT_STREQ(buf, "v");
    ASSERT_TRUE(WritePrivateProfileStringA("end", "k", "w", g.c_str()));
    std::string after = t.Read("garbage.ini");
    EXPECT_EQ(after.substr(0, garbage.size() - 3), garbage.substr(0, garbage.size() - 3));  // kept
    GetPrivateProfileStringA("end", "k", "", buf, sizeof buf, g.c_str());
    EXPECT_STREQ(buf, "w");
}

// ---- writes that never leave a part of the file ----

// The names in a folder, hidden ones included.
std::set<std::string> Listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST_F(Profiles, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
    const std::string before = t.Read("test.ini");
    const std::set<std::string> names = Listing(t.linux());
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"a value changed", "Game", "Speed", "5"},
        {"a section added", "Added", "k", "v"},
        {"a key removed", "game", "Name", nullptr},
        {"a section removed", "DISPLAY", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        WynPlat_SetIniWriteFault(1, 0);
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str())) << c.what;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL) << c.what;
        EXPECT_EQ(t.Read("test.ini"), before) << c.what;
        EXPECT_EQ(Listing(t.linux()), names) << c.what << ": nothing left beside the file";
        EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 3u) << c.what;
    }
    // The fault names one write: the one after it goes through, and so do those before it.
    WynPlat_SetIniWriteFault(2, 0);
    ASSERT_TRUE(WritePrivateProfileStringA("Game", "Speed", "5", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("Game", "Speed", "6", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Game", "Speed", "7", file.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 7u);
    EXPECT_EQ(Listing(t.linux()), names);
}

TEST_F(Profiles, ReplacingKeepsTheFilesPermissionsAndLinks) {
    ASSERT_EQ(chmod(t.Linux("test.ini").c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("Game", "Speed", "5", file.c_str()));
    struct stat st;
    ASSERT_EQ(stat(t.Linux("test.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Through a link the file it names is replaced, and the link stays a link.
    t.MakeDir("real");
    t.Write("real/target.ini", "[a]\r\nk=1\r\n");
    std::filesystem::create_symlink(t.Linux("real/target.ini"), t.Linux("link.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("a", "k", "2", t.Sys("link.ini").c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(t.Linux("link.ini")));
    EXPECT_EQ(t.Read("real/target.ini"), "[a]\r\nk=2\r\n");
    EXPECT_EQ(Listing(t.Linux("real")), std::set<std::string>{"target.ini"});
    // A folder where the file should be: refused, nothing written.
    t.MakeDir("folder.ini");
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("a", "k", "v", t.Sys("folder.ini").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Listing(t.Linux("folder.ini")).empty());
}

TEST_F(Profiles, AProgramKilledWhileWritingLeavesTheOldFile) {
    const std::string before = t.Read("test.ini");
    ChildProcesses programs;
    const pid_t pid = programs.Start({INI_WRITER, file, "Game", "Speed", "1"},
                                     {{"WYN_INI_WRITE_FAULT", "1:kill"}}, t.linux());
    ASSERT_NE(pid, 0);
    EXPECT_EQ(programs.Wait(pid), -1000) << "killed at its write";
    EXPECT_EQ(t.Read("test.ini"), before);
    EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 3u);
    // The next write takes the place of what the killed one left beside the file.
    ASSERT_TRUE(WritePrivateProfileStringA("Game", "Speed", "4", file.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 4u);
    EXPECT_EQ(Listing(t.linux()), (std::set<std::string>{"test.ini", "win"}));
}

// The hidden files of a folder that a write of a program killed part-way leaves.
std::set<std::string> Parts(const std::string& dir) {
    std::set<std::string> parts;
    for (const std::string& name : Listing(dir))
        if (name.size() > 5 && name[0] == '.' && name.compare(name.size() - 5, 5, ".part") == 0)
            parts.insert(name);
    return parts;
}

// What a killed write left beside its file is removed by the next write in the folder, of any
// of its files, even one that changes nothing: that write holds the folder's lock, which every
// writer holds from making its ".part" until it is renamed. What only looks like one stays: a
// folder or a link of that name, and a part of a write without the lock (its program's number
// after ".part"). A part left by a write of an earlier build (".<name>.part") goes too.
TEST_F(Profiles, TheNextWriteInTheFolderRemovesWhatAKilledWriteLeft) {
    t.MakeDir(".folder.ini.part");
    std::filesystem::create_symlink(t.Linux("test.ini"), t.Linux(".link.ini.part"));
    t.Write(".unlocked.ini.0123456789abcdef.part4242", "[a]\r\n");
    const std::set<std::string> kept{".folder.ini.part", ".link.ini.part"};
    const WynIniKey group[] = {{"Game", "Speed", "3"}, {"display", "width", "640"}};
    struct Case {
        const char* what;
        std::function<BOOL()> write;
    };
    const Case cases[] = {
        {"a write of another file",
         [&] { return WritePrivateProfileStringA("x", "k", "v", t.Sys("other.ini").c_str()); }},
        {"a value written as it stands",
         [&] { return WritePrivateProfileStringA("display", "WIDTH", "640", file.c_str()); }},
        {"a group of keys",
         [&] { return WynPlat_WritePrivateProfileKeys(group, 2, file.c_str()); }},
    };
    for (const Case& c : cases) {
        ChildProcesses programs;
        const pid_t pid = programs.Start({INI_WRITER, file, "Game", "Speed", "1"},
                                         {{"WYN_INI_WRITE_FAULT", "1:kill"}}, t.linux());
        ASSERT_NE(pid, 0);
        ASSERT_EQ(programs.Wait(pid), -1000) << c.what;
        // Its part: hidden, named after the file, made for that write alone.
        std::set<std::string> left = Parts(t.linux());
        for (const std::string& k : kept) left.erase(k);
        ASSERT_EQ(left.size(), 1u) << c.what;
        EXPECT_EQ(left.begin()->rfind(".test.ini.", 0), 0u) << c.what << ": " << *left.begin();
        t.Write(".older.ini.part", "[a]\r\n");
        ASSERT_TRUE(c.write()) << c.what;
        EXPECT_EQ(Parts(t.linux()), kept) << c.what;
        EXPECT_TRUE(t.Exists(".unlocked.ini.0123456789abcdef.part4242")) << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(t.Linux(".link.ini.part")));
    EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 3u);
}

TEST_F(Profiles, TwoProgramsWritingOneFileLoseNeithersKeys) {
    constexpr int kKeys = 60;
    ChildProcesses programs;
    const std::string n = std::to_string(kKeys);
    const pid_t a = programs.Start({INI_WRITER, file, "Both", "a", n}, {}, t.linux());
    const pid_t b = programs.Start({INI_WRITER, file, "Both", "b", n}, {}, t.linux());
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(programs.Wait(a), 0);
    EXPECT_EQ(programs.Wait(b), 0);
    for (int i = 0; i < kKeys; ++i)
        for (const char* prefix : {"a", "b"}) {
            const std::string key = prefix + std::to_string(i);
            EXPECT_EQ(GetPrivateProfileIntA("Both", key.c_str(), -1, file.c_str()), UINT(i)) << key;
        }
    EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 3u);
    EXPECT_EQ(GetPrivateProfileIntA("display", "width", 0, file.c_str()), 640u);
}

// ---- the keys of one record in one write ----

// Several keys in one replacement of the file, each applied as a write of its own would apply
// it, in order.
TEST_F(Profiles, AGroupOfKeysIsWrittenAsItsKeysOneByOneWouldBe) {
    struct Case {
        const char* what;
        const char* before;  // null: no file
        std::vector<WynIniKey> keys;
        const char* after;
    };
    const Case cases[] = {
        {"a new file",
         nullptr,
         {{"S", "a", "1"}, {"S", "b", "2"}, {"T", "c", "3"}},
         "[S]\r\na=1\r\nb=2\r\n\r\n[T]\r\nc=3\r\n"},
        {"keys in an existing section",
         "[a]\nk=1\n\n[b]\nx=1\n",
         {{"A", "K", "2"}, {"a", "j", "3"}},
         "[a]\nk=2\nj=3\n\n[b]\nx=1\n"},
        {"a new section, then a second key into it",
         "[a]\r\nk=1",
         {{"c", "x", "1"}, {"C", "y", "2"}, {"a", "k", "5"}},
         "[a]\r\nk=5\r\n\r\n[c]\r\nx=1\r\ny=2\r\n"},
        {"keys and a section removed",
         "[a]\nk=1\nj=2\n[b]\nx=1\n",
         {{"a", "k", nullptr}, {"a", "absent", nullptr}, {"b", nullptr, nullptr}, {"a", "n", "4"}},
         "[a]\nj=2\nn=4\n"},
        {"one key twice: the last value",
         "[a]\nk=1\n",
         {{"a", "k", "2"}, {"a", "k", "3"}},
         "[a]\nk=3\n"},
    };
    for (const Case& c : cases) {
        for (const char* name : {"group.ini", "single.ini"}) {
            std::filesystem::remove(t.Linux(name));
            if (c.before) t.Write(name, c.before);
        }
        ASSERT_TRUE(WynPlat_WritePrivateProfileKeys(c.keys.data(), int(c.keys.size()),
                                                    t.Sys("group.ini").c_str()))
            << c.what;
        EXPECT_EQ(t.Read("group.ini"), c.after) << c.what;
        for (const WynIniKey& k : c.keys)
            WritePrivateProfileStringA(k.section, k.key, k.value, t.Sys("single.ini").c_str());
        EXPECT_EQ(t.Read("single.ini"), c.after) << c.what << ": written key by key";
        // What a reader sees next is the new file.
        const WynIniKey& last = c.keys.back();
        if (last.key && last.value) {
            char buf[16];
            GetPrivateProfileStringA(last.section, last.key, "-", buf, sizeof buf,
                                     t.Sys("group.ini").c_str());
            EXPECT_STREQ(buf, last.value) << c.what;
        }
    }
    EXPECT_EQ(Parts(t.linux()), std::set<std::string>{});
}

// A group that cannot be written leaves the old file whole, none of its keys in it; a group is
// one write for the test fault; a group that changes nothing leaves the file in place.
TEST_F(Profiles, AGroupThatFailsLeavesTheOldFileWhole) {
    const std::string before = t.Read("test.ini");
    const std::set<std::string> names = Listing(t.linux());
    const WynIniKey keys[] = {
        {"Game", "Speed", "5"}, {"Added", "k", "v"}, {"DISPLAY", nullptr, nullptr}};
    const WynIniKey noSection[] = {{"Game", "Speed", "5"}, {nullptr, "k", "v"}};
    struct Case {
        const char* what;
        int fault;  // the test fault on the group's write
        const WynIniKey* keys;
        int count;
        DWORD error;
    };
    const Case cases[] = {
        {"a full disk", 1, keys, 3, ERROR_DISK_FULL},
        {"a key without a section", 0, noSection, 2, ERROR_INVALID_PARAMETER},
        {"a negative count", 0, keys, -1, ERROR_INVALID_PARAMETER},
        {"no keys", 0, nullptr, 1, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        WynPlat_SetIniWriteFault(c.fault, 0);
        SetLastError(0);
        EXPECT_FALSE(WynPlat_WritePrivateProfileKeys(c.keys, c.count, file.c_str())) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(t.Read("test.ini"), before) << c.what;
        EXPECT_EQ(Listing(t.linux()), names) << c.what << ": nothing left beside the file";
    }
    WynPlat_SetIniWriteFault(0, 0);
    SetLastError(0);
    EXPECT_FALSE(WynPlat_WritePrivateProfileKeys(keys, 3, t.Sys("NoFolder\\x.ini").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(WynPlat_WritePrivateProfileKeys(nullptr, 0, t.Sys("none.ini").c_str()));
    EXPECT_EQ(Listing(t.linux()), names) << "nothing to write: nothing made";
    const std::string big = "[Game]\r\nSpeed=1\r\n;" + std::string(1 << 20, 'x');
    t.Write("big.ini", big);
    SetLastError(0);
    EXPECT_FALSE(WynPlat_WritePrivateProfileKeys(keys, 3, t.Sys("big.ini").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(t.Read("big.ini"), big);
    std::filesystem::remove(t.Linux("big.ini"));

    // The fault names the second write from here: the group is the first, whole.
    WynPlat_SetIniWriteFault(2, 0);
    ASSERT_TRUE(WynPlat_WritePrivateProfileKeys(keys, 3, file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("Game", "Speed", "6", file.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileIntA("added", "k", 0, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("display", "width", 0, file.c_str()), 0u);

    struct stat st {};
    ASSERT_EQ(stat(t.Linux("test.ini").c_str(), &st), 0);
    const std::string written = t.Read("test.ini");
    ASSERT_TRUE(WynPlat_WritePrivateProfileKeys(keys, 3, file.c_str()));
    struct stat again {};
    ASSERT_EQ(stat(t.Linux("test.ini").c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, st.st_ino) << "rewritten though nothing changed";
    EXPECT_EQ(t.Read("test.ini"), written);
}

// ---- a condition looked at under the folder's lock ----

// The guarded keys of a group go in only when the stored number is below the given one, as
// GetPrivateProfileIntA reads it and compared unsigned; the keys after them go in always.
TEST_F(Profiles, AGroupsConditionIsLookedAtInTheFileTheWriteReplaces) {
    struct Case {
        const char* what;
        const char* stored;  // the [Display] highscore line, or null for none
        UINT value;
        bool met;
    };
    const Case cases[] = {
        {"no stored number", nullptr, 5, true},
        {"a lower one", "highscore=4", 5, true},
        {"an equal one", "highscore=5", 5, false},
        {"a higher one", "highscore=6", 5, false},
        {"an empty value reads as none", "highscore=", 1, true},
        {"quoted hexadecimal", "highscore=\"0x10\"", 17, true},
        {"compared unsigned", "highscore=-1", 0x80000000u, false},
        {"compared unsigned, below", "highscore=2147483647", 0x80000000u, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "cond" + std::to_string(++n) + ".ini";
        const std::string before = std::string("[Display]\r\n") +
                                   (c.stored ? std::string(c.stored) + "\r\n" : "") +
                                   "password=OLD\r\n";
        t.Write(name, before);
        const WynIniKey keys[] = {{"Display", "highscore", "NEW"},
                                  {"Display", "password", "CODE"},
                                  {"Display", "status", "1"}};
        const WynIniBelow below = {"display", "HIGHSCORE", c.value, 2};
        BOOL met = !c.met;
        ASSERT_TRUE(WynPlat_WritePrivateProfileKeysIf(keys, 3, &below, &met, t.Sys(name).c_str()))
            << c.what;
        EXPECT_EQ(met, c.met ? TRUE : FALSE) << c.what;
        char buf[32];
        GetPrivateProfileStringA("Display", "password", "", buf, sizeof buf, t.Sys(name).c_str());
        EXPECT_STREQ(buf, c.met ? "CODE" : "OLD") << c.what;
        EXPECT_EQ(GetPrivateProfileIntA("Display", "status", 0, t.Sys(name).c_str()), 1u)
            << c.what << ": the keys after the guarded ones go in always";
    }
    // A condition that does not fit its group.
    const WynIniKey one[] = {{"a", "k", "1"}};
    const WynIniBelow tooMany = {"a", "k", 1, 2}, noKey = {"a", nullptr, 1, 1};
    for (const WynIniBelow* below : {&tooMany, &noKey}) {
        SetLastError(0);
        EXPECT_FALSE(WynPlat_WritePrivateProfileKeysIf(one, 1, below, nullptr, file.c_str()));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
}

// Another program's write that lands while this write waits for the folder's lock is what the
// condition sees: a higher number written meanwhile is never replaced by a lower.
TEST_F(Profiles, AGroupsConditionSeesTheWriteThatCameBeforeIt) {
    t.Write("race.ini", "[Display]\r\nhighscore=1000\r\npassword=OLD\r\n");
    const WynIniKey keys[] = {{"Display", "highscore", "2000"}, {"Display", "password", "MINE"}};
    const WynIniBelow below = {"Display", "highscore", 2000, 2};
    HeldFolderLock other(t.linux());
    ASSERT_TRUE(other.held());
    BOOL met = TRUE, written = FALSE;
    std::thread write([&] {
        written =
            WynPlat_WritePrivateProfileKeysIf(keys, 2, &below, &met, t.Sys("race.ini").c_str());
    });
    ASSERT_TRUE(other.WaitForWaiter());
    // The other program's write, under its lock.
    t.Write("race.new", "[Display]\r\nhighscore=3000\r\npassword=THEIRS\r\n");
    ASSERT_EQ(rename(t.Linux("race.new").c_str(), t.Linux("race.ini").c_str()), 0);
    other.Release();
    write.join();
    EXPECT_TRUE(written);
    EXPECT_FALSE(met);
    EXPECT_EQ(t.Read("race.ini"), "[Display]\r\nhighscore=3000\r\npassword=THEIRS\r\n");
}

// ---- what stands at a record's path ----

// A read-only record is not replaced, as the system does not write into a read-only file; a
// write that would leave it as it is changes nothing and goes through.
TEST_F(Profiles, AReadOnlyRecordIsNotReplaced) {
    const WynIniKey group[] = {{"Game", "Speed", "5"}, {"Added", "k", "v"}};
    for (const mode_t mode : {mode_t(0444), mode_t(0400)}) {
        ASSERT_EQ(chmod(t.Linux("test.ini").c_str(), mode), 0);
        struct stat before {};
        ASSERT_EQ(stat(t.Linux("test.ini").c_str(), &before), 0);
        const std::string text = t.Read("test.ini");
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA("Game", "Speed", "5", file.c_str())) << mode;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << mode;
        SetLastError(0);
        EXPECT_FALSE(WynPlat_WritePrivateProfileKeys(group, 2, file.c_str())) << mode;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << mode;
        EXPECT_TRUE(WritePrivateProfileStringA("display", "width", "640", file.c_str()))
            << mode << ": a value as it stands";
        EXPECT_TRUE(WritePrivateProfileStringA("Game", "absent", nullptr, file.c_str())) << mode;
        struct stat after {};
        ASSERT_EQ(stat(t.Linux("test.ini").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << mode;
        EXPECT_EQ(after.st_mode & 07777, mode) << mode;
        EXPECT_EQ(t.Read("test.ini"), text) << mode;
        EXPECT_EQ(Parts(t.linux()), std::set<std::string>{}) << mode;
    }
}

// A pipe or a device where a record should be (or where a link of one's own leads) would hold
// a read or a write for ever: reads give the defaults at once, and writes are refused.
TEST_F(Profiles, APipeOrADeviceAtARecordsPathIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo(t.Linux("pipe.ini").c_str(), 0600), 0);
    std::filesystem::create_symlink(t.Linux("pipe.ini"), t.Linux("topipe.ini"));
    std::filesystem::create_symlink("/dev/zero", t.Linux("zero.ini"));
    // Lets an operation held by the pipe go on (a writer opens it, a reader sees its end), so
    // that a case that fails ends.
    auto release = [&] {
        const int fd = open(t.Linux("pipe.ini").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
    };
    const WynIniKey group[] = {{"MODE", "EMULATION", "soft"}, {"DRIVER", "DRV", "x.dll"}};
    const int boxes = WynPlat_MessageBoxCount();
    for (const char* name : {"pipe.ini", "topipe.ini", "zero.ini"}) {
        const std::string path = t.Sys(name);
        struct Op {
            const char* what;
            std::function<bool()> run;  // whether it answered as it should
        };
        const Op ops[] = {
            {"a string read",
             [&] {
                 char buf[16];
                 return GetPrivateProfileStringA("MODE", "EMULATION", "hard", buf, sizeof buf,
                                                 path.c_str()) == 4 &&
                        std::string(buf) == "hard";
             }},
            {"a number read",
             [&] { return GetPrivateProfileIntA("TEXTURE", "SMALL", 7, path.c_str()) == 7u; }},
            {"a write",
             [&] {
                 return !WritePrivateProfileStringA("MODE", "EMULATION", "soft", path.c_str()) &&
                        GetLastError() == ERROR_ACCESS_DENIED;
             }},
            {"a group",
             [&] {
                 return !WynPlat_WritePrivateProfileKeys(group, 2, path.c_str()) &&
                        GetLastError() == ERROR_ACCESS_DENIED;
             }},
        };
        for (const Op& op : ops) {
            std::atomic<bool> done{false}, right{false};
            std::thread run([&] {
                right = op.run();
                done = true;
            });
            const bool atOnce = WaitFor([&] { return done.load(); }, 60000);
            while (!done) release();
            run.join();
            EXPECT_TRUE(atOnce) << name << ", " << op.what << ": held";
            EXPECT_TRUE(right) << name << ", " << op.what;
        }
    }
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes);
    EXPECT_EQ((std::filesystem::status(t.Linux("pipe.ini")).type()),
              std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(t.Linux("zero.ini")));
    EXPECT_EQ(Parts(t.linux()), std::set<std::string>{});
}

// ---- records in folders other users may write ----

// The superuser makes files of other users and runs programs as them.
class ProfilesOfUsers : public Profiles {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to act as other users";
        Profiles::SetUp();
        // Other users may pass through to the folders the cases make for them.
        ASSERT_EQ(chmod(t.linux().c_str(), 0755), 0);
    }
    // A folder of `owner` with `mode`.
    std::string Folder(const std::string& rel, uid_t owner, mode_t mode) const {
        t.MakeDir(rel);
        EXPECT_EQ(chown(t.Linux(rel).c_str(), owner, owner), 0) << rel;
        EXPECT_EQ(chmod(t.Linux(rel).c_str(), mode), 0) << rel;
        return t.Linux(rel);
    }
    // A file of `owner` with `mode` and `text`.
    void File(const std::string& rel, uid_t owner, mode_t mode, const std::string& text) const {
        t.Write(rel, text);
        EXPECT_EQ(chown(t.Linux(rel).c_str(), owner, owner), 0) << rel;
        EXPECT_EQ(chmod(t.Linux(rel).c_str(), mode), 0) << rel;
    }
    // A link of `owner` at `rel` to `to`.
    void Link(const std::string& rel, uid_t owner, const std::string& to) const {
        std::filesystem::create_symlink(to, t.Linux(rel));
        EXPECT_EQ(lchown(t.Linux(rel).c_str(), owner, owner), 0) << rel;
    }
    // Runs the ini writer as `uid` on `path` (keys k0=0, k1=1 of [Game]); its exit code.
    int WriteAs(uid_t uid, const std::string& path) {
        std::vector<std::string> argv = AsUser(uid);
        if (argv.empty()) return -2;
        argv.insert(argv.end(), {INI_WRITER, path, "Game", "k", "2"});
        ChildProcesses programs;
        const pid_t pid = programs.Start(argv, {}, t.linux());
        return pid ? programs.Wait(pid) : -3;
    }
    static uid_t OwnerOf(const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 ? st.st_uid : uid_t(-1);
    }
};

// A write follows a link at the record's path only when the link is the user's own or the
// owner's of the folder holding it (as the kernel follows links in sticky folders): another
// user's link in a folder the user runs from could otherwise turn any file the user may write
// into a record. Each link of a chain is looked at.
TEST_F(ProfilesOfUsers, AWriteFollowsOnlyLinksOfTheUserOrOfTheFoldersOwner) {
    const uid_t me = geteuid(), other = OtherUser(0);
    Folder("home", me, 0700);
    struct Case {
        const char* what;
        uid_t folderOwner;         // of the program folder, open to all
        std::vector<uid_t> links;  // the owners of the links from the record's path on
        bool followed;
    };
    const Case cases[] = {
        {"one's own link", me, {me}, true},
        {"another user's link in one's folder", me, {other}, false},
        {"the folder owner's link", other, {other}, true},
        {"one's own link to another user's", me, {me, other}, false},
        {"another user's link to one's own", me, {other, me}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = "program" + std::to_string(++n);
        const std::string notes = "home/notes" + std::to_string(n) + ".txt";
        Folder(dir, c.folderOwner, 0777);
        File(notes, me, 0600, "a note\n");
        // krn2.ini -> link1 -> ... -> the note
        std::vector<std::string> names = {"krn2.ini"};
        for (size_t i = 1; i < c.links.size(); ++i) names.push_back("link" + std::to_string(i));
        for (size_t i = 0; i < names.size(); ++i)
            Link(dir + "/" + names[i], c.links[i],
                 i + 1 < names.size() ? t.Linux(dir + "/" + names[i + 1]) : t.Linux(notes));
        const std::string record = t.Sys(dir + "\\krn2.ini");
        const WynIniKey keys[] = {{"MODE", "EMULATION", "soft"}, {"DRIVER", "DRV", "drv_pasu.dll"}};
        SetLastError(0);
        const BOOL single = WritePrivateProfileStringA("MODE", "EMULATION", "hard", record.c_str());
        const DWORD singleError = GetLastError();
        SetLastError(0);
        const BOOL group = WynPlat_WritePrivateProfileKeys(keys, 2, record.c_str());
        const DWORD groupError = GetLastError();
        if (c.followed) {
            EXPECT_TRUE(single) << c.what;
            EXPECT_TRUE(group) << c.what;
            EXPECT_EQ(t.Read(notes),
                      "a note\n\n[MODE]\nEMULATION=soft\n\n[DRIVER]\nDRV=drv_pasu.dll\n")
                << c.what;
        } else {
            EXPECT_FALSE(single) << c.what;
            EXPECT_EQ(singleError, (DWORD)ERROR_ACCESS_DENIED) << c.what;
            EXPECT_FALSE(group) << c.what;
            EXPECT_EQ(groupError, (DWORD)ERROR_ACCESS_DENIED) << c.what;
            EXPECT_EQ(t.Read(notes), "a note\n") << c.what;
            EXPECT_EQ(OwnerOf(t.Linux(notes)), me) << c.what;
        }
        for (const std::string& name : names)
            EXPECT_TRUE(std::filesystem::is_symlink(t.Linux(dir + "/" + name)))
                << c.what << ": " << name;
        EXPECT_EQ(Listing(t.Linux(dir)).size(), names.size()) << c.what << ": nothing else made";
    }
}

// In a sticky folder a file may be replaced only by its owner or the folder's, the rule the
// kernel holds every other user to: the superuser, whom it lets replace any file there, would
// otherwise take another user's file for its own, through a link of its own as well.
TEST_F(ProfilesOfUsers, InAStickyFolderOnlyTheUsersOrTheFolderOwnersFileIsReplaced) {
    const uid_t me = geteuid(), other = OtherUser(0), third = OtherUser(1);
    struct Case {
        const char* what;
        uid_t folderOwner, fileOwner;
        bool throughLink;  // written through one's own link beside it
        bool replaced;
    };
    const Case cases[] = {
        {"another user's file", third, other, false, false},
        {"another user's file through one's own link", third, other, true, false},
        {"one's own file", third, me, false, true},
        {"another user's file in one's own folder", me, other, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = "sticky" + std::to_string(++n);
        Folder(dir, c.folderOwner, 01777);
        File(dir + "/theirs.ini", c.fileOwner, 0666, "[a]\nk=1\n");
        std::string record = dir + "\\theirs.ini";
        if (c.throughLink) {
            Link(dir + "/mine.ini", me, t.Linux(dir + "/theirs.ini"));
            record = dir + "\\mine.ini";
        }
        SetLastError(0);
        const BOOL ok = WritePrivateProfileStringA("a", "k", "2", t.Sys(record).c_str());
        const std::string path = t.Linux(dir + "/theirs.ini");
        if (c.replaced) {
            EXPECT_TRUE(ok) << c.what;
            EXPECT_EQ(t.Read(dir + "/theirs.ini"), "[a]\nk=2\n") << c.what;
        } else {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << c.what;
            EXPECT_EQ(t.Read(dir + "/theirs.ini"), "[a]\nk=1\n") << c.what;
            EXPECT_EQ(OwnerOf(path), c.fileOwner) << c.what;
        }
        EXPECT_EQ(Parts(t.Linux(dir)), std::set<std::string>{}) << c.what;
    }
}

// What another user put beside a record under the name a write used to take for its new
// contents (".<name>.part": a link, a file of theirs open to all or closed) never receives the
// record nor stops its writes: each write makes a new file under a name of its own, and the
// sweep of the folder removes only the user's own. Written by another user through the ini
// writer, and by the superuser itself.
TEST_F(ProfilesOfUsers, PartsOthersPutBesideARecordNeitherTakeItNorStopIt) {
    const uid_t me = geteuid(), victim = OtherUser(0), attacker = OtherUser(1);
    if (AsUser(victim).empty()) GTEST_SKIP() << "setpriv is missing";
    Folder("victims", victim, 0700);
    File("victims/notes.txt", victim, 0600, "a note\n");
    struct Case {
        const char* what;
        uid_t writer;
        mode_t folderMode;
        std::function<void(const std::string& part)> plant;
    };
    const Case cases[] = {
        {"a link, in a folder open to all", victim, 0777,
         [&](const std::string& part) { Link(part, attacker, t.Linux("victims/notes.txt")); }},
        {"a closed file of another user", victim, 0777,
         [&](const std::string& part) { File(part, attacker, 0644, "planted"); }},
        {"a file open to all, in a sticky folder", victim, 01777,
         [&](const std::string& part) { File(part, attacker, 0666, "planted"); }},
        {"a file open to all, in a sticky folder, for the superuser", me, 01777,
         [&](const std::string& part) { File(part, attacker, 0666, "planted"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = "shared" + std::to_string(++n);
        Folder(dir, me, c.folderMode);
        const std::string part = dir + "/.test.ini.part";
        c.plant(part);
        const std::string record = t.Linux(dir + "/test.ini");
        for (int write = 1; write <= 2; ++write) {
            if (c.writer == me) {
                const std::string key = "k" + std::to_string(write);
                EXPECT_TRUE(WritePrivateProfileStringA("Game", key.c_str(), "1",
                                                       t.Sys(dir + "\\test.ini").c_str()))
                    << c.what << ", write " << write;
            } else {
                EXPECT_EQ(WriteAs(c.writer, record), 0) << c.what << ", write " << write;
            }
        }
        EXPECT_EQ(OwnerOf(record), c.writer) << c.what;
        EXPECT_NE(t.Read(dir + "/test.ini").find("[Game]"), std::string::npos) << c.what;
        EXPECT_EQ(OwnerOf(t.Linux(part)), attacker) << c.what << ": the planted part stays";
        if (std::filesystem::is_symlink(t.Linux(part)))
            EXPECT_EQ(t.Read("victims/notes.txt"), "a note\n") << c.what;
        else
            EXPECT_EQ(t.Read(part), "planted") << c.what << ": it received nothing";
        EXPECT_EQ(Parts(t.Linux(dir)), std::set<std::string>{".test.ini.part"}) << c.what;
    }
}

// A record that another user's file holds in a folder open to the user is that user's: a write
// the user may not make into it is refused, as the system refuses it, rather than replacing it
// with a file of the writer's.
TEST_F(ProfilesOfUsers, ARecordTheUserMayNotWriteIsNotTakenOver) {
    const uid_t me = geteuid(), writer = OtherUser(0);
    if (AsUser(writer).empty()) GTEST_SKIP() << "setpriv is missing";
    Folder("open", me, 0777);
    File("open/test.ini", me, 0644, "[Game]\nSpeed=3\n");
    EXPECT_EQ(WriteAs(writer, t.Linux("open/test.ini")), 1);
    EXPECT_EQ(t.Read("open/test.ini"), "[Game]\nSpeed=3\n");
    EXPECT_EQ(OwnerOf(t.Linux("open/test.ini")), me);
    EXPECT_EQ(Parts(t.Linux("open")), std::set<std::string>{});
}

// ---- one parse per file while it is unchanged ----

// Rewrites a file in place (the same file, not a new one) and sets its modification time.
void Rewrite(const std::string& path, const std::string& bytes, time_t sec, long nsec) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(Profiles, ReadsParseAFileOnceUntilItChanges) {
    const std::string path = t.Linux("test.ini");
    const std::string text = t.Read("test.ini");
    Rewrite(path, text, 1000000000, 0);
    const long parses = WynPlat_IniParseCount();
    char buf[64];
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 3u);
        GetPrivateProfileStringA("display", "width", "", buf, sizeof buf, file.c_str());
        GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, file.c_str());
    }
    EXPECT_EQ(WynPlat_IniParseCount() - parses, 1);

    struct Change {
        const char* what;
        std::string bytes;
        time_t sec;
        long nsec;
        UINT speed;
    };
    std::string same = text;
    same.replace(same.find("Speed = 3"), 9, "Speed = 4");
    std::string longer = text + "[more]\r\nx=1\r\n";
    longer.replace(longer.find("Speed = 3"), 9, "Speed = 5");
    const Change changes[] = {
        {"the same size, a nanosecond later", same, 1000000000, 1, 4},
        {"another size, the same time", longer, 1000000000, 1, 5},
    };
    for (const auto& c : changes) {
        Rewrite(path, c.bytes, c.sec, c.nsec);
        const long before = WynPlat_IniParseCount();
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), c.speed) << c.what;
        EXPECT_EQ(WynPlat_IniParseCount() - before, 1) << c.what;
    }
    // A write of this process drops the parsed copy: the next read parses the new file.
    ASSERT_TRUE(WritePrivateProfileStringA("game", "speed", "6", file.c_str()));
    const long before = WynPlat_IniParseCount();
    EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 6u);
    EXPECT_EQ(GetPrivateProfileIntA("game", "speed", 0, file.c_str()), 6u);
    EXPECT_EQ(WynPlat_IniParseCount() - before, 1);
}

TEST_F(Profiles, AFileOverOneMegabyteIsRefusedOnceAndReadsGiveTheDefaults) {
    const std::string head = "[a]\r\nk=1\r\n;";
    t.Write("exact.ini", head + std::string((1 << 20) - head.size(), 'x'));
    t.Write("big.ini", head + std::string((1 << 20) - head.size() + 1, 'x'));
    const std::string exact = t.Sys("exact.ini"), big = t.Sys("big.ini");
    const int boxes = WynPlat_MessageBoxCount();
    EXPECT_EQ(GetPrivateProfileIntA("a", "k", 7, exact.c_str()), 1u) << "1 MB is still read";
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes);
    char buf[64];
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(GetPrivateProfileIntA("a", "k", 7, big.c_str()), 7u);
        EXPECT_EQ(GetPrivateProfileStringA("a", "k", "dflt", buf, sizeof buf, big.c_str()), 4u);
        EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, big.c_str()), 0u);
    }
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes + 1) << "one message for many reads";
    char caption[256] = {}, text[1024] = {};
    ASSERT_TRUE(WynPlat_LastMessageBox(caption, sizeof caption, text, sizeof text));
    EXPECT_STREQ(caption, "platform_files_test");
    EXPECT_NE(std::string(text).find(t.Linux("big.ini")), std::string::npos) << text;
    // A write is refused as well, and the file stays as it is.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("a", "k", "2", big.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(std::filesystem::file_size(t.Linux("big.ini")), (1u << 20) + 1);
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes + 1);
    // Brought back to a sane size, it is read again.
    t.Write("big.ini", "[a]\r\nk=3\r\n");
    EXPECT_EQ(GetPrivateProfileIntA("a", "k", 7, big.c_str()), 3u);
}

}  // namespace

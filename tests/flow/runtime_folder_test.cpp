// Every program of the set refuses to run without a runtime folder it can use (the folder where
// the programs find each other's windows and hand over): one message box naming the folder and
// why, a non-zero exit, and nothing written anywhere else in its stead. A folder another user
// owns or may enter is refused like one that cannot be made; one the program makes is closed
// to everyone else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wynplat.h>

#include "../common/case_folder.h"
#include "../common/child_process.h"
#include "../common/program_output.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Every name below `dir`, at any depth.
std::set<std::string> Listing(const fs::path& dir, bool deep = false) {
    std::set<std::string> names;
    if (deep) {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            names.insert(fs::relative(e.path(), dir).string());
    } else {
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
    }
    return names;
}

// A program of the system's search path by its full path ("" when there is none).
std::string Which(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= all.size();) {
        size_t end = all.find(':', at);
        if (end == std::string::npos) end = all.size();
        const std::string candidate = all.substr(at, end - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}

// Another user: one that no test run shares, so that runs at once never meet in /tmp.
uid_t OtherUser() { return uid_t(200000 + getpid() % 100000); }

// The case's own folder, of this process alone, so that runs at once never meet.
fs::path CaseFolder() { return MakeCaseFolder("runtime_folder." + std::to_string(getpid())); }

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

TEST(RuntimeFolder, EveryProgramRefusesToRunWithoutOne) {
    const fs::path dir = CaseFolder();
    const char* bin = std::getenv("WYN_PROGRAM_DIR");
    ASSERT_NE(bin, nullptr);
    const bool root = geteuid() == 0;
    const uid_t other = OtherUser();
    const std::string otherText = std::to_string(other);
    // A file where a folder of the path should be; a name longer than a folder's name can be.
    std::ofstream(dir / "blocker") << "not a folder";
    // Folders another user could enter or owns.
    auto folder = [&](const std::string& name, mode_t mode) {
        fs::create_directories(dir / name);
        EXPECT_EQ(chmod((dir / name).c_str(), mode), 0) << name;
        return (dir / name).string();
    };
    // A place on a file system mounted read-only, in a mount namespace of the program's own.
    std::vector<std::string> readOnly;
    const std::string unshare = Which("unshare");
    for (std::vector<std::string> how :
         {std::vector<std::string>{"--mount"},
          std::vector<std::string>{"--user", "--map-root-user", "--mount"}}) {
        std::string line = unshare;
        for (const std::string& a : how) line += " " + a;
        if (unshare.empty() || std::system((line + " true 2>/dev/null").c_str()) != 0) continue;
        readOnly = {unshare};
        readOnly.insert(readOnly.end(), how.begin(), how.end());
        readOnly.insert(readOnly.end(), {"/bin/sh", "-c",
                                         "mount --bind -o ro \"$1\" \"$1\" && shift && exec \"$@\"",
                                         "sh", (dir / "ro").string()});
        break;
    }
    fs::create_directories(dir / "ro");
    // Run as another user, whose default folder (no runtime folder named, no XDG_RUNTIME_DIR)
    // this test makes first.
    const fs::path otherDefault = "/tmp/wyn-" + otherText;
    const std::string setpriv = Which("setpriv");
    const std::vector<std::string> asOther = {setpriv, "--reuid=" + otherText,
                                              "--regid=" + otherText, "--clear-groups", "--"};
    struct Folder {
        const char* what;
        std::string path;               // the runtime folder named ("": none, the default is taken)
        std::string shown;              // the folder the box names
        std::string reason;             // the reason it gives
        std::vector<std::string> wrap;  // what the program runs under
        std::string xdg;                // XDG_RUNTIME_DIR
        bool runs = true;               // whether this machine can set the case up
    };
    std::vector<Folder> folders = {
        {"a file on the way", (dir / "blocker" / "run").string(), "",
         U8(u8"パスの途中にフォルダでないものがあります")},
        {"a name too long", (dir / std::string(300, 'r')).string(), "", U8(u8"パスが長すぎます")},
        {"open to all", folder("all", 0777), "", U8(u8"ほかのユーザーも使えるモード 0777 です")},
        {"readable by others", folder("read", 0755), "",
         U8(u8"ほかのユーザーも使えるモード 0755 です")},
        {"open to the group", folder("group", 0770), "",
         U8(u8"ほかのユーザーも使えるモード 0770 です")},
        {"below a read-only place", (dir / "ro" / "deeper" / "run").string(), "",
         U8(u8"読み出し専用の場所です"), readOnly, "", !readOnly.empty()},
    };
    if (root) {
        // Another user's folders, closed to all but that user, or open to all.
        for (const char* name : {"theirs", "theirs-open", "xdg/wyn"}) {
            const std::string path = folder(name, std::string(name) == "theirs-open" ? 0777 : 0700);
            EXPECT_EQ(chown(path.c_str(), other, other), 0) << name;
        }
        fs::create_symlink(folder("mine", 0700), dir / "their-link");
        EXPECT_EQ(lchown((dir / "their-link").c_str(), other, other), 0);
        const std::string theirs = U8(u8"ほかのユーザー uid ") + otherText + U8(u8" のものです");
        folders.push_back({"another user's", (dir / "theirs").string(), "", theirs});
        folders.push_back(
            {"another user's, open to all", (dir / "theirs-open").string(), "", theirs});
        folders.push_back(
            {"another user's link to one's own", (dir / "their-link").string(), "", theirs});
        folders.push_back({"$XDG_RUNTIME_DIR/wyn made by another user",
                           "",
                           (dir / "xdg" / "wyn").string(),
                           theirs,
                           {},
                           (dir / "xdg").string()});
        fs::remove_all(otherDefault);
        fs::create_directory(otherDefault);
        EXPECT_EQ(chmod(otherDefault.c_str(), 0700), 0);
        folders.push_back({"the default folder made first by another user", "",
                           otherDefault.string(), U8(u8"ほかのユーザー uid 0 のものです"), asOther,
                           "", !setpriv.empty()});
    }
    const char* programs[] = {"wynopen",  "standby",  "vsk33",   "wyntower",
                              "wyndemoa", "wyndemob", "wyndemoc"};
    const std::set<std::string> rootListing = Listing("/"), before = Listing(dir, true);
    ChildProcesses children;
    int n = 0;
    for (const Folder& f : folders) {
        if (!f.runs) {
            std::printf("not run here: %s (the machine cannot set it up)\n", f.what);
            continue;
        }
        const std::string shown = f.shown.empty() ? f.path : f.shown;
        for (const char* program : programs) {
            SCOPED_TRACE(std::string(program) + " with " + f.what + ": " + shown.substr(0, 80));
            // The box as the program logs it on its standard error (which a program run as
            // another user can write, since it is opened before the program starts).
            const fs::path err = dir / ("err" + std::to_string(n++) + ".txt");
            std::vector<std::string> argv = f.wrap;
            argv.push_back(std::string(bin) + "/" + program);
            const pid_t pid = children.Start(
                argv, {{"WYN_RUNTIME_DIR", f.path}, {"XDG_RUNTIME_DIR", f.xdg}, {"WYN_LANG", "ja"}},
                bin, err.string());
            ASSERT_NE(pid, 0);
            EXPECT_EQ(children.Wait(pid), 1);
            const std::string boxes = programrun::ReadText(err.string());
            EXPECT_EQ(programrun::Count(boxes, "[MessageBox] "), 1) << boxes;
            EXPECT_NE(boxes.find(std::string("[MessageBox] ") + program + ": "), std::string::npos)
                << boxes;
            EXPECT_NE(boxes.find(U8(u8"実行時フォルダ ") + shown + U8(u8" を使えません（") +
                                 f.reason + U8(u8"）")),
                      std::string::npos)
                << boxes;
            fs::remove(err);
        }
    }
    EXPECT_EQ(Listing("/"), rootListing) << "nothing bound or written at the root";
    EXPECT_EQ(Listing(dir, true), before) << "nothing made beside the folder or in it";
    if (root) {
        EXPECT_TRUE(fs::is_empty(otherDefault)) << "nothing made in another user's folder";
        fs::remove_all(otherDefault);
    }
    if (!HasFailure()) fs::remove_all(dir.parent_path());
}

// A folder the program makes is closed to everyone else and open to its owner, whatever the
// process's umask lets through or takes away: the folder named, $XDG_RUNTIME_DIR/wyn, and the
// folders above them it had to make. One that is the user's own and closed is taken as it is.
TEST(RuntimeFolder, OneMadeIsTheUsersAlone) {
    const fs::path dir = CaseFolder();
    struct Made {
        const char* what;
        std::string named, xdg;         // WYN_RUNTIME_DIR, XDG_RUNTIME_DIR below the umask's folder
        std::vector<std::string> made;  // the folders that must come out 0700
    };
    const Made cases[] = {
        {"the folder named", "named", "", {"named"}},
        {"the folder named, below folders it makes", "up/named", "", {"up", "up/named"}},
        {"the desktop's runtime folder", "", "xdg", {"xdg", "xdg/wyn"}},
        {"one of one's own that is closed", "named", "", {"named"}},
    };
    for (const mode_t mask : {mode_t(0), mode_t(0277)}) {
        char name[16];
        std::snprintf(name, sizeof name, "umask%04o", unsigned(mask));
        const fs::path under = dir / name;
        const mode_t was = umask(mask);
        for (const Made& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            for (const auto& [name, value] :
                 {std::pair{"WYN_RUNTIME_DIR", c.named}, std::pair{"XDG_RUNTIME_DIR", c.xdg}}) {
                if (value.empty())
                    unsetenv(name);
                else
                    setenv(name, (under / value).c_str(), 1);
            }
            EXPECT_EQ(WynPlat_CheckRuntimeDir(), 1);
            for (const std::string& made : c.made) EXPECT_EQ(ModeOf(under / made), 0700u) << made;
        }
        umask(was);
    }
    if (!HasFailure()) fs::remove_all(dir.parent_path());
}

}  // namespace

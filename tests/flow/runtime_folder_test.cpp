// Every program of the set refuses to run without a runtime folder it can use (the folder where
// the programs find each other's windows and hand over): one message box naming the folder and
// why, a non-zero exit, and nothing written anywhere else in its stead. A folder another user
// owns or may enter is refused like one that cannot be made; one the program makes is closed
// to everyone else.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wynplat.h>

#include "../common/case_folder.h"
#include "../common/child_process.h"
#include "../common/other_user.h"
#include "../common/program_output.h"
#include "../common/run_folder.h"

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
    const std::string unshare = WhichProgram("unshare");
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
    const std::string setpriv = WhichProgram("setpriv");
    const std::vector<std::string> asOther = {setpriv, "--reuid=" + otherText,
                                              "--regid=" + otherText, "--clear-groups", "--"};
    struct Folder {
        const char* what;
        std::string path;    // the runtime folder named ("": none, the default is taken)
        std::string shown;   // the folder the box names
        std::string reason;  // the reason it gives
        std::vector<std::string> wrap = {};  // what the program runs under
        std::string xdg = {};                // XDG_RUNTIME_DIR
        bool runs = true;                    // whether this machine can set the case up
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
        // One's own link to theirs (to one's own folder), and their link to a folder of one's
        // own in which the runtime folder would be made.
        fs::create_symlink(dir / "their-link", dir / "my-link");
        fs::create_symlink(folder("my-parent", 0755), dir / "their-parent");
        EXPECT_EQ(lchown((dir / "their-parent").c_str(), other, other), 0);
        const std::string theirs = U8(u8"ほかのユーザー uid ") + otherText + U8(u8" のものです");
        folders.push_back({"another user's", (dir / "theirs").string(), "", theirs});
        folders.push_back(
            {"another user's, open to all", (dir / "theirs-open").string(), "", theirs});
        folders.push_back(
            {"another user's link to one's own", (dir / "their-link").string(), "", theirs});
        folders.push_back({"another user's link to one's own, named with '/.'",
                           (dir / "their-link").string() + "/.", "", theirs});
        folders.push_back({"one's own link to another user's link to one's own",
                           (dir / "my-link").string(), "", theirs});
        folders.push_back({"a folder below another user's link",
                           (dir / "their-parent" / "run").string(), "", theirs});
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

// A program folder of the case's own for the game, and the command line of a headless game that
// the player closes at once (the replay `replay`).
std::vector<std::string> GameIn(const fs::path& dir) {
    const char* bin = std::getenv("WYN_PROGRAM_DIR");
    if (!bin) return {};
    LinkProgramFolder(bin, (dir / "bin").string(), {"port", "etc", "gs", "se", "music"});
    std::ofstream(dir / "close.replay") << "1000 close\n";
    return {std::string(bin) + "/wyntower", "rjtt", "none"};
}
std::map<std::string, std::string> GameEnv(const fs::path& dir, const std::string& runtime) {
    return {{"WYN_RUNTIME_DIR", runtime}, {"WYN_PROGRAM_DIR", (dir / "bin").string()},
            {"WYN_HEADLESS", "1"},        {"WYN_CLOCK", "virtual"},
            {"WYN_GAME_FRAME_MS", "33"},  {"WYN_REPLAY", (dir / "close.replay").string()},
            {"WYN_MSGBOX_ANSWERS", "6"}};
}

// The folders a program makes in the runtime folder (for its windows, its start counts) are
// closed to everyone else and open to their owner whatever the umask, and so is the file that
// counts its starts: a umask that took the owner's rights left them unusable for the next
// program of the set.
TEST(RuntimeFolder, ItsSubfoldersAreTheUsersAloneWhateverTheUmask) {
    const fs::path dir = CaseFolder();
    const std::vector<std::string> game = GameIn(dir);
    ASSERT_FALSE(game.empty());
    for (const mode_t mask : {mode_t(0277), mode_t(0777)}) {
        char name[16];
        std::snprintf(name, sizeof name, "umask%04o", unsigned(mask));
        SCOPED_TRACE(name);
        const fs::path runtime = dir / name;
        ASSERT_TRUE(MakeRuntimeFolder(runtime));
        std::map<std::string, std::string> env = GameEnv(dir, runtime.string());
        // A replay path that counts the program's starts makes the start counts' folder.
        env["WYN_REPLAY"] = (dir / "close%n.replay").string();
        fs::copy_file(dir / "close.replay", dir / "close1.replay",
                      fs::copy_options::overwrite_existing);
        ChildProcesses children;
        const mode_t was = umask(mask);
        const pid_t pid = children.Start(game, env, (dir / "bin").string(),
                                         (dir / (std::string(name) + ".err")).string());
        umask(was);
        ASSERT_NE(pid, 0);
        EXPECT_EQ(children.Wait(pid), 0)
            << programrun::ReadText((dir / (std::string(name) + ".err")).string());
        for (const char* sub : {"win", "starts"}) EXPECT_EQ(ModeOf(runtime / sub), 0700u) << sub;
        // The start count, which the next start reads and writes again.
        EXPECT_EQ(ModeOf(runtime / "starts" / "wyntower"), 0600u);
    }
    if (!HasFailure()) fs::remove_all(dir.parent_path());
}

// The runtime folder is opened once, as it stands when the program starts, and everything the
// program puts there goes through that handle: another user who may rename the folders above it
// (a parent open to all) and swaps theirs with it, at any moment of the programs' starts, gets
// nothing into theirs. A program that opens theirs refuses it. Whatever the order of the swaps
// and the programs' steps, nothing lands in the other user's folder.
TEST(RuntimeFolder, AFolderSwappedWithItWhileProgramsStartGetsNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to make another user's folder";
    const fs::path dir = CaseFolder();
    const std::vector<std::string> game = GameIn(dir);
    ASSERT_FALSE(game.empty());
    const uid_t other = OtherUser();
    // A parent open to all; the user's runtime folder and the other user's in it.
    const fs::path parent = dir / "open";
    fs::create_directories(parent);
    ASSERT_EQ(chmod(parent.c_str(), 0777), 0);
    const fs::path mine = parent / "rt", theirs = parent / "theirs";
    ASSERT_TRUE(MakeRuntimeFolder(mine));
    fs::create_directory(theirs);
    ASSERT_EQ(chmod(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), other, other), 0);
    struct stat theirStat {};
    ASSERT_EQ(stat(theirs.c_str(), &theirStat), 0);
    // Every entry made in their folder, whatever its name by then (the watch is on the folder).
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, theirs.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            if (renameat2(AT_FDCWD, mine.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
            usleep(200);
        }
    });
    constexpr int kGames = 20;
    ChildProcesses children;
    std::vector<pid_t> pids;
    for (int i = 0; i < kGames; ++i) {
        const pid_t pid = children.Start(game, GameEnv(dir, mine.string()), (dir / "bin").string(),
                                         (dir / ("game" + std::to_string(i) + ".err")).string());
        EXPECT_NE(pid, 0);
        if (pid) pids.push_back(pid);
    }
    for (size_t i = 0; i < pids.size(); ++i) {
        const int code = children.Wait(pids[i]);
        // Each ran, or refused the folder it found in the place of its own.
        EXPECT_TRUE(code == 0 || code == 1)
            << "game " << i << " ended with " << code << ": "
            << programrun::ReadText((dir / ("game" + std::to_string(i) + ".err")).string());
    }
    stop = true;
    swapper.join();
    EXPECT_GT(swaps.load(), 0);
    std::string landed;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            landed += std::string(e->len ? e->name : "?") + " ";
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    close(watch);
    EXPECT_EQ(landed, "") << "made in the other user's folder";
    // Their folder, whichever name it has now, holds nothing.
    for (const fs::path& p : {mine, theirs}) {
        struct stat st {};
        if (stat(p.c_str(), &st) == 0 && st.st_ino == theirStat.st_ino) {
            EXPECT_TRUE(fs::is_empty(p)) << p;
        }
    }
    if (!HasFailure()) fs::remove_all(dir.parent_path());
}

}  // namespace

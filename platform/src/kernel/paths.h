// The one path resolver of the platform layer: the system's paths ("C:\DATA\x.bmp", "data/x",
// "D:sub\y", Shift-JIS names, any case) become Linux paths. Every file function goes through it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include <windows.h>

namespace wynplat {

// A path in its full Windows form: a drive letter and its components (UTF-8), already
// normalised ("." dropped, ".." applied, trailing dots and blanks cut as the system does).
struct FullPath {
    char drive = 'C';
    std::vector<std::string> parts;
};

// The text of a system path as UTF-8: Shift-JIS unless the bytes are valid UTF-8 (a Linux path
// handed through). Decoding comes before splitting, so a trail byte 0x5C never splits a name.
std::string DecodeSystemPath(const char* path);

// The full form of `utf8Path` against the current folder, by text alone (nothing is looked up
// on disk). Returns false and sets the last error when the path cannot be one.
bool MakeFullPath(const std::string& utf8Path, FullPath* out);

// "C:\a\b" in UTF-8, or in Shift-JIS.
std::string FullPathText(const FullPath& path);
std::string FullPathSystemText(const FullPath& path);

// The letter of the virtual CD drive: WYN_CDROM_DRIVE, else the first from D: that no
// WYN_DRIVE_<letter> takes. Its disc is the folder WYN_CDROM names (none: no disc).
char CdDriveLetter();

// A folder as a scan of it saw it: the same folder (device and inode) with the same
// modification and status-change times has the same entries, since adding, removing or
// renaming one changes both. The status-change time counts because user space can set the
// modification time back (tar, rsync -t, cp -p after a rename) but not that one.
struct FolderStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec modified{};
    timespec changed{};
    static FolderStamp Of(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FolderStamp& o) const {
        auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return dev == o.dev && ino == o.ino && same(modified, o.modified) &&
               same(changed, o.changed);
    }
    // Whether what a scan begun at `scanStart` saw may be kept while the stamp holds.
    bool SettledBefore(const timespec& scanStart) const;
};

// The Linux folder standing for `drive` (C: is "/"). Returns false when the drive does not exist.
bool DriveRoot(char drive, std::string* root);

// Maps a full path onto the disk, matching every existing component without regard to case
// (an exact match wins). Returns false and sets the last error when the drive does not exist.
// `absent` (optional) is set when the lookup found that the path is not there: a part of it
// was looked for and is missing, so that neither stat nor open can find it.
// `found` (optional) is set to what the lookup learnt of the path itself when it found it
// there and not as a link (what stat would say then), else left unknown; when the path is
// absent, `missingError` is what opening it would fail with (0: not known without trying).
struct FoundStat {
    bool known = false;
    struct stat st;
    DWORD missingError = 0;
};
bool FullPathToLinux(const FullPath& path, std::string* linuxPath, bool* absent = nullptr,
                     FoundStat* found = nullptr);
// While one lives on a thread, the lookups it makes are one look at the disk: what the
// resolver keeps is checked against changes once, by the first. For the lookups of one call
// (a search through several folders), which a change made meanwhile may precede or follow.
class ResolverBatch {
  public:
    ResolverBatch();
    ~ResolverBatch();
    ResolverBatch(const ResolverBatch&) = delete;
    ResolverBatch& operator=(const ResolverBatch&) = delete;
};

// The whole resolver: system path in, Linux path out. Checks the length limit of the system
// (ERROR_FILENAME_EXCED_RANGE) and, unless `allowWildcards`, the characters names may not hold
// (ERROR_INVALID_NAME). Returns false with the last error set on failure.
// `full` (optional) receives the path's full form, as MakeFullPath makes it.
bool ResolveSystemPath(const char* path, std::string* linuxPath, bool allowWildcards = false,
                       bool* absent = nullptr, FullPath* full = nullptr,
                       FoundStat* found = nullptr);

// A Linux path in the full form (drive C:), and as the system sees it: "C:\..." in Shift-JIS.
FullPath LinuxToFullPath(const std::string& linuxPath);
std::string LinuxToSystemPath(const std::string& linuxPath);

// The last error for a failed call on `linuxPath` that set `err`: a missing file is
// ERROR_FILE_NOT_FOUND when its folder exists, else ERROR_PATH_NOT_FOUND.
DWORD ErrorFromErrno(int err, const std::string& linuxPath);

// The program folder (Linux, no trailing '/').
const std::string& ProgramDirLinux();
// The runtime folder where the programs of the set meet (WYN_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/wyn, else /tmp/wyn-<uid>), made on first use. As the desktop's runtime
// folder must be, it is the user's own and closed to everyone else (mode 0700, made so when
// missing): another user who could enter it could take the names of the sockets and windows the
// programs meet by, or read them. It is opened once, one part of its path at a time, following
// only links of the user's own (or the system's), and checked on the open handle: every later
// look, file and socket of the folder goes through that handle (openat, mkdirat, unlinkat, and
// PathThroughFd for socket addresses), so that nothing put in the place of the folder or of a
// folder above it afterwards receives anything.
struct RuntimeDirCheck {
    enum Fault { kNone, kSystem, kNotOwn, kOpen };
    std::string dir;      // the folder chosen (always set)
    Fault fault = kNone;  // why it cannot be used
    int err = 0;          // kSystem: the errno of the first refusal
    uid_t owner = 0;      // kNotOwn: whose the folder (or a link on the way to it) is
    mode_t mode = 0;      // kOpen: its permission bits
};
// The check with its findings: true when the folder is usable.
bool RuntimeDirStatus(RuntimeDirCheck* check);
// The runtime folder's handle (O_PATH, kept for the process: never to be closed), or -1 when the
// folder cannot be made or used: nothing of the set may then land anywhere else.
int RuntimeDirFd();
// The handle of the subfolder `name` of the runtime folder (O_PATH, kept for the process), made
// with mode 0700 whatever the umask when missing and `make`; -1 when it is not there or cannot
// be made, or is not a folder of the user's own.
int RuntimeSubdirFd(const std::string& name, bool make = true);
// The path that reaches the entry `name` of the folder open as `dirfd` through the handle
// ("/proc/self/fd/<dirfd>/<name>"), for the calls that take only paths (Unix socket addresses).
std::string PathThroughFd(int dirfd, const std::string& name);
// The folder that stands for the Windows folder, created on demand.
std::string WindowsDirLinux();

// Joins a folder and a name with one '/'.
std::string JoinLinux(const std::string& dir, const std::string& name);

// Copies `text` and its terminating zero into `buf` when it fits: returns its length; else
// returns the size needed including the zero (the convention of the folder queries).
DWORD CopyPathResult(const std::string& text, char* buf, DWORD cap);

}  // namespace wynplat

// The path resolver.
#include "kernel/paths.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <wynplat.h>

#include "kernel/text.h"

namespace wynplat {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool IsAsciiOnly(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::string CurrentDirLinux() {
    std::string buf(PATH_MAX, '\0');
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return std::string();
        buf.resize(buf.size() * 2);
    }
    buf.resize(strlen(buf.c_str()));
    return buf;
}

void SplitLinux(const std::string& path, std::vector<std::string>* parts) {
    parts->reserve(parts->size() + size_t(std::count(path.begin(), path.end(), '/')) + 1);
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string_view part = std::string_view(path).substr(i, j - i);
        if (part == "..") {
            if (!parts->empty()) parts->pop_back();
        } else if (!part.empty() && part != ".") {
            parts->emplace_back(part);
        }
        i = j + 1;
    }
}

// The system cuts trailing dots and blanks from every name ("file." is "file").
std::string_view TrimName(std::string_view part) {
    if (part == "." || part == "..") return part;
    size_t n = part.size();
    while (n > 0 && (part[n - 1] == '.' || part[n - 1] == ' ')) --n;
    return part.substr(0, n);
}

bool HasInvalidChars(std::string_view part, bool allowWildcards) {
    for (unsigned char c : part) {
        if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':') return true;
        if (!allowWildcards && (c == '*' || c == '?')) return true;
    }
    return false;
}

// The names of a folder, as one scan found them: each name folded to ASCII lower case leads
// to the first in byte order of the entries that fold to it, so that the choice repeats.
struct FolderNames {
    FolderStamp stamp;
    std::unordered_map<std::string, std::string> byFolded;
};

std::string FoldAscii(const std::string& name) {
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

// Folders scanned for a name in another case, kept while each stays the same folder (device
// and inode) with the same times (FolderStamp): adding, removing or renaming an entry changes
// them.
struct FolderCache {
    static constexpr size_t kFolders = 64;
    static constexpr size_t kNames = 8192;  // a larger folder is scanned every time
    std::mutex m;
    std::unordered_map<std::string, FolderNames> folders;
};

FolderCache& TheFolderCache() {
    static FolderCache* cache = new FolderCache;
    return *cache;
}

bool Lookup(const FolderNames& names, const std::string& name, std::string* found) {
    auto it = names.byFolded.find(FoldAscii(name));
    if (it == names.byFolded.end()) return false;
    *found = it->second;
    return true;
}

// Why FindNoCase found nothing: `dir` is a folder whose names were all seen and none is the
// name; `dir` is there but no folder; or the folder could not be looked at or read (what an
// open there would say is not known).
enum class Miss { kNotThere, kNoFolder, kUnknown };

// The entry of `dir` whose name equals `name` without regard to case; the first in byte order
// when several do, so that the choice repeats. `known`: what lstat said of `dir` just before,
// when it says so much that stat would say the same (not a link).
bool FindNoCase(const std::string& dir, const std::string& name, std::string* found,
                const struct stat* known = nullptr, Miss* miss = nullptr) {
    Miss scratch;
    if (!miss) miss = &scratch;
    *miss = Miss::kUnknown;
    timespec scanStart{};
    clock_gettime(CLOCK_REALTIME_COARSE, &scanStart);
    struct stat st;
    if (known && !S_ISLNK(known->st_mode))
        st = *known;
    else if (stat(dir.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        *miss = Miss::kNoFolder;
        return false;
    }
    *miss = Miss::kNotThere;
    FolderCache& cache = TheFolderCache();
    {
        std::lock_guard<std::mutex> g(cache.m);
        auto it = cache.folders.find(dir);
        if (it != cache.folders.end()) {
            const FolderNames& kept = it->second;
            if (kept.stamp == FolderStamp::Of(st)) return Lookup(kept, name, found);
            cache.folders.erase(it);
        }
    }
    DIR* d = opendir(dir.c_str());
    if (!d) {
        *miss = Miss::kUnknown;
        return false;
    }
    FolderNames names;
    names.stamp = FolderStamp::Of(st);
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        auto [it, added] = names.byFolded.try_emplace(FoldAscii(entry), entry);
        if (!added && entry < it->second) it->second = entry;
    }
    closedir(d);
    bool any = Lookup(names, name, found);
    if (names.stamp.SettledBefore(scanStart) && names.byFolded.size() <= FolderCache::kNames) {
        std::lock_guard<std::mutex> g(cache.m);
        if (cache.folders.size() >= FolderCache::kFolders) cache.folders.clear();
        cache.folders.insert_or_assign(dir, std::move(names));
    }
    return any;
}

// What walks of full paths found, kept while nothing they looked at can have changed. The
// kernel queues an event for every entry made, removed or renamed in a watched folder before
// the call that did it returns (inotify), so one read of the queue before a kept answer is
// used tells whether the answer still holds, whoever made the change. Kept: paths found
// missing and paths found under names in another case (a path that stands as written is one
// lstat, and its callers want what lstat says). Without inotify nothing is kept.
struct KeptLookup {
    std::string linuxPath;
    bool missing = false;
    DWORD missingError = 0;
};

// One look of a walk: the folder it looked into (a Linux path) and the name it looked for.
struct WalkLook {
    std::string folder;
    std::string name;
};

// Inside one file operation (a ResolverBatch): whether the queue was read already.
thread_local int t_batchDepth = 0;
thread_local bool t_batchRead = false;

class LookupCache {
  public:
    // Whether a kept answer for `key` holds, and the answer.
    bool Find(const std::string& key, KeptLookup* out) {
        std::lock_guard<std::mutex> g(m_);
        if (fd_ < 0 || entries_.find(key) == entries_.end()) return false;
        if (!t_batchDepth || !t_batchRead) Drain();
        t_batchRead = t_batchDepth > 0;
        auto it = entries_.find(key);
        if (it == entries_.end()) return false;
        *out = it->second;
        return true;
    }
    // A mark taken before a walk: its answer is kept only if nothing was heard in between.
    uint64_t Mark() {
        std::lock_guard<std::mutex> g(m_);
        return changes_;
    }
    // Keeps the answer of a walk begun at `mark` that made `looks`. A folder not yet watched may
    // have changed before its watch began: the first walk through it only sets the watch.
    void Keep(const std::string& key, const KeptLookup& answer, const std::vector<WalkLook>& looks,
              uint64_t mark) {
        std::lock_guard<std::mutex> g(m_);
        if (!Ready()) return;
        // Full: everything goes, and the watches are set again as walks come through.
        if (entries_.size() >= kEntries) Forget(false);
        if (watchOf_.size() + looks.size() > kFolders) Forget(true);
        for (const WalkLook& look : looks) {
            if (watchOf_.count(look.folder)) continue;
            // Only a real folder: what a link leads to may change with nothing to see here.
            int wd =
                inotify_add_watch(fd_, look.folder.c_str(), kMask | IN_ONLYDIR | IN_DONT_FOLLOW);
            if (wd < 0) return;
            watchOf_[look.folder] = wd;
            ++changes_;
        }
        Drain();
        if (changes_ != mark) return;
        for (const WalkLook& look : looks)
            namesOf_[watchOf_[look.folder]].insert(FoldAscii(look.name));
        entries_.insert_or_assign(key, answer);
    }
    // After fork the queue is the parent's too: the child starts its own.
    void Abandon() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    static constexpr uint32_t kMask =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    static constexpr size_t kEntries = 4096;
    static constexpr size_t kFolders = 1024;

    bool Ready() {
        if (fd_ == -1) {
            fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (fd_ < 0) fd_ = -2;
        }
        return fd_ >= 0;
    }
    bool Watched(int wd) const {
        for (const auto& [folder, w] : watchOf_)
            if (w == wd) return true;
        return false;
    }
    // Everything kept goes; `unwatch`: the watches too.
    void Forget(bool unwatch) {
        if (unwatch)
            for (const auto& [folder, wd] : watchOf_) inotify_rm_watch(fd_, wd);
        entries_.clear();
        watchOf_.clear();
        namesOf_.clear();
    }
    // Reads the queue; an event on a name some kept answer looked for, or on a watched folder
    // itself, forgets every answer. A folder's watch is set again by the next walk through it,
    // since the folder now at that path may be another.
    void Drain() {
        alignas(inotify_event) char buf[16384];
        for (;;) {
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return;
            ++changes_;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    Forget(false);
                    continue;
                }
                // A watched folder gone: the folder now at its path is another, not watched, even
                // when no kept answer rests on it yet (a walk that only set its watch).
                if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                    if (Watched(e->wd)) Forget(false);
                    continue;
                }
                auto it = namesOf_.find(e->wd);
                if (it != namesOf_.end() && e->len && it->second.count(FoldAscii(e->name)))
                    Forget(false);
            }
            // A read that left room for the largest event emptied the queue.
            if (size_t(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buf) return;
        }
    }

    std::mutex m_;
    int fd_ = -1;           // -2: inotify is not available
    uint64_t changes_ = 0;  // reads that brought events, and watches set
    std::unordered_map<std::string, KeptLookup> entries_;
    std::unordered_map<std::string, int> watchOf_;
    std::unordered_map<int, std::unordered_set<std::string>> namesOf_;  // folded names looked for
};

LookupCache* g_lookupCache = nullptr;
std::once_flag g_lookupCacheOnce;

LookupCache& TheLookupCache() {
    std::call_once(g_lookupCacheOnce, [] {
        g_lookupCache = new LookupCache;
        pthread_atfork(nullptr, nullptr, [] {
            // The parent's cache may be mid-change in another thread: the child starts afresh.
            g_lookupCache->Abandon();
            g_lookupCache = new LookupCache;
        });
    });
    return *g_lookupCache;
}

}  // namespace

ResolverBatch::ResolverBatch() { ++t_batchDepth; }
ResolverBatch::~ResolverBatch() {
    if (--t_batchDepth == 0) t_batchRead = false;
}

// Whether a scan begun at `scanStart` of a folder last changed at `changed` may be kept: only
// when any later change must give the folder another time. A time without a fraction may come
// from a filesystem that keeps whole seconds (or two), where a change in the same seconds
// keeps the time: such a folder must have stood still a while longer.
static bool SettledBefore(const timespec& changed, const timespec& scanStart) {
    time_t margin = changed.tv_nsec == 0 ? 3 : 0;
    if (changed.tv_sec + margin != scanStart.tv_sec)
        return changed.tv_sec + margin < scanStart.tv_sec;
    return changed.tv_nsec < scanStart.tv_nsec;
}

bool FolderStamp::SettledBefore(const timespec& scanStart) const {
    return wynplat::SettledBefore(modified, scanStart) &&
           wynplat::SettledBefore(changed, scanStart);
}

std::string JoinLinux(const std::string& dir, const std::string& name) {
    if (dir.empty()) return "/" + name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string DecodeSystemPath(const char* path) {
    std::string raw = path ? path : "";
    // Shift-JIS names almost never form valid UTF-8 (their lead bytes 0x81-0x9F are UTF-8
    // continuation bytes), while UTF-8 names often pass as Shift-JIS: test UTF-8 first.
    if (IsAsciiOnly(raw) || IsValidUtf8(raw)) return raw;
    return ToUtf8(raw, 932);
}

bool MakeFullPath(const std::string& p, FullPath* out) {
    out->drive = 'C';
    out->parts.clear();
    if (p.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    size_t i = 0;
    bool relative = true;
    bool fromCwd = true;
    if (p.size() >= 2 && p[1] == ':' &&
        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        out->drive = static_cast<char>(p[0] & ~0x20);
        i = 2;
        // "X:name" is relative to the drive's current folder; only C: has one besides its root.
        fromCwd = out->drive == 'C';
    } else if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
        // Network shares and devices ("\\\\.\\mailslot\\...") are not files here; a device that
        // is not there is a name that is not found, as the system says of a missing mailslot.
        bool device = p.size() >= 4 && (p[2] == '.' || p[2] == '?') && IsSep(p[3]);
        SetLastError(device ? ERROR_FILE_NOT_FOUND : ERROR_BAD_NETPATH);
        return false;
    }
    if (i < p.size() && IsSep(p[i])) relative = false;
    if (relative && fromCwd) {
        std::string cwd = CurrentDirLinux();
        if (cwd.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        SplitLinux(cwd, &out->parts);
    }
    out->parts.reserve(out->parts.size() + size_t(std::count_if(p.begin(), p.end(), IsSep)) + 1);
    while (i < p.size()) {
        size_t j = i;
        while (j < p.size() && !IsSep(p[j])) ++j;
        std::string_view part = TrimName(std::string_view(p).substr(i, j - i));
        if (part == "..") {
            if (!out->parts.empty()) out->parts.pop_back();
        } else if (!part.empty() && part != ".") {
            out->parts.emplace_back(part);
        }
        i = j + 1;
    }
    return true;
}

// The length of FullPathText(path).
static size_t FullPathTextSize(const FullPath& path) {
    size_t n = 3 + (path.parts.empty() ? 0 : path.parts.size() - 1);
    for (const std::string& part : path.parts) n += part.size();
    return n;
}

std::string FullPathText(const FullPath& path) {
    std::string s;
    s.reserve(FullPathTextSize(path));
    s += path.drive;
    s += ":\\";
    for (size_t k = 0; k < path.parts.size(); ++k) {
        if (k) s += '\\';
        s += path.parts[k];
    }
    return s;
}

std::string FullPathSystemText(const FullPath& path) {
    std::string text = FullPathText(path);
    // ASCII is the same bytes in Shift-JIS: most paths need no converter.
    return IsAsciiOnly(text) ? text : FromUtf8(text, 932);
}

char CdDriveLetter() {
    const char* named = getenv("WYN_CDROM_DRIVE");
    if (named && ((named[0] >= 'A' && named[0] <= 'Z') || (named[0] >= 'a' && named[0] <= 'z')))
        return static_cast<char>(named[0] & ~0x20);
    for (char d = 'D'; d <= 'Z'; ++d) {
        char name[] = "WYN_DRIVE_X";
        name[10] = d;
        const char* dir = getenv(name);
        if (!dir || !*dir) return d;
    }
    return 0;
}

bool DriveRoot(char drive, std::string* root) {
    drive = static_cast<char>(drive & ~0x20);
    if (drive == 'C') {
        *root = "/";
        return true;
    }
    if (drive < 'A' || drive > 'Z') return false;
    char name[] = "WYN_DRIVE_X";
    name[10] = drive;
    const char* dir = getenv(name);
    if ((!dir || !*dir) && drive == CdDriveLetter()) dir = getenv("WYN_CDROM");
    if (!dir || !*dir) return false;
    std::string r = dir;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    *root = r;
    return true;
}

bool FullPathToLinux(const FullPath& path, std::string* linuxPath, bool* absent, FoundStat* found) {
    if (absent) *absent = false;
    if (found) *found = FoundStat{};
    std::string root;
    if (!DriveRoot(path.drive, &root)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const size_t n = path.parts.size();
    // The path as written, and where each of its prefixes ends (ends[k]: k parts).
    std::string written;
    written.reserve(root.size() + FullPathTextSize(path));
    written = root;
    std::vector<size_t> ends(n + 1);
    ends[0] = written.size();
    for (size_t k = 0; k < n; ++k) {
        if (written.empty() || written.back() != '/') written += '/';
        written += path.parts[k];
        ends[k + 1] = written.size();
    }
    auto prefix = [&](size_t k) { return written.substr(0, ends[k]); };
    // Only the paths of drive C: are kept: another drive's folder may be reached through
    // folders that are not watched.
    const bool keepable = root == "/" && n > 0;
    LookupCache& cache = TheLookupCache();
    if (keepable) {
        KeptLookup kept;
        if (cache.Find(written, &kept)) {
            *linuxPath = kept.linuxPath;
            if (absent) *absent = kept.missing;
            if (found) found->missingError = kept.missingError;
            return true;
        }
    }
    const uint64_t mark = keepable ? cache.Mark() : 0;
    // lstat of a prefix, cut in place.
    auto lstatPrefix = [&](size_t k, struct stat* out) {
        if (ends[k] == written.size()) return lstat(written.c_str(), out);
        char kept = written[ends[k]];
        written[ends[k]] = '\0';
        int r = lstat(written.c_str(), out);
        written[ends[k]] = kept;
        return r;
    };
    struct stat st;
    // Most paths are written as they stand on disk, or name what is missing in a folder that
    // is (a file, or a folder and a file in it): the whole path and the two above it are
    // looked at first, longest first, which spares a look at every part above the first that
    // stands as written (each of those stands as written too).
    constexpr size_t kLooks = 3;
    size_t from = 0;         // parts [0, from) stand as written
    bool fromKnown = false;  // `st` holds what lstat said of prefix(from)
    for (size_t k = n, looks = 0; k > 0 && looks < kLooks; --k, ++looks) {
        if (lstatPrefix(k, &st) == 0) {
            from = k;
            fromKnown = true;
            break;
        }
    }
    if (from == n) {
        *linuxPath = std::move(written);
        if (found && n > 0 && !S_ISLNK(st.st_mode)) *found = FoundStat{true, st};
        return true;
    }
    // The first part that was looked at as written and is not there (none: the walk starts
    // from the root without knowing).
    const size_t lookedAt = fromKnown || n <= kLooks ? from : n;
    std::string cur = prefix(from);
    bool missing = false;
    bool curKnown = fromKnown;
    Miss miss = Miss::kUnknown;
    size_t missingAt = n;
    std::vector<WalkLook> looks;  // every folder the answer rests on, and the name looked for
    if (keepable)
        for (size_t k = 0; k < from; ++k) looks.push_back({k ? prefix(k) : root, path.parts[k]});
    for (size_t k = from; k < n; ++k) {
        const std::string& part = path.parts[k];
        std::string exact = JoinLinux(cur, part);
        if (missing) {
            cur = exact;
            continue;
        }
        if (keepable) looks.push_back({cur.empty() ? root : cur, part});
        struct stat partSt;
        if (k != lookedAt && lstat(exact.c_str(), &partSt) == 0) {
            cur = exact;
            st = partSt;
            curKnown = true;
            continue;
        }
        std::string found;
        if (FindNoCase(cur, part, &found, curKnown ? &st : nullptr, &miss)) {
            curKnown = false;
            cur = JoinLinux(cur, found);
        } else {
            cur = exact;
            missing = true;  // the rest cannot exist either: keep it as written
            missingAt = k;
        }
    }
    *linuxPath = cur;
    if (absent) *absent = missing;
    // What opening the missing path says, as ErrorFromErrno would make it of the failure: a
    // name missing in its folder, or a folder on the way missing. A name too long for Linux
    // fails otherwise.
    DWORD missingError = 0;
    if (missing && miss != Miss::kUnknown && cur.size() < PATH_MAX) {
        bool fits = true;
        for (const std::string& part : path.parts) fits = fits && part.size() <= NAME_MAX;
        if (fits)
            missingError = miss == Miss::kNotThere && missingAt == n - 1 ? ERROR_FILE_NOT_FOUND
                                                                         : ERROR_PATH_NOT_FOUND;
    }
    if (found) found->missingError = missingError;
    // The last part found as written was looked at last: `st` is what lstat said of it.
    if (found && !missing && curKnown && n > from && !S_ISLNK(st.st_mode)) {
        found->known = true;
        found->st = st;
    }
    if (keepable && (!missing || miss == Miss::kNotThere))
        cache.Keep(written, KeptLookup{cur, missing, missingError}, looks, mark);
    return true;
}

bool ResolveSystemPath(const char* path, std::string* linuxPath, bool allowWildcards, bool* absent,
                       FullPath* fullOut, FoundStat* found) {
    if (found) *found = FoundStat{};
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (strlen(path) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::string text = DecodeSystemPath(path);
    size_t start = (text.size() >= 2 && text[1] == ':') ? 2 : 0;
    for (size_t i = start, j; i <= text.size(); i = j + 1) {
        j = i;
        while (j < text.size() && !IsSep(text[j])) ++j;
        if (HasInvalidChars(std::string_view(text).substr(i, j - i), allowWildcards)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
    }
    FullPath full;
    if (!MakeFullPath(text, &full)) return false;
    for (const std::string& part : full.parts) {
        if (part.size() > NAME_MAX) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
    }
    // ASCII is the same bytes in Shift-JIS: only another path is converted to be measured.
    bool ascii = true;
    for (const std::string& part : full.parts) ascii = ascii && IsAsciiOnly(part);
    if ((ascii ? FullPathTextSize(full) : FullPathSystemText(full).size()) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (fullOut) *fullOut = full;
    return FullPathToLinux(full, linuxPath, absent, found);
}

FullPath LinuxToFullPath(const std::string& linuxPath) {
    FullPath full;
    if (linuxPath.empty() || linuxPath[0] != '/') SplitLinux(CurrentDirLinux(), &full.parts);
    SplitLinux(linuxPath, &full.parts);
    return full;
}

std::string LinuxToSystemPath(const std::string& linuxPath) {
    return FullPathSystemText(LinuxToFullPath(linuxPath));
}

DWORD ErrorFromErrno(int err, const std::string& linuxPath) {
    switch (err) {
        case ENOENT: {
            std::string dir = linuxPath;
            size_t slash = dir.find_last_of('/');
            dir = slash == std::string::npos ? std::string(".")
                  : slash == 0               ? std::string("/")
                                             : dir.substr(0, slash);
            struct stat st;
            return (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? ERROR_FILE_NOT_FOUND
                                                                        : ERROR_PATH_NOT_FOUND;
        }
        case ENOTDIR:
        case ELOOP:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
        case EBUSY:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        default:
            return ERROR_GEN_FAILURE;
    }
}

namespace {
// Makes `dir` and the folders above it that are missing, one level at a time like mkdir -p.
// Returns whether the folder is there.
bool MakeFolders(const std::string& dir, mode_t mode) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), mode);
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

const std::string& ProgramDirLinux() {
    static std::string dir;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* env = getenv("WYN_PROGRAM_DIR");
        if (env && *env) {
            dir = env;
            if (dir[0] != '/') dir = JoinLinux(CurrentDirLinux(), dir);
        } else {
            char exe[PATH_MAX];
            ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
            dir = n > 0 ? std::string(exe, n) : CurrentDirLinux() + "/x";
            dir = dir.substr(0, dir.find_last_of('/'));
        }
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        if (dir.empty()) dir = "/";
    });
    return dir;
}

std::string WindowsDirLinux() {
    std::string dir;
    const char* env = getenv("WYN_WINDOWS_DIR");
    if (env && *env) {
        dir = env;
    } else {
        const char* xdg = getenv("XDG_DATA_HOME");
        if (xdg && xdg[0] == '/') {
            dir = xdg;
        } else {
            const char* home = getenv("HOME");
            if (!home || home[0] != '/') {
                passwd* pw = getpwuid(getuid());
                home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
            }
            dir = JoinLinux(home, ".local/share");
        }
        dir = JoinLinux(dir, "wyntower/windows");
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Asked on every search for a bare name: one look when the folder is there already.
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) MakeFolders(dir, 0755);
    return dir;
}

// The runtime folder's name, chosen by name alone (nothing is looked at or made).
static std::string RuntimeDirChosen() {
    std::string dir;
    if (const char* env = getenv("WYN_RUNTIME_DIR"); env && *env) {
        dir = env;
    } else if (const char* xdg = getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        dir = std::string(xdg) + "/wyn";
    } else {
        static const uid_t uid = getuid();  // the set never changes its user
        dir = "/tmp/wyn-" + std::to_string(uid);
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

namespace {

std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The entry `name` of the folder `dirfd` as a handle (O_PATH; a link there is not followed: the
// handle is the link's), the folder made first when nothing is there, with mode 0700 whatever
// the process's umask took from it. -1 with errno when it cannot be opened or made.
int OpenOrMakeFolderAt(int dirfd, const std::string& name) {
    int fd = openat(dirfd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    const bool made = mkdirat(dirfd, name.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) return -1;
    fd = openat(dirfd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    // Through the handle, so that only the folder made here is changed.
    if (made && fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 07777) != 0700)
        chmod(ProcFdPath(fd).c_str(), 0700);
    return fd;
}

// Opens the runtime folder `check->dir` one part of its path at a time, each part without
// following a link, making what is missing (mode 0700). A link on the way is followed only when
// it is the user's own (or the system's): another user could turn theirs to another folder at
// any time. A handle of the folder (O_PATH), or -1 with the refusal in `check`: the first met
// on the way down.
int WalkToRuntimeDir(RuntimeDirCheck* check) {
    const std::string& dir = check->dir;
    const uid_t me = geteuid();
    auto fail = [&](int err) {
        check->fault = RuntimeDirCheck::kSystem;
        check->err = err;
        return -1;
    };
    int fd = open(!dir.empty() && dir[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    // The parts still to walk, the next one last.
    std::vector<std::string> parts;
    auto push = [&parts](const std::string& path) {
        std::vector<std::string> in;
        for (size_t i = 0; i <= path.size();) {
            size_t j = path.find('/', i);
            if (j == std::string::npos) j = path.size();
            if (j > i) in.push_back(path.substr(i, j - i));
            i = j + 1;
        }
        parts.insert(parts.end(), in.rbegin(), in.rend());
    };
    push(dir);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = parts.back();
        parts.pop_back();
        if (part == ".") continue;
        const int next = OpenOrMakeFolderAt(fd, part);
        struct stat st;
        if (next < 0 || fstat(next, &st) != 0) {
            const int err = errno;
            if (next >= 0) close(next);
            close(fd);
            return fail(err);
        }
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != me && st.st_uid != 0) {
                close(next);
                close(fd);
                check->fault = RuntimeDirCheck::kNotOwn;
                check->owner = st.st_uid;
                check->mode = st.st_mode & 07777;
                return -1;
            }
            char to[PATH_MAX];
            const ssize_t n = readlinkat(next, "", to, sizeof to);  // the very link looked at
            const int err = n < 0 ? errno : size_t(n) >= sizeof to ? ENAMETOOLONG : 0;
            close(next);
            if (err || ++links > 40) {
                close(fd);
                return fail(err ? err : ELOOP);
            }
            const std::string target(to, size_t(n));
            if (!target.empty() && target[0] == '/') {
                close(fd);
                fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (fd < 0) return fail(errno);
            }
            push(target);
            continue;
        }
        close(fd);
        if (!S_ISDIR(st.st_mode)) {
            close(next);
            return fail(ENOTDIR);
        }
        fd = next;
    }
    return fd;
}

// Whether the open runtime folder `fd` is the user's own, closed to everyone else and usable;
// else why not, in `check`.
bool RuntimeDirOwn(int fd, RuntimeDirCheck* check) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        check->fault = RuntimeDirCheck::kSystem;
        check->err = errno;
        return false;
    }
    check->owner = st.st_uid;
    check->mode = st.st_mode & 07777;
    if (st.st_uid != geteuid()) {
        check->fault = RuntimeDirCheck::kNotOwn;
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        check->fault = RuntimeDirCheck::kOpen;
        return false;
    }
    if (faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        check->fault = RuntimeDirCheck::kSystem;
        check->err = errno;
        return false;
    }
    return true;
}

// The runtime folder as this process opened it: one handle for the folder of a name, kept while
// the folder stays (a folder removed is looked for again), and the handles of its subfolders.
struct KeptRuntimeDir {
    std::mutex m;
    std::string dir;
    int fd = -1;
    std::unordered_map<std::string, int> subdirs;
};

KeptRuntimeDir& TheRuntimeDir() {
    static auto* kept = new KeptRuntimeDir;
    return *kept;
}

bool Removed(int fd) {
    struct stat st;
    return fstat(fd, &st) != 0 || st.st_nlink == 0;
}

// RuntimeDirStatus with the kept folder's lock held.
bool RuntimeDirStatusLocked(KeptRuntimeDir& kept, RuntimeDirCheck* check) {
    *check = RuntimeDirCheck{};
    check->dir = RuntimeDirChosen();
    // Asked on every look for another program's window: one look at the handle when it is kept.
    if (kept.fd < 0 || kept.dir != check->dir || Removed(kept.fd)) {
        const int fd = WalkToRuntimeDir(check);
        if (fd < 0) return false;
        // The handles kept before stay open: another thread may be working through them.
        kept.dir = check->dir;
        kept.fd = fd;
        kept.subdirs.clear();
    }
    return RuntimeDirOwn(kept.fd, check);
}

}  // namespace

bool RuntimeDirStatus(RuntimeDirCheck* check) {
    KeptRuntimeDir& kept = TheRuntimeDir();
    std::lock_guard<std::mutex> g(kept.m);
    return RuntimeDirStatusLocked(kept, check);
}

int RuntimeDirFd() {
    KeptRuntimeDir& kept = TheRuntimeDir();
    std::lock_guard<std::mutex> g(kept.m);
    RuntimeDirCheck check;
    return RuntimeDirStatusLocked(kept, &check) ? kept.fd : -1;
}

int RuntimeSubdirFd(const std::string& name, bool make) {
    KeptRuntimeDir& kept = TheRuntimeDir();
    std::lock_guard<std::mutex> g(kept.m);
    RuntimeDirCheck check;
    if (!RuntimeDirStatusLocked(kept, &check)) return -1;
    if (auto it = kept.subdirs.find(name); it != kept.subdirs.end() && !Removed(it->second))
        return it->second;
    const int fd = make ? OpenOrMakeFolderAt(kept.fd, name)
                        : openat(kept.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    // A folder left without its owner's rights (made under a umask that took them) would keep
    // every program from publishing its windows there.
    if ((st.st_mode & 0700) != 0700) chmod(ProcFdPath(fd).c_str(), 0700);
    kept.subdirs[name] = fd;
    return fd;
}

std::string PathThroughFd(int dirfd, const std::string& name) {
    return ProcFdPath(dirfd) + "/" + name;
}

DWORD CopyPathResult(const std::string& text, char* buf, DWORD cap) {
    if (!buf || text.size() + 1 > cap) return static_cast<DWORD>(text.size() + 1);
    memcpy(buf, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

}  // namespace wynplat

const char* WynPlat_ProgramDir(void) { return wynplat::ProgramDirLinux().c_str(); }

int WynPlat_ResolvePath(const char* path, char* out, size_t cap) {
    std::string linuxPath;
    if (!wynplat::ResolveSystemPath(path, &linuxPath)) return 0;
    if (!out || linuxPath.size() + 1 > cap) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    memcpy(out, linuxPath.c_str(), linuxPath.size() + 1);
    return 1;
}

int WynPlat_ToSystemPath(const char* linuxPath, char* out, size_t cap) {
    if (!linuxPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text = wynplat::LinuxToSystemPath(linuxPath);
    if (!out || text.size() + 1 > cap) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

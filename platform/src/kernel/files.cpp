// Files through handles: CreateFileA and its family, the older OpenFile/_l* family on the same
// handles, and the operations on names (delete, move, copy, folders, attributes).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kernel/handles.h"
#include "kernel/paths.h"
#include "kernel/shared_objects.h"

namespace wynplat {
namespace {

// Owns one open descriptor and closes it in the destructor, so the descriptor lives as long as the
// last shared reference, normally the one held by the handle table. canRead and canWrite are set
// once at open from the requested access and are what ReadFileObject, WriteFileObject and
// SetEndOfFile check.
struct FileObject {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    ~FileObject() {
        if (fd >= 0) close(fd);
    }
};

// Yields null, with ERROR_INVALID_HANDLE set, for any handle that is not registered as a file,
// including find handles and closed handles.
std::shared_ptr<FileObject> LookupFile(HANDLE h) {
    auto file = LookupHandleAs<FileObject>(h, HandleKind::File);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// Uses stat, not lstat, so a link counts as present only if its target exists; the caller may pass
// a buffer to keep what was found.
bool Exists(const std::string& path, struct stat* st = nullptr) {
    struct stat local;
    return stat(path.c_str(), st ? st : &local) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Always returns false so a caller can end with "return FailErrno(path)"; errno must still hold
// the failing call's error when this runs.
bool FailErrno(const std::string& path) {
    SetLastError(ErrorFromErrno(errno, path));
    return false;
}

// Copies in 64 KiB chunks, refusing with ERROR_ACCESS_DENIED when either end is a folder. With
// failIfExists, O_EXCL makes an existing destination fail; otherwise the destination is truncated
// and overwritten. A new destination gets the source's permission bits.
bool CopyBytes(const std::string& from, const std::string& to, bool failIfExists) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return FailErrno(from);
    struct stat st;
    fstat(in, &st);
    if (S_ISDIR(st.st_mode)) {
        close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (IsDirectory(to)) {
        close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    // The mode only matters when the file is created, and the process umask still applies to it.
    int out = open(to.c_str(), flags, st.st_mode & 0777);
    if (out < 0) {
        int err = errno;
        close(in);
        SetLastError(ErrorFromErrno(err, to));
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        // An interrupted read is retried rather than treated as the end of the file.
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 is the end of the file and the copy succeeded; a negative read is a failure.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A short write is resumed from where it stopped until all n bytes of the chunk are out.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            // A write that returns 0 counts as failure so the inner loop cannot spin forever.
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    // errno is saved before the closes, which may change it, so the reported error is the one from
    // the failing read or write.
    int err = errno;
    close(in);
    close(out);
    if (!ok) {
        SetLastError(ErrorFromErrno(err, to));
        return false;
    }
    return true;
}

// Reads until toRead bytes have arrived or the file ends, adding to *done, which ReadFile starts
// at 0. For example, with 10 bytes left and toRead 16, it returns TRUE with *done 10. A null
// buffer is allowed only for a zero count.
BOOL ReadFileObject(const std::shared_ptr<void>& object, void* buf, DWORD toRead, DWORD* done) {
    auto* file = static_cast<FileObject*>(object.get());
    if (!file->canRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buf && toRead) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    while (*done < toRead) {
        ssize_t n = read(file->fd, static_cast<char*>(buf) + *done, toRead - *done);
        if (n < 0 && errno == EINTR) continue;
        // Bytes read before the failure stay counted in *done, and ReadFile still reports them.
        if (n < 0) {
            SetLastError(ErrorFromErrno(errno, ""));
            return FALSE;
        }
        if (n == 0) break;  // end of file: success with fewer bytes
        *done += static_cast<DWORD>(n);
    }
    return TRUE;
}

// Writes until all toWrite bytes are out, adding to *done. A short write is resumed, and a null
// buffer is allowed only for a zero count.
BOOL WriteFileObject(const std::shared_ptr<void>& object, const void* buf, DWORD toWrite,
                     DWORD* done) {
    auto* file = static_cast<FileObject*>(object.get());
    if (!file->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buf && toWrite) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    while (*done < toWrite) {
        ssize_t n = write(file->fd, static_cast<const char*>(buf) + *done, toWrite - *done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that accepts no bytes is reported as a full disk, since errno carries
            // nothing for it.
            SetLastError(n < 0 ? ErrorFromErrno(errno, "") : ERROR_DISK_FULL);
            return FALSE;
        }
        *done += static_cast<DWORD>(n);
    }
    return TRUE;
}

}  // namespace

// Opens `linuxPath` as CreateFileA does; shared with the OpenFile family. `absent`: the
// resolver has just found the path missing (nothing there to look at before the open);
// `found`: what it has just learnt of the path there (nothing to look at again).
HANDLE OpenFileHandle(const std::string& linuxPath, DWORD access, DWORD disposition,
                      DWORD attributes, bool absent = false, const FoundStat* found = nullptr) {
    int flags = O_CLOEXEC;
    // No generic bits at all still means read access. So access 0 opens O_RDONLY, GENERIC_WRITE
    // alone opens O_WRONLY, and both open O_RDWR.
    bool wantRead = (access & GENERIC_READ) != 0 || (access & GENERIC_WRITE) == 0;
    bool wantWrite = (access & GENERIC_WRITE) != 0;
    flags |= wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    // CREATE_NEW fails if the file exists (O_EXCL), CREATE_ALWAYS empties an existing file,
    // OPEN_ALWAYS creates the file without emptying it, and OPEN_EXISTING adds nothing, so a
    // missing file fails in open.
    switch (disposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            // Truncation is refused without write access before anything touches the disk.
            if (!wantWrite) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            flags |= O_TRUNC;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    // A file the resolver has just found missing, to be opened as it is: the open would fail
    // the way the resolver says.
    if (absent && found && found->missingError &&
        (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
        SetLastError(found->missingError);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    bool existed = false;
    // What the resolver already learnt is reused; otherwise the path is stat'ed now, unless the
    // resolver said it is absent.
    if (found && found->known) {
        st = found->st;
        existed = true;
    } else {
        existed = !absent && Exists(linuxPath, &st);
    }
    if (existed && S_ISDIR(st.st_mode)) {
        // A folder is not a file: the system refuses it the same way.
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Only used when open creates the file. A read-only request creates the file with 0444, yet
    // the descriptor still gets the access asked for, because permissions apply to later opens.
    mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd;
    // Retried only on EINTR; any other error goes through FailErrno with this path.
    do {
        fd = open(linuxPath.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        FailErrno(linuxPath);
        return INVALID_HANDLE_VALUE;
    }
    // From here the FileObject owns fd, so the descriptor is closed when the handle's last
    // reference goes.
    auto file = std::make_shared<FileObject>();
    file->fd = fd;
    file->canRead = wantRead;
    file->canWrite = wantWrite;
    // Only read and write are given, so ReadFile and WriteFile work on this handle through them.
    HandleOps ops;
    ops.read = ReadFileObject;
    ops.write = WriteFileObject;
    HANDLE h = RegisterHandle(HandleKind::File, file, ops);
    // Creating over an existing file succeeds but says so.
    bool says = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    // The last error is always set on success: ERROR_SUCCESS, or ERROR_ALREADY_EXISTS after
    // CREATE_ALWAYS or OPEN_ALWAYS found the file there. "existed" is what was seen before the
    // open.
    SetLastError(says ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

}  // namespace wynplat

using namespace wynplat;

// Names the shared-objects registry claims are opened by it, with only the access passed on, and
// never reach path resolution or the disposition. The flags argument goes on as attributes, and
// only its read-only bit is read.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                          DWORD disposition, DWORD flags, HANDLE templ) {
    (void)share;  // Linux has no mandatory sharing locks; the system's files are not contended
    (void)sa;
    (void)templ;
    const SharedObjects* shared = SharedObjectsRegistry();
    if (shared && shared->isFileName(name)) return shared->openFile(name, access);
    std::string path;
    bool absent = false;
    FoundStat found;
    // absent and found pass the resolver's look at the path on, so OpenFileHandle need not stat it
    // again.
    if (!ResolveSystemPath(name, &path, false, &absent, nullptr, &found))
        return INVALID_HANDLE_VALUE;
    return OpenFileHandle(path, access, disposition, flags, absent, &found);
}

// Dispatches through the handle's own read operation, so any kind of handle registered with one
// can be read. A handle without one fails with ERROR_INVALID_HANDLE. ov is ignored, so every read
// completes before returning.
BOOL WINAPI ReadFile(HANDLE h, LPVOID buf, DWORD toRead, LPDWORD readOut, LPOVERLAPPED ov) {
    (void)ov;
    DWORD done = 0;
    HandleEntry entry;
    BOOL ok = FALSE;
    if (!LookupAnyHandle(h, &entry) || !entry.ops.read)
        SetLastError(ERROR_INVALID_HANDLE);
    else
        ok = entry.ops.read(entry.object, buf, toRead, &done);
    // The count is written even on failure, holding the bytes read before the error.
    if (readOut) *readOut = done;
    return ok;
}

// Same dispatch as ReadFile, through the handle's write operation; *written gets the bytes written
// even on failure.
BOOL WINAPI WriteFile(HANDLE h, LPCVOID buf, DWORD toWrite, LPDWORD written, LPOVERLAPPED ov) {
    (void)ov;
    DWORD done = 0;
    HandleEntry entry;
    BOOL ok = FALSE;
    if (!LookupAnyHandle(h, &entry) || !entry.ops.write)
        SetLastError(ERROR_INVALID_HANDLE);
    else
        ok = entry.ops.write(entry.object, buf, toWrite, &done);
    if (written) *written = done;
    return ok;
}

DWORD WINAPI SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
    auto file = LookupFile(h);
    if (!file) return INVALID_SET_FILE_POINTER;
    // With a high part, the low part is taken as unsigned: high 1 and low 0 give 4294967296, and
    // high -1 with low 0xFFFFFFFE gives -2. Without one, distance is sign-extended, so -1 stays
    // -1.
    int64_t offset = distanceHigh
                         ? static_cast<int64_t>(
                               (static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                               static_cast<uint32_t>(distance))
                         : static_cast<int64_t>(distance);
    int64_t base;
    if (method == FILE_BEGIN) {
        base = 0;
    } else if (method == FILE_CURRENT) {
        // lseek yields -1 on failure, which the check below reports as a bad handle.
        base = lseek(file->fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st;
        base = fstat(file->fd, &st) == 0 ? st.st_size : -1;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // For example, FILE_END on a 100-byte file with distance -10 gives target 90.
    int64_t target = base + offset;
    // A position before the start is refused, and the file position stays unchanged.
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Asked only where it stands (the usual "tell"), the file is already there.
    bool stays = method == FILE_CURRENT && offset == 0;
    // lseek accepts positions past the end, so seeking beyond the file succeeds without growing
    // it.
    if (!stays && lseek(file->fd, target, SEEK_SET) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(target >> 32);
    // A position whose low part is 0xFFFFFFFF is told from failure by the error code.
    SetLastError(ERROR_SUCCESS);
    // Only the low 32 bits come back here; with target 0x100000010 the result is 0x10, and the
    // high part goes out only through distanceHigh.
    return static_cast<DWORD>(target);
}

// For example, a 5 GiB file (0x140000000) gives *sizeHigh 1 and returns 0x40000000. ERROR_SUCCESS
// is set so that a low part equal to INVALID_FILE_SIZE can be told from failure.
DWORD WINAPI GetFileSize(HANDLE h, LPDWORD sizeHigh) {
    auto file = LookupFile(h);
    if (!file) return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(st.st_size);
}

// Cuts the file at the current position, or extends it with zeros when the position lies past the
// end, because ftruncate does both.
BOOL WINAPI SetEndOfFile(HANDLE h) {
    auto file = LookupFile(h);
    if (!file) return FALSE;
    if (!file->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t pos = lseek(file->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(file->fd, pos) != 0) {
        SetLastError(ErrorFromErrno(errno, ""));
        return FALSE;
    }
    return TRUE;
}

// Flushes the file's data with fdatasync. The answer depends only on whether the handle is a file
// handle.
BOOL WINAPI FlushFileBuffers(HANDLE h) {
    auto file = LookupFile(h);
    if (!file) return FALSE;
    fdatasync(file->fd);
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
    std::string path;
    if (!ResolveSystemPath(name, &path)) return FALSE;
    // A folder is refused with ERROR_ACCESS_DENIED before unlink, matching how folders are refused
    // when opened.
    if (IsDirectory(path)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) return FailErrno(path);
    return TRUE;
}

// lstat looks at the source itself, so a link is moved, not its target. An existing destination is
// refused, never replaced. Across file systems (EXDEV), a file is copied and the source unlinked;
// a folder is not.
BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) {
    std::string src, dst;
    if (!ResolveSystemPath(from, &src) || !ResolveSystemPath(to, &dst)) return FALSE;
    struct stat st;
    if (lstat(src.c_str(), &st) != 0) return FailErrno(src);
    // A name that differs only in case is the same file to the system: a rename, not a clash.
    if (lstat(dst.c_str(), &st) == 0 && src != dst) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (rename(src.c_str(), dst.c_str()) == 0) return TRUE;
    if (errno == EXDEV && !IsDirectory(src)) {
        // failIfExists is true so a destination that appeared since the check is not overwritten.
        if (!CopyBytes(src, dst, true)) return FALSE;
        unlink(src.c_str());
        return TRUE;
    }
    // ENOENT is blamed on the destination, for example a missing folder there; other errors are
    // blamed on the source.
    return FailErrno(errno == ENOENT ? dst : src);
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    std::string src, dst;
    if (!ResolveSystemPath(from, &src) || !ResolveSystemPath(to, &dst)) return FALSE;
    // Copying a file onto itself would empty it, because the destination is opened with O_TRUNC
    // before the first read.
    if (src == dst) {
        SetLastError(failIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return CopyBytes(src, dst, failIfExists) ? TRUE : FALSE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES sa) {
    (void)sa;
    std::string path;
    if (!ResolveSystemPath(name, &path)) return FALSE;
    // 0777 is reduced by the umask. EEXIST becomes ERROR_ALREADY_EXISTS whether a file or a folder
    // stands there.
    if (mkdir(path.c_str(), 0777) != 0) {
        if (errno == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        return FailErrno(path);
    }
    return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR name) {
    std::string path;
    if (!ResolveSystemPath(name, &path)) return FALSE;
    if (rmdir(path.c_str()) != 0) {
        // A file named as a folder gives ERROR_DIRECTORY.
        if (errno == ENOTDIR) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        // Linux's rmdir may report a non-empty folder as either EEXIST or ENOTEMPTY; both reach
        // FailErrno as ENOTEMPTY, so they give one error.
        if (errno == EEXIST) errno = ENOTEMPTY;
        return FailErrno(path);
    }
    return TRUE;
}

// Only three attributes come out: a folder gets FILE_ATTRIBUTE_DIRECTORY alone; anything else gets
// archive, plus read-only when access(W_OK) says this process cannot write it.
DWORD WINAPI GetFileAttributesA(LPCSTR name) {
    std::string path;
    if (!ResolveSystemPath(name, &path)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        FailErrno(path);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (access(path.c_str(), W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD cap, LPSTR buf, LPSTR* filePart) {
    if (filePart) *filePart = nullptr;
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text = DecodeSystemPath(name);
    FullPath full;
    if (!MakeFullPath(text, &full)) return 0;
    std::string result = FullPathSystemText(full);
    // A trailing separator the caller wrote is kept in the result, except when the full path has
    // no parts.
    bool endsInSep = !text.empty() && (text.back() == '\\' || text.back() == '/');
    if (endsInSep && !full.parts.empty()) result += '\\';
    DWORD n = CopyPathResult(result, buf, cap);
    // filePart is set only when the whole result fit in buf, there is a last part and the name
    // does not end in a separator. It then points just after the last backslash, for example at
    // "file.txt". For "a\b\" it stays null.
    if (n == result.size() && filePart && !full.parts.empty() && !endsInSep) {
        *filePart = buf + result.find_last_of('\\') + 1;
    }
    return n;
}

// ---- the OpenFile family: the same handles, numbered as 16-bit-style file handles ----

namespace {

// For example, "a.ini" is bare, while "C:a.ini" and "sub\a.ini" are not.
bool IsBareName(const std::string& name) { return name.find_first_of("\\/:") == std::string::npos; }

// The structure keeps the last error truncated to a WORD; the caller sees only HFILE_ERROR.
HFILE FailOpen(LPOFSTRUCT of) {
    of->nErrCode = static_cast<WORD>(GetLastError());
    return HFILE_ERROR;
}

DWORD AccessOf(UINT style) {
    // Only the two low style bits count: OF_WRITE gives write, OF_READWRITE gives both, and
    // OF_READ or the value 3 give read.
    switch (style & 3) {
        case OF_WRITE:
            return GENERIC_WRITE;
        case OF_READWRITE:
            return GENERIC_READ | GENERIC_WRITE;
        default:
            return GENERIC_READ;
    }
}

}  // namespace

// Fills the structure and resolves the name, searching the usual folders for a bare name that is
// not found. The full name is then copied into the structure, and one action follows: OF_PARSE
// returns 0, OF_DELETE unlinks and returns 1, and any other style opens the file and returns its
// number, closing it again for OF_EXIST.
HFILE WINAPI OpenFile(LPCSTR name, LPOFSTRUCT of, UINT style) {
    if (!of) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    std::string given = (style & OF_REOPEN)
                            ? std::string(of->szPathName, strnlen(of->szPathName, OFS_MAXPATHNAME))
                            : std::string(name ? name : "");
    of->cBytes = sizeof(OFSTRUCT);
    of->fFixedDisk = 1;
    of->nErrCode = 0;
    ResolverBatch oneLook;
    std::string linuxPath;
    bool absent = false;  // the resolver found nothing there
    FullPath givenFull;   // the name's full form: what the structure shows unless found elsewhere
    FoundStat found;      // what the resolver saw of the path, when it was there
    if (!ResolveSystemPath(given.c_str(), &linuxPath, false, &absent, &givenFull, &found))
        return FailOpen(of);
    std::string shown = FullPathSystemText(givenFull);
    // A bare name that is not in the current folder is looked for where the system looks:
    // the program folder, then the Windows folder and its system folder.
    if (!(style & (OF_CREATE | OF_PARSE)) && IsBareName(given) &&
        (absent || (!found.known && !Exists(linuxPath)))) {
        std::string wanted = DecodeSystemPath(given.c_str());
        const std::string windows = WindowsDirLinux();
        // Tried in this order, and the first folder where the name resolves to an existing file
        // wins. On a miss, the current-folder path stays and the open below fails.
        for (const std::string& dir : {ProgramDirLinux(), windows, JoinLinux(windows, "system")}) {
            FullPath full = LinuxToFullPath(dir);
            std::string candidate;
            bool missing = false;
            full.parts.push_back(wanted);
            FoundStat there;
            if (FullPathToLinux(full, &candidate, &missing, &there) && !missing &&
                (there.known || Exists(candidate))) {
                linuxPath = candidate;
                found = there;
                // The structure then shows the folder where the file was found, not the current
                // folder.
                shown = FullPathSystemText(full);
                absent = false;
                break;
            }
        }
    }
    // At most OFS_MAXPATHNAME - 1 bytes are copied, so the terminator always fits; a longer name
    // is cut short.
    size_t n = shown.size() < OFS_MAXPATHNAME - 1 ? shown.size() : OFS_MAXPATHNAME - 1;
    memcpy(of->szPathName, shown.data(), n);
    of->szPathName[n] = 0;
    if (style & OF_PARSE) return 0;
    // Deletion is checked before any open, so OF_DELETE with OF_CREATE deletes and creates
    // nothing.
    if (style & OF_DELETE) {
        if (IsDirectory(linuxPath)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FailOpen(of);
        }
        if (unlink(linuxPath.c_str()) != 0) {
            FailErrno(linuxPath);
            return FailOpen(of);
        }
        return 1;
    }
    DWORD disposition = (style & OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
    // Creating always adds write access, since CREATE_ALWAYS empties the file.
    DWORD access = (style & OF_CREATE) ? (AccessOf(style) | GENERIC_WRITE) : AccessOf(style);
    // OF_EXIST only asks for read access, whatever the other style bits say.
    if (style & OF_EXIST) access = GENERIC_READ;
    HANDLE h = OpenFileHandle(linuxPath, access, disposition, 0, absent, &found);
    if (h == INVALID_HANDLE_VALUE) return FailOpen(of);
    HFILE f = HfileFromHandle(h);
    // The number is taken before the close, so the caller gets the number the handle had.
    if (style & OF_EXIST) CloseKernelHandle(h);  // the system opens, closes and answers the number
    // Cleared even when the open reported ERROR_ALREADY_EXISTS.
    SetLastError(ERROR_SUCCESS);
    return f;
}

// No search and no structure: the name is resolved and opened only if it exists, with access from
// mode's two low bits.
HFILE WINAPI _lopen(LPCSTR name, int mode) {
    std::string path;
    if (!ResolveSystemPath(name, &path)) return HFILE_ERROR;
    HANDLE h = OpenFileHandle(path, AccessOf(static_cast<UINT>(mode)), OPEN_EXISTING, 0);
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : HfileFromHandle(h);
}

// Always read and write and always emptied if it exists; bit 1 of the attributes makes a newly
// created file read-only.
HFILE WINAPI _lcreat(LPCSTR name, int attributes) {
    std::string path;
    if (!ResolveSystemPath(name, &path)) return HFILE_ERROR;
    HANDLE h = OpenFileHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS,
                              (attributes & 1) ? FILE_ATTRIBUTE_READONLY : 0);
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : HfileFromHandle(h);
}

UINT WINAPI _lread(HFILE f, LPVOID buf, UINT bytes) {
    DWORD done = 0;
    if (!ReadFile(HandleFromHfile(f), buf, bytes, &done, nullptr))
        return static_cast<UINT>(HFILE_ERROR);
    return done;
}

LONG WINAPI _hread(HFILE f, LPVOID buf, LONG bytes) {
    // A negative count is refused instead of becoming a huge DWORD.
    if (bytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    DWORD done = 0;
    if (!ReadFile(HandleFromHfile(f), buf, static_cast<DWORD>(bytes), &done, nullptr))
        return HFILE_ERROR;
    return static_cast<LONG>(done);
}

namespace {
// Writing no bytes sets the end of the file at the current position, as the system does.
LONG WriteOrCut(HFILE f, LPCSTR buf, DWORD bytes) {
    HANDLE h = HandleFromHfile(f);
    // For example, on a 100-byte file positioned at 40, a zero-byte write leaves a 40-byte file
    // and returns 0.
    if (bytes == 0) return SetEndOfFile(h) ? 0 : HFILE_ERROR;
    DWORD done = 0;
    if (!WriteFile(h, buf, bytes, &done, nullptr)) return HFILE_ERROR;
    return static_cast<LONG>(done);
}
}  // namespace

UINT WINAPI _lwrite(HFILE f, LPCSTR buf, UINT bytes) {
    // Failure comes back as HFILE_ERROR cast to UINT, that is 0xFFFFFFFF.
    return static_cast<UINT>(WriteOrCut(f, buf, bytes));
}

LONG WINAPI _hwrite(HFILE f, LPCSTR buf, LONG bytes) {
    // A negative count is refused before the cast to DWORD.
    if (bytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    return WriteOrCut(f, buf, static_cast<DWORD>(bytes));
}

LONG WINAPI _llseek(HFILE f, LONG offset, int origin) {
    // The origin values 0, 1 and 2 are the same as FILE_BEGIN, FILE_CURRENT and FILE_END. With no
    // high part, only the low 32 bits of the position come back.
    DWORD pos = SetFilePointer(HandleFromHfile(f), offset, nullptr, static_cast<DWORD>(origin));
    // A position whose low part equals INVALID_SET_FILE_POINTER is valid when SetFilePointer left
    // ERROR_SUCCESS, so only a set error means failure.
    if (pos == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return HFILE_ERROR;
    return static_cast<LONG>(pos);
}

// Returns 0 on success, otherwise HFILE_ERROR.
HFILE WINAPI _lclose(HFILE f) { return CloseHandle(HandleFromHfile(f)) ? 0 : HFILE_ERROR; }

// FindFirstFileA/FindNextFileA: the names of a folder matching a '*'/'?' pattern without regard
// to case, sorted by name, each with its attributes, size and time.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "kernel/paths.h"
#include "kernel/text.h"

namespace wynplat {
namespace {

// Holds every matching entry, gathered and sorted once by FindFirstFileA. next is the index of the
// entry the next FindNextFileA returns, starting at 1 because FindFirstFileA hands out the first.
struct FindObject {
    std::vector<WIN32_FIND_DATAA> results;
    size_t next = 0;
};

// Decodes UTF-8 into code points and upper-cases ASCII letters only, so 'é' and 'É' stay
// different. A byte that is not a valid lead byte counts as one character on its own.
std::vector<uint32_t> CodePoints(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        size_t n = b < 0x80             ? 1
                   : (b & 0xE0) == 0xC0 ? 2
                   : (b & 0xF0) == 0xE0 ? 3
                   : (b & 0xF8) == 0xF0 ? 4
                                        : 1;
        // The lead byte keeps 0x7F >> n bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
        // For "é" (C3 A9), 0x03 << 6 | 0x29 gives 0xE9.
        uint32_t c = n == 1 ? b : (b & (0x7F >> n));
        for (size_t k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
        if (c >= 'a' && c <= 'z') c -= 32;
        out.push_back(c);
        i += n;
    }
    return out;
}

// '*' matches any run, '?' any one character; letters match without regard to case.
bool Match(const std::vector<uint32_t>& name, const std::vector<uint32_t>& pat) {
    // Walks name and pattern together, remembering the last '*'; on a mismatch after it, the star
    // takes one more character and matching resumes. "ab.txt" against "*.t?t": the star takes
    // "ab", '.' and "t?t" match the rest, and the pattern ends with the name, so it matches.
    size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

// The system's extra rules: "x.*" also matches "x" (so "*.*" matches every name) and "x."
// matches a name without an extension.
bool MatchName(const std::string& name, const std::string& pattern) {
    auto n = CodePoints(name);
    auto p = CodePoints(pattern);
    if (Match(n, p)) return true;
    bool hasDot = name.find('.') != std::string::npos;
    // Only for names without a dot, which the plain match may have missed. "readme" against "*.*"
    // retries with "*" and matches.
    if (p.size() >= 2 && p[p.size() - 2] == '.' && p.back() == '*' && !hasDot)
        return Match(n, std::vector<uint32_t>(p.begin(), p.end() - 2));
    // "readme" against "readme." retries with "readme" and matches, while "readme.txt" does not.
    if (!p.empty() && p.back() == '.' && !hasDot)
        return Match(n, std::vector<uint32_t>(p.begin(), p.end() - 1));
    return false;
}

void ToFileTime(const struct timespec& ts, FILETIME* ft) {
    // 100-ns steps since 1601-01-01.
    uint64_t t =
        (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + ts.tv_nsec / 100;
    ft->dwLowDateTime = static_cast<DWORD>(t);
    ft->dwHighDateTime = static_cast<DWORD>(t >> 32);
}

// Upper-cases ASCII letters in a code-page-932 name, skipping the byte after each lead byte so
// that a second byte in the 'a'..'z' range stays as it is.
std::string SortKey(const char* sjis) {
    std::string key = sjis;
    for (size_t i = 0; i < key.size(); ++i) {
        unsigned char c = key[i];
        if (IsSjisLead(c)) {
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            key[i] = static_cast<char>(c - 32);
        }
    }
    return key;
}

bool FillEntry(const std::string& dir, const std::string& name, WIN32_FIND_DATAA* data) {
    std::string sjis = FromUtf8(name, 932);
    // cFileName holds MAX_PATH bytes including the terminator, so a longer converted name is
    // skipped.
    if (sjis.size() >= MAX_PATH) return false;
    struct stat st;
    // stat follows links, so a link reports its target's attributes and size.
    if (stat(JoinLinux(dir, name).c_str(), &st) != 0) return false;  // a dangling link
    memset(data, 0, sizeof *data);
    if (S_ISDIR(st.st_mode)) {
        data->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        data->dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
        if (access(JoinLinux(dir, name).c_str(), W_OK) != 0)
            data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
        data->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
        data->nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
    ToFileTime(st.st_mtim, &data->ftLastWriteTime);
    ToFileTime(st.st_atim, &data->ftLastAccessTime);
    // The status-change time stands in for the creation time.
    ToFileTime(st.st_ctim, &data->ftCreationTime);
    memcpy(data->cFileName, sjis.c_str(), sjis.size() + 1);
    return true;
}

}  // namespace
}  // namespace wynplat

using namespace wynplat;

// Splits the pattern at its last separator into folder and name pattern, then reads the whole
// folder once. It keeps the matching entries, sorts them and returns the first, while the handle
// keeps the rest for FindNextFileA.
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text = DecodeSystemPath(pattern);
    size_t cut = text.find_last_of("\\/");
    // For example, "C:*.txt" has no separator and gives folder "C:" and pattern "*.txt"; "*.txt"
    // alone gives folder ".".
    size_t driveEnd = (text.size() >= 2 && text[1] == ':') ? 2 : 0;
    std::string folder, namePattern;
    if (cut != std::string::npos) {
        folder = text.substr(0, cut + 1);
        namePattern = text.substr(cut + 1);
    } else {
        folder = driveEnd ? text.substr(0, 2) : std::string(".");
        namePattern = text.substr(driveEnd);
    }
    // A pattern ending in a separator, such as "C:\dir\", names nothing to match.
    if (namePattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The whole pattern goes through the resolver's length and name checks (wildcards allowed).
    std::string dir;
    // Only checks the whole pattern; dir is overwritten with the folder's path just below.
    if (!ResolveSystemPath(pattern, &dir, true)) return INVALID_HANDLE_VALUE;
    FullPath full;
    if (!MakeFullPath(folder, &full) || !FullPathToLinux(full, &dir)) return INVALID_HANDLE_VALUE;
    DIR* d = opendir(dir.c_str());
    if (!d) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    // A folder that resolves to no parts is a drive's root.
    bool isRoot = full.parts.empty();
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if ((name == "." || name == "..") && isRoot) continue;  // a drive's root has neither
        if (!MatchName(name, namePattern)) continue;
        WIN32_FIND_DATAA entry;
        if (FillEntry(dir, name, &entry)) find->results.push_back(entry);
    }
    closedir(d);
    if (find->results.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(find->results.begin(), find->results.end(),
              [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
                  // Sorted by the upper-cased key first, so case does not decide the order; byte
                  // order then separates names that differ only in case.
                  std::string ka = SortKey(a.cFileName), kb = SortKey(b.cFileName);
                  return ka != kb ? ka < kb : strcmp(a.cFileName, b.cFileName) < 0;
              });
    *data = find->results[0];
    // The first entry has already gone out, so FindNextFileA starts at index 1.
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(HandleKind::Find, find);
}

// The handle is checked before data. Once the entries are used up, every later call fails with
// ERROR_NO_MORE_FILES.
BOOL WINAPI FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
    auto find = LookupHandleAs<FindObject>(h, HandleKind::Find);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (find->next >= find->results.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = find->results[find->next++];
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE h) {
    // Checking the kind first keeps FindClose from closing a handle of another kind.
    if (!LookupHandle(h, HandleKind::Find) || !CloseKernelHandle(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// The game's file operations with its error box, the path helpers and the word splitter.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/base.h"

namespace {

// Shift-JIS lead bytes: the byte after one belongs to the same character, so a backslash or a
// dot there is no separator.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Copies n bytes of `from` and a NUL into `out`, with n cut to MAX_PATH - 1, so every out buffer
// must hold MAX_PATH bytes. A null `out` skips that part, which lets callers of SeparatePath ask
// for only some of the parts.
void CopyPart(char* out, const char* from, size_t n) {
    if (!out) return;
    if (n > MAX_PATH - 1) n = MAX_PATH - 1;
    std::memcpy(out, from, n);
    out[n] = 0;
}

// Plain concatenation with no separator added, the same joining SaveHighScore uses for "%sstage".
std::string InFolder(const char* path) { return std::string(GetProgramFolder()) + path; }

}  // namespace

// Splits at the last colon, then at the last backslash after it, then at the last dot of the name.
// The drive keeps its colon, the dir keeps its trailing backslash and the ext loses its dot.
// Example: "C:\game\a.b.txt" gives "C:", "\game\", "a.b" and "txt". A lead byte that is the path's
// last byte counts as a plain byte.
void SeparatePath(const char* path, char* drive, char* dir, char* name, char* ext) {
    const size_t len = std::strlen(path);
    size_t colon = std::string::npos, slash = std::string::npos;
    for (size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte(c) && i + 1 < len) {
            ++i;
            continue;
        }
        if (c == ':') colon = i;
        if (c == '\\') slash = i;
    }
    const size_t dirStart = colon == std::string::npos ? 0 : colon + 1;
    size_t nameStart = dirStart;
    // A backslash before the colon is ignored: "x\y:z" gives drive "x\y:", an empty dir and name
    // "z".
    if (slash != std::string::npos && slash >= dirStart) nameStart = slash + 1;
    size_t dot = std::string::npos;
    for (size_t i = nameStart; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte(c) && i + 1 < len) {
            ++i;
            continue;
        }
        if (c == '.') dot = i;
    }
    const size_t nameEnd = dot == std::string::npos ? len : dot;
    CopyPart(drive, path, dirStart);
    CopyPart(dir, path + dirStart, nameStart - dirStart);
    CopyPart(name, path + nameStart, nameEnd - nameStart);
    // With no dot the ext gets zero bytes, so it is empty.
    if (dot == std::string::npos)
        CopyPart(ext, path, 0);
    else
        CopyPart(ext, path + dot + 1, len - dot - 1);
}

// Joins the parts as given and adds only the dot before a non-empty ext, so dir must end in its
// own backslash. Null parts are left out, and the result is cut to MAX_PATH - 1 bytes.
void MakePath(char* path, const char* drive, const char* dir, const char* name, const char* ext) {
    std::string out;
    if (drive) out += drive;
    if (dir) out += dir;
    if (name) out += name;
    if (ext && *ext) out += std::string(".") + ext;
    CopyPart(path, out.c_str(), out.size());
}

// The path is taken under the program folder. The result is 1 only for an existing entry that is
// not a directory, and 0 also when the attributes cannot be read.
int FileExists(const char* path) {
    const DWORD a = GetFileAttributesA(InFolder(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns 1 only when Retry is picked, and 0 on Cancel or when the box cannot be shown. Codes
// other than the three named ones show the number and the path.
int ShowFileError(HWND owner, const char* path, DWORD code) {
    char text[600];
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            std::snprintf(text, sizeof text,
                          "ファイル【 %s 】が見つかりません。\n  再インストールしてください。",
                          path);
            break;
        case ERROR_TOO_MANY_OPEN_FILES:
            std::snprintf(text, sizeof text, "%s",
                          "オープンしているファイルが多すぎます。\n"
                          "　幾つかのアプリケーションを終了してください。");
            break;
        case ERROR_NOT_ENOUGH_MEMORY:
            std::snprintf(text, sizeof text, "%s",
                          "メモリ不足です。\n　他のアプリケーションを終了してください。");
            break;
        default:
            std::snprintf(text, sizeof text,
                          "プログラムバグっ。　\n Error Code[ %d ]\n Filename[ %s ]",
                          static_cast<int>(code), path);
            break;
    }
    return MessageBoxA(owner, text, "Wynmoor２の警告", MB_RETRYCANCEL) == IDRETRY;
}

// Opens with no sharing and reads up to `size` bytes in one call; a size of 0 or less reads
// nothing. A successful read counts when `whole` is null or accepts (bytes, got, size). Otherwise
// it repeats while Retry is answered, and on Cancel it sets *read to 0 and returns 0.
int ReadWholeFile(HWND owner, const char* path, void* buffer, int size, int* read,
                  FileWholeTest whole) {
    const std::string full = InFolder(path);
    for (;;) {
        HANDLE f = CreateFileA(full.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD code = 0;
        if (f == INVALID_HANDLE_VALUE) {
            code = GetLastError();
        } else {
            DWORD got = 0;
            const BOOL ok =
                ReadFile(f, buffer, size > 0 ? static_cast<DWORD>(size) : 0, &got, nullptr);
            if (!ok) code = GetLastError();
            CloseHandle(f);
            const size_t asked = size > 0 ? static_cast<size_t>(size) : 0;
            if (ok && (!whole || whole(static_cast<const uint8_t*>(buffer), got, asked))) {
                if (read) *read = static_cast<int>(got);
                return 1;
            }
            if (ok) {
                // Read on as if whole, a cut file would play on with what its end left out:
                // it is answered as a file that is not there.
                code = ERROR_FILE_NOT_FOUND;
            } else if (code == 0 || code == ERROR_FILE_NOT_FOUND ||
                       code == ERROR_TOO_MANY_OPEN_FILES || code == ERROR_NOT_ENOUGH_MEMORY) {
                // Partial data is no file: a read error takes the box's "other" text.
                code = ERROR_GEN_FAILURE;
            }
        }
        // Every failure shows the box and only its answer ends the loop, so a file that keeps
        // failing is asked about again after each Retry.
        if (!ShowFileError(owner, full.c_str(), code)) {
            if (read) *read = 0;
            return 0;
        }
    }
}

// Accepts a read only when it filled the buffer: asked 100 and got 60 is cut, and ReadWholeFile
// reports it as a missing file.
bool FixedSizeIsWhole(const uint8_t*, size_t got, size_t asked) { return got == asked; }

// Counts the non-directory matches of `pattern`, which is used as given and not joined to the
// program folder. It copies the name of the 0-based nth match in enumeration order and still
// returns the count of all matches. No match gives 0.
int FindNthFile(const char* pattern, int n, char* name) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (count == n && name) CopyPart(name, fd.cFileName, std::strlen(fd.cFileName));
        ++count;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return count;
}

// n = -1 never equals a count, so nothing is copied and only the total comes back.
int CountFiles(const char* pattern) { return FindNthFile(pattern, -1, nullptr); }

// Words are split at each single blank, so two blanks make an empty word: in "abc  de" word 1 is
// empty and word 2 is "de". An n past the last word yields the last word. `word` gets at most
// `size` bytes plus a NUL, so it must hold size + 1 bytes; the result is 0 when the returned word
// was cut.
int GetWord(const char* line, int n, char* word, int size) {
    int result = 1;
    const char* p = line;
    for (int i = 0;; ++i) {
        int len = 0;
        // The flag starts over for each word, so only a cut in the returned word counts.
        result = 1;
        while (*p && *p != ' ') {
            if (len < size)
                word[len++] = *p;
            else
                result = 0;
            ++p;
        }
        word[len] = 0;
        if (i == n || !*p) return result;
        ++p;  // the one blank that ends the word
    }
}

// 1 only for a non-empty name with no backslash, slash or colon and no "..". SaveHighScore joins
// such names under the stage folder.
int IsBareName(const char* word) {
    return word && *word && !std::strpbrk(word, "\\/:") && !std::strstr(word, "..");
}

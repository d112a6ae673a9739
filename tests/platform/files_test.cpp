// Files through handles, the OpenFile family, operations on names and the folder queries.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>
#include <wynplat.h>

#include "temp_folder.h"

namespace {

// Opens with read sharing, no security attributes, normal attributes and no template file, so each
// test picks only the path, the access and the disposition.
HANDLE Open(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Before each test, Folder holds Ten.bin with the ten bytes "0123456789". The size 10 and this
// content are what the offsets and expected reads below are computed from.
class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        t.MakeDir("Folder");
        t.Write("Folder/Ten.bin", "0123456789");
    }
    TempFolder t;
    KeepCurrentFolder keep;
};

// Each case pairs an open that must fail with its expected code. The mixed-case "folder\\ten.BIN"
// gets ERROR_FILE_EXISTS under CREATE_NEW, so names must match Ten.bin without regard to case. A
// path that continues past a file (Ten.bin\\x) counts as a missing path, a folder cannot be opened
// as a file, and a disposition of 99 is no valid value.
TEST_F(Files, OpeningFailsWithTheSystemsCodes) {
    struct Case {
        std::string path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    };
    const Case cases[] = {
        {t.Sys("Folder\\missing.bin"), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {t.Sys("NoFolder\\x.bin"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {t.Sys("NoFolder\\x.bin"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {t.Sys("Folder\\Ten.bin\\x"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {t.Sys("folder\\ten.BIN"), GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        {t.Sys("Folder"), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {t.Sys("Folder\\Ten.bin"), GENERIC_READ, 99, ERROR_INVALID_PARAMETER},
        {"C:\\" + std::string(400, 'x'), GENERIC_READ, OPEN_EXISTING, ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        // The code is cleared before each case, so a code left over from the previous case cannot
        // satisfy the check.
        SetLastError(0);
        // Messages are cut to 60 characters so the 400-character path does not flood the output.
        EXPECT_EQ(Open(c.path, c.access, c.disposition), INVALID_HANDLE_VALUE)
            << c.path.substr(0, 60);
        EXPECT_EQ(GetLastError(), c.error) << c.path.substr(0, 60);
    }
    // A null path must return INVALID_HANDLE_VALUE without crashing; no error code is required for
    // it.
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST_F(Files, ReportsFullDisksAndTooManyFiles) {
    // A full disk: every write to /dev/full fails as one.
    HANDLE full = Open("C:\\DEV\\FULL", GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    // The count starts at 99 so the test can see that a failed write still sets the written count
    // to 0.
    DWORD n = 99;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(full, "abc", 3, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_EQ(n, 0u);
    CloseHandle(full);

    // Too many open files: lower this process's limit, open until it refuses.
    struct rlimit saved;
    // The saved limit is put back after the loop, before any expectation is judged, so later tests
    // never run with only 32 descriptors.
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    // Only the soft limit is lowered. The descriptors the process already holds count against the
    // 32, so far fewer than 64 opens are enough to reach the refusal.
    low.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<HANDLE> open;
    DWORD error = 0;
    for (int i = 0; i < 64; ++i) {
        HANDLE h = Open(t.Sys("Folder\\Ten.bin"), GENERIC_READ, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            break;
        }
        open.push_back(h);
    }
    // Handles are closed before the limit is restored. If all 64 opens succeed, error stays 0 and
    // the expectation fails.
    for (HANDLE h : open) CloseHandle(h);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(error, (DWORD)ERROR_TOO_MANY_OPEN_FILES);
}

TEST_F(Files, ReadsWritesAndSeeks) {
    // The all-capitals path must still find Ten.bin.
    HANDLE h = Open(t.Sys("FOLDER\\TEN.BIN"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    char buf[32] = {};
    DWORD got = 99;
    ASSERT_TRUE(ReadFile(h, buf, 4, &got, nullptr));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // After the 4-byte read the pointer is at 4, so moving 2 from the current position returns 6.
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), 6u);
    // Three before the end of a 10-byte file is offset 7. The 20-byte read below can then only get
    // the last three bytes, "789".
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    ASSERT_TRUE(ReadFile(h, buf, 20, &got, nullptr));  // past the end: success, fewer bytes
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    // At the end, a read still succeeds but returns 0 bytes; this is how the end of the file is
    // recognised.
    ASSERT_TRUE(ReadFile(h, buf, 20, &got, nullptr));
    EXPECT_EQ(got, 0u);
    // A target before the start is refused with a negative-seek code. Method 7 is none of
    // FILE_BEGIN, FILE_CURRENT or FILE_END, so it is an invalid parameter.
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // With a high-part pointer given, offset 5 is split into a low part of 5 and a high part of 0.
    LONG high = 0;
    EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 0);
    EXPECT_FALSE(WriteFile(h, "x", 1, &got, nullptr));  // opened for reading only
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(h));

    SetLastError(0);
    // OPEN_ALWAYS on an existing file succeeds and still sets ERROR_ALREADY_EXISTS. The preceding
    // SetLastError(0) proves the code came from this call.
    h = Open(t.Sys("Folder\\Ten.bin"), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);  // succeeded on an existing file
    // Writing "ab" at offset 4 replaces "45" and leaves the pointer at 6. SetEndOfFile then cuts
    // "6789", giving "0123ab".
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    ASSERT_TRUE(WriteFile(h, "ab", 2, &got, nullptr));
    EXPECT_EQ(got, 2u);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 6u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(t.Read("Folder/Ten.bin"), "0123ab");

    SetLastError(0);
    h = Open(t.Sys("Folder\\New.bin"), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // On a file that did not exist, CREATE_ALWAYS leaves the error code at 0, unlike the
    // OPEN_ALWAYS case above.
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(WriteFile(h, "new", 3, &got, nullptr));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(t.Read("Folder/New.bin"), "new");  // created with the case it was given
}

TEST_F(Files, BadHandlesFailCleanly) {
    HANDLE find;
    WIN32_FIND_DATAA fd;
    find = FindFirstFileA(t.Sys("Folder\\*").c_str(), &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    HANDLE closed = Open(t.Sys("Folder\\Ten.bin"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_TRUE(CloseHandle(closed));
    // The values to reject are null, INVALID_HANDLE_VALUE, two made-up numbers, a handle already
    // closed, and a live find handle, which is not a file handle.
    const HANDLE bad[] = {nullptr, INVALID_HANDLE_VALUE,        (HANDLE)(intptr_t)0x12345, closed,
                          find,    (HANDLE)(intptr_t)0x7FFFFFFC};
    for (HANDLE h : bad) {
        char buf[4];
        // The count starts at 7 to show that a failed read sets it to 0.
        DWORD n = 7;
        SetLastError(0);
        EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr)) << h;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE) << h;
        EXPECT_EQ(n, 0u);
        EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr)) << h;
        EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER) << h;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE) << h;
        EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE) << h;
        EXPECT_FALSE(SetEndOfFile(h)) << h;
        // The 16-bit-style calls take the same values cast to HFILE and must fail with
        // HFILE_ERROR.
        EXPECT_EQ(_lread(HFILE(intptr_t(h)), buf, 4), (UINT)HFILE_ERROR) << h;
        EXPECT_EQ(_llseek(HFILE(intptr_t(h)), 0, 0), HFILE_ERROR) << h;
        // The find handle is kept open here because FindClose below must still succeed on it
        // exactly once.
        if (h != find) {
            EXPECT_FALSE(CloseHandle(h)) << h;
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE) << h;
            EXPECT_EQ(_lclose(HFILE(intptr_t(h))), HFILE_ERROR) << h;
        }
    }
    // FindClose refuses a file handle. A second FindClose on the same find handle fails with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindClose(closed));
    EXPECT_TRUE(FindClose(find));
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(Files, OperatesOnNames) {
    // Other.bin is the existing target for the move and copy cases.
    t.Write("Folder/Other.bin", "o");
    struct Case {
        const char* what;
        bool ok;
        DWORD error;
    };
    // The error code is read only for expected failures, because no code is checked after a
    // success.
    auto check = [](const char* what, BOOL ok, bool expectOk, DWORD error) {
        EXPECT_EQ(ok != FALSE, expectOk) << what;
        if (!expectOk) {
            EXPECT_EQ(GetLastError(), error) << what;
        }
    };
    // Both names differ in case from the stored files, so every operation below must match names
    // without regard to case.
    std::string ten = t.Sys("folder\\ten.bin"), other = t.Sys("Folder\\other.BIN");
    check("delete missing", DeleteFileA(t.Sys("Folder\\none").c_str()), false,
          ERROR_FILE_NOT_FOUND);
    check("delete in missing folder", DeleteFileA(t.Sys("None\\x").c_str()), false,
          ERROR_PATH_NOT_FOUND);
    check("delete folder", DeleteFileA(t.Sys("Folder").c_str()), false, ERROR_ACCESS_DENIED);
    // MoveFileA does not replace an existing target and reports ERROR_ALREADY_EXISTS. CopyFileA
    // with fail-if-exists set to TRUE reports ERROR_FILE_EXISTS instead.
    check("move onto existing", MoveFileA(ten.c_str(), other.c_str()), false, ERROR_ALREADY_EXISTS);
    check("move missing", MoveFileA(t.Sys("x").c_str(), t.Sys("y").c_str()), false,
          ERROR_FILE_NOT_FOUND);
    check("copy onto existing", CopyFileA(ten.c_str(), other.c_str(), TRUE), false,
          ERROR_FILE_EXISTS);
    check("copy missing", CopyFileA(t.Sys("x").c_str(), t.Sys("y").c_str(), FALSE), false,
          ERROR_FILE_NOT_FOUND);
    // With FALSE the copy overwrites Other.bin, so it then holds Ten.bin's ten digits.
    check("copy over", CopyFileA(ten.c_str(), other.c_str(), FALSE), true, 0);
    EXPECT_EQ(t.Read("Folder/Other.bin"), "0123456789");
    check("move", MoveFileA(other.c_str(), t.Sys("Moved.bin").c_str()), true, 0);
    EXPECT_TRUE(t.Exists("Moved.bin"));
    EXPECT_FALSE(t.Exists("Folder/Other.bin"));
    // Source and target differ only in case. The move must succeed rather than treat the target as
    // already existing, and the lowercase delete then finds the file.
    check("rename in case only", MoveFileA(t.Sys("moved.bin").c_str(), t.Sys("MOVED.BIN").c_str()),
          true, 0);
    check("delete", DeleteFileA(t.Sys("moved.bin").c_str()), true, 0);
    check("mkdir", CreateDirectoryA(t.Sys("New").c_str(), nullptr), true, 0);
    check("mkdir again", CreateDirectoryA(t.Sys("NEW").c_str(), nullptr), false,
          ERROR_ALREADY_EXISTS);
    check("mkdir in missing", CreateDirectoryA(t.Sys("A\\B").c_str(), nullptr), false,
          ERROR_PATH_NOT_FOUND);
    // The non-empty folder is refused with ERROR_DIR_NOT_EMPTY. Ten.bin is a file, so removing it
    // as a folder gives ERROR_DIRECTORY.
    check("rmdir full", RemoveDirectoryA(t.Sys("FOLDER").c_str()), false, ERROR_DIR_NOT_EMPTY);
    check("rmdir file", RemoveDirectoryA(ten.c_str()), false, ERROR_DIRECTORY);
    check("rmdir missing", RemoveDirectoryA(t.Sys("Gone").c_str()), false, ERROR_FILE_NOT_FOUND);
    check("rmdir", RemoveDirectoryA(t.Sys("new").c_str()), true, 0);
    EXPECT_FALSE(t.Exists("New"));

    // A folder reports exactly FILE_ATTRIBUTE_DIRECTORY with no other bits. A file lacks that bit
    // but still gets a valid attribute value.
    EXPECT_EQ(GetFileAttributesA(t.Sys("folder").c_str()), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(ten.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(GetFileAttributesA(ten.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(t.Sys("none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, OpenFileFamily) {
    OFSTRUCT of;
    // Filling the struct with 0xCC makes any field the call leaves unset show up as garbage;
    // cBytes and szPathName are checked to be written.
    memset(&of, 0xCC, sizeof of);
    std::string ten = t.Sys("folder\\TEN.bin");
    // OF_EXIST returns a value that is neither HFILE_ERROR nor 0. The path is stored exactly as
    // given, case included.
    HFILE f = OpenFile(ten.c_str(), &of, OF_EXIST);
    EXPECT_NE(f, HFILE_ERROR);
    EXPECT_NE(f, 0);
    EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
    EXPECT_EQ(std::string(of.szPathName), ten);  // the full path as given
    // Failures are reported through nErrCode. A missing folder under OF_READ gives
    // ERROR_PATH_NOT_FOUND.
    f = OpenFile(t.Sys("Folder\\none.bin").c_str(), &of, OF_EXIST);
    EXPECT_EQ(f, HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    f = OpenFile(t.Sys("None\\none.bin").c_str(), &of, OF_READ);
    EXPECT_EQ(f, HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_PATH_NOT_FOUND);

    // Create, write, seek, cut, read back.
    f = OpenFile(t.Sys("Made.dat").c_str(), &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "abcdefgh", 8), 8u);
    EXPECT_EQ(_hwrite(f, "ij", 2), 2);
    // Origin 1 is the current position, 10 after the writes. Origin 2 is the end, and 10 - 4 = 6.
    EXPECT_EQ(_llseek(f, 0, 1), 10);
    EXPECT_EQ(_llseek(f, -4, 2), 6);
    // A zero-length _lwrite cuts the file at the pointer, 6, leaving "abcdef".
    EXPECT_EQ(_lwrite(f, "", 0), 0u);  // writing nothing ends the file here
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(t.Read("Made.dat"), "abcdef");

    f = _lopen(t.Sys("made.DAT").c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    char buf[16] = {};
    EXPECT_EQ(_lread(f, buf, 4), 4u);
    // Of the 10 bytes asked for, only 2 remain after the first 4. buf stays terminated by its
    // zeroed tail.
    EXPECT_EQ(_hread(f, buf + 4, 10), 2);
    EXPECT_EQ(std::string(buf), "abcdef");
    EXPECT_EQ(_lread(f, buf, 4), 0u);
    EXPECT_EQ(_lwrite(f, "x", 1), (UINT)HFILE_ERROR);  // read-only
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lopen(t.Sys("none").c_str(), OF_READ), HFILE_ERROR);

    // _lcreat truncates the existing Made.dat to 0 bytes. Its HFILE, cast back, works as a HANDLE
    // for GetFileSize.
    f = _lcreat(t.Sys("Made.dat").c_str(), 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(GetFileSize(HANDLE(intptr_t(f)), nullptr), 0u);  // the same handles as CreateFileA
    EXPECT_EQ(_lclose(f), 0);

    // OF_DELETE returns 1 on success and HFILE_ERROR once the file is gone. A null OFSTRUCT fails
    // even when the file exists.
    EXPECT_EQ(OpenFile(t.Sys("made.dat").c_str(), &of, OF_DELETE), 1);
    EXPECT_FALSE(t.Exists("Made.dat"));
    EXPECT_EQ(OpenFile(t.Sys("made.dat").c_str(), &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(OpenFile(ten.c_str(), nullptr, OF_EXIST), HFILE_ERROR);

    // A bare name not in the current folder is found in the program folder: a file the program
    // folder holds, asked for in capitals (the folder a user plays from is not written into).
    ASSERT_EQ(chdir(t.Linux("Folder").c_str()), 0);
    // A file is needed that exists only in the program folder, not in Folder, so only the
    // program-folder search can find it. The allowed characters make the capitalised name differ
    // from the stored one only in case.
    std::string name;
    for (const auto& e : std::filesystem::directory_iterator(WynPlat_ProgramDir())) {
        const std::string n = e.path().filename().string();
        if (e.is_regular_file() &&
            n.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._-") == std::string::npos &&
            !t.Exists("Folder/" + n)) {
            name = n;
            break;
        }
    }
    // If the program folder holds no such file, the test stops and names the folder.
    ASSERT_FALSE(name.empty()) << "no file in the program folder " << WynPlat_ProgramDir();
    const std::string programFile = std::string(WynPlat_ProgramDir()) + "/" + name;
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    f = OpenFile(upper.c_str(), &of, OF_EXIST);
    EXPECT_NE(f, HFILE_ERROR) << upper;
    char expected[1024];
    // The expected path is converted to system form and compared without regard to case, because
    // the lookup was asked for in capitals.
    WynPlat_ToSystemPath(programFile.c_str(), expected, sizeof expected);
    EXPECT_EQ(strcasecmp(of.szPathName, expected), 0) << of.szPathName;
}

TEST_F(Files, FolderQueries) {
    char buf[1024];
    // The folder is set in capitals, but the current folder reads back with its stored case,
    // "Folder".
    ASSERT_TRUE(SetCurrentDirectoryA(t.Sys("FOLDER").c_str()));
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_EQ(std::string(buf), t.Sys("Folder"));
    EXPECT_EQ(n, strlen(buf));
    // When the buffer is too small, the return value is the length plus the terminator, n + 1.
    EXPECT_EQ(GetCurrentDirectoryA(3, buf), n + 1);  // too small: the size needed
    EXPECT_FALSE(SetCurrentDirectoryA(t.Sys("none").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // A file cannot become the current folder.
    EXPECT_FALSE(SetCurrentDirectoryA(t.Sys("Folder\\Ten.bin").c_str()));

    char* filePart = nullptr;
    // Resolved from Folder: ".." goes up to the temporary folder and "x\\.." cancels itself,
    // giving Name.TXT there. filePart points at the name inside buf.
    n = GetFullPathNameA("..\\x\\..\\Name.TXT", sizeof buf, buf, &filePart);
    EXPECT_EQ(std::string(buf), t.Sys("Name.TXT"));
    EXPECT_EQ(n, strlen(buf));
    ASSERT_NE(filePart, nullptr);
    EXPECT_STREQ(filePart, "Name.TXT");
    // "D:\\a\\b" is 6 characters, so a buffer of 4 gets back 7, the size needed including the
    // terminator. The drive need not exist.
    EXPECT_EQ(GetFullPathNameA("D:\\a\\b", 4, buf, &filePart), 7u);
    // Slashes become backslashes and the drive letter is raised, giving 5 characters. The trailing
    // separator leaves no file part, so filePart is null.
    EXPECT_EQ(GetFullPathNameA("c:/A/", sizeof buf, buf, &filePart), 5u);
    EXPECT_STREQ(buf, "C:\\A\\");
    EXPECT_EQ(filePart, nullptr);

    n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    ASSERT_GT(n, 3u);
    std::string module = buf;
    char dir[1024];
    WynPlat_ToSystemPath(WynPlat_ProgramDir(), dir, sizeof dir);
    // The executable's folder must equal the program folder in system form.
    EXPECT_EQ(module.substr(0, module.find_last_of('\\')), std::string(dir));
    // A 4-byte buffer gets 3 characters and a terminator. The call returns 4 and sets
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 4), 4u);  // cut, with the error said
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(buf), module.substr(0, 3));

    // WYN_WINDOWS_DIR points the Windows folder at a Linux path. It is reported in system form,
    // and the system folder is its "system" subfolder.
    setenv("WYN_WINDOWS_DIR", t.Linux("win/dows").c_str(), 1);
    n = GetWindowsDirectoryA(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), t.Sys("win\\dows"));
    EXPECT_TRUE(t.Exists("win/dows"));  // made on demand
    // A 2-byte buffer returns the size needed, n + 1.
    EXPECT_EQ(GetWindowsDirectoryA(buf, 2), n + 1);
    n = GetSystemDirectoryA(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), t.Sys("win\\dows\\system"));
    // With the variable unset, the temporary path must still end in a backslash and lie on C:.
    unsetenv("WYN_WINDOWS_DIR");
    n = GetTempPathA(sizeof buf, buf);
    EXPECT_EQ(buf[n - 1], '\\');
    EXPECT_EQ(std::string(buf, 3), "C:\\");

    // WYN_DRIVE_Q maps Q: onto Folder, so Q: is fixed, sets bit 16 of the drive mask, and
    // Q:\\TEN.BIN opens Ten.bin. Bit 2 is C:.
    setenv("WYN_DRIVE_Q", t.Linux("Folder").c_str(), 1);
    EXPECT_EQ(GetDriveTypeA("C:\\"), (UINT)DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA(nullptr), (UINT)DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("q:"), (UINT)DRIVE_FIXED);
    // An unmapped letter, and a path that is not a drive root, both report DRIVE_NO_ROOT_DIR.
    EXPECT_EQ(GetDriveTypeA("R:\\"), (UINT)DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA("C:\\Folder"), (UINT)DRIVE_NO_ROOT_DIR);
    DWORD drives = GetLogicalDrives();
    EXPECT_TRUE(drives & (1u << 2));
    EXPECT_TRUE(drives & (1u << ('Q' - 'A')));
    EXPECT_FALSE(drives & (1u << ('R' - 'A')));
    HANDLE h = Open("Q:\\TEN.BIN", GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    unsetenv("WYN_DRIVE_Q");

    // SetErrorMode returns the previous mode, so the second call both proves the first one took
    // effect and puts the old mode back.
    UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(old), (UINT)SEM_FAILCRITICALERRORS);
}

}  // namespace

// Other users for the tests that need them: files of another user are made by the superuser
// (chown), and programs run as another user through setpriv. Tests that need either skip
// themselves when not run by the superuser.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// A program of the system's search path by its full path ("" when there is none).
inline std::string WhichProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string all = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= all.size();) {
        size_t end = all.find(':', at);
        if (end == std::string::npos) end = all.size();
        const std::string candidate = all.substr(at, end - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}

// Another user (n: 0, 1, 2... several at once): ids of no account, and of no other test run, so
// that runs at once never meet in shared folders.
inline uid_t OtherUser(int n = 0) { return uid_t(200000 + (getpid() % 100000) * 4 + n); }

// What a program's command line is put after to run it as user `uid` (its own group, no other
// groups); empty when setpriv is missing.
inline std::vector<std::string> AsUser(uid_t uid) {
    const std::string setpriv = WhichProgram("setpriv");
    if (setpriv.empty()) return {};
    const std::string id = std::to_string(uid);
    return {setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
}

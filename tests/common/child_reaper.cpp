// Every test program ends what it started, however it started it (ChildProcesses, a shell through
// std::system, the layer's CreateProcessA, a virtual X server) and whatever those programs
// started in turn (a game handing back to the script host through the stand-by window), also
// when a case fails: the program is the subreaper of all it starts, so that a program whose
// parent has ended becomes its child instead of running on unseen, and when it exits, the
// children still running are asked to end (SIGTERM, so that an X server removes its lock
// files), then killed, and their own children after them.
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The processes whose parent is this one, zombies among them.
std::vector<pid_t> Children() {
    std::vector<pid_t> kids;
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (!proc) return kids;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        char path[64], line[512];
        std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
        FILE* f = std::fopen(path, "r");
        if (!f) continue;
        const bool read = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        // The command name may hold blanks and parentheses: the fields follow the last ')'.
        const char* close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        int parent = 0;
        if (close && std::sscanf(close + 1, " %c %d", &state, &parent) == 2 && parent == self)
            kids.push_back(pid);
    }
    closedir(proc);
    return kids;
}

long NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Ends the children, and the children that become this process's as their parents end, until
// none is left. Each is given a few seconds after SIGTERM, a bound only for one that ignores it.
void EndChildren() {
    const int saved = errno;
    for (int round = 0; round < 100; ++round) {
        const std::vector<pid_t> kids = Children();
        if (kids.empty()) break;
        for (pid_t k : kids) kill(k, SIGTERM);
        const long deadline = NowMs() + 5000;
        for (pid_t k : kids) {
            int status = 0;
            pid_t r = 0;
            while ((r = waitpid(k, &status, WNOHANG)) == 0 && NowMs() < deadline) usleep(2000);
            if (r == 0) {
                kill(k, SIGKILL);
                while (waitpid(k, &status, 0) < 0 && errno == EINTR) {}
            }
        }
    }
    errno = saved;
}

const bool g_reaping = [] {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return false;
    return std::atexit(EndChildren) == 0;
}();

}  // namespace

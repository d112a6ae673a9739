// A program of the set run by a test, bounded and explained: the run's own program folder (the
// build's files linked, the settings copied, the stages made anew), one run under an inner time
// limit with its trace, message boxes and stderr kept, and on failure what a CI log needs (exit
// code, real time, the last lines of the trace and of stderr).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../common/program_output.h"
#include "../common/run_folder.h"
#include "standby_client.h"

extern char** environ;

namespace programrun {

// A program folder of a run's own at `folder`: everything of the build's program folder `bin`
// linked, but krn2.ini and config.ini copied (the engine and the game write them back), no
// stage records, and port\rjtt linked file by file without its scenarios (made by the test)
// and without the names in `leave` (files of port\rjtt the test replaces).
inline void MakeProgramFolder(const std::string& bin, const std::string& folder,
                              const std::set<std::string>& leave = {}) {
    namespace fs = std::filesystem;
    fs::create_directories(folder + "/port/rjtt/scenario");
    LinkBuildFolder(bin, folder, {"port", "stage"});
    for (const auto& e : fs::directory_iterator(bin + "/port"))
        if (e.path().filename() != "rjtt")
            fs::create_symlink(e.path(), folder + "/port/" + e.path().filename().string());
    for (const auto& e : fs::directory_iterator(bin + "/port/rjtt")) {
        const std::string name = e.path().filename().string();
        if (name != "scenario" && !leave.count(name))
            fs::create_symlink(e.path(), folder + "/port/rjtt/" + name);
    }
}

// The lines of `text` that begin with `prefix`, each with its newline.
inline std::string Lines(const std::string& text, const std::string& prefix) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0) out += text.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return out;
}

// The flow of a stage in a game trace: the scripts loaded ("script"), every phase change of an
// aircraft ("phase" with two words after it) and every change of a status word ("status"), in
// order, each line with its newline. The expected flows of the sample stages are these lines
// (grep -E '^(phase [0-9]+ |status |script )').
inline std::string FlowLines(const std::string& trace) {
    std::string flow;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream w(line);
        std::string word, first, second;
        w >> word >> first >> second;
        if (word == "script" || word == "status" || (word == "phase" && !second.empty()))
            flow += line + "\n";
    }
    return flow;
}

// The script host of the folder replaced by the tests' stand-in (`standin`, game_standin): it
// opens a "Veskeran33" window, writes its command line to standin.txt of the runtime folder and
// stays until a file named as its command line exists in the program folder.
inline void PutScriptHostStandIn(const std::string& folder, const std::string& standin) {
    std::filesystem::remove(folder + "/vsk33");
    std::filesystem::create_symlink(standin, folder + "/vsk33");
}
inline void ReleaseScriptHostStandIn(const std::string& folder, const std::string& line) {
    std::ofstream(folder + "/" + line) << "";
}

// The programs a run leaves: the stand-in script host released, the stand-by window that
// launched it closed (it waits for messages that no other program of the set sends here). Call
// with WYN_RUNTIME_DIR set to the run's runtime folder.
inline void EndHandOver(const std::string& folder, const std::string& line) {
    ReleaseScriptHostStandIn(folder, line);
    StandBy_End();
}

struct Result {
    int code = -1;        // the exit code; 124 when the time limit cut the run
    std::string trace;    // WYN_GAME_TRACE
    std::string boxes;    // WYN_MSGBOX_LOG
    std::string err;      // stderr
    std::string explain;  // exit code, real time, the ends of the trace and of stderr
};

// The words of `line` as a shell splits them: blanks between words, '...' and "..." quoted, a
// backslash taking the next character as it is; no expansions. The environment and argument
// strings the tests pass are written that way.
inline std::vector<std::string> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'' || c == '"') {
            const size_t end = line.find(c, i + 1);
            word += line.substr(i + 1, (end == std::string::npos ? line.size() : end) - i - 1);
            i = end == std::string::npos ? line.size() : end;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Starts `argv` (its program looked up on PATH) in `folder` with this process's environment
// without WYN_HEADLESS and with `env` (NAME=VALUE words) over it, its output into `out` and
// `err`, in a process group of its own; waits for it at most `limitMs` of real time, after which
// the group is sent SIGTERM and the result is 124. Returns the exit code, 128 + the signal that
// ended it, or 127 when it could not start: what `timeout` under a shell reports.
inline int SpawnBounded(const std::string& folder, const std::vector<std::string>& env,
                        const std::vector<std::string>& argv, const std::string& out,
                        const std::string& err, long limitMs) {
    const auto name = [](const std::string& kv) { return kv.substr(0, kv.find('=')); };
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (name(*e) != "WYN_HEADLESS") envText.push_back(*e);
    // In order, each word over what came before it, as `env` sets them.
    for (const std::string& w : env) {
        if (w.find('=') == std::string::npos) continue;
        std::erase_if(envText, [&](const std::string& kv) { return name(kv) == name(w); });
        envText.push_back(w);
    }
    std::vector<char*> envp, args;
    for (std::string& kv : envText) envp.push_back(kv.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = argv;
    for (std::string& a : words) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        setpgid(0, 0);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(folder.c_str()) != 0 || o < 0 || e < 0) _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        close(o);
        close(e);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid);  // also here: the group exists before a kill may be sent to it
    int status = 0;
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        const long deadline = MonotonicMs() + limitMs;
        for (long left = limitMs; left > 0 && !ended; left = deadline - MonotonicMs()) {
            const int n = poll(&p, 1, static_cast<int>(std::min(left, 1L << 30)));
            ended = n > 0 || (n < 0 && errno != EINTR);
        }
        close(fd);
    } else {
        for (long waited = 0; waited < limitMs && !ended; waited += 10) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) usleep(10000);
        }
        if (ended) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (!ended) {
        kill(-pid, SIGTERM);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return 124;
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `program args` in `folder` (its current folder and program folder) with `env` and a
// time limit of `limit` seconds; `tag` names the trace, box log and stderr files beside it
// (`tag` + ".trace" ...). `wrap` (may be empty) is a command that runs the rest (xvfb-run).
// Without a wrap the program is started directly, with no shell between.
inline Result Run(const std::string& folder, const std::string& tag, const std::string& wrap,
                  const std::string& env, const std::string& program, const std::string& args,
                  int limit = 100) {
    std::filesystem::remove(tag + ".trace");
    std::filesystem::remove(tag + ".boxes");
    const long start = MonotonicMs();
    int code = -1;
    if (wrap.empty()) {
        std::vector<std::string> vars = {"WYN_PROGRAM_DIR=" + folder,
                                         "WYN_GAME_TRACE=" + tag + ".trace",
                                         "WYN_MSGBOX_LOG=" + tag + ".boxes"};
        for (const std::string& w : ShellWords(env)) vars.push_back(w);
        std::vector<std::string> argv = {program};
        for (const std::string& w : ShellWords(args)) argv.push_back(w);
        code = SpawnBounded(folder, vars, argv, tag + ".out", tag + ".err", BoundMs(limit));
    } else {
        const std::string cmd = "cd '" + folder + "' && " + wrap + " env -u WYN_HEADLESS" +
                                " WYN_PROGRAM_DIR='" + folder + "' WYN_GAME_TRACE='" + tag +
                                ".trace' WYN_MSGBOX_LOG='" + tag + ".boxes' " + env + " timeout " +
                                std::to_string(limit) + " '" + program + "' " + args + " >'" + tag +
                                ".out' 2>'" + tag + ".err'";
        const int status = std::system(cmd.c_str());
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const long took = MonotonicMs() - start;
    Result r;
    r.code = code;
    r.trace = ReadText(tag + ".trace");
    r.boxes = ReadText(tag + ".boxes");
    r.err = ReadText(tag + ".err");
    r.explain = "run of " + std::to_string(took) + " ms real time, exit " + std::to_string(r.code) +
                " (124: cut by its " + std::to_string(limit) +
                " s limit)\n--- trace, last lines:\n" + Tail(r.trace) + "--- message boxes:\n" +
                Tail(r.boxes, 10) + "--- stderr, last lines:\n" + Tail(r.err);
    return r;
}

}  // namespace programrun

// What a test reads of the set's process log (WYN_PROCESS_LOG) and of /proc: which programs
// were started, and whether a process still runs.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace processlog {

// The process ids the start lines "<date> <time> start <name> <pid> -> <new pid> <line>" of
// `text` name as started, in order.
inline std::vector<int> StartedPids(const std::string& text) {
    std::vector<int> pids;
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
        std::istringstream w(raw);
        std::string date, time, kind, name, arrow;
        int pid = 0, child = 0;
        if (w >> date >> time >> kind >> name >> pid >> arrow >> child && kind == "start")
            pids.push_back(child);
    }
    return pids;
}

// Whether process `pid` runs: it exists and is not a zombie.
inline bool Running(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat)) return false;
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace processlog

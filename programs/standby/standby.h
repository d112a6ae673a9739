// The stand-by window program's own pieces, shared with its tests.
#pragma once

#include <string>

#include <windows.h>

namespace standby {

// A window that is left alone this long closes itself at the next message that arrives.
constexpr DWORD kSelfCloseMs = 8000;
// The longest wait, on the process clock, for a launched program to open its window.
constexpr DWORD kLaunchWaitMs = 20000;
// After a hand-over, the longest the window waits on the process clock for the launched
// program to close it; then the first message closes it. Before a hand-over it waits as long
// as the program that started it runs (its player may take any time to answer), and leaves
// when that program has ended without handing over.
constexpr DWORD kHandOverWaitMs = 20000;

struct CommandSplit {
    std::string program;    // "" when the line has no blank: nothing is started
    std::string arguments;  // from the cut on, with its leading blank
};

// The watch that wakes the window when no message comes (its starter's end, the end of the
// program it launched, the end of the wait after a hand-over): how often it has looked, every
// 50 ms of real time, and how many wakes it has posted. For tests.
unsigned WatchLooks();
unsigned WatchWakes();

// Cuts a stand-by command line into the program and its argument tail where
// StandBy_CommandCut says (program paths may hold blanks, arguments at most one). ".exe" is
// added to the program when the whole line has no '.'.
CommandSplit SplitCommand(const char* line);

}  // namespace standby

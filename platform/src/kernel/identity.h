// What the platform keys by thread, in one record per thread: its id, its last error, its
// message queue, its paint scope and the mutexes it owns. A thread may do work on behalf of
// another thread that sleeps meanwhile (the script executor runs its tasks as contexts on one
// thread): it goes by that thread's record for the while, so windows, messages, errors and
// mutexes behave as they would on the sleeping thread itself.
#pragma once

#include <memory>
#include <vector>

#include <windows.h>

namespace wyn {

namespace sync {
class Waitable;
}

struct ThreadIdentity {
    DWORD tid = 0;  // the kernel's id of the thread the record belongs to
    DWORD lastError = 0;
    std::shared_ptr<void> queue;  // its message queue (user/messages.cpp), made on first use
    HWND scopeWindow = nullptr;   // the paint scope (user/windows.cpp)
    RECT scopePart{};
    std::vector<std::weak_ptr<sync::Waitable>> owned;  // mutexes (kernel/sync.cpp)
};

// The record the calling thread goes by now: its own, or one it took on.
ThreadIdentity& CurrentIdentity();
// The calling thread's own record, made on first use and ended with the thread (its mutexes
// abandoned, its queue closed).
ThreadIdentity& OwnIdentity();
// Makes the calling thread go by `id`; nullptr goes back to its own.
void AssumeIdentity(ThreadIdentity* id);

// Closes an ending thread's message queue; set by the module that makes queues.
extern void (*g_endQueue)(std::shared_ptr<void>& queue);

}  // namespace wyn

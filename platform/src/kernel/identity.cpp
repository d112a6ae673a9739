// The calling thread's record of what the platform keys by thread (kernel/identity.h).
#include "kernel/identity.h"

#include <wynplat.h>

#include <sys/syscall.h>
#include <unistd.h>

#include "kernel/waitable.h"

namespace wyn {

void (*g_endQueue)(std::shared_ptr<void>& queue) = nullptr;

namespace {

// The thread's own record. The pointer lives apart from the object whose destructor ends it:
// a store into an object being destroyed may be dropped by the compiler, and the main
// thread's exit handlers (static destructors) run after its thread-locals have ended and may
// still ask who they are: they must find no record, not a freed one.
thread_local ThreadIdentity* t_ownId = nullptr;
struct Own {
    ~Own();
};
thread_local Own t_own;
// Read by every call that asks who the caller is: the initial-exec model reads it without a
// call (the layer is loaded with the program).
thread_local ThreadIdentity* t_current [[gnu::tls_model("initial-exec")]] = nullptr;

Own::~Own() {
    ThreadIdentity* id = t_ownId;
    if (!id) return;
    t_current = id;  // whatever it went by, the thread ends as itself
    sync::AbandonOwnedMutexes();
    if (id->queue && g_endQueue) g_endQueue(id->queue);
    t_current = nullptr;
    t_ownId = nullptr;
    delete id;
}

}  // namespace

ThreadIdentity& OwnIdentity() {
    if (!t_ownId) {
        // A record made after the thread's end began (an exit handler) is not ended: the
        // process is going.
        static_cast<void>(&t_own);  // has the record ended with the thread
        t_ownId = new ThreadIdentity;
        t_ownId->tid = static_cast<DWORD>(syscall(SYS_gettid));
    }
    return *t_ownId;
}

ThreadIdentity& CurrentIdentity() {
    ThreadIdentity* id = t_current;
    return id ? *id : OwnIdentity();
}

void AssumeIdentity(ThreadIdentity* id) { t_current = id; }

}  // namespace wyn

WynThreadIdentity* WynPlat_CurrentThreadIdentity(void) {
    return reinterpret_cast<WynThreadIdentity*>(&wyn::CurrentIdentity());
}

void WynPlat_AssumeThreadIdentity(WynThreadIdentity* id) {
    wyn::AssumeIdentity(reinterpret_cast<wyn::ThreadIdentity*>(id));
}

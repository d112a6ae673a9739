// The calling thread's record of what the platform keys by thread (kernel/identity.h).
#include "kernel/identity.h"

#include <wynplat.h>

#include <sys/syscall.h>
#include <unistd.h>

#include "kernel/waitable.h"

namespace wyn {

void (*g_endQueue)(std::shared_ptr<void>& queue) = nullptr;

namespace {

struct Own {
    ThreadIdentity* id = nullptr;
    ~Own();
};
thread_local Own t_own;
// Read by every call that asks who the caller is: the initial-exec model reads it without a
// call (the layer is loaded with the program).
thread_local ThreadIdentity* t_current [[gnu::tls_model("initial-exec")]] = nullptr;

Own::~Own() {
    if (!id) return;
    t_current = id;  // whatever it went by, the thread ends as itself
    sync::AbandonOwnedMutexes();
    if (id->queue && g_endQueue) g_endQueue(id->queue);
    t_current = nullptr;
    delete id;
    id = nullptr;
}

}  // namespace

ThreadIdentity& OwnIdentity() {
    if (!t_own.id) {
        t_own.id = new ThreadIdentity;
        t_own.id->tid = static_cast<DWORD>(syscall(SYS_gettid));
    }
    return *t_own.id;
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

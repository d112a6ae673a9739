// A whole compile: pass 1 until nothing expands, then passes 2 and 3.
#include "vskcomp_internal.h"

namespace {

// The new buffer of the pass that ran becomes the old buffer of the next.
void Hand(tagCOMPBLOCK* job) {
    job->lpoldtop = job->lpold = job->lpnewtop;
    job->oldsize = job->newsize;
    job->lpnewtop = job->lpnew = nullptr;
    job->newsize = 0;
}

// Runs of pass 1 that may expand; the run after them must expand nothing. A macro that
// contains its own name would expand for ever. Includes 64 files deep take 64 runs.
constexpr int kMaxRuns = 64;

}  // namespace

int WINAPI VSKCOMP_Comp(tagCOMPBLOCK* job) {
    if (!job) return 0;
    // What an earlier compile left (it may have stopped between runs) is not this one's.
    vskcomp::EndExpansion();
    for (int run = 1;; ++run) {
        int expansions = VSKCOMP_Pass1(job);
        if (expansions < 0) return 0;
        Hand(job);
        if (expansions == 0) break;
        if (run > kMaxRuns) {
            vskcomp::EndExpansion();
            return vskcomp::Fail(VSKCOMP_ERR_EXPANSION, vskcomp::S().expandedAt);
        }
    }
    if (!VSKCOMP_Pass2(job)) return 0;
    Hand(job);
    return VSKCOMP_Pass3(job);
}

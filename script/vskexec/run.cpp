// Running scripts: finding and loading a script file (compiled or source), running a code
// block statement by statement (VSKEXEC_Mem, beside the evaluator), and compiling with the
// compiler's error shown.
#include <cstdio>
#include <cstring>
#include <string>

#include "vsk_sjis.h"
#include "vskexec_internal.h"
#include "vskfile.h"
#include "vsktask.h"

using namespace vskexec;

namespace {

// The first that exists of N, N.SNB, <execdir>\N, <execdir>\N.SNB, N.SNA, <execdir>\N.SNA
// (a compiled file wins over a source), or "". The bare names are asked once: a second round
// for the sources would find them only where the first did not. A source is read as it is
// found (`*text`, a block the caller frees), in the same open; a compiled file is only found.
// `*failed`: a source opened and could not be read (its box shown).
std::string Find(tagVALUAREA* ctx, const std::string& name, BYTE** text, bool* failed) {
    *text = nullptr;
    *failed = false;
    std::string dir = std::string(ctx->execdir) + "\\";
    for (const std::string& path : {name, name + ".SNB", dir + name, dir + name + ".SNB",
                                    name + ".SNA", dir + name + ".SNA"}) {
        if (path.size() >= MAX_PATH) continue;
        if (path.back() == 'B') {
            if (VSKFILE_Exist(ctx->hwnd, path.c_str())) return path;
            continue;
        }
        int opened = 0;
        *text = static_cast<BYTE*>(VSKFILE_TryReadBlock(ctx->hwnd, path.c_str(), 1, &opened));
        if (opened) {
            *failed = !*text;
            return path;
        }
    }
    return {};
}

void SendName(tagVALUAREA* ctx, const char* path) {
    std::string line = std::string("@N ") + path;
    if (VSKEXEC_SendTracer(ctx, nullptr)) VSKEXEC_SendTracer(ctx, line.c_str());
}

}  // namespace

int WINAPI VSKEXEC_Compile(tagVALUAREA* ctx, tagCOMPBLOCK* job) {
    if (VSKCOMP_Comp(job)) return 1;
    if (VSKCOMP_GetError() > 0) {
        char text[512] = {};
        VSKCOMP_MakeErrorMessage(job, text);
        VSKTASK_ErrorStop(ctx->hwnd, kCaption, text);
    }
    return 0;
}

int WINAPI VSKEXEC_File(tagVALUAREA* ctx, LPCSTR name) {
    int me = RunningTask(ctx);
    if (!ctx || !name || me < 0) return 0;
    char upper[MAX_PATH];
    std::snprintf(upper, sizeof upper, "%s", name);
    vsk::UpperInPlace(upper);
    BYTE* text = nullptr;
    bool failed = false;
    std::string path = Find(ctx, upper, &text, &failed);
    if (path.empty()) {
        // Let the file library say what is wrong with the name.
        HFILE file = VSKFILE_ReadOpen(ctx->hwnd, upper);
        if (!file) return 0;
        VSKFILE_Close(ctx->hwnd, file);
        path = Find(ctx, upper, &text, &failed);
        if (path.empty()) return 0;
    }
    if (failed) return 0;
    BYTE* code = nullptr;
    size_t used = 0;  // bytes of code, 0: the whole block
    if (path.back() == 'B') {
        code = VSKCOMP_Unpack(ctx->hwnd, path.c_str());
    } else {
        tagCOMPBLOCK job{};
        job.hwnd = ctx->hwnd;
        std::snprintf(job.name, sizeof job.name, "%s", upper);
        job.lpoldtop = job.lpold = text;
        job.oldsize = DWORD(VSKTASK_SizeMemory(ctx->hwnd, text));
        if (!VSKEXEC_Compile(ctx, &job)) {
            VSKTASK_FreeMemory(ctx->hwnd, job.lpoldtop);
            return 0;
        }
        code = job.lpnewtop;
        // The compiler's block has room to spare beyond the code.
        if (job.lpnew > job.lpnewtop) used = size_t(job.lpnew - job.lpnewtop);
    }
    if (!code) return 0;

    char former[MAX_PATH];
    std::memcpy(former, ctx->taskname[me], sizeof former);
    std::snprintf(ctx->taskname[me], sizeof ctx->taskname[me], "%s", path.c_str());
    SendName(ctx, ctx->taskname[me]);
    int formerLine = ctx->taskline[me];
    // Line markers count from 0 and the trace and the error box show line + 1: a script's
    // first line, which has no marker, is line 0.
    ctx->taskline[me] = 0;

    OpenScript(ctx, code, used ? used : VSKTASK_SizeMemory(ctx->hwnd, code));
    int result = VSKEXEC_Mem(ctx, code);
    CloseScript(code);

    std::memcpy(ctx->taskname[me], former, sizeof former);
    SendName(ctx, ctx->taskname[me]);
    ctx->taskline[me] = formerLine;
    VSKTASK_FreeMemory(ctx->hwnd, code);
    VSKEXEC_ClearTaskFlag(ctx, me, VSK_TASKFLAG_RETURN);
    return result;
}

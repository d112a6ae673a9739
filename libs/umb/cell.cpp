// Cells, the library's memory and messages, and the file lookup of its readers.
#include <cstring>

#include "nxl_vfs.h"
#include "umb_internal.h"

namespace {

// Title of every message box this file shows, both the out-of-memory box and the missing-file box.
const char kCaption[] = "UMB33.DLL";

}  // namespace

bool UmbJapanese() {
    // The profile is read on the first call only; the static keeps the answer for the rest of the
    // process.
    static const bool japanese = GetProfileIntA("intl", "iCountry", 0) == 81;
    return japanese;
}

void* UmbAlloc(size_t bytes) {
    if (bytes == 0) bytes = 1;  // an empty block would not lock
    // Repeats the allocate-and-lock attempt until it succeeds or the user picks anything but Retry
    // in the box.
    for (;;) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        if (h) {
            void* p = GlobalLock(h);
            if (p) return p;
            // The handle could not be locked, so it is freed before the next try instead of being
            // lost.
            GlobalFree(h);
        }
        const char* text =
            UmbJapanese()
                ? "ﾒﾓﾘが不足しています。\n他のｱﾌﾟﾘｹｰｼｮﾝを終了して[再試行]してください。\n"
                  "[ｷｬﾝｾﾙ]を選ぶと強制的に処理を継続しますが\nその後の動作は保証されません。"
                : "Out of Memory.\nQuit another apprications, and push [Retry].\nif you select "
                  "[Cancel], it is executed compulsory, but no guarantee.";
        // Cancel, or any answer other than Retry, gives NULL, and every caller must handle that.
        if (MessageBoxA(nullptr, text, kCaption, MB_RETRYCANCEL | MB_ICONHAND | MB_TASKMODAL) !=
            IDRETRY)
            return nullptr;
    }
}

void UmbFree(void* p) {
    if (!p) return;
    // The pointer must be one that UmbAlloc returned: GlobalHandle recovers its block, which is
    // unlocked and then freed.
    HGLOBAL h = GlobalHandle(p);
    if (!h) return;
    GlobalUnlock(h);
    GlobalFree(h);
}

void UmbShowMissing(LPCSTR path) {
    // wsprintfA writes at most 1024 characters, so 1100 holds any result.
    char text[1100];
    wsprintfA(text, UmbJapanese() ? "ファイル \"%s\" が読み込めません。" : "File not found \"%s\".",
              path ? path : "");
    MessageBoxA(nullptr, text, kCaption, MB_OK | MB_ICONHAND);
}

void UmbEmptyCell(tagCELL* cell) {
    if (!cell) return;
    UmbFree(cell->bits);
    std::memset(cell, 0, sizeof *cell);
    // After the memset the mask would be 0, which reads as the key colour 0 where a cleared top
    // bit means keyed (as in ZEM_ZoomCell).
    cell->mask = CELL_MASK_NONE;
}

BYTE* UmbReadFile(LPCSTR path, size_t* size) {
    *size = 0;
    static const NxlVfsRule kRule = {VFS_ENTRY_PACKED, 1};
    tagVFENTRY entry;
    HFILE f = NxlVfs_OpenHFile(path, &kRule, &entry);
    if (f == HFILE_ERROR) {
        UmbShowMissing(path);
        return nullptr;
    }
    // _hread takes a LONG count, so larger entries are refused; a NULL here, like a cancelled
    // allocation, returns without the missing-file box.
    BYTE* data = entry.size <= 0x7FFFFFFFu ? static_cast<BYTE*>(UmbAlloc(entry.size)) : nullptr;
    if (data && _hread(f, data, LONG(entry.size)) != LONG(entry.size)) {
        // An archive cut inside the entry: the file is not all there.
        UmbFree(data);
        data = nullptr;
        UmbShowMissing(path);
    }
    _lclose(f);
    // *size stays 0 on every failure.
    if (data) *size = entry.size;
    return data;
}

int UmbReadCell(LPCSTR path, tagCELL* cell, UmbParser parse) {
    if (!cell) return 0;
    size_t size = 0;
    BYTE* data = UmbReadFile(path, &size);
    if (!data) {
        // Only bits is touched on a failed read; the cell's other fields keep what they held.
        cell->bits = nullptr;
        return 0;
    }
    bool cut = false;
    int ok = parse(data, size, cell, &cut);
    // The cell's pixels are its own block, so the file's bytes are freed whether parsing succeeded
    // or not.
    UmbFree(data);
    // Half a picture would draw as the rest left black: a cut file is not there.
    if (!ok && cut) UmbShowMissing(path);
    return ok;
}

UMBDLL_API int WINAPI UMBDLL_CreateCell(tagCELL* cell, int width, int height) {
    if (!cell) return 0;
    // A non-positive size asks for 0 bytes, which UmbAlloc raises to 1. At two bytes a pixel, 640
    // x 480 needs 614400 bytes.
    size_t bytes = (width > 0 && height > 0) ? size_t(width) * size_t(height) * 2 : 0;
    ZEMPIXEL* bits = static_cast<ZEMPIXEL*>(UmbAlloc(bytes));
    if (!bits) {
        cell->bits = nullptr;
        return 0;
    }
    cell->mode = CELL_MODE_NORMAL;
    cell->xsize = width;
    cell->ysize = height;
    cell->xpos = cell->ypos = cell->xoffset = cell->yoffset = 0;
    cell->mask = CELL_MASK_NONE;
    cell->bits = bits;
    cell->user = 0;
    return 1;
}

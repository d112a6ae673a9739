// The layer record and the layer tree under a master layer.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "krnl_internal.h"
#include "nxlib.h"

namespace {

// Read by ClearContents: while this is false, deleting a layer keeps its texture loaded.
bool g_releaseTextures = true;

// Rebuilds both child arrays without `layer`. If the layer is not a child, nothing happens. When
// the last child goes, Alloc(0) returns null, so both arrays become null and the count becomes 0.
void RemoveChild(tagKRNL* parent, tagKRNL* layer) {
    int n = parent->layer;
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (parent->child[i] == layer) at = i;
    if (at < 0) return;
    tagKRNL** child = krnl::Alloc<tagKRNL*>(n - 1);
    int* recalc = krnl::Alloc<int>(n - 1);
    for (int i = 0, j = 0; i < n; ++i) {
        if (i == at) continue;
        child[j] = parent->child[i];
        recalc[j] = parent->childrecalc[i];
        ++j;
    }
    krnl::Free(parent->child);
    krnl::Free(parent->childrecalc);
    parent->child = child;
    parent->childrecalc = recalc;
    parent->layer = n - 1;
}

// Copies the children into arrays one entry larger and adds `layer` last, marked for
// recalculation. If an allocation fails, the parent is left unchanged and false is returned.
bool AppendChild(tagKRNL* parent, tagKRNL* layer) {
    int n = parent->layer;
    tagKRNL** child = krnl::Alloc<tagKRNL*>(n + 1);
    int* recalc = krnl::Alloc<int>(n + 1);
    if (!child || !recalc) {
        krnl::Free(child);
        krnl::Free(recalc);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        child[i] = parent->child[i];
        recalc[i] = parent->childrecalc[i];
    }
    child[n] = layer;
    recalc[n] = 1;
    krnl::Free(parent->child);
    krnl::Free(parent->childrecalc);
    parent->child = child;
    parent->childrecalc = recalc;
    parent->layer = n + 1;
    return true;
}

// Steps 1 to 4 of a deletion: children, chip slots, chips, texture.
void ClearContents(tagKRNL* layer) {
    while (layer->layer > 0) KRNL_DeleteLayer(layer->child[layer->layer - 1], 1);
    // The child arrays are freed only after every child has been deleted, because each
    // KRNL_DeleteLayer call shrinks them through RemoveChild.
    krnl::Free(layer->child);
    krnl::Free(layer->childrecalc);
    layer->child = nullptr;
    layer->childrecalc = nullptr;
    // Frees each engine chip in the layer's run, from `no` to `no + count - 1`.
    if (layer->hkrn)
        for (int i = 0; i < layer->count; ++i) KRN_DeleteChip(layer->hkrn, layer->no + i);
    krnl::Free(layer->lpchip);
    krnl::Free(layer->lpcalc);
    layer->lpchip = layer->lpcalc = nullptr;
    // The handle is zeroed even when the texture is kept, so a later clear never releases it a
    // second time.
    if (g_releaseTextures && layer->texture.htex && layer->hkrn)
        KRN_DeleteTexture(layer->hkrn, layer->texture.htex);
    layer->texture.htex = 0;
}

bool InSubtree(const tagKRNL* root, const tagKRNL* layer) {
    if (root == layer) return true;
    for (int i = 0; i < root->layer; ++i)
        if (InSubtree(root->child[i], layer)) return true;
    return false;
}

// Adds 1 layer and that layer's chip count for every layer in the subtree, the root included.
void Count(const tagKRNL* layer, int& layers, int& chips) {
    ++layers;
    chips += layer->count;
    for (int i = 0; i < layer->layer; ++i) Count(layer->child[i], layers, chips);
}

}  // namespace

namespace krnl {

// Null is ignored, so cleanup paths can free pointers that may never have been allocated.
void Free(void* p) {
    if (p) KRN_FreeMemory(p);
}

void CopyName(char* dst, const char* src, size_t cap) {
    // A null source copies as an empty name.
    if (!src) src = "";
    NXL_STR_Copy(dst, src, -1, cap);
}

void PrepareRotation(tagKRNL* layer) {
    char order[4] = {};
    // Gets the engine's axis order and then builds the fast rotation from the layer's `rotate`.
    KRN_DefineRotate3D(nullptr, order);
    KRN_MakeFastRotate3D(&layer->ffr, &layer->rotate, order);
}

// Everything except the engine, parent and name is zeroed, including the child and chip pointers.
// Callers must free those first, as KRNL_DeleteLayer does through ClearContents.
void InitLayer(tagKRNL* layer) {
    tagKRN* krn = layer->hkrn;
    tagKRNL* parent = layer->parent;
    char name[KRNL_NAMEMAX];
    std::memcpy(name, layer->name, sizeof name);
    std::memset(layer, 0, sizeof *layer);
    layer->hkrn = krn;
    layer->parent = parent;
    std::memcpy(layer->name, name, sizeof name);
    layer->sw = 1;
    layer->blink = 1;
    layer->shade = 1;
    layer->color = 0xFFFFFFFFu;
    KRN_Set3D(&layer->scale, 1, 1, 1, 0);
    PrepareRotation(layer);
}

void SetReleaseTextures(bool on) { g_releaseTextures = on; }

void MarkSubtree(tagKRNL* layer) {
    layer->recalc = 1;
    for (int i = 0; i < layer->layer; ++i) MarkSubtree(layer->child[i]);
}

// The test is written as count <= chipmax - no so that no + count is never computed. With chipmax
// 100 and no 90, a count of 10 fits but 11 does not.
bool SlotsInside(const tagKRN* krn, int no, int count) {
    return krn && krn->lpchip && no >= 0 && count >= 0 && no <= krn->chipmax &&
           count <= krn->chipmax - no;
}

void Report(const tagKRN* krn, const std::string& text) {
    MessageBoxA(krn ? krn->hwnd : nullptr, text.c_str(), "krnlayer", MB_OK | MB_ICONWARNING);
}

}  // namespace krnl

// The master layer has no parent and carries the fixed master name that KRNL_End checks.
KRNLAPI tagKRNL* WINAPI KRNL_Start(tagKRN* krn) {
    tagKRNL* master = krnl::Alloc<tagKRNL>(1);
    if (!master) return nullptr;
    master->hkrn = krn;
    krnl::CopyName(master->name, KRNL_MASTERNAME);
    krnl::InitLayer(master);
    return master;
}

// Only a layer named as a master is accepted. It is deleted with its whole tree.
KRNLAPI int WINAPI KRNL_End(tagKRNL* master) {
    if (!master || std::strcmp(master->name, KRNL_MASTERNAME) != 0) return 0;
    return KRNL_DeleteLayer(master, 1);
}

KRNLAPI tagKRNL* WINAPI KRNL_CreateLayer(tagKRNL* parent, const char* name) {
    char cut[KRNL_NAMEMAX];
    krnl::CopyName(cut, name);
    // Names must be unique across the whole tree under the master, so a name that is already taken
    // gives null. Callers make the name unique first.
    if (parent && KRNL_SearchLayer(KRNL_GetMasterLayer(parent), cut)) return nullptr;
    tagKRNL* layer = krnl::Alloc<tagKRNL>(1);
    if (!layer) return nullptr;
    // A new layer uses its parent's engine. A layer without a parent gets none.
    layer->hkrn = parent ? parent->hkrn : nullptr;
    layer->parent = parent;
    std::memcpy(layer->name, cut, sizeof cut);
    krnl::InitLayer(layer);
    // If the layer cannot be attached to its parent, it is freed and never returned.
    if (parent && !AppendChild(parent, layer)) {
        krnl::Free(layer);
        return nullptr;
    }
    return layer;
}

// flag 0 empties the layer and resets it in place, keeping its name and its place in the tree. Any
// other flag also detaches it and frees it.
KRNLAPI int WINAPI KRNL_DeleteLayer(tagKRNL* layer, int flag) {
    if (!layer) return 0;
    ClearContents(layer);
    if (flag == 0) {
        krnl::InitLayer(layer);
        return 1;
    }
    if (layer->parent) RemoveChild(layer->parent, layer);
    krnl::Free(layer);
    return 1;
}

// Searches depth-first, checking the layer itself before its children in order.
KRNLAPI tagKRNL* WINAPI KRNL_SearchLayer(tagKRNL* layer, const char* name) {
    if (!layer || !name) return nullptr;
    if (NXL_STR_Compare(layer->name, name, 1, 1)) return layer;
    for (int i = 0; i < layer->layer; ++i)
        if (tagKRNL* found = KRNL_SearchLayer(layer->child[i], name)) return found;
    return nullptr;
}

KRNLAPI tagKRNL* WINAPI KRNL_GetMasterLayer(tagKRNL* layer) {
    if (!layer) return nullptr;
    while (layer->parent) layer = layer->parent;
    return layer;
}

KRNLAPI int WINAPI KRNL_LinkLayer(tagKRNL* newparent, tagKRNL* layer) {
    // A master layer (one with no parent) cannot be moved.
    if (!newparent || !layer || !layer->parent) return 0;
    // The move is refused when the new parent lies inside the moved subtree, because that would
    // form a loop.
    if (KRNL_SearchLayer(layer, newparent->name) || InSubtree(layer, newparent)) return 0;
    tagKRNL* old = layer->parent;
    // The layer is appended before it is removed, so a failed allocation leaves the tree as it
    // was.
    if (!AppendChild(newparent, layer)) return 0;
    RemoveChild(old, layer);
    layer->parent = newparent;
    layer->hkrn = newparent->hkrn;
    newparent->recalc = 1;
    old->recalc = 1;
    krnl::MarkSubtree(layer);
    return 1;
}

// A null layer reports zeros. Vertices are always three per chip.
KRNLAPI int WINAPI KRNL_CountLayer(tagKRNL* layer, int* layers, int* chips, int* vertices) {
    int l = 0, c = 0;
    if (layer) Count(layer, l, c);
    if (layers) *layers = l;
    if (chips) *chips = c;
    if (vertices) *vertices = c * 3;
    return 1;
}

KRNLAPI int WINAPI KRNL_EnumLayer(tagKRNL* layer, tagKRNLINFO* rows) {
    if (!layer || !rows) return 0;
    // The recall returns the position after the last row written, and the difference from `rows`
    // is the number of rows. `rows` must have room for every row written.
    INT_PTR end = KRNL_RecallFunction(KRNLOP_INFO, layer, reinterpret_cast<INT_PTR>(rows), 0, 0);
    return int(reinterpret_cast<tagKRNLINFO*>(end) - rows);
}

KRNLAPI int WINAPI KRNL_GetInfoLayer(tagKRNL* layer, int* no, int* count, tagKRN3D* shift,
                                     tagKRN3D* rotate, tagKRN3D* scale) {
    if (!layer) return 0;
    if (no) *no = layer->no;
    if (count) *count = layer->count;
    if (shift) *shift = layer->shift;
    if (rotate) *rotate = layer->rotate;
    if (scale) *scale = layer->scale;
    return 1;
}

// Tries the name as given, then base.001 up to base.999. The base is cut short enough that the
// suffix fits the field. It returns 0, with the last attempt left in `name`, when all of those are
// taken. For example, if "Layer" is taken, "Layer.001" is tried next.
KRNLAPI int WINAPI KRNL_CheckSameName(tagKRNL* layer, char* name) {
    if (!layer || !name) return 0;
    char original[KRNL_NAMEMAX];
    krnl::CopyName(original, name);
    // The suffix must fit the name field with the original in front of it.
    char base[KRNL_NAMEMAX - 4];
    krnl::CopyName(base, original, sizeof base);
    std::strcpy(name, original);  // never longer than what the caller gave
    for (int i = 1; i <= 999; ++i) {
        if (!KRNL_SearchLayer(layer, name)) return 1;
        std::snprintf(name, KRNL_NAMEMAX, "%s.%03d", base, i);
    }
    return 0;
}

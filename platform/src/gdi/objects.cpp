// GDI objects and device contexts: the handle tables, stock objects, DIB sections and
// their colour tables, object queries, device capabilities and the display mode.
#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "gdi/gdi.h"
#include "gdi/pixel_fill.h"

namespace wynplat {
namespace {

// Handle tables for objects and DCs, keyed by handle value. They hold shared_ptrs, so a record
// returned by FindDc or FindObject stays alive after its handle is erased. Object handles count up
// from 0x10000010 and DC handles from 0x20000010, in steps of 0x10, and are never reused. These
// values all lie far above the 1..31 range that BrushColour reads as system colours.
struct GdiState {
    std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
    std::unordered_map<uintptr_t, std::shared_ptr<Dc>> dcs;
    std::unordered_map<uintptr_t, HDC> ownDcs;  // CS_OWNDC windows
    uintptr_t nextObject = 0x10000010;
    uintptr_t nextDc = 0x20000010;
    // Indexed by stock object index. GetStockObject accepts only 0..17, which matches this size.
    HGDIOBJ stock[18] = {};
    HGDIOBJ defaultBitmap = nullptr;
};

// Allocated once and never freed, so the tables are not destroyed at program exit.
GdiState& G() {
    static auto* g = new GdiState;
    return *g;
}

// The caller must hold GdiLock. The counter only grows, so a deleted handle's value never comes
// back as a new object.
HGDIOBJ AddObjectLocked(std::shared_ptr<GdiObject> o) {
    uintptr_t h = G().nextObject;
    G().nextObject += 0x10;
    G().objects[h] = std::move(o);
    return reinterpret_cast<HGDIOBJ>(h);
}

// Builds the stock objects once. Callers hold GdiLock: FindObject, GetStockObject, and NewDc
// through its callers. A filled WHITE_BRUSH slot means the set is already built.
void MakeStock() {
    GdiState& g = G();
    if (g.stock[WHITE_BRUSH]) return;
    auto brush = [&](int i, COLORREF c, UINT style) {
        auto o = std::make_shared<GdiObject>();
        o->type = OBJ_BRUSH;
        o->stock = true;
        o->color = c;
        o->style = style;
        g.stock[i] = AddObjectLocked(o);
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), BS_SOLID);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), BS_SOLID);
    brush(GRAY_BRUSH, RGB(128, 128, 128), BS_SOLID);
    brush(DKGRAY_BRUSH, RGB(64, 64, 64), BS_SOLID);
    brush(BLACK_BRUSH, RGB(0, 0, 0), BS_SOLID);
    // BS_NULL makes BrushColour fail, so fills with this brush draw nothing.
    brush(NULL_BRUSH, 0, BS_NULL);
    auto pen = [&](int i, COLORREF c, UINT style) {
        auto o = std::make_shared<GdiObject>();
        o->type = OBJ_PEN;
        o->stock = true;
        o->color = c;
        o->style = style;
        g.stock[i] = AddObjectLocked(o);
    };
    pen(WHITE_PEN, RGB(255, 255, 255), PS_SOLID);
    pen(BLACK_PEN, 0, PS_SOLID);
    // PS_NULL makes LineTo and Rectangle skip the outline.
    pen(NULL_PEN, 0, PS_NULL);
    for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                  SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
        auto o = std::make_shared<GdiObject>();
        o->type = OBJ_FONT;
        o->stock = true;
        o->font.lfHeight = i == DEFAULT_GUI_FONT ? -12 : 16;
        o->font.lfWeight = FW_NORMAL;
        o->font.lfCharSet = SHIFTJIS_CHARSET;
        std::strcpy(o->font.lfFaceName, "System");
        g.stock[i] = AddObjectLocked(o);
    }
    auto pal = std::make_shared<GdiObject>();
    // This type matches none of the four cases in SelectObject, so selecting it returns null.
    pal->type = 9;  // palette
    pal->stock = true;
    g.stock[DEFAULT_PALETTE] = AddObjectLocked(pal);
    // A 1x1 32-bit bitmap gives a fresh memory DC a valid target. Being stock, SelectObject never
    // records its selectedIn, and DeleteObject leaves it in place.
    auto bmp = std::make_shared<GdiObject>();
    bmp->type = OBJ_BITMAP;
    bmp->stock = true;
    bmp->dib = MakeDib(1, 1, 32, true, nullptr, nullptr, 0);
    g.defaultBitmap = AddObjectLocked(bmp);
}

// The caller holds GdiLock. A new DC starts with a white brush, a black pen and the system font. A
// memory DC also starts on the 1x1 default bitmap.
HDC NewDc(std::shared_ptr<Dc> dc) {
    MakeStock();
    uintptr_t h = G().nextDc;
    G().nextDc += 0x10;
    dc->handle = reinterpret_cast<HDC>(h);
    dc->brush = G().stock[WHITE_BRUSH];
    dc->pen = G().stock[BLACK_PEN];
    dc->font = G().stock[SYSTEM_FONT];
    if (dc->memory) {
        dc->bitmap = G().defaultBitmap;
    }
    G().dcs[h] = std::move(dc);
    return reinterpret_cast<HDC>(h);
}

// Widens a channel of `bits` bits to 8 by repeating its top bits. For 5 bits, 0x1F gives 0xF8 and
// then 0xF8|0x07 = 0xFF. For 6 bits, 0x20 gives 0x80 and then 0x82. Channels of 8 bits or more
// keep their top 8 bits.
uint32_t Expand(uint32_t v, int bits) {
    if (bits <= 0) return 0;
    if (bits >= 8) return v >> (bits - 8);
    uint32_t r = v << (8 - bits);
    for (int s = bits; s < 8; s += bits) r |= r >> bits;
    return r & 0xFF;
}

}  // namespace

// A plain mutex that is not recursive. Code that holds it must not call FindDc, FindObject or
// RegisterBitmap, because each of those takes it again.
std::mutex& GdiLock() {
    static std::mutex m;
    return m;
}

// Returns a copy of the shared_ptr. The Dc stays usable even if ReleaseDC or DeleteDC erases its
// handle meanwhile.
std::shared_ptr<Dc> FindDc(HDC dc) {
    std::lock_guard<std::mutex> lk(GdiLock());
    auto it = G().dcs.find(reinterpret_cast<uintptr_t>(dc));
    return it == G().dcs.end() ? nullptr : it->second;
}

// Also builds the stock objects, so stock handles resolve before any GetStockObject call.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ h) {
    std::lock_guard<std::mutex> lk(GdiLock());
    MakeStock();
    auto it = G().objects.find(reinterpret_cast<uintptr_t>(h));
    return it == G().objects.end() ? nullptr : it->second;
}

// Rows are padded to whole 32-bit words. For example, w=3 at 24 bpp is 72 bits, which rounds up to
// 3 words, so 12 bytes.
std::shared_ptr<Dib> MakeDib(int w, int h, int bpp, bool topDown, const uint32_t* masks,
                             const RGBQUAD* pal, int palCount) {
    auto d = std::make_shared<Dib>();
    d->w = w;
    d->h = h;
    d->bpp = bpp;
    d->topDown = topDown;
    d->stride = ((w * bpp + 31) / 32) * 4;
    d->mem = AllocatePixels(static_cast<size_t>(d->stride) * h + 4);
    // A 16-bit DIB without bitfields gets 5-5-5 masks. For 24 bpp and paletted formats the masks
    // stay at their defaults, but Decode and Encode never read them.
    if (bpp == 16) {
        d->masks[0] = 0x7C00;
        d->masks[1] = 0x03E0;
        d->masks[2] = 0x001F;
    }
    // Masks passed in are honoured only for 16 and 32 bpp. The bitfields flag is what GetObjectA
    // reports as BI_BITFIELDS.
    if (masks && (bpp == 16 || bpp == 32)) {
        d->bitfields = true;
        std::copy_n(masks, 3, d->masks);
    }
    if (bpp <= 8) {
        // The count is capped at 1 << bpp (2, 16 or 256), so pal[256] is never overrun. With a
        // null pal, the counted entries stay zero, which is black.
        d->palCount = std::clamp(palCount, 0, 1 << bpp);
        if (pal) std::copy_n(pal, d->palCount, d->pal);
    }
    return d;
}

// Takes GdiLock itself, so the caller must not hold it.
HBITMAP RegisterBitmap(std::shared_ptr<Dib> dib) {
    auto o = std::make_shared<GdiObject>();
    o->type = OBJ_BITMAP;
    o->dib = std::move(dib);
    std::lock_guard<std::mutex> lk(GdiLock());
    return static_cast<HBITMAP>(AddObjectLocked(o));
}

// Bytes are assembled little-endian. At 4 bpp, even x is the high nibble: x=2 reads the high
// nibble of byte 1. At 1 bpp the leftmost pixel is bit 7: x=10 reads byte 1, bit 5. There is no
// bounds check, because callers clip first. An unknown bpp reads 0.
uint32_t PixelTarget::GetRaw(int x, int y) const {
    const uint8_t* r = Row(y);
    switch (bpp) {
        case 32: {
            uint32_t v;
            std::memcpy(&v, r + x * 4, 4);
            return v;
        }
        case 24:
            return r[x * 3] | (r[x * 3 + 1] << 8) | (r[x * 3 + 2] << 16);
        case 16:
            return r[x * 2] | (r[x * 2 + 1] << 8);
        case 8:
            return r[x];
        case 4:
            return (r[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
        case 1:
            return (r[x / 8] >> (7 - (x & 7))) & 1;
        default:
            return 0;
    }
}

// Sub-byte formats read, mask and rewrite their byte, which leaves the neighbouring pixels intact.
// There is no bounds check. An unknown bpp writes nothing.
void PixelTarget::PutRaw(int x, int y, uint32_t v) const {
    uint8_t* r = Row(y);
    switch (bpp) {
        case 32:
            std::memcpy(r + x * 4, &v, 4);
            break;
        case 24:
            r[x * 3] = v & 0xFF;
            r[x * 3 + 1] = (v >> 8) & 0xFF;
            r[x * 3 + 2] = (v >> 16) & 0xFF;
            break;
        case 16:
            r[x * 2] = v & 0xFF;
            r[x * 2 + 1] = (v >> 8) & 0xFF;
            break;
        case 8:
            r[x] = static_cast<uint8_t>(v);
            break;
        case 4: {
            int s = (x & 1) ? 0 : 4;
            r[x / 2] = static_cast<uint8_t>((r[x / 2] & ~(0xF << s)) | ((v & 0xF) << s));
            break;
        }
        case 1: {
            int s = 7 - (x & 7);
            r[x / 8] = static_cast<uint8_t>((r[x / 8] & ~(1 << s)) | ((v & 1) << s));
            break;
        }
        default:
            break;
    }
}

// A paletted index with no table, or past palCount, decodes as black. A zero mask gives a zero
// channel. For 5-6-5 green (0x07E0), the shift is 5 and the width is 6 bits, widened by Expand.
COLORREF PixelTarget::Decode(uint32_t raw) const {
    if (bpp <= 8) {
        if (!pal || static_cast<int>(raw) >= palCount) return 0;
        const RGBQUAD& q = pal[raw];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    if (bpp == 24) return RGB((raw >> 16) & 0xFF, (raw >> 8) & 0xFF, raw & 0xFF);
    uint32_t c[3];
    for (int i = 0; i < 3; ++i) {
        uint32_t m = masks[i];
        if (!m) {
            c[i] = 0;
            continue;
        }
        int shift = std::countr_zero(m);
        int bits = std::popcount(m);
        c[i] = Expand((raw & m) >> shift, bits);
    }
    return RGB(c[0], c[1], c[2]);
}

// Paletted targets pick the entry nearest by squared RGB distance. On a tie the first entry wins,
// and an exact match ends the search. An empty palette yields index 0.
uint32_t PixelTarget::Encode(COLORREF col) const {
    uint32_t rgb[3] = {GetRValue(col), GetGValue(col), GetBValue(col)};
    if (bpp <= 8) {
        int best = 0;
        long bestD = -1;
        for (int i = 0; i < palCount; ++i) {
            long dr = long(pal[i].rgbRed) - rgb[0], dg = long(pal[i].rgbGreen) - rgb[1],
                 db = long(pal[i].rgbBlue) - rgb[2];
            long d = dr * dr + dg * dg + db * db;
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = i;
                if (d == 0) break;
            }
        }
        return static_cast<uint32_t>(best);
    }
    if (bpp == 24) return (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t m = masks[i];
        if (!m) continue;
        int shift = std::countr_zero(m);
        int bits = std::popcount(m);
        // Narrower channels keep their top bits: 0xFF in a 5-bit channel becomes 0x1F. Masks wider
        // than 8 bits shift the value left instead.
        uint32_t c = bits >= 8 ? rgb[i] << (bits - 8) : rgb[i] >> (8 - bits);
        v |= (c << shift) & m;
    }
    return v;
}

// Same bpp is required. For 16 and 32 bpp the masks must match. For paletted formats the entries
// must match byte for byte. Two 24-bit targets always match.
bool PixelTarget::SameFormat(const PixelTarget& o) const {
    if (bpp != o.bpp) return false;
    if (bpp == 16 || bpp == 32)
        return masks[0] == o.masks[0] && masks[1] == o.masks[1] && masks[2] == o.masks[2];
    if (bpp <= 8)
        return palCount == o.palCount &&
               (palCount == 0 || std::memcmp(pal, o.pal, sizeof(RGBQUAD) * palCount) == 0);
    return true;
}

// A memory DC draws into its selected bitmap. keepDib holds the Dib alive for the target's life
// even if DeleteObject erases its handle, and pal points into the Dib, so later SetDIBColorTable
// edits show through. A DC with neither memory nor hwnd (the screen) fails.
bool AcquireTarget(const Dc& dc, PixelTarget* t) {
    if (dc.memory) {
        auto o = FindObject(dc.bitmap);
        if (!o || !o->dib) return false;
        Dib& d = *o->dib;
        t->keepDib = o->dib;
        t->bits = d.mem.get();
        t->w = d.w;
        t->h = d.h;
        t->stride = d.stride;
        t->topDown = d.topDown;
        t->bpp = d.bpp;
        std::copy_n(d.masks, 3, t->masks);
        t->pal = d.pal;
        t->palCount = d.palCount;
        return t->Valid();
    }
    if (!dc.hwnd) return false;
    // The lock is taken before the window lookup. It stays in t even when the lookup fails, until
    // t is destroyed.
    t->lock = std::unique_lock<std::recursive_mutex>(WindowLock());
    auto w = FindWindowRecord(dc.hwnd);
    if (!w) return false;
    t->keepWindow = w;
    t->hwnd = dc.hwnd;
    // A window surface is always 32-bit and top-down, with rows of exactly w*4 bytes. The masks
    // keep their XRGB defaults and there is no palette.
    t->bits = reinterpret_cast<uint8_t*>(w->surface.px.get());
    t->w = w->surface.w;
    t->h = w->surface.h;
    t->stride = w->surface.w * 4;
    t->topDown = true;
    t->bpp = 32;
    return t->Valid();
}

bool BrushColour(HBRUSH b, COLORREF* c) {
    // Small values are system colours: no object handle is that small.
    uintptr_t v = reinterpret_cast<uintptr_t>(b);
    // Values 1..31 mean system colour index v-1. Null, non-brush and deleted handles all fail
    // below.
    if (v > 0 && v <= 31) return SysColour(static_cast<int>(v) - 1, c);
    auto o = FindObject(b);
    if (!o || o->type != OBJ_BRUSH || o->style == BS_NULL) return false;
    *c = o->color;
    return true;
}

// The colour is encoded once. The rectangle is clipped to the target, and an empty intersection
// draws nothing. 32-bit rows fill as runs, while other formats go pixel by pixel through PutRaw.
void FillTarget(const PixelTarget& t, RECT r, COLORREF c) {
    RECT bounds{0, 0, t.w, t.h};
    if (!IntersectRect(&r, &r, &bounds)) return;
    uint32_t raw = t.Encode(c);
    for (int y = r.top; y < r.bottom; ++y) {
        if (t.bpp == 32) {
            uint32_t* row = reinterpret_cast<uint32_t*>(t.Row(y));
            FillPixels32(row + r.left, static_cast<size_t>(r.right - r.left), raw);
        } else {
            for (int x = r.left; x < r.right; ++x) t.PutRaw(x, y, raw);
        }
    }
}

}  // namespace wynplat

using namespace wynplat;

// A null hwnd gives a screen DC, whose AcquireTarget fails, so drawing into it does nothing. The
// window lock is released before GdiLock is taken, so the two are never held together here.
HDC WINAPI GetDC(HWND hwnd) {
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    bool ownDc = false;
    if (auto w = FindWindowRecord(hwnd)) {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        // CS_CLASSDC is treated like CS_OWNDC: one lasting DC per window, kept in ownDcs.
        ownDc = w->cls && (w->cls->style & (CS_OWNDC | CS_CLASSDC));
    }
    std::lock_guard<std::mutex> lk(GdiLock());
    if (ownDc) {
        auto it = G().ownDcs.find(reinterpret_cast<uintptr_t>(hwnd));
        if (it != G().ownDcs.end()) return it->second;
    }
    auto dc = std::make_shared<Dc>();
    dc->hwnd = hwnd;
    dc->owned = ownDc;
    HDC h = NewDc(dc);
    if (ownDc) G().ownDcs[reinterpret_cast<uintptr_t>(hwnd)] = h;
    return h;
}

// The hwnd argument is ignored, and memory DCs are refused with 0. An owned DC of a live window
// survives the call. Once its window is gone, it is erased along with its ownDcs entry.
int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc || dc->memory) return 0;
    // What was drawn through it marked its own parts; a window nothing marked is shown whole.
    if (dc->hwnd && IsWindow(dc->hwnd)) MarkDirtyUnlessMarked(dc->hwnd);
    (void)hwnd;
    if (dc->owned && IsWindow(dc->hwnd)) return 1;
    std::lock_guard<std::mutex> lk(GdiLock());
    G().dcs.erase(reinterpret_cast<uintptr_t>(hdc));
    if (dc->owned) G().ownDcs.erase(reinterpret_cast<uintptr_t>(dc->hwnd));
    return 1;
}

// The argument is ignored. The DC starts on the stock 1x1 bitmap.
HDC WINAPI CreateCompatibleDC(HDC) {
    auto dc = std::make_shared<Dc>();
    dc->memory = true;
    std::lock_guard<std::mutex> lk(GdiLock());
    return NewDc(dc);
}

// Clearing selectedIn lets the bitmap be deleted or selected elsewhere. Window DCs are erased here
// too, without ReleaseDC's dirty marking.
BOOL WINAPI DeleteDC(HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lk(GdiLock());
    auto it = G().objects.find(reinterpret_cast<uintptr_t>(dc->bitmap));
    if (it != G().objects.end() && it->second->selectedIn == hdc) it->second->selectedIn = nullptr;
    G().dcs.erase(reinterpret_cast<uintptr_t>(hdc));
    return TRUE;
}

// FindDc and FindObject run before the lock because GdiLock is not recursive. Returns the previous
// handle, or null on failure.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ obj) {
    auto dc = FindDc(hdc);
    auto o = FindObject(obj);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(GdiLock());
    HGDIOBJ old = nullptr;
    switch (o->type) {
        case OBJ_BITMAP: {
            if (!dc->memory) return nullptr;
            // A bitmap whose recorded DC has since been deleted counts as free.
            if (o->selectedIn && o->selectedIn != hdc &&
                G().dcs.count(reinterpret_cast<uintptr_t>(o->selectedIn)))
                return nullptr;  // already in another DC
            old = dc->bitmap;
            auto it = G().objects.find(reinterpret_cast<uintptr_t>(old));
            if (it != G().objects.end() && it->second->selectedIn == hdc)
                it->second->selectedIn = nullptr;
            // Stock bitmaps are never tied to a DC, so the default bitmap can sit in any number of
            // memory DCs.
            if (!o->stock) o->selectedIn = hdc;
            dc->bitmap = obj;
            break;
        }
        case OBJ_BRUSH:
            old = dc->brush;
            dc->brush = obj;
            break;
        case OBJ_PEN:
            old = dc->pen;
            dc->pen = obj;
            break;
        case OBJ_FONT:
            old = dc->font;
            dc->font = obj;
            break;
        default:
            return nullptr;
    }
    return old;
}

// Stock objects report success but stay. If a DC still holds the handle of an erased brush or pen,
// FindObject returns null for it, so fills and lines through that DC draw nothing.
BOOL WINAPI DeleteObject(HGDIOBJ obj) {
    std::lock_guard<std::mutex> lk(GdiLock());
    auto it = G().objects.find(reinterpret_cast<uintptr_t>(obj));
    if (it == G().objects.end()) return FALSE;
    if (it->second->stock) return TRUE;
    // A bitmap still selected into a DC stays until it is selected out.
    if (it->second->selectedIn &&
        G().dcs.count(reinterpret_cast<uintptr_t>(it->second->selectedIn)))
        return FALSE;
    G().objects.erase(it);
    return TRUE;
}

HGDIOBJ WINAPI GetStockObject(int index) {
    std::lock_guard<std::mutex> lk(GdiLock());
    MakeStock();
    // Index checked only after MakeStock. Indices in range that have no stock object (null slots)
    // return null.
    if (index < 0 || index >= 18) return nullptr;
    return G().stock[index];
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    auto dc = FindDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_BITMAP:
            return dc->bitmap;
        case OBJ_BRUSH:
            return dc->brush;
        case OBJ_PEN:
            return dc->pen;
        case OBJ_FONT:
            return dc->font;
        default:
            return nullptr;
    }
}

DWORD WINAPI GetObjectType(HGDIOBJ obj) {
    // DC handles are looked up first. They come from a separate range, so no object handle matches
    // a DC.
    if (auto dc = FindDc(static_cast<HDC>(obj))) return dc->memory ? OBJ_MEMDC : OBJ_DC;
    auto o = FindObject(obj);
    return o ? o->type : 0;
}

// A null `out` returns the size the type needs. A bitmap fills a DIBSECTION if `size` allows, else
// only its BITMAP part, else nothing.
int WINAPI GetObjectA(HGDIOBJ obj, int size, LPVOID out) {
    auto o = FindObject(obj);
    if (!o) return 0;
    switch (o->type) {
        case OBJ_BITMAP: {
            const Dib& d = *o->dib;
            DIBSECTION ds{};
            ds.dsBm.bmType = 0;
            ds.dsBm.bmWidth = d.w;
            ds.dsBm.bmHeight = d.h;
            ds.dsBm.bmWidthBytes = d.stride;
            ds.dsBm.bmPlanes = 1;
            ds.dsBm.bmBitsPixel = static_cast<WORD>(d.bpp);
            ds.dsBm.bmBits = d.mem.get();
            ds.dsBmih.biSize = 40;
            ds.dsBmih.biWidth = d.w;
            // A negative height marks top-down rows, matching CreateDIBSection's convention.
            ds.dsBmih.biHeight = d.topDown ? -d.h : d.h;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = static_cast<WORD>(d.bpp);
            ds.dsBmih.biCompression = d.bitfields ? BI_BITFIELDS : BI_RGB;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(d.stride * d.h);
            ds.dsBmih.biClrUsed = static_cast<DWORD>(d.palCount);
            if (d.bpp == 16 || d.bpp == 32) std::copy_n(d.masks, 3, ds.dsBitfields);
            if (!out) return sizeof(DIBSECTION);
            if (size >= static_cast<int>(sizeof(DIBSECTION))) {
                std::memcpy(out, &ds, sizeof ds);
                return sizeof(DIBSECTION);
            }
            if (size >= static_cast<int>(sizeof(BITMAP))) {
                std::memcpy(out, &ds.dsBm, sizeof(BITMAP));
                return sizeof(BITMAP);
            }
            return 0;
        }
        case OBJ_BRUSH: {
            LOGBRUSH lb{o->style, o->color, 0};
            if (!out) return sizeof lb;
            if (size < static_cast<int>(sizeof lb)) return 0;
            std::memcpy(out, &lb, sizeof lb);
            return sizeof lb;
        }
        case OBJ_PEN: {
            LOGPEN lp{o->style, POINT{o->width, 0}, o->color};
            if (!out) return sizeof lp;
            if (size < static_cast<int>(sizeof lp)) return 0;
            std::memcpy(out, &lp, sizeof lp);
            return sizeof lp;
        }
        case OBJ_FONT: {
            if (!out) return sizeof(LOGFONTA);
            int n = std::min<int>(size, sizeof(LOGFONTA));
            std::memcpy(out, &o->font, n);
            return n;
        }
        default:
            return 0;
    }
}

// *bits stays null unless a bitmap is made. Masks, then the colour table, are read right after the
// header. biSize gives the header's length, and 40 is used when it is zero.
HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE,
                                DWORD) {
    if (bits) *bits = nullptr;
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bpp = h.biBitCount;
    LONG w = h.biWidth, hh = h.biHeight;
    bool okBpp = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    bool okComp =
        h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32));
    // INT32_MIN is refused because std::abs of it overflows. Width and |height| are each capped at
    // 32768.
    if (!okBpp || !okComp || w <= 0 || hh == 0 || hh == INT32_MIN || w > 32768 ||
        std::abs(hh) > 32768) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + (h.biSize ? h.biSize : 40);
    uint32_t masks[3];
    const uint32_t* m = nullptr;
    if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(masks, after, sizeof masks);
        m = masks;
    }
    std::vector<RGBQUAD> pal;
    if (bpp <= 8) {
        // An empty biClrUsed means a full table. For example, 4 bpp with 0 gives 16 entries, and 8
        // bpp with 300 is capped at 256. With usage other than DIB_RGB_COLORS, the table keeps its
        // count but stays zeroed.
        int n = h.biClrUsed ? std::min<int>(h.biClrUsed, 1 << bpp) : 1 << bpp;
        pal.resize(n);
        if (usage == DIB_RGB_COLORS) std::memcpy(pal.data(), after, sizeof(RGBQUAD) * n);
    }
    auto dib = MakeDib(w, std::abs(hh), bpp, hh < 0, m, pal.data(), static_cast<int>(pal.size()));
    void* p = dib->mem.get();
    HBITMAP b = RegisterBitmap(std::move(dib));
    if (bits) *bits = p;
    return b;
}

// From a memory DC holding a non-stock bitmap, the new bitmap copies its bpp, bitfield masks and
// palette. Otherwise it is 32-bit XRGB. It is always top-down.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto dc = FindDc(hdc);
    if (dc && dc->memory) {
        auto o = FindObject(dc->bitmap);
        if (o && o->dib && !o->stock) {
            const Dib& d = *o->dib;
            return RegisterBitmap(MakeDib(width, height, d.bpp, true,
                                          d.bitfields ? d.masks : nullptr, d.pal, d.palCount));
        }
    }
    return RegisterBitmap(MakeDib(width, height, 32, true, nullptr, nullptr, 0));
}

// Copies at most up to palCount. For example, palCount 16, start 10 and count 20 copies 6 entries.
UINT WINAPI GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
    auto dc = FindDc(hdc);
    if (!dc || !dc->memory || !colors) return 0;
    auto o = FindObject(dc->bitmap);
    if (!o || !o->dib || o->dib->bpp > 8) return 0;
    const Dib& d = *o->dib;
    if (start >= static_cast<UINT>(d.palCount)) return 0;
    UINT n = std::min<UINT>(count, d.palCount - start);
    std::copy_n(d.pal + start, n, colors);
    return n;
}

// Bounded by 1 << bpp, not palCount, and palCount grows to cover what was written. For example,
// palCount 2 at 8 bpp, then start 4 and count 3, makes palCount 7; entries 2 and 3 keep their old
// values.
UINT WINAPI SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
    auto dc = FindDc(hdc);
    if (!dc || !dc->memory || !colors) return 0;
    auto o = FindObject(dc->bitmap);
    if (!o || !o->dib || o->dib->bpp > 8) return 0;
    Dib& d = *o->dib;
    UINT cap = 1u << d.bpp;
    if (start >= cap) return 0;
    UINT n = std::min<UINT>(count, cap - start);
    std::copy_n(colors, n, d.pal + start);
    d.palCount = std::max<int>(d.palCount, start + n);
    return n;
}

// A null hdc is allowed. The depth is always reported as 32 bpp at 96 dpi. The sizes are
// millimetres at 96 pixels per inch: 1920 pixels gives 1920*254/960 = 508.
int WINAPI GetDeviceCaps(HDC hdc, int index) {
    if (hdc && !FindDc(hdc)) return 0;
    int sw, sh;
    ScreenSize(&sw, &sh);
    switch (index) {
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        case HORZRES:
            return sw;
        case VERTRES:
            return sh;
        case HORZSIZE:
            return sw * 254 / 960;
        case VERTSIZE:
            return sh * 254 / 960;
        case NUMCOLORS:
            return -1;
        case SIZEPALETTE:
            return 0;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case VREFRESH:
            return 60;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
                   RC_STRETCHDIB;
        default:
            return 0;
    }
}

HBRUSH WINAPI CreateSolidBrush(COLORREF c) {
    auto o = std::make_shared<GdiObject>();
    o->type = OBJ_BRUSH;
    // The colour is masked to 24 bits, so the high byte never reaches encoding.
    o->color = c & 0xFFFFFF;
    o->style = BS_SOLID;
    std::lock_guard<std::mutex> lk(GdiLock());
    return static_cast<HBRUSH>(AddObjectLocked(o));
}

// Created like any solid brush, then flagged stock under the lock, so DeleteObject reports success
// and leaves it.
HBRUSH wynplat::CreateSystemBrush(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    std::lock_guard<std::mutex> lk(GdiLock());
    G().objects[reinterpret_cast<uintptr_t>(b)]->stock = true;
    return b;
}

// Only solid and null styles exist here. Any other style becomes a solid brush of lbColor.
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* b) {
    if (!b) return nullptr;
    if (b->lbStyle == BS_NULL) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return CreateSolidBrush(b->lbColor);
}

HPEN WINAPI CreatePen(int style, int width, COLORREF c) {
    auto o = std::make_shared<GdiObject>();
    o->type = OBJ_PEN;
    o->color = c & 0xFFFFFF;
    o->style = static_cast<UINT>(style);
    // Widths below 1 become 1. LineTo's Plot squares use this width.
    o->width = std::max(1, width);
    std::lock_guard<std::mutex> lk(GdiLock());
    return static_cast<HPEN>(AddObjectLocked(o));
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) return nullptr;
    auto o = std::make_shared<GdiObject>();
    o->type = OBJ_FONT;
    o->font = *lf;
    // The face name is forced to end within LF_FACESIZE.
    o->font.lfFaceName[LF_FACESIZE - 1] = 0;
    std::lock_guard<std::mutex> lk(GdiLock());
    return static_cast<HFONT>(AddObjectLocked(o));
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // lf is zeroed and the copy stops one short of LF_FACESIZE, so the name stays terminated.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

// ---- display mode ----
namespace {
const struct {
    int w, h;
} kModes[] = {{640, 480},   {800, 600},   {1024, 768}, {1280, 720},
              {1280, 1024}, {1600, 1200}, {1920, 1080}};
constexpr int kDepths[] = {16, 32};

// Clears the caller's dmSize bytes, or the whole struct when dmSize is 0. Only size, depth and a
// 60 Hz rate are filled in.
void FillMode(DEVMODEA* m, int w, int h, int bits) {
    WORD size = m->dmSize ? m->dmSize : sizeof(DEVMODEA);
    std::memset(m, 0, std::min<size_t>(size, sizeof(DEVMODEA)));
    m->dmSize = sizeof(DEVMODEA);
    std::strcpy(reinterpret_cast<char*>(m->dmDeviceName), "DISPLAY");
    m->dmFields =
        DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
    m->dmBitsPerPel = bits;
    m->dmPelsWidth = w;
    m->dmPelsHeight = h;
    m->dmDisplayFrequency = 60;
}
}  // namespace

BOOL WINAPI EnumDisplaySettingsA(LPCSTR, DWORD index, LPDEVMODEA mode) {
    if (!mode) return FALSE;
    // Current settings come from the screen size and registry settings from the desktop size. Both
    // report 32 bits.
    if (index == ENUM_CURRENT_SETTINGS || index == ENUM_REGISTRY_SETTINGS) {
        int w, h;
        if (index == ENUM_REGISTRY_SETTINGS)
            GetDisplay().DesktopSize(&w, &h);
        else
            ScreenSize(&w, &h);
        FillMode(mode, w, h, 32);
        return TRUE;
    }
    constexpr DWORD n = std::size(kModes) * std::size(kDepths);
    if (index >= n) return FALSE;
    // index/2 picks the mode and index%2 one of the two depths. For example, index 5 gives
    // 1024x768 at 32 bits, out of 14 entries.
    FillMode(mode, kModes[index / 2].w, kModes[index / 2].h, kDepths[index % 2]);
    return TRUE;
}

// A null mode, or one without a size field, returns to the desktop. CDS_TEST only validates. A
// size field left out takes the current screen size. The depth is checked but not applied, and the
// size must appear in kModes.
LONG WINAPI ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD flags) {
    if (!mode || !(mode->dmFields & (DM_PELSWIDTH | DM_PELSHEIGHT))) {
        // Back to the desktop (the refresh rate and flags a caller passes back change nothing).
        if (!(flags & CDS_TEST)) SetScreenMode(false, 0, 0);
        return DISP_CHANGE_SUCCESSFUL;
    }
    int w, h;
    ScreenSize(&w, &h);
    if (mode->dmFields & DM_PELSWIDTH) w = static_cast<int>(mode->dmPelsWidth);
    if (mode->dmFields & DM_PELSHEIGHT) h = static_cast<int>(mode->dmPelsHeight);
    if (mode->dmFields & DM_BITSPERPEL) {
        DWORD b = mode->dmBitsPerPel;
        if (b != 8 && b != 15 && b != 16 && b != 24 && b != 32) return DISP_CHANGE_BADMODE;
    }
    bool known = false;
    for (auto& m : kModes) known |= m.w == w && m.h == h;
    if (!known) return DISP_CHANGE_BADMODE;
    if (!(flags & CDS_TEST)) SetScreenMode(true, w, h);
    return DISP_CHANGE_SUCCESSFUL;
}

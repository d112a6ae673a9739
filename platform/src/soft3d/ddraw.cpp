// DirectDraw over memory surfaces: the drivers (the primary display driver and one 3D
// accelerator), cooperative levels, display modes, surfaces with Blt, Flip and Lock, clippers
// and palettes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <immintrin.h>

#include "soft3d/objects.h"
#include "soft3d/present.h"
#include "wynplat.h"

namespace soft3d {
namespace {

// Level set by WynPlat_SetDirect3DRefusal. At 1 or above, DirectDrawCreate rejects the
// accelerator's GUID and DirectDrawEnumerateA lists only the primary display driver. It is atomic,
// so a store from one thread and loads from another need no lock.
std::atomic<int> gRefusal{0};

// The display: the mode a full-screen program set, else the desktop.
std::mutex gDisplayLock;
// True only between a successful SetDisplayMode and RestoreDisplayMode. While false,
// CurrentDisplayMode reports the desktop and ignores gMode. Both are guarded by gDisplayLock.
bool gModeSet = false;
// The mode last set by SetDisplayMode. Its initial value is never reported, because gModeSet
// starts false and every store to gModeSet = true also stores a new gMode.
DisplayMode gMode{800, 600, 16};

// The accelerator's identifier (the primary display driver has none).
constexpr GUID kAcceleratorGuid = {
    0x5A0F3D10, 0x7B21, 0x11D0, {0x9C, 0x4E, 0x00, 0xA0, 0x24, 0x5B, 0x31, 0x07}};

// The sizes SetDisplayMode accepts. Depth is checked separately and must be 16.
struct ModeEntry {
    int width, height;
};
// SetDisplayMode scans the whole list for an exact width and height match, so the order of entries
// does not matter.
constexpr ModeEntry kModes[] = {{640, 480}, {800, 600}, {1024, 768}};

// A null pointer compares unequal, so callers need not test for null before comparing.
bool SameGuid(const GUID* a, const GUID& b) { return a && IsEqualGUID(*a, b); }

}  // namespace

int Refusal() { return gRefusal.load(); }

// The set mode is read under gDisplayLock, so a concurrent SetDisplayMode or RestoreDisplayMode is
// never seen half written. The desktop query also runs inside the lock.
DisplayMode CurrentDisplayMode() {
    std::lock_guard<std::mutex> lock(gDisplayLock);
    if (gModeSet) return gMode;
    return DisplayMode{DesktopWidth(), DesktopHeight(), DesktopBitsPerPixel()};
}

// 24 and 32 bits map to XRGB8888; anything below 24, such as 8 or 15, maps to RGB565. Primary
// surfaces and default off-screen surfaces therefore take one of these two formats.
Format FormatForBpp(int bpp) { return bpp >= 24 ? Format::XRGB8888 : Format::RGB565; }

// The whole record is zeroed first, so fields not set here, such as the alpha mask or the FourCC
// code, read as zero. The masks follow the packed layouts: RGB565 red is the top 5 of 16 bits
// (0xF800), and RGB555 red starts one bit lower (0x7C00).
void DescribeFormat(Format format, DDPIXELFORMAT& pf) {
    std::memset(&pf, 0, sizeof pf);
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_RGB;
    switch (format) {
        case Format::RGB565:
            pf.dwRGBBitCount = 16;
            pf.dwRBitMask = 0xF800;
            pf.dwGBitMask = 0x07E0;
            pf.dwBBitMask = 0x001F;
            break;
        case Format::RGB555:
            pf.dwRGBBitCount = 16;
            pf.dwRBitMask = 0x7C00;
            pf.dwGBitMask = 0x03E0;
            pf.dwBBitMask = 0x001F;
            break;
        case Format::XRGB8888:
            pf.dwRGBBitCount = 32;
            pf.dwRBitMask = 0xFF0000;
            pf.dwGBitMask = 0x00FF00;
            pf.dwBBitMask = 0x0000FF;
            break;
    }
}

namespace {

// The colour format a pixel format record asks for, or false.
bool FormatFromPixelFormat(const DDPIXELFORMAT& pf, Format& out) {
    // DDPF_RGB is required, and records with alpha or a FourCC code are rejected. Anything that
    // fails here or matches no format returns false, and CreateSurface then answers
    // DDERR_INVALIDPIXELFORMAT.
    if (!(pf.dwFlags & DDPF_RGB) || (pf.dwFlags & (DDPF_ALPHAPIXELS | DDPF_FOURCC))) return false;
    // Candidates are built with DescribeFormat, so parsing and describing stay consistent. The bit
    // count and all three masks must match exactly: a 16-bit record with 0x7C00 red yields RGB555,
    // while one with 0xF800 red yields RGB565.
    for (Format f : {Format::RGB565, Format::RGB555, Format::XRGB8888}) {
        DDPIXELFORMAT d;
        DescribeFormat(f, d);
        if (pf.dwRGBBitCount == d.dwRGBBitCount && pf.dwRBitMask == d.dwRBitMask &&
            pf.dwGBitMask == d.dwGBitMask && pf.dwBBitMask == d.dwBBitMask) {
            out = f;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- Surface

Surface::Surface(DirectDraw* owner, const DDSURFACEDESC& desc, Format format, int depthBits)
    : owner_(owner), desc_(desc), format_(format), depthBits_(depthBits) {
    // The surface holds a reference on the DirectDraw that made it and releases it last in the
    // destructor, so the driver outlives each of its surfaces.
    if (owner_) owner_->AddRef();
    // Depth surfaces use 2 bytes a pixel at 16 bits and 4 at 24 or 32. Colour surfaces take their
    // size from the format.
    bytesPerPixel_ = depthBits_ ? (depthBits_ == 16 ? 2 : 4) : BytesPerPixel(format_);
    // The row length is rounded up to a multiple of 4 bytes. For example, width 3 at 2 bytes gives
    // 6, rounded to 8.
    LONG pitch = static_cast<LONG>((desc_.dwWidth * bytesPerPixel_ + 3) & ~3u);
    // Only colour surfaces get a bitmap, and so only they can open a DC or be presented. When the
    // bitmap is created, its own pitch replaces the computed one.
    if (!depthBits_) {
        int dibPitch = 0;
        bitmap_ = CreateSurfaceBitmap(Width(), Height(), format_, &bits_, &dibPitch);
        if (bitmap_) pitch = dibPitch;
    }
    // The descriptor is marked with what the constructor now knows, whatever flags the caller
    // passed.
    desc_.dwSize = sizeof(DDSURFACEDESC);
    desc_.dwFlags |= DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc_.lPitch = pitch;
    // A depth surface records its bit depth both in a Z-buffer pixel format and in
    // dwZBufferBitDepth, so either field reads correctly.
    if (depthBits_) {
        std::memset(&desc_.ddpfPixelFormat, 0, sizeof desc_.ddpfPixelFormat);
        desc_.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc_.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
        desc_.ddpfPixelFormat.dwZBufferBitDepth = static_cast<DWORD>(depthBits_);
        desc_.dwFlags |= DDSD_ZBUFFERBITDEPTH;
        desc_.dwZBufferBitDepth = static_cast<DWORD>(depthBits_);
    } else {
        DescribeFormat(format_, desc_.ddpfPixelFormat);
    }
    // The stored descriptor never carries a pixel pointer. Lock writes lpSurface only into the
    // copy it hands back.
    desc_.lpSurface = nullptr;
    // Plain memory of pitch times height bytes is allocated only when there is no bitmap: for
    // depth surfaces, or when bitmap creation failed. bits_ then points into memory_.
    if (!bitmap_) {
        memory_ = wynplat::AllocatePixels(static_cast<size_t>(pitch) * desc_.dwHeight);
        bits_ = memory_.get();
    }
    // A source key given at creation behaves as if SetColorKey had been called with it.
    if (desc_.dwFlags & DDSD_CKSRCBLT) {
        srcKeySet_ = true;
        srcKey_ = desc_.ddckCKSrcBlt;
    }
}

Surface::~Surface() {
    // Every call that reads or writes a surface's pixels (or lets them go) waits for the
    // drawing queued before it.
    FinishDrawing();
    // The handle that GetHandle registered is dropped before the pixels go away.
    ForgetTextureHandle(handle_);
    // The DC is closed before the bitmap it draws into is deleted.
    if (dc_) CloseSurfaceDC(dc_);
    DeleteSurfaceBitmap(bitmap_);
    // Each attached surface, clipper and palette holds a reference taken by this surface. Each is
    // released here, and the owner is released last.
    if (back_) back_->Release();
    if (depth_) depth_->Release();
    if (clipper_) clipper_->Release();
    if (palette_) palette_->Release();
    if (owner_) owner_->Release();
}

HRESULT Surface::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    // Depth surfaces cannot be queried as textures. Each successful query adds a reference that
    // the caller must release.
    if (riid == IID_IUnknown || riid == IID_IDirectDrawSurface) {
        *out = static_cast<IDirectDrawSurface*>(this);
    } else if (riid == IID_IDirect3DTexture2 && !depthBits_) {
        *out = static_cast<IDirect3DTexture2*>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG Surface::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG Surface::Release() {
    const int left = --refs_;
    // The surface deletes itself when the count reaches zero. The value returned is the count
    // after the decrement.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// No reference is added: the reference from the `new` in CreateSurface passes to this surface, and
// the destructor releases it.
void Surface::AttachBackBuffer(Surface* back) { back_ = back; }

// Only a depth surface can be attached, only to a colour surface with no depth surface yet, and
// only when the two sizes match exactly. The attached surface gains a reference.
HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE surface) {
    FinishDrawing();
    auto* s = static_cast<Surface*>(surface);
    if (!s || s == this) return DDERR_INVALIDPARAMS;
    if (!s->IsDepth() || IsDepth()) return DDERR_UNSUPPORTED;
    if (depth_) return DDERR_SURFACEALREADYATTACHED;
    if (s->Width() != Width() || s->Height() != Height()) return DDERR_INVALIDPARAMS;
    s->AddRef();
    depth_ = s;
    return DD_OK;
}

// Flags are ignored. Only the attached depth surface can be removed; a back buffer cannot be
// detached this way.
HRESULT Surface::DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE surface) {
    FinishDrawing();
    auto* s = static_cast<Surface*>(surface);
    if (s && s == depth_) {
        depth_ = nullptr;
        s->Release();
        return DD_OK;
    }
    return DDERR_NOTFOUND;
}

// When both BACKBUFFER and ZBUFFER are asked for and both surfaces exist, the depth surface is
// returned, because it is tested second.
HRESULT Surface::GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* out) {
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    Surface* found = nullptr;
    if ((caps->dwCaps & DDSCAPS_BACKBUFFER) && back_) found = back_;
    if ((caps->dwCaps & DDSCAPS_ZBUFFER) && depth_) found = depth_;
    if (!found) return DDERR_NOTFOUND;
    found->AddRef();
    *out = found;
    return DD_OK;
}

HRESULT Surface::GetCaps(LPDDSCAPS caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = desc_.ddsCaps;
    return DD_OK;
}

// *out is written before the test, so with no clipper the caller gets null together with
// DDERR_NOTFOUND.
HRESULT Surface::GetClipper(LPDIRECTDRAWCLIPPER* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = clipper_;
    if (!clipper_) return DDERR_NOTFOUND;
    clipper_->AddRef();
    return DD_OK;
}

// AddRef runs before Release, so setting the clipper already held never frees it in between.
// Passing null detaches it.
HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER clipper) {
    auto* c = static_cast<Clipper*>(clipper);
    if (c) c->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = c;
    return DD_OK;
}

HRESULT Surface::GetPalette(LPDIRECTDRAWPALETTE* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = palette_;
    if (!palette_) return DDERR_NOTFOUND;
    palette_->AddRef();
    return DD_OK;
}

// The same reference order as SetClipper, so setting the current palette again keeps it alive.
HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE palette) {
    auto* p = static_cast<Palette*>(palette);
    if (p) p->AddRef();
    if (palette_) palette_->Release();
    palette_ = p;
    return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key) {
    if (!key) return DDERR_INVALIDPARAMS;
    // Only a source-blit key is stored. Asking for any other kind reports no key.
    if (!(flags & DDCKEY_SRCBLT) || !srcKeySet_) return DDERR_NOCOLORKEY;
    *key = srcKey_;
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_UNSUPPORTED;
    // A null key clears the source key; the flags must still include DDCKEY_SRCBLT.
    if (!key) {
        srcKeySet_ = false;
        return DD_OK;
    }
    srcKeySet_ = true;
    srcKey_ = *key;
    // Without DDCKEY_COLORSPACE the key is a single value: high is made equal to low, so low 0x1F
    // keys exactly 0x1F.
    if (!(flags & DDCKEY_COLORSPACE)) srcKey_.dwColorSpaceHighValue = srcKey_.dwColorSpaceLowValue;
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format) {
    if (!format) return DDERR_INVALIDPARAMS;
    *format = desc_.ddpfPixelFormat;
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    *desc = desc_;
    // The current key is written over whatever key desc_ held from creation, so a key set later
    // also appears.
    if (srcKeySet_) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = srcKey_;
    }
    return DD_OK;
}

// Memory surfaces are never lost, so IsLost and Restore always report success.
HRESULT Surface::IsLost() { return DD_OK; }
HRESULT Surface::Restore() { return DD_OK; }

// Right and bottom are exclusive. The rectangle must be non-empty and lie wholly inside, so
// {0,0,Width,Height} passes and {0,0,0,5} fails.
bool Surface::ValidRect(const RECT& r) const {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= Width() && r.bottom <= Height();
}

// The returned pointer addresses the rectangle's top-left pixel. For example, left 10 and top 2 at
// pitch 1600 and 2 bytes a pixel give offset 2*1600+10*2 = 3220. Locks never block or conflict;
// locks_ only counts them for Unlock.
HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE) {
    FinishDrawing();
    if (!desc) return DDERR_INVALIDPARAMS;
    RECT r{0, 0, Width(), Height()};
    if (rect) {
        if (!ValidRect(*rect)) return DDERR_INVALIDRECT;
        r = *rect;
    }
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = bits_ + static_cast<size_t>(r.top) * desc_.lPitch +
                      static_cast<size_t>(r.left) * bytesPerPixel_;
    ++locks_;
    return DD_OK;
}

HRESULT Surface::Unlock(LPVOID) {
    // Once every Lock has been matched by an Unlock, further Unlock calls fail.
    if (locks_ == 0) return DDERR_NOTLOCKED;
    --locks_;
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* dc) {
    FinishDrawing();
    // Depth surfaces have no bitmap, so they cannot give a DC.
    if (!dc || depthBits_) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    // Only one DC at a time: a second GetDC before ReleaseDC fails.
    if (dc_) return DDERR_DCALREADYCREATED;
    dc_ = OpenSurfaceDC(bitmap_);
    if (!dc_) return DDERR_CANTCREATEDC;
    *dc = dc_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
    FinishDrawing();
    // Only the DC that this surface handed out is accepted.
    if (!dc || dc != dc_) return DDERR_NODC;
    CloseSurfaceDC(dc_);
    dc_ = nullptr;
    return DD_OK;
}

HWND Surface::PresentationWindow() const {
    // A clipper's window takes precedence over the window given to SetCooperativeLevel. The result
    // is null when there is neither.
    if (clipper_ && clipper_->hwnd) return clipper_->hwnd;
    return owner_ ? owner_->Window() : nullptr;
}

// AsImage and AsDepth return views, not copies. They point at the surface's pixels and are valid
// only while the surface lives.
Image Surface::AsImage() const {
    Image img;
    img.bits = const_cast<uint8_t*>(bits_);
    img.pitch = desc_.lPitch;
    img.width = Width();
    img.height = Height();
    img.format = format_;
    return img;
}

Depth Surface::AsDepth() const {
    Depth d;
    d.bits = const_cast<uint8_t*>(bits_);
    d.pitch = desc_.lPitch;
    d.width = Width();
    d.height = Height();
    d.depthBits = depthBits_;
    return d;
}

// The record is refreshed on each call, so a SetColorKey after GetHandle takes effect. The
// reference points at a member that the next call overwrites.
const Texture& Surface::AsTexture() {
    texture_.bits = bits_;
    texture_.pitch = desc_.lPitch;
    texture_.width = Width();
    texture_.height = Height();
    texture_.format = format_;
    texture_.keyed = srcKeySet_;
    texture_.keyLow = srcKey_.dwColorSpaceLowValue;
    texture_.keyHigh = srcKey_.dwColorSpaceHighValue;
    return texture_;
}

namespace {

inline uint32_t ReadPixel(const uint8_t* row, int x, int bpp) {
    // Any width other than 4 is read as 2 bytes. memcpy allows unaligned rows.
    if (bpp == 4) {
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, row + x * 2, 2);
    return v;
}

inline void WritePixel(uint8_t* row, int x, int bpp, uint32_t v) {
    if (bpp == 4) {
        std::memcpy(row + x * 4, &v, 4);
    } else {
        // Bits above 16 are dropped when writing a 2-byte pixel.
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(row + x * 2, &w, 2);
    }
}

// Where the processor has AVX-512BW (and WYN_SOFT3D_SPANS asks for no narrower loops, as it
// does of the rasterizer), keyed rows go 16 or 32 pixels a register, the key test a lane
// mask, and only the kept pixels are stored: the destination is never read.
const bool gWideRows = [] {
    // The choice is made once, at static initialisation. Any non-empty value of the variable turns
    // the wide path off.
    const char* e = std::getenv("WYN_SOFT3D_SPANS");
    if (e && *e) return false;
    // __builtin_cpu_init must run before __builtin_cpu_supports when the check happens during
    // static initialisation, because the order of initialisers across files is unspecified.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}();

// One keyed row (see KeyedRow) in 512-bit registers. The first register ends at the
// destination's first 64-byte boundary and the last is cut to the row, through lane masks,
// so no pixel outside the row is read or written.
#define SOFT3D_AVX512 __attribute__((target("avx512f,avx512bw")))

// Pixels x .. of the row in the lanes `lanes` (16 at 32 bits, 32 at 16 bits).
template <class Pixel>
SOFT3D_AVX512 inline __attribute__((always_inline)) void KeyedLanes(const uint8_t* in, uint8_t* out,
                                                                    int x, uint32_t lanes,
                                                                    __m512i low, __m512i top,
                                                                    bool keysAny) {
    // Both pointers are moved to pixel x of their rows.
    const uint8_t* p = in + static_cast<size_t>(x) * sizeof(Pixel);
    uint8_t* o = out + static_cast<size_t>(x) * sizeof(Pixel);
    if constexpr (sizeof(Pixel) == 4) {
        // Lanes outside the mask load as zero. The top byte is cleared before the test and the
        // store, as the scalar loop does.
        const __m512i v = _mm512_and_si512(_mm512_maskz_loadu_epi32(__mmask16(lanes), p),
                                           _mm512_set1_epi32(0xFFFFFF));
        // The comparison is unsigned, on v-lo against range, and lanes above range are kept. With
        // lo 5 and range 2, values 5..7 give 0..2 and are dropped, while 4 wraps to a large value
        // and is kept.
        const __mmask16 keep =
            keysAny ? _mm512_mask_cmpgt_epu32_mask(__mmask16(lanes), _mm512_sub_epi32(v, low), top)
                    : __mmask16(lanes);
        // The masked store writes only the kept lanes, so dropped pixels and bytes past the row
        // keep their old contents.
        _mm512_mask_storeu_epi32(o, keep, v);
    } else {
        const __m512i v = _mm512_maskz_loadu_epi16(lanes, p);
        const __mmask32 keep =
            keysAny ? _mm512_mask_cmpgt_epu16_mask(lanes, _mm512_sub_epi16(v, low), top)
                    : __mmask32(lanes);
        _mm512_mask_storeu_epi16(o, keep, v);
    }
}

template <class Pixel>
SOFT3D_AVX512 void KeyedRowAvx512(const uint8_t* in, uint8_t* out, int n, uint32_t lo,
                                  uint32_t range, bool keysAny) {
    constexpr bool k32 = sizeof(Pixel) == 4;
    constexpr int kLanes = 64 / sizeof(Pixel);
    const __m512i low =
        k32 ? _mm512_set1_epi32(static_cast<int>(lo)) : _mm512_set1_epi16(static_cast<short>(lo));
    const __m512i top = k32 ? _mm512_set1_epi32(static_cast<int>(range))
                            : _mm512_set1_epi16(static_cast<short>(range));
    const uintptr_t a = reinterpret_cast<uintptr_t>(out);
    // x is the number of pixels before the destination's next 64-byte boundary, or 0 when the
    // destination is not aligned to the pixel size. For example, an address 40 past a boundary
    // with 4-byte pixels gives (64-40)/4 = 6.
    int x = a % sizeof(Pixel) ? 0 : static_cast<int>((uintptr_t{0} - a) % 64 / sizeof(Pixel));
    // A row shorter than the head is done entirely by the head step.
    if (x > n) x = n;
    // x is below the lane count (at most 31), so the shift building the head mask stays within 32
    // bits.
    if (x > 0) KeyedLanes<Pixel>(in, out, 0, (uint32_t{1} << x) - 1, low, top, keysAny);
    // After the head, each full register's store starts on a 64-byte boundary.
    for (; x + kLanes <= n; x += kLanes)
        KeyedLanes<Pixel>(in, out, x, kLanes == 32 ? ~uint32_t{0} : 0xFFFFu, low, top, keysAny);
    // The tail holds fewer pixels than a register, so n-x is below 32 and the shift stays in
    // range.
    if (x < n) KeyedLanes<Pixel>(in, out, x, (uint32_t{1} << (n - x)) - 1, low, top, keysAny);
}

// One row of a keyed copy between surfaces of one format: a source pixel whose value (without
// the top byte of a 32-bit pixel) lies in [lo, hi] is left out. Four or eight pixels a register
// (the kept ones merged into the destination's, read and written whole; with AVX-512BW, 16 or
// 32 stored through a mask), except within one surface, where a copy may read what it has just
// written, one pixel after another.
template <class Pixel>
void KeyedRow(const uint8_t* srow, int sx, uint8_t* drow, int dx, int n, uint32_t lo, uint32_t hi,
              bool sameSurface) {
    const uint8_t* in = srow + static_cast<size_t>(sx) * sizeof(Pixel);
    uint8_t* out = drow + static_cast<size_t>(dx) * sizeof(Pixel);
    constexpr uint32_t kValue = sizeof(Pixel) == 4 ? 0xFFFFFFu : 0xFFFFu;
    int x = 0;
    // A value is keyed when v - lo (in the lane's width) is at most hi - lo; a range that
    // keys nothing keeps every pixel.
    const bool keysAny = lo <= hi && lo <= kValue;
    // hi is clamped to the value width. For example, lo 0x10 with hi 0xFFFFFFFF on 16-bit pixels
    // gives range 0xFFEF, which keys every value from 0x10 up.
    const uint32_t range = keysAny ? std::min(hi, kValue) - lo : 0;
    constexpr int kLanes = 16 / sizeof(Pixel);
    // Copies within one surface skip both register paths and go straight to the scalar loop.
    if (!sameSurface && gWideRows) {
        KeyedRowAvx512<Pixel>(in, out, n, lo, range, keysAny);
        return;
    }
    // For 32-bit pixels the mask clears the top byte; for 16-bit pixels it keeps every bit.
    const __m128i valueMask = _mm_set1_epi32(sizeof(Pixel) == 4 ? 0xFFFFFF : -1);
    for (; !sameSurface && x + kLanes <= n; x += kLanes) {
        const __m128i v = _mm_and_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * sizeof(Pixel))), valueMask);
        __m128i keep = _mm_set1_epi32(-1);
        if (keysAny) {
            if constexpr (sizeof(Pixel) == 4) {
                // SSE2 has only signed compares, so flipping the sign bit of both sides turns them
                // into an unsigned off > range. A lane that passes is kept.
                const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
                const __m128i off = _mm_sub_epi32(v, _mm_set1_epi32(static_cast<int>(lo)));
                keep =
                    _mm_cmpgt_epi32(_mm_xor_si128(off, bias),
                                    _mm_xor_si128(_mm_set1_epi32(static_cast<int>(range)), bias));
            } else {
                const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
                const __m128i off = _mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(lo)));
                keep =
                    _mm_cmpgt_epi16(_mm_xor_si128(off, bias),
                                    _mm_xor_si128(_mm_set1_epi16(static_cast<short>(range)), bias));
            }
        }
        __m128i* o = reinterpret_cast<__m128i*>(out + x * sizeof(Pixel));
        // The destination is read and merged, so dropped lanes keep their old values. All 16 bytes
        // are read and written.
        const __m128i old = _mm_loadu_si128(o);
        _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, old)));
    }
    // This loop handles the pixels left after the register loop, or the whole row within one
    // surface. Testing [lo, hi] directly gives the same result as the masked form: when lo > hi,
    // nothing matches.
    for (; x < n; ++x) {
        Pixel p;
        std::memcpy(&p, in + static_cast<size_t>(x) * sizeof(Pixel), sizeof(Pixel));
        uint32_t v = p;
        if constexpr (sizeof(Pixel) == 4) v &= 0xFFFFFF;
        if (v >= lo && v <= hi) continue;
        const Pixel o = static_cast<Pixel>(v);  // a 32-bit pixel lands without its top byte
        std::memcpy(out + static_cast<size_t>(x) * sizeof(Pixel), &o, sizeof(Pixel));
    }
}

}  // namespace

HRESULT Surface::Blt(LPRECT dstRect, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags,
                     LPDDBLTFX fx) {
    FinishDrawing();
    RECT dr{0, 0, Width(), Height()};
    // A null destination rectangle means the whole surface.
    if (dstRect) dr = *dstRect;
    // On the primary surface the rectangle is in screen coordinates and the window clips it.
    RECT screen = dr;
    // On the primary surface, fills are clipped to the surface and an empty intersection succeeds
    // without drawing. Copies keep the unclipped rectangle, which is used only for its top-left
    // corner.
    if (IsPrimary()) {
        RECT bounds{0, 0, Width(), Height()};
        RECT clipped;
        clipped.left = std::max(dr.left, bounds.left);
        clipped.top = std::max(dr.top, bounds.top);
        clipped.right = std::min(dr.right, bounds.right);
        clipped.bottom = std::min(dr.bottom, bounds.bottom);
        if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) {
            if (!src) return DD_OK;
        }
        if (!src) dr = clipped;
    }
    // On a depth surface, DEPTHFILL writes dwFillDepth and COLORFILL writes dwFillColor. Colour
    // surfaces always use dwFillColor. The rectangle must still pass ValidRect after clipping.
    if (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) {
        if (!fx) return DDERR_INVALIDPARAMS;
        if (!ValidRect(dr)) return DDERR_INVALIDRECT;
        if (depthBits_) {
            FillDepth(AsDepth(), dr.left, dr.top, dr.right, dr.bottom,
                      (flags & DDBLT_DEPTHFILL) ? fx->dwFillDepth : fx->dwFillColor);
        } else {
            FillImage(AsImage(), dr.left, dr.top, dr.right, dr.bottom, fx->dwFillColor);
        }
        // After a fill on the primary, the filled area is shown at the same position in the
        // window.
        if (IsPrimary())
            PresentSurface(PresentationWindow(), bitmap_, dc_, dr, POINT{dr.left, dr.top}, false);
        return DD_OK;
    }
    auto* s = static_cast<Surface*>(src);
    // Copies need colour surfaces on both sides.
    if (!s || s->IsDepth() || IsDepth()) return DDERR_INVALIDPARAMS;
    RECT sr{0, 0, s->Width(), s->Height()};
    if (srcRect) sr = *srcRect;
    if (!s->ValidRect(sr)) return DDERR_INVALIDRECT;
    const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    // This size test comes before any check of dr, because the primary path below never validates
    // dr.
    if (dw <= 0 || dh <= 0) return DDERR_INVALIDRECT;
    // On the primary, the source rectangle's bitmap is shown at the destination's top-left corner.
    // The destination size, stretching and the key flag play no part, and the primary's own pixels
    // are not written.
    if (IsPrimary()) {
        // The window shows the source directly; the primary's memory keeps a copy.
        PresentSurface(PresentationWindow(), s->bitmap_, s->dc_, sr, POINT{screen.left, screen.top},
                       false);
        return DD_OK;
    }
    if (!ValidRect(dr)) return DDERR_INVALIDRECT;
    const bool keyed = (flags & DDBLT_KEYSRC) != 0;
    // Keying needs a source key set by SetColorKey or at creation.
    if (keyed && !s->srcKeySet_) return DDERR_NOCOLORKEY;
    const uint32_t lo = s->srcKey_.dwColorSpaceLowValue, hi = s->srcKey_.dwColorSpaceHighValue;
    const int sb = s->bytesPerPixel_, db = bytesPerPixel_;
    const bool sameFormat = s->format_ == format_;
    for (int y = 0; y < dh; ++y) {
        // Rows are picked by nearest neighbour. With sh 100 and dh 200, row y=3 reads source row
        // sr.top+1. The 64-bit product keeps y*sh from overflowing.
        const int sy = sr.top + static_cast<int>(static_cast<int64_t>(y) * sh / dh);
        const uint8_t* srow = s->bits_ + static_cast<size_t>(sy) * s->desc_.lPitch;
        uint8_t* drow = bits_ + static_cast<size_t>(dr.top + y) * desc_.lPitch;
        // This plain row copy is never used within one surface; such copies fall through to the
        // per-pixel loop.
        if (!keyed && sameFormat && sw == dw && s != this) {
            std::memcpy(drow + dr.left * db, srow + sr.left * sb, static_cast<size_t>(dw) * db);
            continue;
        }
        // A keyed copy without stretching: the same pixels in the same order, without the
        // per-pixel division and format dispatch.
        if (keyed && sameFormat && sw == dw) {
            if (db == 2)
                KeyedRow<uint16_t>(srow, sr.left, drow, dr.left, dw, lo, hi, s == this);
            else
                KeyedRow<uint32_t>(srow, sr.left, drow, dr.left, dw, lo, hi, s == this);
            continue;
        }
        // The general path handles stretching, format conversion and unkeyed copies within one
        // surface. The key is tested on the source value without its top byte, before conversion
        // through UnpackColor and PackColor.
        for (int x = 0; x < dw; ++x) {
            const int sx = sr.left + static_cast<int>(static_cast<int64_t>(x) * sw / dw);
            uint32_t v = ReadPixel(srow, sx, sb);
            if (sb == 4) v &= 0xFFFFFF;
            if (keyed && v >= lo && v <= hi) continue;
            if (!sameFormat) v = PackColor(format_, UnpackColor(s->format_, v));
            WritePixel(drow, dr.left + x, db, v);
        }
    }
    return DD_OK;
}

HRESULT Surface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD trans) {
    auto* s = static_cast<Surface*>(src);
    if (!s) return DDERR_INVALIDPARAMS;
    RECT sr{0, 0, s->Width(), s->Height()};
    if (srcRect) sr = *srcRect;
    // The destination has the source rectangle's size at (x, y), so Blt never stretches here. Only
    // the source-key bit of trans is passed on.
    RECT dr{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (sr.right - sr.left),
            static_cast<LONG>(y) + (sr.bottom - sr.top)};
    return Blt(&dr, src, &sr, (trans & DDBLTFAST_SRCCOLORKEY) ? DDBLT_KEYSRC : 0, nullptr);
}

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE, DWORD flags) {
    FinishDrawing();
    // Only a primary surface with a back buffer can flip. The override surface is ignored.
    if (!IsPrimary() || !back_) return DDERR_NOTFLIPPABLE;
    // A flip told to wait shows the new picture at the display's refresh, sleeping till then.
    if (flags & DDFLIP_WAIT) WaitForDisplayRefresh();
    // The back buffer becomes visible; it keeps its pixels for the next frame.
    Image from = back_->AsImage();
    // The copy covers the overlap of the two sizes, using the primary's bytes per pixel. When the
    // formats differ, nothing is copied, but the primary is still presented.
    const size_t rowBytes = static_cast<size_t>(std::min(Width(), back_->Width())) * bytesPerPixel_;
    if (back_->format_ == format_) {
        for (int y = 0; y < std::min(Height(), back_->Height()); ++y)
            std::memcpy(bits_ + static_cast<size_t>(y) * desc_.lPitch,
                        from.bits + static_cast<size_t>(y) * from.pitch, rowBytes);
    }
    // Full screen: the window's client area is the screen.
    PresentSurface(PresentationWindow(), bitmap_, dc_, RECT{0, 0, Width(), Height()}, POINT{0, 0},
                   true);
    return DD_OK;
}

HRESULT Surface::GetHandle(LPDIRECT3DDEVICE2 device, LPD3DTEXTUREHANDLE handle) {
    if (!device || !handle) return DDERR_INVALIDPARAMS;
    // A handle is registered once and reused. The device is only checked for null.
    if (!handle_) handle_ = RegisterTextureHandle(this);
    *handle = handle_;
    return D3D_OK;
}

HRESULT Surface::PaletteChanged(DWORD, DWORD) { return D3D_OK; }

HRESULT Surface::Load(LPDIRECT3DTEXTURE2 source) {
    FinishDrawing();
    auto* s = static_cast<Surface*>(source);
    if (!s) return DDERR_INVALIDPARAMS;
    // Size and format must match exactly. Rows are copied one by one because the two pitches may
    // differ.
    if (s->Width() != Width() || s->Height() != Height() || s->format_ != format_)
        return D3DERR_TEXTURE_LOAD_FAILED;
    const size_t rowBytes = static_cast<size_t>(Width()) * bytesPerPixel_;
    for (int y = 0; y < Height(); ++y)
        std::memcpy(bits_ + static_cast<size_t>(y) * desc_.lPitch,
                    s->bits_ + static_cast<size_t>(y) * s->desc_.lPitch, rowBytes);
    return D3D_OK;
}

// ---------------------------------------------------------------- Clipper, Palette

HRESULT Clipper::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectDrawClipper) {
        *out = this;
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
HRESULT Clipper::GetHWnd(HWND* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = hwnd;
    return DD_OK;
}
HRESULT Clipper::SetHWnd(DWORD, HWND w) {
    // Flags are ignored. PresentationWindow later uses this window for each surface this clipper
    // is set on.
    hwnd = w;
    return DD_OK;
}

Palette::Palette(DWORD caps, const PALETTEENTRY* entries) : caps_(caps) {
    // DDPCAPS_4BIT gives 16 entries; otherwise there are 256. Unset entries stay zero, and given
    // entries supply exactly size_ values.
    size_ = (caps & DDPCAPS_4BIT) ? 16 : 256;
    std::memset(entries_, 0, sizeof entries_);
    if (entries) std::memcpy(entries_, entries, sizeof(PALETTEENTRY) * size_);
}
HRESULT Palette::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectDrawPalette) {
        *out = this;
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
HRESULT Palette::GetCaps(LPDWORD caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = caps_;
    return DD_OK;
}
HRESULT Palette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY entries) {
    // base+count may not exceed the size. On a 256-entry palette, base 250 with count 6 passes and
    // count 7 fails.
    if (!entries || base + count > static_cast<DWORD>(size_)) return DDERR_INVALIDPARAMS;
    std::memcpy(entries, entries_ + base, sizeof(PALETTEENTRY) * count);
    return DD_OK;
}
HRESULT Palette::SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY entries) {
    if (!entries || start + count > static_cast<DWORD>(size_)) return DDERR_INVALIDPARAMS;
    std::memcpy(entries_ + start, entries, sizeof(PALETTEENTRY) * count);
    return DD_OK;
}

// ---------------------------------------------------------------- DirectDraw

DirectDraw::DirectDraw(bool accelerator) : accelerator_(accelerator) {}

DirectDraw::~DirectDraw() {
    // A driver that set the display mode puts the desktop mode back when its last reference goes.
    if (modeSet_) RestoreDisplayMode();
}

// IDirect3D2 returns a new object from CreateDirect3D, not this one, and adds no reference here. A
// null result is reported as out of memory.
HRESULT DirectDraw::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectDraw) {
        *out = static_cast<IDirectDraw*>(this);
    } else if (riid == IID_IDirectDraw2) {
        *out = static_cast<IDirectDraw2*>(this);
    } else if (riid == IID_IDirect3D2) {
        *out = CreateDirect3D(this);
        return *out ? S_OK : E_OUTOFMEMORY;
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG DirectDraw::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG DirectDraw::Release() {
    const int left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT DirectDraw::CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) {
    // Aggregation is refused, and the flags are ignored.
    if (!out || outer) return DDERR_INVALIDPARAMS;
    *out = new Clipper();
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out,
                                  IUnknown* outer) {
    // One of DDPCAPS_4BIT or DDPCAPS_8BIT is required.
    if (!out || outer || !(flags & (DDPCAPS_4BIT | DDPCAPS_8BIT))) return DDERR_INVALIDPARAMS;
    *out = new Palette(flags, entries);
    return DD_OK;
}

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown* outer) {
    if (!desc || !out || outer || !(desc->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // No surface can be made before SetCooperativeLevel succeeds.
    if (!levelSet_) return DDERR_NOCOOPERATIVELEVELSET;
    DDSURFACEDESC d = *desc;
    const DWORD caps = d.ddsCaps.dwCaps;
    // The primary always takes the current mode's size and format. Any size or pixel format in the
    // request is overridden.
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        const DisplayMode mode = CurrentDisplayMode();
        const bool chain = (caps & DDSCAPS_FLIP) != 0;
        // A flip chain needs exclusive mode, DDSCAPS_COMPLEX and exactly one back buffer. Lacking
        // exclusive mode gives DDERR_NOEXCLUSIVEMODE; any other lack gives DDERR_INVALIDCAPS.
        if (chain && (!exclusive_ || !(caps & DDSCAPS_COMPLEX) ||
                      !(d.dwFlags & DDSD_BACKBUFFERCOUNT) || d.dwBackBufferCount != 1))
            return chain && !exclusive_ ? DDERR_NOEXCLUSIVEMODE : DDERR_INVALIDCAPS;
        d.dwWidth = static_cast<DWORD>(mode.width);
        d.dwHeight = static_cast<DWORD>(mode.height);
        d.dwFlags &= ~DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps |= DDSCAPS_VISIBLE | (chain ? DDSCAPS_FRONTBUFFER : 0);
        const Format f = FormatForBpp(mode.bpp);
        auto* primary = new Surface(this, d, f, 0);
        if (chain) {
            // The back buffer matches the primary in size and format, keeps only a few of the
            // requested caps and gains DDSCAPS_BACKBUFFER.
            DDSURFACEDESC b = d;
            b.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
            b.ddsCaps.dwCaps = (caps & (DDSCAPS_3DDEVICE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                        DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY)) |
                               DDSCAPS_BACKBUFFER;
            primary->AttachBackBuffer(new Surface(this, b, f, 0));
        }
        *out = primary;
        return DD_OK;
    }
    // Off-screen and depth surfaces need an explicit size from 1 to 4096 in each direction.
    if (!(d.dwFlags & DDSD_WIDTH) || !(d.dwFlags & DDSD_HEIGHT) || d.dwWidth == 0 ||
        d.dwHeight == 0 || d.dwWidth > 4096 || d.dwHeight > 4096)
        return DDERR_INVALIDPARAMS;
    if (caps & DDSCAPS_ZBUFFER) {
        DWORD bits = 0;
        // An explicit DDSD_ZBUFFERBITDEPTH wins over a Z-buffer pixel format. Only 16, 24 or 32
        // bits are accepted, and the constructor takes its layout from this count, not from the
        // format passed.
        if (d.dwFlags & DDSD_ZBUFFERBITDEPTH)
            bits = d.dwZBufferBitDepth;
        else if ((d.dwFlags & DDSD_PIXELFORMAT) && (d.ddpfPixelFormat.dwFlags & DDPF_ZBUFFER))
            bits = d.ddpfPixelFormat.dwZBufferBitDepth;
        if (bits != 16 && bits != 24 && bits != 32) return DDERR_INVALIDPIXELFORMAT;
        *out = new Surface(this, d, Format::RGB565, static_cast<int>(bits));
        return DD_OK;
    }
    // The display's format is the default, and an explicit pixel format must be one that
    // FormatFromPixelFormat recognises.
    Format f = FormatForBpp(CurrentDisplayMode().bpp);
    if ((d.dwFlags & DDSD_PIXELFORMAT) && !FormatFromPixelFormat(d.ddpfPixelFormat, f))
        return DDERR_INVALIDPIXELFORMAT;
    *out = new Surface(this, d, f, 0);
    return DD_OK;
}

HRESULT DirectDraw::GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) {
    // A caller's dwSize is kept and at most that many bytes are zeroed. A zero size means the full
    // structure. The 3D and video-memory bits go only to the driver caps of the accelerator;
    // emulation caps never get them.
    auto fill = [&](LPDDCAPS c, bool hardware) {
        if (!c) return;
        const DWORD size = c->dwSize ? c->dwSize : sizeof(DDCAPS);
        std::memset(c, 0, std::min<size_t>(size, sizeof(DDCAPS)));
        c->dwSize = size;
        c->dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_COLORKEY;
        c->dwCKeyCaps = DDCKEYCAPS_SRCBLT;
        c->dwPalCaps = DDPCAPS_4BIT | DDPCAPS_8BIT;
        c->ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP |
                            DDSCAPS_SYSTEMMEMORY | DDSCAPS_ZBUFFER;
        if (hardware) {
            c->dwCaps |= DDCAPS_3D;
            c->ddsCaps.dwCaps |= DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
            // 32u << 20 is 32 MiB. GetAvailableVidMem reports the same figure.
            c->dwVidMemTotal = c->dwVidMemFree = 32u << 20;
        }
    };
    if (!driverCaps && !emulationCaps) return DDERR_INVALIDPARAMS;
    fill(driverCaps, accelerator_);
    fill(emulationCaps, false);
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    const DisplayMode m = CurrentDisplayMode();
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
    desc->dwWidth = static_cast<DWORD>(m.width);
    desc->dwHeight = static_cast<DWORD>(m.height);
    const Format f = FormatForBpp(m.bpp);
    // The pitch is width times bytes per pixel, so 800 wide at 16 bits gives 1600, with no
    // rounding.
    desc->lPitch = m.width * BytesPerPixel(f);
    DescribeFormat(f, desc->ddpfPixelFormat);
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    // Only a driver that set the mode itself restores it. It clears the shared mode, then passes
    // zeros to SetScreenMode.
    if (!modeSet_) return DD_OK;
    modeSet_ = false;
    {
        std::lock_guard<std::mutex> lock(gDisplayLock);
        gModeSet = false;
    }
    SetScreenMode(0, 0, 0);
    return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags) {
    const bool full = (flags & DDSCL_FULLSCREEN) != 0, excl = (flags & DDSCL_EXCLUSIVE) != 0;
    // FULLSCREEN and EXCLUSIVE must come together. Without them, DDSCL_NORMAL is required, and
    // full-screen also needs a window. The level may be set again later.
    if (full != excl) return DDERR_INVALIDPARAMS;
    if (!full && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    if (full && !hwnd) return DDERR_INVALIDPARAMS;
    hwnd_ = hwnd;
    exclusive_ = full;
    levelSet_ = true;
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bpp) {
    return SetDisplayMode(width, height, bpp, 0, 0);
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) {
    // Refresh rate and flags are ignored. Only the sizes in kModes at 16 bits are accepted.
    if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
    bool known = false;
    for (const ModeEntry& m : kModes)
        known =
            known || (m.width == static_cast<int>(width) && m.height == static_cast<int>(height));
    if (!known || bpp != 16) return DDERR_INVALIDMODE;
    {
        // The shared mode is updated before the screen changes, so a primary created afterwards
        // takes the new size.
        std::lock_guard<std::mutex> lock(gDisplayLock);
        gModeSet = true;
        gMode = DisplayMode{static_cast<int>(width), static_cast<int>(height), 16};
    }
    modeSet_ = true;
    SetScreenMode(static_cast<int>(width), static_cast<int>(height), 16);
    return DD_OK;
}

HRESULT DirectDraw::GetAvailableVidMem(LPDDSCAPS, LPDWORD total, LPDWORD free) {
    // Total and free are both 32 MiB for the accelerator and 0 for the primary display driver. The
    // caps argument is ignored.
    if (total) *total = accelerator_ ? 32u << 20 : 0;
    if (free) *free = accelerator_ ? 32u << 20 : 0;
    return DD_OK;
}

}  // namespace soft3d

using soft3d::DirectDraw;

WINBASEAPI HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer) {
    if (!out || outer) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    bool accelerator = false;
    // A null GUID selects the primary display driver. Any other GUID than the accelerator's is
    // rejected, and the accelerator itself is rejected while the refusal level is 1 or more.
    if (guid) {
        if (!soft3d::SameGuid(guid, soft3d::kAcceleratorGuid) || soft3d::Refusal() >= 1)
            return DDERR_INVALIDOBJECT;
        accelerator = true;
    }
    *out = static_cast<IDirectDraw*>(new DirectDraw(accelerator));
    return DD_OK;
}

WINBASEAPI HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    // The strings are local arrays because the callback takes non-const char pointers.
    char primaryDesc[] = "Primary Display Driver";
    char primaryName[] = "display";
    // The primary display driver comes first, with a null GUID. A callback returning false ends
    // enumeration there.
    if (!callback(nullptr, primaryDesc, primaryName, context)) return DD_OK;
    if (soft3d::Refusal() >= 1) return DD_OK;
    GUID g = soft3d::kAcceleratorGuid;
    char accDesc[] = "3D Accelerator";
    char accName[] = "accel3d";
    // The accelerator is listed last, so its callback's return value is not needed.
    callback(&g, accDesc, accName, context);
    return DD_OK;
}

// Any level may be stored. Levels of 1 and above hide and refuse the accelerator from the next
// call on.
WINBASEAPI void WynPlat_SetDirect3DRefusal(int level) { soft3d::gRefusal.store(level); }

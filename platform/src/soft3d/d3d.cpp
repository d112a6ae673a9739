// Direct3D immediate mode: device enumeration (the hardware device and the emulation
// devices, all drawn by the one rasterizer), texture formats, viewports, render states and
// DrawPrimitive of transformed and lit vertices.
#include <atomic>
#include <cstring>
#include <mutex>

#include "soft3d/objects.h"

namespace soft3d {
namespace {

// ---- texture handles ----
std::mutex gHandleLock;
// Handle 0 means no texture. Forgotten slots are set to null rather than removed, so later handles
// keep their numbers and RegisterTextureHandle can reuse the gap.
std::vector<Surface*> gHandles;  // handle n names gHandles[n - 1]
// Changes (under the lock) whenever a handle is given or forgotten: a device that looked a
// handle up while it held its value may keep the answer without taking the lock again.
std::atomic<uint64_t> gHandleEpoch{0};

class Device;

// Stores a full D3DVIEWPORT2. The version-1 calls copy only the rectangle and z range, and
// ClipRect turns the rectangle into the pixel bounds used by DrawPrimitive and Clear.
class Viewport final : public Counted<IDirect3DViewport2> {
  public:
    // All three interface IDs return the same pointer and take a reference. On any other ID, out
    // is set to null.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirect3DViewport ||
            riid == IID_IDirect3DViewport2) {
            *out = static_cast<IDirect3DViewport2*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Zeroes the caller's struct and fills only the rectangle and z range, so the version-1 scale
    // and maximum fields come back as 0.
    HRESULT GetViewport(LPD3DVIEWPORT data) override {
        if (!data) return DDERR_INVALIDPARAMS;
        std::memset(data, 0, sizeof *data);
        data->dwSize = sizeof *data;
        data->dwX = vp_.dwX;
        data->dwY = vp_.dwY;
        data->dwWidth = vp_.dwWidth;
        data->dwHeight = vp_.dwHeight;
        data->dvMinZ = vp_.dvMinZ;
        data->dvMaxZ = vp_.dvMaxZ;
        return D3D_OK;
    }
    // The caller's dwSize and scale fields are ignored, and the stored clip-space fields keep
    // their earlier values.
    HRESULT SetViewport(LPD3DVIEWPORT data) override {
        if (!data) return DDERR_INVALIDPARAMS;
        vp_.dwX = data->dwX;
        vp_.dwY = data->dwY;
        vp_.dwWidth = data->dwWidth;
        vp_.dwHeight = data->dwHeight;
        vp_.dvMinZ = data->dvMinZ;
        vp_.dvMaxZ = data->dvMaxZ;
        return D3D_OK;
    }
    HRESULT GetViewport2(LPD3DVIEWPORT2 data) override {
        if (!data) return DDERR_INVALIDPARAMS;
        *data = vp_;
        return D3D_OK;
    }
    HRESULT SetViewport2(LPD3DVIEWPORT2 data) override {
        if (!data) return DDERR_INVALIDPARAMS;
        vp_ = *data;
        // Overwritten so that GetViewport2 reports this struct's own size, whatever size the
        // caller passed in.
        vp_.dwSize = sizeof vp_;
        return D3D_OK;
    }
    HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags) override;

    // The rectangle drawing is clipped to.
    void ClipRect(int& l, int& t, int& r, int& b) const {
        // Right and bottom are one past the edge. For example, dwX 10 and dwWidth 100 give l 10
        // and r 110.
        l = static_cast<int>(vp_.dwX);
        t = static_cast<int>(vp_.dwY);
        r = l + static_cast<int>(vp_.dwWidth);
        b = t + static_cast<int>(vp_.dwHeight);
    }
    // Set by AddViewport and cleared by DeleteViewport and ~Device. Clear refuses to run without
    // it.
    Device* device = nullptr;  // the device it was added to (not a reference)

  private:
    // Field order: size, x, y, width, height, clip x, clip y, clip width, clip height, min z, max
    // z. Because width and height start at 0, draws and clears through a fresh viewport touch
    // nothing until a rectangle is set.
    D3DVIEWPORT2 vp_{sizeof(D3DVIEWPORT2), 0, 0, 0, 0, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
};

class Direct3D;

// Renders into target_ and holds references to the Direct3D object, the target and every viewport
// added to it. Render states live in states_, indexed by state number, and are read only when
// DrawPrimitive packs them into a State.
class Device final : public Counted<IDirect3DDevice2> {
  public:
    Device(Direct3D* d3d, Surface* target, bool hardware);
    ~Device();
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirect3DDevice2) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetCaps(LPD3DDEVICEDESC hardwareDesc, LPD3DDEVICEDESC emulationDesc) override;
    // The viewport must be one made by Direct3D::CreateViewport, since it is cast without a check.
    // Adding it again to the same device keeps the single reference already taken.
    HRESULT AddViewport(LPDIRECT3DVIEWPORT2 viewport) override {
        auto* v = static_cast<Viewport*>(viewport);
        if (!v) return DDERR_INVALIDPARAMS;
        if (v->device == this) return D3D_OK;
        v->AddRef();
        v->device = this;
        viewports_.push_back(v);
        return D3D_OK;
    }
    // Releases the reference taken by AddViewport and clears current_ if it pointed here. A
    // viewport this device does not hold is refused.
    HRESULT DeleteViewport(LPDIRECT3DVIEWPORT2 viewport) override {
        auto* v = static_cast<Viewport*>(viewport);
        for (size_t i = 0; i < viewports_.size(); ++i) {
            if (viewports_[i] == v) {
                viewports_.erase(viewports_.begin() + static_cast<ptrdiff_t>(i));
                if (current_ == v) current_ = nullptr;
                v->device = nullptr;
                v->Release();
                return D3D_OK;
            }
        }
        return DDERR_INVALIDPARAMS;
    }
    HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) override;
    // BeginScene and EndScene only toggle a flag. DrawPrimitive refuses to draw outside a scene;
    // Clear does not check it.
    HRESULT BeginScene() override {
        if (inScene_) return D3DERR_SCENE_IN_SCENE;
        inScene_ = true;
        return D3D_OK;
    }
    HRESULT EndScene() override {
        if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
        inScene_ = false;
        return D3D_OK;
    }
    HRESULT GetDirect3D(LPDIRECT3D2* out) override;
    // current_ takes no reference of its own; it relies on the one held in viewports_, and
    // DeleteViewport clears it.
    HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2 viewport) override {
        auto* v = static_cast<Viewport*>(viewport);
        if (!v || v->device != this) return D3DERR_VIEWPORTHASNODEVICE;
        current_ = v;
        return D3D_OK;
    }
    // With no current viewport, *out is set to null and an error is returned. Otherwise the caller
    // receives a new reference.
    HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT2* out) override {
        if (!out) return DDERR_INVALIDPARAMS;
        *out = current_;
        if (!current_) return D3DERR_NOCURRENTVIEWPORT;
        current_->AddRef();
        return D3D_OK;
    }
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE* out) override {
        if (!out) return DDERR_INVALIDPARAMS;
        target_->AddRef();
        *out = target_;
        return D3D_OK;
    }
    // Only states 1 to 63 are accepted. Values are stored and returned unchecked; they take effect
    // when DrawPrimitive reads them.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) override {
        if (!value || !KnownState(state)) return DDERR_INVALIDPARAMS;
        *value = states_[state];
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        if (!KnownState(state)) return DDERR_INVALIDPARAMS;
        states_[state] = value;
        return D3D_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                          DWORD count, DWORD flags) override;

    // Takes no reference, so the pointer is valid only while this device lives.
    Surface* Target() const { return target_; }

  private:
    // The texture of a handle, looked up again only when the handle or the handles change (one
    // triangle a call is usual: the lock on every call would cost as much as small triangles).
    Surface* TextureOf(DWORD handle) {
        // The epoch is read before the lookup. If a handle changes during the lookup, the stored
        // epoch is already stale and the next call looks up again.
        const uint64_t epoch = gHandleEpoch.load(std::memory_order_acquire);
        if (handle != textureHandle_ || epoch != textureEpoch_) {
            texture_ = TextureFromHandle(handle);
            textureHandle_ = handle;
            textureEpoch_ = epoch;
        }
        return texture_;
    }

    static constexpr int kStates = 64;
    // Callers may pass any number as a state: compared as a number, not as the enumeration.
    static bool KnownState(D3DRENDERSTATETYPE state) {
        // Example: 0 and 64 are refused, while 1 through 63 index states_.
        const long n = static_cast<long>(state);
        return n > 0 && n < kStates;
    }
    Direct3D* d3d_;
    Surface* target_;
    bool hardware_;
    bool inScene_ = false;
    Viewport* current_ = nullptr;
    std::vector<Viewport*> viewports_;
    DWORD states_[kStates] = {};
    DWORD textureHandle_ = 0;
    // All ones never matches a loaded epoch in practice, so the first TextureOf always looks the
    // handle up.
    uint64_t textureEpoch_ = ~uint64_t{0};
    Surface* texture_ = nullptr;
};

class Direct3D final : public Counted<IDirect3D2> {
  public:
    // Holds a reference to the DirectDraw object for its whole life, and forwards the two
    // DirectDraw interface IDs to it in QueryInterface.
    explicit Direct3D(DirectDraw* ddraw) : ddraw_(ddraw) { ddraw_->AddRef(); }
    ~Direct3D() { ddraw_->Release(); }
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirect3D2) {
            *out = this;
            AddRef();
            return S_OK;
        }
        if (riid == IID_IDirectDraw || riid == IID_IDirectDraw2)
            return ddraw_->QueryInterface(riid, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override;
    HRESULT CreateViewport(LPDIRECT3DVIEWPORT2* out, IUnknown* outer) override {
        // Aggregation through outer is refused.
        if (!out || outer) return DDERR_INVALIDPARAMS;
        *out = new Viewport();
        return D3D_OK;
    }
    HRESULT CreateDevice(REFCLSID device, LPDIRECTDRAWSURFACE target,
                         LPDIRECT3DDEVICE2* out) override;

  private:
    DirectDraw* ddraw_;
};

// ---- device descriptions ----

constexpr DWORD kBlendCaps = 0x1FFF;  // every D3DBLEND factor's capability bit

// Describes a device that takes only transformed and lit vertices. Hardware differs only in the
// texture memory cap and the wider z-buffer depths.
D3DDEVICEDESC Describe(bool hardware, D3DCOLORMODEL model) {
    D3DDEVICEDESC d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH |
                D3DDD_DEVICEZBUFFERBITDEPTH;
    d.dcmColorModel = model;
    d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                  D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                  (hardware ? D3DDEVCAPS_TEXTUREVIDEOMEMORY : D3DDEVCAPS_TEXTURESYSTEMMEMORY);
    for (D3DPRIMCAPS* p : {&d.dpcLineCaps, &d.dpcTriCaps}) {
        p->dwSize = sizeof *p;
        // D3DCMP values start at 1, so the cap for comparison n is bit n-1. Only LESSEQUAL is
        // advertised, which matches the device's default ZFUNC.
        p->dwZCmpCaps = 1u << (D3DCMP_LESSEQUAL - 1);
        p->dwSrcBlendCaps = kBlendCaps;
        p->dwDestBlendCaps = kBlendCaps;
    }
    d.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    d.dwDeviceZBufferBitDepth = hardware ? (DDBD_16 | DDBD_24 | DDBD_32) : DDBD_16;
    d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
    d.dwMaxTextureWidth = d.dwMaxTextureHeight = 4096;
    return d;
}

struct DeviceEntry {
    const GUID* guid;
    const char* description;
    const char* name;
    bool hardware;
    D3DCOLORMODEL model;
};
// Entries are enumerated in this order. CreateDevice finds its entry here by GUID.
const DeviceEntry kDevices[] = {
    {&IID_IDirect3DRampDevice, "Ramp Emulation", "Ramp Emulation", false, D3DCOLOR_MONO},
    {&IID_IDirect3DRGBDevice, "RGB Emulation", "RGB Emulation", false, D3DCOLOR_RGB},
    {&IID_IDirect3DHALDevice, "Direct3D HAL", "Direct3D HAL", true, D3DCOLOR_RGB},
    {&IID_IDirect3DMMXDevice, "MMX Emulation", "MMX Emulation", false, D3DCOLOR_RGB},
};

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    // A Refusal() of 2 or more hides every device, and 1 hides only the hardware device.
    // CreateDevice applies the same thresholds, so only devices that were enumerated can be
    // created.
    if (Refusal() >= 2) return D3D_OK;
    for (const DeviceEntry& e : kDevices) {
        if (e.hardware && Refusal() >= 1) continue;
        // The GUID and both strings are copied because the callback takes non-const pointers, so
        // it never receives pointers into the shared table.
        GUID g = *e.guid;
        D3DDEVICEDESC none;
        std::memset(&none, 0, sizeof none);
        none.dwSize = sizeof none;
        D3DDEVICEDESC desc = Describe(e.hardware, e.model);
        std::string d = e.description, n = e.name;
        // The hardware device fills the first description and emulation devices fill the second.
        // The other one is zeroed apart from dwSize.
        const HRESULT r = e.hardware ? callback(&g, d.data(), n.data(), &desc, &none, context)
                                     : callback(&g, d.data(), n.data(), &none, &desc, context);
        if (r == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(REFCLSID device, LPDIRECTDRAWSURFACE target,
                               LPDIRECT3DDEVICE2* out) {
    if (!out || !target) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    const DeviceEntry* entry = nullptr;
    for (const DeviceEntry& e : kDevices)
        if (device == *e.guid) entry = &e;
    if (!entry || Refusal() >= 2 || (entry->hardware && Refusal() >= 1))
        return D3DERR_INVALID_DEVICE;
    auto* s = static_cast<Surface*>(target);
    // A depth surface cannot be a render target.
    if (s->IsDepth()) return DDERR_INVALIDCAPS;
    *out = new Device(this, s, entry->hardware);
    return D3D_OK;
}

// ---- the device ----

Device::Device(Direct3D* d3d, Surface* target, bool hardware)
    : d3d_(d3d), target_(target), hardware_(hardware) {
    // Both references are released in ~Device.
    d3d_->AddRef();
    target_->AddRef();
    states_[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
    // Depth testing starts on only if a depth surface is attached when the device is created.
    // Later attachments do not change this state.
    states_[D3DRENDERSTATE_ZENABLE] = target_->AttachedDepth() ? TRUE : FALSE;
    states_[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    states_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    states_[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    states_[D3DRENDERSTATE_LASTPIXEL] = TRUE;
    states_[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
    states_[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
    states_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    states_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    states_[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    states_[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
    states_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    states_[D3DRENDERSTATE_SPECULARENABLE] = TRUE;
}

Device::~Device() {
    // Finishing queued drawing first keeps it from touching the target or viewports after their
    // references are released below.
    FinishDrawing();
    for (Viewport* v : viewports_) {
        v->device = nullptr;
        v->Release();
    }
    target_->Release();
    d3d_->Release();
}

HRESULT Device::GetCaps(LPD3DDEVICEDESC hardwareDesc, LPD3DDEVICEDESC emulationDesc) {
    // Always describes the RGB model, even for the Ramp device, because the device keeps only
    // whether it is hardware.
    const D3DDEVICEDESC d = Describe(hardware_, D3DCOLOR_RGB);
    D3DDEVICEDESC none;
    std::memset(&none, 0, sizeof none);
    none.dwSize = sizeof none;
    if (hardwareDesc) *hardwareDesc = hardware_ ? d : none;
    if (emulationDesc) *emulationDesc = hardware_ ? none : d;
    return D3D_OK;
}

HRESULT Device::EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    // Offers three formats, each described as a texture surface by DescribeFormat. A cancel from
    // the callback stops the list early.
    for (Format f : {Format::RGB555, Format::RGB565, Format::XRGB8888}) {
        DDSURFACEDESC d;
        std::memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        DescribeFormat(f, d.ddpfPixelFormat);
        if (callback(&d, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HRESULT Device::GetDirect3D(LPDIRECT3D2* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    d3d_->AddRef();
    *out = d3d_;
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                              DWORD count, DWORD) {
    // Checks run in order: scene, vertex type, primitive type, vertex pointer, current viewport.
    // The flags argument is ignored.
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    if (vertexType != D3DVT_TLVERTEX) return D3DERR_INVALIDVERTEXTYPE;
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_LINESTRIP) return D3DERR_INVALIDPRIMITIVETYPE;
    if (!vertices && count) return DDERR_INVALIDPARAMS;
    if (!current_) return D3DERR_NOCURRENTVIEWPORT;
    State st;
    st.zEnable = states_[D3DRENDERSTATE_ZENABLE] != 0;
    st.zWrite = states_[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    st.blend = states_[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    st.srcBlend = static_cast<int>(states_[D3DRENDERSTATE_SRCBLEND]);
    st.dstBlend = static_cast<int>(states_[D3DRENDERSTATE_DESTBLEND]);
    st.colorKey = states_[D3DRENDERSTATE_COLORKEYENABLE] != 0;
    st.perspective = states_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    st.fog = states_[D3DRENDERSTATE_FOGENABLE] != 0;
    // Only the low 24 bits of the fog colour are kept; the top byte is dropped.
    st.fogColor = states_[D3DRENDERSTATE_FOGCOLOR] & 0xFFFFFF;
    // Handle 0, a forgotten handle or a handle out of range leaves the draw untextured.
    if (Surface* tex = TextureOf(states_[D3DRENDERSTATE_TEXTUREHANDLE]))
        st.texture = &tex->AsTexture();
    current_->ClipRect(st.clipLeft, st.clipTop, st.clipRight, st.clipBottom);
    const Image image = target_->AsImage();
    Depth depth;
    // depth stays default-constructed when no depth surface is attached, even if zEnable is set.
    if (Surface* z = target_->AttachedDepth()) depth = z->AsDepth();
    const auto* v = static_cast<const D3DTLVERTEX*>(vertices);
    static_assert(sizeof(D3DTLVERTEX) == sizeof(Vertex), "vertex layouts agree");
    auto vert = [&](DWORD i) {
        Vertex out;
        std::memcpy(&out, &v[i], sizeof out);
        return out;
    };
    if (type == D3DPT_TRIANGLELIST) {
        // Vertices left over after the last full triangle are ignored. For example, count 7 draws
        // two triangles and skips vertex 6.
        for (DWORD i = 0; i + 2 < count; i += 3)
            QueueTriangle(image, depth, st, vert(i), vert(i + 1), vert(i + 2));
    } else {
        // Lines draw on this thread, after what is queued.
        FinishDrawing();
        // Example: count n draws n-1 connected lines; a count of 0 or 1 draws nothing.
        for (DWORD i = 0; i + 1 < count; ++i) DrawLine(image, depth, st, vert(i), vert(i + 1));
    }
    return D3D_OK;
}

HRESULT Viewport::Clear(DWORD count, LPD3DRECT rects, DWORD flags) {
    if (!device) return D3DERR_VIEWPORTHASNODEVICE;
    if (count && !rects) return DDERR_INVALIDPARAMS;
    Surface* target = device->Target();
    int l, t, r, b;
    ClipRect(l, t, r, b);
    for (DWORD i = 0; i < count; ++i) {
        // Each rectangle is cut to the viewport rectangle. For example, viewport (0,0)-(640,480)
        // and rect (-10,5)-(700,20) give (0,5)-(640,20).
        const int cl = std::max<int>(l, rects[i].x1), ct = std::max<int>(t, rects[i].y1);
        const int cr = std::min<int>(r, rects[i].x2), cb = std::min<int>(b, rects[i].y2);
        // The target is cleared to 0 and the depth surface to the largest value its bit depth
        // allows. The z-buffer flag has no effect without an attached depth surface.
        if (flags & D3DCLEAR_TARGET) QueueFillImage(target->AsImage(), cl, ct, cr, cb, 0);
        if ((flags & D3DCLEAR_ZBUFFER) && target->AttachedDepth()) {
            const Depth d = target->AttachedDepth()->AsDepth();
            QueueFillDepth(d, cl, ct, cr, cb, DepthMax(d.depthBits));
        }
    }
    return D3D_OK;
}

}  // namespace

// Handles are slot index plus one, so they are never 0, and the first empty slot is reused.
// Example: register three surfaces to get 1, 2 and 3; forget 2; the next register returns 2.
D3DTEXTUREHANDLE RegisterTextureHandle(Surface* surface) {
    std::lock_guard<std::mutex> lock(gHandleLock);
    // Bumped under the lock on every change, so a device's cached lookup is redone on its next
    // draw.
    gHandleEpoch.fetch_add(1, std::memory_order_release);
    for (size_t i = 0; i < gHandles.size(); ++i) {
        if (!gHandles[i]) {
            gHandles[i] = surface;
            return static_cast<D3DTEXTUREHANDLE>(i + 1);
        }
    }
    gHandles.push_back(surface);
    return static_cast<D3DTEXTUREHANDLE>(gHandles.size());
}

void ForgetTextureHandle(D3DTEXTUREHANDLE handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> lock(gHandleLock);
    gHandleEpoch.fetch_add(1, std::memory_order_release);
    // Handles past the end are ignored, but the epoch has still been bumped.
    if (handle <= gHandles.size()) gHandles[handle - 1] = nullptr;
}

Surface* TextureFromHandle(D3DTEXTUREHANDLE handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> lock(gHandleLock);
    // Returns null for a forgotten slot or a handle past the end.
    return handle <= gHandles.size() ? gHandles[handle - 1] : nullptr;
}

IDirect3D2* CreateDirect3D(DirectDraw* ddraw) { return new Direct3D(ddraw); }

}  // namespace soft3d

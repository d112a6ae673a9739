// Every combination of drawing states renders the same pixels and depths as the rasterizer's
// first, per-pixel-generic span loop: a fixed scene of random triangles and lines is drawn
// under each state, and the colour and depth buffers are hashed. The hashes of each target
// format and texture, over all their states, were taken from that first loop.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rig.h"
#include "soft3d/pixel_math.h"

namespace {

// The reference the rasterizer's runs (LinearFloatRun) are held to. The float values x, x + d, (x +
// d) + d, ... that a loop adding d one step at a time gives, in closed form where that is exact:
// while every value stays inside the binade of x (by magnitude, [2^e, 2^(e+1)), where floats are
// the multiples of one unit u), each addition adds d rounded to a multiple of u, the same amount D
// every time, so the k-th value is x + k·D, which a double holds exactly. Returns false when that
// does not hold for any of the first `count` values (x zero or below the normal range, d halfway
// between two multiples of u so that rounding to even would alternate, or a value leaving the
// binade); else sets `step` to D.
bool LinearFloatSteps(float x, float d, int count, double& step) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int e = static_cast<int>((bits >> 23) & 255);  // x in [2^(e-127), 2^(e-126))
    if (e == 0 || e == 255 || !std::isfinite(d)) return false;
    const double low = soft3d::PowerOfTwo(e - 127), high = 2 * low, u = soft3d::PowerOfTwo(e - 150);
    const double units = static_cast<double>(d) * soft3d::PowerOfTwo(150 - e);
    if (!(std::fabs(units) < 0x1p51)) return false;
    // Rounded to a whole number, ties to even, by the doubles' own rounding.
    const double whole = (units + 0x1.8p52) - 0x1.8p52;
    if (std::fabs(units - whole) == 0.5) return false;
    step = whole * u;
    if (count < 2) return true;
    // A step that rounds to nothing leaves x as it is, even at the binade's lower end, unless
    // it takes x towards zero, into the finer units below.
    if (whole == 0 && (d == 0 || (d > 0) == (x > 0))) return true;
    // Every value after the first, and so every exact sum before its rounding, stays a unit
    // inside the binade; the values are linear in k, so the second and the last decide.
    const double sign = x > 0 ? 1.0 : -1.0;
    const double first = (x + step) * sign, last = (x + (count - 1) * step) * sign;
    return std::min(first, last) >= low + u && std::max(first, last) <= high - u;
}

uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

uint64_t HashSurface(IDirectDrawSurface* s, int width, int height, int bytes, uint64_t h) {
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < height; ++y)
        h = Fnv(h, static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch,
                static_cast<size_t>(width * bytes));
    s->Unlock(nullptr);
    return h;
}

// A background that blending reads: every channel value occurs somewhere.
void PaintBackground(IDirectDrawSurface* s, int width, int height, int bytes) {
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    uint32_t x = 0x9E3779B9u;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width; ++i) {
            x = x * 1664525u + 1013904223u;
            std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + i * bytes, &x, bytes);
        }
    s->Unlock(nullptr);
}

struct TexCase {
    const char* name;
    Fmt format;
    int width, height;
    bool keyed, perspective;
    bool white = false;  // every vertex white (alpha still varies)
    bool clear = false;  // every vertex's fog factor 255: fog changes nothing
    bool close = false;  // texture coordinates over a fraction of the texture: drawn larger
};
const TexCase kTextures[] = {
    {"untextured", Fmt::RGB565, 0, 0, false, false},
    {"565 8x8 perspective", Fmt::RGB565, 8, 8, false, true},
    {"555 5x3 keyed perspective", Fmt::RGB555, 5, 3, true, true},
    {"8888 16x4 keyed affine", Fmt::XRGB8888, 16, 4, true, false},
    // Textures drawn as they are, under white vertices.
    {"555 16x16 perspective white clear", Fmt::RGB555, 16, 16, false, true, true, true},
    {"8888 8x8 keyed perspective white", Fmt::XRGB8888, 8, 8, true, true, true},
    // Drawn larger than they are: most groups' texels lie close together, some across a row
    // of the texture or at its end.
    {"8888 32x32 perspective close", Fmt::XRGB8888, 32, 32, false, true, false, false, true},
    {"565 32x32 keyed affine close", Fmt::RGB565, 32, 32, true, false, false, false, true},
    // 16-bit texels drawn larger than they are from a texture whose rows lie further apart
    // than a group's reach, and from one smaller than a group's reach altogether.
    {"565 128x64 perspective close", Fmt::RGB565, 128, 64, false, true, false, false, true},
    {"555 4x4 keyed affine close", Fmt::RGB555, 4, 4, true, false, false, false, true},
};

struct BlendPair {
    DWORD src, dst;
};
// Off, the usual pair, additive, and pairs that between them use every factor on each side.
const BlendPair kBlendPairs[] = {
    {0, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {D3DBLEND_ONE, D3DBLEND_ONE},
    {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
    {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR},
    {D3DBLEND_INVSRCCOLOR, D3DBLEND_DESTCOLOR},
    {D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR},
    {D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE},
    {D3DBLEND_SRCALPHA, D3DBLEND_ZERO},
    {D3DBLEND_ONE, D3DBLEND_ZERO},
};

struct DepthMode {
    int bits;
    bool enable, write;
};
const DepthMode kDepths[] = {
    {0, false, false}, {16, true, true},  {16, true, false},
    {24, true, true},  {32, true, false}, {16, false, true},
};

// The scene: triangles of every size, some leaving the target, some opaque (which the usual
// blend leaves out), with fog factors, depths and texture coordinates all over their ranges;
// then a few line strips.
std::vector<D3DTLVERTEX> SceneTriangles(bool white, bool clear, float uvRange = 3.0f) {
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> pos(-12.0f, 76.0f), small(-6.0f, 6.0f);
    std::uniform_real_distribution<float> z(-0.1f, 1.1f), w(0.2f, 1.5f), uv(-uvRange, uvRange);
    std::uniform_int_distribution<uint32_t> byte(0, 255);
    std::vector<D3DTLVERTEX> v;
    for (int t = 0; t < 70; ++t) {
        const bool tiny = t % 3 == 1, opaque = t % 4 == 0;
        const float cx = pos(rng), cy = pos(rng) * 0.75f;
        for (int i = 0; i < 3; ++i) {
            const float x = tiny ? cx + small(rng) : pos(rng);
            const float y = tiny ? cy + small(rng) : pos(rng) * 0.75f;
            const uint32_t a = opaque ? 255 : byte(rng);
            v.push_back(V(x, y, z(rng), a << 24 | byte(rng) << 16 | byte(rng) << 8 | byte(rng),
                          uv(rng), uv(rng), w(rng), byte(rng) << 24));
            if (white) v.back().color |= 0xFFFFFF;
            if (clear) v.back().specular |= 0xFF000000;
        }
    }
    return v;
}

std::vector<D3DTLVERTEX> SceneLines() {
    std::mt19937 rng(47);
    std::uniform_real_distribution<float> pos(-8.0f, 72.0f), z(0.0f, 1.0f);
    std::uniform_int_distribution<uint32_t> byte(0, 255);
    std::vector<D3DTLVERTEX> v;
    for (int i = 0; i < 9; ++i)
        v.push_back(V(pos(rng), pos(rng) * 0.75f, z(rng),
                      byte(rng) << 24 | byte(rng) << 16 | byte(rng) << 8 | byte(rng), 0, 0, 1,
                      byte(rng) << 24));
    return v;
}

IDirectDrawSurface* MakeTexture(IDirectDraw* dd, const TexCase& t) {
    IDirectDrawSurface* s = MakeSurface(dd, t.width, t.height, t.format, DDSCAPS_TEXTURE);
    std::mt19937 rng(static_cast<unsigned>(t.width * 100 + t.height));
    const bool wide = t.format == Fmt::XRGB8888;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            uint32_t v = wide ? rng() & 0xFFFFFF : rng() & 0xFFFF;
            if ((x + y) % 4 == 0) v = wide ? 0x000010 + (x & 3) : 0x0010 + (x & 3);  // keyed
            WriteRaw(s, x, y, v);
        }
    if (t.keyed) {
        DDCOLORKEY key{0x10, 0x12};  // a range: three of the four planted values
        EXPECT_EQ(s->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &key), DD_OK);
    }
    return s;
}

// One hash of the colour and depth buffers per state, folded into the hash of its group.
uint64_t RenderGroup(Fmt fmt, const TexCase& tc) {
    static const std::vector<D3DTLVERTEX> scene = SceneTriangles(false, false),
                                          white = SceneTriangles(true, false),
                                          clear = SceneTriangles(true, true),
                                          close = SceneTriangles(false, false, 0.3f),
                                          lines = SceneLines();
    const std::vector<D3DTLVERTEX>& tris = tc.close   ? close
                                           : tc.clear ? clear
                                           : tc.white ? white
                                                      : scene;
    const int W = 64, H = 48, bytes = fmt == Fmt::XRGB8888 ? 4 : 2;
    uint64_t group = 0xCBF29CE484222325ull;
    for (const DepthMode& dm : kDepths)
        for (const BlendPair& bp : kBlendPairs)
            for (bool fog : {false, true}) {
                Rig rig(W, H, fmt, dm.bits);
                IDirectDrawSurface* tex = nullptr;
                if (tc.width) {
                    tex = MakeTexture(rig.dd, tc);
                    IDirect3DTexture2* t2 = nullptr;
                    EXPECT_EQ(
                        tex->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&t2)),
                        S_OK);
                    D3DTEXTUREHANDLE h = 0;
                    EXPECT_EQ(t2->GetHandle(rig.dev, &h), D3D_OK);
                    t2->Release();
                    rig.State(D3DRENDERSTATE_TEXTUREHANDLE, h);
                    rig.State(D3DRENDERSTATE_COLORKEYENABLE, tc.keyed);
                    rig.State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, tc.perspective);
                }
                PaintBackground(rig.target, W, H, bytes);
                rig.State(D3DRENDERSTATE_ZENABLE, dm.enable);
                rig.State(D3DRENDERSTATE_ZWRITEENABLE, dm.write);
                rig.State(D3DRENDERSTATE_ALPHABLENDENABLE, bp.src != 0);
                if (bp.src) {
                    rig.State(D3DRENDERSTATE_SRCBLEND, bp.src);
                    rig.State(D3DRENDERSTATE_DESTBLEND, bp.dst);
                }
                rig.State(D3DRENDERSTATE_FOGENABLE, fog);
                rig.State(D3DRENDERSTATE_FOGCOLOR, 0x00C08040);
                // Part of the scene under a smaller viewport, to clip against it too.
                rig.SetViewport(3, 2, 55, 41);
                rig.Draw(D3DPT_TRIANGLELIST, {tris.begin(), tris.begin() + 30});
                rig.SetViewport(0, 0, W, H);
                rig.Draw(D3DPT_TRIANGLELIST, {tris.begin() + 30, tris.end()});
                rig.Draw(D3DPT_LINESTRIP, lines);
                uint64_t h = HashSurface(rig.target, W, H, bytes, 0xCBF29CE484222325ull);
                if (dm.bits) h = HashSurface(rig.depth, W, H, dm.bits / 8, h);
                group = Fnv(group, reinterpret_cast<const uint8_t*>(&h), sizeof h);
                if (tex) tex->Release();
            }
    return group;
}

struct GroupHash {
    Fmt fmt;
    const char* fmtName;
    int texture;  // index into kTextures
    uint64_t hash;
};
const GroupHash kGroups[] = {
    {Fmt::RGB565, "565", 0, 0xD4AF3B359FBAF507ull},
    {Fmt::RGB565, "565", 1, 0x5EF0675893229925ull},
    {Fmt::RGB565, "565", 2, 0x53604A19A06CE8B8ull},
    {Fmt::RGB565, "565", 3, 0x098EA3BB9B059478ull},
    {Fmt::RGB555, "555", 0, 0xF97278DD15C13443ull},
    {Fmt::RGB555, "555", 1, 0x62A429D3AAC48201ull},
    {Fmt::RGB555, "555", 2, 0xF4E0F03F59F792D8ull},
    {Fmt::RGB555, "555", 3, 0x28D443162735F706ull},
    {Fmt::XRGB8888, "8888", 0, 0x7708989D83B2F5BAull},
    {Fmt::XRGB8888, "8888", 1, 0x876840035BB6A3B1ull},
    {Fmt::XRGB8888, "8888", 2, 0x0753730A88AC17E5ull},
    {Fmt::XRGB8888, "8888", 3, 0x4FD4936D6D006B0Cull},
    {Fmt::RGB565, "565", 4, 0x30DA77097084D873ull},
    {Fmt::RGB555, "555", 4, 0x9709481EA70F2C9Cull},
    {Fmt::XRGB8888, "8888", 4, 0x1103F67AC0B9CFAFull},
    {Fmt::RGB565, "565", 5, 0x23DBCE5B0200EAE2ull},
    {Fmt::RGB555, "555", 5, 0x1A7D673847C7CEDDull},
    {Fmt::XRGB8888, "8888", 5, 0x664CE05301E79F83ull},
    {Fmt::RGB565, "565", 6, 0x2477F490DA822050ull},
    {Fmt::RGB555, "555", 6, 0xA976A83CA87C35B7ull},
    {Fmt::XRGB8888, "8888", 6, 0xE1C6E814409DEAD8ull},
    {Fmt::RGB565, "565", 7, 0x592C0EB9CE8BE281ull},
    {Fmt::RGB555, "555", 7, 0x64914A93270EB7FFull},
    {Fmt::XRGB8888, "8888", 7, 0x402487634BCC9728ull},
    {Fmt::RGB565, "565", 8, 0x76A96839FC70D923ull},
    {Fmt::RGB555, "555", 8, 0x4EBC035E5C41BFB4ull},
    {Fmt::XRGB8888, "8888", 8, 0xC8C192E57C864CA9ull},
    {Fmt::RGB565, "565", 9, 0x44577F7E9BD41833ull},
    {Fmt::RGB555, "555", 9, 0xB1B401A9B41F6C0Aull},
    {Fmt::XRGB8888, "8888", 9, 0xBEA830A7B5D7CCC7ull},
};

// The division-free roundings against the division they replace, over every value their
// callers can pass: products and fog mixes up to 255·255, blend sums up to twice that.
TEST(Soft3DKernels, DivisionFreeRoundingIsExact) {
    for (uint32_t x = 0; x <= 255 * 255; ++x)
        ASSERT_EQ(soft3d::Div255Round(x), (x + 127) / 255) << "x " << x;
    for (uint32_t x = 0; x <= 2 * 255 * 255; ++x)
        ASSERT_EQ(soft3d::Div255RoundClamped(x), std::min(255u, (x + 127) / 255)) << "x " << x;
}

// The closed form of a chain of float additions against the chain itself: wherever it says
// it holds, every value matches the one-pixel loop's bit for bit. Random starts and steps
// over many scales and signs, and the cases at its edges: values that reach a binade's end,
// steps halfway between two units, zero and tiny starts.
TEST(Soft3DKernels, ClosedFormTextureStepsMatchTheChainOfAdditions) {
    auto check = [](float x, float d, int count) {
        double step = 0;
        if (!LinearFloatSteps(x, d, count, step)) return false;
        float a = x;
        for (int k = 0; k < count; ++k) {
            const float closed = static_cast<float>(static_cast<double>(x) + k * step);
            if (closed != a) {
                ADD_FAILURE() << "x " << x << " d " << d << " count " << count << " value " << k
                              << ": chain " << a << ", closed form " << closed;
                return true;
            }
            a += d;
        }
        return true;
    };
    std::mt19937 rng(4747);
    std::uniform_real_distribution<float> mant(-1.0f, 1.0f), ratio(-12.0f, 2.0f);
    std::uniform_int_distribution<int> scale(-20, 12), len(1, 900);
    int closed = 0;
    for (int i = 0; i < 200000; ++i) {
        const float x = std::ldexp(mant(rng), scale(rng));
        const float d = x * std::ldexp(mant(rng), static_cast<int>(ratio(rng)));
        closed += check(x, d, len(rng));
    }
    // A good part of them take the closed form, so that the comparison above means something.
    EXPECT_GT(closed, 20000);
    EXPECT_TRUE(check(0.75f, 0.001f, 64));
    EXPECT_TRUE(check(-0.75f, 0.001f, 64));
    // Right up to a binade's end, and one value past it.
    const float u = std::ldexp(1.0f, -24);
    EXPECT_TRUE(check(0.5f, 0.25f - 2 * u, 2));
    EXPECT_FALSE(check(0.5f, 0.25f, 3));
    EXPECT_FALSE(check(1.0f - 4 * u, 2 * u, 8));
    // Steps of exactly half a unit round to even, alternately up and down.
    EXPECT_FALSE(check(0.75f, 0.5f * std::ldexp(1.0f, -24), 8));
    EXPECT_FALSE(check(0.0f, 0.01f, 8));
    EXPECT_FALSE(check(1e-40f, 0.0f, 8));
    EXPECT_TRUE(check(0.75f, 1e-30f, 900));
    // Steps that round to nothing at a binade's lower end: a constant term, or one moving away
    // from zero, keeps its value; one moving towards zero reaches the finer units below.
    EXPECT_TRUE(check(1.0f, 0.0f, 900));
    EXPECT_TRUE(check(-0.5f, -0.0f, 900));
    EXPECT_TRUE(check(1.0f, 1e-30f, 900));
    EXPECT_TRUE(check(-1.0f, -0.2f * u, 900));
    EXPECT_FALSE(check(1.0f, -0.6f * u, 8));
    EXPECT_FALSE(check(-1.0f, 0.6f * u, 8));
}

// The values FloatSteps hands out, one at a time or eight at once from a run as the eight-lane
// rows take them, or passed over by the dozen as groups hidden behind what is drawn pass
// them, against the chain of additions bit for bit: random starts and steps over many scales
// and signs (rows that cross binades, and zero), and the steps no run takes.
TEST(Soft3DKernels, TextureTermsInRunsMatchTheChainOfAdditions) {
    std::mt19937 rng(4748);
    auto check = [&](float x, float d, int count) {
        // Runs end where the values the caller says it asks for end, or half-way (it asks
        // for more), or go on as far as they hold.
        const int pick = static_cast<int>(rng() % 3);
        soft3d::FloatSteps f = pick == 0   ? soft3d::FloatSteps(x, d)
                               : pick == 1 ? soft3d::FloatSteps(x, d, count)
                                           : soft3d::FloatSteps(x, d, count / 2);
        float a = x;
        for (int k = 0; k < count;) {
            if (rng() % 8 == 0) {
                // Passed over, possibly past the end of the run and twice in a row.
                const int m = 1 + static_cast<int>(rng() % 40);
                f.Pass(m);
                for (int j = 0; j < m; ++j, ++k) a += d;
                continue;
            }
            float got[8];
            int m = 1;
            if (f.Ready() >= 8 && rng() % 4 != 0) {
                for (int j = 0; j < 8; ++j)
                    got[j] =
                        static_cast<float>(f.Base() + static_cast<double>(f.At() + j) * f.Step());
                f.Skip(8);
                m = 8;
            } else {
                got[0] = f.Next();
            }
            for (int j = 0; j < m && k < count; ++j, ++k, a += d)
                if (std::memcmp(&got[j], &a, sizeof a) != 0) {
                    ADD_FAILURE() << "x " << x << " d " << d << " value " << k << ": chain " << a
                                  << ", stepped " << got[j];
                    return;
                }
        }
    };
    std::uniform_real_distribution<float> mant(-1.0f, 1.0f), ratio(-14.0f, 2.0f);
    std::uniform_int_distribution<int> scale(-20, 12), len(1, 1200);
    for (int i = 0; i < 20000; ++i) {
        const float x = std::ldexp(mant(rng), scale(rng));
        const float d = x * std::ldexp(mant(rng), static_cast<int>(ratio(rng)));
        const int count = len(rng);
        check(x, d, count);
        // A run is as long as the closed form holds, and no longer.
        double step = 0, want = 0;
        const int run = soft3d::LinearFloatRun(x, d, count + 1, step);
        if (run > 1) {
            ASSERT_TRUE(LinearFloatSteps(x, d, run, want) && want == step)
                << "x " << x << " d " << d << " run " << run;
        }
        if (run <= count) {
            ASSERT_FALSE(LinearFloatSteps(x, d, run + 1, want))
                << "x " << x << " d " << d << " run " << run;
        }
    }
    const float u = std::ldexp(1.0f, -24);
    check(0.75f, 0.001f, 3000);   // up through several binades
    check(3.0f, -0.004f, 2000);   // down through them and past zero
    check(0.75f, 0.5f * u, 100);  // halfway between two units
    check(1.0f, -0.3f * u, 100);  // rounds into the binade below
    check(0.0f, 0.01f, 100);
    check(1e-40f, 1e-41f, 100);
    check(0.75f, 0.0f, 100);
    check(1.0f, 0.0f, 100);        // constant, at a binade's lower end
    check(-2.0f, -0.1f * u, 100);  // rounds to nothing, away from zero
    check(1.0f, -0.1f * u, 100);   // rounds to nothing, towards the finer units below
    check(1.0f, -0.6f * u, 100);   // rounds into them
    // The runs are there to be taken, for a constant term too.
    EXPECT_GE(soft3d::FloatSteps(0.75f, 0.001f).Ready(), 8);
    EXPECT_GE(soft3d::FloatSteps(1.0f, 0.0f).Ready(), 8);
}

// The rows of one primitive share their steps and keep StepFacts from row to row: runs found
// with the kept facts (made for another start, or for another step and then made anew) are
// the runs found without them, and FloatSteps handing out a row's values with them (its
// call-free path where a run reaches the row's end) gives the chain of additions bit for bit.
// Starts at binade edges, negative and zero steps, denormals, steps halfway between units,
// runs that cross binades, rows of 1 to 17 values and long ones.
TEST(Soft3DKernels, TextureTermsWithKeptStepFactsMatchTheChain) {
    const float u = std::ldexp(1.0f, -24);  // a unit of [0.5, 1)
    struct Row {
        float x;
        int count;
    };
    struct Case {
        const char* what;
        float d;
        std::vector<Row> rows;
    };
    const float below1 = std::nextafter(1.0f, 0.0f), above1 = std::nextafter(1.0f, 2.0f);
    const std::vector<Case> cases = {
        {"rows in one binade", 0.001f, {{0.6f, 48}, {0.61f, 64}, {0.7f, 100}, {0.55f, 17}}},
        {"rows ending past the binade", 0.001f, {{0.9f, 200}, {0.6f, 600}, {0.95f, 48}}},
        {"negative step down through zero", -0.004f, {{3.0f, 2000}, {0.75f, 400}}},
        {"negative starts", 0.002f, {{-0.75f, 300}, {-0.6f, 48}, {-0.51f, 64}}},
        {"binade edges",
         0.0001f,
         {{0.5f, 64}, {below1, 48}, {1.0f, 48}, {above1, 48}, {-1.0f, 64}, {-below1, 64}}},
        {"zero step", 0.0f, {{1.0f, 64}, {0.75f, 800}, {-2.0f, 48}}},
        {"step rounding to nothing", -0.1f * u, {{1.0f, 64}, {0.75f, 64}, {-1.0f, 64}}},
        {"step into the finer units", -0.6f * u, {{1.0f, 64}, {0.75f, 64}}},
        {"halfway steps", 0.5f * u, {{0.75f, 64}, {0.875f, 64}}},
        {"denormal starts and steps", 1e-41f, {{1e-40f, 64}, {0.0f, 48}, {1e-30f, 48}}},
        {"short rows",
         0.01f,
         {{0.5f, 1},
          {0.5f, 2},
          {0.6f, 7},
          {0.6f, 8},
          {0.7f, 9},
          {0.7f, 15},
          {0.8f, 16},
          {0.8f, 17}}},
        {"huge step", 3e30f, {{1.0f, 48}, {0.75f, 48}}},
    };
    for (const Case& c : cases) {
        soft3d::StepFacts one{}, kept[soft3d::kStepFactsKept]{};
        for (const Row& r : c.rows) {
            double stepKept = -1, stepFresh = -1;
            const int kept1 = soft3d::LinearFloatRun(r.x, c.d, r.count, stepKept, one);
            const int fresh = soft3d::LinearFloatRun(r.x, c.d, r.count, stepFresh);
            EXPECT_EQ(kept1, fresh) << c.what << ": x " << r.x << " count " << r.count;
            if (fresh > 1) {
                EXPECT_EQ(stepKept, stepFresh) << c.what << ": x " << r.x;
            }
            // Handed out a group of eight at a time where a run has them, as the rows do.
            soft3d::FloatSteps f(r.x, c.d, r.count, kept);
            float a = r.x;
            for (int k = 0; k < r.count;) {
                float got[8];
                int m = 1;
                if (f.Ready() >= 8) {
                    for (int j = 0; j < 8; ++j)
                        got[j] = static_cast<float>(f.Base() +
                                                    static_cast<double>(f.At() + j) * f.Step());
                    f.Skip(8);
                    m = 8;
                } else {
                    got[0] = f.Next();
                }
                for (int j = 0; j < m && k < r.count; ++j, ++k, a += c.d) {
                    ASSERT_EQ(std::memcmp(&got[j], &a, sizeof a), 0)
                        << c.what << ": x " << r.x << " value " << k << ": chain " << a
                        << ", stepped " << got[j];
                }
            }
        }
    }
    // Facts kept for one step are made anew for another.
    soft3d::StepFacts kept{};
    double s1 = 0, s2 = 0, s3 = 0;
    soft3d::LinearFloatRun(0.75f, 0.001f, 64, s1, kept);
    soft3d::LinearFloatRun(0.75f, 0.002f, 64, s2, kept);
    soft3d::LinearFloatRun(0.75f, 0.002f, 64, s3);
    EXPECT_EQ(s2, s3);
    EXPECT_NE(s1, s2);
}

// Each blend code's factor against the device's table of factors, for every source, alpha
// and destination value that differ (the selector is a mask, so a sample of each suffices).
TEST(Soft3DKernels, DecodedBlendFactorsMatchTheirDefinitions) {
    struct Want {
        int code;
        uint32_t (*f)(uint32_t s, uint32_t a, uint32_t d);
    };
    const Want kWant[] = {
        {D3DBLEND_ZERO, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
        {D3DBLEND_ONE, [](uint32_t, uint32_t, uint32_t) { return 255u; }},
        {D3DBLEND_SRCCOLOR, [](uint32_t s, uint32_t, uint32_t) { return s; }},
        {D3DBLEND_INVSRCCOLOR, [](uint32_t s, uint32_t, uint32_t) { return 255 - s; }},
        {D3DBLEND_SRCALPHA, [](uint32_t, uint32_t a, uint32_t) { return a; }},
        {D3DBLEND_INVSRCALPHA, [](uint32_t, uint32_t a, uint32_t) { return 255 - a; }},
        {D3DBLEND_DESTCOLOR, [](uint32_t, uint32_t, uint32_t d) { return d; }},
        {D3DBLEND_INVDESTCOLOR, [](uint32_t, uint32_t, uint32_t d) { return 255 - d; }},
        {D3DBLEND_SRCALPHASAT, [](uint32_t, uint32_t, uint32_t) { return 255u; }},  // unknown
    };
    for (const Want& w : kWant) {
        const soft3d::BlendSel sel = soft3d::DecodeBlend(w.code);
        for (uint32_t s = 0; s < 256; s += 15)
            for (uint32_t a = 0; a < 256; a += 17)
                for (uint32_t d = 0; d < 256; d += 51)
                    ASSERT_EQ(soft3d::BlendFactor(sel, s, a, d), w.f(s, a, d))
                        << "blend " << w.code << " s " << s << " a " << a << " d " << d;
    }
}

TEST(Soft3DKernels, EveryStateDrawsWhatTheGenericLoopDrew) {
    for (const GroupHash& g : kGroups) {
        const TexCase& tc = kTextures[g.texture];
        const uint64_t h = RenderGroup(g.fmt, tc);
        EXPECT_EQ(h, g.hash) << g.fmtName << " target, " << tc.name;
    }
}

}  // namespace

// Drawing kept and done on several threads (WYN_SOFT3D_THREADS) gives the pixels and depths of
// drawing each primitive at once: a long run of triangles (longer than the kept list holds),
// clears between them, and a target that is also a texture of later triangles, drawn through
// the queue and, into a second set of buffers, one by one, with a 24-bit and a 16-bit depth
// buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "soft3d/raster.h"

namespace {

using soft3d::Depth;
using soft3d::Format;
using soft3d::Image;
using soft3d::State;
using soft3d::Texture;
using soft3d::Vertex;

struct Buffers {
    std::vector<uint8_t> color, depth, texColor;
    Image target, texTarget;
    Depth z;
    Texture tex;
    // The depth buffer has room for 32-bit depths whatever its own: a row of 16-bit ones drawn
    // or cleared too wide shows in the bytes compared.
    Buffers(int w, int h, int depthBits)
        : color(size_t(w) * h * 4), depth(size_t(w) * h * 4), texColor(32 * 32 * 2) {
        target = Image{color.data(), w * 4, w, h, Format::XRGB8888};
        z = Depth{depth.data(), w * (depthBits == 16 ? 2 : 4), w, h, depthBits};
        texTarget = Image{texColor.data(), 64, 32, 32, Format::RGB565};
        tex = Texture{texColor.data(), 64, 32, 32, Format::RGB565, false, 0, 0};
    }
};

// One step of the scene: a triangle (into the target, or into the texture), or a clear.
struct Step {
    enum { kTriangle, kIntoTexture, kClear } kind;
    Vertex v[3];
    bool textured, blend, fog;
    int l, t, r, b;
};

std::vector<Step> Scene(int w, int h) {
    std::mt19937 rng(4747);
    std::uniform_real_distribution<float> px(-20.0f, w + 20.0f), py(-20.0f, h + 20.0f),
        off(-30.0f, 30.0f), z(0.0f, 1.0f), uv(-2.0f, 2.0f), rhw(0.3f, 1.2f);
    std::uniform_int_distribution<uint32_t> word;
    std::vector<Step> steps;
    for (int i = 0; i < 6000; ++i) {
        Step s{};
        s.kind = i % 1500 == 700 ? Step::kClear
                 : i % 97 == 5   ? Step::kIntoTexture
                                 : Step::kTriangle;
        // Mostly small triangles, some spanning many bands.
        const bool big = i % 11 == 0;
        const float cx = px(rng), cy = py(rng);
        for (Vertex& v : s.v) {
            v.sx = big ? px(rng) : cx + off(rng) * 0.3f;
            v.sy = big ? py(rng) : cy + off(rng) * 0.3f;
            v.sz = z(rng);
            v.rhw = rhw(rng);
            v.color = word(rng);
            v.specular = word(rng);
            v.tu = uv(rng);
            v.tv = uv(rng);
        }
        s.textured = i % 3 != 0;
        s.blend = i % 4 == 1;
        s.fog = i % 2 == 0;
        s.l = int(cx) - 40, s.t = int(cy) - 30, s.r = int(cx) + 50, s.b = int(cy) + 35;
        steps.push_back(s);
    }
    return steps;
}

void Draw(Buffers& bf, const std::vector<Step>& steps, bool queued) {
    auto tri = queued ? soft3d::QueueTriangle : soft3d::DrawTriangle;
    for (const Step& s : steps) {
        State st;
        st.zEnable = s.kind == Step::kTriangle;
        st.blend = s.blend;
        st.srcBlend = 5;  // SRCALPHA
        st.dstBlend = 6;  // INVSRCALPHA
        st.fog = s.fog;
        st.fogColor = 0x4080C0;
        st.perspective = true;
        if (s.kind == Step::kIntoTexture) {
            st.clipRight = st.clipBottom = 32;
            tri(bf.texTarget, Depth{}, st, s.v[0], s.v[1], s.v[2]);
        } else if (s.kind == Step::kClear) {
            if (queued) {
                soft3d::QueueFillImage(bf.target, s.l, s.t, s.r, s.b, 0x123456);
                soft3d::QueueFillDepth(bf.z, s.l, s.t, s.r, s.b, soft3d::DepthMax(bf.z.depthBits));
            } else {
                soft3d::FillImage(bf.target, s.l, s.t, s.r, s.b, 0x123456);
                soft3d::FillDepth(bf.z, s.l, s.t, s.r, s.b, soft3d::DepthMax(bf.z.depthBits));
            }
        } else {
            st.texture = s.textured ? &bf.tex : nullptr;
            st.clipRight = bf.target.width;
            st.clipBottom = bf.target.height;
            tri(bf.target, bf.z, st, s.v[0], s.v[1], s.v[2]);
        }
    }
    if (queued) soft3d::FinishDrawing();
}

TEST(Soft3DQueue, KeptDrawingGivesThePixelsOfDrawingAtOnce) {
    const int w = 203, h = 157;  // rows that end inside a band
    const std::vector<Step> steps = Scene(w, h);
    for (int depthBits : {24, 16}) {
        Buffers queued(w, h, depthBits), atOnce(w, h, depthBits);
        Draw(queued, steps, true);
        Draw(atOnce, steps, false);
        EXPECT_EQ(queued.color, atOnce.color) << depthBits << "-bit depths";
        EXPECT_EQ(queued.depth, atOnce.depth) << depthBits << "-bit depths";
        EXPECT_EQ(queued.texColor, atOnce.texColor) << depthBits << "-bit depths";
    }
}

}  // namespace

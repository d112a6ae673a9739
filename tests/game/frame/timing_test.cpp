// World ticks of 33 ms with the remainder carried, the counter clock's elapsed time, frames of
// any length counting all the time that passed, the floating view's 4:1 sizing and the view
// port refused twice.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "frame/frame_internal.h"
#include "wynplat.h"

TEST(Ticks, EachFrameTurnsItsTimeIntoWholeTicksAndCarriesTheRest) {
    struct Frame {
        int32_t elapsed, stagestate;
        int32_t newticks, ticks, carry;
    };
    struct Run {
        const char* name;
        std::vector<Frame> frames;
    };
    const Run runs[] = {
        {"32 then 1", {{32, STAGE_PLAY, 0, 0, 32}, {1, STAGE_PLAY, 1, 1, 0}}},
        {"100", {{100, STAGE_PLAY, 3, 3, 1}, {100, STAGE_PLAY, 3, 3, 2}}},
        {"33 exactly", {{33, STAGE_PLAY, 1, 1, 0}, {33, STAGE_PLAY, 1, 1, 0}}},
        {"paused", {{100, STAGE_PAUSED, 3, 0, 1}, {65, STAGE_PAUSED, 2, 0, 0}}},
        {"start banner", {{66, STAGE_START, 2, 0, 0}, {40, STAGE_PLAY, 1, 1, 7}}},
        {"result banner", {{33, STAGE_CLEAR, 1, 0, 0}}},
        {"a long stall", {{3300, STAGE_PLAY, 100, 100, 0}}},
    };
    for (const Run& run : runs) {
        int32_t acc = 0;
        for (size_t i = 0; i < run.frames.size(); ++i) {
            const Frame& f = run.frames[i];
            const int32_t newticks = AccumulateTicks(&acc, f.elapsed, kTickMs);
            EXPECT_EQ(newticks, f.newticks) << run.name << " frame " << i;
            EXPECT_EQ(WorldTicks(newticks, f.stagestate), f.ticks) << run.name << " frame " << i;
            EXPECT_EQ(acc, f.carry) << run.name << " frame " << i;
        }
    }
}

TEST(Ticks, CounterElapsedUsesTheWhole64BitReadings) {
    struct Case {
        int64_t base, now, frequency;
        int32_t ms;
    };
    const int64_t k32 = int64_t{1} << 32;
    const Case cases[] = {
        {0, 33000, 1000000, 33},
        {1000, 1999, 1000000, 0},  // truncated
        // Across 2^32: the low 32 bits alone would give a huge or a negative time.
        {k32 - 10000, k32 + 23000, 1000000, 33},
        {3 * k32 - 1, 3 * k32 + 999999, 1000000, 1000},
        // A frequency above 2^32 counts a second at its full value.
        {0, 5 * k32, 5 * k32, 1000},
        {k32 * 7, k32 * 7 + 3579545 * 2, 3579545, 2000},
        {0, 1000, 0, 0},                         // no counter
        {0, int64_t{1} << 62, 1000, INT32_MAX},  // held to the 32-bit range
    };
    for (const Case& c : cases)
        EXPECT_EQ(CounterElapsedMs(c.now, c.base, c.frequency), c.ms)
            << c.base << " -> " << c.now << " at " << c.frequency;
}

// Frames shorter than a millisecond, or not a whole number of them, still add up: over many
// frames the world gets the ticks of the time that passed, within one, on the counter clock
// (of a microsecond, and of a frequency that is no multiple of 1000) and on the millisecond
// clock (whose 32-bit readings wrap on the way).
TEST(Ticks, FramesOfAnyLengthCountAllTheTimeThatPassed) {
    struct Clock {
        const char* name;
        int32_t useqpc;
        int64_t frequency;  // counts a second
    };
    const Clock clocks[] = {
        {"counter of 1 MHz", 1, 1000000},
        {"counter of 3579545 Hz", 1, 3579545},
        {"millisecond clock", 0, 1000},
    };
    const int64_t frames_us[] = {100, 900, 2500, 16700, 33000};
    const int64_t kRun = 20 * 1000 * 1000;                        // 20 s of frames
    const int64_t kStart = (int64_t{1} << 32) * 1000 - kRun / 2;  // the millisecond clock wraps
    for (const Clock& c : clocks) {
        // The clock's reading at `us` microseconds: whole counts, as a clock gives them.
        const auto reading = [&](int64_t us) {
            const int64_t counts = int64_t(static_cast<__int128>(us) * c.frequency / 1000000);
            return c.useqpc ? counts : int64_t(uint32_t(counts));
        };
        for (const int64_t len : frames_us) {
            FrameClock clock{c.useqpc, c.frequency, reading(kStart), 0};
            int32_t acc = 0;
            int64_t ticks = 0, ms = 0;
            for (int64_t t = kStart + len; t <= kStart + kRun; t += len) {
                const int32_t elapsed = TakeElapsedMs(&clock, reading(t));
                ms += elapsed;
                ticks += AccumulateTicks(&acc, elapsed, kTickMs);
            }
            const int64_t passed = kRun / len * len;  // the time the frames covered, in us
            const int64_t expected = passed / (kTickMs * 1000);
            EXPECT_LE(std::llabs(ticks - expected), 1)
                << c.name << ", frames of " << len << " us: " << ticks << " ticks, " << ms
                << " ms counted of " << passed << " us";
        }
    }
}

// The game's own frame clock on the virtual clock, where every reading moves time on by a step:
// frames that take no more than that step (the game without a frame step), and longer ones,
// give the world the ticks of the time that passed, every reading's step counted.
TEST(Ticks, TheFrameClockCountsEveryStepOfTheVirtualClock) {
    WynPlat_SetVirtualClock(1);
    WynPlat_SetClockReadStep(100);
    const int64_t extra_us[] = {0, 800, 2400, 16600, 32900};  // besides the reading's own step
    for (const int64_t extra : extra_us) {
        ChooseFrameClock();
        ResetFrameClock();
        const uint64_t start = WynPlat_ClockMicros();
        int32_t acc = 0;
        int64_t ticks = 0;
        for (uint64_t now = start; now - start < 10u * 1000 * 1000; now = WynPlat_ClockMicros()) {
            if (extra) WynPlat_AdvanceClock(uint64_t(extra));
            ticks += AccumulateTicks(&acc, MeasureElapsed(), kTickMs);
        }
        const int64_t passed = int64_t(WynPlat_ClockMicros() - start);
        EXPECT_LE(std::llabs(ticks - passed / (kTickMs * 1000)), 1)
            << "frames of " << extra + 100 << " us and more: " << ticks << " ticks in " << passed
            << " us";
    }
    WynPlat_SetVirtualClock(0);
}

TEST(ViewWindow, KeepsItsClientAreaFourTimesAsWideAsHigh) {
    struct Case {
        int cx, cy;  // the outer size asked for
        int fit;
        int height;  // of the client area
    };
    const int fw = 8, fh = 27;
    const Case cases[] = {
        {fw + 800, fh + 400, 1, 200},   // too high: the width decides
        {fw + 1000, fh + 100, 1, 100},  // too wide: the height decides
        {fw + 802, fh + 200, 1, 200},   // a drag of two pixels snaps back
        {fw + 200, fh + 50, 1, 100},    // never lower than 100
        {fw + 800, fh + 200, 1, 200},   // as it is
        {fw, fh, 0, 0},                 // nothing asked: left as it is
    };
    for (const Case& c : cases) {
        SIZE outer{};
        RECT client{};
        ASSERT_EQ(FitViewWindow(c.cx, c.cy, fw, fh, &outer, &client), c.fit) << c.cx << "x" << c.cy;
        if (!c.fit) continue;
        EXPECT_EQ(client.bottom, c.height) << c.cx << "x" << c.cy;
        EXPECT_EQ(client.right, 4 * c.height) << c.cx << "x" << c.cy;
        EXPECT_EQ(outer.cx, fw + 4 * c.height) << c.cx << "x" << c.cy;
        EXPECT_EQ(outer.cy, fh + c.height) << c.cx << "x" << c.cy;
    }
}

namespace {
int g_viewports = 0;
int g_accept = 0;
int CountingViewPort(const RECT&) {
    ++g_viewports;
    return g_accept;
}
}  // namespace

TEST(ViewWindow, AViewPortRefusedTwiceDocksTheView) {
    SetViewPortHook(CountingViewPort);
    ViewState& v = View();
    v.viewrect = RECT{0, 0, 800, 200};
    v.wantrect = RECT{0, 0, 1000, 250};
    v.viewchanged = 1;
    GetGameInput().keycode = 0;
    ApplyViewChange();
    EXPECT_EQ(g_viewports, 1);
    EXPECT_EQ(v.viewrect.left, -1) << "marked invalid after the first refusal";
    EXPECT_EQ(GetGameInput().keycode, 0);

    v.viewchanged = 1;  // the size change asked for after the refusal
    ApplyViewChange();
    EXPECT_EQ(g_viewports, 2);
    EXPECT_EQ(GetGameInput().keycode, 0x44) << "the key D docks the view";

    // Accepted: the view takes the wanted rectangle; an unchanged one asks nothing.
    g_accept = 1;
    v.viewchanged = 1;
    ApplyViewChange();
    EXPECT_TRUE(EqualRect(&v.viewrect, &v.wantrect));
    v.viewchanged = 1;
    ApplyViewChange();
    EXPECT_EQ(g_viewports, 3);
    SetViewPortHook(nullptr);
}

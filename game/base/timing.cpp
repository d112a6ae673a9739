// The frame's clock and timing: the time of each frame read from the counter (or the
// millisecond clock), turned into world ticks of 33 ms with the remainder carried.
#include <climits>

#include "base/base.h"
#include "mmsystem.h"

namespace {

FrameClock g_clock;
FrameTiming g_timing;
int g_framems = 0;
int g_frames = 0;

int64_t ReadClock() {
    if (g_clock.useqpc) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }
    return static_cast<int64_t>(timeGetTime());
}

}  // namespace

const FrameTiming& GetFrameTiming() { return g_timing; }
FrameTiming& FrameTimes() { return g_timing; }
int FrameStepMs() { return g_framems; }
void SetFrameStepMs(int ms) { g_framems = ms; }
int CountFrame() { return ++g_frames; }

int32_t MeasureElapsed() { return TakeElapsedMs(&g_clock, ReadClock()); }

int32_t TakeElapsedMs(FrameClock* clock, int64_t now) {
    const int64_t base = clock->clockbase;
    // One reading a frame: this frame's end is the next frame's start, so no moment between
    // two readings goes uncounted.
    clock->clockbase = now;
    if (!clock->useqpc) {
        clock->part = 0;
        return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(base));
    }
    if (clock->qpcfreq <= 0) {
        clock->part = 0;
        return 0;
    }
    // In thousandths of a count, so that the millisecond's fraction carries exactly.
    const __int128 span = static_cast<__int128>(now - base) * 1000 + clock->part;
    const __int128 ms = span / clock->qpcfreq;
    if (ms > INT32_MAX || ms < INT32_MIN) {
        clock->part = 0;
        return ms > 0 ? INT32_MAX : INT32_MIN;
    }
    clock->part = static_cast<int64_t>(span - ms * clock->qpcfreq);
    return static_cast<int32_t>(ms);
}

int32_t AccumulateTicks(int32_t* tickacc, int32_t elapsed, int32_t ticklen) {
    *tickacc += elapsed;
    const int32_t newticks = *tickacc / ticklen;
    *tickacc %= ticklen;
    return newticks;
}

int32_t WorldTicks(int32_t newticks, int32_t stagestate) { return stagestate > 99 ? 0 : newticks; }

int32_t CounterElapsedMs(int64_t now, int64_t base, int64_t frequency) {
    FrameClock c{1, frequency, base, 0};
    return TakeElapsedMs(&c, now);
}

void ChooseFrameClock() {
    LARGE_INTEGER f;
    g_clock.useqpc = QueryPerformanceFrequency(&f) ? 1 : 0;
    g_clock.qpcfreq = g_clock.useqpc ? f.QuadPart : 0;
    g_timing = FrameTiming{};
    g_frames = 0;
}

void ResetFrameClock() {
    g_clock.clockbase = ReadClock();
    g_clock.part = 0;
}

void ZeroTotalTicks() { g_timing.totalticks = 0; }

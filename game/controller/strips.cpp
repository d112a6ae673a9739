// The flight strips: 16 strip slots, each a row of the strip cell (an unlit and a lit copy side
// by side) and a sprite of the strip board; two queues of five places; the per-tick steps that
// slide the strips in, along and out as the aircraft's StripState changes, and its memo lines.
#include <cstdio>
#include <cstring>

#include "controller/controller.h"
#include "base/base.h"
#include "simulation/simulation.h"
#include "tov42.h"
#include "world/world.h"

namespace {

// Each side owns five consecutive entries of the shared queue (FirstPlace): arrivals use entries
// 0–4 and departures use 5–9, so `place % kPlaces` gives the row within a side.
constexpr int kPlaces = 5;                                // places of one queue
// Indexed by `place % kPlaces`; MoveUp moves a strip 8 pixels per pass toward the next entry, 32
// pixels on, so each step down the queue takes four passes.
constexpr int kPlaceY[kPlaces] = {28, 60, 92, 124, 156};  // above the board's top
constexpr int kStripZ = 5;
constexpr int kLabelZ = 6;
// PlayStripSound stops whatever still plays on this voice first, so strip sounds never overlap
// each other.
constexpr int kStripVoice = 9;
constexpr int kArrivalEntry = -252;   // a new arrival strip starts left of the board
constexpr int kDepartureEntry = 232;  // a new departure strip starts left of its queue
// This is also the right edge of kArrivalClip, so a strip sliding out disappears as it reaches the
// edge where RemoveStrip frees it.
constexpr int kArrivalOut = 315;      // a removed strip slides out until here
constexpr int kDepartureOut = 800;
constexpr int kMemoX = 140;
constexpr ZEMPIXEL kMemoRule = 0x7c00;
// The strips of each side show only within their side of the board.
constexpr RECT kArrivalClip = {0, 0, kArrivalOut, 200};
// The left edge is 232 + 252 = 484, the settled x of family 0x1200, so a departure strip entering
// at kDepartureEntry stays hidden until it crosses into that side.
constexpr RECT kDepartureClip = {kDepartureEntry + 252, 0, 800, 200};

// A family of the strip state: where its strips stand, their position label and the control
// position it gives the aircraft (-1 none).
struct Family {
    // Compared with `strip & kStripFamily`; the step bits of the state are never part of the
    // match.
    int32_t family;
    // x is where a settled strip stands; labeloffset (252 or -32) is added to the row's x for the
    // label sprite, which sits right or left of the strip.
    int x, labeloffset, labeltile, position;
};
// Families 0xf00, 0x1f00 and 0x1700 are absent; FamilyStep handles them before any lookup in this
// table.
constexpr Family kFamilies[] = {
    {0x100, 0, 252, 0, POSITION_APPROACH},     {0x200, 16, 252, 2, POSITION_TOWER},
    {0x300, 32, 252, 4, POSITION_GROUND},      {0x400, 48, -32, 5, -1},
    {0x500, 64, -32, 9, POSITION_DEPARTURE},   {0x1200, 484, 252, 6, POSITION_DELIVERY},
    {0x1300, 500, 252, 4, POSITION_GROUND},    {0x1400, 516, 252, 2, POSITION_TOWER},
    {0x1500, 532, -32, 9, POSITION_DEPARTURE}, {0x1600, 548, -32, 8, POSITION_DEPARTURE},
};

// All strip state lives in one global, so ResetStripBoard can clear it with one
// value-initialisation.
struct Board {
    // The aircraft index held in each strip slot, or -1 when the slot is free.
    StripSlots slots;
    // Entries hold aircraft + 1, so that 0 marks a free place while aircraft 0 is stored as 1.
    StripQueue queue;
    StripRow rows[kStripSlots];
    // Raised by EnterQueue and by the 0x1700 re-entry onto the arrival side; lowered by
    // RemoveStrip and by the 0x1700 exit from the departure side.
    int32_t counters[2];  // arrivals, departures
    char memo[kStripSlots][kStripMemoLines][kStripMemoBytes];
    // Set to -1 on reset and on a new claim, so the first pass after either always writes a trace
    // line.
    int32_t traced[kStripSlots];  // the state last written to the trace
};
Board g_board = {};

// Returns nullptr for any family not in kFamilies; callers such as ShowLabel and SetPosition then
// do nothing.
const Family* FamilyOf(int32_t strip) {
    for (const Family& f : kFamilies)
        if (f.family == (strip & kStripFamily)) return &f;
    return nullptr;
}

// A free slot's -1 yields nullptr here, so callers may pass entries of slots directly.
AircraftRecord* Aircraft(int slot) {
    AircraftTable* t = GetAircraftTable();
    return t && slot >= 0 && slot < kAircraftSlots ? &(*t)[size_t(slot)] : nullptr;
}

bool ValidStripSlot(int s) { return s >= 0 && s < kStripSlots; }

// The strip slot the aircraft holds, or -1 when it holds none (or lost it).
int HeldSlot(int aircraft) {
    const AircraftRecord* a = Aircraft(aircraft);
    if (!a || !ValidStripSlot(a->stripslot)) return -1;
    // A record's stripslot can name a slot that now holds another aircraft; only a slot that maps
    // back to this aircraft counts as held.
    return g_board.slots[size_t(a->stripslot)] == aircraft ? a->stripslot : -1;
}

// The departure bit alone picks the side: 1 for departures and 0 for arrivals.
int Side(int32_t strip) { return strip & kStripDeparture ? 1 : 0; }
int FirstPlace(int side) { return side * kPlaces; }

void SetPosition(AircraftRecord& a, const Family* f) {
    // Family 0x400 carries position -1 and leaves the aircraft's position unchanged.
    if (f && f->position >= 0) a.position = f->position;
}

void PlayStripSound(int wave) {
    tagTOVWAVE* w = GetInterfaceWave(wave);
    if (!w) return;
    if (TOV_WaveStatus(kStripVoice) != 0) TOV_WaveStop(kStripVoice);
    TOV_WavePlay(kStripVoice, w, 1, 0);
}

// ---- the strip picture ----

tagCELL* StripCell() {
    // Null until the cell has bits, and every drawing helper below returns quietly on null.
    tagCELL* c = &GetStageCells().striptext;
    return c->bits ? c : nullptr;
}

// The strip's background of its side from the strip picture: the unlit and the lit copy, or only
// the columns from `left` to `right` of each.
void DrawBackground(int s, int side, int left, int right) {
    tagCELL* cell = StripCell();
    const tagCELL& strip = GetStageCells().strip;
    if (!cell || !strip.bits) return;
    // The strip picture keeps each side's background as a row h high at y = side * h, with the
    // unlit copy at x 0 and the lit copy at x w. For example, slot 3 on the departure side copies
    // source y h..2h to destination y 3h..4h in both halves.
    const int w = strip.xpos, h = strip.ypos;
    for (int lit = 0; lit < 2; ++lit) {
        const RECT src = {lit * w + left, side * h, lit * w + right, side * h + h};
        CopyCellRect(cell, lit * w + left, s * h, &strip, &src);
    }
}

// Draws `text` with the strip glyphs at x, y of the slot's row in both copies.
void DrawStripText(int s, int x, int y, const char* text) {
    tagCELL* cell = StripCell();
    const tagCELL& glyphs = GetStageCells().stripmj;
    if (!cell || !glyphs.bits) return;
    // Each slot owns one row of the cell, h pixels high, starting at s * h.
    const int w = GetStageCells().strip.xpos, top = s * GetStageCells().strip.ypos;
    for (int lit = 0; lit < 2; ++lit) DrawStringCell(cell, &glyphs, lit * w + x, top + y, text, 0);
}

// Copies a picture file into both copies of the slot's row at the picture's own offsets.
void DrawStripPicture(int s, const char* path, const char* caption) {
    tagCELL* cell = StripCell();
    if (!cell) return;
    tagCELL picture = {};
    // A picture that fails to load leaves the row as it is.
    if (!LoadPictureCell(path, &picture)) return;
    const int w = GetStageCells().strip.xpos, top = s * GetStageCells().strip.ypos;
    for (int lit = 0; lit < 2; ++lit)
        ZEM_CopyCell(cell, lit * w + picture.xoffset, top + picture.yoffset, &picture, nullptr,
                     picture.mask);
    // The temporary picture cell is freed after both copies are made.
    CellFree(&picture, caption);
}

void DrawMemoArea(int s, int side, bool ruled) {
    // The memo area's background is redrawn from kMemoX to two pixels short of the right edge
    // before the lines are drawn, so earlier memo text is wiped first.
    DrawBackground(s, side, kMemoX, GetStageCells().strip.xpos - 2);
    for (int line = 0; line < kStripMemoLines; ++line)
        DrawStripText(s, kMemoX, 6 + 12 * line, g_board.memo[s][line]);
    tagCELL* cell = StripCell();
    if (!ruled || !cell) return;
    // The moved-up memo is marked on the lit copy.
    const int w = GetStageCells().strip.xpos, top = s * GetStageCells().strip.ypos;
    // Each rule is drawn at y 17 + 12 * line, from x w + 140 to 2w - 4, which keeps it inside the
    // lit half.
    for (int line = 0; line < kStripMemoLines; ++line)
        ZEM_LineCell(cell, w + kMemoX, top + 17 + 12 * line, 2 * w - 4, top + 17 + 12 * line,
                     kMemoRule);
}

// The comparison ignores case, so "JAF" matches "jaf".
bool Named(const char* airline, const char* name) { return strcasecmp(airline, name) == 0; }

// ---- sprites ----

HZEMSCREEN Screen() { return GetMainScreen(); }

void PlaceStripSprite(int s) {
    HZEMSCREEN scr = Screen();
    if (!scr) return;
    const StripRow& r = g_board.rows[s];
    // The sprite's tile is chosen by StripPass and its z comes from the row, so a removed row with
    // z 0 is still placed.
    ZEM_SetSprite(scr, kSpriteStrip + s, r.x, r.y + GetStageOffset(), r.z, r.tile, -1);
}

void ShowLabel(int s, const Family* f) {
    HZEMSCREEN scr = Screen();
    if (!scr || !f) return;
    const StripRow& r = g_board.rows[s];
    // The label sits 4 pixels below the strip's top and follows the strip's x.
    ZEM_SetSprite(scr, kSpriteStripLabel + s, r.x + f->labeloffset, r.y + 4 + GetStageOffset(),
                  kLabelZ, f->labeltile, -1);
}

void HideLabel(int s) {
    // Hidden by setting x, y and tile to -1.
    if (HZEMSCREEN scr = Screen()) ZEM_SetSprite(scr, kSpriteStripLabel + s, -1, -1, 0, -1, -1);
}

void ClipToSide(int s, int side) {
    HZEMSCREEN scr = Screen();
    if (!scr) return;
    RECT clip = side ? kDepartureClip : kArrivalClip;
    // The clip is shifted by the stage offset just as the sprite's y is, so both keep the same
    // frame of reference.
    OffsetRect(&clip, 0, GetStageOffset());
    SetSpriteClip(scr, kSpriteStrip + s, &clip);
}

// ---- the steps ----

// A new strip enters its queue's first place once that is free.
bool EnterQueue(int s, int aircraft, AircraftRecord& a, int side) {
    const int first = FirstPlace(side);
    // The strip enters only when its side's first place is free and the aircraft is not already
    // queued on that side; a false return makes the caller retry on the next pass.
    if (g_board.queue[size_t(first)] != 0 || IsInStripQueue(aircraft, a.strip)) return false;
    StripRow& r = g_board.rows[s];
    r.x = side ? kDepartureEntry : kArrivalEntry;
    r.y = kPlaceY[0];
    r.z = kStripZ;
    r.place = first;
    g_board.queue[size_t(first)] = aircraft + 1;
    // The counter rises only on a successful entry.
    ++g_board.counters[side];
    ClipToSide(s, side);
    return true;
}

// Frees the strip's queue place, its slot and the aircraft's hold on it.
void RemoveStrip(int s, int aircraft, AircraftRecord& a, int side) {
    StripRow& r = g_board.rows[s];
    r.z = 0;
    // The queue entry is cleared only if it still belongs to this aircraft, so another strip that
    // has taken the place keeps it.
    if (r.place >= 0 && r.place < kStripQueuePlaces &&
        g_board.queue[size_t(r.place)] == aircraft + 1)
        g_board.queue[size_t(r.place)] = 0;
    r.place = -1;
    --g_board.counters[side];
    ClearRadarLabel(aircraft);
    HideLabel(s);
    // The state and slot are cleared last; StripPass notices the removal by the slot no longer
    // holding the aircraft.
    a.strip = 0;
    g_board.slots[size_t(s)] = -1;
    a.stripslot = -1;
}

// Slides toward the family's place; there the strip settles (step 0).
void SlideToFamily(AircraftRecord& a, StripRow& r, const Family& f) {
    const int32_t family = f.family;
    // For example, an approach strip entering at -252 toward x 0 moves 4 per pass. It reaches 0
    // after 63 passes and settles on the 64th.
    if (family == 0x100 && r.x < f.x - 2) {
        r.x += 4;  // the approach strip comes in from the left
    } else if (r.x < f.x - 2 || r.x > f.x + 2) {
        // Other families move 2 per pass in whichever direction closes the gap, until they come
        // within 2 pixels of their place.
        r.x += r.x < f.x ? 2 : -2;
    } else {
        r.x = f.x;
        // Clearing the low 16 bits and writing in the family sets the step to 0, the settled step.
        a.strip = (a.strip & ~0xffff) | family;
        // Only family 0x300 and families 0x1200–0x1600 give their position here on settling.
        if (family == 0x300 || (family >= 0x1200 && family <= 0x1600)) SetPosition(a, &f);
    }
}

// Advances one strip by one pass of its state machine. The step bits of the state select the
// motion, and the code rewrites those bits to move on.
void FamilyStep(int s, int aircraft, AircraftRecord& a) {
    StripRow& r = g_board.rows[s];
    const int32_t family = a.strip & kStripFamily;
    const int step = a.strip & kStripStep;
    const int side = Side(a.strip);
    auto setstep = [&](int n) { a.strip = (a.strip & ~kStripStep) | n; };
    // These families mean removal. Step 2 plays the feed sound and hides the label; step 1 then
    // moves the strip 25 per pass until it reaches its side's out edge. For example, an arrival
    // strip starting at x 0 passes 315 after 13 passes and is removed.
    if (family == 0xf00 || family == 0x1f00) {
        if (step == 2) {
            setstep(1);
            PlayStripSound(SE_FEED);
            HideLabel(s);
        } else if (step == 1) {
            r.x += 25;
            if (r.x >= (side ? kDepartureOut : kArrivalOut)) RemoveStrip(s, aircraft, a, side);
        }
        return;
    }
    // The strip slides off the departure side, gives up its queue place, and then waits at step 2
    // to re-enter the arrival side.
    if (family == 0x1700) {
        if (step == 4) {
            setstep(3);
            HideLabel(s);
        } else if (step == 3) {
            r.x += 25;
            if (r.x >= kDepartureOut) {
                r.x = kDepartureOut;
                setstep(2);
                --g_board.counters[1];
                if (r.place >= 0 && g_board.queue[size_t(r.place)] == aircraft + 1)
                    g_board.queue[size_t(r.place)] = 0;
                r.place = -1;
            }
        } else if (step == 2) {
            // Back on the arrival side as tower, once its first place is free.
            if (g_board.queue[0] != 0 || IsInStripQueue(aircraft, 0)) return;
            r.x = kArrivalEntry;
            r.y = kPlaceY[0];
            r.z = kStripZ;
            r.place = 0;
            g_board.queue[0] = aircraft + 1;
            ++g_board.counters[0];
            ClipToSide(s, 0);
            // The new state is family 0x200 at step 1, so from the next pass the strip slides from
            // -252 to x 16 as a tower strip.
            a.strip = (a.strip & ~0xffff) | 0x201;
            a.position = POSITION_TOWER;
        }
        return;
    }
    const Family* f = FamilyOf(a.strip);
    if (!f) return;
    const bool approach = family == 0x100;
    // These steps mark a strip not yet on the board; once it enters, step 1 slides it into place
    // and step 5 moves it right.
    const bool fresh = (step == 2 && (approach || family == 0x1200)) ||
                       (step == 6 && (family == 0x200 || family == 0x1300 || family == 0x1400));
    if (fresh) {
        // While the first place is taken, the state stays unchanged and the entry is retried on
        // the next pass.
        if (!EnterQueue(s, aircraft, a, side)) return;
        setstep(approach || family == 0x1200 ? 1 : 5);
        if (approach) {
            a.position = POSITION_APPROACH;
            PlayStripSound(SE_PRINT);
            if (GetSelectedAircraft() == aircraft)
                SetSpriteEx(Screen(), kSpriteStrip + s, -1, -1, -1, -1, -1, 14, 0x1f);
        }
        return;
    }
    switch (step) {
        // A settled strip is snapped to its family's x and has its label shown on every pass.
        case 0:
            r.x = f->x;
            ShowLabel(s, f);
            break;
        case 1:
            SlideToFamily(a, r, *f);
            break;
        case 2:
            // A strip with no place on its side, or with a negative x, moves right through step 5.
            // Otherwise it goes to step 1 with a sound and takes its position.
            if (!IsInStripQueue(aircraft, a.strip) || r.x < 0) {
                setstep(5);
            } else {
                setstep(1);
                PlayStripSound(family == 0x500 ? SE_DROP : SE_FEED);
                SetPosition(a, f);
                HideLabel(s);
            }
            break;
        case 3:
            if (approach) {
                setstep(4);
                PlayStripSound(SE_FEED);
                a.position = POSITION_APPROACH;
                HideLabel(s);
            }
            break;
        case 4:
            if (approach) {
                // An approach strip at step 4 moves left 4 per pass; at x 0 it becomes family
                // 0x100 at step 0.
                r.x -= 4;
                if (r.x <= 0) {
                    r.x = 0;
                    a.strip = (a.strip & ~0xffff) | 0x100;
                }
            }
            break;
        case 5: {
            // For example, a family 0x1300 strip entering at 232 moves 4 per pass and reaches 500
            // after 67 passes; family 0x1500 moves at half that speed.
            r.x += family == 0x1500 ? 2 : 4;
            if (r.x >= f->x) {
                r.x = f->x;
                setstep(0);
                // Families 0x1300–0x1500 take their position on arriving here.
                if (family >= 0x1300 && family <= 0x1500) SetPosition(a, f);
            }
            break;
        }
        default:
            break;
    }
}

// Moves a settled strip whose next place is free one place on.
void MoveUp(int s, int aircraft, AircraftRecord& a) {
    // Runs only for a strip with the move-up request that has settled at step 0.
    if (!(a.strip & kStripMoveUp) || (a.strip & kStripStep) != 0) return;
    StripRow& r = g_board.rows[s];
    const int place = r.place;
    // A strip with no place, or on its side's last place, cannot move on, so the request is
    // dropped. This also ensures place + 1 never crosses into the other side.
    if (place < 0 || place % kPlaces == kPlaces - 1) {
        // Everything above the low 16 bits of the state is cleared.
        a.strip &= 0xffff;
        return;
    }
    const int target = kPlaceY[place % kPlaces + 1];
    if (r.y < target) r.y += 8;
    if (r.y < target) return;
    r.y = target;
    // The old place is freed only if it still names this aircraft.
    if (g_board.queue[size_t(place)] == aircraft + 1) g_board.queue[size_t(place)] = 0;
    g_board.queue[size_t(place + 1)] = aircraft + 1;
    r.place = place + 1;
    a.strip &= 0xffff;
    const bool last = r.place % kPlaces == kPlaces - 1;
    // The feed sound plays when the strip stops: either it reached the last place, or the place
    // after it is taken.
    if (last || g_board.queue[size_t(r.place + 1)] != 0) PlayStripSound(SE_FEED);
}

void TraceStrip(int s, const AircraftRecord& a, int aircraft) {
    // A line is written only when the state differs from the one last traced, so a strip that
    // stays unchanged adds nothing.
    if (g_board.traced[s] == a.strip) return;
    g_board.traced[s] = a.strip;
    const StripRow& r = g_board.rows[s];
    GameTrace("strip %d slot %d state %x x %d place %d", aircraft, s, unsigned(a.strip), r.x,
              r.place);
}

void StripPass() {
    for (int s = 0; s < kStripSlots; ++s) {
        const int aircraft = g_board.slots[size_t(s)];
        AircraftRecord* a = Aircraft(aircraft);
        if (!a) continue;
        StripRow& r = g_board.rows[s];
        TraceStrip(s, *a, aircraft);
        const int w = a->waitcount;
        // A waitcount of 100 or more blinks with a period of 30 passes, lit for 14 of them. For
        // example, 120 gives 20 and is lit, while 110 gives 10 and is unlit. A count of 1–99 is
        // steadily lit and 0 is unlit.
        const bool lit = w >= 100 ? (w - 100) % 30 >= 16 : w > 0;
        // Each slot's tiles start at s * 100, and the unlit or lit choice adds 0 or 1.
        r.tile = s * 100 + (lit ? 1 : 0);
        FamilyStep(s, aircraft, *a);
        // FamilyStep may have called RemoveStrip; if so, MoveUp is skipped but the sprite is still
        // placed once more.
        if (g_board.slots[size_t(s)] != aircraft) {  // removed
            PlaceStripSprite(s);
            TraceStrip(s, *a, aircraft);
            continue;
        }
        MoveUp(s, aircraft, *a);
        PlaceStripSprite(s);
        TraceStrip(s, *a, aircraft);
    }
    for (int side = 0; side < 2; ++side) {
        // Runs after every strip has moved. p counts down from 3, so place + 1 stays within the
        // side. Each occupied place whose next place is free gets the move-up request, which
        // MoveUp acts on in the next pass.
        for (int p = kPlaces - 2; p >= 0; --p) {
            const int place = FirstPlace(side) + p;
            const int entry = g_board.queue[size_t(place)];
            if (entry == 0 || g_board.queue[size_t(place + 1)] != 0) continue;
            if (AircraftRecord* a = Aircraft(entry - 1)) a->strip |= kStripMoveUp;
        }
    }
}

}  // namespace

StripSlots& GetStripSlots() { return g_board.slots; }
StripQueue& GetStripQueue() { return g_board.queue; }

const StripRow* GetStripRow(int stripslot) {
    return ValidStripSlot(stripslot) ? &g_board.rows[stripslot] : nullptr;
}

// Any side other than 0 or 1 yields 0.
int GetStripCount(int side) { return side == 0 || side == 1 ? g_board.counters[side] : 0; }

const char* GetStripMemo(int aircraft, int line) {
    const int s = HeldSlot(aircraft);
    // Returns an empty string when the aircraft holds no slot or the line is out of range.
    if (s < 0 || line < 0 || line >= kStripMemoLines) return "";
    return g_board.memo[s][line];
}

void ResetStripBoard() {
    // Value-initialising zeroes every field; the lines below then set the fields whose empty value
    // is not 0.
    g_board = Board{};
    g_board.slots.fill(-1);
    for (int s = 0; s < kStripSlots; ++s) {
        g_board.rows[s].tile = s * 100;
        g_board.rows[s].place = -1;
        g_board.traced[s] = -1;
    }
}

// A slot already held by the aircraft is preferred, then the first free slot; the result is -1
// when all kStripSlots slots belong to others.
int FindStripSlot(int aircraft) {
    for (int s = 0; s < kStripSlots; ++s)
        if (g_board.slots[size_t(s)] == aircraft) return s;
    for (int s = 0; s < kStripSlots; ++s)
        if (g_board.slots[size_t(s)] == -1) return s;
    return -1;
}

int IsInStripQueue(int aircraft, int32_t state) {
    // Only the side given by the state's departure bit is searched, so a state of 0 searches the
    // arrival side.
    const int first = FirstPlace(Side(state));
    for (int p = first; p < first + kPlaces; ++p)
        if (g_board.queue[size_t(p)] == aircraft + 1) return 1;
    return 0;
}

void DrawStrip(int slot) {
    AircraftRecord* a = Aircraft(slot);
    if (!a) return;
    const int s = FindStripSlot(slot);
    a->stripslot = s;
    if (s < 0) return;  // a seventeenth strip: none is drawn
    // Only a newly claimed slot has its row, memo and trace state reset; redrawing a strip already
    // held keeps its position and memo.
    if (g_board.slots[size_t(s)] != slot) {
        g_board.slots[size_t(s)] = slot;
        StripRow& r = g_board.rows[s];
        r = StripRow{0, 0, 0, s * 100, -1};
        std::memset(g_board.memo[s], 0, sizeof g_board.memo[s]);
        g_board.traced[s] = -1;
    }
    const int side = Side(a->strip);
    // The full-width background of the side is drawn first, and the pictures and text are drawn
    // over it.
    DrawBackground(s, side, 0, GetStageCells().strip.xpos);
    char path[MAX_PATH];
    const ObjectTable* objects = GetObjectTable();
    // Without an object table, the flight number is 0.
    const int flight = objects ? (*objects)[size_t(slot)].flight : 0;
    const bool jaf = Named(a->airline, "jaf"), jmf = Named(a->airline, "jmf");
    // Strips for jaf and jmf use a picture chosen by flight number (af or mf plus the number);
    // other airlines use a picture named after the airline.
    if (jaf || jmf)
        std::snprintf(path, sizeof path, "%sairplane\\%s%d.umz", GetProgramFolder(),
                      jaf ? "af" : "mf", flight);
    else
        std::snprintf(path, sizeof path, "%sairplane\\%s.umz", GetProgramFolder(), a->airline);
    DrawStripPicture(s, path, "航空会社");
    char text[32];
    if (!jaf && !jmf) {
        // Callsigns beginning "JA-" get the prefix "JA" before the four-digit flight number;
        // others get two spaces, so both forms are six characters wide.
        if (std::strncmp(a->callsign, "JA-", 3) == 0)
            std::snprintf(text, sizeof text, "JA%4d", flight);
        else
            std::snprintf(text, sizeof text, "  %4d", flight);
        DrawStripText(s, 10, 18, text);
    }
    DrawStripText(s, 88, 4,
                  std::strcmp(a->typename_, "A300-600ST") == 0 ? "A300-6ST" : a->typename_);
    // sched is read as hhmm; for example, 935 is drawn as "   9:35".
    std::snprintf(text, sizeof text, "  %2d:%2.2d", a->sched / 100, a->sched % 100);
    DrawStripText(s, 88, 18, text);
    // The destination picture is drawn only when a port is set.
    if (a->port[0]) {
        std::snprintf(path, sizeof path, "%setc\\ap\\%s.umz", GetProgramFolder(), a->port);
        DrawStripPicture(s, path, "行き先");
    }
    DrawMemoArea(s, side, false);
}

void DrawStripCallsign(int slot) {
    const int s = HeldSlot(slot);
    const AircraftRecord* a = Aircraft(slot);
    if (s < 0 || !a) return;
    // Drawn at x 2, y 18 of the slot's row in both copies; an aircraft holding no slot draws
    // nothing.
    DrawStripText(s, 2, 18, a->callsign);
}

void AddStripMemo(int slot, const char* text) {
    const int s = HeldSlot(slot);
    const AircraftRecord* a = Aircraft(slot);
    if (s < 0 || !a || !text) return;
    // At most 18 characters, never half a double-byte one: a line stays within its 24 bytes.
    char cut[kStripMemoChars + 1];
    int n = 0;
    // Counts bytes, not characters, and treats the Shift_JIS lead-byte ranges as two-byte
    // characters. For example, with 17 single bytes followed by a lead byte, the loop stops at 17
    // rather than taking the lead byte alone.
    while (text[n] && n < kStripMemoChars) {
        const auto c = static_cast<unsigned char>(text[n]);
        const bool lead = (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
        if (lead && (n + 1 >= kStripMemoChars || !text[n + 1])) break;
        n += lead ? 2 : 1;
    }
    std::memcpy(cut, text, size_t(n));
    cut[n] = 0;
    char(&lines)[kStripMemoLines][kStripMemoBytes] = g_board.memo[s];
    const int l1 = int(std::strlen(lines[0])), l2 = int(std::strlen(lines[1]));
    bool moved = false;
    if (l2 == 0) {
        if (l1 == 0)
            std::snprintf(lines[0], kStripMemoBytes, "%s", cut);
        else if (l1 + 2 + n < 19)
            std::snprintf(lines[0] + l1, size_t(kStripMemoBytes - l1), "> %s", cut);
        else
            std::snprintf(lines[1], kStripMemoBytes, "%s", cut);
    } else if (l2 + n + 3 < 19) {
        std::snprintf(lines[1] + l2, size_t(kStripMemoBytes - l2), "> %s", cut);
    } else {
        std::memcpy(lines[0], lines[1], kStripMemoBytes);
        std::snprintf(lines[1], kStripMemoBytes, "%s", cut);
        moved = true;
    }
    DrawMemoArea(s, Side(a->strip), moved);
    GameTrace("memo %d %s", slot, cut);
}

void SetStripRunwayMemo(int slot, int n) {
    // Indices 0–3 are accepted and any other value adds nothing; indices 0 and 1 give the same
    // text.
    static const char* const kRunway[] = {"22", "22", "16", "34"};
    if (n >= 0 && n < 4) AddStripMemo(slot, kRunway[n]);
}

void StripBoardMain(int ticks) {
    HZEMSCREEN scr = Screen();
    if (scr) {
        // The mask flag is turned off for the move and then restored to its previous value.
        const int old = ZEM_MaskFlag(scr, 0);
        const int y = kPlaceY[0] + GetStageOffset();
        const RECT band = {800, y, 1600, y + 32};
        ZEM_MoveScreen(scr, 0, y, &band);
        ZEM_MaskFlag(scr, old);
    }
    // One StripPass runs per tick, so 0 ticks moves nothing.
    for (int k = 0; k < ticks; ++k) StripPass();
    // The sprites follow the board also in frames without ticks (a layout change while paused).
    for (int s = 0; s < kStripSlots; ++s) {
        const AircraftRecord* a = Aircraft(g_board.slots[size_t(s)]);
        if (!a) continue;
        PlaceStripSprite(s);
        // Only settled strips, at step 0, have their label re-shown.
        if ((a->strip & kStripStep) == 0) ShowLabel(s, FamilyOf(a->strip));
    }
}

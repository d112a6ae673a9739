// Keyboard and mouse: once a frame the stored input becomes game actions. Keys pause, choose
// camera modes, switch the radar and the window layout; the mouse hit-tests the sprites of the
// 2D screen: strips select aircraft, buttons act, menu items carry out commands.
#include "controller/controller.h"
#include "frame/frame_internal.h"
#include "simulation/simulation.h"
#include "world/world.h"

namespace {

constexpr int kHighlightZ = 10;
constexpr int kHighlightPattern = 200;
constexpr int kSelectedLevel = 14;
constexpr int32_t kSelectedTint = 0x1f;
constexpr int kStripSlotSprites = 16;  // strip sprites 16-19 hold no strip
constexpr int kModeIcon = 74;          // 74-78 the radio's position icons, 79 its panel
constexpr int kMenuSprite = 90;
constexpr int kPauseCameraMove = 60;
enum Se { SE_MENU = 5, SE_STRIP = 6 };

// State kept between frames: `hover` is the sprite under the cursor (-1 for none). `camindex` is 0
// while the camera shows the selected aircraft itself and k while it shows that aircraft's k-th
// linked aircraft. `menuresult` is cleared at the start of each MouseCommand and passed to
// SetMenuResult at its end.
struct InputState {
    int32_t hover = -1;
    int32_t camindex = 0;
    int32_t menuresult = 0;
};
InputState g_in;

// Gives null when there is no table or the slot is out of range, so callers can pass the -1 of "no
// aircraft" straight in and just test the pointer.
AircraftRecord* Aircraft(int slot) {
    AircraftTable* t = GetAircraftTable();
    return t && slot >= 0 && slot < kAircraftSlots ? &(*t)[size_t(slot)] : nullptr;
}

// The aircraft that strip slot s shows, -1 none.
int StripAircraft(int s) {
    // An out-of-range strip slot gives -1, and so does a slot whose stored number is not a valid
    // aircraft slot.
    if (s < 0 || s >= kStripSlots) return -1;
    const int a = GetStripSlots()[size_t(s)];
    return Aircraft(a) ? a : -1;
}

// A strip the wheel may walk to: an aircraft whose strip is not sliding out.
bool Selectable(int s) {
    const AircraftRecord* a = Aircraft(StripAircraft(s));
    if (!a) return false;
    // The low four bits are masked off, so only the family of the strip value decides.
    const int32_t family = a->strip & 0xfff0;
    return family != 0xf00 && family != 0x1f00;
}

void StripLook(int aircraft, int level, int tint) {
    const AircraftRecord* a = Aircraft(aircraft);
    if (a && a->stripslot >= 0 && a->stripslot < kStripSlots)
        SetSpriteEx(GetMainScreen(), kSpriteStrip + a->stripslot, -1, -1, -1, -1, -1, level, tint);
}

// The aircraft the camera follows at link `index` of the selected one (0 the selected).
int Followed(int index) {
    // Falls back to the selected aircraft for index 0 or any index past `links` or past the array.
    // For example, with links 2, index 2 gives linked[1] and index 3 gives the selected aircraft.
    const AircraftRecord* a = Aircraft(GetSelectedAircraft());
    if (!a || index <= 0 || index > a->links || index > int(std::size(a->linked)))
        return GetSelectedAircraft();
    return a->linked[index - 1];
}

// Whether the control position in charge of the selected aircraft talks (bit 0 of its row).
bool PositionBusy() {
    const AircraftRecord* a = Aircraft(GetSelectedAircraft());
    if (!a || a->position < 0 || a->position >= kExchangeRows) return false;
    return GetExchangeRows()[size_t(a->position)].state & 1;
}

// A row that speaks for, or holds the queue of, an aircraft other than `aircraft`.
bool RowBusyWithOther(int row, int aircraft) {
    if (row < 0 || row >= kExchangeRows) return false;
    const ExchangeRow& r = GetExchangeRows()[size_t(row)];
    // A row that is neither talking nor holding a queued message is free for anyone.
    if (!(r.state & 1) && r.queue[0] == 0) return false;
    // `aircraft` holds the slot plus one, with 0 meaning none; in that case the first queued
    // message names the aircraft.
    const int who = r.aircraft != 0 ? r.aircraft - 1 : ExchangeMessageAircraft(r.queue[0]);
    return who != aircraft;
}

void TraceSelection() {
    const AircraftRecord* a = Aircraft(GetSelectedAircraft());
    GameTrace("select %d strip %d camindex %d", GetSelectedAircraft(), a ? a->stripslot : -1,
              g_in.camindex);
}

// StripLook must run before SetSelectedAircraft(-1), because it needs the old selection to find
// the strip to restore to its plain look.
void Deselect() {
    StripLook(GetSelectedAircraft(), 16, 0);
    ClearCommandMenu();
    SetSelectedAircraft(-1);
    g_in.camindex = 0;
    SetDefaultCamera(kPauseCameraMove, 0);
    HideFlightInfo();
    HideCommandMenu();
    TraceSelection();
}

void Select(int aircraft) {
    // The old strip is restored before the selection changes, so only one strip ever carries the
    // selected look.
    StripLook(GetSelectedAircraft(), 16, 0);
    SetSelectedAircraft(aircraft);
    g_in.camindex = 0;
    StripLook(aircraft, kSelectedLevel, kSelectedTint);
    SetCameraMode(1, aircraft);
    TraceSelection();
}

void ClickStrip(int s) {
    const int aircraft = StripAircraft(s);
    if (aircraft < 0) return;
    PlaySe(SE_STRIP);
    const AircraftRecord* a = Aircraft(aircraft);
    // Clicking the strip that is already selected cycles the camera through the aircraft and its
    // links. With links 2, camindex goes 0, 1, 2, 0. `a` is non-null here because StripAircraft
    // only returns slots that Aircraft accepts.
    if (aircraft == GetSelectedAircraft() && a->links > 0) {
        ++g_in.camindex;
        if (g_in.camindex > a->links) g_in.camindex = 0;
        SetCameraMode(0, Followed(g_in.camindex));
        TraceSelection();
    } else {
        Select(aircraft);
    }
}

// The wheel walks the camera through the strips and their linked aircraft.
void Wheel(int delta) {
    // `start` is the selected aircraft's strip slot, or -1 when nothing is selected.
    int start = -1;
    if (const AircraftRecord* a = Aircraft(GetSelectedAircraft())) start = a->stripslot;
    const AircraftRecord* sel = Aircraft(GetSelectedAircraft());
    if (delta > 0) {
        // Wheel forward first walks through the selection's linked aircraft and only then moves to
        // the next strip.
        if (sel && g_in.camindex < sel->links) {
            ++g_in.camindex;
            PlaySe(SE_STRIP);
            SetCameraMode(0, Followed(g_in.camindex));
            TraceSelection();
            return;
        }
        for (int k = 1; k <= kStripSlots; ++k) {
            // With no selection, k = 1..N tries slots 0..N-1. Otherwise it starts one past `start`
            // and wraps, so the current strip is tried last. If no strip is selectable, nothing
            // changes.
            const int s = start < 0 ? k - 1 : (start + k) % kStripSlots;
            if (!Selectable(s)) continue;
            PlaySe(SE_STRIP);
            Select(StripAircraft(s));
            return;
        }
    } else {
        if (sel && g_in.camindex > 0) {
            --g_in.camindex;
            PlaySe(SE_STRIP);
            SetCameraMode(0, Followed(g_in.camindex));
            TraceSelection();
            return;
        }
        for (int k = 1; k <= kStripSlots; ++k) {
            // This mirrors the forward walk. With no selection it tries N-1 down to 0; otherwise
            // it tries start-1 downwards, wrapping.
            const int s = start < 0 ? kStripSlots - k : (start - k + kStripSlots) % kStripSlots;
            if (!Selectable(s)) continue;
            PlaySe(SE_STRIP);
            Select(StripAircraft(s));
            const AircraftRecord* now = Aircraft(GetSelectedAircraft());
            // Stepping back enters the previous strip at its last linked aircraft, so forward and
            // back visit the same order.
            if (now && now->links > 0) {
                g_in.camindex = now->links;
                SetCameraMode(0, Followed(g_in.camindex));
                TraceSelection();
            }
            return;
        }
    }
}

// The look of a hovered sprite and its normal look: the pattern's column with or without 100.
void Highlight(int n, bool on) {
    HZEMSCREEN s = GetMainScreen();
    if (!s || n < 0 || n >= ZEM_MAXSPRITE) return;
    const tagZEMSPRITE& sp = s->sprite[n];
    if (!sp.cell) return;
    // For example, pattern 137 or 37 gives normal 37, and the hovered look is 137.
    const int normal = sp.pattern % 100;
    ZEM_SetSprite(s, n, -1, -1, -1, on ? normal + 100 : normal, -1);
}

// Undoes BeginHover for each sprite range. Strips hide the highlight frame by setting its Z to 0.
// Menu items also clear the route preview with -1. Menu items are tested before the wider range
// from kSpriteResume.
void EndHover(int n) {
    HZEMSCREEN s = GetMainScreen();
    if (n < 0) return;
    if (n < kSpriteHighlight) {
        if (s) ZEM_SetSprite(s, kSpriteHighlight, -1, -1, 0, -1, -1);
    } else if (n >= kMenuSprite) {
        Highlight(n, false);
        RoutePreviewCommand(GetCommandMenuAircraft(), -1);
    } else if (n >= kSpriteResume) {
        Highlight(n, false);
    }
}

void BeginHover(int n) {
    HZEMSCREEN s = GetMainScreen();
    if (n < 0 || !s) return;
    if (n < kSpriteHighlight) {
        const AircraftRecord* a = Aircraft(StripAircraft(n));
        // Only strips whose value is nonzero with a zero low byte get the frame, placed at that
        // strip sprite's x and y.
        if (n < kStripSlotSprites && a && a->strip != 0 && (a->strip & 0xff) == 0) {
            const tagZEMSPRITE& strip = s->sprite[kSpriteStrip + n];
            ZEM_SetSprite(s, kSpriteHighlight, strip.x, strip.y, kHighlightZ, kHighlightPattern,
                          -1);
        }
    } else if (n >= kMenuSprite) {
        // While the position is busy, an item gets neither highlight nor preview, matching
        // ClickMenuItem, which refuses the click.
        if (PositionBusy()) return;
        Highlight(n, true);
        if (const MenuItem* m = GetMenuItemOfSprite(n))
            RoutePreviewCommand(GetCommandMenuAircraft(), m->code);
    } else if (n >= kSpriteResume) {
        Highlight(n, true);
    }
}

void Hover() {
    POINT p{0, 0};
    HWND main = GetMainWindow();
    HZEMSCREEN s = GetMainScreen();
    if (!main || !s || !GetCursorPos(&p) || !ScreenToClient(main, &p)) return;
    int hit = ZEM_HitSprite(s, p.x, p.y, 1);
    // The frame lies over its strip, so a hit on the frame counts as the strip already hovered;
    // without this the hover would flip between the two every frame.
    if (hit == kSpriteHighlight) hit = g_in.hover;
    if (hit == g_in.hover) return;
    EndHover(g_in.hover);
    g_in.hover = hit;
    BeginHover(hit);
}

void ClickMenuItem(int n) {
    MenuItem* m = GetMenuItemOfSprite(n);
    const int aircraft = GetCommandMenuAircraft();
    AircraftRecord* a = Aircraft(aircraft);
    // A click without a selection, or one whose messages would cut into another aircraft's
    // exchange, is not taken.
    if (!m || !a || GetSelectedAircraft() < 0 || PositionBusy() || GetStageState() != STAGE_PLAY)
        return;
    // The choice is written first and put back when the command's row is busy with another
    // aircraft, so a refused click leaves the record as it was.
    const MenuItem before = a->chosen;
    a->chosen = *m;
    if (RowBusyWithOther(CommandRow(aircraft, m->code), aircraft)) {
        a->chosen = before;
        return;
    }
    PlaySe(SE_MENU);
    if (HZEMSCREEN s = GetMainScreen())
        ZEM_SetSprite(s, n, -1, -1, -1, ((m->code - 1) & 0xff) + 200, -1);
    // Reported through SetMenuResult at the end of the same MouseCommand; the next frame resets it
    // to 0.
    g_in.menuresult = m->code + 0x100;
    ApplyCommand(aircraft, a->chosen.code);
}

void Click(int n) {
    // A click on the frame stands for the strip under it, which Hover has already stored.
    if (n == kSpriteHighlight) n = g_in.hover;
    const GameInput& in = GetGameInput();
    if (n < 0) {
        // The empty strip board deselects and brings the panoramic view back, with or without
        // a selection.
        if (in.lby > GetStageOffset()) {
            Deselect();
        } else {
            // A click on no sprite, at or above the stage offset, switches the radar range.
            ToggleRadarRange();
        }
        return;
    }
    if (n < kSpriteHighlight) {
        if (n < kStripSlotSprites) ClickStrip(n);
        return;
    }
    switch (n) {
        case kSpriteResume:
            ResumeGame();
            return;
        case kSpriteQuit:
            SetGamePhase(GAMEPHASE_EXIT);
            return;
        case kSpriteButton:
            // A result is final: a pause screen would take its banner down, and the resume
            // after it would play on a stage that has ended.
            if (GetStageState() < STAGE_CLEAR) ShowPauseScreen();
            return;
        // These buttons reuse KeyCommand by posting its key; KeyCommand clears the keycode once it
        // is handled.
        case kSpriteButton + 1:
            GetGameInput().keycode = 'P';
            KeyCommand();
            return;
        case kSpriteButton + 2:
            GetGameInput().keycode = 'O';
            KeyCommand();
            return;
        case kSpriteButton + 3:
            // Sends the key of the other layout, so this button toggles between the two.
            GetGameInput().keycode = GetViewSeparate() ? 'D' : 'W';
            KeyCommand();
            return;
        default:
            break;
    }
    if (n >= kModeIcon && n < kModeIcon + kExchangeRows) {
        // Only a row whose `listen` field is nonzero responds to its icon.
        if (GetExchangeRows()[size_t(n - kModeIcon)].listen != 0) ListenToPosition(n - kModeIcon);
        return;
    }
    if (n >= kMenuSprite) ClickMenuItem(n);
}

void CameraKey(int mode) {
    // Pressing the key of the current mode again does nothing.
    if (GetCameraModeNumber() == mode) return;
    SetCameraModeNumber(mode);
    // While a linked aircraft is followed, the new mode keeps following it. With camindex above 0
    // and no selection, the camera is left as it is.
    if (g_in.camindex > 0) {
        if (GetSelectedAircraft() >= 0) SetCameraMode(1, Followed(g_in.camindex));
    } else {
        SetCameraMode(1, GetSelectedAircraft());
    }
}

}  // namespace

int GetCameraIndex() { return g_in.camindex; }
int GetHoverSprite() { return g_in.hover; }

// Sprites are not touched; only the stored state and the selection are cleared.
void ResetInput() {
    g_in = InputState{};
    SetSelectedAircraft(-1);
}

void KeyCommand() {
    GameInput& in = GetGameInput();
    const int key = in.keycode;
    const GameConfig& c = GetConfig();
    switch (key) {
        case 0x0d:
        case 'Q':
            // In any other stage state the key does nothing but is still consumed.
            if (GetStageState() == STAGE_PAUSED)
                ResumeGame();
            else if (GetStageState() == STAGE_PLAY)
                ShowPauseScreen();
            break;
        case 0x10: {
            GameConfig& cfg = GetConfig();
            // The flag flips even when no engine exists; the engine only gets the call when it is
            // there.
            cfg.through = !cfg.through;
            if (tagKRN* e = GetEngine()) {
                if (cfg.through)
                    KRN_Through(e, 300.0, 120);
                else
                    KRN_Through(e, 0.0, 0);
            }
            break;
        }
        case ' ':
            SetRadarRange(!GetRadarRange());
            break;
        case 'O':
            CameraKey(0);
            break;
        case 'P':
            CameraKey(1);
            break;
        case 'R':
            GetConfig().radarmode = !c.radarmode;
            ReloadRadarPicture();
            break;
        case 'D':
            // D docks the radar (layout 1) only when it is separate and the game is windowed; W
            // below does the opposite. Each one pauses a stage that is playing.
            if (GetViewSeparate() && !GetScreenInfo().fullscreen) {
                SetWindowLayout(1);
                DockRadarWindow(1);
                if (GetStageState() == STAGE_PLAY) ShowPauseScreen();
                Sleep(0);
            }
            break;
        case 'W':
            if (!GetViewSeparate() && !GetScreenInfo().fullscreen) {
                SetWindowLayout(2);
                DockRadarWindow(2);
                if (GetStageState() == STAGE_PLAY) ShowPauseScreen();
                View().viewchanged = 1;
                Sleep(0);
            }
            break;
        default:
            // Keys 1-8 choose camera modes 2-9; for example, '3' gives mode 4.
            if (key >= '1' && key <= '8') {
                CameraKey(key - '1' + 2);
                break;
            }
            // Returning here skips the clearing below, so other handlers still see the key.
            return;  // not a key of the game's: it stays
    }
    in.keycode = 0;
}

// Hover runs before the click, so `hover` names the strip under the frame when the click is
// mapped.
void MouseCommand() {
    g_in.menuresult = 0;
    Hover();
    GameInput& in = GetGameInput();
    // The wheel is cleared whether or not it was used, so turns made in other stage states do not
    // pile up.
    if (in.wheel != 0 && GetStageState() < 0x70) Wheel(in.wheel);
    in.wheel = 0;
    // Bit 0 marks a press not yet handled, and clearing it consumes the press. The hit test uses
    // the position stored with the press, not the current cursor position.
    if (in.lbutton & 1) {
        HZEMSCREEN s = GetMainScreen();
        Click(s ? ZEM_HitSprite(s, in.lbx, in.lby, 1) : -1);
        in.lbutton &= ~1;
    }
    if (in.rbutton & 1) {
        // A right click below the stage offset deselects, like a left click on the empty board.
        if (in.rby > GetStageOffset() && GetSelectedAircraft() >= 0) Deselect();
        in.rbutton &= ~1;
    }
    SetMenuResult(g_in.menuresult);
}

// The take-off roll (700), taxiing into a spot (500), push-back (600), taxiing to a point (800)
// and the direct flight to a point (900): each moves the aircraft to its place and stops it
// there, or starts its flight.
#include <algorithm>
#include <cmath>

#include "base/base.h"
#include "simulation/movement.h"
#include "simulation/script_internal.h"
#include "world/world.h"

namespace movement {
namespace {

// Worked through Knots in movement.h: 130 × 1.852 / 108 ≈ 2.2293 world units per tick.
constexpr double kRotateSpeed = 2.229;  // 130 knots: the roll rotates above it
// Bits of the object's `state` word in the taxi and direct phases. The alignment step assigns
// kAligned outright, which clears any other bit set at that moment.
constexpr int32_t kAligned = 1;
constexpr int32_t kBraking = 0x10;

// The object position moved by one `velocity` step, with fourth word 0. The taxi aim is taken from
// this point rather than from the current position.
tagKRN3D Ahead(const ObjectRecord& o, const AircraftRecord& a) {
    return tagKRN3D{o.pos.x + a.velocity.x, o.pos.y + a.velocity.y, o.pos.z + a.velocity.z, 0};
}

// The display of the ground phases: the object's angles as they are, the sway, the layer move.
void GroundDisplay(const Tick& t) {
    // Only the last step of a call draws. The angles go to Show unchanged and sway2 is false.
    if (t.last) Show(t, t.o.pos, t.o.angle, false);
}

// The instructions after which a taxi stop raises a pilot request ten seconds later.
bool RequestsAfterTaxi(int32_t status) {
    // Only these six instruction values schedule the request; every other instruction gives false.
    switch (StatusInstruction(status)) {
        case 0x42000:
        case 0x44000:
        case 0x9a000:
        case 0x9c000:
        case 0xa2000:
        case 0xa4000:
            return true;
        default:
            return false;
    }
}

// What 500, 600 and 800 share: aim, alignment, braking test and the speed; `stopped` is called
// when the braking stop completes.
enum class Taxi { SpotIn, Pushback, ToPoint };

// One tick of the taxi phases. It aims at `a.point` from the point one step ahead, reversed for
// push-back. Once the heading lies between course and aim, it turns toward `a.course`. It picks a
// speed or braking branch, then turns, moves the layers, turns the blades and moves along the
// nose.
void TaxiStep(Tick& t, Taxi kind) {
    ObjectRecord& o = t.o;
    AircraftRecord& a = t.a;
    const ScriptServices& calls = GetScriptServices();
    // While towed, the ground events and the blade frames are skipped.
    const bool towed = TugTows(t.slot);
    const tagKRN3D ahead = Ahead(o, a);
    // The push-back's nose points away from its point, so its aim uses the reverse bearing.
    const double aim =
        kind == Taxi::Pushback ? ReverseBearing(&ahead, &a.point) : Bearing(&ahead, &a.point);
    // Alignment is tested only while the bit is clear. For a spot-in, the first alignment raises
    // two ground events unless towed. At night it also hides the front light part.
    if (!(o.state & kAligned) && AngleBetween(o.angle.y, a.course, aim)) {
        o.state = kAligned;
        if (kind == Taxi::SpotIn) {
            if (!towed) {
                calls.groundEvent(t.slot, 2000);
                calls.groundEvent(t.slot, 2010);
            }
            if (Night()) ShowPart(o.frlight, 0);
        }
    }
    // Until aligned, turn stays 0 and the heading is held.
    double turn = 0.0;
    if (o.state & kAligned)
        turn = kind == Taxi::Pushback ? TurnSign(a.course, o.angle.y)
                                      : HeadingStep(a.course, o.angle.y, t.slot);

    // Example: at speed 1 braking begins within 50 × 1 × 1.01 = 50.5 units of the point.
    const double distance = Distance2D(&a.point, &o.pos);
    // The push-back brakes through SpeedToward, with target 0 and step -kBrakeStep. The other
    // kinds subtract kBrakeStep themselves in the braking branch below.
    if (kind == Taxi::Pushback) {
        if (!(o.state & kBraking) && distance < BrakingDistance(o.speed)) {
            o.state |= kBraking;
            a.tspeed = 0;
            a.sstep = -kBrakeStep;
        }
        const int moved = SpeedToward(o, a);
        // Each change of speed clears the sub-state: alignment and braking are tested again.
        if (moved != 0) o.state = 0;
        // Stops only on a downward step that has brought the speed within kSpeedBand of 0.
        if (moved < 0 && o.speed <= kSpeedBand) {
            o.speed = 0;
            a.phase = PHASE_STILL;
        }
    } else if (!(o.state & kBraking)) {
        if (distance < BrakingDistance(o.speed)) {
            o.state |= kBraking;
            a.tspeed = 0;
            if (kind == Taxi::SpotIn && !towed) calls.groundEvent(t.slot, 2020);
            // A leading aircraft that starts braking sets target speed 0 and a braking step on
            // each linked aircraft. The count is clamped to the array, and missing aircraft are
            // skipped. `leadstop` is cleared, so this happens once.
            if (kind == Taxi::ToPoint && a.leadstop) {
                const int links = std::clamp(a.links, 0, int(std::size(a.linked)));
                for (int k = 0; k < links; ++k) {
                    if (AircraftRecord* l = AircraftAt(a.linked[k])) {
                        l->tspeed = 0;
                        l->sstep = -kBrakeStep;
                    }
                }
                a.leadstop = 0;
            }
        } else if (SpeedToward(o, a) < 0 && o.speed <= kSpeedBand) {
            o.speed = 0;
            a.phase = PHASE_STILL;
        }
    } else {
        // Example: from speed 0.5 the aircraft comes to rest in about 50 ticks.
        o.speed -= kBrakeStep;
        if (o.speed <= 0) {
            o.speed = 0;
            a.phase = PHASE_STILL;
            if (kind == Taxi::SpotIn) {
                // `choice` is 1-based, so choice 3 stores spot 2. TakeStatus also reaches linked
                // aircraft and redraws the menu if this aircraft is selected.
                a.spot = a.choice - 1;
                script::TakeStatus(t.slot, 0x600c0);
                TerminalBonus(t.slot);
                ShowPart(o.atlight, 0);
            } else if (RequestsAfterTaxi(a.status)) {
                StartRequestAt(t.slot, kTicksPerSec * 10);
            }
        }
    }

    if (kind == Taxi::Pushback) {
        // On the ground the push-back turns five times as fast and does not bank.
        if (OnGround(o, a)) {
            AddHeading(o, 5 * turn);
        } else {
            FollowBank(o, turn);
            AddHeading(o, turn);
        }
        TurnAndMoveBack(t.slot);
    } else {
        AddHeading(o, turn);
        TurnAndMove(t.slot);
    }
    if (!towed) Blades(o);
    // The push-back moves by +speed, backward along the nose. The others move by −speed, as the
    // take-off and direct phases do.
    MoveAlong(o, kind == Taxi::Pushback ? o.speed : -o.speed, true);
    t.disp = o.pos;
    GroundDisplay(t);
}

}  // namespace

bool Night() { return GetScenarioHeader().night != 0; }

// Example: above `rotate`, the shown nose rises 0.2 a tick to 10, about 50 ticks. State then
// becomes 1, and the nose drops by 2.2 at once while the pitch gains 0.2. After that each tick
// moves 0.2 from nose to pitch until the nose is at most 0.2. The nose is then zeroed and true
// returned.
bool LiftOffStep(ObjectRecord& o, AircraftRecord& a, double rotate) {
    if (o.state == 0) {
        if (o.speed > rotate) {
            if (Night()) ShowPart(o.frlight, 0);
            if (NoseUp(a) < 10.0) {
                NoseUp(a) += 0.2;
            } else {
                o.state = 1;
                NoseUp(a) -= 2.0;
                NoseUp(a) -= 0.2;
                o.angle.x += 0.2;
            }
        }
        // Below `rotate` nothing changes, and false keeps the caller rolling.
        return false;
    }
    if (NoseUp(a) > 0.2) {
        NoseUp(a) -= 0.2;
        o.angle.x += 0.2;
        return false;
    }
    NoseUp(a) = 0;
    return true;
}

// Example of the shown pitch: pitch 1 with nose 3 while airborne gives 1 + 3 + 2 = 6. A pitch
// below −2 replaces the sum with −2, dropping the nose angle too.
void TakeOff(Tick& t) {
    ObjectRecord& o = t.o;
    AircraftRecord& a = t.a;
    SpeedToward(o, a);
    if (LiftOffStep(o, a, kRotateSpeed)) a.phase = PHASE_FLY_HEADING;
    Blades(o);
    MoveAlong(o, -o.speed, true);
    t.disp = o.pos;
    // Steps other than the last move the aircraft but draw nothing.
    if (!t.last) return;
    double p = o.angle.x + NoseUp(a);
    if (o.angle.x < -2.0) p = -2.0;
    if (!OnGround(o, a)) p += 2.0;
    Show(t, o.pos, tagKRN3D{p, o.angle.y, o.angle.z, 0}, false);
}

void SpotIn(Tick& t) { TaxiStep(t, Taxi::SpotIn); }
void Pushback(Tick& t) { TaxiStep(t, Taxi::Pushback); }
void TaxiToPoint(Tick& t) { TaxiStep(t, Taxi::ToPoint); }

// Steers by look.y turned by 180 and brought back into 0 up to 360; for example, look.y 270 gives
// 90. Within 2 units it keeps `a.course`.
void DirectToPoint(Tick& t) {
    ObjectRecord& o = t.o;
    AircraftRecord& a = t.a;
    tagKRN3D look;
    double horizontal, d;
    LookAnglesEx(&o.pos, &a.point, &look, &horizontal, &d);
    const double e = look.x;
    double desired = a.course;
    if (d >= 2.0) {
        desired = look.y + 180;
        if (desired >= 360)
            desired -= 360;
        else if (desired < 0)
            desired += 360;
    }
    const double h = o.angle.y;
    double turn;
    // Off the aim, the turn target is overshot by the offset. For example, at rest with course 90
    // and heading 80, this calls TurnSignD(110, 90). Moving with desired 90 and heading 80, it
    // calls TurnSignD(110, 80).
    if (o.speed == 0) {
        turn = h == a.course ? TurnSign(a.course, h)
                             : TurnSignD(a.course + 2 * (a.course - h), a.course);
    } else {
        turn =
            h == desired ? TurnSign(Trunc(desired), h) : TurnSignD(desired + 2 * (desired - h), h);
    }
    // Both the pitch limit and the pitch itself follow the negated look elevation.
    a.plimit = -e;
    if (!(o.state & kBraking)) {
        if (d < BrakingDistance(o.speed)) {
            o.state |= kBraking;
            a.tspeed = 0;
        } else if (SpeedToward(o, a) < 0 && o.speed <= kSpeedBand) {
            a.phase = PHASE_STILL;
            o.speed = 0;
        }
    } else {
        // While braking the speed only falls, floored at 0; this branch leaves the phase
        // unchanged.
        o.speed = std::max(o.speed - kBrakeStep, 0.0);
    }
    // The bank follows the turn only more than 100 above the ground and at speed 0.7 or more.
    if (o.pos.y > a.ground + 100 && o.speed >= 0.7)
        FollowBank(o, turn);
    else
        LevelBank(o);
    AddHeading(o, turn);
    SpeedToward(o, a);
    o.angle.x = -e;
    // Touchdown needs both the height at or below the ground and a target altitude equal to it. It
    // zeroes speed, sub-state and pitch, and holds the height at the ground.
    if (o.pos.y <= a.ground && a.talt == a.ground) {
        o.speed = 0;
        o.state = 0;
        o.angle.x = 0;
        GiveUpRunway(a);
        o.pos.y = a.ground;
    }
    TurnAndMove(t.slot);
    Blades(o);
    MoveAlong(o, -o.speed, true);
    t.disp = o.pos;
    // The shown pitch comes from AttitudeFromClimb, and the display uses the second sway.
    const double p = AttitudeFromClimb(t.slot);
    if (t.last) Show(t, o.pos, tagKRN3D{p, o.angle.y, o.angle.z, 0}, true);
}

}  // namespace movement

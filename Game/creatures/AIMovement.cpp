// How an agent moves along its path: the physics step, the cell it counts
// as standing in, the sensors of the next waypoints and the controllers for
// walking, climbing, swimming, jumping and aligning.
#include "creatures/AI.h"

#include <algorithm>
#include <cmath>

#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "framework/media/IAnimation.h"
#include "objects/CollisionManager.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// Stretches only the vertical part of a launch: a jump given as -210 leaves the ground at about
// -275.5 pixels a second.
constexpr float kLaunchScale = 1.312f;

int Sign(int v) { return (v > 0) - (v < 0); }
int SignF(float v) { return (v > 0.0f) - (v < 0.0f); }

// Stands for a waypoint that does not exist. Compare with it before using a waypoint's
// coordinates, since (-1, -1) would otherwise pass for a real cell up and to the left.
const vec2<int> kNoCell(-1, -1);

// False also when there is no water object, no cell at that place or no water block type, so the
// upward search in UpdateSensors ends where CellAt finds nothing.
bool IsWaterBlock(const World& world, const vec2<int>& cell) {
    const Water* water = Water::PeekInstance();
    const WorldCell* c = world.CellAt(cell.x, cell.y);
    return water && c && water->waterBlock >= 0 && c->fg == water->waterBlock;
}

}  // namespace

// The box hangs a little below the agent's position, 7 pixels for a height of 40. It does not
// follow by itself, so call this after changing position and before testing the box.
void AI::PlaceBox() {
    box.SetCentre(position.x, position.y + 0.175f * static_cast<float>(height));
}

// Physics.

void AI::UpdatePhysics(float dt) {
    // Cleared on every step, so a dying agent neither floats nor keeps an earlier request to drop
    // through a floor.
    if (IsDeadOrDying()) {
        dropThrough = 0;
        swimCapable = 0;
    }
    const float size = static_cast<float>(CellSize());
    // A cell made of the water block counts as full, depth 5, whatever level the sensors last read
    // for it.
    const int depth = std::max(waterLevel, IsWaterBlock(*world, rawCell) ? 5 : 0);
    waterDepth = depth;

    // Entering takes a centre below the surface and more than two sublevels of water. Leaving
    // takes a centre half a body above the surface, and between the two inWater keeps its value,
    // so an agent at the surface does not flicker in and out.
    if (!inWater && position.y > waterSurface && waterDepthSensor > 2) {
        if (depth > 0) {
            const vec2<float> at(position.x, position.y + static_cast<float>(height) / 2.0f);
            Effecter::Instance()->Spawn(fallDistance > 2.0f * size ? "water_splash_big" : "water_splash", at, 0, 0, 0.0f,
                                        9, 0.0f, 1, 0, 0.0f, 0.0f);
            Sounds::Instance()->PlayByName("item_drop_w", position);
        }
        // Deep water breaks the fall: without this reset the distance fallen through the air would
        // still count when the agent reaches the bottom.
        if (waterDepthSensor > 3) fallDistance = 0.0f;
        inWater = 1;
        velocity.y = 0.0f;
        jumpVelocity.y = 0.0f;
        if (physicsVelocity.y > 200.0f) physicsVelocity.y = 200.0f;
    } else if (inWater && position.y < waterSurface - static_cast<float>(height) / 2.0f) {
        inWater = 0;
    }

    if (inWater) {
        // Water slows vertical motion towards 30 pixels a second in either direction. Once inside
        // that band a fall is over, and the agent goes back to its earlier state, or to walking if
        // that was one of the states 6 to 8.
        if (physicsVelocity.y > 30.0f) {
            physicsVelocity.y -= 150.0f * dt;
        } else if (physicsVelocity.y < -30.0f) {
            physicsVelocity.y += 150.0f * dt;
        } else if (state == AIAction::Fall) {
            const int back = (stateBeforeFall >= 6 && stateBeforeFall <= 8) ? AIAction::Walk : stateBeforeFall;
            SetState(back);
        }
    }

    const bool wasSwimming = swimming != 0;
    // Swimming holds only within half a body of the surface. Falling, jumping and diving rule it
    // out, and so does standing on a floor in water less than 3 deep.
    bool swim = swimCapable && waterDepthSensor >= 3 &&
                std::fabs(position.y - waterSurface) <= static_cast<float>(height) / 2.0f && state != AIAction::Fall &&
                state != AIAction::Jump && !(sensors.canStandHere && depth < 3) && !diving;
    // An agent climbing up out of the water must stay a climber, or the pull to the surface below
    // would work against its climb.
    if (swim && state == AIAction::Climb && velocity.y < 0.0f && CanClimbHere()) swim = false;
    swimming = swim ? 1 : 0;
    // DrawBody takes the bobbing from this time, so starting at zero lets the wave begin without a
    // jump.
    if (swimming && !wasSwimming) timeInWater = 0.0f;
    if (swimming) {
        diving = 0;
        fallDistance = 0.0f;
        if (velocity.y == 0.0f) physicsVelocity.y = (waterSurface + 6.0f - position.y) * 5.0f;
    } else if (swimCapable && inWater && waterDepthSensor > 3 && !diving && velocity.y == 0.0f &&
               physicsVelocity.y > -50.0f) {
        // A swimmer that is fully under but not diving is pushed up until it rises at about 50
        // pixels a second; the branch above takes over near the surface.
        physicsVelocity.y -= 400.0f * dt;
    }

    // The slowdown is applied to the acceleration here and again to the movement below, so it acts
    // twice on the distance that gravity adds.
    const float k = inWater ? Config::Instance()->waterslowdown : 1.0f;
    if (state == AIAction::Climb || state == AIAction::Hang || !falls || keepAnimation) {
        // No gravity builds up while the agent holds on; otherwise the stored speed would be let
        // loose at the moment it lets go.
        physicsVelocity = vec2<float>();
    } else {
        physicsVelocity.x += acceleration.x * dt * k;
        physicsVelocity.y += acceleration.y * dt * k;
    }

    vec2<float> move(physicsVelocity.x * dt * k, physicsVelocity.y * dt * k);
    if (IsDeadOrDying() || hardLanding || landing) velocity = vec2<float>();
    if (movesByVelocity && !actionAnimationHeld) {
        move.x += velocity.x * dt * k;
        move.y += velocity.y * dt * k;
    }
    if (state == AIAction::Climb) {
        jumpVelocity = vec2<float>();
    } else if (!actionAnimationHeld) {
        move.x += jumpVelocity.x * dt * k;
        move.y += jumpVelocity.y * dt * k;
    }

    // From here to the collision loop the marker decides whether the current cell still acts as a
    // floor. An agent moving down inside such a cell gets the marker for this step only, and
    // markerSetHere takes it away again afterwards, while a marker set for this cell by the
    // controllers stays.
    if (inWater && !drowningExempt) dropThrough = 0;
    bool markerSetHere = false;
    const bool divingDown = diving && (state == AIAction::Walk || state == AIAction::Fall);
    if (move.y > 0.0f && state != AIAction::Climb && !dropThroughSecond && !divingDown && !IsDeadOrDying() &&
        !(dropThrough && dropThroughCell == rawCell) && IsCellKind(rawCell.x, rawCell.y)) {
        dropThrough = 1;
        dropThroughCell = rawCell;
        markerSetHere = true;
    } else if (state == AIAction::None) {
        dropThrough = 0;
    }

    positionBeforeStep = position;
    const vec2<float> target(position.x + move.x, position.y + move.y);
    const vec2<int> targetCell = CellOfPoint(target);
    // Shortens a step into a blocked cell to half the box at most, so a long frame cannot carry
    // the agent through a wall. With a box 20 wide and a move of 40, the factor is 10 / 40 = 0.25.
    // Both axes shrink alike, which keeps the direction.
    if (targetCell != rawCell && world->IsBlocked(targetCell.x, targetCell.y, false, false, rawCell)) {
        const float fx = move.x != 0.0f ? std::fabs(box.size.x * 0.5f / move.x) : 1.0f;
        const float fy = move.y != 0.0f ? std::fabs(box.size.y * 0.5f / move.y) : 1.0f;
        const float f = std::min(fx, fy);
        if (f < 1.0f) {
            move.x *= f;
            move.y *= f;
        }
    }
    position.x += move.x;
    position.y += move.y;
    landed = 0;

    bool landedNow = false;
    if (collides) {
        // A corner may need a push on each axis, so the box is placed and tested a second time
        // after the first push.
        for (int pass = 0; pass < 2; ++pass) {
            PlaceBox();
            vec2<float> amount;
            vec2<int> dir;
            const bool floorBelow = IsCellKind(rawCell.x, rawCell.y) && !(dropThrough && dropThroughCell == rawCell);
            if (!CollideBody(box, rawCell, amount, dir, world, floorBelow, this, true, true)) break;
            // A landing is a push from below that outweighs the sideways one while the agent is
            // not moving up; brushing a wall or hitting a ceiling does not count.
            const bool landingHit = dir.y > 0 && amount.y > amount.x && move.y >= 0.0f;
            // With an overlap on one axis only, the push settles it and the loop ends. With both,
            // only the larger amount is applied and the next pass looks at what remains.
            if (amount.x == 0.0f || amount.y == 0.0f) {
                position.x -= static_cast<float>(dir.x) * amount.x;
                position.y -= static_cast<float>(dir.y) * amount.y;
            } else if (amount.x > amount.y) {
                position.x -= static_cast<float>(dir.x) * amount.x;
            } else {
                position.y -= static_cast<float>(dir.y) * amount.y;
            }
            if (landingHit) {
                landedNow = true;
                dropThroughSecond = 0;
                physicsVelocity.y = 0.0f;
                velocity.y = 0.0f;
                jumpVelocity.y = 0.0f;
                landed = 1;
                if (state == AIAction::Fall) {
                    if (cell != nextWaypoint) lastRouteCell = cell;
                    // A pause the fall broke off is over once the job has
                    // moved on (a larva dropping onto a dwarf): only a timed
                    // job ends a timed state, so going back would hold it
                    // there for good.
                    SetState(stateBeforeFall == AIAction::TimedAction && job != AIAction::TimedAction
                                 ? AIAction::None
                                 : stateBeforeFall);
                    fallTarget = 0;
                    // Rounded up, so a fall of 120 pixels with 50-pixel cells counts as 3 cells.
                    cellsFallen = static_cast<int>(std::ceil(fallDistance / size));
                    OnLanded();
                    // Water at least three sublevels deep softens the landing: no injury and no
                    // landing pose.
                    if (waterDepthSensor < 3) {
                        if (cellsFallen > fallHeight) {
                            // SetState above has already brought the earlier state back, so this
                            // hands on that state and not Fall.
                            StartTimedAction(5.0f, job, state, false);
                            hardLanding = 1;
                            // A fall hurts but never kills.
                            float loss = std::min(static_cast<float>(cellsFallen - fallHeight), maxHealth * 0.25f);
                            // With maxHealth 10, fallHeight 3 and 7 cells fallen, the loss of 4 is
                            // capped at 2.5. At health 2.8 that would leave 0.3, so it becomes 2.3
                            // and leaves 0.5. Health already below 0.5 is not touched.
                            if (health - loss < 0.5f) loss = std::max(0.0f, health - 0.5f);
                            health -= loss;
                        } else if (fallDistance > (stateBeforeFall == AIAction::Walk ? 40.0f : 10.0f)) {
                            landing = 1;
                        }
                    }
                }
                // Reset only after the damage and the landing pose have been worked out from it.
                fallDistance = 0.0f;
            }
            if (amount.x == 0.0f || amount.y == 0.0f) break;
        }
    }
    PlaceBox();
    // Must come after the collision loop, which reads the marker through floorBelow.
    if (markerSetHere) dropThrough = 0;

    if (!landedNow) {
        if (move.y > 0.0f && state != AIAction::Climb) fallDistance += move.y;
        // A fall starts only after more than 10 pixels without a landing, so small steps and bumps
        // do not interrupt walking.
        if (state != AIAction::Climb && state != AIAction::Hang && state != AIAction::Fall && !sensors.ladderHere &&
            move.y > 0.0f && !swimming && falls && fallDistance > 10.0f && !keepAnimation) {
            const int before = state;
            // Called before the state changes, so the handler still sees the agent in its old
            // state.
            OnFallStart(before);
            stateBeforeFall = before;
            SetState(AIAction::Fall);
            hardLanding = 0;
            landing = 0;
            // States from Jump to JumpUpAcross keep their forward speed, so a jump that turns into
            // a fall carries on along its arc; the others drop straight down.
            if (before < AIAction::Jump || before > AIAction::JumpUpAcross) velocity.x = 0.0f;
        }
    }

    if (jumpVelocity.x != 0.0f) {
        // The push of a jump fades by 400 a second on the ground or in water and by 100 in the
        // air. At 180 with dt 0.1 on the ground it drops to 140, and below 20 it ends.
        const float decay = (landed || inWater ? 400.0f : 100.0f) * dt;
        const float magnitude = std::fabs(jumpVelocity.x) - decay;
        jumpVelocity.x = magnitude < 20.0f ? 0.0f : magnitude * static_cast<float>(SignF(jumpVelocity.x));
    }

    if ((velocity.x == 0.0f && velocity.y == 0.0f) || !movesByVelocity || actionAnimationHeld) {
        walkStuck = 0;
        climbStuck = 0;
    } else {
        // Counts steps in which the agent wanted to move but its position did not change at all.
        // UpdateAlignment takes a single such step as having run into something.
        walkStuck = velocity.x != 0.0f && position.x == positionBeforeStep.x ? walkStuck + 1 : 0;
        climbStuck = velocity.y != 0.0f && position.y == positionBeforeStep.y ? climbStuck + 1 : 0;
    }
}

// The cell the agent counts as standing in follows its pixel position only
// once the box lies wholly inside the new cell.
void AI::UpdateCell() {
    const int size = CellSize();
    // rawCell follows the centre at once, while cell waits for the whole box. Physics works with
    // the first, path following mostly with the second.
    rawCell = CellOfPoint(position);
    vec2<int> candidate = rawCell;
    // A swimmer belongs to the row of the water surface, even when its centre has dipped into the
    // row below.
    if (swimming) candidate.y = static_cast<int>(waterSurface / static_cast<float>(size));
    cellChanged = 0;
    if (candidate != cell) {
        PlaceBox();
        const float left = static_cast<float>(candidate.x * size);
        const float top = static_cast<float>(candidate.y * size);
        const float ox = std::min(box.max.x, left + static_cast<float>(size)) - std::max(box.min.x, left);
        const float oy = std::min(box.max.y, top + static_cast<float>(size)) - std::max(box.min.y, top);
        const float needX = std::min(static_cast<float>(size), std::max(0.0f, box.size.x));
        const float needY = std::min(static_cast<float>(size), std::max(0.0f, box.size.y));
        // A box resting on a floor ends on the cell's edge, give or take the
        // rounding of its centre: a hundredth of a pixel still counts as in.
        constexpr float kSlack = 0.01f;
        // Compares the overlap with the box's own area: a box of 30 by 40 needs about 1200 square
        // pixels inside the cell. A side longer than a cell is cut to the cell's size, since a
        // large creature could never fit otherwise.
        if (ox > 0.0f && oy > 0.0f && (ox + kSlack) * (oy + kSlack) >= needX * needY) {
            cell = candidate;
            cellChanged = 1;
        }
    }
    if (lastRouteCell == kNoCell) lastRouteCell = cell;
    // cell already holds the new value here, as UpdateTargetPoint compares it with the path point.
    if (cellChanged && cell == nextWaypoint) UpdateTargetPoint();
}

// Moves the path on by one point when the agent has reached the current one.
void AI::UpdateTargetPoint() {
    vec2<int> reference = cell;
    // In these states the box is seldom wholly inside one cell, so the centre's cell is used and
    // copied into cell; otherwise points passed in the air or in water would be missed.
    if (state == AIAction::Jump || state == AIAction::JumpAcross || state == AIAction::JumpUpAcross ||
        state == AIAction::Hang || state == AIAction::Fall || !collides || swimming)
        reference = rawCell;
    bool changed = false;
    if (reference != cell) {
        cell = reference;
        cellChanged = 1;
        changed = true;
    }
    if (!changed && !cellChanged && collides && fallDistance <= 15.0f) return;
    if (!path) return;
    PathPoint* point = path->GetPoint(path->index);
    // The last point is never stepped past, so at the end of the path it stays the current
    // waypoint and atLastPoint can hold.
    if (!point || point->Cell() != reference || path->index >= path->PointCount() - 1) return;
    ++point->visits;
    ++path->index;
    lastRouteCell = rawCell;
    // Must follow the change of index, because nextWaypoint is taken from the refreshed
    // currentPoint.
    RefreshWaypoints();
    nextWaypoint = currentPoint ? currentPoint->Cell() : kNoCell;
    moveTimer1 = 0.0f;
}

// Picks the path up again from wherever the agent stands, for example after being carried past
// some points. In a path of six points with index 2, an agent on point 4 goes on with index 5. Off
// the path, or with the index already right, nothing changes.
void AI::SyncPathIndex() {
    if (!path) return;
    int found = -1;
    for (int i = 0; i < path->PointCount(); ++i)
        if (path->points[static_cast<size_t>(i)]->Cell() == rawCell) {
            found = i;
            break;
        }
    if (found < 0 || found + 1 == path->index) return;
    // Standing on the last point leaves nothing to head for next, so the index stays on that
    // point.
    if (found + 1 >= path->PointCount()) {
        path->index = found;
        return;
    }
    if (PathPoint* old = path->GetPoint(path->index)) ++old->visits;
    path->index = found + 1;
    RefreshWaypoints();
    nextWaypoint = currentPoint ? currentPoint->Cell() : kNoCell;
    moveTimer1 = 0.0f;
}

void AI::UpdateGoTo() {
    if (state != AIAction::Walk || !cellChanged || nextWaypoint == kNoCell) return;
    // With flag 2 the path may end beside its goal, so a goal that cannot be entered is no reason
    // to stop.
    if (path && path->goal == nextWaypoint && (path->flags & 2)) return;
    const WorldCell* c = world->CellAt(nextWaypoint.x, nextWaypoint.y);
    if (CanStandAt(nextWaypoint.x, nextWaypoint.y, false, c ? c->fg : -1)) return;
    const bool blocked = world->IsBlocked(nextWaypoint.x, nextWaypoint.y, false, false, cell);
    // For a step up and then sideways the second cell is checked too, from the first one, since
    // the agent cannot stop halfway.
    const bool secondBlocked = nextWaypoint.y < cell.y && secondWaypoint != kNoCell &&
                               secondWaypoint.y == nextWaypoint.y && secondWaypoint.x != nextWaypoint.x &&
                               world->IsBlocked(secondWaypoint.x, secondWaypoint.y, false, false, nextWaypoint);
    // Ends the walk at once when the way ahead is closed, instead of pushing against the block.
    if (blocked || secondBlocked) SwitchState(AIAction::Arrive);
}

// Sensors.

void AI::UpdateSensors() {
    // Takes a snapshot that the controllers decide from. It reads cell and the waypoints, so both
    // must be up to date before it runs.
    AISensors& s = sensors;
    const int size = CellSize();
    s.ladderHere = IsLadderAtPoint(cell);
    if (velocity.x > 0.0f) facing = 1;
    else if (velocity.x < 0.0f) facing = -1;
    // Under direct control delta is left as it is, so a path cannot overwrite the steering.
    if (!directControl) s.delta = vec2<int>(nextWaypoint.x - cell.x, nextWaypoint.y - cell.y);
    s.halfCell = size / 2;
    s.margin = width / 2 + 3;
    const bool hasNext = nextWaypoint != kNoCell;
    const bool hasSecond = secondWaypoint != kNoCell;
    const bool hasThird = thirdWaypoint != kNoCell;
    s.waypointStandable = hasNext && IsSupportCell(nextWaypoint.x, nextWaypoint.y + 1, nextWaypoint) &&
                          !IsSupportCell(nextWaypoint.x, nextWaypoint.y, vec2<int>());
    // Two cells off on both axes gives 8 and still counts as near. A far waypoint sets none of the
    // above, below or sideways flags, so no jump or climb is begun towards it.
    s.waypointFar = CellDistanceSq(nextWaypoint) > 8;
    s.secondFar = CellDistanceSq(secondWaypoint) > 8;
    s.waypointBelow = !s.waypointFar && hasNext && nextWaypoint.y > cell.y;
    s.waypointAbove = !s.waypointFar && hasNext && nextWaypoint.y < cell.y;
    const float centre = static_cast<float>(cell.x * size + size / 2);
    // Also true inside the waypoint's own cell until the agent is within 5 pixels of its centre,
    // which keeps it walking to the middle.
    s.needHorizontal = !s.waypointFar && hasNext &&
                       (nextWaypoint.x != cell.x || (nextWaypoint == cell && std::fabs(position.x - centre) > 5.0f));
    s.waypointGap = hasNext && IsGapCell(nextWaypoint.x, nextWaypoint.y);
    const bool secondNear = !s.secondFar && hasSecond;
    s.secondBelow = secondNear && secondWaypoint.y > nextWaypoint.y;
    s.secondAbove = secondNear && secondWaypoint.y < nextWaypoint.y;
    s.secondBeside = secondNear && secondWaypoint.y == nextWaypoint.y && secondWaypoint.x != nextWaypoint.x;
    s.secondGap = secondNear && WaterStateAt(secondWaypoint) < 1 &&
                  IsGapCell(secondWaypoint.x, secondWaypoint.y);
    s.thirdBelow = hasThird && hasSecond && thirdWaypoint.y > secondWaypoint.y;
    s.thirdAbove = hasThird && hasSecond && thirdWaypoint.y < secondWaypoint.y;
    s.thirdBeside = hasThird && hasSecond && thirdWaypoint.x != secondWaypoint.x;

    // Water at the agent.
    const int sub = std::max(1, size / 5);
    const bool block = IsWaterBlock(*world, rawCell);
    waterLevel = WaterStateAt(rawCell);
    if (block) {
        // Follows the column of water blocks up to its top, which is the surface however deep the
        // agent is.
        int top = rawCell.y;
        while (IsWaterBlock(*world, vec2<int>(rawCell.x, top - 1))) --top;
        waterSurface = static_cast<float>(top * size);
        waterDepthSensor = 5;
    } else {
        const float bottom = static_cast<float>(world->height * size);
        // Sublevels count upwards from the bottom of the world. With a world 1000 pixels high,
        // sublevels of 10 and position.y 730, the row is 27.
        const int subRow = static_cast<int>((bottom - position.y) / static_cast<float>(sub));
        if (Water::Instance()->TestSubLevel(rawCell.x, subRow, false)) {
            int highest = subRow;
            while (Water::Instance()->TestSubLevel(rawCell.x, highest + 1, false)) ++highest;
            int lowest = subRow;
            while (lowest > 0 && Water::Instance()->TestSubLevel(rawCell.x, lowest - 1, false)) --lowest;
            // Counts the unbroken run of wet sublevels around the centre. If rows 20 to 29 are wet
            // the depth is 10 and the surface lies at 1000 - 300 = 700.
            waterDepthSensor = highest - lowest + 1;
            waterSurface = bottom - static_cast<float>((highest + 1) * sub);
        } else {
            waterDepthSensor = 0;
            // The centre is dry but the cell may hold shallow water: row 14 with 50-pixel cells
            // and level 2 gives a surface at 750 - 20 = 730. Without water the surface is put at
            // the bottom of the world, below an agent inside it.
            waterSurface = waterLevel > 0 ? static_cast<float>((rawCell.y + 1) * size - waterLevel * sub) : bottom;
        }
    }
    const float feet = position.y + static_cast<float>(height) / 2.0f;
    const float bottomPixels = static_cast<float>(world->height * size);
    const int feetRow = static_cast<int>((bottomPixels - feet) / static_cast<float>(sub));
    // Water one sublevel above the feet gives as much hold as something to climb.
    s.canHoldHere = CanHoldAt(cell.x, cell.y, false) || Water::Instance()->TestSubLevel(rawCell.x, feetRow + 1, false);
    s.ladderBelow = IsLadderAt(cell.x, cell.y + 1);
    s.holdBelow = CanHoldAt(cell.x, cell.y + 1, false);
    s.canClimbHere = CanClimbHere();
    s.canDescend = CanDescendFrom(cell) && (s.ladderHere || s.ladderBelow || s.holdBelow) &&
                   !IsCellBlocked(cell.x, cell.y + 1, false, cell);
    // The point count is checked before back() is used, which must not be called on an empty list.
    s.atLastPoint = !directControl && path && path->PointCount() > 0 && currentPoint &&
                    currentPoint == path->points.back().Get() && path->index >= path->PointCount() - 2;
    s.canStandHere = IsWalkableCell(cell.x, cell.y, false, true);
    s.waypointBlocked = hasNext && world->IsBlocked(nextWaypoint.x, nextWaypoint.y, false, false, cell);
    // Tested from nextWaypoint and not from cell, because that is where the agent will enter it
    // from.
    s.secondBlocked = hasSecond && world->IsBlocked(secondWaypoint.x, secondWaypoint.y, false, false, nextWaypoint);
    s.anyBlocked = s.waypointBlocked || s.secondBlocked;
}

// Controllers.

void AI::StepMove() {
    if (!arriveWhenPathEnds) return;
    // A dive ends as soon as the agent leaves the water or can no longer swim, so the flag cannot
    // hold swimming off the next time it gets wet.
    if (!(inWater && swimCapable)) diving = 0;
    // Shallow water is waded through with the walking controller, and a climber stays with it at
    // any depth.
    if (inWater && swimCapable && waterDepth > 2 && state != AIAction::Climb) UpdateSwimming();
    else UpdateMovement();
}

void AI::UpdateMovement() {
    // The tests below run from the most special case to plain walking, and the first that fits
    // returns. Moving one changes which jump or climb is chosen.
    if (directControl) return;
    AISensors& s = sensors;
    const int dx = s.delta.x;
    const int dirX = dx != 0 ? Sign(dx) : facing;
    const float walk = GetSpeed() * static_cast<float>(walkSpeed);
    const bool acceptsWalkable = path && (path->flags & 1);
    const bool acceptsStandableParent = path && (path->flags & 2);
    const bool pathComplete = path && path->found;

    if (state == AIAction::Walk) {
        if (!(dropThrough && dropThroughCell == rawCell) && s.secondBelow && s.secondGap &&
            !IsWalkableCell(rawCell.x, rawCell.y, false, true) && falls && s.canDescend) {
            dropThrough = 1;
            dropThroughCell = rawCell;
        }
        // A path that was not found completely also ends here, at the nearest point it reached. If
        // the agent cannot stand there, a new path is tried instead of arriving.
        if (s.atLastPoint && landed && (acceptsWalkable || !pathComplete) && nextWaypoint == cell) {
            if (IsWalkableCell(cell.x, cell.y, false, true)) SwitchState(AIAction::Arrive);
            else if (ReplanPath(this)) SetState(AIAction::Walk);
            return;
        }
        // With flag 2 a neighbouring cell is close enough, diagonals included (squared distance
        // 2). The agent first steps to the side facing the goal and arrives from there.
        if (s.atLastPoint && landed && acceptsStandableParent && s.canStandHere && CellDistanceSq(nextWaypoint) <= 2) {
            if (!s.needHorizontal) SwitchState(AIAction::Arrive);
            else if (dx > 0) StartMoveRight(AIAction::Arrive);
            else StartMoveLeft(AIAction::Arrive);
            return;
        }
        const bool waterHere = inWater != 0;
        // A hole one cell wide: nothing supports the next waypoint, but the one beyond it in the
        // same row can be stood on. The agent leaps over instead of walking into the hole.
        if (falls && s.needHorizontal && s.secondBeside && !s.waypointBelow && landed &&
            !IsSupportCell(nextWaypoint.x, nextWaypoint.y + 1, nextWaypoint) &&
            IsWalkableCell(secondWaypoint.x, secondWaypoint.y, false, true)) {
            const PathPoint* after = path ? path->GetPoint(path->index + 1) : nullptr;
            if (after && after->y == cell.y) {
                jumpTimer = 0.2f;
                if (dx > 0) StartMoveRight(AIAction::JumpAcross);
                else StartMoveLeft(AIAction::JumpAcross);
                jumpDirection = Sign(nextWaypoint.x - cell.x);
                launch = waterHere ? vec2<float>(140.0f, -60.0f * kLaunchScale) : vec2<float>(180.0f, -100.0f * kLaunchScale);
                return;
            }
        }
        // A ledge: up one cell and then sideways. The launch is mostly vertical, and jumpDirection
        // comes from the second leg because the first goes straight up.
        if (!s.anyBlocked && falls && !s.ladderHere && s.waypointAbove && s.secondBeside && !s.secondAbove && landed &&
            !s.secondGap) {
            launch = inWater && WaterStateAt(nextWaypoint) > 2 ? vec2<float>(40.0f, -140.0f * kLaunchScale)
                                                                           : vec2<float>(50.0f, -210.0f * kLaunchScale);
            jumpTimer = 0.2f;
            SwitchState(AIAction::Jump);
            jumpDirection = Sign(secondWaypoint.x - nextWaypoint.x);
            return;
        }
        // Straight up into a cell that can be stood in, with no sideways part to wait for.
        if (!s.waypointBlocked && falls && !s.ladderHere && s.waypointAbove && !s.needHorizontal && landed &&
            IsWalkableCell(cell.x, cell.y - 1, false, true)) {
            StartJump();
            return;
        }
        if (!s.anyBlocked && falls && !s.ladderHere && s.needHorizontal && s.secondAbove && s.thirdBeside &&
            !s.thirdAbove && landed &&
            (s.waypointGap || TypeHasProperty(world->CellAt(nextWaypoint.x, nextWaypoint.y + 1)
                                                  ? world->CellAt(nextWaypoint.x, nextWaypoint.y + 1)->fg
                                                  : -1,
                                              PROPERTY_DIAGONAL)) &&
            !IsCellBlocked(cell.x, cell.y - 1, false, cell) &&
            !IsCellBlocked(secondWaypoint.x, secondWaypoint.y, false, nextWaypoint)) {
            launch = waterHere ? vec2<float>(100.0f, -150.0f * kLaunchScale) : vec2<float>(140.0f, -220.0f * kLaunchScale);
            jumpTimer = 0.2f;
            // The jump flies over the next two points, so the index skips them: 3 becomes 5. Near
            // the end it stops at the last point, so in a path of ten 8 becomes 9.
            if (path) path->index = std::min(path->index + 2, path->PointCount() - 1);
            SwitchState(AIAction::JumpUpAcross);
            jumpDirection = Sign(thirdWaypoint.x - secondWaypoint.x);
            return;
        }
        if (!s.anyBlocked && falls && !s.ladderHere && s.needHorizontal && s.secondBelow && s.secondGap &&
            thirdWaypoint != kNoCell && thirdWaypoint.x != secondWaypoint.x && landed && s.waypointGap) {
            launch = waterHere ? vec2<float>(100.0f, -60.0f * kLaunchScale) : vec2<float>(160.0f, -100.0f * kLaunchScale);
            jumpTimer = 0.2f;
            if (path) path->index = std::min(path->index + 2, path->PointCount() - 1);
            SwitchState(AIAction::JumpAcross);
            jumpDirection = Sign(nextWaypoint.x - cell.x);
            return;
        }
        if (s.needHorizontal && !s.waypointAbove) {
            if (s.secondAbove && s.waypointGap && !IsWalkableCell(secondWaypoint.x, secondWaypoint.y, false, true)) {
                dropThrough = 1;
                dropThroughCell = nextWaypoint;
            }
            velocity.x = walk * static_cast<float>(dirX);
            return;
        }
        if (s.waypointAbove && s.canClimbHere && !s.needHorizontal && !(s.atLastPoint && acceptsStandableParent)) {
            // In shallow water anyone may start to climb. In deeper water a swimmer must be at the
            // surface, and a non-swimmer must have ground under its feet.
            if (waterDepth < 3 || (swimCapable && swimming) || (!swimCapable && landed)) {
                dropThrough = 1;
                dropThroughCell = cell;
                SwitchState(AIAction::Climb);
            }
            return;
        }
        if (s.waypointBelow) {
            // Climbs down only where simply dropping will not do: the cell below cannot be stood
            // in, there is a ladder here, or the agent does not fall.
            if (s.canDescend && landed && (!s.waypointStandable || s.ladderHere || !falls)) {
                dropThrough = 1;
                dropThroughCell = cell;
                SwitchState(AIAction::Climb);
            } else if (landed) {
                // Lets the agent walk off the edge. While this is set UpdatePhysics adds no marker
                // of its own, and the next landing clears it.
                dropThroughSecond = 1;
                dropThrough = 0;
                dropThroughCell = cell;
                // An agent standing still would never reach the edge, so it is set moving the way
                // it faces.
                if (velocity.x == 0.0f) velocity.x = walk * static_cast<float>(facing);
            }
            return;
        }
        if (cell != nextWaypoint) velocity.x = 0.0f;
        return;
    }

    if (state == AIAction::Climb) {
        fallDistance = 0.0f;
        velocity.x = 0.0f;
        dropThrough = 0;
        const int dy = s.delta.y;
        // The path has turned round while the agent was climbing. Going back to Walk lets the
        // tests above choose again instead of reversing on the spot.
        if ((velocity.y < 0.0f && dy > 0) || (velocity.y > 0.0f && dy < 0)) {
            dropThrough = 1;
            dropThroughCell = cell;
            SetState(AIAction::Walk);
            velocity.y = 0.0f;
            return;
        }
        if (s.atLastPoint && ((acceptsWalkable && nextWaypoint == cell) || (acceptsStandableParent && s.canStandHere))) {
            SetState(AIAction::Walk);
            velocity.y = 0.0f;
            return;
        }
        if (s.waypointAbove && !s.canClimbHere) {
            SetState(AIAction::Walk);
            velocity.y = 0.0f;
            return;
        }
        if (s.waypointBelow && !s.canDescend) {
            SetState(AIAction::Walk);
            velocity.y = 0.0f;
            return;
        }
        if (!s.waypointAbove && !s.waypointBelow) {
            if (s.needHorizontal) {
                dropThrough = 1;
                dropThroughCell = cell;
                SetState(AIAction::Walk);
                velocity.y = 0.0f;
                const int size = CellSize();
                const float feet = position.y + static_cast<float>(height / 2);
                const float cellBottom = static_cast<float>((cell.y + 1) * size);
                // Lifts the feet clear of the floor beside the ladder, which would otherwise block
                // the way out: 3 pixels too low moves the agent up by 7 and leaves the feet 4
                // above the cell's bottom.
                if (feet > cellBottom) position.y -= feet - cellBottom + 4.0f;
            }
            return;
        }
        if (dy != 0) climbDirection = dy;
        const float speed = static_cast<float>(s.ladderHere ? ladderClimbSpeed : climbSpeed);
        // Climbing up is slower than climbing down: a climbSpeed of 40 with GetSpeed 1 gives -34
        // up and 40 down.
        velocity.y = speed * (s.waypointAbove ? -0.85f : 1.0f) * GetSpeed();
    }
}

void AI::UpdateSwimming() {
    if (state != AIAction::Walk) return;
    AISensors& s = sensors;
    const int dx = s.delta.x;
    if (swimming) {
        // Remembers the side on which the agent will leave the water, zero meaning straight up;
        // the choice of landing cell below depends on it.
        if (s.needHorizontal) jumpDirection = Sign(nextWaypoint.x - cell.x);
        else if (s.waypointAbove) jumpDirection = s.waypointGap ? Sign(secondWaypoint.x - nextWaypoint.x) : 0;
        if (s.waypointAbove) {
            const vec2<int> landingCell = jumpDirection != 0 ? secondWaypoint : nextWaypoint;
            if (IsWalkableCell(landingCell.x, landingCell.y, false, true) &&
                (s.canStandHere || waterDepth > 1 || waterDepthSensor <= 5)) {
                swimming = 0;
                float up = 250.0f;
                // The deeper the water, the weaker the leap. Depth 3 takes 215, which kLaunchScale
                // turns into about -282; depths not listed use 250.
                switch (waterDepth) {
                case 2: up = 230.0f; break;
                case 3: up = 215.0f; break;
                case 4: up = 200.0f; break;
                case 5: up = 185.0f; break;
                default: break;
                }
                launch = vec2<float>(jumpDirection != 0 ? 30.0f : 0.0f, -kLaunchScale * up);
                jumpTimer = 0.0f;
                SwitchState(AIAction::Jump);
            }
        } else if (s.needHorizontal && IsWalkableCell(nextWaypoint.x, nextWaypoint.y, false, true) &&
                   WaterStateAt(cell) < 3) {
            // Hops out onto ground in the same direction once the water is less than 3 deep, with
            // no delay before the launch.
            jumpTimer = 0.0f;
            swimming = 0;
            launch = vec2<float>(40.0f, -160.0f * kLaunchScale);
            SwitchState(AIAction::Jump);
        }
    }
    const bool acceptsWalkable = path && (path->flags & 1);
    const bool acceptsStandableParent = path && (path->flags & 2);
    if (s.atLastPoint) {
        // An incomplete path also counts as finished at its last point, as it does on land.
        if ((acceptsWalkable || !(path && path->found)) && nextWaypoint == cell) {
            SwitchState(AIAction::Arrive);
            return;
        }
        if (acceptsStandableParent && s.canStandHere) {
            if (s.needHorizontal && dx > 0) StartMoveRight(AIAction::Arrive);
            else if (s.needHorizontal) StartMoveLeft(AIAction::Arrive);
            else if (s.waypointAbove || s.waypointBelow) SwitchState(AIAction::Arrive);
            return;
        }
    }
    if (s.needHorizontal) {
        // Agents with drowningExempt travel under water, since diving keeps swimming off in
        // UpdatePhysics; the others are brought back up to the surface.
        diving = drowningExempt;
        velocity.x = GetSpeed() * static_cast<float>(walkSpeed) * static_cast<float>(dx != 0 ? Sign(dx) : facing);
        return;
    }
    if (s.waypointAbove && s.canClimbHere && swimCapable && !IsJumping() && !IsStepping()) {
        SwitchState(AIAction::Climb);
    } else if (s.waypointBelow && !diving) {
        // The dive flag stops both the pull to the surface and the upward push in UpdatePhysics,
        // so the agent sinks towards the waypoint. It is set after SwitchState.
        SwitchState(AIAction::Walk);
        diving = 1;
    } else if (s.waypointAbove) {
        diving = 0;
    }
}

// Jumps.

void AI::StartJump() {
    // There is no sideways part: the agent only has to come up into the cell above, and water
    // makes the leap weaker.
    launch = inWater ? vec2<float>(0.0f, -150.0f * kLaunchScale) : vec2<float>(0.0f, -210.0f * kLaunchScale);
    jumpTimer = 0.2f;
    SwitchState(AIAction::Jump);
    jumpDirection = Sign(secondWaypoint.x - nextWaypoint.x);
}

// Tells whether the launch may happen now. On screen, an agent using jump_begin waits for that
// animation event so that the feet leave the ground on the right frame. Off screen, or without an
// animation, it is ready at once and cannot wait for an event that never comes.
bool AI::IsJumpReady() {
    if (!IsJumping()) return false;
    if (useJumpBegin && IsOnScreen() && (landed || !inWater)) {
        const bool have = animationIndex >= 0 && animationIndex < static_cast<int>(animationTable.size()) &&
                          animationTable[static_cast<size_t>(animationIndex)];
        if (have && animationTable[static_cast<size_t>(animationIndex)]->GetEvent() != "jump_begin") return false;
    }
    return true;
}

// A jump ends only on the ground and once its animation has played out; without an animation,
// landing alone is enough.
bool AI::IsJumpFinished() {
    if (!IsJumping() || !landed) return false;
    const bool have = animationIndex >= 0 && animationIndex < static_cast<int>(animationTable.size()) &&
                      animationTable[static_cast<size_t>(animationIndex)];
    return !have || animationTable[static_cast<size_t>(animationIndex)]->IsFinished();
}

// Takes a jump through two phases. While pendingState equals state the agent is still on the
// ground waiting to launch; launching sets pendingState to Walk, which marks it as in the air
// until IsJumpFinished lets it walk again.
void AI::UpdateJumpLanding() {
    if (!useJumpBegin && state == pendingState && jumpTimer > 0.0f) return;
    const int sign = Sign(jumpDirection);
    if ((state == AIAction::Jump || state == AIAction::JumpAcross) && pendingState == state) {
        if (IsJumpReady()) {
            velocity = vec2<float>(static_cast<float>(sign) * launch.x, launch.y);
            pendingState = AIAction::Walk;
            dropThrough = 0;
            if (state == AIAction::JumpAcross || jumpDirection != 0) facing = static_cast<int8_t>(jumpDirection);
            // Standing has left this set, and IsJumpFinished would take it for the end of the jump
            // that has just begun.
            landed = 0;
        }
    } else if (state == AIAction::JumpUpAcross && pendingState == state) {
        if (IsJumpReady() && jumpVelocity.x == 0.0f && jumpVelocity.y == 0.0f) {
            // This jump goes through jumpVelocity, whose sideways part fades in UpdatePhysics,
            // instead of through velocity. The check for zero keeps a second push from being
            // added.
            jumpVelocity.x += static_cast<float>(sign) * launch.x;
            jumpVelocity.y += launch.y;
            dropThrough = 0;
        }
        pendingState = AIAction::Walk;
        facing = static_cast<int8_t>(jumpDirection);
    } else if (IsJumping() && pendingState != state) {
        // Keeps the way down of a plain jump from adding up to a fall.
        if (state == AIAction::Jump) fallDistance = 0.0f;
        if (IsJumpFinished()) SetState(AIAction::Walk);
    }
}

// Align and step.

void AI::UpdateAlignment() {
    const int size = CellSize();
    float target = 0.0f;
    float near = 0.0f;
    if (state == AIAction::AlignToCell) {
        target = static_cast<float>(rawCell.x * size + size / 2);
        near = 6.0f;
    } else if (state == AIAction::StepLeft || state == AIAction::StepRight) {
        const float margin = noMargin ? 0.0f : static_cast<float>(width) / 2.0f + 3.0f;
        // Stops half a body plus 8 pixels from the cell's edge. With 50-pixel cells and a width of
        // 20, that is 18 pixels in from the left or right; noMargin leaves only 5.
        target = state == AIAction::StepLeft ? static_cast<float>(rawCell.x * size) + margin + 5.0f
                                             : static_cast<float>((rawCell.x + 1) * size) - margin - 5.0f;
        near = 5.0f;
        facing = state == AIAction::StepLeft ? -1 : 1;
    } else {
        return;
    }
    // Being stuck counts as having arrived, since an agent held by a wall would otherwise push
    // towards the target for ever.
    if (std::fabs(position.x - target) < near || walkStuck >= 1) {
        bool snap = true;
        if (state == AIAction::AlignToCell) {
            const BlockType* type = world->GetBlockTypeAt(cell.x, cell.y);
            // In a block that collides from certain directions the agent stays where it is,
            // because moving it to the centre could put it inside the solid part.
            if (type && type->properties.bits.Has(PROPERTY_COLLIDE) &&
                (type->properties.GetDirectionFlags(PROPERTY_COLLIDE) & (8 | 16)))
                snap = false;
        }
        if (snap) position.x = target;
        int next = pendingState;
        // The timed action waiting behind the alignment has already run out, so entering its state
        // now would leave nothing to end it.
        if (state == AIAction::AlignToCell && next == AIAction::TimedAction && job == AIAction::TimedAction &&
            timedActionTimer < 0.0f)
            next = AIAction::None;
        SetState(next);
        velocity.x = 0.0f;
    } else {
        velocity.x = static_cast<float>(walkSpeed) * (position.x < target ? 1.0f : -1.0f);
    }
}

// History is kept only through digging and the small alignment moves around it; any other state
// discards it.
void AI::TrimHistory() {
    if (state != AIAction::Dig && state != AIAction::AlignToCell && state != AIAction::StepLeft &&
        state != AIAction::StepRight)
        history.clear();
}

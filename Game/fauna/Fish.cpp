/*
 * Moves fish through water, either in random drifts or along a searched path, and handles the
 * hooked, stranded and dying states. Update drives it each frame: death and the hook are settled
 * first, then dryness and physics, and last the current job picks the steering, which works by
 * setting the velocity. SwimTo queues a PathFishSwim search, and its callback changes the job so
 * that steering passes from Drift to SwimAlongPath. The hook and dry land share dryTimer, so each
 * has to leave it in a state the other can start from.
 */
#include "fauna/Fish.h"

#include <algorithm>
#include <cmath>

#include "IEngine.h"
#include "creatures/AI.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/IAnimation.h"
#include "framework/media/engOBB.h"
#include "session/Effecter.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

constexpr int ANI_STOP = 2;
constexpr float kDegreesPerRadian = 57.29578f;
// Squared pixels from a path point's centre that count as there.
constexpr float kArrivedSq = 25.0f;
constexpr float kFadeOut = 1.0f;

}  // namespace

Fish::Fish(const HashStringBase<32>& typeName, const vec2<int>& at, int32_t kind) : Creature(typeName, at, kind) {
    falls = 0;
    // The fish steers itself: the walker's arrival and roaming rules
    // would end every drift that has no path.
    arriveWhenPathEnds = 0;
    roams = 0;
    // Nothing attacks fish.
    if (EnemyManager* enemies = EnemyManager::PeekInstance()) enemies->RemoveTarget(this);
}

Fish::~Fish() = default;

bool Fish::IsInWater() const { return world && WaterStateAt(CellOfPoint(position)) > 0; }

// --- the frame ---

void Fish::Update(float dt) {
    // A hooked fish is exempt from this skip, so its release timer runs even out of view. A dying
    // fish is not: its fade pauses until it is in view or near a worker again.
    if (!IsInView(0.55f, true) && !IsNearWorker(NEAR_DWARF) && state != AIAction::FishState) return;
    moveTimer1 = moveTimer2 = 0.0f;
    const bool wet = IsInWater();
    falls = wet ? 0 : 1;
    bubbleTimer -= dt;
    if (state != AIAction::FishState) Creature::Update(dt);

    if (state == AIAction::Dead) {
        // Die starts the fade and this branch waits for it; removing the fish earlier would cut
        // the fade short.
        if (IsAnimating()) return;
        removed = true;
        SetState(AIAction::Dead);
        velocity = vec2<float>();
        ReleaseSounds();
        return;
    }
    // Returning here keeps a hooked fish out of the dry check, the physics and the steering, so it
    // stays at the point Hook gave it and cannot die of dryness meanwhile.
    if (state == AIAction::FishState) {
        dryTimer += dt;
        if (dryTimer > HOOK_TIME) {
            SetState(AIAction::None);
            SetJob(AIAction::None);
        }
        UpdateAnimations(dt);
        return;
    }

    if (wet) {
        dryTimer = 0.0f;
    } else {
        // The count starts from 1 on the first dry frame, whatever is left from the hook, and
        // death comes above 2. With a dt of 0.25 it runs 1.25, 1.5, 1.75, 2.0 and the fish dies on
        // the fifth frame, at 2.25.
        dryTimer = std::max(dryTimer, 1.0f) + dt;
        if (dryTimer > 2.0f) {
            Die();
            return;
        }
    }
    // SwimTo starts its search from this cell, so it has to follow the pixel position each frame.
    cell = rawCell = CellOfPoint(position);
    UpdatePhysics(dt);
    if (job == AIAction::None) {
        Drift();
        UpdateBubbles();
    } else if (job == AIAction::Walk) {
        SwimAlongPath(dt);
    }
    // Drift has no branch for Fall and SwimAlongPath gives up its job in any state but Walk, so
    // the earlier state is put back before the next steering.
    if (state == AIAction::Fall) SetState(stateBeforeFall);
}

// A small state machine: None picks a direction, speed and length and enters Walk; Walk falls back
// to None once the length is covered or the fish is stuck, so the next call starts a fresh drift.
void Fish::Drift() {
    const int speed = walkSpeed;
    if (state == AIAction::None) {
        const int direction = RandomSign();
        velocity.x = static_cast<float>(RandomRange(speed - 10, speed + 10) * direction);
        swimDistance = RandomRange(2, 6) * CellSize();
        startX = position.x;
        startY = position.y;
        SetState(AIAction::Walk);
    } else if (state == AIAction::Walk) {
        if (walkStuck > 3) {
            SetState(AIAction::None);
            walkStuck = 0;
        }
        if (std::fabs(position.x - startX) >= static_cast<float>(swimDistance)) SetState(AIAction::None);
        // About once a second the fish turns up or down, up only while the
        // water above it goes on.
        const int fps = g_Engine ? g_Engine->GetIntValue(IEngine::VALUE_FPS) : 0;
        if (fps > 0 && RandomRange(0, fps - 1) == fps / 2) {
            const float magnitude = static_cast<float>(RandomRange(10, speed)) * 0.1f;
            const Water* water = Water::PeekInstance();
            bool roomAbove = false;
            if (water) {
                const vec2<int> fifth = water->PixelToSubRow(position);
                // Without a Water instance roomAbove stays false and the turn takes the positive
                // sign.
                roomAbove = water->TestSubLevel(fifth.x, fifth.y + 1, false);
            }
            velocity.y = roomAbove ? magnitude * static_cast<float>(RandomSign()) : magnitude;
        }
    } else if (state == AIAction::Stopped) {
        SetState(AIAction::None);
    }
    if (velocity.x == 0.0f) SetState(AIAction::None);
}

void Fish::UpdateBubbles() {
    Effecter* effects = Effecter::PeekInstance();
    if (bubbleTimer < 0.0f) {
        const Frustum* view = Frustum::PeekInstance();
        if (view && view->IsPointVisible(position)) {
            // A timer that ran past -1 while the fish was not visible only gets a new wait, so a
            // fish coming into view does not bubble at once. The initial -1 has the same effect on
            // a new fish.
            if (bubbleTimer > -1.0f && effects) {
                const float scale = 1.0f + 2.0f * RandomUnit();
                bubbleEffect = effects->Spawn("bubbles", position, 0, 0, 1.0f, BUBBLE_LAYER, 0.0f, 1, 1, 0.0f, 0.0f,
                                              scale);
            }
            bubbleTimer = 5.0f + 10.0f * RandomUnit();
        }
    }
    if (bubbleEffect < 0) return;
    if (!effects || !effects->IsActive(bubbleEffect)) {
        bubbleEffect = -1;
        return;
    }
    const float side = velocity.x < 0.0f ? -1.0f : 1.0f;
    // The bubbles are held half a width ahead of the centre, on the side the fish is moving to.
    effects->MoveTo(bubbleEffect, vec2<float>(position.x + side * static_cast<float>(width) / 2.0f, position.y));
}

void Fish::SwimAlongPath(float dt) {
    if (state != AIAction::Walk) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    PathPoint* point = path ? path->GetPoint(path->index) : nullptr;
    if (!point) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    const vec2<float> centre = CellCentre(point->Cell());
    const vec2<float> d(centre.x - position.x, centre.y - position.y);
    const float distanceSq = d.x * d.x + d.y * d.y;
    if (distanceSq > kArrivedSq) {
        if (dt > 0.0f) {
            const float distance = std::sqrt(distanceSq);
            // The step is capped at the remaining distance so that one frame cannot overshoot. At
            // 6 pixels away with walkSpeed 100 and dt 0.1 the step is 6 rather than 10, giving a
            // velocity of 60.
            const float step = std::min(distance, static_cast<float>(walkSpeed) * dt);
            velocity = vec2<float>(d.x / distance * step / dt, d.y / distance * step / dt);
        }
        return;
    }
    const bool atGoal = point->Cell() == path->goal || path->index >= path->PointCount() - 1;
    if (!atGoal) {
        // The fish sets its own cell, so the walker never sees it change
        // cells: it moves on to the next point here.
        ++path->index;
        RefreshWaypoints();
        return;
    }
    velocity = vec2<float>();
    StartTimedAction(LINE_WAIT, AIAction::None, AIAction::None, false);
}

// --- the line ---

void Fish::SwimTo(const vec2<int>& goal) {
    if (IsPathPending(this)) return;
    // Every water cell is one a fish may end in.
    if (PathInstance* request = AddRequest(new PathFishSwim(this, path.Get()), cell, goal, 1))
        request->SetResultCallback(this, &Fish::OnSwimPathBuilt);
}

void Fish::OnSwimPathBuilt(bool found) {
    // The search ends frames after the call: a fish that has died or been
    // hooked since stays so.
    if (IsDeadOrDying() || state == AIAction::FishState) return;
    // A failed search is still followed if the container holds a path of more than one point;
    // otherwise the fish keeps its present job.
    if (!found && !(path && path->PointCount() > 1)) return;
    SetJob(AIAction::Walk);
    SetState(AIAction::Walk);
}

void Fish::Hook(const vec2<float>& point) {
    SetState(AIAction::FishState);
    position = point;
    velocity = vec2<float>();
    // Update measures HOOK_TIME with this timer, so time left over from dry land would release the
    // fish early.
    dryTimer = 0.0f;
}

// --- the cell tests ---

void Fish::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) {
    (void)goal;
    if (!node || !maker || !world) return;
    const Water* water = Water::PeekInstance();
    if (!water) return;
    const vec2<int> at = node->Cell();
    for (const vec2<int>& n : {vec2<int>(at.x - 1, at.y), vec2<int>(at.x + 1, at.y), vec2<int>(at.x, at.y - 1),
                               vec2<int>(at.x, at.y + 1)}) {
        // The grid test must come before the node key is built: at width 100, x = -1 in row 2
        // would give 199, the key of cell (99, 1).
        if (!world->IsInGrid(n.x, n.y) || !water->HasLevel(n, 2)) continue;
        if (PathPoint* made = maker->GetNode(n, n.y * world->width + n.x, node)) out.push_back(made);
    }
}

bool PathFishSwim::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    (void)from;
    const Water* water = Water::PeekInstance();
    return water && water->StateAt(cell) > 0;
}

PathPoint* PathFishSwim::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    return node && node->Cell() == container->goal ? node : nullptr;
}

// --- death and drawing ---

void Fish::Die() {
    SetState(AIAction::Dead);
    // With the other animations gone, Update's wait for the end of animation depends on the fade
    // alone.
    animations.clear();
    AddAnimation(new AniFadeOut(kFadeOut), 0.0f, false);
}

float Fish::DrawRotation(const vec2<float>& v) {
    // This also keeps a resting fish from dividing by a zero length; straight vertical motion is
    // drawn level.
    if (v.x == 0.0f) return 0.0f;
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    const float angle = std::acos(std::fabs(v.x) / length) * kDegreesPerRadian;
    // The angle itself lies between 0 and 90, and the sign comes from the direction. A velocity of
    // (40, 30) has length 50 and gives about -36.9; (-40, 30) gives +36.9.
    return v.x * v.y > 0.0f ? -angle : angle;
}

void Fish::DrawEffects(const vec2<float>& offset) {
    if (state == AIAction::FishState) {
        if (IAnimation* animation = AnimationAt(ANI_STOP)) {
            DrawHelper* helper = DrawHelper::Instance();
            const TBaseColor<int> before = helper->GetColor();
            TBaseColor<int> colour;
            CombineWithDrawColor(colour, tint);
            helper->SetColor(colour);
            const bool mirrored = facing < 0;
            const float half = mirrored ? static_cast<float>(width) / 2.0f : 0.0f;
            animation->Draw(vec2<float>(position.x + offset.x + half, position.y + offset.y), GetScale() * drawScale,
                            mirrored, 90);
            // The DrawHelper is shared, so the tint must not carry over into later drawing.
            // Without a stop animation the fish falls through to the ordinary drawing below.
            helper->SetColor(before);
            return;
        }
    }
    rotation = DrawRotation(velocity);
    Creature::DrawEffects(offset);
}

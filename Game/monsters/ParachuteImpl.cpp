/*
 * Lets a creature fall freely until the ground is near, then sink slowly under a drawn chute and
 * drop off at landing. Update runs the real flight by overwriting the owner's fall fields, and
 * sends each change of chuteState under KEY_STATE; UpdateRemote takes that value on the peer and
 * plays only the matching animation. The grounded flag separates the flight from the time after
 * it. LoadParams has to come before the first update, because the skeleton is created once from
 * the name it reads.
 */
#include "monsters/ParachuteImpl.h"

#include <cmath>
#include <string>

#include "creatures/Creature.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineWorldView.h"
#include "skeleton/Skeleton.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

constexpr const char* kParachuteEndBone = "end";

void LogParachute(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "ParachuteImpl: " + text));
}

// The state a received value names: ints as they are, floats cut, ids as
// ints, anything else 0.
int32_t StateOf(const EntityMessage& value) {
    switch (value.kind) {
        case EntityMessage::KIND_INT:
        case EntityMessage::KIND_ID:
            return value.IntAt(0);
        case EntityMessage::KIND_FLOAT: {
            // NaN fails this comparison as well and ends as -1; an ordinary 1.9 is cut to 1.
            const float f = value.FloatAt(0);
            // Far beyond any state: refused below rather than cut to garbage.
            if (!(std::fabs(f) < 1.0e6f)) return -1;
            return static_cast<int32_t>(f);
        }
        default:
            return 0;
    }
}

}  // namespace

// The owner is a plain pointer without a reference, so it must outlive the parachute.
ParachuteImpl::ParachuteImpl(Creature* owner) : parachutist(owner) {}

ParachuteImpl::~ParachuteImpl() { skeleton.Reset(); }

void ParachuteImpl::LoadParams(const engXmlNode& element) {
    idleAnimation = ReadChildValueString(element, "params/parachute/spine/idle", "main");
    landingAnimation = ReadChildValueString(element, "params/parachute/spine/landing", "landing");
    // The skeleton's name is the value of the spine node itself, the parent of the two animation
    // nodes above.
    skeletonName = ReadChildValueString(element, "params/parachute/spine", "parashute");
}

bool ParachuteImpl::EnsureSkeleton() {
    if (skeleton) return true;
    SpineAnimator* animator = SpineAnimator::Instance();
    SpineAnimation* entry = animator->FindAnimation(HashStringBase<32>(skeletonName.c_str()));
    if (!entry) return false;
    Ref<SpineAnimationEntity> made(animator->CreateEntity(entry));
    // Kept only once it is fully created; after a failure the member stays empty and the next call
    // tries again.
    if (!made || !made->EnsureCreated()) return false;
    skeleton = made;
    return true;
}

void ParachuteImpl::StartIdle() {
    if (skeleton && skeleton->EnsureCreated() && skeleton->GetState())
        skeleton->SetAnimationByName(idleAnimation.c_str(), true);
    // Set even without a skeleton, so the state that is published doesn't depend on the picture.
    chuteState = STATE_FLOATING;
}

void ParachuteImpl::StartLanding() {
    if (skeleton && skeleton->EnsureCreated() && skeleton->GetState())
        skeleton->SetAnimationByName(landingAnimation.c_str(), false);
    chuteState = STATE_LANDING;
}

vec2<float> ParachuteImpl::GetAttachPoint(const vec2<float>& position, float dx, float dy) {
    if (!skeleton || !skeleton->EnsureCreated() || !skeleton->GetSkeleton() || skeleton->GetSkeleton()->bones.empty())
        return vec2<float>();
    // Read before the skeleton moves: the offset of the hanging point.
    const vec2<float> end = skeleton->GetBonePosition(kParachuteEndBone, 1, 1.0f);
    const float zoom = g_SpineWorldView.Zoom();
    skeleton->SetScale(zoom);
    // Offset first, then zoomed: position (100, 50) with dx 10 and zoom 2 is drawn at (220, 100).
    drawPosition = vec2<float>((position.x + dx) * zoom, (position.y + dy) * zoom);
    return end;
}

void ParachuteImpl::Draw() {
    if (skeleton && skeleton->HasAnimation()) skeleton->Draw(drawPosition, false, 0.0f);
}

vec2<float> ParachuteImpl::DrawAt(const vec2<float>& offset) {
    if (!parachutist || !skeleton || !skeleton->EnsureCreated() || !skeleton->HasAnimation()) return vec2<float>();
    uint8_t r = 255, g = 255, b = 255, a = 255;
    // Drawing may change the engine's colour, so it is read here and put back after Draw for
    // whatever is drawn next.
    if (g_Engine) g_Engine->GetColor(&r, &g, &b, &a);
    vec2<float> hands;
    // The owner's own "end" point is where the chute is fixed, so the chute follows the body's
    // animation.
    parachutist->GetAnimationPoint(hands, kParachuteEndBone, parachutist->animationIndex);
    const vec2<float> at(parachutist->position.x + hands.x, parachutist->position.y + hands.y);
    const vec2<float> hang = GetAttachPoint(at, offset.x, offset.y);
    Draw();
    if (g_Engine) g_Engine->SetColor(r, g, b, a);
    return hang;
}

void ParachuteImpl::PublishState() {
    if (parachutist) parachutist->SetParam(static_cast<int>(KEY_STATE), EntityMessage::FromInt(chuteState));
}

// Called only from Update, which has checked the owner. The bone is read before StartLanding
// changes the pose, and StartLanding sets the state before PublishState sends it.
void ParachuteImpl::Land() {
    Creature& owner = *parachutist;
    // The body drops from where it hung.
    if (skeleton) {
        const vec2<float> end = skeleton->GetBonePosition(kParachuteEndBone, 1, 1.0f);
        owner.position.x += end.x;
        owner.position.y += end.y;
    }
    owner.falls = 1;
    // The sink was the parachute's: from here gravity alone moves it.
    owner.velocity.y = 0.0f;
    owner.UpdateTargetPoint();
    grounded = true;
    landedOnce = true;
    StartLanding();
    PublishState();
}

void ParachuteImpl::Drift(float dt) {
    Creature& owner = *parachutist;
    driftTimer -= dt;
    if (driftTimer <= 0.0f) {
        bool chosen = false;
        const World* world = owner.world;
        if (world && owner.cell.y < world->horizonRow - HIGH_ROWS) {
            driftTimer = 1.0f;
            const vec2<int> from = owner.cell;
            // High up, the two downward diagonals are probed for obstacles. With just one clear,
            // the drift goes that way and is checked again after a second; with both or neither,
            // the side is random and holds longer, 3 seconds for a RandomUnit of 0.5.
            const bool left = GridLineWalk(world, from, vec2<int>(from.x - DRIFT_LOOK, from.y + DRIFT_LOOK));
            const bool right = GridLineWalk(world, from, vec2<int>(from.x + DRIFT_LOOK, from.y + DRIFT_LOOK));
            if (right && !left) {
                driftDirection = 1.0f + 0.5f * RandomUnit();
                chosen = true;
            } else if (left && !right) {
                driftDirection = -1.0f + 0.5f * RandomUnit();
                chosen = true;
            }
        }
        if (!chosen) {
            driftDirection = static_cast<float>(RandomSign());
            driftTimer = (RandomUnit() + 1.0f) * 2.0f;
        }
    }
    // The direction works as an acceleration: at 1 it adds DRIFT_SPEED per second, so full speed
    // from rest takes about a second.
    if (driftDirection != 0.0f && std::fabs(driftSpeed) < DRIFT_SPEED) driftSpeed += driftDirection * dt * DRIFT_SPEED;
    owner.position.x += driftSpeed * dt;
}

void ParachuteImpl::Update(float dt) {
    if (!inUse) return;
    if (!skeleton) {
        // A skeleton that can't be made switches the parachute off, and the creature falls as
        // usual.
        inUse = EnsureSkeleton();
        if (!inUse) return;
    }
    if (!parachutist) return;
    Creature& owner = *parachutist;
    // Takes effect from the next frame; this one still runs on, so a creature dying in the air can
    // be let go below.
    if (owner.state == AIAction::Dead || owner.dead) inUse = false;

    if (skeleton->HasAnimation()) {
        skeleton->Update(true, dt);
        // Only the landing animation ends this way, as the idle one loops. Clearing the tracks
        // also lets the next flight start its idle animation.
        if (skeleton->IsFinished() && !skeleton->IsLooping()) {
            skeleton->ClearTracks();
            chuteState = STATE_NONE;
            PublishState();
        }
    }

    if (grounded) {
        // After a landing the chute is armed again only by a fall with more than ARM_BELOW free
        // cells, so a short step down doesn't open it.
        if (owner.state == AIAction::Fall && owner.FreeCellsBelow(owner.cell, ARM_BELOW) > ARM_BELOW) {
            grounded = false;
            landedOnce = false;
        }
        return;
    }

    // A jump velocity means something threw the body; the chute lets go so that it doesn't fight
    // that motion.
    const bool knockedBack = owner.jumpVelocity.x != 0.0f || owner.jumpVelocity.y != 0.0f;
    if (owner.landed || owner.inWater || owner.IsDeadOrDying() || knockedBack) {
        Land();
        return;
    }

    // Tested on each frame: with more than OPEN_BELOW free cells the body falls under gravity, and
    // the chute holds it only for the last stretch.
    if (owner.FreeCellsBelow(owner.cell, OPEN_BELOW) > OPEN_BELOW) {
        owner.falls = 1;
        return;
    }

    if (!skeleton->HasAnimation()) {
        StartIdle();
        PublishState();
    }
    owner.SetState(AIAction::Fall);
    // Gravity is switched off and the sink speed set again on each held frame; zeroing
    // fallDistance keeps the slow descent from adding up as a fall.
    owner.falls = 0;
    owner.velocity.y = SINK_SPEED;
    owner.fallDistance = 0.0f;
    Drift(dt);
}

void ParachuteImpl::UpdateRemote(float dt) {
    if (!skeleton) {
        if (!EnsureSkeleton()) return;
        inUse = true;
    }
    if (parachutist) {
        EntityMessage received;
        if (parachutist->TakeReceivedParam(static_cast<int>(KEY_STATE), received)) {
            const int32_t wanted = StateOf(received);
            // The value comes from another machine, so anything outside the known states is logged
            // and the current state kept.
            if (wanted < STATE_NONE || wanted > STATE_LANDING) {
                LogParachute("refused state " + std::to_string(wanted) + " from the peer");
            } else if (wanted != chuteState) {
                if (wanted == STATE_FLOATING) {
                    StartIdle();
                    grounded = false;
                } else if (wanted == STATE_LANDING) {
                    StartLanding();
                    grounded = true;
                } else {
                    chuteState = wanted;
                }
            }
        }
    }
    if (skeleton->GetSkeleton() && !skeleton->GetSkeleton()->bones.empty()) {
        skeleton->Update(true, dt);
        if (skeleton->HasAnimation() && skeleton->IsFinished() && !skeleton->IsLooping()) {
            skeleton->ClearTracks();
            // Not published: this side only follows, and the peer sends its own end of the
            // landing.
            chuteState = STATE_NONE;
        }
    }
}

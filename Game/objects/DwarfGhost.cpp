/*
 * Steers a ghost to its target and reports to the dwarf when the flight is over. The first Update
 * without a state picks the target and begins the arrival; later ones run the animations, turn and
 * move the ghost in "fly", start the fade near the target, and remove the ghost once it has faded
 * or left the view. HandleMessage supplies the identifier by which the dwarf is found at the end.
 */
#include "objects/DwarfGhost.h"

#include <algorithm>
#include <cmath>

#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/SpineAnimationEntity.h"
#include "objects/ItemLooks.h"
#include "objects/TypePreview.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

bool InMultiplayerLevel() {
    const Game* game = Game::PeekInstance();
    return game && game->multiplayer == 1;
}

}  // namespace

DwarfGhost::DwarfGhost(const Item* type) : ItemEntity(type), StateEntity(this) {
    ownSkeleton = true;
    drawLayer = DRAW_LAYER;
    AddStates(STATES, STATE_COUNT);
}

DwarfGhost::~DwarfGhost() = default;

SpineAnimationEntity* DwarfGhost::Spine() { return LazyItemSpine(spine_, spineTried_, item.Get()); }

void DwarfGhost::HandleMessage(const std::string& key, const EntityMessage& value) {
    if (key == "id") targetId = value.GetInt(0);
}

float DwarfGhost::HeadingTo(const vec2<float>& delta, float current) {
    const float distance = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    // On the point itself there is no heading: dividing by the distance
    // would give no angle at all.
    if (!(distance > 0.0f)) return current;
    // Since y grows downwards, -delta.y / distance is the cosine of the angle from straight up. A
    // delta of (30, -40) gives acos(0.8) = 36.9, negated for the right side and wrapped to 323.1.
    // The clamp keeps a rounding error just past 1 from making acos return NaN.
    float a = std::acos(std::clamp(-delta.y / distance, -1.0f, 1.0f)) * kDegreesPerRadian;
    if (delta.x > 0.0f) a = -a;
    if (a < 0.0f) a += 360.0f;
    return a;
}

float DwarfGhost::TurnTowards(float angle, float heading, float dt) {
    // Wrapping the difference into -180 to 180 picks the shorter way round: from 350 to a heading
    // of 10 it is -340, which becomes 20.
    float difference = heading - angle;
    while (difference > 180.0f) difference -= 360.0f;
    while (difference < -180.0f) difference += 360.0f;
    const float size = std::fabs(difference);
    // Within 5 degrees the angle is left alone, so the ghost does not keep correcting a course
    // that is nearly right.
    if (size <= 5.0f) return angle;
    // The rate is 1.5 times the difference, at most 30 degrees a second. Capping the step at the
    // difference keeps a long frame from turning past the heading.
    const float step = std::min(dt * std::min(1.5f * size, 30.0f), size);
    angle += difference > 0.0f ? step : -step;
    if (angle < 0.0f) angle += 360.0f;
    if (angle >= 360.0f) angle -= 360.0f;
    return angle;
}

bool DwarfGhost::FadeFinished() const { return fade_ && fade_->IsFinished(); }

bool DwarfGhost::Update(float dt) {
    World* world = CurrentWorld;
    // A hash of 0 means no state has been entered yet, so this setup runs once, on the first
    // update of a new ghost.
    if (current.hash == 0) {
        SetState(STATE_ARRIVE);
        if (InMultiplayerLevel() && world) {
            target = world->CellCenter(world->trackedCell);
        } else if (const ItemEntity* keeper = world ? world->FindEntityWithProperty(PROPERTY_SOUL_KEEP) : nullptr) {
            target = keeper->position;
        }
        velocity = vec2<float>(0.0f, SPEED);
    }
    UpdateAnimations(dt);
    const bool alive = ItemEntity::Update(dt);
    if (SpineAnimationEntity* animation = Spine()) animation->Update(true, dt);
    Advance();
    // Without a skeleton there is no arrival to watch.
    if (!Spine() && IsInState(STATE_ARRIVE)) SetState(STATE_FLY);
    // While the delay runs, animations still advance, but neither the flight nor the removal below
    // is reached.
    if (delay > 0.0f) {
        delay -= dt;
        velocity = vec2<float>();
        return alive;
    }
    // A reference, not a copy: the view test further down sees whatever place SetPosition has
    // left.
    vec2<float>& at = Entity::position;
    if (IsInState(STATE_FLY)) {
        if (target.x == 0.0f && target.y == 0.0f) {
            target = vec2<float>(at.x, -100.0f);
            // Setting done here rules out the fade, which needs it false, and lets the view test
            // remove the ghost as soon as it has flown out of sight.
            done = true;
        }
        const vec2<float> delta(target.x - at.x, target.y - at.y);
        angle = TurnTowards(angle, HeadingTo(delta, angle), dt);
        const float squared = delta.x * delta.x + delta.y * delta.y;
        const float distance = std::sqrt(squared);
        // The squared distance taken as a whole number exceeds 100.
        if (squared >= 101.0f && dt > 0.0f) {
            // The speed is held down so that one frame cannot carry the ghost past the target: at
            // a distance of 12 and a dt of 0.2 it is 12 / 0.2 = 60, not 80. The dt > 0 test above
            // guards this division.
            const float speed = std::min(distance, SPEED * dt) / dt;
            // Angles count towards the left, hence the sign: 90 gives a sine of -1 and a velocity
            // to the left. The ghost moves along its current angle, not straight at the target,
            // which bends its path while it turns.
            const float radians = -angle / kDegreesPerRadian;
            velocity = vec2<float>(speed * std::sin(radians), -speed * std::cos(radians));
        } else {
            velocity = vec2<float>();
        }
        // The limit is 170 pixels squared. The done flag keeps the fade from being started again
        // on the next frame.
        if (!done && squared < static_cast<float>(FADE_DISTANCE_SQ)) {
            done = true;
            fade_ = Ref<AnimationBase>(new AniFadeOut(FADE_TIME));
            AddAnimation(fade_.Get(), 0.0f, false);
        }
        // A damaged record's ghost far past any level keeps its old cell.
        Entity::SetPosition(at.x + velocity.x * dt, at.y + velocity.y * dt);
    }
    if (done && !removed) {
        const float point[2] = {at.x, at.y};
        const bool nearView = world && Frustum::Instance()->IsPointVisibleWithMargin(point, 60);
        // Leaving the view by more than the margin ends the flight even in mid-fade, and having no
        // world counts as out of view. The removed flag lets the signal go out only once.
        if (FadeFinished() || !nearView) {
            removed = 1;
            EnemyManager* enemies = EnemyManager::PeekInstance();
            // The dwarf is looked up by identifier at this moment, because it may no longer exist;
            // then nobody is told and the ghost still goes.
            if (IEnemyBase* dwarf = enemies ? enemies->FindTarget(static_cast<uint32_t>(targetId)) : nullptr)
                dwarf->OnSignal("soul_keep");
        }
    }
    return alive;
}

void DwarfGhost::DrawImages(const vec2<float>& scroll) {
    Render::Instance()->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll),
                                        TBaseColor<int>(255, 255, 255, 255));
}

void DwarfGhost::Render(const vec2<float>& scroll) {
    const ItemTint tint(color);
    ItemEntity::Render(scroll);
    const vec2<float> at = Entity::position + scroll;
    // A type without a skeleton is drawn as its preview, so the ghost can still be seen.
    if (SpineAnimationEntity* animation = Spine())
        DrawItemSpine(animation, at);
    else
        DrawTypePreview(item.Get(), at.x, at.y);
}

bool DwarfGhost::Save(engFile& stream) const {
    if (!WriteInt32(stream, targetId)) return false;
    if (stream.IsOpen() && !WriteInt32(stream, static_cast<int32_t>(current.hash))) return false;
    return ItemEntity::Save(stream);
}

bool DwarfGhost::Load(engFile& stream) {
    int32_t identifier = 0;
    if (!ReadInt32(stream, &identifier)) return false;
    targetId = identifier;
    // The state comes before the object's record, the order in which Save writes them; swapping
    // the two would misread the stream.
    if (!LoadState(stream)) return false;
    return ItemEntity::Load(stream);
}

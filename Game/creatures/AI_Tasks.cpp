/*
 * Implements the concrete steps, each split into a start that sets the owner up and an update that
 * reports running, done or failed. Most of them act through the owner's job, state, velocity and
 * animation, and some read the state back to notice that the owner has moved on to something else.
 * Walking depends on a path search: the task files a request, polls it in its update, and the
 * result callback gives the owner its path and the walk state. Timed steps compare elapsed, which
 * the manager advances after the start, with duration.
 */
#include "creatures/AI_Tasks.h"

#include <algorithm>
#include <cmath>

#include "creatures/AI.h"
#include "creatures/CanDigs.h"
#include "creatures/Creature.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/MsgExchange.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/IAnimation.h"
#include "objects/CaveGodGround.h"
#include "objects/DynamicEntity.h"
#include "objects/MForest.h"
#include "session/BAEContainer.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

void Fire(const std::unique_ptr<IContainer>& callback) {
    if (callback) FireCallback(*callback);
}

void SpawnPortal(const vec2<float>& at) {
    Effecter::Instance()->SpawnSmallPortal(at);
}

// Pixels per cell of the owner's world.
float CellPixels(const AI& owner) { return static_cast<float>(owner.CellSize()); }

}  // namespace

int AI_TaskWait::OnUpdate(float) { return elapsed >= duration ? 1 : 0; }

int AI_TaskIdle::OnStart() {
    if (owner) {
        owner->SetJob(AIAction::None);
        owner->SetState(AIAction::None);
    }
    return 1;
}

int AI_TaskIdle::OnUpdate(float) { return elapsed >= duration ? 1 : 0; }

// Returning 2 from the start lets the manager take up the next task one update sooner than a start
// followed by an update would.
int AI_TaskSetState::OnStart() {
    if (owner) {
        owner->SetJob(job);
        owner->SetState(state);
    }
    return 2;
}

int AI_TaskSetWay::OnStart() {
    if (owner) owner->facing = direction;
    return 2;
}

// The inherited OnStart does nothing but report a start, so the message leaves in the update after
// that one.
int AI_TaskSendMessage::OnUpdate(float) {
    if (target) target->OnSignal(name);
    return 1;
}

int AI_TaskSendMessageValue::OnUpdate(float) {
    if (target) target->HandleMessage(name, value);
    return 1;
}

// ---- Walking ------------------------------------------------------------------------

AI_TaskGoto::AI_TaskGoto(AI* owner_, PathMaker* maker_, const vec2<int>& target_, int job_, uint8_t flags_)
    : maker(maker_), target(target_), job(job_), flags(flags_) {
    owner = owner_;
}

// The maker never handed to a request goes with the reference.
AI_TaskGoto::~AI_TaskGoto() = default;

int AI_TaskGoto::OnStart() {
    if (!maker || !owner) return 2;
    owner->SetJob(job);
    // Holds the owner in a state that Walking counts as under way, so the task does not end before
    // the search answers.
    owner->SetState(AIAction::WaitForPath);
    PurgeFinished();
    if (PathInstance* request = AddRequest(maker.Get(), owner->GetCell(), target, flags))
        request->SetResultCallback(this, &AI_TaskGoto::OnPathResult);
    maker.Reset();
    // The limit covers the search as well as the walk, since elapsed runs from this start.
    duration = TIME_LIMIT;
    return 1;
}

// A different job given to the owner also reads as -1, which ends the walk in OnUpdate just as
// reaching the goal does.
int AI_TaskGoto::Walking() const {
    const int state = owner->GetState();
    return state != AIAction::Stopped && state != AIAction::None && owner->GetJob() == job ? 0 : -1;
}

int AI_TaskGoto::OnUpdate(float) {
    // Comes first because it may call OnPathResult, whose changes to elapsed and to the owner's
    // state are judged by the checks below in the same update.
    ProcessRequests();
    if (elapsed >= duration) return 2;
    if (!owner || Walking() == 0) return 0;
    // Fired before the reset, so the callback still finds the owner in the walk's job; a job or
    // state it sets is overwritten.
    Fire(onArrive);
    owner->SetJob(AIAction::None);
    owner->SetState(AIAction::None);
    return 1;
}

void AI_TaskGoto::OnPathResult(bool found, PathMaker* result) {
    if (!owner) return;
    owner->moveTimer1 = owner->moveTimer2 = 0.0f;
    owner->pathMaker = result;
    // The maker's container is the path the owner walks from now on.
    if (result && result->container) owner->path = result->container;
    // A path of one point or none leads nowhere. With two or more points the owner sets off even
    // though the goal was not reached by the search.
    if (!found && (!owner->path || owner->path->points.size() <= 1)) {
        Fire(onNoPath);
        // Makes the time check in OnUpdate return 2, so a failed search ends the task the way a
        // timeout does.
        elapsed = duration;
        owner->SetJob(AIAction::None);
        owner->SetState(AIAction::None);
        return;
    }
    owner->SetState(AIAction::Walk);
}

// The goal is the item's cell at creation, or a default cell without an item or owner. A later
// move of the item does not change the path; OnUpdate measures the distance to where it is then.
AI_TaskCollectResources::AI_TaskCollectResources(AI* owner_, PathMaker* maker_, DynamicEntity* item_,
                                                 const vec2<float>& offset_)
    : AI_TaskGoto(owner_, maker_, item_ && owner_ ? owner_->CellOfPoint(item_->position) : vec2<int>(), AIAction::Steal, 3),
      item(item_),
      offset(offset_) {
    // The board's creature holder: no other collector is sent to it.
    if (item) item->creature = dynamic_cast<Creature*>(owner);
}

AI_TaskCollectResources::~AI_TaskCollectResources() { ReleaseItem(); }

void AI_TaskCollectResources::ReleaseItem() {
    // Cleared only while this owner is still the holder, so another creature's claim survives.
    // That also makes a second call harmless, as happens when OnFail is followed by the
    // destructor.
    if (item && item->creature && item->creature == dynamic_cast<Creature*>(owner)) item->creature = nullptr;
}

int AI_TaskCollectResources::OnUpdate(float) {
    ProcessRequests();
    if (elapsed >= duration) return 2;
    // Something else may have taken or hidden the item during the walk, so this is checked in
    // every update and not just on arrival.
    if (!item || !item->fresh || !item->visible) return 2;
    if (!owner || Walking() == 0) return 0;
    // Squared cells: 2 admits the owner's own cell and its eight neighbours (a diagonal is 1 + 1),
    // while two cells away gives 4.
    if (owner->CellDistanceSq(owner->CellOfPoint(item->position)) <= 2) {
        IContainer* pickUp = onPickUp.get();
        if (pickUp) {
            Arguments1<DynamicEntity*> pack(item.Get());
            pickUp->Invoke(&pack);
        }
        // Cleared after the callback, which therefore still sees a fresh item. From here another
        // collector's update fails on the check above.
        item->fresh = false;
        item->takenAt = GameClock;
        // It glides into the collector's hands, held still by nothing else.
        item->resting = true;
        item->claimed = 1;
        // The glide and the fade both last 0.2 s, so the item vanishes as it arrives.
        item->AddAnimation(new AniMove(0.2f, owner->position + offset), 0.0f, false);
        item->FadeOutAndRemove(0.2f, 0.0f);
    } else {
        // The walk ended out of reach, for example on a partial path. The item is freed for others
        // and the task still reports done.
        ReleaseItem();
    }
    owner->SetJob(AIAction::None);
    owner->SetState(AIAction::None);
    return 1;
}

void AI_TaskCollectResources::OnFail() {
    // The callback runs first, while the claim, job and state are still in place; the reset then
    // overrides a job or state it set.
    AI_TaskInterface::OnFail();
    ReleaseItem();
    if (!owner) return;
    owner->SetJob(AIAction::None);
    owner->SetState(AIAction::None);
}

// ---- Digging ------------------------------------------------------------------------

AI_TaskDig::AI_TaskDig(float power_, AI* owner_, const vec2<int>& cell_) : power(power_), cell(cell_) {
    owner = owner_;
}

AI_TaskDig::~AI_TaskDig() = default;

int AI_TaskDig::OnStart() {
    const World* world = owner ? owner->world : nullptr;
    // An open cell has nothing to dig, so the task ends before a digger is made or the state
    // changes.
    if (!world || !world->IsBlocked(cell.x, cell.y, false, false, vec2<int>(0, 0))) return 2;
    owner->SetState(AIAction::Dig);
    digger = new CanDigs(dynamic_cast<Creature*>(owner));
    digger->StartDig(cell);
    return 1;
}

// Returns the done code so that OnUpdate can hand it straight back.
int AI_TaskDig::Finish() {
    owner->SetState(stateAfter);
    return 1;
}

int AI_TaskDig::OnUpdate(float) {
    if (!owner || !digger) return 2;
    digger->DigStep();
    owner->SetState(AIAction::Dig);
    owner->velocity.x = 0.0f;
    // SetState is read back: an owner that did not stay in the dig state ends the task here
    // without another hit.
    if (owner->GetState() != AIAction::Dig) return Finish();
    IAnimation* current = owner->AnimationAt(owner->animationIndex);
    // Hits land only while the attack animation is the current one; until then the task keeps
    // waiting.
    if (!current || owner->animationIndex != AI::AnimationIndexOf(HashStringBase<32>("attack"))) return 0;
    World* world = owner->world;
    // Set when the world has no block type at the cell any more, so the task ends even if this
    // digger's own hit did not break the block.
    bool gone = false;
    if (world) {
        world->blockEffects.Add(cell, Ref<BlocksAniEffect>(new BAEQuake(2)));
        const BlockType* type = world->GetBlockTypeAt(cell.x, cell.y);
        if (type && type->sounds[SOUND_HIT])
            Sounds::Instance()->Play(type->sounds[SOUND_HIT], owner->position);
        else if (!type)
            gone = true;
    }
    const bool broke = digger->Update(power);
    owner->StartAnimation(false);
    return broke || gone ? Finish() : 0;
}

// ---- Stepping and climbing -------------------------------------------------------------

int AI_TaskGotoEdge::OnStart() {
    if (!owner) return 2;
    owner->SetState(AIAction::Walk);
    return 1;
}

int AI_TaskGotoEdge::OnUpdate(float dt) {
    if (!owner) return 2;
    const float size = CellPixels(*owner);
    const float half = owner->noMargin ? 0.0f : owner->width * 0.5f;
    const int column = owner->GetCell().x;
    // With 40-pixel cells, column 3 and an owner 20 wide, side 0 gives 130, side 1 gives 150 and
    // side 2 gives 140. The half width keeps the body inside the cell unless noMargin is set. The
    // column is read anew in each update.
    const float target = side == 0   ? column * size + half
                         : side == 1 ? (column + 1) * size - half
                                     : (column + 0.5f) * size;
    const float x = owner->position.x;
    // No movement since the last step means something blocks the way. The count is not reset, so
    // one such update is enough to end the walk below.
    if (x == lastPosition.x) ++stuck;
    const float distance = std::fabs(target - x);
    if (distance > 5.0f && dt > 0.0f && stuck == 0) {
        const float direction = target > x ? 1.0f : -1.0f;
        // Capped so that one step cannot overshoot: 6 pixels to go at speed 100 and dt 0.1 gives
        // min(6, 10) / 0.1 = 60. The dt check above guards the division.
        owner->velocity.x = std::min(distance, owner->walkSpeed * dt) / dt * direction;
        owner->facing = static_cast<int8_t>(direction);
        lastPosition = owner->position;
        return 0;
    }
    // Closes the last 5 pixels, or the whole rest when stuck, by placing the owner exactly on the
    // target.
    owner->position.x = target;
    owner->SetState(stateAfter);
    owner->velocity.x = 0.0f;
    return 1;
}

int AI_TaskClimbing::OnStart() {
    if (!owner) return 2;
    const float size = CellPixels(*owner);
    direction = target.y < owner->GetCell().y ? -1 : 1;
    // Rows grow downwards. With 40-pixel cells and target row 2, a climb up aims at the row's top
    // edge, 80, and a climb down at 5 above its bottom edge, 115.
    targetHeight = direction < 0 ? target.y * size : (target.y + 1) * size - 5.0f;
    savedState = owner->GetState();
    owner->SetState(AIAction::Climb);
    owner->SetAnimationIndex(animation);
    return 1;
}

int AI_TaskClimbing::OnUpdate(float dt) {
    // Another state means the climb was interrupted; the task ends without putting savedState back
    // over it.
    if (!owner || owner->GetState() != AIAction::Climb) return 1;
    if (owner->position.y == lastPosition.y) ++stuck;
    owner->facing = side == 0 ? -1 : 1;
    const float size = CellPixels(*owner);
    // The upper corner of the body on the facing side, relative to the position. It stands in for
    // the bone when none is named or the animation is frozen.
    vec2<float> reference(owner->width * 0.5f * owner->facing, -owner->height * 0.5f);
    IAnimation* current = owner->AnimationAt(owner->animationIndex);
    if (!bone.empty() && current && !current->IsFrozen())
        owner->GetAnimationPoint(reference, bone, owner->animationIndex, 0);
    // Shifts the owner so that the reference point, not its centre, touches the cell's side. For
    // column 3 of 40 pixels, side 0 and a reference of -10, x becomes 120 + 10 = 130.
    const float xTarget = side == 0   ? target.x * size - reference.x
                          : side == 1 ? (target.x + 1) * size - reference.x
                                      : (target.x + 0.5f) * size;
    const float y = owner->position.y;
    // Going up, the reference point has to reach the height; going down, the feet plus 5 pixels
    // do.
    const bool goesOn = direction < 0 ? targetHeight < y + reference.y : targetHeight > y + owner->height * 0.5f + 5.0f;
    const float distance = direction < 0 ? y + reference.y - targetHeight : targetHeight - (y + owner->height * 0.5f + 5.0f);
    // Ends within 4 pixels of the height or at the first update without vertical progress. Unlike
    // the edge step, the owner is not snapped to the target.
    if (goesOn && dt > 0.0f && stuck == 0 && distance > 4.0f) {
        owner->velocity.y = std::min(distance, owner->climbSpeed * dt) / dt * direction;
        owner->position.x = xTarget;
        lastPosition = owner->position;
        return 0;
    }
    owner->SetState(savedState);
    owner->velocity.y = 0.0f;
    return 1;
}

int AI_TaskFollowToAniPoint::OnStart() {
    if (!owner) return 2;
    // Both values must be saved before the animation is switched, since Restore puts them back.
    savedAnimation = owner->animationIndex;
    savedFlag = owner->keepAnimation;
    owner->SetAnimationIndex(animation);
    return 1;
}

int AI_TaskFollowToAniPoint::OnUpdate(float) {
    // Something else switched the animation, so there is no bone left to follow. The task counts
    // as done and OnComplete still restores the saved one.
    if (!owner || owner->animationIndex != animation) return 1;
    owner->keepAnimation = 0;
    IAnimation* current = owner->AnimationAt(owner->animationIndex);
    if (current && current->IsFrozen()) {
        // A frozen animation is not asked for its bone; the owner is put on the given point
        // instead.
        owner->position = fixed;
    } else {
        vec2<float> offset;
        owner->GetAnimationPoint(offset, bone, owner->animationIndex, 0);
        // Places the bone on the anchor: with anchor x 200 and a bone offset of 15, the owner
        // stands at 185. A zero offset is taken as no point found and leaves the position alone.
        if (offset.x != 0.0f || offset.y != 0.0f) owner->position = anchor - offset;
    }
    owner->velocity = vec2<float>();
    if (current && current->IsFinished()) {
        // The owner was moved without walking, so its place on the path has to be matched to the
        // new position.
        owner->SyncPathIndex();
        return 1;
    }
    return 0;
}

// Called by both endings before the base class fires the callback, so the callback finds the old
// animation back and may choose another.
void AI_TaskFollowToAniPoint::Restore() {
    if (!owner) return;
    owner->keepAnimation = savedFlag;
    owner->SetAnimationIndex(savedAnimation);
}

void AI_TaskFollowToAniPoint::OnFail() {
    Restore();
    AI_TaskBaseCommon::OnFail();
}

void AI_TaskFollowToAniPoint::OnComplete() {
    Restore();
    AI_TaskBaseCommon::OnComplete();
}

// ---- Teleporting and the cave god ----------------------------------------------------

int AI_TaskTeleporting::OnStart() {
    if (!owner) return 2;
    owner->AddAnimation(new AniFadeOut(1.0f), 0.0f, false);
    SpawnPortal(owner->position);
    return 1;
}

int AI_TaskTeleporting::OnUpdate(float) {
    // The move waits for the creator's duration; at least 1 s lets the fade-out from OnStart
    // finish first.
    if (elapsed < duration) return 0;
    if (!owner) return 1;
    owner->SetCell(target.x, target.y);
    owner->AddAnimation(new AniFadeIn(1.1f), 0.0f, false);
    // Spawned after SetCell, so this second portal opens at the destination; the first one marked
    // the departure.
    SpawnPortal(owner->position);
    return 1;
}

int AI_TaskCaveGodConvertToDirtAndTrees::OnStart() {
    radius = 0;
    return 1;
}

int AI_TaskCaveGodConvertToDirtAndTrees::OnUpdate(float) {
    // With an owner the ring follows its current cell, so a moving owner shifts the centre between
    // conversions.
    World* at = owner ? owner->world : world;
    const vec2<int> cell = owner ? owner->GetCell() : centre;
    const float t = duration > 0.0f ? elapsed / duration : 1.0f;
    // Grows linearly and is cut to whole cells: from 2 to 10 over 4 s, 1 s gives 4, and 1.4 s
    // gives 4.8, still 4. A duration of 0 goes to the end radius at once.
    const int r = static_cast<int>(static_cast<float>(startRadius) + static_cast<float>(endRadius - startRadius) * t);
    // Converts when the whole number changes, not in every update, as the pass over the cells
    // would repeat the same radius.
    if (r != radius) {
        radius = r;
        if (at) ConvertSandToLand(*at, cell, r, at->BlockTypesWithProperty(PROPERTY_LAND));
    }
    if (elapsed < duration) return 0;
    // The forest is cast once, after the last conversion has laid the land, and is skipped if the
    // item is not known to the world.
    if (at)
        if (const Item* forest = at->FindItem(HashStringBase<32>("god_forest"))) MForest::Cast(forest, cell, true);
    return 1;
}

int AI_TaskSpineAndWait::OnStart() {
    if (!animation) return 2;
    animation->SetAnimationName(names);
    animation->Play(true);
    return 1;
}

int AI_TaskSpineAndWait::OnUpdate(float) { return elapsed >= duration ? 1 : 0; }

int AI_TaskSpineAndWaitForDone::OnStart() {
    // A missing animation still counts as started; OnUpdate then reports done, so onComplete runs
    // rather than onFail.
    if (animation) {
        animation->SetAnimationName(names);
        // Played without looping, since a looping animation would give OnUpdate no finish to wait
        // for.
        animation->Play(false);
    }
    return 1;
}

int AI_TaskSpineAndWaitForDone::OnUpdate(float) { return !animation || animation->IsFinished() ? 1 : 0; }

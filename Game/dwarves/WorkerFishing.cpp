// The fishing job: the dwarf stands by a pond, casts, waits a time its skill
// shortens, lets the line sink to the water, hooks a fish, reels it in and
// takes its catch into the load, casting again while it has room and the
// pond holds fish.
#include <cmath>
#include <vector>

#include "creatures/PathContainer.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "fauna/Fish.h"
#include "framework/core/Random.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/SpineAniWrapper.h"
#include "monsters/MonstersManager.h"
#include "quests/QuestsManager.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/water/Water.h"
#include "world/water/WaterPond.h"

namespace {

// These index the dwarf's animation list. The fishing timer and the line's length change only
// while one of these two is the current animation.
constexpr int ANI_FISHING = 26;
constexpr int ANI_FISH_CATCH = 27;
// Sub-rows the line may hang below the pole's end.
constexpr int MAX_LINE_ROWS = 15;
// Pixels of line still out at which the fish counts as landed. Reeling takes in one block size a
// second, so 80 pixels at a 60-pixel block need (80 - 20) / 60 = 1 second.
constexpr float LANDING_DISTANCE = 20.0f;
// Seconds the dwarf goes on waiting after workTimer has reached zero.
constexpr float GIVE_UP_AFTER = 10.0f;

void PlayAt(const char* name, const vec2<float>& at) {
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName(name, at);
}

}  // namespace

// Called with the frame's time, this moves the job on by state. Stopped checks the place and
// casts, FishingWait covers both the wait for a bite and the reeling, and a landed fish leads back
// to Stopped for another cast or ends the job. Between calls the progress lives in workTimer,
// lineLength, fish and pond.
void Worker::DoFishingTask(float dt) {
    if (!world) return;
    World& w = *world;
    AIManager* board = AIManager::PeekInstance();
    MonstersManager* monsters = MonstersManager::PeekInstance();
    Water* water = Water::PeekInstance();
    // Lets go of fish and pond and clears the job. With removeOrder the order also leaves the
    // board, and that has to come before currentOrder is reset because the board needs the
    // pointer. The state is left to the caller.
    const auto endJob = [&](bool removeOrder) {
        if (removeOrder && board && currentOrder) board->RemoveTask(currentOrder.Get());
        if (removeOrder) currentOrder.Reset();
        fish.Reset();
        pond.Reset();
        SetJob(AIAction::None);
    };

    // There is no return here, so the blocks below still run on whatever state the cancelling
    // left.
    if (waterDepth > 2 || !currentOrder) CancelCurrentTask();

    // Arrived by the water: turn to it and cast.
    if (state == AIAction::Stopped && currentOrder) {
        const vec2<int> goal = path ? path->goal : cell;
        // The dwarf may have been moved or the water may have drained on the way. Only the job is
        // dropped here; this branch does not take the order off the board.
        if (!IsAtGoal() || !water || water->StateAt(goal) < 2) {
            SetJob(AIAction::None);
            return;
        }
        facing = goal.x > cell.x ? 1 : -1;
        // A pond kept from another order would be fished in place of this one.
        if (!pond || !pond->Contains(goal.x, goal.y)) {
            pond = new BlockWaterPond(water);
            pond->Fill(goal, 5);
        }
        // The cell in front must lie within the pond's columns. With the dwarf and the goal both
        // at column 4 and a pond over columns 4 to 9, facing starts as -1, the front is 3, and the
        // dwarf is turned to 1.
        const int front = rawCell.x + facing;
        if (front < pond->minX || front > pond->maxX) facing = static_cast<int8_t>(-facing);
        // A pond without fish cannot fulfil the order, so it leaves the board as well instead of
        // staying there to be taken up again.
        if (!monsters || !monsters->FindFishInPond(pond.Get())) {
            endJob(true);
            return;
        }
        workTimer = static_cast<float>(RandomRange(10, 15));
        // Each cast starts with no line out, whatever the last one left.
        lineTip = vec2<float>();
        lineLength = 0.0f;
        SetState(AIAction::FishingWait);
        SetAnimationIndex(ANI_FISHING);
        StartAnimation(true);
        PlayAt("gnome_fishing", position);
        // The bonus works on a rate, so the seconds are inverted before and after it. If it raises
        // the rate by half, 12 seconds become 1 / (1.5 / 12) = 8.
        workTimer = 1.0f / ApplySkillBonus(1.0f / workTimer, PROPERTY_FISHER);
    }

    // A cast made just above runs on into this block in the same call. An empty fish means the
    // dwarf still waits for a bite; a filled one means it is reeling in.
    if (state == AIAction::FishingWait) {
        auto* hooked = dynamic_cast<Fish*>(fish.Get());
        const int size = w.blockSize;
        // One water sub-row in pixels.
        const int subRow = size / 5;
        if (animationIndex == ANI_FISHING || animationIndex == ANI_FISH_CATCH) {
            workTimer -= dt;
            bool looping = false;
            IAnimation* current = AnimationAt(animationIndex);
            // Without a skeletal animation lineTip keeps its last value and looping stays false,
            // so the line is not let out.
            auto* spine = current && current->IsSkeletal() ? dynamic_cast<SpineAniWrapper*>(current) : nullptr;
            if (spine && spine->entity) {
                vec2<float> point;
                GetAnimationPoint(point, poleEndBone, animationIndex);
                lineTip = position + point;
                looping = spine->entity->IsLooping();
                if (animationIndex == ANI_FISHING && !looping &&
                    spine->entity->GetCurrentAnimationName() == "take_fish_pole")
                    if (const ResourceType* tackle = FindResourceByProperty(PROPERTY_FISH_TACKLE)) {
                        std::vector<SpineAnimationEntity*> skeletons;
                        CollectSkeletons(skeletons);
                        ShowItemVisual(this, tackle->index, 3, skeletons);
                    }
            }
            // The water surface below the pole's end.
            int rows = 0;
            // Lowering m goes down the column, and rows counts the sub-rows passed before water.
            // From sub-row 40 with water at 36 that is 4 rows; at a block size of 50 a sub-row is
            // 10 pixels, so the line is let out to about 40.
            if (subRow > 0 && water) {
                const vec2<int> tip = water->PixelToSubRow(lineTip);
                const int column = tip.x;
                int m = tip.y;
                while (rows < MAX_LINE_ROWS && !water->TestSubLevel(column, m, false)) {
                    --m;
                    ++rows;
                }
            } else {
                rows = MAX_LINE_ROWS;
            }
            const float maxLength = static_cast<float>(MAX_LINE_ROWS * subRow);
            if (!hooked && animationIndex == ANI_FISHING && looping) {
                // The line grows by one block size a second until it reaches the surface and is
                // not drawn back here if the water rises. Waiting for the looping animation keeps
                // it in while the pole is being taken out.
                if (static_cast<float>(rows * subRow) > lineLength) lineLength += static_cast<float>(size) * dt;
                if (lineLength < 0.0f) lineLength = 0.0f;
                if (lineLength > maxLength) lineLength = maxLength;
            } else if (animationIndex == ANI_FISH_CATCH && hooked && lineLength > 0.0f) {
                lineLength -= static_cast<float>(size) * dt;
            }
        }
        // A bite does not set the timer again, so it stays at or below zero and the reeling passes
        // this test on every later frame.
        if (workTimer > 0.0f) return;
        const vec2<float> hook(lineTip.x, lineTip.y + lineLength);
        if (hooked) {
            if (Sounds* sounds = Sounds::PeekInstance()) sounds->StopByName("gnome_fishing");
            // The catch is heard once, not every frame of the reeling.
            if (!workSound) {
                if (Sounds* sounds = Sounds::PeekInstance())
                    workSound = sounds->PlayByName("gnome_catch_fish", position);
            }
            // The hook point is handed over anew each frame because it moves up as the line
            // shortens.
            hooked->Hook(hook);
            if (lineLength > LANDING_DISTANCE) return;
            // The handle doubles as the mark that the catch was already heard; clearing it lets
            // the next fish be heard too.
            workSound.Reset();
            GainSkill(PROPERTY_FISHER, 1.0f);
            QuestsManager* quests = QuestsManager::PeekInstance();
            for (const ResourceDrop& drop : hooked->drops) {
                // An entry naming no resource of this world gives nothing.
                if (drop.type < 0 || drop.type >= static_cast<int>(w.resources.size())) continue;
                // Every valid drop is taken, even past the carrying capacity. Room is tested only
                // before the next cast.
                carried.push_back(drop.type);
                if (quests)
                    quests->OnGameEvent(QUEST_EVENT_COLLECT,
                                        {TaggedValue(drop.type), TaggedValue::FromIntPair({cell.x, cell.y})});
            }
            if (IsOnScreen()) {
                // Whatever the fish was still playing is dropped, so the move into the hand starts
                // at once.
                hooked->animations.clear();
                const vec2<float> hand(
                    std::floor(position.x - static_cast<float>(facing) * static_cast<float>(width) * 0.35f + 0.5f),
                    std::floor(position.y + 0.5f));
                hooked->AddAnimation(new AniMove(0.3f, hand), 0.0f, false);
                // Out of the water now: no longer a fish of the pond to be caught again.
                if (w.blockSize > 0) {
                    const vec2<int> held(static_cast<int>(hand.x) / w.blockSize,
                                         static_cast<int>(hand.y) / w.blockSize);
                    hooked->cell = hooked->rawCell = held;
                }
            } else {
                // The qualified call runs the AI version of Die, even if a derived class overrides
                // it.
                hooked->AI::Die();
            }
            // This may drop the last reference, so hooked must not be used below.
            fish.Reset();
            // Asked only after the landed fish has been moved or has died. A dwarf that carries an
            // animal does not cast again.
            if (static_cast<int>(carried.size()) < GetCarryCapacity() && carriedAnimal == 0 && pond && monsters &&
                monsters->FindFishInPond(pond.Get())) {
                // The order and the pond are not released here, so the Stopped branch can cast
                // again into the same pond.
                SetJob(AIAction::Fishing);
                SetState(AIAction::Stopped);
            } else {
                endJob(true);
                SetState(AIAction::None);
            }
            return;
        }
        // Waiting for a bite.
        Fish* candidate = nullptr;
        if (monsters) {
            // In view, a fish has to be at the goal cell before it is hooked; out of view, one
            // found anywhere in the pond will do.
            if (IsInView(0.55f, true)) {
                const vec2<int> goal = path ? path->goal : cell;
                // This mark lets HookNearestFish be called once per wait rather than on every
                // frame. A bite or giving up clears it.
                if (timedActionKind != TimedActionKind::kFishing) {
                    monsters->HookNearestFish(pond.Get(), goal);
                    timedActionKind = TimedActionKind::kFishing;
                }
                candidate = dynamic_cast<Fish*>(monsters->FindOtherOfKindAt(goal, KIND_FISH, nullptr, {}));
            } else {
                candidate = dynamic_cast<Fish*>(monsters->FindFishInPond(pond.Get()));
            }
        }
        if (candidate) {
            candidate->Hook(hook);
            // From the next call on this makes hooked non-null, which switches the block from
            // waiting to reeling.
            fish = candidate;
            candidate->animations.clear();
            timedActionKind = 0;
            if (animationIndex != ANI_FISH_CATCH) {
                SetAnimationIndex(ANI_FISH_CATCH);
                StartAnimation(false);
            }
        } else if (workTimer < -GIVE_UP_AFTER) {
            endJob(true);
            SetState(AIAction::None);
            timedActionKind = 0;
        }
        return;
    }

    // Work broken off with a fish still on the line ends up here, and both references are let go.
    if (state == AIAction::None && fish) {
        fish.Reset();
        pond.Reset();
    }
}

// The build job: at the site the dwarf clears the cell of others, works for
// the block's build time and hands the finished work to the task board. A
// replace order digs the old block out first.
#include <algorithm>

#include "creatures/Creature.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "session/BBox.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

constexpr float MIN_BUILD_SECONDS = 0.7f;
// The part of a cell that must be free of bodies before a block goes in.
constexpr float CLEARANCE = 0.7f;

bool Has(const BlockType* type, int property) { return type && type->properties.bits.Has(property); }

bool IsLitSwitch(const BlockType* type) { return Has(type, PROPERTY_LIGHT) && Has(type, PROPERTY_SWITCH); }

// Blocks that bodies may share, or that go behind them, need no empty cell.
bool NeedsClearing(const World& world, const CharTask& order, const BlockType* type) {
    if (!type || type->through || Has(type, PROPERTY_CRASH_BACK)) return false;
    return !(order.layer == 0 && world.IsInGrid(order.cell.x, order.cell.y) &&
             world.GetBackBlockIndexAt(world.CellIndex(order.cell.x, order.cell.y)) >= 0);
}

bool CreatureAt(const vec2<int>& cell) {
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    const Creature* there = monsters ? monsters->FindCreatureAt(cell) : nullptr;
    return there && !there->IsDeadOrDying();
}

void PlayBuildSound(const BlockType* type, const vec2<float>& at, Ref<SoundInstance>* keep) {
    Sounds* sounds = Sounds::PeekInstance();
    if (!sounds || !type || !type->sounds[SOUND_BUILD]) return;
    SoundInstance* instance = sounds->Play(type->sounds[SOUND_BUILD], at);
    if (keep) *keep = instance;
}

}  // namespace

bool Worker::OverlapsBuildCell(float side, const vec2<int>& at) const {
    if (rawCell == at) return true;
    const float size = static_cast<float>(CellSize());
    const BBox square(vec2<float>((static_cast<float>(at.x) + 0.5f) * size, (static_cast<float>(at.y) + 0.5f) * size),
                      vec2<float>(side, side));
    vec2<float> depth;
    return box.Intersect(square, depth);
}

void Worker::DoBuildTask(float dt) {
    if (!currentOrder) {
        CancelCurrentTask();
        return;
    }
    Ref<CharTask> order = currentOrder;
    AIManager* board = AIManager::Instance();
    const BlockType* type = world ? world->BlockTypeOfResource(order->param1) : nullptr;
    const vec2<int> goal = path ? path->goal : order->cell;
    const bool clearing = world && NeedsClearing(*world, *order, type);

    if (state == AIAction::Stopped) {
        if (order->kind == CharTaskKind::Replace) {
            SetJob(AIAction::Dig);
            return;
        }
        SetState(AIAction::WorkAtOrder);
    }
    if (state == AIAction::WorkAtOrder) {
        if (clearing && board->PushWorkersFromCell(goal, this)) return;
        const bool material = std::find(carried.begin(), carried.end(), order->param1) != carried.end();
        if (IsAtGoal() && material && type) {
            workTimer = std::max(static_cast<float>(type->build), MIN_BUILD_SECONDS);
            const int d = goal.x - cell.x;
            if (d < 0)
                StartMoveLeft(AIAction::Build);
            else if (d > 0)
                StartMoveRight(AIAction::Build);
            else
                SwitchState(AIAction::Build);
            // A lit switch is heard once, when it is done.
            if (!IsLitSwitch(type)) PlayBuildSound(type, position, &workSound);
        }
        if (state == AIAction::Stopped || state == AIAction::WorkAtOrder) SetState(AIAction::None);
        return;
    }
    const bool steeredJump =
        directControl && (state == AIAction::Jump || state == AIAction::JumpAcross || state == AIAction::JumpUpAcross);
    if (state == AIAction::None) {
        SetJob(AIAction::None);
        return;
    }
    if (state != AIAction::Build && !steeredJump) return;

    workTimer -= dt;
    if (workTimer > 0.0f) return;
    StopWorkSound();
    bool giveUp = false;
    if (clearing) {
        const bool pushed = board->PushWorkersFromCell(goal, directControl ? nullptr : this);
        if (pushed || CreatureAt(goal)) {
            if (!directControl) return;
            giveUp = true;
        } else if (OverlapsBuildCell(CLEARANCE * static_cast<float>(CellSize()), goal)) {
            ReplanPath(nullptr);
            return;
        }
    }
    if (!giveUp) {
        // Played here rather than before the waits above, which may repeat
        // for many frames.
        if (IsLitSwitch(type)) PlayBuildSound(type, position, nullptr);
        if (order->kind == CharTaskKind::Replace && Has(type, PROPERTY_CAN_REPLACE))
            board->CompleteReplaceBuild(this, goal);
        else
            board->CompleteBuildOrder(this, goal);
    }
    SetJob(AIAction::None);
    SetState(AIAction::None);
    currentOrder.Reset();
}

// The dig job: on arrival the dwarf checks the block is still there and
// works out how long it takes, then swings until the cell's work is used
// up, removes the block (or breaks the object, or draws water), learns from
// it and chooses what comes next.
#include <string>
#include <vector>

#include "creatures/AIStateStack.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "fauna/LittleDragonSpawner.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/media/IAnimation.h"
#include "net/NetworkHelper.h"
#include "monsters/Mite.h"
#include "monsters/Scorpion.h"
#include "objects/DynamicEntity.h"
#include "objects/ElevatorEntity.h"
#include "objects/ItemEntity.h"
#include "quests/QuestsManager.h"
#include "session/BAEContainer.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

namespace {

constexpr float DIG_TIME_TO_WORK = 0.76f;
constexpr float OBJECT_WORK = 5.0f;
constexpr float WORK_PER_HIT = 1.0f;
constexpr float PAUSE_AFTER_DIG = 1.5f;
constexpr int MATCH_STAT_DUG = 4;

void PostDigMessage(Worker& w, const char* text) {
    std::string line = text;
    const std::string name = w.AI::GetName();
    const size_t at = line.find("%1");
    if (at != std::string::npos) line.replace(at, 2, name);
    Messager::Instance()->AddMessage(-1, line, 8);
}

// A type matches by its own index or by that of its direct parent; the search goes no further up.
bool IsType(const BlockType* type, int index) {
    return type && (type->index == index || (type->GetParent() && type->GetParent()->index == index));
}

// Whether the cell still holds the order's block type, or water for a water
// order.
bool CellHoldsType(const World& w, const CharTask& order) {
    const vec2<int> at = order.cell;
    // An order with a negative param2 has no block type to look for, so it stands or falls by its
    // object in ObjectStandsAt.
    if (!w.IsInGrid(at.x, at.y) || order.param2 < 0) return false;
    if (order.IsWater()) return Water::Instance()->StateAt(at) > 0;
    if (IsType(w.GetBlockTypeAt(at.x, at.y), order.param2)) return true;
    return IsType(w.GetBackBlockTypeAt(at.x, at.y), order.param2);
}

bool ObjectStandsAt(const World& w, const ItemEntity* object, const vec2<int>& cell) {
    for (const Ref<ItemEntity>& one : w.objects)
        if (one.Get() == object && !one->removed && one->OccupiesCell(cell)) return true;
    return false;
}

}  // namespace

// The job runs in two states. Stopped is the arrival, where the order is checked, workTimer is set
// and the swinging begins. Dig is handled on each call until the work is used up, and then the
// result is settled. In other states the job ends.
void Worker::DoDigTask(float dt) {
    if (!world) return;
    World& w = *world;
    AIManager* board = AIManager::Instance();
    if (state == AIAction::Stopped) {
        if (canBreathe) falls = 0;
        if (!currentOrder || !currentOrder->active) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
            PostDigMessage(*this, "%1: Arrived to dig, but task is empty! why ???");
            return;
        }
        // Under direct control it is enough to stand near: a squared distance below 6 takes an
        // offset of (1,2), which is 5, but not (2,2), which is 8.
        const bool reached = directControl ? (path && CellDistanceSq(path->goal) < 6) : (path && path->IsAtGoal(cell));
        if (!reached) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
            return;
        }
        // A reference of its own keeps the order readable after RemoveTask has taken it off the
        // board.
        Ref<CharTask> order = currentOrder;
        if (order->object && !ObjectStandsAt(w, order->object, order->cell) && !CellHoldsType(w, *order)) {
            PostDigMessage(*this, "%1: Arrived to dig, but task resource not equal factual.");
            board->RemoveTask(order.Get());
            SetJob(AIAction::None);
            SetState(AIAction::None);
            return;
        }
        const BlockType* type = w.GetBlockType(order->param2);
        if (!type && !order->object) return;
        const vec2<int> goal = path ? path->goal : order->cell;
        float k = 1.0f;
        // A tree is timed by its height: a column from row 4 to row 8 gives k = 5.
        if (type && type->HasPropertyOrParent(PROPERTY_TREE)) {
            int top = 0;
            int bottom = 0;
            k = w.GetColumnExtent(goal.x, goal.y, top, bottom) ? static_cast<float>(bottom - top + 1) : 1.0f;
        }
        // The tool is chosen first because its speed divides the factor: speed 2 turns k = 5 into
        // 2.5. A speed of zero or less is ignored rather than divided by.
        ChooseToolForOrder(order.Get());
        if (currentTool >= 0 && currentTool < static_cast<int>(w.resources.size())) {
            const float speed = w.resources[static_cast<size_t>(currentTool)].properties.GetFloat(PROPERTY_SPEED, 1.0f, 1.0f);
            if (speed > 0.0f) k /= speed;
        }
        if (type) {
            std::vector<Worker*> coDiggers;
            const BlockType* root = type->GetParent() ? type->GetParent() : type;
            int top = 0;
            int bottom = 0;
            if ((type->containerKind == CONTAINER_COLUMN || root->containerKind == CONTAINER_COLUMN) &&
                w.GetColumnExtent(order->cell.x, order->cell.y, top, bottom)) {
                for (const Ref<CharTask>& other : board->orders) {
                    Worker* digger = other->worker;
                    if (!digger || digger == this || digger->state != AIAction::Dig || other->kind != CharTaskKind::Dig) continue;
                    if (other->cell.x == order->cell.x && other->cell.y >= top && other->cell.y <= bottom) coDiggers.push_back(digger);
                }
            }
            float time = type->GetExtract() * k;
            // Dwarves already swinging at the same column share the work. With a time of 12 and
            // two of them, each part is 12 / 3 = 4; a digger with more left is cut down to 4, one
            // with less keeps its own.
            if (!coDiggers.empty()) {
                time /= static_cast<float>(coDiggers.size() + 1);
                workTimer = time;
                for (Worker* digger : coDiggers)
                    if (digger->workTimer > time) digger->workTimer = time;
            }
            const int skill = type->HasPropertyOrParent(PROPERTY_TREE) ? PROPERTY_LOGGER : PROPERTY_MINER;
            // Skill shortens this dwarf's own time, after the sharing: a time of 6 with u = 0.5
            // gives 6 / 1.5 = 4.
            const float u = skills.GetPropertyValue(skill) * GetEffectiveSkill(skill) * 0.01f;
            workTimer = u == 0.0f ? time : time / (1.0f + u);
        } else {
            // For an object neither the tool nor the skill counts: the time is the item's own
            // property, or OBJECT_WORK where there is no item.
            const Item* item = order->object->item.Get();
            workTimer = item ? item->GetFloat(PROPERTY_HEALT, OBJECT_WORK, OBJECT_WORK) : OBJECT_WORK;
        }
        const int dx = goal.x - cell.x;
        if (dx < 0)
            StartMoveLeft(AIAction::Dig);
        else if (dx > 0)
            StartMoveRight(AIAction::Dig);
        else
            SwitchState(AIAction::Dig);
        // A time of 10 becomes 7.6. The same figure is handed to the cell as its amount of work,
        // and each hit reports WORK_PER_HIT against it.
        workTimer *= DIG_TIME_TO_WORK;
        w.AddCellOrder(workTimer, order->cell);
        Mite::TrySpawnFromTree(order->cell);
        return;
    }
    if (state != AIAction::Dig) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    Ref<CharTask> order = currentOrder;
    if (!order || !w.TestCellFlag(order->cell.x, order->cell.y, 0x4)) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    const vec2<int> at = order->cell;
    const bool water = order->IsWater();
    // The block may have gone between two swings, so it is looked for on each pass, in the layer
    // the order names: the front one for 1, otherwise the back one.
    if (!water && !order->object) {
        bool present = false;
        if (order->layer == 1)
            present = w.GetBlockIndexAt(at.x, at.y) != -1;
        else
            present = w.IsInGrid(at.x, at.y) && w.GetBackBlockIndexAt(w.CellIndex(at.x, at.y)) != -1;
        if (!present) {
            CancelCurrentTask();
            return;
        }
    }
    bool hit = false;
    IAnimation* animation = AnimationAt(animationIndex);
    if (animation && animation->GetEvent() == "attack") {
        hit = true;
        if (w.ProgressCellOrder(WORK_PER_HIT, at)) workTimer = 0.0f;
        // Clearing the event keeps one swing from being counted as several hits on the following
        // calls.
        animation->ClearEvent();
        if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->OnAttack(this, at);
        if (order->object) order->object->OnSignal("dig");
        // The calls above may have ended the job. The local reference still holds the order, so it
        // is currentOrder that has to be asked.
        if (!currentOrder) return;
        if (!water) {
            const int strength = order->layer == 1 ? 2 : 1;
            w.blockEffects.Add(at, Ref<BlocksAniEffect>(new BAEQuake(strength)));
            const Game* game = Game::PeekInstance();
            if (game && game->IsNetworkGame()) w.quakes.push_back(QuakeRecord{at.x, at.y, strength});
            const BlockType* type = w.GetBlockType(order->param2);
            if (currentTool >= 0 && currentTool < static_cast<int>(w.resources.size()) && type && type->sounds[SOUND_HIT])
                if (Sounds* sounds = Sounds::PeekInstance()) sounds->Play(type->sounds[SOUND_HIT], position);
        }
    }
    // Normally the block gives way at a hit once the timer has run out, so it breaks as the tool
    // lands. A timer below -2 ends the dig without a hit, so a dwarf whose animation brings no
    // attack event is not kept digging.
    if (!((workTimer <= 0.0f && hit) || workTimer < -2.0f)) return;

    // The end of the dig.
    w.FinishCellOrder(at, 1);
    AddMatchStat(MATCH_STAT_DUG, 1.0f);
    w.blockEffects.RemoveCell(w.CellIndex(at.x, at.y));
    const BlockType* type = w.GetBlockType(order->param2);
    if (type) {
        if (std::string(type->name.c_str()) == "dirt4") LittleDragonSpawner::Release();
        if (type->HasPropertyOrParent(PROPERTY_TREE))
            GainSkill(PROPERTY_LOGGER, 1.0f);
        else if (type->HasPropertyOrParent(PROPERTY_DIRT) || type->HasPropertyOrParent(PROPERTY_STONE) ||
                 type->HasPropertyOrParent(PROPERTY_SAND))
            GainSkill(PROPERTY_MINER, 1.0f);
    }
    const vec2<int> goal = path ? path->goal : at;
    bool stepOut = false;
    if (water) {
        stepOut = true;
        const int sub = Water::Instance()->StateAt(goal);
        if (type) {
            // At state 1, or under direct control, the order is finished. Otherwise it stays on
            // the board without a worker, so it can be taken again.
            if (sub == 1 || directControl)
                board->RemoveTask(order.Get());
            else
                order->worker = nullptr;
            std::vector<DynamicEntity*> spawned;
            const int size = w.blockSize;
            w.SpawnResource(spawned, type->primaryResourceIndex, 1, static_cast<float>(at.x * size + size / 2),
                            static_cast<float>(at.y * size + size / 2), 0);
            // A network client does not drain the water itself but sends an event with the cell; a
            // host or a lone player changes the water at once.
            Game* game = Game::PeekInstance();
            if (game && game->IsNetworkClient()) {
                NetworkHelper::Instance()->QueueGameEvent(0, static_cast<float>(at.x), static_cast<float>(at.y));
            } else {
                Water::Instance()->DrainBodyAt(at);
                Water::Instance()->ActivateCell(at);
            }
            if (QuestsManager* quests = QuestsManager::PeekInstance())
                quests->OnGameEvent(QUEST_EVENT_DIG,
                                    {TaggedValue(order->param2), TaggedValue::FromIntPair({at.x, at.y})});
            if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("water_dig", position);
        }
    } else if (order->param2 > -1 && order->kind == CharTaskKind::Replace) {
        // A replace order goes over to building and returns before the shared ending below, so
        // currentOrder is not reset there.
        board->CompleteReplaceDig(this, goal);
        SetJob(AIAction::Build);
        SetState(AIAction::Build);
        workTimer = 0.0f;
        // The new block goes up in the same frame, without the rest pause.
        DoBuildTask(dt);
        return;
    } else if (order->param2 > -1) {
        stepOut = true;
        Scorpion::TrySpawnFromSand(at);
        board->RemoveTask(order.Get());
        dropThroughSecond = 0;
        // The old length of the list tells which objects the block left behind: with 10 before and
        // 12 after, entries 10 and 11 go to dugObjects.
        const size_t before = w.dynamicObjects.size();
        w.DestroyBlock(at.x, at.y, order->param2, static_cast<int>(id), 0, false, true);
        for (size_t i = before; i < w.dynamicObjects.size(); ++i) dugObjects.push_back(w.dynamicObjects[i]);
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_PLAIN, "Dug " + std::string(type ? type->name.c_str() : "a block") + " at " +
                                     std::to_string(at.x) + "," + std::to_string(at.y) + "."));
        // A lift whose shaft stopped at this block reaches further down.
        if (ElevatorEntity* lift = ElevatorEntity::FindAboveShaftEnd(at)) lift->RebuildShaft(w);
        board->flagA = 1;
        board->pair = at;
        board->valueC = dwarfNumber;
    } else if (order->object) {
        // An order without a block type breaks its object: -1 is passed for the type and the
        // object's id says which one. The order's pointer is then cleared, since it should not
        // outlast the broken object.
        w.DestroyBlock(at.x, at.y, -1, static_cast<int>(id), static_cast<int>(order->object->id), false, true);
        order->object = nullptr;
        board->RemoveTask(order.Get());
    }
    if (stepOut) {
        // The cell one row down is noted as the one to drop through. This follows a dug block or
        // drawn water, not a broken object.
        dropThrough = 1;
        dropThroughCell = vec2<int>(cell.x, cell.y + 1);
    }
    if (!pendingOrder) {
        // With a free dig order near by the dwarf goes idle at once, ready for the next block;
        // otherwise it first rests for PAUSE_AFTER_DIG.
        if (board->HasFreeDigOrderNear(at)) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        } else {
            timedActionKind = TimedActionKind::kAfterDig;
            StartTimedAction(PAUSE_AFTER_DIG, AIAction::None, AIAction::None, false);
            velocity.x = 0.0f;
        }
        currentOrder.Reset();
    } else {
        // The path and then the state kept on the stack are put back before the pending order
        // becomes the current one, so the dwarf goes on from there.
        if (stateStack) {
            stateStack->RestorePath();
            stateStack->Restore();
        }
        currentOrder = pendingOrder;
        pendingOrder.Reset();
    }
}

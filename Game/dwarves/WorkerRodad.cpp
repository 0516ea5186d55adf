// Crafting at a station: the dwarf stands at the station's block, works for
// the request's time shortened by the station and its skill, and leaves the
// product on its cell. Also the skill with its equipment and affect-block
// bonuses, which the board's assignment pass and the work rates read.
#include <vector>

#include "creatures/PathContainer.h"
#include "data/BlockInstance.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "net/OnlineAchievements.h"
#include "net/NetworkHelper.h"
#include "objects/DynamicEntity.h"
#include "quests/QuestsManager.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/nature/BlocksManager.h"

namespace {

constexpr int ACHIEVEMENT_GOURMET = 36;
// Crafts done, as the match statistics count them.
constexpr int MATCH_STAT_CRAFTS = 3;
// The quests' event of a station put to use.

const BlockType* StationAt(const World& world, const vec2<int>& cell) {
    // Null when there is no blocks manager, no block at the cell or no type for it. Has() accepts
    // null, so callers can pass the result straight on.
    const BlocksManager* blocks = BlocksManager::PeekInstance();
    const BlockInstance* instance = blocks ? blocks->GetAt(cell) : nullptr;
    return instance ? world.GetBlockType(instance->typeIndex) : nullptr;
}

bool Has(const BlockType* type, int property) { return type && type->properties.bits.Has(property); }

// The skill a station's work draws on; a lab works with magic.
int WorkSkillOf(const BlockType* station) {
    // The first match wins, so a block that is both smithy and kitchen counts as a smithy.
    // PROPERTY_WORKSHOP is not in the list, so a plain workshop gives 0 and no skill bonus.
    for (int kind : {PROPERTY_SMITHY, PROPERTY_KITCHEN, PROPERTY_WORKBENCH, PROPERTY_MILLSTONE, PROPERTY_LAB})
        if (Has(station, kind)) return StationSkill(kind);
    return 0;
}

// The skill a finished craft trains; magic is not learnt at a lab.
int GrantedSkillOf(int stationProperty) {
    return stationProperty == PROPERTY_LAB ? 0 : StationSkill(stationProperty);
}

// Orders keep the request's id and not its place, because finished requests are removed from the
// list by index. Returns -1 when the request is gone.
int FindRequest(const AIManager& board, int32_t id) {
    for (size_t i = 0; i < board.rodadRequests.size(); ++i)
        if (board.rodadRequests[i].id == id) return static_cast<int>(i);
    return -1;
}

// The -1 returned without an Effecter is the same value workEffect uses for "no effect".
int SpawnWorkSparks(const vec2<float>& at) {
    Effecter* effects = Effecter::PeekInstance();
    return effects ? effects->Spawn("work_eff", at, 0, 1, 1.5f, 93, 0.0f, 1, 1, 0.0f, 0.0f) : -1;
}

// Every allowed food recipe of the world has been crafted.
bool EveryFoodCrafted(const World& world) {
    for (const ResourceType& resource : world.resources) {
        // Foods without a recipe, or with one that is not allowed, do not hold the result back. A
        // world with no food at all gives true.
        if (resource.application != APPLICATION_FOOD) continue;
        const Recipe* recipe = resource.producingRecipe;
        if (recipe && recipe->allowed && recipe->rodadCount == 0) return false;
    }
    return true;
}

}  // namespace

// Can be called again without harm, since the reference is emptied at the end. Without a Sounds
// instance the sound is stopped directly.
void Worker::StopWorkSound() {
    if (!workSound) return;
    if (Sounds* sounds = Sounds::PeekInstance())
        sounds->StopInstance(workSound.Get(), 1.0f);
    else
        workSound->Stop(1.0f);
    workSound.Reset();
}

// The id is forgotten even when there is no Effecter to stop it, so a later pass does not ask
// about an old effect.
void Worker::StopWorkEffect() {
    if (workEffect < 0) return;
    if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(workEffect, 30, 3.0f);
    workEffect = -1;
}

// Works in two stages chosen by state: Stopped sets up the timer, sound and effect and moves on to
// Rodad; Rodad counts down and delivers the product. In other states nothing happens.
void Worker::DoRodadWork(float dt) {
    if (!world) return;
    World& w = *world;
    AIManager* board = AIManager::Instance();
    if (state == AIAction::Stopped) {
        if (canBreathe) falls = 0;
        if (!currentOrder || !currentOrder->active) {
            CancelCurrentTask();
            return;
        }
        // The path still leads to another cell, so the dwarf has not arrived and the set-up waits.
        if (path && path->goal != cell) return;
        const int request = FindRequest(*board, currentOrder->requestId);
        // A request that is gone gives a time of 0. The next update then runs straight to the end,
        // where no product is made but the order is removed and the dwarf set free.
        workTimer = request >= 0 ? board->rodadRequests[static_cast<size_t>(request)].workTime : 0.0f;
        const BlockType* station = StationAt(w, rawCell);
        if (station) {
            float efficiency = station->properties.GetFloat(PROPERTY_EFFICIENCY, 1.0f, 1.0f);
            // A station without a sensible rate would stop the work or run it
            // backwards: it works at the plain rate.
            if (!(efficiency > 0.0f)) efficiency = 1.0f;
            // Station and skill shorten the time one after the other. A work time of 60 at
            // efficiency 1.5 gives 40; a skill bonus u of 0.25 then gives 40 / 1.25 = 32.
            workTimer /= efficiency;
            const int skill = WorkSkillOf(station);
            // The effective skill is taken as a percentage, scaled by the dwarf's own value for
            // that skill. For example, 1.0 * 25 * 0.01 = 0.25.
            const float u = skill ? skills.GetPropertyValue(skill) * GetEffectiveSkill(skill) * 0.01f : 0.0f;
            if (u != 0.0f) workTimer /= 1.0f + u;
        }
        SetState(AIAction::Rodad);
        // Keeps the full shortened time while workTimer runs down.
        workTotal = workTimer;
        // The flag stays on the cell for as long as the work lasts and is cleared at the end of
        // this method.
        w.SetCellFlags(cell.x, cell.y, CELL_OPEN);
        // Must come before a new sound is started, since workSound holds one reference and the old
        // sound would play on with nothing left to stop it.
        StopWorkSound();
        Sounds* sounds = Sounds::PeekInstance();
        const char* sound = nullptr;
        if (Has(station, PROPERTY_SMITHY)) {
            workEffect = SpawnWorkSparks(position);
            sound = "rodad_metall";
        } else if (Has(station, PROPERTY_KITCHEN)) {
            sound = "rodad_food";
        } else if (Has(station, PROPERTY_WORKBENCH) || Has(station, PROPERTY_WORKSHOP)) {
            sound = "rodad_wood";
        } else {
            StopWorkEffect();
        }
        if (sound && sounds) workSound = sounds->PlayByName(sound, position);
        return;
    }
    if (state != AIAction::Rodad) return;
    if (workEffect >= 0) {
        Effecter* effects = Effecter::PeekInstance();
        // The sparks have run out. They are started again only if the block under the dwarf is
        // still a smithy, so it is looked up anew.
        if (!effects || effects->IsFinished(workEffect)) {
            workEffect = -1;
            if (Has(StationAt(w, rawCell), PROPERTY_SMITHY)) workEffect = SpawnWorkSparks(position);
        }
    }
    workTimer -= dt;
    if (workTimer > 0.0f) return;
    // A second reference, so the task stays alive through RemoveTask and the reset of currentOrder
    // below.
    Ref<CharTask> order = currentOrder;
    const int request = order ? FindRequest(*board, order->requestId) : -1;
    if (request >= 0) {
        // A copy, because the request is removed from the board further down while its product is
        // still needed after that.
        const RodadRequest entry = board->rodadRequests[static_cast<size_t>(request)];
        // The product is an index into the resource table. If it is out of range nothing is
        // spawned, yet the skill gain, the statistic and the removal of the request still go
        // ahead.
        const bool valid = entry.product >= 0 && entry.product < static_cast<int>(w.resources.size());
        ResourceType* product = valid ? &w.resources[static_cast<size_t>(entry.product)] : nullptr;
        if (product) {
            if (entry.stationProperty != 0)
                if (QuestsManager* quests = QuestsManager::PeekInstance())
                    quests->OnGameEvent(QUEST_EVENT_USE_DEVICE, {TaggedValue(entry.stationProperty)});
            // Reported to the recipe before EveryFoodCrafted looks at the craft counts, so that
            // this craft can be the one that completes the set.
            if (product->producingRecipe) product->producingRecipe->OnCrafted(true);
        }
        if (const int skill = GrantedSkillOf(entry.stationProperty)) GainSkill(skill, 1.0f);
        AddMatchStat(MATCH_STAT_CRAFTS, 1.0f);
        if (product) {
            std::vector<DynamicEntity*> spawned;
            w.SpawnResourceAtCell(spawned, cell.x, cell.y, entry.product);
        }
        board->RemoveRodadRequestAt(request);
        if (product) {
            if (Game* game = Game::PeekInstance()) game->NotifyStorageChanged(entry.product);
            // Only a food can complete the set, so the walk over the resources is skipped for
            // other products.
            if (product->application == APPLICATION_FOOD && EveryFoodCrafted(w))
                OnlineAchievements::Unlock(ACHIEVEMENT_GOURMET, "ACH_GOURMET", false);
        }
    }
    // Runs even when the request vanished during the work; otherwise the order would stay on the
    // board.
    if (order) board->RemoveTask(order.Get());
    dropThrough = 1;
    // The cell right below the dwarf: from (4,7) it is (4,8), as rows count downwards.
    dropThroughCell = vec2<int>(cell.x, cell.y + 1);
    dropThroughSecond = 0;
    currentOrder.Reset();
    w.ClearCellFlags(cell.x, cell.y, CELL_OPEN);
    StopWorkSound();
    StopWorkEffect();
    SetJob(AIAction::None);
    SetState(AIAction::None);
}

/*
 * Casts the spell that puts a group of imps at a cell. CastImps first goes through its refusals, a
 * head count by CountOwnImps in network games and then a test of the cell, and both show a hint
 * and return before anything is made. Past them it creates the imps one by one, plays the effect
 * and sound and unlocks the achievement.
 */
#include "objects/ImpSummoning.h"

#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "fauna/Imp.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

constexpr int ACH_CAST_IMPS = 6;

void RefuseImps(const char* key, const vec2<float>& point) {
    if (Game* game = Game::PeekInstance()) game->ShowRefusalHint(key, point);
}

}  // namespace

int CountOwnImps(const std::vector<IEnemyBase*>& targets) {
    int count = 0;
    for (IEnemyBase* target : targets)
        if (target && target->GetKind() == Imp::KIND && !target->remote) ++count;
    return count;
}

bool CastImps(const vec2<int>& cell, const Item* type) {
    World* world = CurrentWorld;
    if (!type || !world) return false;
    const vec2<float> centre = world->CellCenter(cell);

    // The limit keeps a network match fair; alone the player may summon freely.
    const Game* game = Game::PeekInstance();
    if (game && game->IsNetworkGame()) {
        const int limit = static_cast<int>(type->GetFloat(PROPERTY_MAX_COUNT, 0.0f, 20.0f));
        EnemyManager* targets = EnemyManager::PeekInstance();
        // Imps already there are counted, not the ones this cast adds: with a limit of 20, a
        // player owning 19 passes and gets the whole group, while one owning 20 is refused.
        if (CountOwnImps(targets ? targets->byIdentifier : std::vector<IEnemyBase*>()) >= limit) {
            RefuseImps("MaxImps", centre);
            return false;
        }
    }
    if (world->IsBlocked(cell.x, cell.y, false, false, vec2<int>()) ||
        (world->IsInGrid(cell.x, cell.y) && world->TestCellFlag(cell.x, cell.y, CELL_UNREVEALED))) {
        RefuseImps("TooFar", centre);
        return false;
    }

    const int count = static_cast<int>(type->GetFloat(PROPERTY_COUNT, 0.0f, 10.0f));
    // A creature that could not be made is skipped and the loop goes on, so the group may come out
    // smaller than count.
    for (int i = 0; i < count; ++i)
        if (Creature* imp = MonstersManager::Instance()->CreateCreature(Imp::KIND_NAME, &cell, 1))
            AI::StartAppear(imp, 1.0f + RandomUnit());
    if (count > 0) {
        Effecter::Instance()->Spawn("spell_imps", centre, 0, 0, 1.5f, 93, 0.0f, 1, 0, 0.0f, 2.0f);
        if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("spell_imps", centre);
    }
    OnlineAchievements::Unlock(ACH_CAST_IMPS, "ACH_CAST_IMPS", false);
    return true;
}

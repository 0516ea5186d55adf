// The dwarf as an attack target: its defence, the rewards of its kills and
// the soul-keep signal.
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/Worker.h"
#include "net/OnlineAchievements.h"
#include "net/NetworkHelper.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// Contains the monster bit, 0x8000, so killing a rival dwarf also trains a fighting skill in
// SkillOfKill.
constexpr int KIND_RIVAL_DWARF = 0x8C22;
// Has neither the monster nor the animal bit, so destroying one trains no skill.
constexpr int KIND_BUILDING = 0x1810;
constexpr int KIND_MONSTER_BIT = 0x8000;
constexpr int KIND_ANIMAL_BIT = 0x4000;
constexpr int STAT_RIVAL_DWARVES = 0;
constexpr int STAT_DAMAGE = 2;
constexpr int STAT_BUILDINGS = 4;
constexpr int ACH_DWARF_KILLS_INDEX = 12;
constexpr int ACH_ARCHERS_KILLS_INDEX = 15;
constexpr int KILLS_FOR_ACHIEVEMENT = 100;
// The armour of these slots: helmet, clothes, boots.
constexpr int ARMOUR_SLOTS[] = {0, 2, 1};

// Worker and its base each have a field named remote; either one marks a copy.
bool IsRemote(const Worker& w) { return w.remote || w.BaseIdentifierItem::remote; }

// The skill a kill trains: by the weapon's kind and whether it was a shot;
// -1 none.
int SkillOfKill(int victimKind, int weaponKind, bool ranged) {
    if (victimKind & KIND_MONSTER_BIT) {
        // Tested before ranged, because the dwarf may hold another weapon by the time its arrow
        // kills.
        if (weaponKind == PROPERTY_ARROW) return PROPERTY_ARCHER;
        if (!ranged) return PROPERTY_SWORDSMAN;
        if (weaponKind == PROPERTY_MAGIC_FIREBALL || weaponKind == PROPERTY_MAGIC_SPARK) return PROPERTY_MAGE;
        return -1;
    }
    if ((victimKind & KIND_ANIMAL_BIT) && weaponKind == PROPERTY_ARROW) return PROPERTY_HUNTER;
    return -1;
}

// Goes from the cheap question to the dear one: entities first, then the block types, then every
// cell, front and back.
bool WorldHoldsSoulKeep(const World& world) {
    if (world.FindEntityWithProperty(PROPERTY_SOUL_KEEP)) return true;
    // When no block type has the property, the scan of the whole grid is spared.
    if (world.BlockTypesWithProperty(PROPERTY_SOUL_KEEP).empty()) return false;
    for (int y = 0; y < world.height; ++y)
        for (int x = 0; x < world.width; ++x)
            for (const BlockType* type : {world.GetBlockTypeAt(x, y), world.GetBackBlockTypeAt(x, y)})
                if (type && type->properties.bits.Has(PROPERTY_SOUL_KEEP)) return true;
    return false;
}

}  // namespace

// One count for all dwarves together, as the member is static.
int Worker::arrowKills = 0;

// The share of damage that gets through: no armour gives 1, a total of 1 gives 0.5 and a total of
// 3 gives 0.25. More armour helps less and less.
float Worker::GetDefenceFactor() {
    float armour = 0.0f;
    for (int slot : ARMOUR_SLOTS) {
        const ResourceType* item = world ? world->GetResource(equipment[slot]) : nullptr;
        if (item) armour += item->properties.GetFloat(PROPERTY_ARMOR, baseArmor, 0.0f);
    }
    return 1.0f / (1.0f + armour);
}

float Worker::ScaledDefence(float x) { return x * GetDefenceFactor(); }

void Worker::OnDamageDealt(IEnemyBase* victim, float amount, int damageKind) {
    (void)damageKind;
    // Copies of another player's dwarf add nothing to the statistics.
    if (IsRemote(*this) || !victim) return;
    if (const Game* game = Game::PeekInstance())
        if (game->IsBiomeLevel()) AddMatchStat(STAT_DAMAGE, amount);
}

// Books a kill for match statistics, skill and achievements.
void Worker::OnKill(IEnemyBase* victim, int damageKind) {
    if (IsRemote(*this) || !victim) return;
    const int kind = victim->GetKind();
    if (kind == KIND_RIVAL_DWARF) AddMatchStat(STAT_RIVAL_DWARVES, 1.0f);
    if (kind == KIND_BUILDING) AddMatchStat(STAT_BUILDINGS, 20.0f);
    const int skill = SkillOfKill(kind, damageKind, ranged != 0);
    // A kill trains far more than a shot: at skill 50 it adds 0.1. GainSkill itself does nothing
    // on a biome level.
    if (skill >= 0) GainSkill(skill, 1.0f);
    if (++killCount >= KILLS_FOR_ACHIEVEMENT) OnlineAchievements::Unlock(ACH_DWARF_KILLS_INDEX, "ACH_DWARF_KILLS", false);
    // The right side runs only for arrows, so other kills do not raise the count.
    if (damageKind == PROPERTY_ARROW && ++arrowKills >= KILLS_FOR_ACHIEVEMENT)
        OnlineAchievements::Unlock(ACH_ARCHERS_KILLS_INDEX, "ACH_ARCHERS_KILLS", false);
}

// Answers only in phase 1 and leaves it either way, to 2 when a soul keep exists and to 0 when
// not, so a repeated signal has no effect.
void Worker::OnSignal(const std::string& key) {
    if (key != "soul_keep" || soulPhase != 1) return;
    soulPhase = world && WorldHoldsSoulKeep(*world) ? 2 : 0;
}

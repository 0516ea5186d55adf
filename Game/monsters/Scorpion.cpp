/*
 * Ties a monster to the cell where it was last placed and rolls the chance of one coming out of
 * dug sand. In a frame the base update runs first and the choice of a target follows; a blow
 * likewise goes through the base before the scorpion turns on its attacker. Expire asks for a path
 * to the home cell, and the answer arrives in OnHomePath.
 */
#include "monsters/Scorpion.h"

#include "creatures/PathMakers.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/WalkHome.h"
#include "world/World.h"

namespace {

const HashStringBase<32> kScorpionName("scorpion");

}  // namespace

Scorpion::Scorpion(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    // The base placed it before this class existed.
    homeCell = cell;
}

Scorpion::~Scorpion() = default;

void Scorpion::SetCell(int x, int y) {
    AI::SetCell(x, y);
    homeCell = cell;
}

void Scorpion::Update(float dt) {
    Monster::Update(dt);
    ChooseTarget(dt);
}

bool Scorpion::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cand;
    (void)cur;
    return false;
}

void Scorpion::Expire() {
    // Already on its way home, so a second request is not started.
    if (job == AIAction::Leave) return;
    PathContainer* container = walkhome::Prepare(*this);
    walkhome::Request(*this, new PathMonster(this, container), homeCell, &Scorpion::OnHomePath);
}

void Scorpion::OnHomePath(bool found, PathMaker* maker) { walkhome::Arrived(*this, found, maker); }

void Scorpion::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    Retaliate(attacker);
}

void Scorpion::Save(engFile& stream) {
    // Home goes ahead of the base record, and Load reads in the same order.
    WriteInt32(stream, homeCell.x);
    WriteInt32(stream, homeCell.y);
    Creature::Save(stream);
}

bool Scorpion::Load(engFile& stream) {
    if (!ReadInt32(stream, &homeCell.x) || !ReadInt32(stream, &homeCell.y)) return false;
    return Creature::Load(stream);
}

void Scorpion::TrySpawnFromSand(const vec2<int>& at) {
    using namespace CreatureSpawners;
    if (scorpionCountdown > 0.0f) return;
    World* w = CurrentWorld;
    if (!w || at.y > w->horizonRow) return;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters || !monsters->IsCreatureEnabled(kScorpionName)) return;
    const BlockType* type = w->GetBlockTypeAt(at.x, at.y);
    if (!type || !type->HasPropertyOrParent(PROPERTY_SAND)) return;
    const int draw = RandomRange(0, 99) + 1;
    // The comparison is strict: a chance of 5 wins with draws 1 to 4 and loses with 5.
    if (!(scorpionChance > static_cast<float>(draw))) return;
    if (Creature* scorpion = monsters->CreateCreature(kScorpionName, &at, 1)) {
        scorpion->animations.clear();
        scorpion->idle = false;
        scorpion->AddAnimation(new AniFadeIn(APPEAR_TIME), -1.0f, false);
    }
    // A lost draw returns before this, so the pause follows a won draw and the next dig may try
    // again.
    scorpionCountdown = SPAWN_PAUSE;
}

bool Scorpion::IsHomeWalkable(int x, int y, bool home) {
    if (home && vec2<int>(x, y) == homeCell) return true;
    return IsWalkableCell(x, y, false, false);
}

bool Scorpion::CanHoldHere(int x, int y, bool flag) { return CanHoldAt(x, y, flag); }

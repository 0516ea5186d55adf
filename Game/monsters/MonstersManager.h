// The registry and factory of the level's creatures. For now it makes a
// creature of a type that the creature definitions know, and keeps it.
#pragma once

#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class Battle;
class BlockWaterPond;
class Creature;
class engFile;
struct NetMessage;

class MonstersManager : public ReferenceCount, public IInstance<MonstersManager> {
public:
    MonstersManager() = default;
    MonstersManager(const MonstersManager&) = delete;
    MonstersManager& operator=(const MonstersManager&) = delete;

    // A creature of the type at the cell, listed here; null for a type that
    // "data/creatures.xml" does not define.
    Creature* CreateCreature(const HashStringBase<32>& typeName, const vec2<int>* cell, int rebind);

    // Of the other live creatures attacking the same target from the same
    // side of it, those nearer to it (at equal distance: those striking).
    int CountCloserAttackers(Battle* attacker) const;

    // A creature that others may stand on has that cell.
    bool IsSupportCreatureAt(const vec2<int>& cell) const;

    // The first live creature standing on the cell; null when none.
    Creature* FindCreatureAt(const vec2<int>& cell) const;

    // Appends every live, active creature whose kind the mask matches.
    void CollectByKind(int mask, std::vector<Ref<Creature>>& out) const;

    // The first active creature on the cell that the mask matches.
    Creature* FindOfKindAt(const vec2<int>& cell, int kindMask) const;
    // The first live, active fish inside the pond; null without a pond.
    Creature* FindFishInPond(const BlockWaterPond* pond) const;
    // The active fish of the pond nearest to the cell (the first of equals)
    // is called to it.
    void HookNearestFish(const BlockWaterPond* pond, const vec2<int>& cell) const;
    // The live, active fish inside the pond, in the registry's order.
    std::vector<Creature*> FishInPond(const BlockWaterPond* pond) const;

    // A creature a peer announced (kind 42): a remote copy owned by the
    // sender, made by its kind name at the announced position. Null when
    // the message is refused, announces no creation, names an unknown kind
    // or an identifier a local object holds.
    Creature* ReceiveCreatureSpawn(const NetMessage& message);

    // The main menu's backdrop shows no creature.
    void RemoveAllMonsters();

    // The creature section of the game file, inside the task board's. Each
    // record carries the stream position after it, so that a creature whose
    // type can no longer be made is skipped. Load empties the list first and
    // keeps what it read up to a failed read.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    // The creatures' frame, the spawners and the waves; they come with the
    // monsters.
    void Update(float step) { (void)step; }
    // The creatures of a draw layer and their overlays; they come with the
    // monsters.
    void DrawLayer(int layer) { (void)layer; }
    void DrawOverlays() {}
    // The spawners and the monster waves run (the main menu's backdrop
    // turns both off).
    bool spawnerSwitch = true;
    bool waveSwitch = true;

    std::vector<Ref<Creature>> creatures;
};

// Web blocks: the spider whose web holds the cell learns of the attacker.
// Spiders come with the monsters; until then no web has a spider.
class IEnemyBase;
void NotifySpiderOfWebHit(const vec2<int>& cell, IEnemyBase* attacker);

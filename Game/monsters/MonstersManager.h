// The registry and factory of the level's creatures other than dwarves:
// monsters, the hostile fauna, animals and fish. It makes a creature by the
// "params/ai" of its description, keeps it in creation order, updates it
// each frame (creatures far from the view and the dwarves sleep), draws it
// in the colony's draw passes, answers where creatures are, removes the dead
// and writes them into the creature section of the game file. It also reads
// which kinds the level enables, the planet's creature bindings and the
// difficulty rows, and runs the spawners and the monster waves.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class AI;
class Battle;
class BlockWaterPond;
class Creature;
class World;
class engFile;
struct NetMessage;

// A kind the level's fauna names, enabled or not.
struct FaunaRecord {
    HashStringBase<32> name;
    bool enabled = false;
};

// On this planet the type name stands for the bound name.
struct CreatureBinding {
    HashStringBase<32> typeName;
    HashStringBase<32> boundName;
    float chance = 1.0f;
};

// The multipliers of one difficulty.
struct DifficultyRow {
    float attack = 1.0f;
    float health = 1.0f;
};

class MonstersManager : public ReferenceCount, public IInstance<MonstersManager> {
public:
    static constexpr const char* DIFFICULTY_FILE = "data/difficulty.csv";
    // Seconds a dormant creature sleeps before it is looked at again.
    static constexpr float DORMANT_SLEEP = 0.5f;
    // Seconds between two thinnings of off-screen slug and fluffy crowds.
    static constexpr float CULL_INTERVAL = 1.0f;

    // Becomes the registry of the current World: reads the level's fauna,
    // the planet's bindings and the difficulty rows, loads the spawners'
    // parameters and starts fresh monster waves.
    MonstersManager();
    MonstersManager(const MonstersManager&) = delete;
    MonstersManager& operator=(const MonstersManager&) = delete;
    ~MonstersManager() override;

    // A creature of the type standing on the floor of the cell, listed here;
    // null for a disabled kind or description, a type that the creature
    // descriptions lack or whose "params/ai" names no class. rebind: the
    // planet's binding picks the type first.
    Creature* CreateCreature(const HashStringBase<32>& typeName, const vec2<int>* cell, int rebind);

    // The frame: waves, spawners, then every creature (removing the dead),
    // the first sightings, the stuck check and the crowd cull.
    void Update(float dt);
    // The per-kind spawner ticks.
    void UpdateSpawners(float dt);

    // The creatures of a draw layer, lit by the light at them; and their
    // overlays.
    void DrawCreatures(int layer);
    void DrawCreatureOverlays();

    // Queries: the live list in order.
    Creature* FindCreatureAt(const vec2<int>& cell) const;
    Creature* FindOtherMonsterAt(const vec2<int>& cell, const Creature* excluded) const;
    // states: when not empty, the creature's state must be one of them.
    Creature* FindOtherOfKindAt(const vec2<int>& cell, int kindMask, const Creature* excluded,
                                const std::vector<int>& states) const;
    // A monster on the dwarf's cell or beside it whose box touches the dwarf's.
    Creature* FindTouchingMonster(AI* dwarf) const;
    void CollectByKind(int mask, std::vector<Ref<Creature>>& out) const;
    // Inactive creatures counted too.
    int CountByKind(int mask) const;
    void CollectZombiesAt(const vec2<int>& cell, std::vector<Ref<Creature>>& out) const;
    // Of the other live creatures attacking the same target from the same
    // side of it, those nearer to it (at equal distance: those striking).
    int CountCloserAttackers(Battle* attacker) const;
    // The first live, active fish inside the pond; null without a pond.
    Creature* FindFishInPond(const BlockWaterPond* pond) const;
    // The active fish of the pond nearest to the cell (the first of equals)
    // is called to it.
    void HookNearestFish(const BlockWaterPond* pond, const vec2<int>& cell) const;
    // The live, active fish inside the pond, in the registry's order.
    std::vector<Creature*> FishInPond(const BlockWaterPond* pond) const;
    // A creature (not a slug) on the cell or reaching into most of it.
    bool IsCreatureBlockingCell(const vec2<int>& cell) const;
    // A creature that others may stand on has that cell.
    bool IsSupportCreatureAt(const vec2<int>& cell) const;
    // Another creature of the mask moves the same way just ahead of the
    // creature; tested at most once a second per creature.
    bool IsCrowded(Creature* creature, int kindMask);
    // Drops every monster (kind bit 0x8000) from the list.
    void RemoveAllMonsters();

    // A creature a peer announced (kind 42): a remote copy owned by the
    // sender, made by its kind name at the announced position. Null when
    // the message is refused, announces no creation, names an unknown kind
    // or an identifier a local object holds.
    Creature* ReceiveCreatureSpawn(const NetMessage& message);

    // Enabling, bindings and difficulty.
    void LoadCreatureEnables();
    bool IsCreatureEnabled(const HashStringBase<32>& name) const;
    HashStringBase<32> ResolveCreatureBinding(const HashStringBase<32>& name) const;
    // Feeds every spawn element of the creature descriptions to its kind.
    void LoadSpawnerParams();
    // Reads the rows of the difficulty file's text.
    static std::vector<DifficultyRow> ParseDifficultyRows(const std::string& text);
    // The row of the running game's difficulty; null outside the rows.
    const DifficultyRow* CurrentDifficultyRow() const;

    // The creature section of the game file, inside the task board's. Each
    // record carries the stream position after it, so that a creature whose
    // type can no longer be made is skipped. Load empties the list first and
    // keeps what it read up to a failed read.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    std::vector<Ref<Creature>> creatures;
    World* world = nullptr;
    // The spawners and the monster waves run (the main menu's backdrop
    // turns both off).
    bool spawnerSwitch = true;
    bool waveSwitch = true;
    HashStringBase<32> faunaTemplateName;
    bool enableAll = true;
    std::vector<FaunaRecord> fauna;
    std::vector<CreatureBinding> bindings;
    std::vector<DifficultyRow> difficultyRows;
    float cullTimer = CULL_INTERVAL;
    int32_t updateTurn = 0;

private:
    // Removes the creature at i (the last one moves there).
    void RemoveAt(size_t i);
    void CullCrowd(std::vector<Creature*>& list, int maxDistanceSq);
    bool IsCreatureActive(Creature* creature, size_t i);
    void NoteFirstSighting(Creature* creature);
    void CheckStuck(Creature* creature);

    // This frame's slugs and black fluffies, for the crowd cull.
    std::vector<Creature*> frameSlugs;
    std::vector<Creature*> frameFluffies;
};

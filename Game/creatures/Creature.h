// A creature that is not a dwarf: the monsters and animals stand on it. It
// adds to the combat layer the affects, a life time, loot, the farm-animal
// and mark handling, death with its effects and quest event, damage through
// a short health affect, the walks to a cell and around, the appear effect,
// skins and body part sprites, a cold-breath effect and the per-frame
// update the species call before their own logic.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "creatures/AffecterContainer.h"
#include "creatures/Battle.h"

class BlockType;
class CanDigs;
class PathMan;
class Sprite;
struct Pair;

// A loot roll: resource type index (-1 unknown), count, chance in percent.
struct ResourceDrop {
    int32_t type = -1;
    int32_t count = 1;
    int32_t chance = 100;
    // A 32-bit draw scaled to [0, 100) gives the drop unless it lies above
    // the chance: 100 always gives it, 0 only for a draw of exactly 0.
    bool Passes(uint32_t draw) const { return static_cast<double>(draw) * (100.0 / 4294967296.0) <= chance; }
};

class Creature : public Battle, public AffecterContainer {
public:
    // kind: the species' kind mask, until the species answer it themselves.
    Creature(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = 0);
    ~Creature() override;

    // Agent and container slots.
    void Update(float dt) override;
    void DrawEffects(const vec2<float>& offset) override;
    void DrawOverlay(float dx, float dy) override;
    bool IsInactive() override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    int GetCollideProperty() override { return farmAnimal ? 79 : AI::GetCollideProperty(); }
    void ChangeHealth(float delta) override;

    // Combat slots.
    void ReturnToIdle() override;
    void DecideIdleOrEscape() override;
    void OnParamReceived(int key, const EntityMessage& value) override;

    // Target slots.
    int GetKind() override { return kind; }
    int GetThreatClass() override { return 8; }
    int GetSide() override { return 4; }
    bool IsTame() override { return farmAnimal != 0; }
    float GetAttack() override { return attack; }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    // The creature's own slots, in order.
    // Cells around the creature that a fleeing dwarf keeps away from.
    virtual int GetDangerRadius() { return 3; }
    virtual void OnRemovedHook() {}
    virtual void OnExtraEvent(int value) { (void)value; }
    virtual void ApplyRandomSkin();
    // Puts the skin on every skeleton of the creature, its decorations kept.
    void SetSkin(const std::string& skin);
    virtual void Kill();
    virtual void DieNow() { AI::Die(); }
    // A path request to the cell (job 39, waiting for the path); refused
    // while the go-to delay runs unless forced.
    virtual bool GoToCell(const vec2<int>& target, bool force);
    // A carried resource drawn at a skeleton slot's point, at the resource
    // size and in the light where the monster stands; the icon is the
    // monster's own copy of the resource's picture, made again when the
    // resource changes. Nothing for an index the world lacks.
    void DrawCargoAt(const vec2<float>& point, int32_t resource, Ref<Sprite>& icon, int32_t& iconIndex);
    // A walk of min..max cells in the walk direction, which turns round for
    // the next walk (job 37); refused while the walk delay runs unless
    // forced.
    virtual bool WalkAround(int minDistance, int maxDistance, bool force);
    virtual bool IsNearWorker(int radius);
    virtual PathMaker* CreatePathMaker();
    virtual bool IsCuttable() { return canCut != 0; }
    virtual bool HasCutResources() { return canCut != 0; }
    virtual void OnFirstUpdate() {}
    // A species' own step at the end of the creature's frame.
    virtual void UpdateExtra() {}
    // The creature leaves without a fight (no kill, no reward): by default
    // it dies at once.
    virtual void Expire() { Die(); }
    // Called once the factory placed a new creature: a random skin.
    virtual void OnPlaced() { ApplyRandomSkin(); }
    // Cells around the creature that it keeps light-shy dwarves from.
    virtual int GetFearRadius() { return 3; }
    // The draw pass the registry draws the creature in.
    virtual int GetDrawLayer() { return captive ? 79 : drawLayer; }
    // Health and attack scaled by the difficulty row of the running game.
    void ApplyDifficulty();

    // The steps of the update.
    void UpdateEffectSlots();
    void KeepOnTheEdge();
    bool IsInDeadlyCell();
    void UpdateColdBreath();
    void UpdateBlockEffects(float dt);
    float BlockHoldTime(const BlockType& type);
    void UpdateMarks();
    void UpdateRoaming();

    // Path results of the attack and of the approach.
    void OnAttackPath(bool found, PathMaker* maker);
    void OnApproachPath(bool found, PathMaker* maker);

    // The creature's own section without the combat and agent ones, which
    // follow it.
    void SaveCreature(engFile& stream);
    bool LoadCreature(engFile& stream);

    // Fields, in order.
    uint8_t firstUpdate = 1;
    float attack = 0.0f;
    std::vector<ResourceDrop> drops;
    std::vector<ResourceDrop> cutDrops;
    uint8_t bornInPortal = 0;
    // Set and read by the species.
    vec2<int> cellPair;
    // -1 or +1, drawn at construction; turns round with every walk.
    int32_t walkDirection = 1;
    uint8_t speciesFlag = 0;
    float speciesCountdown = -1.0f;
    // Seconds left; -1 for ever.
    float lifeTime = -1.0f;
    uint8_t speciesFlag2 = 0;
    std::vector<int32_t> effectSlots;
    uint8_t independent = 0;
    uint8_t canCut = 0;
    uint8_t canCatch = 0;
    // Lives on a farm area; saved with the creature.
    uint8_t farmAnimal = 0;
    uint8_t roams = 1;
    Ref<CanDigs> canDigs;
    uint8_t playerAllied = 0;
    float speciesValue2 = -1.0f;
    std::vector<Ref<Sprite>> pieces;
    float goToDelay = 0.0f;
    float walkDelay = 0.0f;
    // The pending go-to or walk-around search, polled by the update.
    Ref<PathMan> pathMan;
    int32_t deathEffect = -1;
    uint8_t speciesFlag3 = 0;
    uint8_t killedByPlayer = 0;
    float blockEffectTimer = -1.0f;
    uint8_t held = 0;
    vec2<int> goToGoal;
    vec2<int> secondCell;
    int32_t effectSlot = -1;
    std::string coldBreath;
    std::vector<std::string> skins;

    // Not in the record.
    int32_t kind = 0;
    // Where the last walk around started, and its range.
    vec2<int> walkOrigin;
    int32_t walkMin = 0;
    int32_t walkMax = 0;
    // The colony owns it (domestic animals).
    uint8_t owned = 0;
    // Whether the species can be shorn, and whether its wool has grown
    // back; the species that grow wool answer for themselves.
    virtual bool CanBeShorn() const { return false; }
    virtual bool IsReadyToShear() const { return false; }
    // Agents may stand on this creature.
    uint8_t standOn = 0;
    // Held in a pen or by a guard until a dwarf frees it (the yetis of the
    // elf camps).
    bool captive = false;

    // The species that carry dropped items away (imps, yetis) answer
    // whether they carry nothing and have room for one more; without a rule
    // of its own a creature is ready.
    virtual bool IsReadyToCollect() const { return true; }
    // The board hands over an item candidate; the creature keeps it until
    // its own species walks or flies there.
    virtual void TakeCandidate(const Pair& candidate);
    std::unique_ptr<Pair> takenCandidate;

    // Not saved: the registry's and the monsters' per-creature timers.
    // Seconds until the next crowding test.
    float crowdCooldown = 0.0f;
    // Seconds a dormant creature still sleeps; -1 awake.
    float dormancyTimer = -1.0f;
    // The last escape search found no way out.
    uint8_t escapeFailed = 0;
    int32_t drawLayer = 83;
};

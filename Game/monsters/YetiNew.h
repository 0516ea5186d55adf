// The yeti of the snow biome: held captive in a fenced pen until a dwarf frees
// it or its fence breaks; then it goes wild or becomes a pet that carries
// dropped resources home, climbing walls and passing magic portals on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "creatures/AI_Task.h"
#include "framework/core/Colors.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/Monster.h"
#include "monsters/WallClimbingCreature.h"

class DynamicEntity;
class EntityMessage;
class MPortal;
class Sprite;

class YetiNew : public Monster, public AI_TaskManagerV2, public WallClimbingCreature {
public:
    static constexpr int32_t KIND = 0x8C2A;
    // The kind every other yeti answers: local, captive, or a partner's.
    static constexpr int32_t KIND_FRIENDLY = 0x0426;

    YetiNew(const HashStringBase<32>& typeName, const vec2<int>& cell)
        : Monster(typeName, cell, KIND), WallClimbingCreature(this) {
        // Its walks are tasks of its own queue: the creature's go-to step
        // would end them (job 39) before their path arrives.
        roams = 0;
    }

    // Planning, digging and cargo.
    static constexpr float DIG_CHANCE = 0.3f;
    static constexpr float CRYSTAL_VISIT_CHANCE = 0.1f;
    static constexpr int ROAM_MIN = 4;
    static constexpr int ROAM_MAX = 8;
    // Squared cell distances of the dig search and of the dig message.
    static constexpr int DIG_CENTRE_RANGE_SQ = 900;
    static constexpr int DIG_SEARCH_RANGE_SQ = 100;
    static constexpr int DIG_REACH_SQ = 2;
    static constexpr float DIG_POWER_FACTOR = 2.0f;
    static constexpr float PORTAL_PASSAGE_TIME = 1.0f;
    // The job of every walk that is not to a dig cell, and the peer action of
    // a portal passage.
    static constexpr int JOB_GO = 39;
    static constexpr int ACTION_PORTAL = 1;

    // Every half second with nothing queued: the next few tasks.
    void Think() override;
    // A random diggable cell near the yeti; (0, 0) for none.
    vec2<int> FindDigTarget();
    // Appends the diggable cells of the 3 x 3 block around the cell (repeats
    // stay); true when the list holds any afterwards.
    bool CollectDigCellsAround(const vec2<int>& cell, std::vector<vec2<int>>& list);
    // A walk to the clan's home, at most once per cooldown.
    void GoHome();
    // The board's carrying order: the yeti fetches the order's item.
    void TakeCandidate(const Pair& candidate) override;
    // Only an idle pet with empty hands and no target carries.
    bool IsReadyToCollect() const override;
    void OnCargoCollected(DynamicEntity* item);
    void PassPortal(MPortal* portal, const vec2<int>& exit);
    // The "cargo" slot of the skeleton: the carried resource's icon.
    void DrawCargo(SpineAnimationEntity::SlotGeom* slot);
    // "dig" with a cell: dig it when the walk got within reach.
    void OnDigMessage(const EntityMessage& message);
    // The last step of the frame: the cargo goes into the stock on a
    // warehouse cell, and a pet walking into a portal passes it.
    void UpdateCarrying();
    // The resource icon drawn at the slot; its index, -1 none.
    Ref<Sprite> cargoIcon;
    int32_t cargoIconIndex = -1;

    // Captivity, freeing and ownership.
    // The biome crystal, which a freed yeti keeps its peace with.
    static constexpr int32_t KIND_CRYSTAL = 6184;
    static constexpr int STATE_SIZE = 20;
    // Seconds a yeti stands while a dwarf releases it, and after a blow.
    static constexpr float RELEASE_WAIT = 2.0f;
    static constexpr float HIT_WAIT = 0.6f;
    static constexpr float WILD_CHANCE = 0.4f;
    static constexpr int ANI_STOP_CARGO = 52;
    static constexpr int ANI_MOVE_CARGO = 53;
    // The dig stroke: the dig task lands a stroke while "attack" plays.
    static constexpr int ANI_ATTACK = 54;
    static constexpr int ANI_SLOTS = 55;
    // A competing player's yeti, and a partner's pet.
    static const TBaseColor<int> RIVAL_TINT;
    static const TBaseColor<int> PARTNER_TINT;

    void Update(float dt) override;
    void DrawEffects(const vec2<float>& offset) override;
    void SetState(int value) override;
    void SetAnimationIndex(int index) override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void UpdateCombat(float dt) override;
    void ReturnToIdle() override;
    void AttackStep() override {}
    void Expire() override {}
    void OnPlaced() override;
    int GetKind() override;
    int GetThreatClass() override { return freed != 0 ? 2 : 4; }
    int GetSide() override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    int GetStateBlob(void** out, int maxSize) override;
    void ApplyStateBlob(const void* data, int size) override;
    void OnMessage(int kind, const NetMessage* message) override;
    void OnSignal(const std::string& key) override;
    void HandleMessage(const std::string& key, const EntityMessage& value) override;

    void Free();
    bool IsBeingReleased();
    // The tint the yeti is drawn with.
    TBaseColor<int> GetTint();
    // The peer's kind 51 for a creature: handed to the yeti it names.
    static void ReceiveOwnerMessage(const NetMessage& message);
    // The skin for the yeti's standing: free, pet or one of its list.
    void ApplyStandingSkin();
    // The written state record.
    uint8_t stateRecord[STATE_SIZE] = {};

    // Climbing, animations and path rules.
    void UpdateMovement() override;
    void OnAnimationEvent(float dt) override;
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanDropTo(const vec2<int>& cand, const vec2<int>& cur) override;
    void OnPathStep(const vec2<int>& cell, const vec2<int>& from, PathPoint* node) override;
    // The climbing sequences; true when one was queued.
    bool StartClimbUp(int8_t side);
    bool StartClimbDown();
    // Plus one while cargo is carried: the animations whose names end in 1.
    int CargoStep() const { return cargo != -1 ? 1 : 0; }

    // Fields, in order.
    int32_t cargo = -1;
    bool wild = false;
    vec2<int> homeCell{0, 0};
    int32_t freed = 0;
    bool climbing = false;
    std::string freeSkin;
    bool captiveSeen = false;
    float goHomeCooldown = 0.0f;
    std::string petSkin;
};

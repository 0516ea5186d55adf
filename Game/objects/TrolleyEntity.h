// A mine trolley: rolls along its rail segment to a target column, called by
// the dwarves to their stop and ridden by them. In a network game its state,
// busy flag and target travel to the peer as keyed parameters and its
// position through its own position sync.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/NameHash.h"
#include "net/NetPositionSync.h"
#include "net/NetworkParamsManager.h"
#include "objects/ItemEntity.h"

class Rails;

class TrolleyEntity : public ItemEntity, public NetworkParamsManager {
public:
    // Replays the owner's positions on the copy.
    class NetPositionSyncTrolley : public NetPositionSync {
    public:
        explicit NetPositionSyncTrolley(TrolleyEntity* trolley_) : NetPositionSync(trolley_), trolley(trolley_) {}
        void ApplyPosition(const vec2<float>& at) override { trolley->SetPosition(at.x, at.y); }
        TrolleyEntity* trolley;
    };

    explicit TrolleyEntity(const Item* type);
    ~TrolleyEntity() override;

    static constexpr uint32_t KEY_STATE = NameHash("TrolleyEntityState");
    static constexpr uint32_t KEY_BUSY = NameHash("TrolleyEntityBusy");
    static constexpr uint32_t KEY_GOTO = NameHash("TrolleyEntityGoto");
    static constexpr float DEFAULT_SPEED = 200.0f;
    static constexpr float START_DELAY = 0.5f;
    static constexpr int SPARK_LAYER = 93;

    // Heads for the target's column at its speed times the factor; its own
    // column stops it at once.
    void MoveTo(const vec2<int>& at, float factor);
    // 0 stopped (sparks out, snapped to its column), 1 moving left, 2 moving
    // right.
    void SetState(int32_t value);
    void SetBusy(bool value);
    bool IsMoving() const { return state != 0; }

    void SetCell(int x, int y) override;
    bool Update(float dt) override;
    void OnWorldLoaded() override;
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;
    void OnParamReceived(int key, const EntityMessage& value) override;
    // A received value this trolley may take: a state 0-2, a bool, a target
    // cell inside the grid.
    static bool IsAcceptableParam(int key, const EntityMessage& value);

    // Set by Rails::Rebuild, cleared by Rails::DetachAll.
    Rails* segment = nullptr;
    // Moving, held by a work order, or taken: not offered to callers.
    bool busy = false;
    vec2<int> target;
    int32_t state = 0;
    // The leading column of the last moving frame, and where the last
    // look-ahead ran.
    int32_t column = 0;
    int32_t lastColumn = 0;
    // Seconds before the wheels turn.
    float startDelay = 0.0f;
    // Pixels per second.
    float speed = DEFAULT_SPEED;
    int32_t leftSpark = -1;
    int32_t rightSpark = -1;
    Ref<SoundInstance> rollingSound;
    float speedFactor = 1.0f;
    std::unique_ptr<NetPositionSyncTrolley> positionSync;
    // The peer that owns a network copy, as the transport named it.
    int32_t ownerKey = 0;

private:
    // Lists itself on the segment under its cell once it stands in the
    // World's list (created or loaded objects are listed after their cell
    // was set).
    void JoinRail();
    void StopSparks();
    void StopRollingSound();
    float CellSize() const;
};

// Kind 57 for a trolley or switch from a peer: taken only by a copy of the
// sender's own object and only with a value it accepts; anything else is
// logged and refused (false).
bool ApplyRailObjectParamMessage(const NetMessage& message);
// Kind 34 for a trolley from a peer: only a copy of the sender's own trolley
// takes it, and only a finite point inside the level.
bool ApplyTrolleyPositionMessage(const NetMessage& message);

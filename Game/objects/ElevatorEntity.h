// The lift: a head placed in the world with a shaft of cells below it and a
// platform that carries dwarves and objects between its floors. Dwarves
// call it to their floor and riders ask for a floor; it serves them in the
// order of its travel, is solid where its platform is, lights its
// surroundings and follows its owner's platform on a network copy.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/CacheContainer.h"
#include "net/NetPositionSync.h"
#include "objects/CollisionManager.h"
#include "objects/ItemEntity.h"
#include "session/AnimationEffect.h"
#include "world/DynamicLighting.h"

class World;

class ElevatorEntity : public ItemEntity, public CollisionObject, public DLight, public CacheContainer<ElevatorEntity> {
public:
    // Moves the copy's platform to the owner's.
    class NetPositionSyncElevator : public NetPositionSync {
    public:
        explicit NetPositionSyncElevator(ElevatorEntity* lift_) : NetPositionSync(lift_), lift(lift_) {}
        void ApplyPosition(const vec2<float>& at) override;
        ElevatorEntity* lift;
    };

    explicit ElevatorEntity(const Item* type);
    ~ElevatorEntity() override;

    bool Update(float dt) override;
    // The world's once-a-second call: the shaft follows dug and built cells.
    void TickSecond(float dt) override;
    void Render(const vec2<float>& scroll) override;
    void DrawImages(const vec2<float>& scroll) override;
    bool IsOnScreen() const override;
    // The head: three cells wide, three high, ending at the lift's cell.
    bool OccupiesCell(const vec2<int>& at) const override;
    void GetCellSpan(vec2<int>& first, vec2<int>& last) const override;
    bool OnBreak() override;
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    CollisionHit& TestCell(const vec2<int>& at) override;
    vec2<int> GetLightCell() const override;
    vec2<float> GetLightPosition() const override;

    // Its column from its own cell down to the shaft's last cell; never for
    // a network copy.
    bool ContainsCell(const vec2<int>& at) const {
        if (remote) return false;
        const vec2<int> top = GetCell();
        return at.x == top.x && at.y >= top.y && at.y <= top.y + (shaftLength > 0 ? shaftLength - 1 : 0);
    }
    bool IsAtCell(const vec2<int>& at) override { return ContainsCell(at); }
    // The first live lift whose shaft holds the cell; null outside the world.
    static ElevatorEntity* FindAt(const vec2<int>& at);
    int CurrentRow() const { return GetCell().y + floor; }
    // A dwarf waiting at a floor asks to be fetched going up (1) or down (2).
    bool AddCall(const vec2<int>& at, int direction);
    // A rider asks to be taken to the floor of the cell (the last floor for a
    // cell below the shaft).
    bool AddStop(const vec2<int>& at);
    bool IsPlatformAt(const vec2<int>& at) const {
        const vec2<int> top = GetCell();
        return at.x == top.x && at.y >= top.y && floor == at.y - top.y;
    }
    // The lift of the column whose shaft ends above the cell, or null: a
    // block dug out there lets the shaft grow.
    static ElevatorEntity* FindAboveShaftEnd(const vec2<int>& at);
    // Lays the shaft down from the lift's cell through the free cells, up
    // to the type's "max_height" less one.
    void RebuildShaft(World& world);
    // Heads for a floor; a negative one stops where the platform is.
    void GoTo(int target);
    // 0 snaps to the floor; 1 up and 2 down start unless a dwarf is about
    // to step on or off the platform.
    void StartMove(int direction);

    // The platform's floor: rows below the lift's own cell.
    int32_t floor = 0;
    // The floor whose calls and stops were last handled while moving.
    int32_t lastFloor = 0;
    // Platform pixels below the lift's position.
    float offset = 0.0f;
    // Cells from its own down; 0 for none yet.
    int32_t shaftLength = 0;
    // Seconds before the next decision; every stop waits a second.
    float waitTimer = 0.0f;
    // 0 idle, 1 moving up, 2 moving down, 3 read as idle.
    int32_t motion = 0;
    int32_t lastMotion = 0;
    struct Call {
        int32_t floor;
        int32_t direction;
    };
    struct Stop {
        int32_t floor;
        int32_t second;  // always 0, kept for the record
    };
    std::vector<Call> calls;
    std::vector<Stop> stops;
    Ref<AnimationEffect> arrows;
    Ref<SoundInstance> movingSound;
    std::unique_ptr<NetPositionSyncElevator> positionSync;
    // The peer that owns a network copy, as the transport named it.
    int32_t ownerKey = 0;

private:
    float CellSize() const;
    void Move(float dt);
    // One decision of an idle lift with requests; false when it waits.
    void Decide();
    // A call or stop at the platform's floor with no motion before: gone,
    // with a second for a dwarf to get off.
    void ServeHere();
    bool DwarfAboutToUsePlatform(const vec2<int>& platform) const;
    void WakeObjectsAt(const vec2<int>& at);
    void StopAt(int at);
};

// Kind 34 from a peer: +4 the lift's identifier, +8 x, +12 y, +16 the
// sender's clock. Only a copy of the sender's own lift moves, and only to
// finite points in its shaft; anything else is logged and refused (false).
bool ApplyPlatformPositionMessage(const NetMessage& message);

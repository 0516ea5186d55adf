// The colony's home warehouse and its portal: new dwarves arrive through it,
// and on biome levels (or once upgraded) it shows the biome look and searches
// while a biome portal is open. One warehouse is the current one, which the
// new-dwarf timer and the biome portal ask for.
#pragma once

#include <string>

#include "framework/core/AnimationContainer.h"
#include "objects/ItemEntity.h"
#include "session/EventsManager.h"

class SpineAnimationEntity;
class Worker;

class MainWarehouseEntity : public ItemEntity, public AnimationContainer {
public:
    enum State {
        STATE_HIDDEN = 0,
        STATE_ARRIVAL = 1,
        STATE_PORTALING = 2,
        STATE_IDLE = 3,
        STATE_BIOME_SEARCH_BEGIN = 4,
        STATE_BIOME_SEARCH = 5,
        STATE_BIOME_SEARCH_END = 6,
    };

    explicit MainWarehouseEntity(const Item* type);
    ~MainWarehouseEntity() override;

    // The current warehouse; null when none.
    static MainWarehouseEntity* Current();

    void SetState(int newState);
    // Where an arriving dwarf steps out, in world pixels.
    vec2<float> PortalPoint();
    bool Update(float dt) override;
    void UpdateAnimations(float dt) override;
    void TickSecond(float dt) override;
    void DrawImages(const vec2<float>& scroll) override;
    void Render(const vec2<float>& scroll) override;
    // Makes the arriving dwarf; null when none could be made.
    Worker* DeliverWorker();

    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // The item animation, made from the item's skeleton on first use; null
    // without one.
    SpineAnimationEntity* Spine();
    // The state's animation has played out (always so without a skeleton).
    bool AnimationFinished();

    int32_t state = STATE_HIDDEN;
    uint8_t shown = 0;
    uint8_t upgraded = 0;
    uint8_t portalUsed = 0;
    uint8_t biomeSkin = 0;
    Ref<SpineAnimationEntity> spine;

private:
    std::string Param(const char* name) const;
    void PlayStateAnimation();
    bool BiomeLook() const;
    bool spineTried_ = false;
};

// A new dwarf came through the portal: listed while the dwarf is there and
// active, placed at its cell.
class WorkerNewCharEvent : public InfoEvent {
public:
    explicit WorkerNewCharEvent(Worker* dwarf);
    ~WorkerNewCharEvent() override;
    bool IsActive() const override;
    vec2<int> GetCell() const override;
    bool SameAs(const InfoEvent& other) const override;

    Ref<Worker> worker;
};

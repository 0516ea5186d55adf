// The goblin raid: the band of goblins at their camp, the raid's state and
// timer, the camp cell and the stash of what the goblins brought home. Once
// the clan is strong enough it places a camp, sends the band to raid the
// colony, pauses while the dwarves defend in numbers and waits whole days
// between raids.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class Goblin;
class engFile;

class GoblinCommander : public ReferenceCount, public IInstance<GoblinCommander> {
public:
    enum RaidState : int32_t { Hold = 0, Attack = 1, Waiting = 2, Returning = 3 };
    // Seconds between the tries while the raid has no band or no camp, and
    // between the defenders counts of a hold.
    static constexpr float RETRY_TIME = 5.0f;
    // Dwarves this near the start column keep the camp from being placed.
    static constexpr int32_t START_GUARD_COLUMNS = 5;
    static constexpr int32_t COUNTDOWN_MESSAGE_ID = 10;

    GoblinCommander();
    ~GoblinCommander() override;

    void Update(float dt);
    // Appends every goblin of the registry, dead ones included.
    void CollectGoblins();
    void PlaceCamp();
    // Dwarves near the goblins, not below the goal of a goblin's path.
    int CountDefenders() const;
    void Save(engFile& stream);
    bool Load(engFile& stream);
    // Back to a raid that has not started: no band, no stash, no camp,
    // Waiting with the timer run out.
    void Reset();

    float raidTimer = 0.0f;
    int32_t raidState = Waiting;
    vec2<int> campCell{0, 0};
    std::vector<Ref<Goblin>> goblins;
    // Resource indices the goblins delivered.
    std::vector<int32_t> stash;
    bool newDay = false;
    float recheckTimer = 0.0f;

private:
    void RaidAll();
    void HomeAll();
};

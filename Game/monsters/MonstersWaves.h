// The monster waves that attack the colony. For now what the world's blocks
// ask of it: whether a wave is under way. The countdown, the portals and the
// spawning come with the monsters.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class Creature;
class engFile;

class MonstersWaves : public ReferenceCount, public IInstance<MonstersWaves> {
public:
    MonstersWaves() = default;
    MonstersWaves(const MonstersWaves&) = delete;
    MonstersWaves& operator=(const MonstersWaves&) = delete;

    bool IsWaveUnderway() const { return !monsters.empty(); }
    // The countdown to the next wave; nothing while the waves run. Its
    // timing comes with the monsters.
    void StartCountdown() {}

    // The wave's frame, run by the monsters registry outside biome levels.
    void Update(float dt) { (void)dt; }
    // The wave block of the creature section.
    void Save(engFile& stream) const { (void)stream; }
    bool Load(engFile& stream) {
        (void)stream;
        return true;
    }

    // The wave monsters still tracked; empty between waves.
    std::vector<Ref<Creature>> monsters;
    // Targets killed by the blows of wave monsters during this wave.
    int32_t victims = 0;
};

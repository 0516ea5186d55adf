// A goblin's record, read by a goblin the registry made on a small level.
// The first byte picks the save version from the versions around the
// record's gates. What loads under the current version is written, loaded
// into a fresh goblin and written again: the two writes must agree. The
// goblin then runs a few frames, and its position and velocity must stay
// numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "GoblinLevel.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinCommander.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"

namespace {

MonstersManager* FreshRegistry(::World& level) {
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    EnemyManager::ClearInstance();
    GoblinCommander::ClearInstance();
    CreatureSpawners::ResetAll();
    CurrentWorld = &level;
    fuzzsupport::LayGoblinGround(level);
    SeedRandom(7);
    return new MonstersManager();
}

Goblin* NewGoblin(MonstersManager& manager) {
    const vec2<int> cell(6, 7);
    auto* goblin = dynamic_cast<Goblin*>(manager.CreateCreature(HashStringBase<32>("goblin"), &cell, 0));
    if (!goblin) std::abort();
    return goblin;
}

std::string Saved(Goblin& goblin) {
    engMemoryFile out;
    goblin.Save(out);
    return out.Bytes();
}

bool IsFiniteVec(const vec2<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewGoblinLevel();
    AIManager::Instance();
    if (size < 1) return 0;
    SaveVersion = fuzzsupport::kGoblinVersions[data[0] % fuzzsupport::kGoblinVersionCount];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    MonstersManager* manager = FreshRegistry(*level);
    Goblin* goblin = NewGoblin(*manager);
    engMemoryFile in(bytes);
    if (goblin->Load(in) && IsFiniteVec(goblin->position) && IsFiniteVec(goblin->velocity) &&
        SaveVersion == SAVE_FORMAT_VERSION) {
        const std::string first = Saved(*goblin);
        manager = FreshRegistry(*level);
        Goblin* again = NewGoblin(*manager);
        engMemoryFile back(first);
        if (!again->Load(back)) std::abort();
        if (Saved(*again) != first) std::abort();
        for (int frame = 0; frame < 6; ++frame) {
            manager->Update(0.1f);
            for (const Ref<Creature>& creature : manager->creatures)
                if (!IsFiniteVec(creature->position) || !IsFiniteVec(creature->velocity)) std::abort();
        }
    }
    SaveVersion = SAVE_FORMAT_VERSION;
    return 0;
}

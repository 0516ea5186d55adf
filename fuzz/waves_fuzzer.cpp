// The monster waves' block of the creature section under the version the
// input's first two bytes choose. What loads is written and must load again
// to the same bytes; then the waves run a few frames of a night.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "creatures/Creature.h"
#include "framework/core/engFile.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "world/World.h"

namespace {

std::string Written(const MonstersWaves& waves) {
    {
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        waves.Save(out);
    }
    return fuzzsupport::World().world.engine.FileContent(L"saves/again.sav").value_or("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        fuzzsupport::World();
        auto* made = new World();
        made->InitGrid(40, 16);
        made->trackedCell = vec2<int>(20, 7);
        CurrentWorld = made;
        // The registry the waves belong to; it outlives every input.
        new MonstersManager();
        return made;
    }();
    if (size < 2) return 0;
    CurrentWorld = level;
    SaveVersion = fuzzsupport::ChosenVersion(data);
    fuzzsupport::PutInput(L"saves/waves.sav", data + 2, size - 2);
    MonstersWaves* waves = new MonstersWaves();
    bool loaded = false;
    {
        engFile in(L"saves/waves.sav", engFile::MODE_MEMORY);
        loaded = waves->Load(in);
    }
    if (!loaded) {
        MonstersWaves::ClearInstance();
        return 0;
    }
    if (waves->state < MonstersWaves::COUNTDOWN || waves->state > MonstersWaves::LAUNCHED ||
        !std::isfinite(waves->countdown))
        std::abort();
    const std::string first = Written(*waves);
    const bool same = fuzzsupport::ReloadsSame([&] {
        MonstersWaves* again = new MonstersWaves();
        engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
        const bool read = again->Load(back);
        return read && Written(*again) == first;
    });
    if (!same) std::abort();
    // The reloaded waves are current now; they run the night.
    level->dayPhase = 3;
    for (int frame = 0; frame < 4; ++frame) MonstersWaves::Instance()->Update(0.5f);
    level->dayPhase = 0;
    MonstersWaves::Instance()->Update(0.5f);
    MonstersWaves::ClearInstance();
    MonstersManager::Instance()->creatures.clear();
    level->objects.clear();
    return 0;
}

// The goblin spawner's block of the creature section with the raid's block
// inside it, on a small level with two resources. The first byte picks the
// save version from the versions around the stash's gate. What loads under
// the current version is written, loaded again and written again: the two
// writes must agree. The raid then runs a few frames with a goblin listed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CreatureRecords.h"
#include "GoblinLevel.h"
#include "dwarves/AIManager.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinCommander.h"
#include "monsters/MonstersManager.h"

namespace {

// A fresh registry with a goblin listed.
MonstersManager* FreshRegistry(::World& level) {
    MonstersManager* manager = fuzzsupport::FreshGoblinRegistry(level);
    const vec2<int> cell(12, 7);
    manager->CreateCreature(HashStringBase<32>("goblin"), &cell, 0);
    return manager;
}

std::string Saved() {
    engMemoryFile out;
    Goblin::SaveSpawner(out);
    return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewGoblinLevel();
    AIManager::Instance();
    if (size < 1) return 0;
    SaveVersion = fuzzsupport::kGoblinVersions[data[0] % fuzzsupport::kGoblinVersionCount];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    MonstersManager* manager = FreshRegistry(*level);
    engMemoryFile in(bytes);
    if (Goblin::LoadSpawner(in) && SaveVersion == SAVE_FORMAT_VERSION) {
        const std::string first = Saved();
        manager = FreshRegistry(*level);
        engMemoryFile back(first);
        if (!Goblin::LoadSpawner(back)) std::abort();
        if (Saved() != first) std::abort();
        for (int frame = 0; frame < 6; ++frame) {
            GoblinCommander::Instance()->Update(0.5f);
            manager->Update(0.1f);
        }
        if (!std::isfinite(GoblinCommander::Instance()->raidTimer)) std::abort();
    }
    SaveVersion = SAVE_FORMAT_VERSION;
    return 0;
}

// The spider's and the giant worm's records and their spawner blocks, over
// the small level of the creature-section target. The first byte's low two
// bits pick the reader: 0 the spider's record, 1 the worm's, 2 the spider
// spawner's block, 3 the worm spawner's. A record that loads is written,
// loaded into a fresh creature and written again: the two writes must
// agree, and the loaded creature runs a few frames in which no position or
// velocity may stop being a number. A spawner block that loads must leave a
// countdown that is a number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CreatureRecords.h"
#include "MonstersLevel.h"
#include "dwarves/AIManager.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/Spider.h"
#include "monsters/Worm.h"
#include "session/GameSaveHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewMonstersLevel();
    AIManager::Instance();
    if (size < 1) return 0;
    SaveVersion = SAVE_FORMAT_VERSION;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto fresh = [] { return fuzzsupport::FreshMonstersRegistry(*level); };
    switch (data[0] & 3) {
        case 0:
            if (MonstersManager* manager = fuzzsupport::ReloadedRecord<Spider>(bytes, fresh, "spider"))
                fuzzsupport::RunFinite(*manager);
            break;
        case 1:
            if (MonstersManager* manager = fuzzsupport::ReloadedRecord<Worm>(bytes, fresh, "worm"))
                fuzzsupport::RunFinite(*manager);
            break;
        case 2: {
            fresh();
            engMemoryFile in(bytes);
            if (Spider::LoadSpawner(in) && !std::isfinite(CreatureSpawners::spider.countdown)) std::abort();
            break;
        }
        default: {
            fresh();
            engMemoryFile in(bytes);
            if (Worm::LoadSpawner(in) && !std::isfinite(CreatureSpawners::wormCountdown)) std::abort();
            break;
        }
    }
    return 0;
}

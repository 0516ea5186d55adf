// The slug's and the octopus's records and the slug spawner's block, read
// over a small level with a slug and an octopus kind. The first byte picks
// the reader: a slug record, an octopus record, or the spawner block. A
// record that loads is written, loaded into a fresh creature and written
// again: the two writes must agree; the registry then runs a few frames in
// which no position or velocity may stop being a number. A spawner block
// that loads must write back 17 bytes, its flag and reserved bytes as read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CreatureRecords.h"
#include "SlugOctopusLevel.h"
#include "dwarves/AIManager.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "monsters/Octopus.h"
#include "monsters/Slug.h"
#include "session/GameSaveHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewSlugOctopusLevel();
    AIManager::Instance();
    if (size < 1) return 0;
    SaveVersion = SAVE_FORMAT_VERSION;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto fresh = [] { return fuzzsupport::FreshSlugOctopusRegistry(*level); };
    MonstersManager* manager = nullptr;
    switch (data[0] % 3) {
        case 0:
            manager = fuzzsupport::ReloadedRecord<Slug>(bytes, fresh, "slug");
            break;
        case 1:
            manager = fuzzsupport::ReloadedRecord<Octopus>(bytes, fresh, "octopus");
            break;
        default: {
            manager = fresh();
            engMemoryFile in(bytes);
            if (!Slug::LoadSpawner(in)) return 0;
            engMemoryFile out;
            Slug::SaveSpawner(out);
            // A countdown that is no number comes back as 0; the rest as read.
            const std::string back = out.Bytes();
            if (back.size() != 17 || back[0] != bytes[0] || back.substr(5, 8) != bytes.substr(5, 8)) std::abort();
            break;
        }
    }
    if (manager) fuzzsupport::RunFinite(*manager);
    return 0;
}

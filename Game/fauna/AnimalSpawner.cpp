/*
 * Tops up the wild animals by counting what lives and adding kinds that fall short of their
 * weight. LoadParams fills the shared static state; Update then makes one pass: count down, take a
 * census, ask the world for surface cells and let ChooseEntry name a kind for each cell. The
 * census is corrected after each spawn, so later choices in a batch see the earlier ones. Update
 * spawns nothing while the list is empty or the territory is below 1, so the parameters have to be
 * loaded first.
 */
#include "fauna/AnimalSpawner.h"

#include <string>

#include "creatures/Creature.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "monsters/MonstersManager.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/World.h"

namespace {

// The octopus is an animal of the sky, not of the wild population.
constexpr int KIND_OCTOPUS = 0x4C1F;
constexpr int COUNTDOWN_LINE_ID = 5;
constexpr int DEVELOPER_CATEGORY = 1;
constexpr float PER_ANIMAL_DELAY = 0.33333334f;

}  // namespace

void AnimalSpawner::Reset() {
    entries.clear();
    spawnCount = spawnTime = countdown = 0.0f;
    territory = 0;
    spawnedFlag = populated = 0;
}

void AnimalSpawner::LoadParams(const engXmlNode& element) {
    // Cleared before the validity test, so even an invalid element makes the next tick treat the
    // level as unpopulated, with the entries already held.
    populated = 0;
    if (!element.IsValid()) return;
    spawnTime = ReadParamFloat(element, "params/spawn_time", 0.0f);
    territory = ReadChildValueInt(element, "params/territory", 0);
    spawnCount = ReadParamPercent(element, "params/spawn_count");
    if (territory < 1)
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_WARNING,
            "AnimalSpawner::LoadParams() territory " + std::to_string(territory) + " is below 1: no wild animals"));
    entries.clear();
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    for (const std::string& item : ReadAttributeList(element.FindElement("params/animals"), "value", ',')) {
        std::vector<std::string> parts;
        // An item "sheep-3" gives weight 3; a bare "sheep" keeps the default weight of 1.
        SplitString(item, '-', parts, 5, false);
        AnimalSpawnEntry entry;
        if (parts.size() == 1) {
            entry.name = HashStringBase<32>(parts[0]);
        } else if (parts.size() == 2) {
            entry.name = HashStringBase<32>(parts[0]);
            entry.weight = std::atoi(parts[1].c_str());
        } else {
            entry.weight = 0;
        }
        // ChooseEntry looks up the hash of this name among the census counts, so the binding is
        // applied before the entry is stored.
        if (monsters) entry.name = monsters->ResolveCreatureBinding(entry.name);
        entries.push_back(entry);
    }
    spawnedFlag = 0;
    countdown = 0.0f;
}

bool AnimalSpawner::IsWildAnimal(Creature& creature) {
    if (creature.state == AIAction::Dead || creature.removed) return false;
    const int kind = creature.GetKind();
    // A cave beast carries speciesFlag while it is sent against the colony; counting it would take
    // room from the wild population.
    return (kind & KIND_ANIMAL) && !creature.farmAnimal && !creature.speciesFlag && kind != KIND_OCTOPUS;
}

AnimalSpawner::Census AnimalSpawner::TakeCensus() {
    Census census;
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters) return census;
    for (const Ref<Creature>& ref : monsters->creatures) {
        Creature* creature = ref.Get();
        if (!creature || !IsWildAnimal(*creature)) continue;
        ++census.liveCount;
        census.cells.push_back(creature->GetCell());
        ++census.counts[creature->name.hash];
    }
    return census;
}

// Takes the first enabled kind that is absent from the census, whatever its weight, or whose share
// is below its weight's share. With weights 3 and 1 and counts 2 and 1 of 3 animals, the first
// kind wants 0.75 and has 0.67, so it is chosen. The caller must raise liveCount after each spawn,
// or the shares drift.
const AnimalSpawnEntry* AnimalSpawner::ChooseEntry(Census& census, int32_t totalWeight) {
    for (const AnimalSpawnEntry& entry : entries) {
        if (entry.disabled) continue;
        const auto found = census.counts.find(entry.name.hash);
        if (found == census.counts.end()) {
            census.counts[entry.name.hash] = 1;
            return &entry;
        }
        const float wanted = static_cast<float>(entry.weight) / static_cast<float>(totalWeight);
        const float have = static_cast<float>(found->second) / static_cast<float>(census.liveCount);
        if (wanted > have) {
            ++found->second;
            return &entry;
        }
    }
    return entries.empty() ? nullptr : &entries.front();
}

void AnimalSpawner::Update(float dt) {
    World* world = CurrentWorld;
    if (!world || world->horizonRow <= 0) return;
    const Game* game = Game::PeekInstance();
    // A client marks the level populated at once, so it never orders the large first batch.
    if (game && game->IsNetworkClient()) populated = 1;
    if (entries.empty() || territory < 1) return;
    int batch = 1;
    if (!populated) {
        spawnedFlag = 1;
        populated = 1;
        countdown = 0.0f;
        // The division by territory comes first and drops the remainder: with spawnCount 50, width
        // 1000 and territory 30 this is 50 * 33 / 100 = 16 animals.
        batch = static_cast<int>(spawnCount) * (world->width / territory) / 100;
    }
    std::string line = "To spawn animal remains: %1 sec";
    Messager::Instance()->AddMessage(COUNTDOWN_LINE_ID, FormatArgInt(line, static_cast<int>(countdown)),
                                     DEVELOPER_CATEGORY);
    countdown -= dt;
    if (countdown > 0.0f) return;

    Census census = TakeCensus();
    // The wait grows with the population counted before this spawn: 6 live animals give (2 + 1) *
    // spawnTime, an empty level one spawnTime.
    countdown = (static_cast<float>(census.liveCount) * PER_ANIMAL_DELAY + 1.0f) * spawnTime;

    std::vector<vec2<int>> cells;
    world->PickSurfaceSpawnCells(batch, SpotRule(*world, census), cells);

    MonstersManager* monsters = MonstersManager::Instance();
    int32_t totalWeight = 0;
    for (AnimalSpawnEntry& entry : entries) {
        // Asked again at each spawn, so the total holds only the weights of kinds enabled now.
        entry.disabled = monsters->IsCreatureEnabled(entry.name) ? 0 : 1;
        if (!entry.disabled) totalWeight += entry.weight;
    }
    for (const vec2<int>& cell : cells) {
        const AnimalSpawnEntry* entry = ChooseEntry(census, totalWeight);
        if (!entry) break;
        monsters->CreateCreature(entry->name, &cell, 1);
        ++census.liveCount;
        spawnedFlag = 0;
    }
}

// With a view 40 cells wide whose left edge is at column 100, the band runs from column 80 to 160.
void AnimalSpawner::ViewBand(const World& world, int& firstColumn, int& lastColumn) {
    const float size = static_cast<float>(world.blockSize);
    const int w = static_cast<int>(world.viewSizeWorld.x / size);
    const int left = static_cast<int>(-world.scroll.x / size);
    firstColumn = left - w / 2;
    lastColumn = static_cast<int>(static_cast<float>(w) * 1.5f + static_cast<float>(left));
}

SurfaceSpawnRule AnimalSpawner::SpotRule(const World& world, const Census& census) {
    SurfaceSpawnRule rule;
    rule.useXRange = true;
    ViewBand(world, rule.xMin, rule.xMax);
    // Turns the column range into an excluded one, which keeps new animals from appearing in view.
    rule.keepInside = false;
    rule.avoidPoints = true;
    rule.points = census.cells;
    rule.pointRadius = territory / 2;
    rule.followPassability = true;
    rule.avoidHouses = true;
    rule.groundProperties = {PROPERTY_DIRT, PROPERTY_SNOW};
    return rule;
}

bool AnimalSpawner::Load(engFile& stream) {
    int32_t marker = 0;
    // The reads stop at the first failure, leaving the fields already read changed. The marker is
    // read to keep the stream in step and then dropped.
    return ReadUInt8(stream, &spawnedFlag) && ReadFloat(stream, &countdown) && ReadUInt8(stream, &populated) &&
           ReadInt32(stream, &marker);
}

Creature* AnimalSpawner::SpawnRandomAnimal(const vec2<int>& cell) {
    if (entries.empty()) return nullptr;
    // The weights play no part here, and a single entry is taken without drawing a random number.
    const size_t pick = entries.size() == 1 ? 0 : static_cast<size_t>(RandomBelow(static_cast<int>(entries.size())));
    return MonstersManager::Instance()->CreateCreature(entries[pick].name, &cell, 1);
}

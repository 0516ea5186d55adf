/*
 * Writes the plant records to the game stream as a count, three int32 a record and an end word,
 * reads them back in the same order, and refills the crystal timer from the level's configuration.
 */
#include "world/CreepPlantsManager.h"

#include "data/LevelConfig.h"
#include "framework/core/StreamHelpers.h"

void CreepPlantsManager::Save(engFile& stream) const {
    WriteInt32(stream, static_cast<int32_t>(plants.size()));
    for (const Plant& plant : plants) {
        WriteInt32(stream, plant.cell.x);
        WriteInt32(stream, plant.cell.y);
        WriteInt32(stream, plant.value);
    }
    WriteInt32(stream, 0x7fffffff);
}

bool CreepPlantsManager::Load(engFile& stream) {
    plants.clear();
    int32_t count = 0;
    // The 12 is the byte size of one record, three int32, and must change together with the fields
    // Save writes.
    if (!ReadRecordCount(stream, &count, 12)) return false;
    plants.resize(static_cast<size_t>(count));
    for (Plant& plant : plants)
        if (!ReadInt32(stream, &plant.cell.x) || !ReadInt32(stream, &plant.cell.y) || !ReadInt32(stream, &plant.value))
            return false;
    int32_t endWord = 0;
    return ReadInt32(stream, &endWord);
}

void CreepPlantsManager::SpawnCrystalsAndMushrooms(float) {}

void CreepPlantsManager::Process(float) {}

void CreepPlantsManager::ResetCrystalTimer() {
    crystalTimer = static_cast<float>(LevelConfig::Instance()->crystalAndMushroomsTimer);
}

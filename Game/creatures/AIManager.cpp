/*
 * Looks up build orders and workers by cell, scanning lists in order so that the first match wins,
 * and reads and writes a single word in the save stream.
 */
#include "creatures/AIManager.h"

#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "framework/core/StreamHelpers.h"

int AIManager::FindOrderBlockAt(const vec2<int>& cell, int property, bool negate) const {
    for (const std::unique_ptr<CharTask>& task : tasks) {
        if (task->cell != cell || task->buildType < 0) continue;
        // With negate false the type must have the property, with negate true it must lack it.
        if (TypeHasProperty(task->buildType, property) != negate) return task->buildType;
    }
    return -1;
}

IEnemyBase* AIManager::FindWorkerAt(const vec2<int>& cell) const {
    for (IEnemyBase* worker : workers)
        if (worker && worker->GetCell() == cell) return worker;
    return nullptr;
}

void AIManager::Save(engFile& stream) const { WriteInt32(stream, 0x7fffffff); }

bool AIManager::Load(engFile& stream) {
    int32_t endWord = 0;
    // Only a failed read counts as an error; the word's value is not compared.
    return ReadInt32(stream, &endWord);
}

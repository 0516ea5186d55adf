#include "quests/TaskManager.h"

#include "framework/core/StreamHelpers.h"

void TaskManager::Save(engFile& stream) const { WriteInt32(stream, 0x7fffffff); }

bool TaskManager::Load(engFile& stream) {
    int32_t endWord = 0;
    return ReadInt32(stream, &endWord);
}

/*
 * Keeps a record of when the tree in each grid cell was removed and moves it to and from a save
 * stream. Load must read in the order Save writes: count, pairs, end word.
 */
#include "world/Trees.h"

#include "framework/core/StreamHelpers.h"
#include "session/Game.h"
#include "world/World.h"

void Trees::RemoveTreeAt(const vec2<int>& cell) {
    if (!world || !world->IsInGrid(cell.x, cell.y)) return;
    removedAt[world->CellIndex(cell.x, cell.y)] = GameClock;
}

void Trees::Save(engFile& stream) const {
    WriteInt32(stream, static_cast<int32_t>(removedAt.size()));
    for (const auto& [cell, time] : removedAt) {
        WriteInt32(stream, cell);
        WriteFloat(stream, time);
    }
    WriteInt32(stream, 0x7fffffff);
}

bool Trees::Load(engFile& stream) {
    removedAt.clear();
    int32_t count = 0;
    // 8 is the size of one pair, a 4-byte cell index and a 4-byte float.
    if (!ReadRecordCount(stream, &count, 8)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t cell = 0;
        float time = 0.0f;
        if (!ReadInt32(stream, &cell) || !ReadFloat(stream, &time)) return false;
        removedAt[cell] = time;
    }
    int32_t endWord = 0;
    return ReadInt32(stream, &endWord);
}

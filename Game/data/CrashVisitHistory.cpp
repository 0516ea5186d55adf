/*
 * Keeps the cells in a vector, with a map from cell index to position in that vector for quick
 * lookup. Record adds or refreshes an entry and Touch only refreshes one; both stamp it with
 * GameClock. Nothing here erases a single entry, so the stored positions stay right until Load
 * clears both containers together. Save writes a count, the entries and a closing marker, and Load
 * reads them back in that order.
 */
#include "data/CrashVisitHistory.h"

#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

int32_t GridWidth() { return CurrentWorld ? CurrentWorld->width : 0; }

void LogRefusal(const char* what) {
    engLog::Instance()->Write(engLog::Message(
        engLog::LEVEL_ERROR, std::string("CrashVisitHistory::Load() damaged section refused: ") + what));
}

}  // namespace

void CrashVisitHistory::RecordIndex(int32_t key) {
    auto found = index.find(key);
    if (found != index.end()) {
        Entry& entry = entries[static_cast<size_t>(found->second)];
        entry.time = GameClock;
        entry.cellIndex = key;
        return;
    }
    // The size before the push is the new entry's position, so these two lines must keep their
    // order.
    index.emplace(key, static_cast<int32_t>(entries.size()));
    entries.push_back({GameClock, key});
}

void CrashVisitHistory::Record(const vec2<int>& cell) {
    lastCell = cell;
    // With a width of 100, cell (5, 2) gets key 205.
    RecordIndex(cell.x + cell.y * GridWidth());
}

void CrashVisitHistory::Touch(const vec2<int>& cell) {
    auto found = index.find(cell.x + cell.y * GridWidth());
    if (found != index.end()) entries[static_cast<size_t>(found->second)].time = GameClock;
}

void CrashVisitHistory::Save(engFile& stream) {
    const bool open = stream.IsOpen();
    if (open) WriteInt32(stream, static_cast<int32_t>(entries.size()));
    for (const Entry& entry : entries) {
        WriteFloat(stream, entry.time);
        WriteInt32(stream, entry.cellIndex);
    }
    if (open) WriteInt32(stream, END_MARKER);
}

bool CrashVisitHistory::Load(engFile& stream) {
    index.clear();
    entries.clear();
    const bool open = stream.IsOpen();
    int32_t count = 0;
    // Each entry is 8 bytes; a count the stream cannot hold is refused before
    // anything is read or allocated.
    if (open && !ReadRecordCount(stream, &count, 8)) {
        LogRefusal("entry count");
        return false;
    }
    // Widened to 64 bits before multiplying; without a World it is 0 and every entry is dropped.
    const int64_t cells = CurrentWorld ? int64_t{CurrentWorld->width} * CurrentWorld->height : 0;
    for (int32_t i = 0; i < count; ++i) {
        float savedTime = 0.0f;
        int32_t cellIndex = 0;
        if (!ReadFloat(stream, &savedTime) || !ReadInt32(stream, &cellIndex)) {
            LogRefusal("short entry");
            return false;
        }
        // The saved time is not kept: every cell counts as visited now.
        if (cellIndex < 0 || cellIndex >= cells) continue;
        // An index repeated in the file updates its first entry.
        RecordIndex(cellIndex);
    }
    if (open) {
        int32_t marker = 0;
        if (!ReadInt32(stream, &marker) || marker != END_MARKER) {
            index.clear();
            entries.clear();
            LogRefusal("end marker");
            return false;
        }
    }
    return true;
}

// The World's section of a save game: the running state of the level, then
// the map block and the trees. The section has no length of its own; the
// reader follows SaveVersion's gates.
#include <algorithm>
#include <string>

#include "framework/core/SavedRange.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/Trees.h"

namespace {

// Closes the running state, just ahead of the map block; Load reads the word back to stay in step
// with the stream.
constexpr int32_t END_WORD = 0x7fffffff;
// Two floats (8), six integers (24), the spare word (4), the timer (4), the effect slot (4) and
// the type (4) make 48. ReadRecordCount gets this size to judge the count, so it must change
// together with WriteFallingBlock.
constexpr int FALLING_RECORD_BYTES = 48;
// As Save writes it: type 4, cell 4, warned 1, time 4. The record is packed in the stream, so this
// is not the sizeof of the struct.
constexpr int SCHEDULED_REMOVAL_BYTES = 13;
constexpr const char* kReader = "World::Load()";
constexpr int32_t LAST_DAY_PHASE = 5;
constexpr float MAX_PHASE_SECONDS = 1.0e6f;
constexpr float MAX_SCROLL = 1.0e7f;
constexpr float MAX_GAME_SECONDS = 1.0e9f;
constexpr int32_t MAX_COUNTER = 1000000000;

// Logs the reason and returns false, so that a reader can refuse in one return statement. It does
// not touch the World; readers that must empty it call Clear(false) first.
bool Refuse(const char* what) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string("World::Load() ") + what));
    return false;
}

// Goes field by field, not as one block of memory, and ReadFallingBlock must take the fields in
// exactly this order.
void WriteFallingBlock(engFile& stream, const FallingBlockRecord& r) {
    WriteFloat(stream, r.pixelX);
    WriteFloat(stream, r.pixelY);
    for (int32_t value : {r.fromX, r.fromY, r.toX, r.toY, r.originX, r.originRow}) WriteInt32(stream, value);
    // The spare byte and its three bytes of padding.
    WriteUInt32(stream, r.spare);
    WriteFloat(stream, r.timer);
    WriteInt32(stream, r.effectSlot);
    WriteInt32(stream, r.typeIndex);
}

// Stops at the first short read and leaves r half filled; Load then drops the whole list, so a
// partial record never reaches fallingBlocks.
bool ReadFallingBlock(engFile& stream, FallingBlockRecord& r) {
    uint32_t spare = 0;
    if (!ReadFloat(stream, &r.pixelX) || !ReadFloat(stream, &r.pixelY)) return false;
    for (int32_t* value : {&r.fromX, &r.fromY, &r.toX, &r.toY, &r.originX, &r.originRow})
        if (!ReadInt32(stream, value)) return false;
    if (!ReadUInt32(stream, &spare) || !ReadFloat(stream, &r.timer) || !ReadInt32(stream, &r.effectSlot) ||
        !ReadInt32(stream, &r.typeIndex))
        return false;
    // The spare byte was widened to a 32-bit word for writing; only its low byte is kept.
    r.spare = static_cast<uint8_t>(spare);
    return true;
}

}  // namespace

// Goes through the list twice with the same test, once to count and once to write. The two tests
// must stay alike: one record more or less than the count would shift every field that follows in
// the section.
void World::SaveDynamicObjects(engFile& stream) {
    // An object whose looks are still changing is left out; the count says so.
    int32_t saved = 0;
    for (const Ref<DynamicEntity>& object : dynamicObjects)
        if (object && object->AttachmentsReady()) ++saved;
    WriteInt32(stream, saved);
    for (const Ref<DynamicEntity>& object : dynamicObjects)
        if (object && object->AttachmentsReady()) object->Save(stream, *this);
}

// Fills dynamicObjects and files each object by cell. It logs and clears the World itself on
// failure, so Load only passes the false on.
bool World::LoadDynamicObjects(engFile& stream) {
    int32_t count = 0;
    // The count is tested against the smallest possible record before reserve, so a damaged count
    // is refused before it can ask for a huge allocation.
    if (!ReadRecordCount(stream, &count, DynamicEntity::MIN_RECORD_BYTES)) {
        Clear(false);
        return Refuse("dynamic object count does not fit the file");
    }
    dynamicObjects.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        Ref<DynamicEntity> object(new DynamicEntity(-1, -1));
        if (!object->Load(stream, *this)) {
            Clear(false);
            return Refuse("short dynamic object");
        }
        dynamicObjects.push_back(object);
        // Filed only after its Load has succeeded, because the cell is worked out from the
        // object's loaded state.
        dynamicCells.File(object.Get(), DynamicObjectCell(*object));
    }
    return true;
}

// Writes the fields in the order Load reads them. There are no tags between them, so a field
// added, dropped or moved here needs the same change in Load, with a SaveVersion gate if older
// files are still to be read.
void World::Save(engFile& stream) {
    WriteInt32(stream, dayLight);
    WriteInt32(stream, dayPhase);
    WriteFloat(stream, scroll.x);
    WriteFloat(stream, scroll.y);
    WriteFloat(stream, phaseTimer);
    WriteInt32(stream, dayAlpha);
    WriteInt32(stream, nightAlpha);
    WriteInt32(stream, sunsetAlpha);

    WriteInt32(stream, static_cast<int32_t>(fallingBlocks.size()));
    for (const FallingBlockRecord& record : fallingBlocks) WriteFallingBlock(stream, record);

    SaveDynamicObjects(stream);

    WriteInt32(stream, static_cast<int32_t>(fallChecks.size()));
    // Only the cell is kept. Load queues the check again with zeros for the other values.
    for (const FallCheckRecord& check : fallChecks) WriteInt32(stream, check.cellIndex);

    SaveResourceStates(stream);
    SaveRecipeStates(stream);

    WriteInt32(stream, static_cast<int32_t>(digHistory.size()));
    for (const DigRecord& dig : digHistory) {
        WriteInt32(stream, dig.cellIndex);
        WriteFloat(stream, dig.gameTime);
    }
    WriteUInt8(stream, digHistoryEnabled);
    WriteInt32(stream, depthCounter);
    WriteInt32(stream, coinCounter);
    WriteInt32(stream, coinThreshold);
    WriteString(stream, parallaxName.ToString());
    WriteInt32(stream, trackedObjectId);

    // Only the records go out; the index by cell is rebuilt from them in Load.
    WriteInt32(stream, static_cast<int32_t>(scheduledRemovals.records.size()));
    for (const ScheduledRemovalRecord& removal : scheduledRemovals.records) {
        WriteInt32(stream, removal.typeIndex);
        WriteInt32(stream, removal.cellIndex);
        WriteUInt8(stream, removal.warned);
        WriteFloat(stream, removal.removeAt);
    }
    WriteInt32(stream, END_WORD);

    WriteMap(stream);
    if (trees) {
        trees->Save(stream);
    } else {
        // Load always expects a trees section, so a World without trees writes that of a temporary
        // Trees object.
        Trees(this).Save(stream);
    }
}

// Reads what Save wrote, in the same order. Falling blocks, fall checks and scheduled removals
// wait in local lists until the map has been read, because only then can their cells be tested
// against the grid. Returns false as soon as something is short or out of range.
bool World::Load(engFile& stream) {
    Clear(false);
    fallChecks.clear();

    if (!ReadInt32(stream, &dayLight) || !ReadInt32(stream, &dayPhase) || !ReadFloat(stream, &scroll.x) ||
        !ReadFloat(stream, &scroll.y) || !ReadFloat(stream, &phaseTimer) || !ReadInt32(stream, &dayAlpha) ||
        !ReadInt32(stream, &nightAlpha) || !ReadInt32(stream, &sunsetAlpha))
        return Refuse("short day and view fields");
    // The phase picks the day's step, the alphas are added to the gradient's
    // column and the timer is cast to whole seconds.
    if (!SavedInRange(kReader, "day phase", dayPhase, 0, LAST_DAY_PHASE) ||
        !SavedInRange(kReader, "day light", dayLight, 0, 255) || !SavedInRange(kReader, "day alpha", dayAlpha, 0, 255) ||
        !SavedInRange(kReader, "night alpha", nightAlpha, 0, 255) ||
        !SavedInRange(kReader, "sunset alpha", sunsetAlpha, 0, 255) ||
        !SavedFiniteInRange(kReader, "phase timer", phaseTimer, 0.0f, MAX_PHASE_SECONDS) ||
        !SavedFiniteInRange(kReader, "scroll x", scroll.x, -MAX_SCROLL, MAX_SCROLL) ||
        !SavedFiniteInRange(kReader, "scroll y", scroll.y, -MAX_SCROLL, MAX_SCROLL))
        return false;

    // Reused for each list below; every ReadRecordCount overwrites it, so a list must be sized
    // before the next count is read.
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, FALLING_RECORD_BYTES)) return Refuse("falling block count does not fit the file");
    std::vector<FallingBlockRecord> falling(static_cast<size_t>(count));
    for (FallingBlockRecord& record : falling)
        if (!ReadFallingBlock(stream, record)) return Refuse("short falling block");

    if (!LoadDynamicObjects(stream)) return false;

    // A fall check is a single 4-byte cell index in the stream.
    if (!ReadRecordCount(stream, &count, 4)) return Refuse("fall check count does not fit the file");
    std::vector<int32_t> checks(static_cast<size_t>(count));
    for (int32_t& cell : checks)
        if (!ReadInt32(stream, &cell)) return Refuse("short fall check");

    if (!LoadResourceStates(stream) || !LoadRecipeStates(stream)) return false;

    // Each dig takes 8 bytes: the cell index and the game time.
    if (!ReadRecordCount(stream, &count, 8)) return Refuse("dig history count does not fit the file");
    // Digs are read straight into the member, but their cells are tested only further down, once
    // the map has given the grid its size.
    digHistory.resize(static_cast<size_t>(count));
    for (DigRecord& dig : digHistory)
        if (!ReadInt32(stream, &dig.cellIndex) || !ReadFloat(stream, &dig.gameTime)) return Refuse("short dig history");
    std::string parallax;
    if (!ReadUInt8(stream, &digHistoryEnabled) || !ReadInt32(stream, &depthCounter) ||
        !ReadInt32(stream, &coinCounter) || !ReadInt32(stream, &coinThreshold) || !ReadString(stream, parallax))
        return Refuse("short dig counters or parallax name");
    // Digs count these up for as long as the level is played.
    if (!SavedInRange(kReader, "depth counter", depthCounter, 0, MAX_COUNTER) ||
        !SavedInRange(kReader, "coin counter", coinCounter, 0, MAX_COUNTER) ||
        !SavedInRange(kReader, "coin threshold", coinThreshold, -1, MAX_COUNTER))
        return false;
    // A save that holds the first name is given the second one's background set; this has to
    // happen before SetParallax looks the name up.
    if (parallax == "usual_normal") parallax = "usual_medium";
    // 31 characters and the closing zero fill the 32 of HashStringBase<32>.
    if (parallax.size() > 31) parallax.resize(31);
    SetParallax(HashStringBase<32>(parallax.c_str()));
    // Files below version 68 do not hold this word; reading it anyway would take the bytes of the
    // next field.
    if (SaveVersion >= 68 && !ReadInt32(stream, &trackedObjectId)) return Refuse("short tracked object");

    std::vector<ScheduledRemovalRecord> removals;
    // Below version 114 the list is absent, count included, and removals stays empty.
    if (SaveVersion >= 114) {
        if (!ReadRecordCount(stream, &count, SCHEDULED_REMOVAL_BYTES))
            return Refuse("scheduled removal count does not fit the file");
        removals.resize(static_cast<size_t>(count));
        for (ScheduledRemovalRecord& removal : removals)
            if (!ReadInt32(stream, &removal.typeIndex) || !ReadInt32(stream, &removal.cellIndex) ||
                !ReadUInt8(stream, &removal.warned) || !ReadFloat(stream, &removal.removeAt))
                return Refuse("short scheduled removal");
    }
    int32_t endWord = 0;
    if (!ReadInt32(stream, &endWord)) return Refuse("short end word");

    // From here on a failure clears the World, since part of a level may already be in place.
    if (!ReadMap(stream, nullptr)) {
        Clear(false);
        return false;
    }
    if (!trees) trees = new Trees(this);
    if (!trees->Load(stream)) {
        Clear(false);
        return Refuse("short trees section");
    }

    // A dig names a cell of the grid: the cell below it is found by adding
    // the width.
    for (const DigRecord& dig : digHistory)
        if (!SavedInRange(kReader, "dig history cell", dig.cellIndex, 0, int64_t{width} * height - 1) ||
            !SavedFiniteInRange(kReader, "dig history time", dig.gameTime, -MAX_GAME_SECONDS, MAX_GAME_SECONDS)) {
            Clear(false);
            return false;
        }

    // Records of the running state that name no cell of the loaded grid or
    // no block type would reach outside the tables when they run.
    const auto knownType = [this](int32_t type) { return type >= 0 && static_cast<size_t>(type) < blockTypes.size(); };
    // A record with a bad cell or type is skipped and the load goes on; one stale block is no
    // reason to refuse the whole save.
    for (FallingBlockRecord& record : falling) {
        if (!IsInGrid(record.fromX, record.fromY) || !IsInGrid(record.toX, record.toY) || !knownType(record.typeIndex))
            continue;
        // The saved slot named an effect of the game that wrote the file.
        record.effectSlot = -1;
        fallingBlocks.push_back(record);
    }
    for (int32_t cell : checks)
        if (IsValidIndex(cell)) QueueFallCheck(cell, 0, 0, 0);
    for (const ScheduledRemovalRecord& removal : removals) {
        if (!IsValidIndex(removal.cellIndex) || !knownType(removal.typeIndex)) continue;
        // The size is taken before the push, so it is the position the new record will get. For
        // cells 40, 41, 40 the index gives 40 position 0 and 41 position 1; the third emplace
        // inserts nothing and returns the entry for 40.
        const auto [at, inserted] =
            scheduledRemovals.index.emplace(removal.cellIndex, static_cast<int32_t>(scheduledRemovals.records.size()));
        if (inserted) {
            scheduledRemovals.records.push_back(removal);
        } else {
            // A second removal for the same cell replaces the first in place, which keeps one
            // record per cell and the index in step with the vector.
            scheduledRemovals.records[static_cast<size_t>(at->second)] = removal;
        }
    }
    // Comes last, when the resource states and the map are both loaded.
    RefreshResourceAvailability();
    return true;
}

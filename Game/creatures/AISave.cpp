// The agent section of a saved game: fixed fields, the path record, the
// slot decorations, three animation flags and the movement history. Older
// saves are read by their SaveVersion.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "creatures/AI.h"
#include "creatures/CellReach.h"
#include "creatures/PathContainer.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

// Sits between the fixed fields and the path record. Load reads these four bytes only to reach the
// path record and does not compare their value.
constexpr int32_t SEPARATOR = 0x7FFFFFFF;

// Only logs. The caller still has to return false itself to stop the load.
void LogRefused(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "AI::Load() " + why));
}

// Both halves are written even if the first one fails, and the result is true only when both
// succeeded.
bool WriteCell(engFile& stream, const vec2<int>& c) {
    const bool ok = WriteInt32(stream, c.x);
    return WriteInt32(stream, c.y) && ok;
}

bool WritePoint(engFile& stream, const vec2<float>& p) {
    const bool ok = WriteFloat(stream, p.x);
    return WriteFloat(stream, p.y) && ok;
}

// Reads x before y, matching WriteCell. If x cannot be read, y is not attempted and keeps its old
// value.
bool ReadCell(engFile& stream, vec2<int>& c) { return ReadInt32(stream, &c.x) && ReadInt32(stream, &c.y); }

bool ReadPoint(engFile& stream, vec2<float>& p) { return ReadFloat(stream, &p.x) && ReadFloat(stream, &p.y); }

// Save casts the signed value to an unsigned byte, and this casts it back: -1 is stored as 255 and
// returns as -1. On a failed read the output is left untouched.
bool ReadInt8(engFile& stream, int8_t& out) {
    uint8_t value = 0;
    if (!ReadUInt8(stream, &value)) return false;
    out = static_cast<int8_t>(value);
    return true;
}

// A list count that the bytes left can hold at minBytes an entry; refused
// with a log line before anything is allocated or looped over.
bool ReadCount(engFile& stream, int minBytes, const char* what, int32_t& count) {
    if (!ReadInt32(stream, &count)) return false;
    // A stream that is not valid counts as an empty list and as success, so the caller's loop runs
    // zero times and the load carries on.
    if (!stream.IsValid()) {
        count = 0;
        return true;
    }
    // Taken after the count itself was read, so only the bytes behind it are measured. The sum is
    // done in 64 bits because a large count times the entry size would overflow an int. With 100
    // bytes left and 8 per entry, 12 entries pass (96) and 13 are refused (104).
    const int64_t remaining = int64_t{stream.GetSize()} - stream.Tell();
    if (count < 0 || int64_t{count} * minBytes > remaining) {
        LogRefused(std::string(what) + " count out of range: " + std::to_string(count));
        return false;
    }
    return true;
}

// The slot lists of versions 102 and 103, read and dropped.
bool SkipOldSlotLists(engFile& stream) {
    // A text is at least its length and its zero byte.
    static const struct { uint32_t valueBytes; const char* what; } kLists[] = {
        {4, "old slot pick"}, {16, "old slot colour"}, {1, "old slot flag"}};
    for (const auto& list : kLists) {
        int32_t count = 0;
        // Five bytes for the shortest text plus the value give minimums of 9, 21 and 6 bytes an
        // entry for the three lists.
        if (!ReadCount(stream, 5 + list.valueBytes, list.what, count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            std::string text;
            if (!ReadString(stream, text)) return false;
            // Must hold the largest valueBytes in the table above, which is 16 for the colours.
            uint8_t skipped[16];
            if (stream.IsValid() && stream.Read(skipped, list.valueBytes) != list.valueBytes) return false;
        }
    }
    return true;
}

}  // namespace

// The order and width of these writes are the file format, and Load must consume them in exactly
// the same sequence. A new field has to be added at the same place in both methods, with a
// SaveVersion test in Load so that older saves, which lack it, still line up.
void AI::Save(engFile& stream) {
    WriteString(stream, name.ToString());
    WriteInt32(stream, state);
    WritePoint(stream, position);
    WritePoint(stream, velocity);
    WriteInt32(stream, job);
    WriteInt32(stream, stateBeforeFall);
    WriteInt32(stream, pendingState);
    WriteCell(stream, cell);
    WriteFloat(stream, fallDistance);
    WriteFloat(stream, idleTime);
    WriteFloat(stream, stoppedTime);
    WriteFloat(stream, timeUnderWater);
    WriteInt32(stream, cellsFallen);
    WriteUInt8(stream, static_cast<uint8_t>(facing));
    WriteUInt8(stream, dropThrough);
    WriteCell(stream, dropThroughCell);
    WriteInt32(stream, climbDirection);
    WriteUInt8(stream, dead);
    WriteInt32(stream, jumpDirection);
    WriteUInt8(stream, smallFlag2);
    WriteFloat(stream, moveTimer1);
    WriteFloat(stream, moveTimer2);
    WriteUInt8(stream, smallFlag4);
    WriteFloat(stream, health);
    WriteFloat(stream, maxHealth);
    WriteFloat(stream, food);
    WriteInt32(stream, satiety);
    WriteFloat(stream, age);
    WriteUInt8(stream, cellChanged);
    WriteCell(stream, rawCell);
    WriteCell(stream, lastRouteCell);
    WriteCell(stream, nextWaypoint);
    WriteCell(stream, secondWaypoint);
    WriteCell(stream, thirdWaypoint);
    WriteUInt8(stream, landed);
    WriteUInt8(stream, fallTarget);
    WriteCell(stream, fallTargetCell);
    WriteUInt8(stream, smallFlag5);
    WritePoint(stream, physicsVelocity);
    WriteInt32(stream, resumeState);
    WriteInt32(stream, resumeJob);
    WriteFloat(stream, timedActionTimer);
    WriteInt32(stream, animationIndex);
    // The facing goes out a second time. Load reads both bytes into the same member, so the later
    // one wins, and dropping either would shift everything after it.
    WriteUInt8(stream, static_cast<uint8_t>(facing));
    WriteFloat(stream, rotation);
    WriteUInt8(stream, mayBeCrushed);
    WriteUInt8(stream, collides);
    WriteUInt8(stream, falls);
    WriteUInt8(stream, drowningExempt);
    WriteUInt8(stream, swimCapable);
    WriteUInt8(stream, diving);
    WriteUInt8(stream, carriedOff);
    if (stream.IsOpen()) WriteInt32(stream, SEPARATOR);
    // Load expects a path record every time, so an agent without a path writes that of a
    // default-constructed container.
    if (path)
        path->Save(stream);
    else
        PathContainer().Save(stream);

    // Three counted lists follow: picks, colours and flags. Each entry starts with the hash of the
    // slot's name rather than its text, and Load passes that hash to the matching ApplySlot
    // method. Entries take 8, 8 and 5 bytes, the sizes Load gives to ReadCount.
    WriteInt32(stream, static_cast<int32_t>(animationSlots[0].size()));
    for (const AISlotRecord& record : animationSlots[0]) {
        WriteUInt32(stream, record.name.hash);
        WriteInt32(stream, record.pick);
    }
    WriteInt32(stream, static_cast<int32_t>(animationSlots[1].size()));
    for (const AISlotRecord& record : animationSlots[1]) {
        WriteUInt32(stream, record.name.hash);
        // Packs the colour into one 32-bit value with the top byte fixed at 0xFF: r 255, g 128, b
        // 0 becomes 0xFFFF8000. The masks keep a channel outside 0 to 255 from spilling into its
        // neighbour, so 256 is stored as 0.
        const TBaseColor3<int>& c = record.color;
        WriteUInt32(stream, 0xFF000000u + ((static_cast<uint32_t>(c.r) & 0xFF) << 16) +
                                ((static_cast<uint32_t>(c.g) & 0xFF) << 8) + (static_cast<uint32_t>(c.b) & 0xFF));
    }
    WriteInt32(stream, static_cast<int32_t>(animationSlots[2].size()));
    for (const AISlotRecord& record : animationSlots[2]) {
        WriteUInt32(stream, record.name.hash);
        WriteUInt8(stream, record.flag);
    }
    WriteUInt8(stream, keepAnimation);
    WriteUInt8(stream, actionAnimationHeld);
    WriteUInt8(stream, freezePose);
    WriteInt32(stream, static_cast<int32_t>(history.size()));
    for (const vec2<int>& c : history) WriteCell(stream, c);
}

// Reads what Save wrote, with SaveVersion deciding which parts exist and how wide they are. Values
// go straight into the members and are checked afterwards, so a false result leaves the agent
// partly overwritten.
bool AI::Load(engFile& stream) {
    std::string kind;
    if (!ReadString(stream, kind)) return false;
    // Without an open stream the agent keeps its current name.
    if (stream.IsOpen()) name.AssignString(kind.c_str());

    // The chain stops at the first failed read, and its order has to mirror Save field by field.
    if (!ReadInt32(stream, &state) || !ReadPoint(stream, position) || !ReadPoint(stream, velocity) ||
        !ReadInt32(stream, &job) || !ReadInt32(stream, &stateBeforeFall) || !ReadInt32(stream, &pendingState) ||
        !ReadCell(stream, cell) || !ReadFloat(stream, &fallDistance) || !ReadFloat(stream, &idleTime) ||
        !ReadFloat(stream, &stoppedTime) || !ReadFloat(stream, &timeUnderWater) || !ReadInt32(stream, &cellsFallen) ||
        !ReadInt8(stream, facing) || !ReadUInt8(stream, &dropThrough) || !ReadCell(stream, dropThroughCell) ||
        !ReadInt32(stream, &climbDirection) || !ReadUInt8(stream, &dead) || !ReadInt32(stream, &jumpDirection) ||
        !ReadUInt8(stream, &smallFlag2) || !ReadFloat(stream, &moveTimer1) || !ReadFloat(stream, &moveTimer2) ||
        !ReadUInt8(stream, &smallFlag4) || !ReadFloat(stream, &health) || !ReadFloat(stream, &maxHealth) ||
        !ReadFloat(stream, &food) || !ReadInt32(stream, &satiety) || !ReadFloat(stream, &age) ||
        !ReadUInt8(stream, &cellChanged) || !ReadCell(stream, rawCell) || !ReadCell(stream, lastRouteCell) ||
        !ReadCell(stream, nextWaypoint) || !ReadCell(stream, secondWaypoint) || !ReadCell(stream, thirdWaypoint) ||
        !ReadUInt8(stream, &landed) || !ReadUInt8(stream, &fallTarget) || !ReadCell(stream, fallTargetCell) ||
        !ReadUInt8(stream, &smallFlag5) || !ReadPoint(stream, physicsVelocity) || !ReadInt32(stream, &resumeState) ||
        !ReadInt32(stream, &resumeJob) || !ReadFloat(stream, &timedActionTimer) ||
        !ReadInt32(stream, &animationIndex) || !ReadInt8(stream, facing))
        return false;
    // Checked together once all of them are in, so that no cell outside the permitted reach gets
    // past this point.
    for (const vec2<int>* c : {&cell, &dropThroughCell, &rawCell, &lastRouteCell, &nextWaypoint, &secondWaypoint,
                               &thirdWaypoint, &fallTargetCell})
        if (!IsWithinReach(*c)) {
            LogRefused("cell " + std::to_string(c->x) + "," + std::to_string(c->y) + " lies beyond any level");
            return false;
        }
    if (!IsWithinReach(position) || !IsWithinReach(velocity) || !IsWithinReach(physicsVelocity)) {
        LogRefused("position or velocity is not a number or lies beyond any level");
        return false;
    }
    // From version 156 the rotation is a float; before that it was a whole number of degrees. Both
    // take four bytes, so reading the wrong kind would not fail but would give a nonsense angle.
    if (SaveVersion >= 156) {
        if (!ReadFloat(stream, &rotation)) return false;
    } else {
        int32_t degrees = static_cast<int32_t>(rotation);
        if (!ReadInt32(stream, &degrees)) return false;
        rotation = static_cast<float>(degrees);
    }
    // The timers are counted in whole seconds and frames: one beyond an int
    // would be cast into nothing sound.
    for (const float timer : {fallDistance, idleTime, stoppedTime, timeUnderWater, moveTimer1, moveTimer2,
                              timedActionTimer})
        if (!std::isfinite(timer) || std::fabs(timer) > kLongestTimer) {
            LogRefused("timer " + std::to_string(timer) + " is not a number a creature keeps");
            return false;
        }
    // Unlike the timers, these values have no upper limit here and need only be finite. A NaN
    // would make every later ordering comparison with it false.
    for (const float value : {health, maxHealth, food, age, rotation})
        if (!std::isfinite(value)) {
            LogRefused("health, food, age or rotation is not a number");
            return false;
        }
    if (!ReadUInt8(stream, &mayBeCrushed) || !ReadUInt8(stream, &collides) || !ReadUInt8(stream, &falls) ||
        !ReadUInt8(stream, &drowningExempt) || !ReadUInt8(stream, &swimCapable) || !ReadUInt8(stream, &diving))
        return false;
    // The version is tested first, so no byte is consumed from a save older than 154, and the
    // member keeps the value it had.
    if (SaveVersion >= 154 && !ReadUInt8(stream, &carriedOff)) return false;
    int32_t separator = 0;
    if (!ReadInt32(stream, &separator)) return false;
    // An existing container is reused and a new one is made only when there is none, since the
    // record is always present in the stream.
    if (!path) path = new PathContainer();
    if (!path->Load(stream)) return false;

    if (SaveVersion >= 104) {
        int32_t count = 0;
        if (!ReadCount(stream, 8, "slot pick", count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t hash = 0;
            int32_t pick = 0;
            if (!ReadUInt32(stream, &hash) || !ReadInt32(stream, &pick)) return false;
            ApplySlotPick(hash, pick);
        }
        // Colours take 4 bytes in versions 198 to 229 and from 260 on, and 16 bytes in the others,
        // so 229 is packed, 230 is wide and 260 is packed again. With the 4-byte hash that makes 8
        // or 20 bytes an entry. This only sets the bound for ReadCount; ReadColorFromStream does
        // the decoding.
        const bool packed = (SaveVersion >= 198 && SaveVersion <= 229) || SaveVersion >= 260;
        if (!ReadCount(stream, packed ? 8 : 20, "slot colour", count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t hash = 0;
            TBaseColor3<int> color;
            if (!ReadUInt32(stream, &hash) || !ReadColorFromStream(stream, color)) return false;
            ApplySlotColor(hash, color);
        }
        if (!ReadCount(stream, 5, "slot flag", count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t hash = 0;
            uint8_t flag = 0;
            if (!ReadUInt32(stream, &hash) || !ReadUInt8(stream, &flag)) return false;
            // Any nonzero byte counts as set.
            ApplySlotFlag(hash, flag != 0);
        }
    } else if (SaveVersion >= 102) {
        // The old lists are keyed by text and are not applied, but their bytes must be consumed so
        // that the next reader of the stream starts at the right place.
        if (!SkipOldSlotLists(stream)) return false;
    }

    // Saves before 110 end without these flags, which then keep their current values.
    if (SaveVersion >= 110 &&
        (!ReadUInt8(stream, &keepAnimation) || !ReadUInt8(stream, &actionAnimationHeld) || !ReadUInt8(stream, &freezePose)))
        return false;
    if (SaveVersion >= 141) {
        int32_t count = 0;
        // A cell is two 4-byte integers, hence 8 bytes an entry.
        if (!ReadCount(stream, 8, "history", count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            vec2<int> c;
            if (!ReadCell(stream, c)) return false;
            if (!IsWithinReach(c)) {
                LogRefused("history cell " + std::to_string(c.x) + "," + std::to_string(c.y) +
                           " lies beyond any level");
                return false;
            }
            // A cell already in the history is skipped, so the first occurrence fixes its place:
            // (1,2), (3,4), (1,2) loads into an empty history as two cells. The list is not
            // cleared beforehand, so loaded cells go behind any already there.
            if (std::find(history.begin(), history.end(), c) == history.end()) history.push_back(c);
        }
    }
    return true;
}

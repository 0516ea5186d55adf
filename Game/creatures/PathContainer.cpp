/*
 * Holds what a path search was asked for and what it produced, and lets a walker look points up by
 * position or by cell. SetRequest fills in the question, the search appends points, and the walker
 * moves index along them, with IsAtGoal telling when to stop. Save and Load carry part of the
 * record through a stream; start, goals, length and the stopped mark are not written, so they keep
 * their former values after a load.
 */
#include "creatures/PathContainer.h"

#include <string>

#include "creatures/CellReach.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "session/GameSaveHeader.h"

PathContainer::PathContainer(const PathContainer& other) : ReferenceCount(other) {
    *this = other;
}

// The copy constructor comes through here as well, so a new field has to be added in this one
// place. The reference count of the base is left alone: it belongs to the object, not to its
// contents.
PathContainer& PathContainer::operator=(const PathContainer& other) {
    if (this == &other) return *this;
    goals = other.goals;
    goal = other.goal;
    start = other.start;
    flags = other.flags;
    found = other.found;
    index = other.index;
    pointCount = other.pointCount;
    length = other.length;
    stopped = other.stopped;
    points = other.points;
    goalMoveFlag = other.goalMoveFlag;
    return *this;
}

// Only the question changes here; the points and found flag of an earlier search stay until
// Calculate starts a new one.
void PathContainer::SetRequest(const vec2<int>& goalCell, uint8_t requestFlags) {
    goals.clear();
    flags = requestFlags;
    goal = goalCell;
}

PathPoint* PathContainer::GetPoint(int position) const {
    if (position < 0 || position >= PointCount()) return nullptr;
    return points[position].Get();
}

PathPoint* PathContainer::PointAt(int offset) const {
    // A new container has index -1, so offset 0 gives null and offset 1 gives the first point.
    return GetPoint(index + offset);
}

namespace {

template <class Match>
PathPoint* FindFrom(const std::vector<Ref<PathPoint>>& points, int from, Match match) {
    if (from < 0 || from >= static_cast<int>(points.size())) from = 0;
    for (size_t i = from; i < points.size(); ++i)
        if (points[i] && match(*points[i])) return points[i].Get();
    return nullptr;
}

int CellDistanceSq(const vec2<int>& a, const vec2<int>& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

PathPoint* PathContainer::FindPointFrom(const vec2<int>& cell, int from) const {
    return FindFrom(points, from, [&](const PathPoint& p) { return p.Cell() == cell; });
}

PathPoint* PathContainer::FindNearPointFrom(const vec2<int>& cell, int from) const {
    // A cell offset by (1, 1) has a squared distance of 2 and matches, while one offset by (2, 0)
    // has 4 and does not: the cell itself and its eight neighbours qualify.
    return FindFrom(points, from, [&](const PathPoint& p) { return CellDistanceSq(p.Cell(), cell) < 3; });
}

bool PathContainer::IsAtGoal(const vec2<int>& cell) const {
    if ((flags & 1) && cell == goal) return true;
    // A path may pass beside its goal early and still have a detour to make, so nearness counts
    // only from the last two points on. With 10 points that means index 8 or more; a path of one
    // point or none needs no such progress.
    if ((flags & 2) && CellDistanceSq(cell, goal) <= 2)
        return PointCount() <= 1 || index >= PointCount() - 2;
    return false;
}

bool PathContainer::Save(engFile& stream) const {
    bool ok = WriteUInt8(stream, found);
    // The write stands before ok in each of these lines, so it is still attempted after an earlier
    // failure. The order and widths must match what Load reads for the current save version.
    ok = WriteInt32(stream, index) && ok;
    ok = WriteInt32(stream, pointCount) && ok;
    ok = WriteInt32(stream, goal.x) && ok;
    ok = WriteInt32(stream, goal.y) && ok;
    ok = WriteUInt8(stream, flags) && ok;
    ok = WriteInt32(stream, PointCount()) && ok;
    for (const Ref<PathPoint>& p : points) {
        // A null entry never comes from a search; it saves as an empty point.
        const PathPoint empty;
        const PathPoint& point = p ? *p : empty;
        ok = WriteInt32(stream, point.x) && ok;
        ok = WriteInt32(stream, point.y) && ok;
        ok = WriteUInt8(stream, point.visits) && ok;
        ok = WriteInt32(stream, point.moveData) && ok;
        ok = WriteInt32(stream, point.moveFlags) && ok;
    }
    ok = WriteInt32(stream, END_MARKER) && ok;
    return ok;
}

namespace {

void LogRefused(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "PathContainer::Load() " + why));
}

}  // namespace

// Values go straight into the members, so after a false return the container may be partly filled
// and should not be walked.
bool PathContainer::Load(engFile& stream) {
    int32_t value = 0;
    if (!ReadUInt8(stream, &found)) return false;
    if (!ReadInt32(stream, &index)) return false;
    if (!ReadInt32(stream, &pointCount)) return false;
    if (!ReadInt32(stream, &goal.x) || !ReadInt32(stream, &goal.y)) return false;
    if (!ReadUInt8(stream, &flags)) return false;
    if (!IsWithinReach(goal)) {
        LogRefused("goal " + std::to_string(goal.x) + "," + std::to_string(goal.y) + " lies beyond any level");
        return false;
    }

    const bool hasVisits = SaveVersion >= 73;
    const bool hasMoveData = SaveVersion >= 113;
    const bool hasPlaceholder = SaveVersion >= 74 && !hasMoveData;
    const bool hasMoveFlags = SaveVersion >= 170;
    // The size of one saved point in bytes. Version 80 has visits and the placeholder, giving 8 +
    // 1 + 1 = 10; version 170 has visits, move data and move flags, giving 8 + 1 + 4 + 4 = 17,
    // which is what Save writes.
    const int pointBytes = 8 + (hasVisits ? 1 : 0) + (hasMoveData ? 4 : 0) + (hasPlaceholder ? 1 : 0) +
                           (hasMoveFlags ? 4 : 0);
    // The count is checked before anything is allocated for it: a path
    // never holds more than the reconstruction keeps.
    if (!ReadInt32(stream, &value)) return false;
    const int64_t remaining = stream.IsValid() ? int64_t{stream.GetSize()} - stream.Tell() : 0;
    if (value < 0 || value > MAX_POINTS || int64_t{value} * pointBytes > remaining) {
        LogRefused("point count out of range: " + std::to_string(value));
        return false;
    }
    points.reserve(points.size() + value);
    for (int32_t i = 0; i < value; ++i) {
        Ref<PathPoint> point(new PathPoint);
        if (!ReadInt32(stream, &point->x) || !ReadInt32(stream, &point->y)) return false;
        if (!IsWithinReach(point->Cell())) {
            LogRefused("point " + std::to_string(point->x) + "," + std::to_string(point->y) + " lies beyond any level");
            return false;
        }
        if (hasVisits && !ReadUInt8(stream, &point->visits)) return false;
        if (hasMoveData && !ReadInt32(stream, &point->moveData)) return false;
        uint8_t discarded = 0;
        // The placeholder byte carries nothing that is kept, but it has to be consumed or the
        // following point would be read one byte early.
        if (hasPlaceholder && !ReadUInt8(stream, &discarded)) return false;
        if (hasMoveFlags && !ReadInt32(stream, &point->moveFlags)) return false;
        points.push_back(point);
    }
    // The walkers step from the index to the points beside it; one far
    // outside any path would run their arithmetic past the int range. A
    // walk may end with its index just past its points, which loads.
    if (index < -MAX_POINTS || index > MAX_POINTS + 1) {
        LogRefused("point index " + std::to_string(index) + " outside any path");
        return false;
    }
    // Consumes the end marker, so that the stream stands at whatever follows this record.
    return ReadInt32(stream, &value);
}

// A search node of the path finder and the request-and-result record that
// the requester, the search and the walker share.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engFile;

class PathPoint : public ReferenceCount {
public:
    PathPoint() = default;
    PathPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    vec2<int> Cell() const { return vec2<int>(x, y); }

    int32_t x = 0;
    int32_t y = 0;
    int32_t g = 0;
    int32_t h = 0;
    int32_t f = 0;
    // Not counted: the parent lives in the same maker's node store.
    PathPoint* parent = nullptr;
    // How often the walker passed this point; saved with the path.
    uint8_t visits = 0;
    uint8_t expanded = 0;
    int32_t moveData = 0;
    int32_t moveFlags = 0;
    uint8_t deadEnd = 0;

    // The search's own bookkeeping, so that list membership is not a scan:
    // the position in the open list and in its index (-1 outside them) and
    // whether the node went into the closed list.
    int32_t openSlot = -1;
    int32_t heapSlot = -1;
    uint8_t closed = 0;
};

class PathContainer : public ReferenceCount {
public:
    // The most points a reconstruction keeps, and so a saved path may hold.
    static constexpr int32_t MAX_POINTS = 1001;
    static constexpr int32_t END_MARKER = 0x7FFFFFFF;

    PathContainer() = default;
    // Shares the points (each counted once more) and copies the rest.
    PathContainer(const PathContainer& other);
    PathContainer& operator=(const PathContainer& other);
    ~PathContainer() override = default;

    void SetRequest(const vec2<int>& goalCell, uint8_t requestFlags);
    // The point at index + offset, null outside the list.
    PathPoint* PointAt(int offset) const;
    PathPoint* GetPoint(int position) const;
    // From position from (0 when outside the list) on: the first point in
    // the cell, or within one cell of it.
    PathPoint* FindPointFrom(const vec2<int>& cell, int from) const;
    PathPoint* FindNearPointFrom(const vec2<int>& cell, int from) const;
    bool IsAtGoal(const vec2<int>& cell) const;

    bool Save(engFile& stream) const;
    // Appends the saved points (no parents) to those held; reads the fields
    // of older saves by SaveVersion. False at the first failed read, or for
    // a point count no path can have or the stream cannot hold.
    bool Load(engFile& stream);

    int32_t PointCount() const { return static_cast<int32_t>(points.size()); }

    std::vector<vec2<int>> goals;
    vec2<int> goal;
    vec2<int> start;
    uint8_t flags = 1;
    uint8_t found = 0;
    int32_t index = -1;
    int32_t pointCount = 0;
    int32_t length = 0;
    uint8_t stopped = 0;
    std::vector<Ref<PathPoint>> points;
    uint8_t goalMoveFlag = 0;
};

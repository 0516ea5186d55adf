// The base of the creatures that fly freely through open cells without
// gravity: it roams in free-flight hops around an optional home centre,
// hovers a second between hops, and pays clan experience once when killed.
// The little dragon stands on it.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/Creature.h"

class Flyes : public Creature {
public:
    Flyes(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = 0);
    ~Flyes() override;

    void Update(float dt) override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) override;
    // A flyer can be anywhere open.
    bool IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) override;
    bool CanHoldAt(int x, int y, bool flag) override;
    // The walker's steps and go-to checks are for feet: the flyer steers by
    // velocity in its own update.
    void StepMove() override {}
    void UpdateGoTo() override {}

    // The result of a free-flight hop, found or not.
    void OnHopBuilt(bool found);
    // The velocity towards the current path point, and the stop at its end.
    void SteerAlongPath();

    // Farthest cell of a hop from the flyer (cells).
    int32_t hopMax = 8;
    // The home centre; (0, 0) means none.
    int32_t homeX = 0;
    int32_t homeY = 0;
    // "params/home_center_radius".
    int32_t homeRadius = 0;

    // Not saved: the kill experience was paid.
    uint8_t killPaid = 0;
};

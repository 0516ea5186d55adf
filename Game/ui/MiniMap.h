// The overview of the whole level in the in-game panel. For now what the
// game's update calls of it; its samples, marks and drawing come with the
// minimap itself.
#pragma once

#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class MiniMap : public ReferenceCount, public IInstance<MiniMap> {
public:
    MiniMap() = default;
    MiniMap(const MiniMap&) = delete;
    MiniMap& operator=(const MiniMap&) = delete;

    // Once a frame while a level is played, with the frame time before the
    // game speed.
    void Update(float dt) { (void)dt; }
    // Renders the overview at the display origin and width the panel gave.
    void Draw() {}
    // True when the overview takes the pointer event.
    bool OnPointer(int kind, int x, int y) {
        (void)kind;
        (void)x;
        (void)y;
        return false;
    }

    // Marks an attack at the cell unless a mark already lies within 10 cells,
    // so that one fight shows as one mark.
    void AddAttackMark(int x, int y) {
        for (const vec2<int>& mark : attackMarks) {
            const int dx = mark.x - x;
            const int dy = mark.y - y;
            if (dx * dx + dy * dy <= ATTACK_MARK_SPACING * ATTACK_MARK_SPACING) return;
        }
        attackMarks.push_back(vec2<int>(x, y));
    }
    static constexpr int ATTACK_MARK_SPACING = 10;
    std::vector<vec2<int>> attackMarks;

    bool shown = true;
    // Display width in pixels and display origin, set by the panel as it
    // draws the "minimap" object.
    float size = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
};

// The overview of the whole level in the in-game panel: a coarse grid of
// cell classes sampled from the World every 4 s, the home, the dwarves as
// dots, the view's frame and short-lived marks where the colony was hit.
// A press on it moves the camera there, a drag scrolls the view.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class World;
class engImage;
class engParticleEmitterRef;

struct AttackMark {
    std::unique_ptr<engParticleEmitterRef> effect;
    int x = 0;
    int y = 0;
    float secondsLeft = 0.0f;

    AttackMark();
    AttackMark(AttackMark&&) noexcept;
    AttackMark& operator=(AttackMark&&) noexcept;
    ~AttackMark();
};

class MiniMap : public ReferenceCount, public IInstance<MiniMap> {
public:
    MiniMap();
    ~MiniMap() override;
    MiniMap(const MiniMap&) = delete;
    MiniMap& operator=(const MiniMap&) = delete;

    // The class of a grid cell.
    enum CellClass : int32_t {
        CLASS_UNREVEALED = 0,
        CLASS_SKY = 1,
        CLASS_UNDERGROUND = 2,
        CLASS_BACK_WALL = 3,
        CLASS_SOLID = 4,
        CLASS_ICE = 5,
    };
    static constexpr float REBUILD_INTERVAL = 4.0f;

    // Once a frame while a level is played, with the frame time before the
    // game speed: fits the drawn size to the World, ages the attack marks
    // (even while hidden) and rebuilds the grid when its countdown runs out.
    void Update(float dt);
    // The World's shape scaled so that its longer side is the given length;
    // zero for a World without cells.
    static vec2<float> FitWorld(const World& world, float longer);
    // Samples the current World into the class grid: one cell per step x
    // step square (its upper-left cell), the step growing with the width
    // from 1 to 10 so that the grid stays about 70 cells wide.
    void Rebuild();
    // Background, terrain, homes, dwarves, marks, the view's frame and the
    // border, at the origin the panel gave; nothing while hidden.
    void Draw();
    // True when the overview takes the pointer event: a press inside eases
    // the camera there, a drag that began with it scrolls the view while
    // inside and is still taken outside; a release only ends the drag.
    bool OnPointer(int kind, int x, int y);

    // Marks an attack at the cell unless a live mark lies closer than 10
    // cells, so that one fight shows as one mark; none when the effect
    // cannot be loaded.
    void AddAttackMark(int x, int y);
    // The cells of the live marks, oldest first.
    std::vector<vec2<int>> MarkCells() const;
    static constexpr int ATTACK_MARK_SPACING = 10;
    static constexpr float ATTACK_MARK_SECONDS = 5.0f;
    static constexpr float DOT_SCALE = 0.6f;
    // Oldest first.
    std::vector<AttackMark> marks;
    // A press inside the map is being held.
    bool dragging = false;
    // "gfx/templates/round", drawn for every dwarf.
    std::unique_ptr<engImage> dotImage;

    // Row-major classes, gridWidth x gridHeight.
    std::vector<int32_t> cells;
    int32_t gridWidth = 0;
    int32_t gridHeight = 0;
    // 0 at first, so the first update samples the World.
    float rebuildCountdown = 0.0f;

    bool shown = true;
    // Display width in pixels and display origin, set by the panel as it
    // draws the "minimap" object.
    float size = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    // Drawn size in pixels: the World's shape with its longer side size.
    float width = 0.0f;
    float height = 0.0f;
};

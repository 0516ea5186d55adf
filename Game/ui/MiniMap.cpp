/*
 * Draws a small map of the world and turns presses and drags on it into camera moves. Update fits
 * the map's width and height to the world and rebuilds a coarse grid of terrain classes at
 * intervals; Draw and OnPointer rely on that size, so Update has to run first. Terrain can
 * therefore lag behind the world, while workers and the view frame are read afresh in each Draw.
 * Cell positions are divided by the world's size in cells, worker positions and scroll by its size
 * in pixels.
 */
#include "ui/MiniMap.h"

#include <algorithm>

#include "IEngine.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/engImage.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// About this many grid cells across, never more than one per 10 x 10 cells.
constexpr int kGridColumns = 70;
constexpr int kMostStep = 10;

// A type that movers cannot pass; null for none.
const BlockType* SolidType(const World& world, int index) {
    // A passable block counts as no block, which lets ClassOf look on to the layer behind it.
    const BlockType* type = world.GetBlockType(index);
    return type && !type->through ? type : nullptr;
}

bool IsIce(const BlockType& type) {
    if (type.properties.bits.Has(PROPERTY_ICE) || type.properties.bits.Has(PROPERTY_BIOME_ICE)) return true;
    // Only "biome_ice" is inherited: the children of an "ice" type are rock.
    const BlockType* parent = type.GetParent();
    // One step up only: a grandparent's property is not asked for.
    return parent && parent->properties.bits.Has(PROPERTY_BIOME_ICE);
}

// The order of the tests is the priority: an unrevealed cell gives away nothing else, a front
// block covers the back wall, and the horizon decides only where neither is solid. The row is a
// world row, not a grid row.
int32_t ClassOf(const World& world, const WorldCell& cell, int row) {
    if (cell.flags & CELL_UNREVEALED) return MiniMap::CLASS_UNREVEALED;
    const BlockType* front = SolidType(world, cell.fg);
    if (front) return IsIce(*front) ? MiniMap::CLASS_ICE : MiniMap::CLASS_SOLID;
    if (SolidType(world, cell.bg)) return MiniMap::CLASS_BACK_WALL;
    return row < world.horizonRow ? MiniMap::CLASS_SKY : MiniMap::CLASS_UNDERGROUND;
}

// Draw indexes the table below by class and checks the range up to CLASS_ICE, so a new class needs
// an entry there and a wider check.
struct ClassColor {
    uint8_t r, g, b;
};
// By class; the sky is not painted.
constexpr ClassColor kClassColors[] = {{0, 0, 0},     {0, 0, 0},     {59, 28, 5},
                                       {134, 63, 11}, {176, 84, 15}, {206, 236, 255}};

}  // namespace

void MiniMap::Rebuild() {
    // Emptied before the tests, so that without a world the grid has size 0 and Draw skips the
    // terrain.
    cells.clear();
    gridWidth = gridHeight = 0;
    const World* world = CurrentWorld;
    if (!world || world->width <= 0 || world->height <= 0) return;
    // A world 350 wide gives step 5 and 70 columns; 50 wide gives 0, raised to 1; 2000 wide gives
    // 28, cut to 10, hence 200 columns.
    const int step = std::clamp(world->width / kGridColumns, 1, kMostStep);
    gridWidth = world->width / step;
    // A world lower than one step gives 0 rows, which Draw tests before dividing by the count.
    gridHeight = world->height / step;
    cells.assign(static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight), CLASS_UNREVEALED);
    for (int i = 0; i < gridHeight; ++i) {
        const int y = i * step;
        for (int j = 0; j < gridWidth; ++j) {
            // One cell, the first of its step x step block, stands for the whole block. If there
            // is none, the sample stays unrevealed.
            const WorldCell* cell = world->CellAt(j * step, y);
            if (cell) cells[static_cast<size_t>(j + i * gridWidth)] = ClassOf(*world, *cell, y);
        }
    }
}

// The longer side of the world gets the given length and the other follows in proportion: 400 x
// 200 fitted to 100 becomes 100 x 50.
vec2<float> MiniMap::FitWorld(const World& world, float longer) {
    const int cells = std::max(world.width, world.height);
    if (cells <= 0) return vec2<float>();
    const float factor = longer / static_cast<float>(cells);
    return vec2<float>(static_cast<float>(world.width) * factor, static_cast<float>(world.height) * factor);
}

// These are defaulted here, where the emitter's header is included, since a smart pointer such as
// effect can need the complete type when its owner is moved or destroyed.
AttackMark::AttackMark() = default;
AttackMark::AttackMark(AttackMark&&) noexcept = default;
AttackMark& AttackMark::operator=(AttackMark&&) noexcept = default;
AttackMark::~AttackMark() = default;

MiniMap::MiniMap() : dotImage(std::make_unique<engImage>()) {
    // One round picture serves all worker dots; the colour set before each draw tells them apart.
    dotImage->SetFileName(std::string("gfx/templates/round"));
}

MiniMap::~MiniMap() = default;

void MiniMap::Update(float dt) {
    const World* world = CurrentWorld;
    if (world && std::max(world->width, world->height) > 0) {
        const vec2<float> fitted = FitWorld(*world, size);
        width = fitted.x;
        height = fitted.y;
    }
    // The index moves on only past a mark that stays, because erase shifts the next one into its
    // place. A mark without an effect goes at once, and a timed-out effect is stopped before erase
    // destroys its mark.
    for (size_t i = 0; i < marks.size();) {
        AttackMark& mark = marks[i];
        if (mark.effect) {
            mark.effect->Update(dt);
            mark.secondsLeft -= dt;
            if (mark.secondsLeft > 0.0f) {
                ++i;
                continue;
            }
            mark.effect->Stop(0);
        }
        marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(i));
    }
    rebuildCountdown -= dt;
    if (rebuildCountdown <= 0.0f) {
        Rebuild();
        // Set to the full interval instead of adding to the rest, so one long frame causes one
        // rebuild, not several in a row.
        rebuildCountdown = REBUILD_INTERVAL;
    }
}

void MiniMap::AddAttackMark(int x, int y) {
    for (const AttackMark& mark : marks) {
        const int dx = mark.x - x;
        const int dy = mark.y - y;
        // Distances are compared squared, in cells. A mark closer than the spacing swallows the
        // new one without having its own time extended; at exactly the spacing a new mark is
        // added.
        if (dx * dx + dy * dy < ATTACK_MARK_SPACING * ATTACK_MARK_SPACING) return;
    }
    engParticleEmitterRef* effect = engParticleManager::Instance()->CreateEmitter("minimap_attack");
    if (!effect) return;
    AttackMark mark;
    // The mark takes the effect over. The plain pointer is still used below, before the mark moves
    // into the list.
    mark.effect.reset(effect);
    mark.x = x;
    mark.y = y;
    mark.secondsLeft = ATTACK_MARK_SECONDS;
    const World* world = CurrentWorld;
    vec2<float> at(left, top);
    // Cell 100 of a world 400 wide lands 50 from the left edge of a map 200 wide. Without a usable
    // world the mark sits in the map's corner.
    if (world && world->width > 0 && world->height > 0)
        at = at + vec2<float>(width * static_cast<float>(x) / static_cast<float>(world->width),
                          height * static_cast<float>(y) / static_cast<float>(world->height));
    effect->Start(at);
    marks.push_back(std::move(mark));
}

std::vector<vec2<int>> MiniMap::MarkCells() const {
    std::vector<vec2<int>> out;
    out.reserve(marks.size());
    for (const AttackMark& mark : marks) out.emplace_back(mark.x, mark.y);
    return out;
}

namespace {

// The corners go round the box in order; swapping two neighbours would make the quad cross itself.
void FillMiniMapCorners(float x0, float y0, float x1, float y1) {
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {y0, y0, y1, y1};
    g_Engine->DrawQuad(xs, ys);
}

void FillMiniMapBox(float x, float y, float w, float h) { FillMiniMapCorners(x, y, x + w, y + h); }

void OutlineMiniMapBox(float x, float y, float w, float h) {
    g_Engine->DrawLine(x, y, x + w, y);
    g_Engine->DrawLine(x + w, y, x + w, y + h);
    g_Engine->DrawLine(x + w, y + h, x, y + h);
    g_Engine->DrawLine(x, y + h, x, y);
}

}  // namespace

void MiniMap::Draw() {
    const World* world = CurrentWorld;
    if (!shown || !g_Engine || !world || world->width <= 0 || world->height <= 0) return;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    // The engine's colour is shared state: it is read here, after the early return, and put back
    // in the last line, so a new return in between would leave it changed.
    g_Engine->GetColor(&r, &g, &b, &a);
    const float worldWidth = static_cast<float>(world->width);
    const float worldHeight = static_cast<float>(world->height);
    const float pixelWidth = worldWidth * static_cast<float>(world->blockSize);
    const float pixelHeight = worldHeight * static_cast<float>(world->blockSize);

    // This fill doubles as the sky, since sky samples are skipped below and let it show through.
    g_Engine->SetColor(33, 143, 174, 255);
    FillMiniMapBox(left, top, width, height);

    if (gridWidth > 0 && gridHeight > 0) {
        const float w = width / static_cast<float>(gridWidth);
        const float h = height / static_cast<float>(gridHeight);
        // A run of equal samples along a row is one quad from the first's
        // left edge to the last's right edge: the same pixels as a quad
        // each, at a fraction of the quads on real terrain.
        int32_t current = -1;
        for (int row = 0; row < gridHeight; ++row) {
            const int32_t* samples = cells.data() + static_cast<size_t>(row) * static_cast<size_t>(gridWidth);
            const float y0 = top + static_cast<float>(row) * h;
            // Computed from row + 1, not as y0 + h, so it equals the next row's y0 exactly and
            // rounding opens no seam.
            const float y1 = top + static_cast<float>(row + 1) * h;
            for (int column = 0; column < gridWidth;) {
                const int32_t kind = samples[column];
                int end = column + 1;
                while (end < gridWidth && samples[end] == kind) ++end;
                if (kind != CLASS_SKY) {
                    // The colour is remembered across rows, so a run of the same class needs no
                    // new SetColor. Sky runs leave it alone because they set none.
                    if (kind != current) {
                        current = kind;
                        const ClassColor color =
                            kind >= 0 && kind <= CLASS_ICE ? kClassColors[kind] : ClassColor{255, 255, 255};
                        g_Engine->SetColor(color.r, color.g, color.b, 255);
                    }
                    const float x0 = left + static_cast<float>(column) * w;
                    const float x1 = left + static_cast<float>(end) * w;
                    FillMiniMapCorners(x0, y0, x1, y1);
                }
                column = end;
            }
        }
    }

    const auto mapPoint = [&](const vec2<int>& cell) {
        return vec2<float>(left + width * static_cast<float>(cell.x) / worldWidth,
                           top + height * static_cast<float>(cell.y) / worldHeight);
    };
    const vec2<float> home = mapPoint(world->trackedCell);
    g_Engine->SetColor(0, 80, 0, 255);
    // The markers have a fixed size whatever the map's scale; this one starts at its cell's point,
    // while the one for the second spawn cell is centred on it.
    FillMiniMapBox(home.x, home.y, 7.0f, 5.0f);

    const Game* game = Game::PeekInstance();
    const bool networkGame = game && game->IsNetworkGame();
    if (networkGame && world->spawnCells.size() > 1) {
        const vec2<float> other = mapPoint(world->spawnCells[1]);
        g_Engine->SetColor(80, 0, 0, 255);
        FillMiniMapBox(other.x - 5.0f, other.y - 4.0f, 10.0f, 8.0f);
    }

    // Worker positions are in world pixels, hence the division by pixelWidth: with 100 cells of 32
    // pixels, a worker at 1600 stands in the middle of the map.
    const auto drawDot = [&](Worker& dwarf, const TBaseColor3<int>& tint) {
        if (dwarf.IsInactive()) return;
        const vec2<float> p = dwarf.GetPosition();
        g_Engine->SetColor(tint.r, tint.g, tint.b, 255);
        dotImage->DrawRotatedScaled(left + width * p.x / pixelWidth, top + height * p.y / pixelHeight, 0.0f,
                                    vec2<float>(DOT_SCALE, DOT_SCALE), 0);
    };
    if (AIManager* board = AIManager::PeekInstance()) {
        for (const Ref<Worker>& dwarf : board->workers)
            if (dwarf) drawDot(*dwarf, TBaseColor3<int>(0, 255, 0));
        if (networkGame) {
            const bool together = IsCoopChoice();
            for (const Ref<Worker>& dwarf : board->remoteWorkers)
                if (dwarf) drawDot(*dwarf, dwarf->tints[together ? 1 : 0]);
        }
    }

    // White again, as the dots leave their tint set and it would otherwise carry over to the
    // effects.
    g_Engine->SetColor(255, 255, 255, 255);
    for (AttackMark& mark : marks)
        if (mark.effect) mark.effect->Draw();

    g_Engine->SetColor(255, 255, 255, 255);
    // The scroll is negated: at -800 the view begins 800 pixels into the world, which is 50 on a
    // map 200 wide for a world of 3200 pixels.
    OutlineMiniMapBox(left + width * -world->scroll.x / pixelWidth, top + height * -world->scroll.y / pixelHeight,
               width * world->viewSizeWorld.x / pixelWidth, height * world->viewSizeWorld.y / pixelHeight);

    g_Engine->SetColor(100, 100, 100, 255);
    OutlineMiniMapBox(left, top, width, height);
    g_Engine->SetColor(r, g, b, a);
}

bool MiniMap::OnPointer(int kind, int x, int y) {
    if (!shown) return false;
    // A release ends the drag wherever it happens and returns false, so it is not claimed for the
    // map.
    if (kind == IEngine::MOUSE_LEFT_UP) {
        dragging = false;
        return false;
    }
    // A drag counts only if its press began on the map; one that merely crosses it passes through.
    if (kind != IEngine::MOUSE_LEFT_DOWN && !(kind == IEngine::MOUSE_DRAG && dragging)) return false;
    const World* world = CurrentWorld;
    // Until the first update there is no map to point at.
    if (!world || width <= 0.0f || height <= 0.0f) return kind == IEngine::MOUSE_DRAG;
    const float fx = (static_cast<float>(x) - left) / width;
    const float fy = (static_cast<float>(y) - top) / height;
    const bool inside = fx >= 0.0f && fx <= 1.0f && fy >= 0.0f && fy <= 1.0f;
    // The fractions are scaled to world pixels, the unit of both centring calls: fx = 0.5 is the
    // middle of the world.
    const vec2<float> target(static_cast<float>(world->width * world->blockSize) * fx,
                             static_cast<float>(world->height * world->blockSize) * fy);
    if (kind == IEngine::MOUSE_LEFT_DOWN) {
        if (!inside) return false;
        dragging = true;
        if (Game* game = Game::PeekInstance()) game->CenterCameraOn(target);
        return true;
    }
    // A drag that leaves the map stops moving the view but is still claimed, and it resumes when
    // the pointer comes back.
    if (inside)
        if (World* current = CurrentWorld) current->CenterViewOn(target);
    return true;
}

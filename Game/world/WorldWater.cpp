// The World's two water passes: open-air water as strips shaded by depth
// below the surface, then every watery cell's fifths with edge pictures
// under ceilings and the sub-level moves animated. Drawn together, the
// second pass takes the first's light answers.
#include <algorithm>
#include <array>
#include <vector>

#include "IEngine.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "session/Render.h"
#include "world/DynamicLighting.h"
#include "world/FrameLightTables.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

constexpr int kWaterImages = 11;
// Fraction of a fifth's move still to go, per second left of its 0.18 s.
constexpr float kMoveRate = 5.5555553f;

// What the levels pass learnt of each cell, lent to the surface pass of the
// same DrawWater. The sea state reads only the water and the prism, which
// neither pass changes. The light at the cell centre reads the grid, the
// water, the lamps and the glowing objects, and of these a light query
// changes only reveal flags: an answer stands while no reveal flag has
// changed since it was given.
class PassLight {
public:
    void Begin(int x0, int y0, int x1, int y1) {
        x0_ = x0;
        y0_ = y0;
        columns_ = x1 - x0 + 1;
        const size_t count = x1 < x0 || y1 < y0 ? 0 : static_cast<size_t>(columns_) * static_cast<size_t>(y1 - y0 + 1);
        if (cells_.size() < count) cells_.resize(count);
        // A new serial leaves everything of an earlier draw unknown.
        if (++serial_ == 0) {
            for (Cell& cell : cells_) cell.seaSerial = cell.lightSerial = 0;
            serial_ = 1;
        }
    }
    void KeepSea(int x, int y, int sea) {
        Cell& cell = cells_[At(x, y)];
        cell.sea = sea;
        cell.seaSerial = serial_;
    }
    bool FindSea(int x, int y, int& sea) const {
        const Cell& cell = cells_[At(x, y)];
        if (cell.seaSerial != serial_) return false;
        sea = cell.sea;
        return true;
    }
    void KeepLight(int x, int y, const TBaseColor3<int>& colour, uint32_t reveals) {
        Cell& cell = cells_[At(x, y)];
        cell.colour = colour;
        cell.reveals = reveals;
        cell.lightSerial = serial_;
    }
    bool FindLight(int x, int y, uint32_t reveals, TBaseColor3<int>& colour) const {
        const Cell& cell = cells_[At(x, y)];
        if (cell.lightSerial != serial_ || cell.reveals != reveals) return false;
        colour = cell.colour;
        return true;
    }

private:
    struct Cell {
        TBaseColor3<int> colour;
        uint32_t reveals = 0;
        uint32_t lightSerial = 0;
        uint32_t seaSerial = 0;
        int32_t sea = 0;
    };
    size_t At(int x, int y) const {
        return static_cast<size_t>(y - y0_) * static_cast<size_t>(columns_) + static_cast<size_t>(x - x0_);
    }
    int x0_ = 0, y0_ = 0, columns_ = 0;
    uint32_t serial_ = 0;
    std::vector<Cell> cells_;
};

PassLight& SharedPassLight() {
    // Keeps its room between frames.
    static PassLight light;
    return light;
}

// What both passes share for one frame.
struct WaterFrame {
    World& world;
    Water* water = nullptr;
    float b = 40.0f;
    float f = 8.0f;
    int x0 = 0, x1 = -1, y0 = 1, y1 = -1;
    bool fine = false;
    // The water reads the grid drawn.
    bool ownGrid = false;
    // Image n of the water type; null for the missing ones.
    std::array<iqMPImage*, kWaterImages> images{};
    std::array<int, kWaterImages> textures{};
    // The surface pass's textures, each loaded with its first strip: after
    // that load a picture answers the same texture and loads nothing more.
    std::array<int, kWaterImages> surfaceTextures{};
    std::array<bool, kWaterImages> surfaceLoaded{};
    // Set while the passes share their light answers.
    PassLight* keep = nullptr;
    const PassLight* reuse = nullptr;

    explicit WaterFrame(World& w) : world(w) {}

    bool Init() {
        water = Water::PeekInstance();
        BlockType* type = water ? world.GetBlockType(water->waterBlock) : nullptr;
        if (!type || world.width <= 0 || world.height < 2) return false;
        for (size_t n = 0; n < images.size() && n < type->layers.size(); ++n) {
            images[n] = type->layers[n].firstImage;
            textures[n] = images[n] ? images[n]->GetTexture() : -1;
        }
        b = static_cast<float>(world.blockSize);
        if (b <= 0.0f) return false;
        f = static_cast<float>(static_cast<int>(b / 5.0f));
        const float s = b;
        x0 = static_cast<int>(-world.scroll.x / s);
        x1 = static_cast<int>(world.viewSizeWorld.x / s + static_cast<float>(x0) + 1.0f);
        y0 = static_cast<int>(-world.scroll.y / s);
        y1 = static_cast<int>(world.viewSizeWorld.y / s + static_cast<float>(y0) + 1.0f);
        x0 = std::clamp(x0, 0, world.width - 1);
        x1 = std::clamp(x1, 0, world.width - 1);
        y0 = std::clamp(y0, 1, world.height - 1);
        y1 = std::clamp(y1, 0, world.height - 1);
        fine = Scale::Instance()->ShowFineDetail();
        ownGrid = water->Grid() == &world;
        return true;
    }

    // The cell's colour, set as the engine colour; false for a dark cell.
    // At fine detail the colour is white and the light is left to Render.
    bool Colour(int x, int y, const WorldCell& cell, TBaseColor<int>& out) {
        TBaseColor3<int> c(255, 255, 255);
        if (!fine) {
            if (!reuse || !reuse->FindLight(x, y, world.revealChanges, c)) {
                const uint32_t reveals = world.revealChanges;
                const float point[2] = {x * b + b * 0.5f, y * b + b * 0.5f};
                c = DynamicLighting::LightColorAt(world, point, cell.flags, -1);
                // An answer that revealed cells might not come again.
                if (keep && world.revealChanges == reveals) keep->KeepLight(x, y, c, reveals);
            }
            if (c.r <= 1 && c.g <= 1 && c.b <= 1) return false;
        }
        out = TBaseColor<int>(c.r, c.g, c.b, 255);
        if (g_Engine) g_Engine->SetColor(out.r, out.g, out.b, 255);
        return true;
    }

    int SeaState(int x, int y) {
        int sea = 0;
        if (reuse && reuse->FindSea(x, y, sea)) return sea;
        sea = water->SeaStateAt(vec2<int>(x, y));
        if (keep) keep->KeepSea(x, y, sea);
        return sea;
    }

    int SurfaceTexture(int image) {
        const size_t n = static_cast<size_t>(image);
        if (!surfaceLoaded[n]) {
            images[n]->Load();
            surfaceTextures[n] = images[n]->GetTexture();
            surfaceLoaded[n] = true;
        }
        return surfaceTextures[n];
    }

    // Top inset, left shift and width cut of the cell's block.
    void Insets(int x, int y, const WorldCell& cell, float& top, float& left, float& cut) const {
        top = left = cut = 0.0f;
        const BlockType* type = cell.fg >= 0 ? world.GetBlockTypeAt(x, y) : nullptr;
        if (!type) return;
        const float offset = type->properties.GetFloat(PROPERTY_OFFSET, b, 10.0f);
        const int flags = type->properties.GetDirectionFlags(PROPERTY_COLLIDE);
        const bool mirrored = (cell.flags & CELL_MIRRORED) != 0;
        if (flags & DIRECTION_UP) top = offset;
        const int nearSide = mirrored ? DIRECTION_RIGHT : DIRECTION_LEFT;
        const int farSide = mirrored ? DIRECTION_LEFT : DIRECTION_RIGHT;
        if (flags & nearSide) {
            left = offset;
            cut = offset;
        } else if (flags & farSide) {
            cut = offset;
        }
    }

    // The strip from top with height, after the insets; false when nothing
    // is left of it.
    bool Strip(float X, float T, float stripTop, float height, float insetTop, float left, float cut,
               vec2<float>& position, vec2<float>& size) const {
        const float line = T + insetTop;
        if (stripTop < line) {
            height -= line - stripTop;
            stripTop = line;
        }
        if (height <= 0.0f) return false;
        position = vec2<float>(X + left, stripTop);
        size = vec2<float>(b - cut, height);
        return true;
    }

    bool Open(int column, int subRow) const {
        return !water->IsBlockedForWater(column, subRow, vec2<int>(0, 0)) || water->TestSubLevel(column, subRow, false);
    }

    // Image 5 both sides open, 8 left only, 6 right only, 7 neither.
    int EdgeImage(int x, int subRow) const {
        const bool left = Open(x - 1, subRow);
        const bool right = Open(x + 1, subRow);
        if (left && right) return 5;
        if (left) return 8;
        if (right) return 6;
        return 7;
    }

    bool Ceiling(int x, int subRow) const {
        return !water->TestSubLevel(x, subRow, false) && water->IsBlockedForWater(x, subRow, vec2<int>(0, 0));
    }
    // Ceiling over fifth J of the cell: above fifths 1 to 4 lies the same
    // cell, whose water byte the caller holds when the water reads this grid.
    bool CeilingOver(int x, int J, int s, const WorldCell& cell) const {
        if (J == 0 || !ownGrid) return Ceiling(x, s + 1);
        return !((cell.water >> (5 - J)) & 1u) && water->IsBlockedForWater(x, s + 1, vec2<int>(0, 0));
    }
};

void DrawWaterLevelsPass(WaterFrame& frame);
void DrawWaterSurfacePass(WaterFrame& frame);

}  // namespace

void World::DrawWaterLevels() {
    WaterFrame frame(*this);
    if (!frame.Init()) return;
    const FrameLightScope lightTables(*this, frame.x0, frame.y0, frame.x1, frame.y1);
    DrawWaterLevelsPass(frame);
}

void World::DrawWaterSurface() {
    WaterFrame frame(*this);
    if (!frame.Init()) return;
    const FrameLightScope lightTables(*this, frame.x0, frame.y0, frame.x1, frame.y1);
    DrawWaterSurfacePass(frame);
}

void World::DrawWater() {
    // One frame and one set of light tables for both: neither pass changes
    // what the frame or the tables hold.
    WaterFrame frame(*this);
    if (!frame.Init()) return;
    const FrameLightScope lightTables(*this, frame.x0, frame.y0, frame.x1, frame.y1);
    PassLight& light = SharedPassLight();
    light.Begin(frame.x0, frame.y0, frame.x1, frame.y1);
    frame.keep = &light;
    DrawWaterLevelsPass(frame);
    frame.keep = nullptr;
    frame.reuse = &light;
    DrawWaterSurfacePass(frame);
}

namespace {

void DrawWaterLevelsPass(WaterFrame& frame) {
    World& world = frame.world;
    Render* render = Render::Instance();
    const int rowEnd = std::min(frame.y1, world.horizonRow);
    const float b = frame.b;
    const float f = frame.f;
    int w = 0;
    for (int x = frame.x0; x <= frame.x1; ++x) {
        int e = 0;
        bool considered = false;
        const float X = x * b + world.scroll.x;
        for (int y = frame.y0; y <= rowEnd; ++y) {
            const int k = frame.SeaState(x, y);
            if (k >= 6) continue;
            if (k == 0) e = 0;
            const WorldCell& cell = world.cells[static_cast<size_t>(world.CellIndex(x, y))];
            if (!(cell.water & 0x80) || cell.bg >= 0 || (cell.flags & CELL_UNREVEALED) || k <= 0) continue;
            if (considered && e == 0) w = 0;
            considered = true;
            TBaseColor<int> colour;
            if (!frame.Colour(x, y, cell, colour)) continue;
            float insetTop = 0.0f, left = 0.0f, cut = 0.0f;
            frame.Insets(x, y, cell, insetTop, left, cut);
            const int base = (world.height - y - 1) * 5;
            const float T = y * b + world.scroll.y;
            for (int J = 0; J < 5; ++J) {
                const int s = base + 4 - J;
                if (k < 5 && !(cell.water & (16 >> J))) {
                    // The surface lies just below this empty fifth.
                    e = w = s - 1;
                    continue;
                }
                if (J == 0 && e == 0) {
                    if (frame.water->IsBlockedForWater(x, base + 5, vec2<int>(0, 0))) {
                        e = w = base + 4;
                    } else if (w != 0) {
                        e = w;
                    } else {
                        vec2<int> p = frame.water->FindOpenSurface(x, base, -1);
                        if (p == vec2<int>(0, 0)) p = frame.water->FindOpenSurface(x, base, 1);
                        e = w = p == vec2<int>(0, 0) ? base + 9 : p.y;
                    }
                }
                const int Z = e - s;
                const int image = Z < 5 ? 9 : 10;
                const int row = Z < 5 ? Z : Z % 5;
                if (!frame.images[static_cast<size_t>(image)]) continue;
                vec2<float> position, size;
                if (!frame.Strip(X, T, T + J * f, f, insetTop, left, cut, position, size)) continue;
                RenderEntry* entry = render->AddImageUV(position, size, frame.textures[static_cast<size_t>(image)], colour,
                                                        vec2<float>(0.0f, row * 0.2f), vec2<float>(1.0f, (row + 1) * 0.2f));
                if (entry) entry->lit = true;
            }
        }
        w = e;
    }
}

void DrawWaterSurfacePass(WaterFrame& frame) {
    World& world = frame.world;
    Render* render = Render::Instance();
    const float b = frame.b;
    const float f = frame.f;
    for (int y = frame.y0; y <= frame.y1; ++y) {
        const float T = y * b + world.scroll.y;
        const int base = (world.height - y - 1) * 5;
        for (int x = frame.x0; x <= frame.x1; ++x) {
            int k = frame.SeaState(x, y);
            const WorldCell& cell = world.cells[static_cast<size_t>(world.CellIndex(x, y))];
            if (!(cell.water & 0x80) || k >= 6 || (cell.flags & CELL_UNREVEALED)) continue;
            if (k == 0) k = 1;
            TBaseColor<int> colour;
            if (!frame.Colour(x, y, cell, colour)) continue;
            float insetTop = 0.0f, left = 0.0f, cut = 0.0f;
            frame.Insets(x, y, cell, insetTop, left, cut);
            const float X = x * b + world.scroll.x;
            auto queue = [&](int image, float top, float h) {
                vec2<float> position, size;
                if (!frame.images[static_cast<size_t>(image)] ||
                    !frame.Strip(X, T, top, h, insetTop, left, cut, position, size))
                    return;
                const int texture = frame.SurfaceTexture(image);
                if (RenderEntry* entry = render->AddImage(88, position, size, texture, 0.0f, colour)) entry->lit = true;
            };
            const WaterTransition* move = frame.water->FindTransition(x, y);
            if (!move || move->oldMask == move->newMask) {
                for (int J = 0; J < 5; ++J) {
                    if (k != 5 && !(cell.water & (16 >> J))) continue;
                    const int s = base + 4 - J;
                    const int image = frame.CeilingOver(x, J, s, cell) ? frame.EdgeImage(x, s) : 4 - J;
                    queue(image, T + J * f, f);
                }
                continue;
            }
            const uint8_t O = move->oldMask;
            const uint8_t N = move->newMask;
            const float q = move->remaining * kMoveRate;
            const float r = 1.0f - q;
            bool carry = false;
            bool edgeUsed = false;
            for (int J = 0; J < 5; ++J) {
                const uint8_t bit = static_cast<uint8_t>(16 >> J);
                const bool inO = (O & bit) != 0;
                const bool inN = (N & bit) != 0;
                if (!inO && !inN) continue;
                const int s = base + 4 - J;
                bool ceiling = frame.CeilingOver(x, J, s, cell);
                if (J == 0 && ceiling) {
                    const WaterTransition* above = frame.water->FindTransition(x, y - 1);
                    if (above && (above->oldMask & 1)) ceiling = false;
                }
                int image = 4 - J;
                if (ceiling && !edgeUsed) {
                    image = frame.EdgeImage(x, s);
                    edgeUsed = true;
                }
                const float top = T + J * f;
                if (inO && inN && !carry) {
                    queue(image, top, f);
                } else if (J == 4 && !(O & 2)) {
                    // The bottom fifth drains towards, or fills from, the floor.
                    if (inO && !inN) queue(image, T + b - f * q, f * q);
                    if (inN && !inO) queue(image, T + b - f * r, f * r);
                    carry = false;
                } else if (J == 0 && !(O & 8)) {
                    if (inO && !inN) queue(image, T, f * q);
                    if (inN && !inO) queue(image, T, f * r);
                    carry = false;
                } else if (inN && !inO) {
                    if (frame.water->TestSubLevel(x, s - 1, false))
                        queue(image, top + f * q, f * r);  // fills from below
                    else
                        queue(image, top, f * r);  // fills from above
                } else {
                    // Slides down by one fifth over the move.
                    queue(image, top + f * r, carry && image <= 4 ? f * q : f);
                    carry = image >= 5 && image <= 8;
                }
            }
        }
    }
}

}  // namespace

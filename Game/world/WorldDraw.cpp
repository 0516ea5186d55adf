// World drawing: the visible part of the grid becomes the frame's entries in
// the Render layers (backgrounds, blocks, borders, grass, edge shading,
// animations, cracks, cave backgrounds), each lit by its corner colours.
// Nothing is drawn here; Render draws the layers later in the frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "IEngine.h"
#include "data/BlockType.h"
#include "data/Border.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/media/engParticleManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "world/BlockDrawers.h"
#include "world/DynamicLighting.h"
#include "world/FrameLightTables.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

namespace {

using Color3 = TBaseColor3<int>;

const Color3 kBlack(0, 0, 0);
const TBaseColor<int> kOpaqueBlack(0, 0, 0, 255);
const TBaseColor<int> kOpaqueWhite(255, 255, 255, 255);

// Null counts as having no property, so results of TypeOf can be passed in without a check.
bool HasBit(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }


// The "layer" property when the type has a usable one, else fallback.
int PropertyLayer(const BlockType* type, int fallback) {
    // A value outside 0 to LAYER_COUNT - 1 is treated like a missing one, which keeps the index
    // valid for Render.
    if (!HasBit(type, PROPERTY_LAYER)) return fallback;
    const int layer = static_cast<int>(type->properties.GetFloat(PROPERTY_LAYER, 1.0f, -1.0f));
    return layer >= 0 && layer < Render::LAYER_COUNT ? layer : fallback;
}

TBaseColor<int> Opaque(const Color3& c) { return TBaseColor<int>(c.r, c.g, c.b, 255); }

// A missing image yields a default size, so callers can hand over the result of Get() as it is.
vec2<int> ImageSizeOf(iqMPImage* image) {
    if (!image) return vec2<int>();
    image->Load();
    return image->GetSize();
}

// The numbers in the names do not follow the kinds: 0 gives tree2 and 2 gives tree5. Other kinds
// share the spell light.
const char* RodadAreaEffect(int kind) {
    switch (kind) {
        case 0: return "area_rodad_tree2";
        case 1: return "area_rodad_tree1";
        case 2: return "area_rodad_tree5";
        case 3: return "area_rodad_tree4";
        case 4: return "area_rodad_tree3";
        default: return "spell_light";
    }
}

// The border a foreground block draws: its own, else a plain parent's.
Border* SettleBorder(World& world, BlockType* fg, BlockType*& drawnType) {
    // drawnType is set even when no border is found, so the caller must test the returned border
    // before using it. The parent's border serves only when both types are of the CONTAINER_CHILDS
    // kind.
    drawnType = fg;
    if (fg->border) return fg->border.Get();
    BlockType* parent = world.GetBlockType(fg->parentIndex);
    if (parent && fg->containerKind == CONTAINER_CHILDS && parent->containerKind == CONTAINER_CHILDS) {
        drawnType = parent;
        return parent->border.Get();
    }
    return nullptr;
}

// The border must not be null; callers test it first. Animated borders go through a draw callback,
// still ones are queued as images.
bool Animated(const Border* border) { return border->autoAnimate || border->rowAnimate; }

// What stays the same over one pass of Draw: nothing in a cell changes the
// zoom or the settings the detail levels read.
struct DrawPass {
    // Filled in by Draw before its cell loop and read by DrawCell, which therefore relies on Draw
    // having run first.
    Render* render = nullptr;
    bool detail = false;
    bool fine = false;
};
DrawPass drawPass;

// GetBlockType, inline on the cells' path.
BlockType* TypeOf(const World& world, int index) {
    // Empty cells hold a negative index and come out as null here. A valid index may still give a
    // null entry.
    if (index < 0 || static_cast<size_t>(index) >= world.blockTypes.size()) return nullptr;
    return world.blockTypes[static_cast<size_t>(index)];
}

// CellCenter, inline on the cells' path.
vec2<float> CentreOf(float b, const vec2<int>& cell) {
    // With b = 32, cell (2, 1) has its centre at (80, 48).
    return vec2<float>(static_cast<float>(cell.x) * b + b * 0.5f, static_cast<float>(cell.y) * b + b * 0.5f);
}

// ComputeTypeImageSize for a box fitted at scale 1 from a zero offset, kept
// over the pass: a pass meets few types and image sizes, and the sizing only
// reads the type's properties, which drawing does not change.
class FittedSizes {
public:
    // Raising the pass number makes the kept sizes stale at once, without touching the table.
    // Entries begin at pass 0 and the first pass is 1, so an unused entry cannot match.
    void Start() {
        ++pass_;
        // The tables' switch also turns the kept sizes off.
        keep_ = !FrameLightTablesOff;
    }
    // ox, oy, w and h are both input and output. The caller must start them at 0, 0, box, box,
    // since the starting values are not part of the key and a kept result would ignore others.
    void Fit(const Properties& type, int imageWidth, int imageHeight, bool mirrored, float box, float& ox, float& oy,
             float& w, float& h) {
        if (!keep_) {
            ComputeTypeImageSize(type, imageWidth, imageHeight, mirrored, ox, oy, w, h, 1.0f, box);
            return;
        }
        // Neighbouring cells mostly repeat the last type.
        Entry* hit = last_;
        if (!Holds(*hit, type, imageWidth, imageHeight, mirrored, box)) {
            // Alignment makes the low bits of the address alike for all types, so they are divided
            // away before the slot is chosen. Two keys that share a slot displace each other,
            // which costs a new computation but gives no wrong size.
            const size_t slot =
                (reinterpret_cast<uintptr_t>(&type) / alignof(Properties) + static_cast<size_t>(imageWidth) * 31u +
                 static_cast<size_t>(imageHeight) * 7u + (mirrored ? 1u : 0u)) %
                kSlots;
            hit = &entries_[slot];
            last_ = hit;
        }
        Entry& e = *hit;
        if (!Holds(e, type, imageWidth, imageHeight, mirrored, box)) {
            // The key and the starting values are stored first, because ComputeTypeImageSize then
            // works directly on the entry's own ox, oy, w and h.
            e.pass = pass_;
            e.type = &type;
            e.imageWidth = imageWidth;
            e.imageHeight = imageHeight;
            e.mirrored = mirrored;
            e.box = box;
            e.ox = ox;
            e.oy = oy;
            e.w = w;
            e.h = h;
            ComputeTypeImageSize(type, imageWidth, imageHeight, mirrored, e.ox, e.oy, e.w, e.h, 1.0f, box);
        }
        ox = e.ox;
        oy = e.oy;
        w = e.w;
        h = e.h;
    }

private:
    static constexpr size_t kSlots = 64;
    // The fields up to box are the key that Holds compares; the last four are the result.
    struct Entry {
        uint64_t pass = 0;
        const Properties* type = nullptr;
        int imageWidth = 0, imageHeight = 0;
        bool mirrored = false;
        float box = 0.0f;
        float ox = 0.0f, oy = 0.0f, w = 0.0f, h = 0.0f;
    };
    // The type is compared by address and the box bit by bit, so a hit means exactly the same
    // input, with no rounding tolerance.
    bool Holds(const Entry& e, const Properties& type, int imageWidth, int imageHeight, bool mirrored,
               float box) const {
        return e.pass == pass_ && e.type == &type && e.imageWidth == imageWidth && e.imageHeight == imageHeight &&
               e.mirrored == mirrored && std::memcmp(&e.box, &box, sizeof(box)) == 0;
    }
    uint64_t pass_ = 0;
    bool keep_ = false;
    Entry entries_[kSlots];
    // Starts at the first slot so that Fit can follow it without a null check.
    Entry* last_ = entries_;
};
FittedSizes fittedSizes;

}  // namespace

// Maps a type's draw kind to its Render layer. Kinds 3 to 28 take every second layer, from 20 (2 *
// 3 + 14) to 70 (2 * 28 + 14), and kinds with no rule of their own land on 76.
int LayerForKind(int kind) {
    if (kind == DRAW_LAYER_FRONT) return 18;
    if (kind >= 3 && kind <= 28) return 2 * kind + 14;
    if (kind == DRAW_LAYER_TOP) return 87;
    return 76;
}

// Answers true once per marker: after more than 5 on GameClock the marker is erased, so the caller
// must store the result. DestroyBlock sets these markers when it removes a background.
bool World::TouchTimedMarker(int cellIndex) {
    auto it = timedMarkers.find(cellIndex);
    if (it == timedMarkers.end() || GameClock - it->second <= 5.0f) return false;
    timedMarkers.erase(it);
    return true;
}

// Bits 1, 2, 4 and 8 stand for up, down, left and right. A cell with no background above and to
// the right gives 1 + 8 = 9.
uint8_t World::BackBorderMask(int x, int y) const {
    if (!IsInGrid(x, y)) return 0;
    // A neighbour outside the grid counts as present.
    auto missing = [this](int nx, int ny) { return IsInGrid(nx, ny) && GetBackBlockIndexAt(CellIndex(nx, ny)) < 0; };
    uint8_t mask = 0;
    if (missing(x, y - 1)) mask |= 1;
    if (missing(x, y + 1)) mask |= 2;
    if (missing(x - 1, y)) mask |= 4;
    if (missing(x + 1, y)) mask |= 8;
    return mask;
}

// The low four bits mark sides that are open, the high four those where the neighbour has a lower
// draw layer but still a front one. The sides run up, down, left, right: empty above and a lower
// block to the right give 0x01 + 0x80 = 0x81.
uint8_t World::ForegroundBorderMask(const BlockType* type, int x, int y) const {
    if (!type || !IsInGrid(x, y)) return 0;
    // Types at or behind the normal layer get the border on all four sides without a look at their
    // neighbours.
    if (type->drawLayer <= DRAW_LAYER_NORMAL) return 15;
    const int dx[4] = {0, 0, -1, 1};
    const int dy[4] = {-1, 1, 0, 0};
    uint8_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const int nx = x + dx[k];
        const int ny = y + dy[k];
        // The edge of the grid sets no bit, so no border is drawn along it.
        if (!IsInGrid(nx, ny)) continue;
        const BlockType* neighbour = GetBlockTypeAt(nx, ny);
        if (!neighbour || neighbour->drawLayer < DRAW_LAYER_FRONT)
            mask |= static_cast<uint8_t>(1 << k);
        else if (neighbour->drawLayer < type->drawLayer)
            mask |= static_cast<uint8_t>(0x10 << k);
    }
    return mask;
}

// Queues the extra images of a two-layer type over its main one, fitted by the type's properties,
// not the layer's own. Other types return at once, so DrawCell can call it for whatever block it
// has drawn.
void World::DrawTypeLayers(const vec2<int>& cell, const vec2<float>& position, bool mirrored, BlockType* type,
                           const TBaseColor3<int> colors[4]) {
    if (!HasBit(type, PROPERTY_TWO_LAYERS)) return;
    const WorldCell* c = CellAt(cell.x, cell.y);
    if (!c) return;
    const float b = static_cast<float>(blockSize);
    // A negative layerCount is raised to 0 before the cast, which would otherwise turn it into a
    // huge count.
    const size_t n = std::min(type->layers.size(), static_cast<size_t>(std::max(type->layerCount, 0)));
    Render* render = Render::Instance();
    for (size_t i = 0; i < n; ++i) {
        const BlockLayer& layer = type->layers[i];
        if (layer.images.empty()) continue;
        // The cell's variant number picks the image, the same one in each frame: variant 7 with 5
        // images takes image 2.
        iqMPImage* image = layer.images[c->variants % layer.images.size()].Get();
        const vec2<int> size = ImageSizeOf(image);
        float ox = 0.0f, oy = 0.0f, w = b, h = b;
        ComputeTypeImageSize(type->properties, size.x, size.y, mirrored, ox, oy, w, h, 1.0f, b);
        int target = 87;
        if (layer.properties.bits.Has(PROPERTY_LAYER)) {
            const int own = static_cast<int>(layer.properties.GetFloat(PROPERTY_LAYER, 1.0f, 87.0f));
            if (own >= 0 && own < Render::LAYER_COUNT) target = own;
        }
        const float at[2] = {position.x + ox, position.y + oy};
        const float wh[2] = {w, h};
        render->AddImageCornerColors(target, at, wh, mirrored, image, 0.0f, colors);
    }
}

// Rounds off the inner corners of a cell where the neighbours on both sides of a corner match and
// lie in front of this cell. cornerBits comes from the cell's shape: 1 top left, 2 top right, 4
// bottom left, 8 bottom right.
void World::DrawCornerFills(int cellIndex, const vec2<float>& position, uint8_t cornerBits,
                            const TBaseColor3<int> colors[4]) {
    const WorldCell* cell = CellAtIndex(cellIndex);
    if (!cell) return;
    const BlockType* own = GetBlockType(cell->fg);
    // An empty cell counts as draw layer 1, so a fill there needs a neighbour above that.
    const int k = own ? own->drawLayer : 1;
    const vec2<int> at = IndexToCell(cellIndex);
    const float b = static_cast<float>(blockSize);
    struct Corner {
        uint8_t bit;
        int vy, hx;
        int image;
        float px, py;
        int color;
    };
    // The colour index differs from the image index in the lower two rows: colours run clockwise
    // from the top left, so bottom left is 3 and bottom right is 2.
    const Corner corners[4] = {{1, -1, -1, 0, 0.0f, 0.0f, 0},
                               {2, -1, 1, 1, b, 0.0f, 1},
                               {4, 1, -1, 2, 0.0f, b, 3},
                               {8, 1, 1, 3, b, b, 2}};
    Render* render = Render::Instance();
    for (const Corner& corner : corners) {
        if (!(cornerBits & corner.bit)) continue;
        BlockType* vertical = GetBlockTypeAt(at.x, at.y + corner.vy);
        const BlockType* horizontal = GetBlockTypeAt(at.x + corner.hx, at.y);
        if (!vertical || !horizontal) continue;
        // A cornerGroup of 0 means no group, so two types without one match only by index.
        const bool same = vertical->index == horizontal->index ||
                          (vertical->cornerGroup != 0 && vertical->cornerGroup == horizontal->cornerGroup);
        if (!same) continue;
        BlockType* t = vertical;
        if ((corner.bit == 2 || corner.bit == 8) && t->cornerImages.empty()) {
            BlockType* parent = GetBlockType(t->parentIndex);
            if (parent) t = parent;
        }
        // The type needs an image for this corner, and a block at the same or a higher draw layer
        // is not covered by its neighbours' fills.
        if (static_cast<int>(t->cornerImages.size()) < corner.image + 1 || k >= t->drawLayer) continue;
        iqMPImage* image = t->cornerImages[static_cast<size_t>(corner.image)].Get();
        const vec2<int> size = ImageSizeOf(image);
        // The image is centred on the corner point: one 16 pixels wide at the right edge starts 8
        // pixels before it.
        const vec2<float> topLeft(position.x + corner.px - static_cast<float>(size.x) / 2,
                                  position.y + corner.py - static_cast<float>(size.y) / 2);
        render->AddImage(75, topLeft, vec2<float>(static_cast<float>(size.x), static_cast<float>(size.y)), image,
                         Opaque(colors[corner.color]));
    }
}

// Called in each frame for a shining cell, so it first looks for a glow at the same rounded point
// and just marks it seen. A new one is made only when the throttle has run out; a cell turned away
// tries again in the next frame.
void World::AddResourceGlow(const vec2<float>& point) {
    const int x = static_cast<int>(point.x + 0.5f);
    const int y = static_cast<int>(point.y + 0.5f);
    for (ResourceGlowRecord& glow : resourceGlows)
        if (glow.x == x && glow.y == y) {
            glow.seen = 1;
            return;
        }
    if (effectThrottle > 0.0f) return;
    engParticleEmitterRef* emitter = engParticleManager::Instance()->CreateEmitter("res_glow");
    if (emitter) emitter->Start(vec2<float>(static_cast<float>(x), static_cast<float>(y)));
    // From here on the record holds the emitter, and Draw deletes it when the record goes. The
    // throttle set next also holds back new cell sounds, which share it.
    resourceGlows.push_back({x, y, emitter, 1});
    effectThrottle = 0.5f;
}

// Called in each frame for a block with a sound. A cell that has a record is left alone, so the
// sound is not started twice.
void World::PlayCellSound(const vec2<int>& cell, const std::string& name) {
    if (effectThrottle > 0.0f) return;
    for (const CellSoundRecord& record : cellSounds)
        if (record.cellX == cell.x && record.cellY == cell.y) return;
    const float half = static_cast<float>(blockSize / 2);
    const float centre[2] = {static_cast<float>(cell.x * blockSize) + half, static_cast<float>(cell.y * blockSize) + half};
    // Cells drawn at the rim of the view, whose centre is out of sight, start no sound.
    if (!Frustum::Instance()->IsPointVisible(centre)) return;
    Sounds* bank = Sounds::Instance();
    Sound* sound = bank->GetSound(name.c_str());
    if (SoundInstance* instance = bank->Play(sound, vec2<float>(centre[0], centre[1]))) {
        cellSounds.push_back({cell.x, cell.y, Ref<SoundInstance>(instance), 0});
        effectThrottle = 0.5f;
        return;
    }
    // The bank's voices of this sound are all in use: one serves both cells.
    for (size_t i = 0; i < cellSounds.size(); ++i) {
        // A copy and not a reference: push_back may move the vector's storage and leave a
        // reference into it dangling.
        const Ref<SoundInstance> shared = cellSounds[i].instance;
        if (shared && sound && shared->sound.Get() == sound) {
            cellSounds.push_back({cell.x, cell.y, shared, 0});
            return;
        }
    }
}

// Only asks for the stop. The record stays for now, and as long as it does, PlayCellSound treats
// the cell as taken.
void World::StopCellSound(const vec2<int>& cell) {
    for (CellSoundRecord& record : cellSounds)
        if (record.cellX == cell.x && record.cellY == cell.y) {
            record.stopRequested = 1;
            return;
        }
}

// Unlike the cells, these objects are lit by setting the engine's colour just before their own
// Render call, so the two calls belong together.
void World::DrawDynamicObjectsOfKind(int kind) {
    if (!Scale::Instance()->ShowFineDetail()) return;
    Frustum* frustum = Frustum::Instance();
    for (const Ref<DynamicEntity>& object : dynamicObjects) {
        if (!object || object->drawLayer != kind) continue;
        const float point[2] = {object->position.x, object->position.y};
        if (!frustum->IsPointVisible(point)) continue;
        if (gameMode) {
            // Guards the division below against a block size of 0.
            const int b = std::max(blockSize, 1);
            if (TestCellFlag(static_cast<int>(point[0]) / b, static_cast<int>(point[1]) / b, CELL_UNREVEALED)) continue;
        }
        const Color3 light = DynamicLighting::LightColorAt(*this, point, 0, -1);
        if (g_Engine) g_Engine->SetColor(light.r, light.g, light.b, 255);
        object->Render(scroll);
    }
}

// Rebuilds the frame's layers from nothing: objects first, then area effects, cells, glows and
// moving blocks. Objects and area effects come before the grid check, so they are handled even
// when there are no cells.
void World::Draw() {
    Render* render = Render::Instance();
    render->Clear();
    for (const Ref<ItemEntity>& object : objects)
        if (object) object->DrawImages(scroll);

    Frustum* frustum = Frustum::Instance();
    const float b = static_cast<float>(blockSize);
    // An effectSlot below 0 means no effect is running. The effect starts when the area's centre
    // comes into view and stops when it leaves, so only these changes call the Effecter.
    for (RodadAreaRecord& area : rodadAreas) {
        if (!area.active) continue;
        const float centre[2] = {area.x * b + b / 2, area.y * b + b / 2};
        const bool visible = frustum->IsPointVisible(centre);
        if (visible && area.effectSlot < 0) {
            area.effectSlot = Effecter::Instance()->Spawn(RodadAreaEffect(area.kind), vec2<float>(centre[0], centre[1]),
                                                          1, 0, 0.0f, 93, 0.0f, 1, 0, 0.0f, 0.0f);
        } else if (!visible && area.effectSlot >= 0) {
            Effecter::Instance()->Stop(area.effectSlot, 30, 3.0f);
            area.effectSlot = -1;
        }
    }
    // Also protects the clamps below, whose upper bound would be -1 and so less than the lower
    // one.
    if (cells.empty() || width <= 0 || height <= 0) return;

    // The scroll is negative when the view has moved right or down. With scroll.x = -320, b = 32
    // and a view 640 wide, x0 is -1 + 10 = 9 and x1 is 20 + 9 + 2 = 31, which leaves a spare
    // column at both sides.
    const int x0 = std::clamp(-1 - static_cast<int>(scroll.x / b), 0, width - 1);
    const int y0 = std::clamp(-1 - static_cast<int>(scroll.y / b), 0, height - 1);
    const int x1 = std::clamp(static_cast<int>(viewSizeWorld.x / b + static_cast<float>(-1 - static_cast<int>(scroll.x / b)) + 2.0f), 0, width - 1);
    const int y1 = std::clamp(static_cast<int>(viewSizeWorld.y / b + static_cast<float>(-1 - static_cast<int>(scroll.y / b)) + 2.0f), 0, height - 1);
    drawnBlockTypes.clear();
    // A named local, so the scope lasts to the end of Draw and still covers the light lookups of
    // the moving blocks.
    const FrameLightScope lightTables(*this, x0, y0, x1, y1);
    drawPass.render = render;
    drawPass.detail = Scale::Instance()->ShowDetail();
    drawPass.fine = Scale::Instance()->ShowFineDetail();
    fittedSizes.Start();
    // The colour cache keeps its room between frames.
    static std::vector<Color3> rowCache;
    static std::vector<uint8_t> rowValid;
    const size_t rows = static_cast<size_t>(y1 - y0 + 1);
    // The validity must be reset each frame; otherwise the first column would reuse colours lit in
    // the last one.
    rowCache.assign(rows, Color3());
    rowValid.assign(rows, 0);
    // Goes column by column and downwards, because DrawCell borrows corner colours from the cell
    // above, through above, and from the cell to the left, through rowCache.
    for (int x = x0; x <= x1; ++x) {
        // -2 and not -1: at y = 0 the row above would be -1, and the cell would take it for a cell
        // just drawn.
        int previousY = -2;
        Color3 above[4];
        for (int y = y0; y <= y1; ++y) {
            Color3 corners[4];
            // An empty cell returns false and leaves previousY behind, so the cell under it
            // computes its own upper corners.
            if (DrawCell(x, y, x0, y0, previousY, above, corners, rowCache, rowValid)) {
                previousY = y;
                for (int k = 0; k < 4; ++k) above[k] = corners[k];
            }
        }
    }

    if (Scale::Instance()->ShowDetail()) {
        for (size_t i = 0; i < resourceGlows.size();) {
            ResourceGlowRecord& glow = resourceGlows[i];
            const float at[2] = {static_cast<float>(glow.x), static_cast<float>(glow.y)};
            if (glow.seen && frustum->IsPointVisible(at)) {
                // The scroll is rounded to whole pixels to match the glow's whole coordinates:
                // -10.3 becomes -10.
                render->AddEmitter(81, vec2<float>(glow.x + std::floor(scroll.x + 0.5f), glow.y + std::floor(scroll.y + 0.5f)),
                                   b, glow.emitter, kOpaqueWhite, false);
                ++i;
                continue;
            }
            // The last record moves into this place and i does not advance, so the moved record is
            // checked next.
            delete glow.emitter;
            resourceGlows[i] = resourceGlows.back();
            resourceGlows.pop_back();
        }
    }

    for (MovingBlockRecord& move : movingBlocks) {
        const vec2<int> from(move.fromX, move.fromY);
        const vec2<float> centre = CellCenter(from);
        const float point[2] = {centre.x, centre.y};
        BlockType* type = GetBlockType(move.typeIndex);
        if (!type || !frustum->IsPointVisible(point)) continue;
        const Color3 light = DynamicLighting::LightColorAt(*this, point, 0, -1);
        const int layer = LayerForKind(type->drawLayer);
        const int imageType = GetBlockType(type->parentIndex) ? type->parentIndex : move.typeIndex;
        // The same start and end cell means the block grows in place. The scale is the elapsed
        // share, 0.5 of 2 giving 0.25, and a duration of 0 shows it at full size.
        if (move.fromX == move.toX && move.fromY == move.toY) {
            const float scale = move.duration > 0.0f ? move.elapsed / move.duration : 1.0f;
            iqMPImage* image = GetFgVariantImage(imageType, CellIndex(from.x, from.y));
            const vec2<int> size = ImageSizeOf(image);
            float ox = 0.0f, oy = 0.0f, w = b, h = b;
            ComputeTypeImageSize(type->properties, size.x, size.y, false, ox, oy, w, h, scale, b);
            render->AddImage(layer, vec2<float>(from.x * b + scroll.x + ox, from.y * b + scroll.y + oy), vec2<float>(w, h),
                             image, Opaque(light));
            continue;
        }
        // Both at 0 stand for a position not set yet, so the block begins at its starting cell.
        if (move.drawX == 0.0f && move.drawY == 0.0f) {
            move.drawX = from.x * b;
            move.drawY = from.y * b;
        }
        iqMPImage* image = GetFgVariantImage(move.typeIndex, CellIndex(move.toX, move.toY));
        RenderEntry* entry = render->AddImage(layer, vec2<float>(move.drawX + scroll.x, move.drawY + scroll.y), b, image,
                                              Opaque(light));
        // Limits the image to the target cell, so the block slides into view from its edge. The
        // clip is in screen pixels and needs the zoom: a 32 pixel block at zoom 1.5 gives a side
        // of 48.
        if (entry && move.clip) {
            const vec2<float> screen = WorldToScreen(vec2<float>(move.toX * b, move.toY * b));
            const int side = static_cast<int>(b * Scale::Instance()->GetZoom());
            entry->clip[0] = static_cast<int>(screen.x);
            entry->clip[1] = static_cast<int>(screen.y);
            entry->clip[2] = side;
            entry->clip[3] = side;
        }
    }
}

namespace {

// Skips null and types already listed. The search is linear, which suits the few types one frame
// shows.
void AppendOnce(std::vector<BlockType*>& list, BlockType* type) {
    if (type && std::find(list.begin(), list.end(), type) == list.end()) list.push_back(type);
}

}  // namespace

// Queues one cell from back to front: cave, background, corner fills, foreground, grass or snow,
// cracks. Returns true when corners holds usable colours, which includes a cell drawn black, and
// false for an empty cell. The row caches are indexed from y0, and cells must come in the order
// Draw uses.
bool World::DrawCell(int x, int y, int x0, int y0, int previousY, const TBaseColor3<int> above[4],
                     TBaseColor3<int> corners[4], std::vector<TBaseColor3<int>>& rowCache,
                     std::vector<uint8_t>& rowValid) {
    Render* render = drawPass.render;
    const bool detail = drawPass.detail;
    const bool fine = drawPass.fine;
    const float b = static_cast<float>(blockSize);
    const int i = CellIndex(x, y);
    // Not const, because the background step may set the grass mark on the cell.
    WorldCell& cell = cells[static_cast<size_t>(i)];
    const vec2<int> at(x, y);
    const size_t row = static_cast<size_t>(y - y0);

    // 1. Types; "no_render" (or a parent's) counts as none.
    auto visibleType = [this](int index) -> BlockType* {
        BlockType* type = TypeOf(*this, index);
        if (!type) return nullptr;
        if (HasBit(type, PROPERTY_NO_RENDER) || HasBit(TypeOf(*this, type->parentIndex), PROPERTY_NO_RENDER))
            return nullptr;
        return type;
    };
    BlockType* fg = visibleType(cell.fg);
    BlockType* bg = visibleType(cell.bg);

    // 2. Positions and block effects.
    vec2<float> backPosition(x * b + scroll.x, y * b + scroll.y);
    // The two positions part ways here: effects may move the background and the foreground
    // separately, and a fall changes just the foreground's.
    vec2<float> position = backPosition;
    bool shifted = false;
    bool fgShifted = false;
    for (const Ref<BlocksAniEffect>& effect : blockEffects.EffectsAt(at)) {
        if (effect->targets & BlocksAniEffect::TARGET_BACKGROUND) backPosition = backPosition + effect->offset;
        if (effect->targets & BlocksAniEffect::TARGET_CELL) {
            position = position + effect->offset;
            fgShifted = true;
        }
        if (effect->targets & 3) shifted = true;
    }

    // 3. A falling block leaving this cell, unless it still warns.
    const FallingBlockRecord* falling = nullptr;
    // Only the first record for the cell counts. While its timer still runs the block is drawn at
    // rest, and falling stays null.
    for (const FallingBlockRecord& record : fallingBlocks)
        if (record.fromX == x && record.fromY == y) {
            if (!(record.timer > 0.0f)) falling = &record;
            break;
        }

    // 4. Whether the background shows.
    const ResourceType* fgResource = fg ? fg->primaryResource : nullptr;
    // Leaves out a background that a solid foreground would cover. It shows behind anything
    // see-through, moved, falling, growing or furnished, and behind a type with no resource.
    const bool backVisible =
        shifted || !fg || fg->through ||
        (fg->drawLayer < DRAW_LAYER_FRONT && fgResource && fgResource->application == APPLICATION_BLOCK) ||
        (fgResource && fgResource->application == APPLICATION_FURNITURE) || !fgResource || falling ||
        fg->mapObject == 1 || HasBit(fg, PROPERTY_PLANT) || HasBit(fg, PROPERTY_TREE) ||
        HasBit(TypeOf(*this, fg->parentIndex), PROPERTY_TREE);

    // 5, 6.
    const bool caveBackground = ((!bg && backVisible) || shifted) && y > horizonRow && !previewMode;
    const uint8_t cornerBits = cell.shape < SHAPE_COUNT ? kCellShapes[cell.shape].corners : 0;
    if (!fg && !bg && !cornerBits && !caveBackground) {
        // The flag still speaks for the cell to the left; cleared, it stops the next column from
        // taking that colour as its own neighbour's.
        rowValid[row] = 0;
        return false;
    }

    // 7. Corner colours, reusing the cell above and the cell to the left.
    if (!fine) {
        const vec2<float> centre = CentreOf(b, at);
        const float point[2] = {centre.x, centre.y};
        const Color3 one = DynamicLighting::LightColorAt(*this, point, cell.flags, cell.fg);
        // Corners run clockwise from the top left. The cell above shares its lower two (3 and 2)
        // as this cell's 0 and 1, and the left cell's bottom right is this one's 3, so one lookup
        // replaces four.
        for (int k = 0; k < 4; ++k) corners[k] = one;
    } else if (rowValid[row] && previousY == y - 1 && x > x0) {
        corners[0] = above[3];
        corners[1] = above[2];
        corners[3] = rowCache[row];
        // The last pixel inside the cell and not the first of the next: x = 2 with b = 32 gives
        // 95.
        const float point[2] = {(x + 1) * b - 1, (y + 1) * b - 1};
        corners[2] = DynamicLighting::LightColorAt(*this, point, cell.flags, cell.fg);
    } else {
        CellCornerColors(at, cell.flags, corners);
    }
    // Kept for the cell to the right, before a blink can turn the corners red.
    rowCache[row] = corners[2];
    rowValid[row] = 1;

    // 8. Derived colours.
    Color3 half[4];
    Color3 cave[4];
    const bool unrevealed = (cell.flags & CELL_UNREVEALED) != 0;
    for (int k = 0; k < 4; ++k) {
        // Backgrounds get half the light and caves a third, which sets them back from the
        // foreground: 240 becomes 120 and 80. An unrevealed cave is black.
        half[k] = Color3(corners[k].r / 2, corners[k].g / 2, corners[k].b / 2);
        cave[k] = unrevealed ? kBlack : Color3(corners[k].r / 3, corners[k].g / 3, corners[k].b / 3);
    }
    const Color3 mean = Color3::Average4(corners);
    // Judged on the light itself, ahead of the blink, so a blinking cell in the dark stays black.
    const bool dark = mean.r <= 1 && mean.g <= 1 && mean.b <= 1;

    // 9. A blink shows red on its even toggles.
    for (const BlinkRecord& blink : blinks)
        if (blink.x == x && blink.y == y && blink.value == 0) {
            if (blink.togglesLeft % 2 == 0)
                for (int k = 0; k < 4; ++k) corners[k] = Color3(255, 0, 0);
            break;
        }
    // Callback drawers take one colour, so they get the mean of the two upper corners, halved for
    // the background.
    const Color3 drawerColor3((corners[0].r + corners[1].r) / 2, (corners[0].g + corners[1].g) / 2,
                              (corners[0].b + corners[1].b) / 2);
    const TBaseColor<int> drawerColor = Opaque(drawerColor3);
    const TBaseColor<int> backDrawerColor = Opaque(Color3(drawerColor3.r / 2, drawerColor3.g / 2, drawerColor3.b / 2));

    // 10. Cave background: this cell's quarter of a 2 × 2-cell tile.
    if (caveBackground) {
        // Index in the coarse grid, where one entry covers 2 × 2 cells: with width 100, cell (7,
        // 5) gives 100 * 2 / 2 + 3 = 103.
        const int k = width * (y / 2) / 2 + x / 2;
        const CoarseCell* coarse = CoarseAt(k);
        if (coarse && LevelPrism::Contains(at) && coarse->background >= 0 &&
            static_cast<size_t>(coarse->background) < caveBackgrounds.size()) {
            const CaveBackground& record = caveBackgrounds[static_cast<size_t>(coarse->background)];
            iqMPImage* image = record.image.Get();
            const vec2<int> size = ImageSizeOf(image);
            float ox = 0.0f, oy = 0.0f, w = 2 * b, h = 2 * b;
            fittedSizes.Fit(record.properties, size.x, size.y, false, 2 * b, ox, oy, w, h);
            // Odd columns show the right half of the tile and odd rows the lower half.
            const float sx = (x & 1) ? b : 0.0f;
            const float sy = (y & 1) ? b : 0.0f;
            // The part of the tile's image inside this cell's square.
            const float left = std::max(sx, ox);
            const float top = std::max(sy, oy);
            const float right = std::min(sx + b, ox + w);
            const float bottom = std::min(sy + b, oy + h);
            // A fitted image can leave this quarter empty, and then nothing is queued. The size
            // tests also protect the divisions for uv.
            if (right > left && bottom > top && w > 0.0f && h > 0.0f) {
                const float at2[2] = {backPosition.x + left - sx, backPosition.y + top - sy};
                const float wh[2] = {right - left, bottom - top};
                RenderEntry* entry = render->AddImageCornerColors(5, at2, wh, false, image, 0.0f, cave);
                if (entry) {
                    // Texture coordinates of the visible part: with b = 32 and an image filling
                    // the 64 pixel tile, an odd column runs from 0.5 to 1.
                    entry->uv[0] = (left - ox) / w;
                    entry->uv[1] = (top - oy) / h;
                    entry->uv[2] = (right - ox) / w;
                    entry->uv[3] = (bottom - oy) / h;
                }
            }
        }
        // The first row under the horizon gets the dirt's upper edge, in a fixed dark grey instead
        // of the cell's light.
        if (y == horizonRow + 1 && fine) {
            BlockType* dirt = TypeOf(*this, dirtType);
            if (dirt && dirt->border) {
                const Color3 edge = unrevealed ? kBlack : Color3(30, 30, 30);
                const Color3 edges[4] = {edge, edge, edge, edge};
                const float at2[2] = {backPosition.x, backPosition.y};
                dirt->border->QueueDraw(at2, blockSize, cell.variants, SIDE_TOP, 6, true, edges);
                AppendOnce(drawnBlockTypes, dirt);
            }
        }
    }

    // 11. A dark cell is one black square.
    if (dark) {
        // Ends the cell here: no images, sounds or glows for what cannot be seen. It still returns
        // true because its corner colours are good for the neighbours.
        render->AddImage(8, backPosition, b, -1, kOpaqueBlack);
        return true;
    }

    // 12. Background.
    if (!(cell.flags & CELL_MARK) && IsGrassCell(x, y) && TouchTimedMarker(i)) cell.flags |= CELL_MARK;
    if (bg && backVisible) {
        // The parent's image fills the whole cell first, so the child's own image, which may be
        // fitted smaller, lies on top of it.
        if (BlockType* parent = TypeOf(*this, bg->parentIndex))
            render->AddImageCornerColors(8, backPosition, b, GetBgVariantImage(parent->index, i), half);
        iqMPImage* image = GetBgVariantImage(bg->index, i);
        const vec2<int> size = ImageSizeOf(image);
        float ox = 0.0f, oy = 0.0f, w = b, h = b;
        fittedSizes.Fit(bg->properties, size.x, size.y, false, b, ox, oy, w, h);
        const float at2[2] = {backPosition.x + ox, backPosition.y + oy};
        const float wh[2] = {w, h};
        // A type marked no-fade keeps the full light; other backgrounds are drawn at half.
        render->AddImageCornerColors(PropertyLayer(bg, 8), at2, wh, false, image, 0.0f,
                                     HasBit(bg, PROPERTY_NO_FADE) ? corners : half);
        if (detail) {
            BlockType* borderType = bg->border ? bg : TypeOf(*this, bg->parentIndex);
            if (borderType && borderType->border) {
                const uint8_t mask = BackBorderMask(x, y);
                if (Animated(borderType->border.Get())) {
                    render->AddDrawCallback(11, new AnimBorderDrawer(scroll, bg, at, mask, cell.variants), backDrawerColor);
                } else {
                    const float at3[2] = {backPosition.x, backPosition.y};
                    borderType->border->QueueDraw(at3, blockSize, cell.variants, mask, 8, true, half);
                }
                AppendOnce(drawnBlockTypes, bg);
            }
            if (bg->shine) AddResourceGlow(CentreOf(b, at));
            // Grass on the background is left out while an effect moves the foreground of this
            // cell.
            if ((cell.flags & CELL_MARK) && !fgShifted)
                render->AddDrawCallback(12, new GrassDrawer(scroll, bg, at, cell.variants), backDrawerColor);
            // Outside game mode the edge shading shows on unrevealed cells as well.
            const bool revealedOrEditor = !gameMode || !unrevealed;
            if (revealedOrEditor && cell.shape < SHAPE_COUNT) {
                // The shape's row picks the shading image and turns rotates it by 270 degrees
                // each: 1 gives 270, and 2 gives 540, the same as 180.
                const CellShape& shape = kCellShapes[cell.shape];
                if (shape.row < edgeImages.size())
                    render->AddImage(8, backPosition, vec2<float>(b, b), edgeImages[shape.row].texture,
                                     270.0f * static_cast<float>(shape.turns), TBaseColor<int>(255, 255, 255, 150));
            }
        }
    }
    if (cornerBits && fine) DrawCornerFills(i, position, cornerBits, corners);
    // Replaces the height, including any effect offset, with the falling block's own. It comes
    // after the corner fills so that they stay with the cell.
    if (falling) position.y = falling->pixelY + scroll.y;

    // 13. Foreground.
    bool detailStep = true;
    if (fg && !fg->item) {
        BlockType* parent = TypeOf(*this, fg->parentIndex);
        const int fgLayer = LayerForKind(fg->drawLayer);
        const bool tree = HasBit(fg, PROPERTY_TREE) || HasBit(parent, PROPERTY_TREE);
        const bool param1 = HasBit(fg, PROPERTY_PARAM1) || HasBit(parent, PROPERTY_PARAM1);
        // Both the tree and the param1 mark may come from the parent. With less detail, or outside
        // game mode, such a tree is drawn as an ordinary block.
        if (detail && gameMode && tree && param1) {
            // Trees of the tree manager draw themselves.
            detailStep = false;
        } else {
            if (detail && HasBit(fg, PROPERTY_SOUND)) {
                // y0 is the top row of the view, not this cell's row: an underground sound is
                // stopped as soon as the view reaches up to the horizon.
                if (y0 <= horizonRow && HasBit(fg, PROPERTY_SOUND_UNDERGROUND))
                    StopCellSound(at);
                else
                    PlayCellSound(at, fg->properties.FindValue(PROPERTY_SOUND).value.text);
            }
            // The choices below run in order: the emitter of a switched-on block, its second
            // image, the plain effect, and at last the ordinary image. The first that applies sets
            // done.
            const bool switchedOn = (cell.flags & CELL_OPEN) && HasBit(fg, PROPERTY_SWITCH);
            const bool mirrored = (cell.flags & CELL_MIRRORED) || HasBit(fg, PROPERTY_MIRRORX);
            const TBaseColor<int> topLeft = Opaque(corners[0]);
            bool done = false;
            // When detail is off this is passed over, and the second image, if there is one,
            // stands in for the emitter.
            if (switchedOn && fg->secondEffectEmitter && detail) {
                if (RenderEntry* entry = render->AddEmitter(fgLayer, position, b, fg->secondEffectEmitter.get(), topLeft, mirrored))
                    (void)entry;
                AppendOnce(drawnBlockTypes, fg);
                // The detail step is skipped too, so a block shown this way gets no glow, snow or
                // grass.
                detailStep = false;
                done = true;
            } else if (switchedOn && fg->secondImage) {
                iqMPImage* image = fg->secondImage.Get();
                const vec2<int> size = ImageSizeOf(image);
                const bool flip = (cell.flags & CELL_MIRRORED) != 0;
                float ox = 0.0f, oy = 0.0f, w = b, h = b;
                fittedSizes.Fit(fg->properties, size.x, size.y, flip, b, ox, oy, w, h);
                const float at2[2] = {position.x + ox, position.y + oy};
                const float wh[2] = {w, h};
                render->AddImageCornerColors(fgLayer, at2, wh, flip, image, 0.0f, corners);
                DrawTypeLayers(at, position, flip, fg, corners);
                if (fg->border && fine) {
                    const uint8_t mask = ForegroundBorderMask(fg, x, y);
                    if (Animated(fg->border.Get())) {
                        render->AddDrawCallback(87, new AnimBorderDrawer(scroll, fg, at, mask, cell.variants), drawerColor);
                    } else {
                        const float at3[2] = {position.x, position.y};
                        fg->border->QueueDraw(at3, blockSize, cell.variants, mask, fgLayer, false, corners);
                    }
                }
                detailStep = false;
                done = true;
            } else if (!switchedOn && fg->effectEmitter && !HasBit(fg, PROPERTY_DRAW_EFFECT_WITH_BLOCK) && detail) {
                if (RenderEntry* entry = render->AddEmitter(fgLayer, position, b, fg->effectEmitter.get(), topLeft, mirrored))
                    entry->emitterScale = fg->effectScale;
                AppendOnce(drawnBlockTypes, fg);
                detailStep = false;
                done = true;
            }
            if (!done) {
                // Drawing never makes a manager: a new one would replace the plant manager.
                BlocksManager* blocks = fine ? BlocksManager::PeekInstance() : nullptr;
                BlockInstance* instance = blocks ? blocks->GetAt(vec2<int>(x, y)) : nullptr;
                // A self-drawing instance queues nothing here, but the detail step below still
                // runs for its cell.
                if (instance && instance->drawsItself) {
                    done = true;
                } else {
                    // The container's own image goes underneath, and the child is drawn over it in
                    // the same layer.
                    if (parent && parent->containerKind == CONTAINER_CHILDS)
                        render->AddImageCornerColors(fgLayer, position, b, GetFgVariantImage(parent->index, i), corners);
                    if (HasBit(fg, PROPERTY_PLANT)) {
                        const int stage = cell.extra >> 5;
                        if (stage > 0) {
                            // One third of the cell per stage, standing on its floor: stage 2 with
                            // b = 30 is 20 high and starts 10 below the top. At stage 0 nothing
                            // shows, yet the plant still counts as drawn.
                            const float height = static_cast<float>(stage) * b * 0.33333334f;
                            const float at2[2] = {position.x, position.y + b - height};
                            const float wh[2] = {b, height};
                            render->AddImageCornerColors(fgLayer, at2, wh, false, GetFgVariantImage(fg->index, i), 0.0f,
                                                         corners);
                        }
                        done = true;
                    }
                }
            }
            if (!done) {
                BlockType* borderOwner = nullptr;
                Border* border = SettleBorder(*this, fg, borderOwner);
                if (border) AppendOnce(drawnBlockTypes, borderOwner);
                const Water* water = Water::Instance();
                const int kind = water->SeaStateAt(at);
                // In these two sea states a strip of water is laid behind the block. State 6
                // covers the lower 40 percent, with b = 30 from 18 down to 30, and state 7 the
                // full cell.
                if (kind == 6 || kind == 7) {
                    BlockType* waterType = TypeOf(*this, water->waterBlock);
                    const size_t image = kind == 6 ? 9 : 10;
                    if (waterType && waterType->layers.size() > image && !waterType->layers[image].images.empty()) {
                        iqMPImage* strip = waterType->layers[image].images[0].Get();
                        if (kind == 6)
                            render->AddImage(5, vec2<float>(position.x, position.y + 0.6f * b), vec2<float>(b, 0.4f * b),
                                             strip, kOpaqueWhite);
                        else
                            render->AddImage(5, position, b, strip, kOpaqueWhite);
                    }
                }
                // Animations started by the user stand still until the cell's open flag is set;
                // others play on their own.
                const bool play = !(HasBit(fg, PROPERTY_ANI_BY_USER) && !(cell.flags & CELL_OPEN));
                if (fg->spineAnimation) {
                    const vec2<float> centre = CentreOf(b, at);
                    const float point[2] = {centre.x, centre.y};
                    // Cells at the rim may be drawn with their centre out of view; for those the
                    // skeleton is left out, while the border below is still queued.
                    if (Frustum::Instance()->IsPointVisible(point))
                        render->AddDrawCallback(PropertyLayer(fg, fgLayer), new SpineAnimDrawer(scroll, fg, at, play),
                                                drawerColor);
                } else if (fg->animation) {
                    render->AddDrawCallback(fgLayer, new AnimDrawer(scroll, fg, at, play), drawerColor);
                } else {
                    const int cellXY[2] = {x, y};
                    // Some borders take the place of the block while their animation runs at this
                    // cell, and then the image, its layers and its corners are skipped.
                    const bool hidden = border && border->hideBlockOnAnimate && border->HasAnimationAt(cellXY);
                    if (!hidden) {
                        // A variant shows its parent's image but is fitted by its own properties.
                        const int imageType = parent ? parent->index : fg->index;
                        iqMPImage* image = GetFgVariantImage(imageType, i);
                        const vec2<int> size = ImageSizeOf(image);
                        float ox = 0.0f, oy = 0.0f, w = b, h = b;
                        fittedSizes.Fit(fg->properties, size.x, size.y, mirrored, b, ox, oy, w, h);
                        const float at2[2] = {position.x + ox, position.y + oy};
                        const float wh[2] = {w, h};
                        render->AddImageCornerColors(PropertyLayer(fg, fgLayer), at2, wh, mirrored, image, 0.0f, corners);
                        DrawTypeLayers(at, position, mirrored, fg, corners);
                        if (fg->effectEmitter && HasBit(fg, PROPERTY_DRAW_EFFECT_WITH_BLOCK) && detail) {
                            if (RenderEntry* entry = render->AddEmitter(81, position, b, fg->effectEmitter.get(), topLeft, mirrored))
                                entry->emitterScale = fg->effectScale;
                            AppendOnce(drawnBlockTypes, fg);
                        }
                        // Joins blocks of one type that touch only diagonally. The search looks at
                        // the lower row alone, so a joint is handled once, by its upper block.
                        if (!fg->cornerImages.empty() && w > 0.0f && h > 0.0f) {
                            const size_t count = fg->cornerImages.size();
                            auto holds = [&](int cx, int cy) { return GetBlockIndexAt(cx, cy) == fg->index; };
                            auto queueCorner = [&](size_t pick, float cornerX, int colorIndex) {
                                iqMPImage* corner = fg->cornerImages[pick % count].Get();
                                const vec2<int> cs = ImageSizeOf(corner);
                                // Scaled like the main image: a corner 16 wide beside an image 64
                                // wide that is drawn at 32 comes out at 8.
                                const float cw = static_cast<float>(cs.x) / static_cast<float>(std::max(size.x, 1)) * w;
                                const float ch = static_cast<float>(cs.y) / static_cast<float>(std::max(size.y, 1)) * h;
                                render->AddImage(89, vec2<float>(cornerX - cw / 2, position.y + b - ch / 2),
                                                 vec2<float>(cw, ch), corner, Opaque(corners[colorIndex]));
                            };
                            if (holds(x - 1, y + 1) && !(holds(x, y + 1) && (holds(x - 1, y) || i == 0)))
                                queueCorner(cell.variants, position.x, 3);
                            // Left out when the cells below and to the right both hold this type,
                            // because the blocks then meet without a gap.
                            if (holds(x + 1, y + 1) && (!holds(x, y + 1) || !holds(x + 1, y)))
                                queueCorner(static_cast<size_t>(cell.variants) + 1, position.x + b, 2);
                        }
                    }
                }
                // Outside the image branch on purpose: skeletons and animations get their border
                // here as well.
                if (border && fine) {
                    const uint8_t mask = ForegroundBorderMask(fg, x, y);
                    if (Animated(border)) {
                        render->AddDrawCallback(87, new AnimBorderDrawer(scroll, fg, at, mask, cell.variants), drawerColor);
                    } else {
                        const float at3[2] = {position.x, position.y};
                        border->QueueDraw(at3, blockSize, cell.variants, mask, fgLayer, false, corners);
                    }
                }
            }
        }
    }

    // 14. Detail step.
    if (detailStep && detail) {
        // Snow comes before grass, so a cell with both marks shows only the snow. The grass here
        // needs a foreground; grass on a background was queued earlier.
        if (fg && fg->shine) AddResourceGlow(CentreOf(b, at));
        if ((cell.flags & CELL_SNOW_SURFACE) && snowBorder) {
            const float at2[2] = {position.x, position.y};
            snowBorder->QueueDraw(at2, blockSize, cell.variants, SIDE_TOP, 86, false, corners);
        } else if ((cell.flags & CELL_MARK) && fg) {
            render->AddDrawCallback(86, new GrassDrawer(scroll, fg, at, cell.variants), drawerColor);
        }
    }

    // 15. Work order: the crack of the digging.
    if (detail && (cell.flags & CELL_ORDER)) {
        // A flag, not a (0, 0) position: the cell drawn at the view's
        // corner shows its crack too.
        vec2<float> crackAt;
        bool cracks = false;
        // The crack follows whichever block is being dug, at its own position. The background's
        // counts only when no foreground stands in front.
        if (fg && fg->crack) {
            crackAt = position;
            cracks = true;
        } else if (!fg && bg && bg->crack) {
            crackAt = backPosition;
            cracks = true;
        }
        // The flag alone is not enough: without an order record there is no progress to show.
        const CellOrder* order = cellOrders.Find(i);
        if (cracks && order) {
            // An order without work and without duration counts as done.
            float progress = 1.0f;
            if (order->workTotal == 0.0f) {
                if (order->duration > 0.0f) progress = (GameClock - order->startTime) / order->duration;
            } else {
                // Share of the work already done: 5 left of 10 gives 0.5. Orders without work run
                // by time instead, measured from startTime.
                progress = 1.0f - order->workLeft / order->workTotal;
            }
            // With 8 frames, 0.5 gives 4 - 1 = frame 3. Below one eighth the result is -1 and no
            // crack shows, and the cap at 1 keeps the last index at 7.
            const int frame = static_cast<int>(static_cast<float>(crackFrames.size()) * std::min(progress, 1.0f)) - 1;
            if (frame >= 0)
                render->AddImage(81, crackAt, b, crackFrames[static_cast<size_t>(frame)], drawerColor);
            if (highlightEmitters[0])
                render->AddEmitter(81, position, b, highlightEmitters[0], drawerColor, false);
        }
    }
    return true;
}

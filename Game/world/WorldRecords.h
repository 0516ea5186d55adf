// Small records the World keeps in its lists: falling and moving blocks,
// blinks, glows, cell sounds, static lights, segments, zones and the rest.
// The World owns the lists; the code that runs each kind of record gives it
// its behaviour.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/Properties.h"
#include "framework/core/Colors.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/media/iqMPImage.h"
#include "framework/core/vec2.h"
#include "session/BBox.h"
#include "session/Sounds.h"

class engParticleEmitterRef;

// A block about to fall or falling; 48 bytes as saved.
struct FallingBlockRecord {
    float pixelX = 0.0f;
    // Drawn top of the block.
    float pixelY = 0.0f;
    int32_t fromX = 0;
    int32_t fromY = 0;
    int32_t toX = 0;
    int32_t toY = 0;
    int32_t originX = 0;
    int32_t originRow = 0;
    uint8_t spare = 0;
    // > 0 seconds of warning left; -1 falling; other values <= 0 start.
    float timer = 0.0f;
    int32_t effectSlot = -1;
    int32_t typeIndex = -1;
};

// A block placed at a cell after a delay, animated.
struct MovingBlockRecord {
    int32_t fromX = 0;
    int32_t fromY = 0;
    int32_t toX = 0;
    int32_t toY = 0;
    float elapsed = 0.0f;
    float duration = 0.0f;
    int32_t typeIndex = -1;
    uint8_t clip = 0;
    // The pixel position drawing keeps; (0, 0) until the first draw.
    float drawX = 0.0f;
    float drawY = 0.0f;
};

struct FallCheckRecord {
    int32_t cellIndex = 0;
    uint8_t delayed = 0;
    uint8_t immediate = 0;
    int32_t originRow = 0;
};

struct BlinkRecord {
    int32_t x = 0;
    int32_t y = 0;
    float timeLeft = 0.0f;
    int32_t togglesLeft = 0;
    uint8_t value = 0;
};

struct ResourceGlowRecord {
    int32_t x = 0;
    int32_t y = 0;
    engParticleEmitterRef* emitter = nullptr;
    uint8_t seen = 0;
};

// A sound playing at a cell; several cells may share one voice.
struct CellSoundRecord {
    int32_t cellX = 0;
    int32_t cellY = 0;
    Ref<SoundInstance> instance;
    uint8_t stopRequested = 0;
};

// Kinds of static light.
enum StaticLightKind : int32_t {
    STATIC_LIGHT_BLOCK = 0,
    STATIC_LIGHT_WINDOW = 1,
    STATIC_LIGHT_LAVA = 2,
    STATIC_LIGHT_PEER = 3,
};

// A light fixed to a cell.
struct StaticLight {
    int32_t x = 0;
    int32_t y = 0;
    // Set the first time the light is evaluated in a revealed cell.
    uint8_t seen = 0;
    int32_t radius = 0;
    int32_t kind = STATIC_LIGHT_BLOCK;
    TBaseColor3<int> color;
    float intensity = 1.0f;
    // World pixels of the cell centre.
    float centreX = 0.0f;
    float centreY = 0.0f;
};

// A rectangle of cells: top-left and size.
struct BlockRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

struct DigRecord {
    int32_t cellIndex = 0;
    float gameTime = 0.0f;
};

// A rectangle of the level, kept in map files: min is its top-left cell,
// max the cell past its bottom-right corner (min + size).
struct SegmentRecord {
    vec2<int> min;
    vec2<int> max;
    // The repetition range, in either order.
    int32_t first = 0;
    int32_t second = 0;
    // Group number, -1 none.
    int32_t number = 0;
    TBaseColor3<int> color;
    // The editor's cursor cell lies inside; never saved.
    uint8_t hovered = 0;
    // The count an arrangement chose; 0 in a level being edited.
    int32_t repeatCount = 0;
};

// A named area of the level, such as "iceCave".
struct ZoneRecord {
    BBox box;
    uint8_t flag = 0;
    int32_t first = 0;
    int32_t second = 0;
    uint32_t nameHash = 0;
};

// A craft-tree area marker.
struct RodadAreaRecord {
    int32_t x = 0;
    int32_t y = 0;
    // 0..4 choose the marker's effect.
    int32_t kind = 0;
    // Effecter slot, -1 none.
    int32_t effectSlot = -1;
    uint8_t active = 0;
};

// A hidden zombie ambush of a biome level.
struct SpawnPointRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t value = 0;
    // Effecter slot, -1 none.
    int32_t effectSlot = -1;
    uint8_t active = 0;
    uint8_t flag = 0;
};

struct AreaPointRecord {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t active = 0;
    uint8_t value = 0;
};

// Pending flags of one cell for the network peer.
struct CellFlagChange {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t flags = 0;
    uint8_t sent = 0;
};

// A quake effect at a cell, for the peer.
struct QuakeRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t strength = 0;
};

// A building for the peer to make, mark or update (kind 33): identifier,
// item type name hash, world pixel position, building value, mode (0
// create, 1 remove, 2 state) and the building's state bytes.
struct EnemyBuildingRecord {
    int32_t identifier = 0;
    int32_t typeHash = 0;
    float x = 0.0f;
    float y = 0.0f;
    int32_t value = 0;
    int32_t mode = 0;
    uint8_t state[50] = {};
};

struct ScheduledRemovalRecord {
    int32_t cellIndex = 0;
    float removeAt = 0.0f;
    int32_t typeIndex = -1;
    uint8_t warned = 0;
};

// Records by cell index; erasing renumbers the later ones.
struct ScheduledRemovals {
    std::map<int32_t, int32_t> index;
    std::vector<ScheduledRemovalRecord> records;
};

// A cave background: the layer element's properties and one image.
struct CaveBackground {
    Properties properties;
    Ref<iqMPImage> image;
};

struct UndergroundLayer {
    std::vector<int32_t> backgrounds;
    uint8_t mask = 0;
    uint8_t emptyMask = 0;
};

// An edge-shading mask by shape-table row.
struct EdgeImage {
    std::string name;
    int32_t texture = -1;
};

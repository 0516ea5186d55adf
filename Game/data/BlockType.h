// Block types: every kind of block that can stand in a cell (earth, rock,
// ore, walls, doors, furniture, plants, multi-cell constructions), read from
// the "block" elements of "data/blocks.xml". The World keeps them in one list;
// a type's index in it is how cells, messages and gameplay name it. Beside
// the record: its small queries, the view-culling Frustum and the grid
// queries that live with them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Properties.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/KeyedTables.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/iqMPImage.h"

class Animation;
class Border;
class Item;
class ResourceType;
class Sound;
class SpineAnimation;
class SpineAnimationEntity;
class SpineAniWrapper;
class AnimationEntity;
class World;
class engXmlNode;

// One "layer" child of "layers".
struct BlockLayer {
    Properties properties;
    std::string file;
    // The first of images; null when there is none.
    iqMPImage* firstImage = nullptr;
    std::vector<Ref<iqMPImage>> images;
};

// One resolved item of the resource list.
struct BlockDrop {
    int32_t resourceIndex = -1;
    int32_t count = 1;
    float chance = 100.0f;
};

// The live animation of one on-screen cell of a type, kept by the block
// drawers.
struct BlockSpineCell {
    int32_t x = 0;
    int32_t y = 0;
    Ref<SpineAniWrapper> animation;
};
struct BlockAnimationCell {
    int32_t x = 0;
    int32_t y = 0;
    Ref<AnimationEntity> animation;
};

// Draw layers of "draw_layer".
enum BlockDrawLayer : int32_t {
    DRAW_LAYER_BACK = 0,
    DRAW_LAYER_NORMAL = 1,
    DRAW_LAYER_FRONT = 2,
    DRAW_LAYER_FRONT_A = 3,  // "front_a" + n gives 3 + n
    DRAW_LAYER_TOP = 29,
};

// Kinds of child container.
enum BlockContainer : int32_t {
    CONTAINER_CHILDS = 0,
    CONTAINER_COLUMN = 1,
    CONTAINER_ROW = 2,
    CONTAINER_BORDER = 3,
};

// Events of the bound sounds, in the order of BlockType::sounds.
enum BlockSoundEvent : int32_t {
    SOUND_HIT = 0,
    SOUND_OPEN = 1,
    SOUND_CLOSE = 2,
    SOUND_BUILD = 3,
    SOUND_BREAK = 4,
    SOUND_EVENT_COUNT = 5,
};

// The running effect of a block type. A copy gets a fresh emitter of the
// same effect, started when the original runs: two Worlds must not step
// one emitter.
class BlockEmitter {
public:
    BlockEmitter() = default;
    BlockEmitter(std::unique_ptr<engParticleEmitterRef> emitter) : emitter_(std::move(emitter)) {}
    BlockEmitter(const BlockEmitter& other);
    BlockEmitter& operator=(BlockEmitter other) {
        emitter_ = std::move(other.emitter_);
        return *this;
    }
    engParticleEmitterRef* get() const { return emitter_.get(); }
    engParticleEmitterRef* operator->() const { return emitter_.get(); }
    explicit operator bool() const { return emitter_ != nullptr; }

private:
    std::unique_ptr<engParticleEmitterRef> emitter_;
};

class BlockType {
public:
    BlockType();
    ~BlockType();
    BlockType& operator=(const BlockType&) = delete;

    // A copy for another World: its pointers (parent, children, resources)
    // still name this record's World until that World points them at its
    // own entries; pictures, borders, sounds and animations are shared, the
    // effects run anew and no cell animations are running.
    BlockType* Copy() const;

    // Fills the record from one "block" element; index and parentIndex are
    // set by the caller. Without a world "item" is not read; parent is null
    // for a top-level type.
    void ParseBlockDefinition(const engXmlNode& element, World* world, const BlockType* parent);

    // parentIndex names a type of the current World.
    bool HasParent() const;
    BlockType* GetParent() const { return parent; }
    // Its own extract plus the parent's: a child counts the parent's twice,
    // since its own defaults to the parent's.
    float GetExtract() const;
    bool ParentHasProperty(int id) const;
    bool HasPropertyOrParent(int id) const;
    bool HasAnyPropertyOrParent(const std::vector<int>& ids) const;
    const std::string& GetResourceTitle() const;

    Properties properties;
    // Free name/value texts of "params"; asking adds an empty text.
    KeyedStrings params;
    int32_t index = 0;
    HashStringBase<32> name;
    std::string file;
    // Emptied once loaded.
    std::string file1;
    std::string effect;
    // The resource list as written; emptied by the World once resolved.
    std::string resource;
    int32_t primaryResourceIndex = -1;
    std::vector<BlockDrop> drops;
    int32_t parentIndex = -1;
    float extract = 1.0f;
    int32_t build = 0;
    int32_t containerKind = CONTAINER_CHILDS;
    int32_t mapObject = 0;
    ResourceType* primaryResource = nullptr;
    std::vector<ResourceType*> resources;
    int32_t topPart = -1;
    int32_t bottomPart = -1;
    int32_t middleLeftPart = -1;
    int32_t middleRightPart = -1;
    int32_t pillarPart = -1;
    int32_t cornerGroup = 0;
    std::vector<int32_t> trunkParts;
    bool through = false;
    bool stayon = false;
    bool nodigunder = false;
    bool backneed = false;
    bool growth = false;
    bool ontop = false;
    bool crack = false;
    bool shine = false;
    int32_t drawLayer = DRAW_LAYER_NORMAL;
    std::vector<Ref<iqMPImage>> images;
    std::vector<Ref<iqMPImage>> cornerImages;
    // 0 "random", 1 "every".
    int32_t cornerType = 0;
    Ref<iqMPImage> secondImage;
    std::vector<BlockLayer> layers;
    int32_t layerCount = 0;
    BlockEmitter effectEmitter;
    BlockEmitter secondEffectEmitter;
    Item* item = nullptr;
    Ref<Border> border;
    Ref<Border> grassBorder;
    Animation* animation = nullptr;
    SpineAnimation* spineAnimation = nullptr;
    // Played with "OnAttack" when the block is hit.
    std::string spineSecondName;
    std::vector<BlockSpineCell> spineCells;
    std::vector<BlockAnimationCell> animationCells;
    std::vector<BlockType*> children;
    BlockType* parent = nullptr;
    int32_t buildMaskSize = 0;
    std::vector<int32_t> buildMask;
    // Indexed by BlockSoundEvent.
    Sound* sounds[SOUND_EVENT_COUNT] = {};
    float effectScale = 1.0f;

private:
    BlockType(const BlockType&) = default;
};

// The "draw_layer" text as a draw layer; "front_a" + n outside 0..26 reads
// as any other text (1), with a log line.
int32_t DrawLayerFromText(const std::string& text);
// base, base1, base2, ...: each found as written, with ".png" or ".jpg";
// n = 1 is tried even without a base image, and the walk stops at the
// first missing n >= 1.
std::vector<Ref<iqMPImage>> LoadImageSequence(const std::string& base);
// The first of name, name.png, name.jpg that exists, as written; "" when none.
std::string FindImageFile(const std::string& name);

// Over the current World's list (or world's when given).
BlockType* FindBlockTypeByHash(uint32_t hash, World* world = nullptr);
int ParentIndexOf(int typeIndex);
bool TypeHasProperty(int typeIndex, int id);
// "%d"; fallback when the attribute is missing or not a number.
int ReadAttributeInt(const engXmlNode& element, const char* name, int fallback);
// The alignment direction of a diagonal block, turned by the mirrored flag.
int GetDiagonalBlockAlign(const vec2<int>& cell, const BlockType* type = nullptr);
// Whether a block at the cell may fall into the cell below.
bool CanBlockFall(const vec2<int>& cell);

// View culling over one World's view (the current World's when made on
// first use): the screen widened by one block on every side, bounds
// included.
class Frustum : public ReferenceCount, public IInstance<Frustum> {
public:
    Frustum();
    explicit Frustum(World* world_) : world(world_) {}
    Frustum(const Frustum&) = delete;
    Frustum& operator=(const Frustum&) = delete;

    // A point in world pixels.
    bool IsPointVisible(const float point[2]) const;
    bool IsPointVisible(const vec2<float>& point) const {
        const float at[2] = {point.x, point.y};
        return IsPointVisible(at);
    }
    bool IsCellVisible(const vec2<int>& cell) const;
    // Inside the view widened by margin world pixels, bounds excluded.
    bool IsPointVisibleWithMargin(const float point[2], int margin) const;

    World* world = nullptr;
};

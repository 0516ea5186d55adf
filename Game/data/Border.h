// Block borders: the decorations dressing the open sides of blocks (a crust
// along exposed rock, grass on earth, edging around walls). A Border is a
// named group of image sets, each aligned to some sides of a cell, with
// frame animations that may play at single cells. The Borderer reads every
// border of "data/borders.xml" once; block types hold the ones they name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/iqMPImage.h"
#include "session/AnimationEntity.h"
#include "session/Render.h"

class BlockType;
class engXmlNode;

// Side bits: plain ones for sides drawn on the caller's layer, front ones
// for sides drawn one layer up, over a neighbour.
enum BorderSide : uint8_t {
    SIDE_TOP = 1,
    SIDE_BOTTOM = 2,
    SIDE_LEFT = 4,
    SIDE_RIGHT = 8,
    SIDE_FRONT_TOP = 0x10,
    SIDE_FRONT_BOTTOM = 0x20,
    SIDE_FRONT_LEFT = 0x40,
    SIDE_FRONT_RIGHT = 0x80,
};

// A side list of the file: '1' top, '2' left, '3' right, '4' bottom; other
// characters add nothing. front gives the front bits.
uint8_t ParseBorderSides(const std::string& text, bool front);

struct BorderImageSet {
    // Pixels away from the side.
    vec2<float> offset;
    uint8_t align = 0;
    uint8_t alignBack = 0;
    uint8_t alignFront = 0;
    // Drawn on the top layer 84 instead of the caller's.
    bool ontop = false;
    Ref<Animation> animation;
    std::vector<Ref<iqMPImage>> images;
    std::string name;
};

struct BorderRunning {
    int32_t cellX = 0;
    int32_t cellY = 0;
    Ref<AnimationEntity> entity;
};

class Border : public ReferenceCount {
public:
    static constexpr int ONTOP_LAYER = 84;

    Border() = default;
    Border(const Border&) = delete;
    Border& operator=(const Border&) = delete;

    // Name, flags, image sets and animations of one "border" element. A
    // reload replaces the animation descriptions of the same name in the
    // Animator instead of adding them again.
    void Load(const engXmlNode& element, bool replaceAnimations = false);
    // Queues every image set matching the sides into the render layers.
    // colors: the cell's light, top-left, top-right, bottom-right,
    // bottom-left. Always true.
    bool QueueDraw(const float pos[2], int blockSize, int variant, uint8_t sides, int layer, bool back,
                   const TBaseColor3<int> colors[4]);
    // Draws the first image set at once, on the first side present, with its
    // animations. False when nothing was drawn.
    bool DrawSide(const int cell[2], const float viewOffset[2], int blockSize, int variant, uint8_t sides, bool back);
    // The animations running at the cell, else one image of the set.
    void DrawImageSet(const int cell[2], const float pos[2], int blockSize, int variant, float angle, int setIndex);
    // The first animation, looping, unless it runs there already.
    void StartAnimationAt(const float cell[2]);
    bool HasAnimationAt(const int cell[2]) const;
    // Counts the random-start pause down and drops finished animations and
    // those off screen or below fine detail.
    void Update(float dt);

    HashStringBase<32> name;
    std::vector<Ref<Animation>> animations;
    std::vector<BorderRunning> running;
    std::vector<BorderImageSet> imageSets;
    bool autoAnimate = false;
    bool rowAnimate = false;
    float countdown = 0.0f;
    // Seconds between random starts.
    float randomAnimate = 0.0f;
    bool hideBlockOnAnimate = false;
    // A border element whose layers are copied, and where their files lie.
    std::string import;
    std::string importPath;
    // Layer names not to copy, comma separated.
    std::string exclude;
};

class Borderer : public ReferenceCount, public IInstance<Borderer> {
public:
    static constexpr const char* FILE_NAME = "data/borders.xml";

    // Loads the file.
    Borderer();
    Borderer(const Borderer&) = delete;
    Borderer& operator=(const Borderer&) = delete;

    void Load();
    // Re-reads every existing border from the file in place, so that block
    // types keep theirs.
    void Reload();
    // Hash, then text ignoring case; null for an empty name or none.
    Border* Find(const HashStringBase<32>& name) const;

    std::vector<Ref<Border>> borders;

private:
    void ImportLayers(const engXmlNode& root);
};

// Drawn when its layer is: the border of the type (or of its parent) along
// the sides, animated.
class AnimBorderDrawer : public Drawer {
public:
    AnimBorderDrawer(const vec2<float>& viewOffset, BlockType* type, const vec2<int>& cell, uint8_t sides,
                     uint8_t variant);
    void Draw() override;

    vec2<float> viewOffset;
    BlockType* type;
    vec2<int> cell;
    uint8_t sides;
    uint8_t variant;
};

// The grass border of the type (or of its parent) on the top side.
class GrassDrawer : public Drawer {
public:
    GrassDrawer(const vec2<float>& viewOffset, BlockType* type, const vec2<int>& cell, uint8_t variant);
    void Draw() override;

    vec2<float> viewOffset;
    BlockType* type;
    vec2<int> cell;
    uint8_t variant;
};

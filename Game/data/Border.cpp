/*
 * Reads borders from an XML file and draws them along the edges of block cells. Borderer loads the
 * list and then adds imported layers, which needs each border's own settings read first. A border
 * draws in two ways: QueueDraw hands the sides of its image sets to the Render, while DrawSide
 * paints one side at once and may start an animation. The list of running animations ties the
 * parts together: StartAnimationAt fills it, DrawImageSet prefers it to a still picture, and
 * Update drops entries that ended or left the view. The two drawers at the end fix a cell and call
 * DrawSide later.
 */
#include "data/Border.h"

#include <algorithm>
#include <cmath>

#include "data/BlockType.h"
#include "data/Scale.h"
#include "data/ValueRange.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "session/DrawFunctions.h"
#include "world/World.h"

namespace {

// The front sides are parsed into bits of their own, so one mask from the caller can ask for a
// plain and a front side separately.
void ReadSides(BorderImageSet& set, const engXmlNode& element) {
    set.offset = ReadAttributeVec2(element, "offset", 0.0f, 0.0f);
    set.align = ParseBorderSides(ReadAttributeString(element, "align", ""), false);
    set.alignBack = ParseBorderSides(ReadAttributeString(element, "align_back", ""), false);
    set.alignFront = ParseBorderSides(ReadAttributeString(element, "align_front", ""), true);
}

// A made image, or null when its file is not there.
Ref<iqMPImage> MakeImage(const std::string& path) {
    if (path.empty()) return nullptr;
    Ref<iqMPImage> image(new iqMPImage(path));
    return image->IsValid() ? image : nullptr;
}

// An image that is not there is skipped, so variants count only the pictures found. Animation and
// ontop belong to the whole set: with several "file" children the last one decides both.
BorderImageSet ImageSetFromLayer(const engXmlNode& layer, const std::string& prefix) {
    BorderImageSet set;
    for (engXmlNode file = layer.FirstChildElement("file"); file; file = file.NextSiblingElement("file")) {
        if (Ref<iqMPImage> image = MakeImage(prefix + ReadAttributeString(file, "path", ""))) set.images.push_back(image);
        set.animation = Animator::Instance()->FindAnimation(HashStringBase<32>(ReadAttributeString(file, "animate", "")));
        set.ontop = ReadAttributeBool(file, "ontop", false);
    }
    ReadSides(set, layer);
    set.name = ReadAttributeString(layer, "name", "");
    return set;
}

// The size of an image whose larger side becomes b; (0, 0) when it has none.
vec2<float> FittedSize(iqMPImage& image, int b) {
    // Loaded first so that the size is there to read. A 64x32 image with b = 32 gets k = 0.5 and
    // becomes 32x16; a smaller one, 16x8, is enlarged to the same 32x16.
    image.Load();
    const vec2<int>& size = image.GetSize();
    const int larger = std::max(size.x, size.y);
    if (larger <= 0) return vec2<float>();
    const float k = static_cast<float>(b) / static_cast<float>(larger);
    return vec2<float>(static_cast<float>(size.x) * k, static_cast<float>(size.y) * k);
}

// The type's own border wins; otherwise the direct parent's is taken, and the search goes no
// further up. The result may be null and stays owned by the type's Ref.
Border* BorderOf(const BlockType* type, bool grass) {
    if (!type) return nullptr;
    Border* own = grass ? type->grassBorder.Get() : type->border.Get();
    if (own || !type->parent) return own;
    return grass ? type->parent->grassBorder.Get() : type->parent->border.Get();
}

// Gives 0 while no World is current.
int BlockSize() { return CurrentWorld ? CurrentWorld->blockSize : 0; }

}  // namespace

// Digits 1 to 4 stand for top, left, right and bottom; other characters are skipped, so "14" and
// "1,4" both give top and bottom. A repeated digit changes nothing.
uint8_t ParseBorderSides(const std::string& text, bool front) {
    static const uint8_t plain[4] = {SIDE_TOP, SIDE_LEFT, SIDE_RIGHT, SIDE_BOTTOM};
    static const uint8_t fronts[4] = {SIDE_FRONT_TOP, SIDE_FRONT_LEFT, SIDE_FRONT_RIGHT, SIDE_FRONT_BOTTOM};
    uint8_t bits = 0;
    for (char c : text)
        if (c >= '1' && c <= '4') bits |= (front ? fronts : plain)[c - '1'];
    return bits;
}

// Appends to imageSets and animations without emptying them, so a record that is filled again must
// be cleared first, as Reload does.
void Border::Load(const engXmlNode& element, bool replaceAnimations) {
    if (!element) return;
    name = HashStringBase<32>(ReadAttributeString(element, "name", ""));
    autoAnimate = ReadAttributeBool(element, "auto_animate", false);
    // Zeroed before the read because Reload fills the same record again and the result of the read
    // is not checked.
    randomAnimate = 0.0f;
    element.GetAttributeFloat("random_animate", randomAnimate);
    rowAnimate = ReadAttributeBool(element, "row_animate", false);
    hideBlockOnAnimate = ReadAttributeBool(element, "hide_block_on_animate", false);

    // All files here become variants of a single set, while each "layer" below makes a set of its
    // own. This set is added first, which makes it the one DrawSide uses.
    if (engXmlNode files = element.FirstChildElement("files")) {
        BorderImageSet set;
        for (engXmlNode file = files.FirstChildElement("file"); file; file = file.NextSiblingElement("file"))
            if (Ref<iqMPImage> image = MakeImage(ReadAttributeString(file, "path", ""))) set.images.push_back(image);
        ReadSides(set, element);
        set.name = ReadAttributeString(element, "name", "");
        imageSets.push_back(set);
    }
    if (engXmlNode layers = element.FirstChildElement("layers")) {
        import = ReadAttributeString(layers, "import", "");
        importPath = ReadAttributeString(layers, "import_path", "");
        exclude = ReadAttributeString(layers, "exclude", "");
        for (engXmlNode layer = layers.FirstChildElement("layer"); layer; layer = layer.NextSiblingElement("layer"))
            imageSets.push_back(ImageSetFromLayer(layer, ""));
    }
    if (engXmlNode list = element.FirstChildElement("animations")) {
        Animator* animator = Animator::Instance();
        for (engXmlNode ani = list.FirstChildElement("ani"); ani; ani = ani.NextSiblingElement("ani"))
            animations.push_back(replaceAnimations ? animator->ReplaceAnimation(ani) : animator->AddAnimation(ani));
    }
    // DrawSide gives up without a set, so a border that has only animations gets one with no
    // images, just to carry its sides and offset. This runs before imported layers are added, so
    // such a set stays in front of them.
    if (!animations.empty() && imageSets.empty()) {
        BorderImageSet set;
        ReadSides(set, element);
        imageSets.push_back(set);
    }
}

// pos is the middle of the cell's top edge. A side is drawn when both the set and the caller's
// mask name it; front sides take part only when back is false. The result is true even when
// nothing was queued.
bool Border::QueueDraw(const float pos[2], int blockSize, int variant, uint8_t sides, int layer, bool back,
                       const TBaseColor3<int> colors[4]) {
    const float b = static_cast<float>(blockSize);
    const float halfB = static_cast<float>(blockSize / 2);
    Render* render = Render::Instance();
    for (BorderImageSet& set : imageSets) {
        const uint8_t plain = back ? (sides & set.alignBack) : (sides & set.align);
        const uint8_t front = back ? 0 : (sides & set.alignFront);
        if ((!plain && !front) || set.images.empty()) continue;
        const int count = static_cast<int>(set.images.size());
        // Wraps any variant into the list, negative ones too: with 3 images, 7 gives 1 and -1
        // gives 2.
        iqMPImage* image = set.images[static_cast<size_t>(((variant % count) + count) % count)].Get();
        const vec2<float> size = FittedSize(*image, blockSize);
        const float wh[2] = {size.x, size.y};
        const float h2 = size.y / 2;
        const int baseLayer = set.ontop ? ONTOP_LAYER : layer;

        struct SideDraw {
            uint8_t plain, front;
            float x, y, angle;
            int corners[4];
        };
        // Each row centres the picture's height on its edge by taking off h2, and a positive
        // offset pushes it outwards. The corner colours run clockwise from the top left (0 to 3);
        // a side uses just the two at its own ends, reordered to suit the turned picture.
        const SideDraw draws[4] = {
            {SIDE_TOP, SIDE_FRONT_TOP, pos[0], pos[1] - h2 - set.offset.y, 0.0f, {0, 1, 1, 0}},
            {SIDE_BOTTOM, SIDE_FRONT_BOTTOM, pos[0], pos[1] + b - h2 + set.offset.y, 180.0f, {2, 3, 3, 2}},
            {SIDE_LEFT, SIDE_FRONT_LEFT, pos[0] - halfB - set.offset.x, pos[1] + halfB - h2, 90.0f, {3, 0, 0, 3}},
            {SIDE_RIGHT, SIDE_FRONT_RIGHT, pos[0] + halfB + set.offset.x, pos[1] + halfB - h2, -90.0f, {1, 2, 2, 1}},
        };
        for (const SideDraw& side : draws) {
            // A side asked for both ways is drawn once, as plain. A front side alone goes one
            // layer higher.
            const bool byPlain = (plain & side.plain) != 0;
            if (!byPlain && !(front & side.front)) continue;
            const TBaseColor3<int> corners[4] = {colors[side.corners[0]], colors[side.corners[1]],
                                                 colors[side.corners[2]], colors[side.corners[3]]};
            const float at[2] = {side.x, side.y};
            render->AddImageCornerColors(byPlain ? baseLayer : baseLayer + 1, at, wh, false, image, side.angle, corners);
        }
    }
    return true;
}

// Draws a single side per call, the first of top, bottom, left and right present in sides, and
// looks only at the first image set. False means that there was no set or no matching side.
bool Border::DrawSide(const int cell[2], const float viewOffset[2], int blockSize, int variant, uint8_t sides,
                      bool back) {
    if (imageSets.empty()) return false;
    const BorderImageSet& set = imageSets.front();
    if (!((back ? set.alignBack : set.align) & sides)) return false;

    const float cellPoint[2] = {static_cast<float>(cell[0]), static_cast<float>(cell[1])};
    // A row border asks for its animation on every draw, which is harmless because
    // StartAnimationAt ignores a cell already running it. The random kind starts on one value of
    // the roll, and its countdown is shared by all cells of the border, so one start holds back
    // the others until Update has run it down.
    if (rowAnimate) {
        StartAnimationAt(cellPoint);
    } else if (autoAnimate && randomAnimate > 0.0f && countdown <= 0.0f && RandomRange(0, 9) == 5) {
        countdown = randomAnimate;
        StartAnimationAt(cellPoint);
    }

    // With no images the variant is 0, which DrawImageSet rejects for a still picture, though a
    // running animation is still drawn.
    const int count = static_cast<int>(set.images.size());
    variant = count > 0 ? ((variant % count) + count) % count : 0;
    const float b = static_cast<float>(blockSize);
    const float halfB = static_cast<float>(blockSize / 2);
    const float cx = static_cast<float>(cell[0]) * b + viewOffset[0] + halfB;
    const float cy = static_cast<float>(cell[1]) * b + viewOffset[1] + halfB;
    float pos[2];
    float angle = 0.0f;
    if (sides & SIDE_TOP) {
        pos[0] = cx;
        pos[1] = cy - halfB - set.offset.y;
    } else if (sides & SIDE_BOTTOM) {
        pos[0] = cx;
        pos[1] = cy + halfB + set.offset.y;
        angle = 180.0f;
    } else if (sides & SIDE_LEFT) {
        pos[0] = cx - halfB - set.offset.x;
        pos[1] = cy;
        angle = 90.0f;
    } else if (sides & SIDE_RIGHT) {
        pos[0] = cx + halfB + set.offset.x;
        pos[1] = cy;
        angle = -90.0f;
    } else {
        return false;
    }
    DrawImageSet(cell, pos, blockSize, variant, angle, 0);
    return true;
}

// Every animation running at the cell is drawn, and the still image serves only when there was
// none. The animation fills a full block square, while the image keeps its proportions.
void Border::DrawImageSet(const int cell[2], const float pos[2], int blockSize, int variant, float angle,
                          int setIndex) {
    const float b = static_cast<float>(blockSize);
    bool drawn = false;
    for (BorderRunning& entry : running) {
        if (entry.cellX != cell[0] || entry.cellY != cell[1] || !entry.entity) continue;
        int offset = 0;
        const Animation* animation = entry.entity->animation.Get();
        // Shifts the animation by column so that neighbours differ: with 4 frames, columns 4, 5
        // and 6 pass 0, 1 and 2.
        if (rowAnimate && animation && animation->frames > 0) offset = cell[0] % animation->frames;
        entry.entity->Draw(vec2<float>(pos[0], pos[1]), vec2<float>(b, b), angle, offset);
        drawn = true;
    }
    if (drawn || setIndex < 0 || static_cast<size_t>(setIndex) >= imageSets.size()) return;
    BorderImageSet& set = imageSets[static_cast<size_t>(setIndex)];
    if (variant < 0 || static_cast<size_t>(variant) >= set.images.size()) return;
    iqMPImage& image = *set.images[static_cast<size_t>(variant)];
    const vec2<float> size = FittedSize(image, blockSize);
    DrawImageZoomed(false, image.GetTexture(), pos[0], pos[1], size.x, size.y, angle);
}

// Only the first animation of the border is used. The cell is rounded to whole numbers, because
// entries are matched by exact cell.
void Border::StartAnimationAt(const float cell[2]) {
    if (animations.empty()) return;
    const int x = RoundHalfUp(cell[0]);
    const int y = RoundHalfUp(cell[1]);
    Animation* first = animations.front().Get();
    // Keeps one entry per cell for this animation, so callers may ask again on each draw.
    for (const BorderRunning& entry : running)
        if (entry.cellX == x && entry.cellY == y && entry.entity && entry.entity->animation.Get() == first) return;
    Ref<AnimationEntity> entity(new AnimationEntity(first));
    Animator::Instance()->AddEntity(entity.Get());
    entity->Play(true);
    running.push_back({x, y, entity});
}

bool Border::HasAnimationAt(const int cell[2]) const {
    for (const BorderRunning& entry : running)
        if (entry.cellX == cell[0] && entry.cellY == cell[1]) return true;
    return false;
}

// Run this regularly: besides pruning the list it is what lowers the countdown that random starts
// wait for.
void Border::Update(float dt) {
    countdown -= dt;
    const bool fineDetail = Scale::Instance()->ShowFineDetail();
    const float b = static_cast<float>(BlockSize());
    Frustum* frustum = Frustum::Instance();
    for (size_t i = 0; i < running.size();) {
        AnimationEntity* entity = running[i].entity.Get();
        const float centre[2] = {static_cast<float>(running[i].cellX) * b + b / 2,
                                 static_cast<float>(running[i].cellY) * b + b / 2};
        // A continuous animation does not count as ended, so it leaves the list only when fine
        // detail is off or the cell is out of view.
        const bool ended = !entity || (entity->IsFinished() && entity->animation && !entity->animation->continuously);
        if (!fineDetail || ended || !frustum->IsPointVisible(centre)) {
            // The next entry moves into slot i, so i must not advance here.
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

Borderer::Borderer() { Load(); }

// The old list is dropped before the file is read, so a failed read leaves no borders.
void Borderer::Load() {
    borders.clear();
    engXml document;
    if (!document.LoadFile(FILE_NAME)) return;
    for (engXmlNode element = document.root.FirstChildElement("border"); element; element = element.NextSiblingElement()) {
        Ref<Border> border(new Border());
        border->Load(element);
        borders.push_back(border);
    }
    // Done after the loop because it works through the finished list; a border may therefore
    // import from one that stands later in the file.
    ImportLayers(document.root);
}

// Layers are copied from the source's XML element, not from its loaded record, so imports do not
// chain: if A imports B and B imports C, A gets only the layers written in B. Sets are appended,
// so a second call without clearing would double them.
void Borderer::ImportLayers(const engXmlNode& root) {
    for (const Ref<Border>& border : borders) {
        if (border->import.empty()) continue;
        engXmlNode source;
        for (engXmlNode element = root.FirstChildElement("border"); element; element = element.NextSiblingElement())
            if (ReadAttributeString(element, "name", "") == border->import) {
                source = element;
                break;
            }
        if (!source) continue;
        std::vector<std::string> excluded;
        SplitString(border->exclude, ',', excluded, 0, false);
        // Imported paths are taken relative to the importing border's import_path, when it has
        // one.
        const std::string prefix = border->importPath.empty() ? "" : border->importPath + "\\";
        for (engXmlNode layer = source.FindElement("layers/layer"); layer; layer = layer.NextSiblingElement("layer")) {
            const std::string layerName = ReadAttributeString(layer, "name", "");
            if (std::find(excluded.begin(), excluded.end(), layerName) != excluded.end()) continue;
            border->imageSets.push_back(ImageSetFromLayer(layer, prefix));
        }
    }
}

// Refills the existing Border objects instead of making new ones, so pointers held by block types
// stay good. Borders new to the file are not added, and one no longer found there, or all of them
// when the read fails, is left without images and animations.
void Borderer::Reload() {
    engXml document;
    const bool read = document.LoadFile(FILE_NAME);
    for (const Ref<Border>& border : borders) {
        border->animations.clear();
        border->running.clear();
        border->imageSets.clear();
        if (!read) continue;
        for (engXmlNode element = document.root.FirstChildElement("border"); element;
             element = element.NextSiblingElement())
            if (StringCompareNoCase(ReadAttributeString(element, "name", ""), border->name.text) == 0) {
                // The flag sends animations through the animator's replace call rather than adding
                // them a second time.
                border->Load(element, true);
                break;
            }
    }
    if (read) ImportLayers(document.root);
}

// Tries the hash over the whole list first, then the text without regard to case, so a name in
// different case is still found. Null means no match or an empty name.
Border* Borderer::Find(const HashStringBase<32>& name) const {
    if (name.text[0] == 0) return nullptr;
    for (const Ref<Border>& border : borders)
        if (border->name.hash == name.hash) return border.Get();
    for (const Ref<Border>& border : borders)
        if (StringCompareNoCase(border->name.text, name.text) == 0) return border.Get();
    return nullptr;
}

AnimBorderDrawer::AnimBorderDrawer(const vec2<float>& viewOffset_, BlockType* type_, const vec2<int>& cell_,
                                   uint8_t sides_, uint8_t variant_)
    : viewOffset(viewOffset_), type(type_), cell(cell_), sides(sides_), variant(variant_) {}

// Looks the border up at draw time, so a type without one, and whose parent has none, simply draws
// nothing.
void AnimBorderDrawer::Draw() {
    Border* border = BorderOf(type, false);
    if (!border) return;
    const int at[2] = {cell.x, cell.y};
    const float offset[2] = {viewOffset.x, viewOffset.y};
    border->DrawSide(at, offset, BlockSize(), variant, sides, false);
}

GrassDrawer::GrassDrawer(const vec2<float>& viewOffset_, BlockType* type_, const vec2<int>& cell_, uint8_t variant_)
    : viewOffset(viewOffset_), type(type_), cell(cell_), variant(variant_) {}

void GrassDrawer::Draw() {
    Border* border = BorderOf(type, true);
    if (!border) return;
    const int at[2] = {cell.x, cell.y};
    const float offset[2] = {viewOffset.x, viewOffset.y};
    // Grass is a top side drawn as back, so it shows only when the first set's align_back includes
    // the top.
    border->DrawSide(at, offset, BlockSize(), variant, SIDE_TOP, true);
}

/*
 * Reads a block description into a BlockType and answers questions about types and the cells they
 * stand in. ParseBlockDefinition gathers the images, layers, emitters, border, item and animations
 * that a type refers to, then its properties. The free functions look types up by index or hash,
 * mostly in CurrentWorld, and many property tests fall back to the type's parent. Frustum tests
 * whether points or cells are within the view.
 */
#include "data/BlockType.h"

#include <cerrno>
#include <cstdlib>

#include "data/Border.h"
#include "data/Item.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/engParticleManager.h"
#include "objects/ItemEntity.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "world/World.h"

namespace {

// A null world stands for CurrentWorld, which may itself be null, so the result still needs a
// check.
World* WorldOr(World* world) { return world ? world : CurrentWorld; }

std::string Trim(std::string text) {
    StringTrim(text, " \t\r\n");
    return text;
}

// "%lf"; fallback when the attribute is missing or not a number.
float ReadAttributeNumber(const engXmlNode& element, const char* name, float fallback) {
    std::string text;
    // The whole trimmed text has to be a number, so a text that merely starts with digits can be
    // turned down here.
    if (!element.GetAttribute(name, text) || !IsNumberText(Trim(text))) return fallback;
    float value = fallback;
    element.GetAttributeFloat(name, value);
    return value;
}

// Null for an empty name, and possibly for an unknown effect, so callers test before starting it.
std::unique_ptr<engParticleEmitterRef> MakeEmitter(const std::string& effect) {
    if (effect.empty()) return nullptr;
    std::unique_ptr<engParticleEmitterRef> emitter(engParticleManager::Instance()->CreateEmitter(effect.c_str()));
    return emitter;
}

}  // namespace

BlockType::BlockType() = default;
BlockType::~BlockType() = default;

// A copy cannot share the emitter, so it gets a new one from the same description. It runs if the
// source was not idle, but starts from the beginning; without a description the copy stays empty.
BlockEmitter::BlockEmitter(const BlockEmitter& other) {
    engParticleSystem* description = other.emitter_ ? other.emitter_->GetDescription() : nullptr;
    if (!description) return;
    emitter_.reset(description->CreateRef());
    if (emitter_ && other.emitter_->GetState() != engParticleEmitterRef::IDLE) emitter_->Start();
}

BlockType* BlockType::Copy() const {
    BlockType* copy = new BlockType(*this);
    // These entries belong to the cells of the original type; the copy has to build its own.
    copy->spineCells.clear();
    copy->animationCells.clear();
    // The copied emitter is made anew from its description and does not carry the scale set while
    // parsing. The caller owns the returned type.
    if (copy->secondEffectEmitter) copy->secondEffectEmitter->SetScale(vec2<float>(effectScale, effectScale));
    return copy;
}

int32_t DrawLayerFromText(const std::string& text) {
    if (text == "back") return DRAW_LAYER_BACK;
    if (text == "normal") return DRAW_LAYER_NORMAL;
    if (text == "front") return DRAW_LAYER_FRONT;
    if (text == "top") return DRAW_LAYER_TOP;
    // "front_a5" gives DRAW_LAYER_FRONT_A + 5, and "front_a27" is logged and falls through to the
    // normal layer, as does any unknown text.
    if (text.compare(0, 7, "front_a") == 0) {
        // The number as its leading digits read (none reads 0). Layers above
        // 29 belong to other draws: such a number is a typing error, not a
        // depth.
        errno = 0;
        // strtol sets errno on overflow but never clears it, so without the reset above an older
        // error would turn down a good number.
        const long n = std::strtol(text.c_str() + 7, nullptr, 10);
        if (errno == 0 && n >= 0 && n <= 26) return DRAW_LAYER_FRONT_A + static_cast<int32_t>(n);
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_WARNING, "ParseBlockDefinition() draw_layer '" + text + "' is not front_a0 to front_a26"));
    }
    return DRAW_LAYER_NORMAL;
}

std::string FindImageFile(const std::string& name) {
    if (name.empty()) return "";
    // The bare name comes first, so a name that already has its extension works: "rock" tries
    // "rock", "rock.png" and then "rock.jpg".
    for (const char* extension : {"", ".png", ".jpg"}) {
        const std::string candidate = name + extension;
        if (FileSystemHelper::Instance()->FileExists(candidate.c_str())) return candidate;
    }
    return "";
}

// Collects base, base1, base2 and so on until a number is missing: with "stone", "stone1" and
// "stone3" present, the result holds two images.
std::vector<Ref<iqMPImage>> LoadImageSequence(const std::string& base) {
    std::vector<Ref<iqMPImage>> images;
    if (base.empty()) return images;
    for (int n = 0;; ++n) {
        const std::string found = FindImageFile(n == 0 ? base : base + std::to_string(n));
        if (!found.empty()) {
            images.push_back(Ref<iqMPImage>(new iqMPImage(found)));
        } else if (n >= 1) {
            break;
        }
    }
    return images;
}

int ReadAttributeInt(const engXmlNode& element, const char* name, int fallback) {
    // A text that does not start like a number leaves the fallback.
    int value = fallback;
    element.GetAttributeInt(name, value);
    return value;
}

// Meant for a fresh type whose index is already set: params and layers are added to what is there,
// and the index is handed to the item below. A null element changes nothing.
void BlockType::ParseBlockDefinition(const engXmlNode& element, World* world, const BlockType* parentType) {
    if (!element) return;
    for (engXmlNode param = element.FirstChildElement("params").FirstChildElement("param"); param;
         param = param.NextSiblingElement())
        params.Get(HashStringBase<32>(ReadAttributeString(param, "name", ""))) = ReadAttributeString(param, "value", "");
    // Set before extract and build are read, because both take the parent's value when their
    // attribute is missing.
    parent = const_cast<BlockType*>(parentType);
    name = HashStringBase<32>(ReadAttributeString(element, "name", ""));
    file = ReadAttributeString(element, "file", "");
    file1 = ReadAttributeString(element, "file1", "");
    effect = ReadAttributeString(element, "effect", "");

    crack = ReadAttributeBool(element, "crack", false);
    ontop = ReadAttributeBool(element, "ontop", false);
    through = ReadAttributeBool(element, "through", false);
    stayon = ReadAttributeBool(element, "stayon", false);
    nodigunder = ReadAttributeBool(element, "nodigunder", false);
    backneed = ReadAttributeBool(element, "backneed", false);
    growth = ReadAttributeBool(element, "growth", false);
    shine = ReadAttributeBool(element, "shine", false);

    resource = ReadAttributeString(element, "resource", "");
    extract = ReadAttributeNumber(element, "extract", parent ? parent->extract : 1.0f);
    build = ReadAttributeInt(element, "build", parent ? parent->build : 0);
    effectScale = ReadAttributeNumber(element, "effect_scale", 1.0f);
    buildMaskSize = ReadAttributeInt(element, "build_mask_size", 0);

    buildMask.clear();
    // Each character keeps its place in the mask and one that is not a digit counts as 0: "1x2"
    // gives 1, 0, 2.
    for (char c : ReadAttributeString(element, "build_mask", ""))
        buildMask.push_back(c >= '0' && c <= '9' ? c - '0' : 0);

    drawLayer = DrawLayerFromText(ReadAttributeString(element, "draw_layer", ""));
    mapObject = ReadAttributeString(element, "category", "") == "map_obj" ? 1 : 0;

    images = LoadImageSequence(file);
    cornerImages = LoadImageSequence(ReadAttributeString(element, "corner", ""));

    if (engXmlNode layersElement = element.FirstChildElement("layers")) {
        // Taken from the attribute alone; it is not checked against the number of "layer" children
        // read below.
        layerCount = ReadAttributeInt(layersElement, "count", 0);
        for (engXmlNode layerElement = layersElement.FirstChildElement("layer"); layerElement;
             layerElement = layerElement.NextSiblingElement()) {
            BlockLayer layer;
            layer.file = ReadAttributeString(layerElement, "file", "");
            layer.images = LoadImageSequence(layer.file);
            // A borrowed pointer. It stays valid when the layer is moved into the list, since the
            // image is kept by the references in images, not by the layer's address.
            layer.firstImage = layer.images.empty() ? nullptr : layer.images.front().Get();
            ParseProperties(layer.properties, layerElement);
            layers.push_back(std::move(layer));
        }
    }

    const std::string cornerText = ReadAttributeString(element, "corner_type", "");
    cornerType = cornerText == "every" ? 1 : 0;
    cornerGroup = ReadAttributeInt(element, "corner_group", 0);

    if (!file1.empty()) {
        const std::string found = FindImageFile(file1);
        secondImage = found.empty() ? nullptr : Ref<iqMPImage>(new iqMPImage(found));
        // The name has served its purpose once the image is found or given up; effect is cleared
        // the same way below.
        file1.clear();
    }
    effectEmitter = MakeEmitter(effect);
    if (effectEmitter) effectEmitter->Start();
    effect.clear();
    secondEffectEmitter = MakeEmitter(ReadAttributeString(element, "effect1", ""));
    if (secondEffectEmitter) {
        // Scaled before the start, so the first particles already have the right size.
        secondEffectEmitter->SetScale(vec2<float>(effectScale, effectScale));
        secondEffectEmitter->Start();
    }

    Borderer* borderer = Borderer::Instance();
    border = borderer->Find(HashStringBase<32>(ReadAttributeString(element, "border", "")));
    grassBorder = borderer->Find(HashStringBase<32>(ReadAttributeString(element, "grass_border", "")));

    item = nullptr;
    if (world) {
        item = world->FindItem(HashStringBase<32>(ReadAttributeString(element, "item", "")));
        // Links the item back to this block. Without a world no item can be looked up, and item
        // stays null.
        if (item) item->blockTypeIndex = index;
    }
    animation = Animator::Instance()->FindAnimation(HashStringBase<32>(ReadAttributeString(element, "animation", "")));

    std::string spineText = ReadAttributeString(element, "spine", "");
    // Names are hashed after lower-casing, so the case in the description does not matter.
    StringToLower(spineText);
    std::vector<std::string> spineNames;
    if (!spineText.empty()) SplitString(spineText, '\\', spineNames, 0, true);
    for (std::string& spineName : spineNames) spineName = Trim(spineName);
    if (!spineNames.empty()) spineAnimation = SpineAnimator::Instance()->FindAnimation(HashStringBase<32>(spineNames[0]));
    if (spineNames.size() >= 2) spineSecondName = spineNames[1];

    ParseProperties(properties, element);
}

// Tests the stored index against the current world's list, independently of the parent pointer the
// methods below use.
bool BlockType::HasParent() const {
    return CurrentWorld && parentIndex >= 0 && static_cast<size_t>(parentIndex) < CurrentWorld->blockTypes.size();
}

// The parent's amount is added to the type's own: 2 with a parent of 3 gives 5.
float BlockType::GetExtract() const { return parent ? extract + parent->extract : extract; }

bool BlockType::ParentHasProperty(int id) const {
    // An id from PROPERTY_ID_COUNT up answers false without asking the bits. Only the direct
    // parent is asked, not its own parent.
    return parent && id < PROPERTY_ID_COUNT && parent->properties.bits.Has(id);
}

bool BlockType::HasPropertyOrParent(int id) const {
    return (id < PROPERTY_ID_COUNT && properties.bits.Has(id)) || ParentHasProperty(id);
}

bool BlockType::HasAnyPropertyOrParent(const std::vector<int>& ids) const {
    // An empty list answers false.
    for (int id : ids)
        if (HasPropertyOrParent(id)) return true;
    return false;
}

const std::string& BlockType::GetResourceTitle() const {
    // Static, so the returned reference stays valid when there is no resource.
    static const std::string empty;
    return primaryResource ? primaryResource->title : empty;
}

BlockType* FindBlockTypeByHash(uint32_t hash, World* world) {
    World* in = WorldOr(world);
    if (!in) return nullptr;
    // The list may hold null entries, and the first type with the hash wins if two share it.
    for (BlockType* type : in->blockTypes)
        if (type && type->name.hash == hash) return type;
    return nullptr;
}

int ParentIndexOf(int typeIndex) {
    const BlockType* type = CurrentWorld ? CurrentWorld->GetBlockType(typeIndex) : nullptr;
    // An index without a type comes back unchanged. A known type gives its parentIndex as stored,
    // which need not be a valid index, so check it before using it on the list.
    return type ? type->parentIndex : typeIndex;
}

bool TypeHasProperty(int typeIndex, int id) {
    const BlockType* type = CurrentWorld ? CurrentWorld->GetBlockType(typeIndex) : nullptr;
    return type && id < PROPERTY_ID_COUNT && type->properties.bits.Has(id);
}

int GetDiagonalBlockAlign(const vec2<int>& cell, const BlockType* type) {
    // A type passed in takes the place of the cell's own, as for a block not yet placed, but the
    // mirror flag below is still read from the cell.
    if (!type && CurrentWorld) type = CurrentWorld->GetBlockTypeAt(cell.x, cell.y);
    if (!type || !type->properties.bits.Has(PROPERTY_DIAGONAL)) return 0;
    const int align = type->properties.GetDirectionFlags(PROPERTY_ALIGN);
    const bool mirrored = CurrentWorld && CurrentWorld->TestCellFlag(cell.x, cell.y, CELL_MIRRORED);
    // Mirroring swaps left and right only; other values, combined flags included, are returned as
    // they are.
    if (align == DIRECTION_RIGHT) return mirrored ? DIRECTION_LEFT : DIRECTION_RIGHT;
    if (align == DIRECTION_LEFT) return mirrored ? DIRECTION_RIGHT : DIRECTION_LEFT;
    return align;
}

bool CanBlockFall(const vec2<int>& cell) {
    World* world = CurrentWorld;
    if (!world) return true;
    const int x = cell.x;
    // Rows count downwards, so this is the cell below.
    const int y = cell.y + 1;
    // Asked before the type test: a block already falling out of the cell below makes room even
    // while the grid still lists a type there. This lets a stack fall together.
    for (const FallingBlockRecord& falling : world->fallingBlocks)
        if (falling.fromX == x && falling.fromY == y) return true;
    if (world->GetBlockTypeAt(x, y)) return false;
    // The grid does not show these objects, so an otherwise empty cell can still be blocked by
    // one.
    for (const Ref<ItemEntity>& object : world->objects) {
        if (!object || !object->occupiesCell) continue;
        if (object->GetCell() == vec2<int>(x, y)) return false;
    }
    return true;
}

// Takes the world current at this moment; a later change of CurrentWorld is not noticed, so build
// a new one for each use across levels.
Frustum::Frustum() : world(CurrentWorld) {}

bool Frustum::IsPointVisible(const float point[2]) const {
    if (!world) return false;
    const float zoom = Scale::Instance()->GetZoom();
    const float sx = (world->scroll.x + point[0]) * zoom;
    const float sy = (world->scroll.y + point[1]) * zoom;
    const float b = static_cast<float>(world->blockSize);
    const float w = static_cast<float>(world->viewportSize.x);
    const float h = static_cast<float>(world->viewportSize.y);
    // Compared in screen pixels after the zoom, with one unzoomed block of margin: at block size
    // 64, scroll -100 and zoom 2, a point at 50 lands on -100 and is out of view.
    return -b <= sx && sx <= w + b && -b <= sy && sy <= h + b;
}

bool Frustum::IsCellVisible(const vec2<int>& cell) const {
    const float b = world ? static_cast<float>(world->blockSize) : 0.0f;
    // Cell 3 with blocks of 64 has its centre at 3 * 64 + 32 = 224. Without a world the size is 0
    // and the point test answers false.
    const float centre[2] = {static_cast<float>(cell.x) * b + b / 2, static_cast<float>(cell.y) * b + b / 2};
    return IsPointVisible(centre);
}

bool Frustum::IsPointVisibleWithMargin(const float point[2], int margin) const {
    if (!world) return false;
    const float m = static_cast<float>(margin);
    const float wx = world->scroll.x + point[0];
    const float wy = world->scroll.y + point[1];
    // Unlike IsPointVisible this compares before the zoom, so margin is in world units, and a
    // point exactly on the limit is outside.
    return -m < wx && wx < world->viewSizeWorld.x + m && -m < wy && wy < world->viewSizeWorld.y + m;
}

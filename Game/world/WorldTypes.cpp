// The World's type tables: lookups by name, property and name part, the
// level's block replacements, and the queries of a cell's types.
#include <cstdarg>

#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/RenamedNames.h"
#include "framework/core/engLocal.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// One value shared by all misses. Being a function static, it outlives the call, so
// GetBlockParamAt can return it by reference when a cell has no type.
const PropertyValue& EmptyValue() {
    static const PropertyValue empty;
    return empty;
}

// A null type answers false, so callers can pass a parent that was not asked for or not found
// without testing it first.
bool HasBit(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

// The answer is the resource's own index field, not its position in the list; RecipeIndexWithHash
// below returns the position instead.
int ResourceIndexWithHash(const std::vector<ResourceType>& resources, uint32_t hash) {
    for (const ResourceType& resource : resources)
        if (resource.name.hash == hash) return resource.index;
    return -1;
}

int RecipeIndexWithHash(const std::vector<Recipe>& recipes, uint32_t hash) {
    for (size_t i = 0; i < recipes.size(); ++i)
        if (recipes[i].name.hash == hash) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Names are compared by hash alone and the first match wins. An empty name gives -1 before the
// scan, and null slots in blockTypes are skipped.
int World::FindBlockTypeIndex(const HashStringBase<32>& name) const {
    if (name.text[0] == 0) return -1;
    for (size_t i = 0; i < blockTypes.size(); ++i)
        if (blockTypes[i] && blockTypes[i]->name.hash == name.hash) return static_cast<int>(i);
    return -1;
}

// An unknown name needs no check here: it becomes -1, which GetBlockType turns into nullptr.
BlockType* World::FindBlockType(const HashStringBase<32>& name) const { return GetBlockType(FindBlockTypeIndex(name)); }

int World::FindResourceIndex(const HashStringBase<32>& name) const { return FindResourceIndexByHash(name.hash); }

// A name the data gave up still finds what took its place: saves keep names.
int World::FindResourceIndexByHash(uint32_t hash) const {
    // Present names come first, so a resource that uses the hash today wins over a rename of the
    // same hash.
    const int index = ResourceIndexWithHash(resources, hash);
    if (index >= 0) return index;
    // Zero means that no rename is known. The new hash is looked up once and is not itself
    // followed through further renames.
    const uint32_t now = RenamedResourceHash(hash);
    return now ? ResourceIndexWithHash(resources, now) : -1;
}

// Here the hash and the text, compared without case, must both match, so another name with the
// same hash is refused. The renamed fallback has only a hash to go by and skips the text check.
int World::FindRecipeIndex(const HashStringBase<32>& name) const {
    for (size_t i = 0; i < recipes.size(); ++i)
        if (recipes[i].name.hash == name.hash && StringCompareNoCase(recipes[i].name.text, name.text) == 0)
            return static_cast<int>(i);
    const uint32_t now = RenamedRecipeHash(name.hash);
    return now ? RecipeIndexWithHash(recipes, now) : -1;
}

Recipe* World::FindRecipe(const HashStringBase<32>& name) {
    const int index = FindRecipeIndex(name);
    // The pointer leads into the recipes vector itself, so it must not be kept across a change
    // that can move or remove its elements.
    return index < 0 ? nullptr : &recipes[static_cast<size_t>(index)];
}

int World::FindRecipeIndexByHash(uint32_t hash) const {
    const int index = RecipeIndexWithHash(recipes, hash);
    if (index >= 0) return index;
    const uint32_t now = RenamedRecipeHash(hash);
    return now ? RecipeIndexWithHash(recipes, now) : -1;
}

std::vector<int> World::BlockTypesWithProperty(int id) const { return BlockTypesWithAllProperties({id}); }

// A type must carry every id given. With types 0 {A, B}, 1 null and 2 {A}, asking for A and B
// gives only 0. An empty list of ids rules nothing out and returns every slot that is not null.
std::vector<int> World::BlockTypesWithAllProperties(std::initializer_list<int> ids) const {
    std::vector<int> found;
    for (size_t i = 0; i < blockTypes.size(); ++i) {
        if (!blockTypes[i]) continue;
        bool all = true;
        for (int id : ids) all = all && blockTypes[i]->properties.bits.Has(id);
        if (all) found.push_back(static_cast<int>(i));
    }
    return found;
}

// The first match in list order is returned, so the order of resources decides between several
// that carry the property.
int World::FindResourceWithProperty(int id) const {
    for (const ResourceType& resource : resources)
        if (resource.properties.bits.Has(id)) return resource.index;
    return -1;
}

std::vector<int> World::ResourcesWithProperty(int id) const {
    std::vector<int> found;
    for (const ResourceType& resource : resources)
        if (resource.properties.bits.Has(id)) found.push_back(resource.index);
    return found;
}

std::vector<int> World::FindBlockTypesByNamePart(const std::string& text) const {
    std::vector<int> found;
    // An empty string is found inside every name, so without this return the whole table would
    // match.
    if (text.empty()) return found;
    for (size_t i = 0; i < blockTypes.size(); ++i)
        if (blockTypes[i] && blockTypes[i]->name.ToString().find(text) != std::string::npos)
            found.push_back(static_cast<int>(i));
    return found;
}

std::vector<int> World::ResourcesByNamePart(const std::string& text) const {
    std::vector<int> found;
    if (text.empty()) return found;
    // The name part is tried only on resources that carry PROPERTY_BASE_HELMET; others are left
    // out even when their names match. The search is case-sensitive.
    for (const ResourceType& resource : resources)
        if (resource.properties.bits.Has(PROPERTY_BASE_HELMET) && resource.name.ToString().find(text) != std::string::npos)
            found.push_back(resource.index);
    return found;
}

// Builds typeRemap, which leads from a type's index to the slot of the type that stands in for it.
// If type 3 is replaced by the name found in slot 7, typeRemap[3] becomes 7, while types with no
// replacement keep their own index. Replacements are not chained: if 7 is itself replaced by 9,
// entry 3 still says 7.
void World::IndexBlockTypes() {
    if (typeRemap.size() < blockTypes.size()) typeRemap.resize(blockTypes.size());
    const BlockReplacements& replacements = LevelConfig::Instance()->blockReplacements;
    for (const BlockType* type : blockTypes) {
        // The table is addressed by the type's own index, not by its slot, so an index outside the
        // table must be skipped before the writes below.
        if (!type || type->index < 0 || static_cast<size_t>(type->index) >= typeRemap.size()) continue;
        // Written before the replacement is looked up, so a replacement whose name matches no
        // loaded type leaves the type standing for itself.
        typeRemap[static_cast<size_t>(type->index)] = type->index;
        const BlockReplacement& entry = replacements.Get(type->name.hash);
        if (entry.to.text[0] == 0) continue;
        for (size_t i = 0; i < blockTypes.size(); ++i)
            if (blockTypes[i] && blockTypes[i]->name.hash == entry.to.hash) {
                typeRemap[static_cast<size_t>(type->index)] = static_cast<int32_t>(i);
                break;
            }
    }
}

// A result of -1 can mean either no cell at that place or a cell without a front block; callers
// that must tell them apart have to look at the cell.
int World::GetBlockIndexAt(int x, int y) const {
    const WorldCell* cell = CellAt(x, y);
    return cell ? cell->fg : -1;
}

int World::GetBackBlockIndexAt(int index) const {
    const WorldCell* cell = CellAtIndex(index);
    return cell ? cell->bg : -1;
}

bool World::HasBlockAtIndex(int index) const {
    const WorldCell* cell = CellAtIndex(index);
    return cell && cell->fg >= 0;
}

bool World::IsBackOnlyAtIndex(int index) const {
    const WorldCell* cell = CellAtIndex(index);
    // The front must be exactly -1, while HasBlockAtIndex asks for zero or more. A front value of
    // -2 would therefore answer false to both.
    return cell && cell->fg == -1 && cell->bg >= 0;
}

// The bounds check lets callers pass a cell's fg or bg straight in, since -1 gives nullptr. A
// valid index can also give nullptr when its slot is empty.
BlockType* World::GetBlockType(int typeIndex) const {
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= blockTypes.size()) return nullptr;
    return blockTypes[static_cast<size_t>(typeIndex)];
}

BlockType* World::GetBlockTypeAt(int x, int y) const {
    const WorldCell* cell = CellAt(x, y);
    return cell ? GetBlockType(cell->fg) : nullptr;
}

BlockType* World::GetBackBlockTypeAt(int x, int y) const {
    const WorldCell* cell = CellAt(x, y);
    return cell ? GetBlockType(cell->bg) : nullptr;
}

// The back block counts only when the front yields no type; the two are never combined.
BlockType* World::GetAnyBlockTypeAt(int x, int y) const {
    BlockType* type = GetBlockTypeAt(x, y);
    return type ? type : GetBackBlockTypeAt(x, y);
}

const PropertyValue& World::GetBlockParamAt(const vec2<int>& cell, int id) const {
    const BlockType* type = GetBlockTypeAt(cell.x, cell.y);
    return type ? type->properties.FindValue(id) : EmptyValue();
}

bool World::CellHasProperty(int x, int y, int id) const { return HasBit(GetBlockTypeAt(x, y), id); }

// One id is enough, on the front type or, with withParent, on its direct parent; grandparents are
// not searched. An empty list answers false.
bool World::CellHasPropertyIn(int x, int y, const std::vector<int>& ids, bool withParent) const {
    const BlockType* type = GetBlockTypeAt(x, y);
    if (!type) return false;
    const BlockType* parent = withParent ? GetBlockType(type->parentIndex) : nullptr;
    for (int id : ids)
        if (HasBit(type, id) || HasBit(parent, id)) return true;
    return false;
}

// Differs from CellHasPropertyIn in the type it starts from: a cell without a front type is judged
// by its back block.
bool World::CellHasAnyProperty(int x, int y, bool withParent, std::initializer_list<int> ids) const {
    const BlockType* type = GetAnyBlockTypeAt(x, y);
    if (!type) return false;
    const BlockType* parent = withParent ? GetBlockType(type->parentIndex) : nullptr;
    for (int id : ids)
        if (HasBit(type, id) || HasBit(parent, id)) return true;
    return false;
}

bool World::IsCaveGravestoneAt(int x, int y) const {
    // The hash is computed on the first call and kept for later ones.
    static const uint32_t gravestone = HashStringBase<32>("cave_gravestone").hash;
    const BlockType* type = GetBlockTypeAt(x, y);
    return type && type->name.hash == gravestone;
}

bool World::CellHoldsType(const vec2<int>& cell, int typeIndex) const {
    const Water* water = Water::PeekInstance();
    // Water is answered from its level in the cell, not from fg or bg. The test for zero or more
    // keeps a negative waterBlock from matching a negative typeIndex here.
    if (water && typeIndex == water->waterBlock && typeIndex >= 0) return water->PrismLevelAt(cell) > 0;
    // Front and back both count, and a type also matches through its direct parent, so asking for
    // a parent type finds its children.
    for (const BlockType* type : {GetBlockTypeAt(cell.x, cell.y), GetBackBlockTypeAt(cell.x, cell.y)})
        if (type && (type->index == typeIndex || type->parentIndex == typeIndex)) return true;
    return false;
}

namespace {

iqMPImage* VariantOf(const BlockType* type, int variant) {
    // The empty check must precede the remainder below, which would otherwise divide by zero.
    if (!type || type->images.empty()) return nullptr;
    // Variants beyond the last image wrap round: variant 13 of a type with 4 images gives image 1.
    return type->images[static_cast<size_t>(variant) % type->images.size()].Get();
}

}  // namespace

// The three getters read different parts of the same variants value. For 37 (0x25), this one takes
// the upper part, 2, GetFgVariantImage takes the whole 37 and GetBgVariantImage takes the low four
// bits, 5. VariantOf then wraps each to the image count.
iqMPImage* World::GetFgVariantObject(int typeIndex, int index) const {
    const WorldCell* cell = CellAtIndex(index);
    return cell ? VariantOf(GetBlockType(typeIndex), cell->variants >> 4) : nullptr;
}

iqMPImage* World::GetFgVariantImage(int typeIndex, int index) const {
    const WorldCell* cell = CellAtIndex(index);
    return cell ? VariantOf(GetBlockType(typeIndex), cell->variants) : nullptr;
}

iqMPImage* World::GetBgVariantImage(int typeIndex, int index) const {
    const WorldCell* cell = CellAtIndex(index);
    return cell ? VariantOf(GetBlockType(typeIndex), cell->variants & 15) : nullptr;
}

Item* World::FindItem(const HashStringBase<32>& name) const {
    if (name.text[0] == 0) return nullptr;
    for (const Ref<Item>& item : items)
        if (item && item->name.hash == name.hash) return item.Get();
    return nullptr;
}

// The first item in list order with the bit wins. The result is a plain pointer taken from the
// list's Ref.
Item* World::FindItemWithProperty(int id) const {
    for (const Ref<Item>& item : items)
        if (item && item->bits.Has(id)) return item.Get();
    return nullptr;
}

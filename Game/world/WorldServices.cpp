// Small operations of the World that the game's other parts call: using a
// cell, waking water, tables, the dig history, queries, the special types
// and managers, editor copies and reloading block graphics.
#include <algorithm>

#include "data/BlockType.h"
#include "data/Border.h"
#include "monsters/Worm.h"
#include "objects/AnimalTrapEntity.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/nature/Trees.h"
#include "world/water/Water.h"

// Works on the type in front, or on the one behind when nothing stands in front. A door is toggled
// and ends the call. Otherwise a trap at the cell starts opening, and under CrasherMode the block
// is destroyed too. Accessibility gates the door and the trap, but not the CrasherMode branch.
void World::UseCell(int x, int y) {
    const vec2<int> cell(x, y);
    Game* game = Game::PeekInstance();
    // Without a Game every cell counts as accessible.
    const bool accessible = !game || game->IsCellAccessible(cell);
    const BlockType* type = GetBlockTypeAt(x, y);
    if (!type) type = GetBackBlockTypeAt(x, y);
    if (accessible && type && type->properties.bits.Has(PROPERTY_DOOR)) {
        const bool open = TestCellFlag(x, y, CELL_OPEN);
        // The two flags are kept opposite: a shut door carries CELL_FIXED_ORIENTATION, which makes
        // UpdateMirrorFlags pass it by, and an open one does not.
        if (open) {
            ClearCellFlags(x, y, CELL_OPEN);
            SetCellFlags(x, y, CELL_FIXED_ORIENTATION);
        } else {
            SetCellFlags(x, y, CELL_OPEN);
            ClearCellFlags(x, y, CELL_FIXED_ORIENTATION);
        }
        // The local still holds the state from before the toggle, so a door that was open plays
        // the closing sound.
        if (Sound* sound = type->sounds[open ? SOUND_CLOSE : SOUND_OPEN])
            Sounds::Instance()->Play(sound, CellCenter(cell));
        Water* water = Water::Instance();
        // The door's own cell is woken along with its eight neighbours; AddWaterAround leaves the
        // centre out.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) water->ActivateCell(vec2<int>(x + dx, y + dy));
        return;
    }
    // A shut cage opens and lets its captive go.
    if (accessible)
        if (AnimalTrapEntity* trap = AnimalTrapEntity::FindAtCell(cell);
            trap && !trap->removed && trap->state != AnimalTrapEntity::STATE_OPEN)
            trap->SetTrapState(AnimalTrapEntity::STATE_OPENING);
    if (CrasherMode) {
        ClearCellTaskFlags(x, y);
        DestroyBlock(x, y, -1, 0, 0, false, true);
    }
}

// Adds no water itself: it only activates the eight cells around the given one, not that cell.
void World::AddWaterAround(int x, int y) {
    Water* water = Water::Instance();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) water->ActivateCell(vec2<int>(x + dx, y + dy));
}

vec2<int> World::DynamicObjectCell(const DynamicEntity& object) const {
    if (blockSize <= 0) return vec2<int>(0, 0);
    return vec2<int>(static_cast<int>(object.position.x) / blockSize, static_cast<int>(object.position.y) / blockSize);
}

// Appends to the list without clearing it, in the order of dynamicObjects. The pointers are
// borrowed from the Refs there, so they should not be kept past a change of that list.
void World::CollectDynamicObjectsOfKindAt(const vec2<int>& cell, std::vector<DynamicEntity*>& out, int attachment) {
    for (const Ref<DynamicEntity>& object : dynamicObjects)
        if (object && object->attachment == attachment && DynamicObjectCell(*object) == cell) out.push_back(object.Get());
}

namespace {

// The capacities match the rows LayOutTable builds, of 5, 4 and 3 places: one row holds 5, two
// hold 9 and three hold 12. A value of 2, or one outside 1 to 3, gives 9.
int TableCapacity(const ResourceType& table) {
    const int value = static_cast<int>(table.properties.GetFloat(PROPERTY_TABLE, 1.0f, 3.0f));
    if (value == 1) return 5;
    if (value == 3) return 12;
    return 9;
}

}  // namespace

// Returns true only when an object was really laid down. The table property is read from the block
// type's primary resource, not from the block type itself.
bool World::PutResourceOnTable(const vec2<int>& cell, int resource) {
    bool put = false;
    const BlockType* type = GetBlockTypeAt(cell.x, cell.y);
    const ResourceType* table = type ? GetResource(type->primaryResourceIndex) : nullptr;
    if (GetResourceAmount(resource) > 0 && table && table->properties.bits.Has(PROPERTY_TABLE)) {
        std::vector<DynamicEntity*> lying;
        CollectDynamicObjectsOfKindAt(cell, lying, 1);
        if (static_cast<int>(lying.size()) < TableCapacity(*table)) {
            DynamicEntity* object = CreateDroppedResource(resource, -1);
            object->resting = true;
            object->drawLayer = 76;
            object->extent = vec2<float>(static_cast<float>(blockSize) / 3.0f, static_cast<float>(blockSize) / 3.0f);
            // The attachment and a position inside the cell must both be set before LayOutTable
            // runs, because it finds its objects by these two. The centre is only provisional; the
            // layout gives the final place.
            object->attachment = 1;
            object->position = CellCenter(cell);
            ChangeResourceAmount(resource, -1, true);
            if (QuestsManager* quests = QuestsManager::PeekInstance())
                quests->OnGameEvent(QUEST_EVENT_FOOD_TO_TABLE, {});
            put = true;
        }
    }
    // Runs even when nothing was put down, so objects already lying there are set out afresh.
    LayOutTable(cell, 76);
    return put;
}

void World::ArrangeTableObjects(const vec2<int>& cell) { LayOutTable(cell, 79); }

// Collects the objects again and places them from the end of the list, writing kind as their draw
// layer. With blocks of 40 and cell (2, 3), the first lands at x = 80 + 0 + 5 = 85, y = 120 + 14 =
// 134, and the sixth, which opens the second row, at x = 90, y = 120 - 5 + 14 = 129.
void World::LayOutTable(const vec2<int>& cell, int kind) {
    std::vector<DynamicEntity*> lying;
    CollectDynamicObjectsOfKindAt(cell, lying, 1);
    const float b = static_cast<float>(blockSize);
    int row = 0, column = 0, length = 5;
    for (auto it = lying.rbegin(); it != lying.rend(); ++it) {
        DynamicEntity* object = *it;
        object->drawLayer = kind;
        object->position = vec2<float>(
            b * static_cast<float>(cell.x) + (static_cast<float>(column) * b / 5.0f + static_cast<float>((row + 1) * 5)),
            b * static_cast<float>(cell.y) + (b * static_cast<float>(row) / -8.0f + b * 0.35f));
        // Each row is one place shorter than the row before it.
        if (++column == length) {
            --length;
            column = 0;
            ++row;
        }
    }
}

// Entries are appended as the clock runs, so the oldest is at the front. At most one is dropped
// per call, and only once it is older than the larger of the worm estimate and 300: with an
// estimate of 120, a dig at time 50 can go after time 350.
void World::RecordDig(int x, int y, int actorId) {
    digHistory.push_back({CellIndex(x, y), GameClock});
    if (GameClock - digHistory.front().gameTime > std::max(Worm::estimatedTime, 300.0f))
        digHistory.erase(digHistory.begin());
    Worm::OnCellDug(actorId);
}

// Each id may be met by the type or, with withParent, by its direct parent, so the two can share
// the list between them. An id past the bit range fails the test, and an empty list passes as soon
// as the cell has a type.
bool World::CellHasAllProperties(int x, int y, bool withParent, std::initializer_list<int> ids) const {
    const BlockType* type = GetBlockTypeAt(x, y);
    if (!type) type = GetBackBlockTypeAt(x, y);
    if (!type) return false;
    for (int id : ids) {
        if (id >= PropertyBits::COUNT) return false;
        if (type->properties.bits.Has(id)) continue;
        if (withParent && type->GetParent() && type->GetParent()->properties.bits.Has(id)) continue;
        return false;
    }
    return true;
}

BlockType* World::BlockTypeOfResource(int resource) const {
    const ResourceType* record = GetResource(resource);
    return record ? GetBlockType(record->buildBlockIndex) : nullptr;
}

// The pointer leads into the resources vector, so it must not be kept across an assignment to it
// such as the one in CopyFrom.
const ResourceType* World::GetResource(int index) const {
    return IsValidTypeIndex(resources, index) ? &resources[static_cast<size_t>(index)] : nullptr;
}

// Compares hashes, not text. Objects marked removed are included, unlike in
// CollectEntitiesWithProperty.
void World::ObjectsOfItem(std::vector<ItemEntity*>& out, const HashStringBase<32>& name) const {
    if (name.text[0] == 0) return;
    for (const Ref<ItemEntity>& object : objects)
        if (object && object->item && object->item->name.hash == name.hash) out.push_back(object.Get());
}

std::string World::ResourceName(int index) const {
    const ResourceType* record = GetResource(index);
    return record ? record->name.ToString() : std::string();
}

std::string World::RecipeName(int index) const {
    return IsValidTypeIndex(recipes, index) ? recipes[static_cast<size_t>(index)].name.ToString() : std::string();
}

std::string World::BlockTypeName(int index) const {
    const BlockType* type = GetBlockType(index);
    return type ? type->name.ToString() : std::string();
}

void World::CollectEntitiesWithProperty(std::vector<ItemEntity*>& out, int id) const {
    if (id >= PropertyBits::COUNT) return;
    for (const Ref<ItemEntity>& object : objects)
        if (object && !object->removed && object->item && object->item->bits.Has(id)) out.push_back(object.Get());
}

// The lookup by cell only narrows the candidates; the object's own GetCell decides.
void World::EntitiesAtCell(std::vector<ItemEntity*>& out, const vec2<int>& cell) const {
    for (ItemEntity* object : objects.At(cell))
        if (!object->removed && object->GetCell() == cell) out.push_back(object);
}

// Takes the first match and does not test the removed mark, so a caller that cares must check it.
ItemEntity* World::FindEntityAtCell(const vec2<int>& cell) const {
    for (ItemEntity* object : objects.At(cell))
        if (object->GetCell() == cell) return object;
    return nullptr;
}

// The index is good only until dynamicObjects changes: FinishLevelSetup, for one, moves the last
// element into a freed slot.
std::pair<DynamicEntity*, int> World::FindDynamicObjectById(uint32_t id) const {
    for (size_t i = 0; i < dynamicObjects.size(); ++i)
        if (dynamicObjects[i] && dynamicObjects[i]->id == id) return {dynamicObjects[i].Get(), static_cast<int>(i)};
    return {nullptr, -1};
}

// Both corners are inclusive and the area only grows: (3, 4) to (6, 8) extended by (2, 9) becomes
// (2, 4) to (6, 9).
void World::ExtendUsedArea(int x, int y) {
    usedArea[0] = vec2<int>(std::min(usedArea[0].x, x), std::min(usedArea[0].y, y));
    usedArea[1] = vec2<int>(std::max(usedArea[1].x, x), std::max(usedArea[1].y, y));
}

// Looks the types up by name, so the block types must be loaded before this is called.
void World::InitSpecialBlocks() {
    dirtType = FindBlockTypeIndex(HashStringBase<32>("dirt"));
    sandType = FindBlockTypeIndex(HashStringBase<32>("sand"));
    lavaType = FindBlockTypeIndex(HashStringBase<32>("lava"));
    houses = new Houses(this);
    trees = new Trees(this);
}

// The order matters: resources come before the block types, whose links are resolved against this
// World's resources. Entities are not shared but created anew from the item at the same position
// in the copied list.
void World::CopyFrom(World& other) {
    Clear(true);
    InitGrid(other.width, other.height);
    typeRemap = other.typeRemap;
    resources = other.resources;
    // The copied resources name the other World's recipes: this World's
    // recipe of the same index stands in (its block types below).
    for (ResourceType& resource : resources) {
        const Recipe* recipe = resource.producingRecipe;
        resource.producingRecipe =
            recipe && IsValidTypeIndex(recipes, recipe->index) ? &recipes[static_cast<size_t>(recipe->index)] : nullptr;
    }
    CopyBlockTypesFrom(other);
    segments = other.segments;
    undergroundLayers = other.undergroundLayers;
    items = other.items;
    for (size_t i = 0; i < cells.size() && i < other.cells.size(); ++i) {
        WorldCell& to = cells[i];
        const WorldCell& from = other.cells[i];
        // Each cell keeps its own owner; everything else in it is overwritten.
        const uint8_t owner = to.owner;
        to = from;
        to.owner = owner;
    }
    for (const Ref<ItemEntity>& object : other.objects) {
        if (!object || !object->item) continue;
        const auto found = std::find_if(other.items.begin(), other.items.end(),
                                        [&](const Ref<Item>& item) { return item.Get() == object->item.Get(); });
        if (found == other.items.end()) continue;
        const size_t position = static_cast<size_t>(found - other.items.begin());
        if (position < items.size()) CreateEntity(items[position].Get(), object->GetCell());
    }
}

// Deletes the block types held so far, so pointers to them die here. Linking is a second pass
// because a parent or child may stand later in the list than the type that names it.
void World::CopyBlockTypesFrom(const World& other) {
    for (BlockType* type : blockTypes) delete type;
    blockTypes.clear();
    drawnBlockTypes.clear();
    // Null slots are copied as null, so that an index means the same type in both Worlds.
    for (const BlockType* type : other.blockTypes) blockTypes.push_back(type ? type->Copy() : nullptr);
    // The copies point at the other World's records: each is replaced by
    // this World's record of the same index.
    auto own = [this](const BlockType* type) { return type ? GetBlockType(type->index) : nullptr; };
    auto ownResource = [this](const ResourceType* resource) {
        return resource && IsValidTypeIndex(resources, resource->index) ? &resources[static_cast<size_t>(resource->index)]
                                                                        : nullptr;
    };
    for (BlockType* type : blockTypes) {
        if (!type) continue;
        type->parent = own(type->parent);
        for (BlockType*& child : type->children) child = own(child);
        type->primaryResource = ownResource(type->primaryResource);
        for (ResourceType*& resource : type->resources) resource = ownResource(resource);
    }
    for (ResourceType& resource : resources) resource.buildBlockType = own(resource.buildBlockType);
}

// Reads the whole source before writing, so the two areas may overlap: shifting a row right by one
// in place would otherwise smear its first cell along it.
void World::CopyRect(const BlockRect& rect, const vec2<int>& destination) {
    std::vector<WorldCell> source;
    for (int dy = 0; dy < rect.h; ++dy)
        for (int dx = 0; dx < rect.w; ++dx) {
            const WorldCell* from = CellAt(rect.x + dx, rect.y + dy);
            // Cells off the grid still take a slot, which keeps the buffer index dy * w + dx true:
            // with a width of 4, column 1 of row 2 is entry 9.
            source.push_back(from && IsInGrid(rect.x + dx, rect.y + dy) ? *from : WorldCell());
        }
    for (int dy = 0; dy < rect.h; ++dy)
        for (int dx = 0; dx < rect.w; ++dx) {
            if (!IsInGrid(rect.x + dx, rect.y + dy) || !IsInGrid(destination.x + dx, destination.y + dy)) continue;
            cells[static_cast<size_t>(CellIndex(destination.x + dx, destination.y + dy))] =
                source[static_cast<size_t>(dy * rect.w + dx)];
        }
}

void World::ReloadBlockGraphics() {
    for (BlockType* type : blockTypes) {
        if (!type) continue;
        type->images.clear();
        type->cornerImages.clear();
        for (BlockLayer& layer : type->layers) {
            layer.images.clear();
            layer.firstImage = nullptr;
        }
    }
    if (!Borderer::PeekInstance()) new Borderer();
    Borderer::Instance()->Reload();
}

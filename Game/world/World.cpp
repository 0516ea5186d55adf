#include "world/World.h"

#include <algorithm>
#include <cmath>

#include "data/BlockType.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/Scale.h"
#include "framework/core/Random.h"
#include "framework/core/engLocal.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"

World* CurrentWorld = nullptr;

World::World() = default;

World::~World() {
    for (BlockType* type : blockTypes) delete type;
    if (CurrentWorld == this) CurrentWorld = nullptr;
}

void World::SetScroll(float x, float y) {
    scroll = vec2<float>(x, y);
    if (!gameMode) return;
    if (scroll.x > 0.0f) scroll.x = 0.0f;
    if (scroll.y > 0.0f) scroll.y = 0.0f;
    const float zoom = Scale::Instance()->GetZoom();
    const float viewWidth = std::floor(static_cast<float>(viewportSize.x) / zoom + 0.5f);
    const float viewHeight = std::floor(static_cast<float>(viewportSize.y) / zoom + 0.5f);
    // A level smaller than the view gets a positive minimum, which wins.
    const float minX = -(static_cast<float>(blockSize * width) - viewWidth);
    const float minY = -(static_cast<float>(blockSize * height) - viewHeight);
    if (scroll.x < minX) scroll.x = minX;
    if (scroll.y < minY) scroll.y = minY;
}

int World::FindResourceIndex(const HashStringBase<32>& name) const {
    for (const ResourceType& resource : resources)
        if (resource.name.hash == name.hash) return resource.index;
    return -1;
}

std::vector<int> World::ResourcesWithProperty(int id) const {
    std::vector<int> found;
    for (const ResourceType& resource : resources)
        if (resource.properties.bits.Has(id)) found.push_back(resource.index);
    return found;
}

int World::FindRecipeIndex(const HashStringBase<32>& name) const {
    for (size_t i = 0; i < recipes.size(); ++i)
        if (recipes[i].name.hash == name.hash && StringCompareNoCase(recipes[i].name.text, name.text) == 0)
            return static_cast<int>(i);
    return -1;
}

Recipe* World::FindRecipe(const HashStringBase<32>& name) {
    const int index = FindRecipeIndex(name);
    return index < 0 ? nullptr : &recipes[static_cast<size_t>(index)];
}

int World::GetResourceAmount(int resource) const {
    if (!IsValidTypeIndex(resources, resource)) return 0;
    return resources[static_cast<size_t>(resource)].GetStockCount();
}

bool World::ChangeResourceAmount(int resource, int delta, bool clearNew) {
    if (delta == 0 || !IsValidTypeIndex(resources, resource)) return false;
    ResourceType& record = resources[static_cast<size_t>(resource)];
    const int old = GetResourceAmount(resource);
    const int64_t next = int64_t{old} + delta;
    if (next < 0 || !record.available) return false;

    if (record.properties.bits.Has(PROPERTY_ADD_RES)) {
        // Each resource of a chain gives its unit once: a chain that comes
        // back to a resource already giving would never end.
        static std::vector<int> giving;
        const EntityMessage& named = record.properties.FindValue(PROPERTY_ADD_RES).value;
        const int other = FindResourceIndex(HashStringBase<32>(named.text));
        giving.push_back(resource);
        if (std::find(giving.begin(), giving.end(), other) == giving.end()) ChangeResourceAmount(other, 1, true);
        giving.pop_back();
    }
    if (record.IsInfinite() && old > 0) return true;

    int64_t cap = GameSettings::Instance()->maxResourcesCount;
    if (LevelConfig::Instance()->isBiome) cap = record.properties.bits.Has(PROPERTY_DIRT) ? 50 : 200;
    record.stock = static_cast<int32_t>(std::min(cap, next));
    if (delta > 0 && clearNew) record.neverGained = false;
    resourcesChanged = true;
    if (Game* game = Game::PeekInstance()) game->NotifyStorageChanged(resource);
    return true;
}

DynamicEntity* World::CreateDroppedResource(int resource, int recipe) {
    Ref<DynamicEntity> object(new DynamicEntity(resource, recipe));
    dynamicObjects.push_back(object);
    return object.Get();
}

void World::SpawnResourceItems(std::vector<DynamicEntity*>& out, int resource, int recipe, int count,
                               float x, float y, int owner) {
    if (!IsValidTypeIndex(resources, resource)) return;
    const int resourceSize = Config::Instance()->resourcesize;
    float side = static_cast<float>(blockSize) * 0.6f;
    if (recipe == -1 && resourceSize > 0) side = static_cast<float>(resourceSize);
    for (int i = 0; i < count; ++i) {
        DynamicEntity* object = CreateDroppedResource(resource, recipe);
        object->position = vec2<float>(x, y);
        object->size = vec2<float>(side, side);
        const float vx = RandomUnit() * 160.0f - 80.0f;
        const float vy = RandomUnit() * 160.0f - 80.0f;
        object->velocity = vec2<float>(vx, vy);
        object->owner = owner;
        out.push_back(object);
    }
}

void World::SpawnResource(std::vector<DynamicEntity*>& out, int resource, int count, float x, float y,
                          int owner) {
    SpawnResourceItems(out, resource, -1, count, x, y, owner);
}

void World::AllocateCells(int w, int h) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    WorldCell fresh;
    fresh.flags = CELL_UNREVEALED;
    cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fresh);
}

WorldCell* World::CellAt(int x, int y) {
    if (!IsInGrid(x, y)) return nullptr;
    return &cells[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width)];
}

const WorldCell* World::CellAt(int x, int y) const { return const_cast<World*>(this)->CellAt(x, y); }

BlockType* World::GetBlockType(int index) const {
    if (!IsValidTypeIndex(blockTypes, index)) return nullptr;
    return blockTypes[static_cast<size_t>(index)];
}

BlockType* World::GetBlockTypeAt(int x, int y) const {
    const WorldCell* cell = CellAt(x, y);
    return cell ? GetBlockType(cell->fg) : nullptr;
}

BlockType* World::GetBackTypeAt(int x, int y) const {
    const WorldCell* cell = CellAt(x, y);
    return cell ? GetBlockType(cell->bg) : nullptr;
}

bool World::TestCellFlag(int x, int y, int mask) const {
    const WorldCell* cell = CellAt(x, y);
    return cell && (cell->flags & mask) != 0;
}

TBaseColor3<int> World::LightColorAtCell(const vec2<int>&) const { return TBaseColor3<int>(255, 255, 255); }

Item* World::FindItem(const HashStringBase<32>& name) const {
    for (const Ref<Item>& item : items)
        if (item->name.hash == name.hash) return item.Get();
    return nullptr;
}

Item* World::FindItemWithProperty(int id) const {
    for (const Ref<Item>& item : items)
        if (item->bits.Has(id)) return item.Get();
    return nullptr;
}

void ComputeTypeImageSize(const Properties& type, int imageWidth, int imageHeight, bool mirrored, float& offsetX,
                          float& offsetY, float& width, float& height, float scale, float box) {
    const float w = static_cast<float>(imageWidth);
    const float h = static_cast<float>(imageHeight);
    const float larger = std::max(w, h);
    const float b = box;
    bool fitted = true;
    width = height = b;
    const float s = type.GetFloat(PROPERTY_SCALE, 1.0f, 1.0f);
    if (s != 1.0f && larger > 0.0f) {
        const float k = b / larger;
        width = w * k * s;
        height = h * k * s;
        offsetX = (b - width) * 0.5f;
        offsetY = (b - height) * 0.5f;
        fitted = false;
    } else if (type.bits.Has(PROPERTY_MAX_IMAGE)) {
        const float m = type.GetFloat(PROPERTY_MAX_IMAGE, 1.0f, b);
        if (m != 0.0f) {
            const float k = w / m;
            width = w * k;
            height = h * k;
        }
        offsetX = (b - width) * 0.5f;
        offsetY = (b - height) * 0.5f;
        fitted = false;
    } else if (type.bits.Has(PROPERTY_SCALE_YAXIS) && h > 0.0f) {
        height = b;
        width = b / h * w;
        fitted = false;
    } else if (type.bits.Has(PROPERTY_SCALE_XAXIS) && w > 0.0f) {
        width = b;
        height = b / w * h;
        fitted = false;
    }
    if (scale != 1.0f) {
        width *= scale;
        height *= scale;
    }
    int align = type.GetDirectionFlags(PROPERTY_DRAW_ALIGN);
    if (align == 0) align = type.GetDirectionFlags(PROPERTY_ALIGN);
    if (align != 0) {
        const bool horizontal = (align & 0x18) != 0;
        const bool vertical = (align & 0x06) != 0;
        if (fitted && larger > 0.0f) {
            if ((align & 0x20) || (horizontal && vertical)) {
                width = w * b / larger;
                height = h * b / larger;
            } else if (horizontal) {
                width = b / h * w;
            } else if (vertical) {
                height = b / w * h;
            }
            if (scale != 1.0f) {
                width *= scale;
                height *= scale;
            }
        }
        if (align & 0x20) {
            offsetX = b / 2 - width / 2;
            offsetY = b / 2 - height / 2;
        } else {
            if (vertical) {
                offsetY = (align & 0x04) ? 0.0f : b - height;
                if (!horizontal) offsetX = b / 2 - width / 2;
            }
            if (horizontal) {
                const bool right = (align & 0x10) != 0;
                offsetX = right != mirrored ? b - width : 0.0f;
                if (!vertical) offsetY = b / 2 - height / 2;
            }
        }
    }
    if (type.bits.Has(PROPERTY_DRAW_OFFSET_X)) offsetX += type.GetFloat(PROPERTY_DRAW_OFFSET_X, 1.0f, 0.0f);
    if (type.bits.Has(PROPERTY_DRAW_OFFSET_Y)) offsetY += type.GetFloat(PROPERTY_DRAW_OFFSET_Y, 1.0f, 0.0f);
}

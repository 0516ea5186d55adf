// Resource types: the kinds of things the colony holds in its stock (raw
// materials, goods, blocks to place, furniture, tools and weapons, food,
// creatures, money). The running level's World keeps them in one table whose
// positions are the resource ids; saves name them by their name hash.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/Properties.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/KeyedTables.h"
#include "framework/core/ReferenceCount.h"
#include "session/Sprite.h"

class BlockType;
class Recipe;
class World;
class engXmlNode;

// What a resource is used for ("application").
enum ResourceApplication : int32_t {
    APPLICATION_NONE = 0,
    APPLICATION_MINING = 1,
    APPLICATION_HALFSTUFF = 2,
    APPLICATION_BLOCK = 3,
    APPLICATION_CREATURE = 4,
    APPLICATION_FURNITURE = 5,
    APPLICATION_FOOD = 6,
    APPLICATION_MONEY = 7,
};

// The character slot a resource is worn or held in ("class").
enum EquipSlot : int32_t {
    SLOT_HELMET = 0,
    SLOT_BOOTS = 1,
    SLOT_CLOTH = 2,
    SLOT_TOOL1 = 3,
    SLOT_TOOL2 = 4,
    SLOT_WEAPON = 5,
    SLOT_ITEM = 6,
    SLOT_NONE = 7,
};

// What an object of the resource yields when it breaks: count units, each
// with the chance in percent.
struct ResourceComponent {
    int32_t resource = -1;
    int32_t count = 1;
    float chance = 100.0f;
};

class ResourceType {
public:
    // Builds the main image and the extra "file" children's images.
    void LoadImages(const engXmlNode& element);
    // Title and description from their localisation keys, when they have one.
    void Relocalize();
    // After the whole table is read: the container by name, and the default
    // planets for a resource that no binding named.
    void ResolveLinks(World& world);
    // The block type at buildBlockIndex of the current World; null outside it.
    BlockType* GetBuildBlockType() const;
    bool IsInfinite() const { return properties.bits.Has(PROPERTY_INFINITY_COUNT); }
    // The picture of a unit carried or shown loose: a glowing resource's
    // second image (its lit look), else its first, else its main image.
    MaskSprite* CarriedPicture() const {
        if (properties.bits.Has(PROPERTY_LIGHT) && images.size() > 1) return images[1].Get();
        if (!images.empty()) return images[0].Get();
        return mainImage.Get();
    }
    // The stock; 999 for a positive stock of an infinite resource.
    int GetStockCount() const;
    void SetStockCount(int count) { stock = count; }

    Properties properties;
    // Own position in the World's resource table.
    int32_t index = 0;
    HashStringBase<32> name;
    std::string file;
    int32_t stock = 0;
    int32_t application = APPLICATION_NONE;
    int32_t equipSlot = SLOT_NONE;
    std::string desc;
    std::string descParam1;
    std::string descParam2;
    // The description or title as written, when it is a "%key".
    std::string descKey;
    std::string titleKey;
    int32_t buildBlockIndex = -1;
    HashStringBase<32> buildName;
    BlockType* buildBlockType = nullptr;
    std::string title;
    int32_t extractRatio = 0;
    int32_t producingRecipeIndex = -1;
    Recipe* producingRecipe = nullptr;
    bool marked = false;
    bool neverGained = true;
    Ref<MaskSprite> mainImage;
    std::vector<Ref<MaskSprite>> images;
    int32_t containerIndex = -1;
    HashStringBase<32> containerName;
    // Exists on the current level's planet.
    bool available = true;
    int32_t shopCount = 1;
    int32_t shopCost = 1;
    bool unseen = true;
    std::vector<ResourceComponent> components;
    // Name hashes of the planets the resource exists on.
    std::vector<uint32_t> planets;
    KeyedStrings params;
};

// One item of a resource list "name-count-chance,...": count 1 and chance
// 100 when not written.
struct ResourceListItem {
    HashStringBase<32> name;
    int32_t count = 1;
    float chance = 100.0f;
};
// The items of a list, empty items skipped.
std::vector<ResourceListItem> ParseResourceList(const std::string& text);

// Reads one "resource" element. Colour variants (the second colour on) come
// back in variants, to follow the record in the table; components name only
// resources already in the world's table.
void ParseResource(ResourceType& record, const engXmlNode& element, World& world,
                   std::vector<ResourceType>& variants);

template <class Table>
bool IsValidTypeIndex(const Table& table, int index) {
    return index >= 0 && static_cast<size_t>(index) < table.size();
}

// Lookups over the current World's table; pointers stay valid until the
// table is reloaded. Bad indices give null, 0, false or an empty text.
ResourceType* GetResourceById(int index);
std::string GetResourceName(int index);
// Null for an empty name.
ResourceType* FindResourceByName(const HashStringBase<32>& name);
ResourceType* FindResourceByHash(uint32_t hash);
// Null when none has it or id >= 326.
ResourceType* FindResourceByProperty(int id);
std::vector<ResourceType*> CollectResourcesWithProperty(int id);
bool ResourceHasAnyProperty(int index, std::initializer_list<int> ids);
ResourceType* GetResourceContainer(int index);
bool IsMiningResource(int index);
bool ResourceBuildsCrashBackBlock(int index);
int GetResourceStockCount(int index);
// The stock of the first "money" resource; 0 without one.
int GetMoneyStockCount();

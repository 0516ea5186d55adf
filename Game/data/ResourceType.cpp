/*
 * Turns "resource" elements into table records and answers lookups over the current World's table.
 * ParseResource fills one record and hands back its colour variants; the caller must have set
 * record.index before, and the resources named as components must already stand in the table.
 * ResolveLinks comes after the whole table is read, because a container may stand later in it than
 * its contents. The free lookup functions go through Table or GetResourceById, so a missing World
 * or a bad index ends in their empty answer.
 */
#include "data/ResourceType.h"

#include "Platform.h"
#include "data/BlockType.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"

namespace {

// The place of a word is its enum value less one, so the order here must follow
// ResourceApplication: "Food" is lowered to "food", found at 5 and becomes APPLICATION_FOOD, 6.
// The words are compared exactly as spelled here, so changing a spelling changes which data
// matches.
int32_t ApplicationOf(std::string word) {
    StringToLower(word);
    static const char* const WORDS[] = {"minning", "halfstuff", "block", "creature",
                                        "furniture", "food", "money"};
    for (int32_t i = 0; i < 7; ++i)
        if (word == WORDS[i]) return i + 1;
    return APPLICATION_NONE;
}

// Here the place is the enum value itself: "weapon" at 5 is SLOT_WEAPON. An unknown or empty word
// gives SLOT_NONE, which is 7 and not 0, since 0 is the helmet.
int32_t EquipSlotOf(std::string word) {
    StringToLower(word);
    static const char* const WORDS[] = {"helmet", "boots", "cloth", "tool1", "tool2", "weapon", "item"};
    for (int32_t i = 0; i < 7; ++i)
        if (word == WORDS[i]) return i;
    return SLOT_NONE;
}

// A text as written, and its localisation key when it starts with '%'.
void ReadLocalisedText(const engXmlNode& element, const char* name, std::string& text, std::string& key) {
    // Trimmed before the test, so blanks in front of the '%' do not hide a key. The text keeps the
    // raw key until Relocalize replaces it.
    text = ReadAttributeString(element, name, "");
    StringTrim(text, " \t");
    if (!text.empty() && text[0] == '%') key = text;
}

int ReadInt(const std::string& text) { return static_cast<int>(Platform::string_atoi(text.c_str(), 10)); }

// Compares hashes alone and returns the first match in table order. The empty name is refused up
// front, so a record without a name is not found by it.
ResourceType* FindByNameIn(std::vector<ResourceType>& table, const HashStringBase<32>& name) {
    if (name.text[0] == 0) return nullptr;
    for (ResourceType& resource : table)
        if (resource.name.hash == name.hash) return &resource;
    return nullptr;
}

// Colours the sprites themselves, so every record that refers to the same sprite sees the change.
void Tint(ResourceType& record, const TBaseColor3<int>& colour) {
    for (Ref<MaskSprite>& image : record.images)
        if (image) image->maskColor = colour;
}

std::vector<ResourceType>* Table() { return CurrentWorld ? &CurrentWorld->resources : nullptr; }

}  // namespace

// Reads the file member, which must be set before. The main image takes position 0 even when it
// has no handle; an extra image without one is left out, so later extras move down a place.
// CarriedPicture relies on this order when it takes images[1] as the lit look.
void ResourceType::LoadImages(const engXmlNode& element) {
    images.clear();
    mainImage = CreateMaskSprite(file, ReadAttributeString(element, "mask", ""));
    images.push_back(mainImage);
    for (engXmlNode child = element.FirstChildElement("file"); child.IsValid();
         child = child.NextSiblingElement("file")) {
        Ref<MaskSprite> image =
            CreateMaskSprite(ReadAttributeString(child, "path", ""), ReadAttributeString(child, "mask", ""));
        if (image->GetImageHandle() >= 0) images.push_back(image);
    }
}

// Skips the '%' of the key. The keys are kept, so this can run again after a change of language; a
// text without a key stays as written.
void ResourceType::Relocalize() {
    if (!titleKey.empty()) title = LocalizeUtf8(titleKey.c_str() + 1);
    if (!descKey.empty()) desc = LocalizeUtf8(descKey.c_str() + 1);
}

// Meant to run once for a record after parsing: the container's name is dropped at the end, and a
// second call would find it empty and leave containerIndex at -1.
void ResourceType::ResolveLinks(World& world) {
    containerIndex = -1;
    if (containerName.text[0] != 0) {
        for (const ResourceType& other : world.resources) {
            // The text is compared as well as the hash, so two names that share a hash cannot be
            // mixed up.
            if (other.name.hash == containerName.hash &&
                StringCompareNoCase(other.name.text, containerName.text) == 0) {
                containerIndex = other.index;
                break;
            }
        }
    }
    containerName = HashStringBase<32>();
    if (planets.empty())
        for (const PlanetType& planet : PlanetTypes::Instance()->planets)
            if (planet.isDefault) planets.push_back(planet.name.hash);
}

BlockType* ResourceType::GetBuildBlockType() const {
    if (!CurrentWorld || !IsValidTypeIndex(CurrentWorld->blockTypes, buildBlockIndex)) return nullptr;
    return CurrentWorld->blockTypes[static_cast<size_t>(buildBlockIndex)];
}

// An infinite resource with a stock of 5 reports 999, with 0 it still reports 0; an ordinary stock
// of 1200 is reported as it is.
int ResourceType::GetStockCount() const { return IsInfinite() && stock > 0 ? 999 : stock; }

void ParseResource(ResourceType& record, const engXmlNode& element, World& world,
                   std::vector<ResourceType>& variants) {
    record.planets.clear();
    record.available = true;
    std::string name = ReadAttributeString(element, "name", "");
    StringToLower(name);
    record.name = HashStringBase<32>(name);
    ReadLocalisedText(element, "title", record.title, record.titleKey);
    ReadLocalisedText(element, "desc", record.desc, record.descKey);
    record.descParam1 = ReadAttributeString(element, "desc_param1", "");
    record.descParam2 = ReadAttributeString(element, "desc_param2", "");
    record.containerName = HashStringBase<32>(ReadAttributeString(element, "container", ""));
    record.shopCount = 1;
    record.shopCost = 1;
    element.GetAttributeInt("shop_count", record.shopCount);
    element.GetAttributeInt("shop_cost", record.shopCost);
    record.containerIndex = -1;
    record.Relocalize();

    // Must be read before LoadImages, which builds the main image from it.
    record.file = ReadAttributeString(element, "file", "");
    record.buildName = HashStringBase<32>(ReadAttributeString(element, "build", ""));
    record.extractRatio = 0;
    element.GetAttributeInt("extractratio", record.extractRatio);
    record.application = ApplicationOf(ReadAttributeString(element, "application", ""));
    record.equipSlot = EquipSlotOf(ReadAttributeString(element, "class", ""));

    ParseProperties(record.properties, element);
    // A ratio of 0 or below becomes 1, so later readers find at least 1.
    if (record.extractRatio < 1) record.extractRatio = 1;
    // From here on the record gets its state for a fresh level: nothing in stock, never gained,
    // not seen, and no block or recipe linked yet.
    record.stock = 0;
    record.buildBlockIndex = -1;
    record.buildBlockType = nullptr;
    record.producingRecipeIndex = -1;
    record.producingRecipe = nullptr;
    record.marked = false;
    record.neverGained = true;
    record.unseen = true;

    for (engXmlNode param = element.FirstChildElement("params").FirstChildElement("param"); param.IsValid();
         param = param.NextSiblingElement("param"))
        record.params.Get(HashStringBase<32>(ReadAttributeString(param, "name", ""))) =
            ReadAttributeString(param, "value", "");

    record.LoadImages(element);

    std::vector<std::string> numbers;
    SplitString(ReadAttributeString(element, "colors", ""), ',', numbers, 12, true);
    // Three numbers make a colour and an incomplete rest is ignored: with 7 numbers the loop runs
    // for k = 0 and k = 3 and stops at 6, because 6 + 3 exceeds 7.
    for (size_t k = 0; k + 3 <= numbers.size(); k += 3) {
        const TBaseColor3<int> colour(ReadInt(numbers[k]), ReadInt(numbers[k + 1]), ReadInt(numbers[k + 2]));
        // The first colour belongs to the record itself and makes no variant.
        if (k == 0) {
            Tint(record, colour);
            continue;
        }
        // The copy is taken before the components are read, so they go to the record alone.
        ResourceType variant = record;
        std::string variantName = name + "_%1";
        // Variants count from 0: the second colour has k = 3, and 3 / 3 - 1 gives the suffix "_0".
        FormatArgInt(variantName, static_cast<int>(k / 3 - 1));
        variant.name = HashStringBase<32>(variantName);
        // Variants follow their record directly: for a record at 10 with an empty list the first
        // gets 11, the next 12. The caller must append them in this order, or index no longer
        // equals the position.
        variant.index = record.index + static_cast<int32_t>(variants.size()) + 1;
        // The copied references still lead to the record's sprites, so the images are built again
        // before the variant is tinted.
        variant.LoadImages(element);
        Tint(variant, colour);
        variants.push_back(variant);
    }

    for (const ResourceListItem& item : ParseResourceList(ReadAttributeString(element, "resource", ""))) {
        const ResourceType* found = FindByNameIn(world.resources, item.name);
        // A name not in the table yet, such as one defined later in the file, is dropped without a
        // message.
        if (!found) continue;
        record.components.push_back({found->index, item.count, item.chance});
    }
}

// The text "wood-2-50,stone" gives wood with count 2 and chance 50, then stone with the defaults 1
// and 100. The dash separates the parts, so a name cannot contain one.
std::vector<ResourceListItem> ParseResourceList(const std::string& text) {
    std::vector<ResourceListItem> list;
    std::vector<std::string> items;
    SplitStringSkipEmpty(text, ',', items, 4);
    for (const std::string& item : items) {
        std::vector<std::string> parts;
        SplitStringSkipEmpty(item, '-', parts, 3);
        if (parts.empty()) continue;
        ResourceListItem read;
        read.name = HashStringBase<32>(parts[0]);
        if (parts.size() > 1) read.count = ReadInt(parts[1]);
        if (parts.size() > 2) read.chance = Platform::string_atof(parts[2].c_str());
        list.push_back(read);
    }
    return list;
}

ResourceType* GetResourceById(int index) {
    std::vector<ResourceType>* table = Table();
    if (!table || !IsValidTypeIndex(*table, index)) return nullptr;
    return &(*table)[static_cast<size_t>(index)];
}

std::string GetResourceName(int index) {
    const ResourceType* resource = GetResourceById(index);
    return resource ? resource->name.ToString() : std::string();
}

ResourceType* FindResourceByName(const HashStringBase<32>& name) {
    std::vector<ResourceType>* table = Table();
    return table ? FindByNameIn(*table, name) : nullptr;
}

// Unlike the search by name, this one has no test for an empty name; the hash is compared as
// given.
ResourceType* FindResourceByHash(uint32_t hash) {
    if (std::vector<ResourceType>* table = Table())
        for (ResourceType& resource : *table)
            if (resource.name.hash == hash) return &resource;
    return nullptr;
}

// When several resources carry the property, the first in table order wins.
ResourceType* FindResourceByProperty(int id) {
    if (std::vector<ResourceType>* table = Table())
        for (ResourceType& resource : *table)
            if (resource.properties.bits.Has(id)) return &resource;
    return nullptr;
}

std::vector<ResourceType*> CollectResourcesWithProperty(int id) {
    std::vector<ResourceType*> found;
    if (std::vector<ResourceType>* table = Table())
        for (ResourceType& resource : *table)
            if (resource.properties.bits.Has(id)) found.push_back(&resource);
    return found;
}

bool ResourceHasAnyProperty(int index, std::initializer_list<int> ids) {
    const ResourceType* resource = GetResourceById(index);
    return resource && HasAnyProperty(resource->properties, ids);
}

// A resource without a container holds containerIndex -1, which the second lookup turns into null.
ResourceType* GetResourceContainer(int index) {
    const ResourceType* resource = GetResourceById(index);
    return resource ? GetResourceById(resource->containerIndex) : nullptr;
}

bool IsMiningResource(int index) {
    const ResourceType* resource = GetResourceById(index);
    return resource && resource->application == APPLICATION_MINING;
}

// The property is asked of the block the resource builds, not of the resource, so one that builds
// no block answers false.
bool ResourceBuildsCrashBackBlock(int index) {
    const ResourceType* resource = GetResourceById(index);
    const BlockType* block = resource ? resource->GetBuildBlockType() : nullptr;
    return block && block->properties.bits.Has(PROPERTY_CRASH_BACK);
}

int GetResourceStockCount(int index) {
    const ResourceType* resource = GetResourceById(index);
    return resource ? resource->GetStockCount() : 0;
}

int GetMoneyStockCount() {
    const ResourceType* money = FindResourceByProperty(PROPERTY_MONEY);
    return money ? money->GetStockCount() : 0;
}

// The World's type tables of the game data: their loaders, which of them
// exist on the level, and their records in the World's save section.
#include "IEngine.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/RecipeLayoutGeneration.h"
#include "data/SoundBinder.h"
#include "data/XmlLoader.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/SavedRange.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/engImage.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"

namespace {

// Needs both a readable file and a valid root element. On failure a message naming the file is
// posted and false comes back; the loaders here have emptied their table by then, so it stays
// empty.
bool LoadDataFile(engXml& document, const std::string& file) {
    if (document.LoadFile(file) && document.root.IsValid()) return true;
    std::string text = "Error loading xml: %1 corrupt.";
    Messager::Instance()->AddMessage(-1, FormatArg(text, file), 2);
    return false;
}

void LogRefused(const char* what) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string("World::Load() ") + what));
}

// The smallest recipe record of a save version, for the count check.
int MinimalRecipeRecordBytes() {
    // The sum follows the reads of LoadRecipeStates: name 4, enabled 1, reservedCount 4,
    // reservedFlag 1, eventCount 4, allowed, requireMet and shuffled 1 apiece, 17 in all. From
    // version 151 on it is 24. A field added to the record needs its bytes added here under the
    // same version test; too large a minimum would refuse good saves.
    int bytes = 4 + 1 + 4 + 1 + 4 + 1 + 1 + 1;
    if (SaveVersion >= 121) bytes += 1;
    if (SaveVersion >= 125) bytes += 1;
    if (SaveVersion >= 133) bytes += 1;
    if (SaveVersion >= 151) bytes += 4;
    return bytes;
}

}  // namespace

// An index outside the table answers false, so callers may pass -1.
bool World::IsWaterResource(int resource) const {
    return IsValidTypeIndex(resources, resource) &&
           resources[static_cast<size_t>(resource)].properties.bits.Has(PROPERTY_WATER);
}

void World::RefreshResourceAvailability() {
    // Outside a level, and in previews, the flags stay as they are.
    if (gameMode == 0 || previewMode) return;
    const LevelConfig* level = LevelConfig::Instance();
    const bool noRevival = level->IsSandboxMode() || level->isBiome;
    for (ResourceType& resource : resources) {
        // Starts from unavailable, so a resource whose planet list lacks the hash of parallaxName,
        // or is empty, is not on the level.
        resource.available = false;
        for (uint32_t planet : resource.planets)
            if (planet == parallaxName.hash) resource.available = true;
        // Comes after the planet test because it overrules it: sandbox and biome levels have no
        // revival resources even where the planet lists them.
        if (noRevival && resource.properties.bits.Has(PROPERTY_REVIVAL)) resource.available = false;
    }
    // This pass can take allowed away but never gives it back. ResetRecipeStates restores the
    // value read from the data, so it has to run first when recipes barred on one level should be
    // judged afresh on another.
    for (Recipe& recipe : recipes) {
        if (IsValidTypeIndex(resources, recipe.product) &&
            !resources[static_cast<size_t>(recipe.product)].available)
            recipe.allowed = false;
        if (!recipe.allowed) continue;
        for (const RecipeIngredient& ingredient : recipe.ingredients) {
            // An ingredient index outside the table is passed over and does not bar the recipe.
            if (!IsValidTypeIndex(resources, ingredient.resource) ||
                resources[static_cast<size_t>(ingredient.resource)].available)
                continue;
            // Only the first missing ingredient is acted on: a recipe with
            // random groups draws new ones, any other leaves the level.
            if (recipe.randomGroups.empty())
                recipe.allowed = false;
            else
                recipe.ShuffleIngredients();
            break;
        }
    }
}

// Returns the progress of the recipes to a fresh start, with allowed going back to the value
// parsed from the file. Ingredients are left alone, so a shuffled layout survives the reset.
void World::ResetRecipeStates() {
    for (Recipe& recipe : recipes) {
        recipe.enabled = false;
        recipe.reservedFlag = false;
        recipe.reservedCount = 0;
        recipe.requireMet = false;
        recipe.eventCount = 0;
        recipe.treeStart = false;
        recipe.crafted = false;
        recipe.visible = false;
        recipe.rodadCount = 0;
        recipe.allowed = recipe.allowedAsRead;
    }
}

// Builds the resource table in steps that depend on their order: records and their variants first,
// then the planets per resource, and last the helm list and the links, which need the finished
// table. LoadRecipes and LoadBlocks store pointers into this table, so it must be filled before
// them, and reloading it means reloading them too.
void World::LoadResourceBinds(const std::string& file) {
    resources.clear();
    engXml document;
    if (LoadDataFile(document, file)) {
        for (engXmlNode e = document.root.FirstChildElement("resource"); e.IsValid();
             e = e.NextSiblingElement("resource")) {
            ResourceType record;
            record.index = static_cast<int32_t>(resources.size());
            std::vector<ResourceType> variants;
            ParseResource(record, e, *this, variants);
            resources.push_back(record);
            for (ResourceType& variant : variants) {
                // The index equals the position in the table. Variants directly follow their base:
                // a resource at 5 with two variants takes up 5, 6 and 7.
                variant.index = static_cast<int32_t>(resources.size());
                resources.push_back(variant);
            }
        }
    }

    engXml binds;
    if (LoadDataFile(binds, "data/resource_bind.xml")) {
        const PlanetTypes* planets = PlanetTypes::Instance();
        for (engXmlNode e = binds.root.FirstChildElement("bind"); e.IsValid(); e = e.NextSiblingElement("bind")) {
            const HashStringBase<32> name(ReadAttributeString(e, "res", ""));
            // A bind without a name, or with one the table doesn't know, is skipped.
            const int index = name.text[0] ? FindResourceIndex(name) : -1;
            if (index < 0) continue;
            ResourceType& resource = resources[static_cast<size_t>(index)];
            for (const PlanetType& planet : planets->planets) {
                std::string value;
                // A written attribute counts as yes for "true" in any letter case and as no for
                // anything else. A missing one counts as yes for planet ids from 5 up and as no
                // below, so a bind that names no planet at all still gives the resource to planets
                // 5 and higher.
                const bool written = e.GetAttribute(planet.name.text, value);
                StringToLower(value);
                if ((written && value == "true") || (!written && planet.id >= 5))
                    resource.planets.push_back(planet.name.hash);
            }
        }
    }

    diverHelms = ResourcesWithProperty(PROPERTY_DIVER_HELM);
    // Runs after the last push_back, when the table has its final size and addresses.
    for (ResourceType& resource : resources) resource.ResolveLinks(*this);
}

void World::LoadRecipes(const std::string& file) {
    recipes.clear();
    engXml document;
    if (!LoadDataFile(document, file)) return;
    // The elements are gathered first because their number is needed for the reserve. With that
    // capacity no push_back reallocates, and the producingRecipe pointers stay valid.
    std::vector<engXmlNode> elements;
    for (engXmlNode e = document.root.FirstChildElement("recipe"); e.IsValid(); e = e.NextSiblingElement("recipe"))
        elements.push_back(e);
    // The resources point at their recipes: the table must never move.
    recipes.reserve(elements.size());
    for (const engXmlNode& e : elements) {
        Recipe record;
        record.index = static_cast<int32_t>(recipes.size());
        ParseRecipe(record, e, *this);
        // A recipe without a product is dropped and uses up no index, because the index is taken
        // from the current table size.
        if (record.product < 0) continue;
        recipes.push_back(record);
        // When several recipes make the same product, the last one in the file becomes its
        // producingRecipe.
        if (IsValidTypeIndex(resources, record.product))
            resources[static_cast<size_t>(record.product)].producingRecipe = &recipes.back();
    }
}

// Writes 10 bytes per resource: name hash 4, stock 4, two flags. The hash, not the index,
// identifies the record, so a save still loads after the data file is reordered. The order of the
// fields must match LoadResourceStates.
void World::SaveResourceStates(engFile& stream) const {
    WriteInt32(stream, static_cast<int32_t>(resources.size()));
    for (const ResourceType& resource : resources) {
        WriteUInt32(stream, resource.name.hash);
        WriteInt32(stream, resource.GetStockCount());
        WriteUInt8(stream, resource.neverGained ? 1 : 0);
        WriteUInt8(stream, resource.unseen ? 1 : 0);
    }
}

bool World::LoadResourceStates(engFile& stream) {
    // Saves before version 100 carry no unseen byte: the record is 9 bytes and the flag loads as
    // false.
    const bool hasUnseen = SaveVersion >= 100;
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, hasUnseen ? 10 : 9)) {
        LogRefused("resource count does not fit the file");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint32_t hash = 0;
        int32_t stock = 0;
        uint8_t neverGained = 0;
        uint8_t unseen = 0;
        if (!ReadUInt32(stream, &hash) || !ReadInt32(stream, &stock) || !ReadUInt8(stream, &neverGained) ||
            (hasUnseen && !ReadUInt8(stream, &unseen)))
            return false;
        // Nothing takes a stock below none: it would never be spent or grow.
        if (!SavedInRange("World::Load()", "resource stock", stock, 0, INT32_MAX)) return false;
        // The lookup comes after the whole record is read, so a resource that no longer exists is
        // skipped without putting the stream out of step. Resources absent from the save keep
        // their current state.
        const int index = FindResourceIndexByHash(hash);
        if (index < 0) continue;
        ResourceType* resource = &resources[static_cast<size_t>(index)];
        resource->SetStockCount(stock);
        resource->neverGained = neverGained != 0;
        resource->unseen = unseen != 0;
        Recipe* recipe = resource->producingRecipe;
        // A stock of a resource whose recipe needs no ingredients proves it was gained, so the
        // recipe is enabled and the saved neverGained is overruled. This relies on
        // producingRecipe, hence recipes must be loaded before the states are read.
        if (stock > 0 && recipe && recipe->ingredients.empty() && recipe->randomGroups.empty()) {
            recipe->enabled = true;
            resource->neverGained = false;
        }
    }
    return true;
}

// Writes the current layout of the record, without version tests. A change here needs a matching
// read in LoadRecipeStates under a new version test, and a matching size in
// MinimalRecipeRecordBytes.
void World::SaveRecipeStates(engFile& stream) const {
    WriteInt32(stream, static_cast<int32_t>(recipes.size()));
    for (const Recipe& recipe : recipes) {
        WriteString(stream, recipe.name.ToString());
        WriteUInt8(stream, recipe.enabled ? 1 : 0);
        WriteInt32(stream, recipe.reservedCount);
        WriteUInt8(stream, recipe.reservedFlag ? 1 : 0);
        WriteInt32(stream, recipe.eventCount);
        WriteUInt8(stream, recipe.allowed ? 1 : 0);
        WriteUInt8(stream, recipe.requireMet ? 1 : 0);
        WriteUInt8(stream, recipe.treeStart ? 1 : 0);
        WriteUInt8(stream, recipe.crafted ? 1 : 0);
        WriteUInt8(stream, recipe.visible ? 1 : 0);
        WriteInt32(stream, recipe.rodadCount);
        // Ingredients are saved just for recipes with random groups, since their draw can't be
        // repeated from the data file. For the others the flag 0 ends the record.
        const bool shuffled = !recipe.randomGroups.empty();
        WriteUInt8(stream, shuffled ? 1 : 0);
        if (!shuffled) continue;
        WriteInt32(stream, static_cast<int32_t>(recipe.ingredients.size()));
        for (const RecipeIngredient& ingredient : recipe.ingredients) {
            const bool known = IsValidTypeIndex(resources, ingredient.resource);
            WriteUInt32(stream, known ? resources[static_cast<size_t>(ingredient.resource)].name.hash : 0u);
            WriteInt32(stream, ingredient.cell);
        }
    }
}

// Reads the records in the order SaveRecipeStates writes them and applies them by recipe name. A
// false return can leave the earlier records already applied, as nothing is rolled back.
bool World::LoadRecipeStates(engFile& stream) {
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, MinimalRecipeRecordBytes())) {
        LogRefused("recipe count does not fit the file");
        return false;
    }
    const LevelConfig* level = LevelConfig::Instance();
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        uint8_t enabled = 0, reservedFlag = 0, allowed = 0, requireMet = 0;
        uint8_t treeStart = 0, crafted = 0, visible = 0, shuffled = 0;
        int32_t reservedCount = 0, eventCount = 0, rodadCount = 0;
        if (!ReadString(stream, name) || !ReadUInt8(stream, &enabled) || !ReadInt32(stream, &reservedCount) ||
            !ReadUInt8(stream, &reservedFlag) || !ReadInt32(stream, &eventCount) ||
            !ReadUInt8(stream, &allowed) || !ReadUInt8(stream, &requireMet))
            return false;
        // Each version test guards its read, so a field the save is too old for takes no bytes and
        // keeps its 0. The shuffled flag is present in saves of any age and must stay last.
        if ((SaveVersion >= 121 && !ReadUInt8(stream, &treeStart)) ||
            (SaveVersion >= 125 && !ReadUInt8(stream, &crafted)) ||
            (SaveVersion >= 133 && !ReadUInt8(stream, &visible)) ||
            (SaveVersion >= 151 && !ReadInt32(stream, &rodadCount)) || !ReadUInt8(stream, &shuffled))
            return false;

        // May be null for a recipe that has left the data. Its record is still read to the end,
        // ingredients included, so that the next one starts at the right byte.
        Recipe* recipe = FindRecipe(HashStringBase<32>(name));
        if (shuffled) {
            int32_t pairs = 0;
            // A pair is 8 bytes, a resource and a cell. The saved pairs replace the ingredients
            // the recipe holds now.
            if (!ReadRecordCount(stream, &pairs, 8)) {
                LogRefused("ingredient count does not fit the file");
                return false;
            }
            if (recipe) recipe->ingredients.clear();
            ++RecipeLayoutGeneration;
            for (int32_t p = 0; p < pairs; ++p) {
                int32_t resource = 0;
                int32_t cell = 0;
                if (!ReadInt32(stream, &resource) || !ReadInt32(stream, &cell)) return false;
                // From version 263 the first number is a name hash, read as signed and cast back
                // without losing bits. In older saves it is the table index itself and is used
                // unchanged.
                if (SaveVersion >= 263) resource = FindResourceIndexByHash(static_cast<uint32_t>(resource));
                // Cells outside the grid name no place to put an ingredient.
                if (recipe && cell >= 1 && cell <= CRAFT_GRID_CELLS &&
                    recipe->ingredients.size() < static_cast<size_t>(CRAFT_GRID_CELLS))
                    recipe->ingredients.push_back(RecipeIngredient{resource, cell});
            }
        }
        if (!recipe) continue;
        // Restored as saved: the one-time hand-out of a spell happened when
        // the recipe was first enabled, not on every load.
        recipe->enabled = enabled != 0;
        recipe->reservedCount = reservedCount;
        recipe->reservedFlag = reservedFlag != 0;
        recipe->eventCount = eventCount;
        // The saved flag can only grant: a 0 leaves allowed as the level setup made it, whereas
        // the fields around it are overwritten either way.
        if (allowed) recipe->allowed = true;
        recipe->requireMet = requireMet != 0;
        recipe->treeStart = treeStart != 0;
        recipe->crafted = crafted != 0;
        // Coal's researched flag is the saved one too: a tree level marks it
        // when the tree starts and the save carries that, so a load restores
        // exactly what was written.
        recipe->visible = visible != 0;
        recipe->rodadCount = rodadCount;
    }
    // Done after all records, so it also reaches recipes the save doesn't mention and overrules a
    // saved visible of 0.
    if (level->IsSandboxMode())
        for (Recipe& recipe : recipes)
            if (recipe.allowed) recipe.visible = true;
    return true;
}

// Replaces the item list with the file's "item" elements in file order. A file that fails to load
// leaves the list empty.
void World::LoadItems(const std::string& file) {
    items.clear();
    engXml document;
    if (!LoadDataFile(document, file)) return;
    for (engXmlNode e = document.root.FirstChildElement("item"); e.IsValid(); e = e.NextSiblingElement("item")) {
        Ref<Item> item(new Item());
        item->ParseDefinition(e);
        items.push_back(item);
    }
}

namespace {

// The "block" children of a container, as children of parent; trunk parts
// count from 0 in each container.
void LoadContainerChildren(World& world, const engXmlNode& container, BlockType& parent) {
    // Local to the call, so imported children and a block's own children number their trunks
    // separately.
    int trunkCounter = 0;
    for (engXmlNode element = container.FirstChildElement("block"); element;
         element = element.NextSiblingElement("block")) {
        BlockType* child = new BlockType();
        // Index and parent are set and the child is in the table before its definition is parsed.
        // The table holds pointers, so its growth doesn't move the parent that is referenced here.
        child->index = static_cast<int32_t>(world.blockTypes.size());
        child->parentIndex = parent.index;
        world.blockTypes.push_back(child);
        child->ParseBlockDefinition(element, &world, &parent);
        const std::string written = child->name.ToString();
        // Names depend on the container. Under "childs", parent "oak" and child "small" give
        // "oak_small"; in the other kinds the part comes first, so "top" gives "topoak" and the
        // first two trunks "trunkoak_0" and "trunkoak_1".
        if (parent.containerKind == CONTAINER_CHILDS) {
            child->name = HashStringBase<32>(parent.name.ToString() + "_" + written);
            child->cornerGroup = parent.cornerGroup;
            child->drawLayer = parent.drawLayer;
            // An own resource text wins over the parent's. The parent's is still there to copy
            // because ResolveBlockResources, which clears it, waits until all blocks are read.
            if (child->resource.empty()) child->resource = parent.resource;
        } else {
            std::string named = written + parent.name.ToString();
            if (written == "top") {
                parent.topPart = child->index;
            } else if (written == "bottom") {
                parent.bottomPart = child->index;
            } else if (written == "pillar") {
                parent.pillarPart = child->index;
            } else if (written == "trunk") {
                parent.trunkParts.push_back(child->index);
                named += "_" + std::to_string(trunkCounter++);
            } else if (parent.containerKind == CONTAINER_BORDER && written == "middle_left") {
                parent.middleLeftPart = child->index;
            } else if (parent.containerKind == CONTAINER_BORDER && written == "middle_right") {
                parent.middleRightPart = child->index;
            }
            child->name = HashStringBase<32>(named);
        }
        parent.children.push_back(child);
    }
}

void ResolveBlockResources(World& world, BlockType& type) {
    // Turns the type's resource text into drops and resource pointers. The first entry also
    // becomes the primary resource, and its pass links the resources that are built as this block;
    // a type with an empty list therefore links none.
    const std::vector<ResourceListItem> items = ParseResourceList(type.resource);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i == 0) {
            // Resources built as this block point at it.
            for (ResourceType& resource : world.resources) {
                if (resource.buildName.hash != type.name.hash || resource.buildName.text[0] == 0) continue;
                resource.buildBlockIndex = type.index;
                resource.buildBlockType = &type;
                // Clearing the name marks the resource as taken, so a later type with the same
                // name can't claim it. The test for an empty text above skips such resources.
                resource.buildName = HashStringBase<32>();
            }
        }
        for (ResourceType& resource : world.resources) {
            // The first resource with the matching hash is used and the search stops. An entry
            // that matches none adds no drop.
            if (resource.name.hash != items[i].name.hash) continue;
            // Any entry that is a block resource makes the type buildable, but a build value the
            // definition already set is kept.
            if (resource.application == APPLICATION_BLOCK && type.build == 0) type.build = 1;
            if (i == 0) {
                type.primaryResourceIndex = resource.index;
                type.primaryResource = &resource;
            }
            type.drops.push_back({resource.index, items[i].count, items[i].chance});
            type.resources.push_back(&resource);
            break;
        }
    }
    // The text is used up at this point; from here on drops and resources hold its content.
    type.resource.clear();
}

}  // namespace

void World::LoadBlocks(const std::string& file) {
    // The table owns its types as raw pointers, child types included, so they are deleted here
    // before the list is cleared. Pointers to block types kept elsewhere are invalid from this
    // line on.
    for (BlockType* type : blockTypes) delete type;
    blockTypes.clear();
    engXml document;
    if (!LoadDataFile(document, file)) return;
    for (engXmlNode element = document.root.FirstChildElement("block"); element;
         element = element.NextSiblingElement("block")) {
        BlockType* type = new BlockType();
        type->index = static_cast<int32_t>(blockTypes.size());
        type->parentIndex = -1;
        blockTypes.push_back(type);
        type->ParseBlockDefinition(element, this, nullptr);

        engXmlNode container;
        static const struct {
            const char* tag;
            int kind;
        } kinds[] = {{"collumn", CONTAINER_COLUMN}, {"row", CONTAINER_ROW}, {"border", CONTAINER_BORDER},
                     {"childs", CONTAINER_CHILDS}};
        // A block has one container kind at most: the first tag found in the order of the table
        // wins and the rest are ignored. The tags, "collumn" included, must match the spelling in
        // the data file.
        for (const auto& kind : kinds) {
            container = element.FirstChildElement(kind.tag);
            if (!container) continue;
            type->containerKind = kind.kind;
            break;
        }
        if (!container) continue;
        // Imported children come from the "childs" container of the first block with that name and
        // are added before the block's own. They are parsed anew as children of this block, so
        // they get their own indices and are named by this block's container kind.
        const std::string importFrom = ReadAttributeString(container, "import_from", "");
        if (!importFrom.empty()) {
            for (engXmlNode other = document.root.FirstChildElement("block"); other;
                 other = other.NextSiblingElement("block")) {
                if (ReadAttributeString(other, "name", "") != importFrom) continue;
                LoadContainerChildren(*this, other.FirstChildElement("childs"), *type);
                break;
            }
        }
        LoadContainerChildren(*this, container, *type);
    }
    // A separate pass after the reading, since children copy the resource text of their parent
    // while it is read and resolving empties that text.
    for (BlockType* type : blockTypes) ResolveBlockResources(*this, *type);
    for (const BlockType* type : blockTypes) {
        if (!type->properties.bits.Has(PROPERTY_LAYER)) continue;
        const float layer = type->properties.GetFloat(PROPERTY_LAYER, 1.0f, -1.0f);
        // Drawing falls back to the type's own layer for such a value.
        if (!(layer >= 0.0f && layer <= 94.0f))
            engLog::Instance()->Write(engLog::Message(
                engLog::LEVEL_ERROR, "Block type " + type->name.ToString() + ": layer " +
                                         std::to_string(static_cast<int>(layer)) + " is outside 0..94, not used"));
    }
    // Comes last, when the child types are in the table and have their final names.
    SoundBinder::Instance()->ApplyToBlocks();
}

// Tells an attribute that is missing from one that is written but empty. Names are compared
// exactly, letter case included.
bool XmlNodeHasAttribute(const engXmlNode& node, const std::string& name) {
    for (const std::string& attribute : node.GetAttributeNames())
        if (attribute == name) return true;
    return false;
}

namespace {

// Bit n for every position n < 8 of the text whose character is not '0'.
uint8_t MaskFromText(const std::string& text) {
    // The first character is the lowest bit: "101" gives 1 + 4 = 5. Missing characters leave their
    // bits 0, and those past the eighth are ignored.
    uint8_t mask = 0;
    for (size_t n = 0; n < text.size() && n < 8; ++n)
        if (text[n] != '0') mask = static_cast<uint8_t>(mask | (1u << n));
    return mask;
}

}  // namespace

void World::LoadMasks(const std::string& file) {
    edgeImages.clear();
    engXml document;
    if (LoadDataFile(document, file)) {
        for (engXmlNode e = document.root.FirstChildElement("mask"); e.IsValid(); e = e.NextSiblingElement("mask")) {
            EdgeImage edge;
            edge.name = ReadAttributeString(e, "name", "");
            const std::wstring path = TextConverter::Instance()->Utf8ToWide(ReadAttributeString(e, "file", "").c_str());
            // Without an engine the texture is -1, yet the entry is added, so positions in
            // edgeImages match the file either way.
            edge.texture = g_Engine ? g_Engine->LoadTexture(path.c_str(), 0) : -1;
            edgeImages.push_back(edge);
        }
    }
    crackFrames.clear();
    // A numbered sequence ends at the first number without a picture; that
    // one is not asked for, so its absence is no load failure.
    for (int n = 1; g_Engine; ++n) {
        const std::string name = "gfx/level_tiles/cracks/crack" + std::to_string(n);
        // Crack frames must be numbered from 1 without gaps: with crack1, crack2 and crack4
        // present, two frames are loaded.
        if (FindImageFile(name).empty()) break;
        const std::wstring path = TextConverter::Instance()->Utf8ToWide(name.c_str());
        const int texture = g_Engine->LoadTexture(path.c_str(), 0);
        if (texture < 0) break;
        crackFrames.push_back(texture);
    }
    const engXmlNode layers = XmlLoader::Instance()->templates.root.FirstChildElement("underground_layers");
    for (engXmlNode e = layers.FirstChildElement(); e.IsValid(); e = e.NextSiblingElement()) {
        UndergroundLayer layer;
        Properties properties;
        ParseProperties(properties, e);
        for (Ref<iqMPImage>& image : LoadImageSequence(ReadAttributeString(e, "file", ""))) {
            image->Load();
            // The layer stores positions in the shared caveBackgrounds list, so the size is taken
            // before the image is appended. With 3 images present, a layer of two gets 3 and 4.
            // The images of one layer share its properties.
            layer.backgrounds.push_back(static_cast<int32_t>(caveBackgrounds.size()));
            caveBackgrounds.push_back(CaveBackground{properties, image});
        }
        layer.mask = MaskFromText(ReadAttributeString(e, "mask", ""));
        layer.emptyMask = MaskFromText(ReadAttributeString(e, "empty_mask", ""));
        undergroundLayers.push_back(layer);
    }
    // The World owns this image. UpdateDayCycle reads the ambient tint from its top row.
    delete dayNightGradient;
    dayNightGradient = new engImageData(L"gfx/templates/day_night");
}

Item* World::FindItemByHash(uint32_t hash) const {
    // Hash 0 stands for no item and is refused before the search. The result is borrowed: items
    // keeps the reference.
    if (hash == 0) return nullptr;
    for (const Ref<Item>& item : items)
        if (item && item->name.hash == hash) return item.Get();
    return nullptr;
}

std::vector<Item*> World::CollectTeslaTowerTypes() const {
    // The pointers are borrowed from items and last as long as the references there.
    std::vector<Item*> found;
    for (const Ref<Item>& item : items)
        if (item && item->bits.Has(PROPERTY_TESLA_TOWER)) found.push_back(item.Get());
    return found;
}

void World::BuildResourceBlock(int x, int y, int resource, bool forceFront) {
    if (resource < 0 || static_cast<size_t>(resource) >= resources.size()) return;
    // The block index was linked by ResolveBlockResources. A resource outside the table, or one
    // with no valid block, builds nothing and reports nothing.
    const int type = resources[static_cast<size_t>(resource)].buildBlockIndex;
    if (!GetBlockType(type)) return;
    BuildBlock(x, y, type, type, true, forceFront);
}

bool ReadColorFromStream(engFile& stream, TBaseColor3<int>& color) {
    // A stream that isn't open counts as success and leaves the colour unchanged, so the caller's
    // value acts as the default.
    if (!stream.IsOpen()) return true;
    // The packed form was in use in two spans of versions, 198 to 229 and from 260 on; 230 to 259
    // use the long form again. A wrong choice here would shift all later reads, as the forms take
    // 4 and 16 bytes.
    const bool packed = (SaveVersion >= 198 && SaveVersion <= 229) || SaveVersion >= 260;
    if (packed) {
        uint32_t value = 0;
        if (!ReadUInt32(stream, &value)) return false;
        // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0x00FF8040 gives 255, 128,
        // 64. The top byte is ignored.
        color = TBaseColor3<int>(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                                 static_cast<int>(value & 0xFF));
        return true;
    }
    // The old form: an object header, then the three components.
    int32_t header = 0;
    int32_t r = 0, g = 0, b = 0;
    // The header is read just to move past it; its value is not used.
    if (!ReadInt32(stream, &header) || !ReadInt32(stream, &r) || !ReadInt32(stream, &g) || !ReadInt32(stream, &b))
        return false;
    color = TBaseColor3<int>(r, g, b);
    return true;
}

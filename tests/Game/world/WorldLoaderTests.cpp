// The World's data loaders: block resource lists, composite children and
// imports, masks, crack frames and cave backgrounds, image sequences, item
// lookups and unreadable files.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "data/XmlLoader.h"
#include "session/Messager.h"

namespace {

using worldtest::WorldTest;

// A resource list is split at commas, and each entry reads as name, count and chance joined by
// dashes. "stone-2-50" gives 2 pieces at 50 percent; a bare "coal" falls back to 1 piece at 100
// percent. The resource table has to be loaded before the blocks, because drops store indices into
// it.
TEST_F(WorldTest, BlockResourceListsGiveDropsAndTheOwnResource) {
    LoadTables("<resource name='stone' application='block'/><resource name='coal'/>");
    LoadBlocks("<block name='ore' resource='stone-2-50,coal'/><block name='plain'/>");
    const BlockType* ore = world->blockTypes[0];
    ASSERT_EQ(ore->drops.size(), 2u);
    EXPECT_EQ(ore->drops[0].resourceIndex, Resource("stone"));
    EXPECT_EQ(ore->drops[0].count, 2);
    EXPECT_FLOAT_EQ(ore->drops[0].chance, 50.0f);
    EXPECT_EQ(ore->drops[1].resourceIndex, Resource("coal"));
    EXPECT_EQ(ore->drops[1].count, 1);
    EXPECT_FLOAT_EQ(ore->drops[1].chance, 100.0f);
    EXPECT_EQ(ore->primaryResourceIndex, Resource("stone"));
    EXPECT_EQ(ore->build, 1);
    EXPECT_TRUE(world->blockTypes[1]->drops.empty());
    // A block without a resource list has no drops and -1 as its own resource.
    EXPECT_EQ(world->blockTypes[1]->primaryResourceIndex, -1);
}

// Types are numbered in the order they are read, each parent directly followed by its children:
// col 0, top 1, trunk 2, bottom 3, next 4, plain 5, own 6, shared 7, a 8, b 9, user 10. The
// skipped "group" element uses up no number.
TEST_F(WorldTest, CompositeChildrenFollowTheirParentAndImportsComeFirst) {
    LoadBlocks("<block name='col'><collumn><block name='top'/><block name='trunk'/><block name='bottom'/></collumn></block>"
               "<block name='next'/>"
               // Only "block" elements are block types.
               "<group name='skip'/>"
               "<block name='plain'><childs import_from='next'><block name='own'/></childs></block>"
               "<block name='shared'><childs><block name='a'/><block name='b'/></childs></block>"
               "<block name='user'><childs import_from='shared'><block name='c'/></childs></block>");
    EXPECT_EQ(world->blockTypes[1]->parentIndex, 0);
    EXPECT_EQ(world->blockTypes[3]->parentIndex, 0);
    EXPECT_EQ(world->blockTypes[4]->name.ToString(), "next");
    // "import_from" naming a block without "childs": only the own children.
    EXPECT_EQ(world->blockTypes[6]->parentIndex, 5);
    EXPECT_EQ(world->blockTypes[7]->name.ToString(), "shared");
    // Imported children first, then the own ones.
    const BlockType* user = world->blockTypes[10];
    ASSERT_EQ(user->children.size(), 3u);
    // Imported children are new types, not references to a and b at 8 and 9: their copies get 11
    // and 12, and the own child c follows at 13.
    EXPECT_EQ(user->children[0]->index, 11);
    EXPECT_EQ(user->children[2]->index, 13);
}

// The tables are filled first so that there is something to lose. A file that cannot be parsed
// must not leave the types of the previous load in place.
TEST_F(WorldTest, UnreadableFilesSayWhichAndLeaveTheirTablesEmpty) {
    LoadFixtureBlocks();
    ASSERT_FALSE(world->blockTypes.empty());
    PutFile("data/blocks.xml", "<blocks><block name='x'");
    world->LoadBlocks("data/blocks.xml");
    EXPECT_TRUE(world->blockTypes.empty());
    // A file that does not exist is reported with the same "corrupt" text as a broken one. Items
    // and masks both ask for this name, hence the two messages counted below.
    world->LoadItems("data/none.xml");
    EXPECT_TRUE(world->items.empty());
    world->LoadMasks("data/none.xml");
    EXPECT_TRUE(world->edgeImages.empty());
    int blocks = 0;
    int none = 0;
    for (const MessageEntry& line : Messager::Instance()->lines) {
        if (line.text == "Error loading xml: data/blocks.xml corrupt.") {
            ++blocks;
            EXPECT_EQ(line.category, 2);
        }
        if (line.text == "Error loading xml: data/none.xml corrupt.") ++none;
    }
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(none, 2);
}

TEST_F(WorldTest, MasksCracksAndCaveBackgrounds) {
    PutFile("data/masks.xml", "<masks><mask name='edge0' file='gfx/m0'/><mask name='edge1' file='gfx/gone'/></masks>");
    // The content "x" is no real image; it is enough here that a file of that name exists.
    for (const char* file : {"gfx/m0.png", "gfx/level_tiles/cracks/crack1.png", "gfx/level_tiles/cracks/crack2.png",
                             "gfx/level_tiles/cracks/crack3.png", "gfx/level_tiles/cracks/crack4.png",
                             "gfx/caves/x1.png", "gfx/caves/y.png", "gfx/caves/y1.png"})
        PutFile(file, "x");
    PutFile("data/templates.xml",
            "<templates><underground_layers>"
            "<a file='gfx/caves/x' mask='10100000' empty_mask='0000000011'/>"
            "<b file='gfx/caves/y' mask='' properties='scale=0.5'/>"
            "</underground_layers></templates>");
    // LoadMasks takes the underground layers from the loaded templates, so these have to be read
    // before it runs.
    XmlLoader::Instance()->LoadTemplates();
    world->LoadMasks("data/masks.xml");
    ASSERT_EQ(world->edgeImages.size(), 2u);
    EXPECT_EQ(world->edgeImages[0].name, "edge0");
    EXPECT_GE(world->edgeImages[0].texture, 0);
    EXPECT_EQ(world->edgeImages[1].texture, -1);  // kept, without a texture
    EXPECT_EQ(world->crackFrames.size(), 4u);
    // x: only x1 exists (x missing, x1 found, x2 missing); y: y and y1.
    ASSERT_EQ(world->caveBackgrounds.size(), 3u);
    ASSERT_EQ(world->undergroundLayers.size(), 2u);
    EXPECT_EQ(world->undergroundLayers[0].backgrounds, std::vector<int32_t>{0});
    // The first character of a mask string is the lowest bit: "10100000" sets bits 0 and 2, which
    // is 1 + 4 = 5.
    EXPECT_EQ(world->undergroundLayers[0].mask, 0x05);
    // Only the first 8 characters count. Both ones of "0000000011" stand at positions 8 and 9 and
    // fall away.
    EXPECT_EQ(world->undergroundLayers[0].emptyMask, 0x00);
    // Layers refer to cave backgrounds by index into one common list. The first layer added a
    // single image, so those of the second start at 1.
    EXPECT_EQ(world->undergroundLayers[1].backgrounds, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(world->caveBackgrounds[1].properties.bits.Has(PROPERTY_SCALE));
    EXPECT_NE(world->dayNightGradient, nullptr);
    // A second load appends cave backgrounds and replaces the rest.
    world->LoadMasks("data/masks.xml");
    EXPECT_EQ(world->caveBackgrounds.size(), 6u);
    EXPECT_EQ(world->edgeImages.size(), 2u);
    EXPECT_EQ(world->crackFrames.size(), 4u);
}

TEST_F(WorldTest, ItemLookups) {
    PutFile("data/items.xml",
            "<items><item name='tower' properties='tesla_tower'/><item name='chest'/>"
            "<item name='coil' properties='tesla_tower'/></items>");
    world->LoadItems("data/items.xml");
    ASSERT_EQ(world->items.size(), 3u);
    // Upper case finds the lower-case item: names are matched without regard to case.
    EXPECT_EQ(world->FindItem(HashStringBase<32>("CHEST")), world->items[1].Get());
    EXPECT_EQ(world->FindItem(HashStringBase<32>("")), nullptr);
    EXPECT_EQ(world->FindItemByHash(HashStringBase<32>("coil").hash), world->items[2].Get());
    // A hash of 0 stands for no name and finds no item.
    EXPECT_EQ(world->FindItemByHash(0), nullptr);
    // Two items carry the property; the first in file order is returned. CollectTeslaTowerTypes
    // gives both, in that same order.
    EXPECT_EQ(world->FindItemWithProperty(PROPERTY_TESLA_TOWER), world->items[0].Get());
    EXPECT_EQ(world->FindItemWithProperty(326), nullptr);
    EXPECT_EQ(world->CollectTeslaTowerTypes(), (std::vector<Item*>{world->items[0].Get(), world->items[2].Get()}));
}

// The resource names the block it builds and the block names its resource, so each table refers to
// the other by name. The resources are loaded first, when the block does not exist yet.
TEST_F(WorldTest, ResourceBlocksAreBuiltAndDivingHelmetsListedOnce) {
    LoadTables("<resource name='wall' build='wallblock'/><resource name='helm' properties='diver_helm'/>");
    LoadFixtureBlocks("<block name='wallblock' resource='wall'/>");
    world->InitGrid(3, 3);
    // An empty cell takes it as its background first, forced to the front.
    world->BuildResourceBlock(1, 1, Resource("wall"), false);
    EXPECT_EQ(world->GetBackBlockIndexAt(world->CellIndex(1, 1)), TypeIndex("wallblock"));
    world->BuildResourceBlock(2, 1, Resource("wall"), true);
    EXPECT_EQ(world->GetBlockIndexAt(2, 1), TypeIndex("wallblock"));
    world->BuildResourceBlock(0, 0, Resource("helm"), false);  // builds nothing
    // Index 99 lies past the table of two resources and is passed over like a resource that builds
    // nothing.
    world->BuildResourceBlock(0, 0, 99, false);
    EXPECT_EQ(world->GetBlockIndexAt(0, 0), -1);
    // Loading the resources again does not list the helmets twice.
    world->LoadResourceBinds("data/rodad_resources.xml");
    EXPECT_EQ(world->diverHelms, std::vector<int>{Resource("helm")});
}

// While block files are loaded, resource names have to be resolved through the world that is
// loading, not through CurrentWorld, which is null here. The preview is given its own resource
// table for that.
TEST_F(WorldTest, BlocksLoadIntoATemporaryWorldWithoutACurrentOne) {
    LoadTables("<resource name='stone' application='block'/>");
    CurrentWorld = nullptr;
    Ref<World> preview(new World());
    preview->resources = world->resources;
    PutFile("data/blocks.xml", "<blocks><block name='rock' resource='stone'/></blocks>");
    preview->LoadBlocks("data/blocks.xml");
    ASSERT_EQ(preview->blockTypes.size(), 1u);
    EXPECT_EQ(preview->blockTypes[0]->primaryResourceIndex, 0);
    // The fixture's world must gain nothing from a load made into another one.
    EXPECT_TRUE(world->blockTypes.empty());
}

// The value 120 is reported as one problem in the log and 40 is accepted without a word, so
// exactly one line is expected.
TEST_F(WorldTest, LayerPropertiesOutsideTheRangeAreNotUsed) {
    LoadBlocks("<block name='high' properties='layer=120'/><block name='fine' properties='layer=40'/>");
    EXPECT_EQ(log->Problems().size(), 1u);
}

TEST_F(WorldTest, AttributeTestAndSavedColours) {
    engXml document;
    ASSERT_TRUE(document.Parse("<e Name='x' size=''/>"));
    // An attribute with an empty value still counts as present.
    EXPECT_TRUE(XmlNodeHasAttribute(document.root, "size"));
    EXPECT_FALSE(XmlNodeHasAttribute(document.root, "name"));  // exact case
    // The global SaveVersion decides the form of a saved colour. Versions 200 and 260 pack it into
    // one little-endian int32 with blue in the lowest byte, so 00 80 ff 00 reads as (255, 128, 0).
    // Versions 100 and 240 store four int32 values, of which the first, 9 here, is skipped.
    const struct {
        int version;
        std::string bytes;
        TBaseColor3<int> color;
    } cases[] = {
        {200, std::string("\x00\x80\xff\x00", 4), TBaseColor3<int>(255, 128, 0)},
        {260, std::string("\x03\x02\x01\x00", 4), TBaseColor3<int>(1, 2, 3)},
        {100, std::string("\x09\x00\x00\x00\x0a\x00\x00\x00\x0b\x00\x00\x00\x0c\x00\x00\x00", 16),
         TBaseColor3<int>(10, 11, 12)},
        {240, std::string("\x09\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00", 16),
         TBaseColor3<int>(1, 2, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        TBaseColor3<int> color;
        EXPECT_TRUE(ReadColorFromStream(*Reading(c.bytes), color));
        EXPECT_EQ(color, c.color);
        // A short stream fails and leaves the colour.
        TBaseColor3<int> kept(7, 7, 7);
        // Three bytes are too few for either form. The read must report failure and leave the
        // target as it was, without a half-filled colour.
        EXPECT_FALSE(ReadColorFromStream(*Reading(c.bytes.substr(0, 3)), kept));
        EXPECT_EQ(kept, TBaseColor3<int>(7, 7, 7));
    }
}

}  // namespace

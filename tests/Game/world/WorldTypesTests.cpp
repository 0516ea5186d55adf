// The World's type tables: lookups by name, property and name part, the
// level's block replacements and the cell queries.
#include <gtest/gtest.h>

#include "WorldFixtures.h"

namespace {

using worldtest::WorldTest;

// The expected indices rest on the order of the fixture's blocks, where the door is number 4; a
// block inserted before it would shift them.
TEST_F(WorldTest, NameLookups) {
    LoadFixtureBlocks("<block name='' file='gfx/none'/>");
    LoadTables("<resource name=''/><resource name='stone'/>",
               "<recipe name='pick' produce='stone'/><recipe name='Pick' produce='stone'/>");
    // An empty name finds no block type, even one named so.
    EXPECT_EQ(world->FindBlockTypeIndex(HashStringBase<32>("")), -1);
    EXPECT_EQ(world->FindBlockType(HashStringBase<32>("door")), world->blockTypes[4]);
    // Name hashes ignore case, so "DOOR" finds the block named "door".
    EXPECT_EQ(world->FindBlockTypeIndex(HashStringBase<32>("DOOR")), 4);
    // A resource named empty has hash 0 and is found like any other.
    EXPECT_EQ(world->FindResourceIndex(HashStringBase<32>("")), 0);
}

// Two names are made to collide by hand, since a real collision of 32-bit hashes is hard to come
// by. A lookup by name compares the text after the hash; a lookup by bare hash cannot.
TEST_F(WorldTest, RecipesOfEqualHashAreToldApartByText) {
    LoadTables("<resource name='stone'/>",
               "<recipe name='pick' produce='stone'/><recipe name='axe' produce='stone'/>");
    ASSERT_EQ(world->recipes.size(), 2u);
    // Give the second the first one's hash: the text decides.
    world->recipes[1].name.hash = world->recipes[0].name.hash;
    EXPECT_EQ(world->FindRecipeIndex(HashStringBase<32>("PICK")), 0);
    HashStringBase<32> axe("axe");
    // The key needs the shared hash too: with its own, it would no longer match the changed
    // recipe.
    axe.hash = world->recipes[0].name.hash;
    EXPECT_EQ(world->FindRecipeIndex(axe), 1);
    EXPECT_EQ(world->FindRecipe(axe), &world->recipes[1]);
    // With nothing but the hash to go by, the first of the two recipes wins.
    EXPECT_EQ(world->FindRecipeIndexByHash(axe.hash), 0);
    EXPECT_EQ(world->FindRecipeIndexByHash(1234), -1);
}

TEST_F(WorldTest, PropertyAndNamePartLookups) {
    LoadFixtureBlocks("<block name='stone_wall' file='gfx/wall' properties='dirt,door=up'/>");
    LoadTables("<resource name='helmet_iron' properties='base_helmet'/><resource name='iron'/>"
               "<resource name='helmet_gold' properties='base_helmet'/>");
    const std::vector<int> dirt = world->BlockTypesWithProperty(PROPERTY_DIRT);
    // Type 1 is the fixture's dirt; 7 is stone_wall, added after the fixture's own seven blocks, 0
    // to 6.
    EXPECT_EQ(dirt, (std::vector<int>{1, 7}));
    EXPECT_EQ(world->BlockTypesWithAllProperties({PROPERTY_DIRT, PROPERTY_DOOR}), std::vector<int>{7});
    EXPECT_TRUE(world->BlockTypesWithAllProperties({PROPERTY_DIRT, 400}).empty());
    // No type here has property 400, and asking for it gives an empty list.
    EXPECT_TRUE(world->BlockTypesWithProperty(400).empty());
    EXPECT_EQ(world->FindBlockTypesByNamePart("stone"), (std::vector<int>{0, 7}));
    // An empty part would be contained in any name, yet it matches nothing.
    EXPECT_TRUE(world->FindBlockTypesByNamePart("").empty());
    // The name part is compared with its case, unlike the hashed lookups.
    EXPECT_TRUE(world->FindBlockTypesByNamePart("Stone").empty());
    EXPECT_EQ(world->ResourcesByNamePart("helmet"), (std::vector<int>{0, 2}));
    EXPECT_EQ(world->ResourcesByNamePart("gold"), std::vector<int>{2});
    // Resource 1 is named exactly "iron" and is not listed, while helmet_iron is. The block types'
    // search differs: there "stone" found the type of that very name.
    EXPECT_TRUE(world->ResourcesByNamePart("iron") == std::vector<int>{0});
    // Two resources have the property; the lower index is returned.
    EXPECT_EQ(world->FindResourceWithProperty(PROPERTY_BASE_HELMET), 0);
    EXPECT_EQ(world->FindResourceWithProperty(400), -1);
}

TEST_F(WorldTest, BlockReplacementsMapTypesToWhatIsPlaced) {
    LoadFixtureBlocks();
    LevelConfig* level = LevelConfig::Instance();
    auto replace = [level](const char* from, const char* to) {
        BlockReplacement entry;
        entry.from = HashStringBase<32>(from);
        entry.to = HashStringBase<32>(to);
        // Entries are stored under the hash of the type they replace, so a second entry for the
        // same type would share its key.
        level->blockReplacements.Set(entry.from.hash, entry);
    };
    replace("stone", "dirt");
    replace("glass", "nothing_like_it");
    // Runs after the entries are set, since this is where they are worked into typeRemap.
    world->IndexBlockTypes();
    const int stone = TypeIndex("stone");
    const int dirt = TypeIndex("dirt");
    const int glass = TypeIndex("glass");
    EXPECT_EQ(world->typeRemap[static_cast<size_t>(stone)], dirt);
    // A type with no entry maps to itself, so the table can be read for any type.
    EXPECT_EQ(world->typeRemap[static_cast<size_t>(dirt)], dirt);
    // The replacement names a block that does not exist, and glass keeps its own index instead of
    // becoming -1.
    EXPECT_EQ(world->typeRemap[static_cast<size_t>(glass)], glass);
}

TEST_F(WorldTest, CellQueries) {
    LoadFixtureBlocks();
    // The cells cover the cases: (0, 0) has just a background, (1, 0) a stone, (0, 1) a stone with
    // a background behind it, (2, 1) a door, and (2, 0) and (1, 1) are empty.
    Map({"b#.",
         "B.D"});
    const BlockType* back = world->FindBlockType(HashStringBase<32>("back"));
    const BlockType* stone = world->FindBlockType(HashStringBase<32>("stone"));
    EXPECT_EQ(world->GetBlockTypeAt(0, 0), nullptr);
    EXPECT_EQ(world->GetAnyBlockTypeAt(0, 0), back);
    EXPECT_EQ(world->GetBackBlockTypeAt(0, 1), back);
    EXPECT_EQ(world->GetAnyBlockTypeAt(0, 1), stone);
    EXPECT_TRUE(world->IsBackOnlyAtIndex(0));
    // Index 3 is 1 * 3 + 0, the cell (0, 1), whose stone stands in front of the background.
    EXPECT_FALSE(world->IsBackOnlyAtIndex(3));
    EXPECT_TRUE(world->HasAnyBlockAtIndex(0));
    EXPECT_FALSE(world->HasBlockAtIndex(0));
    EXPECT_EQ(world->GetBlockIndexAt(7, 7), -1);
    // Only a background: the property tests read it where asked to.
    world->blockTypes[static_cast<size_t>(back->index)]->properties.bits.Set(PROPERTY_DIRT);
    // This query reads the foreground alone, so the background's property does not count; the next
    // one, called this way, does find it.
    EXPECT_FALSE(world->CellHasProperty(0, 0, PROPERTY_DIRT));
    EXPECT_TRUE(world->CellHasAnyProperty(0, 0, false, {PROPERTY_DOOR, PROPERTY_DIRT}));
    EXPECT_TRUE(world->CellHasPropertyIn(2, 1, {PROPERTY_DIRT, PROPERTY_DOOR}, false));
    // With no properties to look for the answer is false, not true.
    EXPECT_FALSE(world->CellHasPropertyIn(2, 1, {}, true));
    EXPECT_FALSE(world->CellHasProperty(2, 1, 400));
    EXPECT_EQ(world->GetBlockParamAt(vec2<int>(2, 1), PROPERTY_DOOR).directions, DIRECTION_LEFT | DIRECTION_RIGHT);
    // An empty cell gives a parameter with no directions, so callers can test the bits without
    // checking for a block first.
    EXPECT_EQ(world->GetBlockParamAt(vec2<int>(1, 1), PROPERTY_DOOR).directions, 0);
    // The background counts even though a stone covers it.
    EXPECT_TRUE(world->CellHoldsType(vec2<int>(0, 1), back->index));
    EXPECT_FALSE(world->CellHoldsType(vec2<int>(1, 1), back->index));
}

TEST_F(WorldTest, VariantPicturesByNibble) {
    LoadBlocks("<block name='tile' file='gfx/tile'/>");
    for (const char* file : {"gfx/tile.png", "gfx/tile1.png", "gfx/tile2.png"}) PutFile(file, "x");
    // The type is loaded a second time now that its pictures exist: the three files become images
    // 0, 1 and 2.
    LoadBlocks("<block name='tile' file='gfx/tile'/>");
    ASSERT_EQ(world->blockTypes[0]->images.size(), 3u);
    world->InitGrid(2, 1);
    // The three ways to read this byte lead to three different pictures, 1, 2 and 0, so a mixed-up
    // nibble shows.
    world->CellAt(0, 0)->variants = 0x45;  // high 4, low 5, whole 69
    const auto& images = world->blockTypes[0]->images;
    EXPECT_EQ(world->GetFgVariantObject(0, 0), images[1].Get());  // 4 mod 3
    EXPECT_EQ(world->GetBgVariantImage(0, 0), images[2].Get());   // 5 mod 3
    EXPECT_EQ(world->GetFgVariantImage(0, 0), images[0].Get());   // 69 mod 3
    // The grid is 2 by 1: row 5 here and column 9 below lie outside it and give null.
    EXPECT_EQ(world->GetFgVariantImage(0, 5), nullptr);
    EXPECT_EQ(world->GetFgVariantImage(9, 0), nullptr);
}

}  // namespace

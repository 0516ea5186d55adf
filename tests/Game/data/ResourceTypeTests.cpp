// Resource types read from "data/rodad_resources.xml" and bound to planets
// by "data/resource_bind.xml", their colour variants, components and links,
// and the lookups and stock accessors over the current World's table.
#include <gtest/gtest.h>

#include <string>

#include "DataFixtures.h"
#include "data/BlockType.h"

namespace {

// The constructor stores the text file before a test body runs, so a "%key" in a table is already
// resolvable when LoadTables reads it.
class ResourceTypeTest : public datatest::DataTest {
protected:
    ResourceTypeTest() {
        PutFile("data/local.xml", "<local><wood_title>Wood</wood_title><wood_desc>Logs</wood_desc></local>");
    }
};

// Four records cover the written, the defaulted and the refused values. 'Wood' has nearly
// everything set, while 'half', 'neg' and 'four' each vary a few attributes to show what is used
// when one is absent or out of range.
TEST_F(ResourceTypeTest, AttributesFillTheRecord) {
    LoadTables(
        "<resource name='Wood' title=' %wood_title ' desc='%wood_desc' application='Minning' class='TOOL1'"
        " shop_count='5' shop_cost='12' desc_param1='a' build='plank_wall' file='gfx/wood'>"
        "<params><param name='Weight' value='3'/><param name='weight' value='4'/></params></resource>"
        "<resource name='half' title='50% wood' desc='  plain  ' extractratio='0' application='cargo'/>"
        "<resource name='neg' extractratio='-3' class='weapon'/>"
        "<resource name='four' extractratio='4' application='food'/>");
    ResourceType& wood = world->resources[0];
    // Names are stored in lower case, so 'Wood' reads back as "wood".
    EXPECT_STREQ(wood.name.text, "wood");
    // The title is trimmed before the percent sign is looked for: ' %wood_title ' becomes the key
    // "%wood_title", which localises to "Wood". The key is kept beside the result.
    EXPECT_EQ(wood.title, "Wood");
    EXPECT_EQ(wood.titleKey, "%wood_title");
    EXPECT_EQ(wood.desc, "Logs");
    // The keyword is spelled 'Minning' in the data and matched without regard to case; the lookup
    // test below uses 'minning' for the same application.
    EXPECT_EQ(wood.application, APPLICATION_MINING);
    EXPECT_EQ(wood.equipSlot, SLOT_TOOL1);
    EXPECT_EQ(wood.shopCount, 5);
    EXPECT_EQ(wood.shopCost, 12);
    EXPECT_EQ(wood.descParam1, "a");
    EXPECT_STREQ(wood.buildName.text, "plank_wall");
    // Loading resources keeps only the name of the block to build. The index stays -1 until the
    // block types exist.
    EXPECT_EQ(wood.buildBlockIndex, -1);
    EXPECT_EQ(wood.extractRatio, 1);
    // Parameter names ignore case and a later one replaces an earlier one: 'Weight' gives 3, then
    // 'weight' overwrites it with 4.
    EXPECT_EQ(wood.params.Get(HashStringBase<32>("WEIGHT")), "4");
    EXPECT_TRUE(wood.neverGained);
    EXPECT_TRUE(wood.unseen);
    EXPECT_EQ(wood.producingRecipeIndex, -1);

    const ResourceType& half = world->resources[1];
    // A percent sign counts as a key mark only at the front, so "50% wood" stays literal text and
    // its titleKey is empty.
    EXPECT_EQ(half.title, "50% wood");
    EXPECT_EQ(half.titleKey, "");
    EXPECT_EQ(half.desc, "plain");
    // An application word the table doesn't know, here 'cargo', gives APPLICATION_NONE without
    // stopping the load.
    EXPECT_EQ(half.application, APPLICATION_NONE);
    EXPECT_EQ(half.equipSlot, SLOT_NONE);
    EXPECT_EQ(half.shopCount, 1);
    // The ratio never reads below 1 here: 0 and -3 both become 1, an absent one is 1 as well, and
    // 4 is kept.
    EXPECT_EQ(half.extractRatio, 1);
    EXPECT_EQ(world->resources[2].extractRatio, 1);
    EXPECT_EQ(world->resources[2].equipSlot, SLOT_WEAPON);
    EXPECT_EQ(world->resources[3].extractRatio, 4);
    EXPECT_EQ(world->resources[3].application, APPLICATION_FOOD);
}

TEST_F(ResourceTypeTest, ColoursTintTheImagesAndFurtherColoursMakeVariants) {
    // Only this picture is stored, so it is the one extra file that can load; the empty path in
    // the table adds nothing.
    PutFile("gfx/wood2.png", "png");
    LoadTables(
        "<resource name='wood' file='gfx/wood' mask='gfx/wood_mask' colors='255,0,0'>"
        "<file path='gfx/wood2'/><file path=''/></resource>"
        "<resource name='stone' file='gfx/stone' colors='255,0,0, 0,255,0, 0,0,255, 7,8'/>"
        "<resource name='coal'/>");
    // Wood gives one record, stone three and coal one, five in all. Stone's eleven numbers make
    // three full colours, and the leftover 7,8 is dropped.
    ASSERT_EQ(world->resources.size(), 5u);
    // Variants sit right behind their base and push later resources back, so coal lands at 4. The
    // index must follow the final position, since other tables refer to resources by it.
    for (size_t i = 0; i < world->resources.size(); ++i) EXPECT_EQ(world->resources[i].index, static_cast<int>(i));

    const ResourceType& wood = world->resources[0];
    // The main image always, an extra file only when its picture loads.
    ASSERT_EQ(wood.images.size(), 2u);
    EXPECT_EQ(wood.images[0], wood.mainImage);
    EXPECT_EQ(wood.mainImage->GetImageFile(), "gfx/wood");
    ASSERT_TRUE(wood.mainImage->mask);
    EXPECT_EQ(wood.mainImage->mask->GetImageFile(), "gfx/wood_mask");
    // The tint goes to the extra pictures as well as to the main one.
    for (const auto& image : wood.images) EXPECT_EQ(image->maskColor, TBaseColor3<int>(255, 0, 0));

    // The first colour keeps the plain name, and the suffix counts from 0 at the second: stone,
    // stone_0, stone_1. Without colours the tint is white.
    const struct {
        size_t index;
        const char* name;
        TBaseColor3<int> tint;
    } cases[] = {{1, "stone", {255, 0, 0}}, {2, "stone_0", {0, 255, 0}}, {3, "stone_1", {0, 0, 255}},
                 {4, "coal", {255, 255, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ResourceType& resource = world->resources[c.index];
        EXPECT_STREQ(resource.name.text, c.name);
        ASSERT_EQ(resource.images.size(), 1u);
        EXPECT_EQ(resource.images[0]->maskColor, c.tint);
    }
    // Each variant needs an image object of its own, because the tint is stored in the image and a
    // shared one could hold only one colour.
    EXPECT_NE(world->resources[2].mainImage, world->resources[1].mainImage);
}

// A component reads as name-count-chance, with 1 and 100 when the numbers are left out.
// 'stone-2-50' gives count 2 and chance 50. Iron stands later in the table and crate names itself,
// so neither is found and both are left out.
TEST_F(ResourceTypeTest, ComponentsNameOnlyEarlierResources) {
    LoadTables(
        "<resource name='stone'/><resource name='wood'/>"
        "<resource name='crate' resource='stone-2-50,wood,iron,crate-3'/><resource name='iron'/>");
    const ResourceType& crate = world->resources[2];
    ASSERT_EQ(crate.components.size(), 2u);
    EXPECT_EQ(crate.components[0].resource, 0);
    EXPECT_EQ(crate.components[0].count, 2);
    EXPECT_FLOAT_EQ(crate.components[0].chance, 50.0f);
    EXPECT_EQ(crate.components[1].resource, 1);
    EXPECT_EQ(crate.components[1].count, 1);
    EXPECT_FLOAT_EQ(crate.components[1].chance, 100.0f);
}

TEST_F(ResourceTypeTest, BindingsPlanetsAndContainers) {
    PutFile("data/templates.xml",
            "<templates><planets><planet id='0' name='usual_medium' default='true'/>"
            "<planet id='2' name='desert' default='true'/><planet id='6' name='biome_ice'/></planets></templates>");
    PutFile("data/creatures.xml", "<creatures/>");
    PutFile("data/rodad_resources.xml",
            "<r><resource name='wood' container='BARREL'/><resource name='water' container='cask'/>"
            "<resource name='barrel'/><resource name='helm' properties='diver_helm'/></r>");
    PutFile("data/resource_bind.xml",
            "<binds><bind res='wood' usual_medium='TRUE' desert='no'/><bind res='water' biome_ice='false'/>"
            "<bind res='ghost' desert='true'/></binds>");
    world->LoadResourceBinds("data/rodad_resources.xml");
    const uint32_t usual = HashStringBase<32>("usual_medium").hash;
    const uint32_t desert = HashStringBase<32>("desert").hash;
    const uint32_t ice = HashStringBase<32>("biome_ice").hash;
    // For wood, 'TRUE' binds usual_medium whatever its case and 'no' keeps desert off. biome_ice
    // has id 6 and isn't mentioned, yet it is bound.
    EXPECT_EQ(world->resources[0].planets, (std::vector<uint32_t>{usual, ice}));
    // A binding naming no planet of id 5 or above explicitly: none bound, so
    // it still takes the default planets.
    EXPECT_EQ(world->resources[1].planets, (std::vector<uint32_t>{usual, desert}));
    EXPECT_EQ(world->resources[2].planets, (std::vector<uint32_t>{usual, desert}));
    // Barrel comes after wood in the file and is still found, so containers are linked once the
    // whole table is read. The name is emptied after a match; water's 'cask' matches nothing and
    // leaves -1.
    EXPECT_EQ(world->resources[0].containerIndex, 2);
    EXPECT_STREQ(world->resources[0].containerName.text, "");
    EXPECT_EQ(world->resources[1].containerIndex, -1);
    EXPECT_EQ(world->diverHelms, (std::vector<int>{3}));
    // Neither the binding for the unknown 'ghost' nor the unknown container 'cask' is reported.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ResourceTypeTest, UnreadableFilesAreReportedAndLeaveTheTableEmptyOrUnbound) {
    PutFile("data/templates.xml", "<templates><planets><planet id='0' name='usual_medium' default='true'/>"
                                  "</planets></templates>");
    // With no resource file stored, the load reports it as corrupt and still goes on to the
    // bindings, which gives the first two of the three messages expected below.
    world->LoadResourceBinds("data/rodad_resources.xml");
    EXPECT_TRUE(world->resources.empty());
    PutFile("data/rodad_resources.xml", "<r><resource name='wood'/></r>");
    PutFile("data/resource_bind.xml", "<binds><bind");
    world->LoadResourceBinds("data/rodad_resources.xml");
    ASSERT_EQ(world->resources.size(), 1u);
    // A broken binding file costs wood only its own bindings: it falls back to the default planet
    // and the resource itself stays.
    EXPECT_EQ(world->resources[0].planets, (std::vector<uint32_t>{HashStringBase<32>("usual_medium").hash}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error loading xml: data/rodad_resources.xml corrupt.",
                                                    "Error loading xml: data/resource_bind.xml corrupt.",
                                                    "Error loading xml: data/resource_bind.xml corrupt."}));
}

TEST_F(ResourceTypeTest, LookupsOverTheCurrentTable) {
    LoadTables(
        "<resource name='' properties='money'/><resource name='gold' properties='money,infinity_count'"
        " container='sack' application='minning'/><resource name='sack' build='wall'/>"
        "<resource name='gold'/>");
    EXPECT_EQ(GetResourceById(4), nullptr);
    EXPECT_EQ(GetResourceById(-1), nullptr);
    EXPECT_EQ(GetResourceName(1), "gold");
    EXPECT_EQ(GetResourceName(9), "");
    // The global lookup refuses the empty name, although record 0 has one and the World's own
    // index search finds it.
    EXPECT_EQ(FindResourceByName(HashStringBase<32>("")), nullptr);
    EXPECT_EQ(world->FindResourceIndex(HashStringBase<32>("")), 0);
    // Two records are called gold, at 1 and 3; the first one wins, and the case of the name asked
    // for doesn't matter.
    EXPECT_EQ(FindResourceByName(HashStringBase<32>("GOLD"))->index, 1);
    EXPECT_EQ(FindResourceByHash(HashStringBase<32>("sack").hash)->index, 2);
    EXPECT_EQ(FindResourceByProperty(PROPERTY_MONEY)->index, 0);
    EXPECT_EQ(FindResourceByProperty(400), nullptr);
    EXPECT_EQ(CollectResourcesWithProperty(PROPERTY_MONEY).size(), 2u);
    EXPECT_TRUE(CollectResourcesWithProperty(400).empty());
    EXPECT_TRUE(ResourceHasAnyProperty(1, {400, PROPERTY_INFINITY_COUNT}));
    // An index outside the table answers false, as the lookups by id answer null.
    EXPECT_FALSE(ResourceHasAnyProperty(7, {PROPERTY_MONEY}));
    EXPECT_EQ(GetResourceContainer(1)->index, 2);
    EXPECT_EQ(GetResourceContainer(2), nullptr);
    EXPECT_TRUE(IsMiningResource(1));
    EXPECT_FALSE(IsMiningResource(2));
    EXPECT_EQ(world->ResourcesWithProperty(PROPERTY_MONEY), (std::vector<int>{0, 1}));

    ResourceType& gold = world->resources[1];
    const struct {
        int stock;
        // With infinity_count a positive stock reads as 999, while zero and negative stock read as
        // they were set: 1 gives 999, 0 gives 0 and -2 gives -2.
        int read;
    } stocks[] = {{1, 999}, {0, 0}, {-2, -2}};
    for (const auto& s : stocks) {
        gold.SetStockCount(s.stock);
        EXPECT_EQ(gold.GetStockCount(), s.read);
        EXPECT_EQ(GetResourceStockCount(1), s.read);
    }
    world->resources[0].SetStockCount(40);
    // Money is the first resource with the property, not a sum. Gold also has it and still holds
    // -2 from the loop, which would make 38.
    EXPECT_EQ(GetMoneyStockCount(), 40);
    EXPECT_EQ(GetResourceStockCount(99), 0);

    // Build links come with the block types.
    BlockType* wall = new BlockType();
    wall->properties.bits.Set(PROPERTY_CRASH_BACK);
    world->blockTypes.push_back(wall);
    // The index is set by hand, as no block table is loaded here; it points at the one entry just
    // pushed to blockTypes. Gold keeps -1 and so builds nothing.
    world->resources[2].buildBlockIndex = 0;
    EXPECT_EQ(world->resources[2].GetBuildBlockType(), wall);
    EXPECT_TRUE(ResourceBuildsCrashBackBlock(2));
    EXPECT_FALSE(ResourceBuildsCrashBackBlock(1));
}

TEST_F(ResourceTypeTest, WithoutMoneyOrWorldTheAccessorsAnswerNothing) {
    LoadTables("<resource name='wood'/>");
    EXPECT_EQ(GetMoneyStockCount(), 0);
    // The free functions reach the table through this global, so clearing it must give null or 0
    // even though the World object still holds wood.
    CurrentWorld = nullptr;
    EXPECT_EQ(GetResourceById(0), nullptr);
    EXPECT_EQ(FindResourceByProperty(PROPERTY_MONEY), nullptr);
    EXPECT_EQ(GetResourceStockCount(0), 0);
}

}  // namespace

// The recipe book: sandbox unlocking by groups, priority chains, drops of new
// recipes and skill scrolls as resources are gained, the recipe queries and
// the book's section of a save game across its versions.
#include <gtest/gtest.h>

#include <string>

#include "DataFixtures.h"
#include "objects/DynamicEntity.h"
#include "session/GameSaveHeader.h"

namespace {

using savetest::Bytes;

// Each recipe makes the resource of its own name, so a matching Resources call has to supply the
// same names. The order given sets the recipe indices, which start at 0.
std::string Recipes(const std::vector<std::pair<std::string, int>>& nameAndGroup) {
    std::string xml;
    for (const auto& [name, group] : nameAndGroup)
        xml += "<recipe name='" + name + "' produce='" + name + "' group='" + std::to_string(group) + "'/>";
    return xml;
}

std::string Resources(const std::vector<std::string>& names) {
    std::string xml;
    for (const std::string& name : names) xml += "<resource name='" + name + "'/>";
    return xml;
}

class ReciperTest : public datatest::DataTest {
protected:
    Reciper& Book() { return *Reciper::Instance(); }
    // Counts the enabled recipes. Comparing the count before and after a gain shows whether that
    // gain unlocked something, without knowing which recipe was chosen.
    int Enabled() const {
        int n = 0;
        for (const Recipe& recipe : world->recipes) n += recipe.enabled ? 1 : 0;
        return n;
    }
};

TEST_F(ReciperTest, SandboxHandsOutGroupOneThenTwoWithGroupFourAfterThreeHigherPicks) {
    SetTechMode(TechSandbox);
    LoadTables(Resources({"a1", "a2", "b1", "b2", "b3", "b4"}),
               Recipes({{"a1", 1}, {"a2", 1}, {"b1", 2}, {"b2", 2}, {"b3", 2}, {"b4", 2}}));
    // Group 1 has to run out before group 2 is opened. Which recipe of a group is handed out is
    // left open, so the groups are compared and not the names.
    const std::vector<int> groups = {1, 1, 2, 2, 2};
    for (size_t pick = 0; pick < groups.size(); ++pick) {
        const int chosen = Book().EnableRecipeGroup();
        ASSERT_GE(chosen, 0) << pick;
        EXPECT_EQ(world->recipes[static_cast<size_t>(chosen)].group, groups[pick]) << pick;
        EXPECT_TRUE(world->recipes[static_cast<size_t>(chosen)].enabled);
    }
    EXPECT_EQ(Book().sandboxGroup, 2);
    // The two picks from group 1 are not counted; the three from group 2 are, and they make the
    // next call a group-4 turn.
    EXPECT_EQ(Book().sandboxPicks, 3);
    // A group-4 turn: there is none.
    EXPECT_EQ(Book().EnableRecipeGroup(), -1);
    // The turn is used up even though group 4 has no recipe, so the following call draws from
    // group 2 again and takes its last recipe.
    EXPECT_EQ(Book().sandboxPicks, 0);
    EXPECT_GE(Book().EnableRecipeGroup(), 0);
    // Groups 2 to 4 run dry: the group stays raised at 4.
    EXPECT_EQ(Book().EnableRecipeGroup(), -1);
    EXPECT_EQ(Book().sandboxGroup, 4);
    // Eight calls, eight counts: in sandbox mode a call raises gainCount even when it finds
    // nothing.
    EXPECT_EQ(Book().gainCount, 8);
    EXPECT_EQ(Messages().front(), "enable recipe from 1 group.");
    EXPECT_EQ(Messager::Instance()->lines.front().category, 128);
    // Six recipes were handed out. The two calls that returned -1 wrote no message.
    EXPECT_EQ(Messages().size(), 6u);
}

TEST_F(ReciperTest, AMetRequireOfGroupFiveGoesFirstEvenOnAGroupFourTurn) {
    SetTechMode(TechSandbox);
    LoadTables(Resources({"a", "d", "e", "f"}), Recipes({{"a", 1}, {"d", 4}, {"e", 5}, {"f", 5}}));
    // Three picks are on the counter, so the next call would be a group-4 turn.
    Book().sandboxPicks = 3;
    RecipeNamed("f").requireMet = true;
    EXPECT_EQ(Book().EnableRecipeGroup(), RecipeNamed("f").index);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"enable recipe from 5 group."}));
    // The group-5 recipe does not use up the turn: the counter stays at 3, and the next call still
    // takes "d" from group 4.
    EXPECT_EQ(Book().sandboxPicks, 3);
    EXPECT_EQ(Book().EnableRecipeGroup(), RecipeNamed("d").index);
    // Group 5 is never drawn as a sandbox group.
    EXPECT_EQ(Book().EnableRecipeGroup(), RecipeNamed("a").index);
    // Recipe "e" is left over, but it belongs to group 5 and its require is not met, so nothing
    // can be given.
    EXPECT_EQ(Book().EnableRecipeGroup(), -1);
}

TEST_F(ReciperTest, ThePriorityChainGivesItsEarliestCandidate) {
    LoadTables(Resources({"a", "b", "c", "d"}),
               "<recipe name='a' produce='a' priority='2,bow'/><recipe name='b' produce='b' priority='1,Bow'/>"
               "<recipe name='c' produce='c' priority='0,bow'/><recipe name='d' produce='d' priority='-5,axe'/>");
    // The second argument is the recipe already chosen, here "a" in the "bow" chain. Candidate "b"
    // has the lower number 1 and replaces it; "Bow" matches "bow" regardless of case. Recipe "d"
    // has -5 but belongs to another chain and does not compete.
    EXPECT_EQ(PickByPriority({0, 1, 3}, 0), 1);
    EXPECT_EQ(PickByPriority({0, 1, 2, 3}, 0), 2);
    EXPECT_EQ(PickByPriority({2, 0, 1}, 1), 2);
    // Indices 9 and -1 name no recipe and are passed over, so "a" remains.
    EXPECT_EQ(PickByPriority({0, 3, 9, -1}, 0), 0);
    // A choice outside the recipe table is returned as it came, without a look at the candidates.
    EXPECT_EQ(PickByPriority({0, 1}, 7), 7);
}

// The threshold is 3 x recipeDrops^1.3, cut to a whole number. With the counter starting at 1 this
// gives 3, 7.4, 12.5, 18.2 and 24.3, hence the gains in the name. The sixth would come at 30,
// beyond the 26 gains made here.
TEST_F(ReciperTest, NewRecipesComeAfter3_7_12_18And24Gains) {
    SetTechMode(TechTree);
    std::vector<std::string> names = {"recipe", "wood"};
    std::string recipes;
    for (int i = 0; i < 6; ++i) {
        names.push_back("r" + std::to_string(i));
        recipes += "<recipe name='r" + std::to_string(i) + "' produce='r" + std::to_string(i) + "'/>";
    }
    LoadTables(Resources(names), recipes);
    // In tree mode new recipes come from the starts of the tree, so each one is marked as a start.
    // Six recipes for five drops means the supply never limits the count.
    for (Recipe& recipe : world->recipes) recipe.treeStart = true;
    std::vector<int> unlockedAt;
    for (int gain = 1; gain <= 26; ++gain) {
        const int before = Enabled();
        Book().OnResourceGained(vec2<int>(2, 3), Resource("wood"));
        if (Enabled() > before) unlockedAt.push_back(gain);
    }
    EXPECT_EQ(unlockedAt, (std::vector<int>{3, 7, 12, 18, 24}));
    EXPECT_EQ(Book().recipeDrops, 6);
    // Each drop is one glowing "recipe" object at the cell's centre.
    ASSERT_EQ(world->dynamicObjects.size(), 5u);
    const DynamicEntity& drop = *world->dynamicObjects[0];
    EXPECT_EQ(drop.resourceIndex, Resource("recipe"));
    EXPECT_TRUE(IsRecipeEnabled(drop.recipeIndex));
    // Cells are 40 units wide: cell (2, 3) has its centre at (100, 140).
    EXPECT_EQ(drop.position, vec2<float>(2 * 40 + 20, 3 * 40 + 20));
    EXPECT_TRUE(drop.scrollGlow);
    EXPECT_EQ(drop.owner, 4);
}

TEST_F(ReciperTest, ATreeDropAtTheOriginCellAnnouncesButDropsNothing) {
    SetTechMode(TechTree);
    LoadTables(Resources({"recipe", "wood", "axe"}), "<recipe name='axe' produce='axe'/>");
    RecipeNamed("axe").treeStart = true;
    // With this rule in place a dropped recipe could award 10 experience, so the 0 below shows
    // that no award was made.
    CharLevels::Instance()->expRules.push_back(ExpRule{"new_recipe", 10, 10, true});
    // One gain short of the first threshold of 3, so the single gain below triggers the unlock.
    Book().gainCount = 2;
    Book().OnResourceGained(vec2<int>(0, 0), Resource("wood"));
    EXPECT_TRUE(RecipeNamed("axe").enabled);
    EXPECT_TRUE(world->dynamicObjects.empty());
    EXPECT_EQ(CharLevels::Instance()->experience, 0);
    // The unlock still counts as a drop, so the next one waits for the higher threshold although
    // no object appeared.
    EXPECT_EQ(Book().recipeDrops, 2);
}

TEST_F(ReciperTest, AGainOfNoResourceCountsNothingButCanStillDrop) {
    SetTechMode(TechSandbox);
    LoadTables(Resources({"recipe", "axe"}), Recipes({{"axe", 1}}));
    // The counter already stands at the threshold of 3, so a drop is due even if the gain itself
    // adds nothing.
    Book().gainCount = 3;
    Book().OnResourceGained(vec2<int>(0, 0), -1);
    // The sandbox unlock counts as a gain, the missing resource does not.
    EXPECT_EQ(Book().gainCount, 4);
    EXPECT_TRUE(RecipeNamed("axe").enabled);
    // In sandbox mode the object appears at the origin cell too, unlike in tree mode.
    EXPECT_EQ(world->dynamicObjects.size(), 1u);
    Book().OnResourceGained(vec2<int>(0, 0), -1);
    // recipeDrops is now 2 and the threshold 7, so no unlock is tried, and the missing resource
    // again adds nothing.
    EXPECT_EQ(Book().gainCount, 4);
}

TEST_F(ReciperTest, CountersFromASaveCannotWrapTheDropThreshold) {
    SetTechMode(TechSandbox);
    LoadTables(Resources({"recipe", "axe"}), Recipes({{"axe", 1}}));
    // 3 x (2^30)^1.3 is far beyond int: the threshold stays the largest int.
    Book().recipeDrops = 1 << 30;
    Book().skillScrollDrops = 1 << 30;
    Book().gainCount = 5;
    Book().OnResourceGained(vec2<int>(1, 1), Resource("axe"));
    EXPECT_FALSE(RecipeNamed("axe").enabled);
    EXPECT_TRUE(world->dynamicObjects.empty());
}

TEST_F(ReciperTest, AGainCountsTheResourcesRequireEvent) {
    LoadTables(Resources({"wood", "axe"}), "<recipe name='axe' produce='axe' require='wood-2'/>");
    // Puts the next recipe drop at about 3 x 100^1.3 = 1194 gains, out of reach here, so the
    // require counter is observed alone.
    Book().recipeDrops = 100;
    Book().OnResourceGained(vec2<int>(1, 1), Resource("wood"));
    Book().OnResourceGained(vec2<int>(1, 1), Resource("wood"));
    // "wood-2" needs two gains of wood, and each OnResourceGained call counts one.
    EXPECT_TRUE(RecipeNamed("axe").requireMet);
}

TEST_F(ReciperTest, SkillScrollsDropByTheirProportionButNotOnABiome) {
    PutFile("data/world.xml", "<w><param name='skillscrollproportion' value='2'/></w>");
    new Config("data/world.xml");
    // scroll_a is a scroll by name alone. The skill_scroll property decides, so scroll_b is the
    // one candidate.
    LoadTables(Resources({"wood", "scroll_a"}) + "<resource name='scroll_b' properties='skill_scroll'/>");
    Book().recipeDrops = 100;
    for (int gain = 1; gain <= 6; ++gain) Book().OnResourceGained(vec2<int>(1, 2), Resource("wood"));
    EXPECT_TRUE(world->dynamicObjects.empty());
    // With a proportion of 2 the first scroll comes at the seventh gain.
    Book().OnResourceGained(vec2<int>(1, 2), Resource("wood"));
    ASSERT_EQ(world->dynamicObjects.size(), 1u);
    EXPECT_EQ(world->dynamicObjects[0]->resourceIndex, Resource("scroll_b"));
    // A scroll carries no recipe, hence -1, and it raises its own counter, skillScrollDrops, not
    // recipeDrops.
    EXPECT_EQ(world->dynamicObjects[0]->recipeIndex, -1);
    EXPECT_TRUE(world->dynamicObjects[0]->scrollGlow);
    EXPECT_EQ(Book().skillScrollDrops, 2);

    LevelConfig::Instance()->isBiome = true;
    // 1000 gains are far past the scroll threshold yet below the 1194 of the recipe drop, so the
    // biome flag is what holds the scroll back.
    Book().gainCount = 1000;
    Book().OnResourceGained(vec2<int>(1, 2), Resource("wood"));
    EXPECT_EQ(world->dynamicObjects.size(), 1u);
}

TEST_F(ReciperTest, SandboxShowsEveryAllowedRecipeFromTheStart) {
    SetTechMode(TechSandbox);
    LoadTables(Resources({"a", "b"}), "<recipe name='a' produce='a'/><recipe name='b' produce='b' allow='false'/>");
    // The call creates the book, which sets the flags of the loaded recipes. It must follow
    // SetTechMode and LoadTables for that reason.
    Book();
    EXPECT_TRUE(RecipeNamed("a").visible);
    EXPECT_TRUE(RecipeNamed("a").crafted);
    // Visible and crafted do not imply enabled; EnableRecipeGroup still has to hand the recipe
    // out.
    EXPECT_FALSE(RecipeNamed("a").enabled);
    EXPECT_FALSE(RecipeNamed("b").visible);
}

TEST_F(ReciperTest, RecipeQueries) {
    LoadTables(Resources({"axe", "fireball", "bread"}) + "<resource name='ice' properties='magic'/>",
               "<recipe name='axe' produce='axe'/><recipe name='fire' produce='fireball'/>"
               "<recipe name='ice' produce='ice'/><recipe name='bread' produce='bread' allow='false'/>"
               "<recipe name='axe2' produce='axe'/>");
    // Resource 1 is the fireball. With ice magic by its table and the bread recipe not allowed,
    // axe is the one product left, whatever the random draw gives.
    world->resources[1].properties.bits.Set(PROPERTY_MAGIC);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(RandomNonMagicProduct(), Resource("axe"));
    EXPECT_EQ(RandomCraftedProduct(), -1);
    RecipeNamed("axe2").enabled = RecipeNamed("axe2").crafted = true;
    EXPECT_EQ(RandomCraftedProduct(), Resource("axe"));
    // Both "axe" (0) and "axe2" (4) make an axe; the first one in the table is returned, although
    // only the second is enabled.
    EXPECT_EQ(FindRecipeProducing(Resource("axe")), 0);
    EXPECT_EQ(FindRecipeProducing(Resource("bread")), -1);
    EXPECT_FALSE(IsRecipeEnabled(9));
    // Index 9 is outside the table and is ignored. Index 2 is "ice", and enabling this magic
    // recipe also puts one ice into the stock.
    EnableRecipe(9);
    EnableRecipe(2);
    EXPECT_TRUE(IsRecipeEnabled(2));
    EXPECT_EQ(world->GetResourceAmount(Resource("ice")), 1);
    // The function receives just a hash, so "ICE" finding "ice" means that HashStringBase ignores
    // case.
    DisableRecipeByName(HashStringBase<32>("ICE").hash);
    EXPECT_FALSE(RecipeNamed("ice").enabled);
    EXPECT_FALSE(RecipeNamed("ice").allowed);
    EXPECT_FALSE(world->resources[static_cast<size_t>(Resource("ice"))].available);
}

// ---- The save section ----------------------------------------------------

class ReciperSectionTest : public ReciperTest {
protected:
    ReciperSectionTest() {
        SetTechMode(TechTree);
        LoadTables(Resources({"a", "b", "c"}), Recipes({{"a", 1}, {"b", 1}, {"c", 1}}));
        LevelConfig::Instance()->planetType = HashStringBase<32>("usual_medium");
        LevelConfig::Instance()->planetName = "usual_medium";
        PutFile("data/usual_medium_crafttree.csv", "header\n");
        // Eight cells, of which two hold nodes: "first" in tier 0 and "second" in tier 1. The save
        // section lists these two and leaves the blank cells out.
        PutFile("data/default_techtree.csv", "first,a;second,b;;\n;;;\n");
        Book().ReloadTrees();
    }
    TechNode& Node(const char* name) { return *Book().FindTechNodeByHash(HashStringBase<32>(name).hash); }
};

TEST_F(ReciperSectionTest, TheSectionReadsBackByteForByte) {
    Reciper& book = Book();
    book.skillScrollDrops = 3;
    book.gainCount = 17;
    book.sandboxGroup = 2;
    book.sandboxPicks = 1;
    book.recipeDrops = 5;
    Node("first").progress = 0.5f;
    Node("first").state = TECH_RESEARCHING;
    Node("second").levelGate = 3;
    const std::string bytes = Written([&](engFile& f) { book.Save(f); });
    // Five counters come first, then a byte and the node count. Each node takes 16 bytes: name
    // hash, progress, state and level gate, where -1 stands for no gate. Order and widths are the
    // file format, so changing them needs a new save version.
    const std::string expected = Bytes()
                                     .I32(3).I32(17).I32(2).I32(1).I32(5).U8(1).I32(2)
                                     .U32(HashStringBase<32>("first").hash).F32(0.5f).I32(1).I32(-1)
                                     .U32(HashStringBase<32>("second").hash).F32(0.0f).I32(0).I32(3)
                                     .data;
    EXPECT_EQ(bytes, expected);

    Reciper::ClearInstance();
    // The trees must stand before Load, because the records are matched to existing nodes by name
    // hash.
    Book().ReloadTrees();
    SaveVersion = SAVE_FORMAT_VERSION;
    ASSERT_TRUE(Book().Load(*Reading(bytes)));
    // previousState is not in the section; Load sets it to the loaded state, so a loaded node does
    // not look newly changed.
    EXPECT_EQ(Node("first").previousState, TECH_RESEARCHING);
    EXPECT_EQ(Written([&](engFile& f) { Book().Save(f); }), bytes);

    // Outside the technology tree no node is written.
    SetTechMode(TechSandbox);
    // Five 4-byte counters and one byte make 21; not even a node count follows.
    EXPECT_EQ(Written([&](engFile& f) { Book().Save(f); }).size(), 21u);
}

TEST_F(ReciperSectionTest, VersionGates) {
    // Before 120 there is no recipeDrops, which then becomes 1. Before 150 there are no node
    // records, so "first" keeps state 0 and gate 7. From 150 to 160 the records lack a gate and it
    // is reset to -1; from 161 it is read.
    const struct {
        int version;
        int recipeDrops;
        int firstState;
        int firstGate;
    } cases[] = {{161, 9, 2, 4}, {160, 9, 2, -1}, {150, 9, 2, -1}, {149, 9, 0, 7}, {120, 9, 0, 7}, {119, 1, 0, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Reciper::ClearInstance();
        Book().ReloadTrees();
        // A marker value: if 7 survives, Load did not touch the gate.
        Node("first").levelGate = 7;
        Bytes b;
        b.I32(2).I32(30).I32(3).I32(2);
        if (c.version >= 120) b.I32(9);
        if (c.version >= 150) {
            b.U8(1).I32(2);
            b.U32(HashStringBase<32>("first").hash).F32(1.0f).I32(2);
            if (c.version >= 161) b.I32(4);
            // No node is called "gone", as when a table has lost a technology since the save. The
            // record must still be read to its end, or whatever follows it would be misread.
            b.U32(HashStringBase<32>("gone").hash).F32(1.0f).I32(2);
            if (c.version >= 161) b.I32(4);
        }
        SaveVersion = c.version;
        ASSERT_TRUE(Book().Load(*Reading(b.data)));
        EXPECT_EQ(Book().gainCount, 30);
        EXPECT_EQ(Book().recipeDrops, c.recipeDrops);
        EXPECT_EQ(Node("first").state, c.firstState);
        EXPECT_EQ(Node("first").levelGate, c.firstGate);
    }
    // SaveVersion is global and would carry the last old version into other tests.
    SaveVersion = SAVE_FORMAT_VERSION;
}

TEST_F(ReciperSectionTest, ShortOrImpossibleSectionsFail) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const Bytes good = Bytes().I32(2).I32(30).I32(3).I32(2).I32(9).U8(1).I32(1)
                           .U32(HashStringBase<32>("first").hash).F32(0.25f).I32(1).I32(4);
    // Ten bytes hold two whole counters and half of the third. Values are stored as they are read,
    // so gainCount is already 30 when Load fails.
    EXPECT_FALSE(Book().Load(*Reading(good.data.substr(0, 10))));
    EXPECT_EQ(Book().gainCount, 30);
    // A record needs 16 bytes and 14 are left.
    EXPECT_FALSE(Book().Load(*Reading(good.data.substr(0, good.size() - 2))));
    // 0x10000000 records of 16 bytes make 2^32, which wraps to 0 in 32-bit arithmetic, so the size
    // check must not multiply in that width.
    Bytes huge = Bytes().I32(2).I32(30).I32(3).I32(2).I32(9).U8(1).I32(0x10000000);
    EXPECT_FALSE(Book().Load(*Reading(huge.data)));
    Bytes negative = Bytes().I32(2).I32(30).I32(3).I32(2).I32(9).U8(1).I32(-1);
    EXPECT_FALSE(Book().Load(*Reading(negative.data)));
    // The record that lost its last bytes, the huge count, the negative one.
    EXPECT_EQ(log->Problems(), std::vector<std::string>(3, "Reciper::Load() technology count does not fit the file"));
    // The same book accepts the complete section after four failed loads.
    EXPECT_TRUE(Book().Load(*Reading(good.data)));
}

}  // namespace

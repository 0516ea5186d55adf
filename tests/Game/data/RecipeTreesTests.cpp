// The craft tree and the technology tree: built from the planet's tables,
// linked, advanced by completed craft quests and by research, and repaired
// after a load.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DataFixtures.h"
#include "ui/TechTreeDialog.h"

namespace {

// Builds one string for Load: a resource per name plus the extra ones, a bar, then a recipe per
// name that makes the resource of the same name. Resources passed in extra get no recipe, which is
// how a table can name an item nobody makes. Neither part may contain a bar of its own, because
// Load cuts at the first one.
std::string Produced(const std::vector<std::string>& names, const std::string& extra = "") {
    std::string resources, recipes;
    for (const std::string& name : names) {
        resources += "<resource name='" + name + "'/>";
        recipes += "<recipe name='" + name + "' produce='" + name + "'/>";
    }
    return resources + extra + "|" + recipes;
}

class TreesTest : public datatest::DataTest {
protected:
    // Fills the tables from the two halves of a Produced string, so the bar has to be there. The
    // planet is set as well, since ReloadTrees picks its files by it: "usual_medium" leads to
    // data/usual_medium_crafttree.csv. It does not build the trees; a test writes its csv files
    // first and then calls ReloadTrees.
    void Load(const std::string& resourcesAndRecipes) {
        const size_t bar = resourcesAndRecipes.find('|');
        LoadTables(resourcesAndRecipes.substr(0, bar), resourcesAndRecipes.substr(bar + 1));
        LevelConfig* level = LevelConfig::Instance();
        level->planetType = HashStringBase<32>("usual_medium");
        level->planetName = "usual_medium";
    }
    Reciper& Book() { return *Reciper::Instance(); }
    // Looks a node up by the hash of its name, so it reaches named nodes after ReloadTrees. The
    // name must exist in the loaded table, because EXPECT_NE records a failure without stopping
    // the function and the pointer is dereferenced next. Unnamed nodes are fetched by position
    // with GetTechNode.
    TechNode& Node(const char* name) {
        TechNode* node = Book().FindTechNodeByHash(HashStringBase<32>(name).hash);
        EXPECT_NE(node, nullptr) << name;
        return *node;
    }
    // Takes the column first and the row second, and needs a position inside the table. For
    // positions outside it GetRodadTreeEntry returns null, so those checks call it directly.
    RodadTreeEntry& Entry(int column, int row) { return *Book().GetRodadTreeEntry(column, row); }
    // Turns links into pairs that gtest can compare and print. The pair is (row, column), the
    // reverse of Entry's arguments: {3, 0} is the entry that Entry(0, 3) returns. The order of the
    // links is kept, so the expectations fix that too.
    static std::vector<std::pair<int, int>> Links(const std::vector<RodadTreeLink>& links) {
        std::vector<std::pair<int, int>> out;
        for (const RodadTreeLink& l : links) out.push_back({l.row, l.column});
        return out;
    }
    // The same for technology links, as (index, tier): the index is the row of the table and the
    // tier its column. This is also the argument order of GetTechNode.
    static std::vector<std::pair<int, int>> Links(const std::vector<TechLink>& links) {
        std::vector<std::pair<int, int>> out;
        for (const TechLink& l : links) out.push_back({l.index, l.tier});
        return out;
    }
};

TEST_F(TreesTest, TheCraftTableHasAHeaderAndLinksDownAndSideways) {
    SetTechMode(TechRodadTree);
    Load(Produced({"axe", "stone", "planks", "saw", "hammer", "rope"}, "<resource name='loose'/>"));
    // The first line is the header. Blanks around a cell are dropped, "<" and ">" become the side
    // link flags, and "-2" becomes the count. The sixth cell of the planks row lies beyond the
    // five columns.
    PutFile("data/usual_medium_crafttree.csv",
            "tools;stone;wood;metal;extra\n"
            "<axe ; stone-2 ; saw> ;;\n"
            ";;;;\n"
            ";planks; <hammer;;loose;ignored\n"
            "rope\n");
    Book().ReloadTrees();
    // Four lines follow the header, so each column gets four entries. The blank line keeps its row
    // and the short "rope" line is filled up with empty entries, which keeps row numbers equal
    // across columns.
    for (int column = 0; column < 5; ++column) EXPECT_EQ(Book().rodadTree[column].size(), 4u) << column;
    EXPECT_TRUE(Entry(0, 0).linkLeft);
    EXPECT_EQ(Entry(0, 0).recipe, &RecipeNamed("axe"));
    // No column to its left: it only links down its column.
    EXPECT_EQ(Links(Entry(0, 0).successors), (std::vector<std::pair<int, int>>{{3, 0}}));
    EXPECT_EQ(Entry(1, 0).count, 2);
    // The link runs from stone in row 0 to planks in row 2: a down link skips empty entries until
    // it meets the next recipe in the column.
    EXPECT_EQ(Links(Entry(1, 0).successors), (std::vector<std::pair<int, int>>{{2, 1}}));
    // "saw>" links right, but no column to the right holds a recipe in its
    // row: it only links down to the hammer.
    EXPECT_TRUE(Entry(2, 0).linkRight);
    EXPECT_EQ(Links(Entry(2, 0).successors), (std::vector<std::pair<int, int>>{{2, 2}}));
    // "<hammer" links left to planks in the same row.
    EXPECT_EQ(Links(Entry(2, 2).successors), (std::vector<std::pair<int, int>>{{2, 1}}));
    // Planks is reached twice, from stone above it in column 1 and from the hammer beside it in
    // column 2. Each link is therefore recorded at both ends, as a successor of one entry and a
    // predecessor of the other.
    EXPECT_EQ(Links(Entry(1, 2).predecessors), (std::vector<std::pair<int, int>>{{0, 1}, {2, 2}}));
    // A resource no recipe makes leaves an empty entry.
    EXPECT_EQ(Entry(4, 2).recipe, nullptr);
    // The recipe carries its own place in the tree, so code holding a recipe can find its entry
    // without a search.
    EXPECT_EQ(RecipeNamed("planks").treeRow, 2);
    EXPECT_EQ(RecipeNamed("planks").treeColumn, 1);
    // Columns run from 0 to 4 and rows from 0 to 3; one past either end gives null.
    EXPECT_EQ(Book().GetRodadTreeEntry(5, 0), nullptr);
    EXPECT_EQ(Book().GetRodadTreeEntry(0, 4), nullptr);
}

TEST_F(TreesTest, TheTechTableHasNoHeaderAndNamesNodesByTheirFirstItem) {
    SetTechMode(TechTree);
    Load(Produced({"iron", "iron_plate", "coal", "tongs"}, "<resource name='ore'/>"));
    // Has to come before ReloadTrees, which reads the flag while it fills the nodes.
    RecipeNamed("tongs").allowed = false;
    // The second "metalworking" line replaces the first title. The line without a separator is
    // passed over without a message, as the exact problem list further down shows.
    PutFile("data/tech_locale.csv", "metalworking;Metal working\nbad\nmetalworking;Metalwork\n");
    // No usual_medium_techtree.csv is written, so the default table is used. Within a cell commas
    // separate the name and the items; a closing "!" stops the down chain, and "<" or ">" asks for
    // a side link.
    PutFile("data/default_techtree.csv",
            "metalworking,iron,iron_plate!;coal;;\n"
            "smithing,tongs,ore,unknown>;;;\n"
            "fuel,coal;<mining,iron;;\n");
    Book().ReloadTrees();
    // With no header line the first row already counts: three lines give three nodes in each of
    // the four tiers, empty cells included.
    for (int tier = 0; tier < 4; ++tier) EXPECT_EQ(Book().techTree[tier].size(), 3u) << tier;
    TechNode& metal = Node("metalworking");
    EXPECT_EQ(metal.index, 0);
    EXPECT_EQ(metal.title, "Metalwork");
    // The recipes keep the order of the cell, and the "!" is cut from "iron_plate!" before the
    // item is looked up.
    EXPECT_EQ(metal.recipes, (std::vector<Recipe*>{&RecipeNamed("iron"), &RecipeNamed("iron_plate")}));
    EXPECT_FALSE(metal.chainDown);
    EXPECT_TRUE(RecipeNamed("iron").onTechTree);
    // iron_plate stands in one cell, so its position is unambiguous. Iron is listed twice, under
    // metalworking and under mining.
    EXPECT_EQ(RecipeNamed("iron_plate").techIndex, 0);
    EXPECT_EQ(RecipeNamed("iron_plate").techTier, 0);
    // One item: a resource, no name.
    const TechNode& single = *Book().GetTechNode(0, 1);
    // A cell with a lone item that is a resource has no room for a name, so "coal" becomes the
    // recipe and the node stays unnamed. Such a node cannot be found by hash.
    EXPECT_STREQ(single.name.text, "");
    EXPECT_EQ(single.title, "");
    EXPECT_EQ(single.recipes, (std::vector<Recipe*>{&RecipeNamed("coal")}));
    // Without a recipe or with a recipe not allowed: silently left out;
    // an unknown name is logged.
    TechNode& smithing = Node("smithing");
    EXPECT_TRUE(smithing.recipes.empty());
    EXPECT_TRUE(smithing.linkRight);
    // One message for the whole load: neither "ore", which has no recipe, nor the disallowed
    // "tongs" adds another.
    EXPECT_EQ(log->Problems(), (std::vector<std::string>{"Error: (TechTreeBuilder) 'unknown' resource not found."}));
    // "metalworking!" does not chain down; "fuel" is reached from the coal
    // node above it and "mining" links left to "fuel".
    EXPECT_TRUE(metal.successors.empty());
    // The target (2, 1) is mining: the chain in tier 1 passes over the empty cell of the smithing
    // row.
    EXPECT_EQ(Links(Book().GetTechNode(0, 1)->successors), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(Links(Node("mining").successors), (std::vector<std::pair<int, int>>{{2, 0}}));
    // Smithing stands directly above fuel in tier 0 and still is not among its predecessors.
    EXPECT_EQ(Links(Node("fuel").predecessors), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(Book().GetTechNode(0, 4), nullptr);
}

// One book is reloaded for planet after planet, so each step also shows what the reload before it
// leaves behind. The steps depend on their order.
TEST_F(TreesTest, PlanetFilesAndTheirFallbacks) {
    SetTechMode(TechTree);
    Load(Produced({"axe", "saw"}));
    // The "h" line is taken as the header, which leaves one row in the craft tree.
    PutFile("data/usual_medium_crafttree.csv", "h\naxe\n");
    PutFile("data/usual_medium_techtree.csv", "tools,axe;;;\n");
    PutFile("data/default_techtree.csv", "saws,saw;;;\n");
    Book().ReloadTrees();
    EXPECT_EQ(Book().rodadTree[0].size(), 1u);
    // The node "tools" exists in the planet's own table alone, so finding it proves that this
    // table was preferred to the default one.
    EXPECT_NE(Book().FindTechNodeByHash(HashStringBase<32>("tools").hash), nullptr);

    // A planet without its own files: no craft tree, the default tech tree.
    LevelConfig* level = LevelConfig::Instance();
    PutFile("data/templates.xml",
            "<templates><planets><planet id='0' name='usual_medium'/><planet id='1' name='desert'/>"
            "</planets></templates>");
    // The planet list is kept in a single instance. Dropping it makes the next use read the
    // templates written above, where "desert" is a known planet.
    PlanetTypes::ClearInstance();
    level->planetType = HashStringBase<32>("desert");
    level->planetName = "desert";
    Book().ReloadTrees();
    // The row from the former planet is gone: a missing craft table empties the tree instead of
    // keeping the old one. It is no error either, as the empty problem list below confirms.
    EXPECT_TRUE(Book().rodadTree[0].empty());
    EXPECT_NE(Book().FindTechNodeByHash(HashStringBase<32>("saws").hash), nullptr);
    EXPECT_TRUE(log->Problems().empty());

    // A planet text the list lacks never becomes a file name.
    PutFile("data/../secret_crafttree.csv", "h\naxe\n");
    level->planetType = HashStringBase<32>("../secret");
    level->planetName = "../secret";
    Book().ReloadTrees();
    EXPECT_TRUE(Book().rodadTree[0].empty());
    EXPECT_NE(Book().FindTechNodeByHash(HashStringBase<32>("saws").hash), nullptr);
    // The list was empty before this reload, so both messages belong to the unknown planet.
    EXPECT_EQ(log->Problems().size(), 2u);

    // Sandbox builds nothing.
    SetTechMode(TechSandbox);
    level->planetType = HashStringBase<32>("usual_medium");
    Book().ReloadTrees();
    // The nodes of the previous reload are still there. In sandbox mode ReloadTrees leaves the
    // existing trees untouched rather than clearing them.
    EXPECT_NE(Book().FindTechNodeByHash(HashStringBase<32>("saws").hash), nullptr);
}

// The chart keeps its layout in static members that outlive a dialog. The boxes are raw pointers,
// here into the shared layout, so both must be dropped together; otherwise the list would point to
// freed memory.
TEST_F(TreesTest, ReloadingDropsTheChartsSharedLayout) {
    SetTechMode(TechTree);
    Load(Produced({"axe"}));
    TechTreeDialog::sharedLayout = std::make_unique<engLayout>();
    TechTreeDialog::boxes.push_back(TechTreeDialog::sharedLayout.get());
    Book().ReloadTrees();
    EXPECT_FALSE(TechTreeDialog::sharedLayout);
    EXPECT_TRUE(TechTreeDialog::boxes.empty());
}

// ---- Craft-tree mode -----------------------------------------------------

class CraftTreeTest : public TreesTest {
protected:
    // Prepares one recipe for each kind of product a craft quest distinguishes. The tables come
    // first because Resource and Block look names up in them, and the trees are built last.
    CraftTreeTest() {
        SetTechMode(TechRodadTree);
        Load(Produced({"axe", "planks", "wall", "helmet", "bread", "spell", "arrows"}) );
        LoadBlocks("<block name='soil'/><block name='wall_block'/>");
        auto& r = world->resources;
        r[static_cast<size_t>(Resource("wall"))].application = APPLICATION_BLOCK;
        r[static_cast<size_t>(Resource("wall"))].buildBlockIndex = Block("wall_block")->index;
        r[static_cast<size_t>(Resource("helmet"))].application = APPLICATION_CREATURE;
        r[static_cast<size_t>(Resource("helmet"))].equipSlot = SLOT_HELMET;
        r[static_cast<size_t>(Resource("helmet"))].titleKey = "%helmet_title";
        r[static_cast<size_t>(Resource("bread"))].application = APPLICATION_FOOD;
        r[static_cast<size_t>(Resource("spell"))].application = APPLICATION_CREATURE;
        r[static_cast<size_t>(Resource("spell"))].properties.bits.Set(PROPERTY_MAGIC);
        r[static_cast<size_t>(Resource("arrows"))].application = APPLICATION_CREATURE;
        r[static_cast<size_t>(Resource("arrows"))].equipSlot = SLOT_WEAPON;
        r[static_cast<size_t>(Resource("arrows"))].properties.bits.Set(PROPERTY_ARROW);
        r[static_cast<size_t>(Resource("axe"))].title = "Axe";
        // Axe stands above planks in column 0 and wall is alone in column 1. Helmet, bread, spell
        // and arrows have no place in the tree, yet they can still be announced.
        PutFile("data/usual_medium_crafttree.csv", "h\naxe;wall\nplanks-3;\n");
        PutFile("data/default_techtree.csv", "");
        Book().ReloadTrees();
    }
    QuestInstance* QuestOf(const char* recipe) {
        return QuestsManager::Instance()->FindQuestOfRecipe(RecipeNamed(recipe).index);
    }
};

// Axe and wall head their columns with nothing leading to them, while planks has the axe above it.
TEST_F(CraftTreeTest, StartsAreTheFirstRecipesWithoutPredecessors) {
    Book().MarkRodadTreeStarts();
    EXPECT_TRUE(RecipeNamed("axe").treeStart);
    EXPECT_TRUE(RecipeNamed("wall").treeStart);
    EXPECT_FALSE(RecipeNamed("planks").treeStart);
}

TEST_F(CraftTreeTest, AnnouncingMakesACraftQuestShapedByTheProduct) {
    // The text after the comma is the product's title, or its titleKey as for the helmet, and
    // empty if neither is set. Planks asks for 3 because its cell reads "planks-3"; recipes off
    // the tree ask for 1. Arrows use the weapon slot, but their arrow property keeps them a plain
    // craft quest without an equip step.
    const struct {
        const char* recipe;
        const char* title;
        const char* description;
        size_t requirements;
        int required;
    } cases[] = {
        {"axe", "%RodadItemTitle,Axe", "%RodadItem", 1, 1},
        {"planks", "%RodadItemTitle,", "%RodadItem", 1, 3},
        {"wall", "%RodadAndBuildItemTitle,", "%RodadAndBuildItem", 2, 1},
        {"helmet", "%RodadAndEquipItemTitle,%helmet_title", "%RodadAndEquipItem", 2, 1},
        {"bread", "%RodadFoodTitle,", "%RodadFood", 1, 1},
        {"spell", "%UseMagicItemTitle,", "%UseMagicItem", 1, 1},
        {"arrows", "%RodadItemTitle,", "%RodadItem", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        Book().AnnounceRecipe(RecipeNamed(c.recipe).index);
        EXPECT_TRUE(RecipeNamed(c.recipe).enabled);
        QuestInstance* quest = QuestOf(c.recipe);
        ASSERT_NE(quest, nullptr);
        EXPECT_EQ(quest->titleKey, c.title);
        EXPECT_EQ(quest->descKey, c.description);
        EXPECT_FALSE(quest->randomAwards);
        EXPECT_TRUE(quest->active);
        EXPECT_EQ(quest->awards.experience, 20);
        // Must be an ASSERT, since the next line indexes the first requirement.
        ASSERT_EQ(quest->requirements.size(), c.requirements);
        EXPECT_EQ(quest->requirements[0]->requiredCount, c.required);
    }
    const QuestInstance* wall = QuestOf("wall");
    // For products to be built or worn, the first requirement is the crafting and the second the
    // use. Magic differs: casting the spell is its sole requirement, at position 0.
    const auto* build = dynamic_cast<const QuestRequireBuildBlock*>(wall->requirements[1].Get());
    ASSERT_NE(build, nullptr);
    ASSERT_EQ(build->blocks.size(), 1u);
    EXPECT_EQ(build->blocks[0], Block("wall_block"));
    EXPECT_NE(dynamic_cast<const QuestRequireCastSpell*>(QuestOf("spell")->requirements[0].Get()), nullptr);
    EXPECT_NE(dynamic_cast<const QuestRequireCharItemClass*>(QuestOf("helmet")->requirements[1].Get()), nullptr);
    // Announcing again, or a bad index, does nothing.
    const size_t quests = QuestsManager::Instance()->quests.size();
    // The axe already has its quest, and 99 lies beyond the seven recipes. The unchanged quest
    // count covers both calls.
    Book().AnnounceRecipe(RecipeNamed("axe").index);
    Book().AnnounceRecipe(99);
    EXPECT_EQ(QuestsManager::Instance()->quests.size(), quests);
}

TEST_F(CraftTreeTest, ACompletedQuestOpensTheReadySuccessors) {
    Recipe& axe = RecipeNamed("axe");
    Book().AnnounceRecipe(axe.index);
    // Column 0, row 1 is planks. It is not ready while its predecessor, the axe, is uncrafted.
    EXPECT_EQ(Book().GetReadyRecipe(0, 1), nullptr);
    std::vector<Recipe*> opened;
    // Marks the recipe crafted, then announces the successors that have become ready and hands
    // them back in the vector. Wall is not among them because no link leads there from the axe.
    Book().OnRodadQuestCompleted(axe.index, opened);
    EXPECT_TRUE(axe.crafted);
    EXPECT_EQ(opened, (std::vector<Recipe*>{&RecipeNamed("planks")}));
    EXPECT_TRUE(RecipeNamed("planks").enabled);
    EXPECT_NE(QuestOf("planks"), nullptr);
    // A recipe off the tree, or another mode, advances nothing.
    opened.clear();
    Book().OnRodadQuestCompleted(RecipeNamed("bread").index, opened);
    SetTechMode(TechTree);
    // Planks is on the tree and enabled, so the mode alone stops it. The shared vector stays empty
    // through both calls.
    Book().OnRodadQuestCompleted(RecipeNamed("planks").index, opened);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(RecipeNamed("planks").crafted);
}

TEST_F(CraftTreeTest, RefreshAfterALoadRepairsTheCraftTree) {
    // Planks is enabled, so the axe leading to it was made; the wall is
    // enabled without its quest, so it counts as completed.
    RecipeNamed("planks").enabled = true;
    RecipeNamed("wall").enabled = true;
    Book().RefreshTrees();
    // The axe had neither flag before. The repair works backwards along the links: an enabled
    // recipe implies that its predecessor was enabled and crafted.
    EXPECT_TRUE(RecipeNamed("axe").enabled);
    EXPECT_TRUE(RecipeNamed("axe").crafted);
    EXPECT_TRUE(RecipeNamed("wall").crafted);
}

// ---- Technology-tree mode ------------------------------------------------

class TechTreeTest : public TreesTest {
protected:
    TechTreeTest() {
        SetTechMode(TechTree);
        // The value 0.5 is the base of a research step. The steps checked below fit 0.5 / (recipes
        // in the node x square root of the craft count).
        PutFile("data/world.xml", "<w><param name='techtreev2baseprocent' value='0.5'/></w>");
        new Config("data/world.xml");
        Load(Produced({"axe", "saw", "pick", "forge", "anvil", "rope"}));
        PutFile("data/tech_locale.csv", "basic_tools;Basic tools\nExploreTechnologyTitle;Explore %1\n");
        // Tier 0 chains basic_tools, mining and ropes; tier 1 chains smithing and smithing2. The
        // "<" adds a link from smithing back to basic_tools.
        PutFile("data/default_techtree.csv",
                "basic_tools,axe,saw;<smithing,forge;;\n"
                "mining,pick;smithing2,anvil;;\n"
                "ropes,rope;;;\n");
        Book().ReloadTrees();
    }
};

TEST_F(TechTreeTest, ResearchOpensANodeWithItsQuest) {
    TechNode& tools = Node("basic_tools");
    // Opens the node although its predecessor smithing is still locked. StartResearch does not
    // look at predecessors; that check belongs to the completion of a node.
    Book().StartResearch(tools);
    EXPECT_EQ(tools.state, TECH_RESEARCHING);
    EXPECT_TRUE(RecipeNamed("axe").enabled);
    EXPECT_TRUE(RecipeNamed("saw").enabled);
    ASSERT_EQ(QuestsManager::Instance()->quests.size(), 1u);
    const QuestInstance& quest = *QuestsManager::Instance()->quests[0];
    // The key keeps the node's name as an argument, so the text can be made again in another
    // language. The text below is the same title with %1 filled from the locale table.
    EXPECT_EQ(quest.titleKey, "%ExploreTechnologyTitle,#basic_tools");
    EXPECT_EQ(quest.titleText, "Explore Basic tools");
    EXPECT_EQ(quest.awards.experience, 200);
    // The quest belongs to a node, not to one recipe, so it has no recipe index and points to the
    // node through its requirement.
    EXPECT_EQ(quest.recipeIndex, -1);
    const auto* require = dynamic_cast<const QuestRequireTechnology*>(quest.requirements.at(0).Get());
    ASSERT_NE(require, nullptr);
    EXPECT_EQ(require->techIndex, 0);
    EXPECT_EQ(require->tier, 0);
    // Already open, or without recipes: nothing.
    Book().StartResearch(tools);
    // Row 0 of tier 2 is an empty cell, so there is nothing to research.
    Book().StartResearch(*Book().GetTechNode(0, 2));
    EXPECT_EQ(QuestsManager::Instance()->quests.size(), 1u);
}

TEST_F(TechTreeTest, QuestsTiedToATechnologyStartWithIt) {
    QuestsManager* quests = QuestsManager::Instance();
    Ref<QuestInstance> tied(quests->CreateQuest("cut_trees"));
    // The quest is tied to the node by the hash of the node's name; no pointer or index is stored.
    tied->techHash = HashStringBase<32>("basic_tools").hash;
    // As the quest file's quests are: their requirements read.
    tied->requirementsLoaded = 1;
    Ref<QuestInstance> done(quests->CreateQuest("done"));
    done->techHash = tied->techHash;
    done->completed = true;
    Book().StartResearch(Node("basic_tools"));
    EXPECT_TRUE(tied->active);
    // A completed quest is not started again, even though its technology opens now.
    EXPECT_FALSE(done->active);
}

TEST_F(TechTreeTest, CraftsAdvanceResearchUntilTheNodeCompletesAt096) {
    TechNode& tools = Node("basic_tools");
    Book().StartResearch(tools);
    Recipe& axe = RecipeNamed("axe");
    axe.productCount = 2;
    // With a craft count of 0 the step is 0, so progress does not move, yet the recipe already
    // counts as crafted.
    axe.rodadCount = 0;
    axe.AdvanceTechResearch(true);
    EXPECT_FLOAT_EQ(tools.progress, 0.0f);
    EXPECT_TRUE(axe.crafted);
    axe.rodadCount = 4;
    axe.AdvanceTechResearch(false);
    // Four crafts in a node of two recipes: 0.5 / (2 x 2) = 0.125. The square root makes later
    // crafts worth less.
    EXPECT_FLOAT_EQ(tools.progress, 0.5f / (2.0f * 2.0f));
    axe.AdvanceTechResearch(true);
    // Called with true, the same craft count adds half as much, 0.0625, with productCount at 2.
    EXPECT_FLOAT_EQ(tools.progress, 0.125f + 0.0625f);
    tools.progress = 0.95f;
    // The root of 625 is 25, so the step is 0.5 / (2 x 25) = 0.01 and 0.95 rises to 0.96. That
    // completes the node: progress jumps to 1 and the successor mining opens.
    axe.rodadCount = 625;
    axe.productCount = 1;
    axe.AdvanceTechResearch(false);
    EXPECT_FLOAT_EQ(ResearchStep(2, 625), 0.01f);
    EXPECT_EQ(tools.state, TECH_RESEARCHED);
    EXPECT_FLOAT_EQ(tools.progress, 1.0f);
    EXPECT_EQ(Node("mining").state, TECH_RESEARCHING);
    EXPECT_EQ(ResearchStep(2, 0), 0.0f);
}

TEST_F(TechTreeTest, ANodeWaitsForAllItsPredecessors) {
    // "<smithing" makes the node to its left its successor; nodes chain
    // down their tier.
    EXPECT_EQ(Links(Node("smithing").successors), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
    EXPECT_EQ(Links(Node("basic_tools").predecessors), (std::vector<std::pair<int, int>>{{0, 1}}));
    TechNode& ropes = Node("ropes");
    TechNode& smithing = Node("smithing");
    EXPECT_EQ(Links(ropes.predecessors), (std::vector<std::pair<int, int>>{{1, 0}}));
    // A link has two ends and both are needed: completing smithing visits its successors, and
    // ropes then checks its own predecessors.
    ropes.predecessors.push_back(TechLink{0, 1});
    smithing.successors.push_back(TechLink{2, 0});
    smithing.state = TECH_RESEARCHING;
    // Mining is completed straight from the locked state. Ropes stays shut because smithing, its
    // other predecessor, is still being researched.
    Book().CompleteResearch(Node("mining"));
    EXPECT_EQ(ropes.state, TECH_LOCKED);
    Book().CompleteResearch(smithing);
    EXPECT_EQ(ropes.state, TECH_RESEARCHING);
    EXPECT_EQ(Node("smithing2").state, TECH_RESEARCHING);
    EXPECT_EQ(smithing.previousState, TECH_RESEARCHING);
    // Completing twice changes nothing.
    Book().CompleteResearch(smithing);
    // previousState holds the state before completion. A second call must return early, or it
    // would overwrite this with TECH_RESEARCHED.
    EXPECT_EQ(smithing.previousState, TECH_RESEARCHING);
}

TEST_F(TechTreeTest, LevelGatesResearchAllAndTheForecast) {
    Node("ropes").levelGate = 3;
    Book().StartResearchForLevel(2);
    EXPECT_EQ(Node("ropes").state, TECH_LOCKED);
    // Reaching the gate opens ropes even though its predecessor mining is locked, so a level gate
    // goes around the chain.
    Book().StartResearchForLevel(3);
    EXPECT_EQ(Node("ropes").state, TECH_RESEARCHING);

    Recipe& axe = RecipeNamed("axe");
    axe.rodadCount = 1;
    axe.productCount = 2;
    AIManager::Instance()->rodadRequests = {RodadRequest{12, axe.product, 5, 1}, RodadRequest{12, axe.product, 5, 2}};
    // One axe craft is done, so the two queued requests count as the second and third: about 0.177
    // + 0.144, halved with productCount at 2, gives about 0.16. The 2 passed to ResearchStep is
    // the node's recipe count, axe and saw.
    const float expected = (ResearchStep(2, 2) + ResearchStep(2, 3)) / 2.0f;
    EXPECT_FLOAT_EQ(Book().PendingResearchProgress(TechLink{0, 0}), expected);
    // Row 9 is outside the table and gives 0 instead of failing.
    EXPECT_EQ(Book().PendingResearchProgress(TechLink{9, 0}), 0.0f);

    EXPECT_FALSE(Book().AllTechRecipesCrafted());
    // An unavailable product keeps its recipe closed, but its node smithing is still marked
    // researched with the rest.
    world->resources[static_cast<size_t>(Resource("forge"))].available = false;
    Book().ResearchAll();
    for (const auto& tier : Book().techTree)
        for (const TechNode& node : tier) EXPECT_EQ(node.state, TECH_RESEARCHED);
    EXPECT_TRUE(RecipeNamed("anvil").enabled);
    EXPECT_FALSE(world->resources[static_cast<size_t>(Resource("anvil"))].unseen);
    EXPECT_FALSE(RecipeNamed("forge").enabled);
    // A craft count of 1 on each recipe is enough. The same counts give false once the mode is no
    // longer the technology tree.
    for (Recipe& recipe : world->recipes) recipe.rodadCount = 1;
    EXPECT_TRUE(Book().AllTechRecipesCrafted());
    SetTechMode(TechRodadTree);
    EXPECT_FALSE(Book().AllTechRecipesCrafted());
}

TEST_F(TechTreeTest, RefreshAfterALoadReopensWhatTheSavedStatesImply) {
    // States are written directly, like values from a save, so the recipes are still disabled
    // until RefreshTrees derives them from the states.
    Node("basic_tools").state = TECH_RESEARCHED;
    Node("smithing2").state = TECH_RESEARCHING;
    Book().RefreshTrees();
    EXPECT_TRUE(RecipeNamed("axe").enabled);
    EXPECT_TRUE(RecipeNamed("anvil").enabled);
    EXPECT_EQ(Node("mining").state, TECH_RESEARCHING);
    EXPECT_TRUE(RecipeNamed("pick").enabled);
    // Smithing leads to both nodes set above and stays locked: unlike the craft tree, this repair
    // does not work backwards. Ropes stays closed too, since mining has just been opened and is
    // not finished.
    EXPECT_EQ(Node("smithing").state, TECH_LOCKED);
    EXPECT_FALSE(RecipeNamed("forge").enabled);
    EXPECT_FALSE(RecipeNamed("rope").enabled);
}

TEST_F(TechTreeTest, SnapshotsAndTitlesInANewLanguage) {
    Book().StartResearch(Node("basic_tools"));
    // Copies each node's current state to previousState, so a later change can be told from what
    // was already known.
    Book().SnapshotTechStates();
    EXPECT_EQ(Node("basic_tools").previousState, TECH_RESEARCHING);
    PutFile("data/tech_locale.csv", "basic_tools;Grundwerkzeug\n");
    // The locale table has to be read again first; RelocalizeTechNodes takes the titles from it.
    LoadTechLocale();
    Book().RelocalizeTechNodes();
    EXPECT_EQ(Node("basic_tools").title, "Grundwerkzeug");
    // Mining has no line in the table, so its title is empty and does not fall back to the node's
    // name.
    EXPECT_EQ(Node("mining").title, "");
}

}  // namespace

// Recipes read from "data/recipes.xml": products, craft grids, random
// groups, events counted against "require", and the bookkeeping of crafts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "QuestEventLog.h"
#include "DataFixtures.h"

namespace {

// The order gives the indices used below: wood 0, stone 1, iron 2, copper 3, iron again 4, planks
// 5, fireball 6 and bread 7. The double iron tells a search for the first match from one for the
// last.
const char* const RESOURCES =
    "<resource name='wood'/><resource name='stone'/><resource name='iron'/><resource name='copper'/>"
    "<resource name='iron'/><resource name='planks'/><resource name='fireball' properties='magic'/>"
    "<resource name='bread'/>";

class RecipeTest : public datatest::DataTest {};

TEST_F(RecipeTest, AttributesFillTheRecord) {
    // The attributes carry stray blanks and capitals to show that they are trimmed and that names
    // and true or false words ignore case.
    LoadTables(RESOURCES,
               "<recipe name='Planks' produce='Planks=4' ingredients='wood-1,wood-2,stone-5'"
               " priority=' 2 , bow ' rodad_need='workshop' group='3' search_group='boards'"
               " require='level - 3 - x' save='TRUE' allow='FALSE'/>"
               "<recipe name='ingot' produce='iron' ingredients='iron-1,wood-0,wood-10,stone,gold-2'/>"
               "<recipe name='bread' produce='bread=0' rodad_need='oven'/>");
    ASSERT_EQ(world->recipes.size(), 3u);
    const Recipe& planks = world->recipes[0];
    EXPECT_EQ(planks.index, 0);
    EXPECT_EQ(planks.product, Resource("planks"));
    EXPECT_EQ(planks.productCount, 4);
    // One attribute holds both a number and a name, split at the comma: " 2 , bow " gives 2 and
    // "bow".
    EXPECT_EQ(planks.priority, 2);
    EXPECT_STREQ(planks.priorityName.text, "bow");
    EXPECT_EQ(planks.rodadNeed, PROPERTY_WORKSHOP);
    EXPECT_EQ(planks.group, 3);
    EXPECT_STREQ(planks.searchGroup.text, "boards");
    // Split at the dashes, each part trimmed. The parts stay texts, even the number.
    EXPECT_EQ(planks.require, (std::vector<std::string>{"level", "3", "x"}));
    EXPECT_TRUE(planks.save);
    EXPECT_FALSE(planks.allowed);
    EXPECT_FALSE(planks.allowedAsRead);
    EXPECT_EQ(planks.ingredients.size(), 3u);

    // "produce" takes the first resource of the name, an ingredient the last;
    // cells outside the grid and unknown names are dropped.
    const Recipe& ingot = world->recipes[1];
    EXPECT_EQ(ingot.product, 2);
    EXPECT_EQ(ingot.group, 2);
    EXPECT_TRUE(ingot.allowed);
    // Of five entries one is left. The cells 0 and 10 lie outside the grid of 1 to 9, "stone"
    // names no cell and "gold" is no resource.
    ASSERT_EQ(ingot.ingredients.size(), 1u);
    EXPECT_EQ(ingot.ingredients[0].resource, 4);
    EXPECT_EQ(ingot.ingredients[0].cell, 1);
    // The link is an address inside the recipe table, so it holds only while the table does not
    // move its elements. The index beside it does not have that limit.
    EXPECT_EQ(world->resources[2].producingRecipe, &world->recipes[1]);
    EXPECT_EQ(world->resources[2].producingRecipeIndex, 1);

    // Research divides by the count: below 1 it reads 1.
    EXPECT_EQ(world->recipes[2].productCount, 1);
    // "oven" is not a known keyword, so no rodad is required.
    EXPECT_EQ(world->recipes[2].rodadNeed, 0);
}

TEST_F(RecipeTest, ARecipeWithoutAProductTakesNoIndexAndTheLastProducerWins) {
    LoadTables(RESOURCES,
               "<recipe name='ghost' produce='ectoplasm'/><recipe name='a' produce='planks'/>"
               "<recipe name='nothing'/><recipe name='b' produce='planks=2'/>");
    // "ghost" names an unknown product and "nothing" names none. Leaving both out keeps a recipe's
    // index equal to its place in the table, which lookups by index rely on.
    ASSERT_EQ(world->recipes.size(), 2u);
    EXPECT_EQ(world->recipes[0].index, 0);
    EXPECT_STREQ(world->recipes[0].name.text, "a");
    EXPECT_EQ(world->recipes[1].index, 1);
    const ResourceType& planks = world->resources[static_cast<size_t>(Resource("planks"))];
    // Both recipes make planks, and the one read later takes over the link.
    EXPECT_EQ(planks.producingRecipe, &world->recipes[1]);
    EXPECT_EQ(planks.producingRecipeIndex, 1);
}

TEST_F(RecipeTest, AnUnreadableFileLeavesTheTableEmpty) {
    LoadTables(RESOURCES, "<recipe name='a' produce='planks'/>");
    PutFile("data/recipes.xml", "<recipes><recipe");
    // The recipes of the first load are gone even though the second one fails, so a bad file can't
    // leave old recipes in use.
    world->LoadRecipes("data/recipes.xml");
    EXPECT_TRUE(world->recipes.empty());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error loading xml: data/recipes.xml corrupt."}));
}

TEST_F(RecipeTest, TheGridNeedsAUnitPerCell) {
    LoadTables(RESOURCES, "<recipe name='planks' produce='planks' ingredients='wood-1,wood-2,stone-5'/>"
                          "<recipe name='bread' produce='bread'/>");
    Recipe& planks = RecipeNamed("planks");
    // Wood lies in two cells and stone in one, so two wood and one stone are needed. One of each
    // is too little, although both kinds are in stock.
    const struct {
        int wood;
        int stone;
        bool enough;
    } cases[] = {{1, 1, false}, {2, 0, false}, {2, 1, true}, {5, 3, true}};
    for (const auto& c : cases) {
        world->resources[0].SetStockCount(c.wood);
        world->resources[1].SetStockCount(c.stone);
        EXPECT_EQ(planks.HasIngredientsInStock(), c.enough) << c.wood << " wood, " << c.stone << " stone";
    }
    // A recipe without ingredients lacks nothing.
    EXPECT_TRUE(RecipeNamed("bread").HasIngredientsInStock());
}

TEST_F(RecipeTest, ShufflingDrawsEachGroupIntoFreeCells) {
    LoadTables(RESOURCES,
               "<recipe name='alloy' produce='planks' ingredients='wood-1' random='iron|copper-2'/>"
               "<recipe name='big' produce='bread' random='wood-4,stone-0,iron|stone-7,nothing-3'/>");
    Recipe& alloy = RecipeNamed("alloy");
    ASSERT_EQ(alloy.randomGroups.size(), 1u);
    // A name stands for all resources that carry it, so "iron" brings in both 2 and 4 before
    // copper's 3.
    EXPECT_EQ(alloy.randomGroups[0].candidates, (std::vector<int32_t>{2, 4, 3}));
    std::set<int> drawn;
    for (int round = 0; round < 50; ++round) {
        alloy.ShuffleIngredients();
        // The number after the dash is how many to draw here, not a cell as in "ingredients". The
        // fixed wood is dropped by the shuffle, which is why 0 is missing from the drawn set
        // below.
        ASSERT_EQ(alloy.ingredients.size(), 2u);
        EXPECT_NE(alloy.ingredients[0].cell, alloy.ingredients[1].cell);
        for (const RecipeIngredient& ingredient : alloy.ingredients) {
            drawn.insert(ingredient.resource);
            EXPECT_GE(ingredient.cell, 1);
            EXPECT_LE(ingredient.cell, 9);
        }
    }
    EXPECT_EQ(drawn, (std::set<int>{2, 3, 4}));

    // Eleven placements: the shuffle stops when the grid is full.
    Recipe& big = RecipeNamed("big");
    // One of the four written groups is dropped.
    EXPECT_EQ(big.randomGroups.size(), 3u);
    big.ShuffleIngredients();
    ASSERT_EQ(big.ingredients.size(), 9u);
    std::set<int> cells;
    for (const RecipeIngredient& ingredient : big.ingredients) cells.insert(ingredient.cell);
    EXPECT_EQ(cells.size(), 9u);
    // Groups are placed in the order written. The four wood fit, and the cut at nine cells leaves
    // five of the seven from the next group.
    EXPECT_EQ(std::count_if(big.ingredients.begin(), big.ingredients.end(),
                            [](const RecipeIngredient& i) { return i.resource == 0; }),
              4);

    // The same recipe as alloy above. With its groups removed, shuffling must leave the
    // ingredients as they are instead of clearing them.
    Recipe& fixed = RecipeNamed("alloy");
    fixed.randomGroups.clear();
    fixed.ingredients = {RecipeIngredient{0, 5}};
    fixed.ShuffleIngredients();
    EXPECT_EQ(fixed.ingredients.size(), 1u);
}

TEST_F(RecipeTest, EnablingASpellHandsItOutOnceOutsideSandbox) {
    LoadTables(RESOURCES, "<recipe name='spell' produce='fireball'/><recipe name='plain' produce='bread'/>");
    const int fireball = Resource("fireball");
    Recipe& spell = RecipeNamed("spell");
    spell.SetEnabled(true);
    // The recipe is already enabled, so this call must not hand out a second fireball.
    spell.SetEnabled(true);
    EXPECT_EQ(world->GetResourceAmount(fireball), 1);
    EXPECT_FALSE(world->resources[static_cast<size_t>(fireball)].neverGained);
    // Switched off first, so that enabling it in sandbox mode is a real change. The amount stays
    // at 1, so nothing was handed out there.
    spell.SetEnabled(false);
    EXPECT_FALSE(spell.enabled);
    SetTechMode(TechSandbox);
    spell.SetEnabled(true);
    EXPECT_EQ(world->GetResourceAmount(fireball), 1);
    RecipeNamed("plain").SetEnabled(true);
    EXPECT_EQ(world->GetResourceAmount(Resource("bread")), 0);
}

TEST_F(RecipeTest, RequireEventsCountAndCompareAfterTheIncrement) {
    LoadTables(RESOURCES,
               "<recipe name='r0' produce='wood' require='level-0'/>"
               "<recipe name='r3' produce='stone' require='level-3'/>"
               "<recipe name='dead' produce='iron' require='worker-1-dead'/>"
               "<recipe name='born' produce='copper' require='worker-1-born'/>"
               "<recipe name='one' produce='planks' require='level'/>"
               "<recipe name='banned' produce='bread' require='level-1' allow='false'/>");
    // Both lists follow the order of the recipes above. "r3" turns met on the third level event.
    // "born" ignores the event with "dead", "one" has no number and never counts, and "banned" is
    // not allowed and doesn't count either. The event "Level" matches nothing, because case
    // matters here.
    const struct {
        const char* event;
        const char* argument;
        std::vector<int> counts;
        std::vector<bool> met;
    } steps[] = {
        {"level", "", {1, 1, 0, 0, 0, 0}, {true, false, false, false, false, false}},
        {"worker", "dead", {1, 1, 1, 0, 0, 0}, {true, false, true, false, false, false}},
        {"Level", "", {1, 1, 1, 0, 0, 0}, {true, false, true, false, false, false}},
        {"level", "", {2, 2, 1, 0, 0, 0}, {true, false, true, false, false, false}},
        {"level", "", {3, 3, 1, 0, 0, 0}, {true, true, true, false, false, false}},
    };
    for (const auto& step : steps) {
        CountRecipeRequireEvent(step.event, step.argument);
        for (size_t i = 0; i < world->recipes.size(); ++i) {
            EXPECT_EQ(world->recipes[i].eventCount, step.counts[i]) << step.event << " recipe " << i;
            EXPECT_EQ(world->recipes[i].requireMet, step.met[i]) << step.event << " recipe " << i;
        }
    }
    // Once enabled a recipe stops counting.
    world->recipes[0].enabled = true;
    CountRecipeRequireEvent("level", "");
    EXPECT_EQ(world->recipes[0].eventCount, 3);
}

TEST_F(RecipeTest, ACraftPaysExperienceCountsAndTellsTheQuests) {
    LoadTables(RESOURCES, "<recipe name='planks' produce='planks'/>");
    // The rule must exist before the first craft, or nothing would be paid. The two calls below
    // pay 7 and then 2, which makes 9.
    CharLevels::Instance()->expRules.push_back(ExpRule{"rodad_recipe", 7, 2, true});
    QuestsManager* quests = QuestsManager::Instance();
    Ref<QuestInstance> quest(quests->CreateQuest("watch"));
    Ref<QuestEventLog> require(new QuestEventLog());
    quest->requirements.push_back(require);
    // The quest is activated with its requirement already attached, so that the crafts below reach
    // it.
    quests->ActivateQuest(quest.Get());

    Recipe& planks = RecipeNamed("planks");
    planks.OnCrafted(false);
    planks.OnCrafted(true);
    // Two crafts raise this count by one, while both of them pay experience and reach the quest.
    EXPECT_EQ(planks.rodadCount, 1);
    EXPECT_EQ(CharLevels::Instance()->experience, 9);
    EXPECT_EQ(require->events, (std::vector<std::pair<int, int>>{{2, Resource("planks")}, {2, Resource("planks")}}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"7 experience obtained.", "2 experience obtained."}));
}

TEST_F(RecipeTest, LookupsAndQueuedCrafts) {
    LoadTables(RESOURCES, "<recipe name='planks' produce='planks'/><recipe name='Bread' produce='bread'/>");
    // The name comes back as it was written, capital included, though lookups by hash ignore case.
    EXPECT_EQ(GetRecipeName(1), "Bread");
    // An index past the end gives an empty name here and a null pointer from FindRecipeByIndex
    // below.
    EXPECT_EQ(GetRecipeName(2), "");
    EXPECT_EQ(FindRecipeByNameHash(HashStringBase<32>("bread").hash), &world->recipes[1]);
    EXPECT_EQ(FindRecipeByIndex(0), &world->recipes[0]);
    EXPECT_EQ(FindRecipeByIndex(5), nullptr);
    EXPECT_TRUE(IsValidRecipeIndex(world->recipes, 1));
    EXPECT_FALSE(IsValidRecipeIndex(world->recipes, -1));
    EXPECT_EQ(world->recipes[1].GetProduct(), &world->resources[static_cast<size_t>(Resource("bread"))]);
    EXPECT_EQ(world->FindRecipe(HashStringBase<32>("BREAD")), &world->recipes[1]);

    AIManager* board = AIManager::Instance();
    board->rodadRequests = {RodadRequest{12, Resource("planks"), 5, 1}, RodadRequest{12, Resource("bread"), 5, 2},
                            RodadRequest{12, Resource("planks"), 5, 3}};
    // Requests are matched by their product and counted one by one: two of the three name planks,
    // and their other numbers do not add to the result.
    EXPECT_EQ(world->recipes[0].CountQueuedCrafts(), 2);
    EXPECT_EQ(world->recipes[1].CountQueuedCrafts(), 1);
}

}  // namespace

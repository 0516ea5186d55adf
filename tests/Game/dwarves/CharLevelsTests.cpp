// What the clan's experience does to the recipe book: a level-up counts the
// "level" event, opens the technology nodes gated on the new level and gives
// the book a gain at the colony's home cell.
#include <gtest/gtest.h>

#include "DataFixtures.h"

namespace {

class CharLevelsTest : public datatest::DataTest {};

TEST_F(CharLevelsTest, ALevelUpReachesTheRecipeBook) {
    SetTechMode(TechTree);
    LoadTables("<resource name='axe'/><resource name='saw'/>",
               "<recipe name='axe' produce='axe'/><recipe name='saw' produce='saw' require='level-2'/>");
    Reciper* book = Reciper::Instance();
    book->techTree[0].push_back(TechNode());
    TechNode& node = book->techTree[0].back();
    node.name = HashStringBase<32>("tools");
    node.recipes = {&RecipeNamed("axe")};
    node.levelGate = 3;
    book->recipeDrops = 100;

    CharLevels* clan = CharLevels::Instance();
    clan->levelTable = {{1, 0, 1}, {2, 10, 2}, {3, 30, 1}, {4, 100, 1}};
    clan->expRules = {ExpRule{"kill_monster", 5, 4, true}};
    clan->AddExperience("kill_monster", 3.0f, -1);
    EXPECT_EQ(clan->level, 2);
    EXPECT_EQ(clan->experience, 15);
    EXPECT_EQ(node.state, TECH_LOCKED);
    EXPECT_EQ(RecipeNamed("saw").eventCount, 1);
    // Gains with no resource count nothing.
    EXPECT_EQ(book->gainCount, 0);

    // Later events pay their value times the level's multiplier (2 here).
    clan->AddExperience("kill_monster", 3.0f, -1);
    EXPECT_EQ(clan->level, 3);
    EXPECT_EQ(node.state, TECH_RESEARCHING);
    EXPECT_EQ(RecipeNamed("saw").eventCount, 2);
    // A gain past several thresholds counts the event once.
    clan->LevelUp(70);
    EXPECT_EQ(clan->level, 4);
    EXPECT_EQ(RecipeNamed("saw").eventCount, 3);
    clan->LevelUp(1);
    EXPECT_EQ(RecipeNamed("saw").eventCount, 3);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"15 experience obtained.", "24 experience obtained."}));

    // On a biome level nothing is gained.
    LevelConfig::Instance()->isBiome = true;
    clan->LevelUp(1000);
    EXPECT_EQ(clan->experience, 15 + 24 + 70 + 1);
}

}  // namespace

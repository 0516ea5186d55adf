// A new player's first tool on planet 1: the tutorial's greeting sends the
// player to a tree, and one tree felled by a dwarf brings into the stock all
// that a club takes, so the tutorial's "first tool" step comes before the
// storage was ever opened.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TutorialInPlay.h"
#include "dwarves/AIManager.h"
#include "data/BlockType.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"

namespace {

class FirstToolInPlay : public gametest::TutorialInPlayTest {
protected:
    // The foot of the generated tree nearest the column, -1 x when none.
    vec2<int> NearestTreeFoot(int column) const {
        const World& w = *game->world;
        const int tree = w.FindBlockTypeIndex(HashStringBase<32>("tree"));
        // A tree's cells are its type or one of its parts.
        const auto isTree = [&](int x, int y) {
            const BlockType* type = w.GetAnyBlockTypeAt(x, y);
            return type && (type->index == tree || type->parentIndex == tree);
        };
        vec2<int> best(-1, -1);
        for (int x = 0; x < w.width; ++x)
            for (int y = w.height - 2; y >= 0; --y) {
                if (!isTree(x, y) || isTree(x, y + 1)) continue;
                // A grown tree, not a sapling or a glowing bush.
                if (!isTree(x, y - 2)) break;
                if (best.x < 0 || std::abs(x - column) < std::abs(best.x - column)) best = vec2<int>(x, y);
                break;
            }
        return best;
    }
};

TEST_F(FirstToolInPlay, OneTreeFelledBringsTheClubsIngredientsAndTheFirstToolStepBeforeTheStorageOpens) {
    Start();
    game->levelNumber = 1;
    game->NewMap(false, false);
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr);
    ASSERT_EQ(Showing(), "start");
    ReleaseAfterDelay();
    Step(2);
    ASSERT_EQ(game->storageOpenings, 0);

    const Recipe* club = FindResourceByName("club") ? FindResourceByName("club")->producingRecipe : nullptr;
    ASSERT_NE(club, nullptr);
    ASSERT_TRUE(club->enabled) << "the club is not known at the start";
    ASSERT_FALSE(club->HasIngredientsInStock());
    const vec2<int> foot = NearestTreeFoot(dwarf->GetCell().x);
    ASSERT_GE(foot.x, 0) << "planet 1 grew no tree";
    ASSERT_NE(AIManager::Instance()->AddDigOrder(foot), nullptr);

    // Felled, carried home and counted: three minutes of play at most.
    bool shown = false;
    for (int frames = 0; frames < 60 * 180 && !shown; ++frames) {
        Step(1);
        // The greeting's followers (a first task) are closed as a player does.
        if (Window() && Showing() != "first_tool") ReleaseAfterDelay();
        shown = Showing() == "first_tool";
    }
    EXPECT_TRUE(club->HasIngredientsInStock())
        << "one tree does not give what a club takes: wood " << game->world->GetResourceAmount(ResourceNamed("wood"))
        << ", sticks " << game->world->GetResourceAmount(ResourceNamed("stick"));
    EXPECT_TRUE(shown) << "the first-tool step never came";
}

}  // namespace

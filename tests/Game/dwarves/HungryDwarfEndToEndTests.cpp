// A hungry dwarf of the running game, on the generated level: it notices a
// portion of bread put on a table beside home, walks there and eats it,
// through the real game frame (1/60 s) and its own needs.
#include <gtest/gtest.h>

#include "LogLines.h"
#include "PlayingGameFixture.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/DynamicEntity.h"

namespace {

class HungryDwarfTest : public gametest::PlayingGameTest {
protected:
    // The level from its start until the portal's first dwarf stands idle.
    Worker* FirstIdleDwarf() {
        Load();
        Play();
        AIManager* board = AIManager::Instance();
        for (int frames = 0; frames < 600 && board->workers.Size() == 0; ++frames) Step(1);
        if (board->workers.Size() == 0) return nullptr;
        Worker* dwarf = board->workers[0].Get();
        for (int frames = 0; frames < 300 && (dwarf->job == AIAction::TimedAction || !dwarf->landed); ++frames) Step(1);
        return dwarf;
    }
};

TEST_F(HungryDwarfTest, AHungryDwarfWalksToTheTableAndEats) {
    Worker* dwarf = FirstIdleDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no dwarf";
    World& w = *game->world;
    EXPECT_EQ(dwarf->satiety, 10) << "the shipped dwarf's stomach";

    // A table three cells right of the dwarf, on the ground, with bread on it.
    const vec2<int> at = dwarf->GetCell();
    const vec2<int> table(at.x + 3, at.y);
    const int tableType = w.FindBlockTypeIndex(HashStringBase<32>("table"));
    ASSERT_GE(tableType, 0);
    // A level floor of the ground the dwarf stands on, and room above it.
    const int floor = w.GetBlockIndexAt(at.x, at.y + 1);
    ASSERT_GE(floor, 0) << "the dwarf stands on nothing";
    for (int x = at.x; x <= table.x; ++x) {
        ASSERT_LT(w.GetBlockIndexAt(x, at.y), 0) << "the generated level changed around home";
        if (!w.IsBlocked(x, at.y + 1, false, false, vec2<int>(0, 0))) w.SetBlock(x, at.y + 1, floor, false);
    }
    w.BuildBlock(table.x, table.y, tableType, 0, true, false);
    const int bread = w.FindResourceIndex(HashStringBase<32>("bun"));
    ASSERT_GE(bread, 0);
    w.resources[static_cast<size_t>(bread)].stock = 1;
    ASSERT_TRUE(w.PutResourceOnTable(table, bread));
    DynamicEntity* portion = w.dynamicObjects.back().Get();

    testsupport::LogLines log;
    dwarf->food = 2.9f;
    bool walked = false;
    for (int frames = 0; frames < 1200 && dwarf->foodHistory.empty(); ++frames) {
        Step(1);
        walked = walked || (dwarf->job == AIAction::Eat && dwarf->state == AIAction::Walk);
    }
    ASSERT_EQ(dwarf->foodHistory.size(), 1u) << "the dwarf did not eat";
    EXPECT_EQ(dwarf->foodHistory[0], bread);
    // The player's log says what was eaten, once.
    EXPECT_EQ(log.CountContaining(L"Ate bun."), 1u);
    EXPECT_TRUE(log.Has(L"Ate bun.", engLog::LEVEL_PLAIN));
    EXPECT_TRUE(walked) << "it ate without walking to the table";
    EXPECT_LE(std::abs(dwarf->GetCell().x - table.x), 1);
    EXPECT_GT(dwarf->food, 7.0f) << "bread fills 5";
    EXPECT_TRUE(portion->fading) << "the portion is gone from the table";
    EXPECT_EQ(w.resources[static_cast<size_t>(bread)].stock, 0);
    // Nothing left: the dwarf goes back to its own business.
    for (int frames = 0; frames < 600 && dwarf->job == AIAction::Eat; ++frames) Step(1);
    EXPECT_NE(dwarf->job, AIAction::Eat);
}

}  // namespace

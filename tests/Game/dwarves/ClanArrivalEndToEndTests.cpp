// The clan grows in the running game (1/60 s frames of Game::Update on the
// generated level): the first dwarf's digs, and blocks the colony crashes,
// pay experience by the shipped rules until the clan reaches level 2, the
// task board schedules a second dwarf, and two seconds later the home portal
// opens and delivers it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/TimerManager.h"
#include "objects/MainWarehouseEntity.h"
#include "quests/TaskManager.h"
#include "session/Messager.h"
#include "ui/FastPanelDialog.h"

namespace {

class ClanArrivalTest : public gametest::PlayingGameTest {
protected:
    ~ClanArrivalTest() override {
        // The level-up's dialog timer goes with the game.
        TimerManager::ClearInstance();
    }
    // Plays from the level's start until the portal has delivered the first dwarf.
    Worker* FirstDwarfOfTheClan() {
        Load();
        Play();
        AIManager* board = AIManager::Instance();
        for (int frames = 0; frames < 400 && board->workers.Size() == 0; ++frames) Step(1);
        EXPECT_EQ(board->workers.Size(), 1) << "the portal delivered no dwarf";
        return board->workers.empty() ? nullptr : board->workers[0].Get();
    }
    // The colony crashes the next block it can in the rows from the row
    // down, going right from the column.
    bool CrashOneBlock(int row, int& column) {
        World& w = *game->world;
        for (; column < w.width - 1; ++column)
            for (int y = row; y < row + 6 && y < w.height; ++y) {
                const int block = w.GetBlockIndexAt(column, y);
                if (block < 0) continue;
                w.DestroyBlock(column, y, -1, 0, 0, true, false);
                if (w.GetBlockIndexAt(column, y) != block) return true;
            }
        return false;
    }
};

TEST_F(ClanArrivalTest, CrashedBlocksRaiseTheClanToLevelTwoAndThePortalDeliversASecondDwarf) {
    Worker* first = FirstDwarfOfTheClan();
    ASSERT_NE(first, nullptr);
    CharLevels* clan = CharLevels::Instance();
    ASSERT_EQ(clan->levelTable.size(), 20u) << "the shipped level table";
    ASSERT_EQ(clan->level, 1);
    AIManager* board = AIManager::Instance();
    EXPECT_EQ(board->newWorkerCount, 0);
    // Let the arrival settle; a clan of one at level 1 waits for nobody.
    Step(60);
    EXPECT_EQ(board->respawnTimer, 0.0f);

    const int row = first->GetCell().y + 2;
    int column = first->GetCell().x + 3;
    int crashed = 0;
    while (clan->level == 1 && crashed < 100) {
        ASSERT_TRUE(CrashOneBlock(row, column)) << "no block left to crash";
        ++crashed;
        Step(1);
    }
    ASSERT_EQ(clan->level, 2) << clan->expRules.size() << " rules, " << clan->experience << " experience, column "
                              << column;
    // The shipped rule pays 3 for the first crash and 1 for each later one
    // (an inclusion pays more).
    EXPECT_LE(crashed, 13);
    EXPECT_GE(clan->experience, 15);
    EXPECT_EQ(game->maxMana, 9.0f);
    EXPECT_EQ(game->hud->hintTexts["exp_bar"], std::to_wstring(clan->experience) + L"/60");

    // Within the next tenth of a second the arrival is scheduled, two
    // seconds ahead.
    Step(7);
    EXPECT_EQ(board->newWorkerCount, 1);
    EXPECT_EQ(board->workersToAdd, 0);
    MainWarehouseEntity* portal = MainWarehouseEntity::Current();
    ASSERT_NE(portal, nullptr);
    int frames = 0;
    while (portal->state != 2 && frames < 300) {
        Step(1);
        ++frames;
    }
    EXPECT_EQ(portal->state, 2) << "the portal never opened for the arrival";
    EXPECT_GE(frames, 110);
    EXPECT_LE(frames, 125);
    for (frames = 0; frames < 400 && board->workers.Size() < 2; ++frames) Step(1);
    ASSERT_EQ(board->workers.Size(), 2) << "the portal delivered no second dwarf";
    EXPECT_EQ(board->newWorkerCount, 0);
    EXPECT_EQ(board->CountClanWorkers(), 2);
    // A full clan runs no countdown.
    Step(60);
    EXPECT_EQ(board->respawnTimer, 0.0f);
    EXPECT_EQ(board->shownCountdown, -1);
}

// The portal's first dwarf digs the orders the player gives, and each block
// it digs pays the clan by the shipped "crash_block" rule: 3 for the first,
// 1 for each later one.
TEST_F(ClanArrivalTest, TheFirstDwarfDigsAndEachBlockItDigsPaysTheClan) {
    Worker* first = FirstDwarfOfTheClan();
    ASSERT_NE(first, nullptr);
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    CharLevels* clan = CharLevels::Instance();
    Step(60);
    const int before = clan->experience;
    // Plain ground beside the dwarf, without inclusions (which pay more).
    std::vector<vec2<int>> cells;
    const vec2<int> at = first->GetCell();
    for (int x = at.x + 1; x <= at.x + 8 && cells.size() < 3; ++x) {
        const BlockType* type = w.GetBlockTypeAt(x, at.y + 1);
        if (type && !type->HasParent() && type->HasPropertyOrParent(PROPERTY_DIRT)) cells.push_back({x, at.y + 1});
    }
    ASSERT_EQ(cells.size(), 3u) << "the generated level changed around home";
    for (const vec2<int>& cell : cells) ASSERT_NE(board->AddDigOrder(cell), nullptr);
    auto dug = [&] {
        for (const vec2<int>& cell : cells)
            if (w.GetBlockIndexAt(cell.x, cell.y) >= 0) return false;
        return true;
    };
    for (int frames = 0; frames < 60 * 60 && !dug(); ++frames) Step(1);
    ASSERT_TRUE(dug()) << "the dwarf did not dig its orders";
    EXPECT_EQ(clan->experience - before, 3 + 1 + 1);
}

// The last row of the table stops the level; the bar then shows the whole
// experience as both the next threshold and the span.
TEST_F(ClanArrivalTest, PastTheLastRowTheBarShowsTheExperienceWhole) {
    ASSERT_NE(FirstDwarfOfTheClan(), nullptr);
    CharLevels* clan = CharLevels::Instance();
    const int past = clan->levelTable.back().threshold + 1000;
    clan->LevelUp(past);
    EXPECT_EQ(clan->level, 20);
    EXPECT_EQ(game->hud->hintTexts["exp_bar"], std::to_wstring(past) + L"/" + std::to_wstring(past));
    // Nineteen more dwarves are due, one per level.
    Step(7);
    EXPECT_EQ(AIManager::Instance()->newWorkerCount, 19);
}

// A dwarf short of the clan's level starts the countdown on the HUD and in
// the message log; its end schedules the arrival.
TEST_F(ClanArrivalTest, AMissingDwarfCountsDownOnTheHud) {
    ASSERT_NE(FirstDwarfOfTheClan(), nullptr);
    AIManager* board = AIManager::Instance();
    CharLevels::Instance()->level = 2;
    board->respawnTimer = 65.05f;
    // The countdown's line is shown where the log lets category 1 through.
    Messager::Instance()->mask |= 1;
    // One step of the timer: the HUD shows the time before it runs down.
    for (int frames = 0; frames < 10 && board->respawnTimer == 65.05f; ++frames) Step(1);
    EXPECT_EQ(board->shownCountdown, 65);
    auto* shown = dynamic_cast<engLayoutText*>(game->hud->GetLayout()->FindObject("char_timer"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(testsupport::Narrow(shown->GetArgument(1)), "01");
    EXPECT_EQ(testsupport::Narrow(shown->GetArgument(2)), "05");
    bool logged = false;
    for (const MessageEntry& line : Messager::Instance()->lines)
        if (line.id == 1 && line.category == 1 && line.text == "To spawn worker remains: 64 sec") logged = true;
    EXPECT_TRUE(logged);
    board->respawnTimer = 0.05f;
    for (int frames = 0; frames < 10 && board->newWorkerCount == 0; ++frames) Step(1);
    EXPECT_EQ(board->newWorkerCount, 1);
    EXPECT_EQ(board->respawnTimer, 0.0f);
    for (int frames = 0; frames < 10 && board->shownCountdown != -1; ++frames) Step(1);
    EXPECT_EQ(board->shownCountdown, -1);
}

}  // namespace

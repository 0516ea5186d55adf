// A colony in the running game survives its own save: the dwarves, the
// orders with their holders and the craft requests come back, and a dropped
// item keeps the dwarf that reserved it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/engMemoryFile.h"
#include "objects/DynamicEntity.h"

namespace {

// Saves a game in play with two dwarves, dig orders, a craft request and a dropped item, then
// loads it back into the same game object. The colony is built straight on the board and the
// world, and the counts are taken just before the save. The new state is read only after
// ApplyLoadedGame has followed Load. Links between objects are checked by identity against the new
// roster, since the old pointers belong to the board before the load.
class BoardSaveGameTest : public gametest::PlayingGameTest {};

TEST_F(BoardSaveGameTest, AGameWithDwarvesAndOrdersSavesAndLoads) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    const vec2<int> home = w.trackedCell;
    Worker* first = board->CreateWorker("worker", home);
    Worker* second = board->CreateWorker("worker", vec2<int>(home.x + 1, home.y));
    ASSERT_TRUE(first && second);
    first->personalName = "Brun";
    second->personalName = "Dorna";
    std::vector<vec2<int>> digs;
    // Looks at the five cells three to seven below home and orders digs on the first three, at
    // most, that hold a block; a negative index is an empty cell.
    for (int dy = 3; dy < 8 && digs.size() < 3; ++dy) {
        const vec2<int> cell(home.x, home.y + dy);
        if (w.GetBlockIndexAt(cell.x, cell.y) < 0) continue;
        ASSERT_NE(board->AddDigFrontOrder(cell), nullptr);
        digs.push_back(cell);
    }
    ASSERT_FALSE(digs.empty()) << "the generated level has no ground below home";
    board->orders[0]->worker = second;
    const int plank = ResourceNamed("plank");
    // The request is added only when the data has a plank, so the count is taken afterwards and
    // holds either way.
    if (plank >= 0) board->rodadRequests.push_back(RodadRequest{0, plank, 4.0f, 31});
    const size_t requests = board->rodadRequests.size();
    Ref<DynamicEntity> item(new DynamicEntity(std::max(plank, 0), -1));
    item->position = vec2<float>(home.x * 40.0f + 20.0f, home.y * 40.0f + 20.0f);
    item->worker = second;
    w.dynamicObjects.push_back(item);
    const size_t items = w.dynamicObjects.size();

    engMemoryFile saved;
    ASSERT_TRUE(game->Save(saved));
    engMemoryFile in(saved.Bytes());
    ASSERT_TRUE(game->Load(in));
    game->ApplyLoadedGame();

    AIManager* loaded = AIManager::Instance();
    ASSERT_NE(loaded, board) << "a load makes a new board";
    ASSERT_EQ(loaded->workers.Size(), 2);
    EXPECT_EQ(loaded->workers[0]->cell, home);
    EXPECT_EQ(loaded->workers[1]->cell, vec2<int>(home.x + 1, home.y));
    std::vector<vec2<int>> cells;
    for (const Ref<CharTask>& order : loaded->orders) {
        EXPECT_EQ(order->kind, CharTaskKind::Dig);
        cells.push_back(order->cell);
    }
    EXPECT_EQ(cells, digs);
    EXPECT_EQ(loaded->orders[0]->worker, loaded->workers[1].Get());
    EXPECT_EQ(loaded->rodadRequests.size(), requests);

    // Goes through game->world again, not through w, which was taken before the load.
    ASSERT_EQ(game->world->dynamicObjects.size(), items);
    DynamicEntity* back = game->world->dynamicObjects.back().Get();
    EXPECT_EQ(back->worker, loaded->workers[1].Get()) << "the reservation names its dwarf again";
    Step(10);
    EXPECT_EQ(AIManager::Instance()->workers.Size(), 2);
}

}  // namespace

// Through the real game frame on the generated level: a craft request at a
// workbench the colony built becomes an order, a dwarf walks there, works
// and leaves the product; a siege sends a dwarf home; and a click walks the
// steered dwarf to a cell.
#include <gtest/gtest.h>

#include <vector>

#include "PlayingGameFixture.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "objects/DynamicEntity.h"
#include "session/Sounds.h"
#include "world/nature/BlocksManager.h"

namespace {

class CraftAndWalkEndToEndTest : public gametest::PlayingGameTest {
protected:
    // A dwarf made at home that has landed there.
    Ref<Worker> LandedDwarf() {
        Ref<Worker> dwarf(AIManager::Instance()->CreateWorker("worker", game->world->trackedCell));
        EXPECT_TRUE(dwarf);
        if (dwarf) Step(30);
        return dwarf;
    }
    // A free cell with ground under it on the home row, dx columns from home.
    vec2<int> FreeCellBesideHome(int dx) const {
        const World& w = *game->world;
        const vec2<int> at(w.trackedCell.x + dx, w.trackedCell.y);
        EXPECT_LT(w.GetBlockIndexAt(at.x, at.y), 0) << "the generated level changed around home";
        EXPECT_GE(w.GetBlockIndexAt(at.x, at.y + 1), 0) << "the generated level changed around home";
        return at;
    }
    bool Clicked(const vec2<int>& cell) {
        const World& w = *game->world;
        const float b = static_cast<float>(w.blockSize);
        const vec2<float> screen = w.WorldToScreen(
            vec2<float>((static_cast<float>(cell.x) + 0.5f) * b, (static_cast<float>(cell.y) + 0.5f) * b));
        return game->OnWorldClick(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
};

TEST_F(CraftAndWalkEndToEndTest, ACraftRequestAtTheWorkbenchLeavesItsProductBesideTheBench) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    Ref<Worker> dwarf = LandedDwarf();
    ASSERT_TRUE(dwarf);
    ASSERT_EQ(dwarf->cell, w.trackedCell);
    // Unskilled, whatever skill it was born with: the bench's carpentry would
    // shorten the work.
    dwarf->skills.entries.clear();
    // The game's own sound bank, past its start-up silence.
    Sounds* sounds = Sounds::PeekInstance();
    ASSERT_NE(sounds, nullptr);
    for (int frames = 0; frames < 180 && sounds->startupSilence > 0.0f; ++frames) Step(1);

    const vec2<int> bench = FreeCellBesideHome(2);
    const int benchType = w.FindBlockTypeIndex(HashStringBase<32>("workbench"));
    ASSERT_GE(benchType, 0);
    w.BuildBlock(bench.x, bench.y, benchType, 0, true, false);
    ASSERT_NE(BlocksManager::Instance()->GetAt(bench), nullptr) << "the bench is a station";

    // Planks are cut by hand; a plank wall is made at the bench.
    const int wall = ResourceNamed("plank_wall");
    ASSERT_GE(wall, 0);
    board->AddRodadRequests(wall, 1);
    ASSERT_EQ(board->rodadRequests.size(), 1u);
    const float workTime = board->rodadRequests[0].workTime;
    EXPECT_GT(workTime, 0.0f);

    // The next pass makes the order at the bench and hands it over.
    int frames = 0;
    for (; frames < 120 && dwarf->job != AIAction::Rodad; ++frames) Step(1);
    ASSERT_EQ(dwarf->job, AIAction::Rodad);
    CharTask* order = board->FindTaskAt(bench, CharTaskKind::Craft);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->worker, dwarf.Get());

    // The walk, the work and the product.
    const size_t before = w.dynamicObjects.size();
    int working = 0;
    bool sawing = true;
    for (frames = 0; frames < 1200 && !board->rodadRequests.empty(); ++frames) {
        Step(1);
        if (dwarf->state != AIAction::Rodad) continue;
        ++working;
        sawing = sawing && dwarf->workSound && dwarf->workSound->sound &&
                 dwarf->workSound->sound->name == HashStringBase<32>("rodad_wood");
    }
    EXPECT_TRUE(sawing) << "the bench's work sound plays while the dwarf works";
    EXPECT_FALSE(dwarf->workSound) << "and stops with the work";
    EXPECT_TRUE(board->rodadRequests.empty());
    EXPECT_EQ(board->FindTaskAt(bench, CharTaskKind::Craft), nullptr);
    EXPECT_NEAR(static_cast<float>(working) / 60.0f, workTime, 0.1f) << "the bench's plain rate, an unskilled dwarf";
    EXPECT_EQ(dwarf->job, AIAction::None);
    bool product = false;
    for (size_t i = before; i < w.dynamicObjects.size(); ++i)
        product |=
            w.dynamicObjects[i]->resourceIndex == wall && w.DynamicObjectCell(*w.dynamicObjects[i]).x == bench.x;
    EXPECT_TRUE(product) << "the plank wall lies at the bench";
}

TEST_F(CraftAndWalkEndToEndTest, InASiegeADwarfAwayFromHomeRunsBackAndKnowsItselfSheltered) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    // A place to stand on the surface six to ten columns left of home.
    vec2<int> away(-1, -1);
    for (int dx = -6; dx >= -10 && away.x < 0; --dx)
        for (int y = w.trackedCell.y - 6; y <= w.trackedCell.y + 6 && away.x < 0; ++y) {
            const int x = w.trackedCell.x + dx;
            if (w.GetBlockIndexAt(x, y) < 0 && w.GetBlockIndexAt(x, y - 1) < 0 && w.GetBlockIndexAt(x, y + 1) >= 0)
                away = vec2<int>(x, y);
        }
    ASSERT_GE(away.x, 0) << "the generated level changed around home";
    Ref<Worker> dwarf(board->CreateWorker("worker", away));
    ASSERT_TRUE(dwarf);
    Step(30);
    ASSERT_FALSE(board->IsNearHome(dwarf->cell));

    game->siegeMode = 1;
    Step(1);
    EXPECT_TRUE(dwarf->siegeFlags[0]) << "it heads for shelter";
    int frames = 0;
    for (; frames < 1800 && !dwarf->siegeFlags[1]; ++frames) Step(1);
    EXPECT_TRUE(dwarf->siegeFlags[1]) << "it got home";
    EXPECT_TRUE(board->IsNearHome(dwarf->cell));
    game->siegeMode = 0;
}

TEST_F(CraftAndWalkEndToEndTest, AClickWalksTheSteeredIdleDwarfButNotAFightingOne) {
    Load();
    Play();
    Ref<Worker> dwarf = LandedDwarf();
    ASSERT_TRUE(dwarf);
    game->SelectCreature(dwarf.Get());
    ASSERT_TRUE(dwarf->directControl);
    const vec2<int> target = FreeCellBesideHome(2);

    EXPECT_TRUE(Clicked(target));
    EXPECT_EQ(dwarf->job, AIAction::Roam);
    int frames = 0;
    for (; frames < 600 && !(dwarf->cell == target && dwarf->job != AIAction::Roam); ++frames) Step(1);
    EXPECT_EQ(dwarf->cell, target) << "the dwarf walked to the clicked cell";
    EXPECT_EQ(dwarf->job, AIAction::None) << "there it is steered again";
    EXPECT_TRUE(dwarf->directControl);

    dwarf->SetJob(AIAction::Attack);
    dwarf->SetState(AIAction::None);
    const vec2<int> back = FreeCellBesideHome(0);
    Clicked(back);
    EXPECT_EQ(dwarf->job, AIAction::Attack);
    EXPECT_TRUE(dwarf->requests.empty()) << "no walk was asked for";
}

}  // namespace

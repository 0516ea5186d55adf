// The dig order from the click to the empty cell, through the real game
// frame (1/60 s) on the generated level: a dwarf the board makes at home,
// a click on the dirt two cells away and the dig chosen from its menu, the
// board's next pass, the walk, the stone dagger's swings landing on the
// "attack" events of the shipped dwarf skeleton, and the block's drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Sounds.h"

namespace {

class DigEndToEndTest : public gametest::PlayingGameTest {
protected:
};

TEST_F(DigEndToEndTest, ADwarfFromHomeDigsTheClickedDirtAndLeavesItsDrops) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    const vec2<int> home = w.trackedCell;
    Ref<Worker> dwarf(board->CreateWorker("worker", home));
    ASSERT_TRUE(dwarf);
    EXPECT_GT(dwarf->box.size.x, 0.0f);  // a body to stand on the ground with

    // The dirt under the surface two columns from home.
    const vec2<int> target(home.x + 2, home.y + 1);
    const int block = w.GetBlockIndexAt(target.x, target.y);
    const BlockType* dirt = w.GetBlockType(block);
    ASSERT_TRUE(dirt && dirt->HasPropertyOrParent(PROPERTY_DIRT)) << "the generated level changed around home";
    ASSERT_LT(w.GetBlockIndexAt(target.x, target.y - 1), 0);

    Step(30);  // the new dwarf lands at home
    ASSERT_EQ(dwarf->cell, home);
    // The game's own sound bank, past its start-up silence.
    Sounds* sounds = Sounds::PeekInstance();
    ASSERT_NE(sounds, nullptr);
    for (int frames = 0; frames < 180 && sounds->startupSilence > 0.0f; ++frames) Step(1);
    ASSERT_LE(sounds->startupSilence, 0.0f);
    ASSERT_EQ(dwarf->cell, home);
    auto selectDigVoices = [sounds] {
        int count = 0;
        for (const Ref<SoundInstance>& voice : sounds->instances)
            if (voice->sound && voice->sound->name == HashStringBase<32>("select_dig")) ++count;
        return count;
    };
    const int voicesBefore = selectDigVoices();

    const float b = static_cast<float>(w.blockSize);
    const vec2<float> screen = w.WorldToScreen(
        vec2<float>((static_cast<float>(target.x) + 0.5f) * b, (static_cast<float>(target.y) + 0.5f) * b));
    EXPECT_TRUE(game->OnWorldClick(static_cast<int>(screen.x), static_cast<int>(screen.y)));
    // Dirt is mined, front and back alike: the menu's single "MDig" entry is
    // carried out at once and the menu goes.
    EXPECT_FALSE(game->actionMenu);
    EXPECT_EQ(selectDigVoices(), voicesBefore + 1) << "the dig plays \"select_dig\"";
    ASSERT_EQ(board->orders.Size(), 1);
    Ref<CharTask> order = board->orders[0];
    EXPECT_EQ(order->cell, target);
    EXPECT_EQ(order->kind, CharTaskKind::Dig);
    EXPECT_EQ(order->layer, 1);
    EXPECT_EQ(order->worker, nullptr);

    // The next pass (every 0.1 s) hands the order over: the search, then the dig.
    std::vector<int> jobs;
    int frames = 0;
    for (; frames < 12 && dwarf->job != AIAction::Dig; ++frames) {
        Step(1);
        if (dwarf->job != AIAction::None && (jobs.empty() || jobs.back() != dwarf->job)) jobs.push_back(dwarf->job);
    }
    EXPECT_EQ(jobs, (std::vector<int>{AIAction::WaitForPath, AIAction::Dig}));
    EXPECT_EQ(order->worker, dwarf.Get());
    EXPECT_EQ(dwarf->state, AIAction::Walk);

    // The walk, the swings and the end of the dig.
    const size_t objectsBefore = w.dynamicObjects.size();
    int swingFrames = 0;
    for (frames = 0; frames < 600 && w.GetBlockIndexAt(target.x, target.y) == block; ++frames) {
        Step(1);
        if (dwarf->state == AIAction::Dig) ++swingFrames;
        ASSERT_NE(dwarf->job, AIAction::None) << "the dwarf gave the dig up at frame " << frames;
    }
    EXPECT_LT(w.GetBlockIndexAt(target.x, target.y), 0);
    EXPECT_GT(swingFrames, 0);
    EXPECT_LT(swingFrames, 120);  // one landed blow ends a plain dirt dig
    EXPECT_EQ(dwarf->currentTool, ResourceNamed("stone_dagger"));
    EXPECT_EQ(board->orders.Size(), 0);
    EXPECT_FALSE(dwarf->currentOrder);
    EXPECT_EQ(board->FindTaskAt(target, CharTaskKind::Dig), nullptr);
    ASSERT_FALSE(dwarf->dugObjects.empty());
    EXPECT_GT(w.dynamicObjects.size(), objectsBefore);
    for (const Ref<DynamicEntity>& drop : dwarf->dugObjects) {
        EXPECT_EQ(drop->resourceIndex, ResourceNamed("dirt"));
        EXPECT_NEAR(drop->position.x, (static_cast<float>(target.x) + 0.5f) * b, b);
    }
    // A pause after the dig, then the dwarf is free again.
    EXPECT_EQ(dwarf->job, AIAction::TimedAction);
    EXPECT_EQ(dwarf->timedActionKind, 1);
}

}  // namespace

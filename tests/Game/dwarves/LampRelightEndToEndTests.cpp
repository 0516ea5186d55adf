// A flooded lamp in the running game: rising water puts the shipped hanging
// lamp out, and once the water is gone the dwarf standing by relights it.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "quests/TaskManager.h"
#include "world/water/Water.h"

namespace {

// Lights a hanging lamp beside home and raises the water until its light record is gone and
// CELL_OPEN marks it dark. No light order may stand while the cell is wet. Once it is dry, stepped
// frames let the dwarf relight it, which brings the record back and leaves no order behind.
class LampRelightTest : public gametest::PlayingGameTest {};

TEST_F(LampRelightTest, ADwarfRelightsALampOnceTheWaterIsGone) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    const vec2<int> home = w.trackedCell;
    Ref<Worker> dwarf(board->CreateWorker("worker", home));
    ASSERT_TRUE(dwarf);
    Step(30);
    const vec2<int> lamp(home.x + 1, home.y);
    ASSERT_LT(w.GetBlockIndexAt(lamp.x, lamp.y), 0) << "the generated level changed around home";
    const int lampType = w.FindBlockTypeIndex(HashStringBase<32>("hanging_lamp"));
    ASSERT_GE(lampType, 0);
    w.SetBlock(lamp.x, lamp.y, lampType, false);
    AIManager::SwitchLight(lamp.x, lamp.y, true);
    ASSERT_GE(w.FindStaticLight(lamp), 0);

    // Water levels count up from the map's bottom row, five to a cell, so base is where the lamp's
    // cell begins and base + 2 lies inside it.
    const int base = (w.height - lamp.y - 1) * 5;
    Water::Instance()->SetSubLevel(lamp.x, base + 2);
    EXPECT_LT(w.FindStaticLight(lamp), 0);
    EXPECT_TRUE(w.TestCellFlag(lamp.x, lamp.y, CELL_OPEN));
    Step(30);
    EXPECT_EQ(board->FindTaskAt(lamp, CharTaskKind::Light), nullptr) << "no order while under water";

    w.CellAt(lamp.x, lamp.y)->water = 0;
    // Relighting clears the flag, so the wait ends then, or after 20 seconds of frames.
    for (int frames = 0; frames < 60 * 20 && w.TestCellFlag(lamp.x, lamp.y, CELL_OPEN); ++frames) Step(1);
    EXPECT_FALSE(w.TestCellFlag(lamp.x, lamp.y, CELL_OPEN)) << "the dwarf never relit the lamp";
    EXPECT_GE(w.FindStaticLight(lamp), 0);
    EXPECT_EQ(board->FindTaskAt(lamp, CharTaskKind::Light), nullptr);
}

}  // namespace

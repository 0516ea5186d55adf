// The storage as a player sees it: the real game on a real OpenGL device,
// in play, opens its storage over the level and draws its own frame; the
// regions of the grid, the craft cells and the result slot are compared
// before and after they are filled. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "InventoryTestSupport.h"
#include "DialogPixelFixture.h"
#include "framework/ui/DialogManager.h"
#include "ui/FastPanelDialog.h"
#include "ui/RodadTablePanel.h"

namespace {

class StoragePixels : public gametest::DialogPixelTest {};

constexpr double kInvShown = 2.0;
constexpr double kInvSame = 0.5;

TEST_F(StoragePixels, TheStorageWithAFilledGridAndAWaitingResultIsDrawnOverTheLevel) {
    StartInPlay();
    World& world = *game->world;
    const std::vector<int> items = invtest::ListOnlyIn(world, 4, APPLICATION_BLOCK);
    ASSERT_EQ(items.size(), 4u);
    for (int r : items) world.resources[static_cast<size_t>(r)].stock = 10;
    const std::vector<uint8_t> level = Frame();

    game->OnKey(73, true);
    game->OnKey(73, false);
    // Past the opening fade.
    Step(40);
    InventoryDialog* storage = game->inventoryDialog.Get();
    ASSERT_NE(storage, nullptr);
    engLayout* layout = storage->GetLayout();
    engLayoutObject* cells = layout->FindObject("rodad_group");
    engLayoutObject* result = layout->FindObject("rodad_result");
    ASSERT_NE(cells, nullptr);
    ASSERT_NE(result, nullptr);
    const gametest::PixelRegion slot = RegionOf(storage->SlotObject(0)->FindByVar("inv_icon"));
    const gametest::PixelRegion emptySlot = RegionOf(storage->SlotObject(19));
    const gametest::PixelRegion cell0 = RegionOf(cells->GetChild(0));
    const gametest::PixelRegion cell8 = RegionOf(cells->GetChild(8));
    const gametest::PixelRegion resultRegion = RegionOf(result);
    for (const gametest::PixelRegion& r : {slot, emptySlot, cell0, cell8, resultRegion})
        ASSERT_FALSE(r.Empty()) << "an object is off the window";
    const std::vector<uint8_t> open = Frame();
    EXPECT_GT(Difference(level, open, slot), kInvShown) << "the storage is not drawn over the level";

    RodadTablePanel& panel = *storage->rodadPanel;
    ASSERT_TRUE(panel.SetCell(0, items[0]));
    ASSERT_TRUE(panel.SetCell(1, items[1]));
    panel.resultResource = items[2];
    panel.resultCount = 3;
    panel.Refresh();
    panel.UpdateResult();
    Step(2);
    const std::vector<uint8_t> filled = Frame();
    EXPECT_GT(Difference(open, filled, cell0), kInvShown) << "the unit in the first cell is not drawn";
    EXPECT_LT(Difference(open, filled, cell8), kInvSame) << "the empty last cell changed";
    EXPECT_GT(Difference(open, filled, resultRegion), kInvShown) << "the waiting result is not drawn";
    EXPECT_LT(Difference(open, filled, emptySlot), kInvSame) << "an empty slot of the grid changed";
}

}  // namespace

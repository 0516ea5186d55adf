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
#include "PlayingGamePixelFixture.h"
#include "framework/ui/DialogManager.h"
#include "ui/FastPanelDialog.h"
#include "ui/RodadTablePanel.h"

namespace {

struct InvPixRegion {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

class StoragePixels : public gametest::PlayingGamePixelTest {
protected:
    void StartInPlay() {
        Load();
        Play();
        Step(30);
        NoLightingSwitch = true;
        if (game->hud) game->hud->fireflies.reset();
        const int* screen = app->GetScreenSize();
        screenW = static_cast<float>(screen[0]);
        screenH = static_cast<float>(screen[1]);
        DialogManager::Instance()->RelayoutAll();
        Frame();
        ASSERT_GT(width, 0);
    }
    InvPixRegion RegionOf(engLayoutObject* object) {
        InvPixRegion r;
        if (!object) return r;
        vec2<float> scale(1.0f, 1.0f);
        for (engLayoutObject* o = object; o; o = o->GetParent()) {
            scale.x *= o->GetScale().x;
            scale.y *= o->GetScale().y;
        }
        const vec2<float> c = object->GetWorldPosition();
        const vec2<float> half(object->GetSize().x * std::abs(scale.x) * 0.5f,
                               object->GetSize().y * std::abs(scale.y) * 0.5f);
        const float sx = static_cast<float>(width) / screenW;
        const float sy = static_cast<float>(height) / screenH;
        r.x0 = std::max(0, static_cast<int>((c.x - half.x) * sx));
        r.y0 = std::max(0, static_cast<int>((c.y - half.y) * sy));
        r.x1 = std::min(width, static_cast<int>((c.x + half.x) * sx));
        r.y1 = std::min(height, static_cast<int>((c.y + half.y) * sy));
        return r;
    }
    double Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const InvPixRegion& r) const {
        long sum = 0;
        long count = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                for (int k = 0; k < 3; ++k) sum += std::abs(a[at + k] - b[at + k]);
                count += 3;
            }
        return count ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
    }

    float screenW = 0.0f;
    float screenH = 0.0f;
};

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
    const InvPixRegion slot = RegionOf(storage->SlotObject(0)->FindByVar("inv_icon"));
    const InvPixRegion emptySlot = RegionOf(storage->SlotObject(19));
    const InvPixRegion cell0 = RegionOf(cells->GetChild(0));
    const InvPixRegion cell8 = RegionOf(cells->GetChild(8));
    const InvPixRegion resultRegion = RegionOf(result);
    for (const InvPixRegion& r : {slot, emptySlot, cell0, cell8, resultRegion})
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

// A lift as the player sees it: the real game over the shipped archives on a
// real OpenGL device draws its own frame with the lift's platform at one
// floor and then at another. The platform shows where its offset puts it,
// and the column beside the shaft stays as it was. Needs a display; skipped
// without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "objects/ElevatorEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class LiftPixels : public gametest::PlayingGamePixelTest {};

TEST_F(LiftPixels, ThePlatformIsDrawnAtItsOffsetDownTheShaft) {
    Load();
    Play();
    World& w = *game->world;
    NoLightingSwitch = true;
    const Item* type = w.FindItem(HashStringBase<32>("elevator"));
    ASSERT_NE(type, nullptr) << "the shipped lift";
    const float b = static_cast<float>(w.blockSize);
    const vec2<int> head(w.trackedCell.x + 2, w.trackedCell.y - 3);
    Ref<ElevatorEntity> lift(new ElevatorEntity(type));
    lift->SetCell(head.x, head.y);
    lift->shaftLength = 7;
    w.objects.push_back(Ref<ItemEntity>(lift.Get()));
    w.CenterViewOn(vec2<float>((static_cast<float>(head.x) + 0.5f) * b, (static_cast<float>(head.y) + 3.0f) * b));

    lift->floor = 1;
    lift->offset = b;
    const std::vector<uint8_t> high = Frame();
    lift->floor = 4;
    lift->offset = 4.0f * b;
    const std::vector<uint8_t> low = Frame();

    // The platform's picture is two cells high, its top half a cell above
    // the lift's centre plus the offset; its planks lie a little below the
    // picture's middle.
    const float x0 = static_cast<float>(head.x) * b + 2.0f, x1 = x0 + b - 4.0f;
    const float planks = (static_cast<float>(head.y) + 3.5f) * b + 1.15f * b;
    const float moved = ChangedShare(high, low, vec2<float>(x0, planks), vec2<float>(x1, planks + 0.25f * b));
    ASSERT_GE(moved, 0.0f) << "the platform is not in the window";
    EXPECT_GT(moved, 0.3f);
    const float beside =
        ChangedShare(high, low, vec2<float>(x0 + 3.0f * b, planks - b), vec2<float>(x1 + 3.0f * b, planks + b));
    ASSERT_GE(beside, 0.0f);
    EXPECT_LT(beside, 0.02f);
}

}  // namespace

// A plain world object as the player sees it: the real game over the shipped
// archives on a real OpenGL device draws its own frame with a crate standing
// in view and without it. The crate's picture fills its cell, and the cell
// beside stays as it was. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class ObjectPixels : public gametest::PlayingGamePixelTest {};

TEST_F(ObjectPixels, ACrateIsDrawnFromItsItemTypeInItsCell) {
    Load();
    Play();
    World& w = *game->world;
    NoLightingSwitch = true;
    const Item* type = w.FindItem(HashStringBase<32>("crate"));
    ASSERT_NE(type, nullptr) << "the shipped crate";
    const float b = static_cast<float>(w.blockSize);
    const vec2<int> at(w.trackedCell.x + 2, w.trackedCell.y - 2);
    Ref<ItemEntity> crate(new ItemEntity(type));
    crate->SetCell(at.x, at.y);
    crate->hiddenWhenUnrevealed = 0;
    crate->lightTinted = false;
    w.objects.push_back(crate);
    w.CenterViewOn(vec2<float>((static_cast<float>(at.x) + 0.5f) * b, (static_cast<float>(at.y) + 0.5f) * b));

    crate->visible = 0;
    const std::vector<uint8_t> without = Frame();
    crate->visible = 1;
    const std::vector<uint8_t> with = Frame();

    const vec2<float> from(static_cast<float>(at.x) * b + 6.0f, static_cast<float>(at.y) * b + 8.0f);
    const vec2<float> to(from.x + b - 12.0f, from.y + b - 14.0f);
    const float drawn = ChangedShare(without, with, from, to);
    ASSERT_GE(drawn, 0.0f) << "the crate is not in the window";
    EXPECT_GT(drawn, 0.3f);
    const float beside =
        ChangedShare(without, with, vec2<float>(from.x + 2.0f * b, from.y), vec2<float>(to.x + 2.0f * b, to.y));
    ASSERT_GE(beside, 0.0f);
    EXPECT_LT(beside, 0.02f);
}

}  // namespace

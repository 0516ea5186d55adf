// A magic portal pair as the player sees it: the real game over the shipped
// archives on a real OpenGL device, the portal scroll cast in a room of the
// generated level with the colony's home at its other end. Each portal shows
// the time its network has left above it; with no time left the countdown
// is not drawn at all. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <vector>

#include "PlayingGamePixelFixture.h"
#include "objects/MPortal.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

class MagicPortalPixels : public gametest::PlayingGamePixelTest {};

TEST_F(MagicPortalPixels, APortalPairShowsItsCountdownAboveEachEnd) {
    Load();
    Play();
    World& w = *game->world;
    NoLightingSwitch = true;
    const vec2<int> room = HollowRoom(14, 4);
    ASSERT_GE(room.x, 0) << "no rock for the room";
    for (int y = room.y - 3; y <= room.y + 1; ++y)
        for (int x = room.x - 4; x <= room.x + 11; ++x) w.ClearCellFlags(x, y, CELL_UNREVEALED);
    w.trackedCell = room;
    game->maxMana = game->mana = 1000.0f;
    const vec2<int> cast(room.x + 8, room.y);
    game->CastSpell(cast, w.FindResourceIndex(HashStringBase<32>("mportal")));
    MPortal* portal = MPortal::FindAt(cast);
    ASSERT_NE(portal, nullptr);
    ASSERT_EQ(portal->links.size(), 1u);
    MPortal* far = portal->links[0];
    Step(2);
    const float b = static_cast<float>(w.blockSize);
    // Both ends in the view, whatever room the level gave.
    w.CenterViewOn(vec2<float>((portal->position.x + far->position.x) * 0.5f, portal->position.y));
    // The box the countdown takes above a portal, and the portal's own
    // floor below it.
    const auto above = [b](const MPortal* end) {
        return std::make_pair(vec2<float>(end->position.x - 1.2f * b, end->position.y - 1.6f * b),
                              vec2<float>(end->position.x + 1.2f * b, end->position.y - 0.6f * b));
    };
    const auto floor = [b](const MPortal* end) {
        return std::make_pair(vec2<float>(end->position.x - 0.5f * b, end->position.y + 0.6f * b),
                              vec2<float>(end->position.x + 0.5f * b, end->position.y + 1.4f * b));
    };

    // Frames are drawn without updates: only the countdown differs.
    portal->lifetime = far->lifetime = 600.0f;
    const std::vector<uint8_t> shown = Frame();
    portal->lifetime = -0.5f;
    const std::vector<uint8_t> none = Frame();
    for (const MPortal* end : {portal, far}) {
        SCOPED_TRACE(end == portal ? "the cast end" : "the home end");
        const auto box = above(end);
        const float text = ChangedShare(shown, none, box.first, box.second);
        ASSERT_GE(text, 0.0f) << "the countdown is not in the window";
        EXPECT_GT(text, 0.03f) << "\"10:00\" drawn, then nothing at alpha 0";
        const auto under = floor(end);
        const float still = ChangedShare(shown, none, under.first, under.second);
        ASSERT_GE(still, 0.0f);
        EXPECT_LT(still, 0.01f);
    }
    // The home end shows the network's smallest time: "0:59" is not "10:00".
    far->lifetime = 59.6f;
    portal->lifetime = 600.0f;
    const std::vector<uint8_t> lower = Frame();
    const auto box = above(far);
    EXPECT_GT(ChangedShare(shown, lower, box.first, box.second), 0.01f);
}

}  // namespace

// The light spell as the player sees it: in a dark room hollowed out of the
// rock of the generated level, the light scroll cast through the game lights
// the room round the cell in the game's own frame, drawn on a real OpenGL
// device and read back, and the room goes dark again once the spell's time is
// up. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "objects/MLight.h"
#include "session/Game.h"
#include "ui/MiniMap.h"
#include "world/DynamicLighting.h"
#include "world/World.h"

namespace {

class LightSpellPixels : public gametest::PlayingGamePixelTest {
protected:
    ~LightSpellPixels() override { MiniMap::ClearInstance(); }
    // The summed colour of a world rectangle's pixels in a frame.
    double Brightness(const std::vector<uint8_t>& frame, const vec2<float>& from, const vec2<float>& to) const {
        const vec2<float> p = InWindow(from);
        const vec2<float> q = InWindow(to);
        double sum = 0.0;
        for (int y = static_cast<int>(p.y); y < static_cast<int>(q.y); ++y)
            for (int x = static_cast<int>(p.x); x < static_cast<int>(q.x); ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                sum += frame[at] + frame[at + 1] + frame[at + 2];
            }
        return sum;
    }
};

TEST_F(LightSpellPixels, ACastLightLightsTheDarkRoomAroundItsCellUntilItsTimeIsUp) {
    Load();
    Play();
    // The panel's minimap would lie over the room's pixels.
    MiniMap::Instance()->shown = false;
    World& w = *game->world;
    const vec2<int> floor = HollowRoom(11, 7);
    ASSERT_GE(floor.x, 0) << "no rock for the room";
    // The room seen, its middle the light's cell.
    for (int y = floor.y - 6; y <= floor.y + 2; ++y)
        for (int x = floor.x - 4; x <= floor.x + 8; ++x) w.ClearCellFlags(x, y, CELL_UNREVEALED);
    const vec2<int> cell(floor.x + 2, floor.y - 2);
    // No dwarf's lamp reaches it.
    for (DLight* light : DynamicLighting::Instance()->lights) light->intensity = 0.0f;
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> centre = w.CellCenter(cell);
    w.CenterViewOn(centre);
    Step(2);
    const vec2<float> from(centre.x - 2.5f * b, centre.y - 2.5f * b), to(centre.x + 2.5f * b, centre.y + 2.5f * b);
    const std::vector<uint8_t> dark = Frame();
    ASSERT_GE(ChangedShare(dark, dark, from, to), 0.0f) << "the room is not in the window";

    game->maxMana = game->mana = 100.0f;
    game->CastSpell(cell, ResourceNamed("mlight"));
    ASSERT_FALSE(w.objects.empty());
    ASSERT_GE(w.FindStaticLight(cell), 0) << "the spell's light";
    Step(2);
    const std::vector<uint8_t> lit = Frame();
    EXPECT_GT(ChangedShare(dark, lit, from, to), 0.3f) << "the room round the cell changes";
    EXPECT_GT(Brightness(lit, from, to), 1.5 * Brightness(dark, from, to)) << "and is brighter";

    // Its 60 s over, the light goes with the spell.
    Step(61 * 10, 0.1f);
    EXPECT_LT(w.FindStaticLight(cell), 0);
    for (DLight* light : DynamicLighting::Instance()->lights) light->intensity = 0.0f;
    w.CenterViewOn(centre);
    Step(2);
    const std::vector<uint8_t> after = Frame();
    // The level's own light moved on meanwhile; the spell's is gone.
    EXPECT_GT(ChangedShare(lit, after, from, to), 0.3f);
    EXPECT_LT(Brightness(after, from, to), 0.6 * Brightness(lit, from, to)) << "dark again";
}

}  // namespace

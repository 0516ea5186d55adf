// An explosion in the real game over the shipped archives, on the level its
// loading steps generate, drawn on a real OpenGL device and read back: cast
// from its scroll on solid rock, half a second later the blasted cells hold
// no blocks and no longer draw them, while nothing changes away from the
// hole. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "data/LevelConfig.h"
#include "objects/MExplosion.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

class ExplosionPixels : public gametest::PlayingGamePixelTest {
protected:
    // The centre of a square of solid, opaque rock 2 × half + 1 cells wide
    // below the surface; (-1, -1) when there is none.
    vec2<int> SolidRock(int half) const {
        const World& w = *game->world;
        for (int y = w.horizonRow + 8 + half; y + half < w.height - 8; ++y)
            for (int x = 8 + half; x + half < w.width - 8; ++x) {
                bool solid = true;
                for (int dy = -half; dy <= half && solid; ++dy)
                    for (int dx = -half; dx <= half && solid; ++dx) {
                        const WorldCell* cell = w.CellAt(x + dx, y + dy);
                        const BlockType* type = w.GetBlockTypeAt(x + dx, y + dy);
                        solid = cell && cell->fg >= 0 && cell->fg != w.lavaType && type && !type->through;
                    }
                if (solid) return vec2<int>(x, y);
            }
        return vec2<int>(-1, -1);
    }
    // A frame once two in a row are the same.
    std::vector<uint8_t> Settled() {
        std::vector<uint8_t> last = Frame();
        for (int i = 0; i < 30; ++i) {
            std::vector<uint8_t> next = Frame();
            if (next == last) return next;
            last = std::move(next);
        }
        ADD_FAILURE() << "the frame does not settle";
        return last;
    }
};

TEST_F(ExplosionPixels, TheBlastedCellsNoLongerDrawTheirBlocks) {
    Load();
    Play();
    Step(60);
    World& w = *game->world;
    // Deep rock is dark: the test looks at the blocks, not at the light.
    NoLightingSwitch = true;
    // The cells the blast digs earn clan levels; the wave those would start
    // and its notice are not the ground's business.
    LevelConfig::Instance()->monstersWaveLevel = 1000;
    const vec2<int> centre = SolidRock(6);
    ASSERT_GE(centre.x, 0) << "no solid rock on the level";
    SCOPED_TRACE(std::to_string(centre.x) + ", " + std::to_string(centre.y));
    // Seen well past the blast, which reveals what it lays open.
    w.RevealAround(centre, 16);
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> middle = w.CellCenter(centre);
    // The view's size in the world is the one the last frame drew with:
    // placed again until a frame no longer moves where it goes.
    const auto show = [&] {
        vec2<float> last(1e9f, 1e9f);
        for (int i = 0; i < 10; ++i) {
            w.CenterViewOn(vec2<float>(middle.x - w.viewSizeWorld.x * 0.25f, middle.y - w.viewSizeWorld.y * 0.25f));
            if (w.scroll == last) break;
            last = w.scroll;
            Frame();
        }
        return Settled();
    };
    const std::vector<uint8_t> before = show();

    game->maxMana = game->mana = 1000.0f;
    game->CastSpell(centre, ResourceNamed("mexplosion"));
    ASSERT_FALSE(w.objects.empty());
    ASSERT_NE(dynamic_cast<MExplosion*>(w.objects.back().Get()), nullptr) << "the cast made no explosion";
    // The fuse burns down as the World updates the object; the rest of the
    // game holds still, so that the view stays where it was.
    const Ref<ItemEntity> blast = w.objects.back();
    for (int i = 0; i < 40; ++i) blast->Update(FRAME);
    EXPECT_TRUE(blast->removed);
    // The 5 × 5 cells around the centre lie well inside the radius.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const WorldCell* now = w.CellAt(centre.x + dx, centre.y + dy);
            EXPECT_EQ(now->fg, -1) << dx << ", " << dy;
            EXPECT_EQ(now->bg, -1) << dx << ", " << dy;
        }
    // Neither the smoke nor what the blast threw is the ground's business.
    w.dynamicObjects.clear();
    Effecter::ClearInstance();
    const std::vector<uint8_t> after = show();

    const vec2<float> from((static_cast<float>(centre.x) - 2.0f) * b, (static_cast<float>(centre.y) - 2.0f) * b);
    const vec2<float> to((static_cast<float>(centre.x) + 3.0f) * b, (static_cast<float>(centre.y) + 3.0f) * b);
    const float inside = ChangedShare(before, after, from, to);
    ASSERT_GE(inside, 0.0f) << "the hole is not in the window";
    EXPECT_GT(inside, 0.6f);
    // Ten cells aside, past the blast's reach, nothing changed.
    float away = -1.0f;
    for (float side : {-10.0f, 10.0f}) {
        if (away >= 0.0f) break;
        away = ChangedShare(before, after, vec2<float>(from.x + side * b, from.y), vec2<float>(to.x + side * b, to.y));
    }
    ASSERT_GE(away, 0.0f) << "the rock beside is not in the window";
    EXPECT_LT(away, 0.02f);
}

}  // namespace

// The compass and the explosion cast from their shipped scrolls in the real
// Game on the level its loading steps generate, and run by its own frames:
// the compass stands its shipped time and goes, the explosion goes off half
// a second after the cast and leaves a hole; each cast is paid in mana.
#include <gtest/gtest.h>

#include <string>

#include "PlayingGameFixture.h"
#include "objects/MCompas.h"
#include "objects/MExplosion.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

class CompassExplosionGame : public gametest::PlayingGameTest {
protected:
    template <class T>
    T* Newest() const {
        const World& w = *game->world;
        return w.objects.empty() ? nullptr : dynamic_cast<T*>(w.objects.back().Get());
    }
    // The first revealed cell holding a foreground block in the column, from
    // the row given down; (-1, -1) when none.
    vec2<int> RevealedGround(int x, int fromRow) const {
        const World& w = *game->world;
        for (int y = fromRow; y < w.height; ++y) {
            const WorldCell* cell = w.CellAt(x, y);
            if (cell && cell->fg >= 0 && cell->fg != w.lavaType && !w.TestCellFlag(x, y, CELL_UNREVEALED))
                return vec2<int>(x, y);
        }
        return vec2<int>(-1, -1);
    }
};

TEST_F(CompassExplosionGame, TheCompassStandsItsTimeAndTheExplosionBlastsHalfASecondAfterItsCast) {
    Load();
    Play();
    Step(60);
    World& w = *game->world;
    const vec2<int> home = w.trackedCell;
    game->maxMana = game->mana = 1000.0f;

    game->CastSpell(home, ResourceNamed("compas_scroll"));
    MCompas* compass = Newest<MCompas>();
    ASSERT_NE(compass, nullptr) << "the compass scroll made no compass";
    const Ref<ItemEntity> compassHeld(compass);
    EXPECT_EQ(compass->GetCell(), home);
    const float lifetime = compass->lifetime;
    EXPECT_EQ(lifetime, 180.0f);
    const float afterCompass = game->mana;
    EXPECT_LT(afterCompass, 1000.0f);
    // Its arrow fades in over the first seconds of play.
    Step(8 * 60);
    EXPECT_EQ(compass->arrow->SpriteAnimations::GetColor().a, MCompas::ARROW_ALPHA);
    EXPECT_FALSE(compass->removed);

    const vec2<int> ground = RevealedGround(home.x + 6, home.y - 4);
    ASSERT_GE(ground.x, 0) << "no revealed ground beside the home";
    SCOPED_TRACE(std::to_string(ground.x) + ", " + std::to_string(ground.y));
    game->CastSpell(ground, ResourceNamed("mexplosion"));
    MExplosion* blast = Newest<MExplosion>();
    ASSERT_NE(blast, nullptr) << "the explosion scroll made no explosion";
    const Ref<ItemEntity> blastHeld(blast);
    EXPECT_LT(game->mana, afterCompass);
    Step(20);
    EXPECT_FALSE(blast->removed);
    EXPECT_GE(w.CellAt(ground.x, ground.y)->fg, 0);
    Step(20);
    EXPECT_TRUE(blast->removed);
    EXPECT_EQ(w.CellAt(ground.x, ground.y)->fg, -1);

    // The compass goes once its time is up.
    Step(static_cast<int>(lifetime * 60.0f));
    EXPECT_TRUE(compass->removed);
}

}  // namespace

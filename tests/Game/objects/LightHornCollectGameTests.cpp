// The light, horn and collection spells in the running game over the shipped
// archives: each scroll casts its spell through the game's spell casting on
// the generated level, which makes the spell's object and charges the mana;
// the collection takes the items lying round the cell into the stock; the
// shipped horn, drawn by the game and clicked through its pointer handling,
// shows its close button once selected and goes when it is pressed.
#include <gtest/gtest.h>

#include <string>

#include "PlayingGameFixture.h"
#include "framework/ui/engLayoutObject.h"
#include "objects/DynamicEntity.h"
#include "objects/MCollect.h"
#include "objects/MHorn.h"
#include "objects/MLight.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class LightHornCollectGame : public gametest::PlayingGameTest {
protected:
    // A revealed free cell standing on ground near the home, with nothing on
    // it; (-1, -1) when none.
    vec2<int> FreeCellNearHome() const {
        const World& w = *game->world;
        const vec2<int> home = w.trackedCell;
        for (int d = 3; d < 30; ++d)
            for (int side : {1, -1}) {
                const int x = home.x + side * d;
                for (int y = home.y - 6; y <= home.y + 6; ++y) {
                    if (!w.IsInGrid(x, y) || w.TestCellFlag(x, y, CELL_UNREVEALED)) continue;
                    if (w.IsBlocked(x, y, false, false, vec2<int>()) ||
                        !w.IsBlocked(x, y + 1, false, false, vec2<int>()))
                        continue;
                    if (!w.objects.At(vec2<int>(x, y)).empty()) continue;
                    return vec2<int>(x, y);
                }
            }
        return vec2<int>(-1, -1);
    }
    template <class T>
    T* SpellAt(const vec2<int>& cell) const {
        for (const Ref<ItemEntity>& object : game->world->objects)
            if (auto* spell = dynamic_cast<T*>(object.Get()))
                if (!spell->removed && spell->GetCell() == cell) return spell;
        return nullptr;
    }
    void Click(const vec2<float>& screen) {
        game->OnPointer(4, static_cast<int>(screen.x), static_cast<int>(screen.y));
        game->OnPointer(1, static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
};

TEST_F(LightHornCollectGame, EachScrollCastsItsSpellThroughTheGameAndPaysItsMana) {
    Load();
    Play();
    World& w = *game->world;
    const vec2<int> cell = FreeCellNearHome();
    ASSERT_GE(cell.x, 0) << "no free cell near the home";
    // As the player sees the cell cast on.
    w.CenterViewOn(w.CellCenter(cell));
    // Three items lying on the cell for the collection.
    const int resource = ResourceNamed("wood");
    ASSERT_GE(resource, 0);
    for (int i = 0; i < 3; ++i) {
        DynamicEntity* item = w.CreateDroppedResource(resource, -1);
        item->SetPosition(cell.x * static_cast<float>(w.blockSize) + 10.0f + 5.0f * static_cast<float>(i),
                          cell.y * static_cast<float>(w.blockSize) + 20.0f);
        item->velocity = vec2<float>();
    }
    const int stock = w.GetResourceAmount(resource);

    const struct {
        const char* scroll;
        float lifetime;
        float mana;
    } cases[] = {{"mlight", 60.0f, 5.0f}, {"horn_scroll", 180.0f, 10.0f}, {"collect_scroll", 3.0f, 15.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        const int scroll = ResourceNamed(c.scroll);
        ASSERT_GE(scroll, 0) << "the shipped scroll";
        game->maxMana = game->mana = 100.0f;
        game->CastSpell(cell, scroll);
        MTimeredSpell* spell = nullptr;
        if (std::string(c.scroll) == "mlight") spell = SpellAt<MLight>(cell);
        if (std::string(c.scroll) == "horn_scroll") spell = SpellAt<MHorn>(cell);
        if (std::string(c.scroll) == "collect_scroll") spell = SpellAt<MCollect>(cell);
        ASSERT_NE(spell, nullptr) << "the spell's object on the cell";
        EXPECT_FLOAT_EQ(spell->lifetime, c.lifetime);
        EXPECT_EQ(spell->drawLayer, 94);
        EXPECT_FLOAT_EQ(game->mana, 100.0f - c.mana);
    }
    EXPECT_GE(w.FindStaticLight(cell), 0) << "the light spell lights its cell";
    ASSERT_FALSE(MHorn::live.empty());
    EXPECT_EQ(MHorn::live.front()->GetCell(), cell) << "the dwarves' horn";
    EXPECT_EQ(w.GetResourceAmount(resource), stock + 3) << "the collection took the items";
    EXPECT_EQ(SpellAt<MCollect>(cell)->icons.size(), 3u);

    // The collection ends with its time, once its effect has faded; the
    // light and the horn stay.
    Step(10 * 60);
    EXPECT_EQ(SpellAt<MCollect>(cell), nullptr);
    EXPECT_NE(SpellAt<MLight>(cell), nullptr);
    EXPECT_NE(SpellAt<MHorn>(cell), nullptr);
}

TEST_F(LightHornCollectGame, TheShippedHornClosesFromItsButton) {
    Load();
    Play();
    World& w = *game->world;
    const vec2<int> cell = FreeCellNearHome();
    ASSERT_GE(cell.x, 0) << "no free cell near the home";
    w.CenterViewOn(w.CellCenter(cell));
    game->maxMana = game->mana = 100.0f;
    game->CastSpell(cell, ResourceNamed("horn_scroll"));
    Ref<MHorn> horn(SpellAt<MHorn>(cell));
    ASSERT_TRUE(horn);
    Step(2);
    game->Draw();
    ASSERT_NE(horn->closeButton, nullptr) << "the shipped layout's \"close\"";
    EXPECT_FALSE(horn->closeButton->GetFlag(engLayoutObject::FLAG_VISIBLE));

    Click(w.WorldToScreen(horn->GetDrawAnchor()));
    EXPECT_TRUE(horn->selected) << "a click on the horn selects it";
    game->Draw();
    ASSERT_TRUE(horn->closeButton->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_FALSE(horn->removed);

    Click(horn->closeButton->GetWorldPosition());
    Step(3);
    EXPECT_TRUE(horn->removed);
    EXPECT_EQ(SpellAt<MHorn>(cell), nullptr);
}

}  // namespace

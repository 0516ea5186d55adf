// The Game's spell effects in progress, in the running game: its update
// steps them before anything else of the frame and lets one finished effect
// leave per frame; its world pass draws them in list order with the World's
// own scroll, without the camera's offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "objects/SpellEffect.h"
#include "world/World.h"

namespace {

using ActiveSpellsTest = gametest::PlayingGameTest;

// Finishes on its n-th update; writes what happens to it to the log.
class LoggedEffect : public SpellEffect {
public:
    LoggedEffect(std::string name_, int finishAt_, std::vector<std::string>& log_)
        : name(std::move(name_)), finishAt(finishAt_), log(log_) {}
    void Update(float) override {
        log.push_back("update " + name);
        if (++updates >= finishAt) finished = 1;
    }
    void Draw(float scrollX, float scrollY) override {
        log.push_back("draw " + name);
        drawnScroll = vec2<float>(scrollX, scrollY);
    }

    std::string name;
    int finishAt;
    int updates = 0;
    vec2<float> drawnScroll;
    std::vector<std::string>& log;
};

TEST_F(ActiveSpellsTest, OneFinishedEffectLeavesPerFrameAndTheWalkStopsWithIt) {
    Load();
    Play();
    std::vector<std::string> log;
    // a lasts, b and c finish in their first update.
    game->activeSpells = {Ref<SpellEffect>(new LoggedEffect("a", 100, log)),
                          Ref<SpellEffect>(new LoggedEffect("b", 1, log)),
                          Ref<SpellEffect>(new LoggedEffect("c", 1, log))};
    Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b"})) << "c waits for the next frame";
    ASSERT_EQ(game->activeSpells.size(), 2u);
    log.clear();
    Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update c"}));
    ASSERT_EQ(game->activeSpells.size(), 1u);
    log.clear();
    Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update a", "update a"}));
    EXPECT_EQ(game->activeSpells.size(), 1u);
}

TEST_F(ActiveSpellsTest, TheWorldPassDrawsThemInListOrderWithTheWorldsScroll) {
    Load();
    Play();
    Step(2);
    std::vector<std::string> log;
    auto* first = new LoggedEffect("first", 100, log);
    auto* second = new LoggedEffect("second", 100, log);
    game->activeSpells = {Ref<SpellEffect>(first), Ref<SpellEffect>(second)};
    // The camera shakes: the world is drawn shifted, the effects are not.
    game->cameraOffsetAnimation.SetPosition(vec2<float>(7.0f, -5.0f));
    const vec2<float> scroll = game->world->scroll;
    game->Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"draw first", "draw second"}));
    EXPECT_EQ(first->drawnScroll, scroll);
    EXPECT_EQ(second->drawnScroll, scroll);
    EXPECT_EQ(game->world->scroll, scroll);
    game->cameraOffsetAnimation.SetPosition(vec2<float>());
}

}  // namespace

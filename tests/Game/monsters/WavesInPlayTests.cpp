// The monster waves in a game its own loading steps took into play, over the
// shipped data: the wave data it reads, the HUD's countdown and the
// developer key that opens a wave at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "PlayingGameFixture.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutText.h"
#include "creatures/Creature.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/GameSaveHeader.h"
#include "ui/FastPanelDialog.h"

namespace {

constexpr int kInPlayKeyK = 'K';

class WavesInPlayTest : public gametest::PlayingGameTest {
protected:
    ~WavesInPlayTest() override {
        engInput::ClearInstance();
        MonstersWaves::ClearInstance();
    }
    // Into play with fresh waves, by day and on Normal.
    MonstersWaves* Start() {
        Load();
        Play();
        LevelConfig::Instance()->header->difficulty = 2;
        game->world->dayPhase = 0;
        game->world->phaseTimer = 0.0f;
        MonstersWaves::SetInstance(new MonstersWaves());
        return MonstersWaves::Instance();
    }
    engLayoutObject* Hud(const char* var) const { return game->hud->GetLayout()->FindObject(var); }
    bool Visible(const char* var) const {
        engLayoutObject* object = Hud(var);
        return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    std::string Argument(const char* var, int n) const {
        auto* text = dynamic_cast<engLayoutText*>(Hud(var));
        return text && text->GetArgument(n) ? testsupport::Narrow(text->GetArgument(n)) : "?";
    }
    float Fill() const {
        auto* bar = dynamic_cast<engLayoutBar*>(Hud("wave_bar"));
        return bar ? bar->GetValue() : -1.0f;
    }
    static std::string Clock(float seconds) {
        const int whole = static_cast<int>(std::floor(seconds));
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", whole / 60, whole % 60);
        return text;
    }
};

TEST_F(WavesInPlayTest, TheShippedWaveDataSendsSkeletonsFirst) {
    MonstersWaves* waves = Start();
    ASSERT_FALSE(waves->ratios.empty());
    EXPECT_EQ(waves->ratios[0].monster, HashStringBase<32>("skeleton"));
    EXPECT_EQ(waves->ratios[0].level, 1);
    for (const WaveRatio& ratio : waves->ratios) {
        EXPECT_GT(ratio.value, 0);
        EXPECT_GE(ratio.count, 1);
        for (int32_t planet : ratio.disabledPlanets) EXPECT_GE(planet, 0) << ratio.monster.text;
    }
    // Until a wave is scheduled the bar is hidden.
    EXPECT_FALSE(Visible("wave_bar"));
}

TEST_F(WavesInPlayTest, TheHudCountsDownInMinutesAndSecondsAndShowsAFullBarOnceLaunched) {
    MonstersWaves* waves = Start();
    // A wave finding no living dwarf turns back at once.
    ASSERT_NE(WaitForFirstDwarf(), nullptr);
    waves->StartCountdown();
    ASSERT_TRUE(waves->active);
    ASSERT_GT(waves->countdown, 60.0f);
    EXPECT_TRUE(Visible("wave_bar"));
    EXPECT_TRUE(Visible("wave_timer"));
    EXPECT_EQ(Argument("wave_timer", 1) + ":" + Argument("wave_timer", 2), Clock(waves->countdown));
    EXPECT_FLOAT_EQ(Fill(), 0.0f);

    // A second and a half on: the next whole second and a fuller bar.
    for (int i = 0; i < 3; ++i) waves->Update(0.5f);
    EXPECT_EQ(Argument("wave_timer", 1) + ":" + Argument("wave_timer", 2), Clock(waves->countdown));
    EXPECT_NEAR(Fill(), 1.5f / waves->countdownTotal, 1e-4f);

    // The developer key: a night and a wave at the next update, its bar full
    // without a timer.
    DeveloperMode = true;
    engInput::Instance()->control = 1;
    game->OnKey(kInPlayKeyK, true);
    game->OnKey(kInPlayKeyK, false);
    DeveloperMode = false;
    EXPECT_EQ(game->world->dayPhase, 3);
    EXPECT_EQ(waves->state, MonstersWaves::COUNTDOWN);
    // The game's own frame runs the waves.
    Step(1);
    EXPECT_EQ(waves->state, MonstersWaves::LAUNCHED);
    EXPECT_FALSE(waves->portals.empty());
    EXPECT_FLOAT_EQ(waves->countdown, Config::Instance()->nighttime);
    EXPECT_TRUE(Visible("wave_bar"));
    EXPECT_FALSE(Visible("wave_timer"));
    EXPECT_FLOAT_EQ(Fill(), 1.0f);

    // The first portal opens at once; its skeletons follow within seconds
    // and the wave turns to the attack.
    ASSERT_FALSE(waves->spawnQueue.empty());
    for (int i = 0; i < 10 * 60 && waves->monsters.empty(); ++i) Step(1);
    ASSERT_FALSE(waves->monsters.empty());
    EXPECT_TRUE(waves->portals[0].opened);
    EXPECT_TRUE(waves->portals[0].object);
    Step(1);
    EXPECT_EQ(waves->state, MonstersWaves::ATTACK);
    for (const Ref<Creature>& monster : waves->monsters) {
        EXPECT_EQ(std::string(monster->name.text).rfind("skeleton", 0), 0u) << monster->name.text;
        EXPECT_EQ(monster->speciesFlag, 1);
        EXPECT_NE(std::find(MonstersManager::Instance()->creatures.begin(),
                            MonstersManager::Instance()->creatures.end(), monster),
                  MonstersManager::Instance()->creatures.end());
    }
}

TEST_F(WavesInPlayTest, ACountdownWithoutATotalShowsAFullBar) {
    MonstersWaves* waves = Start();
    // A countdown set without one scheduled (the developer key, a save) has
    // a total of 0 or less: a full bar, never a fill divided by nothing.
    const struct {
        float total;
        float fill;
    } cases[] = {{0.0f, 1.0f}, {-5.0f, 1.0f}, {60.0f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        waves->active = true;
        waves->state = MonstersWaves::COUNTDOWN;
        waves->countdown = 30.0f + FRAME;
        waves->countdownTotal = c.total;
        waves->lastShownSecond = -1;
        waves->Update(FRAME);
        EXPECT_NEAR(Fill(), c.fill, 1e-4f);
        EXPECT_EQ(Argument("wave_timer", 1) + ":" + Argument("wave_timer", 2), "00:30");
    }
}

}  // namespace

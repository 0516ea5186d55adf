// The kinds the shipped waves and levels bring, in a game its own loading
// steps took into play: a clan of the fourth level meets cave beasts coming
// out of the wave's portals, and a crypt in the deep rock of the
// underground level holds the vampire lord.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "monsters/VampireGuard.h"
#include "data/LevelConfig.h"
#include "dwarves/CharLevels.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/GameSaveHeader.h"

namespace {

class WaveKindsInPlayTest : public gametest::PlayingGameTest {
protected:
    ~WaveKindsInPlayTest() override { MonstersWaves::ClearInstance(); }

    static int CountNamed(const MonstersWaves& waves, const char* name) {
        int n = 0;
        for (const Ref<Creature>& monster : waves.monsters)
            if (monster && std::string(monster->name.text) == name) ++n;
        return n;
    }
    // A wave launched at once, at night, for a clan of the level.
    MonstersWaves* LaunchFor(int clanLevel) {
        MonstersWaves* waves = MonstersWaves::Instance();
        CharLevels::Instance()->level = clanLevel;
        waves->waveBase = 30;
        waves->active = true;
        waves->state = MonstersWaves::COUNTDOWN;
        waves->countdown = 0.0f;
        game->world->dayPhase = 3;
        game->world->phaseTimer = 0.0f;
        Step(1);
        return waves;
    }
};

TEST_F(WaveKindsInPlayTest, AClanOfTheFourthLevelMeetsCaveBeastsComingWithTheWave) {
    Load();
    Play();
    ASSERT_NE(WaitForFirstDwarf(), nullptr);
    LevelConfig::Instance()->header->difficulty = 2;
    // Below the fourth level the waves are skeletons only.
    MonstersWaves* waves = LaunchFor(3);
    ASSERT_EQ(waves->state, MonstersWaves::LAUNCHED);
    for (const WaveSpawn& entry : waves->spawnQueue) EXPECT_EQ(entry.kind, "skeleton");
    waves->Finish();

    waves = LaunchFor(4);
    ASSERT_EQ(waves->state, MonstersWaves::LAUNCHED);
    int queued = 0;
    for (const WaveSpawn& entry : waves->spawnQueue) queued += entry.kind == "cave_beast" ? 1 : 0;
    ASSERT_GT(queued, 0);
    // They come out of the portals within the night and join the wave.
    for (int i = 0; i < 60 * 60 && CountNamed(*waves, "cave_beast") < queued; ++i) Step(1);
    EXPECT_EQ(CountNamed(*waves, "cave_beast"), queued);
    const auto& live = MonstersManager::Instance()->creatures;
    for (const Ref<Creature>& monster : waves->monsters)
        if (std::string(monster->name.text) == "cave_beast") {
            EXPECT_TRUE(monster->IsAlive());
            EXPECT_NE(std::find(live.begin(), live.end(), monster), live.end());
        }
}

TEST_F(WaveKindsInPlayTest, ACryptDugOpenOnTheUndergroundLevelLetsTheVampireLordOut) {
    Load();
    Play();
    game->levelNumber = 4;
    game->NewMap(false, false);
    World& world = *game->world;
    const int crypt = world.FindBlockTypeIndex(HashStringBase<32>("crypt"));
    ASSERT_GE(crypt, 0);
    vec2<int> at(-1, -1);
    for (int y = 0; y < world.height && at.x < 0; ++y)
        for (int x = 0; x < world.width && at.x < 0; ++x)
            if (world.CellAt(x, y)->fg == crypt) at = vec2<int>(x, y);
    ASSERT_GE(at.x, 0) << "the level has no crypt";
    // Deep down: below the middle of the level.
    EXPECT_GT(at.y, world.height / 2);
    const auto lord = [] {
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (c && std::string(c->name.text) == "vampire_lord") return dynamic_cast<VampireGuard*>(c.Get());
        return static_cast<VampireGuard*>(nullptr);
    };
    EXPECT_EQ(lord(), nullptr) << "the lord is out before the crypt is open";

    world.DestroyBlock(at.x, at.y, crypt, 0, 0, true, true);
    ASSERT_NE(lord(), nullptr);
    EXPECT_EQ(lord()->GetCell(), at);
    EXPECT_TRUE(lord()->deadLord);
}

}  // namespace

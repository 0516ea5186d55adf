// The first wave of a campaign planet as the player meets it, through the
// real Game: the planet started as the planet choice starts it, the clan
// raised to the level's wave level, the wave opened at night by the game's
// own portal key; its skeletons walk from the portal over the planet's
// surface to the colony and fight the dwarves before the night is over.
// Each planet, and maps of other seeds where steps two cells high stand
// between portal and home or the winter's ice lies round it; the fourth's
// wave falls from the rock's top row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/ui/engInput.h"
#include "monsters/MonstersWaves.h"
#include "session/GameSaveHeader.h"
#include "world/generation/LevelGenerator.h"
#include "world/World.h"

namespace {

constexpr int kOpenPortalKey = 'K';

class WaveReachesColony : public gametest::PlayingGameTest {
protected:
    ~WaveReachesColony() override {
        engInput::ClearInstance();
        MonstersWaves::ClearInstance();
    }
    void PlayTheFirstWave(int level);
    void StartLevel(int level) {
        game->levelNumber = level;
        game->NewMap(false, false);
    }
    // The developer key that opens a wave at once, as a player presses it.
    void OpenPortal() {
        DeveloperMode = true;
        engInput::Instance()->control = 1;
        game->OnKey(kOpenPortalKey, true);
        game->OnKey(kOpenPortalKey, false);
        engInput::Instance()->control = 0;
        DeveloperMode = false;
    }
    // The smallest squared cell distance between a live wave monster and a
    // live dwarf.
    static int NearestToADwarf(const MonstersWaves& waves) {
        int best = 1 << 30;
        for (const Ref<Creature>& monster : waves.monsters) {
            if (!monster || monster->IsInactive()) continue;
            for (const Ref<Worker>& dwarf : AIManager::Instance()->workers) {
                if (!dwarf || !dwarf->IsAlive()) continue;
                const vec2<int> d = monster->GetCell() - dwarf->GetCell();
                best = std::min(best, d.x * d.x + d.y * d.y);
            }
        }
        return best;
    }
};

// The planet started anew, the clan raised to its wave level and the
// wave opened: within the night a skeleton reaches a dwarf, and a blow is
// struck one way or the other.
void WaveReachesColony::PlayTheFirstWave(int level) {
    StartLevel(level);
    MonstersWaves::SetInstance(new MonstersWaves());
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "no dwarf came home";
    CharLevels* clan = CharLevels::Instance();
    const int waveLevel = LevelConfig::Instance()->monstersWaveLevel;
    for (int i = 0; i < 100000 && clan->level < waveLevel; ++i) clan->LevelUp(5);
    MonstersWaves* waves = MonstersWaves::Instance();
    ASSERT_TRUE(waves->active) << "the clan's wave level scheduled no wave";

    OpenPortal();
    Step(1);
    ASSERT_EQ(waves->state, MonstersWaves::LAUNCHED);
    ASSERT_FALSE(waves->portals.empty());
    const vec2<int> portal = waves->portals[0].cell;
    const vec2<int> home = game->world->trackedCell;
    EXPECT_GE(std::abs(portal.x - home.x), 10) << "the portal opened in the colony";

    float dwarvesHealth = 0.0f;
    for (const Ref<Worker>& w : AIManager::Instance()->workers) dwarvesHealth += w->health;
    const auto hurt = [&] {
        float now = 0.0f;
        for (const Ref<Worker>& w : AIManager::Instance()->workers) now += w->IsAlive() ? w->health : 0.0f;
        return now < dwarvesHealth;
    };
    // Each monster's health as it came out.
    std::map<const Creature*, float> came;
    const auto skeletonHurt = [&] {
        bool any = false;
        for (const Ref<Creature>& m : waves->monsters) {
            if (!m) continue;
            const auto known = came.emplace(m.Get(), m->health).first;
            any = any || m->health < known->second;
        }
        return any;
    };
    const int frames = static_cast<int>(Config::Instance()->nighttime / 0.05f);
    bool reached = false;
    bool fought = false;
    for (int i = 0; i < frames && !fought && waves->state != MonstersWaves::RETREAT; ++i) {
        Step(1, 0.05f);
        reached = reached || NearestToADwarf(*waves) <= 4;
        const bool blow = skeletonHurt() || hurt() || waves->kills > 0;
        fought = reached && blow;
    }
    EXPECT_TRUE(reached) << "no skeleton came near a dwarf; nearest " << NearestToADwarf(*waves)
                         << " from the portal at " << portal.x << "," << portal.y << " to the home at " << home.x
                         << "," << home.y << "; " << waves->monsters.size() << " monsters and "
                         << AIManager::Instance()->CountLivingWorkers() << " dwarves left";
    EXPECT_TRUE(fought) << "no blow was struck";
    waves->Finish();
}

// A campaign planet on the map of the generator's seeds.
struct FirstWaveMap {
    int planet;
    uint32_t engineSeed;
    uint32_t twisterSeed;
};

void PrintTo(const FirstWaveMap& map, std::ostream* out) {
    *out << "planet " << map.planet << " seeds " << map.engineSeed << "," << map.twisterSeed;
}

class FirstWaveOnMap : public WaveReachesColony, public ::testing::WithParamInterface<FirstWaveMap> {};

TEST_P(FirstWaveOnMap, ReachesTheDwarvesAndFightsThemBeforeDawn) {
    Load();
    Play();
    LevelGenerator::SetFixedSeeds(GetParam().engineSeed, GetParam().twisterSeed);
    PlayTheFirstWave(GetParam().planet);
}

// Every planet on the fixture's own seeds; the first planet's maps of other
// seeds, where steps two cells high stand between many portals and homes
// (and on seed 8 the only way to the home swims across a pond); the winter
// planet's, whose ice ponds lie round the home.
INSTANTIATE_TEST_SUITE_P(CampaignPlanets, FirstWaveOnMap,
                         ::testing::Values(FirstWaveMap{1, 7, 11}, FirstWaveMap{2, 7, 11}, FirstWaveMap{3, 7, 11},
                                           FirstWaveMap{4, 7, 11}, FirstWaveMap{1, 1, 8}, FirstWaveMap{1, 2, 15},
                                           FirstWaveMap{1, 3, 22}, FirstWaveMap{1, 8, 57}, FirstWaveMap{1, 13, 92},
                                           FirstWaveMap{3, 1, 8}, FirstWaveMap{3, 2, 15}),
                         [](const ::testing::TestParamInfo<FirstWaveMap>& info) {
                             return "Planet" + std::to_string(info.param.planet) + "Seed" +
                                    std::to_string(info.param.engineSeed);
                         });

}  // namespace

// The creature registry in the running game: each loaded game gets a fresh
// registry with fresh waves, so nothing of the level before survives, and a
// saved game brings its creatures back.
#include <gtest/gtest.h>

#include "Platform.h"
#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "creatures/PathMaker.h"
#include "creatures/TargetSearchGrid.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "world/World.h"

namespace {

// What every creature chose after a frame: cell, state, job, target cell.
std::vector<int> MonsterChoices() {
    std::vector<int> out;
    for (const Ref<Creature>& ref : MonstersManager::Instance()->creatures) {
        Creature* c = ref.Get();
        const vec2<int> aim = c->target ? c->target->GetCell() : vec2<int>(-1, -1);
        out.insert(out.end(), {c->GetCell().x, c->GetCell().y, c->state, c->job, aim.x, aim.y});
    }
    return out;
}

class MonstersInPlayTest : public gametest::PlayingGameTest {
protected:
    // The game saved with monsters at the colony is loaded twice with the
    // generators seeded alike and stepped 240 frames, once with the searches
    // by cell and once with the whole lists: every frame's choices match, and
    // some monster went for a dwarf. A day phase of -1 keeps the saved one.
    void ExpectSameChoicesByCellOrWholeList(const std::string& bytes, uint32_t seed, int dayPhase, const char* who) {
        const auto run = [&](bool linear) {
            engMemoryFile in(bytes);
            // A load draws numbers of both generators too (fresh
            // identifiers, attachments): both runs start them alike before it.
            SeedRandom(seed);
            Platform::rand_seed(seed);
            EXPECT_TRUE(game->Load(in));
            GameClock = 100.0f;
            if (dayPhase >= 0) game->world->dayPhase = dayPhase;
            TargetSearchGrid::linearScans = linear;
            std::vector<std::vector<int>> frames;
            for (int i = 0; i < 240; ++i) {
                Step(1);
                frames.push_back(MonsterChoices());
            }
            TargetSearchGrid::linearScans = false;
            return frames;
        };
        const std::vector<std::vector<int>> byCell = run(false);
        const std::vector<std::vector<int>> linear = run(true);
        ASSERT_EQ(byCell.size(), linear.size());
        for (size_t i = 0; i < byCell.size(); ++i) ASSERT_EQ(byCell[i], linear[i]) << "frame " << i;
        bool targeted = false;
        for (const std::vector<int>& frame : byCell)
            for (size_t k = 0; k + 5 < frame.size(); k += 6) targeted = targeted || frame[k + 4] != -1;
        EXPECT_TRUE(targeted) << "some " << who << " went for a dwarf";
    }
};

TEST_F(MonstersInPlayTest, ALoadedGameGetsAFreshRegistryWithTheSavedCreatures) {
    Load();
    Play();
    Step(30);
    MonstersManager* before = MonstersManager::PeekInstance();
    ASSERT_NE(before, nullptr);
    MonstersWaves* wavesBefore = MonstersWaves::PeekInstance();
    ASSERT_NE(wavesBefore, nullptr);
    const vec2<int> cell = game->world->trackedCell;
    Creature* zombie = before->CreateCreature(HashStringBase<32>("zombie"), &cell, 0);
    ASSERT_NE(zombie, nullptr) << "the shipped zombie is a monster";
    EXPECT_EQ(zombie->GetKind(), 0x8C03);
    const size_t saved = before->creatures.size();
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));

    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(game->Load(in));
    MonstersManager* after = MonstersManager::PeekInstance();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before) << "a load makes a fresh registry";
    EXPECT_NE(MonstersWaves::PeekInstance(), wavesBefore) << "and fresh waves";
    ASSERT_EQ(after->creatures.size(), saved);
    bool found = false;
    for (const Ref<Creature>& c : after->creatures) found = found || (c->GetKind() == 0x8C03 && c->GetCell() == cell);
    EXPECT_TRUE(found) << "the zombie came back where it stood";
    // The loaded game's frame runs the registry.
    Step(2);
    EXPECT_EQ(MonstersManager::PeekInstance(), after);
}

TEST_F(MonstersInPlayTest, ANewMapStartsWithoutTheLastLevelsCreatures) {
    Load();
    Play();
    MonstersManager* before = MonstersManager::PeekInstance();
    ASSERT_NE(before, nullptr);
    const vec2<int> cell = game->world->trackedCell;
    ASSERT_NE(before->CreateCreature(HashStringBase<32>("zombie"), &cell, 0), nullptr);
    before->waveSwitch = false;
    game->NewMap(false, false);
    MonstersManager* after = MonstersManager::PeekInstance();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->waveSwitch) << "both switches start on";
    for (const Ref<Creature>& c : after->creatures) EXPECT_FALSE(c->GetKind() == 0x8C03 && c->GetCell() == cell);
}

// The path searches' frame quota: counts left from the frames before would
// hold back the first searches of the next level, so two runs from one save
// could choose apart.
TEST_F(MonstersInPlayTest, ALoadedOrNewLevelStartsWithNoPathSearchesCounted) {
    Load();
    Play();
    Step(5);
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));
    const auto busyFrames = [] { PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 40; };
    const auto expectNoneCounted = [](const char* what) {
        EXPECT_EQ(PathMaker::searchesThisFrame, 0) << what;
        EXPECT_EQ(PathMaker::searchesLastFrame, 0) << what;
    };
    busyFrames();
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(game->Load(in));
    expectNoneCounted("after a load");
    busyFrames();
    game->NewMap(false, false);
    expectNoneCounted("after a new map");
}

TEST_F(MonstersInPlayTest, MonstersAtTheColonyChooseAlikeWithTheSearchesByCellOrTheWholeLists) {
    Load();
    Play();
    Step(30);
    World& world = *game->world;
    const vec2<int> home = world.trackedCell;
    int made = 0;
    // Skeletons follow zombies about when there is no house to go for.
    for (int dx = -12; dx <= 12; dx += 2) {
        const vec2<int> cell(home.x + dx, home.y - 1);
        const char* type = (dx / 2) % 2 ? "zombie" : "skeleton";
        if (MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type), &cell, 0)) ++made;
    }
    ASSERT_GT(made, 8);
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));
    ExpectSameChoicesByCellOrWholeList(out.Bytes(), 4242u, 3, "skeleton");
}

TEST_F(MonstersInPlayTest, BeetlesAtTheColonyChooseAlikeWithTheSearchesByCellOrTheWholeList) {
    Load();
    Play();
    Step(30);
    World& world = *game->world;
    const vec2<int> home = world.trackedCell;
    int made = 0;
    for (int dx = -12; dx <= 12; dx += 2) {
        const vec2<int> cell(home.x + dx, home.y - 1);
        if (MonstersManager::Instance()->CreateCreature(HashStringBase<32>("beetle"), &cell, 0)) ++made;
    }
    ASSERT_GT(made, 8);
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));
    ExpectSameChoicesByCellOrWholeList(out.Bytes(), 4343u, -1, "beetle");
}

}  // namespace

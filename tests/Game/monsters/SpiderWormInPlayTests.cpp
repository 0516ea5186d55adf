// Spiders and the giant worm in the running game, on the level its loading
// steps made, through the registry's frame: a spider comes into an old deep
// dig and spins its web there; heavy digging deep down brings a worm that
// breaks out of the rock. And a spider spinning as the player sees it, on a
// real OpenGL device: the spider shows on its wall, and the web it spins on
// its cell shows too (needs a display; skipped without one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "PlayingGameFixture.h"
#include "PlayingGamePixelFixture.h"
#include "data/CrashVisitHistory.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/Spider.h"
#include "monsters/Worm.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

class SpiderWormInPlayTest : public gametest::PlayingGameTest {
protected:
    ~SpiderWormInPlayTest() override {
        CreatureSpawners::ResetAll();
        CrashVisitHistory::ClearInstance();
    }
    template <class T>
    std::vector<T*> Listed() {
        std::vector<T*> out;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* made = dynamic_cast<T*>(c.Get())) out.push_back(made);
        return out;
    }
};

TEST_F(SpiderWormInPlayTest, ASpiderComesIntoAnOldDeepDigAndSpins) {
    Load();
    Play();
    World& world = *game->world;
    MonstersManager* monsters = MonstersManager::Instance();
    monsters->RemoveAllMonsters();
    monsters->spawnerSwitch = true;
    ASSERT_TRUE(monsters->IsCreatureEnabled(HashStringBase<32>("spider"))) << "the level has no spiders";
    ASSERT_GE(world.FindBlockTypeIndex(HashStringBase<32>("web")), 0);
    const vec2<int> room = HollowRoom(7, 6);
    ASSERT_GE(room.x, 0);
    const vec2<int> spot(room.x, room.y - 1);
    world.CenterViewOn(world.CellCenter(spot));

    // The dwarves dug there long ago, and deep.
    CrashVisitHistory* history = CrashVisitHistory::Instance();
    history->entries.clear();
    history->entries.push_back({0.0f, spot.y * world.width + spot.x});
    history->lastCell = vec2<int>(spot.x, world.height - 2);
    GameClock = 2000.0f;
    Step(1);
    ASSERT_EQ(CreatureSpawners::spider.armed, 1) << "a deep dig arms the spawner";
    EXPECT_TRUE(Listed<Spider>().empty());
    CreatureSpawners::spider.countdown = 0.05f;
    Step(5);
    const std::vector<Spider*> spiders = Listed<Spider>();
    ASSERT_EQ(spiders.size(), 1u);
    EXPECT_EQ(spiders[0]->GetCell(), spot);
    EXPECT_GT(CreatureSpawners::spider.countdown, Spider::unattendedTime - 1.0f) << "the next search waits";
    Step(30);
    EXPECT_TRUE(spiders[0]->IsOnWeb(spiders[0]->GetCell())) << "it spun its first web where it came";
}

TEST_F(SpiderWormInPlayTest, HeavyDiggingDeepDownBringsAWorm) {
    Load();
    Play();
    World& world = *game->world;
    MonstersManager* monsters = MonstersManager::Instance();
    monsters->RemoveAllMonsters();
    ASSERT_TRUE(monsters->IsCreatureEnabled(HashStringBase<32>("worm"))) << "the level has no worms";
    ASSERT_GT(Worm::crashCount, 0) << "the shipped spawn element was not read";
    // Solid rock, deep: a patch of crash count cells dug in a few seconds.
    const vec2<int> room = HollowRoom(9, 7);
    ASSERT_GE(room.x, 0);
    ASSERT_GE(room.y * 100, world.height * Worm::spawnDeep);
    world.CenterViewOn(world.CellCenter(room));
    int dug = 0;
    for (int y = room.y + 1; y < world.height && dug < Worm::crashCount; ++y)
        for (int x = room.x - 2; x <= room.x + 2 && dug < Worm::crashCount; ++x) {
            if (world.GetCellActionCodeAt(x, y, 3) != 5) continue;
            // A digger the World records; the worm comes near the newest dig when it is none it knows.
            world.DestroyBlock(x, y, -1, 1, 0, true, true);
            ++dug;
            Step(1);
        }
    ASSERT_EQ(dug, Worm::crashCount);
    const std::vector<Worm*> worms = Listed<Worm>();
    ASSERT_EQ(worms.size(), 1u) << "the digging brought no worm";
    Worm* worm = worms[0];
    EXPECT_GT(CreatureSpawners::wormCountdown, Worm::spawnTime - 1.0f) << "the next one waits";
    Step(2);
    EXPECT_EQ(worm->phase, 1);
    const vec2<int> at = worm->GetCell();
    Step(60 * 3);
    EXPECT_LT(world.CellAt(at.x - 1, at.y)->fg, 0) << "its block broke";
    EXPECT_GE(worm->phase, 3);
}

class SpiderPixel : public gametest::PlayingGamePixelTest {};

TEST_F(SpiderPixel, ASpiderShowsOnItsWallAndSoDoesTheWebItSpins) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the light of the cave
    World& w = *game->world;
    MonstersManager* monsters = MonstersManager::Instance();
    monsters->RemoveAllMonsters();
    monsters->spawnerSwitch = false;
    const vec2<int> room = HollowRoom(9, 7);
    ASSERT_GE(room.x, 0);
    const vec2<int> spot(room.x + 1, room.y - 2);
    for (int dy = -3; dy <= 1; ++dy)
        for (int dx = -3; dx <= 3; ++dx) w.ClearCellFlags(spot.x + dx, spot.y + dy, CELL_UNREVEALED);
    const vec2<float> centre = w.CellCenter(spot);
    const float b = static_cast<float>(w.blockSize);
    w.CenterViewOn(centre + vec2<float>(-3.0f * b, 0.0f));
    const std::vector<uint8_t> empty = Frame();

    auto* spider = dynamic_cast<Spider*>(monsters->CreateCreature(HashStringBase<32>("spider"), &spot, 0));
    ASSERT_NE(spider, nullptr);
    Ref<Creature> held(spider);
    spider->webClock = 1000.0f;  // not yet spinning
    spider->position = centre;
    Step(5);
    ASSERT_EQ(spider->GetCell(), spot);
    EXPECT_FALSE(spider->IsOnWeb(spot));
    const std::vector<uint8_t> withSpider = Frame();
    const vec2<float> from(centre.x - 0.5f * b, centre.y - 0.5f * b), to(centre.x + 0.5f * b, centre.y + 0.5f * b);
    const float shown = ChangedShare(empty, withSpider, from, to);
    ASSERT_GE(shown, 0.0f) << "the spider is not in the window";
    EXPECT_GT(shown, 0.15f) << "the spider barely shows";

    // Its next work: a web on its own cell.
    spider->webClock = 0.0f;
    Step(2);
    ASSERT_TRUE(spider->IsOnWeb(spot));
    // The spider gone, its web stays in the picture.
    auto& list = monsters->creatures;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<Creature>& c) { return c.Get() == spider; }),
               list.end());
    const std::vector<uint8_t> webOnly = Frame();
    EXPECT_GT(ChangedShare(empty, webOnly, from, to), 0.05f) << "the web does not show";
    // Nothing of either far from the cell.
    EXPECT_LT(ChangedShare(empty, webOnly, vec2<float>(centre.x + 2.0f * b, centre.y - 0.5f * b),
                           vec2<float>(centre.x + 3.0f * b, centre.y + 0.5f * b)),
              0.02f);
}

}  // namespace

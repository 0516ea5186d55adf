// Little dragons in the running game: the portal's first dwarf, sent to dig
// a "dirt4" block beside him, releases the flock on the level's bottom row,
// spread over its playable columns, and the dragons fly.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/LittleDragon.h"
#include "fauna/LittleDragonSpawner.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"

namespace {

class LittleDragonInPlayTest : public gametest::PlayingGameTest {
protected:
    ~LittleDragonInPlayTest() override { CreatureSpawners::ResetAll(); }

    std::vector<LittleDragon*> Dragons() const { return LiveCreatures<LittleDragon>(); }
};

TEST_F(LittleDragonInPlayTest, DiggingDeepDirtReleasesAFlockAlongTheBottomRowThatFlies) {
    Load();
    Play();
    Worker* dwarf = WaitForFirstDwarf(900);
    ASSERT_NE(dwarf, nullptr);
    MonstersManager* monsters = MonstersManager::PeekInstance();
    ASSERT_NE(monsters, nullptr);
    ASSERT_TRUE(monsters->spawnerSwitch) << "the dragon spawner runs only with the spawners on";
    monsters->waveSwitch = false;
    monsters->RemoveAllMonsters();
    monsters->creatures.clear();
    World& w = *game->world;
    ASSERT_EQ(LittleDragonSpawner::released, 0);

    // The generated level's bottom is rock over lava: the flock gets a
    // tunnel of three open rows between stone to fly in.
    const int row = w.height - 5;
    const vec2<int> columns = LittleDragonSpawner::RowColumns(row);
    const int stone = w.FindBlockTypeIndex(HashStringBase<32>("stone"));
    ASSERT_GE(stone, 0);
    for (int x = std::max(1, columns.x); x <= std::min(columns.y, w.width - 2); ++x) {
        w.SetBlock(x, row - 3, stone, false);
        for (int y = row - 2; y <= row; ++y) w.SetBlock(x, y, -1, false);
        w.SetBlock(x, row + 1, stone, false);
    }

    const int dirt4 = w.FindBlockTypeIndex(HashStringBase<32>("dirt4"));
    ASSERT_GE(dirt4, 0) << "the shipped blocks hold dirt4";
    const vec2<int> at = dwarf->GetCell();
    int x = -1;
    for (int dx : {1, -1, 2, -2}) {
        if (w.GetAnyBlockTypeAt(at.x + dx, at.y) == nullptr &&
            w.IsBlocked(at.x + dx, at.y + 1, false, false, vec2<int>())) {
            x = at.x + dx;
            break;
        }
    }
    ASSERT_GE(x, 0) << "no open ground beside the first dwarf";
    w.PlaceBlock(x, at.y, dirt4, false);
    ASSERT_NE(AIManager::Instance()->AddDigOrder({x, at.y}), nullptr);

    for (int frames = 0; frames < 60 * 30 && !LittleDragonSpawner::released; ++frames) Step(1);
    ASSERT_EQ(LittleDragonSpawner::released, 1) << "the dig released nothing";
    EXPECT_EQ(w.GetBlockIndexAt(x, at.y), -1) << "the dirt4 is gone";
    std::vector<LittleDragon*> flock = Dragons();
    const int wanted = LittleDragonSpawner::DragonCount();
    ASSERT_GE(wanted, 2);
    ASSERT_EQ(static_cast<int>(flock.size()), wanted);
    std::set<int> used;
    for (LittleDragon* dragon : flock) {
        EXPECT_EQ(dragon->GetCell().y, row);
        EXPECT_GE(dragon->GetCell().x, columns.x + 3);
        EXPECT_LE(dragon->GetCell().x, columns.y);
        used.insert(dragon->GetCell().x);
    }
    EXPECT_EQ(static_cast<int>(used.size()), wanted) << "one dragon per column";

    std::vector<Ref<Creature>> held(flock.begin(), flock.end());
    // The registry moves dragons only while they are in view.
    game->CenterCameraOnCell(flock[0]->GetCell(), true);
    std::vector<vec2<float>> start;
    for (LittleDragon* dragon : flock) start.push_back(dragon->position);
    bool flew = false;
    for (int frames = 0; frames < 60 * 10; ++frames) {
        Step(1);
        for (LittleDragon* dragon : flock) flew = flew || (dragon->state == AIAction::Walk && dragon->velocity.x != 0.0f);
    }
    EXPECT_TRUE(flew) << "no dragon took a hop";
    int moved = 0;
    for (size_t i = 0; i < flock.size(); ++i)
        if (!flock[i]->IsInactive() && (flock[i]->position - start[i]).LengthSquared() > 256.0f) ++moved;
    EXPECT_GE(moved, 1);
    // They grow while the spawner runs.
    EXPECT_GT(flock[0]->riseTimer, 0.0f);

    // A second dirt4 dug brings no second flock.
    const size_t before = Dragons().size();
    LittleDragonSpawner::Release();
    EXPECT_EQ(Dragons().size(), before);
}

}  // namespace

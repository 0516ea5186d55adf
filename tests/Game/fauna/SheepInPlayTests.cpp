// Sheep and a yak in the running game: on the generated level, sheep put on
// the grass near home walk the grass, graze and grow their wool stage by
// stage through the game's own frames, and a yak a dwarf strikes turns on
// that dwarf and butts it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "fauna/CaveBeast.h"
#include "fauna/Sheep.h"
#include "fauna/Yak.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

class SheepInPlayTest : public gametest::PlayingGameTest {
protected:
    // The free cells standing on grass within the columns around home.
    std::vector<vec2<int>> GrassCells(int columns) const {
        const World& world = *game->world;
        std::vector<vec2<int>> cells;
        const vec2<int> home = world.trackedCell;
        for (int x = std::max(1, home.x - columns); x < std::min(world.width - 1, home.x + columns); ++x)
            for (int y = 1; y < world.height - 1; ++y) {
                if (!world.IsBlocked(x, y + 1, false, false, vec2<int>())) continue;
                if (!world.IsBlocked(x, y, false, false, vec2<int>()) && world.TestCellFlag(x, y + 1, CELL_MARK))
                    cells.push_back(vec2<int>(x, y));
                break;
            }
        return cells;
    }
};

TEST_F(SheepInPlayTest, GrazingSheepGrowTheirWoolAndAYakTurnsOnTheDwarfThatStruckIt) {
    Load();
    Play();
    // No frostling camp comes to scare the animals.
    CreatureSpawners::frostling.armed = 0;
    // Nor larvae: their placement's draws would move the level's random
    // sequence, on which a sheep off screen can miss every registry turn of
    // the minute (its half-second sleeps fall in step with the turn).
    CreatureSpawners::larvaFlag = 0;
    MonstersManager* monsters = MonstersManager::Instance();
    // In view: the registry updates wild animals out of it only now and then.
    World& world = *game->world;
    const float b = static_cast<float>(world.blockSize);
    world.CenterViewOn(vec2<float>((static_cast<float>(world.trackedCell.x) + 0.5f) * b,
                                   (static_cast<float>(world.trackedCell.y) + 0.5f) * b));
    Step(1);
    // Well inside the view, where the registry steps them every frame.
    const vec2<float> centre(-world.scroll.x + world.viewSizeWorld.x / 2.0f,
                             -world.scroll.y + world.viewSizeWorld.y / 2.0f);
    std::vector<vec2<int>> grass;
    for (const vec2<int>& cell : GrassCells(12)) {
        const vec2<float> at = world.CellCenter(cell);
        if (std::fabs(at.x - centre.x) < 0.4f * world.viewSizeWorld.x &&
            std::fabs(at.y - centre.y) < 0.4f * world.viewSizeWorld.y)
            grass.push_back(cell);
    }
    ASSERT_GE(grass.size(), 6u) << "the level has grass near home";

    // Three shorn sheep on the grass; their wool grows every few seconds
    // here so that the frames of a minute show all of it.
    std::vector<Ref<Sheep>> flock;
    for (size_t i = 0; i < 3; ++i) {
        const vec2<int> at = grass[i * (grass.size() / 3)];
        auto* sheep = dynamic_cast<Sheep*>(monsters->CreateCreature(Sheep::KIND_NAME, &at, 1));
        ASSERT_NE(sheep, nullptr);
        sheep->Shear(GameClock);
        sheep->growingTime = 8.0f;
        flock.push_back(sheep);
    }
    int grazingFrames = 0, onGrassFrames = 0;
    for (int frame = 0; frame < 60 * 40; ++frame) {
        // The view follows the flock as it wanders.
        if (frame % 30 == 0) {
            vec2<float> middle;
            for (const Ref<Sheep>& sheep : flock) {
                middle.x += sheep->position.x / static_cast<float>(flock.size());
                middle.y += sheep->position.y / static_cast<float>(flock.size());
            }
            world.CenterViewOn(middle);
        }
        Step(1);
        for (const Ref<Sheep>& sheep : flock) {
            ASSERT_FALSE(sheep->IsDeadOrDying());
            if (sheep->mode == Sheep::MODE_GRAZE) ++grazingFrames;
            if (sheep->mode == Sheep::MODE_ON_GRASS) ++onGrassFrames;
        }
    }
    EXPECT_GT(onGrassFrames, 0) << "they walk the grass";
    EXPECT_GT(grazingFrames, 0) << "and graze on it";
    for (const Ref<Sheep>& sheep : flock) {
        EXPECT_EQ(sheep->stage, sheep->stageMax) << "full wool in five periods";
        EXPECT_EQ(sheep->shownStage, sheep->stage) << "wearing its skin";
        EXPECT_GE(sheep->stageMax, 2);
    }

    // A yak near a dwarf: struck, it takes the dwarf on.
    AIManager* board = AIManager::Instance();
    const vec2<int> yakCell = grass[grass.size() / 2];
    Worker* dwarf = board->CreateWorker("worker", vec2<int>(yakCell.x + 1, yakCell.y));
    ASSERT_NE(dwarf, nullptr);
    dwarf->health = dwarf->maxHealth = 1.0e6f;
    auto* yak = dynamic_cast<Yak*>(monsters->CreateCreature(HashStringBase<32>("yak"), &yakCell, 1));
    ASSERT_NE(yak, nullptr);
    Ref<Yak> held(yak);
    Step(30);
    yak->OnDamage(dwarf, 1.0f, 0);
    EXPECT_EQ(yak->job, AIAction::Attack);
    EXPECT_EQ(yak->target.Get(), static_cast<IEnemyBase*>(dwarf));
    EXPECT_EQ(yak->GetThreatClass(), 2);
    bool butted = false;
    for (int frame = 0; frame < 60 * 20 && !butted; ++frame) {
        Step(1);
        butted = dwarf->health < dwarf->maxHealth;
    }
    EXPECT_TRUE(butted) << "the yak's butt reached the dwarf";
}

// In view, a sheep whose wool is due plays its skin change and takes the
// new skin on the animation's "change_skin" event, then walks on.
TEST_F(SheepInPlayTest, InViewTheWoolGrowsOnTheSkinChangeAnimationsEvent) {
    Load();
    Play();
    World& world = *game->world;
    MonstersManager* monsters = MonstersManager::Instance();
    std::vector<vec2<int>> grass = GrassCells(8);
    ASSERT_FALSE(grass.empty());
    const vec2<int> at = grass.front();
    auto* sheep = dynamic_cast<Sheep*>(monsters->CreateCreature(Sheep::KIND_NAME, &at, 1));
    ASSERT_NE(sheep, nullptr);
    Ref<Sheep> held(sheep);
    world.CenterViewOn(sheep->position);
    Step(5);
    ASSERT_TRUE(sheep->IsOnScreen());
    sheep->Shear(GameClock - sheep->growingTime * 1.5f);
    bool played = false;
    int frame = 0;
    for (; frame < 600 && sheep->stage == 0; ++frame) {
        Step(1);
        played = played || sheep->animationIndex == Sheep::SLOT_CHANGE_SKIN;
    }
    EXPECT_TRUE(played) << "the skin change played";
    EXPECT_EQ(sheep->stage, 1) << "one period grown";
    EXPECT_EQ(sheep->shownStage, 1);
    for (int more = 0; more < 300 && sheep->mode == Sheep::MODE_CHANGE_SKIN; ++more) Step(1);
    EXPECT_NE(sheep->mode, Sheep::MODE_CHANGE_SKIN) << "its end brings it back to its walks";
    EXPECT_NE(sheep->animationIndex, Sheep::SLOT_CHANGE_SKIN);
}

// A cave beast sent at home from high in the sky comes down under its
// parachute, walks to its target and stays when the wave ends.
TEST_F(SheepInPlayTest, ASentCaveBeastComesDownByParachuteWalksToItsTargetAndOutlivesTheWave) {
    Load();
    Play();
    World& world = *game->world;
    MonstersManager* monsters = MonstersManager::Instance();
    const std::vector<vec2<int>> grass = GrassCells(30);
    ASSERT_FALSE(grass.empty());
    // Grass with dry ground for some columns on both sides, away from home.
    const Water* water = Water::Instance();
    vec2<int> target(-1, -1);
    for (const vec2<int>& cell : grass) {
        bool dry = std::abs(cell.x - world.trackedCell.x) > 10;
        // No pond in the ground it walks over, nor in the air it comes down through.
        for (int dx = -8; dx <= 8 && dry; ++dx)
            for (int dy = -3; dy <= 3 && dry; ++dy) dry = water->StateAt(vec2<int>(cell.x + dx, cell.y + dy)) == 0;
        if (dry) {
            target = cell;
            break;
        }
    }
    ASSERT_GE(target.x, 0) << "dry grass away from home";
    const vec2<int> sky(target.x + 3, 3);
    ASSERT_FALSE(world.IsBlocked(sky.x, sky.y, false, false, vec2<int>()));
    auto* beast = dynamic_cast<CaveBeast*>(monsters->CreateCreature(HashStringBase<32>("cave_beast"), &sky, 1));
    ASSERT_NE(beast, nullptr);
    Ref<CaveBeast> held(beast);
    beast->SetCell(sky.x, sky.y);
    beast->speciesFlag = 1;
    beast->cellPair = target;
    bool floated = false;
    int frame = 0;
    for (; frame < 60 * 60 && !(floated && beast->grounded && beast->landed); ++frame) {
        Step(1);
        floated = floated || beast->chuteState == ParachuteImpl::STATE_FLOATING;
    }
    EXPECT_TRUE(floated) << "its parachute opened";
    ASSERT_FALSE(beast->IsDeadOrDying()) << "it landed whole";
    int closest = std::abs(beast->cell.x - target.x);
    for (int second = 0; second < 40 && closest > 1; ++second) {
        Step(60);
        closest = std::min(closest, std::abs(beast->cell.x - target.x));
    }
    EXPECT_LE(closest, 1) << "it walked to its target";
    MonstersWaves::Instance()->Finish();
    Step(60);
    EXPECT_FALSE(beast->IsDeadOrDying()) << "the wave's end left it";
}

}  // namespace

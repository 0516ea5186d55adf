// Beetle nests in the running game: on the generated level, a dwarf walking
// into a cave area makes the registry's frame open a nest there with its
// brood; the beetles go for the dwarf that came near, and once the last of
// them is dead the nest breaks, fades and leaves the level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "monsters/Beetle.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "world/AnimatedItemEntity.h"
#include "world/World.h"
#include "data/LevelConfig.h"

namespace {

class BeetleInPlayTest : public gametest::PlayingGameTest {
protected:
    ~BeetleInPlayTest() override {
        Beetle::ResetSpawner();
        CreatureSpawners::ResetAll();
    }

    std::vector<Beetle*> Beetles() const {
        std::vector<Beetle*> out;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* beetle = dynamic_cast<Beetle*>(c.Get()); beetle && !beetle->IsDeadOrDying())
                out.push_back(beetle);
        return out;
    }
    AnimatedItemEntity* NestObjectAt(const vec2<int>& cell) const {
        for (const Ref<ItemEntity>& object : game->world->objects)
            if (auto* nest = dynamic_cast<AnimatedItemEntity*>(object.Get()); nest && nest->GetCell() == cell)
                return nest;
        return nullptr;
    }
};

TEST_F(BeetleInPlayTest, ADwarfWalkingIntoACaveOpensANestWhoseBeetlesFightItAndTheNestBreaksWithThem) {
    Load();
    Play();
    World& world = *game->world;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    ASSERT_NE(monsters, nullptr);
    monsters->RemoveAllMonsters();
    monsters->creatures.clear();
    monsters->spawnerSwitch = true;
    CreatureSpawners::vampireGuardEnabled = false;
    ASSERT_TRUE(monsters->IsCreatureEnabled(Beetle::KIND_NAME)) << "the level lets beetles come";
    AIManager* board = AIManager::Instance();
    ASSERT_EQ(board->world, &world) << "the board runs the level's dwarves";

    // A cave of 11 x 6 cells; its one area is centred a row above its floor.
    const vec2<int> floor = HollowRoom(11, 6);
    ASSERT_GE(floor.x, 0) << "the level has rock for a cave";
    const vec2<int> into(floor.x + 6, floor.y);
    Worker* made = board->CreateWorker("worker", into);
    ASSERT_NE(made, nullptr);
    const int living = board->CountLivingWorkers();
    const vec2<int> nestCell(floor.x + 2, floor.y - 1);
    world.zones.clear();
    ZoneRecord area;
    area.box = BBox(vec2<float>(static_cast<float>(nestCell.x) + 0.2f, static_cast<float>(nestCell.y) - 0.3f),
                    vec2<float>(8.0f, 3.0f));
    world.zones.push_back(area);
    Beetle::spawner.nests.clear();
    Beetle::spawner.spawnRadius = 2;
    Beetle::spawner.spawnTime = 600.0f;
    Beetle::spawner.countdown = 0.05f;
    Beetle::spawner.ready = false;

    // The first dwarf steps into the cave, five columns from the area.
    Worker& dwarf = *made;
    dwarf.health = dwarf.maxHealth = 1.0e6f;
    // It drops in from three rows up: its cell changes in its own frames.
    dwarf.SetCell(into.x, into.y - 3);
    dwarf.PlaceBox();
    for (int frame = 0; frame < 120 && Beetle::spawner.nests.empty(); ++frame) Step(1);
    ASSERT_EQ(Beetle::spawner.nests.size(), 1u)
        << "the dwarf's step opened a nest; ready " << Beetle::spawner.ready << " countdown "
        << Beetle::spawner.countdown << " cell " << dwarf.cell.x << "," << dwarf.cell.y << " changed "
        << int(dwarf.cellChanged) << " clock " << Beetle::spawner.nestClock << " into " << into.x << "," << into.y
        << " biome " << LevelConfig::Instance()->isBiome << " switch " << monsters->spawnerSwitch;
    const BeetleNest nest = Beetle::spawner.nests[0];
    EXPECT_EQ(vec2<int>(nest.x, nest.y), nestCell);
    EXPECT_EQ(nest.living, 2 * living);
    EXPECT_EQ(world.zones[0].nameHash, Beetle::KIND_NAME.hash);
    ASSERT_NE(NestObjectAt(nestCell), nullptr) << "the nest object stands there";
    ASSERT_EQ(Beetles().size(), static_cast<size_t>(2 * living));

    // The dwarf stays in the cave; the beetles go for it.
    bool fought = false;
    for (int frame = 0; frame < 60 * 15 && !fought; ++frame) {
        dwarf.SetCell(into.x, into.y);
        dwarf.velocity = vec2<float>();
        Step(1);
        for (Beetle* beetle : Beetles())
            if (beetle->job == AIAction::Attack && beetle->target.Get() == static_cast<IEnemyBase*>(&dwarf))
                fought = true;
    }
    EXPECT_TRUE(fought) << "a beetle attacks the dwarf that came near";
    for (Beetle* beetle : Beetles()) EXPECT_EQ(beetle->nestId, nest.id);

    // The last beetle dies: at the next look the nest breaks and its object
    // fades out of the level.
    const int destroyedBefore = OnlineAchievements::progress[Beetle::DESTROYED_NESTS_COUNTER];
    for (Beetle* beetle : Beetles()) static_cast<IEnemyBase*>(beetle)->OnDamage(nullptr, 1.0e6f, 0);
    Step(2);
    EXPECT_TRUE(Beetles().empty());
    EXPECT_EQ(Beetle::spawner.nests[0].living, 0);
    Step(6 * 60);
    EXPECT_EQ(Beetle::spawner.nests[0].destroyed, 1);
    EXPECT_EQ(OnlineAchievements::progress[Beetle::DESTROYED_NESTS_COUNTER], destroyedBefore + 1);
    Step(60);
    EXPECT_EQ(NestObjectAt(nestCell), nullptr) << "the broken nest has left";
    EXPECT_EQ(Beetle::spawner.nests.size(), 1u) << "it stays listed";
    EXPECT_TRUE(Beetles().empty()) << "a destroyed nest hatches no more";
}

}  // namespace

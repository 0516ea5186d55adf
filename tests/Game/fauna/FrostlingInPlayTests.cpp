// Frostlings in the running game: the spawner armed by the shipped "spawn"
// element places a camp near the colony, brings its group, and the
// frostlings walk their patrols; camp, group and spawner block survive a
// save. A frostling climbs a bare wall on its way, and an archer shoots at
// a dwarf while the frostlings are hostile.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/PropertyKeywords.h"
#include "dwarves/Worker.h"
#include "fauna/Frostling.h"
#include "fauna/FrostlingCampEntity.h"
#include "fauna/FrostlingSpawner.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "objects/MissileWeapon.h"
#include "world/World.h"

namespace {

class FrostlingInPlayTest : public gametest::PlayingGameTest {
protected:
    ~FrostlingInPlayTest() override { CreatureSpawners::ResetAll(); }

    // Into play with the first dwarf down, no waves and no camp search.
    Worker* StartQuiet() {
        Load();
        Play();
        Worker* dwarf = WaitForFirstDwarf(900);
        if (MonstersManager* monsters = MonstersManager::PeekInstance()) monsters->waveSwitch = false;
        FrostlingSpawner::campSearchCountdown = 1.0e9f;
        FrostlingSpawner::respawnCountdown = 1.0e9f;
        return dwarf;
    }
    Frostling* Spawn(const vec2<int>& at) {
        return dynamic_cast<Frostling*>(
            MonstersManager::PeekInstance()->CreateCreature(HashStringBase<32>("frostling"), &at, 1));
    }
    std::vector<Frostling*> Frostlings() const { return LiveCreatures<Frostling>(); }
};

TEST_F(FrostlingInPlayTest, ACampAppearsNearTheColonyWithItsGroupAndTheFrostlingsPatrol) {
    Load();
    Play();
    ASSERT_NE(WaitForFirstDwarf(900), nullptr);
    MonstersManager* monsters = MonstersManager::PeekInstance();
    ASSERT_NE(monsters, nullptr);
    monsters->waveSwitch = false;
    ASSERT_EQ(CreatureSpawners::frostling.armed, 1) << "the shipped spawn element arms the frostlings";

    // The first search runs once its countdown is out.
    for (int frames = 0; frames < 60 * 5 && !FrostlingSpawner::HasCamp(); ++frames) Step(1);
    ASSERT_TRUE(FrostlingSpawner::HasCamp()) << "no camp was placed";
    World& w = *game->world;
    std::vector<ItemEntity*> camps;
    w.CollectEntitiesWithProperty(camps, PROPERTY_FROSTLING_CAMP);
    ASSERT_FALSE(camps.empty());
    EXPECT_NE(dynamic_cast<FrostlingCampEntity*>(camps[0]), nullptr);
    const std::vector<Frostling*> group = Frostlings();
    ASSERT_GE(group.size(), 5u) << "four or more frostlings and a knight";
    int knights = 0;
    for (Frostling* f : group) knights += f->name == HashStringBase<32>("frostling_knight") ? 1 : 0;
    EXPECT_EQ(knights, 1);

    // They walk: each goes home to the camp and out on its patrol.
    std::vector<Ref<Creature>> held(group.begin(), group.end());
    game->CenterCameraOnCell(FrostlingSpawner::campCell, true);
    bool patrolled = false, walked = false;
    for (int frames = 0; frames < 60 * 30; ++frames) {
        Step(1);
        for (Frostling* f : group) {
            patrolled = patrolled || f->job == AIAction::Wander;
            walked = walked || (f->state == AIAction::Walk && f->velocity.x != 0.0f);
        }
    }
    EXPECT_TRUE(patrolled) << "no frostling set out on a patrol";
    EXPECT_TRUE(walked) << "no frostling walked";

    // The game file keeps the camp, the group and the spawner block.
    const vec2<int> campCell = FrostlingSpawner::campCell;
    FrostlingSpawner::hoard = {0, 1};
    const size_t count = Frostlings().size();
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(game->Load(in));
    EXPECT_EQ(FrostlingSpawner::campCell, campCell);
    EXPECT_EQ(FrostlingSpawner::hoard, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Frostlings().size(), count);
}

// Its way up onto a plateau runs up the bare rock face: it climbs it in the
// climbing state and walks on along the top.
TEST_F(FrostlingInPlayTest, AFrostlingWhoseWayRunsUpABareWallClimbsItAndArrivesOnTop) {
    ASSERT_NE(StartQuiet(), nullptr);
    World& w = *game->world;
    const vec2<int> floor = HollowRoom(16, 10);
    ASSERT_GE(floor.x, 0) << "no rock for the room";
    const int stone = w.FindBlockTypeIndex(HashStringBase<32>("stone"));
    // A plateau four rows high, the wall facing the frostling on its left.
    const int wallX = floor.x + 4;
    for (int x = wallX; x < wallX + 6; ++x)
        for (int y = floor.y - 3; y <= floor.y; ++y) w.SetBlock(x, y, stone, false);
    Frostling* frostling = Spawn(vec2<int>(floor.x + 1, floor.y));
    ASSERT_NE(frostling, nullptr);
    ASSERT_GT(frostling->climbSpeed, 0) << "the shipped frostling climbs";
    Ref<Creature> held(frostling);
    const vec2<int> top(wallX + 3, floor.y - 4);
    game->CenterCameraOnCell(top, true);
    for (int frames = 0; frames < 60 && !frostling->landed; ++frames) Step(1);
    ASSERT_TRUE(frostling->GoToCell(top, true));
    bool climbed = false;
    for (int frames = 0; frames < 60 * 20 && frostling->GetCell() != top; ++frames) {
        Step(1);
        climbed = climbed || (frostling->state == AIAction::Climb && frostling->climbPhase != 0);
    }
    EXPECT_TRUE(climbed) << "it never climbed the wall";
    EXPECT_EQ(frostling->GetCell(), top) << "it did not arrive on the plateau";
}

// While the frostlings are hostile an archer near a dwarf looses arrows at
// it.
TEST_F(FrostlingInPlayTest, AnArcherShootsArrowsAtADwarfWhileTheFrostlingsAreHostile) {
    Worker* dwarf = StartQuiet();
    ASSERT_NE(dwarf, nullptr);
    ASSERT_GE(ResourceNamed("bow_arrow"), 0) << "the shipped data has the frostlings' arrow";
    World& w = *game->world;
    const vec2<int> at = dwarf->GetCell();
    vec2<int> place(-1, -1);
    for (int dx : {3, -3, 2, -2}) {
        const vec2<int> c(at.x + dx, at.y);
        if (!w.IsBlocked(c.x, c.y, false, false, vec2<int>()) && w.IsBlocked(c.x, c.y + 1, false, false, vec2<int>())) {
            place = c;
            break;
        }
    }
    ASSERT_GE(place.x, 0) << "no open ground beside the first dwarf";
    Frostling* archer = Spawn(place);
    ASSERT_NE(archer, nullptr);
    ASSERT_TRUE(archer->missiles);
    Ref<Creature> held(archer);
    FrostlingSpawner::MakeHostile(true);
    game->CenterCameraOnCell(place, true);
    // Arrows are counted as they appear: a spent arrow's memory may serve
    // the next one.
    size_t arrows = 0;
    std::set<const MissileWeapon*> flying;
    for (int frames = 0; frames < 60 * 15 && arrows < 2; ++frames) {
        Step(1);
        FrostlingSpawner::hostilityCountdown = 100.0f;
        std::set<const MissileWeapon*> now;
        for (const Ref<DynamicEntity>& object : w.dynamicObjects)
            if (auto* arrow = dynamic_cast<MissileWeapon*>(object.Get()))
                if (arrow->shooter.Get() == static_cast<IEnemyBase*>(archer)) {
                    now.insert(arrow);
                    if (!flying.count(arrow)) ++arrows;
                }
        flying.swap(now);
    }
    EXPECT_GE(arrows, 2u) << "the archer shot no arrows";
    EXPECT_EQ(archer->target.Get(), static_cast<IEnemyBase*>(dwarf));
}

}  // namespace

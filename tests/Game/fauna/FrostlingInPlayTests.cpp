// Frostlings in the running game: the spawner armed by the shipped "spawn"
// element places a camp near the colony, brings its group, and the
// frostlings walk their patrols; camp, group and spawner block survive a
// save.
#include <gtest/gtest.h>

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
#include "world/World.h"

namespace {

class FrostlingInPlayTest : public gametest::PlayingGameTest {
protected:
    ~FrostlingInPlayTest() override { CreatureSpawners::ResetAll(); }

    std::vector<Frostling*> Frostlings() const {
        std::vector<Frostling*> out;
        for (const Ref<Creature>& c : MonstersManager::PeekInstance()->creatures)
            if (auto* f = dynamic_cast<Frostling*>(c.Get()))
                if (!f->IsInactive()) out.push_back(f);
        return out;
    }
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

}  // namespace

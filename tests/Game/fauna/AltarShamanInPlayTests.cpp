// The altar shaman in the running game: the woken god altar calls it from
// the shipped description, it finds its altar and strolls about it, a blow
// makes it cast, and a saved game brings it back with its script started
// over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "PlayingGameFixture.h"
#include "fauna/AltarShaman.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "world/World.h"

namespace {

class AltarShamanInPlayTest : public gametest::PlayingGameTest {
protected:
    ~AltarShamanInPlayTest() override { CreatureSpawners::ResetAll(); }

    std::vector<AltarShaman*> Shamans() const { return LiveCreatures<AltarShaman>(); }
};

TEST_F(AltarShamanInPlayTest, TheWokenAltarCallsItsShamanWhoStrollsAboutItCastsWhenHitAndSurvivesASave) {
    Load();
    Play();
    ASSERT_NE(WaitForFirstDwarf(900), nullptr);
    MonstersManager* monsters = MonstersManager::PeekInstance();
    ASSERT_NE(monsters, nullptr);
    monsters->waveSwitch = false;
    World& w = *game->world;
    const vec2<int> floor = HollowRoom(16, 8);
    ASSERT_GE(floor.x, 0) << "no rock for the room";
    const vec2<int> altarAt(floor.x + 5, floor.y);
    ItemEntity* altar = w.CreateEntity(w.FindItem(HashStringBase<32>("god_altar")), altarAt);
    ASSERT_NE(altar, nullptr);
    // The altar calls its shaman only out of view.
    game->CenterCameraOnCell(vec2<int>(altarAt.x, 2), true);
    for (int frames = 0; frames < 3; ++frames) Step(1);
    if (altar->IsOnScreen()) game->CenterCameraOnCell(vec2<int>(altarAt.x > w.width / 2 ? 5 : w.width - 5, 2), true);
    ASSERT_FALSE(altar->IsOnScreen());
    altar->HandleMessage("activate", EntityMessage());
    std::vector<AltarShaman*> called = Shamans();
    ASSERT_EQ(called.size(), 1u) << "the shipped description makes the shaman";
    Ref<Creature> held(called[0]);
    AltarShaman* shaman = called[0];
    EXPECT_EQ(shaman->GetKind(), AltarShaman::KIND);

    // In view it finds the altar and walks about it.
    game->CenterCameraOnCell(altarAt, true);
    bool walked = false;
    for (int frames = 0; frames < 60 * 20 && !walked; ++frames) {
        Step(1);
        walked = shaman->job == AIAction::Roam && shaman->state == AIAction::Walk;
    }
    EXPECT_EQ(shaman->altarCell, altarAt);
    EXPECT_TRUE(walked) << "it never strolled";
    for (int frames = 0; frames < 60 * 10; ++frames) Step(1);
    EXPECT_LE(std::abs(shaman->GetCell().x - altarAt.x), 6) << "it strays within the room";

    // The shipped fire rains: five to seven shots at full health.
    const int shots = shaman->RainFire(1);
    EXPECT_GE(shots, 5) << "the shipped \"shaman_fire\"";
    EXPECT_LE(shots, 7);

    // The first blow casts: goblins and orcs or fire.
    shaman->OnDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(shaman->queue.size(), 4u);
    bool cast = false;
    for (int frames = 0; frames < 60 * 3 && !cast; ++frames) {
        Step(1);
        cast = shaman->state == AIAction::Attack;
    }
    EXPECT_TRUE(cast) << "no casting pose";

    // The game file keeps the shaman; its script starts over.
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(game->Load(in));
    std::vector<AltarShaman*> loaded = Shamans();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->altarId, 0);
    EXPECT_EQ(loaded[0]->job, AIAction::None);
    EXPECT_FALSE(loaded[0]->dialogLines.empty()) << "the shipped dialog file is read";
}

}  // namespace

// The creature registry in the running game: each loaded game gets a fresh
// registry with fresh waves, so nothing of the level before survives, and a
// saved game brings its creatures back.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"

namespace {

class MonstersInPlayTest : public gametest::PlayingGameTest {};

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

}  // namespace

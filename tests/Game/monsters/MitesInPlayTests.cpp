// Mites and scorpions in the running game: the portal's first dwarf, sent to
// dig a tall tree beside it, lets a mite out at the tree's top that drops
// onto him and bites; sent to dig sand on the surface, he uncovers a
// scorpion.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/Mite.h"
#include "monsters/MonstersManager.h"
#include "monsters/Scorpion.h"
#include "world/World.h"

namespace {

class MitesInPlayTest : public gametest::PlayingGameTest {
protected:
    ~MitesInPlayTest() override { CreatureSpawners::ResetAll(); }

    // The first dwarf the portal delivers once it stands; null when none
    // comes within 15 s.
    Worker* MiteFirstDwarf() {
        AIManager* board = AIManager::Instance();
        for (int frames = 0; frames < 900 && board->workers.Size() < 1; ++frames) Step(1);
        if (board->workers.Size() < 1) return nullptr;
        Worker* dwarf = board->workers[0].Get();
        for (int frames = 0; frames < 300 && (dwarf->job == AIAction::TimedAction || !dwarf->landed); ++frames) Step(1);
        return dwarf;
    }
    // A quiet level: no other monster comes and none is left.
    void MiteQuietLevel() {
        MonstersManager* monsters = MonstersManager::PeekInstance();
        ASSERT_NE(monsters, nullptr);
        monsters->spawnerSwitch = false;
        monsters->waveSwitch = false;
        monsters->RemoveAllMonsters();
        monsters->creatures.clear();
    }
    template <class T>
    T* MiteFind() const {
        for (const Ref<Creature>& c : MonstersManager::PeekInstance()->creatures)
            if (auto* found = dynamic_cast<T*>(c.Get())) return found;
        return nullptr;
    }
    // An open column beside the dwarf, on ground, with rows of air above.
    int MiteOpenColumn(const vec2<int>& at, int rows) const {
        const World& w = *game->world;
        for (int dx : {1, -1, 2, -2, 3, -3}) {
            const int x = at.x + dx;
            bool open = w.IsBlocked(x, at.y + 1, false, false, vec2<int>()) && at.y - rows >= 0;
            for (int y = at.y; y > at.y - rows && open; --y) open = w.GetAnyBlockTypeAt(x, y) == nullptr;
            if (open) return x;
        }
        return -1;
    }
};

TEST_F(MitesInPlayTest, DiggingATallTreeReleasesAMiteThatDropsOntoTheDwarf) {
    Load();
    Play();
    Worker* dwarf = MiteFirstDwarf();
    ASSERT_NE(dwarf, nullptr);
    MiteQuietLevel();
    World& w = *game->world;
    const vec2<int> at = dwarf->GetCell();
    // A tree of twelve rows passes every draw.
    const int x = MiteOpenColumn(at, 12);
    ASSERT_GE(x, 0) << "no open column beside the first dwarf";
    const int tree = w.FindBlockTypeIndex(HashStringBase<32>("tree"));
    ASSERT_GE(tree, 0);
    for (int y = at.y; y > at.y - 12; --y) w.PlaceBlock(x, y, tree, false);
    int top = 0, bottom = 0;
    ASSERT_TRUE(w.GetColumnExtent(x, at.y, top, bottom));
    ASSERT_EQ(bottom - top + 1, 12);
    ASSERT_NE(AIManager::Instance()->AddDigOrder({x, at.y}), nullptr);

    Mite* mite = nullptr;
    for (int frames = 0; frames < 60 * 30 && !mite; ++frames) {
        Step(1);
        mite = MiteFind<Mite>();
    }
    ASSERT_NE(mite, nullptr) << "the dig let no mite out";
    Ref<Creature> held(mite);
    EXPECT_EQ(mite->homeCell, vec2<int>(x, top));
    EXPECT_EQ(CreatureSpawners::miteCountdown, 60.0f);
    EXPECT_EQ(mite->GetCell().y, top);
    // It drops onto the digging dwarf and bites him.
    const float before = dwarf->health;
    bool dropped = false;
    for (int frames = 0; frames < 60 * 20 && dwarf->health >= before; ++frames) {
        Step(1);
        dropped = dropped || (mite->state == AIAction::Fall && mite->target.Get() == dwarf);
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(mite->target.Get(), static_cast<IEnemyBase*>(dwarf));
    EXPECT_LT(dwarf->health, before) << "the mite never bit";
    EXPECT_GT(mite->GetCell().y, top + 5) << "it came down to him";

    // With no sword, spear, mace or dagger he strikes back with what he
    // holds, blow after blow, until it is dead.
    for (int frames = 0; frames < 60 * 30 && mite->IsAlive() && dwarf->IsAlive(); ++frames) Step(1);
    EXPECT_FALSE(mite->IsAlive()) << "the mite outlived the fight at " << mite->health;
    EXPECT_TRUE(dwarf->IsAlive());
}

TEST_F(MitesInPlayTest, DiggingSandOnTheSurfaceCanUncoverAScorpion) {
    Load();
    Play();
    Worker* dwarf = MiteFirstDwarf();
    ASSERT_NE(dwarf, nullptr);
    MiteQuietLevel();
    World& w = *game->world;
    const vec2<int> at = dwarf->GetCell();
    ASSERT_LE(at.y, w.horizonRow) << "the dwarf stands below the surface row";
    const int x = MiteOpenColumn(at, 1);
    ASSERT_GE(x, 0);
    const int sand = w.FindBlockTypeIndex(HashStringBase<32>("sand"));
    ASSERT_GE(sand, 0);
    w.PlaceBlock(x, at.y, sand, false);
    // The generated level is a forest, whose fauna leaves scorpions out; a
    // desert's lets them in. Every draw but the last passes.
    MonstersManager* monsters = MonstersManager::PeekInstance();
    EXPECT_FALSE(monsters->IsCreatureEnabled(HashStringBase<32>("scorpion")));
    for (FaunaRecord& record : monsters->fauna)
        if (record.name == HashStringBase<32>("scorpion")) record.enabled = true;
    CreatureSpawners::scorpionChance = 100.0f;
    ASSERT_NE(AIManager::Instance()->AddDigOrder({x, at.y}), nullptr);
    Scorpion* scorpion = nullptr;
    for (int frames = 0; frames < 60 * 30 && !scorpion; ++frames) {
        Step(1);
        scorpion = MiteFind<Scorpion>();
    }
    ASSERT_NE(scorpion, nullptr) << "the dig uncovered no scorpion";
    EXPECT_EQ(scorpion->homeCell, vec2<int>(x, at.y));
    EXPECT_EQ(CreatureSpawners::scorpionCountdown, 60.0f);
    EXPECT_EQ(w.GetBlockIndexAt(x, at.y), -1) << "the sand is gone";
}

}  // namespace

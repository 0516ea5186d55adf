// Gargoyles in the running game: made by the factory from the shipped
// description, one flies towards the colony by night, one caught in the sky
// by day turns into the stone it came from, and that stone wakes at night as
// a gargoyle again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/Worker.h"
#include "fauna/Gargoyley.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "world/World.h"

namespace {

class GargoyleyInPlayTest : public gametest::PlayingGameTest {
protected:
    ~GargoyleyInPlayTest() override { CreatureSpawners::ResetAll(); }

    // Into play with the first dwarf down and no waves; the cell in the sky
    // above him where a gargoyle is made.
    vec2<int> StartQuiet() {
        Load();
        Play();
        Worker* dwarf = WaitForFirstDwarf(900);
        EXPECT_NE(dwarf, nullptr);
        MonstersManager* monsters = MonstersManager::PeekInstance();
        if (!dwarf || !monsters) return vec2<int>();
        monsters->waveSwitch = false;
        monsters->RemoveAllMonsters();
        monsters->creatures.clear();
        const World& w = *game->world;
        const int x = dwarf->GetCell().x;
        for (int y = w.horizonRow - 3; y > 0; --y)
            if (!w.IsBlocked(x, y, false, false, vec2<int>())) return vec2<int>(x, y);
        return vec2<int>();
    }
    Gargoyley* Make(const vec2<int>& at) {
        return dynamic_cast<Gargoyley*>(
            MonstersManager::PeekInstance()->CreateCreature(HashStringBase<32>("gargoyley"), &at, 1));
    }
};

TEST_F(GargoyleyInPlayTest, ByNightAGargoyleFliesTowardsTheColony) {
    const vec2<int> sky = StartQuiet();
    ASSERT_FALSE(sky.IsZero());
    World& w = *game->world;
    w.dayPhase = 3;
    const vec2<int> home = w.trackedCell;
    const vec2<int> start(home.x + 12 < w.width - 2 ? home.x + 12 : home.x - 12, sky.y);
    ASSERT_FALSE(w.IsBlocked(start.x, start.y, false, false, vec2<int>()));
    Gargoyley* g = Make(start);
    ASSERT_NE(g, nullptr) << "the shipped creatures make a gargoyle";
    Ref<Creature> held(g);
    game->CenterCameraOnCell(start, true);
    const int before = g->CellDistanceSq(home);
    bool flew = false;
    for (int frames = 0; frames < 60 * 8; ++frames) {
        w.dayPhase = 3;
        Step(1);
        flew = flew || (g->state == AIAction::Walk && (g->velocity.x != 0.0f || g->velocity.y != 0.0f));
    }
    EXPECT_TRUE(flew);
    EXPECT_LT(g->CellDistanceSq(home), before) << "it came nearer to the colony";
    EXPECT_FALSE(g->IsInactive());
}

TEST_F(GargoyleyInPlayTest, CaughtInTheSkyByDayItTurnsIntoAStoneThatCanWake) {
    const vec2<int> sky = StartQuiet();
    ASSERT_FALSE(sky.IsZero());
    World& w = *game->world;
    Gargoyley* g = Make(sky);
    ASSERT_NE(g, nullptr);
    Ref<Creature> held(g);
    game->CenterCameraOnCell(sky, true);
    const size_t objects = w.dynamicObjects.size();
    for (int frames = 0; frames < 60 * 6 && !g->IsInactive(); ++frames) {
        w.dayPhase = 0;
        if (w.phaseTimer < 3.5f) w.phaseTimer = 3.5f;
        Step(1);
    }
    EXPECT_EQ(g->petrified, 1);
    EXPECT_TRUE(g->IsInactive() || g->IsDeadOrDying()) << "removed once turned";
    const int stone = w.FindResourceIndex(HashStringBase<32>("gargoyley_spawner"));
    ASSERT_GE(stone, 0);
    bool left = false;
    for (size_t i = objects; i < w.dynamicObjects.size(); ++i)
        if (w.dynamicObjects[i] && w.dynamicObjects[i]->resourceIndex == stone && w.dynamicObjects[i]->hatchable)
            left = true;
    EXPECT_TRUE(left) << "a stone that can wake is left";
}

// The stone a gargoyle turned into, lying on the ground, wakes when night
// falls as a gargoyle again, and is gone.
TEST_F(GargoyleyInPlayTest, ItsStoneWakesAtNightAsAGargoyle) {
    const vec2<int> above = StartQuiet();
    ASSERT_FALSE(above.IsZero());
    World& w = *game->world;
    // Out of the dwarf's way, so that he leaves the stone where it lies.
    vec2<int> sky;
    for (int dx : {12, -12, 14, -14})
        if (!w.IsBlocked(above.x + dx, above.y, false, false, vec2<int>()) &&
            !w.IsBlocked(above.x + dx, above.y + 1, false, false, vec2<int>())) {
            sky = vec2<int>(above.x + dx, above.y);
            break;
        }
    ASSERT_FALSE(sky.IsZero()) << "no open sky away from the dwarf";
    Gargoyley* g = Make(sky);
    ASSERT_NE(g, nullptr);
    Ref<Creature> held(g);
    game->CenterCameraOnCell(sky, true);
    const int stone = w.FindResourceIndex(HashStringBase<32>("gargoyley_spawner"));
    ASSERT_GE(stone, 0);
    const size_t objects = w.dynamicObjects.size();
    for (int frames = 0; frames < 60 * 6 && !g->IsInactive(); ++frames) {
        w.dayPhase = 0;
        if (w.phaseTimer < 3.5f) w.phaseTimer = 3.5f;
        Step(1);
    }
    Ref<DynamicEntity> left;
    for (size_t i = objects; i < w.dynamicObjects.size(); ++i)
        if (w.dynamicObjects[i] && w.dynamicObjects[i]->resourceIndex == stone) left = w.dynamicObjects[i];
    ASSERT_TRUE(left) << "no stone was left";
    ASSERT_TRUE(left->hatchable);
    // The stone wakes as the creature its resource names.
    EXPECT_EQ(std::string(left->GetResource()->properties.FindValue(PROPERTY_SPAWN).value.text), "gargoyley");
    held.Reset();
    MonstersManager::PeekInstance()->RemoveAllMonsters();
    MonstersManager::PeekInstance()->creatures.clear();

    // By day it lies still; once it rests at night it wakes.
    for (int frames = 0; frames < 60 * 4; ++frames) {
        w.dayPhase = 0;
        Step(1);
    }
    EXPECT_TRUE(LiveCreatures<Creature>().empty()) << "it woke by day";
    std::vector<Creature*> woken;
    for (int frames = 0; frames < 60 * 8 && woken.empty(); ++frames) {
        w.dayPhase = 3;
        Step(1);
        woken = LiveCreatures<Creature>();
    }
    ASSERT_EQ(woken.size(), 1u) << "the stone never woke";
    EXPECT_NE(dynamic_cast<Gargoyley*>(woken[0]), nullptr)
        << "the stone woke as \"" << woken[0]->AI::name.text << "\"";
    EXPECT_EQ(std::string(woken[0]->AI::name.text), "gargoyley");
    EXPECT_LE(woken[0]->CellDistanceSq(left->cell), 2) << "it wakes where its stone lay";
    EXPECT_FALSE(left->visible) << "the stone is gone";
}

}  // namespace

// Larvae in the running game: the spawner, ticked by the monsters frame,
// places the level's sleeping larvae once in its deep dirt, and a larva
// whose block is gone wakes, lands and crawls along the floor of a cave, up
// its wall and onto its ceiling, or off a shelf's end round under it; one
// dropping onto a dwarf bites him.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "PlayingGameFixture.h"
#include "ScriptedAnimation.h"
#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/Larva.h"
#include "fauna/LarvaSpawner.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "framework/core/ReferenceCount.h"
#include "world/World.h"

namespace {

class LarvaInPlayTest : public gametest::PlayingGameTest {
protected:
    ~LarvaInPlayTest() override { CreatureSpawners::ResetAll(); }
    void StartQuiet() {
        Load();
        Play();
        WaitForFirstDwarf(900);
        if (MonstersManager* monsters = MonstersManager::PeekInstance()) monsters->waveSwitch = false;
    }
    // An awake larva at the cell crawling right along a floor, with no tour
    // or dig due to turn it.
    static Larva* CrawlingRightAt(const vec2<int>& at) {
        auto* larva = dynamic_cast<Larva*>(
            MonstersManager::PeekInstance()->CreateCreature(HashStringBase<32>("larva"), &at, 1));
        if (!larva) return nullptr;
        larva->asleep = 0;
        larva->collides = 1;
        larva->direction = 1;
        larva->SetSide(Larva::FLOOR);
        larva->tourTimer = 1.0e6f;
        larva->digTimer = 1.0e6f;
        larva->SetState(AIAction::Walk);
        return larva;
    }
    std::vector<Larva*> Larvae() const {
        std::vector<Larva*> out;
        for (const Ref<Creature>& c : MonstersManager::PeekInstance()->creatures)
            if (auto* larva = dynamic_cast<Larva*>(c.Get())) out.push_back(larva);
        return out;
    }
};

// The shipped "spawn" element arms the spawner: the first frame in play
// puts the generated level's sleeping larvae into its deep dirt, once.
TEST_F(LarvaInPlayTest, APlayedGeneratedLevelGetsItsSleepingLarvaeInItsDeepDirtOnce) {
    Load();
    EXPECT_TRUE(LarvaSpawner::IsPending()) << "the shipped data arms the spawner";
    EXPECT_GT(LarvaSpawner::spawnPopulation, 0.0f);
    EXPECT_GT(LarvaSpawner::spawnDepth, 0.0f);
    Play();
    Step(1);
    EXPECT_FALSE(LarvaSpawner::IsPending());
    World& w = *game->world;
    const std::vector<Larva*> larvae = Larvae();
    const int asked = LarvaSpawner::Count(w.width, w.height);
    ASSERT_GE(asked, 1);
    // The level's deep rows are dirt for the most part: nearly every
    // attempt finds a cell.
    EXPECT_GE(larvae.size(), static_cast<size_t>(asked / 2)) << "of " << asked;
    EXPECT_LE(larvae.size(), static_cast<size_t>(asked));
    const int minRow = static_cast<int>(w.height * LarvaSpawner::spawnDepth * 0.01f + w.horizonRow);
    for (const Larva* larva : larvae) {
        EXPECT_EQ(larva->asleep, 1);
        EXPECT_TRUE(LarvaSpawner::CanHold(w, larva->cell)) << larva->cell.x << "," << larva->cell.y;
        EXPECT_EQ(w.GetBlockIndexAt(larva->cell.x, larva->cell.y), w.FindBlockTypeIndex(HashStringBase<32>("dirt")));
        EXPECT_GE(larva->cell.y, minRow);
    }
    WaitForFirstDwarf(900);
    EXPECT_EQ(Larvae().size(), larvae.size()) << "placed once; none woke";
}

// Parameters set by hand place larvae again once armed; each in a cell
// that may hold one.
TEST_F(LarvaInPlayTest, TheMonstersFramePlacesTheLevelsSleepingLarvaeOnceInUnrevealedDirt) {
    StartQuiet();
    World& w = *game->world;
    LarvaSpawner::spawnDepth = 10.0f;
    LarvaSpawner::spawnPopulation = 0.05f;
    CreatureSpawners::larvaFlag = 1;
    const size_t before = Larvae().size();
    Step(1);
    EXPECT_FALSE(LarvaSpawner::IsPending());
    const std::vector<Larva*> larvae = Larvae();
    ASSERT_GT(larvae.size(), before) << "no larva was placed";
    for (const Larva* larva : larvae) {
        EXPECT_EQ(larva->asleep, 1);
        EXPECT_TRUE(LarvaSpawner::CanHold(w, larva->cell)) << larva->cell.x << "," << larva->cell.y;
        EXPECT_GE(larva->cell.y, w.horizonRow + w.height / 10);
    }
    Step(30);
    EXPECT_EQ(Larvae().size(), larvae.size()) << "placed once";
}

TEST_F(LarvaInPlayTest, ALarvaWhoseBlockIsGoneWakesLandsAndCrawlsTheCaveFloor) {
    StartQuiet();
    const vec2<int> floor = HollowRoom(14, 6);
    ASSERT_GE(floor.x, 0) << "no rock for the cave";
    const vec2<int> at(floor.x + 4, floor.y - 2);
    Larva* larva = dynamic_cast<Larva*>(
        MonstersManager::PeekInstance()->CreateCreature(HashStringBase<32>("larva"), &at, 1));
    ASSERT_NE(larva, nullptr) << "the shipped description makes a larva";
    larva->asleep = 1;
    game->CenterCameraOnCell(at, true);
    Step(1);
    EXPECT_EQ(larva->asleep, 0) << "an empty cell wakes it";
    EXPECT_EQ(larva->collides, 1);
    bool crawled = false;
    float startX = 0.0f;
    for (int frames = 0; frames < 60 * 10 && !crawled; ++frames) {
        Step(1);
        if (larva->state == AIAction::Walk && startX == 0.0f) startX = larva->position.x;
        crawled = startX != 0.0f && std::fabs(larva->position.x - startX) > 8.0f;
    }
    EXPECT_TRUE(crawled) << "state " << larva->state << " at " << larva->cell.x << "," << larva->cell.y;
    EXPECT_NE(larva->state, AIAction::Dead);
    EXPECT_EQ(larva->cell.y, floor.y) << "on the cave's floor";
}

// A dwarf close by wakes a sleeping larva, one 9 cells off does not;
// awake beside the dwarf it takes the dwarf for its target and bites.
TEST_F(LarvaInPlayTest, ADwarfCloseByWakesASleepingLarvaThatThenGoesForIt) {
    StartQuiet();
    AIManager* board = AIManager::PeekInstance();
    ASSERT_NE(board, nullptr);
    ASSERT_GE(board->workers.Size(), 1);
    Worker* dwarf = board->workers[0].Get();
    World& w = *game->world;
    const int dirt = w.FindBlockTypeIndex(HashStringBase<32>("dirt"));
    ASSERT_GE(dirt, 0);
    const struct {
        int dx;
        bool wakes;
    } cases[] = {{9, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        const vec2<int> at(dwarf->cell.x + c.dx, dwarf->cell.y);
        w.SetBlock(at.x, at.y, dirt, false);
        Larva* larva = dynamic_cast<Larva*>(
            MonstersManager::PeekInstance()->CreateCreature(HashStringBase<32>("larva"), &at, 1));
        ASSERT_NE(larva, nullptr);
        larva->asleep = 1;
        // The dwarf stays where it is for the test.
        dwarf->position = dwarf->CellCentre(dwarf->cell);
        larva->Update(1.0f / 60.0f);
        EXPECT_EQ(larva->asleep == 0, c.wakes);
        if (!c.wakes) continue;
        bool targeted = false;
        for (int frames = 0; frames < 60 * 5 && !targeted; ++frames) {
            Step(1);
            targeted = larva->target.Get() == static_cast<IEnemyBase*>(dwarf);
        }
        EXPECT_TRUE(targeted) << "larva at " << larva->cell.x << "," << larva->cell.y << " state " << larva->state
                              << ", dwarf at " << dwarf->cell.x << "," << dwarf->cell.y;
        EXPECT_EQ(larva->job, AIAction::Attack);
    }
}

// In its own skeleton, a larva crawling along a cave's floor into the wall
// ahead turns up it and from there onto the ceiling, held to the rock all
// the way round without falling or leaving the cave.
TEST_F(LarvaInPlayTest, ACrawlingLarvaTurnsUpTheWallAheadAndOntoTheCeiling) {
    StartQuiet();
    const vec2<int> floor = HollowRoom(9, 5);
    ASSERT_GE(floor.x, 0) << "no rock for the cave";
    const vec2<int> at(floor.x + 1, floor.y);
    Larva* larva = CrawlingRightAt(at);
    ASSERT_NE(larva, nullptr);
    World& w = *game->world;
    const float b = static_cast<float>(w.blockSize);
    // The room's interior: columns floor.x - 2 to floor.x + 4, rows floor.y - 2 to floor.y.
    const vec2<float> view((static_cast<float>(floor.x) + 1.5f) * b, (static_cast<float>(floor.y) - 0.5f) * b);
    std::vector<int32_t> sides = {Larva::FLOOR};
    bool left = false;
    for (int frames = 0; frames < 60 * 40 && sides.back() != Larva::CEILING; ++frames) {
        w.CenterViewOn(view);
        Step(1);
        if (larva->side != sides.back()) sides.push_back(larva->side);
        left = left || larva->state == AIAction::Fall || larva->cell.x < floor.x - 2 || larva->cell.x > floor.x + 4 ||
               larva->cell.y < floor.y - 2 || larva->cell.y > floor.y;
    }
    EXPECT_EQ(sides, (std::vector<int32_t>{Larva::FLOOR, Larva::RIGHT_WALL, Larva::CEILING}));
    EXPECT_FALSE(left) << "it fell or left the cave, at " << larva->cell.x << "," << larva->cell.y;
    EXPECT_NE(larva->state, AIAction::Dead);
}

// Off the end of a shelf of rock in a cave, a crawling larva goes over the
// edge down the shelf's face and round again under it, held to the rock.
TEST_F(LarvaInPlayTest, ALarvaCrawlingOffAShelfsEndGoesDownItsFaceAndUnderIt) {
    StartQuiet();
    const vec2<int> floor = HollowRoom(12, 7);
    ASSERT_GE(floor.x, 0) << "no rock for the cave";
    World& w = *game->world;
    const int stone = w.FindBlockTypeIndex(HashStringBase<32>("stone"));
    ASSERT_GE(stone, 0);
    // The room's interior: columns floor.x - 2 to floor.x + 7, rows floor.y - 4 to floor.y.
    const int shelf = floor.y - 2;
    for (int x = floor.x - 2; x <= floor.x + 2; ++x) w.SetBlock(x, shelf, stone, false);
    const vec2<int> at(floor.x, shelf - 1);
    Larva* larva = CrawlingRightAt(at);
    ASSERT_NE(larva, nullptr);
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> view((static_cast<float>(floor.x) + 2.5f) * b, (static_cast<float>(shelf) + 0.5f) * b);
    std::vector<int32_t> sides = {Larva::FLOOR};
    bool fell = false;
    for (int frames = 0; frames < 60 * 40 && (sides.back() != Larva::CEILING || larva->IsTurning()); ++frames) {
        w.CenterViewOn(view);
        Step(1);
        if (larva->side != sides.back()) sides.push_back(larva->side);
        fell = fell || larva->state == AIAction::Fall || larva->cell.y > shelf + 1;
    }
    EXPECT_EQ(sides, (std::vector<int32_t>{Larva::FLOOR, Larva::LEFT_WALL, Larva::CEILING}));
    EXPECT_FALSE(fell) << "it let go, at " << larva->cell.x << "," << larva->cell.y;
    EXPECT_EQ(larva->cell, vec2<int>(floor.x + 2, shelf + 1)) << "the turn done, under the shelf's end";
}

// A larva on a cave's ceiling drops onto the dwarf below and the landing
// bites him; beside him it bites again each time its attack animation
// strikes (here a scripted one carrying the "attack" event, as the
// larva's own skeleton does).
TEST_F(LarvaInPlayTest, ALarvaDroppingOntoADwarfBitesItAndBitesAgainOnItsAttackStrokes) {
    StartQuiet();
    const vec2<int> floor = HollowRoom(14, 6);
    ASSERT_GE(floor.x, 0) << "no rock for the cave";
    const vec2<int> under(floor.x + 4, floor.y);
    Worker* dwarf = AIManager::Instance()->CreateWorker("worker", under);
    ASSERT_NE(dwarf, nullptr);
    dwarf->health = dwarf->maxHealth = 1000.0f;
    const vec2<int> ceiling(under.x, under.y - 3);
    Larva* larva = dynamic_cast<Larva*>(
        MonstersManager::PeekInstance()->CreateCreature(HashStringBase<32>("larva"), &ceiling, 1));
    ASSERT_NE(larva, nullptr);
    const Ref<Creature> held(larva);
    larva->SetSide(Larva::CEILING);
    larva->position = larva->CellCentre(ceiling);
    larva->collides = larva->mayBeCrushed = 1;
    larva->falls = 0;
    // Awake a while already: no dig is due.
    larva->digTimer = larva->digInterval;
    larva->SetState(AIAction::Walk);
    game->CenterCameraOnCell(ceiling, true);
    // The dwarf holds his ground: his steps back from the larva are not
    // what is tested.
    const float standX = dwarf->CellCentre(under).x;
    const auto hold = [&] {
        dwarf->position.x = standX;
        dwarf->velocity.x = 0.0f;
    };

    bool bitten = false;
    for (int frames = 0; frames < 60 * 3 && !bitten; ++frames) {
        hold();
        Step(1);
        bitten = dwarf->health < dwarf->maxHealth;
    }
    ASSERT_TRUE(bitten) << "larva state " << larva->state << " at " << larva->cell.x << "," << larva->cell.y
                        << " side " << larva->side;
    // Within half a bite: the dwarf may heal a little meanwhile.
    EXPECT_NEAR(dwarf->health, dwarf->maxHealth - larva->attack, larva->attack / 2.0f) << "one bite on landing";
    EXPECT_EQ(larva->target.Get(), static_cast<IEnemyBase*>(dwarf));

    constexpr int kAction = 8;  // "action", its biting animation
    auto* stroke = new testsupport::ScriptedAnimation();
    larva->animationTable.resize(std::max(larva->animationTable.size(), static_cast<size_t>(kAction + 1)));
    larva->animationTable[kAction] = stroke;
    larva->heldAnimations.push_back(Ref<ReferenceCount>(stroke));
    // The landing's job holds it to crawling on until a pause of its crawl
    // ends that job (one chance in ten each second): here it pauses at once,
    // beside him, and then attacks where it stands.
    for (int frames = 0; frames < 60 && larva->state != AIAction::Walk; ++frames) {
        hold();
        Step(1);
    }
    ASSERT_EQ(larva->state, AIAction::Walk) << "it never landed";
    larva->velocity = vec2<float>();
    larva->StartTimedAction(1.0f, AIAction::None, AIAction::Walk, false);
    const float afterLanding = dwarf->health;
    int strokes = 0;
    for (int frames = 0; frames < 60 * 5 && strokes < 2; ++frames) {
        if (larva->state == AIAction::Attack && larva->animationIndex == kAction && stroke->event.empty()) {
            stroke->event = "attack";
            ++strokes;
        }
        hold();
        Step(1);
    }
    EXPECT_EQ(strokes, 2) << "state " << larva->state << " job " << larva->job;
    EXPECT_TRUE(stroke->event.empty()) << "each stroke is taken once";
    EXPECT_NEAR(dwarf->health, afterLanding - 2.0f * larva->attack, larva->attack / 2.0f) << "a bite for each stroke";
}

}  // namespace

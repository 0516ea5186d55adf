// The monster base and the registry's frame on a small map: the colony-extinct
// timer, the attack and dig events, the kill reward, landing on hedgehogs,
// drops of dug plants, the removal of the dead, dormancy, crowding, the
// crowd cull and the kind-bit removal of monsters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "FoeCreature.h"
#include "LabelFont.h"
#include "PlacedWorker.h"
#include "ScriptedAnimation.h"
#include "creatures/Creature.h"
#include "creatures/TargetSearchGrid.h"
#include "data/XmlLoader.h"
#include "framework/media/FontRegistry.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/Monster.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "net/OnlineAchievements.h"
#include "data/Scale.h"
#include "session/Game.h"
#include "session/DebugDisplay.h"
#include "session/EventsManager.h"
#include "session/ProfileAccess.h"

namespace {

// A monster that counts its frames and strokes.
class RegistryProbe : public Monster {
public:
    // Later tests count on these numbers: 20 health is the start of the hedgehog sums, an attack
    // of 3 is what a stroke takes off, and the 20 wide box decides which probes overlap when
    // shifted by a few units.
    RegistryProbe(const vec2<int>& at, int kind_) : Monster(HashStringBase<32>("probe"), at, kind_) {
        width = 20;
        height = 30;
        health = maxHealth = 20.0f;
        attack = 3.0f;
        box.SetSize(20.0f, 30.0f);
    }
    // Counted before the base runs, so a frame in which the monster expires still counts. Tests
    // that call monster->Monster::Update directly go round this counter.
    void Update(float dt) override {
        ++updates;
        Monster::Update(dt);
    }
    // Counts calls, not damage: the count rises whether or not the base finds something to hurt,
    // and the base still does the real stroke.
    void AttackBuilding() override {
        ++strokes;
        Monster::AttackBuilding();
    }
    // Leaves the base out on purpose of the count: nothing is painted, and the drawing tests read
    // how often the registry chose to draw this probe.
    void DrawEffects(const vec2<float>& offset) override {
        (void)offset;
        ++draws;
    }
    int draws = 0;
    int updates = 0;
    int strokes = 0;
};

// Sets up the small world, the registry and clean achievement counters for each test. The managers
// are reached through static Instance calls and would outlive a test, so the destructor clears
// them along with the spawners' state. A test that makes another singleton has to clear it itself,
// as those with EventsManager and FontRegistry do.
class MonsterRegistryTest : public agenttest::AgentTest {
protected:
    // The map is 12 columns by 4 rows, counted from 0 at the top left. Spikes stand at (5, 2) and
    // (5, 3), the creeper at (7, 3), and the rest of row 3 is the ground. The extra blocks and
    // legend symbols come before Map, which uses them.
    MonsterRegistryTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                          "<block name='spikes' file='gfx/spikes' through='true' properties='hedgehog,attack=4'/>"
                          "<block name='creeper' file='gfx/creeper' properties='creep_plant'/>");
        legend['^'] = worldtest::MapSymbol{"spikes", "", 0, 0};
        legend['c'] = worldtest::MapSymbol{"creeper", "", 0, 0};
        Map({"............", "............", ".....^......", "#####^#c####"});
        // The pointer need not be kept: the new manager is the one Instance() returns from here
        // on.
        new MonstersManager();
        OnlineAchievements::ClearState();
        OnlineAchievements::ClearState();
    }
    ~MonsterRegistryTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        CharLevels::ClearInstance();
        EnemyManager::ClearInstance();
        OnlineAchievements::ClearState();
        OnlineAchievements::ClearState();
        CreatureSpawners::ResetAll();
    }

    // Makes a probe and files it with the registry. The local Ref keeps it alive until the list
    // holds its own, so the returned raw pointer is good only while the list or another Ref holds
    // the probe; after creatures.clear() it must not be used. The default kind counts as
    // KIND_MONSTER.
    RegistryProbe* Listed(int x, int y, int kind = 0x8C03) {
        Ref<RegistryProbe> probe(new RegistryProbe(vec2<int>(x, y), kind));
        MonstersManager::Instance()->creatures.push_back(Ref<Creature>(probe.Get()));
        return probe.Get();
    }
    // A living dwarf of the colony.
    void AddDwarf(int x, int y) {
        AIManager::Instance()->workers.push_back(Ref<Worker>(new testsupport::PlacedWorker(900, vec2<int>(x, y))));
    }
};

// Drives the monster's own Update rather than the registry's, so the timer sees exactly the frames
// given here.
TEST_F(MonsterRegistryTest, WithoutALivingDwarfMonstersExpireAfterFiveSeconds) {
    AIManager* board = AIManager::Instance();
    RegistryProbe* monster = Listed(3, 1);
    const auto run = [&](float seconds) {
        // The half added before the cast rounds to the nearest frame, since a float product just
        // under a whole number would lose one. 4.9 s gives 49 frames of 0.1 s and 0.2 s gives 2.
        for (int frame = 0; frame < static_cast<int>(seconds * 10.0f + 0.5f); ++frame) monster->Update(0.1f);
    };
    run(3.0f);
    EXPECT_NEAR(monster->colonyExtinctTime, 3.0f, 1e-4f);
    // A dwarf appearing resets the timer.
    AddDwarf(10, 1);
    ASSERT_EQ(board->CountLivingWorkers(), 1);
    // One frame with a living dwarf is enough to throw away the 3 s already gathered.
    run(0.1f);
    EXPECT_FLOAT_EQ(monster->colonyExtinctTime, 0.0f);
    // The count starts again from 0: 4.9 s leaves the monster alive, and two more frames bring it
    // to 5.1 s, past the limit.
    board->workers.clear();
    run(4.9f);
    EXPECT_NE(monster->state, AIAction::Dead) << "not before 5 s";
    run(0.2f);
    EXPECT_EQ(monster->state, AIAction::Dead);
    EXPECT_FALSE(monster->rewarded) << "an expired monster earns nothing";
    // The final job keeps the timer at 0.
    RegistryProbe* leaving = Listed(4, 1);
    leaving->job = AIAction::Leave;
    // A single step of 6 s is past the limit by itself, so a timer still at 0 shows that the job
    // stops the counting and not merely the expiry.
    leaving->Update(6.0f);
    EXPECT_FLOAT_EQ(leaving->colonyExtinctTime, 0.0f);
}

// Hands the monster an animation whose event is already raised and looks at two things after one
// update: whether a stroke was made, and whether the event was used up or left for a later frame.
TEST_F(MonsterRegistryTest, AnimationEventsLandStrokesByState) {
    struct Case {
        int state;
        bool target;
        const char* event;
        int strokes;
        // The event's text after the update: empty when it was consumed, unchanged when it is
        // still pending.
        const char* left;
    };
    const Case cases[] = {
        {AIAction::Attack, false, "attack", 0, "attack"},  // no target: stays pending
        {AIAction::Attack, true, "attack", 1, ""},        {AIAction::Dig, false, "attack", 1, ""},
        {AIAction::Attack, true, "eff", 0, ""},  // cleared, no check this frame
        {AIAction::Walk, true, "attack", 0, "attack"},
    };
    AddDwarf(10, 1);
    for (const Case& c : cases) {
        RegistryProbe* monster = Listed(3, 1);
        RegistryProbe* victim = Listed(4, 1, 0x0414);
        testsupport::ScriptedAnimation* animation = agenttest::GiveAnimation(*monster, 5);
        // Must be the index the scripted animation was given under, or the monster would play
        // another one and never see the event.
        monster->animationIndex = 5;
        monster->state = c.state;
        if (c.target) monster->target = victim;
        animation->event = c.event;
        // A step of 0 s lets no timer move, so the outcome rests on the state, the target and the
        // event alone.
        monster->Monster::Update(0.0f);
        EXPECT_EQ(monster->strokes, c.strokes) << c.state << " " << c.event;
        EXPECT_EQ(animation->event, c.left) << c.state << " " << c.event;
        MonstersManager::Instance()->creatures.clear();
    }
}

// Kills twelve monsters one after another. Progress must equal the number of kills, and the unlock
// count turns to 1 at the tenth and is still 1 after the eleventh and twelfth.
TEST_F(MonsterRegistryTest, TheTenthRewardedKillUnlocksTheAchievementOnce) {
    CharLevels::Instance();
    for (int i = 1; i <= 12; ++i) {
        RegistryProbe* monster = Listed(3, 1);
        monster->maxHealth = 50.0f;
        monster->Kill();
        EXPECT_TRUE(monster->rewarded);
        // The monster was already rewarded by Kill, so this second death must leave progress at i
        // and not raise it to i + 1.
        monster->Die();
        EXPECT_EQ(OnlineAchievements::progress[Monster::ACH_MULTIKILLER], i) << "a second death pays nothing";
        EXPECT_EQ(OnlineAchievements::unlocked[Monster::ACH_MULTIKILLER], i >= 10 ? 1u : 0u) << i;
    }
    // Killed by nobody: no reward.
    RegistryProbe* expired = Listed(3, 1);
    expired->Expire();
    EXPECT_FALSE(expired->rewarded);
    EXPECT_EQ(OnlineAchievements::progress[Monster::ACH_MULTIKILLER], 12);
}

TEST_F(MonsterRegistryTest, LandingOnAHedgehogHurtsOnlyInItsOwnCell) {
    struct Case {
        vec2<int> cell;
        float health;
    };
    // (5, 2) holds spikes, (5, 1) is empty above them, (2, 1) is empty above rock.
    for (const Case& c : {Case{{5, 2}, 12.0f}, Case{{5, 1}, 20.0f}, Case{{2, 1}, 20.0f}}) {
        RegistryProbe* monster = Listed(c.cell.x, c.cell.y);
        monster->OnLanded();
        // Damage may still wait in the pending value, so the two are added to get the health the
        // monster will have. On the spikes, whose attack is 4, it loses 8: 20 - 8 = 12.
        EXPECT_FLOAT_EQ(monster->health + monster->PendingValue(), c.health) << c.cell.x << "," << c.cell.y;
    }
}

TEST_F(MonsterRegistryTest, DugPlantsAndHedgehogsDropNothing) {
    RegistryProbe* monster = Listed(3, 1);
    const auto index = [&](const char* name) { return world->FindBlockTypeIndex(HashStringBase<32>(name)); };
    EXPECT_FALSE(monster->DropsWhenDigging(index("spikes")));
    EXPECT_FALSE(monster->DropsWhenDigging(index("creeper")));
    EXPECT_TRUE(monster->DropsWhenDigging(index("stone")));
    // -1 stands for no block and 100000 lies beyond the block types. Both must get the ordinary
    // answer without being used as an index.
    EXPECT_TRUE(monster->DropsWhenDigging(-1));
    EXPECT_TRUE(monster->DropsWhenDigging(100000));
}

// With the list at dead, second, third, the removal moves third into slot 0 and shortens the list.
// Slot 0 has to be looked at again in the same frame, or third would miss its update; its count of
// 1 shows that it did not.
TEST_F(MonsterRegistryTest, TheDeadLeaveAndTheSameIndexIsVisitedAgain) {
    AddDwarf(10, 1);
    MonstersManager* monsters = MonstersManager::Instance();
    RegistryProbe* dead = Listed(1, 1);
    RegistryProbe* second = Listed(2, 1);
    RegistryProbe* third = Listed(3, 1);
    // Set directly instead of through Kill, so nothing but the removal is at work. The registry
    // may free the probe in the update below, so this pointer is not touched after it.
    dead->dead = 1;
    monsters->Update(0.01f);
    ASSERT_EQ(monsters->creatures.size(), 2u);
    EXPECT_EQ(monsters->creatures[0].Get(), third) << "the last entry took the dead one's place";
    EXPECT_EQ(second->updates, 1);
    EXPECT_EQ(third->updates, 1);
}

TEST_F(MonsterRegistryTest, DormantCreaturesSleepUnlessPushed) {
    MonstersManager* monsters = MonstersManager::Instance();
    // Slugs wake only near the view or a dwarf; there is neither.
    world->scroll = vec2<float>(-100000.0f, -100000.0f);
    // Both probes are of the slug kind and differ just in the push, so the push alone explains why
    // one is updated and the other is not.
    RegistryProbe* still = Listed(1, 1, 0x0C09);
    RegistryProbe* pushed = Listed(8, 1, 0x0C09);
    for (int frame = 0; frame < 8; ++frame) {
        // Set anew before each frame, because the creature's own update may use the push up and it
        // would then fall asleep like the other.
        pushed->jumpVelocity = vec2<float>(30.0f, 0.0f);
        monsters->Update(0.1f);
        if (frame == 0) {
            EXPECT_FLOAT_EQ(still->dormancyTimer, MonstersManager::DORMANT_SLEEP);
        }
    }
    EXPECT_EQ(still->updates, 0);
    EXPECT_EQ(pushed->updates, 8);
}

// Puts two overlapping monsters on the move in the same direction and varies the state of the one
// behind. Then it asks again to see the cooldown, and once more with the front one turned round.
TEST_F(MonsterRegistryTest, IsCrowdedOnlyWhileMovingAndOncePerSecond) {
    MonstersManager* monsters = MonstersManager::Instance();
    struct Case {
        int state;
        bool crowded;
    };
    for (const Case& c : {Case{AIAction::Walk, true}, Case{AIAction::Climb, true}, Case{AIAction::TimedAction, true},
                          Case{AIAction::Attack, false}, Case{AIAction::None, false}}) {
        RegistryProbe* back = Listed(3, 1);
        RegistryProbe* front = Listed(3, 1);
        // The boxes are 20 wide, so a shift of 8 leaves them overlapping by 12. The position is
        // changed by hand, so both boxes have to be placed again before the question.
        front->position.x += 8.0f;
        back->PlaceBox();
        front->PlaceBox();
        back->state = c.state;
        front->state = AIAction::Walk;
        back->velocity = front->velocity = vec2<float>(40.0f, 0.0f);
        EXPECT_EQ(monsters->IsCrowded(back, KIND_MONSTER), c.crowded) << c.state;
        if (c.crowded) {
            EXPECT_FALSE(monsters->IsCrowded(back, KIND_MONSTER)) << "the cooldown runs";
            // Without this the next answer would be false because of the cooldown, and would say
            // nothing about the direction.
            back->crowdCooldown = 0.0f;
            front->velocity = vec2<float>(-40.0f, 0.0f);
            EXPECT_FALSE(monsters->IsCrowded(back, KIND_MONSTER)) << "coming the other way";
        }
        monsters->creatures.clear();
    }
}

// The two kinds with the 0x8000 bit go, 0x8C03 and 0x8000. The expected order follows from filling
// a gap with the last entry: 0x0414 moves into slot 0, and 0x8000, by then at the end, is simply
// dropped.
TEST_F(MonsterRegistryTest, RemoveAllMonstersKeepsTheOtherKinds) {
    MonstersManager* monsters = MonstersManager::Instance();
    for (int kind : {0x8C03, 0x4C05, 0x2407, 0x0C09, 0x8000, 0x0414}) Listed(1, 1, kind);
    monsters->RemoveAllMonsters();
    std::vector<int> kinds;
    for (const Ref<Creature>& c : monsters->creatures) kinds.push_back(c->GetKind());
    EXPECT_EQ(kinds, (std::vector<int>{0x0414, 0x4C05, 0x2407, 0x0C09}));
}

TEST_F(MonsterRegistryTest, QueriesKeepListOrderAndTheKindMaskRule) {
    MonstersManager* monsters = MonstersManager::Instance();
    RegistryProbe* first = Listed(4, 1, 0x8C03);
    RegistryProbe* second = Listed(4, 1, 0x8C0A);
    RegistryProbe* fish = Listed(4, 1, 0x2407);
    EXPECT_EQ(monsters->FindCreatureAt(vec2<int>(4, 1)), first);
    EXPECT_EQ(monsters->FindOtherMonsterAt(vec2<int>(4, 1), first), second);
    // A full kind is matched as a whole: first comes earlier in the list and is a monster too, but
    // its 0x8C03 is not 0x8C0A. A class such as KIND_FISH matches by its bits, and an empty list
    // of states accepts any state.
    EXPECT_EQ(monsters->FindOtherOfKindAt(vec2<int>(4, 1), 0x8C0A, nullptr, {}), second);
    EXPECT_EQ(monsters->FindOtherOfKindAt(vec2<int>(4, 1), KIND_FISH, nullptr, {}), fish);
    second->state = AIAction::Walk;
    EXPECT_EQ(monsters->FindOtherOfKindAt(vec2<int>(4, 1), KIND_MONSTER, nullptr, {AIAction::Walk}), second);
    EXPECT_EQ(monsters->CountByKind(KIND_MONSTER), 2);
    first->dead = 1;
    EXPECT_EQ(monsters->CountByKind(KIND_MONSTER), 2) << "inactive ones count too";
    // The dead one stays listed until the registry's next update, so the searches have to pass
    // over it even though the count above does not.
    EXPECT_EQ(monsters->FindCreatureAt(vec2<int>(4, 1)), second);
}

// Every answer of the registry's searches over a block of cells, asked with
// the grid of a step open or with the whole lists scanned.
std::vector<int> RegistryAnswers(MonstersManager& monsters, const std::vector<RegistryProbe*>& probes, bool grid) {
    // Has to be set before Steps is made, since it decides whether a grid is opened at all. It is
    // a static, so it is put back at the end for whatever runs next.
    TargetSearchGrid::linearScans = !grid;
    std::vector<int> answers;
    {
        // The grid stays open as long as this object lives; the inner block closes it before the
        // switch is reset.
        const TargetSearchGrid::Steps steps(CurrentWorld, monsters.creatures);
        EXPECT_EQ(TargetSearchGrid::Open() != nullptr, grid);
        // Turns a creature into its place among the probes so that two runs can be compared as
        // plain numbers: -1 is nothing found, -2 a creature that is not one of the probes.
        const auto indexOf = [&](const Creature* c) {
            for (size_t i = 0; i < probes.size(); ++i)
                if (probes[i] == c) return static_cast<int>(i);
            return c ? -2 : -1;
        };
        // Reaches past the 12 by 4 map on all sides. The 9 rows of 19 columns give 171 cells with
        // four answers each, followed by two answers for each probe.
        for (int y = -2; y <= 6; ++y)
            for (int x = -3; x <= 15; ++x) {
                answers.push_back(indexOf(monsters.FindCreatureAt(vec2<int>(x, y))));
                answers.push_back(monsters.IsSupportCreatureAt(vec2<int>(x, y)));
                answers.push_back(indexOf(monsters.FindOtherOfKindAt(vec2<int>(x, y), KIND_MONSTER, probes[1], {})));
                answers.push_back(
                    indexOf(monsters.FindOtherOfKindAt(vec2<int>(x, y), KIND_FISH, nullptr, {AIAction::Walk})));
            }
        for (RegistryProbe* probe : probes) {
            answers.push_back(monsters.CountCloserAttackers(probe));
            // A yes from IsCrowded starts the cooldown, which would turn the answer of the next
            // run into a no. Clearing it here lets both runs start alike.
            probe->crowdCooldown = 0.0f;
            answers.push_back(monsters.IsCrowded(probe, KIND_MONSTER));
        }
    }
    TargetSearchGrid::linearScans = false;
    return answers;
}

TEST_F(MonsterRegistryTest, TheSearchesByCellAnswerAsTheWholeListsDo) {
    MonstersManager* monsters = MonstersManager::Instance();
    Ref<testsupport::PlacedWorker> dwarf(new testsupport::PlacedWorker(700, vec2<int>(5, 2)));
    // On both sides of the squares' edges, off the map on every side, and
    // several to a cell, in list order.
    const vec2<int> cells[] = {{3, 2},  {4, 2},  {4, 2}, {7, 1}, {8, 1}, {0, 0}, {11, 3}, {-2, 1},
                               {13, 2}, {5, -1}, {6, 5}, {5, 2}, {6, 2}, {2, 2}, {9, 2}};
    std::vector<RegistryProbe*> probes;
    // The remainders mix the properties so that they do not go together: fish at 3, 7 and 11,
    // standing creatures at every third place, walkers to the right at odd places and attackers to
    // the left at even ones, no target at 4, 9 and 14.
    for (size_t i = 0; i < std::size(cells); ++i) {
        RegistryProbe* probe = Listed(cells[i].x, cells[i].y, i % 4 == 3 ? 0x2407 : 0x8C03);
        probe->PlaceBox();
        probe->standOn = i % 3 == 0 ? 1 : 0;
        probe->state = i % 2 ? AIAction::Walk : AIAction::Attack;
        probe->velocity = vec2<float>(i % 2 ? 40.0f : -40.0f, 0.0f);
        if (i % 5 != 4) probe->target = dwarf.Get();
        probes.push_back(probe);
    }
    probes[5]->dead = 1;
    // The order in which the two calls are evaluated is not fixed by the language. That does no
    // harm, as each sets the search switch and the cooldowns for itself.
    EXPECT_EQ(RegistryAnswers(*monsters, probes, true), RegistryAnswers(*monsters, probes, false));

    // Moved after they were filed: a cell, as others' steps may push them,
    // and far, with the creature filed anew after its own step.
    TargetSearchGrid::Steps steps(CurrentWorld, monsters->creatures);
    TargetSearchGrid* grid = TargetSearchGrid::Open();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(monsters->FindCreatureAt(vec2<int>(9, 2)), probes[14]);
    // Moves one cell, from (9, 2) to (10, 2), and is not filed again: a search has to allow for
    // that much drift. The other goes from (2, 2) to (11, 0), too far for that, and needs Refile.
    probes[14]->SetCell(10, 2);
    probes[13]->SetCell(11, 0);
    grid->Refile(probes[13]);
    EXPECT_EQ(monsters->FindCreatureAt(vec2<int>(10, 2)), probes[14]) << "a cell from where it was filed";
    EXPECT_EQ(monsters->FindCreatureAt(vec2<int>(9, 2)), nullptr);
    EXPECT_EQ(monsters->FindCreatureAt(vec2<int>(11, 0)), probes[13]) << "filed anew far off";
    EXPECT_EQ(monsters->FindCreatureAt(vec2<int>(2, 2)), nullptr);
}

TEST_F(MonsterRegistryTest, TheSearchesByCellSeeCreaturesAndTargetsComeAndGoInTheStep) {
    MonstersManager* monsters = MonstersManager::Instance();
    RegistryProbe* first = Listed(4, 2);
    TargetSearchGrid::Steps steps(CurrentWorld, monsters->creatures);
    TargetSearchGrid* grid = TargetSearchGrid::Open();
    ASSERT_NE(grid, nullptr);
    std::vector<IEnemyBase*> near;
    // Equal corners ask for the single cell (4, 2). The vector is filled afresh by each call and
    // not added to, so the same one serves throughout the test.
    grid->CollectTargetsIf(vec2<int>(4, 2), vec2<int>(4, 2), near, [](IEnemyBase*) { return true; });
    EXPECT_EQ(near, (std::vector<IEnemyBase*>{first}));
    {
        // A dwarf made in the step is found; once gone, never answered.
        Ref<testsupport::PlacedWorker> dwarf(new testsupport::PlacedWorker(701, vec2<int>(4, 2)));
        grid->CollectTargetsIf(vec2<int>(4, 2), vec2<int>(4, 2), near, [](IEnemyBase*) { return true; });
        EXPECT_EQ(near.size(), 2u);
    }
    grid->CollectTargetsIf(vec2<int>(4, 2), vec2<int>(4, 2), near, [](IEnemyBase*) { return true; });
    EXPECT_EQ(near, (std::vector<IEnemyBase*>{first}));
    // The registry's own removal is seen at once.
    monsters->RemoveAllMonsters();
    EXPECT_EQ(monsters->FindCreatureAt(vec2<int>(4, 2)), nullptr);
    grid->CollectTargetsIf(vec2<int>(4, 2), vec2<int>(4, 2), near, [](IEnemyBase*) { return true; });
    EXPECT_TRUE(near.empty());
    // And a creature the factory adds.
    const vec2<int> at(6, 2);
    Creature* made = monsters->CreateCreature(HashStringBase<32>("zombie"), &at, 0);
    if (made) {
        EXPECT_EQ(monsters->FindCreatureAt(made->GetCell()), made);
    }
}

TEST_F(MonsterRegistryTest, OffScreenCrowdsOfSlugsAndFluffiesAreThinnedOnceASecond) {
    struct Case {
        int kind;
        vec2<int> second;
        bool culled;
    };
    // Squared cell distances: slugs 4 culled, 5 kept; fluffies 2 culled, 4 kept.
    const Case cases[] = {{0x0C09, {3, 1}, true},
                          {0x0C09, {3, 2}, false},
                          {0x8C02, {2, 2}, true},
                          {0x8C02, {3, 1}, false},
                          {0x8C03, {1, 1}, false}};
    world->scroll = vec2<float>(-100000.0f, -100000.0f);
    AddDwarf(11, 0);
    for (const Case& c : cases) {
        // A new registry for each case starts its one-second count at 0 and has an empty list.
        // Listed files into it because it is now the instance.
        MonstersManager* monsters = new MonstersManager();
        RegistryProbe* first = Listed(1, 1, c.kind);
        RegistryProbe* second = Listed(c.second.x, c.second.y, c.kind);
        // Pushed, so that both are updated and listed this frame.
        first->jumpVelocity = second->jumpVelocity = vec2<float>(1.0f, 0.0f);
        monsters->Update(0.5f);
        EXPECT_FALSE(second->dead) << "not before the second is over";
        first->jumpVelocity = second->jumpVelocity = vec2<float>(1.0f, 0.0f);
        // The two halves make up the full second at which crowds are thinned. Of a close pair the
        // later in the list dies and the earlier stays; the last case shares one cell, distance 0,
        // and still loses nobody because its kind is not thinned.
        monsters->Update(0.5f);
        EXPECT_FALSE(first->dead) << c.kind;
        EXPECT_EQ(second->dead != 0, c.culled) << std::hex << c.kind;
    }
}

// Three creatures sleep far from the view with no dwarf about. Two can be caught and take turns,
// so three frames are shared as two updates for one and one for the other, while the third gets
// none.
TEST_F(MonsterRegistryTest, OneCatchableWildAnimalPerFrameIsUpdatedByTurn) {
    world->scroll = vec2<float>(-100000.0f, -100000.0f);
    MonstersManager* monsters = MonstersManager::Instance();
    RegistryProbe* wild = Listed(1, 1, 0x4C04);
    RegistryProbe* catchable1 = Listed(2, 1, 0x4C05);
    RegistryProbe* catchable2 = Listed(3, 1, 0x4C06);
    catchable1->canCatch = catchable2->canCatch = 1;
    for (int frame = 0; frame < 3; ++frame) {
        monsters->Update(0.01f);
        // Sleepers are looked at again every frame of this test.
        for (const Ref<Creature>& c : monsters->creatures) c->dormancyTimer = -1.0f;
    }
    EXPECT_EQ(wild->updates, 0) << "a wild animal that cannot be caught sleeps";
    EXPECT_EQ(catchable1->updates + catchable2->updates, 3) << "one a frame";
    EXPECT_GE(catchable1->updates, 1);
    EXPECT_GE(catchable2->updates, 1);
}

TEST_F(MonsterRegistryTest, AFirstSightingNearADwarfIsRecordedOnceAndTheBossAsItsKind) {
    std::vector<int32_t> met;
    // The hook takes a lambda without captures, which cannot reach the local vector. A static
    // pointer carries its address in and is set again on each run of the test.
    static std::vector<int32_t>* metList = nullptr;
    metList = &met;
    g_ProfileAccess.metCreatures = [] { return metList; };
    AddDwarf(3, 1);
    MonstersManager* monsters = MonstersManager::Instance();
    struct Case {
        const char* name;
        vec2<int> cell;
        const char* recorded;
    };
    // The cases build on one another, with the dwarf at (3, 1). The boss one cell off is recorded
    // as orc, so the orc after it adds nothing. The troll six cells off is too far and leaves no
    // mark, so the one four cells off still counts as first.
    const Case cases[] = {
        {"orc_boss", {4, 1}, "orc"}, {"orc", {4, 1}, nullptr}, {"troll", {9, 1}, nullptr}, {"troll", {7, 1}, "troll"}};
    for (const Case& c : cases) {
        Ref<RegistryProbe> probe(new RegistryProbe(c.cell, 0x8C03));
        probe->name = HashStringBase<32>(c.name);
        monsters->creatures.push_back(Ref<Creature>(probe.Get()));
        const size_t before = met.size();
        probe->movedFlag = 1;
        monsters->Update(0.0f);
        if (c.recorded) {
            ASSERT_EQ(met.size(), before + 1) << c.name;
            EXPECT_EQ(met.back(), static_cast<int32_t>(HashStringBase<32>(c.recorded).hash));
        } else {
            EXPECT_EQ(met.size(), before) << c.name;
        }
        monsters->creatures.clear();
    }
    // The hook would otherwise go on pointing at a vector that ends with this test.
    g_ProfileAccess.metCreatures = nullptr;
}

TEST_F(MonsterRegistryTest, TheKillPaysATenthOfTheMaximumHealth) {
    CharLevels* levels = CharLevels::Instance();
    // Both amounts are 3, so the base pay is 3 whichever is used. It is scaled by a tenth of the
    // maximum health: 50 gives 5, and 5 x 3 = 15.
    levels->expRules.push_back(ExpRule{"kill_monster", 3, 3, false});
    const int32_t before = levels->experience;
    RegistryProbe* monster = Listed(3, 1);
    monster->maxHealth = 50.0f;
    monster->Kill();
    EXPECT_EQ(levels->experience - before, 15) << "0.1 x 50 x 3";
}

TEST_F(MonsterRegistryTest, AttackStepTakesADwarfOnTheNextPathCell) {
    struct Case {
        const char* name;
        vec2<int> dwarfCell;
        int attackersOnSide;
        bool allied;
        bool taken;
    };
    // The path runs (3, 2), (4, 2), (6, 2) with the monster on its first cell. A dwarf at (4, 2)
    // is on the next cell and can be taken; one at (6, 2) is a path cell further and cannot.
    const Case cases[] = {
        {"on the next path cell", {4, 2}, 0, false, true},
        {"on its own cell", {3, 2}, 0, false, true},
        {"two cells on", {6, 2}, 0, false, false},
        {"three attackers on that side already", {4, 2}, 3, false, false},
        {"two attackers on that side", {4, 2}, 2, false, true},
        {"an allied monster", {4, 2}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<testsupport::PlacedWorker> dwarf(new testsupport::PlacedWorker(700, c.dwarfCell));
        std::vector<Ref<RegistryProbe>> others;
        for (int i = 0; i < c.attackersOnSide; ++i) {
            // These stand to the dwarf's left, the side the monster comes from. They are kept
            // alive by the vector and are not in the registry's list, yet they count against the
            // limit because they target him.
            others.push_back(Ref<RegistryProbe>(new RegistryProbe(vec2<int>(2, 2), 0x8C03)));
            others.back()->target = dwarf.Get();
        }
        RegistryProbe* monster = Listed(3, 2);
        monster->playerAllied = c.allied ? 1 : 0;
        agenttest::GivePath(*monster, {{3, 2}, {4, 2}, {6, 2}});
        monster->AttackStep();
        EXPECT_EQ(monster->target.Get() == dwarf.Get(), c.taken);
        if (c.taken) {
            EXPECT_EQ(monster->recordedTargetCell, c.dwarfCell);
        }
        MonstersManager::Instance()->creatures.clear();
    }
}

// The push follows the attacker's facing sideways and has the same vertical part both ways. In the
// third case the victim already moves at 20, so its velocity is left as it is.
TEST_F(MonsterRegistryTest, AStrokePushesOnlyAStillTarget) {
    struct Case {
        int8_t facing;
        vec2<float> knock;
        vec2<float> after;
    };
    const Case cases[] = {{1, {0.0f, 0.0f}, {100.0f, -100.0f}},
                          {-1, {0.0f, 0.0f}, {-100.0f, -100.0f}},
                          {1, {20.0f, 0.0f}, {20.0f, 0.0f}}};
    AddDwarf(10, 1);
    for (const Case& c : cases) {
        RegistryProbe* monster = Listed(3, 1);
        RegistryProbe* victim = Listed(4, 1, 0x0414);
        victim->health = victim->maxHealth = 100.0f;
        monster->attackPush = true;
        monster->facing = c.facing;
        monster->state = AIAction::Attack;
        monster->target = victim;
        victim->jumpVelocity = c.knock;
        monster->AttackBuilding();
        EXPECT_FLOAT_EQ(victim->jumpVelocity.x, c.after.x) << static_cast<int>(c.facing);
        EXPECT_FLOAT_EQ(victim->jumpVelocity.y, c.after.y) << static_cast<int>(c.facing);
        // The damage does not depend on the push: 100 - 3 = 97 in all three cases.
        EXPECT_FLOAT_EQ(victim->health + victim->PendingValue(), 97.0f);
        MonstersManager::Instance()->creatures.clear();
    }
}

// Needs both the kind 0x1000 and side 1: the second case changes the side, the third the kind, and
// neither raises an event.
TEST_F(MonsterRegistryTest, APlayersTowerAttackedOutOfSightIsReported) {
    new EventsManager(nullptr);
    world->scroll = vec2<float>(-100000.0f, -100000.0f);
    struct Case {
        int kind;
        int side;
        size_t events;
    };
    // No view: the monster is out of sight.
    for (const Case& c : {Case{0x1000, 1, 1}, Case{0x1000, 2, 0}, Case{0x8C03, 1, 0}}) {
        EventsManager::Instance()->events.clear();
        RegistryProbe* monster = Listed(3, 1);
        Ref<testsupport::FoeCreature> tower(new testsupport::FoeCreature(800, vec2<int>(4, 1), c.kind));
        tower->side = c.side;
        monster->state = AIAction::Attack;
        monster->target = tower.Get();
        monster->AttackBuilding();
        // The second stroke at the same tower must not add another report, so the expected count
        // stays at 1.
        monster->AttackBuilding();
        ASSERT_EQ(EventsManager::Instance()->events.size(), c.events) << std::hex << c.kind << " " << c.side;
        if (c.events) {
            EXPECT_EQ(EventsManager::Instance()->events[0]->kind, INFO_EVENT_BUILDING_ATTACK);
        }
        MonstersManager::Instance()->creatures.clear();
    }
    // The fixture's destructor does not clear this manager, so the test that made it does.
    EventsManager::ClearInstance();
}

TEST_F(MonsterRegistryTest, ReducedDetailHidesFishAnimalsAndSlugsButNotTheOctopusAndDarknessHidesAll) {
    world->viewportSize = vec2<int>(2000, 2000);
    world->scroll = vec2<float>();
    NoLightingSwitch = true;
    MonstersManager* monsters = MonstersManager::Instance();
    struct Case {
        int kind;
        bool drawnReduced;
    };
    const Case cases[] = {{0x2407, false}, {0x4C05, false}, {0x0C09, false}, {0x4C1F, true}, {0x8C03, true}};
    std::vector<RegistryProbe*> probes;
    for (const Case& c : cases) probes.push_back(Listed(2, 2, c.kind));
    RegistryProbe* hidden = Listed(8, 2, 0x8C03);
    world->CellAt(8, 2)->flags |= CELL_UNREVEALED;
    RegistryProbe* otherLayer = Listed(2, 2, 0x8C03);
    // The pass below draws layer 83, so a creature on 16 is left out although it stands in plain
    // view on the same cell as the others.
    otherLayer->drawLayer = 16;
    Scale* scale = Scale::Instance();
    scale->index = 0;
    monsters->DrawCreatures(83);
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i]->draws, 1) << std::hex << cases[i].kind;
    EXPECT_EQ(hidden->draws, 0) << "an unrevealed cell is dark";
    EXPECT_EQ(otherLayer->draws, 0);
    scale->index = 3;
    ASSERT_TRUE(scale->IsDetailReduced());
    // The counts add up over the two passes: 2 means drawn at both scales, 1 only in the first,
    // with full detail.
    monsters->DrawCreatures(83);
    for (size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(probes[i]->draws, cases[i].drawnReduced ? 2 : 1) << std::hex << cases[i].kind;
    // The scale and the lighting switch are global and untouched by the fixture's destructor, so
    // both are put back here.
    scale->index = 0;
    NoLightingSwitch = false;
}

TEST_F(MonsterRegistryTest, TheOverlayPassLabelsBusyCreaturesWhileDebuggingAndThoseMarkedForIt) {
    world->viewportSize = vec2<int>(2000, 2000);
    world->scroll = vec2<float>();
    auto* font = new testsupport::LabelFont();
    FontRegistry::Instance()->fonts.push_back(font);
    MonstersManager* monsters = MonstersManager::Instance();
    RegistryProbe* creature = Listed(2, 2);
    const struct {
        bool display;
        int state;
        uint8_t own;
        bool labelled;
    } cases[] = {
        {false, AIAction::Walk, 0, false},
        {true, AIAction::Walk, 0, true},
        {true, 0, 0, false},
        {false, 0, 1, true},
        {true, 0, 1, true},
    };
    // A creature's own mark brings its label whatever the display and state are. Without the mark
    // it takes both the display and a state other than 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.display) + " " + std::to_string(c.state) + " " + std::to_string(c.own));
        DebugDisplay = c.display;
        creature->state = c.state;
        creature->debug = c.own;
        font->texts.clear();
        monsters->DrawCreatureOverlays();
        ASSERT_EQ(font->texts.size(), c.labelled ? 1u : 0u);
        if (c.labelled) {
            EXPECT_EQ(font->texts[0], creature->GetDebugText());
        }
    }
    DebugDisplay = false;
    FontRegistry::ClearInstance();
}

TEST_F(MonsterRegistryTest, AWalkingMonsterPausesBehindACrowdingOne) {
    AddDwarf(10, 1);
    RegistryProbe* back = Listed(3, 2);
    RegistryProbe* front = Listed(3, 2);
    front->position.x += 6.0f;
    front->state = AIAction::Walk;
    front->velocity = vec2<float>(40.0f, 0.0f);
    agenttest::GivePath(*back, {{3, 2}, {4, 2}, {5, 2}});
    back->job = AIAction::Approach;
    back->state = AIAction::Walk;
    back->velocity = vec2<float>(40.0f, 0.0f);
    // No time passes in this step, so the pause timer still holds its full length when it is read.
    // The old state and job are put aside so that the walk can go on afterwards.
    back->Monster::Update(0.0f);
    EXPECT_EQ(back->state, AIAction::TimedAction);
    EXPECT_FLOAT_EQ(back->timedActionTimer, Monster::CROWD_PAUSE);
    EXPECT_EQ(back->resumeState, AIAction::Walk);
    EXPECT_EQ(back->resumeJob, AIAction::Approach);
}

TEST_F(MonsterRegistryTest, ATouchingMonsterIsOnTheDwarfsCellOrBesideIt) {
    Ref<testsupport::PlacedWorker> dwarf(new testsupport::PlacedWorker(600, vec2<int>(4, 2)));
    struct Case {
        vec2<int> cell;
        int kind;
        bool touching;
    };
    // Sharing the cell, standing one to the side and standing one above all touch. The diagonal
    // (5, 1) and a cell two away do not, and neither does a creature on the very same cell whose
    // kind is not a monster's.
    const Case cases[] = {{{4, 2}, 0x8C03, true},  {{5, 2}, 0x8C03, true},  {{4, 1}, 0x8C0A, true},
                          {{5, 1}, 0x8C03, false}, {{6, 2}, 0x8C03, false}, {{4, 2}, 0x4C05, false}};
    MonstersManager* monsters = MonstersManager::Instance();
    EXPECT_EQ(monsters->FindTouchingMonster(nullptr), nullptr);
    for (const Case& c : cases) {
        RegistryProbe* probe = Listed(c.cell.x, c.cell.y, c.kind);
        EXPECT_EQ(monsters->FindTouchingMonster(dwarf.Get()) == probe, c.touching) << c.cell.x << "," << c.cell.y;
        monsters->creatures.clear();
    }
}

}  // namespace

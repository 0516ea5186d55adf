// The dwarf picks its enemy, weighs the fight, engages it or gives it up,
// and attacks what the player clicks on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "FoeCreature.h"
#include "creatures/PathMakers.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "session/Game.h"

namespace {

using testsupport::FoeCreature;

// Puts a dwarf and scripted foes on a small board and checks each step of its fighting by calling
// the Worker's methods directly. FindCandidate picks a target; ReturnToIdle, AttackStep and
// StartAttack engage it; OnEngagePath takes the path found or gives the target up; ShouldFight,
// IsEnemy and IsOutmatched weigh the odds. A target given up goes into the dwarf's memory, which
// later searches respect. Dwarfs and foes sit in the lists of the AIManager and MonstersManager
// singletons, so a loop either clears those lists after a case or uses fresh identifiers. The last
// tests reach the same code through clicks and manager updates.
constexpr int kBeast = 0x8C03;
constexpr int kAnimal = 0x4C01;
constexpr int kGhost = 35848;
constexpr int kCaptive = 0x426;

class EnemyChoiceTest : public dwarftest::DwarfWorkTest {
protected:
    EnemyChoiceTest() {
        LoadFixtureBlocks();
        // Row 4 is the floor and the dwarfs stand on row 3. The wall at column 13 fills rows 2 and
        // 3 only, so it blocks the view along the ground but leaves the rows above open.
        Map({"........................", "........................", ".............#..........",
             ".............#..........", "########################"});
        // The sword and the bow differ by the missile property and the distance of 4, which the
        // range tests rely on; the wall and the chair serve as the two sorts of build order.
        LoadTables(
            "<resource name='sword' application='creature' class='weapon' properties='attack=10'/>"
            "<resource name='bow' application='creature' class='weapon' properties='missile,distance=4,attack=6'/>"
            "<resource name='wall' application='block'/>"
            "<resource name='chair' application='furniture'/>");
        GameClock = 100.0f;
    }
    // The clock and the monsters' manager are global, so they are put back here even when a test
    // ends early.
    ~EnemyChoiceTest() override {
        MonstersManager::ClearInstance();
        GameClock = 0.0f;
    }

    // A healthy idle dwarf with a weapon in its slot, seeing 8 cells.
    Ref<Worker> Fighter(const vec2<int>& at, uint32_t identifier = 70, const char* weapon = "sword") {
        Ref<Worker> w = Dwarf(at, identifier);
        w->AI::radius = 8;
        // With a health of 10 the dwarf is above both limits; the IsEnemy test moves its health
        // below and between them.
        w->attackHealth = 5.0f;
        w->fatalAttackHealth = 7.5f;
        // One blow per second, so damage per blow and damage per second are the same number in the
        // estimates below.
        w->shotTime = 1.0f;
        w->attackValue = 2.0f;
        // Slot 5 is where the fight looks for a weapon; tests disarm the dwarf by writing -1 here.
        w->equipment[5] = Resource(weapon);
        return w;
    }
};

// --- Which enemy the search takes ---------------------------------------

struct FoePlacement {
    vec2<int> cell;
    // The defaults describe an ordinary hostile foe without a flag, so a case spells out only what
    // differs from it.
    int kind = kBeast;
    // In the cases here 2 fights back, 4 is a bystander and 8 a passive creature.
    int stance = 2;
    bool flagged = false;
    int side = SIDE_HOSTILE;
};

struct SearchCase {
    const char* name;
    std::vector<FoePlacement> foes;
    // Index into foes; -1 none.
    int chosen;
    // Counts the targets accepted, not only the winner: in the first case the unflagged foe loses
    // but is still counted, which gives 2.
    int seen;
    int sight = 8;
};

// Distances are squared, so a foe at column 8 is at 16 and one at column 5 at 1; the flag
// outweighs that gap of 15. On a tie the first listed stays, so the order of the foes matters. A
// ghost has its own limit of two cells, although the sight is 8. The kind 0x8403 differs from
// kBeast only by the bit 0x0800, which the search requires. The flagged foe at column 15 is 11
// cells off, past both the sight and the wall, and is still accepted.
TEST_F(EnemyChoiceTest, TheSearchTakesTheLowestScoreAmongTheTargetsItAccepts) {
    // The dwarf stands at (4, 3); a wall stands at column 13.
    const SearchCase cases[] = {
        {"a flagged enemy at d 16 beats an unflagged one at 1", {{{5, 3}}, {{8, 3}, kBeast, 2, true}}, 1, 2},
        {"equal scores keep the earlier target", {{{5, 3}}, {{3, 3}}}, 0, 2},
        {"a nearer later target wins", {{{7, 3}}, {{3, 3}}}, 1, 2},
        {"a passive animal is never sought", {{{5, 3}, kAnimal, 8}}, -1, 0},
        {"a bystander is never sought", {{{5, 3}, kBeast, 4}}, -1, 0},
        {"a ghost two cells away is accepted", {{{6, 3}, kGhost, 16}}, 0, 1},
        {"a ghost three cells away is not", {{{7, 3}, kGhost, 16}}, -1, 0},
        {"the player's side is no enemy", {{{5, 3}, kBeast, 2, false, SIDE_PLAYER}}, -1, 0},
        {"a kind without the sought bit is skipped", {{{5, 3}, 0x8403}}, -1, 0},
        {"beyond sight nothing is seen", {{{7, 3}}}, -1, 0, 2},
        {"on the dwarf's own cell it is seen without sight", {{{4, 3}}}, 0, 1, 0},
        {"a wall hides an enemy in sight", {{{15, 3}}, {{12, 2}}}, 1, 1, 12},
        {"a flagged enemy is sought behind the wall", {{{15, 3}, kBeast, 2, true}}, 0, 1},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> w = Fighter({4, 3});
        w->AI::radius = c.sight;
        std::vector<Ref<FoeCreature>> foes;
        for (size_t i = 0; i < c.foes.size(); ++i) {
            const FoePlacement& placed = c.foes[i];
            // Listed in the order of the case, which is the order the tie between equal scores
            // depends on.
            Ref<FoeCreature> foe = FoeCreature::Listed(200 + static_cast<uint32_t>(i), placed.cell, placed.kind);
            foe->stance = placed.stance;
            foe->side = placed.side;
            if (placed.flagged) foe->PlaceMark(MARK_ATTACK);
            foes.push_back(foe);
        }
        Ref<IEnemyBase> found = w->FindCandidate();
        EXPECT_EQ(found.Get(), c.chosen < 0 ? nullptr : foes[static_cast<size_t>(c.chosen)].Get());
        EXPECT_EQ(w->enemiesSeen, c.seen);
        if (found) {
            EXPECT_EQ(found->markCounter, 1) << "the chosen target counts the choice";
        }
        // Without this the next case's dwarf would also find the foes of this one.
        AIManager::Instance()->workers.clear();
        MonstersManager::Instance()->creatures.clear();
    }
}

TEST_F(EnemyChoiceTest, ABiomeLevelSearchesThreeCellsWhateverTheSight) {
    StartPlaying();
    struct Case {
        bool biome;
        int cells;
        bool found;
    } cases[] = {{false, 4, true}, {true, 4, false}, {true, 3, true}};
    // The sight stays at 8 throughout: at four cells the foe is found on an ordinary level and
    // missed on a biome level, where three cells is the last distance that works.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.biome) + " " + std::to_string(c.cells));
        LevelConfig::Instance()->isBiome = c.biome;
        Ref<Worker> w = Fighter({4, 3});
        Ref<FoeCreature> foe = FoeCreature::Listed(200, {4 + c.cells, 3});
        EXPECT_EQ(w->FindCandidate().Get() != nullptr, c.found);
        AIManager::Instance()->workers.clear();
        MonstersManager::Instance()->creatures.clear();
    }
    // The level settings are a singleton, so the flag must not leak into other tests.
    LevelConfig::Instance()->isBiome = false;
}

TEST_F(EnemyChoiceTest, AFlaggedAnimalIsSoughtOnlyByTheNearestIdleDwarf) {
    Ref<Worker> near = Fighter({4, 3}, 70);
    Ref<Worker> far = Fighter({10, 3}, 71);
    Ref<FoeCreature> animal = FoeCreature::Listed(200, {6, 3}, kAnimal);
    animal->stance = 8;
    animal->PlaceMark(MARK_ATTACK);
    // The animal at column 6 is two cells from the near dwarf and four from the far one, so the
    // far one leaves it alone although it sees it.
    EXPECT_EQ(far->FindCandidate().Get(), nullptr);
    EXPECT_EQ(near->FindCandidate().Get(), animal.Get());

    // The nearer dwarf busy: the other is the nearest idle one.
    near->job = AIAction::Rodad;
    near->state = AIAction::Rodad;
    EXPECT_EQ(far->FindCandidate().Get(), animal.Get());
    // Taken by another dwarf: nobody else seeks it.
    near->target = animal;
    EXPECT_EQ(far->FindCandidate().Get(), nullptr);
    near->target.Reset();
    // A shear request is no call to fight.
    animal->markKind = MARK_SHEAR;
    // Makes the near dwarf idle again, so that only the kind of the mark can be the reason for the
    // refusal.
    near->job = near->state = AIAction::None;
    EXPECT_EQ(near->FindCandidate().Get(), nullptr);
}

// The search returns the new foe in every case. What differs is the side effect: a current target
// with stance 4 or 8 is let go during the search, while one that fights back is kept for the
// caller to settle.
TEST_F(EnemyChoiceTest, AFoeThatFightsBackTakesThePlaceOfATargetThatDoesNot) {
    const struct {
        int currentStance;
        bool dropped;
    } cases[] = {{4, true}, {8, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currentStance);
        Ref<Worker> w = Fighter({4, 3});
        Ref<FoeCreature> current = FoeCreature::Listed(200, {10, 3});
        current->stance = c.currentStance;
        Ref<FoeCreature> fighter = FoeCreature::Listed(201, {5, 3});
        w->target = current;
        EXPECT_EQ(w->FindCandidate().Get(), fighter.Get());
        EXPECT_EQ(w->target.Get(), c.dropped ? nullptr : current.Get());
        AIManager::Instance()->workers.clear();
        MonstersManager::Instance()->creatures.clear();
    }
}

TEST_F(EnemyChoiceTest, ABusyOrSteeredDwarfSeeksNoEnemy) {
    const struct {
        const char* name;
        int job;
        int state;
        int timedKind;
        bool steered;
    } cases[] = {
        {"steered", AIAction::None, AIAction::None, 0, true},
        {"climbing", AIAction::None, AIAction::TimedAction, 5, false},
        {"in a portal", AIAction::None, AIAction::TimedAction, 9, false},
        {"eating", AIAction::Eat, AIAction::None, 0, false},
        {"going to bed", AIAction::GoSleep, AIAction::None, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> w = Fighter({4, 3});
        // Right beside the dwarf and in sight, so an idle dwarf would choose it; a null result can
        // come only from the job, the timed action or the steering.
        Ref<FoeCreature> foe = FoeCreature::Listed(200, {5, 3});
        w->job = c.job;
        w->state = c.state;
        w->timedActionKind = c.timedKind;
        w->directControl = c.steered ? 1 : 0;
        EXPECT_EQ(w->FindCandidate().Get(), nullptr);
        AIManager::Instance()->workers.clear();
        MonstersManager::Instance()->creatures.clear();
    }
}

// For a wall the foe must stand on the path, from the cell just left onward, and not on the build
// cell itself. Furniture lifts the limit: the foe at {5, 2}, refused for the wall, is accepted for
// the chair.
TEST_F(EnemyChoiceTest, ABuilderTurnsOnlyOnAnEnemyInItsWayOffTheBuildCell) {
    const struct {
        const char* name;
        const char* resource;
        vec2<int> foeCell;
        bool chosen;
    } cases[] = {
        {"on the path ahead", "wall", {6, 3}, true}, {"on the cell just left", "wall", {4, 3}, true},
        {"two cells behind", "wall", {3, 3}, false}, {"on the build cell", "wall", {8, 3}, false},
        {"off the path", "wall", {5, 2}, false},     {"furniture: anywhere in sight", "chair", {5, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> w = Fighter({5, 3});
        w->currentOrder = Order({8, 3}, CharTaskKind::Build, Resource(c.resource));
        w->job = AIAction::Build;
        GivePath(*w, {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}});
        // Index 2 is the dwarf's own cell {5, 3}. Index 1, {4, 3}, still counts as in the way, but
        // index 0, {3, 3}, does not.
        w->path->index = 2;
        Ref<FoeCreature> foe = FoeCreature::Listed(200, c.foeCell);
        EXPECT_EQ(w->FindCandidate().Get() != nullptr, c.chosen);
        AIManager::Instance()->workers.clear();
        // The build order is listed with the manager as well and would otherwise stay on for the
        // next case.
        AIManager::Instance()->orders.clear();
        MonstersManager::Instance()->creatures.clear();
    }
}

TEST_F(EnemyChoiceTest, AChaseIsPlannedAgainWhileWalkingAndNotWhileASearchRuns) {
    Ref<Worker> w = Fighter({4, 3});
    Ref<FoeCreature> foe = FoeCreature::Listed(200, {9, 3});
    // Target, job and state are set by hand to a chase already under way, so the call has to plan
    // again instead of starting afresh.
    w->target = foe;
    w->job = AIAction::Attack;
    w->state = AIAction::Walk;
    w->DecideIdleOrEscape();
    ASSERT_TRUE(w->IsPathPending(w.Get()));
    EXPECT_EQ(w->requests.size(), 1u);
    EXPECT_EQ(w->state, AIAction::Walk) << "the dwarf walks on while the new way is sought";
    // A search already running: nothing new.
    w->DecideIdleOrEscape();
    EXPECT_EQ(w->requests.size(), 1u);
    // Standing, the dwarf engages again from the start.
    w->PurgeFinished();
    // The state tells the two cases apart: a walking dwarf keeps Walk while its search runs, a
    // standing one goes to WaitForPath.
    w->state = AIAction::None;
    w->DecideIdleOrEscape();
    EXPECT_EQ(w->state, AIAction::WaitForPath);
}

// --- Engaging and giving up -------------------------------------------

TEST_F(EnemyChoiceTest, AFightingMonsterMetOnTheWayBecomesTheTarget) {
    Ref<Worker> w = Fighter({4, 3});
    Ref<FoeCreature> far = FoeCreature::Listed(200, {12, 3});
    Ref<FoeCreature> blocking = FoeCreature::Listed(201, {5, 3});
    // The path leads through {5, 3}, where the second foe stands, while the target is still far
    // off at column 12.
    GivePath(*w, {{4, 3}, {5, 3}, {6, 3}});
    w->target = far;
    w->job = AIAction::Attack;
    w->state = AIAction::Walk;
    w->AttackStep();
    EXPECT_EQ(w->target.Get(), blocking.Get());
    // The recorded cell has to follow the change of target; otherwise it would still describe the
    // foe at column 12.
    EXPECT_EQ(w->recordedTargetCell, vec2<int>(5, 3));
    EXPECT_EQ(w->job, AIAction::Attack);
    EXPECT_EQ(w->state, AIAction::Walk) << "beside it, the dwarf strikes at once";

    // One it ignores stays ignored; a passive one is walked past.
    Ref<Worker> other = Fighter({4, 3}, 71);
    GivePath(*other, {{4, 3}, {5, 3}, {6, 3}});
    other->target = far;
    other->job = AIAction::Attack;
    other->state = AIAction::Walk;
    // Puts the blocking foe into the dwarf's memory, which is enough for AttackStep to pass it by.
    other->AddTarget(blocking.Get());
    other->AttackStep();
    EXPECT_EQ(other->target.Get(), far.Get());
    // Lifts the ignoring first, so that afterwards only the passive stance explains why the target
    // stays the same.
    other->ForgetTarget(blocking.Get());
    blocking->stance = 8;
    other->AttackStep();
    EXPECT_EQ(other->target.Get(), far.Get());
}

TEST_F(EnemyChoiceTest, AnUnreachableRememberedAttackerIsIgnoredOneSecondThreeTimesThenUntilItMoves) {
    Ref<Worker> w = Fighter({4, 3});
    // A flagged animal inside the wall: no cell to reach it from.
    Ref<FoeCreature> animal = FoeCreature::Listed(200, {13, 3}, kAnimal);
    animal->stance = 8;
    // Gives 536, which lies within column 13 (520 to 560), so the position agrees with the cell
    // inside the wall.
    animal->position.x = 13.0f * 40.0f + 16.0f;
    animal->PlaceMark(MARK_ATTACK);
    // How long each entry lasts, by attempt. The 0 of the fourth sets no time limit: that entry
    // holds until the animal changes its cell.
    const float durations[] = {1.0f, 1.0f, 1.0f, 0.0f};
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        // The earlier entry has lapsed.
        GameClock += 16.0f;
        EXPECT_FALSE(w->IsTargetRemembered(animal.Get()));
        w->target = animal;
        w->ReturnToIdle();
        EXPECT_EQ(w->target.Get(), nullptr);
        // Each new failure leaves one entry for the animal, not one per attempt.
        ASSERT_EQ(w->memory.size(), 1u);
        EXPECT_EQ(w->memory[0].duration, durations[attempt]);
        // The attacker is kept in mind through three failures so that it can be tried again; the
        // fourth lets go of it.
        EXPECT_EQ(w->rememberedAttacker.Get(), attempt < 3 ? animal.Get() : nullptr);
    }
    // Ignored while it keeps its cell, past any time of its own.
    GameClock += 2.0f;
    EXPECT_TRUE(w->IsTargetRemembered(animal.Get()));
    animal->cell = vec2<int>(14, 3);
    EXPECT_FALSE(w->IsTargetRemembered(animal.Get()));
}

TEST_F(EnemyChoiceTest, AnEnemyBesideTheDwarfIsStruckWithoutAPathAndOneAwayIsWalkedTo) {
    Ref<Worker> w = Fighter({4, 3});
    Ref<FoeCreature> beside = FoeCreature::Listed(200, {5, 3});
    w->target = beside;
    w->ReturnToIdle();
    EXPECT_EQ(w->job, AIAction::Attack);
    // Walk instead of WaitForPath shows that no search was needed for a foe in the next cell.
    EXPECT_EQ(w->state, AIAction::Walk);
    EXPECT_EQ(w->weaponIndex, Resource("sword"));
    EXPECT_FALSE(w->ranged);

    Ref<Worker> other = Fighter({4, 3}, 71);
    Ref<FoeCreature> away = FoeCreature::Listed(201, {9, 3});
    other->target = away;
    other->ReturnToIdle();
    EXPECT_EQ(other->job, AIAction::Attack);
    EXPECT_EQ(other->state, AIAction::WaitForPath);
    EXPECT_TRUE(other->IsPathPending(other.Get()));

    // Without a weapon the dwarf does not engage.
    Ref<Worker> unarmed = Fighter({4, 3}, 72);
    unarmed->equipment[5] = -1;
    unarmed->job = AIAction::Attack;
    // The foe is in striking distance and the job is already Attack, so the missing weapon alone
    // makes the dwarf drop the job.
    unarmed->target = beside;
    unarmed->ReturnToIdle();
    EXPECT_EQ(unarmed->job, AIAction::None);
}

// For a sword the path may end up to two cells short: with the foe at column 9, an end at 7 is
// accepted and one at 6 is not. When the last two points are {8, 2} and {8, 3}, a foe at {9, 2} is
// reached but one at {9, 3} is not, although the last point lies right beside it. The bow accepts
// an end six cells away.
TEST_F(EnemyChoiceTest, AFoundPathIsWalkedOnlyWhenItsEndReachesTheEnemy) {
    const struct {
        const char* name;
        const char* weapon;
        vec2<int> foeCell;
        std::vector<vec2<int>> points;
        int state;
        bool reaches;
        int stateAfter;
    } cases[] = {
        {"one cell short", "sword", {9, 3}, {{4, 3}, {8, 3}}, AIAction::WaitForPath, true, AIAction::Walk},
        {"two cells short", "sword", {9, 3}, {{4, 3}, {7, 3}}, AIAction::WaitForPath, true, AIAction::Walk},
        {"three cells short", "sword", {9, 3}, {{4, 3}, {6, 3}}, AIAction::WaitForPath, false, AIAction::None},
        {"climbing to the enemy's row",
         "sword",
         {9, 2},
         {{7, 3}, {8, 2}, {8, 3}},
         AIAction::WaitForPath,
         true,
         AIAction::Walk},
        {"climbing beside it off its row",
         "sword",
         {9, 3},
         {{7, 3}, {8, 2}, {8, 3}},
         AIAction::WaitForPath,
         false,
         AIAction::None},
        {"a bow shoots from afar", "bow", {12, 3}, {{4, 3}, {6, 3}}, AIAction::WaitForPath, true, AIAction::Walk},
        {"striking with a one-point path", "sword", {5, 3}, {{4, 3}}, AIAction::Attack, true, AIAction::Attack},
    };
    // The lists are not cleared in this loop, so each dwarf and foe gets an identifier of its own.
    uint32_t identifier = 70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> w = Fighter({4, 3}, identifier++, c.weapon);
        Ref<FoeCreature> foe = FoeCreature::Listed(identifier + 100, c.foeCell);
        w->target = foe;
        // Set by hand because the weapon is normally taken while engaging, a step this test skips.
        w->ranged = std::string(c.weapon) == "bow";
        w->job = AIAction::Attack;
        w->state = c.state;
        Ref<PathMaker> maker(new PathWorker(w.Get(), new PathContainer, 5.0f));
        for (const vec2<int>& p : c.points) maker->container->points.push_back(new PathPoint(p.x, p.y));
        // Called directly with a path built by hand, as if the search had just succeeded; no real
        // search decides the result.
        w->OnEngagePath(true, maker.Get());
        EXPECT_EQ(w->target.Get(), c.reaches ? foe.Get() : nullptr);
        EXPECT_EQ(w->state, c.stateAfter);
        // A path that does not reach also puts the foe into memory, so that the dwarf does not
        // pick it again at once.
        EXPECT_EQ(w->IsTargetRemembered(foe.Get()), !c.reaches);
        if (c.reaches) {
            EXPECT_EQ(w->path.Get(), maker->container.Get());
        }
        // The pause before the next planning is set whether the path was accepted or not.
        EXPECT_EQ(w->replanPause, 1.0f);
    }
}

TEST_F(EnemyChoiceTest, AFailedPathIgnoresTheTargetAndEveryDwarfFailingClearsItsFlag) {
    Ref<Worker> first = Fighter({4, 3}, 70);
    Ref<Worker> second = Fighter({6, 3}, 71);
    Ref<FoeCreature> animal = FoeCreature::Listed(200, {12, 3}, kAnimal);
    animal->stance = 8;
    animal->PlaceMark(MARK_ATTACK);
    // The first dwarf fails twice on purpose: it must count once, so the flag survives until the
    // second dwarf, the last of the two, has failed as well.
    for (const Ref<Worker>& w : {first, first, second}) {
        EXPECT_TRUE(animal->marked) << "a dwarf has not failed yet";
        w->target = animal;
        w->job = AIAction::Attack;
        // Stands in for the count FindCandidate adds when it chooses a target; the failure has to
        // take it back, which is why it ends at 0.
        ++animal->markCounter;
        w->OnEngagePath(false, nullptr);
        EXPECT_EQ(w->target.Get(), nullptr);
        EXPECT_EQ(w->job, AIAction::None);
        EXPECT_TRUE(w->IsTargetRemembered(animal.Get()));
        // Each dwarf that failed is listed once.
        if (w.Get() == first.Get()) {
            EXPECT_EQ(animal->markList.size(), 1u);
        }
    }
    EXPECT_EQ(animal->markCounter, 0);
    EXPECT_FALSE(animal->marked) << "every dwarf failed";
    // The animal keeps a trace of the flag it lost, while the list of failed dwarfs is emptied.
    EXPECT_TRUE(animal->previouslyMarked);
    EXPECT_TRUE(animal->markList.empty());
}

TEST_F(EnemyChoiceTest, AFlaggedAnimalIsKeptWhileAliveAndAnythingElseIsDropped) {
    Ref<Worker> w = Fighter({4, 3});
    Ref<FoeCreature> animal = FoeCreature::Listed(200, {5, 3}, kAnimal);
    animal->stance = 8;
    animal->PlaceMark(MARK_ATTACK);
    w->target = animal;
    w->job = w->state = AIAction::Attack;
    // A count other than zero shows that keeping the target also starts the misses over.
    animal->missCount = 3;
    EXPECT_FALSE(w->DropTarget());
    EXPECT_EQ(w->target.Get(), animal.Get());
    EXPECT_EQ(animal->missCount, 0);

    animal->health = 0.0f;
    animal->dead = 1;
    // Even a forced attack does not hold on to a dead target, and the order itself ends with it.
    w->forcedAttack = true;
    EXPECT_TRUE(w->DropTarget());
    EXPECT_EQ(w->target.Get(), nullptr);
    EXPECT_EQ(w->job, AIAction::None);
    EXPECT_FALSE(w->forcedAttack);
}

TEST_F(EnemyChoiceTest, TheDwarfIsHostileOnlyToTheHostileSide) {
    Ref<Worker> w = Fighter({4, 3});
    Ref<Worker> other = Fighter({5, 3}, 71);
    Ref<FoeCreature> hostile = FoeCreature::Listed(200, {6, 3});
    Ref<FoeCreature> neutral = FoeCreature::Listed(201, {6, 3});
    // Differs from the hostile foe only by its side, so the side alone makes the difference. Other
    // dwarfs, the dwarf itself and null all give false.
    neutral->side = SIDE_NEUTRAL;
    EXPECT_TRUE(w->IsHostileTo(hostile.Get()));
    EXPECT_FALSE(w->IsHostileTo(neutral.Get()));
    EXPECT_FALSE(w->IsHostileTo(w.Get()));
    EXPECT_FALSE(w->IsHostileTo(other.Get()));
    EXPECT_FALSE(w->IsHostileTo(nullptr));
}

// --- Fight or flee ------------------------------------------------------

TEST_F(EnemyChoiceTest, ABowKeepsFightingDownToAFifthOfItsHealth) {
    Ref<Worker> w = Fighter({4, 3}, 70, "bow");
    Ref<FoeCreature> brute = FoeCreature::Listed(200, {5, 3});
    // Such a foe would put off a dwarf judging by strength, so the result shows that the bow looks
    // at its own health alone.
    brute->attack = 100.0f;
    brute->health = 1000.0f;
    const struct {
        float health;
        bool fights;
    } cases[] = {{10.0f, true}, {2.01f, true}, {2.0f, false}, {0.5f, false}};
    // The limit itself is too low to fight: a fifth of 10 is 2.0, so 2.01 still fights and 2.0
    // does not.
    for (const auto& c : cases) {
        w->health = c.health;
        EXPECT_EQ(w->ShouldFight(brute.Get()), c.fights) << c.health;
    }
}

TEST_F(EnemyChoiceTest, AMeleeDwarfFightsWhenItOutlastsTheKillByAMarginThatEachNearAllyLowers) {
    Ref<Worker> w = Fighter({4, 3});
    Ref<FoeCreature> foe = FoeCreature::Listed(200, {5, 3});
    foe->attack = 2.0f;
    // Two damage every half second make 4 per second, the rate passed to ScaledDefence for the
    // time to die.
    foe->shotTime = 0.5f;
    // An ally out of reach (squared distance 5) never counts.
    Fighter({2, 2}, 79);
    const int sword = Resource("sword");
    const float timeToDie = w->health / w->ScaledDefence(4.0f);
    // The foe's health at which the margin is met exactly.
    const auto boundary = [&](int allies) {
        const float damage = w->GetAttackDamage(foe.Get(), sword);
        // Solves time to die = margin * foe health / damage per second for the foe's health. The
        // margin is 1.5 alone, 1.44 with one ally and about 1.38 with two.
        return timeToDie / (1.5f * std::pow(0.96f, static_cast<float>(allies))) * damage / w->shotTime;
    };
    // Squared distances 2 and 1 from the dwarf at {4, 3}, both near enough to count.
    const vec2<int> allyCells[] = {{5, 2}, {3, 3}};
    for (int allies = 0; allies <= 2; ++allies) {
        SCOPED_TRACE(allies);
        if (allies > 0) Fighter(allyCells[allies - 1], 80 + static_cast<uint32_t>(allies));
        foe->health = boundary(allies) * 0.99f;
        EXPECT_TRUE(w->ShouldFight(foe.Get()));
        foe->health = boundary(allies) * 1.01f;
        EXPECT_FALSE(w->ShouldFight(foe.Get()));
        // Each ally lowers the margin by 4 %: 3 % past the lone dwarf's.
        foe->health = boundary(0) * 1.03f;
        // One ally raises the limit by 1 / 0.96, about 4.2 %, so a foe 3 % above the lone dwarf's
        // limit becomes worth fighting with the first ally.
        EXPECT_EQ(w->ShouldFight(foe.Get()), allies > 0);
    }
    // A second foe beside the first doubles what strikes the dwarf.
    Ref<FoeCreature> second = FoeCreature::Listed(201, {6, 3});
    second->attack = 2.0f;
    second->shotTime = 0.5f;
    // Just under the limit for two allies, so it would be accepted if the second foe did not halve
    // the time to die.
    foe->health = boundary(2) * 0.99f;
    EXPECT_FALSE(w->ShouldFight(foe.Get()));
    // No weapon: no fight.
    w->equipment[5] = -1;
    // A foe this weak would be killed by any weapon, which leaves the empty slot as the only
    // reason to refuse.
    foe->health = 0.1f;
    EXPECT_FALSE(w->ShouldFight(foe.Get()));
}

TEST_F(EnemyChoiceTest, AnUnwillingDwarfFallsBackOnTheStrengthEstimateAndLetsItsBedWait) {
    Ref<Worker> w = Fighter({4, 3});
    Ref<FoeCreature> foe = FoeCreature::Listed(200, {5, 3});
    // Strong enough that ShouldFight refuses, so a true result below has to come from one of the
    // other rules.
    foe->attack = 50.0f;
    foe->health = 1000.0f;
    w->bed = new BedReservation();
    w->timers[0] = 3.0f;
    // Healthy enough: worth fighting without an estimate.
    EXPECT_TRUE(w->IsEnemy(foe.Get()));
    EXPECT_EQ(w->timers[0], 3.0f);
    // Hurt: the estimate says no, and the bed waits no longer.
    w->health = 4.0f;
    EXPECT_FALSE(w->IsEnemy(foe.Get()));
    // Refusing the fight clears the timer, whereas accepting it above left the 3 seconds alone.
    EXPECT_EQ(w->timers[0], 0.0f);
    // Slower than a hostile creature, a dwarf above the fatal threshold fights.
    w->health = 8.0f;
    // Health 8 now lies below the attack limit of 9 but above the fatal 7.5. In that band the
    // speed decides: a foe faster by 10 is fought, and at equal speed the estimate refuses.
    w->attackHealth = 9.0f;
    foe->walkSpeed = w->walkSpeed + 10;
    EXPECT_TRUE(w->IsEnemy(foe.Get()));
    foe->walkSpeed = w->walkSpeed;
    EXPECT_FALSE(w->IsEnemy(foe.Get()));
    // Passive creatures and a forced attack are always enemies; the worm never.
    foe->stance = 8;
    EXPECT_TRUE(w->IsEnemy(foe.Get()));
    foe->stance = 2;
    w->forcedAttack = true;
    EXPECT_TRUE(w->IsEnemy(foe.Get()));
    Ref<FoeCreature> worm = FoeCreature::Listed(201, {6, 3}, 35853);
    // The forced attack is still on here, and not even that makes the worm an enemy.
    EXPECT_FALSE(w->IsEnemy(worm.Get()));
}

// The sword reaches the eight cells around the dwarf, diagonals included. The bow goes by squared
// distance up to 16: {4, 0} gives 16 and {3, 2} gives 13, but {4, 1} gives 17 and is refused.
TEST_F(EnemyChoiceTest, AnAttackStartsFromANeighbouringCellForMeleeAndWithinFourCellsForABow) {
    const struct {
        const char* weapon;
        vec2<int> offset;
        int kind;
        bool starts;
    } cases[] = {
        {"sword", {1, 1}, kBeast, true},    {"sword", {1, 0}, kBeast, true},  {"sword", {2, 0}, kBeast, false},
        {"bow", {4, 0}, kBeast, true},      {"bow", {3, 2}, kBeast, true},    {"bow", {4, 1}, kBeast, false},
        {"sword", {1, 0}, kCaptive, false}, {"bow", {1, 0}, kCaptive, false},
    };
    uint32_t identifier = 70;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + " " + std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
        Ref<Worker> w = Fighter({8, 3}, identifier++, c.weapon);
        Ref<FoeCreature> foe = FoeCreature::Listed(identifier + 100, vec2<int>(8, 3) + c.offset, c.kind);
        w->StartAttack(foe.Get());
        EXPECT_EQ(w->job, c.starts ? AIAction::Attack : AIAction::None);
        EXPECT_EQ(w->state, c.starts ? AIAction::Attack : AIAction::None);
        EXPECT_EQ(w->target.Get(), c.starts ? foe.Get() : nullptr);
        if (c.starts) {
            // The attack's animation depends on the weapon: 23 for the bow, 8 for the sword.
            EXPECT_EQ(w->animationIndex, std::string(c.weapon) == "bow" ? 23 : 8);
        }
        // A captive is refused before any weapon is taken.
        EXPECT_EQ(w->weaponIndex, c.kind == kCaptive ? -1 : Resource(c.weapon));
    }
}

TEST_F(EnemyChoiceTest, AFightIsOutmatchedWhenTheEnemiesOutlastItsFighters) {
    Ref<Worker> w = Fighter({4, 3});
    Ref<Worker> helper = Fighter({3, 3}, 71);
    Ref<FoeCreature> foe = FoeCreature::Listed(200, {5, 3});
    // Sixteen cells from the dwarf, twice its sight, so whoever fights this foe is left out of the
    // comparison.
    Ref<FoeCreature> elsewhere = FoeCreature::Listed(201, {20, 3});
    foe->attack = 2.0f;
    foe->shotTime = 1.0f;
    foe->health = 1.0e6f;
    // Nobody fights it: nothing to compare.
    EXPECT_FALSE(w->IsOutmatched());
    // A fighter of a foe out of the dwarf's reach is none of this fight.
    helper->job = AIAction::Attack;
    helper->target = elsewhere;
    EXPECT_FALSE(w->IsOutmatched());
    helper->target = foe;
    EXPECT_TRUE(w->IsOutmatched());
    w->job = AIAction::Attack;
    w->target = foe;
    // H / F >= 1.5 G / ((D / n) E), with the numbers the two fighters give.
    const float rate = w->GetAttackValue() / w->shotTime + helper->GetAttackValue() / helper->shotTime;
    const float defence = (w->GetDefenceFactor() + helper->GetDefenceFactor()) / 2.0f;
    // The 20 stands for both dwarfs' health and the 2 for the foe's damage per second. The foe's
    // health is set so that killing it takes 0.9 times the limit, where the limit is 1.5 times as
    // long as the dwarfs last; the 1.1 below goes past it.
    foe->health = 1.5f * 20.0f * rate / (defence * 2.0f) * 0.9f;
    EXPECT_FALSE(w->IsOutmatched());
    foe->health = 1.5f * 20.0f * rate / (defence * 2.0f) * 1.1f;
    EXPECT_TRUE(w->IsOutmatched());
    // Without a weapon the dwarf does not judge.
    w->equipment[5] = -1;
    // The foe still has the health that gave true a moment ago, so the change comes from the empty
    // weapon slot.
    EXPECT_FALSE(w->IsOutmatched());
}

TEST_F(EnemyChoiceTest, PurgingDropsTheIgnoredTargetsThatAreGoneOrNoLongerEnemies) {
    Ref<Worker> w = Fighter({4, 3});
    Ref<FoeCreature> alive = FoeCreature::Listed(200, {5, 3});
    Ref<FoeCreature> dead = FoeCreature::Listed(201, {6, 3});
    Ref<FoeCreature> worm = FoeCreature::Listed(202, {7, 3}, 35853);
    dead->dead = 1;
    for (IEnemyBase* t : {static_cast<IEnemyBase*>(alive.Get()), static_cast<IEnemyBase*>(dead.Get()),
                          static_cast<IEnemyBase*>(worm.Get())})
        w->AddTarget(t);
    // An entry without a target has to go too. Of the four entries only the living beast remains,
    // since the worm is alive but not an enemy for IsEnemy.
    w->memory.push_back(BattleTargetEntry{});
    w->PurgeTargets();
    ASSERT_EQ(w->memory.size(), 1u);
    EXPECT_EQ(w->memory[0].target.Get(), alive.Get());
}

// --- Through the game ---------------------------------------------------

class EnemyChoiceGameTest : public EnemyChoiceTest {
protected:
    // The base fixture is built first, so the map and the resource tables are in place when the
    // game starts.
    EnemyChoiceGameTest() { game = StartPlaying(); }
    bool Click(const vec2<int>& at) { return game->OnWorldClick(at.x * 40 + 20, at.y * 40 + 20); }
    Game* game = nullptr;
};

TEST_F(EnemyChoiceGameTest, AClickOnACreatureSendsTheSteeredIdleDwarfAtItButNotABuilder) {
    const struct {
        int job;
        bool attacks;
    } cases[] = {{AIAction::None, true}, {AIAction::Walk, true}, {AIAction::Build, false}};
    uint32_t identifier = 70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        Ref<Worker> w = Fighter({4, 3}, identifier++);
        // The click is an order to the dwarf under the player's control, so both this flag and the
        // game's selected creature are set.
        w->directControl = 1;
        w->job = c.job;
        Ref<FoeCreature> foe = FoeCreature::Listed(identifier + 100, {5, 3});
        game->selectedCreature = w.Get();
        Click({5, 3});
        // The builder must come out unchanged: it keeps its job and gets no target.
        EXPECT_EQ(w->job, c.attacks ? AIAction::Attack : c.job);
        EXPECT_EQ(w->target.Get(), c.attacks ? foe.Get() : nullptr);
        AIManager::Instance()->workers.clear();
        MonstersManager::Instance()->creatures.clear();
        // The game holds its own reference to the dwarf, so clearing the lists is not enough to
        // let go of it.
        game->selectedCreature.Reset();
    }
}

TEST_F(EnemyChoiceGameTest, AnIdleDwarfOfTheBoardTakesOnACreatureThatComesInSight) {
    Ref<Worker> w = Fighter({4, 3});
    // Nothing gives an order here; the target has to come from the manager's updates. The loop
    // allows at most 60 steps and stops at the first one that starts the attack.
    Ref<FoeCreature> foe = FoeCreature::Listed(200, {5, 3});
    // The dwarf settles on the ground first: a falling dwarf takes no target.
    for (int frame = 0; frame < 60 && w->job != AIAction::Attack; ++frame)
        AIManager::Instance()->Update(dwarftest::kStep);
    EXPECT_EQ(w->job, AIAction::Attack);
    EXPECT_EQ(w->target.Get(), foe.Get());
    EXPECT_EQ(w->enemiesSeen, 1);
}

}  // namespace

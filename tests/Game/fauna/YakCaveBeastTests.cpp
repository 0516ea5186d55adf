// The yak (when it fights back and when it flees, its butt, its threat
// class) and the cave beast (the parachute only once it is sent, the dwarves
// it hunts, the big jump onto ledges, its walk back to its target area and
// its roaming there, and a wave's end that leaves it alive).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EnemyStub.h"
#include "PlacedWorker.h"
#include "SheepFixture.h"
#include "ParachuteSkeleton.h"
#include "creatures/PathMan.h"
#include "dwarves/AIManager.h"
#include "fauna/CaveBeast.h"
#include "fauna/Yak.h"
#include "framework/media/SpineAnimator.h"

namespace {

// A target that keeps the damage it takes.
class Punchbag : public EnemyStub {
public:
    // The position is the centre of the cell, with 32 units to a cell: column 5 gives 5 * 32 + 16
    // = 176. The targets are sorted last, when this one already has its final cell, kind and
    // position.
    Punchbag(const vec2<int>& at, int kind_ = 1) {
        cell = at;
        kind = kind_;
        position = vec2<float>(static_cast<float>(at.x) * 32.0f + 16.0f, static_cast<float>(at.y) * 32.0f + 16.0f);
        size = vec2<int>(20, 40);
        EnemyManager::Instance()->SortTargets();
    }
    // Adds the amount up and changes nothing else, so a hit neither kills the punchbag nor makes
    // it answer. A test that wants to see one strike by itself sets the sum back to 0 first.
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override {
        (void)attacker;
        (void)damageKind;
        taken += amount;
    }
    float taken = 0.0f;
};

class YakTest : public faunatest::SheepTest {
protected:
    // The animator is a singleton and would outlive the test, so it is dropped here. This body
    // runs before the destructor of the base fixture, while the engine and world of the base still
    // exist.
    ~YakTest() override { SpineAnimator::ClearInstance(); }
    // Unless told otherwise, an animal stands at (4, 5), so a punchbag at (5, 5) or (3, 5) is
    // right beside it.
    Ref<Yak> MakeYak(const char* type = "yak") { return Make<Yak>(type, 4, 5); }
    Ref<CaveBeast> MakeBeast(int x = 4, int y = 5) { return Make<CaveBeast>("cave_beast", x, y); }
    // Open sky over a floor on row 24.
    void Sky() {
        // Rows 0 to 23 are open and rows 24 and 25 are rock, so whatever falls comes to rest in
        // row 23, which is also the horizon row set below.
        std::vector<std::string> rows(24, std::string(20, '.'));
        rows.push_back(std::string(20, '#'));
        rows.push_back(std::string(20, '#'));
        Map(rows);
        world->horizonRow = 23;
    }
};

// --- the yak ---

TEST_F(YakTest, ItFightsBackAboveItsShareOfHealthUnlessCorneredAndElseFlees) {
    Ground();
    // What counts is the health left after the hit, measured against a threshold of 3 for "yak".
    // 10 - 5 leaves 5 and it fights; 5 - 2 leaves exactly 3 and it flees, so the comparison is
    // strict. For "calm_yak" the threshold is 0, and the 0.5 it has left is still above that.
    struct Case {
        const char* type;
        float health;
        float hit;
        bool cornered;
        bool fights;
    } cases[] = {
        {"yak", 10.0f, 5.0f, false, true},      // 5 of 10, above 30 percent
        {"yak", 5.0f, 2.0f, false, false},      // left at 3: it flees
        {"yak", 3.5f, 3.0f, false, false},      // left below 3
        {"yak", 2.0f, 1.0f, true, true},        // cornered: whatever its health
        {"calm_yak", 1.0f, 0.5f, false, true},  // no threshold: always
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.health));
        Ref<Yak> yak = MakeYak(c.type);
        yak->health = c.health;
        yak->escapeFailed = c.cornered ? 1 : 0;
        Ref<Punchbag> attacker(new Punchbag({5, 5}));
        yak->OnDamage(attacker.Get(), c.hit, 0);
        EXPECT_FLOAT_EQ(yak->health, c.health - c.hit) << "off screen the damage is at once";
        // The four answers have to agree: the attacker is either the job's target and an enemy, or
        // somebody to avoid, but not both and not neither.
        EXPECT_EQ(yak->job == AIAction::Attack, c.fights);
        EXPECT_EQ(yak->target.Get() == attacker.Get(), c.fights);
        EXPECT_EQ(yak->IsEnemy(attacker.Get()), c.fights);
        EXPECT_EQ(yak->ShouldAvoid(attacker.Get()), !c.fights);
        if (c.fights) {
            EXPECT_EQ(yak->recordedTargetCell, vec2<int>(5, 5));
        }
        // The yak lets go of its attacker before both leave the scope at the end of the round.
        yak->target.Reset();
    }
}

TEST_F(YakTest, ItReadsOnlyTheAnimalsParametersAndItsThreshold) {
    Ground();
    Ref<Yak> yak = MakeYak();
    // The threshold is kept as an amount of health and not as a share: 30 percent of 10 is 3.
    EXPECT_FLOAT_EQ(yak->attackThreshold, 3.0f);
    EXPECT_FLOAT_EQ(MakeYak("calm_yak")->attackThreshold, 0.0f);
    // The sheep's keys of its description are not read.
    EXPECT_EQ(yak->stage, 1);
    EXPECT_EQ(yak->stageMax, 1);
    EXPECT_FLOAT_EQ(yak->grazing, 2.0f);
    EXPECT_EQ(yak->woolSkins[0], "");
}

TEST_F(YakTest, HitWhileAttackingItKeepsItsTarget) {
    Ground();
    Ref<Yak> yak = MakeYak();
    Ref<Punchbag> first(new Punchbag({5, 5}));
    // The second attacker stands at column 3 and the first at column 5, both one cell from the yak
    // at column 4. Distance gives no reason to prefer either, so keeping the first is a matter of
    // the attack already going on.
    Ref<Punchbag> second(new Punchbag({3, 5}));
    yak->OnDamage(first.Get(), 1.0f, 0);
    ASSERT_EQ(yak->job, AIAction::Attack);
    EXPECT_EQ(yak->GetThreatClass(), 2) << "dangerous while attacking";
    yak->OnDamage(second.Get(), 1.0f, 0);
    EXPECT_EQ(yak->target.Get(), first.Get());
    // Both the target and the job are taken away by hand, which ends the attack and brings the
    // threat class from 2 back to 8.
    yak->target.Reset();
    yak->SetJob(AIAction::None);
    EXPECT_EQ(yak->GetThreatClass(), 8);
}

TEST_F(YakTest, AYakStruckOnItsGrassWalkChargesAtFullPaceWithoutStoppingToGraze) {
    Ground();
    Ref<Yak> yak = MakeYak();
    // The grass walk is put together by hand from its mode, job and state, so that the hit lands
    // in the middle of it.
    yak->mode = Sheep::MODE_ON_GRASS;
    yak->SetJob(AIAction::Walk);
    yak->SetState(AIAction::Walk);
    // Four cells away, so the yak has to cover some ground before it can strike and the charge
    // lasts for a number of frames.
    Ref<Punchbag> attacker(new Punchbag({8, 5}));
    yak->OnDamage(attacker.Get(), 1.0f, 0);
    ASSERT_EQ(yak->job, AIAction::Attack);
    EXPECT_EQ(yak->mode, Sheep::MODE_START);
    // The qualified name reads the factor held by AI itself, even where a class derived from it
    // has a member of the same name.
    EXPECT_FLOAT_EQ(yak->GetSpeed(), yak->AI::speedFactor) << "not the grazing pace";
    // Every graze draw has its chance over many checks; none may stop the charge.
    for (int frame = 0; frame < 60 * 30; ++frame) {
        // A yak that falls idle is sent walking again, so that the charge goes on being tested
        // instead of standing still.
        if (yak->state == AIAction::None) yak->SetState(AIAction::Walk);
        yak->Update(1.0f / 60.0f);
        ASSERT_NE(yak->mode, Sheep::MODE_GRAZE) << "frame " << frame;
        // Once the attack is over grazing is allowed again, so the loop must stop here or the
        // check above could fail for a good reason.
        if (yak->job != AIAction::Attack) break;
    }
    yak->target.Reset();
}

TEST_F(YakTest, TheAttackEventButtsItsTarget) {
    Ground();
    Ref<Yak> yak = MakeYak();
    testsupport::ScriptedAnimation* butt = agenttest::GiveAnimation(*yak, 8);
    Ref<Punchbag> victim(new Punchbag({5, 5}));
    yak->target = victim.Get();
    yak->SetJob(AIAction::Attack);
    yak->SetState(AIAction::Attack);
    // The index is set after the state, so that the scripted animation is the one playing whatever
    // the change of state has chosen.
    yak->SetAnimationIndex(8);
    butt->event = "attack";
    // The direct call strikes but leaves the event in place, which is why the Update below can
    // strike with the same event again.
    yak->Hit();
    EXPECT_FLOAT_EQ(victim->taken, 4.0f);
    // In its frame the event strikes once and is used up.
    victim->taken = 0.0f;
    yak->Update(1.0f / 60.0f);
    // The update may itself end the attack state, and then there is no strike to look at.
    if (yak->state == AIAction::Attack) {
        EXPECT_FLOAT_EQ(victim->taken, 4.0f);
        EXPECT_TRUE(butt->event.empty());
    }
    yak->target.Reset();
}

// --- the cave beast ---

TEST_F(YakTest, ACaveBeastOpensItsParachuteOnlyOnceSent) {
    // The parachute's skeleton has to be in the engine before the animator is dropped, so that the
    // next animator made finds it there.
    spinetest::PutParachute(engine.engine);
    SpineAnimator::ClearInstance();
    Sky();
    for (bool sent : {false, true}) {
        SCOPED_TRACE(sent);
        // Row 2 lies 21 rows above row 23, where the beast comes to stand. Both rounds fall the
        // same way, and only the beast that was sent has a parachute for it.
        Ref<CaveBeast> beast = MakeBeast(8, 2);
        if (sent) {
            // The flag marks the beast as sent, and the pair of cells is the target area it was
            // sent to.
            beast->speciesFlag = 1;
            beast->cellPair = vec2<int>(12, 23);
        }
        EXPECT_EQ(beast->GetThreatClass(), sent ? 2 : 8);
        bool opened = false;
        // The loop ends once the beast has landed in row 23; 900 frames are only the limit for one
        // that never gets there.
        for (int frame = 0; frame < 900 && !(beast->landed && beast->cell.y == 23); ++frame) {
            Frame(*beast);
            // Whether the parachute floated is remembered over all frames, because its state may
            // have moved on by the time of the landing.
            opened = opened || beast->chuteState == ParachuteImpl::STATE_FLOATING;
        }
        EXPECT_EQ(opened, sent);
        // The beast that was sent still has this flag after landing. The other one falls the whole
        // way without a parachute and must survive that too.
        EXPECT_EQ(beast->inUse, sent);
        EXPECT_FALSE(beast->IsDeadOrDying());
    }
}

TEST_F(YakTest, ASentCaveBeastHuntsTheDwarvesItSees) {
    Map({"....................",
         "....................",
         "....................",
         "..........#.........",
         "####################"});
    Ref<CaveBeast> beast = MakeBeast(4, 3);
    EXPECT_EQ(beast->FindCandidate().Get(), nullptr) << "nothing without dwarves";
    Ref<Punchbag> far(new Punchbag({13, 3}));     // squared distance 81: out of sight
    Ref<Punchbag> hidden(new Punchbag({11, 3}));  // behind the rock at (10, 3)
    // Squared distance 9, with only open cells between it and the beast. It is the candidate that
    // the later steps fall back on.
    Ref<Punchbag> dwarf(new Punchbag({7, 3}));
    EXPECT_EQ(beast->FindCandidate().Get(), nullptr) << "not sent: it hunts nobody";
    beast->speciesFlag = 1;
    EXPECT_EQ(beast->FindCandidate().Get(), dwarf.Get());
    Ref<Punchbag> nearer(new Punchbag({5, 3}, 0x8C22));
    EXPECT_EQ(beast->FindCandidate().Get(), nearer.Get()) << "the nearest, a rival dwarf too";
    Ref<Punchbag> monster(new Punchbag({4, 2}, 0x8C03));
    EXPECT_EQ(beast->FindCandidate().Get(), nearer.Get()) << "only dwarves";
    // The nearer dwarf goes onto the list of targets given up. It is taken off again below, so
    // that the check after it depends on its death alone.
    beast->AddTarget(nearer.Get());
    EXPECT_EQ(beast->FindCandidate().Get(), dwarf.Get()) << "not one it gave up on";
    beast->ForgetTarget(nearer.Get());
    nearer->alive = false;
    EXPECT_EQ(beast->FindCandidate().Get(), dwarf.Get()) << "not a dead one";
    // A beast on the player's side leaves the player's dwarves alone.
    beast->playerAllied = 1;
    dwarf->side = SIDE_PLAYER;
    EXPECT_EQ(beast->FindCandidate().Get(), nullptr);
    EXPECT_EQ(beast->GetSide(), SIDE_PLAYER);
}

TEST_F(YakTest, ABigJumpClimbsALedgeOfTwoOrThreeCells) {
    Ground();
    // The paths start above or beside the beast at (5, 5). It jumps when the path goes two or
    // three cells straight up and then one aside. The strength grows with the height, 300 for two
    // cells and 370 for three, while deep water weakens the two-cell jump to 200.
    struct Case {
        const char* name;
        std::vector<vec2<int>> path;
        bool water;
        bool jumps;
        float up;
        int direction;
        int ledgeColumn;
        int ledgeRow;
    } cases[] = {
        {"two up, right", {{5, 4}, {5, 3}, {6, 3}}, false, true, -300.0f, 1, 6, 4},
        {"three up, left", {{5, 4}, {5, 3}, {5, 2}, {4, 2}}, false, true, -370.0f, -1, 5, 3},
        {"two up in deep water", {{5, 4}, {5, 3}, {6, 3}}, true, true, -200.0f, 1, 6, 4},
        {"four up", {{5, 4}, {5, 3}, {5, 2}, {5, 1}, {6, 1}}, false, false, 0.0f, 0, 0, 0},
        {"one up", {{5, 4}, {6, 4}}, false, false, 0.0f, 0, 0, 0},
        {"up without a step aside", {{5, 4}, {5, 3}}, false, false, 0.0f, 0, 0, 0},
        {"aside first", {{6, 5}, {6, 4}, {6, 3}}, false, false, 0.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CaveBeast> beast = MakeBeast(5, 5);
        GivePath(*beast, c.path);
        if (c.water) {
            // The water is put in the cell above the beast, and the assertion makes sure that it
            // counts as deep before the jump is tried.
            world->CellAt(5, 4)->water = 0x1f;
            beast->inWater = 1;
            ASSERT_GT(beast->WaterStateAt({5, 4}), 2);
        }
        EXPECT_EQ(beast->TryBigJump(), c.jumps);
        EXPECT_EQ(beast->bigJump != 0, c.jumps);
        // All cases share one world, so the water is taken out again before the next one.
        if (c.water) world->CellAt(5, 4)->water = 0;
        if (!c.jumps) continue;
        // The upward speed is scaled by 1.312, so -300 becomes -393.6; negative is up.
        EXPECT_FLOAT_EQ(beast->launch.y, c.up * 1.312f);
        // The sideways speed is positive for a jump to the left as well; the side is held by
        // jumpDirection alone.
        EXPECT_FLOAT_EQ(beast->launch.x, 40.0f);
        EXPECT_EQ(beast->jumpDirection, c.direction);
        EXPECT_FLOAT_EQ(beast->jumpTimer, 0.2f);
        // The change of state may still be waiting to take effect, so either place will do.
        EXPECT_TRUE(beast->state == AIAction::Jump || beast->pendingState == AIAction::Jump);
        // The ledge is the corner the beast climbs over. To the right onto (6, 3) it is the left
        // edge of column 6, x 192, and the bottom of row 3, y 128. To the left onto (4, 2) it is
        // the right edge of column 4, x 160, and y 96.
        EXPECT_FLOAT_EQ(beast->ledgeX, static_cast<float>(c.ledgeColumn * 32));
        EXPECT_FLOAT_EQ(beast->ledgeY, static_cast<float>(c.ledgeRow * 32));
    }
}

TEST_F(YakTest, ASentCaveBeastIdleForHalfASecondWalksBackAndRoamsAtItsArea) {
    Ground();
    // Idle long enough at a distance: it goes back.
    Ref<CaveBeast> beast = MakeBeast(4, 5);
    beast->speciesFlag = 1;
    beast->cellPair = vec2<int>(15, 5);
    // One more frame on top of 0.45 still stays below the limit of 0.5.
    beast->idleTime = 0.45f;
    Frame(*beast);
    EXPECT_EQ(beast->job, AIAction::None) << "not yet half a second";
    // A waypoint left beside it by a lost walk does not hold it.
    beast->nextWaypoint = vec2<int>(6, 5);
    beast->idleTime = 0.6f;
    Frame(*beast);
    EXPECT_EQ(beast->job, AIAction::Roam);
    // It has asked for a path and waits for the answer, so it has not begun to walk yet.
    EXPECT_EQ(beast->state, AIAction::WaitForPath);
    // Stopped short of its area on the way: it asks again.
    Ref<CaveBeast> stopped = MakeBeast(4, 5);
    stopped->speciesFlag = 1;
    stopped->cellPair = vec2<int>(15, 5);
    // The state is set up by hand instead of being reached by walking, so the path manager has to
    // be given by hand as well.
    stopped->pathMan = new PathMan(stopped.Get());
    stopped->SetJob(AIAction::Roam);
    stopped->SetState(AIAction::Stopped);
    Frame(*stopped);
    EXPECT_EQ(stopped->job, AIAction::Roam);
    EXPECT_EQ(stopped->state, AIAction::WaitForPath);
    // At its area it roams within five to ten cells.
    Ref<CaveBeast> home = MakeBeast(15, 5);
    home->speciesFlag = 1;
    home->cellPair = vec2<int>(15, 5);
    home->pathMan = new PathMan(home.Get());
    home->goToGoal = vec2<int>(1, 1);
    home->SetJob(AIAction::Roam);
    home->SetState(AIAction::Stopped);
    Frame(*home);
    EXPECT_EQ(home->job, AIAction::Wander);
    EXPECT_EQ(home->walkMin, 5);
    EXPECT_EQ(home->walkMax, 10);
    // One not sent stays where it is.
    Ref<CaveBeast> wild = MakeBeast(4, 5);
    // Ten times the limit, so it is not a lack of idle time that keeps this one from going back.
    wild->idleTime = 5.0f;
    wild->mode = Sheep::MODE_GRAZE;
    Frame(*wild);
    EXPECT_NE(wild->job, AIAction::Roam);
}

TEST_F(YakTest, TheEndOfAWaveLeavesACaveBeastAlive) {
    Ground();
    AIManager::Instance()->workers.push_back(Ref<Worker>(new testsupport::PlacedWorker(90, {1, 5})));
    Ref<CaveBeast> beast = MakeBeast(4, 5);
    // Here the wave itself marks the beast as sent, where the other tests set the flag by hand.
    MonstersWaves::Instance()->AddWaveMonster(beast.Get(), vec2<int>(15, 5));
    EXPECT_TRUE(beast->IsSent());
    MonstersWaves::Instance()->Finish();
    EXPECT_FALSE(beast->IsDeadOrDying());
    EXPECT_NE(beast->job, AIAction::Leave);
    // One frame more is run, in case the wave's end only marked the beast and the death came with
    // its next update.
    Frame(*beast);
    EXPECT_FALSE(beast->IsDeadOrDying());
}

TEST_F(YakTest, ItsPathRulesClimbWithoutAWallAndDropUnderItsParachute) {
    Ground();
    Ref<CaveBeast> beast = MakeBeast(5, 5);
    beast->overHigh = 3;
    // A fresh context knows of no wall beside the beast.
    beast->neighbourContext = NeighbourContext();
    EXPECT_TRUE(beast->CanMoveTo({5, 4}, {5, 5})) << "from the ground, no wall beside";
    // The flag of the open parachute changes the rules for falling: with it the beast may drop
    // from (5, 1) to (5, 2) and does not avoid falls, and without it falls are avoided again. The
    // cell it comes from is the second argument.
    beast->inUse = true;
    EXPECT_TRUE(beast->CanDropTo({5, 2}, {5, 1}));
    EXPECT_FALSE(beast->AvoidsFalls());
    beast->inUse = false;
    EXPECT_TRUE(beast->AvoidsFalls());
    EXPECT_TRUE(beast->CanJumpTo({6, 5}, {5, 5})) << "onto ground it can stand on";
    EXPECT_FALSE(beast->CanClimbHere());
}

}  // namespace

// The gargoyle: turning to stone by day in the sky, the hard stroke of
// "attack_super", leaving a crowded cell, the recently visited targets,
// breaking into built cells, the costs and bounds of its flight search and
// the record that keeps nothing of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "EnemyStub.h"
#include "ScriptedAnimation.h"
#include "creatures/CanDigs.h"
#include "data/Config.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "fauna/Gargoyley.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "objects/DynamicEntity.h"
#include "session/BattleEvent.h"
#include "session/EventsManager.h"
#include "session/GameSaveHeader.h"
#include "world/houses/Houses.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// The first creature names no petrifaction_resource, so it shows the fallback name
// "gargoyley_spawner"; the second names "rock" and shows that the record's own value wins. Both
// take the same ai value, which is why both come out as a Gargoyley.
const char* kGargoyleCreatures =
    "<creatures>"
    "<creature name='gargoyley'><params><ai value='gargoyley'/><height value='30'/><width value='30'/>"
    "<healt value='40'/><walk_speed value='120'/><radius value='7'/><attack value='1'/></params></creature>"
    "<creature name='rock_gargoyle'><params><ai value='gargoyley'/><healt value='40'/>"
    "<petrifaction_resource value='rock'/></params></creature>"
    "</creatures>";

// The tests here share one small world: rows 0 to 9 are open, rows 10 and 11 are rock, the horizon
// lies at row 4 and it is night in phase 3. Gargoyles are made through MonstersManager and then
// driven by direct calls to Update or to one method, with timers, states and animations set by
// hand. A test that needs daylight or another map sets it itself, before it relies on it.
class GargoyleyTest : public agenttest::AgentTest {
protected:
    // The order counts: blocks and resources are loaded and the creature table is put in place
    // before the map is drawn, and MonstersManager is asked for last, so that it starts with a
    // complete world.
    GargoyleyTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                          "<block name='web' file='gfx/web' properties='path_permeable'/>"
                          "<block name='bars' file='gfx/bars' through='true' properties='collide'/>");
        LoadTables("<resource name='rock'/>"
                   "<resource name='gargoyley_spawner' properties='spawn=gargoyley,spawn_night'/>");
        PutFile("data/creatures.xml", kGargoyleCreatures);
        // A loader left from before could still hold another creatures.xml, so it is dropped after
        // the fixture's file is put.
        XmlLoader::ClearInstance();
        CurrentWorld = world.Get();
        SeedRandom(11);
        PathMaker::ResetFrames();
        legend['P'] = worldtest::MapSymbol{"stone", "", CELL_BUILT, 0};
        legend['Q'] = worldtest::MapSymbol{"door", "", CELL_BUILT, 0};
        // Sky above row 4, open cave below it, rock at the bottom.
        std::vector<std::string> rows(10, std::string(16, '.'));
        rows.push_back(std::string(16, '#'));
        rows.push_back(std::string(16, '#'));
        Map(rows);
        // Rows 0 to 3 are sky by this value. Turning to stone stops at row 3, while the ban on
        // flight by day takes in row 4 too, so the tests below use both rows as edges.
        world->horizonRow = 4;
        world->dayPhase = 3;
        world->phaseTimer = 0.0f;
        MonstersManager::Instance();
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // The managers are singletons and outlive a test, so they are cleared here; otherwise
    // creatures, enemies or events of one test would still be there in the next. SaveVersion is
    // global too and is set back.
    ~GargoyleyTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
        EventsManager::ClearInstance();
        XmlLoader::ClearInstance();
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // Gives null when nothing was created or when the creature is of another class, so a wrong ai
    // value in the table shows up as null. The name must be one of those in kGargoyleCreatures.
    Gargoyley* Make(int x, int y, const char* name = "gargoyley") {
        const vec2<int> at(x, y);
        return dynamic_cast<Gargoyley*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>(name), &at, 0));
    }
    // The block goes in first and the flags are added with OR afterwards, so flags the cell
    // already has stay. The block name must be known to the world, since its index is used
    // unchecked.
    void Built(int x, int y, const char* block, uint16_t extra = 0) {
        world->SetBlock(x, y, world->FindBlockTypeIndex(HashStringBase<32>(block)), false);
        world->CellAt(x, y)->flags |= CELL_BUILT | extra;
    }
};

TEST_F(GargoyleyTest, AMadeGargoyleIsAMonsterOfItsKindDrawnOnLayer79WithItsOwnAnimationSlots) {
    Gargoyley* g = Make(5, 6);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetKind(), 0x8C1C);
    EXPECT_EQ(g->GetDrawLayer(), 79);
    EXPECT_EQ(g->petrificationResource, "gargoyley_spawner");
    EXPECT_EQ(Make(5, 6, "rock_gargoyle")->petrificationResource, "rock");
    EXPECT_GE(g->animationTable.size(), 46u);
    EXPECT_TRUE(g->canDigs);
    EXPECT_TRUE(g->CanClimbHere());
    EXPECT_EQ(g->keepDrawingWhenDead, 1);
    // The flag is 1 through the whole life of the gargoyle and falls to 0 in Die, so the two
    // checks must stand on either side of this call.
    g->Die();
    EXPECT_EQ(g->keepDrawingWhenDead, 0) << "a real death lets its effects go";
}

// The delay differs from one gargoyle to the next, so each case sets the phase timer relative to
// its own expiryDelay. Row 3 is the last row that petrifies and row 4, the horizon itself, does
// not. In the case of -0.05 the timer is 0.05 s short, more than the single frame of about 0.017 s
// could make up.
TEST_F(GargoyleyTest, ItPetrifiesOnlyAboveTheHorizonInDayPhases0And5AfterItsOwnDelay) {
    struct Case {
        int phase;
        int row;
        float pastDelay;
        bool petrified;
    } cases[] = {
        {0, 2, 0.1f, true},  {5, 2, 0.1f, true},  {0, 3, 0.1f, true},   {0, 2, -0.05f, false},
        {0, 4, 0.1f, false}, {1, 2, 0.1f, false}, {3, 2, 0.1f, false}, {4, 2, 0.1f, false},
    };
    for (const Case& c : cases) {
        Gargoyley* g = Make(5, c.row);
        world->dayPhase = c.phase;
        world->phaseTimer = g->expiryDelay + c.pastDelay;
        g->Update(1.0f / 60.0f);
        EXPECT_EQ(g->petrified != 0, c.petrified) << "phase " << c.phase << " row " << c.row << " " << c.pastDelay;
        if (c.petrified) {
            EXPECT_EQ(g->state, AIAction::None);
            EXPECT_EQ(g->facing, -1);
        }
        // Ends this case's gargoyle, so that it does not live on into the next case, which uses
        // the same column.
        g->Die();
    }
}

// The change takes three updates here: the first sets petrified, the second starts ANI_CONVERT
// without looping, and the third, once that animation has finished, leaves the stone and removes
// the gargoyle.
TEST_F(GargoyleyTest, TheFinishedTurnLeavesAStoneThatCanWakeAndRemovesItWithoutAKill) {
    struct Case {
        const char* type;
        const char* stone;
    } cases[] = {{"gargoyley", "gargoyley_spawner"}, {"rock_gargoyle", "rock"}};
    for (const Case& c : cases) {
        // Emptied for each case, so that a size of 1 and front() can mean nothing but this case's
        // stone.
        world->dynamicObjects.clear();
        Gargoyley* g = Make(5, 2, c.type);
        // Marked as killed by the player on purpose: without it, the later check that no reward
        // was given would prove little.
        g->killedByPlayer = 1;
        testsupport::ScriptedAnimation* turn = agenttest::GiveAnimation(*g, Gargoyley::ANI_CONVERT);
        world->dayPhase = 0;
        world->phaseTimer = 10.0f;
        g->Update(1.0f / 60.0f);
        ASSERT_EQ(g->petrified, 1) << c.type;
        g->Update(1.0f / 60.0f);
        EXPECT_EQ(g->animationIndex, Gargoyley::ANI_CONVERT) << "it plays its turn";
        EXPECT_FALSE(turn->looping);
        EXPECT_TRUE(world->dynamicObjects.empty()) << "not before the turn ends";
        // The scripted animation ends when told to, which lets the test look at the world just
        // before and just after the end of the turn.
        turn->finished = true;
        g->Update(1.0f / 60.0f);
        ASSERT_EQ(world->dynamicObjects.size(), 1u) << c.type;
        EXPECT_EQ(world->dynamicObjects.front()->resourceIndex, Resource(c.stone));
        EXPECT_TRUE(world->dynamicObjects.front()->hatchable);
        EXPECT_TRUE(g->IsDeadOrDying());
        EXPECT_FALSE(g->rewarded) << "turning to stone is no kill";
    }
    // Without the resource nothing is left, but it is still gone.
    world->dynamicObjects.clear();
    // This one gets no convert animation and starts out petrified, so a single update has to
    // finish the turn. An unknown resource name must not keep the gargoyle alive.
    Gargoyley* lost = Make(5, 2);
    lost->petrificationResource = "no_such_stone";
    lost->petrified = 1;
    lost->Update(1.0f / 60.0f);
    EXPECT_TRUE(world->dynamicObjects.empty());
    EXPECT_TRUE(lost->IsDeadOrDying());
}

// The three fields are given values that differ from a fresh gargoyle's before saving, so a value
// that went into the record and came back would be noticed.
TEST_F(GargoyleyTest, ALoadedGargoyleIsNeverPetrifiedNorRemembersItsTargets) {
    Gargoyley* g = Make(5, 6);
    g->petrified = 1;
    g->visited = {{1, 1}, {2, 2}};
    g->seekCooldown = 3.0f;
    engMemoryFile out;
    g->Save(out);
    Gargoyley* back = Make(2, 7);
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(back->Load(in));
    EXPECT_EQ(back->petrified, 0);
    EXPECT_TRUE(back->visited.empty());
    EXPECT_FLOAT_EQ(back->seekCooldown, 0.0f);
    // Load must read exactly as many bytes as Save wrote. A field added to one of them and not to
    // the other moves this position, and whatever follows in a save would be read from the wrong
    // place.
    EXPECT_EQ(in.Tell(), static_cast<int64_t>(out.Bytes().size()));
}

// Both cases get the same block, strength and "attack" event; what differs is the index of the
// playing animation. The factor 0.2 / (4/15 + 1) is about 0.158, and dividing by it cancels it in
// the stroke, which leaves 1/17 of the work. Times 300 that is about 17.6 times the work, so the
// block breaks at once, while the plain stroke leaves 16/17.
TEST_F(GargoyleyTest, OnlyTheStrokeOfAttackSuperLandsThreeHundredTimesHarder) {
    struct Case {
        int animation;
        bool broken;
    } cases[] = {{Gargoyley::ANI_ACTION, false}, {Gargoyley::ANI_ATTACK_SUPER, true}};
    Config::Instance()->houseoutblocksdurabilityratio = 1.0f;
    int x = 3;
    for (const Case& c : cases) {
        Built(x, 7, "stone");
        ASSERT_NE(world->GetBlockTypeAt(x, 7), nullptr);
        Gargoyley* g = Make(x, 6);
        g->Update(0.0f);
        g->canDigs->StartDig(vec2<int>(x, 7));
        ASSERT_EQ(g->state, AIAction::Dig);
        ASSERT_NE(world->GetBlockTypeAt(x, 7), nullptr) << "before the stroke";
        agenttest::GiveAnimation(*g, Gargoyley::ANI_ACTION);
        agenttest::GiveAnimation(*g, Gargoyley::ANI_ATTACK_SUPER)->event = "attack";
        g->animationIndex = c.animation;
        // One plain stroke does a seventeenth of the block's work.
        g->attack = CanDigs::WorkAmount(vec2<int>(x, 7)) / (0.2f / (4.0f / 15.0f + 1.0f)) / 17.0f;
        // The plain slot takes over the animation that fires "attack". Otherwise the plain case
        // would land no stroke at all, and the block would stand for the wrong reason.
        if (c.animation == Gargoyley::ANI_ACTION) g->animationTable[Gargoyley::ANI_ACTION] = g->animationTable[Gargoyley::ANI_ATTACK_SUPER];
        g->Update(1.0f / 60.0f);
        EXPECT_EQ(world->GetBlockTypeAt(x, 7) == nullptr, c.broken) << "animation " << c.animation;
        // The next case works four columns further on, so a block or gargoyle left from this one
        // is not in its way.
        x += 4;
    }
}

// The draw runs from 0 to 99, so one seed in about a hundred gives 50. The search starts at seed 1
// because 0 stands for "not found yet", and it goes on until both kinds of seed are known.
TEST_F(GargoyleyTest, AFinishedDigStrokeTurnsIntoAttackSuperOnlyOnADrawOf50) {
    uint32_t fifty = 0, other = 0;
    for (uint32_t seed = 1; seed < 5000 && (!fifty || !other); ++seed) {
        SeedRandom(seed);
        (RandomRange(0, 99) == 50 ? fifty : other) = seed;
    }
    ASSERT_NE(fifty, 0u);
    struct Case {
        uint32_t seed;
        int from;
        int to;
    } cases[] = {
        {fifty, Gargoyley::ANI_ACTION, Gargoyley::ANI_ATTACK_SUPER},
        {other, Gargoyley::ANI_ACTION, Gargoyley::ANI_ACTION},
        // The stop it falls back to hands over to the dig state's own "action".
        {other, Gargoyley::ANI_ATTACK_SUPER, Gargoyley::ANI_ACTION},
    };
    for (const Case& c : cases) {
        Gargoyley* g = Make(5, 6);
        for (int index : {Gargoyley::ANI_STOP, Gargoyley::ANI_ACTION, Gargoyley::ANI_ATTACK_SUPER})
            agenttest::GiveAnimation(*g, index);
        g->state = AIAction::Dig;
        g->animationIndex = c.from;
        // The change of animation is decided when the playing one has finished, so the animation
        // the case starts from is marked as ended.
        static_cast<testsupport::ScriptedAnimation*>(g->animationTable[static_cast<size_t>(c.from)])->finished = true;
        // Seeded directly before the call, because the outcome hangs on the first number drawn. A
        // new draw placed ahead of this one in the animation code would change the results here.
        SeedRandom(c.seed);
        g->OnAnimationEvent(0.0f);
        EXPECT_EQ(g->animationIndex, c.to) << c.from << " seed " << c.seed;
    }
}

// The limit is crossed by counting frames: 24 frames make 0.4 s, and 12 more bring it to 0.6 s.
// Another gargoyle that is flying does not count as crowding, as it will be gone from the cell by
// itself.
TEST_F(GargoyleyTest, AGargoyleIdleHalfASecondOnTheCellOfAnotherLeavesIt) {
    struct Case {
        int otherState;
        bool leaves;
    } cases[] = {{AIAction::None, true},
                 {AIAction::Stopped, true},
                 {AIAction::Dig, true},
                 {AIAction::Walk, false}};
    for (const Case& c : cases) {
        // A new manager for each case leaves just these two gargoyles in the cell; those of the
        // case before would count as crowding too.
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        Gargoyley* other = Make(5, 7);
        Gargoyley* g = Make(5, 7);
        other->state = c.otherState;
        other->Update(0.0f);
        // Set again because the update just made may have chosen another state. In the loop below
        // the other gargoyle is not updated, and its state is held by hand.
        other->state = c.otherState;
        for (int frame = 0; frame < 24; ++frame) g->Update(1.0f / 60.0f);
        EXPECT_EQ(g->job, AIAction::None) << "0.4 s is not yet crowding";
        for (int frame = 0; frame < 12; ++frame) {
            other->state = c.otherState;
            g->Update(1.0f / 60.0f);
        }
        EXPECT_EQ(g->job == AIAction::EscapeFromCell, c.leaves) << "other in state " << c.otherState;
    }
}

// The gargoyle is not moved by flight: rawCell is set and UpdateTargetPoint called directly.
// Standing at x = 1 to 6 it targets 2 to 7; five are kept, so 2 drops out and 3 to 7 remain.
TEST_F(GargoyleyTest, TheVisitedTargetsKeepFiveAndARevisitKeepsTheWaypointTimer) {
    Gargoyley* g = Make(1, 6);
    std::vector<vec2<int>> cells;
    for (int x = 1; x <= 9; ++x) cells.emplace_back(x, 6);
    agenttest::GivePath(*g, cells);
    for (int x = 1; x <= 6; ++x) {
        g->rawCell = vec2<int>(x, 6);
        g->moveTimer1 = 3.0f;
        g->UpdateTargetPoint();
        EXPECT_FLOAT_EQ(g->moveTimer1, 0.0f) << "a new target at " << x + 1;
    }
    ASSERT_EQ(g->visited.size(), 5u) << "the sixth dropped the oldest";
    EXPECT_EQ(g->visited.front(), vec2<int>(3, 6));
    EXPECT_EQ(g->visited.back(), vec2<int>(7, 6));

    // From (4, 6) the next target is (5, 6), at index 4 of the path and still among the remembered
    // 3 to 7. Its timer therefore runs on, so going back and forth between the same cells cannot
    // keep resetting it.
    g->rawCell = vec2<int>(4, 6);
    g->moveTimer1 = 3.0f;
    g->UpdateTargetPoint();
    EXPECT_EQ(g->nextWaypoint, vec2<int>(5, 6));
    EXPECT_EQ(g->path->index, 4);
    EXPECT_FLOAT_EQ(g->moveTimer1, 3.0f) << "a revisit keeps counting";
    EXPECT_EQ(g->visited.size(), 5u);

    // Index 8 is the last of the nine points. Standing on it must not push the index to 9, past
    // the end of the path.
    g->rawCell = vec2<int>(9, 6);
    g->UpdateTargetPoint();
    EXPECT_EQ(g->path->index, 8) << "the last point ends the path";
    g->rawCell = vec2<int>(12, 2);
    g->UpdateTargetPoint();
    EXPECT_EQ(g->path->index, 8) << "a cell off the path changes nothing";
}

// Digging needs both a block and the built flag: natural stone and a flag on an empty cell lead to
// neither digging nor leaving. A work order on the built block turns the dig into leaving the
// cell.
TEST_F(GargoyleyTest, ABuiltCellInItsWayIsDugUnlessItHasAWorkOrder) {
    struct Case {
        const char* block;
        bool built;
        bool order;
        bool digs;
        bool leaves;
    } cases[] = {
        {"door", true, false, true, false},  {"stone", true, false, true, false},
        {"stone", true, true, false, true},  {"stone", false, false, false, false},
        {nullptr, true, false, false, false},
    };
    for (const Case& c : cases) {
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        world->SetBlock(6, 7, c.block ? world->FindBlockTypeIndex(HashStringBase<32>(c.block)) : -1, false);
        // Assigned as a whole rather than added, so the order flag of one case is gone in the
        // next.
        world->CellAt(6, 7)->flags = static_cast<uint16_t>((c.built ? CELL_BUILT : 0) | (c.order ? CELL_ORDER : 0));
        Gargoyley* g = Make(5, 7);
        g->Update(0.0f);
        // The path is given by hand with the gargoyle on its first point and the cell under test
        // as the next one, so no search can lead round that cell beforehand.
        agenttest::GivePath(*g, {{5, 7}, {6, 7}, {7, 7}});
        g->path->index = 1;
        g->nextWaypoint = vec2<int>(6, 7);
        g->SetState(AIAction::Walk);
        g->job = AIAction::Catch;
        g->Update(1.0f / 60.0f);
        const std::string name = c.block ? c.block : "empty";
        EXPECT_EQ(g->canDigs->digCell == vec2<int>(6, 7), c.digs) << name << " order " << c.order;
        if (c.digs) {
            // Starting the dig also starts the wait of 2 s after which a digging gargoyle tries a
            // new flight.
            EXPECT_FLOAT_EQ(g->digReseekTimer, 2.0f);
        }
        EXPECT_EQ(g->job == AIAction::EscapeFromCell, c.leaves) << name << " order " << c.order;
    }
}

// The extra prices add up: 2 for a diagonal step, 100 for a cell where another gargoyle digs and
// 200 for a built block. The step from (9, 5) to (10, 6) is diagonal and ends on the digger, hence
// 102.
TEST_F(GargoyleyTest, TheFlightCostsMoreDiagonallyThroughDiggersAndThroughBuiltBlocks) {
    Gargoyley* g = Make(2, 6);
    Gargoyley* digger = Make(10, 6);
    digger->state = AIAction::Dig;
    Built(12, 6, "stone");
    Built(10, 8, "stone");
    GargoyleyFlyPath fly(g, g->path.Get());
    PathMaker plain(g, g->path.Get());
    struct Case {
        vec2<int> from, to;
        int extra;
    } cases[] = {
        {{4, 6}, {5, 6}, 0},    {{4, 6}, {5, 7}, 2},      {{9, 6}, {10, 6}, 100},
        {{11, 6}, {12, 6}, 200}, {{9, 5}, {10, 6}, 102},
    };
    for (const Case& c : cases) {
        PathPoint from(c.from.x, c.from.y), to(c.to.x, c.to.y);
        // Subtracting the plain PathMaker's price for the same step removes the base cost, so the
        // cases hold just what the flight adds.
        EXPECT_EQ(fly.StepCost(&from, &to) - plain.StepCost(&from, &to), c.extra) << c.to.x << "," << c.to.y;
    }
    // A digger inside a built block: both prices together.
    digger->state = AIAction::None;
    // The first digger is set idle and this one stands in the built block at (10, 8), so a
    // straight step down into it costs 200 + 100.
    Gargoyley* inside = Make(10, 8);
    inside->state = AIAction::Dig;
    PathPoint from(10, 7), to(10, 8);
    EXPECT_EQ(fly.StepCost(&from, &to) - plain.StepCost(&from, &to), 300);
}

// The first cell is the one entered, the second the one left. The ban is wider than the danger:
// phase 1 and the horizon row are closed to flight although a gargoyle does not petrify there.
TEST_F(GargoyleyTest, NoFlightIsPlannedThroughTheSkyByDayNorIntoAnOrderedBuiltCell) {
    Gargoyley* g = Make(5, 7);
    GargoyleyFlyPath fly(g, g->path.Get());
    for (int phase = 0; phase <= 5; ++phase) {
        world->dayPhase = phase;
        const bool day = phase == 0 || phase == 1 || phase == 5;
        EXPECT_EQ(fly.IsPassable({5, 3}, {5, 4}), !day) << "phase " << phase;
        EXPECT_EQ(fly.IsPassable({5, 4}, {5, 5}), !day) << "the horizon row itself, phase " << phase;
        EXPECT_TRUE(fly.IsPassable({5, 5}, {5, 6})) << "below the horizon, phase " << phase;
    }
    world->dayPhase = 3;
    world->CellAt(7, 7)->flags |= CELL_BUILT;
    EXPECT_TRUE(fly.IsPassable({7, 7}, {6, 7}));
    world->CellAt(7, 7)->flags |= CELL_ORDER;
    EXPECT_FALSE(fly.IsPassable({7, 7}, {6, 7}));
}

// The loop allows 270 frames, or 4.5 s, and stops early on arrival. Ending one straight step from
// the tracked cell is accepted too, as a squared distance of 1.
TEST_F(GargoyleyTest, ByNightAnIdleGargoyleFliesItsFoundPathToTheTrackedCell) {
    world->trackedCell = vec2<int>(12, 8);
    Gargoyley* g = Make(2, 6);
    bool flew = false;
    for (int frame = 0; frame < 270 && g->cell != world->trackedCell; ++frame) {
        // PathMaker's frame is moved on before the gargoyle's update, in this order, in the tests
        // here that wait for a search to give a path.
        PathMaker::StartFrame();
        g->Update(1.0f / 60.0f);
        flew = flew || (g->job == AIAction::Catch && g->state == AIAction::Walk);
    }
    EXPECT_TRUE(flew) << "job 49, flying";
    EXPECT_LE(g->CellDistanceSq(world->trackedCell), 1);
    EXPECT_FALSE(g->IsDeadOrDying());
}

TEST_F(GargoyleyTest, AFailedSearchAnchorsAWanderAndWaitsBeforeTheNextOne) {
    // By day the tracked cell in the sky is out of the search's reach.
    world->dayPhase = 1;
    world->trackedCell = vec2<int>(12, 2);
    Config::Instance()->doagaintime = 4.0f;
    Gargoyley* g = Make(9, 7);
    // The loop ends in the very frame in which the cooldown is set, so it can be compared with
    // nearly the full 4 s.
    for (int frame = 0; frame < 200 && g->seekCooldown <= 0.0f; ++frame) {
        PathMaker::StartFrame();
        g->Update(1.0f / 60.0f);
    }
    EXPECT_GT(g->seekCooldown, 3.9f) << "\"doagaintime\" before the next search";
    EXPECT_FALSE(g->wanderAnchor.IsZero()) << "the partial path's end";
    // The sky is closed in phase 1 from row 4 upwards, so the partial path, and with it the
    // anchor, has to end below the horizon.
    EXPECT_GT(g->wanderAnchor.y, world->horizonRow);
    bool wandered = false;
    // These 60 frames are one second, well inside the cooldown of 4 s, so the flight seen here is
    // the wander and not a new search for the tracked cell.
    for (int frame = 0; frame < 60 && !wandered; ++frame) {
        PathMaker::StartFrame();
        g->Update(1.0f / 60.0f);
        wandered = g->job == AIAction::Haircut && g->state == AIAction::Walk;
    }
    EXPECT_TRUE(wandered) << "a wandering flight (job 48) about the anchor follows";
}

// Sight is the square of the radius 7 in the creature's record, 49, and is compared with squared
// distances. The target at (8, 6) is near enough with 9 but has the stone between; of the visible
// ones with 9 and 4, the one with 4 wins.
TEST_F(GargoyleyTest, ItsThreatIsTheNearestVisiblePlayerTargetWithinSight) {
    EnemyManager::Instance();
    Map({"................", "................", "................", "................", "................",
         "................", "......#.........", "................", "################", "################"});
    Gargoyley* g = Make(5, 6);
    struct Target {
        int side;
        vec2<int> cell;
        bool alive;
    } targets[] = {
        {SIDE_HOSTILE, {5, 5}, true},  // not the player's
        {SIDE_PLAYER, {5, 4}, false},  // dead
        {SIDE_PLAYER, {8, 6}, true},   // behind the stone at (6, 6)
        {SIDE_PLAYER, {13, 6}, true},  // 64 is beyond sight 49
        {SIDE_PLAYER, {5, 3}, true},   // visible, 9
        {SIDE_PLAYER, {3, 6}, true},   // visible, 4: the nearest
    };
    // The references keep the stubs alive during the search; they are not handed to the gargoyle,
    // which has to find them itself.
    std::vector<Ref<EnemyStub>> stubs;
    for (const Target& t : targets) {
        Ref<EnemyStub> stub(new EnemyStub());
        stub->side = t.side;
        stub->cell = t.cell;
        stub->alive = t.alive;
        stubs.push_back(stub);
    }
    Ref<IEnemyBase> found = g->FindCandidate();
    EXPECT_EQ(found.Get(), stubs[5].Get());
    EXPECT_EQ(g->candidateCounter, 2) << "the two visible ones in sight";

    // A neighbour is taken even behind a wall.
    Ref<EnemyStub> behind(new EnemyStub());
    // It sits in the stone cell itself, one cell away. With a distance of 1 it beats the earlier
    // winner at 4, and the wall is not held against a direct neighbour.
    behind->side = SIDE_PLAYER;
    behind->cell = vec2<int>(6, 6);
    EXPECT_EQ(g->FindCandidate().Get(), behind.Get());
}

// State and job are set by hand, since the same cell can be open or blocked depending on them. The
// web is open to a strict query, but not while digging nor to a query that is not strict; the bars
// and the stone block in the cases tried.
TEST_F(GargoyleyTest, WhatBlocksItsCellsAndItsMoves) {
    legend['w'] = worldtest::MapSymbol{"web", "", 0, 0};
    legend['x'] = worldtest::MapSymbol{"bars", "", 0, 0};
    Map({"................", "................", "................", "................", "................",
         "..w.x.#.........", "................", "................", "################", "################"});
    Gargoyley* g = Make(9, 6);
    struct Case {
        vec2<int> at;
        int state;
        bool strict;
        bool blocked;
    } cases[] = {
        {{2, 5}, AIAction::None, true, false}, {{2, 5}, AIAction::Dig, true, true},
        {{2, 5}, AIAction::None, false, true}, {{4, 5}, AIAction::None, true, true},
        {{6, 5}, AIAction::None, true, true},  {{7, 5}, AIAction::None, true, false},
    };
    for (const Case& c : cases) {
        g->state = c.state;
        EXPECT_EQ(g->IsCellBlocked(c.at.x, c.at.y, c.strict, vec2<int>()), c.blocked)
            << c.at.x << " state " << c.state << " strict " << c.strict;
    }
    // A built block whose action code is 5 (here: still hidden) is open
    // to the search, except on the way to an attack.
    Built(11, 5, "stone", CELL_UNREVEALED);
    g->state = AIAction::None;
    EXPECT_FALSE(g->IsCellBlocked(11, 5, true, vec2<int>()));
    g->job = AIAction::Attack;
    EXPECT_TRUE(g->IsCellBlocked(11, 5, true, vec2<int>()));
    g->job = AIAction::None;
    EXPECT_TRUE(g->IsCellBlocked(11, 5, false, vec2<int>())) << "not strict";
    EXPECT_FALSE(g->IsWalkableCell(6, 5, true, true));
    EXPECT_TRUE(g->IsWalkableCell(7, 5, true, true));

    // Up by at most two rows above the used area's top; sideways and down
    // always; diagonally never past a blocked corner.
    world->usedArea[0] = vec2<int>(0, 3);
    // The target comes first and the start second. With the used area's top at row 3, row 1 is the
    // highest that may be entered, for straight and diagonal moves alike; row 0 is refused.
    EXPECT_TRUE(g->CanMoveTo({9, 1}, {9, 2}));
    EXPECT_FALSE(g->CanMoveTo({9, 0}, {9, 1}));
    EXPECT_FALSE(g->CanGoUp({10, 0}, {9, 1}));
    EXPECT_TRUE(g->CanGoUp({10, 1}, {9, 2}));
    EXPECT_TRUE(g->CanJumpTo({5, 5}, {6, 5}));
    EXPECT_TRUE(g->CanDropTo({6, 5}, {6, 4}));
    // A diagonal move touches two corner cells. From (6, 6) to (7, 5) one of them is (6, 5), the
    // stone, so the move is refused although both its ends are open.
    EXPECT_FALSE(g->CanGoUp({7, 5}, {6, 6})) << "the cell above the start is the stone";
    EXPECT_FALSE(g->CanGoDown({6, 5}, {5, 4})) << "into the stone";
    EXPECT_FALSE(g->CanGoDown({7, 5}, {6, 4})) << "the stone below the start";
    // The start is the stone cell itself, but the corners (5, 5) and (6, 6) are open, so a
    // gargoyle inside a block can still get out diagonally.
    EXPECT_TRUE(g->CanGoDown({5, 6}, {6, 5})) << "its own cell is no corner";
    EXPECT_TRUE(g->CanGoDown({8, 7}, {7, 6}));
}

// A strength of 1000 breaks the block with one stroke. The two cases differ in whether a house
// owns the broken cell: without one the job still ends, but no fight is reported.
TEST_F(GargoyleyTest, BreakingIntoAHouseReportsTheFightAndEveryBrokenBlockEndsTheJob) {
    struct Case {
        bool house;
        size_t events;
    } cases[] = {{false, 0}, {true, 1}};
    int x = 3;
    for (const Case& c : cases) {
        // A fresh events manager for each case, so that the number of events is that of this one
        // stroke.
        EventsManager::ClearInstance();
        auto* events = new EventsManager(nullptr);
        events->enabled = true;
        world->houses = new Houses(world.Get());
        if (c.house) {
            Ref<House> house(new House());
            // The house consists of just the cell to be broken, which is enough for the break to
            // count as an attack on it.
            house->cells.push_back(vec2<int>(x, 7));
            world->houses->houses.push_back(house);
        }
        Built(x, 7, "stone");
        Gargoyley* g = Make(x, 6);
        g->Update(0.0f);
        g->canDigs->StartDig(vec2<int>(x, 7));
        g->job = AIAction::Catch;
        agenttest::GiveAnimation(*g, Gargoyley::ANI_ACTION)->event = "attack";
        g->animationIndex = Gargoyley::ANI_ACTION;
        g->attack = 1000.0f;
        g->Update(1.0f / 60.0f);
        ASSERT_EQ(world->GetBlockTypeAt(x, 7), nullptr) << "house " << c.house;
        EXPECT_EQ(g->job, AIAction::None);
        EXPECT_EQ(g->houseAttacked, c.house ? 1 : 0);
        ASSERT_EQ(events->events.size(), c.events) << "house " << c.house;
        if (c.events) {
            auto* battle = dynamic_cast<BattleEvent*>(events->events[0].Get());
            ASSERT_NE(battle, nullptr);
            EXPECT_EQ(battle->creature, static_cast<IEnemyBase*>(g));
        }
        x += 4;
    }
}

// The larger part of the velocity decides: -30 sideways against 5 down is still a sideways flight,
// and a negative y is up. Either sideways animation will do, one already playing is kept, and
// hovering at zero changes nothing.
TEST_F(GargoyleyTest, ItsFlightShowsMoveAnimationsByItsVelocityAndOtherStatesLeaveThem) {
    struct Case {
        int state;
        vec2<float> velocity;
        int from;
        std::vector<int> to;
    } cases[] = {
        {AIAction::Walk, {30.0f, 0.0f}, Gargoyley::ANI_STOP, {Gargoyley::ANI_MOVE1, Gargoyley::ANI_MOVE2}},
        {AIAction::Walk, {-30.0f, 5.0f}, Gargoyley::ANI_MOVE2, {Gargoyley::ANI_MOVE2}},
        {AIAction::Walk, {0.0f, -30.0f}, Gargoyley::ANI_MOVE1, {Gargoyley::ANI_MOVE_UP}},
        {AIAction::Walk, {0.0f, 30.0f}, Gargoyley::ANI_MOVE1, {Gargoyley::ANI_MOVE_DOWN}},
        {AIAction::Walk, {0.0f, 0.0f}, Gargoyley::ANI_MOVE_UP, {Gargoyley::ANI_MOVE_UP}},
        {AIAction::None, {0.0f, 0.0f}, Gargoyley::ANI_MOVE1, {Gargoyley::ANI_STOP}},
    };
    for (const Case& c : cases) {
        Gargoyley* g = Make(5, 6);
        for (int index : {Gargoyley::ANI_STOP, Gargoyley::ANI_MOVE1, Gargoyley::ANI_MOVE2, Gargoyley::ANI_MOVE_UP,
                          Gargoyley::ANI_MOVE_DOWN})
            agenttest::GiveAnimation(*g, index);
        g->state = c.state;
        g->animationIndex = c.from;
        g->velocity = c.velocity;
        g->OnAnimationEvent(0.0f);
        EXPECT_NE(std::find(c.to.begin(), c.to.end(), g->animationIndex), c.to.end())
            << "state " << c.state << " from " << c.from << " now " << g->animationIndex;
        // Looping is checked where the flight changed the animation; one that simply went on was
        // not started anew by this call.
        if (c.state == AIAction::Walk && g->animationIndex != c.from) {
            EXPECT_TRUE(static_cast<testsupport::ScriptedAnimation*>(g->AnimationAt(g->animationIndex))->looping);
        }
    }
}

// The block has to outlast the wait, so no animation with an "attack" event is given and no stroke
// lands. After 110 frames, about 1.83 s, the gargoyle must still dig; the 30 frames that follow
// reach 2.33 s, past the limit.
TEST_F(GargoyleyTest, WhileDiggingItTriesANewFlightEveryTwoSeconds) {
    Built(5, 7, "stone");
    world->trackedCell = vec2<int>(12, 8);
    Gargoyley* g = Make(5, 6);
    g->Update(0.0f);
    g->canDigs->StartDig(vec2<int>(5, 7));
    g->job = AIAction::Catch;
    g->digReseekTimer = 2.0f;
    for (int frame = 0; frame < 110; ++frame) {
        PathMaker::StartFrame();
        g->Update(1.0f / 60.0f);
    }
    EXPECT_EQ(g->state, AIAction::Dig) << "no new flight before 2 s";
    for (int frame = 0; frame < 30 && g->state == AIAction::Dig; ++frame) {
        PathMaker::StartFrame();
        g->Update(1.0f / 60.0f);
    }
    EXPECT_EQ(g->state, AIAction::Walk) << "the found flight takes it out of the dig";
    EXPECT_EQ(g->job, AIAction::Catch);
    // The wait is back at its full 2 s once the new flight is taken, so the countdown does not run
    // on from zero.
    EXPECT_FLOAT_EQ(g->digReseekTimer, 2.0f);
    EXPECT_EQ(g->path->goal, world->trackedCell);
}

}  // namespace

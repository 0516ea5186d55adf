// The octopus: where it builds its nest, whom it attacks, how it wanders
// when captive, its spawn step (nests with eggs first, else up to twenty
// sky cells drawn) and its record.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "EnemyStub.h"
#include "PlacedWorker.h"
#include "creatures/AI_Tasks.h"
#include "creatures/PathContainer.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/Octopus.h"
#include "session/GameSaveHeader.h"
#include "world/LevelPrism.h"
#include "world/World.h"

namespace {

// The width_for_one of 20 sets how many octopuses a map may hold: its columns divided by 20, so 40
// columns allow two. The fixture hands the spawn element to LoadOctopus on its own.
const char* kOctopusCreatures =
    "<creatures>"
    "<creature name='octopus'><params><ai value='octopus'/><height value='40'/><width value='40'/>"
    "<healt value='60'/><walk_speed value='60'/><radius value='6'/><attack value='6'/></params></creature>"
    "<spawn name='octopus'><params><width_for_one value='20'/></params></spawn>"
    "</creatures>";

// The block type behind the legend letter 'f', which the pasture test draws its map with.
const char* kOctopusBlocks = "<block name='fence' file='gfx/fence' through='true' properties='farm_fence'/>";

// A nest as the octopuses see it: its kind, its cell and its eggs.
class OctopusNestStub : public EnemyStub {
public:
    // The kind and cell are set before SortTargets runs, so the manager sorts with the nest's real
    // values and not those the base constructor left.
    OctopusNestStub(const vec2<int>& at, bool eggs_) : eggs(eggs_) {
        kind = Octopus::KIND_NEST;
        cell = at;
        EnemyManager::Instance()->SortTargets();
    }
    EntityMessage QueryValue(const std::string& key) override {
        return key == "eggs_exist" ? EntityMessage::FromBool(eggs) : EntityMessage();
    }
    // Only a boolean true leaves eggs in the nest. A message of another kind clears them, and the
    // last test relies on that when a task sends an integer.
    void HandleMessage(const std::string& key, const EntityMessage& value) override {
        if (key == "eggs_exist") eggs = value.kind == EntityMessage::KIND_BOOL && value.GetBool();
    }
    bool eggs = false;
};

class OctopusTest : public agenttest::AgentTest {
protected:
    // Order matters: both XML files are put in place before the loader is cleared, so that the
    // Instance() call on the last line reads these and not data kept from an earlier test.
    // ResetAll likewise comes before LoadOctopus, which would otherwise have its values wiped.
    OctopusTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) + kOctopusBlocks);
        legend['f'] = worldtest::MapSymbol{"fence", "", 0, 0};
        PutFile("data/creatures.xml", kOctopusCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        SeedRandom(5);
        MonstersManager::Instance();
        CreatureSpawners::ResetAll();
        CreatureSpawners::LoadOctopus(XmlLoader::Instance()->creatures.root.FirstChildElement("spawn"));
    }
    // These singletons and the global SaveVersion outlive a single test, so they are reset here to
    // keep creatures, dwarves, prism bounds and spawn values from leaking into the next one.
    ~OctopusTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        LevelPrism::ClearInstance();
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // Open sky of w x h cells, the horizon at the row given.
    void Sky(int w, int h, int horizon) {
        Map(std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.')));
        world->horizonRow = horizon;
    }
    // The manager's creature list holds the new octopus, so it counts towards the spawn limit. The
    // raw pointer is for use during the test only.
    Octopus* Make(int x, int y) {
        const vec2<int> at(x, y);
        return static_cast<Octopus*>(
            MonstersManager::Instance()->CreateCreature(HashStringBase<32>("octopus"), &at, 0));
    }
    // The cell the octopus's first queued flight goes to.
    static vec2<int> FirstGoal(Octopus& octopus) {
        // An empty queue and a first task that is no flight both give (-1, -1), which is no map
        // cell and so fails a comparison with an expected goal.
        if (octopus.queue.empty()) return vec2<int>(-1, -1);
        auto* go = dynamic_cast<AI_TaskGoto*>(octopus.queue.front());
        return go ? go->target : vec2<int>(-1, -1);
    }
};

TEST_F(OctopusTest, ItIsAPassiveAnimalWhileCaptiveOrPausingElseHostile) {
    Sky(30, 30, 25);
    Octopus* octopus = Make(10, 8);
    ASSERT_NE(octopus, nullptr);
    EXPECT_EQ(octopus->GetKind(), 0x4C1F);
    EXPECT_EQ(octopus->GetThreatClass(), 2);
    octopus->captive = true;
    EXPECT_EQ(octopus->GetThreatClass(), 8);
    // Captivity is lifted first, so the passive class below can come only from the running timed
    // action.
    octopus->captive = false;
    octopus->StartTimedAction(1.0f, 0, 0, false);
    EXPECT_EQ(octopus->GetThreatClass(), 8);
}

// It flies only in the sky and never through blocks; a diagonal step needs
// both cells beside it free.
TEST_F(OctopusTest, ItFliesOnlyThroughFreeSkyCells) {
    // A horizon at row 25 makes row 15 the lowest the octopus may fly in (25 - 10). Below, moving
    // from 16 up to 15 passes while dropping from 15 to 16 fails.
    Sky(30, 30, 25);
    world->CellAt(6, 5)->fg = static_cast<int16_t>(world->FindBlockTypeIndex(HashStringBase<32>("stone")));
    Octopus* octopus = Make(5, 5);
    EXPECT_TRUE(octopus->IsWalkableCell(3, 3, true, true));
    EXPECT_TRUE(octopus->CanEnterCell(5, 4, {5, 5}));
    EXPECT_FALSE(octopus->CanEnterCell(6, 5, {5, 5})) << "a block";
    EXPECT_FALSE(octopus->CanEnterCell(5, 1, {5, 2})) << "the top rows";
    EXPECT_TRUE(octopus->CanMoveTo({5, 15}, {5, 16}));
    EXPECT_FALSE(octopus->CanDropTo({5, 16}, {5, 15})) << "below horizon - 10";
    // The step from (5, 5) to (6, 4) passes beside (6, 5), which is stone, and (5, 4), which is
    // free. One blocked neighbour is enough to refuse it; the mirrored step to (4, 4) has both
    // free.
    EXPECT_FALSE(octopus->CanGoUp({6, 4}, {5, 5})) << "the block beside the diagonal";
    EXPECT_TRUE(octopus->CanGoUp({4, 4}, {5, 5}));
}

TEST_F(OctopusTest, OnlyTheFirstRowWithANestPlaceCountsInTheScan) {
    Sky(30, 30, 25);
    // Ground under (8, 5) and under (12, 9): both rows are nest places.
    world->CellAt(8, 6)->fg = static_cast<int16_t>(world->FindBlockTypeIndex(HashStringBase<32>("stone")));
    world->CellAt(12, 10)->fg = static_cast<int16_t>(world->FindBlockTypeIndex(HashStringBase<32>("stone")));
    Octopus* octopus = Make(10, 8);
    // Ten seeds give a random choice the chance to land on (12, 9) if the second row were counted
    // too.
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SeedRandom(seed);
        // Without this the goal queued for the previous seed would still be first, and FirstGoal
        // would read that one.
        octopus->ClearTasks();
        ASSERT_TRUE(octopus->TryBuildNest());
        EXPECT_EQ(FirstGoal(*octopus), vec2<int>(8, 5));
        ASSERT_EQ(octopus->queue.size(), 3u) << "fly there, build, idle";
        auto* build = dynamic_cast<AI_TaskSendMessageAtPos*>(octopus->queue[1]);
        ASSERT_NE(build, nullptr);
        EXPECT_EQ(build->message, "create_nest");
        EXPECT_EQ(build->cell, vec2<int>(8, 5));
        auto* idle = dynamic_cast<AI_TaskIdle*>(octopus->queue[2]);
        ASSERT_NE(idle, nullptr);
        EXPECT_GE(idle->duration, 2.0f);
        EXPECT_LE(idle->duration, 4.0f);
    }
    // Any identifier other than 0 counts as having a nest here; no entity with this number is
    // needed for the refusal.
    octopus->nest = 1234;
    octopus->ClearTasks();
    EXPECT_FALSE(octopus->TryBuildNest()) << "one with a nest builds none";
    EXPECT_TRUE(octopus->queue.empty());
}

TEST_F(OctopusTest, ANestPlaceNineCellsFromANestIsRefusedTenAccepted) {
    Sky(30, 30, 25);
    // Stone along the whole of row 6 makes each free cell of row 5 a possible place, so distance
    // to the nest is what limits the choice on the left.
    for (int x = 0; x < 30; ++x)
        world->CellAt(x, 6)->fg = static_cast<int16_t>(world->FindBlockTypeIndex(HashStringBase<32>("stone")));
    Ref<OctopusNestStub> nest(new OctopusNestStub({0, 5}, false));
    Octopus* octopus = Make(10, 8);
    std::set<int> columns;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SeedRandom(seed);
        octopus->ClearTasks();
        ASSERT_TRUE(octopus->TryBuildNest());
        columns.insert(FirstGoal(*octopus).x);
    }
    // The set is sorted, so its ends are the extreme columns drawn. From the nest at column 0,
    // column 9 is 9 * 9 = 81 away in squares and column 10 is 100. The right end, 15, is five
    // columns from the octopus at 10.
    EXPECT_EQ(*columns.begin(), 10) << "81 refused, 100 accepted";
    EXPECT_EQ(*columns.rbegin(), 15);
}

TEST_F(OctopusTest, NoNestOnLaddersObjectsOrBlocksAndOnlyOverGround) {
    Sky(30, 30, 25);
    world->CellAt(4, 6)->fg = static_cast<int16_t>(world->FindBlockTypeIndex(HashStringBase<32>("stone")));
    world->CellAt(5, 5)->fg = static_cast<int16_t>(world->FindBlockTypeIndex(HashStringBase<32>("ladder")));
    // Stone lies under the ladder as well, so the refusal of (5, 5) comes from the ladder itself
    // and not from missing ground.
    world->CellAt(5, 6)->fg = static_cast<int16_t>(world->FindBlockTypeIndex(HashStringBase<32>("stone")));
    Octopus* octopus = Make(10, 8);
    EXPECT_TRUE(octopus->CanPlaceNest(4, 5));
    EXPECT_FALSE(octopus->CanPlaceNest(5, 5)) << "a ladder";
    EXPECT_FALSE(octopus->CanPlaceNest(4, 6)) << "a block";
    EXPECT_FALSE(octopus->CanPlaceNest(6, 5)) << "nothing below";
}

TEST_F(OctopusTest, ADwarfNextToTheNestIsAttackedBeyondTheRadius) {
    Sky(40, 30, 25);
    Octopus* octopus = Make(5, 8);
    Ref<OctopusNestStub> nest(new OctopusNestStub({30, 8}, false));
    octopus->nest = static_cast<int32_t>(nest->id);
    // This dwarf is 26 columns from the octopus, far beyond its radius of 6, but one cell from the
    // nest. The later one at (8, 8) is 3 columns away and is found without a nest.
    Ref<Worker> far(new testsupport::PlacedWorker(301, {31, 8}, world.Get()));
    AIManager::Instance()->workers.push_back(far);
    EXPECT_EQ(octopus->FindTarget().Get(), static_cast<IEnemyBase*>(far.Get()));
    octopus->nest = 0;
    EXPECT_EQ(octopus->FindTarget().Get(), nullptr) << "without the nest it is out of reach";
    Ref<Worker> near(new testsupport::PlacedWorker(302, {8, 8}, world.Get()));
    AIManager::Instance()->workers.push_back(near);
    EXPECT_EQ(octopus->FindTarget().Get(), static_cast<IEnemyBase*>(near.Get()));
    // The near dwarf is still within reach, so captivity alone accounts for the empty result.
    octopus->captive = true;
    EXPECT_EQ(octopus->FindTarget().Get(), nullptr) << "a captive finds no target";
}

TEST_F(OctopusTest, AGoneNestIsForgotten) {
    Sky(30, 30, 25);
    Octopus* octopus = Make(5, 8);
    {
        Ref<OctopusNestStub> nest(new OctopusNestStub({12, 8}, false));
        octopus->nest = static_cast<int32_t>(nest->id);
        EXPECT_EQ(octopus->GetNestCell(), vec2<int>(12, 8));
    }
    // The stub died with its Ref at the end of the block, and the octopus holds just an
    // identifier. This call finds nothing under it, returns the default cell and resets nest to 0,
    // so it must run before the next check.
    EXPECT_EQ(octopus->GetNestCell(), vec2<int>());
    EXPECT_EQ(octopus->nest, 0);
}

TEST_F(OctopusTest, TheCaptiveWandersOnlyOnFenceCellsAndOnlyToItsSide) {
    Map({"..........", "..ff......", "..ff......", "##########"});
    // With the horizon at 20 the sky limit is row 10, below this four-row map, so height never
    // decides a case.
    world->horizonRow = 20;
    Octopus* octopus = Make(3, 2);
    PathOctopusPasture walker(octopus, octopus->path.Get());
    // With direction 1 its side is towards lower columns: from (4, 0) the step to column 3 passes
    // and the one to column 5 does not.
    walker.direction = 1;
    // Row 0 is open to this walker, although CanEnterCell refuses even row 1 in the flight test:
    // the two follow different rules.
    struct Case {
        vec2<int> cell, from;
        bool captive, pass;
        const char* why;
    } cases[] = {
        {{3, 1}, {3, 2}, true, true, "up on the fence"},
        {{2, 1}, {3, 2}, true, true, "to its side on the fence"},
        {{4, 1}, {3, 2}, true, false, "off the fence"},
        {{4, 0}, {4, 1}, false, true, "free: up"},
        {{5, 0}, {4, 0}, false, false, "free: against its side"},
        {{3, 0}, {4, 0}, false, true, "free: to its side"},
        {{6, 2}, {5, 1}, false, false, "onto the ground beside"},
    };
    for (const Case& c : cases) {
        octopus->captive = c.captive;
        EXPECT_EQ(walker.IsPassable(c.cell, c.from), c.pass) << c.why;
    }
}

TEST_F(OctopusTest, TheSpawnRowsAreOrderedEvenUnderALowHorizon) {
    // The bounds are 5 and horizon - 10, put in order. Horizon 12 gives 2 and 5, 15 gives 5 twice,
    // and 40 gives 5 and 30.
    struct Case {
        int horizon, low, high;
    } cases[] = {{12, 2, 5}, {15, 5, 5}, {40, 5, 30}};
    for (const Case& c : cases) {
        int low = 0, high = 0;
        Octopus::SpawnRows(c.horizon, low, high);
        EXPECT_EQ(low, c.low) << c.horizon;
        EXPECT_EQ(high, c.high) << c.horizon;
    }
    Sky(40, 20, 12);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        Octopus::Spawn();
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures) {
            EXPECT_GE(c->cell.y, 2);
            EXPECT_LE(c->cell.y, 5);
            c->AI::Die();
        }
        // Emptied for each seed, since 40 columns allow two octopuses and survivors would soon
        // stop further spawning.
        MonstersManager::Instance()->creatures.clear();
    }
}

TEST_F(OctopusTest, ANestWithEggsHatchesFirst) {
    Sky(60, 30, 25);
    // The nest without eggs is made first, so the hatching at (30, 6) shows that eggs decide and
    // not the order of creation.
    Ref<OctopusNestStub> empty(new OctopusNestStub({10, 5}, false));
    Ref<OctopusNestStub> eggs(new OctopusNestStub({30, 6}, true));
    CreatureSpawners::octopusCountdown = -1.0f;
    Octopus::Spawn();
    EXPECT_FLOAT_EQ(CreatureSpawners::octopusCountdown, 180.0f);
    ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    EXPECT_EQ(MonstersManager::Instance()->creatures[0]->cell, vec2<int>(30, 6));
    EXPECT_FALSE(eggs->eggs) << "the nest gave up its eggs";
    // 60 columns / 20 allow 3; with 3 living none comes.
    Make(1, 1);
    Make(2, 1);
    // The eggs are put back so that the limit is the sole reason for no birth. They must also
    // survive the call: the limit is checked before a nest gives them up.
    eggs->eggs = true;
    Octopus::Spawn();
    EXPECT_EQ(MonstersManager::Instance()->creatures.size(), 3u);
    EXPECT_TRUE(eggs->eggs);
}

// Each draw takes a row, then a column in the prism's bounds of that row; the
// first free cell gets the octopus, unless it is the twentieth draw.
TEST_F(OctopusTest, TwentyDrawsAndTheTwentiethCreatesNothing) {
    // Rows 5..15 are rock but for column 3 of each row.
    std::vector<std::string> rows(30, std::string(20, '.'));
    // Rows 5 to 15 are exactly the spawn rows for a horizon of 25, so a draw succeeds only when it
    // hits column 3.
    for (int y = 5; y <= 15; ++y) rows[static_cast<size_t>(y)] = "###.################";
    Map(rows);
    world->horizonRow = 25;
    LevelPrism* prism = LevelPrism::Instance();
    prism->width = 20;
    prism->height = 30;
    // One entry for each of the 30 rows. Columns 0 to 9 give each draw a chance of one in ten.
    prism->firstColumn.assign(30, 0);
    prism->lastColumn.assign(30, 9);
    int twentieth = 0, made = 0;
    // A first hit on exactly the twentieth draw has a chance of about 1.4 in 100, so 300 seeds
    // should bring about four such cases.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SeedRandom(seed);
        int expectedDraw = 0;
        for (int draw = 1; draw <= 20 && !expectedDraw; ++draw) {
            // The row's value is not needed, but the call must be made: it uses up a random number
            // just as Spawn does, keeping the column draws in step.
            RandomRange(5, 15);
            if (RandomRange(0, 9) == 3) expectedDraw = draw;
        }
        // Seeding again lets Spawn see the very sequence just replayed. An extra or reordered draw
        // inside Spawn would break the prediction.
        SeedRandom(seed);
        Octopus::Spawn();
        const size_t count = MonstersManager::Instance()->creatures.size();
        // 0 means no hit in twenty draws and 20 a hit too late; both must create nothing.
        const bool creates = expectedDraw != 0 && expectedDraw < 20;
        EXPECT_EQ(count, creates ? 1u : 0u) << "seed " << seed << ", free at draw " << expectedDraw;
        if (count) {
            EXPECT_EQ(MonstersManager::Instance()->creatures[0]->cell.x, 3);
        }
        twentieth += expectedDraw == 20;
        made += creates;
        // Twenty columns allow a single octopus, so one left over would block the spawn for the
        // next seed.
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures) c->AI::Die();
        MonstersManager::Instance()->creatures.clear();
    }
    // These two checks keep the loop from passing without having met both outcomes.
    EXPECT_GT(twentieth, 0) << "some seed reached the last draw";
    EXPECT_GT(made, 0);
}

TEST_F(OctopusTest, CreateNestMakesTheNestItKeepsAndTheRecordKeepsItsIdentifier) {
    Sky(30, 30, 25);
    Octopus* octopus = Make(10, 8);
    octopus->HandleMessage("create_nest", EntityMessage());
    EXPECT_EQ(octopus->nest, 0) << "no item type with \"octopus_nest\" here";
    octopus->HandleMessage("other", EntityMessage());
    octopus->nest = 4242;
    engMemoryFile out;
    octopus->Save(out);
    // A second octopus, whose nest starts at 0, proves that 4242 came out of the record.
    Octopus* back = Make(3, 3);
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(back->Load(in));
    EXPECT_EQ(back->nest, 4242);
    const std::string bytes = out.Bytes();
    // The cuts run from an empty record to one lacking its last byte. Each must make Load return
    // false and leave nest at 0, so a fresh octopus is used every time.
    for (size_t cut : {size_t(0), size_t(3), size_t(10), bytes.size() - 1}) {
        Octopus* broken = Make(3, 3);
        engMemoryFile shortIn(bytes.substr(0, cut));
        EXPECT_FALSE(broken->Load(shortIn)) << cut;
        EXPECT_EQ(broken->nest, 0);
    }
}

TEST_F(OctopusTest, TheMessageTaskSendsOnlyOnTheCell) {
    Sky(30, 30, 25);
    Ref<OctopusNestStub> nest(new OctopusNestStub({4, 4}, true));
    AI_TaskSendMessageAtPos away(nest.Get(), {5, 4}, "eggs_exist");
    // OnStart returns 2 when the receiver stands on another cell and sends nothing; it returns 1
    // once the message has gone out. The eggs show whether it arrived.
    EXPECT_EQ(away.OnStart(), 2);
    EXPECT_TRUE(nest->eggs);
    AI_TaskSendMessageAtPos there(nest.Get(), {4, 4}, "eggs_exist");
    EXPECT_EQ(there.OnStart(), 1);
    EXPECT_FALSE(nest->eggs) << "a signal is the integer 0";
}

}  // namespace

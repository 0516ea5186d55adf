// The giant worm on a rock fixture: which digs make one and where, its
// emergence, its tunnel and where it ends, its bite, its death and the
// record it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "FoeCreature.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/Worm.h"
#include "net/OnlineAchievements.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/WorldCell.h"

namespace {

// These tests build a small map, put a worm on it by a burst of digs or through the manager, step
// its updates by hand and read its public state. The fixture writes the creature data below to the
// data folder, makes the loader read it again and then loads the spawner parameters, so 1200,
// 1800, 60 s and three digs in the assertions come from this string. The manager, the dwarf list,
// the spawn countdown, the achievements and the game clock are shared globals, which the fixture's
// constructor and destructor set and clear between tests.
const char* kWormCreatures =
    "<creatures>"
    "<creature name='worm'><params><ai value='worm'/><height value='30'/><width value='60'/>"
    "<healt value='100'/><walk_speed value='40'/><attack value='5'/>"
    "<distance value='6-6'/><dirtChance value='30%'/></params></creature>"
    "<spawn name='worm'><params><spawn_time value='1200'/><killed_spawn_time value='1800'/>"
    "<crash_count value='3'/><estimated_time value='60'/><spawn_deep value='50%'/></params></spawn>"
    "</creatures>";

class WormTest : public agenttest::AgentTest {
protected:
    WormTest() {
        PutFile("data/creatures.xml", kWormCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        // The loader is dropped and made again after the files are put in place, since an instance
        // left from before would still hold other data. The spawner parameters come last because
        // they are taken from the loaded XML.
        XmlLoader::ClearInstance();
        XmlLoader::Instance();
        SeedRandom(31);
        Platform::rand_seed(5);
        MonstersManager::Instance()->LoadSpawnerParams();
        // A clock well above zero gives digs a definite age; the aging test moves it on by 61 s
        // from here.
        GameClock = 100.0f;
        OnlineAchievements::ClearState();
    }
    ~WormTest() override {
        // Spawners, managers and achievements are static, so a countdown or a worm left behind
        // would decide whether the next test's digs bring one.
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        CreatureSpawners::ResetAll();
        OnlineAchievements::ClearState();
        SaveVersion = SAVE_FORMAT_VERSION;
        GameClock = 0.0f;
    }
    // Solid rock with an open strip on row 5 from column 2 to 17; the
    // surface is row 0.
    void Rock() {
        std::vector<std::string> rows(12, std::string(30, '#'));
        world->horizonRow = 0;
        Map(rows);
    }
    Worm* MakeWorm(int x, int y) {
        const vec2<int> at(x, y);
        auto* worm =
            dynamic_cast<Worm*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("worm"), &at, 0));
        // The helper returns a value, so gtest's ASSERT macros, which return void, cannot be used
        // here. It may therefore return null, and callers check for that before using the worm.
        EXPECT_NE(worm, nullptr);
        return worm;
    }
    // A worm past its emergence, tunnelling from the cell's centre.
    Worm* Tunnelling(int x, int y, int direction) {
        Worm* worm = MakeWorm(x, y);
        if (!worm) return nullptr;
        worm->phase = 5;
        worm->direction = direction;
        worm->position = worm->CellCentre({x, y});
        // The position and the three cell records must agree; a stale one could look like a step
        // into a new cell and upset the count of cells moved.
        worm->cell = worm->rawCell = worm->lastCell = vec2<int>(x, y);
        worm->SetState(AIAction::Walk);
        worm->SetJob(AIAction::None);
        worm->countdown = 100.0f;  // no bite unless a test asks
        return worm;
    }
    static void Run(AI& agent, float seconds) {
        // Only this agent is updated, in steps of 1/60 s; the game clock and other creatures stand
        // still. Adding floats can shift the end by a step, so callers stop a tenth of a second
        // either side of a deadline, as with 1.9 and then 0.2 around the 2 s mark.
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) agent.Update(1.0f / 60.0f);
    }
    testsupport::PlacedWorker* Dwarf(uint32_t id, int x, int y) {
        auto* dwarf = new testsupport::PlacedWorker(id, {x, y});
        // The list's Ref keeps the dwarf alive, so the raw pointer returned is good only while the
        // dwarf stays in the list.
        AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf));
        return dwarf;
    }
    int Worms() const { return MonstersManager::Instance()->CountByKind(Worm::KIND); }
};

// Digs within squared distance 16 join a cluster, which grows from each dig
// it took until it holds 20; one growth step may take in several at once.
TEST_F(WormTest, ACluster) {
    const int w = 100;
    auto at = [w](int x, int y) { return y * w + x; };
    std::vector<int32_t> line4, heap, chain, apart;
    for (int i = 0; i < 30; ++i) line4.push_back(at(4 * i, 10));
    for (int i = 0; i < 30; ++i) heap.push_back(at(50, 50));
    chain = {at(0, 0), at(3, 0), at(6, 0), at(9, 0)};
    // Neighbours here differ by 4 columns and 1 row: 16 + 1 = 17, just over the limit. In the
    // chain, 0 reaches 3 (squared distance 9) but not 6 (36), so the later digs join only through
    // the ones before them.
    apart = {at(0, 0), at(4, 1), at(8, 2)};
    struct Case {
        const char* name;
        std::vector<int32_t> digs;
        int largest;
    } cases[] = {
        {"exactly 16 apart", {at(0, 0), at(4, 0)}, 2},
        {"17 apart", apart, 1},
        {"a chain through the queue", chain, 4},
        {"a line stops at 20", line4, 20},
        {"one step takes in 29", heap, 30},
        {"none", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A crash count of 1000 is beyond any of these lists, so the search cannot end early and
        // the true largest cluster is returned. In the heap the first dig takes in the other 29 at
        // once, giving 30, because the limit of 20 does not cut a step short.
        EXPECT_EQ(Worm::LargestCluster(c.digs, w, 1000), c.largest);
    }
    // The first cluster that reaches the crash count ends the search.
    EXPECT_EQ(Worm::LargestCluster(chain, w, 2), 4);
}

TEST_F(WormTest, HeavyDiggingDeepEnoughBringsOneWormNearTheDigger) {
    Rock();
    testsupport::PlacedWorker* digger = Dwarf(41, 15, 8);
    struct Case {
        const char* name;
        float estimated;
        int row;
        float countdown;
        bool worm;
    } cases[] = {
        {"estimated time 0", 0.0f, 8, 0.0f, false},
        {"above the spawn row", 60.0f, 5, 0.0f, false},
        {"countdown running", 60.0f, 8, 5.0f, false},
        {"deep and dense", 60.0f, 8, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty creature list and dig history, or an earlier case's digs would
        // add to the cluster. The first three cases each change one condition from the last, which
        // alone brings a worm.
        MonstersManager::Instance()->creatures.clear();
        world->digHistory.clear();
        Worm::estimatedTime = c.estimated;
        CreatureSpawners::wormCountdown = c.countdown;
        // Three neighbouring digs just meet the crash count of 3, so the last of them is the one
        // that can bring the worm.
        for (int x = 14; x <= 16; ++x) world->RecordDig(x, c.row, static_cast<int>(digger->id));
        EXPECT_EQ(Worms(), c.worm ? 1 : 0);
        if (!c.worm) continue;
        EXPECT_FLOAT_EQ(CreatureSpawners::wormCountdown, 1200.0f);
        for (const Ref<Creature>& made : MonstersManager::Instance()->creatures) {
            auto* worm = dynamic_cast<Worm*>(made.Get());
            ASSERT_NE(worm, nullptr);
            EXPECT_LE(std::abs(worm->GetCell().x - 15), 8);
            EXPECT_EQ(worm->direction, worm->GetCell().x <= 15 ? 1 : -1) << "it tunnels towards the digger";
        }
    }
    // One at a time.
    CreatureSpawners::wormCountdown = 0.0f;
    // The countdown is zero and the three digs of the last case are still in the history, so this
    // fourth dig would be enough for a worm; the one already living is what prevents it.
    world->RecordDig(15, 9, static_cast<int>(digger->id));
    EXPECT_EQ(Worms(), 1);
    // Digs older than the estimate no longer count.
    MonstersManager::Instance()->creatures.clear();
    world->digHistory.clear();
    Worm::estimatedTime = 60.0f;
    for (int x = 14; x <= 15; ++x) world->RecordDig(x, 8, 41);
    // The two digs made at 100 s are now 61 s old, past the 60 s estimate, so the next dig stands
    // alone as a cluster of 1 against the 3 needed. The countdown is still zero and no worm lives,
    // so age is the sole reason for refusal.
    GameClock += 61.0f;
    world->RecordDig(16, 8, 41);
    EXPECT_EQ(Worms(), 0);
}

// It cracks its 2 x 2 block, breaks it 2 s later, pauses 2 s after 4 s
// more, then tunnels.
TEST_F(WormTest, ItBreaksOutThenPausesThenTunnels) {
    Rock();
    Worm* worm = MakeWorm(10, 6);
    ASSERT_NE(worm, nullptr);
    // This Ref keeps the worm alive for the assertions even if the manager lets go of it during
    // the updates.
    Ref<Creature> held(worm);
    // The block is the worm's own cell, the one to its left and the two above those.
    const vec2<int> block[4] = {{10, 6}, {9, 6}, {9, 5}, {10, 5}};
    worm->Update(1.0f / 60.0f);
    EXPECT_EQ(worm->phase, 1);
    EXPECT_TRUE(worm->digging);
    for (const vec2<int>& b : block) EXPECT_TRUE(world->TestCellFlag(b.x, b.y, CELL_ORDER)) << b.x << "," << b.y;
    // With the first update this makes about 1.92 s, just short of the break; the next 0.2 s
    // carries it past 2 s.
    Run(*worm, 1.9f);
    EXPECT_GE(world->CellAt(10, 6)->fg, 0);
    Run(*worm, 0.2f);
    EXPECT_EQ(worm->phase, 3);
    for (const vec2<int>& b : block) EXPECT_LT(world->CellAt(b.x, b.y)->fg, 0);
    Run(*worm, 4.0f);
    EXPECT_EQ(worm->phase, 5);
    EXPECT_EQ(worm->state, AIAction::TimedAction);
    Run(*worm, 2.1f);
    EXPECT_EQ(worm->state, AIAction::Walk);
    Run(*worm, 1.0f);
    EXPECT_GT(worm->moved, 0);
    EXPECT_FALSE(worm->dead);
}

TEST_F(WormTest, HeadingForTheSeaItTurnsBackFourColumnsBeforeIt) {
    std::vector<std::string> rows(12, std::string(25, '#') + "sssss");
    world->horizonRow = 0;
    Map(rows);
    Worm* worm = Tunnelling(10, 6, 1);
    ASSERT_NE(worm, nullptr);
    Ref<Creature> held(worm);
    // Far more than the 14 rock columns left ahead of column 10, so the sea and not the worm's
    // range makes it turn.
    worm->distance = 100;
    Run(*worm, 30.0f);
    EXPECT_TRUE(worm->dead);
    EXPECT_LE(worm->GetCell().x, 24);
    // The distance is read after the run, so the check still holds if the worm changed it on the
    // way.
    EXPECT_EQ(worm->moved, worm->distance + 4);
    EXPECT_FALSE(OnlineAchievements::unlocked[Worm::ACH_GIANT_WORM_KILLER]) << "leaving earns nothing";
}

// Past its distance with the way closed it stops digging and fades; it dies
// only after four more cells.
TEST_F(WormTest, PastItsDistanceAClosedWayStopsItWithoutKillingIt) {
    Rock();
    Worm* worm = Tunnelling(10, 6, 1);
    ASSERT_NE(worm, nullptr);
    Ref<Creature> held(worm);
    worm->distance = 2;
    // Moved equals distance, so the worm is at its limit from the first update. Death would need a
    // count of 6, which it cannot reach while the rock ahead stays shut.
    worm->moved = 2;
    Run(*worm, 2.0f);
    EXPECT_FALSE(worm->digging);
    EXPECT_FALSE(worm->dead);
    EXPECT_GE(world->CellAt(11, 6)->fg, 0) << "the rock ahead stays";
    EXPECT_TRUE(worm->IsAnimating()) << "it fades out";
}

TEST_F(WormTest, ABittenDwarfPausesItOnceEveryoneInTheBiteIsHurt) {
    Rock();
    Worm* worm = Tunnelling(10, 6, 1);
    ASSERT_NE(worm, nullptr);
    Ref<Creature> held(worm);
    testsupport::PlacedWorker* first = Dwarf(51, 10, 6);
    testsupport::PlacedWorker* second = Dwarf(52, 11, 5);
    testsupport::PlacedWorker* away = Dwarf(53, 12, 6);
    Ref<testsupport::FoeCreature> monster = testsupport::FoeCreature::Listed(60, {11, 6});
    const float before[3] = {first->health, second->health, away->health};
    const float wormHealth = worm->health;
    // Called directly, as the helper's countdown of 100 s holds back bites. Damage may still be
    // waiting to be applied, so the checks add the pending value to the health.
    worm->AttackBuilding();
    EXPECT_LT(first->health + first->PendingValue(), before[0]);
    EXPECT_LT(second->health + second->PendingValue(), before[1]);
    EXPECT_FLOAT_EQ(away->health + away->PendingValue(), before[2]);
    EXPECT_LT(monster->health + monster->PendingValue(), 10.0f);
    EXPECT_FLOAT_EQ(worm->health + worm->PendingValue(), wormHealth);
    EXPECT_EQ(worm->state, AIAction::TimedAction);
    EXPECT_GE(worm->timedActionTimer, 2.0f);
    EXPECT_LE(worm->timedActionTimer, 3.0f);
    EXPECT_EQ(worm->velocity, vec2<float>());
    // Back to tunnelling after the pause.
    Run(*worm, 3.1f);
    EXPECT_EQ(worm->state, AIAction::Walk);
}

TEST_F(WormTest, AKillUnlocksTheAchievementAndSetsTheKilledSpawnTime) {
    Rock();
    Worm* leaving = Tunnelling(10, 6, 1);
    ASSERT_NE(leaving, nullptr);
    Ref<Creature> heldLeaving(leaving);
    // 700 is neither the normal spawn time of 1200 nor the killed one of 1800, so a write of
    // either by Die would show.
    CreatureSpawners::wormCountdown = 700.0f;
    leaving->Die();
    EXPECT_TRUE(leaving->dead);
    EXPECT_FLOAT_EQ(CreatureSpawners::wormCountdown, 700.0f);
    EXPECT_EQ(OnlineAchievements::unlocked[Worm::ACH_GIANT_WORM_KILLER], 0u);

    Worm* killed = Tunnelling(10, 8, 1);
    ASSERT_NE(killed, nullptr);
    Ref<Creature> heldKilled(killed);
    testsupport::PlacedWorker* dwarf = Dwarf(70, 3, 3);
    killed->health = 1.0f;
    killed->OnDamage(dwarf, 50.0f, 0);
    // The damage is taken from health in the update, so the death follows here and not in
    // OnDamage.
    killed->Update(1.0f / 60.0f);
    EXPECT_TRUE(killed->dead);
    EXPECT_FLOAT_EQ(CreatureSpawners::wormCountdown, 1800.0f);
    EXPECT_EQ(OnlineAchievements::unlocked[Worm::ACH_GIANT_WORM_KILLER], 1u);
}

TEST_F(WormTest, ItsRecordBringsItOutOfTheGroundAgain) {
    Rock();
    Worm* worm = Tunnelling(10, 6, -1);
    ASSERT_NE(worm, nullptr);
    Ref<Creature> held(worm);
    worm->distance = 9;
    worm->moved = 4;
    const std::string bytes = Written([&](engFile& f) { worm->Save(f); });
    // The length is given because the literal holds zero bytes, which would otherwise end the
    // string at the first one.
    const std::string head(
        "\x0a\x00\x00\x00\x06\x00\x00\x00\xff\xff\xff\xff\x09\x00\x00\x00\x04\x00\x00\x00"
        "\xff\xff\xff\x7f",
        24);
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    Ref<Worm> loaded(new Worm(HashStringBase<32>("worm"), {1, 1}));
    auto in = Reading(bytes);
    ASSERT_TRUE(loaded->Load(*in));
    EXPECT_EQ(loaded->direction, -1);
    EXPECT_EQ(loaded->distance, 9);
    EXPECT_EQ(loaded->moved, 4);
    // The saved worm was in phase 5, yet the loaded one starts at 0 and goes through its emergence
    // again.
    EXPECT_EQ(loaded->phase, 0);
    // A direction other than one step is refused, as is a cut record.
    std::string twisted = bytes;
    // Bytes 8 to 11 hold the direction, low byte first, so 5, 0, 0, 0 reads as 5, which is neither
    // 1 nor -1.
    twisted[8] = 5;
    twisted[9] = twisted[10] = twisted[11] = 0;
    auto bad = Reading(twisted);
    EXPECT_FALSE(Ref<Worm>(new Worm(HashStringBase<32>("worm"), {1, 1}))->Load(*bad));
    // Ten bytes end in the middle of the direction field.
    auto cut = Reading(bytes.substr(0, 10));
    EXPECT_FALSE(Ref<Worm>(new Worm(HashStringBase<32>("worm"), {1, 1}))->Load(*cut));
    // The spawner block: 9 bytes or a refusal.
    for (size_t size : {0u, 8u, 9u}) {
        SCOPED_TRACE(size);
        auto block = Reading(std::string("\x00\x00\x00\xc8\x42\xff\xff\xff\x7f", 9).substr(0, size));
        // Zeroed on each pass, so that a block one byte short can be seen to leave the countdown
        // untouched.
        CreatureSpawners::wormCountdown = 0.0f;
        EXPECT_EQ(Worm::LoadSpawner(*block), size == 9u);
        EXPECT_FLOAT_EQ(CreatureSpawners::wormCountdown, size == 9u ? 100.0f : 0.0f);
    }
}

}  // namespace

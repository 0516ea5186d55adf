// A dwarf under attack: the home protection of a competitive match, the
// armouring of the cell, the hurt flag, the one report of a fight, the kill
// credit, how it turns on its attacker or takes a firing position, and its
// decision and run to flee.
#include <gtest/gtest.h>

#include "DwarfWorkFixtures.h"
#include "EnemyStub.h"
#include "creatures/PathMakers.h"
#include "data/LevelConfig.h"
#include "net/OnlineAchievements.h"
#include "net/NetworkHelper.h"
#include "objects/MissileWeapon.h"
#include "session/BattleEvent.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/Sprite.h"
#include "ui/MiniMap.h"
#include "world/PlayerHomes.h"

namespace {

// Two kinds that dwarves treat specially: being killed by the first unlocks an achievement, and
// the second is fled even at full health. The ordinary attacker used elsewhere is 0x8C03, which is
// 35843.
constexpr int kDamageMiteKind = 35851;
constexpr int kDamageWormKind = 35853;

// The missile property makes the bow a ranged weapon, while the axe has just an attack value. The
// test of the firing position relies on this difference.
const char* const kDamageResources =
    "<resource name='bow' application='creature' class='weapon' properties='missile,distance=6'/>"
    "<resource name='axe' application='creature' class='weapon' properties='attack=5'/>";

// An attacker that counts the kills credited to it.
class DamageAttacker : public EnemyStub {
public:
    // Counts the calls whatever the arguments are, so a kill credited twice shows as 2.
    void OnKill(IEnemyBase*, int) override { ++kills; }
    int kills = 0;
};

// A dwarf whose engagement of its target is only counted.
class DamageDwarf : public testsupport::PlacedWorker {
public:
    DamageDwarf(uint32_t identifier, const vec2<int>& at) : PlacedWorker(identifier, at) {}
    // Replaces the base behaviour with a counter. A fighter that turns on its attacker comes
    // through here once, and the number shows that it happened even when the dwarf has let go of
    // the target again by the end.
    void ReturnToIdle() override { ++engaged; }
    int engaged = 0;
};

class DwarfDamageTest : public dwarftest::DwarfWorkTest {
protected:
    DwarfDamageTest() {
        // The order matters: the block types have to exist before the legend's names can be used,
        // and the legend before the map is built from it. Both armouring blocks are background
        // walls, at (1, 2) with the value 3 and at (2, 2) with 15, so a dwarf can stand in front
        // of them.
        LoadTables(kDamageResources);
        LoadFixtureBlocks(
            "<block name='plate' file='gfx/plate' draw_layer='back' properties='armoring=3'/>"
            "<block name='bulwark' file='gfx/bulwark' draw_layer='back' properties='armoring=15'/>");
        legend['p'] = worldtest::MapSymbol{"", "plate", 0, 0};
        legend['w'] = worldtest::MapSymbol{"", "bulwark", 0, 0};
        Map({"################", "#..............#", "#pw............#", "#..............#", "#..............#",
             "################"});
        // This cell is the home from which the protection rings are measured. The view is 400
        // pixels, or 10 cells, wide and starts at the map's left edge.
        world->trackedCell = vec2<int>(1, 1);
        world->viewportSize = vec2<int>(400, 600);
        world->scroll = vec2<float>();
        // A second flight from the same order is enough to set it aside. The two times are long
        // compared with a test in which hardly any time passes, so no entry expires on the way.
        Config::Instance()->fearlistchangetaskcount = 2;
        Config::Instance()->fearlistvalidtime = 100.0f;
        Config::Instance()->fearexcludetasktime = 50.0f;
        OnlineAchievements::ClearState();
        MatchType = MATCH_NONE;
        PutEffect("minimap_attack");
    }
    // The match type, the achievements and these singletons are global and would carry rings,
    // events and marks into the next test.
    ~DwarfDamageTest() override {
        MatchType = MATCH_NONE;
        OnlineAchievements::ClearState();
        EventsManager::ClearInstance();
        MiniMap::ClearInstance();
        LevelConfig::ClearInstance();
    }

    Ref<DamageDwarf> Place(const vec2<int>& at, uint32_t identifier = 70) {
        Ref<DamageDwarf> dwarf(new DamageDwarf(identifier, at));
        // With 100 health out of 100, the damage taken is simply 100 minus what is left. The
        // thresholds for fleeing are 50 beside others, 25 alone and 15 when a comrade fights the
        // same enemy.
        dwarf->health = dwarf->maxHealth = 100.0f;
        dwarf->width = 20;
        dwarf->height = 46;
        dwarf->attackHealth = 50.0f;
        dwarf->escapeAloneHealth = 25.0f;
        dwarf->escapeMostHealth = 15.0f;
        // The dwarf has to be on the board for a comrade to be counted and for the board's own
        // update to reach it. Dwarves on the board together are given different identifiers.
        AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf.Get()));
        return dwarf;
    }

    // The attacker is known to no manager and has just a cell and a kind. The caller has to keep
    // the returned reference for as long as a dwarf may aim at it.
    static Ref<DamageAttacker> Attacker(const vec2<int>& at, int kind = 0x8C03) {
        Ref<DamageAttacker> attacker(new DamageAttacker());
        attacker->kind = kind;
        attacker->cell = at;
        return attacker;
    }

    // The low ends describe the inner ring and the high ends the outer one: radii in cells, and
    // the share of a hit that is taken off. Radii of 0 mean a level without rings.
    void Protection(int r1, int r2, float p1, float p2) {
        LevelConfig* level = LevelConfig::Instance();
        level->dwarfProtectionRadius.low = r1;
        level->dwarfProtectionRadius.high = r2;
        level->dwarfProtectionRatio.low = p1;
        level->dwarfProtectionRatio.high = p2;
    }
};

TEST_F(DwarfDamageTest, HomeProtectionSoftensHitsNearHomeInACompetitiveMatchOnly) {
    // Distances are compared squared, from the home at (1, 1). Cell (5, 3) gives 16 + 4 = 20,
    // below 25, so 0.8 of the 10 is taken off and 2 remain. Cell (6, 1) gives exactly 25, which
    // already belongs to the outer ring, where half remains. Cell (10, 1) gives 81, beyond the 64
    // of the outer ring. Ratios are held between 0 and 1, so a hit can neither heal nor grow.
    const struct {
        const char* name;
        bool network;
        int match;
        bool copy;
        vec2<int> at;
        float p1;
        int r1, r2;
        float taken;
    } cases[] = {
        {"inner ring, squared distance 20 of 25", true, 1, false, {5, 3}, 0.8f, 5, 8, 2.0f},
        {"squared distance 25 is the outer ring", true, 1, false, {6, 1}, 0.8f, 5, 8, 5.0f},
        {"outside both rings", true, 1, false, {10, 1}, 0.8f, 5, 8, 10.0f},
        {"a ratio of 1.5 acts as 1", true, 1, false, {5, 3}, 1.5f, 5, 8, 0.0f},
        {"a negative ratio acts as 0", true, 1, false, {5, 3}, -0.5f, 5, 8, 10.0f},
        {"no rings on this level", true, 1, false, {2, 1}, 0.8f, 0, 0, 10.0f},
        {"a co-operative match", true, 2, false, {2, 1}, 0.8f, 5, 8, 10.0f},
        {"not a network game", false, 1, false, {2, 1}, 0.8f, 5, 8, 10.0f},
        {"the other player's dwarf", true, 1, true, {2, 1}, 0.8f, 5, 8, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A network game started by an earlier case would otherwise still be there for the case
        // that must not have one.
        Game::ClearInstance();
        LobbyInstance::ClearInstance();
        if (c.network) StartNetworkGame();
        MatchType = c.match;
        Protection(c.r1, c.r2, c.p1, 0.5f);
        Ref<DamageDwarf> dwarf = Place(c.at);
        if (c.copy) {
            // The dwarf and its identifier base each have a member called remote. Both are set to
            // make this the other player's dwarf.
            dwarf->remote = 1;
            dwarf->BaseIdentifierItem::remote = true;
        }
        // There is no attacker, so no report, answer or flight mixes with the plain subtraction.
        dwarf->OnDamage(nullptr, 10.0f, 0);
        EXPECT_FLOAT_EQ(100.0f - dwarf->health, c.taken);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DwarfDamageTest, ArmouringBlocksAndTheHurtFlag) {
    // Armouring is subtracted from the hit and the result stops at zero: 10 - 3 = 7, while 10 - 15
    // leaves nothing. A hit of 0.1 still costs health and is reported but does not set the hurt
    // flag, whereas 0.2 does. A fully absorbed hit leaves no trace, not even a report.
    const struct {
        const char* name;
        vec2<int> at;
        float hit;
        float taken;
        uint8_t hurt;
        uint8_t reported;
    } cases[] = {
        {"a scratch lowers the health without hurting", {4, 1}, 0.1f, 0.1f, 0, 1},
        {"0.2 hurts", {4, 1}, 0.2f, 0.2f, 1, 1},
        {"an armouring wall takes its value off", {1, 2}, 10.0f, 7.0f, 1, 1},
        {"more armouring than the hit: nothing at all", {2, 2}, 10.0f, 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<DamageDwarf> dwarf = Place(c.at);
        Ref<DamageAttacker> attacker = Attacker(c.at + vec2<int>(1, 0));
        dwarf->OnDamage(attacker.Get(), c.hit, 0);
        EXPECT_NEAR(100.0f - dwarf->health, c.taken, 1e-4f);
        EXPECT_EQ(dwarf->pain, c.hurt);
        EXPECT_EQ(dwarf->battleReported, c.reported);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DwarfDamageTest, AFightIsReportedOnceAndNotBesideAVisibleReport) {
    // The object is not kept here: its constructor makes it the instance that the dwarves report
    // to, and the fixture's destructor clears it.
    new EventsManager(nullptr);
    StartNetworkGame();
    // A co-operative match has no home protection, so each hit arrives in full, and it is the kind
    // of match in which the peer is told of the fight.
    MatchType = 2;
    Ref<DamageDwarf> first = Place({1, 1}, 71);
    Ref<DamageDwarf> beside = Place({9, 1}, 72);    // on screen, 8 cells away
    Ref<DamageDwarf> offView = Place({25, 1}, 73);  // far past the 400-pixel view
    Ref<DamageAttacker> attacker = Attacker({2, 1});

    first->OnDamage(attacker.Get(), 1.0f, 0);
    // The second hit finds the dwarf already marked as reported and adds neither an event nor a
    // message.
    first->OnDamage(attacker.Get(), 1.0f, 0);
    // Stops the test here on a wrong count, since the next line reads the first event.
    ASSERT_EQ(EventsManager::Instance()->events.size(), 1u);
    EXPECT_NE(dynamic_cast<BattleEvent*>(EventsManager::Instance()->events[0].Get()), nullptr);
    EXPECT_EQ(MiniMap::Instance()->MarkCells(), std::vector<vec2<int>>{vec2<int>(1, 1)});
    // The peer of a co-operative match hears of the first hit only.
    int alarms = 0;
    // Counts only the game events whose integer at byte 4 of the message has the value 4. Other
    // traffic of the network game does not matter.
    for (const OutgoingMessage& m : Sent())
        if (m.data[0] == NET_MSG_GAME_EVENT && GetNetInt32(m.data.data(), 4) == 4) ++alarms;
    EXPECT_EQ(alarms, 1);

    // This dwarf has not reported anything itself, yet it stays silent: the first report is 8
    // cells, or 320 pixels, away and so within the 400-pixel view.
    beside->OnDamage(attacker.Get(), 1.0f, 0);
    EXPECT_EQ(EventsManager::Instance()->events.size(), 1u);
    // At 24 cells from the first report this fight would go unnoticed, so it gets an event and a
    // mark of its own.
    offView->OnDamage(attacker.Get(), 1.0f, 0);
    EXPECT_EQ(EventsManager::Instance()->events.size(), 2u);
    // A mark stands for everything closer than 10 cells to it.
    EXPECT_EQ(MiniMap::Instance()->MarkCells(), (std::vector<vec2<int>>{vec2<int>(1, 1), vec2<int>(25, 1)}));

    // Without an attacker nothing is reported.
    Ref<DamageDwarf> fallen = Place({5, 3}, 74);
    // A fall or similar harm has no attacker. It costs health, but it is not a fight, and the
    // dwarf stays free to report a later one.
    fallen->OnDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(fallen->battleReported, 0);
}

TEST_F(DwarfDamageTest, TheKillerIsCreditedAndAMiteUnlocksItsAchievement) {
    const struct {
        const char* name;
        int kind;  // 0: no attacker
        bool achievement;
    } cases[] = {
        {"a mite", kDamageMiteKind, true},
        {"a zombie", 0x8C03, false},
        {"no attacker", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlocked achievements are kept in static state, so the one won in the first case would
        // still show in the others.
        OnlineAchievements::ClearState();
        Ref<DamageDwarf> dwarf = Place({4, 1});
        // The hit of 10 is larger than the 5 left, and the health has to end at exactly 0 instead
        // of -5.
        dwarf->health = 5.0f;
        Ref<DamageAttacker> attacker;
        // With kind 0 the reference stays empty and the hit arrives with a null attacker, which
        // must kill the dwarf without crediting anybody.
        if (c.kind) attacker = Attacker({5, 1}, c.kind);
        dwarf->OnDamage(attacker.Get(), 10.0f, 0);
        EXPECT_EQ(dwarf->health, 0.0f);
        EXPECT_EQ(dwarf->state, AIAction::Dead);
        if (attacker) {
            EXPECT_EQ(attacker->kills, 1);
        }
        EXPECT_EQ(OnlineAchievements::unlocked[31], c.achievement ? 1u : 0u);
        // A dead dwarf takes no more damage.
        dwarf->OnDamage(attacker.Get(), 10.0f, 0);
        if (attacker) {
            EXPECT_EQ(attacker->kills, 1);
        }
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DwarfDamageTest, ABowmanTakesAFiringPositionWhereAFighterTurnsOrKeepsItsTarget) {
    const int bow = Resource("bow");
    const int axe = Resource("axe");
    // The bowman takes the attacker as its target without moving, unless it is about to shoot. The
    // fighter turns on the attacker unless it is busy with a creature that fights back, and then
    // nothing changes. In the third case the expected target is not the attacker although the
    // dwarf did turn on it, because the flight that follows lets the target go.
    const struct {
        const char* name;
        int weapon;
        int state;
        bool readyToStrike;
        bool fightingAnother;
        bool otherFlagged;
        bool takesAttacker;
        int engaged;
        bool flees;
    } cases[] = {
        {"an idle bowman aims at the attacker from where it stands", bow, AIAction::None, false, false, false, true, 0,
         false},
        {"a bowman about to shoot keeps its aim", bow, AIAction::None, true, false, false, false, 0, false},
        // Turned on the attacker, it finds no way to fight and runs, letting go.
        {"an idle fighter turns on the attacker", axe, AIAction::None, false, false, false, false, 1, true},
        {"a fighter keeps the creature it fights", axe, AIAction::Attack, false, true, false, false, 0, false},
        {"a flagged target that fights back is kept", axe, AIAction::None, false, true, true, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<DamageDwarf> dwarf = Place({4, 3});
        dwarf->weaponIndex = c.weapon;
        dwarf->state = c.state;
        // Attack state 1 is the moment before the strike, in which the aim must not be moved to
        // somebody else.
        dwarf->attackState = c.readyToStrike ? 1 : 0;
        // The other creature exists in all the cases but is the dwarf's target only where the case
        // says so. Its flag alone must not make the dwarf leave it.
        Ref<DamageAttacker> other = Attacker({6, 3});
        other->marked = c.otherFlagged;
        if (c.fightingAnother) dwarf->target = other.Get();
        Ref<DamageAttacker> attacker = Attacker({5, 3});
        dwarf->OnDamage(attacker.Get(), 1.0f, 0);
        // Looks at the end of the whole reaction, so a target taken and dropped within the same
        // hit counts as not taken. The engagement counter beside it tells the two apart.
        EXPECT_EQ(dwarf->target.Get() == attacker.Get(), c.takesAttacker);
        EXPECT_EQ(dwarf->engaged, c.engaged);
        EXPECT_EQ(dwarf->job == AIAction::Escape, c.flees);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DwarfDamageTest, TheFleeThresholdFollowsTheEnemiesInSightAndTheComrades) {
    // health 40 of 100 with the thresholds 50, 25 and 15.
    enum Expect { No, Yes, UnlessStronger };
    // Three enemies in sight raise the threshold for a lone dwarf from 25 to 45, and 50 would be
    // the ceiling. All the limits are strict: 45 stands and 44 may flee. UnlessStronger marks
    // health below the limit, where the dwarf still stays if it judges that it can win. Being
    // cornered overrides everything, even the worm.
    const struct {
        const char* name;
        int kind;
        bool fightsBack;
        bool cornered;
        int enemies;
        bool comrade;
        float health;
        Expect flees;
    } cases[] = {
        {"the worm is always fled", kDamageWormKind, true, false, 1, false, 100.0f, Yes},
        {"another dwarf never", 1, true, false, 3, false, 10.0f, No},
        {"a creature that does not fight back never", 0x8C03, false, false, 3, false, 10.0f, No},
        {"a cornered dwarf stands", kDamageWormKind, true, true, 3, false, 10.0f, No},
        {"3 in sight: min(50, 25 + 20) = 45 is not below", 0x8C03, true, false, 3, false, 45.0f, No},
        {"3 in sight: 44 is below", 0x8C03, true, false, 3, false, 44.0f, UnlessStronger},
        {"alone with one: 25", 0x8C03, true, false, 1, false, 25.0f, No},
        {"alone with one: 24", 0x8C03, true, false, 1, false, 24.0f, UnlessStronger},
        {"two on the same target: 15", 0x8C03, true, false, 1, true, 15.0f, No},
        {"two on the same target: 14", 0x8C03, true, false, 1, true, 14.0f, UnlessStronger},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<DamageDwarf> dwarf = Place({4, 3});
        Ref<DamageAttacker> attacker = Attacker({5, 3}, c.kind);
        // Threat class 8 is what makes this creature one that does not fight back, and from such a
        // creature a dwarf never flees, even with 10 health and three enemies in sight.
        struct Passive : public DamageAttacker {
            int GetThreatClass() override { return 8; }
        };
        Ref<DamageAttacker> passive(new Passive());
        // The two arms have different types, so one is cast to the common base to give the
        // expression a single type. Both objects stay owned by the references above.
        IEnemyBase* foe = c.fightsBack ? static_cast<IEnemyBase*>(attacker.Get()) : passive.Get();
        dwarf->health = c.health;
        dwarf->cornered = c.cornered;
        dwarf->enemiesSeen = c.enemies;
        dwarf->target = foe;
        // The comrade stands beside the dwarf in all the cases. What lowers the threshold from 25
        // to 15 is that it has the same target, not that it is near.
        Ref<DamageDwarf> comrade = Place({3, 3}, 71);
        if (c.comrade) comrade->target = foe;
        // The judgement of strength is asked from the dwarf itself and not fixed in the table, so
        // the test checks how the two decisions fit together and not the outcome of the
        // comparison.
        const bool expected = c.flees == Yes || (c.flees == UnlessStronger && !dwarf->ShouldFight(foe));
        EXPECT_EQ(dwarf->ShouldAvoid(foe), expected);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DwarfDamageTest, AFlightGivesUpAFearedOrderAndACorneredDwarfStandsItsGround) {
    Ref<DamageDwarf> dwarf = Place({4, 3});
    Ref<CharTask> order = Order({8, 3}, 1);
    Ref<DamageAttacker> attacker = Attacker({5, 3});
    for (int flight = 1; flight <= 2; ++flight) {
        SCOPED_TRACE(flight);
        // The first round leaves the dwarf escaping, and in that state a new flight would be
        // ignored. Job, state, order and target are therefore set afresh for each round.
        dwarf->SetJob(AIAction::None);
        dwarf->SetState(AIAction::None);
        dwarf->currentOrder = order;
        dwarf->target = attacker.Get();
        // The flight only begins here: the dwarf asks for an escape path and waits for it, with
        // its target already let go.
        dwarf->HandleNonEnemy(attacker.Get());
        EXPECT_EQ(dwarf->job, AIAction::Escape);
        EXPECT_EQ(dwarf->state, AIAction::WaitForPath);
        EXPECT_EQ(dwarf->target.Get(), nullptr);
        EXPECT_TRUE(dwarf->HasPendingRequests());
        // The second hit at the same order sets it aside.
        EXPECT_EQ(dwarf->IsOrderExcluded(order.Get()), flight == 2);
    }
    // Already running: no second search.
    const size_t requests = dwarf->requests.size();
    // A null result means that no search was started. The unchanged number of requests confirms
    // that none was queued on the side.
    EXPECT_EQ(dwarf->StartEscape(attacker.Get()), nullptr);
    EXPECT_EQ(dwarf->requests.size(), requests);

    // A path that is found but has no points is as useless as none: both end the flight and leave
    // the dwarf cornered, which makes it stand and fight from then on. The order of the rows
    // counts, because the last one has to clear the flag that the two before it have set.
    const struct {
        const char* name;
        bool found;
        int points;
        int state;
        int job;
        bool cornered;
    } results[] = {
        {"no way out", false, 0, AIAction::None, AIAction::None, true},
        {"an empty way", true, 0, AIAction::None, AIAction::None, true},
        {"a way", true, 2, AIAction::Walk, AIAction::Escape, false},
    };
    for (const auto& r : results) {
        SCOPED_TRACE(r.name);
        // The answer to a search ends the waiting, so the waiting state is restored before each
        // result.
        dwarf->job = AIAction::Escape;
        dwarf->state = AIAction::WaitForPath;
        // No search runs here. The path maker is just the carrier of the points that the result is
        // read from, beginning with the dwarf's own cell (4, 3) and going right.
        Ref<PathMaker> maker(new PathWorkerEscape(dwarf.Get(), new PathContainer));
        for (int i = 0; i < r.points; ++i) maker->container->points.push_back(new PathPoint(4 + i, 3));
        dwarf->OnEscapePath(r.found, maker.Get());
        EXPECT_EQ(dwarf->state, r.state);
        EXPECT_EQ(dwarf->job, r.job);
        EXPECT_EQ(dwarf->cornered, r.cornered);
    }
}

TEST_F(DwarfDamageTest, TheOtherPlayersDwarvesShowTheShieldOfTheRingTheyStandIn) {
    // The other home at (1, 1); rings of 5 and 8 cells.
    const vec2<float> kUnset(-1.0f, -1.0f);
    // The squared distance from (1, 1) picks the shield: 20 is inside the ring of 5 cells and
    // gives marker 4, 36 lies between 25 and 64 and gives marker 5, and 81 gives none.
    const struct {
        const char* name;
        bool copy;
        bool network;
        size_t homes;
        vec2<int> at;
        int shield;  // -1: none drawn
    } cases[] = {
        {"inner ring", true, true, 2, {5, 3}, 4},
        {"outer ring", true, true, 2, {7, 1}, 5},
        {"outside", true, true, 2, {10, 1}, -1},
        {"this side's dwarf", false, true, 2, {5, 3}, -1},
        {"not a network game", true, false, 2, {5, 3}, -1},
        {"one home only", true, true, 1, {5, 3}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game::ClearInstance();
        LobbyInstance::ClearInstance();
        if (c.network) StartNetworkGame();
        MatchType = 1;
        Protection(5, 8, 0.8f, 0.5f);
        // All the homes start at (1, 1) and then the first, this side's own, is moved to (12, 4),
        // so with a count of 1 no other home is left. Measuring from the wrong home would show:
        // (10, 1) is only 4 + 9 = 13 from the own one, yet no shield is expected there.
        PlayerHomeCells.assign(c.homes, vec2<int>(1, 1));
        PlayerHomeCells[0] = vec2<int>(12, 4);
        Ref<DamageDwarf> dwarf = Place(c.at);
        if (c.copy) {
            dwarf->remote = 1;
            dwarf->BaseIdentifierItem::remote = true;
        }
        // The marker sprites are shared and keep the position they were last drawn at. Parked
        // outside the view beforehand, a marker that is still there has not been drawn.
        for (int i = 4; i < 6; ++i) EnemyManager::Instance()->GetMarkerSprite(i)->SetPosition(kUnset);
        dwarf->DrawOverlay(10.0f, 20.0f);
        for (int i = 4; i < 6; ++i) {
            // The shield sits above the dwarf: the offset passed in is added, then half the height
            // of 46 and another 50 pixels are taken off.
            const vec2<float> expected =
                i == c.shield ? vec2<float>(dwarf->position.x + 10.0f, dwarf->position.y + 20.0f - 23.0f - 50.0f)
                              : kUnset;
            EXPECT_EQ(EnemyManager::Instance()->GetMarkerSprite(i)->position, expected) << "shield " << i;
        }
        AIManager::Instance()->workers.clear();
    }
    // The list of homes is global and is not cleared by the fixture's destructor.
    PlayerHomeCells.clear();
}

TEST_F(DwarfDamageTest, AnArrowFlyingThroughADwarfHurtsItInTheBoardsFrame) {
    new EventsManager(nullptr);
    Ref<DamageDwarf> dwarf = Place({6, 3});
    Ref<DamageAttacker> archer = Attacker({2, 3});
    Ref<MissileWeapon> missile = new MissileWeapon();
    // Position and extent are set before PlaceBounds, which places the box used for the hit around
    // them. The arrow then lies right on the dwarf.
    missile->position = dwarf->position;
    missile->SetExtent(12.0f, 4.0f);
    missile->PlaceBounds();
    missile->claimed = MissileWeapon::CLAIMED_FLYING;
    missile->shooter = archer.Get();
    // With an accuracy of 1 and an effective distance of 0 nothing is lost on the way, so the
    // whole 3 arrives and 97 health remains.
    missile->damage = 3.0f;
    missile->accuracy = 1.0f;
    missile->effectiveDistance = 0.0f;

    // No damage is dealt by the test itself: one step of the board has to find the flying arrow,
    // hit the dwarf and pass the shooter on as the attacker.
    AIManager::Instance()->Update(dwarftest::kStep);

    EXPECT_FLOAT_EQ(dwarf->health, 97.0f);
    // A spent arrow is no longer flying, so the next frame cannot hurt the dwarf with it again.
    EXPECT_EQ(missile->claimed, MissileWeapon::CLAIMED_SPENT);
    ASSERT_EQ(EventsManager::Instance()->events.size(), 1u);
    // The event and the mark show that a hit by an arrow goes the same way as a direct one,
    // including the report.
    EXPECT_EQ(EventsManager::Instance()->events[0]->kind, INFO_EVENT_BATTLE);
    EXPECT_EQ(MiniMap::Instance()->MarkCells(), std::vector<vec2<int>>{vec2<int>(6, 3)});
}

TEST_F(DwarfDamageTest, TheBoardsOverlayPassShowsTheShieldOverACopy) {
    StartNetworkGame();
    MatchType = 1;
    Protection(5, 8, 0.8f, 0.5f);
    PlayerHomeCells = {vec2<int>(12, 4), vec2<int>(1, 1)};
    // The copy is built by hand because Place would put it among this side's dwarves. The board
    // keeps the other player's in a list of their own, and the overlay pass has to go through that
    // one too.
    Ref<DamageDwarf> copy(new DamageDwarf(90, vec2<int>(5, 3)));
    copy->height = 46;
    copy->remote = 1;
    copy->BaseIdentifierItem::remote = true;
    AIManager::Instance()->remoteWorkers.push_back(Ref<Worker>(copy.Get()));
    // A scroll of -40 moves everything drawn one cell to the left. The board has to hand it on as
    // the drawing offset, which is why the expected x is the dwarf's minus 40.
    world->scroll = vec2<float>(-40.0f, 0.0f);
    Sprite* inner = EnemyManager::Instance()->GetMarkerSprite(4);
    inner->SetPosition(vec2<float>(-1.0f, -1.0f));

    AIManager::Instance()->DrawOverlays();

    EXPECT_EQ(inner->position, vec2<float>(copy->position.x - 40.0f, copy->position.y - 23.0f - 50.0f));
    // The copy and the homes are held in global state, so they are removed before the next test
    // can draw or measure by them.
    AIManager::Instance()->remoteWorkers.clear();
    PlayerHomeCells.clear();
}

}  // namespace

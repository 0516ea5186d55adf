// The yeti: whom it answers to and how it is tinted, going free from a
// broken pen or a dwarf's order, waiting for a releasing dwarf, its blows,
// its state record and what the peer may send about it; then its climbing
// with the full update running, its animations and its path rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "LobbyFixtures.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "creatures/AI_Tasks.h"
#include "creatures/EnemyMessages.h"
#include "creatures/PathMaker.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/YetiNew.h"
#include "net/OnlineAchievements.h"
#include "AchievementsKit.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "net/NetworkParamsManager.h"
#include "objects/MPortal.h"
#include "session/Game.h"

namespace {

const char* kYetiCreatures =
    "<creatures>"
    "<creature name='yeti_biome'><params><ai value='yeti_new'/><height value='56'/><width value='28'/>"
    "<healt value='90'/><walk_speed value='40'/><climbs_speed value='40'/><attack value='10'/>"
    "<skins value='white,grey'/><free_skin value='wild'/><pet_skin value='pet'/></params></creature>"
    "</creatures>";

const char* kYetiPenBlock = "<block name='pen' file='gfx/pen' through='true' properties='farm_fence'/>";

// The statistic counted for a yeti freed from a broken pen.
int YetiLiberatorCount() {
    online::Service* service = online::CurrentService();
    return service ? service->GetStatInt("stat_ach_liberator") : 0;
}

// The kinds of the messages queued for the peer.
std::vector<int> YetiQueuedKinds() {
    std::vector<int> kinds;
    for (const auto& m : NetworkHelper::Instance()->outgoing)
        if (!m.data.empty()) kinds.push_back(m.data[0]);
    return kinds;
}

std::vector<uint8_t> YetiRecord(int32_t freed, int32_t cargo, int32_t wild, int32_t x, int32_t y) {
    std::vector<uint8_t> data(20, 0);
    PutNetInt32(data, 0, freed);
    PutNetInt32(data, 4, cargo);
    PutNetInt32(data, 8, wild);
    PutNetInt32(data, 12, x);
    PutNetInt32(data, 16, y);
    return data;
}

class YetiTest : public agenttest::AgentTest {
protected:
    testsupport::StatsService stats;
    YetiTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) + kYetiPenBlock);
        legend['P'] = worldtest::MapSymbol{"pen", "", 0, 0};
        LoadTables("<resource name='wood'/><resource name='stone'/>");
        PutFile("data/creatures.xml", kYetiCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        SeedRandom(21);
        MonstersManager::Instance();
        stats.Clear();
        NetworkHelper::Instance()->outgoing.clear();
    }
    ~YetiTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        LobbyInstance::ClearInstance();
        NetworkHelper::ClearInstance();
        Game::ClearInstance();
        LevelConfig::Instance()->pvp = false;
        stats.Clear();
    }
    Ref<YetiNew> MakeYeti(int x, int y) {
        const vec2<int> at(x, y);
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("yeti_biome"), &at, 0);
        auto* yeti = dynamic_cast<YetiNew*>(made);
        if (yeti) {
            yeti->landed = 1;
            yeti->PlaceBox();
        }
        return Ref<YetiNew>(yeti);
    }
    // A yeti in a pen cell of the map, captive, seen so by its update.
    Ref<YetiNew> PennedYeti(int x, int y) {
        Ref<YetiNew> yeti = MakeYeti(x, y);
        yeti->captive = true;
        Step(*yeti, 2);
        return yeti;
    }
    // A network match that this side plays, co-operative or not.
    void YetiOnline(bool coop) {
        nettest::TestLobby* lobby = nettest::InstallPlayingLobby(true, 0);
        lobby->gameModeChoice = coop ? 1 : 0;
        Game* game = new Game();
        game->multiplayer = 1;
        // The test's level stays the one creatures stand on.
        game->world = world.Get();
        CurrentWorld = world.Get();
    }
    void YetiOffline() {
        Game::ClearInstance();
        LobbyInstance::ClearInstance();
        CurrentWorld = world.Get();
    }
    void PenMap() {
        Map({"..........", "..........", "....PP....", "##########", "##########"});
        world->horizonRow = 2;
    }
};

// --- identity ---

TEST_F(YetiTest, ItsKindSideTintAndThreatFollowWhoOwnsItAndTheMatch) {
    PenMap();
    const struct Case {
        const char* name;
        int freed;
        bool wild;
        bool remote;
        bool coop;
        int kind;
        int side;
        TBaseColor<int> tint;
        int threat;
    } cases[] = {
        {"captive", 0, false, true, false, 0x0426, 1, {255, 255, 255, 255}, 4},
        {"freed here", 1, false, false, false, 0x0426, 1, {255, 255, 255, 255}, 2},
        {"the rival's", 1, false, true, false, 35882, 2, {255, 110, 82, 255}, 2},
        {"the rival's wild one", 1, true, true, false, 35882, 2, {255, 110, 82, 255}, 2},
        {"a partner's pet", 1, false, true, true, 0x0426, 1, {0, 255, 0, 255}, 2},
        {"a partner's wild one", 1, true, true, true, 0x0426, 1, {255, 255, 255, 255}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YetiOnline(c.coop);
        Ref<YetiNew> yeti = MakeYeti(2, 2);
        yeti->freed = c.freed;
        yeti->wild = c.wild;
        yeti->remote = c.remote;
        EXPECT_EQ(yeti->GetKind(), c.kind);
        EXPECT_EQ(yeti->GetSide(), c.side);
        EXPECT_EQ(yeti->GetTint(), c.tint);
        EXPECT_EQ(yeti->GetThreatClass(), c.threat);
        YetiOffline();
    }
}

// A captive drops whatever it was given to fight; a freed yeti keeps the
// peace with dwarves, yetis and the crystal; with cargo it stands with it.
TEST_F(YetiTest, ACaptiveNeverFightsAndItStandsWithItsCargo) {
    PenMap();
    Ref<YetiNew> yeti = MakeYeti(2, 2);
    Ref<testsupport::PlacedWorker> dwarf(new testsupport::PlacedWorker(901, {3, 2}));
    yeti->target = dwarf.Get();
    yeti->ReturnToIdle();
    EXPECT_EQ(yeti->target.Get(), nullptr);
    yeti->freed = 1;
    yeti->target = dwarf.Get();
    yeti->SetJob(AIAction::Attack);
    yeti->ReturnToIdle();
    EXPECT_EQ(yeti->target.Get(), static_cast<IEnemyBase*>(dwarf.Get()));
    EXPECT_EQ(yeti->job, AIAction::Attack);

    yeti->cargo = -1;
    yeti->SetAnimationIndex(2);
    EXPECT_EQ(yeti->animationIndex, 2);
    yeti->cargo = 1;
    yeti->SetAnimationIndex(2);
    EXPECT_EQ(yeti->animationIndex, YetiNew::ANI_STOP_CARGO);
    yeti->SetAnimationIndex(1);
    EXPECT_EQ(yeti->animationIndex, 1);
}

// --- freeing ---

// Digging the fence away frees the yeti by its own update and counts once;
// the flag rising and falling again later frees nothing more. A yeti a
// dwarf released before its fence went does not count.
TEST_F(YetiTest, ABrokenPenFreesItOnceAndCountsOnlyWithoutAReleasingDwarf) {
    for (bool released : {false, true}) {
        SCOPED_TRACE(released ? "released by a dwarf first" : "the fence dug away");
        PenMap();
        stats.Clear();
        Ref<YetiNew> yeti = PennedYeti(4, 2);
        EXPECT_TRUE(yeti->captive);
        EXPECT_EQ(yeti->freed, 0);
        if (released) yeti->HandleMessage("you_free", EntityMessage::FromInt(0));
        world->SetBlock(4, 2, -1, false);
        Step(*yeti, 2);
        EXPECT_FALSE(yeti->captive);
        EXPECT_EQ(yeti->freed, 1);
        EXPECT_EQ(YetiLiberatorCount(), released ? 0 : 1);

        const bool wild = yeti->wild;
        yeti->captive = true;
        Step(*yeti, 1);
        yeti->captive = false;
        Step(*yeti, 1);
        EXPECT_EQ(YetiLiberatorCount(), released ? 0 : 1);
        EXPECT_EQ(yeti->wild, wild);
    }
}

// Wild for a draw below 0.4, never on a PvP level; the order mark goes.
TEST_F(YetiTest, FreedItGoesWildForADrawBelowFourTenthsNeverOnAPvpLevel) {
    PenMap();
    Ref<YetiNew> yeti = MakeYeti(2, 2);
    int wildCount = 0;
    for (bool pvp : {false, true}) {
        LevelConfig::Instance()->pvp = pvp;
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            SeedRandom(seed);
            const bool expected = !pvp && RandomUnit() < 0.4f;
            SeedRandom(seed);
            yeti->freed = 0;
            yeti->captive = true;
            yeti->PlaceMark(MARK_RELEASE);
            yeti->Free();
            EXPECT_EQ(yeti->wild, expected) << seed;
            EXPECT_EQ(yeti->freed, 1);
            EXPECT_FALSE(yeti->captive);
            EXPECT_FALSE(yeti->marked);
            EXPECT_EQ(yeti->markKind, MARK_ATTACK);
            if (yeti->wild) ++wildCount;
        }
    }
    EXPECT_GT(wildCount, 0);
}

// While a dwarf on its release job stands near, the yeti keeps waiting with
// no task; one step farther, or another dwarf's job, and it goes on. A
// peer's word that its dwarf releases the yeti holds it the same way.
TEST_F(YetiTest, AReleasingDwarfWithinReachKeepsItWaitingWithNoTasks) {
    Map({"....................", "....................", "....................", "####################"});
    const struct Case {
        const char* name;
        vec2<int> dwarfAt;
        int job;
        bool ownOrder;
        bool waits;
    } cases[] = {
        {"next to it", {6, 2}, AIAction::ReleaseCaptive, true, true},
        {"squared distance 9", {8, 2}, AIAction::ReleaseCaptive, true, true},
        {"squared distance 10", {8, 1}, AIAction::ReleaseCaptive, true, false},
        {"on another job", {6, 2}, AIAction::Walk, true, false},
        {"releasing another", {6, 2}, AIAction::ReleaseCaptive, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager* board = AIManager::Instance();
        Ref<YetiNew> yeti = MakeYeti(5, 2);
        yeti->PlaceMark(MARK_RELEASE);
        Ref<testsupport::PlacedWorker> dwarf(new testsupport::PlacedWorker(700, c.dwarfAt));
        dwarf->job = c.job;
        dwarf->currentOrder = new CharTask(5, 2, CharTaskKind::Free);
        dwarf->currentOrder->requestId = c.ownOrder ? static_cast<int32_t>(yeti->id) : 12345;
        board->workers.push_back(dwarf);
        EXPECT_EQ(yeti->IsBeingReleased(), c.waits);
        yeti->AddTask(new AI_TaskIdle(10.0f, yeti.Get()));
        // Out of the wait for a single frame at most, the one in which it
        // ends; the queue never holds a task again.
        int awayFrames = 0;
        int longestAway = 0;
        for (int frame = 0; frame < 5 * 60; ++frame) {
            Step(*yeti, 1);
            awayFrames = yeti->job == AIAction::TimedAction ? 0 : awayFrames + 1;
            longestAway = std::max(longestAway, awayFrames);
            if (c.waits) {
                EXPECT_TRUE(yeti->queue.empty()) << frame;
            }
        }
        if (c.waits) {
            EXPECT_LE(longestAway, 1);
        } else {
            EXPECT_FALSE(yeti->queue.empty());
        }
        board->workers.clear();
        dwarf->currentOrder = nullptr;
    }
    // The peer's copy raised the flag: the owner waits too.
    Ref<YetiNew> yeti = MakeYeti(5, 2);
    yeti->SetReceivedParam(0, EntityMessage::FromBool(true));
    yeti->AddTask(new AI_TaskIdle(10.0f, yeti.Get()));
    Step(*yeti, 1);
    EXPECT_EQ(yeti->job, AIAction::TimedAction);
    EXPECT_TRUE(yeti->queue.empty());
}

// A blow puts a short wait in front of what it was doing and stops it.
TEST_F(YetiTest, ABlowPutsAShortWaitInFront) {
    PenMap();
    Ref<YetiNew> yeti = MakeYeti(2, 2);
    yeti->AddTask(new AI_TaskIdle(5.0f, yeti.Get()));
    yeti->velocity.x = 30.0f;
    yeti->OnSignal("damage");
    ASSERT_EQ(yeti->queue.size(), 2u);
    auto* wait = dynamic_cast<AI_TaskWait*>(yeti->queue.front());
    ASSERT_NE(wait, nullptr);
    EXPECT_FLOAT_EQ(wait->duration, 0.6f);
    EXPECT_EQ(yeti->pain, 1);
    EXPECT_EQ(yeti->velocity.x, 0.0f);
    yeti->climbing = true;
    yeti->OnSignal("rcf");
    EXPECT_FALSE(yeti->climbing);
}

// --- ownership in a match ---

// Near a peer's dwarf the yeti from a broken pen passes to that player, told
// by kind 51, and counts nothing; alone, or outside a network game, it stays
// with this side and counts.
TEST_F(YetiTest, APenBrokenNearThePeersDwarfGivesTheYetiToThatPlayer) {
    const struct Case {
        const char* name;
        bool network;
        bool peerDwarfNearest;
        bool passes;
    } cases[] = {
        {"near the peer's dwarf in a match", true, true, true},
        {"near its own dwarf in a match", true, false, false},
        {"near the peer's dwarf offline", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenMap();
        stats.Clear();
        NetworkHelper::Instance()->outgoing.clear();
        if (c.network) YetiOnline(false);
        Ref<testsupport::PlacedWorker> near(new testsupport::PlacedWorker(801, {5, 2}));
        Ref<testsupport::PlacedWorker> far(new testsupport::PlacedWorker(802, {9, 2}));
        testsupport::PlacedWorker& peer = c.peerDwarfNearest ? *near : *far;
        peer.BaseIdentifierItem::remote = true;
        peer.ownerKey = 3;
        Ref<YetiNew> yeti = PennedYeti(4, 2);
        world->SetBlock(4, 2, -1, false);
        Step(*yeti, 1);

        EXPECT_EQ(yeti->freed, 1);
        EXPECT_EQ(yeti->remote, c.passes);
        EXPECT_EQ(YetiLiberatorCount(), c.passes ? 0 : 1);
        const std::vector<int> kinds = YetiQueuedKinds();
        const bool told = std::find(kinds.begin(), kinds.end(), MSG_CREATURE_OWNER) != kinds.end();
        EXPECT_EQ(told, c.passes);
        if (c.passes) {
            EXPECT_EQ(yeti->ownerKey, 3);
        }
        YetiOffline();
        world->SetBlock(4, 2, TypeIndex("pen"), false);
    }
}

// This side's dwarf releasing the peer's yeti takes it over and says so.
TEST_F(YetiTest, ReleasingThePeersYetiTakesItOverInAMatchOnly) {
    PenMap();
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "in a match" : "offline");
        NetworkHelper::Instance()->outgoing.clear();
        if (network) YetiOnline(false);
        Ref<YetiNew> yeti = MakeYeti(2, 2);
        yeti->remote = true;
        yeti->ownerKey = 1;
        yeti->HandleMessage("you_free", EntityMessage::FromInt(4));
        EXPECT_EQ(yeti->freed, 1);
        EXPECT_EQ(yeti->remote, !network);
        EXPECT_EQ(yeti->ownerKey, network ? 4 : 1);
        const std::vector<int> kinds = YetiQueuedKinds();
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), MSG_CREATURE_OWNER), network ? 1 : 0);
        YetiOffline();
    }
}

// --- the state record ---

TEST_F(YetiTest, TheStateRecordIsTwentyBytesAndAppliesOnlyWhatItMayHold) {
    PenMap();
    Ref<YetiNew> yeti = MakeYeti(2, 2);
    yeti->freed = 1;
    yeti->cargo = 1;
    yeti->wild = true;
    yeti->homeCell = vec2<int>(7, 3);
    void* data = nullptr;
    ASSERT_EQ(yeti->GetStateBlob(&data, 50), 20);
    ASSERT_NE(data, nullptr);
    const std::vector<uint8_t> written(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 20);
    EXPECT_EQ(written, YetiRecord(1, 1, 1, 7, 3));

    const struct Case {
        const char* name;
        std::vector<uint8_t> record;
        size_t size;
        bool applies;
    } cases[] = {
        {"whole", YetiRecord(1, 0, 0, 4, 1), 20, true},
        {"no cargo", YetiRecord(1, -1, 0, 4, 1), 20, true},
        {"one byte short", YetiRecord(1, 0, 0, 4, 1), 19, false},
        {"freed 2", YetiRecord(2, 0, 0, 4, 1), 20, false},
        {"wild 5", YetiRecord(1, 0, 5, 4, 1), 20, false},
        {"an unknown resource", YetiRecord(1, 9, 0, 4, 1), 20, false},
        {"a negative resource", YetiRecord(1, -2, 0, 4, 1), 20, false},
        {"home off the level", YetiRecord(1, 0, 0, 40, 1), 20, false},
        {"home above the level", YetiRecord(1, 0, 0, 4, -1), 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<YetiNew> copy = MakeYeti(2, 2);
        copy->ApplyStateBlob(c.record.data(), static_cast<int>(c.size));
        if (c.applies) {
            EXPECT_EQ(copy->freed, 1);
            EXPECT_EQ(copy->cargo, GetNetInt32(c.record.data(), 4));
            EXPECT_EQ(copy->homeCell, vec2<int>(4, 1));
        } else {
            EXPECT_EQ(copy->freed, 0);
            EXPECT_EQ(copy->cargo, -1);
            EXPECT_EQ(copy->homeCell, vec2<int>(2, 2));
        }
    }

    // An equal wild value keeps the yeti as it was chosen; a different one
    // frees it anew and takes the peer's choice.
    Ref<YetiNew> copy = MakeYeti(2, 2);
    copy->captive = true;
    copy->PlaceMark(MARK_RELEASE);
    copy->ApplyStateBlob(YetiRecord(1, -1, 0, 2, 2).data(), 20);
    EXPECT_FALSE(copy->captive);
    EXPECT_TRUE(copy->marked) << "no new freeing";
    EXPECT_FALSE(copy->wild);
    copy->ApplyStateBlob(YetiRecord(1, -1, 1, 2, 2).data(), 20);
    EXPECT_TRUE(copy->wild);
    EXPECT_FALSE(copy->marked) << "freed again";
}

// What a peer sends about a yeti: its state only for a copy it owns, the
// owner message only naming the sender and only for a yeti, the release
// flag only as a bool.
TEST_F(YetiTest, APeerChangesOnlyWhatItOwnsOrTakesForItself) {
    PenMap();
    testsupport::LogLines log;
    Ref<YetiNew> yeti = MakeYeti(2, 2);
    yeti->remote = true;
    yeti->ownerKey = 2;

    NetMsgEnemyStateBlob blob;
    blob.identifier = static_cast<int32_t>(yeti->id);
    const std::vector<uint8_t> record = YetiRecord(1, -1, 0, 3, 1);
    std::memcpy(blob.blob, record.data(), record.size());
    const std::vector<uint8_t> stateBytes = blob.Write();
    yeti->OnMessage(MSG_ENEMY_STATE_BLOB, &(const NetMessage&)NetMessage{stateBytes.data(), stateBytes.size(), 5});
    EXPECT_EQ(yeti->freed, 0) << "not the owner's";
    yeti->OnMessage(MSG_ENEMY_STATE_BLOB, &(const NetMessage&)NetMessage{stateBytes.data(), stateBytes.size(), 2});
    EXPECT_EQ(yeti->freed, 1);
    EXPECT_EQ(yeti->homeCell, vec2<int>(3, 1));

    Ref<YetiNew> local = MakeYeti(3, 2);
    EnemyManager::Instance()->SortTargets();
    const struct Case {
        const char* name;
        uint32_t identifier;
        int32_t owner;
        int32_t sender;
        size_t size;
        bool taken;
    } cases[] = {
        {"the sender takes it", local->id, 6, 6, 12, true},
        {"for another player", local->id, 7, 6, 12, false},
        {"cut short", local->id, 6, 6, 11, false},
        {"no such creature", local->id + 77, 6, 6, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        local->remote = false;
        local->ownerKey = 0;
        NetMsgCreatureOwner owner;
        owner.identifier = static_cast<int32_t>(c.identifier);
        owner.owner = c.owner;
        const std::vector<uint8_t> bytes = owner.Write();
        YetiNew::ReceiveOwnerMessage(NetMessage{bytes.data(), c.size, c.sender});
        EXPECT_EQ(local->remote, c.taken);
        EXPECT_EQ(local->ownerKey, c.taken ? c.owner : 0);
    }
    // The owner message never seizes another creature.
    Ref<Creature> other(new Creature(HashStringBase<32>("boar"), {5, 2}, 0x4801));
    EnemyManager::Instance()->SortTargets();
    NetMsgCreatureOwner seize;
    seize.identifier = static_cast<int32_t>(other->id);
    seize.owner = 6;
    const std::vector<uint8_t> seizeBytes = seize.Write();
    YetiNew::ReceiveOwnerMessage(NetMessage{seizeBytes.data(), seizeBytes.size(), 6});
    EXPECT_FALSE(other->remote);

    // The release flag comes from the peer's copy to the owner, as a bool.
    for (const EntityMessage& value : {EntityMessage::FromInt(1), EntityMessage::FromBool(true)}) {
        NetMsgParam param;
        param.owner = static_cast<int32_t>(local->id);
        param.key = 0;
        param.value = value;
        const std::vector<uint8_t> bytes = param.Write();
        local->remote = false;
        local->OnMessage(MSG_PARAM, &(const NetMessage&)NetMessage{bytes.data(), bytes.size(), 6});
        const EntityMessage held = local->GetParam(0);
        EXPECT_EQ(held.kind, value.kind == EntityMessage::KIND_BOOL ? EntityMessage::KIND_BOOL : 0);
    }
}

// --- climbing, with the full update ---

class YetiClimbTest : public YetiTest {
protected:
    // Scripted animations in every slot the climbing plays.
    // The ends of the climbs hold the yeti where the sequence puts it.
    static void GiveYetiAnimations(YetiNew& yeti) {
        for (int slot : {1, 2}) agenttest::GiveAnimation(yeti, slot);
        for (int slot = 40; slot < YetiNew::ANI_SLOTS; ++slot)
            agenttest::GiveAnimation(yeti, slot)->frozen = slot >= 44 && slot <= 47;
    }
    // The animations the yeti played while the frames ran.
    std::vector<int> RunAndWatch(YetiNew& yeti, float seconds) {
        std::vector<int> seen;
        const float dt = 1.0f / 60.0f;
        for (float t = 0.0f; t < seconds; t += dt) {
            yeti.Update(dt);
            if (seen.empty() || seen.back() != yeti.animationIndex) seen.push_back(yeti.animationIndex);
            // A climbing animation played once comes to its end.
            if (auto* played = dynamic_cast<testsupport::ScriptedAnimation*>(yeti.AnimationAt(yeti.animationIndex)))
                if (yeti.animationIndex == 44 || yeti.animationIndex == 45 || yeti.animationIndex == 46 ||
                    yeti.animationIndex == 47)
                    played->finished = true;
        }
        return seen;
    }
    // The walk is given by hand: the yeti's own planner, which plans a walk
    // whenever its queue is empty, must not replace it.
    static void KeepPlannerQuiet(YetiNew& yeti) { yeti.thinkTimer = 1.0e9f; }
    static bool Saw(const std::vector<int>& seen, int index) {
        return std::find(seen.begin(), seen.end(), index) != seen.end();
    }
};

// A walk up a wall turns into the climb, over the top and on; with cargo
// every climbing animation is its cargo version. A step up onto a one-cell
// ledge is no climb.
TEST_F(YetiClimbTest, AWallIsClimbedWithTheCargoVersionsWhileCarrying) {
    Map({"..........", "..........", "###.......", "###.......", "###.......", "###.......", "##########"});
    world->horizonRow = 1;
    for (int cargo : {-1, 1}) {
        SCOPED_TRACE(cargo < 0 ? "empty-handed" : "with cargo");
        Ref<YetiNew> yeti = MakeYeti(4, 5);
        GiveYetiAnimations(*yeti);
        yeti->cargo = cargo;
        yeti->freed = 1;
        GivePath(*yeti, {{4, 5}, {3, 5}, {3, 4}, {3, 3}, {3, 2}, {3, 1}, {2, 1}, {1, 1}});
        yeti->SetJob(AIAction::Roam);
        KeepPlannerQuiet(*yeti);
        yeti->SetState(AIAction::Walk);
        int highest = yeti->GetCell().y;
        std::vector<int> seen;
        const float dt = 1.0f / 60.0f;
        for (float t = 0.0f; t < 6.0f && (seen.empty() || seen.back() != 44 + (cargo < 0 ? 0 : 1)); t += dt) {
            std::vector<int> step = RunAndWatch(*yeti, dt);
            seen.insert(seen.end(), step.begin(), step.end());
            highest = std::min(highest, yeti->GetCell().y);
        }
        const std::vector<int> rest = RunAndWatch(*yeti, 1.0f);
        seen.insert(seen.end(), rest.begin(), rest.end());
        const int c = cargo < 0 ? 0 : 1;
        EXPECT_TRUE(Saw(seen, 40 + c));
        EXPECT_TRUE(Saw(seen, 44 + c));
        EXPECT_FALSE(Saw(seen, 41 - c));
        EXPECT_FALSE(Saw(seen, 45 - c));
        EXPECT_TRUE(Saw(seen, cargo < 0 ? 1 : YetiNew::ANI_MOVE_CARGO));
        EXPECT_FALSE(yeti->climbing);
        // Up to the wall's top row; going over it follows the skeleton's
        // "edge" bone, which the drawing test plays.
        EXPECT_LE(highest, 2);
    }

    // A one-cell ledge is a step.
    Map({"..........", "..........", "..........", "..........", "..........", "..#.......", "##########"});
    Ref<YetiNew> stepper = MakeYeti(4, 5);
    GiveYetiAnimations(*stepper);
    GivePath(*stepper, {{4, 5}, {3, 5}, {2, 4}, {1, 4}});
    stepper->SetJob(AIAction::Roam);
    KeepPlannerQuiet(*stepper);
    stepper->SetState(AIAction::Walk);
    const std::vector<int> seen = RunAndWatch(*stepper, 3.0f);
    for (int slot = 40; slot < 52; ++slot) EXPECT_FALSE(Saw(seen, slot)) << slot;
}

// Off a real drop it turns round and climbs down facing the wall; on flat
// ground it walks on.
TEST_F(YetiClimbTest, OffARealDropItTurnsAboutAndClimbsDown) {
    Map({"..........", "..........", "###.......", "###.......", "##########"});
    world->horizonRow = 1;
    // Stepping off the ledge: its body still over the ledge's column, its
    // path already on the way down the drop.
    Ref<YetiNew> yeti = MakeYeti(2, 1);
    GiveYetiAnimations(*yeti);
    GivePath(*yeti, {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {4, 3}, {5, 3}});
    yeti->SetJob(AIAction::Roam);
    KeepPlannerQuiet(*yeti);
    yeti->SetState(AIAction::Walk);
    yeti->facing = 1;
    yeti->position.x = 100.0f;
    yeti->path->index = 3;
    yeti->nextWaypoint = vec2<int>(3, 2);
    bool turned = false;
    std::vector<int> seen;
    const float dt = 1.0f / 60.0f;
    for (float t = 0.0f; t < 4.0f; t += dt) {
        const std::vector<int> step = RunAndWatch(*yeti, dt);
        seen.insert(seen.end(), step.begin(), step.end());
        if (yeti->climbing && yeti->state == AIAction::Climb && yeti->facing < 0) turned = true;
    }
    EXPECT_TRUE(turned) << "it faces the wall it climbs down";
    EXPECT_TRUE(Saw(seen, 46));
    EXPECT_TRUE(Saw(seen, 42));

    // The diagonal cell below is solid: no drop, no climb.
    Map({"..........", "..........", "###.......", "####......", "##########"});
    Ref<YetiNew> stepper = MakeYeti(2, 1);
    GiveYetiAnimations(*stepper);
    GivePath(*stepper, {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 2}, {5, 2}});
    stepper->SetJob(AIAction::Roam);
    KeepPlannerQuiet(*stepper);
    stepper->SetState(AIAction::Walk);
    stepper->facing = 1;
    stepper->position.x = 100.0f;
    stepper->path->index = 3;
    stepper->nextWaypoint = vec2<int>(3, 2);
    const std::vector<int> step = RunAndWatch(*stepper, 2.0f);
    for (int slot = 40; slot < 52; ++slot) EXPECT_FALSE(Saw(step, slot)) << slot;

    Map({"..........", "..........", "##########", "##########"});
    Ref<YetiNew> walker = MakeYeti(1, 1);
    GiveYetiAnimations(*walker);
    GivePath(*walker, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    walker->SetJob(AIAction::Roam);
    KeepPlannerQuiet(*walker);
    walker->SetState(AIAction::Walk);
    const std::vector<int> flat = RunAndWatch(*walker, 4.0f);
    for (int slot = 40; slot < 52; ++slot) EXPECT_FALSE(Saw(flat, slot)) << slot;
}

// --- path rules ---

// Searching from the top of a sheer wall down to its foot, a path never
// drops three straight steps through open air.
TEST_F(YetiClimbTest, ThePathNeverDropsThreeStepsThroughAir) {
    Map({"............", "............", "....########", "....########", "....########", "....########", "....########",
         "############"});
    world->horizonRow = 1;
    const auto search = [&](const vec2<int>& from, const vec2<int>& to, bool& found) {
        Ref<YetiNew> yeti = MakeYeti(from.x, from.y);
        Ref<PathMaker> maker(new PathMaker(yeti.Get(), yeti->path.Get()));
        yeti->path->SetRequest(to, 1);
        bool finished = false;
        found = false;
        for (int i = 0; i < 400 && !finished; ++i) {
            PathMaker::StartFrame();
            found = maker->Calculate(finished, 500, yeti->GetCell());
        }
        std::vector<vec2<int>> cells;
        for (const Ref<PathPoint>& p : yeti->path->points) cells.push_back(p->Cell());
        return cells;
    };
    bool found = false;
    // From the top down the far side: never three straight steps through air.
    Ref<YetiNew> probe = MakeYeti(1, 1);
    for (const vec2<int>& goal : {vec2<int>(2, 6), vec2<int>(0, 6)}) {
        const std::vector<vec2<int>> down = search({8, 1}, goal, found);
        int run = 0;
        for (size_t i = 1; i < down.size(); ++i) {
            const vec2<int> a = down[i - 1];
            const vec2<int> b = down[i];
            const bool airDrop = b.x == a.x && b.y == a.y + 1 && !probe->IsWalkableCell(b.x, b.y, false, true);
            run = airDrop ? run + 1 : 0;
            EXPECT_LT(run, 3) << "at " << b.x << "," << b.y;
        }
    }
}

// A cell with a magic portal offers the portal's exits as neighbours,
// flagged as portal hops; a cell without one offers none.
TEST_F(YetiClimbTest, APortalCellOffersItsExitsAsHops) {
    PutFile("data/items.xml", "<items><item name='portal' properties='magic_portal'/></items>");
    world->LoadItems("data/items.xml");
    Map({"............", "............", "############"});
    Ref<YetiNew> yeti = MakeYeti(2, 1);
    Ref<PathMaker> maker(new PathMaker(yeti.Get(), yeti->path.Get()));
    yeti->path->SetRequest(vec2<int>(11, 1), 1);
    const auto hops = [&](const vec2<int>& at) {
        Ref<PathPoint> node(new PathPoint(at.x, at.y));
        std::vector<PathPoint*> out;
        yeti->GetNeighbours(out, node.Get(), nullptr, maker.Get());
        std::vector<vec2<int>> flagged;
        for (PathPoint* p : out)
            if (p->moveFlags & 0x10) flagged.push_back(p->Cell());
        return flagged;
    };
    EXPECT_TRUE(hops({2, 1}).empty());
    auto* portal = new MPortal(world->FindItem(HashStringBase<32>("portal")));
    portal->cell = vec2<int>(2, 1);
    world->objects.push_back(Ref<ItemEntity>(portal));
    Ref<MPortal> far(new MPortal(nullptr));
    far->cell = vec2<int>(9, 1);
    MPortal::Link(portal, far.Get());
    EXPECT_EQ(hops({2, 1}), (std::vector<vec2<int>>{{9, 1}}));
    EXPECT_TRUE(hops({3, 1}).empty());
}

}  // namespace

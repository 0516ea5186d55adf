// A dwarf in a network game: its three messages byte for byte, what its copy
// on the peer accepts (only from the peer that owns it), how the copy moves
// between received positions and dies, and a dwarf mirrored to its copy in
// the same session.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DwarfWorkFixtures.h"
#include "LobbyFixtures.h"
#include "creatures/EnemyMessages.h"
#include "dwarves/WorkerMessages.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"

namespace {

// Messages name a resource by its number, so tests look each one up by name with Resource rather
// than rely on its place in this list.
const char* const kNetResources =
    "<resource name='stone' application='minning'/>"
    "<resource name='cap' application='creature' class='helmet'/>"
    "<resource name='greaves' application='creature' class='boots'/>"
    "<resource name='axe' application='creature' class='weapon' properties='attack=5'/>"
    "<resource name='wood' application='minning'/>"
    "<resource name='coal' application='minning'/>"
    "<resource name='iron' application='minning'/>"
    "<resource name='gold' application='minning'/>";

constexpr int32_t kNetOwner = 5;
constexpr int32_t kNetStranger = 6;

// Writes the lowest byte first: NetLe(bytes, 4, 0x0A0B0C0D) puts 0D 0C 0B 0A at offsets 4 to 7,
// and a -1 cast to unsigned becomes four FF bytes. The vector is not grown, so it must already
// hold at + 4 bytes.
void NetLe(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Both ends of the session live in this one process. A test plays the peer by handing bytes to the
// Apply functions with a sender number of its choice, so the sender is what tells the owner from a
// stranger.
class DwarfNetworkTest : public dwarftest::DwarfWorkTest {
protected:
    DwarfNetworkTest() {
        LoadTables(kNetResources);
        LoadFixtureBlocks();
        Map({"##########", "#........#", "#........#", "##########"});
        Game* game = new Game();
        game->multiplayer = 1;
        // These settings are globals. The dwarf's code sees a running multiplayer session with
        // kNetOwner as the peer; match type 1 keeps that peer from being an ally, which the light
        // checks depend on.
        nettest::InstallPlayingLobby(false, kNetOwner);
        CurrentWorld = world.Get();
        MatchType = 1;
        AIManager::Instance();
    }
    ~DwarfNetworkTest() override {
        // Undoes the global match type and drops the enemy manager, so that dwarves and settings
        // from one test do not reach the next.
        MatchType = MATCH_NONE;
        EnemyManager::ClearInstance();
    }

    // The message is built from the vector's own pointer and size, so the vector must stay alive
    // while the message is used. A temporary such as forged.Write() lasts until the end of the
    // full expression, which covers the Apply call around it.
    static NetMessage From(const std::vector<uint8_t>& bytes, int32_t sender) {
        return NetMessage{bytes.data(), bytes.size(), sender};
    }

    // The peer's copy of dwarf 90 with nothing on, as its owner announces it.
    Worker* Copy(int32_t identifier = 90) {
        // Identifier 90 stays clear of 70, the number the tests give to this side's own dwarf. The
        // red tint of 200 is there to be recognised on the copy afterwards.
        NetMsgCreateOrMarkEntity m;
        m.identifier = identifier;
        m.create = 1;
        m.tint[0] = 200;
        m.owner = kNetOwner;
        const std::vector<uint8_t> bytes = m.Write();
        EXPECT_TRUE(ApplyCreateOrMarkEntityMessage(From(bytes, kNetOwner)));
        AIManager* board = AIManager::Instance();
        // A new copy is expected at the end of the list. An empty list gives null, so callers
        // assert on the result before using it. The board's list holds the reference; the caller
        // gets a bare pointer.
        return board->remoteWorkers.Size() ? board->remoteWorkers[board->remoteWorkers.Size() - 1].Get() : nullptr;
    }

    // Hands every queued message to its receiver as the owner sent it.
    static void Deliver(std::vector<OutgoingMessage>& queue, int32_t sender) {
        std::vector<OutgoingMessage> sent;
        // Emptying the queue before the loop means that a message queued by a receiver lands in
        // the fresh queue and cannot disturb the iteration, and that a second Deliver does not
        // repeat the first one's messages.
        sent.swap(queue);
        for (const OutgoingMessage& m : sent) {
            const NetMessage message = From(m.data, sender);
            // The first byte is the message kind, so a queued message must not be empty. Kinds
            // without a case are dropped silently, and the receivers' results are ignored: callers
            // check the copy instead.
            switch (m.data[0]) {
                case MSG_WORKER_STATE:
                    ApplyWorkerStateMessage(message);
                    break;
                case MSG_CREATE_OR_MARK_ENTITY:
                    ApplyCreateOrMarkEntityMessage(message);
                    break;
                case MSG_ENEMY_ACTION:
                    ApplyEnemyActionMessage(message);
                    break;
                default:
                    break;
            }
        }
    }

    // Counts over the whole log so far, so a test that expects one more refusal first takes the
    // count and compares with before + 1.
    size_t Refusals() const { return log->CountContaining(L"refused"); }
};

TEST_F(DwarfNetworkTest, TheThreeMessagesAreLaidOutByteForByte) {
    {
        // Twelve bytes: the kind 29 and three zero bytes, the identifier from its low byte up,
        // then the weapon, where -1 is four FF bytes. Write and Read are each checked against this
        // fixed array, so the same mistake in both cannot cancel out.
        const std::vector<uint8_t> bytes = {29, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
        NetMsgWorkerState m;
        m.identifier = 0x01020304;
        m.weapon = -1;
        EXPECT_EQ(m.Write(), bytes);
        NetMsgWorkerState read;
        ASSERT_TRUE(read.Read(From(bytes, 1)));
        EXPECT_EQ(read.identifier, 0x01020304);
        EXPECT_EQ(read.weapon, -1);
    }
    {
        // Offsets in the 80 bytes: kind at 0, identifier at 4, create at 8, mark at 9, five
        // carried items from 12, seven equipment slots from 32 to 59, three tint values from 64
        // and the owner at 76. What is not set here, such as 60 to 63, has to be written as zero.
        std::vector<uint8_t> bytes(80, 0);
        bytes[0] = 30;
        NetLe(bytes, 4, 0x0A0B0C0D);
        bytes[8] = 1;
        bytes[9] = 0;
        const int32_t carried[5] = {5, 7, -1, -1, -1};
        const int32_t slots[7] = {1, 2, -1, -1, -1, 3, -1};
        for (size_t i = 0; i < 5; ++i) NetLe(bytes, 12 + 4 * i, static_cast<uint32_t>(carried[i]));
        for (size_t i = 0; i < 7; ++i) NetLe(bytes, 32 + 4 * i, static_cast<uint32_t>(slots[i]));
        NetLe(bytes, 64, 10);
        NetLe(bytes, 68, 20);
        NetLe(bytes, 72, 30);
        NetLe(bytes, 76, 4);
        NetMsgCreateOrMarkEntity m;
        m.identifier = 0x0A0B0C0D;
        m.create = 1;
        std::copy(carried, carried + 5, m.carried);
        std::copy(slots, slots + 7, m.equipment);
        m.tint[0] = 10;
        m.tint[1] = 20;
        m.tint[2] = 30;
        m.owner = 4;
        EXPECT_EQ(m.Write(), bytes);
        NetMsgCreateOrMarkEntity read;
        ASSERT_TRUE(read.Read(From(bytes, 1)));
        EXPECT_EQ(read.identifier, 0x0A0B0C0D);
        EXPECT_EQ(read.create, 1);
        EXPECT_EQ(read.mark, 0);
        EXPECT_TRUE(std::equal(carried, carried + 5, read.carried));
        EXPECT_TRUE(std::equal(slots, slots + 7, read.equipment));
        EXPECT_EQ(read.tint[2], 30);
        EXPECT_EQ(read.owner, 4);
    }
    {
        // 1.5 is 0x3FC00000, -2 is 0xC0000000.
        const std::vector<uint8_t> bytes = {36, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0};
        // Twenty bytes in all: the identifier is at 4, the action at 8, b at 12 and c at 16. Both
        // floats are exact in binary, so plain equality is enough after reading.
        NetMsgEnemyAction m;
        m.identifier = 9;
        m.action = 3;
        m.b = 1.5f;
        m.c = -2.0f;
        EXPECT_EQ(m.Write(), bytes);
        NetMsgEnemyAction read;
        ASSERT_TRUE(read.Read(From(bytes, 1)));
        EXPECT_EQ(read.action, 3);
        EXPECT_EQ(read.b, 1.5f);
        EXPECT_EQ(read.c, -2.0f);
    }
    // One byte short of its kind's size, each is refused before a field is read.
    const std::vector<uint8_t> shortBytes(79, 0);
    NetMsgWorkerState a;
    NetMsgCreateOrMarkEntity b;
    NetMsgEnemyAction c;
    // The same buffer serves all three, with the stated length doing the work: 11 of 12, 79 of 80
    // and 19 of 20 bytes.
    EXPECT_FALSE(a.Read(NetMessage{shortBytes.data(), 11, 1}));
    EXPECT_FALSE(b.Read(NetMessage{shortBytes.data(), 79, 1}));
    EXPECT_FALSE(c.Read(NetMessage{shortBytes.data(), 19, 1}));
    EXPECT_EQ(Refusals(), 3u);
}

TEST_F(DwarfNetworkTest, OnlyTheOwnerChangesItsCopy) {
    Worker* copy = Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 90u);
    EXPECT_EQ(copy->ownerKey, kNetOwner);
    EXPECT_EQ(copy->playerColor.r, 200);
    // The local dwarf starts with stone in hand, so a weapon message wrongly applied to it would
    // show as a change.
    Ref<Worker> local = Dwarf({2, 1}, 70);
    local->weaponIndex = Resource("stone");
    const int axe = Resource("axe");

    NetMsgWorkerState weapon;
    weapon.identifier = 90;
    weapon.weapon = axe;
    NetMsgCreateOrMarkEntity description;
    description.identifier = 90;
    description.equipment[0] = Resource("cap");
    // The stranger names itself as owner, so the message agrees with its sender. Refusing it has
    // to rest on the owner the copy already has.
    description.owner = kNetStranger;
    NetMsgEnemyAction action;
    action.identifier = 90;
    action.action = 3;
    action.b = 1.0f;
    // The three Apply functions share one signature, so one loop can check that each returns false
    // and logs exactly one refusal.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool (*apply)(const NetMessage&);
    } strangers[] = {
        {"a weapon", weapon.Write(), ApplyWorkerStateMessage},
        {"a description", description.Write(), ApplyCreateOrMarkEntityMessage},
        {"an action", action.Write(), ApplyEnemyActionMessage},
    };
    for (const auto& c : strangers) {
        SCOPED_TRACE(c.name);
        const size_t before = Refusals();
        EXPECT_FALSE(c.apply(From(c.bytes, kNetStranger)));
        EXPECT_EQ(Refusals(), before + 1);
    }
    EXPECT_EQ(copy->weaponIndex, -1);
    EXPECT_EQ(copy->equipment[0], -1);
    EXPECT_EQ(copy->job, AIAction::None);

    // A stranger may not create a copy for the owner, nor under a taken identifier.
    NetMsgCreateOrMarkEntity forged;
    // Two separate reasons to refuse: 91 is free but the sender is not the owner it names, while
    // 70 comes from the named owner but already belongs to the local dwarf. The copy count staying
    // at 1 shows that neither got in.
    forged.identifier = 91;
    forged.create = 1;
    forged.owner = kNetOwner;
    EXPECT_FALSE(ApplyCreateOrMarkEntityMessage(From(forged.Write(), kNetStranger)));
    forged.identifier = 70;
    EXPECT_FALSE(ApplyCreateOrMarkEntityMessage(From(forged.Write(), kNetOwner)));
    EXPECT_EQ(AIManager::Instance()->remoteWorkers.Size(), 1);

    // A weapon for this side's own dwarf, or for another peer's, breaks the
    // rules: it changes nothing and is not answered.
    NetworkHelper::Instance()->outgoing.clear();
    // Takes any flag left by the refusals above, so that each round below sees the flag its own
    // message raised. The outgoing queue is cleared for the same reason: whatever is in it later
    // would be an answer.
    TakeNetRuleBroken();
    for (const int32_t named : {70, 90}) {
        weapon.identifier = named;
        // Dwarf 70 is named by the peer that owns the copies but not this dwarf, and dwarf 90 by a
        // peer that does not own it.
        EXPECT_FALSE(ApplyWorkerStateMessage(From(weapon.Write(), named == 70 ? kNetOwner : kNetStranger))) << named;
        EXPECT_TRUE(TakeNetRuleBroken()) << named;
    }
    EXPECT_EQ(local->weaponIndex, Resource("stone"));
    EXPECT_EQ(copy->weaponIndex, -1);
    EXPECT_TRUE(Sent().empty());

    // The other player's dwarves light the world for allies only.
    EXPECT_FALSE(copy->IsLightOn());
    EXPECT_TRUE(local->IsLightOn());
    MatchType = 2;
    EXPECT_TRUE(copy->IsLightOn());
    // Kind and side are read while the match type is still 2. Under type 1 a copy reports kind
    // 0x8C22 instead, as the mirror test below expects.
    EXPECT_EQ(copy->GetKind(), 41);
    EXPECT_EQ(copy->GetSide(), SIDE_PLAYER);
    MatchType = 1;

    // The owner's own messages are taken.
    weapon.identifier = 90;
    // The stranger sent this same weapon message and was refused; the sender alone makes the
    // difference.
    EXPECT_TRUE(ApplyWorkerStateMessage(From(weapon.Write(), kNetOwner)));
    EXPECT_EQ(copy->weaponIndex, axe);
}

TEST_F(DwarfNetworkTest, ADescriptionKeepsOnlyResourcesThisSideKnows) {
    Worker* copy = Copy();
    ASSERT_NE(copy, nullptr);
    const int stone = Resource("stone");
    const int gold = Resource("gold");
    NetMsgCreateOrMarkEntity m;
    m.identifier = 90;
    // Carried items are packed: -1 and the unknown 9999 drop out and the rest keep their order,
    // leaving stone and gold. Equipment is kept by slot, so the bad values -7 and 1000 become -1
    // in place. Bad entries do not make the message as a whole fail.
    const int32_t carried[5] = {-1, stone, -1, gold, 9999};
    std::copy(carried, carried + 5, m.carried);
    m.equipment[0] = Resource("cap");
    m.equipment[1] = -7;
    m.equipment[5] = 1000;
    m.owner = kNetOwner;
    EXPECT_TRUE(ApplyCreateOrMarkEntityMessage(From(m.Write(), kNetOwner)));
    EXPECT_EQ(copy->carried, (std::vector<int32_t>{stone, gold}));
    EXPECT_EQ(copy->equipment[0], Resource("cap"));
    EXPECT_EQ(copy->equipment[1], -1);
    EXPECT_EQ(copy->equipment[5], -1);
}

TEST_F(DwarfNetworkTest, AnActionMustBeFiniteAndAnAppearanceLastsAtMostTenSeconds) {
    Worker* copy = Copy();
    ASSERT_NE(copy, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The timer is b held between 0 and 10, plus 0.5: 2 gives 2.5, 100 gives 10.5 and -3 gives
    // 0.5. The two values that are not finite are refused and leave job and timer alone.
    const struct {
        const char* name;
        int event;
        float b;
        bool applied;
        float timer;  // the timed action's length, when applied
    } cases[] = {
        {"two seconds", 3, 2.0f, true, 2.5f},
        {"a hundred seconds are ten", 3, 100.0f, true, 10.5f},
        {"a negative time is none", 3, -3.0f, true, 0.5f},
        {"not a number", 3, nan, false, 0.0f},
        {"infinite", 3, inf, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case set; otherwise a refused message would show the old timer
        // and job and the check could not tell.
        copy->timedActionTimer = 0.0f;
        copy->SetJob(AIAction::None);
        NetMsgEnemyAction m;
        m.identifier = 90;
        m.action = c.event;
        m.b = c.b;
        EXPECT_EQ(ApplyEnemyActionMessage(From(m.Write(), kNetOwner)), c.applied);
        EXPECT_EQ(copy->job, c.applied ? AIAction::TimedAction : AIAction::None);
        EXPECT_FLOAT_EQ(copy->timedActionTimer, c.timer);
    }
    // An event the copy does not know is logged and changes nothing.
    const size_t before = Refusals();
    NetMsgEnemyAction unknown;
    unknown.identifier = 90;
    unknown.action = 77;
    // The return value is not checked here, just the log line.
    ApplyEnemyActionMessage(From(unknown.Write(), kNetOwner));
    EXPECT_EQ(Refusals(), before + 1);
}

TEST_F(DwarfNetworkTest, ACopyGlidesBetweenReceivedPositionsAndDiesWhenTold) {
    Worker* copy = Copy();
    ASSERT_NE(copy, nullptr);
    copy->height = 46;
    copy->position = vec2<float>(100.0f, 60.0f);
    // Each record ends with x, y and its step. In the second case the 40 pixels run from the
    // copy's own x of 100 to the newest 140; the records themselves are just 20 apart. With steps
    // of 0 there is no time to derive a speed from, so the copy is put straight on the newest
    // position.
    const struct {
        const char* name;
        std::vector<BattlePositionRecord> received;
        vec2<float> after;
    } cases[] = {
        {"one position moves nothing", {{1.0f, 140.0f, 60.0f, 0.0f}}, {100.0f, 60.0f}},
        // 40 pixels at a step of 0.5 s: 80 px/s, 8 px in 0.1 s.
        {"two positions set the pace", {{1.0f, 120.0f, 60.0f, 0.5f}, {1.5f, 140.0f, 60.0f, 0.5f}}, {108.0f, 60.0f}},
        {"steps summing to 0 take the newest",
         {{1.0f, 120.0f, 60.0f, 0.0f}, {1.0f, 140.0f, 60.0f, 0.0f}},
         {140.0f, 60.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same place, since the one before may have moved the copy.
        copy->position = vec2<float>(100.0f, 60.0f);
        copy->positionHistory = c.received;
        copy->UpdateCombat(0.1f);
        EXPECT_FLOAT_EQ(copy->position.x, c.after.x);
        EXPECT_FLOAT_EQ(copy->position.y, c.after.y);
    }

    // Out of health it lies down; told it leaves, it fades and dies.
    copy->positionHistory.clear();
    copy->health = 0.0f;
    copy->UpdateCombat(0.1f);
    EXPECT_EQ(copy->state, AIAction::Dead);
    // The state Dead and the flag dead are separate: the body lies there with the flag still clear
    // until removalReady is set and another update runs.
    EXPECT_FALSE(copy->dead);
    copy->removalReady = 1;
    copy->UpdateCombat(0.1f);
    EXPECT_TRUE(copy->dead);
}

TEST_F(DwarfNetworkTest, ADwarfsWeaponEquipmentAndDeathMirrorToItsCopy) {
    AIManager* board = AIManager::Instance();
    Ref<Worker> local = Dwarf({2, 1}, 70);
    local->playerColor = TBaseColor3<int>(10, 20, 30);
    local->equipment[0] = Resource("cap");
    local->carried = {Resource("stone")};
    // The first argument announces a new dwarf and the second marks its end: (1, 0) here makes the
    // copy, (0, 0) later refreshes it and (0, 1) follows its death.
    local->BroadcastState(1, 0);
    // The peer's process does not hold this side's dwarf.
    EnemyManager::Instance()->RemoveTarget(local.Get());
    Deliver(NetworkHelper::Instance()->outgoing, kNetOwner);
    ASSERT_EQ(board->remoteWorkers.Size(), 1);
    Worker* copy = board->remoteWorkers[0].Get();
    EXPECT_EQ(copy->id, 70u);
    EXPECT_EQ(copy->GetKind(), 0x8C22);
    EXPECT_EQ(copy->playerColor.g, 20);
    EXPECT_EQ(copy->equipment[0], Resource("cap"));
    EXPECT_EQ(copy->carried, std::vector<int32_t>{Resource("stone")});

    local->weaponIndex = Resource("axe");
    // The weapon goes out in its own message and the worn and carried items in the description;
    // one Deliver applies both. The description holds the whole carried list, so the copy ends
    // with stone and wood, not with stone twice.
    local->SendWeapon();
    local->equipment[1] = Resource("greaves");
    local->carried.push_back(Resource("wood"));
    local->BroadcastState(0, 0);
    Deliver(NetworkHelper::Instance()->outgoing, kNetOwner);
    EXPECT_EQ(copy->weaponIndex, Resource("axe"));
    EXPECT_EQ(copy->equipment[1], Resource("greaves"));
    EXPECT_EQ(copy->carried, (std::vector<int32_t>{Resource("stone"), Resource("wood")}));

    local->Die();
    local->BroadcastState(0, 1);
    // A death uses two queues. The enemy manager's is delivered first and sets removalReady while
    // the copy still animates; the network helper's then brings the marked description, after
    // which the copy is no longer alive.
    Deliver(EnemyManager::Instance()->OutgoingMessages, kNetOwner);
    EXPECT_EQ(copy->removalReady, 1);
    EXPECT_TRUE(copy->IsAnimating());
    Deliver(NetworkHelper::Instance()->outgoing, kNetOwner);
    EXPECT_FALSE(copy->IsAlive());
    // The board's update takes the dead copy off its list, so the bare pointer copy must not be
    // used after this line.
    board->Update(0.1f);
    EXPECT_EQ(board->remoteWorkers.Size(), 0);
}

}  // namespace

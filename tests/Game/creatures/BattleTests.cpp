// The combat layer: reach, the memory of given-up targets, the ranged
// give-up, missiles striking, the network sender and receiver of a creature
// (announced copies included), and the combat save section.
#include <gtest/gtest.h>

#include "FoeCreature.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "AgentFixtures.h"
#include "LobbyFixtures.h"
#include "SaveTestKit.h"
#include "creatures/BattleMessages.h"
#include "creatures/Creature.h"
#include "creatures/EnemyMessages.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "net/NetworkHelper.h"
#include "net/NetworkParamsManager.h"
#include "objects/MissileWeapon.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "PlacedWorker.h"

namespace {

using savetest::Bytes;

// Plays out fights and network traffic between creatures inside one process. Tests list creatures
// with Make, point one at another with Engage and advance them with ChooseTarget or CombatTick.
// What a creature sends is read back from the queues of EnemyManager and NetworkHelper; what a
// peer sends goes in as bytes through Deliver or ReceiveCreatureSpawn, with the sender's key
// beside the payload. The managers, the clock and the save version are shared by the whole
// program, so the fixture resets them and loops over cases clear what they would otherwise
// inherit.
std::vector<uint8_t> V(const Bytes& b) { return std::vector<uint8_t>(b.data.begin(), b.data.end()); }

// Holds a level of 16 by 4 cells, 32 pixels each, with a solid border. Creatures are placed in row
// 2, right above the floor.
class CombatTest : public agenttest::AgentTest {
protected:
    CombatTest() {
        CurrentWorld = world.Get();
        // The tests' numbers rest on these two settings: 4 seconds give the limits of 4 and 3 x 4
        // = 12 seconds for remembered targets, and 3 is the number of misses at which a ranged
        // creature gives up.
        Config::Instance()->doagaintime = 4.0f;
        Config::Instance()->cancelmisscount = 3;
        GameClock = 0.0f;
        Map({"################",
             "#..............#",
             "#..............#",
             "################"});
    }
    // The instances outlive a test, so creatures, workers, queued packets or a playing lobby left
    // here would leak into the next one. SaveVersion is put back here too, because the save test
    // changes it and may leave early through an ASSERT.
    ~CombatTest() override {
        MonstersManager::ClearInstance();
        AIManager::ClearInstance();
        NetworkHelper::ClearInstance();
        EnemyManager::ClearInstance();
        LobbyInstance::ClearInstance();
        Game::ClearInstance();
        CurrentWorld = nullptr;
        GameClock = 0.0f;
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // A 20 x 46 creature standing in the cell, listed by the monsters.
    Creature* Make(int x, int y, int kind = 0x8C03) {
        return testsupport::ListedStandingCreature(x, y, kind);
    }

    // An attacker in the given state, set on the target.
    static void Engage(Creature& attacker, Creature& target, int state) {
        // The fields are written directly, without SetJob or SetState, so no side effect of a
        // transition takes part. The recorded cell is the target's present one, which makes the
        // target look unmoved.
        attacker.target = &target;
        attacker.recordedTargetCell = target.GetCell();
        attacker.job = AIAction::Attack;
        attacker.state = state;
    }

    // A playing network game on this side.
    void GoOnline() {
        // Creatures send only in a network game, so tests of outgoing messages call this before
        // they make or tick a creature.
        nettest::InstallPlayingLobby(true, 0);
        Game* game = new Game();
        game->multiplayer = 1;
    }

    static NetMessage From(const std::vector<uint8_t>& data, int32_t sender) {
        // The message is built from the vector's own pointer and length, so the vector has to stay
        // alive while the message is in use. The sender is the key the transport reports, apart
        // from any key written in the payload.
        return NetMessage{data.data(), data.size(), sender};
    }
    // Hands the creature the bytes as the peer with that key sent them.
    static void Deliver(Creature& creature, int kind, const std::vector<uint8_t>& data, int32_t sender) {
        const NetMessage message = From(data, sender);
        creature.OnMessage(kind, &message);
    }
};

// Height matters twice. It shortens the sideways reach, from 26 to 13 at 1.5 cells, so 20 pixels
// are too far there and 13 are not. It also ends the reach altogether beyond verticalReach cells:
// 33 pixels exceed one cell of 32 even at 0.5 pixels sideways, while 48 stay within two cells. The
// limit itself is inside, as the case at exactly 26 shows.
TEST_F(CombatTest, ReachNarrowsAboveHalfACellAndEndsBeyondOne) {
    const struct {
        const char* name;
        float dx, dy, verticalReach;
        int state;
    } cases[] = {
        // Own and target widths 20 give a reach of 20 / 2 * 2 + 20 / 3 = 26.
        {"level, within", 26.0f, 0.0f, 1.0f, AIAction::Attack},
        {"level, just out", 27.0f, 0.0f, 1.0f, AIAction::StepRight},
        {"half a cell up keeps the reach", 20.0f, -16.0f, 1.0f, AIAction::Attack},
        {"1.5 cells up halves it", 20.0f, -48.0f, 2.0f, AIAction::StepRight},
        {"1.5 cells up, halved reach", 13.0f, -48.0f, 2.0f, AIAction::Attack},
        {"over a cell up at factor 1", 0.5f, -33.0f, 1.0f, AIAction::StepRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* attacker = Make(5, 2);
        Creature* target = Make(6, 2);
        target->position = attacker->position + vec2<float>(c.dx, c.dy);
        attacker->verticalReach = c.verticalReach;
        // Starting from Stopped makes both Attack and StepRight a result of the choice and not a
        // leftover.
        Engage(*attacker, *target, AIAction::Stopped);
        attacker->ChooseTarget(0.02f);
        EXPECT_EQ(attacker->GetState(), c.state);
        // Without this the next case would run among the creatures of this one.
        MonstersManager::Instance()->creatures.clear();
    }
}

// The crowd is counted per side of the target and only among creatures that are nearer than the
// one asking. At three the creature drops the target and remembers it, so that it does not pick
// the same one again at once.
TEST_F(CombatTest, ThreeNearerAttackersOnTheSameSideSendAMeleeCreatureAway) {
    Creature* target = Make(8, 2);
    Creature* attacker = Make(5, 2);
    Engage(*attacker, *target, AIAction::Stopped);
    // Two nearer on the same side and one on the far side: it still strikes.
    for (float dx : {-40.0f, -60.0f, 40.0f}) {
        Creature* other = Make(6, 2);
        other->position = target->position + vec2<float>(dx, 0.0f);
        other->target = target;
    }
    // From 80 pixels on the left, the attackers at 40 and 60 on the left count and the one at 40
    // on the right does not, which makes 2.
    attacker->position = target->position + vec2<float>(-80.0f, 0.0f);
    EXPECT_EQ(attacker->CountOtherAttackers(), 2);
    Creature* third = Make(7, 2);
    third->position = target->position + vec2<float>(-20.0f, 0.0f);
    third->target = target;
    EXPECT_EQ(attacker->CountOtherAttackers(), 3);
    // The third one, at 20 pixels, brings the count to the limit, and this call gives the target
    // up.
    attacker->ChooseTarget(0.02f);
    EXPECT_EQ(attacker->target.Get(), nullptr);
    EXPECT_EQ(attacker->GetJob(), AIAction::None);
    EXPECT_EQ(attacker->GetState(), AIAction::None);
    EXPECT_TRUE(attacker->IsTargetRemembered(target));
    // At equal distance only one that strikes counts.
    third->position = attacker->position;
    // Without a target this creature no longer counts, which leaves the two from before plus the
    // tie that follows.
    third->target = nullptr;
    Creature* tie = Make(7, 2);
    tie->position = attacker->position;
    tie->target = target;
    // Giving up cleared the attacker's target, and the count is made around the current target, so
    // it is set again.
    attacker->target = target;
    EXPECT_EQ(attacker->CountOtherAttackers(), 2);
    tie->state = AIAction::Attack;
    EXPECT_EQ(attacker->CountOtherAttackers(), 3);
}

// A target that stays in its cell is remembered three times as long as one that moved: 12 seconds
// against 4. Each limit is tried 0.1 seconds before and after.
TEST_F(CombatTest, RememberedTargetsStayWhileStillOrForTheirDuration) {
    const struct {
        const char* name;
        bool moved;
        float elapsed;
        bool remembered;
    } cases[] = {
        {"still, within 3 x doagaintime", false, 11.9f, true},
        {"still, past it", false, 12.1f, false},
        {"moved, within the duration", true, 3.9f, true},
        {"moved, past the duration", true, 4.1f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameClock = 100.0f;
        Creature* attacker = Make(5, 2);
        Creature* target = Make(8, 2);
        EXPECT_EQ(attacker->AddTarget(target), 0);
        // The second call must not lengthen the entry either: with 9 seconds the limits would be
        // 27 and 9, and the cases at 12.1 and 4.1 would still be remembered.
        EXPECT_EQ(attacker->AddTarget(target, 9.0f), 0);  // already held: nothing added
        EXPECT_EQ(attacker->memory.size(), 1u);
        // Only the cell is changed, not the position, so a move is judged by cells.
        if (c.moved) target->cell = vec2<int>(9, 2);
        GameClock += c.elapsed;
        EXPECT_EQ(attacker->IsTargetRemembered(target), c.remembered);
        // The query also tidies up: asking about an expired entry removes it from the memory.
        EXPECT_EQ(attacker->memory.size(), c.remembered ? 1u : 0u);
        MonstersManager::Instance()->creatures.clear();
    }
    Creature* attacker = Make(5, 2);
    // Null reads as remembered, so code that skips remembered targets skips null as well.
    EXPECT_TRUE(attacker->IsTargetRemembered(nullptr));
    EXPECT_EQ(attacker->AddTarget(nullptr), 0);
}

// The misses are counted on the target, not on the archer. Two keep the target and three end the
// attack, and the count goes back to 0 so that the next archer to aim at it starts afresh.
TEST_F(CombatTest, ARangedCreatureGivesUpAfterTheMisses) {
    Creature* target = Make(8, 2);
    Creature* archer = Make(5, 2);
    archer->ranged = 1;
    Engage(*archer, *target, AIAction::Attack);
    target->missCount = 2;
    archer->ChooseTarget(0.02f);
    EXPECT_EQ(archer->target.Get(), target);
    target->missCount = 3;
    archer->ChooseTarget(0.02f);
    EXPECT_EQ(archer->target.Get(), nullptr);
    EXPECT_EQ(target->missCount, 0);
    EXPECT_EQ(archer->GetJob(), AIAction::None);
    EXPECT_TRUE(archer->IsTargetRemembered(target));
}

TEST_F(CombatTest, ARemoteCopySendsNothingAndPassesItsDamageToTheOwner) {
    GoOnline();
    Creature* copy = Make(5, 2);
    copy->remote = true;
    copy->ownerKey = 3;
    // There is an action change to announce and 2 seconds have passed, more than the longest
    // interval between state records, so the empty queues below are due to the creature being
    // remote.
    copy->actionChanged = 1;
    copy->CombatTick(2.0f);
    EnemyManager* registry = EnemyManager::Instance();
    EXPECT_TRUE(registry->PendingStates.empty());
    EXPECT_TRUE(registry->PendingPositions.empty());
    EXPECT_TRUE(registry->OutgoingMessages.empty());
    // A copy does not decide about its own health. The blow is queued as a message whose first
    // byte is its kind.
    copy->OnDamage(nullptr, 2.0f, 0);
    ASSERT_EQ(NetworkHelper::Instance()->positions.size(), 1u);
    EXPECT_EQ(NetworkHelper::Instance()->positions[0].data[0], MSG_ENEMY_DAMAGE);
}

// A creature that somebody can see sends its changes every 0.07 seconds, any other every second.
// Either a dwarf nearby on this side or the view of a peer is enough for the short interval.
TEST_F(CombatTest, StateRecordsAreThrottledByWhoSeesTheCreature) {
    GoOnline();
    Creature* creature = Make(5, 2);
    EnemyManager* registry = EnemyManager::Instance();
    const struct {
        const char* name;
        bool dwarfNear;
        float interval;
        bool peerSees;
    } cases[] = {{"a dwarf near", true, 0.07f, false},
                 {"nobody near", false, 1.0f, false},
                 {"a peer sees it near its view's edge", false, 0.07f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are emptied so that just the one condition named by the case can shorten the
        // interval.
        AIManager::Instance()->workers.clear();
        NetworkHelper::Instance()->peerViews.clear();
        // A full view width of 100 reaches 55 pixels sideways.
        if (c.peerSees)
            NetworkHelper::Instance()->peerViews.push_back(
                {creature->position + vec2<float>(54.0f, 0.0f), vec2<float>(100.0f, 100.0f)});
        // The worker stands in column 7, two cells from the creature in column 5.
        if (c.dwarfNear) AIManager::Instance()->workers.push_back(Ref<Worker>(new testsupport::PlacedWorker(91, {7, 2})));
        // The same creature serves all cases, so time gathered in the case before would make the
        // first record come early.
        creature->syncAccumulator = 0.0f;
        creature->health += 1.0f;  // a change to send
        registry->PendingStates.clear();
        // 0.9 of the interval is too short, and the 0.2 added below makes 1.1. For 0.07 that is
        // 0.063 and then 0.077 seconds.
        creature->CombatTick(c.interval * 0.9f);
        EXPECT_TRUE(registry->PendingStates.empty());
        creature->CombatTick(c.interval * 0.2f);
        EXPECT_EQ(registry->PendingStates.size(), 1u);
        // Unchanged: nothing more however long it runs.
        for (int i = 0; i < 5; ++i) creature->CombatTick(c.interval);
        EXPECT_EQ(registry->PendingStates.size(), 1u);
        // Time alone sends nothing, but the next change goes out within one further interval.
        creature->health += 1.0f;
        creature->CombatTick(c.interval);
        EXPECT_EQ(registry->PendingStates.size(), 2u);
    }
}

TEST_F(CombatTest, TheActionChangeAndThePositionGoOutOnce) {
    GoOnline();
    Creature* creature = Make(5, 2);
    // Four different bytes make the byte order visible: the identifier goes out lowest byte first,
    // as 4, 3, 2, 1. Before it stands the kind, 35, padded to four bytes; after it come job, state
    // and two zero bytes.
    creature->id = 0x01020304;
    creature->job = 25;
    creature->state = 4;
    creature->actionChanged = 1;
    creature->CombatTick(1.5f);
    EnemyManager* registry = EnemyManager::Instance();
    ASSERT_EQ(registry->OutgoingMessages.size(), 1u);
    EXPECT_EQ(registry->OutgoingMessages[0].data,
              (std::vector<uint8_t>{35, 0, 0, 0, 4, 3, 2, 1, 25, 4, 0, 0}));
    ASSERT_EQ(registry->PendingPositions.size(), 1u);
    EXPECT_EQ(registry->PendingPositions[0].x, creature->position.x);
    // Another 1.5 seconds would be enough to send again, so the unchanged counts show that
    // actionChanged was used up and that a position at rest is not repeated.
    creature->CombatTick(1.5f);
    EXPECT_EQ(registry->OutgoingMessages.size(), 1u);
    EXPECT_EQ(registry->PendingPositions.size(), 1u);
}

// Peers read these layouts by offset, so the size, order and padding of the fields are all fixed.
// Small fields such as the kind take one byte and three zeros, which keeps the four-byte fields
// aligned.
TEST_F(CombatTest, MessagesAreByteExact) {
    CreatureStateRecord record;
    record.identifier = 7;
    record.rotation = 90.0f;
    record.health = 5.0f;
    record.maxHealth = 10.0f;
    // Minus one is written as the single byte 0xFF followed by zeros; it is not extended over the
    // four bytes.
    record.facing = -1;
    record.speedRatio = 1.0f;
    record.collideProperty = 83;
    NetMsgCreatureState state;
    state.record = record;
    EXPECT_EQ(state.Write(), V(Bytes()
                                   .U8(26).U8(0).U8(0).U8(0)
                                   .I32(7).F32(90.0f).F32(5.0f).F32(10.0f)
                                   .U8(0xFF).U8(0).U8(0).U8(0)
                                   .F32(1.0f).U8(83).U8(0).U8(0).U8(0)));
    NetMsgCreaturePosition position;
    // In this message the time comes before the identifier, unlike in the other three.
    position.time = 2.5f;
    position.identifier = 7;
    position.x = 100.0f;
    position.y = -8.0f;
    EXPECT_EQ(position.Write(), V(Bytes().U8(27).U8(0).U8(0).U8(0).F32(2.5f).I32(7).F32(100.0f).F32(-8.0f)));
    NetMsgCreatureAnimation animation;
    animation.identifier = 7;
    animation.animationIndex = 14;
    animation.action = NetMsgCreatureAnimation::PAUSE;
    animation.flag = 1;
    EXPECT_EQ(animation.Write(),
              V(Bytes().U8(28).U8(0).U8(0).U8(0).I32(7).U8(14).U8(0).U8(0).U8(0).I32(2).U8(1).U8(0).U8(0).U8(0)));
    NetMsgCreatureSpawn spawn;
    spawn.identifier = 7;
    // The name field is 30 bytes long, and the 24 after the six letters must be zero. With 4 + 4
    // bytes before it and 1 + 1 + 4 + 4 + 4 after it the message has 52.
    std::strcpy(spawn.kindName, "zombie");
    spawn.create = 1;
    spawn.ownerKey = 2;
    spawn.x = 16.0f;
    spawn.y = 48.0f;
    Bytes expected;
    expected.U8(42).U8(0).U8(0).U8(0).I32(7).Raw(std::string("zombie") + std::string(24, '\0'));
    expected.U8(1).U8(0).I32(2).F32(16.0f).F32(48.0f);
    EXPECT_EQ(spawn.Write(), V(expected));
}

TEST_F(CombatTest, ALocalCreatureAnnouncesItselfWithItsOwnName) {
    GoOnline();
    Creature* creature = Make(5, 2);
    creature->SendSpawnOrRemove(true, false);
    ASSERT_EQ(NetworkHelper::Instance()->outgoing.size(), 1u);
    const std::vector<uint8_t>& data = NetworkHelper::Instance()->outgoing[0].data;
    ASSERT_EQ(data.size(), NetMsgCreatureSpawn::SIZE);
    // The name starts at byte 8, after the padded kind and the identifier.
    EXPECT_STREQ(reinterpret_cast<const char*>(&data[8]), "zombie");
    creature->remote = true;
    // The count below stays at 1, because a copy belongs to another peer and must not be announced
    // or removed from here.
    creature->SendSpawnOrRemove(false, true);
    EXPECT_EQ(NetworkHelper::Instance()->outgoing.size(), 1u);
}

TEST_F(CombatTest, AMadeCreatureIsAnnouncedWhereItStands) {
    // A catalogue with a single kind is enough to make a creature by name. The loader's instance
    // is cleared further down so that it reads these files and not something loaded earlier.
    PutFile("data/creatures.xml", "<creatures>"
            "<creature name='zombie'><params><ai value='zombie'/></params></creature></creatures>");
    PutFile("data/templates.xml", "<templates><planets/></templates>");
    XmlLoader::ClearInstance();
    GoOnline();
    // Whatever going online has queued is dropped, so that the search below sees only what making
    // the creature sends.
    NetworkHelper::Instance()->outgoing.clear();
    const vec2<int> cell(6, 3);
    Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("zombie"), &cell, 0);
    ASSERT_NE(made, nullptr);
    const NetMsgCreatureSpawn* announced = nullptr;
    NetMsgCreatureSpawn read;
    // Other packets may be queued too, so the kind byte is checked before reading. The result
    // points to the one object declared above the loop, which holds the last packet that was read.
    for (const auto& packet : NetworkHelper::Instance()->outgoing)
        if (!packet.data.empty() && packet.data[0] == 42 && read.Read(From(packet.data, 2))) announced = &read;
    ASSERT_NE(announced, nullptr);
    EXPECT_EQ(announced->create, 1);
    // The message has to go out after the creature is placed; sent earlier it would carry some
    // other position than the one the creature ends up with.
    EXPECT_FLOAT_EQ(announced->x, made->GetPosition().x);
    EXPECT_FLOAT_EQ(announced->y, made->GetPosition().y);
    EXPECT_GT(announced->x, 0.0f) << "not at the level's corner";
}

// The payload claims owner 5, but the transport says 2 and that is what counts, so a peer cannot
// speak for another.
TEST_F(CombatTest, TheSpawnReaderTrustsTheTransportAndEndsTheName) {
    NetMsgCreatureSpawn sent;
    sent.identifier = 9;
    sent.ownerKey = 5;
    std::vector<uint8_t> data = sent.Write();
    // Bytes 8 to 37 are the whole name field, now without a closing zero. The reader has to end
    // the text itself, which leaves 29 letters of the 30.
    for (size_t i = 8; i < 38; ++i) data[i] = 'a';
    NetMsgCreatureSpawn read;
    ASSERT_TRUE(read.Read(From(data, 2)));
    EXPECT_EQ(read.ownerKey, 2);
    EXPECT_EQ(std::strlen(read.kindName), 29u);
    // One byte less than the 52 of a full message is refused.
    data.resize(51);
    EXPECT_FALSE(read.Read(From(data, 2)));
}

TEST_F(CombatTest, AnnouncedCreaturesBecomeTheSendersCopiesButNeverTakeALocalIdentifier) {
    PutFile("data/creatures.xml", "<creatures>"
            "<creature name='zombie'><params><ai value='zombie'/></params></creature></creatures>");
    PutFile("data/templates.xml", "<templates><planets/></templates>");
    XmlLoader::ClearInstance();
    Creature* local = Make(5, 2);
    local->id = 40;
    // The identifier was changed by hand after Make, so the registry is sorted again before
    // anything looks up 40.
    EnemyManager::Instance()->SortTargets();
    // Valid columns end at 16 x 32 = 512, so x = 512 is the first one outside. The value 1.0e24
    // does not fit an int, so the bounds have to be checked before it is turned into a cell
    // number.
    const struct {
        const char* name;
        int32_t identifier;
        const char* kind;
        uint8_t create;
        size_t size;
        float x;
        bool made;
    } cases[] = {
        {"a new creature", 50, "zombie", 1, NetMsgCreatureSpawn::SIZE, 120.0f, true},
        {"a local identifier", 40, "zombie", 1, NetMsgCreatureSpawn::SIZE, 120.0f, false},
        {"an unknown kind", 51, "dragon", 1, NetMsgCreatureSpawn::SIZE, 120.0f, false},
        {"a removal", 52, "zombie", 0, NetMsgCreatureSpawn::SIZE, 120.0f, false},
        {"short", 53, "zombie", 1, NetMsgCreatureSpawn::SIZE - 1, 120.0f, false},
        // The level is 16 cells of 32 pixels wide.
        {"right of the level", 54, "zombie", 1, NetMsgCreatureSpawn::SIZE, 512.0f, false},
        {"far off the level", 55, "zombie", 1, NetMsgCreatureSpawn::SIZE, 1.0e24f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetMsgCreatureSpawn spawn;
        spawn.identifier = c.identifier;
        std::strcpy(spawn.kindName, c.kind);
        spawn.create = c.create;
        spawn.ownerKey = 9;  // what the payload claims; the transport says 3
        spawn.x = c.x;
        spawn.y = 80.0f;
        std::vector<uint8_t> data = spawn.Write();
        data.resize(c.size);
        savetest::LogErrors errors;
        Creature* copy = MonstersManager::Instance()->ReceiveCreatureSpawn(From(data, 3));
        ASSERT_EQ(copy != nullptr, c.made);
        // A removal returns null as well but is no refusal, so only the failed creations are
        // expected to log, with one line each.
        if (!c.made && c.create) {
            EXPECT_EQ(errors.lines.size(), 1u) << "a refusal says why";
        }
        if (copy) {
            EXPECT_TRUE(copy->remote);
            EXPECT_EQ(copy->ownerKey, 3);
            EXPECT_EQ(copy->GetPosition(), vec2<float>(120.0f, 80.0f));
            EXPECT_EQ(EnemyManager::Instance()->FindTarget(static_cast<uint32_t>(c.identifier)), copy);
        }
    }
    // The announcement with identifier 40 must leave the local creature as it was: still ours and
    // still the one found under that number.
    EXPECT_FALSE(local->remote);
    EXPECT_EQ(EnemyManager::Instance()->FindTarget(40), local);
    // The local creature and the single copy from the first case; no refused case may leave one
    // behind.
    EXPECT_EQ(MonstersManager::Instance()->creatures.size(), 2u);
}

// The window is open to both sides because clocks of two peers may differ either way.
TEST_F(CombatTest, APeersBlowCountsOnlyWithinFourSecondsOfOurClock) {
    GameClock = 100.0f;
    const struct {
        const char* name;
        float time;
        bool applied;
    } cases[] = {{"3.9 s late", 96.1f, true}, {"3.9 s early", 103.9f, true}, {"4.1 s late", 95.9f, false},
                 {"4.1 s early", 104.1f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* creature = Make(5, 2);
        NetMsgEnemyDamage blow;
        blow.identifier = static_cast<int32_t>(creature->id);
        blow.amount = 4.0f;
        blow.time = c.time;
        Deliver(*creature, MSG_ENEMY_DAMAGE, blow.Write(), 3);
        // A blow may still be waiting to be applied, so health and pending change are added: 10 -
        // 4 = 6 when it counts, 10 when it does not.
        EXPECT_EQ(creature->health + creature->PendingValue(), c.applied ? 6.0f : 10.0f);
    }
}

// Small moves are kept in positionHistory to be glided along later, while a distant one empties
// the history and places the copy at once. Values that cannot be a place on the level change
// nothing.
TEST_F(CombatTest, OnlyTheOwnerMovesACopyAndAFarPositionIsAJump) {
    Creature* copy = Make(5, 2);
    copy->remote = true;
    copy->ownerKey = 3;
    copy->id = 7;
    const vec2<float> start = copy->position;
    NetMsgCreaturePosition m;
    m.identifier = 7;
    m.time = 1.0f;
    m.x = start.x + 10.0f;
    m.y = start.y;
    // The same bytes are sent twice, first by peer 4 and then by peer 3, so only the sender
    // decides the outcome.
    Deliver(*copy, MSG_CREATURE_POSITION, m.Write(), 4);  // not the owner
    EXPECT_TRUE(copy->positionHistory.empty());
    Deliver(*copy, MSG_CREATURE_POSITION, m.Write(), 3);
    ASSERT_EQ(copy->positionHistory.size(), 1u);
    EXPECT_EQ(copy->position, start);  // glides, later
    m.time = 1.1f;
    // 101 pixels are counted from where the copy still stands, since the move by 10 has not been
    // carried out yet.
    m.x = start.x + 101.0f;
    Deliver(*copy, MSG_CREATURE_POSITION, m.Write(), 3);
    EXPECT_TRUE(copy->positionHistory.empty());
    EXPECT_EQ(copy->position.x, start.x + 101.0f);
    // Non-finite values and positions off the level are refused.
    for (float x : {std::numeric_limits<float>::quiet_NaN(), -1.0f, 512.0f, 1.0e24f}) {
        SCOPED_TRACE(x);
        m.x = x;
        Deliver(*copy, MSG_CREATURE_POSITION, m.Write(), 3);
        EXPECT_EQ(copy->position.x, start.x + 101.0f);
        EXPECT_TRUE(copy->positionHistory.empty());
    }

    NetMsgCreatureState state;
    state.record.health = 3.0f;
    state.record.maxHealth = 12.0f;
    state.record.facing = 1;
    // One bad field spoils the whole record: health 3 is a valid value but must not be taken over
    // either.
    state.record.rotation = std::numeric_limits<float>::infinity();
    Deliver(*copy, MSG_CREATURE_STATE, state.Write(), 3);
    EXPECT_EQ(copy->health, 10.0f);
    state.record.rotation = 45.0f;
    Deliver(*copy, MSG_CREATURE_STATE, state.Write(), 3);
    EXPECT_EQ(copy->health, 3.0f);
    EXPECT_EQ(copy->maxHealth, 12.0f);
    EXPECT_EQ(copy->rotation, 45.0f);

    NetMsgCreatureAction action;
    action.job = 25;
    action.state = 22;
    // The mark is there to be removed: the action that arrives complete clears it along with
    // setting job and state.
    copy->PlaceMark(MARK_ATTACK);
    std::vector<uint8_t> bytes = action.Write();
    // One byte less than the 12 of a full action message.
    bytes.resize(11);
    Deliver(*copy, MSG_CREATURE_ACTION, bytes, 3);  // short
    EXPECT_NE(copy->job, 25);
    Deliver(*copy, MSG_CREATURE_ACTION, action.Write(), 3);
    EXPECT_EQ(copy->job, 25);
    EXPECT_EQ(copy->state, 22);
    EXPECT_FALSE(copy->marked);
}

// A hostile missile flying through the body strikes it when its chance
// allows (less often beyond its range, never at twice its range) and is
// spent either way; the target's misses start again. Missiles at rest,
// already spent, elsewhere or shot by the target itself pass by.
TEST_F(CombatTest, MissilesFlyingThroughTheBodyStrikeOrMissAndAreSpent) {
    Creature* archer = Make(2, 2);
    // Hitting and being spent are separate outcomes: a missile that touches the body but fails its
    // chance is used up without doing damage.
    const struct {
        const char* name;
        float accuracy;
        float effectiveDistance;
        int32_t state;
        bool resting;
        bool selfShot;
        float dx;
        bool hits;
        bool spent;
    } cases[] = {
        {"within range", 1.0f, 10, MissileWeapon::CLAIMED_FLYING, false, false, 0.0f, true, true},
        {"range 0 has no falloff", 1.0f, 0, MissileWeapon::CLAIMED_FLYING, false, false, 0.0f, true, true},
        // 8 cells away: (1 - (8 - 4) / 4) x 1 = 0.
        {"twice beyond its range", 1.0f, 4, MissileWeapon::CLAIMED_FLYING, false, false, 0.0f, false, true},
        {"no chance", 0.0f, 10, MissileWeapon::CLAIMED_FLYING, false, false, 0.0f, false, true},
        {"at rest", 1.0f, 10, MissileWeapon::CLAIMED_FLYING, true, false, 0.0f, false, false},
        {"already spent", 1.0f, 10, MissileWeapon::CLAIMED_SPENT, false, false, 0.0f, false, true},
        {"its own", 1.0f, 10, MissileWeapon::CLAIMED_FLYING, false, true, 0.0f, false, false},
        {"a cell beside it", 1.0f, 10, MissileWeapon::CLAIMED_FLYING, false, false, 32.0f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* target = Make(10, 2);
        // A count that is not zero shows whether it was reset.
        target->missCount = 2;
        Ref<MissileWeapon> missile = new MissileWeapon();
        missile->position = target->position + vec2<float>(c.dx, 0.0f);
        missile->SetExtent(12.0f, 4.0f);
        // The bounds are placed last, since they depend on the position and extent set above.
        missile->PlaceBounds();
        missile->claimed = c.state;
        missile->resting = c.resting;
        missile->shooter = c.selfShot ? static_cast<IEnemyBase*>(target) : archer;
        missile->damage = 3.0f;
        missile->accuracy = c.accuracy;
        missile->effectiveDistance = c.effectiveDistance;
        // The missile is not handed over; the target has to find it by its bounds.
        target->OnProjectileHit();
        EXPECT_EQ(target->health + target->PendingValue(), c.hits ? 7.0f : 10.0f);
        // A hit hides the missile, while one that missed stays visible although it is spent.
        EXPECT_EQ(missile->visible != 0, !c.hits);
        EXPECT_EQ(missile->claimed, c.spent ? MissileWeapon::CLAIMED_SPENT : MissileWeapon::CLAIMED_FLYING);
        // Only a missile spent by this very call resets the misses; the one that was spent before
        // leaves them at 2.
        EXPECT_EQ(target->missCount, c.spent && c.state == MissileWeapon::CLAIMED_FLYING ? 0 : 2);
    }
}

TEST_F(CombatTest, ATameCreatureIsShotOnlyOnceMarkedForTheAttack) {
    Creature* archer = Make(2, 2);
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        Creature* sheep = Make(10, 2);
        sheep->farmAnimal = 1;
        if (marked) sheep->PlaceMark(MARK_ATTACK);
        Ref<MissileWeapon> missile = new MissileWeapon();
        missile->position = sheep->position;
        missile->SetExtent(12.0f, 4.0f);
        missile->PlaceBounds();
        missile->claimed = MissileWeapon::CLAIMED_FLYING;
        missile->shooter = archer;
        missile->damage = 3.0f;
        // Full accuracy and a range of 10 for a distance of 8 cells leave nothing to chance, so
        // the mark alone decides.
        missile->accuracy = 1.0f;
        missile->effectiveDistance = 10.0f;
        sheep->OnProjectileHit();
        EXPECT_EQ(sheep->health + sheep->PendingValue(), marked ? 7.0f : 10.0f);
    }
}

// Creatures are saved by identifier and not by pointer. Loading only keeps the identifiers and
// sets restoreNeeded; the pointers are found by the next ChooseTarget.
TEST_F(CombatTest, TheSaveSectionKeepsItsGates) {
    Creature* creature = Make(5, 2);
    Creature* target = Make(8, 2);
    target->id = 77;
    creature->id = 0x0A0B0C0D;
    creature->AddTarget(target);
    creature->threats.push_back(BattleTargetEntry{0, target, {8, 2}, 0.0f, 4.0f});
    creature->target = target;
    creature->candidateCounter = 5;
    engMemoryFile out;
    creature->SaveCombat(out);
    // Each list is a count followed by an identifier and a cell per entry, without the entry's
    // times. After both lists come the target's identifier, the candidate counter, a constant and
    // the creature's own identifier.
    EXPECT_EQ(out.Bytes(), Bytes()
                               .I32(1).I32(77).I32(8).I32(2)
                               .I32(1).I32(77).I32(8).I32(2)
                               .I32(77).I32(5).I32(0x7FFFFFFF).U32(0x0A0B0C0D)
                               .data);

    // The layout grew with the version: 60 has just the counter and the constant, 154 has the
    // lists and the target before them, and 155 adds the identifier at the end. The same 20 bytes
    // therefore load as 154 and fail as 155. Counts come from the file, so a negative one, or one
    // with too few bytes behind it, must fail.
    const struct {
        const char* name;
        int version;
        std::string bytes;
        bool ok;
        size_t threats;
        int32_t candidates;
        uint32_t id;
    } cases[] = {
        {"current", SAVE_FORMAT_VERSION, out.Bytes(), true, 1, 5, 0x0A0B0C0D},
        {"60: no lists", 60, Bytes().I32(6).I32(0x7FFFFFFF).data, true, 0, 6, 1234},
        {"154: no identifier", 154, Bytes().I32(0).I32(0).I32(0).I32(4).I32(0x7FFFFFFF).data, true, 0, 4, 1234},
        {"155 without the identifier", 155, Bytes().I32(0).I32(0).I32(0).I32(4).I32(0x7FFFFFFF).data, false, 0, 4,
         1234},
        {"a count the bytes cannot hold", SAVE_FORMAT_VERSION, Bytes().I32(100000).I32(1).data, false, 0, 0, 1234},
        {"a negative count", SAVE_FORMAT_VERSION, Bytes().I32(0).I32(-1).data, false, 0, 0, 1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveVersion = c.version;
        Creature* loaded = Make(3, 2);
        // A recognisable number shows that formats without an identifier leave the present one
        // alone.
        loaded->id = 1234;
        savetest::LogErrors errors;
        engMemoryFile in(c.bytes);
        EXPECT_EQ(loaded->LoadCombat(in), c.ok);
        // After a failed load nothing is promised about the fields, so they are not looked at.
        if (!c.ok) continue;
        EXPECT_EQ(loaded->threats.size(), c.threats);
        EXPECT_EQ(loaded->candidateCounter, c.candidates);
        EXPECT_EQ(loaded->id, c.id);
        // The file holds one remembered target, but it is not kept: only the threats come back.
        EXPECT_TRUE(loaded->memory.empty());
        EXPECT_EQ(loaded->target.Get(), nullptr);
        EXPECT_TRUE(loaded->restoreNeeded);
    }
    // The next choice turns the saved identifier into the target.
    SaveVersion = SAVE_FORMAT_VERSION;
    EnemyManager::Instance()->SortTargets();
    Creature* loaded = Make(3, 2);
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(loaded->LoadCombat(in));
    // The section does not contain the job, so it is set here as an attacking creature would have
    // it.
    loaded->job = AIAction::Attack;
    loaded->ChooseTarget(0.02f);
    EXPECT_TRUE(loaded->threats.empty());
    EXPECT_EQ(loaded->target.Get(), target);
}

}  // namespace

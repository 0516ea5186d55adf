// An object's keyed parameters: what a local change sends, what a received
// value does to the stored one, and how the owner takes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "FoeCreature.h"
#include "WorldFixtures.h"
#include "creatures/IEnemyBase.h"
#include "monsters/MonstersManager.h"
#include "framework/core/BaseIdentifierItem.h"
#include "net/NetCodec.h"
#include "net/NetworkHelper.h"
#include "net/NetworkParamsManager.h"
#include "objects/ItemEntity.h"

namespace {

// Records what the hook is handed.
class RecordingParams : public NetworkParamsManager {
public:
    // Appends to both vectors in one call, so the same index in each belongs to the same received
    // value. The tests count these entries to learn whether a received value was accepted.
    void OnParamReceived(int key, const EntityMessage& value) override {
        hooked.push_back(key);
        hookedValues.push_back(value);
    }
    std::vector<int> hooked;
    std::vector<EntityMessage> hookedValues;
};

// Built as an int and then relabelled, so it carries an int's payload and differs from FromInt
// only by its kind.
EntityMessage ParamOfKind8(int32_t value) {
    EntityMessage m = EntityMessage::FromInt(value);
    m.kind = 8;
    return m;
}

EntityMessage ParamOfKindId(int32_t value) {
    EntityMessage m = EntityMessage::FromInt(value);
    m.kind = EntityMessage::KIND_ID;
    return m;
}

// Clears the NetworkHelper singleton before and after each test, because its outgoing list would
// otherwise carry messages from one test into the counts of the next.
class NetworkParamsTest : public ::testing::Test {
protected:
    NetworkParamsTest() : owner(0xCAFE0001u) {
        NetworkHelper::ClearInstance();
        params.owner = &owner;
        // Target 1 is the value that the message table looks up among objects; the refusal cases
        // further down use 0 for creatures.
        params.target = 1;
    }
    ~NetworkParamsTest() override { NetworkHelper::ClearInstance(); }

    // Asks for the instance on each call, since some tests clear it between cases and a reference
    // kept from before would not follow.
    std::vector<OutgoingMessage>& Sent() { return NetworkHelper::Instance()->outgoing; }
    // The kind-57 messages sent, read back.
    std::vector<NetMsgParam> SentParams() {
        std::vector<NetMsgParam> out;
        for (const OutgoingMessage& m : Sent()) {
            EXPECT_TRUE(m.reliable);
            NetMsgParam p;
            // The message only points at the bytes held in the outgoing list, so it is read at
            // once, while that entry is still in place.
            const NetMessage message{m.data.data(), m.data.size(), 0};
            EXPECT_TRUE(p.Read(message));
            out.push_back(p);
        }
        return out;
    }

    // Declared before params so that it is destroyed after it; params.owner points here for as
    // long as params lives.
    BaseIdentifierItem owner;
    RecordingParams params;
};

// Each case sets a first value, the same value again and then a different one under key 5,
// counting messages after each step. Equality looks at the kind as well as the number: int 1
// followed by float 1.0 is a change and is sent.
TEST_F(NetworkParamsTest, AValueSetAgainSendsNothingAndANewOneSendsExactlyOnce) {
    const struct {
        const char* what;
        EntityMessage first, same, other;
        // Kinds without an equality rule are always sent again.
        bool sameSendsAgain;
    } cases[] = {
        {"a bool", EntityMessage::FromBool(true), EntityMessage::FromBool(true), EntityMessage::FromBool(false), false},
        {"an int", EntityMessage::FromInt(7), EntityMessage::FromInt(7), EntityMessage::FromInt(8), false},
        {"kind 8", ParamOfKind8(-3), ParamOfKind8(-3), ParamOfKind8(3), false},
        {"an identifier", ParamOfKindId(99), ParamOfKindId(99), ParamOfKindId(100), false},
        {"a float", EntityMessage::FromFloat(0.5f), EntityMessage::FromFloat(0.5f), EntityMessage::FromFloat(0.25f),
         false},
        {"a text", EntityMessage::FromText("left"), EntityMessage::FromText("left"), EntityMessage::FromText("right"),
         false},
        {"an int and a float of the same number", EntityMessage::FromInt(1), EntityMessage::FromInt(1),
         EntityMessage::FromFloat(1.0f), false},
        {"a point", EntityMessage::FromPoint({1.0f, 2.0f}), EntityMessage::FromPoint({1.0f, 2.0f}),
         EntityMessage::FromPoint({2.0f, 1.0f}), true},
        {"an empty value", EntityMessage(), EntityMessage(), EntityMessage::FromInt(0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarts the outgoing list at zero, which the exact count of one after the first send
        // depends on.
        NetworkHelper::ClearInstance();
        RecordingParams p;
        p.owner = &owner;
        p.SetParam(5, c.first);
        p.SendChangedParams();
        ASSERT_EQ(Sent().size(), 1u);
        p.SetParam(5, c.same);
        p.SendChangedParams();
        EXPECT_EQ(Sent().size(), c.sameSendsAgain ? 2u : 1u);
        // Either 1 or 2 by now, depending on whether the repeated value was sent, so the next
        // check is relative to it.
        const size_t before = Sent().size();
        p.SetParam(5, c.other);
        p.SendChangedParams();
        // The second call must find nothing left to send. For the point the total goes from 2 to 3
        // and not to 4, so sending clears the changed mark even for kinds that have no equality
        // rule.
        p.SendChangedParams();
        EXPECT_EQ(Sent().size(), before + 1);
        EXPECT_EQ(p.params.size(), 1u) << "one record per key";
    }
}

// Key 3 is set, then key -1, then key 3 again. The second set overwrites the existing record in
// place, so key 3 still goes first and carries 31, and the 30 is never sent.
TEST_F(NetworkParamsTest, ChangedValuesGoInTheirOrderWithTheOwnerKeyAndTarget) {
    params.SetParam(3, EntityMessage::FromInt(30));
    params.SetParam(-1, EntityMessage::FromText("fifteen letters"));
    params.SetParam(3, EntityMessage::FromInt(31));
    params.SendChangedParams();
    const std::vector<NetMsgParam> sent = SentParams();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].key, 3);
    EXPECT_EQ(sent[0].value.GetInt(0), 31);
    EXPECT_EQ(sent[1].key, -1);
    EXPECT_EQ(sent[1].value.kind, EntityMessage::KIND_TEXT);
    EXPECT_EQ(sent[1].value.text, "fifteen letters");
    // Reads the text's length from the raw bytes at offset 48, which pins the layout on the wire
    // and not only what Read makes of it. The text has 15 characters, so no terminator is counted.
    EXPECT_EQ(GetNetInt32(Sent()[1].data.data(), 48), 15);
    for (const NetMsgParam& m : sent) {
        // The owner travels as a signed 32-bit number and 0xCAFE0001 has its top bit set, so it is
        // compared after a cast back to unsigned.
        EXPECT_EQ(static_cast<uint32_t>(m.owner), 0xCAFE0001u);
        EXPECT_EQ(m.target, 1);
        // The sender's own marks go out as zero even though the record was marked changed when it
        // was picked for sending.
        EXPECT_EQ(m.changed, 0);
        EXPECT_EQ(m.received, 0);
    }
    for (const NetworkParamsManager::Param& p : params.params) EXPECT_EQ(p.changed, 0);
}

// A send without an owner must leave the changed mark in place; clearing it there would lose the
// value, because setting the same bool again sends nothing.
TEST_F(NetworkParamsTest, WithoutAnOwnerNothingIsSentAndTheChangeWaitsForOne) {
    params.owner = nullptr;
    params.SetParam(1, EntityMessage::FromBool(true));
    params.SendChangedParams();
    EXPECT_TRUE(Sent().empty());
    params.owner = &owner;
    params.SendChangedParams();
    EXPECT_EQ(Sent().size(), 1u);
}

// The second value overwrites the first in the same record, so there is one mark to take and the 1
// is gone. The hook still runs for each arrival, which is why key 4 is recorded twice.
TEST_F(NetworkParamsTest, AValueReceivedTwiceBeforeItIsTakenGivesTheSecondOnce) {
    params.SetReceivedParam(4, EntityMessage::FromInt(1));
    params.SetReceivedParam(4, EntityMessage::FromInt(2));
    EntityMessage taken;
    ASSERT_TRUE(params.TakeReceivedParam(4, taken));
    EXPECT_EQ(taken.GetInt(0), 2);
    EXPECT_FALSE(params.TakeReceivedParam(4, taken));
    EXPECT_FALSE(params.TakeReceivedParam(5, taken)) << "a key never set";
    EXPECT_EQ(params.hooked, (std::vector<int>{4, 4}));
    EXPECT_EQ(params.hookedValues.back().GetInt(0), 2);
    // Receiving must not set the changed mark, or two sides would keep echoing a value to each
    // other.
    params.SendChangedParams();
    EXPECT_TRUE(Sent().empty()) << "a received value is not sent back";
}

// With 5 set locally, a received 9 is dropped while the 5 is unsent, and a received 5 is dropped
// as equal. Only a 9 arriving after the send is stored, marked and passed to the hook.
TEST_F(NetworkParamsTest, AReceivedValueYieldsToAnUnsentLocalChangeAndToAnEqualOne) {
    const struct {
        const char* what;
        bool sendFirst;
        EntityMessage received;
        bool stored;
    } cases[] = {
        {"a local change not yet sent", false, EntityMessage::FromInt(9), false},
        {"the value already held", true, EntityMessage::FromInt(5), false},
        {"a new value after the send", true, EntityMessage::FromInt(9), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkHelper::ClearInstance();
        RecordingParams p;
        p.owner = &owner;
        p.SetParam(2, EntityMessage::FromInt(5));
        if (c.sendFirst) p.SendChangedParams();
        p.SetReceivedParam(2, c.received);
        EntityMessage taken;
        EXPECT_EQ(p.TakeReceivedParam(2, taken), c.stored);
        EXPECT_EQ(p.hooked.size(), c.stored ? 1u : 0u);
        EXPECT_EQ(p.GetParam(2).GetInt(0), c.stored ? 9 : 5);
        // In the first case this is 0 and the waiting 5 makes it 1. In the other two the 5 has
        // already gone, so the count stays.
        const size_t sent = Sent().size();
        p.SendChangedParams();
        EXPECT_EQ(Sent().size(), c.sendFirst ? sent : sent + 1) << "an unsent change still goes";
    }
}

// The local set has to clear the received mark too; otherwise the owner would take its own false
// as if a peer had sent it.
TEST_F(NetworkParamsTest, ALocalChangeAfterAReceivedOneTakesItsPlace) {
    params.SetReceivedParam(6, EntityMessage::FromBool(true));
    params.SetParam(6, EntityMessage::FromBool(false));
    EntityMessage taken;
    EXPECT_FALSE(params.TakeReceivedParam(6, taken));
    params.SendChangedParams();
    const std::vector<NetMsgParam> sent = SentParams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].value.GetBool());
}

// TakeFirstParam reads key 0. Both it and GetParam clear the received mark while leaving the
// value, so a TakeReceivedParam after either one returns false. For a missing key both give an
// empty value.
TEST_F(NetworkParamsTest, TheFirstAndStoredValuesAreReadAndTheirReceivedMarkTaken) {
    EXPECT_EQ(params.TakeFirstParam().kind, EntityMessage::KIND_EMPTY) << "nothing under key 0 yet";
    EXPECT_EQ(params.GetParam(12).kind, EntityMessage::KIND_EMPTY);
    EXPECT_TRUE(params.params.empty()) << "reading makes no record";
    params.SetReceivedParam(0, EntityMessage::FromBool(true));
    params.SetReceivedParam(12, EntityMessage::FromFloat(2.5f));
    const EntityMessage first = params.TakeFirstParam();
    EXPECT_EQ(first.kind, EntityMessage::KIND_BOOL);
    EXPECT_TRUE(first.GetBool());
    EntityMessage taken;
    EXPECT_FALSE(params.TakeReceivedParam(0, taken));
    EXPECT_TRUE(params.TakeFirstParam().GetBool()) << "the value stays after its mark is taken";
    EXPECT_FLOAT_EQ(params.GetParam(12).FloatAt(0), 2.5f);
    EXPECT_FALSE(params.TakeReceivedParam(12, taken));
}

// A peer's parameter through the message table, for something this side
// does not hold as a keeper of parameters.
class ParamMessageTest : public worldtest::WorldTest {};

TEST_F(ParamMessageTest, AParameterForNothingThatKeepsParametersIsRefusedWithALine) {
    // Item 55 is really in the world's list, so the third case gets past the lookup and is refused
    // for what the object is, not for being absent.
    Ref<ItemEntity> plain(new ItemEntity(nullptr));
    plain->id = 55;
    world->objects.push_back(plain);
    const struct {
        const char* what;
        int32_t owner;
        int32_t target;
        const char* line;
    } cases[] = {
        {"no such creature", 77, 0, "NetMsgParam refused: no creature 77"},
        {"no such object", 77, 1, "NetMsgParam refused: no object 77"},
        {"an object without parameters", 55, 1, "NetMsgParam refused: object 55 keeps no parameters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NetMsgParam m;
        m.owner = c.owner;
        m.target = c.target;
        m.value = EntityMessage::FromInt(1);
        // Must outlive the dispatch, since the packet stores only a pointer to these bytes.
        const std::vector<uint8_t> bytes = m.Write();
        NetPacket packet;
        packet.data = bytes.data();
        packet.size = bytes.size();
        packet.sender = 701;
        packet.senderPlayer = 1;
        packet.fromPeer = true;
        // Emptied per case so that the count of one below covers this refusal alone.
        log->lines.clear();
        EXPECT_EQ(DispatchNetPacket(packet, NetSide::Host), NetDispatchResult::Rejected);
        EXPECT_EQ(log->CountContaining(std::wstring(c.line, c.line + std::strlen(c.line))), 1u);
        // A refused message must leave NetSendEnabled on, as must an accepted one.
        EXPECT_TRUE(NetSendEnabled);
    }
}

class CreatureParamMessageTest : public agenttest::AgentTest {
protected:
    CreatureParamMessageTest() {
        CurrentWorld = world.Get();
        Map({"########",
             "#......#",
             "#......#",
             "########"});
    }
    // Runs before the base fixture releases its world, so CurrentWorld is reset while the world it
    // points to still exists.
    ~CreatureParamMessageTest() override {
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        NetworkHelper::ClearInstance();
        CurrentWorld = nullptr;
    }
};

// A parameter for a creature is accepted when that creature is a remote copy and its ownerKey
// equals the packet's sender. Peer 702 fails on the key, and creature 8 fails because it was never
// made a remote copy.
TEST_F(CreatureParamMessageTest, ACreatureParameterIsTakenOnlyForTheCopyTheSenderOwns) {
    Ref<testsupport::FoeCreature> copy = testsupport::FoeCreature::Listed(7, {2, 1});
    copy->remote = true;
    copy->ownerKey = 701;
    Ref<testsupport::FoeCreature> ours = testsupport::FoeCreature::Listed(8, {5, 1});
    const struct {
        const char* what;
        testsupport::FoeCreature* creature;
        int32_t sender;
        bool taken;
    } cases[] = {
        {"the owner of the copy", copy.Get(), 701, true},
        {"another peer", copy.Get(), 702, false},
        {"our own creature", ours.Get(), 701, false},
    };
    int32_t value = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NetMsgParam m;
        m.owner = static_cast<int32_t>(c.creature->id);
        m.key = 3;
        // The cases send 1, 2 and 3. The first two share a creature, and a repeated value would be
        // ignored as equal, so a new number is needed for the second case to prove that the sender
        // was refused.
        m.value = EntityMessage::FromInt(++value);
        const std::vector<uint8_t> bytes = m.Write();
        NetPacket packet;
        packet.data = bytes.data();
        packet.size = bytes.size();
        packet.sender = c.sender;
        packet.senderPlayer = 1;
        packet.fromPeer = true;
        DispatchNetPacket(packet, NetSide::Host);
        EntityMessage taken;
        EXPECT_EQ(c.creature->TakeReceivedParam(3, taken), c.taken);
        if (c.taken) {
            EXPECT_EQ(taken.GetInt(0), value);
        }
        EXPECT_TRUE(NetSendEnabled);
    }
}

}  // namespace

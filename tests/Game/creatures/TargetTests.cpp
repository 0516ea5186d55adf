// Attack targets and their registry: the kind and side filters, lookups by
// identifier and under a point, the player's marks, and the messages a
// target sends and accepts from a peer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "creatures/EnemyMessages.h"
#include "EnemyStub.h"
#include "creatures/IEnemyBase.h"
#include "framework/core/engMemoryFile.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Sprite.h"

namespace {

using savetest::Bytes;

// A target with a 20-pixel body whose answers the test sets.
class TestTarget : public EnemyStub {
public:
    // BaseIdentifierItem is a virtual base, so the identifier is passed to it here and not through
    // EnemyStub. Health 5 of 20 lets a test tell a cut to the maximum from a cut to the current
    // health.
    TestTarget(uint32_t identifier, int kind_ = 0x8C03, int side_ = SIDE_HOSTILE) : BaseIdentifierItem(identifier) {
        kind = kind_;
        side = side_;
        size = vec2<int>(20, 20);
        health = 5.0f;
        maxHealth = 20.0f;
    }

    void OnDamageDealt(IEnemyBase* victim, float amount, int) override {
        dealtTo = victim;
        dealt = amount;
    }
    void OnSignal(const std::string& key) override { signals.push_back(key); }
    // Copies the bytes, since the message they come from need not outlive the call.
    void ApplyStateBlob(const void* data, int bytes) override {
        blob.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    }
    // Points out into state itself, without a copy, so the pointer holds only until state changes.
    // The length is cut to what the caller has room for.
    int GetStateBlob(void** out, int maxSize) override {
        *out = state.empty() ? nullptr : state.data();
        return std::min(static_cast<int>(state.size()), maxSize);
    }

    IEnemyBase* dealtTo = nullptr;
    float dealt = 0.0f;
    std::vector<std::string> signals;
    std::vector<uint8_t> blob;
    std::vector<uint8_t> state;
};

// The registry, the save version and the game clock are global, so the fixture starts with an
// empty registry and puts the other two back for the next test.
class TargetTest : public worldtest::WorldTest {
protected:
    TargetTest() { EnemyManager::ClearInstance(); }
    ~TargetTest() override {
        // Targets leave the registry as they are destroyed, so they have to go before the registry
        // does.
        targets.clear();
        EnemyManager::ClearInstance();
        SaveVersion = SAVE_FORMAT_VERSION;
        GameClock = 0.0f;
    }
    TestTarget* Make(uint32_t identifier, int kind = 0x8C03, int side = SIDE_HOSTILE) {
        // Each target has its own allocation, so the returned pointer stays good while the list
        // grows, until its entry is erased.
        targets.push_back(std::make_unique<TestTarget>(identifier, kind, side));
        return targets.back().get();
    }
    static std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
    // The message only points at the characters, so the string must outlive it: a named string, or
    // a temporary used within one expression.
    static NetMessage Message(const std::string& bytes, int32_t sender) {
        return NetMessage{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sender};
    }

    std::vector<std::unique_ptr<TestTarget>> targets;
};

TEST(TargetKinds, MasksMatchSpeciesExactlyAndCategoriesByAnyBit) {
    struct Case {
        int mask;
        int kind;
        bool matches;
    };
    // A mask with low bits set must equal the kind: 0x8C03 rejects 0x8C0C, and 1 rejects 0x8C01
    // though they share a bit. A mask made only of bits in 0xFC00 needs one common bit: 0x101B &
    // 0xFC00 = 0x1000 matches, 1 & 0xFC00 = 0 does not. A zero mask matches nothing, not even kind
    // 0.
    const Case cases[] = {
        {0x8C03, 0x8C03, true}, {0x8C03, 0x8C0C, false}, {0x8C03, 0x8000, false},
        {0x8000, 0x8C03, true}, {0x8000, 0x8000, true},  {0x8000, 0x4000, false},
        {0xFC00, 0x8C03, true}, {0xFC00, 0x101B, true},  {0xFC00, 1, false},
        {1, 1, true},           {1, 0x8C01, false},      {0, 0x8C03, false},
        {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KindMatches(c.mask, c.kind), c.matches) << std::hex << c.mask << " " << c.kind;
}

TEST_F(TargetTest, KindListsTestEveryMaskAndAnEmptyListNone) {
    TestTarget* zombie = Make(1, 0x8C03);
    EXPECT_TRUE(zombie->IsKindAny({0x4000, 0x8000}));
    EXPECT_FALSE(zombie->IsKindAny({0x4000, 1}));
    EXPECT_TRUE(zombie->IsKindIn({0x8C03}));
    EXPECT_FALSE(zombie->IsKindIn({}));
}

TEST_F(TargetTest, RegistryListsByIdentifierAndAddressUntilDestroyed) {
    TestTarget* a = Make(30);
    TestTarget* b = Make(0xF0000000u);
    TestTarget* c = Make(7);
    EnemyManager* registry = EnemyManager::Instance();
    // Unsigned order: the high identifier comes last.
    EXPECT_EQ(registry->byIdentifier, (std::vector<IEnemyBase*>{c, a, b}));
    // std::less gives an order for pointers to unrelated objects, which plain < does not promise.
    EXPECT_TRUE(std::is_sorted(registry->byAddress.begin(), registry->byAddress.end(), std::less<IEnemyBase*>()));
    EXPECT_EQ(registry->FindTarget(0xF0000000u), b);
    EXPECT_EQ(registry->FindTarget(8), nullptr);
    EXPECT_EQ(registry->FindTarget(0), nullptr);

    // An identifier changed after registration is found once re-sorted.
    c->id = 99;
    // The list now runs 99, 30, 0xF0000000, and the lookup depends on ascending order, so 99 is
    // missed. Whoever changes the id of a registered target has to call SortTargets afterwards.
    EXPECT_EQ(registry->FindTarget(99), nullptr);
    registry->SortTargets();
    EXPECT_EQ(registry->FindTarget(99), c);

    // Destroys the target with identifier 30, whose destructor takes it out of both lists.
    targets.erase(targets.begin());
    EXPECT_EQ(registry->FindTarget(30), nullptr);
    EXPECT_EQ(registry->byAddress.size(), 2u);
    registry->RemoveTarget(nullptr);
    registry->AddTarget(nullptr);
    EXPECT_EQ(registry->byIdentifier.size(), 2u);
}

TEST_F(TargetTest, TwoEqualIdentifiersGiveTheFirstRegistered) {
    TestTarget* first = Make(5);
    Make(5);
    EXPECT_EQ(EnemyManager::Instance()->FindTarget(5), first);
}

TEST_F(TargetTest, PointQueriesTakeTheNearestAliveTargetOfTheSidesAndKinds) {
    TestTarget* zombie = Make(1, 0x8C03, SIDE_HOSTILE);
    TestTarget* sheep = Make(2, 0x4801, SIDE_NEUTRAL);
    zombie->position = vec2<float>(100.0f, 100.0f);
    sheep->position = vec2<float>(110.0f, 100.0f);
    EnemyManager* registry = EnemyManager::Instance();
    // Each box reaches 10 pixels either way from its target's position, so the point lies in both:
    // 4 from the zombie, 6 from the sheep. Side 0 admits both sides, but a kind mask of 0 admits
    // no kind. The filters come before the distance: asking for the neutral side gives the sheep
    // though the zombie is nearer.
    const vec2<float> point(104.0f, 100.0f);
    EXPECT_EQ(registry->FindTargetAt(point, 0, 0xFC00), zombie);
    EXPECT_EQ(registry->FindTargetAt(point, SIDE_NEUTRAL, 0xFC00), sheep);
    EXPECT_EQ(registry->FindTargetAt(point, 0, 0x4000), sheep);
    EXPECT_EQ(registry->FindTargetAt(point, 0, 0), nullptr);
    EXPECT_EQ(registry->FindTargetAt(vec2<float>(200.0f, 100.0f), 0, 0xFC00), nullptr);
    // The edge of the box belongs to it.
    EXPECT_EQ(registry->FindTargetAt(vec2<float>(90.0f, 110.0f), 0, 0x8000), zombie);

    // A dead target is never found, even alone under the point.
    zombie->alive = false;
    // (95, 100) is left of the sheep's box, which begins at 100, so only the zombie could answer.
    // Either flag, alive or removed, hides it without the other.
    EXPECT_EQ(registry->FindTargetAt(vec2<float>(95.0f, 100.0f), 0, 0x8000), nullptr);
    zombie->alive = true;
    zombie->removed = true;
    EXPECT_EQ(registry->FindTargetAt(vec2<float>(95.0f, 100.0f), 0, 0x8000), nullptr);
}

TEST_F(TargetTest, EqualDistanceGivesTheLowerAddress) {
    TestTarget* a = Make(1);
    TestTarget* b = Make(2);
    a->position = vec2<float>(100.0f, 100.0f);
    b->position = vec2<float>(110.0f, 100.0f);
    // The point is 5 from each. Either target may have been allocated at the lower address, so the
    // expected one is worked out rather than named.
    IEnemyBase* lower = std::min<IEnemyBase*>(a, b, std::less<IEnemyBase*>());
    EXPECT_EQ(EnemyManager::Instance()->FindTargetAt(vec2<float>(105.0f, 100.0f), 0, 0x8000), lower);
}

TEST_F(TargetTest, MarksClearKeepingThePreviousState) {
    TestTarget* a = Make(1);
    TestTarget* b = Make(2);
    a->markCounter = 9;
    a->PlaceMark(MARK_CATCH);
    a->markList = {1, 2};
    EXPECT_TRUE(a->marked);
    EXPECT_EQ(a->markCounter, 0);
    EXPECT_EQ(a->markKind, MARK_CATCH);
    // b is not marked, so clearing must leave this flag true; copying marked into it for every
    // target would turn it false.
    b->previouslyMarked = true;

    EnemyManager::Instance()->ClearAllMarks();
    EXPECT_FALSE(a->marked);
    EXPECT_TRUE(a->previouslyMarked);
    EXPECT_EQ(a->markKind, MARK_ATTACK);
    EXPECT_TRUE(a->markList.empty());
    // An unmarked target keeps what it had.
    EXPECT_TRUE(b->previouslyMarked);
}

TEST_F(TargetTest, MarkerSpritesAreLoadedInMarkOrder) {
    const char* names[] = {"gfx/extra/target", "gfx/extra/scissors", "gfx/extra/lasso",
                           "gfx/extra/release", "gfx/extra/shield", "gfx/extra/shield_02"};
    EnemyManager* registry = EnemyManager::Instance();
    // The names follow the marker order and need an entry for each index below
    // MARKER_SPRITE_COUNT. Index 6 gives null instead of reading past the sprites.
    for (int i = 0; i < EnemyManager::MARKER_SPRITE_COUNT; ++i)
        EXPECT_EQ(registry->GetMarkerSprite(i)->GetImageFile(), names[i]);
    EXPECT_EQ(registry->GetMarkerSprite(6), nullptr);
}

TEST_F(TargetTest, AttackersAreCountedOnThePointsSide) {
    class Attacker : public TestTarget {
    public:
        using TestTarget::TestTarget;
        IEnemyBase* GetTarget() override { return target; }
        IEnemyBase* target = nullptr;
    };
    TestTarget* victim = Make(1);
    victim->position = vec2<float>(100.0f, 0.0f);
    std::vector<std::unique_ptr<Attacker>> attackers;
    for (float x : {80.0f, 90.0f, 120.0f, 100.0f}) {
        attackers.push_back(std::make_unique<Attacker>(10));
        attackers.back()->position = vec2<float>(x, 0.0f);
        attackers.back()->target = victim;
    }
    EnemyManager* registry = EnemyManager::Instance();
    // Sides are taken from the victim's x of 100. The point at 50 is on the left, with 80 and 90;
    // the point at 150 is on the right, with 120. The attacker at exactly 100 belongs to neither
    // and counts only for a point that is also at 100, whatever its y.
    EXPECT_EQ(registry->CountAttackersOnSide(victim, vec2<float>(50.0f, 0.0f)), 2);
    EXPECT_EQ(registry->CountAttackersOnSide(victim, vec2<float>(150.0f, 0.0f)), 1);
    EXPECT_EQ(registry->CountAttackersOnSide(victim, vec2<float>(100.0f, 7.0f)), 1);
}

TEST_F(TargetTest, IdentifiersAreReadFromVersion155On) {
    TestTarget* target = Make(77);
    engMemoryFile out;
    ASSERT_TRUE(target->WriteIdentifier(out));
    EXPECT_EQ(out.Bytes(), Bytes().U32(77).data);

    const std::string stored = Bytes().U32(1234).data;
    // For version 154 the read succeeds without taking an identifier and leaves 77 in place. From
    // 155 on the four bytes are required, so the empty file makes the read fail.
    SaveVersion = 154;
    engMemoryFile old(stored);
    EXPECT_TRUE(target->ReadIdentifier(old));
    EXPECT_EQ(target->id, 77u);
    SaveVersion = 155;
    engMemoryFile current(stored);
    EXPECT_TRUE(target->ReadIdentifier(current));
    EXPECT_EQ(target->id, 1234u);
    engMemoryFile empty(std::string{});
    EXPECT_FALSE(target->ReadIdentifier(empty));
}

TEST_F(TargetTest, DamageToARemoteCopyGoesToItsOwner) {
    TestTarget* victim = Make(0x01020304);
    TestTarget* attacker = Make(9);
    GameClock = 12.5f;

    // A local target and an echo of the peer's change send nothing.
    victim->OnDamage(attacker, 3.0f, 182);
    EXPECT_EQ(attacker->dealtTo, victim);
    EXPECT_FLOAT_EQ(attacker->dealt, 3.0f);
    victim->remote = true;
    // The target is already a remote copy here, so this switch alone holds the message back.
    NetSendEnabled = false;
    victim->OnDamage(nullptr, 3.0f, 182);
    EXPECT_TRUE(NetworkHelper::Instance()->positions.empty());

    NetSendEnabled = true;
    victim->OnDamage(attacker, 3.0f, 182);
    // The hit waits in the position queue as an unreliable message and is not sent at once. Its 28
    // bytes are the type 40 with three zero bytes, the identifier twice, the attacker, the amount,
    // the kind and the clock.
    const auto& queued = NetworkHelper::Instance()->positions;
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_FALSE(queued[0].reliable);
    const std::string expected =
        Bytes().U8(40).U8(0).U8(0).U8(0).I32(0x01020304).I32(0x01020304).I32(9).F32(3.0f).I32(182).F32(12.5f).data;
    EXPECT_EQ(Text(queued[0].data), expected);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TargetTest, ActionAndStateGoOutOnlyInANetworkGameFromTheOwner) {
    TestTarget* target = Make(0x0A0B0C0D);
    target->state = std::vector<uint8_t>(64, 0x5A);
    target->SendAction(3, 1.5f, -2.0f);
    target->SyncOut();
    EXPECT_TRUE(EnemyManager::Instance()->OutgoingMessages.empty());
    EXPECT_TRUE(Sent().empty());

    StartNetworkGame();
    target->SendAction(3, 1.5f, -2.0f);
    target->SyncOut();
    // Taken by reference, so the later size check sees the live list. Actions wait in the registry
    // as reliable messages, while the state is sent directly.
    const auto& actions = EnemyManager::Instance()->OutgoingMessages;
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(actions[0].reliable);
    EXPECT_EQ(Text(actions[0].data), Bytes().U8(36).U8(0).U8(0).U8(0).I32(0x0A0B0C0D).I32(3).F32(1.5f).F32(-2.0f).data);
    ASSERT_EQ(Sent().size(), 1u);
    // The blob is cut to its 50 bytes; two zero bytes end the message.
    const std::string blob =
        Bytes().U8(49).U8(0).U8(0).U8(0).I32(0x0A0B0C0D).Raw(std::string(50, '\x5A')).U8(0).U8(0).data;
    EXPECT_EQ(Text(Sent()[0].data), blob);

    // A remote copy announces no action; an object without state sends none.
    target->remote = true;
    target->SendAction(1, 0.0f, 0.0f);
    EXPECT_EQ(actions.size(), 1u);
    target->state.clear();
    target->SyncOut();
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(TargetTest, StateBlobsApplyOnlyFromTheOwningPeer) {
    TestTarget* copy = Make(4);
    copy->remote = true;
    copy->ownerKey = 2;
    // The header takes 4 bytes, the identifier 4 and the blob 50, so 58 in all; the cut version
    // below keeps 57, one too few. Each of the two refused messages logs an error.
    const std::string signal = Bytes().U8(48).U8(0).U8(0).U8(0).I32(4).Raw(std::string(50, 'k')).data;
    savetest::LogErrors errors;

    const NetMessage stranger = Message(signal, 3);
    copy->OnMessage(48, &stranger);
    EXPECT_TRUE(copy->blob.empty());
    const std::string cut = signal.substr(0, 57);
    const NetMessage shortMessage = Message(cut, 2);
    copy->OnMessage(48, &shortMessage);
    EXPECT_TRUE(copy->blob.empty());
    EXPECT_EQ(errors.lines.size(), 2u);

    // A text without its end is cut at the blob's end.
    NetMessage whole = Message(signal, 2);
    copy->OnMessage(48, &whole);
    EXPECT_EQ(copy->signals, std::vector<std::string>{std::string(50, 'k')});
    EXPECT_EQ(copy->blob.size(), 50u);
    // Type 48 applied the blob and also raised the signal; type 49 raises none. The argument
    // decides, as the message itself still begins with 48.
    copy->OnMessage(49, &whole);
    EXPECT_EQ(copy->signals.size(), 1u);

    // A local object takes no state from anyone.
    TestTarget* local = Make(5);
    local->OnMessage(49, &whole);
    EXPECT_TRUE(local->blob.empty());
}

TEST_F(TargetTest, DamageFromAPeerIsCheckedBeforeItApplies) {
    TestTarget* target = Make(1);
    target->maxHealth = 20.0f;
    // The messages below come from peer 7. Target 50 is a copy owned by that peer, 51 belongs to
    // peer 8 and 52 is local. A hit is taken only if its attacker is 0 or owned by the sender.
    TestTarget* theirs = Make(50);
    theirs->remote = true;
    theirs->ownerKey = 7;
    TestTarget* otherPeers = Make(51);
    otherPeers->remote = true;
    otherPeers->ownerKey = 8;
    Make(52);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int32_t attacker;
        float amount;
        float time;
        size_t size;
        bool targetRemote;
        bool accepted;
        float applied;
    };
    // The cap is the maximum health of 20, not the current 5, so 500 becomes 20. A blow of 0 is
    // still valid.
    const Case cases[] = {
        {"no attacker", 0, 4.0f, 1.0f, 28, false, true, 4.0f},
        {"the sender's copy", 50, 4.0f, 1.0f, 28, false, true, 4.0f},
        {"a zero blow", 50, 0.0f, 1.0f, 28, false, true, 0.0f},
        {"above the maximum is cut", 0, 500.0f, 1.0f, 28, false, true, 20.0f},
        {"another peer's copy", 51, 4.0f, 1.0f, 28, false, false, 0.0f},
        {"our own creature", 52, 4.0f, 1.0f, 28, false, false, 0.0f},
        {"an unknown attacker", 99, 4.0f, 1.0f, 28, false, false, 0.0f},
        {"negative", 0, -4.0f, 1.0f, 28, false, false, 0.0f},
        {"not a number", 0, nan, 1.0f, 28, false, false, 0.0f},
        {"infinite", 0, inf, 1.0f, 28, false, false, 0.0f},
        {"a broken clock", 0, 4.0f, nan, 28, false, false, 0.0f},
        {"short", 0, 4.0f, 1.0f, 27, false, false, 0.0f},
        {"a copy is not ours to hurt", 0, 4.0f, 1.0f, 28, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        NetMsgEnemyDamage sent;
        sent.identifier = 1;
        sent.attacker = c.attacker;
        sent.amount = c.amount;
        sent.damageKind = 182;
        sent.time = c.time;
        // The whole record is 28 bytes; 27 cuts into the time, its last field.
        const std::string bytes = Text(sent.Write()).substr(0, c.size);
        target->remote = c.targetRemote;
        savetest::LogErrors errors;
        NetMsgEnemyDamage read;
        IEnemyBase* attacker = nullptr;
        const bool accepted = AcceptEnemyDamage(*target, Message(bytes, 7), read, attacker);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // A refusal must be logged and an accepted hit must log nothing, so the log is empty
        // exactly when the hit is accepted.
        EXPECT_EQ(errors.lines.empty(), c.accepted) << c.what;
        if (!accepted) {
            EXPECT_EQ(attacker, nullptr) << c.what;
            continue;
        }
        EXPECT_FLOAT_EQ(read.amount, c.applied) << c.what;
        EXPECT_EQ(read.damageKind, 182) << c.what;
        EXPECT_EQ(attacker, c.attacker ? theirs : nullptr) << c.what;
    }
}

TEST_F(TargetTest, ActionRecordsRefuseShortAndBrokenMessages) {
    NetMsgEnemyAction action;
    action.identifier = 3;
    action.action = 4;
    action.b = 1.0f;
    const std::string bytes = Text(action.Write());
    savetest::LogErrors errors;
    NetMsgEnemyAction read;
    EXPECT_TRUE(read.Read(Message(bytes, 0)));
    EXPECT_EQ(read.action, 4);
    // The record is 20 bytes: 4 of header, then the identifier, the action and two floats. 19 is
    // one short, and the four bytes from 16 on are b, the last float, which the next check makes
    // infinite.
    EXPECT_FALSE(read.Read(Message(bytes.substr(0, 19), 0)));
    std::string broken = bytes;
    broken.replace(16, 4, Bytes().F32(std::numeric_limits<float>::infinity()).data);
    EXPECT_FALSE(read.Read(Message(broken, 0)));
    EXPECT_EQ(errors.lines.size(), 2u);
}

}  // namespace

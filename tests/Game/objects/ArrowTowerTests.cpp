// The arrow tower's choices on a small level, without its skeleton: which
// targets it may shoot at (range, sight, angle, side), the nearest with the
// smaller identifier on a tie, the attack animation by angle, what it is to
// creatures and towers of either player, and its state for the peer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EnemyStub.h"
#include "WorldFixtures.h"
#include "framework/core/engMemoryFile.h"
#include "net/NetMessage.h"
#include "objects/ArrowTowerEntity.h"

namespace {

// The prey the tests place for the tower. It starts as something the tower accepts, and a case
// then changes one property at a time through the plain fields.
class TowerPrey : public EnemyStub {
public:
    // BaseIdentifierItem is a virtual base, so this most derived class has to construct it. That
    // lets a test choose the identifier, which decides ties between equally near targets.
    explicit TowerPrey(uint32_t identifier) : BaseIdentifierItem(identifier) {}
    int GetThreatClass() override { return threat; }
    // The candidate test accepts 2 and 16 and refuses 8.
    int threat = 2;
};

class ArrowTowerTest : public worldtest::WorldTest {
protected:
    // The type carries nothing but its name, so the numbers the tower reports in the first test
    // are its defaults. CurrentWorld takes its pointer after Map has laid out the level. The
    // fixture and the world's object list then share one tower.
    void SetUp() override {
        LoadFixtureBlocks();
        // The tower stands at (10, 6); a stone column at (13, 4) hides what
        // lies behind it.
        Map({
            "....................",
            "....................",
            "....................",
            "....................",
            ".............#......",
            "....................",
            "....................",
            "####################",
        });
        CurrentWorld = world.Get();
        type = new Item();
        type->name = HashStringBase<32>("arrow_tower");
        tower = new ArrowTowerEntity(type.Get());
        tower->SetCell(10, 6);
        world->objects.push_back(Ref<ItemEntity>(tower.Get()));
    }
    // This body runs before the members and the base class are destroyed, so the world still
    // exists while its tower and the prey are let go.
    ~ArrowTowerTest() override {
        world->objects.clear();
        prey.clear();
    }

    // Cell and position are set together so that they agree. The prey is not handed to the tower
    // or the world, yet FindTarget sees it for as long as the vector holds it. The returned
    // pointer is good until prey.clear().
    TowerPrey* PreyAt(uint32_t identifier, const vec2<int>& cell) {
        Ref<TowerPrey> p(new TowerPrey(identifier));
        p->cell = cell;
        p->position = world->CellCenter(cell);
        prey.push_back(p);
        return p.Get();
    }

    // Declared before the tower and so destroyed after it, because the tower was built from a bare
    // pointer to this type.
    Ref<Item> type;
    Ref<ArrowTowerEntity> tower;
    std::vector<Ref<TowerPrey>> prey;
};

TEST_F(ArrowTowerTest, ReadsItsNumbersWithTheirDefaults) {
    EXPECT_EQ(tower->radius, 5);
    EXPECT_FLOAT_EQ(tower->retargetInterval, 1.0f);
    EXPECT_FLOAT_EQ(tower->health, 50.0f);
    EXPECT_FLOAT_EQ(tower->maxHealth, 50.0f);
    EXPECT_EQ(tower->GetSize(), vec2<int>(60, 60));
    EXPECT_EQ(tower->GetThreatClass(), 2);
    EXPECT_EQ(tower->animationState, 0);
    EXPECT_EQ(tower->GetState(), 0);
    // No target is set and no update runs: the reported 25 follows from the animation state alone.
    tower->animationState = ArrowTowerEntity::STATE_ATTACK_DOWN1;
    EXPECT_EQ(tower->GetState(), 25) << "attacking";
}

// Most refused rows fail for one reason. The prey at (14, 4) is about 4.1 cells from (10, 5) and
// only 14 degrees up, so range and angle would pass it, but the line crosses column 13 at a
// quarter of a cell below the centre of row 4, inside the stone. The prey at (13, 5) stands under
// that stone and is seen. The one at (9, 2) is one across and three up, about 72 degrees.
TEST_F(ArrowTowerTest, ACandidateIsAHostileLivingFighterInRangeInSightAndUnderFiftyDegrees) {
    struct Case {
        const char* what;
        vec2<int> cell;
        int threat;
        int side;
        bool alive;
        bool candidate;
    };
    // The cell above the tower is (10, 5); radius 5. The prey floats a row
    // up, clear of the floor.
    const Case cases[] = {
        {"four cells left", {6, 5}, 2, SIDE_HOSTILE, true, true},
        {"a ghost", {6, 5}, 16, SIDE_HOSTILE, true, true},
        {"exactly the radius away", {5, 6}, 2, SIDE_HOSTILE, true, false},
        {"up and to the side", {7, 3}, 2, SIDE_HOSTILE, true, true},
        {"steeper than fifty degrees", {9, 2}, 2, SIDE_HOSTILE, true, false},
        {"straight above", {10, 3}, 2, SIDE_HOSTILE, true, false},
        {"a passive animal", {6, 5}, 8, SIDE_HOSTILE, true, false},
        {"a neutral one", {6, 5}, 2, SIDE_NEUTRAL, true, false},
        {"the player's own", {6, 5}, 2, SIDE_PLAYER, true, false},
        {"a dead one", {6, 5}, 2, SIDE_HOSTILE, false, false},
        {"behind the stone", {14, 4}, 2, SIDE_HOSTILE, true, false},
        {"in the open, right", {13, 5}, 2, SIDE_HOSTILE, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TowerPrey* p = PreyAt(1000, c.cell);
        p->threat = c.threat;
        p->side = c.side;
        p->alive = c.alive;
        EXPECT_EQ(tower->IsCandidate(*p), c.candidate);
        // The next case uses identifier 1000 again, so this prey has to be gone before then.
        prey.clear();
    }
    // Three cells across and three up from the cell above: 45 degrees.
    EXPECT_NEAR(ArrowTowerEntity::LineAngle(world->CellCenter(vec2<int>(10, 5)), world->CellCenter(vec2<int>(7, 2))),
                45.0f, 1e-3f);
}

TEST_F(ArrowTowerTest, TheNearestCandidateIsChosenAndOfEqualsTheSmallerIdentifier) {
    // Placed first and as near as 300, so simply keeping the first one placed would give 900.
    PreyAt(900, vec2<int>(7, 5));
    PreyAt(300, vec2<int>(13, 5));
    // The smallest identifier so far, but four cells away: identifiers count only between equal
    // distances.
    PreyAt(100, vec2<int>(6, 5));
    EXPECT_EQ(tower->FindTarget()->id, 300u) << "three cells each way: the smaller identifier";
    PreyAt(50, vec2<int>(9, 5));
    EXPECT_EQ(tower->FindTarget()->id, 50u) << "the nearest";
    prey.clear();
    EXPECT_EQ(tower->FindTarget(), nullptr);
}

// The cases lie a tenth of a degree either side of 8 and 29, so rounding in the sine and cosine
// cannot push one over its limit.
TEST_F(ArrowTowerTest, TheAttackAnimationFollowsTheAngleFromTheTowersTop) {
    struct Case {
        float degrees;
        bool higher;
        int state;
    };
    const Case cases[] = {
        {0.0f, true, ArrowTowerEntity::STATE_ATTACK},         {7.9f, true, ArrowTowerEntity::STATE_ATTACK},
        {8.1f, true, ArrowTowerEntity::STATE_ATTACK_UP1},     {28.9f, true, ArrowTowerEntity::STATE_ATTACK_UP1},
        {29.1f, true, ArrowTowerEntity::STATE_ATTACK_UP2},    {50.0f, true, ArrowTowerEntity::STATE_ATTACK_UP2},
        {7.9f, false, ArrowTowerEntity::STATE_ATTACK},        {8.1f, false, ArrowTowerEntity::STATE_ATTACK_DOWN1},
        {28.9f, false, ArrowTowerEntity::STATE_ATTACK_DOWN1}, {29.1f, false, ArrowTowerEntity::STATE_ATTACK_DOWN2},
        {50.0f, false, ArrowTowerEntity::STATE_ATTACK_DOWN2},
    };
    const vec2<float> top(400.0f, 240.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << (c.higher ? " up" : " down"));
        const float r = c.degrees / 57.29578f;
        // The target is put 200 pixels from the top, to its left. Y grows downwards, so a higher
        // target gets the negative sine: 50 degrees up gives about (271, 87).
        const vec2<float> at(top.x - 200.0f * std::cos(r), top.y + (c.higher ? -200.0f : 200.0f) * std::sin(r));
        EXPECT_EQ(ArrowTowerEntity::ChooseAttackState(top, at), c.state);
    }
    // Straight above, once targeted, is plain "attack".
    EXPECT_EQ(ArrowTowerEntity::ChooseAttackState(top, vec2<float>(400.0f, 100.0f)), ArrowTowerEntity::STATE_ATTACK);
    // Both points are the same, so the line has no length and no angle; the answer is still the
    // plain attack.
    EXPECT_EQ(ArrowTowerEntity::ChooseAttackState(top, top), ArrowTowerEntity::STATE_ATTACK);
}

// Only the kind changes between cases. 0x101B is what a local tower reports for itself and 0x9824
// what a remote one reports, as the next test shows, so the two must be told apart here.
TEST_F(ArrowTowerTest, DwarvesAndTowersAreNeverItsTargetsButTheOtherPlayersTowerIs) {
    struct Case {
        int kind;
        bool hostile;
    };
    const Case cases[] = {{1, false}, {0x101B, false}, {0x1019, false}, {0x9824, true}, {0x8C22, true}, {0x8C03, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TowerPrey* p = PreyAt(2000, vec2<int>(6, 6));
        p->kind = c.kind;
        EXPECT_EQ(tower->IsHostileTo(p), c.hostile);
        prey.clear();
    }
    // A missing target is answered with no instead of being read, and the tower does not count
    // itself as an enemy.
    EXPECT_FALSE(tower->IsHostileTo(nullptr));
    EXPECT_FALSE(tower->IsHostileTo(tower->TargetInterface()));
}

// The kind follows the remote flag alone, while the side also depends on the lobby's choice: a
// remote tower keeps 0x9824 under both options but changes from hostile to the player's side when
// the option is 1.
TEST_F(ArrowTowerTest, TheOtherPlayersTowerIsAHostileKindInACompetitiveMatchAndSearchesNothing) {
    struct Case {
        bool copy;
        int options;
        int kind;
        int side;
    };
    StartNetworkGame();
    const Case cases[] = {
        {false, 0, 0x101B, SIDE_PLAYER}, {true, 0, 0x9824, SIDE_HOSTILE}, {true, 1, 0x9824, SIDE_PLAYER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copy << " " << c.options);
        tower->remote = c.copy;
        // The cast is unchecked and relies on the lobby being a TestLobby, so the network game has
        // to be started before this loop.
        static_cast<nettest::TestLobby*>(LobbyInstance::Instance()->GetLobby())->gameModeChoice = c.options;
        EXPECT_EQ(tower->GetKind(), c.kind);
        EXPECT_EQ(tower->GetSide(), c.side);
    }
    // The copy follows its owner: with a target in reach it neither searches
    // nor shoots.
    tower->remote = true;
    PreyAt(77, vec2<int>(7, 6));
    // One and a half seconds is longer than the retarget interval of one second, so a search would
    // be due if the remote flag did not hold it back.
    tower->Update(1.5f);
    EXPECT_EQ(tower->target.Get(), nullptr);
    EXPECT_TRUE(world->dynamicObjects.empty());
}

TEST_F(ArrowTowerTest, ItsStateGoesToThePeerOnlyFromTheLocalTowerOfANetworkGame) {
    tower->animationState = ArrowTowerEntity::STATE_ATTACK_UP2;
    tower->facingLeft = true;
    tower->SendState();
    EXPECT_TRUE(Sent().empty()) << "no network game";

    StartNetworkGame();
    tower->SendState();
    ASSERT_EQ(Sent().size(), 1u);
    const OutgoingMessage& m = Sent()[0];
    EXPECT_TRUE(m.reliable);
    // Written as plain numbers so that a change of layout shows: the message type first, the
    // identifier in bytes 4 to 7, facing left in byte 8 and the animation state in byte 9. The
    // identifier differs from run to run and is filled in below.
    const std::vector<uint8_t> expected = {45, 0, 0, 0, 0, 0, 0, 0, 1, 4, 0, 0};
    std::vector<uint8_t> withId = expected;
    PutNetInt32(withId, 4, static_cast<int32_t>(tower->id));
    EXPECT_EQ(m.data, withId);

    tower->remote = true;
    tower->SendState();
    EXPECT_EQ(Sent().size(), 1u) << "a copy tells nothing";
    // Made local again, so that the next silence can come only from the sending switch.
    tower->remote = false;
    NetSendEnabled = false;
    tower->SendState();
    EXPECT_EQ(Sent().size(), 1u) << "not while a peer's message is applied";
}

// Each refused row differs from the first, accepted one in a single field. States 3 and 6 are
// taken, while 0 and 7, just outside the known range, are not.
TEST_F(ArrowTowerTest, APeersStateIsTakenOnlyForItsOwnTowerAndKnownStates) {
    constexpr int32_t kOwner = 4;
    struct Case {
        const char* what;
        bool copy;
        int32_t sender;
        uint8_t state;
        size_t size;
        bool applied;
    };
    const Case cases[] = {
        {"the owner's copy", true, kOwner, 3, 12, true}, {"state 6", true, kOwner, 6, 12, true},
        {"state 0", true, kOwner, 0, 12, false},         {"state 7", true, kOwner, 7, 12, false},
        {"another peer", true, 5, 3, 12, false},         {"a local tower", false, kOwner, 3, 12, false},
        {"short", true, kOwner, 3, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tower->remote = c.copy;
        tower->TargetInterface()->ownerKey = kOwner;
        // The message says left, so starting from right makes this field show whether anything was
        // applied: a refused message must leave it false.
        tower->facingLeft = false;
        std::vector<uint8_t> data(NET_MSG_ARROW_TOWER_SIZE, 0);
        data[0] = NET_MSG_ARROW_TOWER;
        PutNetInt32(data, 4, static_cast<int32_t>(tower->id));
        data[8] = 1;
        data[9] = c.state;
        // The buffer keeps its full twelve bytes and only the stated size shrinks, so the short
        // case tests the length check without a read past the end. The message points into data,
        // which must outlive it.
        const NetMessage message{data.data(), c.size, c.sender};
        EXPECT_EQ(ApplyArrowTowerMessage(message), c.applied);
        EXPECT_EQ(tower->facingLeft, c.applied);
    }
    std::vector<uint8_t> unknown(NET_MSG_ARROW_TOWER_SIZE, 0);
    unknown[0] = NET_MSG_ARROW_TOWER;
    PutNetInt32(unknown, 4, 424242);
    EXPECT_FALSE(ApplyArrowTowerMessage(NetMessage{unknown.data(), unknown.size(), kOwner}));
}

TEST_F(ArrowTowerTest, ItGoesAtOnceWhenBrokenAndItsRecordKeepsTheTypesMaximum) {
    tower->health = 20.0f;
    engMemoryFile file;
    ASSERT_TRUE(tower->Save(file));
    Ref<ArrowTowerEntity> loaded(new ArrowTowerEntity(type.Get()));
    // A value unlike the saved one, so that 50 after loading cannot be a leftover.
    loaded->maxHealth = 3.0f;
    engMemoryFile in(file.Bytes());
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_FLOAT_EQ(loaded->health, 20.0f);
    EXPECT_FLOAT_EQ(loaded->maxHealth, 50.0f);

    // 20 less 25 is below zero, and no update follows: the hit itself has to start the removal.
    tower->OnDamage(nullptr, 25.0f, 0);
    EXPECT_TRUE(tower->IsRemoving()) << "OnBreak agrees at once";
}

}  // namespace

// An attackable building on a small level: its death at exactly no health,
// kills credited to every lethal attacker while it goes once, missiles that
// hit by their shooter's distance and range or pass when the shooter is a
// friend, its health for the peer on every hit, a peer's health checked
// before it is taken, and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "EnemyStub.h"
#include "WorldFixtures.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "net/NetMessage.h"
#include "objects/BattleEntity.h"
#include "objects/MissileWeapon.h"

namespace {

// A building whose death can be watched: it counts how often it is asked to break and answers as
// the test wishes. Agreeing lets the removal begin; refusing leaves it in place to be asked again.
class BuildingUnderTest : public BattleEntity {
public:
    explicit BuildingUnderTest(const Item* type = nullptr) : BattleEntity(type) {}
    // The box reaches 20 pixels to each side of the centre, so a missile path from 30 pixels left
    // to 30 pixels right crosses all of it.
    vec2<int> GetSize() override { return vec2<int>(40, 40); }
    bool OnBreak() override {
        ++breaks;
        return agree;
    }
    int breaks = 0;
    bool agree = true;
};

// A shooter that notes whom it was credited with killing. Its hostile flag decides whether its
// missiles strike the building or pass it. The noted pointers are for comparing and own nothing.
class BuildingAttacker : public EnemyStub {
public:
    void OnKill(IEnemyBase* victim, int) override { kills.push_back(victim); }
    bool IsHostileTo(IEnemyBase* other) override { return hostile && other != this; }
    std::vector<IEnemyBase*> kills;
    bool hostile = true;
};

class BuildingTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        LoadFixtureBlocks();
        LoadTables("<resource name='arrow' file='gfx/arrow'/>");
        Map({
            "..............................",
            "..............................",
            "..............................",
            "..............................",
        });
        CurrentWorld = world.Get();
        // A fixed seed makes the random hits and misses the same on each run, so the counts in the
        // range test do not waver.
        SeedRandom(5489u);
        building = new BuildingUnderTest();
        building->SetCell(20, 2);
        // Health has to be set before the update below, since an update without health breaks the
        // building. The update takes no time, and the tests read the building's position after it.
        building->health = building->maxHealth = 10.0f;
        world->objects.push_back(Ref<ItemEntity>(building.Get()));
        building->Update(0.0f);
    }
    // Runs while the base class still holds the world. The missiles go first, then the building
    // they were aimed at.
    ~BuildingTest() override {
        world->dynamicObjects.clear();
        world->objects.clear();
    }

    // A shooter standing `cells` cells left of the building on its row.
    Ref<BuildingAttacker> ShooterAt(int cells) {
        // Cell and position are set together so that they agree. The building is in column 20, so
        // even the farthest shooter used, twelve cells off, stands on the level in column 8. The
        // caller has to keep the returned Ref.
        Ref<BuildingAttacker> shooter(new BuildingAttacker());
        shooter->cell = vec2<int>(building->cell.x - cells, building->cell.y);
        shooter->position = world->CellCenter(shooter->cell);
        return shooter;
    }
    // A flying missile whose step this frame ran through the building.
    Ref<MissileWeapon> Through(IEnemyBase* shooter, int range, float damage = 1.0f) {
        const vec2<float> centre = building->position;
        Ref<MissileWeapon> missile(
            new MissileWeapon(shooter, centre - vec2<float>(30.0f, 0.0f), centre, 0, damage, 40, 0.0f));
        // Counted in cells, like the shooter's distance it is weighed against. With accuracy at 1,
        // distance is what remains to decide between hit and miss.
        missile->effectiveDistance = static_cast<float>(range);
        missile->accuracy = 1.0f;
        // OnProjectileHit is given no missile and finds those in flight by itself, so this one has
        // to be launched before the building is asked.
        missile->Launch();
        missile->previousPosition = centre - vec2<float>(30.0f, 0.0f);
        missile->position = centre + vec2<float>(30.0f, 0.0f);
        // Stands for the world's step that moved it.
        missile->Update(0.0f);
        // Set again after the update, so that the step still begins left of the building whatever
        // the update did to it. A step that began and ended at the same point would no longer run
        // through the box.
        missile->previousPosition = centre - vec2<float>(30.0f, 0.0f);
        return missile;
    }

    // The world's object list holds the same building, so a test that wants it destroyed has to
    // release both.
    Ref<BuildingUnderTest> building;
};

// Being dead and being removed are separate: at zero health IsAlive is already false, but removal
// waits for the next update or hit. A hit of no damage from no attacker is enough to set it off.
TEST_F(BuildingTest, NoHealthAtAllIsDeathOnTheNextUpdateOrHit) {
    struct Case {
        const char* how;
        bool byHit;
    };
    for (const Case c : {Case{"update", false}, Case{"hit of nothing", true}}) {
        SCOPED_TRACE(c.how);
        Ref<BuildingUnderTest> b(new BuildingUnderTest());
        b->maxHealth = 10.0f;
        b->health = 0.0f;
        EXPECT_FALSE(b->IsAlive());
        EXPECT_FALSE(b->IsRemoving());
        if (c.byHit)
            b->OnDamage(nullptr, 0.0f, 0);
        else
            b->Update(0.016f);
        EXPECT_TRUE(b->IsRemoving());
        EXPECT_EQ(b->breaks, 1);
    }
    // A little health is life.
    building->health = 0.01f;
    EXPECT_TRUE(building->IsAlive());
    building->Update(0.016f);
    EXPECT_FALSE(building->IsRemoving());
}

// The first hit takes 10 to -2 and the second takes that to -5. The second lands on a building
// already being removed: its attacker is still credited, but OnBreak is not asked again.
TEST_F(BuildingTest, TwoLethalHitsCreditBothAttackersButBreakTheBuildingOnce) {
    Ref<BuildingAttacker> first = ShooterAt(1);
    Ref<BuildingAttacker> second = ShooterAt(2);
    building->OnDamage(first.Get(), 12.0f, 0);
    building->OnDamage(second.Get(), 3.0f, 0);
    EXPECT_FLOAT_EQ(building->health, -5.0f) << "health may fall below nothing";
    ASSERT_EQ(first->kills.size(), 1u);
    ASSERT_EQ(second->kills.size(), 1u);
    // The victim handed to an attacker is the building's target interface, not the building
    // object, so that is what has to be compared.
    EXPECT_EQ(first->kills[0], building->TargetInterface());
    EXPECT_TRUE(building->IsRemoving());
    EXPECT_EQ(building->breaks, 1);

    // A building that refuses to break is asked again on later frames.
    Ref<BuildingUnderTest> stubborn(new BuildingUnderTest());
    stubborn->agree = false;
    stubborn->health = 1.0f;
    // One less one is exactly zero, so this hit asks for the first time and the two updates make
    // it three.
    stubborn->OnDamage(first.Get(), 1.0f, 0);
    stubborn->Update(0.016f);
    stubborn->Update(0.016f);
    EXPECT_EQ(stubborn->breaks, 3);
    EXPECT_FALSE(stubborn->IsRemoving());
}

// What counts is distance divided by range: 6 over 4 is 1.5, where about 100 of 200 should hit.
// Chance spreads that by about 7, so the limits of 70 and 130 leave more than four times the usual
// spread.
TEST_F(BuildingTest, AMissileHitsByItsShootersDistanceAgainstItsRange) {
    struct Case {
        int cells;
        int range;
        int expectHitsLow;
        int expectHitsHigh;
    };
    // 200 missiles each: within range every one hits, at 1.5 times about
    // half, at twice and beyond none; without a range there is no falloff.
    const Case cases[] = {
        {4, 4, 200, 200}, {6, 4, 70, 130}, {8, 4, 0, 0}, {12, 4, 0, 0}, {12, 0, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cells << " cells, range " << c.range);
        Ref<BuildingAttacker> shooter = ShooterAt(c.cells);
        int hits = 0;
        for (int i = 0; i < 200; ++i) {
            // Refilled for each missile, because a hit is recognised by health below 10 and
            // because ten hits of 1 would destroy the building.
            building->health = 10.0f;
            Ref<MissileWeapon> missile = Through(shooter.Get(), c.range);
            building->OnProjectileHit();
            EXPECT_EQ(missile->claimed, MissileWeapon::CLAIMED_SPENT) << "hit or miss, it is spent";
            const bool hit = building->health < 10.0f;
                        // A miss is spent too but stays visible; a missile that struck disappears.
                        EXPECT_EQ(missile->visible, hit ? 0 : 1);
            hits += hit;
        }
        EXPECT_GE(hits, c.expectHitsLow);
        EXPECT_LE(hits, c.expectHitsHigh);
        // Up to here the missiles of a case pile up in the world. Spent ones are passed over, so
        // each call met just the newest, and the next case starts with none.
        world->dynamicObjects.clear();
    }
}

// Both missiles come from one cell away with a range of 5, where a hit would be certain. The first
// is spared only by its shooter's friendship, the second only by its path. Each must stay
// unclaimed, so that it can still strike something else.
TEST_F(BuildingTest, AFriendlyShootersMissileAndAMissileElsewherePassUntouched) {
    Ref<BuildingAttacker> friendly = ShooterAt(1);
    friendly->hostile = false;
    Ref<MissileWeapon> passing = Through(friendly.Get(), 5);
    Ref<BuildingAttacker> foe = ShooterAt(1);
    // Flew over the building's box this frame.
    Ref<MissileWeapon> above = Through(foe.Get(), 5);
    // Both ends move up by 60 pixels. The box reaches 20 above the centre, so the path clears it
    // by 40.
    above->previousPosition.y -= 60.0f;
    above->position.y -= 60.0f;
    building->OnProjectileHit();
    EXPECT_FLOAT_EQ(building->health, 10.0f);
    EXPECT_EQ(passing->claimed, MissileWeapon::CLAIMED_FLYING);
    EXPECT_EQ(above->claimed, MissileWeapon::CLAIMED_FLYING);
    EXPECT_EQ(passing->visible, 1);
}

// A missile may cross many cells in one frame, so the whole step has to be searched and not just
// its ends. 600 pixels are fifteen cells of 40, and in the first two cases both ends lie far
// outside the box while the middle goes through its centre. Ends outside the level must be coped
// with: one such step hits and another finds nothing.
TEST_F(BuildingTest, AMissileIsFoundAlongAStepOfManyCellsAndNotOffTheLevel) {
    struct Case {
        const char* what;
        vec2<float> from;
        vec2<float> to;
        bool hit;
    };
    const vec2<float> c = building->position;
    const Case cases[] = {
        {"across fifteen cells", c - vec2<float>(300.0f, 0.0f), c + vec2<float>(300.0f, 0.0f), true},
        {"steeply, from above the level", c - vec2<float>(100.0f, 300.0f), c + vec2<float>(100.0f, 300.0f), true},
        {"over it", c - vec2<float>(300.0f, 80.0f), c + vec2<float>(300.0f, -80.0f), false},
        {"off the level", vec2<float>(-900.0f, -900.0f), vec2<float>(-500.0f, -700.0f), false},
    };
    Ref<BuildingAttacker> foe = ShooterAt(1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        building->health = 10.0f;
        Ref<MissileWeapon> missile = Through(foe.Get(), 5);
        // Placed before the first question after its launch: the index
        // files it where it is then.
        missile->previousPosition = k.from;
        missile->position = k.to;
        building->OnProjectileHit();
        EXPECT_EQ(building->health < 10.0f, k.hit);
        EXPECT_EQ(missile->claimed, k.hit ? MissileWeapon::CLAIMED_SPENT : MissileWeapon::CLAIMED_FLYING);
        world->dynamicObjects.clear();
    }
}

// Two buildings asked in one frame: the missile that struck the first is
// spent for the second, while another missile over the second still strikes it.
TEST_F(BuildingTest, AMissileSpentOnOneBuildingPassesTheNextThatAnotherStillStrikes) {
    Ref<BuildingUnderTest> next(new BuildingUnderTest());
    // Four cells are 160 pixels, so the two boxes lie well apart and a path can cross one without
    // touching the other.
    next->SetCell(building->cell.x + 4, building->cell.y);
    next->health = next->maxHealth = 10.0f;
    world->objects.push_back(Ref<ItemEntity>(next.Get()));
    next->Update(0.0f);
    Ref<BuildingAttacker> foe = ShooterAt(1);
    // Like Through, but with free ends, so that one step can span two buildings. It leaves the
    // missile's range as constructed and runs no update.
    const auto flying = [&](const vec2<float>& from, const vec2<float>& to, float damage) {
        Ref<MissileWeapon> missile(new MissileWeapon(foe.Get(), from, to, 0, damage, 40, 0.0f));
        missile->accuracy = 1.0f;
        missile->Launch();
        missile->previousPosition = from;
        missile->position = to;
        return missile;
    };
    const vec2<float> first = building->position;
    const vec2<float> second = next->position;
    // The two missiles differ in damage, so the health left tells which of them struck. The second
    // building ends at 8 after the 2 alone; it would be at 7 if the first missile had struck it as
    // well.
    Ref<MissileWeapon> overBoth = flying(first - vec2<float>(30.0f, 0.0f), second + vec2<float>(30.0f, 0.0f), 1.0f);
    Ref<MissileWeapon> overNext = flying(second - vec2<float>(10.0f, 0.0f), second + vec2<float>(30.0f, 0.0f), 2.0f);
    // The order matters: the first building claims the missile that crosses both before the second
    // is asked.
    building->OnProjectileHit();
    next->OnProjectileHit();
    EXPECT_FLOAT_EQ(building->health, 9.0f);
    EXPECT_FLOAT_EQ(next->health, 8.0f) << "struck by the second missile alone";
    EXPECT_EQ(overBoth->claimed, MissileWeapon::CLAIMED_SPENT);
    EXPECT_EQ(overNext->claimed, MissileWeapon::CLAIMED_SPENT);
}

// The second case goes on from the first: 10 less 2 is 8, then 8 less 3 is 5. A copy of a peer's
// building reports its hits as well, unlike the arrow tower's state, which a copy keeps to itself.
TEST_F(BuildingTest, EveryHitInANetworkGameSendsTheNewHealthOnce) {
    // Outside a network game nothing goes out.
    building->OnDamage(nullptr, 1.0f, 0);
    EXPECT_TRUE(Sent().empty());

    StartNetworkGame();
    struct Case {
        bool copy;
        float amount;
        float health;
    };
    building->health = 10.0f;
    for (const Case c : {Case{false, 2.0f, 8.0f}, Case{true, 3.0f, 5.0f}}) {
        SCOPED_TRACE(c.copy ? "a copy" : "the local building");
        building->remote = c.copy;
        // Emptied before each hit, so that a single message found afterwards belongs to this hit.
        NetworkHelper::Instance()->outgoing.clear();
        building->OnDamage(nullptr, c.amount, 0);
        ASSERT_EQ(Sent().size(), 1u);
        const OutgoingMessage& m = Sent()[0];
        EXPECT_TRUE(m.reliable);
        ASSERT_EQ(m.data.size(), NET_MSG_OBJECT_SIZE);
        EXPECT_EQ(m.data[0], NET_MSG_OBJECT);
        // The identifier is unsigned but travels as a signed number, so it is cast back before
        // comparing.
        EXPECT_EQ(static_cast<uint32_t>(GetNetInt32(m.data.data(), 4)), building->id);
        EXPECT_FLOAT_EQ(GetNetFloat(m.data.data(), 12), building->position.x);
        EXPECT_FLOAT_EQ(GetNetFloat(m.data.data(), 16), building->position.y);
        EXPECT_EQ(GetNetInt32(m.data.data(), 24), NET_OBJECT_MODE_APPLY);
        EXPECT_FLOAT_EQ(GetNetFloat(m.data.data(), 28), c.health);
        // The rest of the message must be zero, so that no stray bytes go out to the peer.
        for (size_t i = 32; i < m.data.size(); ++i) EXPECT_EQ(m.data[i], 0) << i;
    }
}

// Each case starts at 6 of 10. Lowering is taken from any sender, raising only on a copy and from
// its owner. Values outside 0 to 10 are brought to the nearer end: -3 becomes 0 and 50 becomes 10.
// Not-a-number and infinity are refused outright rather than limited.
TEST_F(BuildingTest, APeersHealthIsTakenOnlyWhenFiniteWithinItsMaximumAndRaisedByItsOwner) {
    constexpr int32_t kOwner = 7;
    constexpr int32_t kStranger = 9;
    struct Case {
        const char* what;
        bool copy;
        int32_t sender;
        float sent;
        // Zero stands for the building's own identifier, which is not known when the table is
        // written.
        uint32_t identifier;  // 0: the building's
        int32_t mode;
        size_t size;
        bool applied;
        float health;
    };
    // Every comparison with not-a-number is false, so limits alone would not catch it; it needs a
    // check of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"lowered by anyone", false, kStranger, 4.0f, 0, 2, 80, true, 4.0f},
        {"below nothing is nothing", false, kStranger, -3.0f, 0, 2, 80, true, 0.0f},
        {"raised by a stranger", false, kStranger, 9.0f, 0, 2, 80, false, 6.0f},
        {"raised on the owner's copy", true, kOwner, 9.0f, 0, 2, 80, true, 9.0f},
        {"above the maximum is the maximum", true, kOwner, 50.0f, 0, 2, 80, true, 10.0f},
        {"raised on another's copy", true, kStranger, 9.0f, 0, 2, 80, false, 6.0f},
        {"not a number", true, kOwner, nan, 0, 2, 80, false, 6.0f},
        {"infinite", true, kOwner, inf, 0, 2, 80, false, 6.0f},
        {"no such object", true, kOwner, 4.0f, 12345, 2, 80, false, 6.0f},
        {"another mode", true, kOwner, 4.0f, 0, 0, 80, false, 6.0f},
        {"short", true, kOwner, 4.0f, 0, 2, 79, false, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        building->health = 6.0f;
        building->remote = c.copy;
        building->TargetInterface()->ownerKey = kOwner;
        std::vector<uint8_t> data(NET_MSG_OBJECT_SIZE, 0);
        data[0] = NET_MSG_OBJECT;
        PutNetInt32(data, 4, static_cast<int32_t>(c.identifier ? c.identifier : building->id));
        PutNetInt32(data, 24, c.mode);
        PutNetFloat(data, 28, c.sent);
        // Only the stated size drops to 79 in the short case, while the buffer keeps its full
        // length, so the length check is tested without a read past the end.
        NetMessage message{data.data(), c.size, c.sender};
        EXPECT_EQ(ApplyObjectStateMessage(message), c.applied);
        EXPECT_FLOAT_EQ(building->health, c.health);
    }
    // Taken health of nothing is death on the next update.
    building->remote = false;
    // The health at byte 28 is left at zero. That lowers it, so a stranger may send it. Taking the
    // message does not yet remove the building; the update that follows does.
    std::vector<uint8_t> data(NET_MSG_OBJECT_SIZE, 0);
    data[0] = NET_MSG_OBJECT;
    PutNetInt32(data, 4, static_cast<int32_t>(building->id));
    PutNetInt32(data, 24, NET_OBJECT_MODE_APPLY);
    ASSERT_TRUE(ApplyObjectStateMessage(NetMessage{data.data(), data.size(), kStranger}));
    building->Update(0.016f);
    EXPECT_TRUE(building->IsRemoving());
}

// The same four bytes of health are reached in two ways, directly on the building and through its
// target interface, and both have to agree. With room for only three bytes nothing is written and
// the answer is 0.
TEST_F(BuildingTest, SyncDataAndTheRecordCarryTheHealth) {
    building->health = 7.5f;
    std::vector<uint8_t> out;
    EXPECT_EQ(building->GetSyncData(out, 3), 0) << "no room for the health";
    ASSERT_EQ(building->GetSyncData(out, 4), 4);
    EXPECT_FLOAT_EQ(GetNetFloat(out.data(), 0), 7.5f);
    void* blob = nullptr;
    ASSERT_EQ(building->TargetInterface()->GetStateBlob(&blob, 50), 4);
    EXPECT_FLOAT_EQ(GetNetFloat(static_cast<const uint8_t*>(blob), 0), 7.5f);

    const std::vector<uint8_t> three = {1, 2, 3};
    // Fewer than four bytes are no whole number, so the health has to stay as it was.
    building->ApplySyncData(three.data(), 3);
    EXPECT_FLOAT_EQ(building->health, 7.5f) << "three bytes are ignored";
    std::vector<uint8_t> two(4, 0);
    PutNetFloat(two, 0, 2.0f);
    building->TargetInterface()->ApplyStateBlob(two.data(), 4);
    EXPECT_FLOAT_EQ(building->health, 2.0f);

    engMemoryFile file;
    // A maximum unlike the 10 from the set-up, so the loaded object shows that it came from the
    // record.
    building->maxHealth = 12.0f;
    ASSERT_TRUE(building->Save(file));
    const std::string bytes = file.Bytes();
    ASSERT_GE(bytes.size(), 8u);
    Ref<BuildingUnderTest> loaded(new BuildingUnderTest());
    engMemoryFile in(bytes);
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_FLOAT_EQ(loaded->health, 2.0f);
    EXPECT_FLOAT_EQ(loaded->maxHealth, 12.0f);
    EXPECT_EQ(loaded->cell, building->cell);

    // Cut inside the two floats: the load fails and the object keeps its own.
    Ref<BuildingUnderTest> cut(new BuildingUnderTest());
    cut->health = 1.0f;
    // Six bytes hold the first number whole and half of the second. The health must still be 1
    // afterwards, so nothing may be stored before both have been read.
    engMemoryFile shortFile(bytes.substr(0, 6));
    EXPECT_FALSE(cut->Load(shortFile));
    EXPECT_FLOAT_EQ(cut->health, 1.0f);
}

// The interface is a separate object that passes questions and hits on to its building. A missile
// keeps its shooter, so the interface can outlast the building and must then answer by itself:
// dead, hostile to nobody, with no health, and unmoved by a hit.
TEST_F(BuildingTest, ItsTargetInterfaceAnswersForItAndOutlivesItAsADeadTarget) {
    BattleTarget* side = building->TargetInterface();
    EnemyManager* enemies = EnemyManager::Instance();
    EXPECT_EQ(enemies->FindTarget(building->id), side) << "registered under the object's identifier";
    EXPECT_EQ(side->GetPosition(), building->position);
    EXPECT_EQ(side->GetCell(), building->cell);
    EXPECT_EQ(side->GetSize(), vec2<int>(40, 40));
    EXPECT_TRUE(side->IsAlive());
    Ref<BuildingAttacker> foe = ShooterAt(2);
    side->OnDamage(foe.Get(), 4.0f, 0);
    EXPECT_FLOAT_EQ(building->health, 6.0f) << "an attacker's hit reaches the building";
    EXPECT_FLOAT_EQ(side->GetHealth(), 6.0f);

    // A missile it shot still holds it after the building went.
    Ref<MissileWeapon> arrow(new MissileWeapon(side, building->position, vec2<float>(), -1, 1.0f, 40, 0.0f));
    // Noted now, because the building can no longer be asked once it is released.
    const uint32_t identifier = building->id;
    // The world and the fixture each hold the building, and it is destroyed only when both have
    // let go. The missile's Ref is then what keeps the interface alive.
    world->objects.clear();
    building.Reset();
    EXPECT_EQ(enemies->FindTarget(identifier), nullptr) << "it left the registry with the building";
    IEnemyBase* held = arrow->shooter.Get();
    EXPECT_FALSE(held->IsAlive());
    EXPECT_FALSE(held->IsHostileTo(foe.Get()));
    held->OnDamage(foe.Get(), 1.0f, 0);
    EXPECT_FLOAT_EQ(held->GetHealth(), 0.0f);
}

// Tags are compared as hashes of their names. The type is declared before the building made from
// it and so outlives it. The building from the set-up has no type, and asking it for a tag must
// answer no.
TEST_F(BuildingTest, TagsComeFromTheItemType) {
    Ref<Item> type(new Item());
    type->tags = {static_cast<int32_t>(HashStringBase<32>("wooden").hash)};
    Ref<BuildingUnderTest> tagged(new BuildingUnderTest(type.Get()));
    EXPECT_TRUE(tagged->HasTag(static_cast<int>(HashStringBase<32>("wooden").hash)));
    EXPECT_FALSE(tagged->HasTag(static_cast<int>(HashStringBase<32>("stone").hash)));
    EXPECT_FALSE(building->HasTag(static_cast<int>(HashStringBase<32>("wooden").hash))) << "no type, no tags";
    EXPECT_EQ(building->GetKind(), 0x1810);
    EXPECT_EQ(building->GetThreatClass(), 8);
    EXPECT_EQ(building->GetSide(), SIDE_NEUTRAL);
    // Another building counts as hostile although both are neutral, so a shot from one can strike
    // the other; a building is not hostile to itself.
    EXPECT_TRUE(building->IsHostileTo(tagged->TargetInterface()));
    EXPECT_FALSE(building->IsHostileTo(building->TargetInterface()));
}

}  // namespace

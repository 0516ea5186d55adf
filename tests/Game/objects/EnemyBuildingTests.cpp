// The enemy buildings and the standing tower: their state tables played by
// their skeleton, the random skin, the death that removes a building with
// its materials and leaves the tower as a ruin whose top is solid again, the
// state sent to the peer instead of the health, and the peer's state taken
// only by a copy of the sender's own building.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "EnemyObjectFixtures.h"
#include "EnemyStub.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAnimationEntity.h"
#include "objects/StandartEnemyBuilding.h"
#include "objects/StayTower.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"

namespace {

using enemyobjecttest::EnemyObjectTest;

// Counts its resets and the materials it leaves.
class CountingBuilding : public StandartEnemyBuilding {
public:
    using StandartEnemyBuilding::StandartEnemyBuilding;
    // Counts the call and still lets the base class do its work, so the skin and the animation are
    // the real ones.
    void ResetAppearance() override {
        ++resets;
        StandartEnemyBuilding::ResetAppearance();
    }
    // Only counts: the base method is not called, so no materials appear in the world.
    void DropMaterials() override { ++drops; }
    int resets = 0;
    int drops = 0;
};

// Gives the name of the skin in use. A missing skeleton has its own text, so it cannot be confused
// with the empty name, which means a skeleton without a chosen skin.
std::string EnemySkinOf(SpineAnimationEntity* spine) {
    if (!spine || !spine->GetSkeleton()) return "(no skeleton)";
    const skel::Skin* skin = spine->GetSkeleton()->skin;
    return skin ? skin->name : std::string();
}

// The name of the running animation, with the same marker text for a missing skeleton.
std::string EnemyPlaying(SpineAnimationEntity* spine) {
    return spine ? spine->GetCurrentAnimationName() : std::string("(no skeleton)");
}

class EnemyBuildingTest : public EnemyObjectTest {};

// A copy may hear from its peer before its own first update. The state must then come after the
// reset that draws the skin, or the copy would be left without its looks; a later state must not
// reset again, or the skin could change in view.
TEST_F(EnemyBuildingTest, ACopysFirstStateFromThePeerComesAfterItsRandomSkin) {
    struct Case {
        const char* type;
        std::set<std::string> skins;
    } cases[] = {
        {"hut", {"red", "blue"}},
        {"plain_hut", {""}},
    };
    // Collects the hut's skins over six seeds; a draw that always gave the same skin would pass
    // each single case but not the count at the end.
    std::set<std::string> seen;
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            SCOPED_TRACE(std::string(c.type) + " seed " + std::to_string(seed));
            SeedRandom(seed);
            Ref<CountingBuilding> hut = Place<CountingBuilding>(c.type);
            // A zero hash means no state has been set yet, which is the situation this test is
            // about.
            ASSERT_EQ(hut->current.hash, 0u);
            const std::vector<uint8_t> data = HashBytes(StandartEnemyBuilding::STATE_ON_ATTACK.hash);
            hut->ApplySyncData(data.data(), 4);
            EXPECT_EQ(hut->resets, 1);
            EXPECT_TRUE(hut->IsInState(StandartEnemyBuilding::STATE_ON_ATTACK));
            EXPECT_EQ(EnemyPlaying(hut->Spine()), "h_hit");
            const std::string skin = EnemySkinOf(hut->Spine());
            EXPECT_EQ(c.skins.count(skin), 1u) << skin;
            if (std::string(c.type) == "hut") seen.insert(skin);
            // A copy that has its state keeps its skin.
            hut->ApplySyncData(HashBytes(StandartEnemyBuilding::STATE_IDLE.hash).data(), 4);
            EXPECT_EQ(hut->resets, 1);
        }
    }
    EXPECT_EQ(seen.size(), 2u) << "both skins of the list are drawn";
}

// The first update sets idle and resets the looks. For odd_hut the idle animation is missing, so
// each of the five updates resets once more, although the state already reads as idle; plain_hut
// finds its animation and stops after one.
TEST_F(EnemyBuildingTest, AnIdleTheSkeletonLacksKeepsResettingTheLooks) {
    Ref<CountingBuilding> odd = Place<CountingBuilding>("odd_hut");
    Ref<CountingBuilding> hut = Place<CountingBuilding>("plain_hut", 8, 10);
    for (int frame = 0; frame < 5; ++frame) {
        odd->Update(kStep);
        hut->Update(kStep);
    }
    EXPECT_EQ(odd->resets, 5);
    EXPECT_TRUE(odd->IsInState(StandartEnemyBuilding::STATE_IDLE));
    EXPECT_EQ(hut->resets, 1) << "once idle plays, never again";
    EXPECT_EQ(EnemyPlaying(hut->Spine()), "h_idle");
}

// Health goes 40, 30, 0. The first hit must only interrupt idle for a moment, while the second
// leads through the death animation to the removal. DropMaterials has to come with the removal and
// not with the killing hit.
TEST_F(EnemyBuildingTest, AKilledBuildingPlaysItsDeathThenGoesWithItsMaterials) {
    Ref<CountingBuilding> hut = Place<CountingBuilding>("hut");
    EXPECT_FLOAT_EQ(hut->health, 40.0f);
    hut->Update(kStep);
    hut->OnDamage(nullptr, 10.0f, 0);
    EXPECT_EQ(EnemyPlaying(hut->Spine()), "h_hit");
    Run(*hut, 0.4f);
    EXPECT_TRUE(hut->IsInState(StandartEnemyBuilding::STATE_IDLE)) << "a hit plays once and returns to idle";

    // The killing hit breaks it into its death, then shakes it.
    hut->OnDamage(nullptr, 30.0f, 0);
    EXPECT_TRUE(hut->IsInState(StandartEnemyBuilding::STATE_ON_ATTACK));
    // Right after the killing hit the state is still STATE_ON_ATTACK, because the shake comes
    // last. It takes one more update to reach the death state.
    hut->Update(kStep);
    EXPECT_TRUE(hut->IsInState(StandartEnemyBuilding::STATE_DEATH)) << "asked again on the next update";
    EXPECT_EQ(EnemyPlaying(hut->Spine()), "h_die");
    EXPECT_FALSE(hut->IsRemoving());
    Run(*hut, 0.4f);
    EXPECT_FALSE(hut->IsRemoving()) << "its death is still playing";
    EXPECT_EQ(hut->drops, 0);
    // The death animation ends between 0.4 and 0.6 seconds after that update, so this run carries
    // the hut past its end.
    Run(*hut, 0.2f);
    EXPECT_TRUE(hut->IsRemoving());
    EXPECT_EQ(hut->drops, 1);
    Run(*hut, 0.5f);
    EXPECT_EQ(hut->drops, 1) << "the materials come once";

    // Without looks there is no death to wait for.
    Ref<CountingBuilding> bare = Place<CountingBuilding>("bare_hut", 10, 10);
    // With no skeleton no end of an animation can ever be reported, so a wait for it would keep
    // the building forever. One update after the hit must be enough to remove it.
    bare->OnDamage(nullptr, 100.0f, 0);
    bare->Update(kStep);
    EXPECT_TRUE(bare->IsRemoving());
    EXPECT_EQ(bare->drops, 1);
}

// The tower is one cell wide and three high, so from cell 6, 12 it reaches up to 6, 10. Only that
// top cell blocks. It has to open while the tower falls and close again once the ruin stands, so
// the collision must follow each change of state.
TEST_F(EnemyBuildingTest, AStayTowersTopIsSolidExceptWhileItsDeathPlays) {
    Ref<StayTower> tower = Place<StayTower>("tower", 6, 12);
    EXPECT_FLOAT_EQ(tower->health, 30.0f);
    const vec2<int> top(6, 10);
    // The signal alone brings the tower to idle and makes its top solid, with no update needed.
    tower->OnSignal("init");
    EXPECT_EQ(EnemyPlaying(tower->Spine()), "h_idle");
    EXPECT_EQ(CollisionKindAt(top), 1);
    EXPECT_EQ(CollisionKindAt(vec2<int>(6, 11)), 0);

    // Set by hand so that the check below can show that death takes the mark away.
    tower->TargetInterface()->marked = true;
    tower->OnDamage(nullptr, 30.0f, 0);
    tower->Update(kStep);
    ASSERT_TRUE(tower->IsInState(StayTower::STATE_DEATH));
    EXPECT_FALSE(tower->TargetInterface()->marked);
    EXPECT_EQ(CollisionKindAt(top), 0) << "falling apart";
    Run(*tower, 0.6f);
    EXPECT_TRUE(tower->IsInState(StayTower::STATE_DEATH_IDLE));
    EXPECT_EQ(EnemyPlaying(tower->Spine()), "h_ruin");
    EXPECT_EQ(CollisionKindAt(top), 1) << "the ruin's top holds again";
    // Two more seconds show that the ruin is a lasting state: unlike the hut, the tower is not
    // removed when its death has played.
    Run(*tower, 2.0f);
    EXPECT_FALSE(tower->IsRemoving()) << "a ruin stays";
    EXPECT_TRUE(tower->IsInState(StayTower::STATE_DEATH_IDLE));
}

// Other code sees these objects only through IEnemyBase. Both kinds share 0x1810, so threat class
// and side are what tell a hut from a tower. A building without a type falls back to 60 by 60 px
// and a health of 50.
TEST_F(EnemyBuildingTest, TheyAnswerAsTargetsOfTheirKind) {
    Ref<StandartEnemyBuilding> hut = Place<StandartEnemyBuilding>("hut");
    Ref<StandartEnemyBuilding> untyped = Place<StandartEnemyBuilding>("none_such", 8, 10);
    Ref<StayTower> tower = Place<StayTower>("tower", 12, 10);
    struct Case {
        const char* what;
        IEnemyBase* target;
        int kind, threatClass, side;
        vec2<int> size;
    } cases[] = {
        {"building", hut->TargetInterface(), 0x1810, 8, SIDE_HOSTILE, {120, 80}},
        {"building without a type", untyped->TargetInterface(), 0x1810, 8, SIDE_HOSTILE, {60, 60}},
        {"tower", tower->TargetInterface(), 0x1810, 4, SIDE_NEUTRAL, {40, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.target->GetKind(), c.kind);
        EXPECT_EQ(c.target->GetThreatClass(), c.threatClass);
        EXPECT_EQ(c.target->GetSide(), c.side);
        EXPECT_EQ(c.target->GetSize(), c.size);
    }
    EXPECT_FLOAT_EQ(untyped->health, 50.0f);
    // The message carries the state's name as text, and it must lead to the same state as the
    // constant.
    hut->HandleMessage("state", EntityMessage::FromText("on_attack"));
    EXPECT_TRUE(hut->IsInState(StandartEnemyBuilding::STATE_ON_ATTACK));
}

// The sync data is just the four byte hash of the state. A writer with room for only 3 bytes gets
// nothing and a result of 0, never a cut hash, and a reader given 3 bytes keeps its state.
TEST_F(EnemyBuildingTest, TheirSyncDataIsTheStateAndShortDataIsIgnored) {
    Ref<StandartEnemyBuilding> hut = Place<StandartEnemyBuilding>("hut");
    Ref<StayTower> tower = Place<StayTower>("tower", 12, 10);
    hut->Update(kStep);
    tower->OnSignal("init");
    // Each object is reached through two of its bases: BattleEntity has the sync data and the
    // health, StateEntity answers for the state.
    struct Case {
        const char* what;
        BattleEntity* building;
        StateEntity* states;
    } cases[] = {{"building", hut.Get(), hut.Get()}, {"tower", tower.Get(), tower.Get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        EXPECT_EQ(c.building->GetSyncData(out, 3), 0);
        ASSERT_EQ(c.building->GetSyncData(out, 50), 4);
        EXPECT_EQ(out, HashBytes(StandartEnemyBuilding::STATE_IDLE.hash));

        const std::vector<uint8_t> attack = HashBytes(StandartEnemyBuilding::STATE_ON_ATTACK.hash);
        c.building->ApplySyncData(attack.data(), 3);
        EXPECT_TRUE(c.states->IsInState(StandartEnemyBuilding::STATE_IDLE)) << "3 bytes are ignored";
        c.building->ApplySyncData(attack.data(), 4);
        EXPECT_TRUE(c.states->IsInState(StandartEnemyBuilding::STATE_ON_ATTACK));
        EXPECT_FLOAT_EQ(c.building->health, c.building->maxHealth) << "the health is not sent";
    }
}

// A message names its object by identifier and carries its sender. It is applied only if the
// object exists, is a remote copy, and has the sender as its ownerKey.
TEST_F(EnemyBuildingTest, APeersStateReachesOnlyTheCopyOfItsOwnBuilding) {
    constexpr int32_t kOwner = 7;
    Ref<StandartEnemyBuilding> copy = Place<StandartEnemyBuilding>("hut");
    copy->remote = true;
    copy->TargetInterface()->ownerKey = kOwner;
    Ref<StayTower> towerCopy = Place<StayTower>("tower", 12, 10);
    towerCopy->remote = true;
    towerCopy->TargetInterface()->ownerKey = kOwner;
    Ref<StandartEnemyBuilding> own = Place<StandartEnemyBuilding>("hut", 8, 10);
    // One update each gives the buildings their first state before the network game starts, so
    // none of them begins the cases without one.
    for (ItemEntity* object : {static_cast<ItemEntity*>(copy.Get()), static_cast<ItemEntity*>(towerCopy.Get()),
                               static_cast<ItemEntity*>(own.Get())})
        object->Update(kStep);
    StartNetworkGame(false);
    // Emptied so that anything found in it at the end was sent while the messages were applied.
    NetworkHelper::Instance()->outgoing.clear();

    const std::vector<uint8_t> death = HashBytes(StandartEnemyBuilding::STATE_DEATH.hash);
    // The order matters: a copy that has taken the death state keeps it, so the refused cases for
    // the hut's copy must come before the one that is accepted.
    struct Case {
        const char* what;
        StateEntity* states;
        uint32_t identifier;
        int32_t sender;
        bool applied;
    } cases[] = {
        {"this side's own building", own.Get(), own->id, kOwner, false},
        {"a copy, from another peer", copy.Get(), copy->id, kOwner + 1, false},
        {"no such object", copy.Get(), 987654, kOwner, false},
        {"the copy, from its owner", copy.Get(), copy->id, kOwner, true},
        {"the tower's copy, from its owner", towerCopy.Get(), towerCopy->id, kOwner, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = ObjectMessage(c.identifier, death);
        EXPECT_EQ(ApplyObjectStateMessage(NetMessage{bytes.data(), bytes.size(), c.sender}), c.applied);
        EXPECT_EQ(c.states->IsInState(StandartEnemyBuilding::STATE_DEATH), c.applied);
    }
    // Applying a peer's state changes the state here too, and sending that change out again would
    // pass it back and forth between the peers.
    EXPECT_TRUE(Sent().empty()) << "no echo";
    // Sending must be on after the messages, or this side's own changes would no longer go out.
    EXPECT_TRUE(NetSendEnabled);
}

}  // namespace

// How creatures and buildings are struck by missiles: the chance by the
// shooter's distance, the one judgement per missile, and the damage kind and
// sound of a hit on each.
#include <gtest/gtest.h>

#include "FoeCreature.h"

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "EnemyStub.h"
#include "creatures/Creature.h"
#include "monsters/MonstersManager.h"
#include "objects/BattleEntity.h"
#include "objects/MissileWeapon.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Who shot: hostile to everyone but its friend; keeps the damage kinds it
// is told of.
class MissileHitShooter : public EnemyStub {
public:
    // While no friend is set, friendly is null, so a null other is not hostile either.
    bool IsHostileTo(IEnemyBase* other) override { return other != this && other != friendly; }
    // Damage and kills go into the same list, so the tests read its first entry and need not know
    // which of the two calls delivered it.
    void OnDamageDealt(IEnemyBase*, float, int kind) override { kinds.push_back(kind); }
    void OnKill(IEnemyBase*, int kind) override { kinds.push_back(kind); }
    // This is a plain pointer that owns nothing. It must be set anew once the creature it names
    // has been cleared away.
    IEnemyBase* friendly = nullptr;
    std::vector<int> kinds;
};

class MissileHitBuilding : public BattleEntity {
public:
    MissileHitBuilding() : BattleEntity(nullptr) {}
    // The building is made without an item type, so it states its own size here.
    vec2<int> GetSize() override { return vec2<int>(40, 40); }
};

class MissileHitTest : public agenttest::AgentTest {
protected:
    MissileHitTest() {
        CurrentWorld = world.Get();
        Map({"................", "................", "................", "################"});
        // Arrow names a hit sound of its own and pebble does not. Both sounds are defined below,
        // so a wrong choice shows up as the wrong name, not as silence.
        LoadTables("<resource name='arrow' properties='hit_sound=thud'/><resource name='pebble'/>");
        PutFile("data/sounds.xml",
                "<sounds><sound name='thud' file='sfx/thud.ogg'/><sound name='arrow_hit' file='sfx/hit.ogg'/>"
                "</sounds>");
        Sounds::Instance()->startupSilence = 0.0f;
        // A fixed seed makes any random roll repeat from run to run.
        SeedRandom(5489u);
    }
    ~MissileHitTest() override {
        // The world's objects are released first, while the managers and CurrentWorld are still in
        // place for their destructors.
        world->dynamicObjects.clear();
        world->objects.clear();
        Sounds::ClearInstance();
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        CurrentWorld = nullptr;
    }

    Creature* Beast(int x, int y) {
        // The returned pointer is borrowed from the manager's list, and the tests clear that list
        // after each case, so it must not be kept beyond one.
        return testsupport::ListedStandingCreature(x, y);
    }
    // A flying missile standing on the point, before its first step.
    Ref<MissileWeapon> Flying(const vec2<float>& at, const char* resource, float accuracy) {
        // The missile is put together field by field, without a throw or a launch, so it stays
        // exactly where the test wants it.
        Ref<MissileWeapon> missile(new MissileWeapon());
        missile->shooter = shooter.Get();
        // The lookup goes by hashed name. A name missing from the table, such as none, gives a
        // missile without a resource.
        missile->resourceIndex = world->FindResourceIndex(HashStringBase<32>(resource));
        missile->position = at;
        missile->SetExtent(5.0f, 5.0f);
        // The box is placed from the position and the extent, so both must be set before this
        // call.
        missile->PlaceBounds();
        missile->claimed = MissileWeapon::CLAIMED_FLYING;
        missile->damage = 3.0f;
        missile->accuracy = accuracy;
        return missile;
    }
    static std::vector<std::string> Played() {
        std::vector<std::string> out;
        // Empty slots and voices without a sound are passed over; the rest are listed in slot
        // order.
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
            if (voice && voice->sound) out.push_back(voice->sound->name.c_str());
        return out;
    }

    Ref<MissileHitShooter> shooter{new MissileHitShooter()};
};

TEST_F(MissileHitTest, TheChanceFallsBeyondTheEffectiveDistanceToNothingAtTwiceIt) {
    struct Case {
        float accuracy;
        float effective;
        int n;
        float chance;
    };
    // Up to the effective distance the accuracy counts in full, then it falls in a straight line.
    // With 0.8 and 4, a distance of 5 is a quarter beyond, so 0.8 * (1 - 1/4) = 0.6, and 8 gives
    // 0. An effective distance of zero or less switches the fall off, so even 40 keeps 0.8.
    const Case cases[] = {
        {0.8f, 4.0f, 2, 0.8f}, {0.8f, 4.0f, 4, 0.8f}, {0.8f, 4.0f, 5, 0.6f},  {0.8f, 4.0f, 6, 0.4f},
        {0.8f, 4.0f, 8, 0.0f}, {0.5f, 2.5f, 3, 0.4f}, {0.8f, 0.0f, 40, 0.8f}, {0.8f, -3.0f, 40, 0.8f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MissileWeapon::HitChance(c.accuracy, c.effective, c.n), c.chance, 1e-5f)
            << c.accuracy << " within " << c.effective << " at " << c.n;
}

TEST_F(MissileHitTest, TheFirstHostileBodyItCrossesJudgesItOnceAFriendlyOneLeavesItArmed) {
    struct Case {
        const char* what;
        bool firstIsFriend;
        float firstAccuracy;
        bool secondHurt;
    };
    // In the first row the missile misses and is still used up, so the second creature goes
    // unhurt. Only the friend in the last row passes it on.
    const Case cases[] = {
        {"a miss on the first", false, 0.0f, false},
        {"a hit on the first", false, 1.0f, false},
        {"past a friend", true, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shooter->cell = vec2<int>(2, 2);
        Creature* first = Beast(8, 2);
        // Both creatures share one cell and so both touch the missile. The order of the
        // OnProjectileHit calls alone decides which is asked first.
        Creature* second = Beast(8, 2);
        // Set in every round, because the previous friend went away with the cleared list.
        shooter->friendly = c.firstIsFriend ? first : nullptr;
        Ref<MissileWeapon> missile = Flying(first->position, "arrow", c.firstAccuracy);
        // The call takes no argument: the creature itself finds the missile that is standing on
        // it.
        first->OnProjectileHit();
        // The second would surely be hit if it were asked at all.
        missile->accuracy = 1.0f;
        second->OnProjectileHit();
        // Damage can still be pending and not yet taken from health, so the two are added. Any
        // harm brings the sum below the full 10.
        EXPECT_EQ(second->health + second->PendingValue() < 10.0f, c.secondHurt);
        EXPECT_EQ(missile->claimed, MissileWeapon::CLAIMED_SPENT);
        MonstersManager::Instance()->creatures.clear();
    }
}

TEST_F(MissileHitTest, ACreatureTakesKind182AndTheMissilesOwnSoundABuildingKind0AndArrowHit) {
    struct Case {
        const char* what;
        bool creature;
        const char* resource;
        int kind;
        const char* sound;
    };
    // The last row uses arrow on purpose: its own sound is there to be chosen, yet a building
    // plays arrow_hit.
    const Case cases[] = {
        {"creature, resource with its sound", true, "arrow", 182, "thud"},
        {"creature, resource without one", true, "pebble", 182, "arrow_hit"},
        {"creature, no resource", true, "none", 182, "arrow_hit"},
        {"building, resource with its sound", false, "arrow", 0, "arrow_hit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The checks below take the first kind and the complete list of sounds, so nothing from
        // the previous row may remain.
        shooter->kinds.clear();
        Sounds::Instance()->instances.clear();
        Ref<MissileHitBuilding> building;
        Ref<MissileWeapon> missile;
        if (c.creature) {
            Creature* victim = Beast(6, 2);
            missile = Flying(victim->position, c.resource, 1.0f);
            victim->OnProjectileHit();
        } else {
            building = new MissileHitBuilding();
            building->SetCell(6, 2);
            // Dies of the hit, so that the kind reaches the shooter.
            building->health = building->maxHealth = 1.0f;
            world->objects.push_back(Ref<ItemEntity>(building.Get()));
            // The missile is placed on the building's position, which is read only after this
            // update of zero length.
            building->Update(0.0f);
            missile = Flying(building->position, c.resource, 1.0f);
            building->OnProjectileHit();
        }
        // This one is fatal, because reading the first entry of an empty list would be undefined.
        ASSERT_FALSE(shooter->kinds.empty());
        EXPECT_EQ(shooter->kinds[0], c.kind);
        EXPECT_EQ(Played(), std::vector<std::string>{c.sound});
        // A miss also ends as spent, so it is the cleared visible flag that marks a real hit.
        EXPECT_EQ(missile->visible, 0) << "a hit takes it out of the world";
        EXPECT_EQ(missile->claimed, MissileWeapon::CLAIMED_SPENT);
        MonstersManager::Instance()->creatures.clear();
        world->objects.clear();
    }
}

}  // namespace

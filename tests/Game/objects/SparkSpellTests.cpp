// The spark: its strike and damage, the chain that jumps on weaker to the
// nearest target in clear line, its short life, its sync with the peer's
// copy (checked: size, a finite time held to the spark's own life) and its
// removal when read from a save.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "EnemyStub.h"
#include "SaveTestKit.h"
#include "framework/core/engMemoryFile.h"
#include "net/NetMessage.h"
#include "objects/MSpark.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Counts the damage it takes.
class SparkTarget : public EnemyStub {
public:
    // BaseIdentifierItem is a virtual base, so the most derived class has to construct it; an
    // initialiser for it in EnemyStub would be ignored for this type.
    explicit SparkTarget(uint32_t identifier) : BaseIdentifierItem(identifier) {}
    // The strike is recorded and nothing else happens: this override lowers no health, so a target
    // outlasts any amount of damage and a test has to clear "alive" itself to let it die.
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override {
        strikes.push_back({attacker, amount, damageKind});
    }
    bool IsTame() override { return tame; }
    struct Strike {
        IEnemyBase* attacker;
        float amount;
        int kind;
    };
    // Kept in order of arrival. The attacker pointers are not owned; the tests compare them and
    // never follow them.
    std::vector<Strike> strikes;
    bool tame = false;
};

class SparkSpellTest : public agenttest::AgentTest {
protected:
    // CurrentWorld is set before the map, items and sounds are loaded. The wall fills column 6 in
    // all five rows, so no straight line from the left half reaches the right one.
    SparkSpellTest() {
        CurrentWorld = world.Get();
        // A wall in column 6 blocks the line between the halves.
        Map({"......#.....", "......#.....", "......#.....", "......#.....", "......#....."});
        // One spark with "healt", one without it to reach the default damage, and one of another
        // magic class that a cast has to refuse. The file must be in place before LoadItems reads
        // it.
        PutFile("data/items.xml",
                "<items><item name='zap' properties='magic_spark,healt=-5'/>"
                "<item name='plain_zap' properties='magic_spark'/>"
                "<item name='fire' properties='magic_fireball'/></items>");
        world->LoadItems("data/items.xml");
        PutFile("data/sounds.xml", "<sounds><sound name='tesla' file='sfx/tesla.ogg'/></sounds>");
        // The chain test counts sound instances straight after a cast, with no update between, so
        // no startup silence may remain.
        Sounds::Instance()->startupSilence = 0.0f;
    }
    // The singletons and CurrentWorld outlive a single test. They are reset here, in the derived
    // destructor, while the base fixture's members still exist, so the next test begins without
    // this one's targets and sounds.
    ~SparkSpellTest() override {
        Sounds::ClearInstance();
        EnemyManager::ClearInstance();
        CurrentWorld = nullptr;
    }

    const Item* Type(const char* name) { return world->FindItem(HashStringBase<32>(name)); }
    vec2<float> Centre(int x, int y) const {
        const float b = static_cast<float>(world->blockSize);
        return vec2<float>((static_cast<float>(x) + 0.5f) * b, (static_cast<float>(y) + 0.5f) * b);
    }
    // Cell and position are set together so that they agree, and the targets are sorted once cell,
    // position and kind are final. The caller keeps the returned Ref for as long as the target is
    // needed.
    Ref<SparkTarget> Target(uint32_t identifier, int x, int y, int kind = 0x8C03) {
        Ref<SparkTarget> target(new SparkTarget(identifier));
        target->cell = vec2<int>(x, y);
        target->position = Centre(x, y);
        target->kind = kind;
        EnemyManager::Instance()->SortTargets();
        return target;
    }
    // The pointers are borrowed from world->objects. Fetch them again after an update that may
    // have dropped a spark.
    std::vector<MSpark*> Sparks() {
        std::vector<MSpark*> out;
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* spark = dynamic_cast<MSpark*>(object.Get())) out.push_back(spark);
        return out;
    }
};

TEST_F(SparkSpellTest, ACastStrikesAtOnceWithItsDamageAndLivesThreeTenthsOfASecond) {
    Ref<SparkTarget> attacker = Target(1, 0, 0, 1);
    Ref<SparkTarget> target = Target(2, 3, 2);
    // "zap" has a "healt" of -5, so a factor of 2 gives 5 x 2 = 10. The strike happens inside
    // Cast, since it is checked before any update runs.
    ASSERT_TRUE(MSpark::Cast(Centre(1, 2), target.Get(), Type("zap"), attacker.Get(), true, 2.0f));
    ASSERT_EQ(target->strikes.size(), 1u);
    // |"healt"| x factor, from the attacker, with the spark's own source.
    EXPECT_FLOAT_EQ(target->strikes[0].amount, 10.0f);
    EXPECT_EQ(target->strikes[0].attacker, attacker.Get());
    EXPECT_EQ(target->strikes[0].kind, 230);
    const std::vector<MSpark*> sparks = Sparks();
    ASSERT_EQ(sparks.size(), 1u);
    MSpark* spark = sparks[0];
    EXPECT_EQ(spark->target.Get(), target.Get());
    EXPECT_EQ(spark->position, Centre(1, 2));
    EXPECT_EQ(spark->GetCell(), vec2<int>(1, 2));
    EXPECT_FLOAT_EQ(spark->lifetime, MSpark::LIFETIME);
    // Its flash lights the struck target.
    EXPECT_EQ(spark->GetLightPosition(), target->position);

    // The target dies: the spark still lives out its time.
    target->alive = false;
    // A single update first builds the effect from the full 0.3 s and then takes 0.1 off the
    // spark. In the reverse order the effect would start with 0.2.
    world->Update(0.1f);
    ASSERT_TRUE(spark->effect);
    // Made on the first update with the time the spark had left then.
    EXPECT_FLOAT_EQ(spark->effect->timeLeft, MSpark::LIFETIME);
    EXPECT_NEAR(spark->lifetime, MSpark::LIFETIME - 0.1f, 1e-6f);
    EXPECT_EQ(Sparks().size(), 1u);
    world->Update(0.1f);
    EXPECT_EQ(Sparks().size(), 1u);
    // The life runs 0.3, 0.2, 0.1 and then about -0.01. The last step is slightly longer than 0.1
    // so that float rounding cannot leave a sliver of life.
    world->Update(0.11f);
    EXPECT_TRUE(Sparks().empty());
}

TEST_F(SparkSpellTest, ACastWithoutTypeTargetOrSparkClassStrikesNothing) {
    Ref<SparkTarget> target = Target(2, 3, 2);
    EXPECT_FALSE(MSpark::Cast(Centre(1, 2), nullptr, Type("zap"), nullptr, false, 1.0f));
    EXPECT_FALSE(MSpark::Cast(Centre(1, 2), target.Get(), nullptr, nullptr, false, 1.0f));
    // A missing target or type is turned down before an object is made.
    EXPECT_TRUE(world->objects.empty());
    // The wrong class shows only once the object exists, so this refusal leaves an entry in
    // world->objects, flagged as removed. No update runs here to take it out.
    EXPECT_FALSE(MSpark::Cast(Centre(1, 2), target.Get(), Type("fire"), nullptr, false, 1.0f));
    ASSERT_EQ(world->objects.size(), 1u);
    EXPECT_TRUE(world->objects[0]->removed);
    EXPECT_TRUE(target->strikes.empty());
    // Without "healt" the damage is |-1| x factor.
    ASSERT_TRUE(MSpark::Cast(Centre(1, 2), target.Get(), Type("plain_zap"), nullptr, false, 3.0f));
    ASSERT_EQ(target->strikes.size(), 1u);
    EXPECT_FLOAT_EQ(target->strikes[0].amount, 3.0f);
}

TEST_F(SparkSpellTest, TheChainJumpsToTheNearestTargetInLineEachLinkWeaker) {
    struct Case {
        const char* name;
        // Counts the first strike too, so 1 means that nothing is jumped to.
        int count;
        // In cells. From a, b is two cells away, so a radius of 1 finds nobody and 4 finds it.
        int radius;
        // Damage taken by targets a..e.
        std::vector<float> damage;
    };
    // a at (1,2) is struck first; b at (3,2) and c at (4,3) are near, d at
    // (2,4) is tame, e at (8,2) lies behind the wall.
    const Case cases[] = {
        {"a chain of 3", 3, 4, {5.0f, 4.0f, 3.2f, 0.0f, 0.0f}},
        {"nobody in range strikes once", 3, 1, {5.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"a count of 1 stops at the first", 1, 4, {5.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"the wall and the tame one are never reached", 8, 12, {5.0f, 4.0f, 3.2f, 0.0f, 0.0f}},
    };
    // Each link does 0.8 of the one before: 5, then 4, then 3.2. In the last case the count and
    // radius would allow more, but the chain ends at c: a and b are already struck, d is tame and
    // e, about 4.1 cells from c, is behind the wall. The Refs live inside the loop, so each case
    // can use the same identifiers again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<SparkTarget> a = Target(11, 1, 2);
        Ref<SparkTarget> b = Target(12, 3, 2);
        Ref<SparkTarget> cc = Target(13, 4, 3);
        Ref<SparkTarget> d = Target(14, 2, 4);
        d->tame = true;
        Ref<SparkTarget> e = Target(15, 8, 2);
        // A tower has no creature bit.
        Ref<SparkTarget> building = Target(16, 2, 2, 0x1019);
        MSpark::CastChain(Centre(0, 2), a.Get(), Type("zap"), nullptr, c.count, c.radius, 1.0f);
        const SparkTarget* all[] = {a.Get(), b.Get(), cc.Get(), d.Get(), e.Get()};
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            float taken = 0.0f;
            // Summed over the strikes, so a target struck twice by one chain would exceed its
            // expected damage.
            for (const auto& strike : all[i]->strikes) taken += strike.amount;
            EXPECT_NEAR(taken, c.damage[i], 1e-4f);
        }
        EXPECT_TRUE(building->strikes.empty());
        // Only the first stroke crackles, where it was cast.
        ASSERT_EQ(Sounds::Instance()->instances.size(), 1u);
        EXPECT_EQ(Sounds::Instance()->instances[0]->position, Centre(0, 2));
        Sounds::Instance()->instances.clear();
        // Sounds and sparks are emptied after each case; otherwise the next one would count two
        // sound instances instead of one.
        world->objects.clear();
    }
}

TEST_F(SparkSpellTest, TheNextTargetSearchKeepsTheFirstOfEqualDistancesAndSkipsTheExcluded) {
    Ref<SparkTarget> left = Target(21, 2, 1);
    Ref<SparkTarget> right = Target(22, 4, 1);
    Ref<SparkTarget> here = Target(23, 3, 3);
    const vec2<float> point = Centre(3, 1);
    // A target at the point itself needs no reach.
    EXPECT_EQ(MSpark::FindNextTarget(here->position, 0, {}), here.Get());
    // Left and right are both one cell from the point, and the tie goes to left, which was made
    // first.
    EXPECT_EQ(MSpark::FindNextTarget(point, 1, {}), left.Get());
    EXPECT_EQ(MSpark::FindNextTarget(point, 1, {left.Get()}), right.Get());
    EXPECT_EQ(MSpark::FindNextTarget(point, 1, {left.Get(), right.Get()}), nullptr);
    // "here" is exactly two cells from the point: out of reach at radius 1, found at radius 2, so
    // the limit itself counts as in range.
    EXPECT_EQ(MSpark::FindNextTarget(point, 2, {left.Get(), right.Get()}), here.Get());
}

TEST_F(SparkSpellTest, TheSyncCarriesTargetAndTimeAndRefusesWhatDoesNotFit) {
    // Four different bytes, so a swapped byte order would show in the comparison below.
    Ref<SparkTarget> target = Target(0x01020304, 3, 2);
    ASSERT_TRUE(MSpark::Cast(Centre(1, 2), target.Get(), Type("zap"), nullptr, false, 1.0f));
    MSpark* spark = Sparks().at(0);
    std::vector<uint8_t> blob;
    // The record takes 8 bytes, a 4-byte identifier and a 4-byte float. With room for 7 nothing is
    // written, rather than a cut record.
    EXPECT_EQ(spark->GetSyncData(blob, 7), 0);
    EXPECT_TRUE(blob.empty());
    ASSERT_EQ(spark->GetSyncData(blob, 50), MSpark::SYNC_SIZE);
    const std::string expected = savetest::Bytes().U32(0x01020304).F32(MSpark::LIFETIME).data;
    EXPECT_EQ(std::string(blob.begin(), blob.end()), expected);

    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
        IEnemyBase* target;
        float lifetime;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A finite time is clamped to 0 up to 0.3, so 5 becomes 0.3 and -1 becomes 0. An identifier
    // that matches nobody clears the target but is no error, and the time is still taken. The
    // short record has 7 bytes.
    const Case cases[] = {
        {"as sent", savetest::Bytes().U32(0x01020304).F32(0.2f).data, false, target.Get(), 0.2f},
        {"too long a life", savetest::Bytes().U32(0x01020304).F32(5.0f).data, false, target.Get(), 0.3f},
        {"a negative life", savetest::Bytes().U32(0x01020304).F32(-1.0f).data, false, target.Get(), 0.0f},
        {"an unknown target", savetest::Bytes().U32(77).F32(0.1f).data, false, nullptr, 0.1f},
        {"no target", savetest::Bytes().U32(0).F32(0.1f).data, false, nullptr, 0.1f},
        {"short", savetest::Bytes().U32(0x01020304).U8(0).U8(0).U8(0).data, true, nullptr, 0.25f},
        {"not a number", savetest::Bytes().U32(0x01020304).F32(nan).data, true, nullptr, 0.25f},
        {"infinite", savetest::Bytes().U32(0x01020304).F32(inf).data, true, nullptr, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<MSpark> copy(new MSpark(Type("zap")));
        // Differs from every time sent and from the full life, so a refused record that still
        // changed the time would be noticed. The refused records carry a valid identifier, so a
        // null target shows that it was not applied either.
        copy->lifetime = 0.25f;
        savetest::LogErrors errors;
        copy->ApplySyncData(c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
        EXPECT_EQ(errors.lines.size(), c.refused ? 1u : 0u);
        EXPECT_EQ(copy->target.Get(), c.target);
        EXPECT_FLOAT_EQ(copy->lifetime, c.lifetime);
    }
}

TEST_F(SparkSpellTest, ASparkReadFromASaveIsRemoved) {
    Ref<SparkTarget> target = Target(2, 3, 2);
    ASSERT_TRUE(MSpark::Cast(Centre(1, 2), target.Get(), Type("zap"), nullptr, false, 1.0f));
    engMemoryFile out;
    ASSERT_TRUE(Sparks().at(0)->Save(out));
    engMemoryFile in(out.Bytes());
    Ref<MSpark> back(new MSpark(Type("zap")));
    // Load reports success although the spark is discarded: the data was read in full, and the
    // removal is no read error.
    EXPECT_TRUE(back->Load(in));
    EXPECT_TRUE(back->removed);
    EXPECT_FLOAT_EQ(back->lifetime, MSpark::LIFETIME);
    // Removed it stays, whatever its update does.
    back->Update(0.01f);
    EXPECT_TRUE(back->removed);
}

}  // namespace

// Affects of a creature: the health affect spread over its time, merging a
// second blow into the first, the factors of a frame and the save section.
#include <gtest/gtest.h>

#include <limits>
#include <typeinfo>

#include "CoreFixtures.h"
#include "SaveTestKit.h"
#include "creatures/AffecterContainer.h"
#include "dwarves/Affects.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/engMemoryFile.h"
#include "session/GameSaveHeader.h"

namespace {

using savetest::Bytes;

// Counts the health it is given.
class Patient : public AffecterContainer {
public:
    // The container passes health changes out through this override, so a test reads their sum as
    // the difference between health and the starting 100.
    void ChangeHealth(float delta) override { health += delta; }
    float health = 100.0f;
};

// Gives the same int that GetTypeId returns and that the save section stores for a kind, so the
// expected bytes can be built from readable names.
int Id(const char* name) { return static_cast<int>(HashStringBase<32>(name).hash); }

class AffecterTest : public ::testing::Test {
protected:
    // SaveVersion is a global that Load depends on. A test that lowers it would otherwise leave
    // later tests reading type names where their sections hold hashed ids.
    ~AffecterTest() override { SaveVersion = SAVE_FORMAT_VERSION; }
    coretest::FakeEngineWorld engineWorld;
};

TEST_F(AffecterTest, ASecondBlowMergesIntoTheFirst) {
    Patient patient;
    // Add returns true when the affect gets its own entry. The first 0.1 s of 0.3 s then applies a
    // third of -10, about -3.33.
    EXPECT_TRUE(patient.Add(new AffHealt(-10.0f, 0.3f)));
    patient.Update(0.1f);
    EXPECT_NEAR(patient.health, 100.0f - 10.0f / 3.0f, 1e-4f);

    // False here does not mean the blow is lost: its value goes into the health affect already
    // held, and the list stays at one entry.
    EXPECT_FALSE(patient.Add(new AffHealt(-6.0f, 0.3f)));
    ASSERT_EQ(patient.affects.size(), 1u);
    auto* merged = static_cast<AffHealt*>(patient.affects[0].Get());
    // -6 plus the two thirds of -10 still to come, over 0.3 + 0.2 s.
    EXPECT_NEAR(merged->value, -6.0f - 20.0f / 3.0f, 1e-4f);
    // The 0.2 s left of the first blow is added to the new 0.3 s and elapsed starts again at zero,
    // so the whole merged value is pending.
    EXPECT_NEAR(merged->duration, 0.5f, 1e-6f);
    EXPECT_EQ(merged->elapsed, 0.0f);
    EXPECT_NEAR(patient.PendingValue(), merged->value, 1e-6f);
    EXPECT_EQ(merged->GetValue(true), 0.0f);

    // A step past the end applies exactly what remained, then it goes.
    patient.Update(0.2f);
    // Of the merged -12.667, the 0.2 s step applied 0.2 / 0.5, about -5.067, which left health at
    // 91.6. This step covers far more than the 0.3 s left but may add only the last -7.6, giving
    // 100 - 10 - 6 = 84.
    patient.Update(5.0f);
    EXPECT_NEAR(patient.health, 84.0f, 1e-3f);
    EXPECT_TRUE(patient.affects.empty());
    patient.Update(1.0f);
    EXPECT_NEAR(patient.health, 84.0f, 1e-3f);
}

TEST_F(AffecterTest, FactorsResetEachFrameAndTypesStayApart) {
    Patient patient;
    // Values set by hand last only until the next Update, which puts the factors back to 1 and
    // clears the frozen flag before the held affects apply theirs.
    patient.SetSpeedFactor(0.5f);
    patient.SetFrozen(true);
    patient.SetDamageFactor(3.0f);
    patient.Update(0.1f);
    EXPECT_EQ(patient.GetSpeedFactor(), 1.0f);
    EXPECT_FALSE(patient.IsFrozen());
    EXPECT_EQ(patient.GetDamageFactor(), 1.0f);

    // A null affect is refused and takes no entry, so the speed affect added next is still at
    // index 0.
    EXPECT_FALSE(patient.Add(nullptr));
    EXPECT_TRUE(patient.Add(new AffSpeed(0.5f, 1.0f)));
    EXPECT_TRUE(patient.Add(new AffFrost(1.0f, 2.0f)));
    EXPECT_TRUE(patient.Add(new AffHealt(-1.0f, 0.3f)));
    EXPECT_EQ(patient.affects[0]->owner, &patient);
    // The finished speed affect's place goes to the last one.
    patient.Update(1.5f);
    // Speed (1.0 s) and health (0.3 s) both end within the 1.5 s step and only frost (2.0 s)
    // outlasts it. An affect moved into a freed place must not be skipped in that Update, or a
    // finished one could stay behind.
    ASSERT_EQ(patient.affects.size(), 1u);
    EXPECT_EQ(patient.affects[0]->GetTypeId(), Id("frost"));
}

TEST_F(AffecterTest, TheSectionKeepsTypesAndTimes) {
    Patient saved;
    saved.Add(new AffHealt(-4.0f, 0.3f));
    saved.Add(new AffBeer(2.0f, 60.0f));
    // Advancing the beer affect directly, not through the container, gives it an elapsed time of
    // 1.5 while the health affect stays at 0, so the section shows whose time is whose.
    saved.affects[1].Get()->Update(1.5f);
    engMemoryFile out;
    saved.Save(out);
    // The layout is a count, then for each affect its type id, value, elapsed time and duration,
    // in list order. Changing the order or a width breaks existing saves.
    const std::string expected = Bytes()
                                     .I32(2)
                                     .I32(Id("healt"))
                                     .F32(-4.0f)
                                     .F32(0.0f)
                                     .F32(0.3f)
                                     .I32(Id("beer"))
                                     .F32(2.0f)
                                     .F32(1.5f)
                                     .F32(60.0f)
                                     .data;
    EXPECT_EQ(out.Bytes(), expected);

    engMemoryFile in(out.Bytes());
    Patient loaded;
    ASSERT_TRUE(loaded.Load(in));
    // Saving the loaded copy again compares every stored field at once, including the order of the
    // affects.
    engMemoryFile again;
    loaded.Save(again);
    EXPECT_EQ(again.Bytes(), expected);
    // The owner is not part of the section, so Load has to set it to the container that is
    // loading.
    EXPECT_EQ(loaded.affects[0]->owner, &loaded);
}

TEST_F(AffecterTest, OlderSectionsNameTheirTypes) {
    // With this version Load expects each type as a string instead of a hashed id, so it must be
    // set before Load runs. The three floats after the type keep their order.
    SaveVersion = 123;
    Patient patient;
    Bytes section;
    section.I32(2).Str("damage").F32(2.0f).F32(0.0f).F32(9.0f);
    section.Str("speed").F32(0.5f).F32(0.0f).F32(1.0f);
    engMemoryFile in(section.data);
    ASSERT_TRUE(patient.Load(in));
    ASSERT_EQ(patient.affects.size(), 2u);
    EXPECT_EQ(patient.affects[0]->GetTypeId(), Id("damage"));
    EXPECT_EQ(patient.affects[1]->GetTypeId(), Id("speed"));

    savetest::LogErrors errors;
    Patient other;
    engMemoryFile unknown(Bytes().I32(1).Str("gout").F32(1.0f).F32(0.0f).F32(1.0f).data);
    EXPECT_FALSE(other.Load(unknown));
    // This section stops after the elapsed time, so the duration is missing. Like the unknown name
    // before it, it must fail, log an error and leave no half-read affect in the list.
    engMemoryFile cut(Bytes().I32(1).Str("healt").F32(1.0f).F32(0.0f).data);
    EXPECT_FALSE(other.Load(cut));
    EXPECT_TRUE(other.affects.empty());
    EXPECT_EQ(errors.lines.size(), 2u);
}

TEST_F(AffecterTest, BrokenSectionsFailBeforeAllocating) {
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
        size_t affects;
    };
    // An infinite value has to be stopped at loading: once added to a health total, no later
    // finite change could bring it back.
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"no affects", Bytes().I32(0).data, true, 0},
        {"a negative count is empty", Bytes().I32(-3).data, true, 0},
        {"a count past the end", Bytes().I32(1000000).I32(Id("healt")).data, false, 0},
        {"an unknown type", Bytes().I32(1).I32(12345).F32(1.0f).F32(0.0f).F32(1.0f).data, false, 0},
        {"an infinite value", Bytes().I32(1).I32(Id("healt")).F32(inf).F32(0.0f).F32(1.0f).data, false, 0},
        {"no count", std::string(), false, 0},
    };
    for (const Case& c : cases) {
        savetest::LogErrors errors;
        Patient patient;
        engMemoryFile in(c.bytes);
        EXPECT_EQ(patient.Load(in), c.loads) << c.what;
        // The log must agree with the result: a section that loads, even one with a negative
        // count, logs nothing, and a refused one logs at least one line.
        EXPECT_EQ(errors.lines.empty(), c.loads) << c.what;
        EXPECT_EQ(patient.affects.size(), c.affects) << c.what;
    }
}

TEST_F(AffecterTest, SpeedFactorsMultiplyAndFrostFreezes) {
    Patient patient;
    ASSERT_TRUE(patient.Add(new AffSpeed(0.5f, 1.0f)));
    ASSERT_TRUE(patient.Add(new AffFrost(0.8f, 1.0f)));
    ASSERT_TRUE(patient.Add(new AffDamage(1.5f, 1.0f)));
    patient.Update(0.1f);
    // Speed gives 0.5 and frost 0.8, and 0.5 * 0.8 = 0.4. Frost therefore acts twice, on the speed
    // factor and on the frozen flag.
    EXPECT_NEAR(patient.GetSpeedFactor(), 0.4f, 1e-6f);
    EXPECT_TRUE(patient.IsFrozen());
    EXPECT_NEAR(patient.GetDamageFactor(), 1.5f, 1e-6f);
    // The frame in which they end still counts; the next is plain.
    patient.Update(0.9f);
    EXPECT_NEAR(patient.GetSpeedFactor(), 0.4f, 1e-6f);
    // The affects are applied before the finished ones are removed, so the list is already empty
    // while the factors they set hold until the next Update.
    EXPECT_TRUE(patient.affects.empty());
    patient.Update(0.1f);
    EXPECT_EQ(patient.GetSpeedFactor(), 1.0f);
    EXPECT_FALSE(patient.IsFrozen());
    EXPECT_EQ(patient.GetDamageFactor(), 1.0f);
}

TEST_F(AffecterTest, BeerAndSpeedAreHeldTogetherButASecondSpeedIsDropped) {
    Patient patient;
    EXPECT_TRUE(patient.Add(new AffBeer(1.2f, 30.0f)));
    EXPECT_TRUE(patient.Add(new AffSpeed(0.5f, 30.0f)));
    // For speed and beer, false means the newcomer is dropped and the held one keeps its value and
    // time, unlike health, where the two merge.
    EXPECT_FALSE(patient.Add(new AffSpeed(2.0f, 60.0f)));
    EXPECT_FALSE(patient.Add(new AffBeer(3.0f, 60.0f)));
    ASSERT_EQ(patient.affects.size(), 2u);
    patient.Update(0.1f);
    // 1.2 * 0.5 = 0.6 shows that the first of each kind stayed; the later speed would have given
    // 1.2 * 2.0 = 2.4.
    EXPECT_NEAR(patient.GetSpeedFactor(), 0.6f, 1e-6f);
    // Only health counts as pending, so two affects with almost 30 s still to run add nothing
    // here.
    EXPECT_EQ(patient.PendingValue(), 0.0f);
}

TEST_F(AffecterTest, AHealthAffectAppliesExactlyItsValueEvenWithoutATime) {
    // In the first case each full step gives 10 * 0.3 / 2 = 1.5, so six steps give 9 and the
    // seventh the last 1. With a zero or negative duration the first Update must apply the whole
    // value.
    const struct {
        const char* name;
        float value, duration, step;
        int steps;
    } cases[] = {
        // The last 0.3 s step is cut to the 0.2 s that remain.
        {"10 over 2 s in 0.3 s steps", 10.0f, 2.0f, 0.3f, 7},
        {"no time: all at once", 6.0f, 0.0f, 0.1f, 1},
        {"a negative time: all at once", -4.0f, -1.0f, 0.1f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Patient patient;
        patient.Add(new AffHealt(c.value, c.duration));
        for (int i = 0; i < c.steps; ++i) patient.Update(c.step);
        EXPECT_NEAR(patient.health, 100.0f + c.value, 1e-4f);
        EXPECT_TRUE(patient.affects.empty());
        // One more step after the end must leave the health as it is.
        patient.Update(c.step);
        EXPECT_NEAR(patient.health, 100.0f + c.value, 1e-4f);
    }
}

TEST_F(AffecterTest, ATimelessHealthAffectLeavesNothingToMergeAndANewOneRunsOnItsOwn) {
    AffHealt held(5.0f, 0.0f);
    AffHealt newer(4.0f, 2.0f);
    // A held affect without a duration has nothing left to pass on, so the result is the newer 4
    // over 2 s, not 9. Merge leaves newer unchanged, which lets it be used again below.
    held.Merge(&newer);
    EXPECT_EQ(held.value, 4.0f);
    EXPECT_EQ(held.duration, 2.0f);
    // A held one past its end has no time left to pass on.
    AffHealt over(5.0f, 1.0f);
    // Half a second past its end, an unclamped remainder would be -2.5 over -0.5 s, and the merge
    // would give 1.5 over 1.5 s instead of 4 over 2 s.
    over.elapsed = 1.5f;
    over.Merge(&newer);
    EXPECT_EQ(over.value, 4.0f);
    EXPECT_EQ(over.duration, 2.0f);
}

TEST_F(AffecterTest, AnEmptySectionIsOneZeroAndEveryKindLoadsAsItself) {
    Patient empty;
    engMemoryFile out;
    empty.Save(out);
    EXPECT_EQ(out.Bytes(), Bytes().I32(0).data);

    const char* kinds[] = {"healt", "speed", "frost", "beer", "damage"};
    Bytes section;
    section.I32(5);
    for (const char* kind : kinds) section.I32(Id(kind)).F32(0.5f).F32(0.0f).F32(4.0f);
    engMemoryFile in(section.data);
    Patient loaded;
    ASSERT_TRUE(loaded.Load(in));
    ASSERT_EQ(loaded.affects.size(), 5u);
    EXPECT_NE(dynamic_cast<AffHealt*>(loaded.affects[0].Get()), nullptr);
    // The exact type is compared because a dynamic_cast would also accept a class derived from
    // AffSpeed.
    EXPECT_EQ(typeid(*loaded.affects[1].Get()), typeid(AffSpeed));
    EXPECT_NE(dynamic_cast<AffFrost*>(loaded.affects[2].Get()), nullptr);
    EXPECT_NE(dynamic_cast<AffBeer*>(loaded.affects[3].Get()), nullptr);
    EXPECT_NE(dynamic_cast<AffDamage*>(loaded.affects[4].Get()), nullptr);
    loaded.Update(0.1f);
    // Speed, frost and beer at 0.5 each; frozen by the frost.
    EXPECT_NEAR(loaded.GetSpeedFactor(), 0.125f, 1e-6f);
    EXPECT_TRUE(loaded.IsFrozen());
    // The damage affect's 0.5 stays out of the speed factor, which would otherwise be 0.0625.
    EXPECT_NEAR(loaded.GetDamageFactor(), 0.5f, 1e-6f);
}

}  // namespace

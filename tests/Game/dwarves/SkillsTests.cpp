// A dwarf's skills: the types of the skills file, raising and gaining a
// skill, the all-skills achievement, the rate bonus and the save record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DataFixtures.h"
#include "PlacedWorker.h"
#include "data/PropertyKeywords.h"
#include "dwarves/Skills.h"
#include "dwarves/Worker.h"
#include "framework/core/TextConverter.h"
#include "framework/core/StreamHelpers.h"
#include "net/OnlineAchievements.h"
#include "objects/FlyAwayer.h"

namespace {

// There are four types because a dwarf holds three at most, which leaves one to be refused. The
// number after each property is the factor ApplySkillBonus uses.
const char* const kSkills =
    "<skills>"
    "<skill name='miner' title='Miner' properties='miner=1'/>"
    "<skill name='logger' title='Woodcutter' properties='logger=1'/>"
    "<skill name='climber' title='Climber' properties='climber=0.5'/>"
    "<skill name='swimmer' title='Swimmer' properties='swimmer=0.5'/>"
    "</skills>";

uint32_t Hash(const char* name) { return HashStringBase<32>(name).hash; }

// The list of skill types and the unlocked achievements are shared by the whole program, so both
// are emptied before and after each test. The file is not loaded here: the first lookup that finds
// the list empty reads it.
class SkillsTest : public datatest::DataTest {
protected:
    SkillsTest() {
        PutFile("data/skills.xml", kSkills);
        SkillTypes().clear();
        OnlineAchievements::ClearState();
        dwarf = new testsupport::PlacedWorker(7, vec2<int>(1, 1), world.Get());
    }
    ~SkillsTest() override {
        // The dwarf's skill entries point to elements of the type list, so the dwarf goes before
        // the list is emptied.
        dwarf.Reset();
        SkillTypes().clear();
        OnlineAchievements::ClearState();
    }

    // Adds a new skill by its hash; a null entry tells Add that there is none to raise yet. The
    // reference points into the dwarf's entries, so do not use it after another Give, which may
    // move them.
    SkillEntry& Give(const char* name, float value) {
        EXPECT_TRUE(dwarf->skills.Add(Hash(name), nullptr, value)) << name;
        return dwarf->skills.entries.back();
    }

    Ref<testsupport::PlacedWorker> dwarf;
};

TEST_F(SkillsTest, TheFileGivesTypesInOrderAndLookupsLoadItWhenEmpty) {
    // No explicit load: the first lookup reads the file.
    const SkillType* climber = FindSkillTypeByProperty(PROPERTY_CLIMBER);
    ASSERT_NE(climber, nullptr);
    ASSERT_EQ(SkillTypes().size(), 4u);
    EXPECT_EQ(std::string(climber->name.c_str()), "climber");
    EXPECT_EQ(climber->title, L"Climber");
    EXPECT_EQ(climber->firstProperty, PROPERTY_CLIMBER);
    // Upper case finds the same type, as the hash of a name does not depend on case.
    EXPECT_EQ(FindSkillType(Hash("LOGGER")), &SkillTypes()[1]);
    EXPECT_EQ(FindSkillTypeByProperty(PROPERTY_ID_COUNT), nullptr);
    EXPECT_EQ(FindSkillTypeByProperty(PROPERTY_BREAK), nullptr);

    PutFile("data/skills.xml", "<skills><skill name='climber' title='Kletterer'/></skills>");
    // A reload changes only the titles of names the file still has. The types keep their places,
    // and one the file leaves out, like the miner, keeps its old title.
    ReloadSkillTitles();
    EXPECT_EQ(SkillTypes()[2].title, L"Kletterer");
    EXPECT_EQ(SkillTypes()[0].title, L"Miner");

    // The inner skill is never closed, so the file does not parse. LoadSkills then leaves an empty
    // list instead of the four types it had.
    PutFile("data/skills.xml", "<skills><skill name='x'></skills>");
    LoadSkills();
    EXPECT_TRUE(SkillTypes().empty());
}

// Add works in two ways: with a hash and no entry it starts a skill, with an entry it raises that
// one and ignores the hash of 0. Its answer tells whether anything changed.
TEST_F(SkillsTest, AddRaisesWithADiminishingStepAndRefusesAFourthSkill) {
    SkillEntry& miner = Give("miner", 10.0f);
    EXPECT_FLOAT_EQ(miner.increment, 10.0f);
    const struct {
        float amount;
        float increment;
        // The rows act on one entry, so each value builds on the last: 10 + 9 + 9 + 3 = 31. A
        // raise of 10 yields only 9, a small one of 3 counts in full.
        float value;
    } raises[] = {{10.0f, 9.0f, 19.0f}, {10.0f, 9.0f, 28.0f}, {3.0f, 3.0f, 31.0f}};
    for (const auto& raise : raises) {
        EXPECT_TRUE(dwarf->skills.Add(0, &miner, raise.amount));
        EXPECT_FLOAT_EQ(miner.increment, raise.increment);
        EXPECT_FLOAT_EQ(miner.value, raise.value);
    }
    miner.value = 99.0f;
    // The step that reaches the top is cut to 100 and still counts as a raise. Only the next one,
    // which can change nothing, is refused.
    EXPECT_TRUE(dwarf->skills.Add(0, &miner, 10.0f));
    EXPECT_FLOAT_EQ(miner.value, 100.0f);
    EXPECT_FALSE(dwarf->skills.Add(0, &miner, 10.0f));
    EXPECT_FLOAT_EQ(miner.value, 100.0f);

    EXPECT_FALSE(dwarf->skills.Add(Hash("nosuch"), nullptr, 10.0f));
    Give("logger", 10.0f);
    Give("climber", 10.0f);
    EXPECT_FALSE(dwarf->skills.Add(Hash("swimmer"), nullptr, 10.0f));
    EXPECT_EQ(dwarf->skills.entries.size(), 3u);
}

// Practice adds amount * 0.002 * (100 - value), so the same work teaches less near the top. From
// 10 with 20 that is 20 * 0.002 * 90 = 3.6, giving 13.6. From 99.5 with 1000 it would be 1.0,
// which is cut at 100.
TEST_F(SkillsTest, GainSkillRisesByPracticeAndShowsOnlyWholeSteps) {
    const struct {
        float start;
        float amount;
        float expected;
        // The text appears only when the whole part of the value changes: from 10 to 13.6 shows
        // +3, from 99.5 to 100 shows +1, and 0 to 0.2 shows nothing.
        const char* text;
    } cases[] = {
        {0.0f, 1.0f, 0.2f, nullptr},
        {99.9f, 1.0f, 99.9002f, nullptr},
        {10.0f, 20.0f, 13.6f, "Miner +3"},
        {99.5f, 1000.0f, 100.0f, "Miner +1"},
    };
    SkillEntry& miner = Give("miner", 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // A text left from the case before would hide whether this gain made one.
        dwarf->floatingText.Reset();
        miner.value = c.start;
        dwarf->GainSkill(PROPERTY_MINER, c.amount);
        EXPECT_NEAR(miner.value, c.expected, 1e-4f);
        if (!c.text) {
            EXPECT_EQ(dwarf->floatingText.Get(), nullptr);
            continue;
        }
        ASSERT_NE(dwarf->floatingText.Get(), nullptr);
        EXPECT_EQ(TextConverter::Instance()->WideToUtf8(dwarf->floatingText->text.c_str()), c.text);
        EXPECT_EQ(dwarf->floatingText->AnimationContainer::color, TBaseColor<int>(0, 255, 0, 255));
    }
    // A property no skill of the dwarf has, and a biome level: nothing.
    miner.value = 50.0f;
    // One check at the end covers both calls, as a gain of 100 that got through would lift 50 by
    // 10.
    dwarf->GainSkill(PROPERTY_CLIMBER, 100.0f);
    LevelConfig::Instance()->isBiome = true;
    dwarf->GainSkill(PROPERTY_MINER, 100.0f);
    EXPECT_FLOAT_EQ(miner.value, 50.0f);
}

// All three places must be filled and each value must be a full 100. The second case gives only
// two skills, so its third value is never used.
TEST_F(SkillsTest, ThreeSkillsAtTheTopUnlockTheAchievement) {
    const struct {
        float values[3];
        int count;
        bool unlocked;
    } cases[] = {
        {{100.0f, 100.0f, 99.99f}, 3, false},
        {{100.0f, 100.0f, 0.0f}, 2, false},
        {{100.0f, 100.0f, 100.0f}, 3, true},
    };
    const char* names[] = {"miner", "logger", "climber"};
    for (const auto& c : cases) {
        dwarf->skills.entries.clear();
        OnlineAchievements::ClearState();
        for (int i = 0; i < c.count; ++i) Give(names[i], c.values[i]);
        dwarf->CheckAllSkills();
        EXPECT_EQ(OnlineAchievements::unlocked[13] == 1, c.unlocked) << c.count << " " << c.values[2];
    }
    // A gain to the top runs the check by itself.
    dwarf->skills.entries.clear();
    OnlineAchievements::ClearState();
    Give("miner", 100.0f);
    Give("logger", 100.0f);
    Give("climber", 99.5f);
    // The missing half point is less than this much practice brings, so the third skill stops at
    // exactly 100 and the check passes.
    dwarf->GainSkill(PROPERTY_CLIMBER, 1000.0f);
    EXPECT_EQ(OnlineAchievements::unlocked[13], 1u);
}

// The bonus is rate * (1 + value / 100 * factor). A climber of 50 with the factor 0.5 gives 1 *
// 1.25, a miner of 20 with the factor 1 gives 2 * 1.2 = 2.4. Without the skill the rate comes back
// unchanged.
TEST_F(SkillsTest, TheBonusScalesARateBySkillTimesFactor) {
    const struct {
        const char* skill;
        float value;
        int property;
        float rate;
        float expected;
    } cases[] = {
        {"climber", 50.0f, PROPERTY_CLIMBER, 1.0f, 1.25f},
        {"miner", 20.0f, PROPERTY_MINER, 2.0f, 2.4f},
        {"miner", 20.0f, PROPERTY_SWIMMER, 2.0f, 2.0f},
        {"climber", 0.0f, PROPERTY_CLIMBER, 3.0f, 3.0f},
    };
    for (const auto& c : cases) {
        dwarf->skills.entries.clear();
        Give(c.skill, c.value);
        EXPECT_FLOAT_EQ(dwarf->ApplySkillBonus(c.rate, c.property), c.expected) << c.skill;
        // The effective skill is the plain value without the type's factor, and 0 for a skill the
        // dwarf lacks.
        EXPECT_FLOAT_EQ(dwarf->GetEffectiveSkill(c.property), c.property == PROPERTY_SWIMMER ? 0.0f : c.value);
    }
}

// A record is a count, then for each skill its value, its increment and the hash of its name.
TEST_F(SkillsTest, TheRecordRoundTripsAndMendsTheOldMinerName) {
    const std::string bytes = Written([](engFile& f) {
        WriteInt32(f, 3);
        WriteFloat(f, 12.5f);
        WriteFloat(f, 4.0f);
        WriteUInt32(f, Hash("minner"));
        WriteFloat(f, 30.0f);
        WriteFloat(f, 2.0f);
        // No type has this name. Its entry must still be read to its end before it is dropped, or
        // the climber after it would be read from the wrong place.
        WriteUInt32(f, Hash("gone"));
        WriteFloat(f, 40.0f);
        WriteFloat(f, 3.0f);
        WriteUInt32(f, Hash("climber"));
    });
    Skills skills;
    ASSERT_TRUE(skills.Load(*Reading(bytes)));
    ASSERT_EQ(skills.entries.size(), 2u);
    EXPECT_EQ(std::string(skills.entries[0].type->name.c_str()), "miner");
    EXPECT_FLOAT_EQ(skills.entries[0].value, 12.5f);
    EXPECT_FLOAT_EQ(skills.entries[0].increment, 4.0f);
    EXPECT_EQ(std::string(skills.entries[1].type->name.c_str()), "climber");

    const std::string saved = Written([&](engFile& f) { skills.Save(f); });
    Skills again;
    ASSERT_TRUE(again.Load(*Reading(saved)));
    ASSERT_EQ(again.entries.size(), 2u);
    EXPECT_EQ(again.entries[0].type, skills.entries[0].type);
    EXPECT_FLOAT_EQ(again.entries[1].value, 40.0f);
    // Saving the loaded copy again must give the same bytes, which also covers fields not compared
    // one by one.
    EXPECT_EQ(Written([&](engFile& f) { again.Save(f); }), saved);
}

TEST_F(SkillsTest, ABrokenRecordIsRefusedWithoutTrustingItsCount) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"negative count", Written([](engFile& f) { WriteInt32(f, -1); })},
        {"count beyond the bytes", Written([](engFile& f) {
             // The count promises 2147483647 entries while only four bytes follow, so it has to be
             // checked against what is left before anything is sized by it.
             WriteInt32(f, 0x7fffffff);
             WriteFloat(f, 1.0f);
         })},
        {"cut entry", Written([](engFile& f) {
             WriteInt32(f, 1);
             WriteFloat(f, 1.0f);
             WriteFloat(f, 1.0f);
             // One byte stands where the four of the name's hash belong, so the count is fine and
             // the entry itself breaks off.
             WriteUInt8(f, 1);
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Skills skills;
        // An entry is put in beforehand to show that a failed load also throws out what was there.
        skills.entries.push_back(SkillEntry());
        EXPECT_FALSE(skills.Load(*Reading(c.bytes)));
        EXPECT_TRUE(skills.entries.empty());
    }
    // The log gathers over all cases; the negative count and the oversized one each have to leave
    // a line.
    EXPECT_GE(log->CountContaining(L"Skills::Load() count out of range"), 2u);
}

}  // namespace

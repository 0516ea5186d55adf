// The dwarf as a target: its defence from worn armour, the skills and
// achievements its kills bring, the match statistics, and the soul-keep
// signal.
#include <gtest/gtest.h>

#include <string>

#include "DwarfWorkFixtures.h"
#include "EnemyStub.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "net/OnlineAchievements.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"

namespace {

// The armour comes in two forms, a plain number and a percentage, and the shirt has none. The
// class decides which equipment slot an item goes to.
const char* const kTargetResources =
    "<resource name='cap' application='creature' class='helmet' properties='armor=0.5'/>"
    "<resource name='mail' application='creature' class='cloth' properties='armor=0.5'/>"
    "<resource name='greaves' application='creature' class='boots' properties='armor=0.5'/>"
    "<resource name='half_cap' application='creature' class='helmet' properties='armor=50%'/>"
    "<resource name='shirt' application='creature' class='cloth'/>";

const char* const kTargetSkills =
    "<skills>"
    "<skill name='archer' title='Archer' properties='archer=1'/>"
    "<skill name='mage' title='Mage' properties='mage=1'/>"
    "<skill name='swordsman' title='Swordsman' properties='swordsman=1'/>"
    "<skill name='hunter' title='Hunter' properties='hunter=1'/>"
    "</skills>";

// Skill types, achievements, match totals and the arrow count outlive a single dwarf, so they are
// cleared both before and after each test.
class DwarfTargetTest : public dwarftest::DwarfWorkTest {
protected:
    DwarfTargetTest() {
        LoadTables(kTargetResources);
        LoadFixtureBlocks("<block name='shrine' file='gfx/shrine' draw_layer='back' properties='soul_keep'/>");
        // Lets a map row place the shrine block with the letter s, which the soul test uses.
        legend['s'] = worldtest::MapSymbol{"", "shrine", 0, 0};
        Map({"######", "#....#", "######"});
        // The file has to be there before the type table is emptied: the skills are looked up
        // again after that, and Fighter expects to find all four.
        PutFile("data/skills.xml", kTargetSkills);
        SkillTypes().clear();
        OnlineAchievements::ClearState();
        ResetMatchStats();
        Worker::arrowKills = 0;
    }
    ~DwarfTargetTest() override {
        SkillTypes().clear();
        OnlineAchievements::ClearState();
        ResetMatchStats();
        Worker::arrowKills = 0;
        // One test turns isBiome on in this shared instance; left alone, damage would count in
        // later tests too.
        LevelConfig::ClearInstance();
    }

    // A dwarf that knows the four fighting skills at 0.
    Ref<Worker> Fighter() {
        Ref<Worker> dwarf = Dwarf({2, 1});
        // Makes room for all four skills. They are added in the order of the list below, so
        // entries[1] is mage, which the revival test relies on.
        dwarf->skills.capacity = 4;
        for (const char* name : {"archer", "mage", "swordsman", "hunter"})
            EXPECT_TRUE(dwarf->skills.Add(HashStringBase<32>(name).hash, nullptr, 0.0f)) << name;
        return dwarf;
    }

    // The kind is all that the tests set on a victim, as it decides which skill and which totals a
    // kill touches. The stub lives as long as a reference to it, so one used through Get() must be
    // held for the length of the call.
    static Ref<EnemyStub> Victim(int kind) {
        Ref<EnemyStub> victim(new EnemyStub());
        victim->kind = kind;
        return victim;
    }
};

TEST_F(DwarfTargetTest, WornArmourDividesTheDamage) {
    // The factor is 1 / (1 + the armour worn). Three pieces of 0.5 give 1 / 2.5 = 0.4, so 10
    // damage becomes 4. For half_cap, 50% of 0.1 is 0.05, hence 1 / 1.05. With nothing worn the
    // factor is 1 although the base armour is 0.1, so the base counts just through percentages.
    const struct {
        const char* name;
        std::vector<const char*> worn;
        float factor;
    } cases[] = {
        {"nothing worn", {}, 1.0f},
        {"0.5 in helmet, clothes and boots: 1 / 2.5", {"cap", "mail", "greaves"}, 0.4f},
        {"a percentage is of the base armour 0.1", {"half_cap"}, 1.0f / 1.05f},
        {"clothes without armour add nothing", {"shirt"}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({2, 1});
        dwarf->baseArmor = 0.1f;
        for (const char* item : c.worn) {
            const int resource = Resource(item);
            // The slot is read from the resource itself, so Resource must have found the item: its
            // number is used as an index.
            dwarf->equipment[world->resources[static_cast<size_t>(resource)].equipSlot] = resource;
        }
        EXPECT_FLOAT_EQ(dwarf->GetDefenceFactor(), c.factor);
        EXPECT_FLOAT_EQ(dwarf->ScaledDefence(10.0f), 10.0f * c.factor);
    }
}

TEST_F(DwarfTargetTest, AKillTrainsTheSkillOfItsWeapon) {
    // The victim is looked at as well as the weapon: an arrow trains archer on a monster but
    // hunter on an animal, and a blow trains swordsman on a monster but nothing on an animal.
    const struct {
        const char* name;
        int victim;
        int weapon;
        bool ranged;
        const char* skill;  // null: none
    } cases[] = {
        {"an arrow into a monster", 0x8C03, PROPERTY_ARROW, true, "archer"},
        {"a fireball", 0x8C03, PROPERTY_MAGIC_FIREBALL, true, "mage"},
        {"a spark", 0x8C03, PROPERTY_MAGIC_SPARK, true, "mage"},
        {"another ranged weapon kind grants nothing", 0x8C03, PROPERTY_BULLET, true, nullptr},
        {"a blow", 0x8C03, 0, false, "swordsman"},
        {"an arrow into an animal", 0x4401, PROPERTY_ARROW, true, "hunter"},
        {"an animal struck down", 0x4401, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Fighter();
        dwarf->ranged = c.ranged ? 1 : 0;
        Ref<EnemyStub> victim = Victim(c.victim);
        dwarf->OnKill(victim.Get(), c.weapon);
        for (const SkillEntry& entry : dwarf->skills.entries) {
            // A null skill makes this false before any hash is taken, so all four entries must
            // then stay at 0. Otherwise one gains 0.2 and the other three nothing.
            const bool trained = c.skill && entry.type->name == HashStringBase<32>(c.skill);
            EXPECT_FLOAT_EQ(entry.value, trained ? 0.2f : 0.0f) << entry.type->name.ToString();
        }
        // The kill is counted even when it trains no skill.
        EXPECT_EQ(dwarf->killCount, 1);
    }
}

TEST_F(DwarfTargetTest, TheHundredthKillUnlocksAndEveryLaterKillAsksAgain) {
    Ref<Worker> dwarf = Dwarf({2, 1});
    Ref<EnemyStub> victim = Victim(0x8C03);
    // Runs 99 times, leaving both counts one short, so the next arrow is the hundredth kill and
    // the hundredth arrow kill at once.
    for (int kill = 1; kill < 100; ++kill) dwarf->OnKill(victim.Get(), PROPERTY_ARROW);
    EXPECT_EQ(OnlineAchievements::unlocked[12], 0u);
    EXPECT_EQ(OnlineAchievements::unlocked[15], 0u);
    dwarf->OnKill(victim.Get(), PROPERTY_ARROW);
    EXPECT_EQ(OnlineAchievements::unlocked[12], 1u);
    EXPECT_EQ(OnlineAchievements::unlocked[15], 1u);
    OnlineAchievements::ClearState();
    // Kill 101 is a blow, so it can ask again just for entry 12, which follows the dwarf's own
    // kills.
    dwarf->OnKill(victim.Get(), 0);
    EXPECT_EQ(OnlineAchievements::unlocked[12], 1u);
    // The arrow count is every dwarf's.
    OnlineAchievements::ClearState();
    Ref<Worker> other = Dwarf({3, 1}, 71);
    // The second dwarf's first kill is arrow kill 101 of the shared count, so entry 15 unlocks,
    // while its own count of 1 leaves entry 12 alone. Clearing the achievements did not reset the
    // arrow count.
    other->OnKill(victim.Get(), PROPERTY_ARROW);
    EXPECT_EQ(Worker::arrowKills, 101);
    EXPECT_EQ(OnlineAchievements::unlocked[15], 1u);
    EXPECT_EQ(OnlineAchievements::unlocked[12], 0u);
}

TEST_F(DwarfTargetTest, KillsAndDamageCountInTheMatchOnlyForThisSidesDwarves) {
    // A match level: its totals count.
    Game* match = new Game();
    match->multiplayer = 1;
    CurrentWorld = world.Get();
    Ref<Worker> dwarf = Dwarf({2, 1});
    Ref<Worker> copy = Dwarf({3, 1}, 71);
    copy->remote = 1;
    // Worker has a remote member of its own that hides the base class's, so the base one is set by
    // its qualified name. Both are needed to make this dwarf a full copy.
    copy->BaseIdentifierItem::remote = true;
    for (Worker* w : {dwarf.Get(), copy.Get()}) {
        w->OnKill(Victim(0x8C22).Get(), 0);
        w->OnKill(Victim(0x1810).Get(), 0);
    }
    // Both dwarves made the same two kills. Had the copy's been counted, these totals would be 2
    // and 40.
    EXPECT_FLOAT_EQ(MatchTotals.own[0], 1.0f);
    EXPECT_FLOAT_EQ(MatchTotals.own[4], 20.0f);
    EXPECT_EQ(copy->killCount, 0);

    // Damage counts on a biome level.
    Ref<EnemyStub> victim = Victim(0x8C03);
    // Dealt before isBiome is set, so it adds nothing. Of the three hits after that, the copy's
    // and the one without a victim are left out, and the total is 3.
    dwarf->OnDamageDealt(victim.Get(), 3.0f, 0);
    EXPECT_FLOAT_EQ(MatchTotals.own[2], 0.0f);
    LevelConfig::Instance()->isBiome = true;
    dwarf->OnDamageDealt(victim.Get(), 3.0f, 0);
    copy->OnDamageDealt(victim.Get(), 3.0f, 0);
    dwarf->OnDamageDealt(nullptr, 3.0f, 0);
    EXPECT_FLOAT_EQ(MatchTotals.own[2], 3.0f);
}

TEST_F(DwarfTargetTest, TheLeavingSoulStaysOnlyWhereSomethingKeepsIt) {
    // A soul in phase 1 goes to 2 if the map holds a soul_keep block and to 0 if not. Any other
    // phase or signal key leaves it as it was.
    const struct {
        const char* name;
        int phase;
        bool shrine;
        const char* key;
        int after;
    } cases[] = {
        {"a shrine keeps it", 1, true, "soul_keep", 2},
        {"nothing keeps it", 1, false, "soul_keep", 0},
        {"only a leaving soul", 3, true, "soul_keep", 3},
        {"another key", 1, true, "alive", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The map is built anew for each case, so a shrine from the case before cannot keep the
        // soul.
        Map({"######", c.shrine ? "#s...#" : "#....#", "######"});
        Ref<Worker> dwarf = Dwarf({2, 1});
        dwarf->soulPhase = c.phase;
        dwarf->OnSignal(c.key);
        EXPECT_EQ(dwarf->soulPhase, c.after);
    }
}

TEST_F(DwarfTargetTest, ADwarfBroughtBackTakesTheFallenOnesSkillsAndLooks) {
    Ref<Worker> fallen = Fighter();
    fallen->skills.entries[1].value = 30.0f;
    Ref<Worker> revived = Dwarf({3, 1}, 71);
    AISlotRecord beard;
    beard.name = HashStringBase<32>("beard");
    AISlotRecord cloak;
    cloak.name = HashStringBase<32>("cloak");
    // The records are put on the revived dwarf before the pick and colour are set and on the
    // fallen one after, so the slots agree in name and differ just in what CopyFrom has to bring
    // over.
    revived->animationSlots[0] = {beard};
    revived->animationSlots[1] = {cloak};
    beard.pick = 2;
    cloak.color = TBaseColor3<int>(1, 2, 3);
    fallen->animationSlots[0] = {beard};
    fallen->animationSlots[1] = {cloak};

    revived->CopyFrom(*fallen);
    // The revived dwarf was given no skills, so all four entries, with the mage value of 30, must
    // come from the fallen one.
    ASSERT_EQ(revived->skills.entries.size(), 4u);
    EXPECT_EQ(revived->skills.entries[1].type, FindSkillType(HashStringBase<32>("mage").hash));
    EXPECT_EQ(revived->skills.entries[1].value, 30.0f);
    EXPECT_EQ(revived->animationSlots[0][0].pick, 2);
    EXPECT_EQ(revived->animationSlots[1][0].color.b, 3);
}

}  // namespace

// The dwarf's armoury: the weapon it fights with, one strike (a blow, a
// volley, a staff's spell), the spell it picks, its damage with its skills,
// the ammunition it may shoot, the firing position, the weapon on the
// skeleton, what its death leaves and the diver helm; on an ASCII-map world
// with real dwarves on the board's roster.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "EnemyStub.h"
#include "LobbyFixtures.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMakers.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/Skills.h"
#include "framework/core/Random.h"
#include "net/Lobby.h"
#include "objects/MissileWeapon.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"

namespace strikestest {

// The tests' expected numbers come from these properties: the bow's attack=4 is added to its
// arrow's, the blade gives back 50% of its blow, and the pistol has no attack, so the dwarf's own
// value stands in. Saw and lamp share attack=3, which the tie case of the weapon choice relies on.
// Changing a value here changes results several tests away.
const char* const kArmoury =
    "<resource name='hammer' application='creature' class='weapon' properties='attack=10,iron'/>"
    "<resource name='blade' application='creature' class='weapon' properties='sword,attack=8,get_healt=50%'/>"
    "<resource name='club' application='creature' class='weapon' properties='attack=6'/>"
    "<resource name='rifle' application='creature' class='weapon' "
    "properties='missile,rifle,heavy=3,distance=8,accuracy=0.6'/>"
    "<resource name='pistol' application='creature' class='weapon' properties='missile,pistol,distance=5'/>"
    "<resource name='bow' application='creature' class='weapon' properties='missile,distance=7,accuracy=0.5,attack=4'/>"
    "<resource name='bullets' application='creature' properties='bullet,attack=2'/>"
    "<resource name='arrows' application='creature' properties='arrow,attack=3'/>"
    "<resource name='fire_arrows' application='creature' properties='arrow,attack=5'/>"
    "<resource name='endless_arrows' application='creature' properties='arrow,infinity_count'/>"
    "<resource name='staff' application='creature' class='weapon' "
    "properties='missile,magic_staff=3,distance=7,attack=4'/>"
    "<resource name='fire_spell' application='creature' "
    "properties='magic_elexir,magic_item=magic_fireball,attack=1,time=5'/>"
    "<resource name='spark_spell' application='creature' "
    "properties='magic_elexir,magic_item=magic_spark,attack=1,infinity_count'/>"
    "<resource name='pick' application='creature' class='tool1' properties='apply_tool1,attack=2'/>"
    "<resource name='saw' application='creature' class='tool2' properties='apply_tool2,attack=3'/>"
    "<resource name='lamp' application='creature' class='item' properties='attack=3'/>"
    "<resource name='bag' application='creature' class='item' properties='capacity=2'/>"
    "<resource name='diver' application='creature' class='helmet' properties='diver_helm'/>"
    "<resource name='cap' application='creature' class='helmet'/>"
    "<resource name='shirt' application='creature' class='cloth' properties='base_cloth'/>"
    "<resource name='fist' application='creature' class='weapon' properties='base_weapon'/>"
    "<resource name='stone' application='minning'/>";

// A spell resource finds its item through magic_item: fire_spell names magic_fireball, the
// property that the item fireball carries. The fireball has a radius and the spark has none.
const char* const kSpellItems =
    "<items>"
    "<item name='fireball' properties='magic_fireball,creature=monster,radius=2'/>"
    "<item name='spark' properties='magic_spark,creature=monster'/>"
    "</items>";

// Each skill has factor 1, so a skill value reads as a percentage: swordsman 50 turns a blow of 10
// into 15.
const char* const kSkills =
    "<skills>"
    "<skill name='swordsman' title='Fighter' properties='swordsman=1'/>"
    "<skill name='archer' title='Archer' properties='archer=1'/>"
    "<skill name='hunter' title='Hunter' properties='hunter=1'/>"
    "</skills>";

// All the names share one file, so a test can tell sounds apart by name alone.
const char* const kSounds =
    "<sounds>"
    "<sound name='hit_body_body' file='sfx/a.ogg'/><sound name='hit_metal_body' file='sfx/a.ogg'/>"
    "<sound name='hit_metall_metall' file='sfx/a.ogg'/><sound name='bow' file='sfx/a.ogg'/>"
    "<sound name='rifle_shot' file='sfx/a.ogg'/><sound name='heavy_rifle_shot' file='sfx/a.ogg'/>"
    "<sound name='pistol_shot' file='sfx/a.ogg'/>"
    "</sounds>";

// A foe that keeps what it was dealt.
class StrikeTarget : public EnemyStub {
public:
    // Only the record changes; health stays as it was, so the foe can be struck again in case
    // after case. Both counters add up over calls, and a test that compares taken per case has to
    // zero it first.
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override {
        (void)attacker;
        (void)damageKind;
        taken += amount;
        ++hits;
    }
    // The cases use class 2 for a foe that fights and class 8 for one that does not. That decides
    // both the limited spells and whether a shooter leaves a foe standing beside it.
    int GetThreatClass() override { return threat; }
    float GetAttack() override { return attack; }
    float taken = 0.0f;
    int hits = 0;
    int threat = 2;
    float attack = 1.0f;
};

// Each test gets a fresh world with one dwarf at {1,1} already attacking one foe at {8,1}, seven
// cells away, which is the bow's range. The tests call the dwarf's methods directly, or run its
// Update, and read the result from the foe, the stock, the missiles and the sounds.
class StrikesTest : public dwarftest::DwarfWorkTest {
protected:
    // The resource table is loaded first, because everything after it that names a weapon, an
    // arrow or a spell looks it up there by name.
    StrikesTest() {
        LoadTables(kArmoury);
        LoadFixtureBlocks();
        // Rows 0 and 1 are open and row 2 is solid, so {1,2} can serve as a blocked cell in the
        // death test.
        Map({"..........", "..........", "##########"});
        PutFile("data/items.xml", kSpellItems);
        world->LoadItems("data/items.xml");
        PutFile("data/skills.xml", kSkills);
        // The skill types are global and outlive a test. They are emptied here, with the new file
        // in place, and again in the destructor, so no other test's types are found.
        SkillTypes().clear();
        PutFile("data/sounds.xml", kSounds);
        PutFile("sfx/a.ogg", "ogg");
        // Without this the new sound system would still be in its opening silence when the tests
        // look for the sounds they caused.
        Sounds::Instance()->startupSilence = 0.0f;
        // Casts are stamped with this clock, so a spell cast at 95 has rested five seconds.
        GameClock = 100.0f;
        SeedRandom(11);
        dwarf = Dwarf({1, 1});
        // The base attack is the part the rifle adds to its bullet, and what a weapon without an
        // attack strikes with.
        dwarf->attackValue = 1.0f;
        foe = new StrikeTarget();
        foe->kind = 0x8C03;
        foe->cell = {8, 1};
        // The middle of cell {8,1} at 40 units a cell: 8.5 * 40 = 340 across and 1.5 * 40 = 60 up.
        // Cell and position are separate fields, so a test that moves the foe must keep both in
        // step where both matter.
        foe->position = vec2<float>(8.5f * 40.0f, 1.5f * 40.0f);
        foe->health = foe->maxHealth = 20.0f;
        dwarf->target = foe.Get();
        dwarf->SetJob(AIAction::Attack);
        dwarf->SetState(AIAction::Attack);
    }
    // The references are dropped by hand because members are destroyed only after this body has
    // run, when the skill types and the sounds would already be gone.
    ~StrikesTest() override {
        dwarf.Reset();
        foe.Reset();
        SkillTypes().clear();
        Sounds::ClearInstance();
        GameClock = 0.0f;
    }

    // Writes the stock straight into the resource, with none of the world's bookkeeping, while
    // Stock reads it back through the world's own query.
    void SetStock(const char* name, int n) { world->resources[static_cast<size_t>(Resource(name))].stock = n; }
    int Stock(const char* name) { return world->GetResourceAmount(Resource(name)); }
    // Puts the weapon in the slot and in the hand at once and sets the ranged flag by hand. It
    // bypasses Equip, so no ammunition is added and a shooting test must fill the list itself.
    void Hold(const char* name, bool ranged) {
        dwarf->equipment[SLOT_WEAPON] = Resource(name);
        dwarf->weaponIndex = Resource(name);
        dwarf->ranged = ranged ? 1 : 0;
    }
    void Skill(const char* name, float value) {
        // A failed ASSERT in a helper leaves the helper, not the test that called it; the test is
        // marked as failed but runs on.
        ASSERT_TRUE(dwarf->skills.Add(HashStringBase<32>(name).hash, nullptr, value)) << name;
    }
    // The pointers are borrowed from the world's list, so they must not be used after
    // dynamicObjects is cleared.
    std::vector<MissileWeapon*> Missiles() const {
        std::vector<MissileWeapon*> out;
        for (const Ref<DynamicEntity>& object : world->dynamicObjects)
            if (auto* missile = dynamic_cast<MissileWeapon*>(object.Get())) out.push_back(missile);
        return out;
    }
    // Names are copied out in the order of the instances, so two equal shots give two equal
    // entries. Empty voices and voices without a sound are skipped.
    std::vector<std::string> SoundsPlayed() const {
        std::vector<std::string> out;
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
            if (voice && voice->sound) out.push_back(voice->sound->name.c_str());
        return out;
    }
    // The throw's lift as the missile took it: level with the target and
    // far, its upward speed is lift / 6 of the missile's speed.
    static float Lift(const MissileWeapon& missile) { return missile.velocity.y * 6.0f / MissileWeapon::SPEED; }

    Ref<Worker> dwarf;
    Ref<StrikeTarget> foe;
};

// --- strikes -----------------------------------------------------------

TEST_F(StrikesTest, AVolleyFiresOneBulletPerUnitLeftWithItsSoundAndItsLift) {
    // The lift has a random part, so the bounds below are tried on five different draws.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        world->dynamicObjects.clear();
        Sounds::Instance()->StopAll();
        // Every missile fired raises this count, so it must start at zero for each seed to end at
        // two.
        foe->missCount = 0;
        Hold("rifle", true);
        dwarf->ammunition = {Resource("bullets")};
        // Two bullets give two missiles from a single call and leave the stock empty.
        SetStock("bullets", 2);

        dwarf->ShootRanged();

        const std::vector<MissileWeapon*> shot = Missiles();
        ASSERT_EQ(shot.size(), 2u);
        EXPECT_EQ(Stock("bullets"), 0);
        EXPECT_EQ(SoundsPlayed(), (std::vector<std::string>{"heavy_rifle_shot", "heavy_rifle_shot"}));
        EXPECT_EQ(foe->missCount, 2);
        for (size_t k = 0; k < shot.size(); ++k) {
            const float lift = Lift(*shot[k]);
            // Each further bullet of the volley flies 0.3 lower. The first falls between -0.2 and
            // -0.05, the second between -0.5 and -0.35. The ranges do not overlap, so the missiles
            // must also come in firing order. The 1e-4 allows for float rounding in Lift.
            EXPECT_GT(lift, -0.2f - 0.3f * static_cast<float>(k) - 1e-4f) << k;
            EXPECT_LE(lift, -0.05f - 0.3f * static_cast<float>(k) + 1e-4f) << k;
            EXPECT_EQ(shot[k]->displaySize, 6);
            // The range comes from the rifle's distance=8, while the missile's resource is the
            // bullet and not the gun.
            EXPECT_EQ(shot[k]->effectiveDistance, 8.0f);
            EXPECT_EQ(shot[k]->resourceIndex, Resource("bullets"));
            // The bullet's attack plus the rifle's blow (the base attack).
            EXPECT_FLOAT_EQ(shot[k]->damage, 2.0f + 1.0f);
        }
        EXPECT_FALSE(dwarf->attackState);
    }
}

// Damage is the arrow's attack plus the bow's 4: 5 + 4 = 9 for the fire arrow, 3 + 4 = 7 for the
// plain one and 0 + 4 = 4 for the endless one, which has no attack. A kind with units left after
// the shot stays listed even when another kind flew.
TEST_F(StrikesTest, TheStrongestArrowInStockFliesAndEmptyKindsLeaveTheList) {
    const struct {
        const char* what;
        int arrows, fireArrows;
        const char* flies;
        float power;
        std::vector<const char*> listAfter;
    } cases[] = {
        {"the stronger kind", 3, 2, "fire_arrows", 5.0f + 4.0f, {"arrows", "fire_arrows"}},
        {"an empty kind goes", 3, 0, "arrows", 3.0f + 4.0f, {"arrows"}},
        {"nothing left: the endless kind", 0, 0, "endless_arrows", 0.0f + 4.0f, {"endless_arrows"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world->dynamicObjects.clear();
        Hold("bow", true);
        SetStock("arrows", c.arrows);
        SetStock("fire_arrows", c.fireArrows);
        SetStock("endless_arrows", 1);
        // ShootRanged edits this list, so each case has to start from the full one.
        dwarf->ammunition = {Resource("arrows"), Resource("fire_arrows")};

        dwarf->ShootRanged();

        const std::vector<MissileWeapon*> shot = Missiles();
        ASSERT_EQ(shot.size(), 1u);
        EXPECT_EQ(shot[0]->resourceIndex, Resource(c.flies));
        EXPECT_FLOAT_EQ(shot[0]->damage, c.power);
        // An arrow is shown at size 40, a bullet at 6.
        EXPECT_EQ(shot[0]->displaySize, 40);
        std::vector<int32_t> expected;
        for (const char* name : c.listAfter) expected.push_back(Resource(name));
        EXPECT_EQ(dwarf->ammunition, expected);
    }
    // No arrow at all, not even an endless one: nothing flies.
    world->dynamicObjects.clear();
    // The endless kind still needs a unit in stock: infinity_count does not help when the amount
    // is zero.
    SetStock("endless_arrows", 0);
    dwarf->ammunition.clear();
    dwarf->ShootRanged();
    EXPECT_TRUE(Missiles().empty());
}

// The skill closes its share of what is missing: accuracy = base + (1 - base) * skill / 100. With
// the bow's 0.5 a skill of 50 gives 0.5 + 0.5 * 0.5 = 0.75, and 100 gives exactly 1.
TEST_F(StrikesTest, TheArchersSkillClosesTheGapToPerfectAim) {
    const struct {
        float archer;  // the skill's value; its factor is 1
        float accuracy;
    } cases[] = {{0.0f, 0.5f}, {50.0f, 0.75f}, {100.0f, 1.0f}};
    SetStock("arrows", 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archer);
        world->dynamicObjects.clear();
        // Skills are added to the list, so the previous case's archer must go before the next one
        // is put in.
        dwarf->skills.entries.clear();
        if (c.archer > 0.0f) Skill("archer", c.archer);
        Hold("bow", true);
        dwarf->ammunition = {Resource("arrows")};
        dwarf->ShootRanged();
        const std::vector<MissileWeapon*> shot = Missiles();
        ASSERT_EQ(shot.size(), 1u);
        EXPECT_NEAR(shot[0]->accuracy, c.accuracy, 1e-3f);
        // The skill improves the aim and leaves the range at the bow's 7.
        EXPECT_EQ(shot[0]->effectiveDistance, 7.0f);
    }
}

// Iron alone does not ring: the hammer sounds of metal on kinds 35850 and 0x1810 but like a bare
// blow on 0x8C03. The blade heals 50% of its 8, so health goes from 2 to 6; the maximum of 20
// leaves room for the whole gain.
TEST_F(StrikesTest, ABlowHurtsTheTargetHealsWithItsShareAndSoundsByMetalAndTarget) {
    const struct {
        const char* weapon;
        int kind;
        const char* sound;
        float gain;
    } cases[] = {
        {"hammer", 35850, "hit_metall_metall", 0.0f},   // iron on bones
        {"hammer", 0x1810, "hit_metall_metall", 0.0f},  // iron on a building
        {"hammer", 0x8C03, "hit_body_body", 0.0f},
        {"blade", 35850, "hit_metal_body", 4.0f},  // half the blade's 8 back
        {"club", 0x8C03, "hit_body_body", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + " " + std::to_string(c.kind));
        Sounds::Instance()->StopAll();
        foe->kind = c.kind;
        foe->taken = 0.0f;
        dwarf->health = 2.0f;
        dwarf->maxHealth = 20.0f;
        Hold(c.weapon, false);
        dwarf->ShootRanged();
        // The dwarf has no fighting skill and a damage factor of 1 here, so the blow is exactly
        // the weapon's attack from the table.
        const float expected =
            world->resources[static_cast<size_t>(Resource(c.weapon))].properties.GetFloat(PROPERTY_ATTACK, 1.0f, 0.0f);
        EXPECT_FLOAT_EQ(foe->taken, expected);
        EXPECT_FLOAT_EQ(dwarf->health, 2.0f + c.gain);
        EXPECT_EQ(SoundsPlayed(), std::vector<std::string>{c.sound});
    }
    // The dwarf's damage factor scales the blow.
    foe->taken = 0.0f;
    dwarf->SetDamageFactor(1.5f);
    Hold("club", false);
    dwarf->ShootRanged();
    // The club's 6 * 1.5 = 9.
    EXPECT_FLOAT_EQ(foe->taken, 9.0f);
}

// Only a blow at the other player's own dwarf in a network game counts as
// fighting the opponent.
TEST_F(StrikesTest, AShotAtTheOtherPlayersDwarfMarksTheMatchAsFought) {
    // Three things must hold together: a running network game, a foe driven by the other side, and
    // the dwarf kind 0x8C22. Each of the last three rows takes away just one of them.
    const struct {
        const char* name;
        bool online;
        bool remote;
        int kind;
        bool fought;
    } cases[] = {
        {"the rival's dwarf in a network game", true, true, 0x8C22, true},
        {"a monster in a network game", true, true, 0x8C03, false},
        {"our own copy of a rival dwarf", true, false, 0x8C22, false},
        {"a rival dwarf offline", false, true, 0x8C22, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is global and a strike only raises it, so it is lowered before every case and
        // once more after the loop.
        FoughtOpponent = false;
        if (c.online) {
            nettest::InstallPlayingLobby(true, 0);
            (new Game())->multiplayer = 1;
        }
        foe->kind = c.kind;
        foe->remote = c.remote;
        Hold("club", false);
        dwarf->ShootRanged();
        EXPECT_EQ(FoughtOpponent, c.fought);
        // The game and the lobby are removed after each case; otherwise the offline row, which
        // comes last, would still run inside the network game of the rows before it.
        Game::ClearInstance();
        LobbyInstance::ClearInstance();
    }
    FoughtOpponent = false;
    foe->remote = false;
}

TEST_F(StrikesTest, AStaffWithoutASpellFallsToMeleeWithItsOwnDamage) {
    // Going ranged with a staff makes ShootRanged look for a spell first. When there is none, this
    // call only switches the dwarf over: ranged goes off, the state is cleared and the cast rest
    // of 5 starts.
    Hold("staff", true);
    dwarf->ShootRanged();
    // No spell: nothing cast, the dwarf stands, and no longer shoots.
    EXPECT_EQ(foe->hits, 0);
    EXPECT_FALSE(dwarf->ranged);
    EXPECT_EQ(dwarf->state, AIAction::None);
    EXPECT_FLOAT_EQ(dwarf->castTimer, 5.0f);
    // The second call finds ranged off and takes the melee way, so the staff hits with its own
    // attack=4.
    dwarf->ShootRanged();
    EXPECT_EQ(foe->hits, 1);
    EXPECT_FLOAT_EQ(foe->taken, 4.0f);
}

// Engaging with a staff starts the rest of the limited spells unless one
// already runs.
TEST_F(StrikesTest, EngagingWithAStaffStartsTheCastRest) {
    // A timer at 0 is set to 5, while one already at 2 keeps running and is not stretched back to
    // 5.
    for (const float before : {0.0f, 2.0f}) {
        SCOPED_TRACE(before);
        Hold("staff", true);
        dwarf->castTimer = before;
        // The dwarf must be idle for ReturnToIdle to engage the target it still has; that
        // engagement raises staffFlag and starts the rest.
        dwarf->SetJob(AIAction::None);
        dwarf->SetState(AIAction::None);
        dwarf->ReturnToIdle();
        EXPECT_TRUE(dwarf->staffFlag);
        EXPECT_FLOAT_EQ(dwarf->castTimer, before > 0.0f ? before : 5.0f);
    }
}

TEST_F(StrikesTest, AStaffCastTakesTheSpellFromTheStockAndRemembersWhen) {
    SetStock("fire_spell", 2);
    foe->kind = 0x8C03;
    foe->maxHealth = 20.0f;
    Hold("staff", true);
    // A running cast rest would rule out the limited fire spell, and with no spark in stock
    // nothing would be cast at all.
    dwarf->castTimer = 0.0f;
    dwarf->ShootRanged();
    EXPECT_TRUE(dwarf->ranged);
    EXPECT_EQ(Stock("fire_spell"), 1);
    ASSERT_EQ(dwarf->spellCasts.size(), 1u);
    EXPECT_EQ(dwarf->spellCasts[0].spell, Resource("fire_spell"));
    EXPECT_FLOAT_EQ(dwarf->spellCasts[0].time, 100.0f);
    // The choice is used up by the cast, so the next strike has to choose anew.
    EXPECT_EQ(dwarf->selectedSpell, -1);
    // The spell does the harm, not the staff.
    EXPECT_EQ(foe->hits, 0);
}

// The fire spell has time=5 and the clock stands at 100. Cast at 97 it has rested 3 seconds, and
// at 95 exactly 5, which is still too short; at 94.9 it has rested 5.1 and may be cast again. The
// spark is not stocked, so a resting fire spell means no spell at all.
TEST_F(StrikesTest, ASpellRestsForItsTimeAfterACast) {
    const struct {
        float castAt;
        bool chosen;
    } cases[] = {{97.0f, false}, {95.0f, false}, {94.9f, true}};
    SetStock("fire_spell", 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.castAt);
        dwarf->castTimer = 0.0f;
        dwarf->spellCasts = {{Resource("fire_spell"), c.castAt}};
        EXPECT_EQ(dwarf->ChooseSpell(1.0f), c.chosen);
        EXPECT_EQ(dwarf->selectedSpell, c.chosen ? Resource("fire_spell") : -1);
        // A rest that is over is forgotten.
        EXPECT_EQ(dwarf->spellCasts.empty(), c.chosen);
    }
}

// The first row meets every condition for the limited fire spell, and the others change what the
// foe, the crowd or the timer offers. Where fire is refused the endless spark is taken, even for
// kind 0x4001 and for class 8, although its item also says creature=monster: those conditions hold
// back the limited spell alone.
TEST_F(StrikesTest, ALimitedSpellNeedsAFightingFoeOfItsKindsWorthTheBlast) {
    const struct {
        const char* what;
        int kind;
        int threat;
        float maxHealth;
        float castTimer;
        bool crowd;
        const char* chosen;  // null: none
    } cases[] = {
        {"a strong foe", 0x8C03, 2, 20.0f, 0.0f, false, "fire_spell"},
        {"a weak foe alone", 0x8C03, 2, 4.0f, 0.0f, false, "spark_spell"},
        {"a weak foe in a crowd", 0x8C03, 2, 4.0f, 0.0f, true, "fire_spell"},
        {"not of its kinds", 0x4001, 2, 20.0f, 0.0f, false, "spark_spell"},
        {"a foe that does not fight back", 0x8C03, 8, 20.0f, 0.0f, false, "spark_spell"},
        {"the staff still resting", 0x8C03, 2, 20.0f, 2.0f, false, "spark_spell"},
    };
    // Choosing takes nothing from the stock, so one unit of each spell serves all the rows.
    SetStock("fire_spell", 1);
    SetStock("spark_spell", 1);
    Ref<StrikeTarget> neighbour(new StrikeTarget());
    neighbour->kind = 0x8C03;
    // One cell from the foe and so inside the fireball's radius of 2. The rows switch the crowd on
    // and off through alive, without moving anyone.
    neighbour->cell = {9, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        foe->kind = c.kind;
        foe->threat = c.threat;
        foe->maxHealth = c.maxHealth;
        neighbour->alive = c.crowd;
        dwarf->castTimer = c.castTimer;
        dwarf->spellCasts.clear();
        EXPECT_TRUE(dwarf->ChooseSpell(1.0f));
        EXPECT_EQ(dwarf->selectedSpell, Resource(c.chosen));
    }
    // Neither spell in stock: nothing.
    SetStock("fire_spell", 0);
    SetStock("spark_spell", 0);
    EXPECT_FALSE(dwarf->ChooseSpell(1.0f));
    // The last row left the spark selected, so a failed choice must also wipe the earlier
    // selection.
    EXPECT_EQ(dwarf->selectedSpell, -1);
}

// --- weapon choice and damage ------------------------------------------

TEST_F(StrikesTest, TheWeaponSlotWinsElseTheStrongestCarriedItem) {
    // Without a weapon in its slot the carried items are compared by attack: the saw's 3 beats the
    // pick's 2. The lamp also has 3 but comes later, and a later slot has to be strictly stronger
    // to win.
    const struct {
        const char* what;
        std::vector<std::pair<int, const char*>> worn;
        int spells;
        const char* chosen;  // null: none
    } cases[] = {
        {"the weapon slot", {{SLOT_WEAPON, "club"}, {SLOT_TOOL2, "saw"}}, 0, "club"},
        {"the strongest tool", {{SLOT_TOOL1, "pick"}, {SLOT_TOOL2, "saw"}}, 0, "saw"},
        {"a tie keeps the earlier slot", {{SLOT_TOOL2, "saw"}, {SLOT_ITEM, "lamp"}}, 0, "saw"},
        {"nothing carried", {}, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // -1 marks an empty slot; 0 would be the index of a resource.
        for (int32_t& slot : dwarf->equipment) slot = -1;
        for (const auto& item : c.worn) dwarf->equipment[item.first] = Resource(item.second);
        EXPECT_EQ(dwarf->ChooseWeapon(), c.chosen ? Resource(c.chosen) : -1);
    }
}

// The skill shares are added together before they multiply the attack. Against 0x8C03 only the
// swordsman counts, 10 * (1 + 0.5) = 15; against the animal 0x4001 the hunter joins in, 10 * (1 +
// 0.5 + 0.2) = 17. Multiplying one after the other would give 18.
TEST_F(StrikesTest, DamageGrowsWithTheFightingSkillAndTheHuntersAgainstAnimals) {
    Skill("swordsman", 50.0f);
    Skill("hunter", 20.0f);
    Hold("hammer", false);
    foe->kind = 0x8C03;
    EXPECT_FLOAT_EQ(dwarf->GetAttackDamage(foe.Get(), Resource("hammer")), 15.0f);
    foe->kind = 0x4001;
    EXPECT_FLOAT_EQ(dwarf->GetAttackDamage(foe.Get(), Resource("hammer")), 17.0f);
    // No weapon or no target: nothing.
    EXPECT_FLOAT_EQ(dwarf->GetAttackDamage(nullptr, Resource("hammer")), 0.0f);
    EXPECT_FLOAT_EQ(dwarf->GetAttackDamage(foe.Get(), -1), 0.0f);
    // A weapon without its own attack strikes with the dwarf's.
    dwarf->attackValue = 2.0f;
    foe->kind = 0x8C03;
    // The skill scales the dwarf's own attack as well: 2 * 1.5 = 3.
    EXPECT_FLOAT_EQ(dwarf->GetAttackDamage(foe.Get(), Resource("pistol")), 3.0f);
    // The attack value is the choice's damage against the current target.
    EXPECT_FLOAT_EQ(dwarf->GetAttackValue(), 15.0f);
    // The hammer is still in weaponIndex, yet the value drops to zero: it follows the worn slots
    // through the weapon choice and not the hand.
    for (int32_t& slot : dwarf->equipment) slot = -1;
    EXPECT_FLOAT_EQ(dwarf->GetAttackValue(), 0.0f);
}

TEST_F(StrikesTest, TheHeldWeaponFollowsTheJob) {
    dwarf->equipment[SLOT_WEAPON] = Resource("bow");
    // Cleared first, so the true value below can only come from UpdateHeldWeapon, which takes it
    // from the missile weapon it picks for the attack job.
    dwarf->ranged = 0;
    dwarf->UpdateHeldWeapon();
    EXPECT_EQ(dwarf->weaponIndex, Resource("bow"));
    EXPECT_TRUE(dwarf->ranged);

    // A digging dwarf puts its weapon out of hand even though the bow stays in its slot.
    dwarf->SetJob(AIAction::Dig);
    dwarf->UpdateHeldWeapon();
    EXPECT_EQ(dwarf->weaponIndex, -1);

    // Otherwise the weapon in hand stays.
    dwarf->SetJob(AIAction::None);
    dwarf->weaponIndex = Resource("club");
    dwarf->UpdateHeldWeapon();
    // The club is in the hand but not in the slot, where the bow still is, so its staying shows
    // that without a fighting or digging job no new choice is made.
    EXPECT_EQ(dwarf->weaponIndex, Resource("club"));
}

// --- ammunition, capacity, death ---------------------------------------

TEST_F(StrikesTest, TheBowsAmmunitionComesAndGoesWithItAndTheLastKindForbiddenBringsBackTheEndlessOne) {
    SetStock("bow", 1);
    // Wearing the bow lists every arrow kind in table order, the endless one included; bullets
    // stay out because they lack the arrow property.
    dwarf->Equip(Resource("bow"), SLOT_WEAPON);
    EXPECT_EQ(dwarf->ammunition,
              (std::vector<int32_t>{Resource("arrows"), Resource("fire_arrows"), Resource("endless_arrows")}));
    // A staff or a melee weapon brings no ammunition.
    dwarf->AddAmmoForWeapon(Resource("staff"));
    dwarf->AddAmmoForWeapon(Resource("club"));
    EXPECT_EQ(dwarf->ammunition.size(), 3u);

    // Cut down to one kind, so that forbidding it would leave the list empty. ToggleAmmo then puts
    // the endless arrows in, the same fallback a shot uses when its kinds run out.
    dwarf->ammunition = {Resource("fire_arrows")};
    EXPECT_TRUE(dwarf->ToggleAmmo(Resource("fire_arrows")));
    EXPECT_EQ(dwarf->ammunition, std::vector<int32_t>{Resource("endless_arrows")});
    // Allowed again: only for a worn weapon that shoots it.
    EXPECT_TRUE(dwarf->ToggleAmmo(Resource("arrows")));
    // The allowed kind goes to the end, and the endless one stays beside it.
    EXPECT_EQ(dwarf->ammunition, (std::vector<int32_t>{Resource("endless_arrows"), Resource("arrows")}));
    // The bow is the worn weapon and does not shoot bullets, so the call reports failure and has
    // nothing to add.
    EXPECT_FALSE(dwarf->ToggleAmmo(Resource("bullets")));

    // Taking the bow's ammunition away does not bring in the endless kind: the list really ends up
    // empty.
    dwarf->RemoveAmmoForWeapon(Resource("bow"));
    EXPECT_TRUE(dwarf->ammunition.empty());
}

// The base is 3. The bag's capacity=2 makes it 5, and the lamp, which has no capacity, adds
// nothing.
TEST_F(StrikesTest, TheCarryCapacityIsTheBaseAndTheWornItemsCapacity) {
    EXPECT_EQ(dwarf->GetCarryCapacity(), 3);
    dwarf->equipment[SLOT_ITEM] = Resource("bag");
    EXPECT_EQ(dwarf->GetCarryCapacity(), 5);
    dwarf->equipment[SLOT_ITEM] = Resource("lamp");
    EXPECT_EQ(dwarf->GetCarryCapacity(), 3);
}

// Club and cap become two objects in the open cell {1,1}. In the solid {1,2} nothing can lie, so
// one of each goes back to the stock instead. Either way every slot ends at -1.
TEST_F(StrikesTest, DeathDropsTheWornItemsOrReturnsThemWhenTheCellIsBlocked) {
    const struct {
        const char* what;
        vec2<int> at;
        size_t dropped;
        int stockEach;
    } cases[] = {{"a free cell", {1, 1}, 2, 0}, {"a blocked cell", {1, 2}, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world->dynamicObjects.clear();
        SetStock("club", 0);
        SetStock("cap", 0);
        SetStock("shirt", 0);
        SetStock("fist", 0);
        dwarf->cell = c.at;
        dwarf->equipment[SLOT_WEAPON] = Resource("club");
        dwarf->equipment[SLOT_HELMET] = Resource("cap");
        dwarf->equipment[SLOT_CLOTH] = Resource("shirt");
        dwarf->equipment[SLOT_TOOL1] = Resource("fist");

        dwarf->DropEquipmentOnDeath();

        EXPECT_EQ(world->dynamicObjects.size(), c.dropped);
        EXPECT_EQ(Stock("club"), c.stockEach);
        EXPECT_EQ(Stock("cap"), c.stockEach);
        // The base items are neither dropped nor returned, and go too.
        EXPECT_EQ(Stock("shirt"), 0);
        EXPECT_EQ(Stock("fist"), 0);
        for (int32_t slot : dwarf->equipment) EXPECT_EQ(slot, -1);
    }
    // Dying there with the worn club in hand: one club back, not two.
    SetStock("club", 0);
    dwarf->equipment[SLOT_WEAPON] = Resource("club");
    dwarf->weaponIndex = Resource("club");
    // The dwarf still stands in the blocked cell of the last case, so the club goes to the stock
    // and no object appears.
    dwarf->Die();
    EXPECT_EQ(Stock("club"), 1);
    EXPECT_TRUE(world->dynamicObjects.empty());
}

// --- animation in hand -------------------------------------------------

TEST_F(StrikesTest, AStopAskedForLateIdlesAndAGunStopsInItsOwnPose) {
    Animation(*dwarf);
    // With empty hands idleTime decides: after 3 seconds the stop is 2, after 6 it is the idle 16.
    // Indices 16 and 70 are kept even with idleTime at 0, so a repeated stop does not restart the
    // idling. A gun in hand overrides the plain stop with its own index, 68 for the pistol and 69
    // for the rifle.
    const struct {
        const char* what;
        int from;
        float idle;
        const char* weapon;  // null: empty hands
        int after;
    } cases[] = {
        {"a stop", 1, 3.0f, nullptr, 2},
        {"a stop after 6 s", 1, 6.0f, nullptr, 16},
        {"a stop while idling stays idle", 16, 0.0f, nullptr, 16},
        {"a stop while a gun idles", 70, 0.0f, nullptr, 70},
        {"a pistol", 1, 0.0f, "pistol", 68},
        {"a rifle", 1, 0.0f, "rifle", 69},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dwarf->animationIndex = c.from;
        dwarf->idleTime = c.idle;
        dwarf->weaponIndex = c.weapon ? Resource(c.weapon) : -1;
        dwarf->PickStopAnimation();
        EXPECT_EQ(dwarf->animationIndex, c.after);
    }
}

// --- the diver helm ----------------------------------------------------

TEST_F(StrikesTest, DivingWorkNeedsAHelmInStockOrWorn) {
    // The two questions differ in reach: CanWorkUnderWater asks about the stock and this dwarf's
    // own head, IsHelmAvailable also about the heads of the others. The second dwarf is there to
    // tell them apart.
    Ref<Worker> other = Dwarf({3, 1}, 71);
    EXPECT_FALSE(dwarf->CanWorkUnderWater());
    EXPECT_FALSE(dwarf->IsHelmAvailable());

    SetStock("diver", 1);
    EXPECT_TRUE(dwarf->CanWorkUnderWater());
    EXPECT_TRUE(dwarf->IsHelmAvailable());

    // The only helm on another dwarf: it exists, but this one cannot dive.
    SetStock("diver", 0);
    // The helm is moved by hand from stock to head, so the stock has to be zero for the next
    // checks to see the worn one alone.
    other->divingHelm = Resource("diver");
    EXPECT_FALSE(dwarf->CanWorkUnderWater());
    EXPECT_TRUE(dwarf->IsHelmAvailable());
    EXPECT_TRUE(other->CanWorkUnderWater());

    // Taking it off puts it back in the stock.
    other->canBreathe = 1;
    // This undoes the whole dive at once: the helm field goes to -1, canBreathe is cleared and the
    // stock rises from 0 to 1.
    other->TakeOffHelm();
    EXPECT_EQ(other->divingHelm, -1);
    EXPECT_FALSE(other->canBreathe);
    EXPECT_EQ(Stock("diver"), 1);
}

// --- the firing position -----------------------------------------------

TEST_F(StrikesTest, TheLineOfFireRoundsACornerButNotAWall) {
    // The only obstacle is the block at {4,1}. HasLineOfFire accepts the straight line or a line
    // from the neighbouring cell towards the target: from {3,2} the direct line to {8,0} hits the
    // block, but from {4,2} it passes. From {2,2} the neighbour is {3,2}, which is blocked just
    // the same.
    Map({"..........", "....#.....", "..........", "##########"});
    const struct {
        vec2<int> from, to;
        bool clear;
    } cases[] = {
        {{1, 1}, {8, 1}, false},                          // the wall between
        {{1, 2}, {8, 2}, true},  {{3, 2}, {8, 0}, true},  // past the wall's corner from the cell beside
        {{2, 2}, {8, 0}, false},                          // the cell beside sees no more
        {{3, 1}, {8, 0}, false},                          // the cell beside is the wall
        {{8, 2}, {8, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " to " + std::to_string(c.to.x) + "," +
                     std::to_string(c.to.y));
        EXPECT_EQ(dwarf->HasLineOfFire(c.from, c.to), c.clear);
    }
    // The corner is what clears it: the straight line is blocked.
    EXPECT_FALSE(GridLineWalk(world.Get(), {3, 2}, {8, 0}));
}

TEST_F(StrikesTest, AShooterOutOfRangeOrSightLooksForANewStand) {
    Hold("bow", true);  // range 7
    // The dwarf stands at {1,1}, so {8,1} is exactly 7 cells off and still in range. At {2,1} the
    // foe is adjacent: a class 2 foe makes the shooter step away, a class 8 one does not.
    const struct {
        const char* what;
        vec2<int> foeCell;
        int threat;
        bool stays;
    } cases[] = {
        {"in range", {8, 1}, 2, true},
        {"right beside a fighter", {2, 1}, 2, false},
        {"right beside a passive one", {2, 1}, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the search left by the case before; otherwise the last row, which expects no
        // pending path, would still find the second row's.
        dwarf->PurgeFinished();
        dwarf->SetState(AIAction::Attack);
        foe->cell = c.foeCell;
        foe->threat = c.threat;
        dwarf->CheckFiringPosition();
        EXPECT_EQ(dwarf->state, c.stays ? AIAction::Attack : AIAction::None);
        // Leaving the stand means asking for a path and clearing the state, so the two are
        // expected together.
        EXPECT_EQ(dwarf->IsPathPending(dwarf.Get()), !c.stays);
    }
    // Beyond (R + 3): the range check moves it too, and a pending search
    // is not asked again.
    dwarf->PurgeFinished();
    dwarf->SetState(AIAction::Attack);
    // The first map is ten columns wide, too narrow for a foe in columns 11 and 15.
    Map({"......................", "......................", "######################"});
    foe->cell = {11, 1};  // exactly (R + 3) away
    dwarf->CheckFiringRange();
    EXPECT_EQ(dwarf->state, AIAction::Attack);
    // That is 14 cells away. The limit is 7 + 3 = 10, and the foe at exactly 10 above was still
    // accepted.
    foe->cell = {15, 1};
    dwarf->CheckFiringRange();
    EXPECT_EQ(dwarf->state, AIAction::None);
    ASSERT_EQ(dwarf->requests.size(), 1u);
    // Asking again during a search reports success but adds no second request.
    EXPECT_TRUE(dwarf->StartFiringPosition(7));
    EXPECT_EQ(dwarf->requests.size(), 1u);
}

TEST_F(StrikesTest, AFoundStandWithALineOfFireIsWalkedToElseTheDwarfGivesUp) {
    Map({"..........", "....#.....", "..........", "##########"});
    Hold("bow", true);
    foe->cell = {8, 1};
    // The last point of the route is the stand that gets judged. {1,2} sees past the block at
    // {4,1} to the foe, while {2,1} lies behind it in the same row, so that route is refused
    // although it could be walked. Giving up clears the job as well as the state.
    const struct {
        const char* what;
        std::vector<vec2<int>> route;
        int job, state;
    } cases[] = {
        {"a stand in sight", {{1, 1}, {1, 2}}, AIAction::Attack, AIAction::Walk},
        {"a stand behind the wall", {{2, 2}, {2, 1}}, AIAction::None, AIAction::None},
        {"no stand", {}, AIAction::None, AIAction::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dwarf->SetJob(AIAction::Attack);
        dwarf->SetState(AIAction::WaitForPath);
        // Zeroed so that the pause of 1 checked below comes from this call; it is set whether the
        // stand is taken or not.
        dwarf->replanPause = 0.0f;
        Ref<PathMaker> maker(new PathWorker(dwarf.Get(), new PathContainer, 1.0f));
        // The route is filled in by hand and passed to the callback directly, as a finished search
        // would do, so no path search runs here.
        for (const vec2<int>& at : c.route) maker->container->points.push_back(new PathPoint(at.x, at.y));
        dwarf->OnFiringPosition(!c.route.empty(), maker.Get());
        EXPECT_EQ(dwarf->job, c.job);
        EXPECT_EQ(dwarf->state, c.state);
        EXPECT_FLOAT_EQ(dwarf->replanPause, 1.0f);
    }
}

// A dig order whose every reachable neighbour lies under water: without a
// helm anywhere the dwarf refuses it and the order waits; a helm in the
// stock lets it dive.
TEST_F(StrikesTest, ADigUnderWaterWaitsUntilAHelmCanBeHad) {
    // The map reads its symbols from the legend, so the water letter must be known before Map is
    // called.
    legend['W'] = worldtest::MapSymbol{"", "", 0, 0x1f};
    // Water fills columns 3 to 6 of row 1, so the cell above the order at {4,2} and both
    // diagonals, {3,1} and {5,1}, are all under water.
    Map({"..........", "...WWWW...", "##########"});
    for (const bool helm : {false, true}) {
        SCOPED_TRACE(helm ? "a helm in stock" : "no helm anywhere");
        SetStock("diver", helm ? 1 : 0);
        // Ready to dive, as after its last order under water: only the helm
        // decides.
        dwarf->canBreathe = 1;
        Ref<CharTask> order = Order({4, 2}, CharTaskKind::Dig);
        EXPECT_EQ(dwarf->CanTakeOrder(order.Get()), helm);
        // Refusing has an effect on the order itself: it is made inactive, while an order that can
        // be taken stays active.
        EXPECT_EQ(order->active != 0, helm);
        // The order is removed so that the second pass has just its own at the same cell.
        AIManager::Instance()->orders.clear();
    }
}

// --- in the running dwarf ----------------------------------------------

TEST_F(StrikesTest, TheAttackAnimationsHitMomentStrikesOnceInTheDwarfsFrame) {
    // The test plays the animation's part: it writes a cue into event, and the dwarf is expected
    // to empty it once the cue is handled.
    testsupport::ScriptedAnimation* animation = Animation(*dwarf);
    Hold("club", false);
    // A blow's reach: the fight's own checks would send the dwarf walking
    // to a foe farther off.
    foe->cell = {2, 1};
    // 2.25 * 40 = 90, inside cell {2,1}, which spans 80 to 120, so position and cell agree.
    foe->position = vec2<float>(2.25f * 40.0f, 1.5f * 40.0f);
    dwarf->SetJob(AIAction::Attack);
    dwarf->SetState(AIAction::Attack);
    dwarf->animationIndex = 88;

    animation->event = "attack";
    dwarf->Update(dwarftest::kStep);
    EXPECT_EQ(foe->hits, 1);
    EXPECT_TRUE(animation->event.empty());
    // The cue was emptied by the first frame, so a second frame in the same animation must not
    // strike again.
    dwarf->Update(dwarftest::kStep);
    EXPECT_EQ(foe->hits, 1);

    // Outside the attack state the cue is not the strike's.
    animation->event = "attack";
    dwarf->SetState(AIAction::None);
    // Just the strike step runs here, so it surely sees the state set above, which a whole frame
    // might change first.
    dwarf->UpdateStrikes(dwarftest::kStep);
    EXPECT_EQ(foe->hits, 1);
}

TEST_F(StrikesTest, AGunsCueFiresItAndAReloadSounds) {
    // A shooter gives a target up after this many misses.
    Config::Instance()->cancelmisscount = 5;
    testsupport::ScriptedAnimation* animation = Animation(*dwarf);
    // With a single bullet the shot is one missile and leaves the stock at zero.
    SetStock("bullets", 1);
    Hold("rifle", true);
    dwarf->ammunition = {Resource("bullets")};
    dwarf->animationIndex = 63;
    animation->event = "gun_shot";
    dwarf->Update(dwarftest::kStep);
    EXPECT_EQ(Missiles().size(), 1u);
    EXPECT_EQ(Stock("bullets"), 0);
    EXPECT_TRUE(animation->event.empty());

    PutFile("data/sounds.xml", "<sounds><sound name='rifle_reload' file='sfx/a.ogg'/></sounds>");
    // The sound table is read by the instance, so it must be dropped for the new file with
    // rifle_reload to be loaded. That also forgets the shot's own sound, and the opening silence
    // has to be switched off again for the new instance.
    Sounds::ClearInstance();
    Sounds::Instance()->startupSilence = 0.0f;
    animation->event = "gun_reload";
    dwarf->Update(dwarftest::kStep);
    EXPECT_EQ(SoundsPlayed(), std::vector<std::string>{"rifle_reload"});
    EXPECT_TRUE(animation->event.empty());
    // The reload cue makes a sound and fires nothing: the one missile is still the earlier shot.
    EXPECT_EQ(Missiles().size(), 1u);
}

}  // namespace strikestest

// The vampire guard: its sleep and what wakes it (the dead lord's own rule),
// the damage its weaknesses multiply, the undead it raises and the limit on
// them, its strokes and the knock-back of the stab, melee or ranged, and its
// record across the version that added the recipe count.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "PlacedWorker.h"
#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/VampireGuard.h"
#include "objects/MFireball.h"
#include "objects/MSpark.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"

namespace {

// Both vampires name the same ai value, so both come out as VampireGuard and differ in behaviour
// only through dead_lord. Their radius of 6 is the sight from which the distances in the cases
// below follow, so changing it shifts those expected results. The zombie and the skeleton are here
// because the guard raises them, and creating one needs its entry.
const char* kGuardCreatures =
    "<creatures>"
    "<creature name='vampire_guard'><params><ai value='vampire_guard'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><radius value='6'/><attack value='10'/><walk_speed value='40'/></params></creature>"
    "<creature name='vampire_lord'><params><ai value='vampire_guard'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><radius value='6'/><attack value='10'/><dead_lord value='true'/></params></creature>"
    "<creature name='zombie'><params><ai value='zombie'/><height value='28'/><width value='20'/>"
    "<healt value='30'/></params></creature>"
    "<creature name='skeleton'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='30'/></params></creature>"
    "</creatures>";

// Builds a small flat map with a guard on it and dwarves around it, and lets each test drive the
// guard's methods directly. World, managers and spawner switches are shared through singletons and
// statics, so a test that loops over cases must itself clear whatever an earlier case could leave
// in the way.
class VampireGuardTest : public agenttest::AgentTest {
protected:
    // The order matters: the data files are put in place before XmlLoader is cleared and
    // MonstersManager is made, so that a loader created afterwards finds these creatures. The
    // fixed seed makes the random draws repeatable.
    VampireGuardTest() {
        LoadTables("<resource name='mithril_pick' properties='mithril'/><resource name='stone_pick'/>");
        PutFile("data/creatures.xml", kGuardCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        SeedRandom(3);
        MonstersManager::Instance();
        CreatureSpawners::vampireGuardEnabled = false;
        Ground(false);
    }
    // Singletons and statics outlive a fixture object, so they are dropped here to keep one test
    // from reaching the next. SaveVersion is put back because the test of older records changes it
    // and does not restore it.
    ~VampireGuardTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
        Game::ClearInstance();
        XmlLoader::ClearInstance();
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // A floor at row 6 under open rows; hidden: every open cell unrevealed.
    void Ground(bool hidden) {
        // The map is 24 columns wide, with rows 0 to 5 open and row 6 solid. A creature in row 5,
        // such as the default guard at (10, 5), therefore stands directly on the floor.
        const std::string open(24, hidden ? '?' : '.');
        Map({open, open, open, open, open, open, std::string(24, '#')});
    }
    // Returns a plain pointer to a creature made through MonstersManager, so clearing that manager
    // must come before the call and not between it and the guard's last use. ASSERT_NE cannot be
    // used in a function that returns a value, so a failed cast is only recorded here and each
    // caller asserts on the pointer itself.
    VampireGuard* Guard(const char* type = "vampire_guard", vec2<int> at = {10, 5}) {
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type), &at, 0);
        auto* guard = dynamic_cast<VampireGuard*>(made);
        EXPECT_NE(guard, nullptr) << type;
        return guard;
    }
    // The dwarf is registered with AIManager and also held in dwarves. Its id is 200 plus the
    // number of dwarves held, so clearing dwarves starts again at 200; a case that does so also
    // clears AIManager, or two registered workers would share an id. Without a weapon name,
    // weaponIndex keeps its initial value.
    Ref<Worker> Dwarf(vec2<int> at, const char* weapon = nullptr) {
        Ref<Worker> dwarf(new testsupport::PlacedWorker(200 + static_cast<uint32_t>(dwarves.size()), at));
        if (weapon) dwarf->weaponIndex = world->FindResourceIndex(HashStringBase<32>(weapon));
        AIManager::Instance()->workers.push_back(dwarf);
        dwarves.push_back(dwarf);
        return dwarf;
    }
    Creature* Undead(const char* type, vec2<int> at) {
        return MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type), &at, 0);
    }
    bool Revealed(int x, int y) const { return !world->TestCellFlag(x, y, CELL_UNREVEALED); }

    std::vector<Ref<Worker>> dwarves;
};

TEST_F(VampireGuardTest, ASleepingGuardDoesNothingLightsNothingAndIsInactive) {
    Ground(true);
    VampireGuard* guard = Guard();
    ASSERT_NE(guard, nullptr);
    guard->health = 100.0f;
    // One second of play in 30 frames should leave the sleeper where it was. Its light keeps a
    // colour and a radius, and is put out by lying at (-100, -100), far off the map.
    const vec2<float> start = guard->position;
    for (int frame = 0; frame < 30; ++frame) guard->Update(1.0f / 30.0f);
    EXPECT_TRUE(guard->sleeping);
    EXPECT_TRUE(guard->IsInactive());
    EXPECT_EQ(guard->GetState(), AIAction::None);
    EXPECT_FLOAT_EQ(guard->position.x, start.x);
    EXPECT_EQ(guard->GetLightCell(), vec2<int>(-100, -100));
    EXPECT_FLOAT_EQ(guard->GetLightPosition().x, -100.0f);
    EXPECT_FLOAT_EQ(guard->GetLightPosition().y, -100.0f);
    EXPECT_EQ(guard->DLight::color.g, 255);
    EXPECT_EQ(guard->DLight::radius, 2);
}

// It wakes when its cell is uncovered or a live dwarf comes within
// (sight + 2)² squared cells (sight 6: 64), and reveals the cells within 2.
TEST_F(VampireGuardTest, UncoveringItsCellOrADwarfWithinSightPlusTwoWakesIt) {
    // The guard is at (10, 5). A dwarf at (2, 5) is 8 columns away, 8² = 64, which still wakes it;
    // at (2, 4) the extra row gives 64 + 1 = 65, which does not. The last case shows that being
    // near is not enough when the dwarf is dead.
    struct Case {
        const char* name;
        bool cellRevealed;
        bool dwarf;
        vec2<int> dwarfCell;
        bool dwarfDead;
        bool wakes;
    } cases[] = {
        {"hidden, nobody near", false, false, {}, false, false},
        {"its cell uncovered", true, false, {}, false, true},
        {"a dwarf at squared 64", false, true, {2, 5}, false, true},
        {"a dwarf at squared 65", false, true, {2, 4}, false, false},
        {"a dead dwarf beside it", false, true, {11, 5}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ground(true);
        // A live dwarf left over from the case before could wake this guard, so the workers go
        // first. Ground(true) has likewise hidden the cells again that an earlier waking revealed.
        AIManager::ClearInstance();
        dwarves.clear();
        VampireGuard* guard = Guard();
        ASSERT_NE(guard, nullptr);
        // Zero clears every flag of the cell, CELL_UNREVEALED among them; the cells around it stay
        // hidden, so whatever else is revealed afterwards is the guard's doing.
        if (c.cellRevealed) world->CellAt(10, 5)->flags = 0;
        if (c.dwarf) Dwarf(c.dwarfCell)->dead = c.dwarfDead;
        guard->Update(0.1f);
        EXPECT_EQ(guard->sleeping == 0, c.wakes);
        // Cells (12, 5) and (10, 3) lie exactly 2 away from the guard and mark the edge of what it
        // reveals; (13, 5), 3 away, must stay hidden even when it wakes.
        EXPECT_EQ(Revealed(12, 5), c.wakes);
        EXPECT_EQ(Revealed(10, 3), c.wakes);
        EXPECT_FALSE(Revealed(13, 5));
        if (c.wakes) {
            EXPECT_EQ(guard->GetLightCell(), guard->GetCell());
        }
    }
}

// The dead lord keeps its sleeping pose until a dwarf target comes below
// squared distance 37; then it wakes into its scene and reveals 5 cells.
TEST_F(VampireGuardTest, TheDeadLordWakesForADwarfBelowSquaredThirtySeven) {
    // The lord is at (10, 5). A dwarf at (16, 5) is at 6² = 36, below 37, and wakes it; one at
    // (16, 4) is at 36 + 1 = 37 and does not, so the limit itself is excluded.
    struct Case {
        vec2<int> dwarfCell;
        bool wakes;
    } cases[] = {{{16, 5}, true}, {{16, 4}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwarfCell.y);
        Ground(true);
        // The old singletons must go before StartPlaying makes the new game; cleared after it, the
        // game under test would be lost.
        EnemyManager::ClearInstance();
        AIManager::ClearInstance();
        Game::ClearInstance();
        dwarves.clear();
        Game* game = StartPlaying();
        VampireGuard* lord = Guard("vampire_lord");
        ASSERT_NE(lord, nullptr);
        EXPECT_TRUE(lord->deadLord);
        agenttest::GiveAnimation(*lord, VampireGuard::ANI_SLEEPING);
        Ref<Worker> dwarf = Dwarf(c.dwarfCell);
        // The dwarf is selected so that there is a selection for the waking to drop. The facing of
        // 1 is the opposite of the sleeping pose's -1, so the check below can tell that Update
        // turned the lord.
        game->selectedCreature = dwarf.Get();
        lord->facing = 1;
        // Emptied just before the update, so that a camera animation found afterwards can only
        // have been started by it.
        game->cameraOffsetAnimation.animations.clear();
        lord->Update(0.1f);
        // Waking, it centres the camera on itself: the view glides there.
        EXPECT_EQ(!game->cameraOffsetAnimation.animations.empty(), c.wakes);
        EXPECT_EQ(lord->sleeping == 0, c.wakes);
        EXPECT_EQ(Revealed(14, 5), c.wakes);
        EXPECT_EQ(Revealed(10, 1), c.wakes);
        EXPECT_EQ(game->selectedCreature.Get() == nullptr, c.wakes);
        if (c.wakes) {
            EXPECT_EQ(lord->GetState(), VampireGuard::ANI_WAKING);
        } else {
            EXPECT_EQ(lord->animationIndex, VampireGuard::ANI_SLEEPING);
            EXPECT_EQ(lord->facing, -1);
            // The floor's top edge is at 6 × 32 = 192 and the lord is 28 high, so its centre rests
            // 14 above it, at 178.
            EXPECT_FLOAT_EQ(lord->position.y, 6.0f * 32.0f - 14.0f);
        }
    }
}

// Awake, the dead lord's earthquake pose shakes the camera at its
// "earthquake" event and seeks no target meanwhile; a guard in the same
// slot does neither.
TEST_F(VampireGuardTest, TheDeadLordsEarthquakeShakesTheCameraAndSeeksNoTarget) {
    struct Case {
        const char* type;
        bool shakes;
    } cases[] = {{"vampire_lord", true}, {"vampire_guard", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EnemyManager::ClearInstance();
        AIManager::ClearInstance();
        Game::ClearInstance();
        dwarves.clear();
        Game* game = StartPlaying();
        VampireGuard* guard = Guard(c.type);
        ASSERT_NE(guard, nullptr);
        // Set directly, this skips the waking scene, which would otherwise hold the animation slot
        // that the test needs for the earthquake.
        guard->sleeping = 0;
        testsupport::ScriptedAnimation* quake = agenttest::GiveAnimation(*guard, VampireGuard::ANI_EARTHQUAKE);
        guard->animationIndex = VampireGuard::ANI_EARTHQUAKE;
        quake->event = "earthquake";
        Ref<Worker> dwarf = Dwarf({12, 5});
        // The dwarf is only two cells away, well within sight, and the plain guard does find it.
        // The lord's empty result therefore comes from its pose and not from the distance.
        EXPECT_EQ(guard->FindCandidate().Get() == nullptr, c.shakes);
        game->cameraOffsetAnimation.animations.clear();
        guard->Update(0.01f);
        EXPECT_EQ(!game->cameraOffsetAnimation.animations.empty(), c.shakes);
    }
}

TEST_F(VampireGuardTest, MithrilAndBlowsWithoutKindHurtItMore) {
    // For a blow of 10, a missing kind multiplies by 1.5 and a mithril weapon by 3, and the two
    // combine: 10 × 3 × 1.5 = 45. An arrow from a stone holder gets neither and stays at 10. Empty
    // hands count like stone.
    struct Case {
        const char* name;
        const char* weapon;
        int damageKind;
        float lost;
    } cases[] = {
        {"mithril, no kind", "mithril_pick", 0, 45.0f}, {"mithril, an arrow", "mithril_pick", PROPERTY_ARROW, 30.0f},
        {"stone, no kind", "stone_pick", 0, 15.0f},     {"stone, an arrow", "stone_pick", PROPERTY_ARROW, 10.0f},
        {"empty hands, no kind", nullptr, 0, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VampireGuard* guard = Guard();
        ASSERT_NE(guard, nullptr);
        guard->sleeping = 0;
        guard->health = 100.0f;
        Ref<Worker> dwarf = Dwarf({12, 5}, c.weapon);
        guard->OnDamage(dwarf.Get(), 10.0f, c.damageKind);
        // Damage may still be waiting in the pending value, so the loss is taken from health and
        // pending value together.
        EXPECT_FLOAT_EQ(100.0f - (guard->health + guard->PendingValue()), c.lost);
    }
}

// Hurt with its cooldown run out, it raises undead while it keeps at most
// one; one that died or strayed beyond squared 36 no longer counts. The dead
// lord never raises.
TEST_F(VampireGuardTest, ItRaisesUndeadOnlyWhileItKeepsAtMostOne) {
    // The guard is at (10, 5) and the second undead at (9, 5), so only the first one varies. At
    // (3, 5) it is at 7² = 49, beyond 36, and drops out, leaving one kept and room to raise; at
    // (4, 5) it is at 6² = 36 and still counts, so two are kept and nothing is raised.
    struct Case {
        const char* name;
        const char* type;
        int kept;
        bool firstDies;
        vec2<int> firstCell;
        bool raises;
    } cases[] = {
        {"none kept", "vampire_guard", 0, false, {12, 5}, true},
        {"one kept", "vampire_guard", 1, false, {12, 5}, true},
        {"two kept", "vampire_guard", 2, false, {12, 5}, false},
        {"two kept, one dead", "vampire_guard", 2, true, {12, 5}, true},
        {"two kept, one at squared 49", "vampire_guard", 2, false, {3, 5}, true},
        {"two kept, one at squared 36", "vampire_guard", 2, false, {4, 5}, false},
        {"a dead lord", "vampire_lord", 0, false, {12, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the manager removes the guard and the undead of the previous case before new
        // ones are made.
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        VampireGuard* guard = Guard(c.type);
        ASSERT_NE(guard, nullptr);
        guard->sleeping = 0;
        for (int i = 0; i < c.kept; ++i) {
            Creature* undead = Undead("zombie", i == 0 ? c.firstCell : vec2<int>(9, 5));
            ASSERT_NE(undead, nullptr);
            if (i == 0 && c.firstDies) undead->dead = 1;
            guard->raisedUndead.push_back(Ref<Creature>(undead));
        }
        guard->Update(1.0f / 60.0f);
        // Zeroed after the frame and right before the blow, so the cooldown cannot be what stops
        // the raising; only the number kept or the dead lord's rule can.
        guard->raiseCooldown = 0.0f;
        Ref<Worker> dwarf = Dwarf({13, 5});
        guard->OnDamage(dwarf.Get(), 1.0f, 0);
        EXPECT_EQ(guard->GetState() == AIAction::Rodad, c.raises);
        if (c.raises) {
            // The point of raising is the attacker's cell, not the guard's own.
            EXPECT_EQ(guard->raisePoint, vec2<int>(13, 5));
        }
    }
}

// The rising: a cooldown of 15 to 40 s, up to three cells around the raise
// point, zombies and skeletons, each fading in and standing 1.5 s.
TEST_F(VampireGuardTest, TheRaisedUndeadFadeInAndStandStill) {
    // Three raised at once may all be of one kind, so the kinds are gathered over twelve seeds.
    // The comparison at the end needs both to have turned up and no third.
    std::set<int> kinds;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SeedRandom(seed);
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        VampireGuard* guard = Guard();
        ASSERT_NE(guard, nullptr);
        guard->sleeping = 0;
        // RaiseUndead is called directly here, so the point that OnDamage would have set must be
        // given by hand.
        guard->raisePoint = vec2<int>(14, 5);
        guard->RaiseUndead();
        EXPECT_GE(guard->raiseCooldown, 15.0f);
        EXPECT_LE(guard->raiseCooldown, 40.0f);
        ASSERT_EQ(guard->raisedUndead.size(), 3u);
        for (const Ref<Creature>& undead : guard->raisedUndead) {
            kinds.insert(undead->GetKind());
            // A squared distance of 4 allows up to two columns to either side of the raise point,
            // that is columns 12 to 16 in its row.
            EXPECT_LE(undead->CellDistanceSq({14, 5}), 4);
            EXPECT_EQ(undead->GetJob(), AIAction::TimedAction);
            EXPECT_EQ(undead->GetState(), AIAction::TimedAction);
            EXPECT_FLOAT_EQ(undead->timedActionTimer, 1.5f);
            EXPECT_EQ(undead->animations.size(), 1u);
        }
        // Keeping three, it raises no more.
        guard->raiseCooldown = 0.0f;
        // With the cooldown at zero, only the limit can stop this second call. It shows that
        // RaiseUndead checks the number kept itself and does not rely on OnDamage having done so.
        guard->RaiseUndead();
        EXPECT_EQ(guard->raisedUndead.size(), 3u);
    }
    EXPECT_EQ(kinds, (std::set<int>{0x8C03, 0x8C0A}));
}

// A stab throws a still target (facing × 300, -200); one already moving is
// left alone; a plain stroke throws nobody. Melee strokes hurt either way.
TEST_F(VampireGuardTest, AStabThrowsOnlyATargetThatStandsStill) {
    // The guard faces -1, so a throw gives -1 × 300 = -300 sideways, and -200 is upwards because
    // rows count downwards. The moving target has only a vertical speed of -50, which is already
    // enough to keep it from being thrown.
    struct Case {
        const char* name;
        int animation;
        vec2<float> before;
        vec2<float> after;
    } cases[] = {
        {"a stab, still", VampireGuard::ANI_STAB, {0.0f, 0.0f}, {-300.0f, -200.0f}},
        {"a stab, moving", VampireGuard::ANI_STAB, {0.0f, -50.0f}, {0.0f, -50.0f}},
        {"a plain stroke", VampireGuard::ANI_MELEE, {0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VampireGuard* guard = Guard();
        ASSERT_NE(guard, nullptr);
        guard->sleeping = 0;
        Ref<Worker> dwarf = Dwarf({9, 5});
        dwarf->health = 50.0f;
        dwarf->jumpVelocity = c.before;
        guard->target = dwarf.Get();
        guard->ranged = 0;
        guard->facing = -1;
        guard->state = AIAction::Attack;
        guard->animationIndex = c.animation;
        guard->AttackBuilding();
        EXPECT_FLOAT_EQ(dwarf->jumpVelocity.x, c.after.x);
        EXPECT_FLOAT_EQ(dwarf->jumpVelocity.y, c.after.y);
        // Checked in every case, so a stab that does not throw must still hurt. The pending value
        // is added because the damage may not have reached health yet.
        EXPECT_LT(dwarf->health + dwarf->PendingValue(), 50.0f);
    }
}

// Melee within half its sight or beyond sight + 2, when the target fights,
// and always for a dead lord; ranged otherwise.
TEST_F(VampireGuardTest, ItGoesRangedOnlyAtMiddleDistanceAndNeverAsADeadLord) {
    // With sight 6, melee applies within 3 cells and beyond 8. From column 10, column 14 is 4 away
    // and goes ranged, 12 is 2 away and 19 is 9 away, both melee. The remaining two cases repeat
    // column 14 with one thing changed each: a fighting target, then the dead lord.
    struct Case {
        const char* type;
        vec2<int> dwarfCell;
        bool dwarfAttacks;
        uint8_t ranged;
    } cases[] = {
        {"vampire_guard", {14, 5}, false, 1}, {"vampire_guard", {12, 5}, false, 0}, {"vampire_guard", {14, 5}, true, 0},
        {"vampire_guard", {19, 5}, false, 0}, {"vampire_lord", {14, 5}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " to column " + std::to_string(c.dwarfCell.x));
        VampireGuard* guard = Guard(c.type);
        ASSERT_NE(guard, nullptr);
        guard->sleeping = 0;
        Ref<Worker> dwarf = Dwarf(c.dwarfCell);
        if (c.dwarfAttacks) dwarf->state = AIAction::Attack;
        guard->target = dwarf.Get();
        // The choice is made in ReturnToIdle, from the target already set. Despite its name, the
        // guard comes out of it with the attack job.
        guard->ReturnToIdle();
        EXPECT_EQ(guard->ranged, c.ranged);
        EXPECT_EQ(guard->GetJob(), AIAction::Attack);
    }
}

// Ranged, three strokes in ten are sparks of "vampire_spark", the others
// fireballs of "vampire_fire", each flying at the target.
TEST_F(VampireGuardTest, RangedStrokesAreSparksBelowADrawOf30AndFireballsOtherwise) {
    // The properties decide which class a stroke's object becomes, so both items need theirs, and
    // the file must be in place before LoadItems reads it.
    PutFile("data/items.xml",
            "<items><item name='vampire_spark' properties='magic_spark,healt=10'/>"
            "<item name='vampire_fire' properties='magic_fireball,creature=worker,radius=1'/></items>");
    world->LoadItems("data/items.xml");
    int sparks = 0;
    int fireballs = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SeedRandom(seed);
        // Objects of the previous stroke are dropped, so the count below covers this one alone and
        // must be exactly 1.
        world->objects.clear();
        VampireGuard* guard = Guard();
        ASSERT_NE(guard, nullptr);
        guard->sleeping = 0;
        Ref<Worker> dwarf = Dwarf({15, 5});
        dwarf->health = 1000.0f;
        guard->target = dwarf.Get();
        guard->ranged = 1;
        guard->state = AIAction::Attack;
        guard->animationIndex = VampireGuard::ANI_MELEE;
        guard->AttackBuilding();
        int made = 0;
        for (const Ref<ItemEntity>& object : world->objects) {
            if (!object || object->removed) continue;
            ++made;
            if (dynamic_cast<MSpark*>(object.Get())) ++sparks;
            if (dynamic_cast<MFireball*>(object.Get())) ++fireballs;
        }
        EXPECT_EQ(made, 1) << seed;
    }
    world->objects.clear();
    EXPECT_EQ(sparks + fireballs, 60);
    // Three in ten of 60 strokes is 18 on average. The wide bounds of 8 and 30 still tell the
    // share from none or from an even split gone too far, without tying the test to one exact
    // sequence of draws.
    EXPECT_GE(sparks, 8);
    EXPECT_LE(sparks, 30);
}

// Each saved value differs from what a new guard holds, so a field that is not read back shows up.
// The negative recipe checks that the sign survives, and the 99 already in the loaded guard must
// be replaced, not added to.
TEST_F(VampireGuardTest, TheRecordKeepsRecipesCooldownRaisePointAndSleep) {
    VampireGuard* saved = Guard();
    ASSERT_NE(saved, nullptr);
    saved->carriedRecipes = {11, -22, 33};
    saved->raiseCooldown = 7.5f;
    saved->raisePoint = vec2<int>(3, 4);
    saved->sleeping = 0;
    const std::string bytes = Written([&](engFile& f) { saved->Save(f); });
    Ref<VampireGuard> loaded(new VampireGuard(HashStringBase<32>("vampire_guard"), {1, 1}));
    loaded->carriedRecipes = {99};
    auto stream = Reading(bytes);
    ASSERT_TRUE(loaded->Load(*stream));
    EXPECT_EQ(loaded->carriedRecipes, (std::vector<int32_t>{11, -22, 33}));
    EXPECT_FLOAT_EQ(loaded->raiseCooldown, 7.5f);
    EXPECT_EQ(loaded->raisePoint, vec2<int>(3, 4));
    EXPECT_EQ(loaded->sleeping, 0);
}

// Before version 168 the record holds exactly one recipe hash and nothing
// of the rest; a count the bytes cannot hold is refused before anything is
// made for it.
TEST_F(VampireGuardTest, OlderRecordsHoldOneRecipeAndBadCountsAreRefused) {
    // The first record announces five hashes but holds two, eight bytes where twenty are needed.
    // The huge count matters for its size in bytes: 0x40000000 × 4 is 2³², which wraps to 0 in 32
    // bits, so a check that multiplied in 32 bits would let it through.
    savetest::Bytes count5;
    count5.I32(5).I32(1).I32(2);
    savetest::Bytes negative;
    negative.I32(-1);
    savetest::Bytes huge;
    huge.I32(0x40000000);
    // The same four bytes mean different things by version: at 167 they are the recipe itself,
    // while from 168 on a 77 here would be read as a count.
    savetest::Bytes one;
    one.I32(77);
    struct Case {
        const char* name;
        int version;
        std::string bytes;
        std::vector<int32_t> recipes;
        const wchar_t* logged;
    } cases[] = {
        {"version 167: one hash", 167, one.data, {77}, nullptr},
        {"five hashes in eight bytes", 168, count5.data, {}, L"does not fit"},
        {"a negative count", 168, negative.data, {}, L"does not fit"},
        {"a count of a billion", 168, huge.data, {}, L"does not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Load reads the layout that SaveVersion names, so it must be set before the call.
        SaveVersion = c.version;
        Ref<VampireGuard> loaded(new VampireGuard(HashStringBase<32>("vampire_guard"), {1, 1}));
        loaded->carriedRecipes = {5};
        auto stream = Reading(c.bytes);
        // The creature record after the guard's fields is missing in every case.
        EXPECT_FALSE(loaded->Load(*stream));
        // The 5 put in beforehand must be gone in every case: a refused count leaves the list
        // empty, not as it was.
        EXPECT_EQ(loaded->carriedRecipes, c.recipes);
        // No case has bytes for the cooldown or the sleep, so the guard ends up with 10 s and
        // asleep.
        EXPECT_FLOAT_EQ(loaded->raiseCooldown, 10.0f);
        EXPECT_EQ(loaded->sleeping, 1);
        if (c.logged) {
            EXPECT_EQ(log->CountContaining(c.logged), 1u);
        }
        // Emptied after each case, because the check above expects exactly one matching line and
        // would otherwise count those of earlier cases.
        log->lines.clear();
    }
}

}  // namespace

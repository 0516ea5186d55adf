// The creature kinds the game's own callers ask for by name, made by those
// callers in the running game from the shipped descriptions: a desert
// pyramid's spawner keeps skeletons, skeleton lords, mummies and mummy kings;
// a biome ambush sends zombie wardens; the altar shaman's portal lets out
// green goblins, orcs and orc chiefs; the developer's ninth digit makes an
// orc's bones. Each comes with the class its description names and a
// skeleton of its own that has every animation its description maps.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "CustomGameOptions.h"
#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "fauna/AltarShaman.h"
#include "fauna/CaveGoblin.h"
#include "framework/core/StringHelpers.h"
#include "framework/ui/engInput.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/SkeletonCreature.h"
#include "monsters/Zombie.h"
#include "objects/ItemEntity.h"
#include "objects/PyramidSpawnerEntity.h"
#include "world/World.h"

namespace {

// Each test brings the running game to a first dwarf, sets off one caller of creatures (a spawner,
// an ambush point, an altar or a debug digit) and collects what it made. The creatures then go to
// one shared check, which compares the live skeleton and its animations with the loaded XML
// description. Where the kinds come by chance, the caller is run repeatedly up to a limit, so a
// kind that stays away fails the test instead of hanging it. The tests change singletons that
// outlive them, such as the level's biome flag and the control key, and the destructor puts those
// back.
class CalledKindsInPlay : public gametest::PlayingGameTest {
protected:
    ~CalledKindsInPlay() override {
        CreatureSpawners::ResetAll();
        if (LevelConfig* level = LevelConfig::PeekInstance()) level->isBiome = false;
        engInput::Instance()->control = 0;
    }

    // Into play with the first dwarf down and no waves.
    Worker* StartQuiet() {
        // Returns null when no dwarf comes within the wait, so callers assert on the result before
        // going on.
        Load();
        Play();
        Worker* dwarf = WaitForFirstDwarf(900);
        if (MonstersManager* monsters = MonstersManager::PeekInstance()) monsters->waveSwitch = false;
        return dwarf;
    }

    // The creature is of its kind's own class and skeleton, and its skeleton
    // plays every animation its description maps.
    static void ExpectWhole(Creature& creature, const std::string& skeleton) {
        // A failed ASSERT in here leaves only this helper; the calling test carries on with its
        // next creature.
        const std::string kind = creature.AI::name.text;
        SCOPED_TRACE(kind);
        // Checked before the entry at index 0 is read below.
        ASSERT_EQ(creature.keyedAnimations.size(), 1u) << "one skeleton";
        EXPECT_EQ(std::string(creature.keyedAnimations[0].first.text), skeleton);
        SpineAnimationEntity* entity = creature.keyedAnimations[0].second.Get();
        ASSERT_NE(entity, nullptr);
        ASSERT_TRUE(entity->EnsureCreated()) << "the skeleton " << skeleton << " is registered and loads";
        const std::vector<std::string> names = entity->GetAnimationNames();
        const engXmlNode description = XmlLoader::Instance()->GetCreatureNode(creature.AI::name);
        int mapped = 0;
        // Walks the description rather than the skeleton, so extra animations in the skeleton are
        // accepted and only missing ones fail.
        for (engXmlNode ani = description.FindElement("animations").FirstChildElement("ani"); ani;
             ani = ani.NextSiblingElement("ani")) {
            std::string source;
            ani.GetAttribute("ani", source);
            // A source reads as skeleton, backslash, then names parted by bars: "orc\a|b" must
            // belong to the skeleton "orc" and asks for both "a" and "b".
            EXPECT_EQ(source.substr(0, source.find('\\')), skeleton);
            std::vector<std::string> wanted;
            SplitString(source.substr(source.find('\\') + 1), '|', wanted, 2, false);
            for (const std::string& name : wanted)
                EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
            ++mapped;
        }
        // Without a lower bound, a description with no animations would pass, since the loop above
        // would check nothing.
        EXPECT_GE(mapped, 15);
        EXPECT_NE(creature.AnimationAt(AI::AnimationIndexOf(HashStringBase<32>("move"))), nullptr);
        EXPECT_NE(creature.AnimationAt(AI::AnimationIndexOf(HashStringBase<32>("action"))), nullptr);
    }
};

TEST_F(CalledKindsInPlay, ADesertPyramidsSpawnerKeepsSkeletonsSkeletonLordsMummiesAndMummyKings) {
    ASSERT_NE(StartQuiet(), nullptr);
    // Replaces the level StartQuiet played with a desert one; loading runs over several steps, so
    // it is stepped until done, at most 40 times.
    game->StartCustomGame(testsupport::CustomGameOptions("desert", "small", "dry"), 0);
    for (int i = 0; i < 40 && game->loading; ++i) Step(1);
    ASSERT_FALSE(game->loading);
    PyramidSpawnerEntity* spawner = nullptr;
    for (CacheContainer<PyramidSpawnerEntity>* listed : PyramidSpawnerEntity::GetCacheList())
        if (!spawner) spawner = static_cast<PyramidSpawnerEntity*>(listed);
    ASSERT_NE(spawner, nullptr) << "the desert level has its pyramid";
    // The guard takes one place, so a limit of one would leave no room for the undead.
    ASSERT_GT(spawner->maxCreatures, 1);
    // Switched off again here, because StartQuiet did it before this level was started.
    MonstersManager::Instance()->waveSwitch = false;

    // Its first slow update fills the garrison: the guard, then the undead.
    ASSERT_TRUE([&] {
        // Stops as soon as the garrison is full, or gives up after 120 steps and lets the size
        // comparison fail.
        for (int i = 0; i < 120 && static_cast<int>(spawner->creatures.size()) < spawner->maxCreatures; ++i) Step(1);
        return static_cast<int>(spawner->creatures.size()) == spawner->maxCreatures;
    }()) << "the garrison is " << spawner->creatures.size() << " of " << spawner->maxCreatures;
    // Every kind the spawner draws among comes, each as its class.
    const std::map<std::string, std::string> classes = {
        {"skeleton", "skeleton"}, {"skeleton_boss", "skeleton"}, {"mummy", "zombie"}, {"mummy_boss", "zombie"}};
    std::set<std::string> seen;
    // The first pass looks at the garrison as it filled; each later pass looks at it after one
    // more Spawn.
    for (int tries = 0; tries < 80 && seen.size() < classes.size(); ++tries) {
        for (const Ref<IEnemyBase>& held : spawner->creatures) {
            auto* creature = dynamic_cast<Creature*>(held.Get());
            ASSERT_NE(creature, nullptr);
            const std::string kind = creature->AI::name.text;
            // The guard has to be skipped before the lookup below, which would fail on it as an
            // unknown kind. Kinds already seen are skipped too, so each is checked in full once.
            if (kind == "vampire_guard" || seen.count(kind)) continue;
            ASSERT_EQ(classes.count(kind), 1u) << kind;
            seen.insert(kind);
            if (classes.at(kind) == "skeleton") {
                EXPECT_NE(dynamic_cast<SkeletonCreature*>(creature), nullptr) << kind;
            } else {
                auto* mummy = dynamic_cast<Zombie*>(creature);
                ASSERT_NE(mummy, nullptr) << kind;
                EXPECT_TRUE(mummy->notKilledByDay) << kind << ": the pyramid's mummies do not burn by day";
                EXPECT_FALSE(mummy->inUse) << kind << ": no parachute";
            }
            EXPECT_EQ(creature->lifeTime, -1.0f);
            ExpectWhole(*creature, kind);
        }
        spawner->Spawn();
    }
    EXPECT_EQ(seen.size(), classes.size());
    // Names the boss that is missing, which the bare count above does not tell.
    for (const char* boss : {"skeleton_boss", "mummy_boss"}) EXPECT_TRUE(seen.count(boss)) << boss;
}

TEST_F(CalledKindsInPlay, AnAmbushOnABiomeLevelSendsZombieWardensThatHuntCaveGoblinsToo) {
    Worker* dwarf = StartQuiet();
    ASSERT_NE(dwarf, nullptr);
    World& w = *game->world;
    // Set before the points are added, so that they wake on a biome level.
    LevelConfig::Instance()->isBiome = true;
    MonstersManager* monsters = MonstersManager::Instance();
    // Emptied first, so that the wardens counted later can only come from the two points.
    monsters->RemoveAllMonsters();
    monsters->creatures.clear();
    // Two points beside the dwarf: the first wakes one warden, the second two.
    for (int dx : {3, -3}) {
        SpawnPointRecord point;
        point.x = dwarf->GetCell().x + dx;
        point.y = dwarf->GetCell().y;
        point.effectSlot = -1;
        point.active = 1;
        w.zombieSpawnPoints.push_back(point);
    }
    // Steps until both points have gone inactive, at most 30 times; indices 0 and 1 stand for the
    // two points just added.
    for (int i = 0; i < 30 && (w.zombieSpawnPoints[0].active || w.zombieSpawnPoints[1].active); ++i) Step(1);
    EXPECT_FALSE(w.zombieSpawnPoints[0].active);
    EXPECT_FALSE(w.zombieSpawnPoints[1].active);
    const std::vector<Zombie*> wardens = LiveCreatures<Zombie>();
    ASSERT_EQ(wardens.size(), 3u) << "one from the first point, two from the second";
    for (Zombie* warden : wardens) {
        EXPECT_EQ(std::string(warden->AI::name.text), "zombie_boost");
        EXPECT_EQ(warden->GetKind(), 0x8C2B) << "a guard: cave goblins are its foes too, no skeleton follows it";
        EXPECT_EQ(warden->lifeTime, -1.0f);
        EXPECT_TRUE(warden->notKilledByDay);
        ExpectWhole(*warden, "zombie_boost");
    }
}

TEST_F(CalledKindsInPlay, TheAltarShamansPortalLetsOutGreenGoblinsOrcsAndOrcChiefs) {
    ASSERT_NE(StartQuiet(), nullptr);
    World& w = *game->world;
    const vec2<int> floor = HollowRoom(18, 8);
    // A negative column is how HollowRoom tells that it found no place.
    ASSERT_GE(floor.x, 0) << "no rock for the room";
    const vec2<int> altarAt(floor.x + 6, floor.y);
    ItemEntity* altar = w.CreateEntity(w.FindItem(HashStringBase<32>("god_altar")), altarAt);
    ASSERT_NE(altar, nullptr);
    // Sends the camera to the side of the world away from the altar: with a width of 200, an altar
    // at column 150 puts it at column 5, one at column 50 puts it at 195. The altar must be out of
    // view before it is activated, which is asserted after three steps.
    game->CenterCameraOnCell(vec2<int>(altarAt.x > w.width / 2 ? 5 : w.width - 5, 2), true);
    Step(3);
    ASSERT_FALSE(altar->IsOnScreen());
    altar->HandleMessage("activate", EntityMessage());
    const std::vector<AltarShaman*> called = LiveCreatures<AltarShaman>();
    ASSERT_EQ(called.size(), 1u);
    // Holds a reference of its own, so the shaman survives the clearing of the creature list
    // before each cast.
    Ref<Creature> shaman(called[0]);

    const std::set<std::string> kinds = {"cave_goblin_green", "orc", "orc_boss"};
    std::map<std::string, int> seen;
    for (int casts = 0; casts < 12 && seen.size() < kinds.size(); ++casts) {
        // With the list cut down to the shaman, the goblins found after the cast are those of this
        // cast alone.
        MonstersManager::Instance()->creatures.clear();
        MonstersManager::Instance()->creatures.push_back(shaman);
        EXPECT_GT(static_cast<AltarShaman*>(shaman.Get())->Summon(1), 0) << "the portal let nothing out";
        for (CaveGoblin* summoned : LiveCreatures<CaveGoblin>()) {
            const std::string kind = summoned->AI::name.text;
            ASSERT_EQ(kinds.count(kind), 1u) << kind;
            // The old count is compared, so only the first creature of a kind gets the full check.
            // The assertion above keeps other kinds out of the map, so its size can serve as the
            // loop's end.
            if (seen[kind]++ == 0) ExpectWhole(*summoned, kind);
        }
    }
    for (const std::string& kind : kinds) EXPECT_GT(seen[kind], 0) << kind;
    // Called to no settlement, they live on in the room and fight there.
    const std::vector<CaveGoblin*> last = LiveCreatures<CaveGoblin>();
    // An empty list would let the survival checks below pass without looking at anything.
    ASSERT_FALSE(last.empty());
    Step(60 * 4);
    for (CaveGoblin* summoned : last) {
        EXPECT_TRUE(summoned->IsAlive()) << summoned->AI::name.text;
        EXPECT_EQ(summoned->specialization, CAVE_GOBLIN_WARRIOR);
    }
}

TEST_F(CalledKindsInPlay, TheDevelopersNinthDigitMakesAnOrcsBones) {
    ASSERT_NE(StartQuiet(), nullptr);
    MonstersManager* monsters = MonstersManager::Instance();
    monsters->RemoveAllMonsters();
    // Leaves no earlier skeleton behind, so the single one found below must be the one the digit
    // made.
    monsters->creatures.clear();
    DeveloperMode = true;
    engInput::Instance()->control = 1;
    game->pointerCell = game->world->trackedCell;
    // The digit index counts from zero, so 8 is the ninth; developer mode, the control key and the
    // pointer's cell are all set before the call.
    game->DebugSpawn(8);
    const std::vector<SkeletonCreature*> made = LiveCreatures<SkeletonCreature>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(std::string(made[0]->AI::name.text), "orc_skeleton");
    ExpectWhole(*made[0], "orc_skeleton");
}

}  // namespace

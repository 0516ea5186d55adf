// Elves in the running game: the shipped descriptions make the three kinds,
// and an archer set down beside the colony shoots arrows at a dwarf.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/LevelConfig.h"
#include "dwarves/Worker.h"
#include "framework/core/EntityMessage.h"
#include "fauna/Elfs.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "objects/MissileWeapon.h"
#include "world/World.h"

namespace {

// Runs the real game until the first dwarf has come, then sets elves or a biome crystal on open
// ground beside it and steps frames until the expected behaviour shows. StartQuiet comes first in
// each test, because Spawn needs the monsters manager of a game in play and GroundBeside needs its
// world. Waiting loops have a frame limit, so an elf that does nothing ends in a failed check and
// not in a hang. The spawners and the witch count are static and outlive the game, which is why
// the fixture resets them at the end.
class ElfInPlayTest : public gametest::PlayingGameTest {
protected:
    ~ElfInPlayTest() override {
        CreatureSpawners::ResetAll();
        Elfs::ResetWitches();
    }
    // The waves are switched off once the dwarf is there, so that the test's own elves are not
    // joined by a wave. The result may be null, and callers check it before using the dwarf.
    Worker* StartQuiet() {
        Load();
        Play();
        Worker* dwarf = WaitForFirstDwarf(900);
        if (MonstersManager* monsters = MonstersManager::PeekInstance()) monsters->waveSwitch = false;
        return dwarf;
    }
    // Gives null when the manager makes no creature of that name or one that is not an elf.
    Elfs* Spawn(const char* type, const vec2<int>& at) {
        return dynamic_cast<Elfs*>(MonstersManager::PeekInstance()->CreateCreature(HashStringBase<32>(type), &at, 1));
    }
    // Open ground a few columns beside the cell.
    vec2<int> GroundBeside(const vec2<int>& at) {
        World& w = *game->world;
        // Columns are tried in this order, the farther ones first. For a dwarf in column 20 that
        // is 24, 16, 23, 17. A cell counts when it is free and the one below is blocked, so the
        // elf has a floor; if none fits, the x of -1 tells the caller.
        for (int dx : {4, -4, 3, -3}) {
            const vec2<int> c(at.x + dx, at.y);
            if (!w.IsBlocked(c.x, c.y, false, false, vec2<int>()) && w.IsBlocked(c.x, c.y + 1, false, false, vec2<int>()))
                return c;
        }
        return vec2<int>(-1, -1);
    }
};

TEST_F(ElfInPlayTest, TheShippedElvesAreAnArcherASpearmanAndAWitch) {
    Worker* dwarf = StartQuiet();
    ASSERT_NE(dwarf, nullptr);
    const vec2<int> place = GroundBeside(dwarf->GetCell());
    ASSERT_GE(place.x, 0);
    const struct {
        const char* type;
        int32_t specialization;
    } cases[] = {{"elf_archer", Elfs::ARCHER}, {"elf_spearman", Elfs::SPEARMAN}, {"elf_witch", Elfs::WITCH}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Elfs* elf = Spawn(c.type, place);
        ASSERT_NE(elf, nullptr);
        EXPECT_EQ(elf->specialization, c.specialization);
        EXPECT_TRUE(elf->HasAnimation(2)) << "it has a standing animation";
    }
    // All three elves are still in the game here, yet only the witch adds to the count.
    EXPECT_EQ(Elfs::witchCount, 1);
}

TEST_F(ElfInPlayTest, AnArcherBesideTheColonyShootsArrowsAtADwarf) {
    Worker* dwarf = StartQuiet();
    ASSERT_NE(dwarf, nullptr);
    ASSERT_GE(ResourceNamed("bow_arrow"), 0);
    World& w = *game->world;
    const vec2<int> place = GroundBeside(dwarf->GetCell());
    ASSERT_GE(place.x, 0) << "no open ground beside the first dwarf";
    Elfs* archer = Spawn("elf_archer", place);
    ASSERT_NE(archer, nullptr);
    // The reference keeps the archer valid for the checks after the loop, even if the manager lets
    // go of it meanwhile.
    Ref<Creature> held(archer);
    // Held where it stands, it neither wanders off nor backs away.
    archer->HandleMessage("hold", EntityMessage());
    game->CenterCameraOnCell(place, true);
    size_t arrows = 0;
    // Holds the arrows seen in the previous frame. An arrow in the air for thirty frames is thus
    // counted once, when it first appears. Old pointers are only compared and never followed,
    // since their arrows may be gone.
    std::set<const MissileWeapon*> flying;
    for (int frames = 0; frames < 60 * 15 && arrows < 2; ++frames) {
        Step(1);
        std::set<const MissileWeapon*> now;
        for (const Ref<DynamicEntity>& object : w.dynamicObjects)
            if (auto* arrow = dynamic_cast<MissileWeapon*>(object.Get()))
                if (arrow->shooter.Get() == static_cast<IEnemyBase*>(archer)) {
                    now.insert(arrow);
                    if (!flying.count(arrow)) ++arrows;
                }
        flying.swap(now);
    }
    EXPECT_GE(arrows, 2u) << "the archer shot no arrows";
    EXPECT_EQ(archer->GetCell(), place) << "a held archer shoots from its cell";
}

TEST_F(ElfInPlayTest, OnTheElfBiomeAWitchArrivesAtTheCrystalAndFliesOff) {
    Worker* dwarf = StartQuiet();
    ASSERT_NE(dwarf, nullptr);
    World& w = *game->world;
    const vec2<int> place = GroundBeside(dwarf->GetCell());
    ASSERT_GE(place.x, 0);
    ItemEntity* crystal = w.CreateEntity(w.FindItem(HashStringBase<32>("biome1_crystal")), place);
    ASSERT_NE(crystal, nullptr) << "the shipped data has the biome crystal";
    // The spawner needs a biome level, this planet and a crystal in the world, so the test sets up
    // all three.
    LevelConfig::Instance()->isBiome = true;
    LevelConfig::Instance()->planetId = Elfs::WITCH_PLANET;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    monsters->spawnerSwitch = true;
    // Shortens the wait for the next witch to half a second, well inside the two seconds of frames
    // allowed below.
    Elfs::witchCountdown = 0.5f;
    game->CenterCameraOnCell(place, true);
    Elfs* witch = nullptr;
    for (int frames = 0; frames < 60 * 2 && !witch; ++frames) {
        Step(1);
        for (const Ref<Creature>& c : monsters->creatures)
            if (auto* elf = dynamic_cast<Elfs*>(c.Get()))
                if (elf->specialization == Elfs::WITCH) witch = elf;
    }
    ASSERT_NE(witch, nullptr) << "no witch arrived";
    // Held because the witch is followed for up to twenty more seconds of play.
    Ref<Creature> held(witch);
    EXPECT_EQ(witch->GetCell().x, place.x) << "on the crystal's cell";
    EXPECT_EQ(Elfs::witchCount, 1);
    const vec2<float> start = witch->position;
    bool flew = false;
    for (int frames = 0; frames < 60 * 20 && !flew; ++frames) {
        Step(1);
        // Rows grow downwards: a cell above where it arrived is flight.
        flew = witch->position.y < start.y - 32.0f;
    }
    EXPECT_TRUE(flew) << "the witch never rose into the air";
    // The distance is squared, so the bound of 900 means 30 cells.
    const int d = witch->CellDistanceSq(place);
    EXPECT_LE(d, 30 * 30) << "it keeps near the crystal";
}

}  // namespace

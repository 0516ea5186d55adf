// The pyramid's spawner: where it refuses magic (a pyramid block on the
// circle of three cells around the cell, inside the box of a spawner that
// still stands); its garrison, filled at once with the guard first and kept
// up one creature per "time" seconds; its ruin; its record.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/MonstersManager.h"
#include "objects/PyramidSpawnerEntity.h"
#include "session/GameSaveHeader.h"

namespace {

// The level is 40 columns by 30 rows of empty cells, wide enough for cells beside the pyramid,
// beyond its box and near the stray block.
struct PyramidSpawnerTest : worldtest::WorldTest {
    PyramidSpawnerTest() {
        LoadFixtureBlocks("<block name='pyramid' file='gfx/p' properties='pyramid_block'/>");
        Map(std::vector<std::string>(30, std::string(40, '.')));
        // A pyramid's mass, columns 8..16, rows 18..24, and a stray pyramid
        // block at 27, 21 well past its box.
        for (int y = 18; y <= 24; ++y)
            for (int x = 8; x <= 16; ++x) world->CellAt(x, y)->fg = static_cast<int16_t>(TypeIndex("pyramid"));
        world->CellAt(27, 21)->fg = static_cast<int16_t>(TypeIndex("pyramid"));
        world->CellAt(33, 21)->fg = static_cast<int16_t>(TypeIndex("stone"));
        CurrentWorld = world.Get();
    }
};

TEST_F(PyramidSpawnerTest, MagicIsRefusedNearItsBlocksInsideAStandingSpawnersBox) {
    // Never placed in the world, yet it counts: a spawner is listed for IsInPyramid by existing
    // and leaves the list when destroyed.
    Ref<PyramidSpawnerEntity> spawner = new PyramidSpawnerEntity(nullptr);
    // The mass's box; the test reaches 3 cells further.
    spawner->SetTreasury(3, 8, 18, 9, 7);
    const struct {
        const char* name;
        vec2<int> cell;
        bool inside;
    } cases[] = {
        {"inside the mass", {12, 21}, true},
        {"three rows above", {12, 15}, true},
        {"four rows above", {12, 14}, false},
        {"three columns right", {19, 21}, true},
        {"three columns left of the box", {5, 21}, true},
        {"four columns left of the box", {4, 21}, false},
        {"beside stone", {30, 21}, false},
        {"near the stray block, past the box", {24, 21}, false},
    };
    // Two conditions must hold together. From (12, 15) the circle touches row 18 and the box,
    // widened by 3, starts at row 15, so it is inside. From (24, 21) the circle touches the stray
    // block at 27, but the widened box ends at column 19.
    for (const auto& c : cases) EXPECT_EQ(PyramidSpawnerEntity::IsInPyramid(c.cell), c.inside) << c.name;

    // A broken spawner guards nothing; another standing one still does.
    spawner->broken = 1;
    EXPECT_FALSE(PyramidSpawnerEntity::IsInPyramid(vec2<int>(12, 21)));
    Ref<PyramidSpawnerEntity> second = new PyramidSpawnerEntity(nullptr);
    // This box covers columns 10 to 13 and rows 19 to 22, so it holds (12, 21) by itself while the
    // first spawner is broken.
    second->SetTreasury(3, 10, 19, 4, 4);
    EXPECT_TRUE(PyramidSpawnerEntity::IsInPyramid(vec2<int>(12, 21)));
    // Drops the last reference, which destroys the spawner.
    second.Reset();
    EXPECT_FALSE(PyramidSpawnerEntity::IsInPyramid(vec2<int>(12, 21))) << "a spawner gone is unlisted";
}

class PyramidGarrisonTest : public PyramidSpawnerTest {
protected:
    PyramidGarrisonTest() {
        PutFile("data/creatures.xml",
                "<creatures><creature name='vampire_guard'><params><ai "
                "value='vampire_guard'/></params></creature><creature name='skeleton'><params><ai "
                "value='skeleton'/></params></creature>"
                "<creature name='skeleton_boss'><params><ai value='skeleton'/></params></creature><creature "
                "name='mummy'><params><ai value='zombie'/></params></creature><creature name='mummy_boss'><params><ai "
                "value='zombie'/></params></creature></creatures>");
        XmlLoader::ClearInstance();
        spinetest::PutRegistry(engine.engine, "<guardian path='anim/guardian' json='guardian.json'/>");
        // The lengths matter to the ruin test: "crumble" lasts 0.5 s and "ruin" 1 s, and its
        // update loops are chosen to outlast them.
        spinetest::PutTimedSkeleton(engine.engine, "anim/guardian", "guardian",
                                    {{"stand", 1.0f}, {"crumble", 0.5f}, {"ruin", 1.0f}});
        // The time of 180 becomes the spawn interval, param1 names the looping ruin and param2 the
        // break that plays once.
        PutFile("data/items.xml",
                "<items><item name='guardian' spine='guardian' spine_ani='stand'"
                " properties='pyramid_spawner,time=180,param1=ruin,param2=crumble'/></items>");
        world->LoadItems("data/items.xml");
        SeedRandom(115);
    }
    ~PyramidGarrisonTest() override {
        // Spawners hold references to creatures, so the world lets go of them before the managers
        // are cleared.
        world->objects.clear();
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        SpineAnimator::ClearInstance();
        SaveVersion = savedVersion;
    }

    // A negative limit skips SetTreasury, which leaves the spawner with neither a limit nor a box.
    Ref<PyramidSpawnerEntity> Spawner(int limit) {
        Ref<PyramidSpawnerEntity> spawner(new PyramidSpawnerEntity(world->FindItem(HashStringBase<32>("guardian"))));
        spawner->SetCell(12, 23);
        spawner->id = 900;
        if (limit >= 0) spawner->SetTreasury(limit, 8, 18, 9, 7);
        world->objects.push_back(Ref<ItemEntity>(spawner.Get()));
        return spawner;
    }
    // Names in the order of the manager's list, where a new creature stands last; the tests read
    // the first and the last entry to tell who came when.
    static std::vector<std::string> Kinds() {
        std::vector<std::string> out;
        for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
            out.push_back(creature->AI::name.text);
        return out;
    }
    static std::string Playing(PyramidSpawnerEntity& spawner) {
        return spawner.spine ? spawner.spine->GetCurrentAnimationName() : std::string();
    }

    int32_t savedVersion = SaveVersion;
};

TEST_F(PyramidGarrisonTest, TheFirstTickSecondFillsTheGarrisonGuardFirstThenOneComes180sAfterADeath) {
    Ref<PyramidSpawnerEntity> spawner = Spawner(4);
    spawner->TickSecond(1.0f);
    const std::vector<std::string> kinds = Kinds();
    ASSERT_EQ(kinds.size(), 4u);
    EXPECT_EQ(kinds[0], "vampire_guard");
    for (size_t i = 1; i < kinds.size(); ++i)
        EXPECT_TRUE(kinds[i] == "skeleton" || kinds[i] == "skeleton_boss" || kinds[i] == "mummy" ||
                    kinds[i] == "mummy_boss")
            << kinds[i];
    EXPECT_EQ(spawner->creatures.size(), 4u);
    for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures) EXPECT_EQ(creature->lifeTime, -1.0f);

    // A full garrison stands its countdown still.
    for (int i = 0; i < 500; ++i) spawner->TickSecond(1.0f);
    EXPECT_EQ(MonstersManager::Instance()->creatures.size(), 4u);
    EXPECT_FLOAT_EQ(spawner->interval, 180.0f);

    // Entry 2 is not the guard, which stands at 0, so the guard lives on and the replacement must
    // be another kind.
    MonstersManager::Instance()->creatures[2]->AI::Die();
    // This slow update still counts the dead one; it leaves the garrison.
    spawner->TickSecond(1.0f);
    EXPECT_EQ(spawner->creatures.size(), 3u);
    EXPECT_FLOAT_EQ(spawner->interval, 180.0f);
    // Takes the countdown from 180 to 1, one tick short of a spawn. The manager still lists 4, as
    // the dead creature stays there after leaving the garrison.
    for (int i = 0; i < 179; ++i) spawner->TickSecond(1.0f);
    EXPECT_EQ(spawner->creatures.size(), 3u);
    EXPECT_EQ(MonstersManager::Instance()->creatures.size(), 4u);
    // The 180th tick spawns: the garrison is back at 4, the manager holds 5 with the dead one, and
    // the interval starts again at 180.
    spawner->TickSecond(1.0f);
    EXPECT_EQ(spawner->creatures.size(), 4u);
    EXPECT_EQ(MonstersManager::Instance()->creatures.size(), 5u);
    EXPECT_NE(Kinds().back(), "vampire_guard") << "one guard per spawner";
    EXPECT_FLOAT_EQ(spawner->interval, 180.0f);
}

TEST_F(PyramidGarrisonTest, ASpawnerWithoutALimitNeverSpawns) {
    const struct Case {
        const char* name;
        int limit;
        // Its box still guards its pyramid.
        bool boxed;
    } cases[] = {{"a limit of 0", 0, true}, {"made without the generator", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonstersManager::Instance()->creatures.clear();
        Ref<PyramidSpawnerEntity> spawner = Spawner(c.limit);
        // 400 ticks are more than two intervals of 180, so a running countdown would have shown
        // itself.
        for (int i = 0; i < 400; ++i) spawner->TickSecond(1.0f);
        EXPECT_TRUE(MonstersManager::Instance()->creatures.empty());
        EXPECT_FLOAT_EQ(spawner->interval, 180.0f) << "the countdown never runs";
        EXPECT_EQ(PyramidSpawnerEntity::IsInPyramid(vec2<int>(12, 21)), c.boxed);
        // The world's reference has to go along with the local one. Otherwise the boxed spawner of
        // the first case would live on and IsInPyramid would still say true in the second, which
        // expects false.
        world->objects.clear();
    }
}

TEST_F(PyramidGarrisonTest, ABrokenSpawnerPlaysItsBreakOnceThenLoopsItsRuinAndKeepsItAfterAReload) {
    SaveVersion = 300;
    Ref<PyramidSpawnerEntity> spawner = Spawner(2);
    spawner->Update(0.1f);
    spawner->TickSecond(1.0f);
    EXPECT_TRUE(PyramidSpawnerEntity::IsInPyramid(vec2<int>(12, 21)));
    // Raised so that its reset to 0 by OnBreak can be seen.
    spawner->storedFlag = 1;
    EXPECT_FALSE(spawner->OnBreak()) << "the ruin stays in the world";
    EXPECT_EQ(spawner->broken, 1);
    EXPECT_EQ(spawner->storedFlag, 0);
    EXPECT_EQ(Playing(*spawner), "crumble");
    EXPECT_FALSE(PyramidSpawnerEntity::IsInPyramid(vec2<int>(12, 21)));
    // One second of updates outlasts the 0.5 s break, after which the ruin must be playing.
    for (int i = 0; i < 10; ++i) spawner->Update(0.1f);
    spawner->TickSecond(1.0f);
    EXPECT_EQ(Playing(*spawner), "ruin");

    // Its garrison dies; a broken spawner makes nothing more.
    for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures) creature->AI::Die();
    for (int i = 0; i < 400; ++i) spawner->TickSecond(1.0f);
    // Still the two dead creatures and no third, though 400 ticks exceed the interval twice over.
    EXPECT_EQ(MonstersManager::Instance()->creatures.size(), 2u);

    engMemoryFile out;
    ASSERT_TRUE(spawner->Save(out));
    engMemoryFile in(out.Bytes());
    Ref<PyramidSpawnerEntity> back(new PyramidSpawnerEntity(world->FindItem(HashStringBase<32>("guardian"))));
    ASSERT_TRUE(back->Load(in));
    // The game starting over the loaded level puts the ruin back.
    world->objects.push_back(Ref<ItemEntity>(back.Get()));
    world->FinishLevelSetup();
    EXPECT_EQ(back->broken, 1);
    EXPECT_EQ(Playing(*back), "ruin");
    // Three seconds are three lengths of the ruin animation, so one that played once would have
    // ended.
    for (int i = 0; i < 30; ++i) back->Update(0.1f);
    EXPECT_EQ(Playing(*back), "ruin") << "it loops";
}

TEST_F(PyramidGarrisonTest, TheRecordKeepsTheGarrisonByIdentifierFromVersion264AndTheBoxFrom174) {
    SaveVersion = 300;
    Ref<PyramidSpawnerEntity> spawner = Spawner(3);
    spawner->TickSecond(1.0f);
    std::vector<uint32_t> ids;
    // The creatures get known, distinct identifiers, 501 to 503, to compare with after loading.
    uint32_t next = 501;
    for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures) {
        creature->id = next++;
        ids.push_back(creature->id);
    }
    EnemyManager::Instance()->SortTargets();
    // Differs from the type's 180, so the loaded value can only come from the record.
    spawner->interval = 42.5f;
    engMemoryFile out;
    ASSERT_TRUE(spawner->Save(out));
    const std::string bytes = out.Bytes();
    // maxCreatures, firstSpawned, initialBurst, interval | broken, box |
    // count, ids | the object.
    const size_t head = 4 + 1 + 1 + 4;
    const size_t box = 1 + 16;
    const size_t garrison = 4 + 4 * ids.size();
    // Drops the 16 garrison bytes; the next record also drops the broken flag and the box, leaving
    // the head followed directly by the object.
    const std::string before264 = bytes.substr(0, head + box) + bytes.substr(head + box + garrison);
    const std::string before174 = bytes.substr(0, head) + bytes.substr(head + box + garrison);
    // Records before version 187 end without the object's last flag byte.
    const auto before187 = [](const std::string& record) { return record.substr(0, record.size() - 1); };
    const struct Case {
        int version;
        std::string record;
        int limit;
        int left;
        size_t garrison;
    } cases[] = {
        {300, bytes, 3, 8, 3},
        {264, bytes, 3, 8, 3},
        {263, before264, 3, 8, 0},
        {174, before187(before264), 3, 8, 0},
        // Too old to know its box: it keeps no garrison.
        {173, before187(before174), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        engMemoryFile in(c.record);
        Ref<PyramidSpawnerEntity> back(new PyramidSpawnerEntity(world->FindItem(HashStringBase<32>("guardian"))));
        ASSERT_TRUE(back->Load(in));
        EXPECT_TRUE(in.IsEof());
        // Load leaves the identifiers in pendingIds; this step turns them into references to
        // living creatures and empties the list.
        back->ResetAppearance();
        EXPECT_EQ(back->maxCreatures, c.limit);
        EXPECT_EQ(back->area[0], c.left);
        EXPECT_EQ(back->firstSpawned, 1);
        EXPECT_EQ(back->initialBurst, 0);
        EXPECT_FLOAT_EQ(back->interval, 42.5f);
        EXPECT_EQ(back->cell, vec2<int>(12, 23));
        ASSERT_EQ(back->creatures.size(), c.garrison);
        for (size_t i = 0; i < c.garrison; ++i) EXPECT_EQ(back->creatures[i]->id, ids[i]);
        EXPECT_TRUE(back->pendingIds.empty());
    }

    // Saved again before its game starts, a loaded spawner keeps the
    // identifiers it has not looked up yet.
    SaveVersion = 300;
    {
        engMemoryFile in(bytes);
        Ref<PyramidSpawnerEntity> loaded(new PyramidSpawnerEntity(world->FindItem(HashStringBase<32>("guardian"))));
        ASSERT_TRUE(loaded->Load(in));
        engMemoryFile again;
        ASSERT_TRUE(loaded->Save(again));
        // Equal bytes mean that the pending identifiers were written in place of the creatures not
        // yet found.
        EXPECT_EQ(again.Bytes(), bytes);
    }

    SaveVersion = 300;
    // A count of identifiers larger than the bytes left is refused before
    // anything is read for it.
    std::vector<uint8_t> huge(bytes.begin(), bytes.end());
    const size_t countAt = head + box;
    // Read low byte first, the count becomes 0x0fffffff, or 268435455 identifiers of 4 bytes each:
    // about 1 GB claimed by a record of a few dozen bytes.
    huge[countAt] = 0xff;
    huge[countAt + 1] = 0xff;
    huge[countAt + 2] = 0xff;
    huge[countAt + 3] = 0x0f;
    // Besides the huge count, one record ends after two of the count's four bytes and one stops a
    // byte short of the full head. Each must make Load return false.
    for (const std::string& record :
         {std::string(huge.begin(), huge.end()), bytes.substr(0, countAt + 2), bytes.substr(0, head - 1)}) {
        engMemoryFile in(record);
        Ref<PyramidSpawnerEntity> back(new PyramidSpawnerEntity(world->FindItem(HashStringBase<32>("guardian"))));
        EXPECT_FALSE(back->Load(in));
    }
}

}  // namespace

// The octopus nest: eggs that ripen only while nobody looks (always at the
// first rate, as nothing counts hatchings), the "eggs_exist" message and
// query the octopuses use, three "egg" left by a nest broken with eggs,
// and its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "framework/core/engMemoryFile.h"
#include "objects/OctopusNestBuildingEntity.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"

namespace {

// Every nest stands in cell (2, 2), just above the '#' row. The tests share the globals GameClock
// and SaveVersion, which the destructor puts back.
class OctopusNestTest : public worldtest::WorldTest {
protected:
    OctopusNestTest() {
        LoadFixtureBlocks();
        world->blockSize = 40;
        Map({"......", "......", "......", "######"});
        CurrentWorld = world.Get();
        LoadTables("<resource name='egg'/><resource name='bone'/>");
        // One type sets size, time and health while the other sets none, so the tests can tell
        // values read from the type from the built-in ones. The health key is read under the
        // spelling used here: it gives "nest" 70 where "bare_nest" gets 50.
        PutFile("data/items.xml",
                "<items><item name='nest' size='80' properties='octopus_nest,time=300,healt=70'/>"
                "<item name='bare_nest' properties='octopus_nest'/></items>");
        world->LoadItems("data/items.xml");
        // Set before any nest is made, as a new nest takes its layTime from the clock.
        GameClock = 1000.0f;
    }
    // The world's lists are emptied first, so the entities they hold are let go while the managers
    // still exist.
    ~OctopusNestTest() override {
        world->objects.clear();
        world->dynamicObjects.clear();
        Frustum::ClearInstance();
        EnemyManager::ClearInstance();
        GameClock = 0.0f;
        SaveVersion = savedVersion;
    }

    Ref<OctopusNestBuildingEntity> Nest(const char* type = "nest") {
        Ref<OctopusNestBuildingEntity> nest(new OctopusNestBuildingEntity(world->FindItem(HashStringBase<32>(type))));
        nest->SetCell(2, 2);
        world->objects.push_back(Ref<ItemEntity>(nest.Get()));
        return nest;
    }
    void OffScreen() { world->scroll = vec2<float>(-5000.0f, 0.0f); }
    int Eggs() const {
        int n = 0;
        for (const Ref<DynamicEntity>& item : world->dynamicObjects)
            n += item && item->resourceIndex == world->FindResourceIndex(HashStringBase<32>("egg"));
        return n;
    }

    // Read before the constructor body runs, so it holds the version from before the test changes
    // it.
    int32_t savedVersion = SaveVersion;
};

TEST_F(OctopusNestTest, EggsRipenAfterTheTimeOnlyWhileTheNestIsOffScreen) {
    const struct Case {
        const char* name;
        float waited;
        bool offScreen;
        bool eggs;
    } cases[] = {
        {"one second short", 299.0f, true, false},
        {"the ripening time", 300.0f, true, true},
        {"on screen however long", 100000.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the view scrolled away, and each nest has to start on
        // screen.
        world->scroll = vec2<float>();
        Ref<OctopusNestBuildingEntity> nest = Nest();
        ASSERT_EQ(nest->layTime, 1000.0f);
        ASSERT_TRUE(nest->IsOnScreen());
        if (c.offScreen) OffScreen();
        GameClock = 1000.0f + c.waited;
        // One tick is enough: the wait is GameClock less layTime, 1300 - 1000 = 300, not a sum of
        // ticks. Exactly 300 already ripens the eggs, 299 does not.
        nest->TickSecond(1.0f);
        EXPECT_EQ(nest->eggsExist, c.eggs ? 1 : 0);
        // The next case's nest must again be laid at 1000.
        GameClock = 1000.0f;
    }
}

TEST_F(OctopusNestTest, TakenEggsRipenAgainAtOnceAsNoHatchingIsCounted) {
    Ref<OctopusNestBuildingEntity> nest = Nest();
    OffScreen();
    GameClock = 1300.0f;
    nest->TickSecond(1.0f);
    ASSERT_EQ(nest->eggsExist, 1);
    // An octopus takes the eggs and hatches.
    nest->HandleMessage("eggs_exist", EntityMessage::FromBool(false));
    EXPECT_EQ(nest->eggsExist, 0);
    // Clearing the flag leaves layTime at 1000, so 1300 - 1000 still meets the 300 seconds and
    // this tick brings eggs back without the clock moving.
    nest->TickSecond(1.0f);
    EXPECT_EQ(nest->eggsExist, 1);
    EXPECT_EQ(nest->hatchCount, 0);
    EXPECT_EQ(nest->layTime, 1000.0f);
    EXPECT_FLOAT_EQ(nest->RipeningTime(), 300.0f) << "the first rate, factor 1";
}

TEST_F(OctopusNestTest, TheEggsMessageTakesOnlyABooleanAndTheQueryAnswersOne) {
    const struct Case {
        const char* name;
        const char* key;
        EntityMessage value;
        uint8_t before;
        uint8_t after;
    } cases[] = {
        {"true", "eggs_exist", EntityMessage::FromBool(true), 0, 1},
        {"false", "eggs_exist", EntityMessage::FromBool(false), 1, 0},
        {"an integer 1 is no boolean", "eggs_exist", EntityMessage::FromInt(1), 1, 0},
        {"another key", "eggs", EntityMessage::FromBool(true), 0, 0},
    };
    Ref<OctopusNestBuildingEntity> nest = Nest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The integer case starts at 1 and ends at 0: under the right key a value that is no
        // boolean counts as false and is not ignored. Under another key the flag stays as it was.
        nest->eggsExist = c.before;
        nest->HandleMessage(c.key, c.value);
        EXPECT_EQ(nest->eggsExist, c.after);
        const EntityMessage answer = nest->QueryValue("eggs_exist");
        EXPECT_EQ(answer.kind, EntityMessage::KIND_BOOL);
        EXPECT_EQ(answer.GetBool(), c.after != 0);
    }
    // A property of the type is no query key: other keys get an empty answer, not a false one.
    EXPECT_EQ(nest->QueryValue("healt").kind, EntityMessage::KIND_EMPTY);
}

TEST_F(OctopusNestTest, ABrokenNestLeavesThreeEggsOnlyWhenItHeldEggs) {
    for (const bool eggs : {true, false}) {
        SCOPED_TRACE(eggs);
        // Eggs left by the case before would be counted again.
        world->dynamicObjects.clear();
        Ref<OctopusNestBuildingEntity> nest = Nest();
        nest->eggsExist = eggs ? 1 : 0;
        // The blow of 100 exceeds the 70 health of this type, so one hit breaks the nest.
        nest->OnDamage(nullptr, 100.0f, 0);
        EXPECT_EQ(nest->removed, 1) << "the nest goes";
        EXPECT_EQ(Eggs(), eggs ? 3 : 0);
        EXPECT_EQ(static_cast<int>(world->dynamicObjects.size()), eggs ? 3 : 0);
    }
}

TEST_F(OctopusNestTest, AHostileTargetSizedByItsType) {
    const struct Case {
        const char* type;
        float health;
    } cases[] = {{"nest", 70.0f}, {"bare_nest", 50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Ref<OctopusNestBuildingEntity> nest = Nest(c.type);
        IEnemyBase* target = nest->TargetInterface();
        EXPECT_EQ(target->GetKind(), 0x1820);
        EXPECT_EQ(target->GetSide(), SIDE_HOSTILE);
        EXPECT_EQ(nest->health, c.health);
        EXPECT_EQ(nest->maxHealth, c.health);
    }
    // The type gives the width alone: 80 from its size, with the height staying at 60. Without a
    // type both are 60 and the health is 50.
    EXPECT_EQ(Nest("nest")->GetSize(), vec2<int>(80, 60)) << "the type's display width";
    Ref<OctopusNestBuildingEntity> typeless(new OctopusNestBuildingEntity(nullptr));
    EXPECT_EQ(typeless->GetSize(), vec2<int>(60, 60));
    EXPECT_EQ(typeless->maxHealth, 50.0f);
}

TEST_F(OctopusNestTest, TheRecordKeepsEggsLayTimeAndHealthAndTakesTheMaximumFromTheType) {
    SaveVersion = 300;
    Ref<OctopusNestBuildingEntity> nest = Nest();
    nest->eggsExist = 1;
    nest->layTime = 812.5f;
    nest->hatchCount = 0;
    nest->health = 33.0f;
    // Deliberately unlike the type's 70, so the check after loading shows that the maximum comes
    // from the type and not from the saved nest.
    nest->maxHealth = 999.0f;
    engMemoryFile out;
    ASSERT_TRUE(nest->Save(out));
    const std::string bytes = out.Bytes();
    engMemoryFile in(bytes);
    Ref<OctopusNestBuildingEntity> back(new OctopusNestBuildingEntity(world->FindItem(HashStringBase<32>("nest"))));
    ASSERT_TRUE(back->Load(in));
    // Load has to consume exactly the bytes Save wrote, or whatever follows in a save would be
    // read from the wrong place.
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(back->eggsExist, 1);
    EXPECT_EQ(back->layTime, 812.5f);
    EXPECT_EQ(back->health, 33.0f);
    EXPECT_EQ(back->maxHealth, 70.0f);
    EXPECT_EQ(back->cell, vec2<int>(2, 2));
    // An empty record and two cut short must make Load return false.
    for (size_t cut : {size_t(0), size_t(5), size_t(12)}) {
        engMemoryFile shortRecord(bytes.substr(0, cut));
        Ref<OctopusNestBuildingEntity> broken(new OctopusNestBuildingEntity(nullptr));
        EXPECT_FALSE(broken->Load(shortRecord)) << cut;
    }
}

}  // namespace

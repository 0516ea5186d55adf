// The world object base on small ASCII maps: its once-a-second hook, the
// fall of "can_fall" objects, the cells it holds and protects, the materials
// it leaves, its removal and its save record.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "data/Recipe.h"
#include "framework/core/StreamHelpers.h"
#include "framework/media/engParticleEmitterRef.h"
#include "session/Render.h"
#include "net/OnlineAchievements.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"

namespace {

// Counts the hook's calls and their arguments.
class ObjectBaseTicker : public ItemEntity {
public:
    using ItemEntity::ItemEntity;
    // Keeps only the argument and does not call the base hook, so the length of the list is the
    // number of ticks so far.
    void TickSecond(float elapsed) override { ticks.push_back(elapsed); }
    std::vector<float> ticks;
};

// Builds one world with every item, block and recipe the tests need; a test then lays out its own
// map with Map, puts objects on it with Place and drives them with Run or the world's Update.
// Cells are 40 px, so the centre of cell (1, 0) is (60, 20).
class ObjectBaseTest : public worldtest::WorldTest {
protected:
    ObjectBaseTest() {
        // The two recipes share their ingredients and differ in yield: one crate against two
        // twins. The lost-share test depends on that difference.
        LoadTables(
            "<resource name='plank'/><resource name='nail'/><resource name='glue'/><resource name='crate'/>"
            "<resource name='twin'/><resource name='gold'/><resource name='rock'/>",
            "<recipe name='crate' produce='crate' ingredients='plank-1,nail-2,glue-3'/>"
            "<recipe name='twin' produce='twin=2' ingredients='plank-1,nail-2,glue-3'/>");
        PutFile("data/items.xml",
                "<items>"
                "<item name='statue' size='40,40'/>"
                "<item name='crate' size='40,40' properties='can_fall'/>"
                "<item name='brittle' size='40,40' properties='can_fall,crash_after_fall'/>"
                "<item name='tomb' properties='dead_radius=2'/>"
                "<item name='fence' properties='nodig_under=1'/>"
                "<item name='wall' properties='nodig_under=2'/>"
                "<item name='lostbox' properties='lost'/>"
                "<item name='twinbox' properties='lost'/>"
                "<item name='greedy' properties='lost'/>"
                "<item name='pyramid_treasury'/>"
                "<item name='broken' animation='no_such_animation'/>"
                "<item name='table' properties='stayon'/>"
                "<item name='smoker' effect='smoke'/>"
                "</items>");
        world->LoadItems("data/items.xml");
        // Each block ties a resource to one of the item types loaded above. DropMaterials on an
        // object gives what its block yields, so a type without a block here has no materials to
        // check.
        LoadFixtureBlocks(
            "<block name='crateblock' resource='crate' item='lostbox' properties='lost=34%'/>"
            "<block name='twinblock' resource='twin' item='twinbox' properties='lost=34%'/>"
            "<block name='greedblock' resource='crate' item='greedy' properties='lost=1.5'/>"
            "<block name='goldblock' resource='gold' item='pyramid_treasury'/>"
            "<block name='brittleblock' resource='rock' item='brittle'/>");
        new Water();
        world->InitSpecialBlocks();
        // A 800 x 600 view over the top left of the map.
        world->viewportSize = vec2<int>(800, 600);
        world->scroll = vec2<float>();
        OnlineAchievements::ClearState();
    }
    // The achievements and SaveVersion are global and outlive the fixture. Without the reset a
    // test that unlocks something or writes an old layout would change the tests after it.
    ~ObjectBaseTest() override {
        world->objects.clear();
        world->dynamicObjects.clear();
        OnlineAchievements::ClearState();
        SaveVersion = savedVersion;
    }

    const Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    // Sets the cell before the object joins the world's list. The list holds Ref<ItemEntity>
    // whatever T is, hence the second Ref made from the raw pointer; the caller keeps the typed
    // one and can still look at the object after the list is cleared.
    template <class T = ItemEntity>
    Ref<T> Place(const char* type, int x, int y) {
        Ref<T> object(new T(Type(type)));
        object->SetCell(x, y);
        world->objects.push_back(Ref<ItemEntity>(object.Get()));
        return object;
    }
    // Updates the object alone, not the world: the World's own beat is not sent, and a removed
    // object stays in the list and goes on being updated.
    static void Run(ItemEntity& object, float seconds, float step = 0.05f) {
        // The margin absorbs rounding in the summed steps. One second in steps of 0.05 is 20
        // updates; without it a sum just short of 1.0 would add a 21st.
        for (float t = 0.0f; t < seconds - 1e-4f; t += step) object.Update(step);
    }
    // Sorted, so a comparison does not depend on the order of the drops; duplicates stay in, so
    // one drop too many shows up.
    std::vector<int> DroppedResources() const {
        std::vector<int> out;
        for (const Ref<DynamicEntity>& item : world->dynamicObjects)
            if (item) out.push_back(item->resourceIndex);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Read before the constructor's body runs, so it holds the value from before the test touched
    // it.
    int32_t savedVersion = SaveVersion;
};

// The sum is 0.9 after three frames and 1.2 after four, so the fourth frame ticks. If the 0.2 left
// over were carried on, the second tick would come at 2.1, after 0.2 + 0.9 = 1.1, and not at 2.4.
TEST_F(ObjectBaseTest, FramesOfThreeTenthsTickTheSecondAtOnePointTwoWithOnePointTwo) {
    Map({"...", "###"});
    Ref<ObjectBaseTicker> object = Place<ObjectBaseTicker>("statue", 1, 0);
    std::vector<float> at;
    float t = 0.0f;
    for (int frame = 0; frame < 8; ++frame) {
        const size_t before = object->ticks.size();
        object->Update(0.3f);
        t += 0.3f;
        if (object->ticks.size() > before) at.push_back(t);
    }
    ASSERT_EQ(object->ticks.size(), 2u);
    EXPECT_NEAR(at[0], 1.2f, 1e-4f);
    EXPECT_NEAR(at[1], 2.4f, 1e-4f);
    // The timer restarts at a whole second, so both hand on the overshoot.
    EXPECT_NEAR(object->ticks[0], 1.2f, 1e-4f);
    EXPECT_NEAR(object->ticks[1], 1.2f, 1e-4f);
}

// Logs its updates and its ticks, in order.
class ObjectBaseBeatLog : public ItemEntity {
public:
    using ItemEntity::ItemEntity;
    // Logs after the base call. A tick sent from inside the object's own update therefore stands
    // before its "update", and one sent by the World afterwards stands behind it.
    bool Update(float dt) override {
        const bool alive = ItemEntity::Update(dt);
        log.push_back("update");
        return alive;
    }
    // Four characters are enough to tell the two callers apart: "0.25" is a frame's time, "1.00" a
    // whole second.
    void TickSecond(float elapsed) override { log.push_back("tick " + std::to_string(elapsed).substr(0, 4)); }
    std::vector<std::string> log;
};

TEST_F(ObjectBaseTest, TheWorldBeatsOnceAWorldSecondRightAfterTheUpdateBesideTheObjectsOwnSecond) {
    Map({"...", "###"});
    Ref<ObjectBaseBeatLog> object = Place<ObjectBaseBeatLog>("statue", 1, 0);
    // Eight frames of 0.25 s make two seconds. The World's beat comes in frames 1 and 5, the
    // object's own second in frames 4 and 8, so the two never share a frame.
    for (int frame = 0; frame < 8; ++frame) world->Update(0.25f);
    // The World's beat carries the frame's time; the object's own second
    // (inside its update) the elapsed second.
    const std::vector<std::string> expected = {"update", "tick 0.25", "update", "update", "tick 1.00", "update",
                                               "update", "tick 0.25", "update", "update", "tick 1.00", "update"};
    EXPECT_EQ(object->log, expected);
}

TEST_F(ObjectBaseTest, ATypeWhosePrecacheFailsNeverTicksNorDraws) {
    Map({"...", "###"});
    Ref<ObjectBaseTicker> object = Place<ObjectBaseTicker>("broken", 1, 0);
    // Twelve frames of 0.25 s, long enough for three ticks if the type could be built.
    Run(*object, 3.0f, 0.25f);
    EXPECT_TRUE(object->ticks.empty());
    EXPECT_FALSE(object->Precache());
    // Emptied first, so what is counted below can only come from the two draw calls. All layers
    // are summed because the entry's layer does not matter here.
    Render::Instance()->Clear();
    object->DrawImages(world->scroll);
    object->Render(world->scroll);
    size_t queued = 0;
    for (const auto& layer : Render::Instance()->layers) queued += layer.size();
    EXPECT_EQ(queued, 0u);
}

TEST_F(ObjectBaseTest, OnlyACanFallObjectNearTheViewOnARevealedCellFalls) {
    struct Case {
        const char* what;
        const char* type;
        vec2<float> scroll;
        uint16_t flags;
        bool falls;
    } cases[] = {
        {"no can_fall", "statue", {}, 0, false},
        {"can_fall near the view", "crate", {}, 0, true},
        // The view centre 2000 px away: squared distance above 800 squared.
        {"far from the view", "crate", {-2000.0f, 0.0f}, 0, false},
        {"unrevealed cell", "crate", {}, CELL_UNREVEALED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map({"...", "...", "...", "###"});
        // Drops the object of the case before, which would otherwise still stand in the new map.
        world->objects.clear();
        world->scroll = c.scroll;
        world->CellAt(1, 0)->flags = c.flags;
        Ref<ItemEntity> object = Place(c.type, 1, 0);
        // The first update finds the cell below free and only starts the delay; the fall itself
        // begins with the second.
        object->Update(0.05f);
        EXPECT_FALSE(object->falling);
        object->Update(0.05f);
        // 0.1 s after the cell below was found free.
        EXPECT_EQ(object->falling != 0, c.falls);
        // Two cells at 12 px a frame take four frames each, well within the 20 frames run here.
        // The crate comes to rest in row 2, on the rock of row 3.
        Run(*object, 1.0f);
        EXPECT_EQ(object->GetCell(), c.falls ? vec2<int>(1, 2) : vec2<int>(1, 0));
        EXPECT_FALSE(object->falling);
        // -1 is the resting value of the delay, also the one a new object has.
        EXPECT_FLOAT_EQ(object->fallDelay, -1.0f);
        if (c.falls) {
            EXPECT_FLOAT_EQ(object->position.y, 2.5f * 40.0f);
        }
    }
}

TEST_F(ObjectBaseTest, AFallGoesSixCellsASecondToTheCentreOfTheCellBelow) {
    Map({"...", "...", "###"});
    Ref<ItemEntity> object = Place("crate", 1, 0);
    // Set by hand to skip the delay, so the first update already moves the object.
    object->falling = 1;
    // 40 px cells: 12 px a frame of 0.05 s, from 20 towards 60.
    const float expected[] = {32.0f, 44.0f, 56.0f, 60.0f};
    // The last step would reach 56 + 12 = 68 and is cut to the centre at 60.
    for (float y : expected) {
        object->Update(0.05f);
        EXPECT_FLOAT_EQ(object->position.y, y);
    }
    EXPECT_EQ(object->GetCell(), vec2<int>(1, 1));
    EXPECT_FALSE(object->falling);
    // The World's cell index follows the fall.
    const std::vector<ItemEntity*>& there = world->objects.At(vec2<int>(1, 1));
    EXPECT_NE(std::find(there.begin(), there.end(), object.Get()), there.end());
}

TEST_F(ObjectBaseTest, AFallEndsInLavaOrWithTheCrashersMaterials) {
    Map({"...", ".L.", "###"});
    Ref<ItemEntity> sinker = Place("crate", 1, 0);
    // The World takes a removed object out in the frame that removed it.
    for (int frame = 0; frame < 20 && !sinker->removed; ++frame) sinker->Update(0.05f);
    EXPECT_TRUE(sinker->removed);
    EXPECT_EQ(sinker->GetCell(), vec2<int>(1, 1));
    EXPECT_TRUE(world->dynamicObjects.empty());

    // Column 0 has no lava, so this one lands on the rock. The run goes on after the landing, and
    // the single "rock" shows that later updates of a removed object drop nothing more.
    Ref<ItemEntity> brittle = Place("brittle", 0, 0);
    Run(*brittle, 1.0f);
    EXPECT_TRUE(brittle->removed);
    EXPECT_EQ(brittle->GetCell(), vec2<int>(0, 1));
    EXPECT_EQ(DroppedResources(), std::vector<int>{Resource("rock")});
}

TEST_F(ObjectBaseTest, AnObjectThatStaysOnTheCellBelowHoldsAFaller) {
    Map({"...", "...", "###"});
    Ref<ItemEntity> table = Place("table", 1, 1);
    Ref<ItemEntity> crate = Place("crate", 1, 0);
    EXPECT_FALSE(crate->CanFallFurther());
    // A table that falls itself holds nothing.
    table->falling = 1;
    EXPECT_TRUE(crate->CanFallFurther());
    // Below the last row there is nothing to fall into.
    Ref<ItemEntity> bottom = Place("crate", 0, 2);
    // Clears the crate's own cell, so that only the end of the map can be what stops it.
    world->CellAt(0, 2)->fg = -1;
    EXPECT_FALSE(bottom->CanFallFurther());
}

// With a radius of 2 at (3, 2) the object holds columns 2 to 4 of rows 2 and 1. A cell two away,
// such as (1, 2) or (3, 0), is already outside.
TEST_F(ObjectBaseTest, ADeadRadiusCoversItsRowSidewaysAndTheRowAboveNeverBelow) {
    Map({".......", ".......", ".......", ".......", "#######"});
    Ref<ItemEntity> tomb = Place("tomb", 3, 2);
    Ref<ItemEntity> plain = Place("statue", 5, 3);
    struct Case {
        int x, y;
        bool tomb;
    } cases[] = {{3, 2, true},  {2, 2, true},  {4, 2, true},  {3, 1, true},  {2, 1, true}, {4, 1, true},
                 {3, 3, false}, {2, 3, false}, {1, 2, false}, {5, 2, false}, {3, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(tomb->OccupiesCell(vec2<int>(c.x, c.y)), c.tomb);
        // The World finds it by any cell it holds.
        const std::vector<ItemEntity*>& there = world->objects.At(vec2<int>(c.x, c.y));
        if (c.tomb) {
            EXPECT_NE(std::find(there.begin(), there.end(), tomb.Get()), there.end());
        }
    }
    EXPECT_TRUE(plain->OccupiesCell(vec2<int>(5, 3)));
    EXPECT_FALSE(plain->OccupiesCell(vec2<int>(4, 3)));
    EXPECT_FALSE(plain->OccupiesCell(vec2<int>(5, 2)));
}

// The radius is measured from the object's own cell, but only the row directly below counts. For
// the fence, (2, 1) gives 1 + 1 = 2, more than 1 squared; for the wall, (2, 1) is near enough but
// lies in its own row.
TEST_F(ObjectBaseTest, NoDigUnderProtectsTheRowBelowWithinTheSquaredRadius) {
    Map({".......", ".......", "#######"});
    Ref<ItemEntity> fence = Place("fence", 3, 0);
    Ref<ItemEntity> wall = Place("wall", 3, 1);
    struct Case {
        const ItemEntity* object;
        int x, y;
        bool blocks;
    } cases[] = {
        {fence.Get(), 3, 1, true},
        {fence.Get(), 2, 1, false},
        {fence.Get(), 4, 1, false},
        {fence.Get(), 3, 0, false},
        {fence.Get(), 3, 2, false},
        // 1 + 1 <= 4, 4 + 1 > 4.
        {wall.Get(), 3, 2, true},
        {wall.Get(), 2, 2, true},
        {wall.Get(), 4, 2, true},
        {wall.Get(), 1, 2, false},
        {wall.Get(), 5, 2, false},
        {wall.Get(), 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object->GetName() << " " << c.x << "," << c.y);
        EXPECT_EQ(c.object->BlocksDigBelow(vec2<int>(c.x, c.y)), c.blocks);
    }
}

TEST_F(ObjectBaseTest, ALostShareDropsTheRestOfTheIngredientsOrTheBlocksOwnDrops) {
    Map({".....", "....."});
    // floor(3 x 0.34 + 0.5) = 1 of the three ingredients is lost.
    Ref<ItemEntity> box = Place("lostbox", 1, 0);
    box->DropMaterials();
    // The block is looked up from the item type during the drop; Place did not set it.
    EXPECT_EQ(box->blockIndex, TypeIndex("crateblock"));
    std::vector<int> dropped = DroppedResources();
    // Each ingredient counts once whatever its amount in the recipe: three names less one lost
    // leaves two. Counting amounts, six units less two would leave four.
    ASSERT_EQ(dropped.size(), 2u);
    const std::vector<int> ingredients = {Resource("plank"), Resource("nail"), Resource("glue")};
    for (int resource : dropped)
        EXPECT_NE(std::find(ingredients.begin(), ingredients.end(), resource), ingredients.end());
    EXPECT_NE(dropped[0], dropped[1]);

    // A recipe making two units: the block's ordinary drops.
    world->dynamicObjects.clear();
    // The share of 34% has no effect on this path: one whole unit of the block's resource comes
    // out.
    Place("twinbox", 2, 0)->DropMaterials();
    EXPECT_EQ(DroppedResources(), std::vector<int>{Resource("twin")});

    // A share above one loses everything, and the draw ends.
    world->dynamicObjects.clear();
    // floor(3 x 1.5 + 0.5) = 5 losses are asked of three ingredients, so the draw has to stop when
    // none is left.
    Place("greedy", 3, 0)->DropMaterials();
    EXPECT_TRUE(DroppedResources().empty());
}

TEST_F(ObjectBaseTest, ThePyramidTreasuryUnlocksTombRaiderAndDropsItsBlock) {
    Map({"...", "..."});
    OnlineAchievements::unlocked[3] = 1;
    Place("pyramid_treasury", 1, 0)->DropMaterials();
    EXPECT_EQ(OnlineAchievements::unlocked[25], 1u);
    EXPECT_EQ(DroppedResources(), std::vector<int>{Resource("gold")});
}

TEST_F(ObjectBaseTest, MarkRemovedWaitsForTheEffectToDieDown) {
    Map({"...", "###"});
    Ref<ItemEntity> plain = Place("statue", 1, 0);
    // Without an effect there is nothing to wait for, and the object is removed within the call.
    plain->MarkRemoved();
    EXPECT_TRUE(plain->removed);

    PutEffect("smoke");
    engine.engine.intValues[IEngine::VALUE_FPS] = 30;
    Ref<ItemEntity> smoker = Place("smoker", 1, 0);
    ASSERT_TRUE(smoker->Precache());
    ASSERT_TRUE(smoker->effect);
    // Lets the emitter run for a while before the removal is asked for.
    Run(*smoker, 0.5f);
    smoker->MarkRemoved();
    EXPECT_TRUE(smoker->removalPending);
    EXPECT_FALSE(smoker->removed);
    // Removal comes once the emitter is idle, or once fewer than two
    // particles live after more than a second of stopping.
    float waited = 0.0f;
    // MarkRemoved only notes the request; later updates complete it. The limit of 10 s turns a
    // removal that never comes into a failure instead of an endless loop.
    while (!smoker->removed && waited < 10.0f) {
        smoker->Update(0.05f);
        waited += 0.05f;
    }
    ASSERT_TRUE(smoker->removed);
    const bool idle = smoker->effect->GetState() == engParticleEmitterRef::IDLE;
    EXPECT_TRUE(idle || (smoker->effect->GetLiveCount() < 2 && smoker->effectStopTime > 1.0f));
}

TEST_F(ObjectBaseTest, TheObjectRecordRoundTripsAndReadsOlderVersionsByTheirGates) {
    Map({"....", "....", "####"});
    // Both Save and Load choose their layout by this global, so it must be set before each record
    // is written or read.
    SaveVersion = 273;
    Ref<ItemEntity> original = Place("crate", 2, 1);
    // Off the cell's centre at (100, 60) but still inside cell (2, 1), so a load that centred the
    // object again would show.
    original->SetPosition(87.5f, 61.0f);
    original->falling = 1;
    original->fallDelay = 0.25f;
    original->blockIndex = 3;
    original->storedFlag2 = 1;
    original->frozen = 1;
    original->storedFlag = 0;
    original->extent = vec2<float>(12.0f, 34.0f);
    const std::string bytes = Written([&](engFile& f) { original->Save(f); });
    // The first 14 bytes are the object's own fields. The 27 after them begin with the identifier,
    // which is why the zero identifier further down is written at offset 14.
    ASSERT_EQ(bytes.size(), 14u + 27u);

    Ref<ItemEntity> copy(new ItemEntity(Type("crate")));
    ASSERT_TRUE(copy->Load(*Reading(bytes)));
    // Saving the copy again and comparing the bytes checks each stored field at once, including
    // those not named here.
    EXPECT_EQ(Written([&](engFile& f) { copy->Save(f); }), bytes);
    EXPECT_EQ(copy->id, original->id);
    // The stored position wins over the centring of SetCell.
    EXPECT_EQ(copy->position, vec2<float>(87.5f, 61.0f));
    EXPECT_EQ(copy->GetCell(), vec2<int>(2, 1));

    // Older layouts of the same fields.
    auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [](float v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const std::string marker = i32(0);  // read, never compared
    // The position (100, 20) lies in cell (2, 0) of 40 px cells. No cell is stored, so the check
    // on version 150 shows that it is worked out from the position.
    const std::string entityOld = f32(100.0f) + f32(20.0f) + std::string(1, '\1') + f32(40.0f) + f32(40.0f) + marker;

    SaveVersion = 150;
    Ref<ItemEntity> v150(new ItemEntity(Type("crate")));
    // Here the object's own part is 10 bytes: the falling flag, the delay, the block index and one
    // more flag. The identifier and the marker follow, then the shared tail.
    ASSERT_TRUE(v150->Load(
        *Reading(std::string(1, '\0') + f32(-1.0f) + i32(2) + std::string(1, '\0') + i32(4242) + marker + entityOld)));
    EXPECT_EQ(v150->id, 4242u);
    EXPECT_EQ(v150->blockIndex, 2);
    EXPECT_EQ(v150->GetCell(), vec2<int>(2, 0));

    SaveVersion = 20;
    Ref<ItemEntity> v20(new ItemEntity(Type("crate")));
    // Version 20 stores neither the object's fields nor an identifier, so loading must leave the
    // constructor's values alone. The identifier is kept here to compare afterwards.
    const uint32_t fresh = v20->id;
    ASSERT_TRUE(v20->Load(*Reading(marker + entityOld)));
    EXPECT_FALSE(v20->falling);
    EXPECT_FLOAT_EQ(v20->fallDelay, -1.0f);
    EXPECT_EQ(v20->blockIndex, -1);
    EXPECT_EQ(v20->id, fresh);

    // An identifier of 0 is replaced by a new one.
    SaveVersion = 273;
    std::string zeroId = bytes;
    zeroId.replace(14, 4, i32(0));
    Ref<ItemEntity> renewed(new ItemEntity(Type("crate")));
    ASSERT_TRUE(renewed->Load(*Reading(zeroId)));
    EXPECT_NE(renewed->id, 0u);

    // A short record fails.
    Ref<ItemEntity> cut(new ItemEntity(Type("crate")));
    // Twenty bytes hold the first part and the identifier whole and break off in the field after
    // it, so the failure has to come up from the second part of the read.
    EXPECT_FALSE(cut->Load(*Reading(bytes.substr(0, 20))));
}

}  // namespace

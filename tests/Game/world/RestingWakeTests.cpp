// Resting loose objects woken when a block breaks at, under or diagonally
// under them: found through the World's index of dynamic objects by cell,
// which follows the objects as they move, drop out and die.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "framework/core/engMemoryFile.h"
#include "session/GameSaveHeader.h"
#include "quests/TaskManager.h"
#include "world/DynamicCellIndex.h"

namespace {

using worldtest::WorldTest;

class WakeTest : public WorldTest {
protected:
    WakeTest() {
        LoadTables("<resource name='grit'/>");
        LoadFixtureBlocks();
        new Water();
        world->InitSpecialBlocks();
    }
    ~WakeTest() override {
        TaskManager::ClearInstance();
        AIManager::ClearInstance();
    }

    vec2<float> Centre(const vec2<int>& cell) const {
        const float b = static_cast<float>(world->blockSize);
        return vec2<float>(static_cast<float>(cell.x) * b + b / 2.0f, static_cast<float>(cell.y) * b + b / 2.0f);
    }
    // A resting object in the middle of the cell, in the air unless a block
    // holds it; its own rest check never comes, so only a wake moves it.
    DynamicEntity* RestAt(const vec2<int>& cell, bool wakeOnBreak = true) {
        DynamicEntity* object = world->CreateDroppedResource(Resource("grit"), -1);
        object->SetExtent(10.0f, 10.0f);
        object->SetPositionVec(Centre(cell));
        object->PlaceBounds();
        object->resting = true;
        object->restCheckTimer = 1000.0f;
        object->wakeOnBreak = wakeOnBreak;
        return object;
    }
    void Run(float seconds, float step = 0.05f) {
        for (float t = 0.0f; t < seconds; t += step) world->Update(step);
    }
    // The block goes and its cell is checked, as a dig's break does, the
    // cells beside it left out.
    void BreakAlone(const vec2<int>& cell) {
        world->SetBlock(cell.x, cell.y, -1, false);
        world->QueueFallCheck(world->CellIndex(cell.x, cell.y), 1, 0, 0);
        world->Update(0.05f);
    }
};

TEST_F(WakeTest, ABreakWakesWhatRestsAtItAboveItAndDiagonallyAbove) {
    Map({".......", ".......", ".......", "...#...", ".......", "......."});
    const struct {
        const char* where;
        vec2<int> cell;
        bool wakeOnBreak;
        bool woken;
    } cases[] = {
        {"at the cell", {3, 3}, true, true},
        {"above", {3, 2}, true, true},
        {"diagonally above left", {2, 2}, true, true},
        {"diagonally above right", {4, 2}, true, true},
        {"two above", {3, 1}, true, false},
        {"two aside above", {5, 2}, true, false},
        {"beside left", {2, 3}, true, false},
        {"beside right", {4, 3}, true, false},
        {"below", {3, 4}, true, false},
        {"diagonally below", {2, 4}, true, false},
        {"above, not woken by breaks", {3, 2}, false, false},
    };
    std::vector<DynamicEntity*> objects;
    for (const auto& c : cases) objects.push_back(RestAt(c.cell, c.wakeOnBreak));
    Run(0.2f);
    for (DynamicEntity* object : objects) ASSERT_TRUE(object->resting);
    std::vector<vec2<float>> before;
    for (DynamicEntity* object : objects) before.push_back(object->position);

    BreakAlone(vec2<int>(3, 3));
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(cases[i].where);
        EXPECT_EQ(!objects[i]->resting, cases[i].woken);
        // A woken one falls through the air; the others stay put.
        EXPECT_EQ(objects[i]->position.y > before[i].y, cases[i].woken);
    }
}

TEST_F(WakeTest, AnObjectThatCameToRestOnABlockFallsWhenTheBlockBreaks) {
    Map({".....", ".....", ".....", "..#..", ".....", "#####"});
    // Dropped from the top, it falls and comes to rest on the block.
    DynamicEntity* object = world->CreateDroppedResource(Resource("grit"), -1);
    object->SetExtent(10.0f, 10.0f);
    object->SetPositionVec(Centre(vec2<int>(2, 0)));
    object->PlaceBounds();
    Run(3.0f);
    ASSERT_TRUE(object->resting);
    ASSERT_EQ(world->DynamicObjectCell(*object), vec2<int>(2, 2));
    // Its own rest check would find the hole too; only the wake may.
    object->restCheckTimer = 1000.0f;
    // A neighbour on the floor is out of reach of the break.
    DynamicEntity* floor = RestAt(vec2<int>(0, 4));

    world->DestroyBlock(2, 3, -1, 0, 0, false, false);
    world->Update(0.05f);
    EXPECT_FALSE(object->resting);
    EXPECT_TRUE(floor->resting);
    Run(3.0f);
    EXPECT_TRUE(object->resting);
    EXPECT_EQ(world->DynamicObjectCell(*object), vec2<int>(2, 4));
}

TEST_F(WakeTest, AMovedObjectIsWokenWhereItIsNowNotWhereItCameToRest) {
    Map({".......", ".......", ".......", ".#...#.", ".......", "......."});
    // Each came to rest above one block and was then put above the other:
    // one by SetPosition, one by SetCell, one moved by a write of its
    // position alone, which the World files at the object's next step.
    DynamicEntity* byPosition = RestAt(vec2<int>(1, 2));
    DynamicEntity* byCell = RestAt(vec2<int>(1, 2));
    DynamicEntity* byWrite = RestAt(vec2<int>(1, 2));
    Run(0.2f);
    byPosition->SetPositionVec(Centre(vec2<int>(5, 2)));
    byCell->SetCellPoint(vec2<int>(5, 2));
    byWrite->position = Centre(vec2<int>(5, 2));
    Run(0.2f);

    BreakAlone(vec2<int>(1, 3));
    for (DynamicEntity* object : {byPosition, byCell, byWrite}) EXPECT_TRUE(object->resting);
    BreakAlone(vec2<int>(5, 3));
    for (DynamicEntity* object : {byPosition, byCell, byWrite}) EXPECT_FALSE(object->resting);
}

TEST_F(WakeTest, AnObjectWrittenAwaySinceItsLastStepIsNotWokenAtItsOldCell) {
    Map({".......", ".......", ".......", ".#.....", ".......", "......."});
    DynamicEntity* object = RestAt(vec2<int>(1, 2));
    Run(0.2f);
    object->position = Centre(vec2<int>(5, 0));
    BreakAlone(vec2<int>(1, 3));
    EXPECT_TRUE(object->resting);
}

TEST_F(WakeTest, ObjectsThatLeftTheWorldAreNeverTouched) {
    Map({".....", ".....", "..#..", ".....", "#####"});
    // Turned invisible, the World drops it; it lives on through a holder.
    Ref<DynamicEntity> dropped(RestAt(vec2<int>(2, 1)));
    dropped->visible = 0;
    Run(0.1f);
    ASSERT_TRUE(world->dynamicObjects.empty());
    dropped->visible = 1;
    dropped->resting = true;
    // Another goes with the last reference while it is filed.
    RestAt(vec2<int>(1, 1));
    world->dynamicObjects.clear();
    EXPECT_EQ(world->dynamicCells.size(), 0u);

    world->DestroyBlock(2, 2, -1, 0, 0, false, false);
    world->Update(0.05f);
    EXPECT_TRUE(dropped->resting);
}

TEST_F(WakeTest, ALoadedRestingObjectWakesBeforeItsFirstStep) {
    SaveVersion = SAVE_FORMAT_VERSION;
    Map({".....", ".....", "..#..", ".....", "#####"});
    RestAt(vec2<int>(2, 1));
    Ref<DynamicEntity> before(RestAt(vec2<int>(3, 1)));
    engMemoryFile out;
    world->Save(out);
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(world->Load(in));
    // The load replaced the list: what was there before is filed no more.
    ASSERT_EQ(world->dynamicObjects.size(), 2u);
    EXPECT_FALSE(world->dynamicCells.Holds(before.Get()));
    EXPECT_EQ(world->dynamicCells.size(), 2u);

    world->DestroyBlock(2, 2, -1, 0, 0, false, false);
    world->Update(0.05f);
    const DynamicEntity* above = world->dynamicObjects[0].Get();
    EXPECT_EQ(world->DynamicObjectCell(*above), vec2<int>(2, 1));
    EXPECT_FALSE(above->resting);
    EXPECT_TRUE(before->resting);
}

TEST_F(WakeTest, LevelSetupAndClearingLeaveOnlyTheListedObjectsFiled) {
    Map({".....", ".....", ".....", ".....", "#####"});
    Ref<DynamicEntity> held(RestAt(vec2<int>(2, 3)));
    RestAt(vec2<int>(1, 3));
    ASSERT_EQ(world->dynamicCells.size(), 2u);
    // Level setup drops the objects on cells still unrevealed.
    world->CellAt(2, 3)->flags |= CELL_UNREVEALED;
    world->FinishLevelSetup();
    ASSERT_EQ(world->dynamicObjects.size(), 1u);
    EXPECT_FALSE(world->dynamicCells.Holds(held.Get()));
    EXPECT_EQ(world->dynamicCells.size(), 1u);
    world->Clear(true);
    EXPECT_EQ(world->dynamicCells.size(), 0u);
}

TEST(WakeCellIndex, ObjectsAndIndexesMayDieInEitherOrder) {
    Ref<DynamicEntity> a(new DynamicEntity(-1, -1));
    Ref<DynamicEntity> b(new DynamicEntity(-1, -1));
    std::vector<DynamicEntity*> found;
    auto at = [&found](const DynamicCellIndex& index, const vec2<int>& cell) {
        found.clear();
        index.Collect(cell, found);
        return found;
    };
    {
        DynamicCellIndex first;
        first.File(a.Get(), vec2<int>(4, 7));
        first.File(b.Get(), vec2<int>(4, 7));
        {
            DynamicCellIndex second;
            // Filing in another index takes it from the first.
            second.File(b.Get(), vec2<int>(-3, -1));
            EXPECT_EQ(at(first, vec2<int>(4, 7)), std::vector<DynamicEntity*>{a.Get()});
            EXPECT_EQ(at(second, vec2<int>(-3, -1)), std::vector<DynamicEntity*>{b.Get()});
        }
        // The second index died first: b is free and may be filed again.
        EXPECT_FALSE(first.Holds(b.Get()));
        first.File(b.Get(), vec2<int>(4, 7));
        Ref<DynamicEntity> c(new DynamicEntity(-1, -1));
        first.File(c.Get(), vec2<int>(4, 7));
        EXPECT_EQ(first.size(), 3u);
        // Dying filed, from the middle of its cell's chain and from its head.
        b = Ref<DynamicEntity>();
        EXPECT_EQ(at(first, vec2<int>(4, 7)), (std::vector<DynamicEntity*>{c.Get(), a.Get()}));
        c = Ref<DynamicEntity>();
        EXPECT_EQ(at(first, vec2<int>(4, 7)), std::vector<DynamicEntity*>{a.Get()});
        first.Remove(a.Get());
        EXPECT_TRUE(at(first, vec2<int>(4, 7)).empty());
        first.File(a.Get(), vec2<int>(0, 0));
        EXPECT_EQ(first.size(), 1u);
    }
    // The index went first; the object dies later without it.
    a = Ref<DynamicEntity>();
}

}  // namespace

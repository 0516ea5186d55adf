// The World's object list finds objects by cell with the answers, and in the
// order, that a walk over the whole list gives, through every change: objects
// added, moved (by cell, pixel position or crop), widened, flagged, erased,
// dropped by the update, cleared and loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ObjectFixtures.h"
#include "WorldFixtures.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "session/GameSaveHeader.h"

namespace {

using objecttest::WideObject;

// Builds a 6 by 4 map with two item types. The tests change world->objects through its own calls
// or through the objects it holds, then check the indexed lookups At, FindEntityAtCell and
// EntitiesAtCell, mostly by letting ExpectSameAsScan compare them with a plain walk over the list.
class WorldObjectListTest : public worldtest::WorldTest {
protected:
    WorldObjectListTest() {
        LoadFixtureBlocks();
        PutFile("data/items.xml", "<items><item name='crate'/><item name='rungs' properties='ladder'/></items>");
        world->LoadItems("data/items.xml");
        Map({"......",
             "......",
             "......",
             "######"});
    }
    ~WorldObjectListTest() override { SaveVersion = SAVE_FORMAT_VERSION; }

    const Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    // The cell is set before the push, so the list first sees the object where it belongs; the
    // loading test covers the other order. The returned pointer is good only while a list still
    // holds the object.
    ItemEntity* Add(ItemEntity* object, const vec2<int>& at) {
        object->SetCell(at.x, at.y);
        world->objects.push_back(Ref<ItemEntity>(object));
        return object;
    }

    // Every cell around the grid and under every object: what the index
    // gives is what a walk over the list gives, object for object.
    void ExpectSameAsScan() {
        std::vector<vec2<int>> cells;
        for (int y = -2; y <= world->height + 1; ++y)
            for (int x = -2; x <= world->width + 1; ++x) cells.push_back(vec2<int>(x, y));
        // The grid cells reach only two past each edge. These follow objects further out: one at
        // (-3, 7) adds x from -4 to 1 on row 7. Four steps to the right go past the end of a
        // three-cell object.
        for (const Ref<ItemEntity>& object : world->objects)
            for (int dx = -1; dx <= 4; ++dx) cells.push_back(vec2<int>(object->GetCell().x + dx, object->GetCell().y));
        for (const vec2<int>& c : cells) {
            SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y);
            std::vector<ItemEntity*> scanned, indexed;
            ItemEntity* first = nullptr;
            std::vector<ItemEntity*> live;
            for (const Ref<ItemEntity>& object : world->objects) {
                if (object->OccupiesCell(c)) scanned.push_back(object.Get());
                // A wide object occupies each cell it spans, but FindEntityAtCell and
                // EntitiesAtCell go by GetCell alone. With width 3 at (2, 2) it is in scanned for
                // (4, 2), yet in first and live for (2, 2) only.
                if (object->GetCell() != c) continue;
                if (!first) first = object.Get();
                if (!object->removed) live.push_back(object.Get());
            }
            // The filter leaves room for At to give an object that does not hold the cell now, as
            // after occupiesCell is cleared. A missing object, a double entry or a wrong order
            // still fails.
            for (ItemEntity* object : world->objects.At(c))
                if (object->OccupiesCell(c)) indexed.push_back(object);
            EXPECT_EQ(indexed, scanned);
            EXPECT_EQ(world->FindEntityAtCell(c), first);
            std::vector<ItemEntity*> found;
            world->EntitiesAtCell(found, c);
            EXPECT_EQ(found, live);
        }
    }
};

TEST_F(WorldObjectListTest, FindsWhatAWalkFindsThroughEveryChange) {
    ItemEntity* a = nullptr;
    ItemEntity* b = nullptr;
    WideObject* wide = nullptr;
    ItemEntity* rungs = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another, so their order matters. The lambdas capture by reference
    // because the pointers are still null when the table is made. At 40 pixels a cell, the pixel
    // step puts b at (165, 119), which is cell (4, 2).
    const Step steps[] = {
        {"two objects in one cell, a wide one, a ladder",
         [&] {
             a = Add(new ItemEntity(Type("crate")), {1, 1});
             b = Add(new ItemEntity(Type("crate")), {1, 1});
             wide = static_cast<WideObject*>(Add(new WideObject(Type("crate"), 3), {2, 2}));
             rungs = Add(new ItemEntity(Type("rungs")), {4, 1});
         }},
        {"the first leaves its cell", [&] { a->SetCell(3, 2); }},
        // Back in its cell it comes first again: list order, not move order.
        {"the first comes back", [&] { a->SetCell(1, 1); }},
        {"a pixel position onto the wide one's last cell",
         [&] { b->SetPosition(4 * 40.0f + 5.0f, 2 * 40.0f + 39.0f); }},
        {"moved by a crop or centring", [&] { rungs->MoveToCell(5, 0); }},
        {"the wide one shrinks to two cells", [&] { wide->SetWidth(2); }},
        {"the wide one grows to three cells and moves left", [&] {
             wide->SetWidth(3);
             wide->SetCell(0, 2);
         }},
        {"off the grid", [&] { b->SetCell(-3, 7); }},
        {"one stops holding its cell, another is marked for removal", [&] {
             // Both fields are written directly, with no call that could tell the list, so the
             // answers must hold without its being told.
             a->occupiesCell = false;
             rungs->removed = 1;
         }},
        {"the first is erased from the middle of the list", [&] {
             // The list is a, b, wide, rungs here, so each later object moves up one place. The
             // pointer a is not used again until the last step gives it a new object.
             world->objects.erase(std::find(world->objects.begin(), world->objects.end(), Ref<ItemEntity>(a)));
         }},
        {"one object listed twice, once erased", [&] {
             // find stops at the earlier entry, so b, wide, rungs, wide becomes b, rungs, wide:
             // the object must still be found through its second entry, now behind rungs.
             world->objects.push_back(Ref<ItemEntity>(wide));
             world->objects.erase(std::find(world->objects.begin(), world->objects.end(), Ref<ItemEntity>(wide)));
         }},
        {"the update drops the removed one", [&] { world->Update(1.0f); }},
        {"cleared and filled again", [&] {
             world->objects.clear();
             a = Add(new ItemEntity(Type("crate")), {3, 1});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ExpectSameAsScan();
    }
    EXPECT_EQ(world->objects.size(), 1u);
}

TEST_F(WorldObjectListTest, OrderAndSpansAnswerAsTheListDoes) {
    ItemEntity* first = Add(new ItemEntity(Type("crate")), {1, 1});
    ItemEntity* second = Add(new ItemEntity(Type("crate")), {2, 1});
    auto* wide = new WideObject(Type("crate"), 3);
    Add(wide, {1, 2});
    // The later object moved onto the earlier one's cell stays behind it.
    second->SetCell(1, 1);
    EXPECT_EQ(world->FindEntityAtCell(vec2<int>(1, 1)), first);
    EXPECT_EQ(world->objects.At(vec2<int>(1, 1)), (std::vector<ItemEntity*>{first, second}));
    // Leaving and coming back must not put first behind second, as a per-cell list that appends on
    // arrival would.
    first->SetCell(0, 0);
    first->SetCell(1, 1);
    EXPECT_EQ(world->objects.At(vec2<int>(1, 1)), (std::vector<ItemEntity*>{first, second}));
    // A wide object is found on each of its cells, not beside them.
    for (int x = 0; x <= 4; ++x) {
        SCOPED_TRACE(x);
        const bool on = x >= 1 && x <= 3;
        EXPECT_EQ(world->objects.At(vec2<int>(x, 2)).size(), on ? 1u : 0u);
    }
    // An object taken by another list is found there only.
    WorldObjectList other;
    // Nothing is erased from the world's list: the push alone moves first to the other list's
    // index, and its later moves are reported there.
    other.push_back(Ref<ItemEntity>(first));
    EXPECT_EQ(world->objects.At(vec2<int>(1, 1)), std::vector<ItemEntity*>{second});
    EXPECT_EQ(other.At(vec2<int>(1, 1)), std::vector<ItemEntity*>{first});
    first->SetCell(2, 2);
    EXPECT_EQ(other.At(vec2<int>(2, 2)), std::vector<ItemEntity*>{first});
}

TEST_F(WorldObjectListTest, LoadedObjectsAreFoundOnTheirSavedCells) {
    world->CreateEntity(Type("crate"), vec2<int>(2, 1));
    world->CreateEntity(Type("rungs"), vec2<int>(4, 2));
    // Shares (4, 2) with the rungs, so the check below shows that the order within a cell survives
    // saving and loading.
    world->CreateEntity(Type("crate"), vec2<int>(4, 2));
    engMemoryFile out;
    WriteInt32(out, SAVE_FORMAT_VERSION);
    world->WriteMap(out);
    PutFile("levels/objects.map", out.Bytes());
    ASSERT_TRUE(world->LoadMapFile(nullptr, L"levels/objects.map"));
    ASSERT_EQ(world->objects.size(), 3u);
    // The loader makes each object before its record gives the cell.
    EXPECT_TRUE(world->objects.At(vec2<int>(0, 0)).empty());
    EXPECT_EQ(world->FindEntityAtCell(vec2<int>(2, 1)), world->objects[0].Get());
    EXPECT_EQ(world->objects.At(vec2<int>(4, 2)),
              (std::vector<ItemEntity*>{world->objects[1].Get(), world->objects[2].Get()}));
    ExpectSameAsScan();
}

TEST_F(WorldObjectListTest, ManyObjectsMovingAndLeavingMatchTheWalk) {
    // Enough objects to grow the index several times, and erasures that
    // leave holes in its probe runs.
    world->InitGrid(40, 30);
    SeedRandom(5u);
    std::vector<ItemEntity*> live;
    for (int round = 0; round < 1500; ++round) {
        // Values 0 to 3 add, 4 to 7 move, 8 and 9 erase. Adding outweighs erasing by two in ten,
        // so 1500 rounds leave about 300 objects. Positions run from -2 to 41 and -2 to 31, two
        // cells past each edge of the grid.
        const int what = RandomBelow(10);
        const vec2<int> at(RandomBelow(44) - 2, RandomBelow(34) - 2);
        if (what < 4 || live.empty()) {
            ItemEntity* object = what == 0 ? new WideObject(Type("crate"), 1 + RandomBelow(3))
                                           : new ItemEntity(Type("crate"));
            live.push_back(Add(object, at));
        } else if (what < 8) {
            live[static_cast<size_t>(RandomBelow(static_cast<int>(live.size())))]->SetCell(at.x, at.y);
        } else {
            const size_t k = static_cast<size_t>(RandomBelow(static_cast<int>(live.size())));
            world->objects.erase(std::find(world->objects.begin(), world->objects.end(), Ref<ItemEntity>(live[k])));
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    ASSERT_GT(world->objects.size(), 100u);
    ExpectSameAsScan();
    world->objects.clear();
    // The same range that the random positions came from, so an entry left behind by clear would
    // show up.
    for (int y = -2; y < 32; ++y)
        for (int x = -2; x < 42; ++x) EXPECT_TRUE(world->objects.At(vec2<int>(x, y)).empty());
}

}  // namespace

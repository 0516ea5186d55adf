// The registry of solid world objects (entries, order, the current
// registry) and where two segments meet.
#include <gtest/gtest.h>

#include <memory>

#include "CollisionFixtures.h"
#include "objects/CollisionManager.h"
#include "data/Item.h"
#include "objects/RailManager.h"
#include "objects/StayTower.h"
#include "session/BBox.h"

namespace {

using collisiontest::CellObject;

// Checks how solid objects are kept and asked by cell, how a new registry or rail network takes
// over, and where two segments cross. Objects add themselves to the current registry as they are
// constructed, so the order of declarations in a test is the order in which the registry asks
// them. The fixture drops the registry before and after its tests, because it is global state that
// would otherwise carry entries from one test into the next. The segment cases are pure geometry
// and run without the fixture.
class CollisionRegistryTest : public ::testing::Test {
protected:
    CollisionRegistryTest() { CollisionManager::ClearInstance(); }
    ~CollisionRegistryTest() override { CollisionManager::ClearInstance(); }
};

TEST_F(CollisionRegistryTest, ObjectsRegisterOnceAndLeaveWithTheLastTakingTheirPlace) {
    // The third object sits behind a pointer so that it can be destroyed in mid-test while the
    // other two stay registered.
    CellObject a({{1, 1}}, 1), b({{2, 2}}, 1);
    auto c = std::make_unique<CellObject>(std::vector<vec2<int>>{{3, 3}}, 1);
    CollisionManager* registry = CollisionManager::Instance();
    registry->Add(&a);  // already in from its construction
    registry->Add(nullptr);
    ASSERT_EQ(registry->objects, (std::vector<CollisionObject*>{&a, &b, c.get()}));
    // Removal moves the last entry into the gap: {a, b, c} becomes {c, b}, not {b, c}.
    // Registration order therefore holds only until something is removed.
    registry->Remove(&a);
    EXPECT_EQ(registry->objects, (std::vector<CollisionObject*>{c.get(), &b}));
    c.reset();  // a destroyed object leaves by itself
    EXPECT_EQ(registry->objects, std::vector<CollisionObject*>{&b});
    registry->Remove(&a);  // not in: nothing changes
    EXPECT_EQ(registry->objects, std::vector<CollisionObject*>{&b});
}

TEST_F(CollisionRegistryTest, TheFirstRegisteredSolidObjectAnswersTheCell) {
    // This one covers the cell but answers zero. A query that stopped at the first object there
    // would return 0 with tag 7 instead of 1 with tag 11.
    CellObject quiet({{4, 4}}, 0, 7);
    CellObject first({{4, 4}, {5, 4}}, 1, 11);
    CellObject second({{4, 4}, {6, 4}}, CollisionManager::KIND_BLOCKING, 22);
    const CollisionManager* registry = CollisionManager::Instance();
    struct Case {
        vec2<int> cell;
        int32_t word, tag;
    };
    const Case cases[] = {
        {{4, 4}, 1, 11},                                // both solid: the first registered, past a zero answer
        {{5, 4}, 1, 11},                                // only the first
        {{6, 4}, CollisionManager::KIND_BLOCKING, 22},  // only the second
        {{7, 4}, 0, 0},                                 // none: three zero words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.x);
        const CollisionHit hit = registry->QueryPoint(c.cell);
        EXPECT_EQ(hit.words[0], c.word);
        EXPECT_EQ(hit.words[1], c.tag);
        EXPECT_EQ(hit.words[2], 0);
        EXPECT_EQ(CollisionKindAt(c.cell), c.word);
    }
}

TEST_F(CollisionRegistryTest, NoObjectOrNoRegistryAnswersThreeZeroWords) {
    // This has to come before the first Instance() call, which creates a registry and would hide
    // one made by the query.
    EXPECT_EQ(CollisionKindAt({1, 1}), 0);
    EXPECT_EQ(CollisionManager::PeekInstance(), nullptr);  // asking made none
    const CollisionHit hit = CollisionManager::Instance()->QueryPoint({1, 1});
    EXPECT_EQ(hit.words[0], 0);
    EXPECT_EQ(hit.words[1], 0);
    EXPECT_EQ(hit.words[2], 0);
}

TEST_F(CollisionRegistryTest, ANewRegistryOrRailNetworkBecomesTheCurrentOne) {
    CollisionManager* first = CollisionManager::Instance();
    EXPECT_EQ(CollisionManager::Instance(), first);  // made once, on first use
    CellObject object({{1, 1}}, 1);
    // Construction alone makes it current. The object above stays in the earlier registry, so its
    // cell now answers 0.
    auto* fresh = new CollisionManager();
    EXPECT_EQ(CollisionManager::Instance(), fresh);
    EXPECT_EQ(CollisionKindAt({1, 1}), 0);  // a new map starts empty

    // The fixture does not reset the rail network, so the test clears it here and again at its
    // end.
    RailManager::ClearInstance();
    RailManager* rails = RailManager::Instance();
    ASSERT_NE(rails, nullptr);
    EXPECT_TRUE(rails->rails.empty());
    EXPECT_EQ(RailManager::Instance(), rails);
    auto* next = new RailManager();
    EXPECT_EQ(RailManager::Instance(), next);
    RailManager::ClearInstance();
}

TEST_F(CollisionRegistryTest, AStayTowersTopTwoRowsAboveItIsSolidWhileItStands) {
    Ref<Item> type(new Item());
    // It shares the cell of the tower's top and is asked first, so its zero answer must not end
    // the search.
    CellObject earlier({{5, 4}}, 0);
    Ref<StayTower> tower(new StayTower(type.Get()));
    // Rows grow downwards: a tower in row 6 is solid in row 4, not in its own row or the one
    // between.
    tower->SetCell(5, 6);
    CollisionManager* registry = CollisionManager::Instance();
    ASSERT_EQ(registry->objects, (std::vector<CollisionObject*>{&earlier, tower.Get()}));
    const struct {
        vec2<int> cell;
        int32_t word;
    } cases[] = {{{5, 4}, 1}, {{5, 5}, 0}, {{5, 6}, 0}, {{4, 4}, 0}, {{6, 4}, 0}, {{5, 3}, 0}};
    for (const auto& c : cases) EXPECT_EQ(CollisionKindAt(c.cell), c.word) << c.cell.x << "," << c.cell.y;
    // The top follows the tower.
    tower->SetCell(8, 3);
    EXPECT_EQ(CollisionKindAt(vec2<int>(8, 1)), 1);
    EXPECT_EQ(CollisionKindAt(vec2<int>(5, 4)), 0);
    tower.Reset();
    EXPECT_EQ(registry->objects, std::vector<CollisionObject*>{&earlier});
}

TEST(CollisionSegmentTest, SegmentsMeetWhereBothReachAndNeverWhenParallel) {
    struct Case {
        const char* what;
        vec2<float> p0, p1, q0, q1;
        bool meet;
        vec2<float> at;
    };
    // In the case beyond an end, the lines cross at (2, 2), but the first segment stops at (1, 1).
    const Case cases[] = {
        {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},
        {"touching ends", {0, 0}, {2, 2}, {2, 2}, {4, 0}, true, {2, 2}},
        {"an end on the other's middle", {0, 0}, {4, 0}, {2, 0}, {2, 3}, true, {2, 0}},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, {}},
        {"collinear and overlapping", {0, 0}, {4, 4}, {2, 2}, {6, 6}, false, {}},
        {"the lines meet beyond an end", {0, 0}, {1, 1}, {0, 4}, {4, 0}, false, {}},
        {"apart", {0, 0}, {1, 0}, {5, 5}, {6, 6}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case meets at (-1, -1), so the value shows whether a failed call left the output
        // point untouched.
        vec2<float> at(-1.0f, -1.0f);
        EXPECT_EQ(SegmentIntersection(c.p0, c.p1, c.q0, c.q1, at), c.meet);
        EXPECT_EQ(SegmentsIntersect(c.p0, c.p1, c.q0, c.q1), c.meet);
        EXPECT_EQ(SegmentsIntersect(c.q0, c.q1, c.p0, c.p1), c.meet);
        if (c.meet) {
            EXPECT_FLOAT_EQ(at.x, c.at.x);
            EXPECT_FLOAT_EQ(at.y, c.at.y);
        } else {
            EXPECT_EQ(at, vec2<float>(-1.0f, -1.0f));
        }
    }
}

}  // namespace

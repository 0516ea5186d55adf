// A moving body against the cells around it: which way it is pushed, the
// agent's pass rights, the walls of the block in its own cell, slopes and the
// registered objects.
#include <gtest/gtest.h>

#include "AgentFixtures.h"
#include "CollisionFixtures.h"
#include "creatures/PassRights.h"
#include "objects/CollisionManager.h"
#include "session/BBox.h"

namespace {

using agenttest::AgentTest;

class Always : public PassRightsItem {
public:
    bool Allows(const BlockType*, const vec2<int>&, const vec2<int>&) override { return true; }
};

struct Outcome {
    bool hit;
    vec2<float> depth;
    vec2<int> direction;
};

Outcome Collide(World* world, const vec2<float>& min, const vec2<float>& max, const vec2<int>& cell, AI* agent,
                bool slopes = true, bool useRegistry = false) {
    BBox box;
    box.SetMinMax(min, max);
    Outcome out{false, vec2<float>(), vec2<int>()};
    out.hit = CollideBody(box, cell, out.depth, out.direction, world, false, agent, slopes, useRegistry);
    return out;
}

TEST_F(AgentTest, CornerOverlapBelowPushesSideways) {
    Map({"....", "....", "...#"});
    // The cell (2, 1); the stone at (3, 2) is diagonally below on the right.
    struct Case {
        const char* what;
        vec2<float> min, max;
        bool hit;
        float depthX, depthY;
        int dirX, dirY;
    };
    const Case cases[] = {
        {"3 across, 5 down: sideways", {79.0f, 45.0f}, {99.0f, 69.0f}, true, 3.0f, 0.0f, 1, 0},
        {"5 across, 3 down: up", {81.0f, 43.0f}, {101.0f, 67.0f}, true, 0.0f, 3.0f, 0, 1},
        {"clear of it", {70.0f, 40.0f}, {90.0f, 60.0f}, false, 0.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = Collide(world.Get(), c.min, c.max, {2, 1}, nullptr);
        EXPECT_EQ(out.hit, c.hit);
        EXPECT_FLOAT_EQ(out.depth.x, c.depthX);
        EXPECT_FLOAT_EQ(out.depth.y, c.depthY);
        EXPECT_EQ(out.direction, vec2<int>(c.dirX, c.dirY));
    }
    const Outcome none = Collide(nullptr, {79.0f, 45.0f}, {99.0f, 69.0f}, {2, 1}, nullptr);
    EXPECT_FALSE(none.hit);
    EXPECT_EQ(none.depth, vec2<float>());
    EXPECT_EQ(none.direction, vec2<int>());
}

TEST_F(AgentTest, PassRightsCloseAndOpenCellsForTheAgent) {
    Map({"....", "..#.", "...."});
    Ref<agenttest::TestAgent> agent = Agent(1, 1);
    const vec2<float> min(50.0f, 36.0f), max(70.0f, 60.0f);  // 6 pixels into the column of (2, 1)
    EXPECT_TRUE(Collide(world.Get(), min, max, {1, 1}, agent.Get()).hit);
    agent->passRights[3] = new PassRights;
    agent->passRights[3]->items.push_back(new Always);
    EXPECT_FALSE(Collide(world.Get(), min, max, {1, 1}, agent.Get()).hit);  // the stone is open to it
    EXPECT_TRUE(Collide(world.Get(), min, max, {1, 1}, nullptr).hit);       // not to a lifeless body
    world->CellAt(2, 1)->fg = -1;
    agent->passRights[3] = nullptr;
    EXPECT_FALSE(Collide(world.Get(), min, max, {1, 1}, agent.Get()).hit);
    agent->passRights[2] = new PassRights;
    agent->passRights[2]->items.push_back(new Always);
    EXPECT_TRUE(Collide(world.Get(), min, max, {1, 1}, agent.Get()).hit);  // every cell is closed to it
}

TEST_F(AgentTest, WallsOfTheOwnCellsBlockStandInsideIt) {
    LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                      "<block name='gate' file='gfx/gate' through='true' properties='door=left'/>"
                      "<block name='post' file='gfx/post' through='true' properties='collide=right,offset=4'/>");
    legend['G'] = worldtest::MapSymbol{"gate", "", 0, 0};
    legend['o'] = worldtest::MapSymbol{"gate", "", CELL_OPEN, 0};
    legend['m'] = worldtest::MapSymbol{"gate", "", CELL_MIRRORED, 0};
    legend['P'] = worldtest::MapSymbol{"post", "", 0, 0};
    // The body is 6 pixels inside the left edge of its cell (1, 1), 8 inside
    // the right edge; walls move the stone squares 10 (default) or 4 pixels.
    const vec2<float> min(38.0f, 36.0f), max(56.0f, 60.0f);
    struct Case {
        const char* own;
        bool hit;
        int dirX;
        float depthX;
    };
    const Case cases[] = {
        {".", false, 0, 0.0f},  // no block: the stones stay outside the cell
        {"G", true, -1, 4.0f},  // a closed door's left wall, 10 pixels in
        {"o", false, 0, 0.0f},  // open: no wall
        {"m", true, 1, 2.0f},   // mirrored: the wall is on the right, 10 pixels in
        {"P", false, 0, 0.0f},  // right wall 4 pixels in: still 4 short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        Map({"...", std::string("#") + c.own + "#", "..."});
        const Outcome out = Collide(world.Get(), min, max, {1, 1}, nullptr);
        EXPECT_EQ(out.hit, c.hit);
        EXPECT_EQ(out.direction.x, c.dirX);
        EXPECT_FLOAT_EQ(out.depth.x, c.depthX);
    }
}

TEST_F(AgentTest, AWalkerSinkingIntoASlopeIsLiftedOutOfIt) {
    legend['\\'] = worldtest::MapSymbol{"slope", "", CELL_MIRRORED, 0};
    // The slope in the walker's cell (2, 2) rises to the left from (93, 96)
    // to (63, 64), crossing (78, 80); mirrored it rises to the right from
    // (67, 96) to (97, 64), crossing (82, 80).
    struct Case {
        const char* what;
        char slope;
        vec2<float> min, max;
        bool withAgent, slopes;
        bool hit;
        float depthY;
    };
    const Case cases[] = {
        {"left corner 4 under", '/', {78.0f, 60.0f}, {88.0f, 84.0f}, true, true, true, 4.0f},
        {"mirrored: right corner 4 under", '\\', {72.0f, 60.0f}, {82.0f, 84.0f}, true, true, true, 4.0f},
        {"standing on it", '/', {78.0f, 56.0f}, {88.0f, 80.0f}, true, true, true, 0.0f},
        {"above it", '/', {78.0f, 54.0f}, {88.0f, 78.0f}, true, true, false, 0.0f},
        {"a lifeless body", '/', {78.0f, 60.0f}, {88.0f, 84.0f}, false, true, false, 0.0f},
        {"slopes off", '/', {78.0f, 60.0f}, {88.0f, 84.0f}, true, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map({"....", "....", std::string("..") + c.slope + ".", "####"});
        Ref<agenttest::TestAgent> agent = Agent(2, 2);
        const Outcome out = Collide(world.Get(), c.min, c.max, {2, 2}, c.withAgent ? agent.Get() : nullptr, c.slopes);
        EXPECT_EQ(out.hit, c.hit);
        EXPECT_FLOAT_EQ(out.depth.y, c.depthY);
        EXPECT_EQ(out.direction, vec2<int>(0, c.depthY != 0.0f ? 1 : 0));
        EXPECT_FLOAT_EQ(out.depth.x, 0.0f);
    }
}

TEST_F(AgentTest, ABodyInASolidObjectsCellStandsOnTheRowBelow) {
    Map({"....", "....", "...."});
    // A lift's platform in the body's cell (1, 1); the box reaches 2 pixels
    // into the empty row below.
    collisiontest::CellObject platform({{1, 1}}, 1);
    const vec2<float> min(36.0f, 42.0f), max(56.0f, 66.0f);
    const Outcome standing = Collide(world.Get(), min, max, {1, 1}, nullptr, false, true);
    EXPECT_TRUE(standing.hit);
    EXPECT_FLOAT_EQ(standing.depth.y, 2.0f);
    EXPECT_EQ(standing.direction, vec2<int>(0, 1));
    EXPECT_FALSE(Collide(world.Get(), min, max, {1, 1}, nullptr, false, false).hit);  // the registry not asked
    EXPECT_FALSE(Collide(world.Get(), min, max, {2, 1}, nullptr, false, true).hit);   // not the platform's cell
}

TEST_F(AgentTest, AFallingAgentComesToRestOnTheSlopeNotTheFloorUnderIt) {
    // The slope (2, 2) rises to the left; the stone floor is the row below.
    Map({"....", "....", "../.", "####"});
    Ref<agenttest::TestAgent> agent = Agent(2, 1);
    agent->position.x = 80.0f;
    Run(*agent, 1.0f);
    ASSERT_TRUE(agent->landed);
    agent->PlaceBox();
    // The segment runs from (93, 96) to (63, 64): its height under the box's
    // left bottom corner, where the box is deepest.
    const float surface = 96.0f + (agent->box.min.x - 93.0f) * 32.0f / 30.0f;
    EXPECT_NEAR(agent->box.max.y, surface, 1.0f);
    EXPECT_LT(agent->box.max.y, 95.0f);
}

}  // namespace

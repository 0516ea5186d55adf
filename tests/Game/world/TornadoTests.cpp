// The tornado's funnel: the cells it covers over its row.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "world/TornadoEntity.h"

namespace {

using worldtest::WorldTest;

TEST_F(WorldTest, TornadoFunnelCoversColumnsUpToItsHeight) {
    world->blockSize = 32;
    TornadoEntity tornado(nullptr);
    tornado.cell = vec2<int>(10, 20);
    tornado.height = 20.0f * 32.0f;
    tornado.baseRadius = 2.0f * 32.0f;
    const struct {
        float strength;
        int x, y;
        bool inside;
    } cases[] = {
        {1.0f, 13, 20, true},   // r0 / bs + 1 = 3 columns each side
        {1.0f, 14, 20, false},
        {1.0f, 7, 15, true},
        {1.0f, 10, 21, false},  // below its row
        {1.0f, 10, 0, true},    // the top row of the funnel
        {1.0f, 10, -1, false},  // above it
        {0.0f, 11, 20, true},   // no strength still holds one column each side
        {0.0f, 12, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strength << " " << c.x << "," << c.y);
        tornado.strength = c.strength;
        EXPECT_EQ(tornado.IsCellInFunnel(vec2<int>(c.x, c.y)), c.inside);
    }
    // Listed while it lives.
    EXPECT_EQ(CacheContainer<TornadoEntity>::FindAtCell(vec2<int>(10, 20)), &tornado);
}

}  // namespace

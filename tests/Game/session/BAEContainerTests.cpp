// Block effects: the per-cell lists, their removal rule, the shake and its
// network record.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "framework/core/MathHelpers.h"
#include "session/BAEContainer.h"

namespace {

// Runs out after its steps; counts its updates.
class Timed : public BlocksAniEffect {
public:
    explicit Timed(float time) { timeLeft = time; }
    void Update(float dt) override {
        timeLeft -= dt;
        ++updates;
    }
    int updates = 0;
};

// The world needs a grid before any effect is added, because Add drops cells off the level. With
// 10 by 10 the valid coordinates run from 0 to 9.
class BAEContainerTest : public datatest::DataTest {
protected:
    BAEContainerTest() { world->InitGrid(10, 10); }
    BAEContainer container;
};

TEST_F(BAEContainerTest, EffectsOfOneCellShareAListAndEndTogether) {
    Ref<Timed> first(new Timed(0.2f));
    Ref<Timed> second(new Timed(1.0f));
    container.Add(vec2<int>(2, 3), first);
    container.Add(vec2<int>(2, 3), second);
    // An empty reference is ignored, so the list below still holds two effects.
    container.Add(vec2<int>(2, 3), Ref<BlocksAniEffect>());
    const BAEContainer::EffectList& list = container.EffectsAt(vec2<int>(2, 3));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Get(), first.Get());
    EXPECT_EQ(list[1].Get(), second.Get());
    EXPECT_EQ(second->cell, vec2<int>(2, 3));
    EXPECT_TRUE(container.EffectsAt(vec2<int>(3, 2)).empty());

    // This step leaves 0.1 s on the first effect and 0.9 s on the second, so the cell stays and
    // both have been updated once.
    container.Update(0.1f);
    EXPECT_EQ(container.CellCount(), 1u);
    // The first runs out; the later one goes with it, without its update.
    container.Update(0.1f);
    EXPECT_EQ(container.CellCount(), 0u);
    EXPECT_EQ(second->updates, 1);
    EXPECT_TRUE(container.EffectsAt(vec2<int>(2, 3)).empty());
}

TEST_F(BAEContainerTest, RemovingACellKeepsTheOthersFoundAndTheUpdateGoesOn) {
    Ref<Timed> a(new Timed(0.05f)), b(new Timed(1.0f)), c(new Timed(1.0f));
    container.Add(vec2<int>(0, 0), a);
    container.Add(vec2<int>(1, 0), b);
    container.Add(vec2<int>(2, 0), c);
    // a runs out; b moves into its place and is updated in the same pass.
    container.Update(0.1f);
    EXPECT_EQ(container.CellCount(), 2u);
    EXPECT_EQ(b->updates, 1);
    EXPECT_EQ(c->updates, 1);
    // Lookup by cell must still work after the entries have moved up: b now sits where a was, yet
    // it is found under its own coordinates.
    EXPECT_EQ(container.EffectsAt(vec2<int>(1, 0))[0].Get(), b.Get());
    EXPECT_EQ(container.EffectsAt(vec2<int>(2, 0))[0].Get(), c.Get());

    // The argument is the number of the cell, not a position in the container. Cell (1, 0) is
    // number 1, so b goes; by position, 1 would now be c.
    container.RemoveCell(1);
    container.RemoveCell(55);  // not there: nothing
    EXPECT_EQ(container.CellCount(), 1u);
    EXPECT_EQ(container.EffectsAt(vec2<int>(2, 0))[0].Get(), c.Get());
    // A new cell goes after the survivors.
    Ref<Timed> d(new Timed(1.0f));
    container.Add(vec2<int>(0, 5), d);
    // The cell already has a list, so d joins c there instead of opening a second entry. The same
    // effect may stand in two lists.
    container.Add(vec2<int>(2, 0), d);
    EXPECT_EQ(container.EffectsAt(vec2<int>(2, 0)).size(), 2u);
    EXPECT_EQ(container.EffectsAt(vec2<int>(0, 5)).size(), 1u);
}

TEST_F(BAEContainerTest, SeededShakeSwingsInARandomDirectionForHalfASecond) {
    // The same seed is set twice: once to learn the first random number, once so that the shake
    // draws that same number for its angle. Another draw ahead of it would break the match.
    SeedRandom(5489u);
    const float c = RandomUnit() * 360.0f;
    SeedRandom(5489u);
    Ref<BAEQuake> quake(new BAEQuake(2));
    EXPECT_EQ(quake->targets, 2);
    EXPECT_FLOAT_EQ(quake->timeLeft, 0.5f);
    container.Add(vec2<int>(4, 4), quake);
    container.Update(0.02f);
    EXPECT_FLOAT_EQ(quake->direction.x, SinDeg(c));
    // The sine of 90 - c is the cosine of c, so the direction has length one.
    EXPECT_FLOAT_EQ(quake->direction.y, SinDeg(90.0f - c));
    EXPECT_FLOAT_EQ(quake->phase, 40.0f);
    // The offset is the direction times the sine of the phase; at 40 degrees that is about 0.64 of
    // the full swing.
    const float d = SinDeg(40.0f);
    EXPECT_FLOAT_EQ(quake->offset.x, quake->direction.x * d);
    EXPECT_FLOAT_EQ(quake->offset.y, quake->direction.y * d);
    // Together with the first step this makes 24 steps, or 0.48 s, so the shake still has about
    // 0.02 s to go.
    for (int i = 0; i < 23; ++i) container.Update(0.02f);
    EXPECT_EQ(container.CellCount(), 1u);
    container.Update(0.02f);  // 0.5 s in all
    EXPECT_EQ(container.CellCount(), 0u);

    // One update of half a second ends a fresh shake.
    container.Add(vec2<int>(1, 1), Ref<BAEQuake>(new BAEQuake(1)));
    // 0.5 - 0.5 is exactly zero, so an effect with no time left counts as run out; it need not go
    // below zero.
    container.Update(0.5f);
    EXPECT_EQ(container.CellCount(), 0u);
}

TEST(BlockShakeMessageTest, SixteenBytesWrittenAndRead) {
    BlockShakeMessage message;
    // A negative x tests the sign and 70000 does not fit in 16 bits, so both coordinates need full
    // 32-bit fields to survive the round trip.
    message.cell = vec2<int>(-3, 70000);
    message.targets = 2;
    const std::vector<uint8_t> bytes = message.Write();
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[0], 32);
    // The cell's x starts at byte 4 with its lowest byte first: -3 is fffffffd in hex, which gives
    // fd here.
    EXPECT_EQ(bytes[4], 0xfd);
    EXPECT_EQ(bytes[12], 2);
    BlockShakeMessage read;
    ASSERT_TRUE(read.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(read.cell, message.cell);
    EXPECT_EQ(read.targets, 2);
    // Other sizes and kinds are refused.
    EXPECT_FALSE(read.Read(bytes.data(), 15));
    std::vector<uint8_t> other = bytes;
    other[0] = 33;
    EXPECT_FALSE(read.Read(other.data(), other.size()));
    EXPECT_FALSE(read.Read(nullptr, 16));
}

TEST_F(BAEContainerTest, APeersShakeStartsAtACellOfTheLevelOnly) {
    struct Case {
        vec2<int> cell;
        size_t size;
        bool taken;
    };
    // The corners 0 and 9 are taken, and one step beyond them is refused. The extreme pair must be
    // refused by its coordinates before they are turned into a cell number, as that sum could
    // overflow. The last case has a good cell but a wrong length.
    const Case cases[] = {
        {{4, 5}, 16, true},       {{0, 0}, 16, true},         {{9, 9}, 16, true},
        {{-1, 0}, 16, false},     {{10, 0}, 16, false},       {{0, 10}, 16, false},
        {{-2147483647 - 1, 2147483647}, 16, false},            {{4, 5}, 17, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell.x << "," << c.cell.y << " size " << c.size);
        world->blockEffects.Clear();
        BlockShakeMessage message;
        message.cell = c.cell;
        message.targets = 1;
        std::vector<uint8_t> bytes = message.Write();
        // Growing to 17 appends a zero byte and leaves the record itself intact, so the length
        // alone causes the refusal.
        bytes.resize(c.size);
        EXPECT_EQ(world->ReceiveBlockShake(bytes.data(), bytes.size()), c.taken);
        EXPECT_EQ(world->blockEffects.CellCount(), c.taken ? 1u : 0u);
        if (c.taken) {
            const BAEContainer::EffectList& list = world->blockEffects.EffectsAt(c.cell);
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0]->targets, 1);
        }
    }
    // Effects of the game's own cells off the level are dropped too.
    container.Add(vec2<int>(-1, 3), Ref<BAEQuake>(new BAEQuake(2)));
    EXPECT_EQ(container.CellCount(), 0u);
}

}  // namespace

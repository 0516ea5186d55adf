// Ponds and the water's effects: bubbles, pours over a ledge, falling
// streams and steam; the effect events a host sends and what a client takes
// from its peer.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "framework/core/Random.h"
#include "framework/media/engParticleManager.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/water/Water.h"
#include "world/water/WaterPond.h"

namespace {

// Gives the tests small maps with water on them and the effect and sound files that water asks
// for. Effects are observed through the Effecter's slots, messages through what the network game
// has sent.
class WaterEffectsTest : public worldtest::WorldTest {
protected:
    WaterEffectsTest() {
        LoadFixtureBlocks();
        for (const char* name : {"bubbles", "water", "water_fall", "steam"}) PutEffect(name);
        PutFile("data/sounds.xml", "<sounds><sound name='water_fall' file='sfx/water_fall.ogg'/></sounds>");
        SeedRandom(7);
    }
    // These single instances would otherwise carry zoom, sounds and the view of an old world into
    // the next test.
    ~WaterEffectsTest() override {
        Sounds::ClearInstance();
        Scale::ClearInstance();
        Frustum::ClearInstance();
    }

    // The map comes first because the water works on it. Water registers itself as the single
    // instance, so the returned reference holds only until the next new Water, whether made here
    // or in a test.
    Water& Use(const std::vector<std::string>& rows) {
        Map(rows);
        new Water();
        // Without this a sound started right away could fall into the silence at start-up, and the
        // pour would have none to check.
        Sounds::Instance()->startupSilence = 0.0f;
        // The bubbles ask whether a cell is visible; a view of 1000 by 1000 pixels takes in the
        // small maps whole.
        new Frustum(world.Get());
        world->viewportSize = vec2<int>(1000, 1000);
        return *Water::Instance();
    }
    int RunningEffects() const {
        int count = 0;
        // A slot can stay in the list after its effect has ended, so the list's size would not do
        // as a count.
        for (const EffectSlot& slot : Effecter::Instance()->slots) count += slot.active ? 1 : 0;
        return count;
    }
    // The bottom sub-row of a cell.
    int SubRow(int y) const { return (world->height - y - 1) * 5; }
};

TEST_F(WaterEffectsTest, APondFloodsFullCellsFromItsStart) {
    Water& water = Use({"......", ".~....", "..~~--", "...~--", "######"});
    BlockWaterPond pond(&water);
    // A stale value, to show that a fill that finds nothing also resets the box.
    pond.minX = 9;
    EXPECT_FALSE(pond.Fill({4, 2}, 5)) << "level 4 is below the minimum";
    EXPECT_TRUE(pond.cells.empty());
    EXPECT_EQ(vec2<int>(pond.minX, pond.minY), vec2<int>(0, 0));
    EXPECT_EQ(vec2<int>(pond.maxX, pond.maxY), vec2<int>(0, 0));

    ASSERT_TRUE(pond.Fill({2, 2}, 5));
    // The fill spreads over sides and not corners: (1, 1) is full too but touches (2, 2) only
    // diagonally, so it stays out.
    EXPECT_EQ(pond.cells, (std::vector<vec2<int>>{{2, 2}, {3, 2}, {3, 3}}));
    EXPECT_EQ(vec2<int>(pond.minX, pond.minY), vec2<int>(2, 2));
    EXPECT_EQ(vec2<int>(pond.maxX, pond.maxY), vec2<int>(3, 3));
    EXPECT_TRUE(pond.Contains(3, 3));
    EXPECT_FALSE(pond.Contains(2, 3)) << "inside the box, not in the pond";
    EXPECT_FALSE(pond.Contains(1, 1));
    ASSERT_TRUE(pond.Fill({4, 2}, 4));
    // Three cells of level 5 and the four of level 4 beside them make seven; the second argument
    // is the lowest level that counts.
    EXPECT_EQ(pond.cells.size(), 7u) << "at level 4 the shallow water joins";
}

TEST_F(WaterEffectsTest, PondsStartOnEvenCellsOnlyAndKeepTheirMinimum) {
    // (1, 1) is alone on an odd cell; (3, 3) joins the pond started at (2, 2);
    // the level-4 lake on the right makes no pond.
    Water& water = Use({"......", ".~....", "..~~--", "...~--", "######"});
    // Starts with an unfilled pond in the list to show that collecting replaces the old contents
    // instead of adding to them.
    std::vector<Ref<BlockWaterPond>> ponds{Ref<BlockWaterPond>(new BlockWaterPond(&water))};
    water.CollectPonds(ponds, 1);
    ASSERT_EQ(ponds.size(), 1u);
    EXPECT_EQ(ponds[0]->cells, (std::vector<vec2<int>>{{2, 2}, {3, 2}, {3, 3}}));
    water.CollectPonds(ponds, 4);
    EXPECT_TRUE(ponds.empty()) << "three cells are fewer than four";
}

TEST_F(WaterEffectsTest, BubblesRiseFromVisibleFullCellsNowAndThen) {
    Water& water = Use({"~-", "~~", "##"});
    // In this map (1, 0) has level 4, so it is a candidate that no longer qualifies. The timer at
    // 0 makes a bubble due at once.
    water.bubbleCells = {{1, 0}};
    water.bubbleTimer = 0.0f;
    water.UpdateBubbles(0.01f);
    EXPECT_TRUE(water.bubbleCells.empty()) << "a cell below level 5 leaves the candidates";
    EXPECT_EQ(RunningEffects(), 0);

    // 50 invisible candidates use up the frame's attempts.
    water.bubbleCells.assign(50, vec2<int>(0, 1));
    // Moves the view far away from the map. The candidates are still full cells, so they fail for
    // being out of sight and not for their level.
    world->scroll = vec2<float>(-100000.0f, 0.0f);
    water.UpdateBubbles(0.01f);
    EXPECT_EQ(RunningEffects(), 0);
    // The timer gets a new delay only when a bubble was really started, so a failed frame leaves
    // it below zero.
    EXPECT_LT(water.bubbleTimer, 0.0f) << "tried again next frame";
    world->scroll = vec2<float>(0.0f, 0.0f);
    water.UpdateBubbles(0.01f);
    EXPECT_EQ(RunningEffects(), 1);
    EXPECT_GE(water.bubbleTimer, 5.0f);
    EXPECT_LT(water.bubbleTimer, 10.0f);
    // Less than the shortest delay of five seconds, so the result does not depend on the random
    // number drawn.
    water.UpdateBubbles(4.9f);
    EXPECT_EQ(RunningEffects(), 1) << "none while the timer runs";
}

TEST_F(WaterEffectsTest, APourOffALedgeWithWaterSplashesOnceAndRepeatsProlongIt) {
    //  row 0  ~..   water stands on the left ledge only
    //  row 1  #.#
    Water& water = Use({"~..", "#.#", "###"});
    // Not forced, so only a ledge with water on it pours. The right ledge is dry and adds no
    // second entry, unlike the client's forced pour further down.
    water.StartPour(false, 1, SubRow(0));
    ASSERT_EQ(water.pours.size(), 1u);
    const WaterPour& pour = water.pours[0];
    EXPECT_EQ(vec2<int>(pour.x, pour.row), vec2<int>(1, 0));
    ASSERT_GE(pour.slot, 0);
    const EffectSlot& splash = Effecter::Instance()->slots[static_cast<size_t>(pour.slot)];
    // The corner is where the top of the left ledge's block meets the gap: x is column 1's left
    // edge and y is the floor of row 0.
    EXPECT_EQ(splash.position, vec2<float>(1.0f * world->blockSize, 1.0f * world->blockSize)) << "the ledge corner";
    EXPECT_EQ(splash.layer, Water::EFFECT_LAYER);
    ASSERT_TRUE(pour.sound);
    EXPECT_EQ(Sounds::Instance()->instances.size(), 1u);

    Effecter::Instance()->Update(0.6f);
    // Sub-row 13 lies in the same row 0 as sub-row 10, so this counts as a repeat of the running
    // pour. Its elapsed time would go from 0.6 to -0.4 but is held at 0.2.
    water.StartPour(false, 1, SubRow(0) + 3);
    EXPECT_EQ(water.pours.size(), 1u);
    EXPECT_EQ(RunningEffects(), 1);
    EXPECT_EQ(Sounds::Instance()->instances.size(), 1u);
    EXPECT_FLOAT_EQ(Effecter::Instance()->slots[static_cast<size_t>(water.pours[0].slot)].elapsed, 0.2f)
        << "set back by a second, not below its fade-in";

    // A new level silences what still runs at once.
    const Ref<SoundInstance> sound = water.pours[0].sound;
    new Water();
    EXPECT_EQ(sound->state, SoundInstance::STOPPED);
}

// The water's effects are loaded by the level set-up where the game shows
// effects already, so the level's first pour reads no effect file; a level
// set up where no effect was ever made (a test, a tool) makes none.
TEST_F(WaterEffectsTest, TheLevelSetUpLoadsTheWaterEffectsWhereEffectsAreInUse) {
    for (const bool effectsInUse : {false, true}) {
        // Both are cleared in each round, or the effects loaded in one round would still be there
        // in the next.
        engParticleManager::ClearInstance();
        Effecter::ClearInstance();
        // Merely asking for the instance creates it, which is what counts as effects being in use.
        // The check below peeks instead, so that it does not create one itself.
        if (effectsInUse) engParticleManager::Instance();
        Water& water = Use({"~..", "#.#", "###"});
        world->FinishLevelSetup();
        EXPECT_EQ(engParticleManager::PeekInstance() != nullptr, effectsInUse) << "the set-up makes no effects";
        // What the game has before any level: its settings and its sounds.
        Scale::Instance()->ShowFineDetail();
        Sounds::Instance()->GetSound("water_fall");
        engine.engine.ClearCalls();
        // Forced, as a client's: the set-up may have frozen the ledge's water.
        water.StartPour(true, 1, SubRow(0));
        ASSERT_GE(RunningEffects(), 1);
        EXPECT_EQ(engine.engine.CountOf("ReadFile") == 0, effectsInUse) << "effects in use: " << effectsInUse;
    }
}

TEST_F(WaterEffectsTest, APourShowsNothingWithoutFineDetailButAHostStillSendsIt) {
    StartNetworkGame(true);
    Water& water = Use({"~..", "#.#", "###"});
    // An index that shows no fine detail: all three calls below then start nothing on this
    // machine.
    Scale::Instance()->index = 3;
    water.StartPour(false, 1, SubRow(0));
    water.StartFallingStream(1, SubRow(0));
    water.EmitVapour(1, SubRow(0));
    EXPECT_TRUE(water.pours.empty());
    EXPECT_TRUE(water.streams.empty());
    EXPECT_EQ(RunningEffects(), 0);
    // Three calls leave two events: pours and streams are queued for the clients, vapour is not.
    ASSERT_EQ(water.effectEvents.size(), 2u);
    water.SendEffectEvents();
    ASSERT_EQ(Sent().size(), 2u);
    // Four numbers of four bytes, lowest byte first: the message number 19, the column, the
    // sub-row and the kind, 0 for a pour and 1 for a stream. Column 1 and sub-row 10 thus read 1,
    // 0, 0, 0 and 10, 0, 0, 0.
    const std::vector<uint8_t> pour = {19, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> stream = {19, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(Sent()[0].data, pour);
    EXPECT_EQ(Sent()[1].data, stream);
    EXPECT_TRUE(water.effectEvents.empty());
    // A negative column and a number with four different bytes pin down sign and byte order: -2
    // becomes fe ff ff ff.
    EXPECT_EQ(Water::EffectMessage(WaterEffectEvent{-2, 0x01020304, 1}),
              (std::vector<uint8_t>{19, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 4, 3, 2, 1, 1, 0, 0, 0}));
}

TEST_F(WaterEffectsTest, OnlyAHostQueuesEffectEvents) {
    Water& water = Use({"...", "#.#", "###"});
    // No network game is running yet, so even a direct call queues nothing; after that a client's
    // own pour is tried.
    water.QueueEffectEvent(1, 10, 0);
    EXPECT_TRUE(water.effectEvents.empty());
    StartNetworkGame(false);
    water.StartPour(false, 1, 10);
    EXPECT_TRUE(water.effectEvents.empty());
}

TEST_F(WaterEffectsTest, AClientTakesWaterMessagesFromTheHostInsideTheLevelOnly) {
    StartNetworkGame(false);
    Water& water = Use({"...", "#.#", "###"});
    auto effect = [](int column, int subRow, uint8_t kind) {
        return Water::EffectMessage(WaterEffectEvent{column, subRow, kind});
    };
    // The map has columns 0 to 2 and 3 * 5 = 15 sub-rows, 0 to 14, so 3 and 15 are the first
    // values past the end.
    struct {
        const char* what;
        std::vector<uint8_t> data;
        bool fromHost;
    } refused[] = {
        {"not from the host", effect(1, 10, 0), false},
        {"a column past the right edge", effect(3, 10, 0), true},
        {"a column left of the map", effect(-1, 10, 0), true},
        {"a sub-row outside", effect(1, 15, 0), true},
        {"a sub-row below the map", effect(1, -1, 0), true},
        {"an unknown kind", effect(1, 10, 2), true},
        {"short", effect(1, 10, 0), true},
    };
    // Takes one byte off the last entry, the one called "short". The index is fixed, so a new case
    // has to go in behind it.
    refused[6].data.pop_back();
    for (const auto& c : refused) EXPECT_FALSE(water.ReceiveEffectMessage(c.data.data(), c.data.size(), c.fromHost)) << c.what;
    EXPECT_EQ(RunningEffects(), 0);

    // A forced pour splashes on both dry ledges.
    const std::vector<uint8_t> pour = effect(1, 10, 0);
    EXPECT_TRUE(water.ReceiveEffectMessage(pour.data(), pour.size(), true));
    // The message forces the pour, so the client does not check its own water, which may lag
    // behind the host's.
    EXPECT_EQ(water.pours.size(), 2u);
    const std::vector<uint8_t> stream = effect(1, 10, 1);
    EXPECT_TRUE(water.ReceiveEffectMessage(stream.data(), stream.size(), true));
    EXPECT_EQ(water.streams.size(), 1u);
    EXPECT_TRUE(water.effectEvents.empty()) << "a client sends nothing back";

    // Message number 18, then the cell's index and its water value. Index 4 is row 1 * 3 columns +
    // column 1, the cell (1, 1).
    std::vector<uint8_t> cell = {18, 0, 0, 0, 4, 0, 0, 0, 0x83, 0, 0, 0};
    EXPECT_FALSE(water.ReceiveCellMessage(cell.data(), cell.size(), false));
    EXPECT_EQ(world->CellAt(1, 1)->water, 0);
    EXPECT_TRUE(water.ReceiveCellMessage(cell.data(), cell.size(), true));
    EXPECT_EQ(world->CellAt(1, 1)->water, 0x83);
    // In turn: index 9 on a map of nine cells, index -1, a water value of 0x181 that does not fit
    // in one byte, and a message without its value.
    for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{18, 0, 0, 0, 9, 0, 0, 0, 0x81, 0, 0, 0},
                                            std::vector<uint8_t>{18, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x81, 0, 0, 0},
                                            std::vector<uint8_t>{18, 0, 0, 0, 4, 0, 0, 0, 0x81, 1, 0, 0},
                                            std::vector<uint8_t>{18, 0, 0, 0, 4, 0, 0, 0}})
        EXPECT_FALSE(water.ReceiveCellMessage(bad.data(), bad.size(), true));
    EXPECT_EQ(world->CellAt(1, 1)->water, 0x83);
}

TEST_F(WaterEffectsTest, AFallingStreamGlidesDownOneSubRowPerStep) {
    Water& water = Use({".", ".", ".", "#"});
    // Row 0 of four covers sub-rows 15 to 19, so this is 17, in the middle of the cell.
    const int s = SubRow(0) + 2;
    water.StartFallingStream(0, s);
    ASSERT_EQ(water.streams.size(), 1u);
    const int slot = water.streams[0].slot;
    const float size = static_cast<float>(world->blockSize);
    // The upper edge of the sub-row in pixels. With 40-pixel blocks a sub-row is 8 high, which
    // gives 160 - 18 * 8 = 16.
    const float top = world->height * size - (s + 1) * (world->blockSize / 5);
    EXPECT_EQ(Effecter::Instance()->slots[static_cast<size_t>(slot)].position, vec2<float>(size / 2, top));
    water.StartFallingStream(0, s);
    EXPECT_EQ(water.streams.size(), 1u) << "a repeat prolongs it";
    // Half a flow step of 0.18 seconds. The effect has glided half a sub-row, 4 pixels, while the
    // stored sub-row has not changed yet; an update also places it 10 pixels higher than the
    // gliding point.
    water.UpdateStreams(0.09f);
    EXPECT_EQ(water.streams[0].subRow, s);
    EXPECT_FLOAT_EQ(Effecter::Instance()->slots[static_cast<size_t>(slot)].position.y, top + size / 10 - 10);
    water.UpdateStreams(0.09f);
    EXPECT_EQ(water.streams[0].subRow, s - 1) << "one sub-row per flow step";
    Effecter::Instance()->Update(3.0f);
    // The stream leaves the list only in its own update, once that finds its effect ended.
    water.UpdateStreams(0.01f);
    EXPECT_TRUE(water.streams.empty()) << "its effect ended";
}

TEST_F(WaterEffectsTest, SteamOverLavaEndsByItself) {
    Water& water = Use({"~", "L", "#"});
    world->lavaType = TypeIndex("lava");
    // Wakes the cell so that the water updates work on it. Each update of 0.18 seconds is one flow
    // step.
    water.ActivateCell({0, 0});
    for (int i = 0; i < 3; ++i) water.Update(0.18f);
    // The mask keeps the low five bits, so flags above them do not disturb the comparison.
    EXPECT_EQ(world->CellAt(0, 0)->water & 31, 0x03);
    EXPECT_GE(RunningEffects(), 3) << "steam at each step, besides the falling streams";
    // A looping effect would never finish by itself, and the count after six more seconds could
    // not drop to zero.
    for (const EffectSlot& slot : Effecter::Instance()->slots) EXPECT_FALSE(slot.looping);
    Effecter::Instance()->Update(6.0f);
    EXPECT_EQ(RunningEffects(), 0);
}

}  // namespace

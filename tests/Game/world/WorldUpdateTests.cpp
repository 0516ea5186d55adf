// One frame of the World: blinks, cell sounds, scheduled removals and the
// removal of world objects.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "data/Config.h"
#include "session/Sounds.h"

namespace {

// Sets up what World::Update works with before a test calls it: blocks, a Frustum on this World, a
// viewport size and a clock at zero. The clock is global, so it is also put back at the end.
class WorldUpdateTest : public worldtest::WorldTest {
protected:
    WorldUpdateTest() {
        LoadFixtureBlocks();
        world->gameMode = 0;
        Frustum::SetInstance(new Frustum(world.Get()));
        world->viewportSize = vec2<int>(200, 200);
        GameClock = 0.0f;
    }
    ~WorldUpdateTest() override { GameClock = 0.0f; }
};

// Three blinks are six toggles of 0.25 each, 1.5 in all, which takes 12 frames of 0.125. Both
// times are exact in binary, so no rounding adds a frame.
TEST_F(WorldUpdateTest, ABlinkOfCountThreeTogglesSixTimesThenGoes) {
    Config::Instance()->blinktime = 0.25f;
    Config::Instance()->blinkcount = 3;
    Map({"..", ".."});
    world->AddBlink(vec2<int>(1, 1), 2);
    ASSERT_EQ(world->blinks[0].togglesLeft, 6);
    int frames = 0;
    // The limit of 100 ends the loop if the blink is never taken out.
    while (!world->blinks.empty() && frames < 100) {
        world->Update(0.125f);
        ++frames;
    }
    EXPECT_EQ(frames, 12);
}

TEST_F(WorldUpdateTest, OneScheduledRemovalPerFrameAndAReplacedBlockStays) {
    Map({"##d", "..."});
    const int stone = TypeIndex("stone");
    auto schedule = [&](int index, float at) {
        // The index entry holds the record's place in the list, so it is written before push_back
        // makes the list longer.
        world->scheduledRemovals.index[index] = static_cast<int32_t>(world->scheduledRemovals.records.size());
        // The record names the block to be removed. Cell 2 is scheduled as stone but holds dirt,
        // which makes it the replaced block of this test.
        world->scheduledRemovals.records.push_back({index, at, stone, 0});
    };
    schedule(0, 1.0f);
    schedule(1, 1.0f);
    schedule(2, 1.0f);
    PutEffect("tile_break_ground");
    GameClock = 0.5f;
    world->Update(0.0f);
    // At 0.5 nothing is due yet, but the three waiting records have started an effect apiece.
    EXPECT_EQ(Effecter::Instance()->slots.size(), 3u);
    GameClock = 1.5f;
    world->Update(0.0f);
    EXPECT_EQ(world->CellAt(0, 0)->fg, -1);
    // Both stones were due at 1.0, yet one update takes one; the second waits for the next call.
    EXPECT_EQ(world->CellAt(1, 0)->fg, stone);
    world->Update(0.0f);
    EXPECT_EQ(world->CellAt(1, 0)->fg, -1);
    world->Update(0.0f);
    // The third record's turn uses up the record but leaves the dirt, because it is not the stone
    // that was scheduled.
    EXPECT_EQ(world->CellAt(2, 0)->fg, TypeIndex("dirt"));
    EXPECT_TRUE(world->scheduledRemovals.records.empty());
    // The list and its index have to empty together; an entry left over would point at a record
    // that is gone.
    EXPECT_TRUE(world->scheduledRemovals.index.empty());
}

TEST_F(WorldUpdateTest, AnObjectGoesOnTheFrameItsCountdownRunsOut) {
    Map({"...", "..."});
    PutFile("data/items.xml", "<items><item name='lamp' light='2'/></items>");
    world->LoadItems("data/items.xml");
    ItemEntity* lamp = world->CreateEntity(world->items[0].Get(), vec2<int>(1, 1));
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    lamp->removed = 1;
    // Three frames of 0.125 make exactly 0.375: after two the lamp is still held, and the third
    // takes it out.
    lamp->removeCountdown = 0.375f;
    world->Update(0.125f);
    world->Update(0.125f);
    EXPECT_EQ(world->objects.size(), 1u);
    world->Update(0.125f);
    EXPECT_TRUE(world->objects.empty());
    // The lamp's light record goes with the lamp, so no light is left without its object.
    EXPECT_TRUE(world->staticLightRecords.empty());
}

// With count=1 both cells share one voice, and stopping one cell shows the difference: the ambient
// voice moves to the cell that remains, the other fades out.
TEST_F(WorldUpdateTest, ASharedAmbientVoiceMovesAndOtherVoicesFadeOut) {
    PutFile("data/sounds.xml",
            "<sounds><sound name='wind' file='a.ogg' properties='ambient,count=1'/>"
            "<sound name='drip' file='b.ogg' properties='count=1'/></sounds>");
    Map({"....", "...."});
    Sounds::Instance()->startupSilence = 0.0f;
    for (const char* name : {"wind", "drip"}) {
        SCOPED_TRACE(name);
        world->cellSounds.clear();
        Sounds::Instance()->instances.clear();
        world->effectThrottle = 0.0f;
        world->PlayCellSound(vec2<int>(0, 0), name);
        // Cleared before the second call as well, so that the throttle from the first does not
        // hold it back.
        world->effectThrottle = 0.0f;
        world->PlayCellSound(vec2<int>(1, 0), name);
        Sounds::Instance()->Update(2.0f);  // an ambient voice fades in first
        ASSERT_EQ(world->cellSounds.size(), 2u);
        SoundInstance* voice = world->cellSounds[0].instance.Get();
        // Two records, one voice: the second call reused the instance.
        EXPECT_EQ(world->cellSounds[1].instance.Get(), voice);
        world->StopCellSound(vec2<int>(0, 0));
        world->Update(0.0f);
        if (std::string(name) == "wind") {
            ASSERT_EQ(world->cellSounds.size(), 1u);
            EXPECT_EQ(voice->state, SoundInstance::PLAYING);
            // The centre of cell (1, 0): 1 * 40 + 20 = 60 and 0 * 40 + 20 = 20.
            EXPECT_EQ(voice->position, vec2<float>(60, 20));
        } else {
            // The fading voice takes the other cell's record with it.
            EXPECT_TRUE(world->cellSounds.empty());
            EXPECT_EQ(voice->state, SoundInstance::FADING_OUT);
            EXPECT_EQ(voice->fadeOutTime, 2.0f);
        }
    }
}

TEST_F(WorldUpdateTest, AnAmbientCellSoundKeepsPlayingWhileItFadesIn) {
    PutFile("data/sounds.xml", "<sounds><sound name='wind' file='a.ogg' properties='ambient'/></sounds>");
    Map({"....", "...."});
    Sounds::Instance()->startupSilence = 0.0f;
    world->effectThrottle = 0.0f;
    world->PlayCellSound(vec2<int>(0, 0), "wind");
    ASSERT_EQ(world->cellSounds.size(), 1u);
    SoundInstance* voice = world->cellSounds[0].instance.Get();
    ASSERT_EQ(voice->state, SoundInstance::FADING_IN);
    // The update must count a voice that is fading in as alive; otherwise the record would be
    // dropped before the sound is fully heard.
    world->Update(0.1f);
    ASSERT_EQ(world->cellSounds.size(), 1u);
    EXPECT_EQ(voice->state, SoundInstance::FADING_IN);
}

}  // namespace

namespace {

// However long a frame, each emitter of the World takes at most one step in
// it, and none before 1/30 s have passed since its last one.
TEST_F(WorldUpdateTest, EmittersStepAtMostOncePerFrame) {
    for (const char* name : {"tile_breaking", "tile_highlight", "tile_highlight_fishing", "tile_highlight_harvest",
                             "tile_highlight_water", "tile_building"})
        PutFile(std::string("gfx/particles/") + name + ".xml",
                particletest::Effect("Type=\"point\"", particletest::Emitter("Texture=\"dot\"")));
    PutFile("gfx/particles/dot.png", "png");
    PutFile("dot.png", "png");
    // Called once the effect files are in place; the loop below then expects no null among the
    // highlight emitters.
    world->LoadSkyTextures();
    const struct {
        float dt;
        int steps;
    } frames[] = {{1.0f, 1}, {0.01f, 1}, {0.05f, 2}, {5.0f, 3}};
    // The expected steps are a running total: a frame of 1.0 gives one step, not thirty; 0.01 is
    // short of 1/30, about 0.033, and adds none; 0.05 and 5.0 add one each.
    for (const auto& frame : frames) {
        world->Update(frame.dt);
        for (engParticleEmitterRef* emitter : world->highlightEmitters) {
            ASSERT_NE(emitter, nullptr);
            EXPECT_EQ(emitter->GetStepCounter(), frame.steps) << frame.dt;
        }
    }
}

}  // namespace

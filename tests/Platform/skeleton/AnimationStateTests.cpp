// Playback on track 0: mixing between animations, queueing at the end less
// the mix, removal of a finished one-shot entry, looping and clearing.
#include <gtest/gtest.h>

#include <vector>

#include "SkeletonFixtures.h"
#include "skeleton/Animation.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Skeleton.h"

namespace {

using skeltest::RecordingLoader;

// Plays short animations in fixed time steps and checks which entry is current and where the arm
// ends up. Update moves time on and switches entries, and Apply then writes the pose to the
// skeleton; Step does both in that order. SetUp builds each object on the one before it, and the
// animation pointers are looked up in the loaded data, so the data must outlive everything else.
// In the expected values, "raise" turns the arm from 90 degrees by 90 a second for one second,
// while "hold" keeps it at 130.
class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        data = skeltest::ReadSmall(loader);
        // A fatal failure here ends SetUp and skips the test body, so the data is not dereferenced
        // when reading failed.
        ASSERT_TRUE(data);
        skeleton = std::make_unique<skel::Skeleton>(*data);
        stateData = std::make_unique<skel::AnimationStateData>(*data);
        state = std::make_unique<skel::AnimationState>(*stateData);
        raise = data->FindAnimation("raise");
        hold = data->FindAnimation("hold");
        walk = data->FindAnimation("walk");
    }

    // The arm's rotation after an update and apply.
    float Step(float dt) {
        state->Update(dt);
        state->Apply(*skeleton);
        return skeleton->FindBone("arm")->rotation;
    }

    RecordingLoader loader;
    // Members are destroyed from the bottom up, so the state goes before the mix settings it was
    // built on, and the data goes last of these four.
    std::unique_ptr<skel::SkeletonData> data;
    std::unique_ptr<skel::Skeleton> skeleton;
    std::unique_ptr<skel::AnimationStateData> stateData;
    std::unique_ptr<skel::AnimationState> state;
    skel::Animation* raise = nullptr;
    skel::Animation* hold = nullptr;
    skel::Animation* walk = nullptr;
};

TEST_F(Playback, MixWeightsRiseLinearlyOverTheMixDuration) {
    // raise holds the arm at 90 + 0 at its start; hold at 90 + 40.
    ASSERT_TRUE(stateData->SetMixByName("raise", "hold", 0.4f));
    EXPECT_FALSE(stateData->SetMixByName("raise", "nope", 1));
    state->SetAnimation(raise, false);
    // Puts the arm at its starting 90 degrees before the switch.
    state->Apply(*skeleton);
    state->SetAnimation(hold, true);
    // The weight of the new animation is the time divided by 0.4. At 0.1 it is 0.25: raise has
    // reached 99 and hold is at 130, so the arm is at 99 * 0.75 + 130 * 0.25 = 106.75.
    const std::vector<std::pair<float, float>> steps = {
        // (time since the switch, rotation): raise moves on too, 90 degrees a second.
        {0.1f, 90 + 0.1f * 90 * 0.75f + 130 * 0.25f - 90 * 0.25f},
        {0.2f, (90 + 0.2f * 90) * 0.5f + 130 * 0.5f},
        {0.3f, (90 + 0.3f * 90) * 0.25f + 130 * 0.75f},
        {0.4f, 130},
        {0.5f, 130},
    };
    float elapsed = 0;
    for (const auto& [time, rotation] : steps) {
        SCOPED_TRACE(time);
        // The table holds times since the switch, but Step wants the difference from the previous
        // row.
        EXPECT_NEAR(Step(time - elapsed), rotation, 1e-3);
        elapsed = time;
    }
    EXPECT_EQ(state->GetCurrent()->previous, nullptr);  // mixed out
}

TEST_F(Playback, MixDurationsByPairAndDefault) {
    stateData->defaultMix = 0.2f;
    stateData->SetMix(raise, hold, 0.5f);
    EXPECT_FLOAT_EQ(stateData->GetMix(raise, hold), 0.5f);
    // A mix belongs to one direction only; the reverse pair falls back to the default.
    EXPECT_FLOAT_EQ(stateData->GetMix(hold, raise), 0.2f);
    // Without a mix the new animation takes over at once.
    stateData->defaultMix = 0;
    state->SetAnimation(hold, true);
    state->Update(0.1f);
    state->SetAnimation(raise, false);
    EXPECT_EQ(state->GetCurrent()->previous, nullptr);
}

TEST_F(Playback, QueuedEntryStartsAtTheEndLessTheMix) {
    stateData->SetMix(raise, hold, 0.25f);
    state->SetAnimation(raise, false);
    skel::TrackEntry* queued = state->AddAnimation(hold, true, 0);
    ASSERT_NE(queued, nullptr);
    // A delay of 0 asks for the computed start: the 1 second of raise less the mix of 0.25.
    EXPECT_FLOAT_EQ(queued->delay, 0.75f);
    state->Update(0.5f);
    EXPECT_EQ(state->GetCurrent()->animation, raise);
    // The total is now 0.8, which is 0.05 past the start at 0.75. The surplus becomes the new
    // entry's time, so no time is lost at the switch.
    state->Update(0.3f);
    ASSERT_EQ(state->GetCurrent()->animation, hold);
    EXPECT_NEAR(state->GetCurrent()->time, 0.05f, 1e-5);
    ASSERT_NE(state->GetCurrent()->previous, nullptr);
    EXPECT_EQ(state->GetCurrent()->previous->animation, raise);
    EXPECT_TRUE(state->GetCurrent()->loop);
}

TEST_F(Playback, QueueingOnAnEmptyTrackStartsAtOnceAndSetDropsTheQueue) {
    EXPECT_EQ(state->TracksCount(), 0);
    skel::TrackEntry* first = state->AddAnimation(raise, false, 0);
    EXPECT_EQ(state->GetCurrent(), first);
    EXPECT_EQ(state->TracksCount(), 1);
    state->AddAnimation(hold, false, 0);
    state->AddAnimation(walk, true, 0);
    EXPECT_FLOAT_EQ(first->next->next->delay, 1);  // behind hold, no mix
    state->SetAnimation(walk, false);
    EXPECT_EQ(state->GetCurrent()->next, nullptr);
    // A null animation is turned down by both calls, and the current entry stays as it was.
    EXPECT_EQ(state->AddAnimation(nullptr, false, 0), nullptr);
    EXPECT_EQ(state->SetAnimation(nullptr, false), nullptr);
    EXPECT_EQ(state->GetCurrent()->animation, walk);
}

TEST_F(Playback, FinishedOneShotLeavesTheTrackAtTheNextUpdate) {
    skel::TrackEntry* entry = state->SetAnimation(raise, false);
    EXPECT_FLOAT_EQ(entry->endTime, 1);
    state->Update(0.6f);
    state->Update(0.4f);  // reaches the end: still there
    ASSERT_EQ(state->GetCurrent(), entry);
    EXPECT_GE(entry->time, entry->endTime);
    // Only an update that begins with the entry already at its end removes it, which leaves one
    // Apply in which the final pose can be shown.
    state->Update(0.01f);
    EXPECT_EQ(state->GetCurrent(), nullptr);
    // The emptied track still counts; only its entry is gone.
    EXPECT_EQ(state->TracksCount(), 1);
    state->Apply(*skeleton);  // nothing to apply, nothing breaks
}

TEST_F(Playback, LoopingEntryStaysAndWrapsItsPose) {
    state->SetAnimation(raise, true);
    // 1.5 seconds wrap to 0.5, which is 45 degrees. One more second adds a full turn of the loop
    // and gives the same pose.
    EXPECT_NEAR(Step(1.5f), 90 + 45, 1e-3);
    EXPECT_NEAR(Step(1.0f), 90 + 45, 1e-3);
    EXPECT_NE(state->GetCurrent(), nullptr);
}

TEST_F(Playback, ClearTracksEmptiesTrackZero) {
    state->SetAnimation(raise, true);
    state->AddAnimation(hold, true, 0);
    state->ClearTracks();
    EXPECT_EQ(state->GetCurrent(), nullptr);
    // If the queued animation had survived the clearing, this update would give it the chance to
    // start.
    state->Update(1);
    EXPECT_EQ(state->GetCurrent(), nullptr);
}

}  // namespace

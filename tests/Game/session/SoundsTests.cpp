// The sound bank over the recording engine's voices: the bank read from its
// file with numbered variants, the start-up silence, voice counts, repeats
// and sequences, volume and pan by the distance from the view, and the
// sounds queued for the network peer.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "LobbyFixtures.h"
#include "framework/media/SoundManager.h"
#include "session/Game.h"
#include "session/Sounds.h"

namespace {

// These tests run a sound bank read from an in-memory XML list against a recording engine. A test
// starts voices by name, moves time on with Update, and reads state, volume and pan from the voice
// or the bank's lists. The start-up silence refuses ordinary sounds, so most tests set it to 0
// before their first play. Voices live in the bank's instances list, and a test that reads a voice
// after it has stopped holds its own Ref. The destructor clears the singletons, so a changed zoom
// or network game does not reach the next test.
class SoundsTest : public datatest::DataTest {
protected:
    SoundsTest() {
        PutFile("data/sounds.xml",
                "<sounds><sound name='wind' file='sfx/wind.ogg' properties='ambient'/>"
                "<sound name='step' file='sfx/step.ogg'/>"
                "<sound name='two' file='sfx/two.ogg' properties='count=2'/>"
                "<sound name='swap' file='sfx/swap.ogg' properties='count=2,replace'/>"
                "<sound name='none' file='sfx/none.ogg' properties='count=0'/>"
                "<sound name='thrice' file='sfx/thrice.ogg' properties='seq=3'/>"
                "<sound name='again' file='sfx/again.ogg' properties='loop=2.5'/>"
                "<sound name='near' file='sfx/near.ogg' properties='distance=0.5'/>"
                "<sound name='boxed' file='sfx/boxed.ogg' properties='distance=100|50'/>"
                "<sound name='hum' file='sfx/hum.ogg' properties='distance=0.5,loop=0'/>"
                "<sound name='off' file='sfx/off.ogg' disable='true'/>"
                "<sound name='drop' file='sfx/drop.ogg'/></sounds>");
        // The gap after drop1 is deliberate: drop4 exists but lies behind a missing number.
        for (const char* file : {"sfx/drop0.ogg", "sfx/drop1.ogg", "sfx/drop4.ogg"}) PutFile(file, "ogg");
        // The expected volumes and pans rest on this size. A distance of 0.5 gives a box of 400 x
        // 300, half the view each way.
        world->viewSizeWorld = vec2<float>(800, 600);
        engine.engine.frameDelta = 0.25f;
        bank = Sounds::Instance();
    }
    ~SoundsTest() override {
        Sounds::ClearInstance();
        SoundManager::ClearInstance();
        Game::ClearInstance();
        LobbyInstance::ClearInstance();
        Scale::ClearInstance();
    }
    // Returns null when the bank refuses the sound. The default place (0, 0) counts as no place at
    // all, so such a voice plays at full volume and centred.
    SoundInstance* Play(const char* name, const vec2<float>& at = vec2<float>()) {
        return bank->PlayByName(name, at);
    }
    // Ends the voice's sample as the mixer would.
    void End(SoundInstance* voice) { engine.engine.PauseChannel(voice->sampleVoice->GetChannel()); }
    // Borrowed from the singleton, so it is stale after Sounds::ClearInstance(); the test that
    // clears the bank asks Instance() again.
    Sounds* bank = nullptr;
};

TEST_F(SoundsTest, TheBankListsNumberedVariantsAndSkipsDisabledSounds) {
    // The list spells it 'drop': look-ups ignore case.
    ASSERT_NE(bank->GetSound("DROP"), nullptr);
    // The plain file comes first, then the numbers from 0 up to the first one missing. drop2 does
    // not exist, so the search ends there and drop4 is left out.
    EXPECT_EQ(bank->GetSound("drop")->files,
              (std::vector<std::string>{"sfx/drop.ogg", "sfx/drop0.ogg", "sfx/drop1.ogg"}));
    EXPECT_EQ(bank->GetSound("step")->files, (std::vector<std::string>{"sfx/step.ogg"}));
    EXPECT_EQ(bank->GetSound("off"), nullptr);
    EXPECT_TRUE(bank->GetSound("wind")->ambient);
    EXPECT_TRUE(Messages().empty());

    // A corrupt list still gives a usable bank. It holds no sounds, and the fault shows as a
    // single message.
    Sounds::ClearInstance();
    PutFile("data/sounds.xml", "<sounds><sound name='x'");
    EXPECT_EQ(Sounds::Instance()->GetSound("x"), nullptr);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error loading xml: data/sounds.xml corrupt."}));
}

TEST_F(SoundsTest, ANameFindsTheFirstSoundOfItInTheListAsItNowIs) {
    // The fixture has already made the bank, yet this replacement is what the look-ups see. The
    // list is therefore not read when the instance is made, and a test can swap the file before
    // its first look-up.
    PutFile("data/sounds.xml",
            "<sounds><sound name='echo' file='sfx/echo_a.ogg'/><sound name='Echo' file='sfx/echo_b.ogg'/>"
            "<sound name='step' file='sfx/step.ogg'/></sounds>");
    ASSERT_NE(bank->GetSound("ECHO"), nullptr);
    // Both entries answer to the name once case is ignored, and the earlier one in the list wins.
    EXPECT_EQ(bank->GetSound("echo")->files, (std::vector<std::string>{"sfx/echo_a.ogg"}));
    // This miss must not be remembered, because the same name has to be found after the push
    // below.
    EXPECT_EQ(bank->GetSound("late"), nullptr);
    // A sound listed after the first look-ups is found too; one taken out is not.
    Ref<Sound> late(new Sound());
    late->name = HashStringBase<32>("late");
    bank->sounds.push_back(late);
    EXPECT_EQ(bank->GetSound("late"), late.Get());
    // Taking out the front entry shifts the rest: step goes from index 2 to 1 and late from 3 to
    // 2. A remembered position would now give the wrong sound.
    bank->sounds.erase(bank->sounds.begin());
    EXPECT_EQ(bank->GetSound("echo")->files, (std::vector<std::string>{"sfx/echo_b.ogg"}));
    EXPECT_EQ(bank->GetSound("step")->files, (std::vector<std::string>{"sfx/step.ogg"}));
    EXPECT_EQ(bank->GetSound("late"), late.Get());
}

TEST_F(SoundsTest, OnlyAmbientSoundsStartInTheFirstTwoSecondsAndNoneWhileMuted) {
    EXPECT_EQ(Play("step"), nullptr);
    SoundInstance* wind = Play("wind");
    ASSERT_NE(wind, nullptr);
    // An ambient sound starts with a fade-in, and it plays through a stream voice where the other
    // sounds use a sample voice.
    EXPECT_EQ(wind->state, SoundInstance::FADING_IN);
    EXPECT_NE(wind->streamVoice, nullptr);
    // 1.5 s leaves half a second of silence. The next step brings the total to exactly 2.0 s,
    // which already counts as over.
    bank->Update(1.5f);
    EXPECT_EQ(Play("step"), nullptr);
    bank->Update(0.5f);
    EXPECT_EQ(wind->state, SoundInstance::PLAYING);
    EXPECT_NE(Play("step"), nullptr);
    // Muting refuses ambient sounds as well, which the start-up silence lets through.
    bank->muted = true;
    EXPECT_EQ(Play("wind"), nullptr);
    EXPECT_EQ(Play("nothing"), nullptr);
}

TEST_F(SoundsTest, ACountRefusesMoreVoicesOrReplacesThemWithAFade) {
    bank->startupSilence = 0.0f;
    ASSERT_NE(Play("two"), nullptr);
    ASSERT_NE(Play("two"), nullptr);
    // With count=2 and no replace, the third request gets null and the two live voices carry on.
    EXPECT_EQ(Play("two"), nullptr);

    // The same count with replace never refuses here: the third voice starts at once, and both
    // earlier ones fade out over 0.5 s, not just the oldest.
    SoundInstance* first = Play("swap");
    SoundInstance* second = Play("swap");
    SoundInstance* third = Play("swap");
    ASSERT_NE(third, nullptr);
    for (SoundInstance* old : {first, second}) {
        EXPECT_EQ(old->state, SoundInstance::FADING_OUT);
        EXPECT_EQ(old->fadeOutTime, 0.5f);
    }
    EXPECT_EQ(third->state, SoundInstance::PLAYING);

    // A count of 0 refuses while any voice of any sound is live.
    EXPECT_EQ(Play("none"), nullptr);
    // No Update is needed in between; voices stopped this way no longer count as live.
    bank->StopAll();
    EXPECT_NE(Play("none"), nullptr);
}

TEST_F(SoundsTest, ASequencePlaysThreeTimesAndALoopRestartsAfterItsPause) {
    bank->startupSilence = 0.0f;
    // Held by a Ref because the state is still read after the voice has stopped and the bank may
    // have let it go.
    Ref<SoundInstance> thrice(Play("thrice"));
    // Starts at 1 for the play that Play itself began; the loop adds the two restarts, seen as a
    // change from WAITING to PLAYING.
    int plays = 1;
    // The 20 frames are a guard, so a sequence that never stops fails the test and does not hang
    // it.
    for (int frame = 0; frame < 20 && thrice->state != SoundInstance::STOPPED; ++frame) {
        const bool wasWaiting = thrice->state == SoundInstance::WAITING;
        if (thrice->state == SoundInstance::PLAYING) End(thrice.Get());
        bank->Update(0.1f);
        plays += wasWaiting && thrice->state == SoundInstance::PLAYING;
    }
    EXPECT_EQ(plays, 3);
    EXPECT_EQ(thrice->state, SoundInstance::STOPPED);

    SoundInstance* again = Play("again");
    End(again);
    bank->Update(0.1f);
    EXPECT_EQ(again->state, SoundInstance::WAITING);
    // The frame that notices the end sets the full pause; its own 0.1 s is not taken off.
    EXPECT_FLOAT_EQ(again->timer, 2.5f);
    // Four steps use up 2.0 of the 2.5 s. The fifth reaches the end exactly, and the same voice
    // plays again.
    for (int i = 0; i < 4; ++i) bank->Update(0.5f);
    EXPECT_EQ(again->state, SoundInstance::WAITING);
    bank->Update(0.5f);
    EXPECT_EQ(again->state, SoundInstance::PLAYING);
    EXPECT_TRUE(again->sampleVoice->IsPlaying());
}

TEST_F(SoundsTest, VolumeAndPanFollowTheDistanceFromTheViewCentre) {
    bank->startupSilence = 0.0f;
    // The view is 800 x 600 at scroll (0, 0): its centre is (400, 300).
    const struct {
        const char* sound;
        vec2<float> at;
        // One minus the offset from the centre over the box size. For near at x = 600 that is 1 -
        // 200/400 = 0.5, and for boxed at y = 340 it is 1 - 40/50 = 0.2. Beyond the box it stays
        // at 0.
        float volume;
        // Measured against half the view's width, whatever the box: boxed at x = 450 gives 50/400
        // = 0.125. It is held at 1, as for step at x = 5000.
        float pan;
    } cases[] = {
        {"step", {0, 0}, 1.0f, 0.0f},          // not positional
        {"step", {5000, 300}, 1.0f, 1.0f},     // no distance: heard everywhere
        {"near", {400, 300}, 1.0f, 0.0f},      // box 400 x 300
        {"near", {600, 300}, 0.5f, 0.5f},
        {"near", {400, 375}, 0.75f, 0.0f},
        {"near", {900, 300}, 0.0f, 1.0f},
        {"boxed", {450, 300}, 0.5f, 0.125f},   // box 100 x 50
        {"boxed", {400, 340}, 0.2f, 0.0f},
        {"boxed", {400, 350}, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SoundInstance* voice = Play(c.sound, c.at);
        // A place out of earshot still yields a voice; it is merely silent.
        ASSERT_NE(voice, nullptr);
        // Read before any Update, so a new voice starts at its target volume and does not ramp up
        // to it.
        EXPECT_NEAR(voice->smoothedVolume, c.volume, 1e-5) << c.sound << " " << c.at.x << "," << c.at.y;
        EXPECT_NEAR(bank->ComputePan(*voice), c.pan, 1e-5) << c.sound << " " << c.at.x;
    }
}

TEST_F(SoundsTest, AtLowZoomPositionalVoicesFadeAtOneUnitPerSecond) {
    bank->startupSilence = 0.0f;
    SoundInstance* positional = Play("step", vec2<float>(400, 300));
    SoundInstance* plain = Play("step");
    Scale::Instance()->factors[0] = 0.59f;
    // One unit per second over steps of 0.25 s takes off 0.25 each time. The fifth value checks
    // that the fade stops at 0.
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (float volume : expected) {
        bank->Update(0.25f);
        EXPECT_FLOAT_EQ(positional->smoothedVolume, volume);
        EXPECT_FLOAT_EQ(plain->smoothedVolume, 1.0f);
    }
    EXPECT_EQ(bank->ComputePan(*positional), 0.0f);
}

TEST_F(SoundsTest, OneShotPositionalSoundsGoToThePeerInANetworkGame) {
    bank->startupSilence = 0.0f;
    Play("near", vec2<float>(10, 20));
    EXPECT_TRUE(bank->outgoingSounds.empty());  // not a network game
    Game* game = new Game();
    // The network game has to be in place before the plays, because a sound is queued at the
    // moment it is played.
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(false);
    CurrentWorld = world.Get();
    Play("near", vec2<float>(10, 20));
    Play("step", vec2<float>(10, 20));  // no distance
    Play("hum", vec2<float>(10, 20));   // loops
    ASSERT_EQ(bank->outgoingSounds.size(), 1u);
    // The peer gets the name's hash and the plain position, not a volume. The sound is queued
    // although it is nearly inaudible here, 390 of 400 units from the centre.
    EXPECT_EQ(bank->outgoingSounds[0].nameHash, HashStringBase<32>("near").hash);
    EXPECT_EQ(bank->outgoingSounds[0].x, 10.0f);
    EXPECT_EQ(bank->outgoingSounds[0].y, 20.0f);
}

TEST_F(SoundsTest, StoppedVoicesLeaveTheListAndStopsReachOnlyListedVoices) {
    bank->startupSilence = 0.0f;
    Ref<SoundInstance> step(Play("step"));
    Ref<SoundInstance> wind(Play("wind"));
    bank->StopByName("STEP");
    EXPECT_EQ(step->state, SoundInstance::FADING_OUT);
    EXPECT_EQ(wind->state, SoundInstance::FADING_IN);
    bank->Update(0.5f);
    EXPECT_EQ(step->state, SoundInstance::STOPPED);
    // A voice that has just stopped is still listed until the following Update. It then leaves
    // although the test holds a Ref, unlike a voice from CreateInstance.
    bank->Update(0.0f);
    EXPECT_EQ(bank->instances.size(), 1u);
    // A voice made by hand reports PLAYING from the start but is not in the bank's list, so the
    // stop passes it by.
    Ref<SoundInstance> outside(new SoundInstance());
    bank->StopInstance(outside.Get(), 1.0f);
    EXPECT_EQ(outside->state, SoundInstance::PLAYING);
    // A stop of zero length takes effect at once, without an Update.
    wind->Stop(0.0f);
    EXPECT_EQ(wind->state, SoundInstance::STOPPED);
    EXPECT_FALSE(wind->IsPlaying());

    // A fade of no length is silent, not a division by zero.
    SoundInstance* near = Play("near", vec2<float>(400, 300));
    // The voice stands on the view centre, where distance alone would give volume 1.
    bank->StopInstance(near, 0.0f);
    near->smoothedVolume = -1.0f;
    EXPECT_EQ(bank->ComputeVolume(*near), 0.0f);
}

// A creature's voices are made once and started when needed; they stay
// listed while it holds them and leave once stopped and let go.
TEST_F(SoundsTest, CreatedVoicesWaitUnstartedAndLeaveOnceStoppedAndReleased) {
    bank->startupSilence = 0.0f;
    // Null in gives null out, so the result of a failed look-up can be passed straight on.
    EXPECT_EQ(bank->CreateInstance(nullptr), nullptr);
    Ref<SoundInstance> step(bank->CreateInstance(bank->GetSound("step")));
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->IsPlaying());
    // The voice is not playing, yet this Update must not sweep it out, since the test still holds
    // it.
    bank->Update(0.1f);
    ASSERT_EQ(bank->instances.size(), 1u);
    step->position = vec2<float>(400, 300);
    step->Start(0.0f, false);
    EXPECT_TRUE(step->IsPlaying());
    bank->StopInstance(step.Get(), 0.5f);
    // 0.6 s outlasts the fade of 0.5 s. The empty step after it would drop a played voice, but
    // this one stays while it is held.
    bank->Update(0.6f);
    bank->Update(0.0f);
    EXPECT_EQ(bank->instances.size(), 1u);
    // With the last outside handle gone, the next Update removes the voice.
    step.Reset();
    bank->Update(0.0f);
    EXPECT_TRUE(bank->instances.empty());
}

}  // namespace

// Sounds and music over the recording engine: the sample key and its single
// load, channels played, paused and retired, the pan rule, music volumes and
// the invalid objects made when the sound system is off or a file is missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/SoundManager.h"

namespace {

// Drives SoundManager over an engine that records its calls, then checks which calls were made, in
// what order and with which numbers. CreateSound turns a name into a key, loads the sample on
// first use and hands the caller an object that the manager also lists while it lives. Play gives
// that object a channel; Stop or the manager's Update takes it away. The manager is a singleton,
// so the fixture clears it before and after each test and no samples carry over.
class SoundTest : public ::testing::Test {
protected:
    SoundTest() { SoundManager::ClearInstance(); }
    ~SoundTest() override { SoundManager::ClearInstance(); }

    // Asks for the instance on each call, because a reference kept across ClearInstance would
    // refer to the old manager.
    SoundManager& Manager() { return *SoundManager::Instance(); }

    coretest::FakeEngineWorld world;
    // Refers into world, which must therefore be declared first.
    testsupport::RecordingEngine& engine = world.engine;
    mediatest::LogLines log;
};

// The key is the name in lower case, cut at its last ".ogg" and given ".ogg" again. So "a.ogg/b"
// becomes "a.ogg", "sfx/Dig.ogg.ogg" keeps both endings, and "x.wav" just gains one.
TEST_F(SoundTest, NamesShareOneSampleUnderTheirKey) {
    struct Case {
        const wchar_t* name;
        const wchar_t* key;
    };
    const Case cases[] = {{L"Door", L"door.ogg"},         {L"door.ogg", L"door.ogg"},
                          {L"DOOR.OGG", L"door.ogg"},     {L"sfx/Dig.ogg.ogg", L"sfx/dig.ogg.ogg"},
                          {L"a.ogg/b", L"a.ogg"},         {L"x.wav", L"x.wav.ogg"}};
    for (const Case& c : cases) EXPECT_EQ(SoundManager::SampleKey(c.name), c.key) << c.name;

    std::vector<std::unique_ptr<engSound>> sounds;
    for (const char* name : {"Door", "door.ogg", "DOOR.OGG"})
        sounds.emplace_back(Manager().CreateSound(std::string(name)));
    // Three spellings, one load: later sounds find the sample under its key.
    EXPECT_EQ(engine.CountOf("LoadSound"), 1u);
    EXPECT_EQ(engine.CallsNamed("LoadSound")[0].texts[0], "door.ogg");
    EXPECT_EQ(Manager().GetSamples().size(), 1u);
    EXPECT_EQ(Manager().GetLiveSounds().size(), 3u);
    EXPECT_NE(sounds[0].get(), sounds[1].get());
    EXPECT_EQ(sounds[0]->GetSample(), sounds[2]->GetSample());
    // Destroying a sound also takes it off the manager's list, so the list holds no pointer to a
    // dead object.
    sounds[1].reset();
    EXPECT_EQ(Manager().GetLiveSounds().size(), 2u);
}

TEST_F(SoundTest, StopOnlyPausesAndTheFrameUpdateRetiresEndedChannels) {
    std::unique_ptr<engSound> sound(Manager().CreateSound(std::string("click")));
    sound->SetPan(-1.0f);  // no channel yet: not sent, now or at Play
    ASSERT_TRUE(sound->Play());
    const int channel = sound->GetChannel();
    EXPECT_EQ(engine.CallsNamed("PlayChannel")[0].numbers, (std::vector<double>{double(channel), 1, 0}));
    // A pan set before there was a channel is not sent later by Play; it has to be set again once
    // the sound is playing.
    EXPECT_EQ(engine.CountOf("SetChannelPan"), 0u);
    EXPECT_TRUE(sound->IsPlaying());
    sound->SetPan(0.5f);
    sound->SetVolume(0.25f);
    EXPECT_EQ(engine.CallsNamed("SetChannelPan")[0].numbers, (std::vector<double>{double(channel), 0.5}));
    EXPECT_EQ(engine.CallsNamed("SetChannelVolume")[0].numbers,
              (std::vector<double>{double(channel), 0.25}));

    // Playing again cuts the old channel first.
    sound->Play(0.75f);
    // The recorded order is create, pause, create, so the old channel is silenced before the new
    // one exists.
    EXPECT_EQ(engine.CallNames({"PauseChannel", "CreateChannel"}).back(), "CreateChannel");
    EXPECT_EQ(engine.CallsNamed("PauseChannel")[0].numbers[0], channel);
    EXPECT_EQ(engine.CallsNamed("PlayChannel")[1].numbers[1], 0.75);

    sound->Stop();
    // Stopping goes through a pause call and then forgets the channel; -1 means the sound holds
    // none.
    EXPECT_EQ(engine.CountOf("StopChannel"), 0u);
    EXPECT_EQ(sound->GetChannel(), -1);
    EXPECT_FALSE(sound->IsPlaying());

    sound->Play();
    // Set only after Play, so the sound has a channel to lose; the calls are then cleared so that
    // the count below belongs to Update alone.
    engine.SetResult("IsChannelPlaying", 0);  // the channel ran out
    engine.ClearCalls();
    Manager().Update();
    EXPECT_EQ(sound->GetChannel(), -1);
    EXPECT_EQ(engine.CountOf("PauseChannel"), 1u);
}

// Creation returns an object even when loading fails, so callers test IsValid and not for null.
TEST_F(SoundTest, WhatCannotBeMadeIsAnInvalidObjectThatDoesNothing) {
    engine.SetResult("LoadSound", -1);
    std::unique_ptr<engSound> missing(Manager().CreateSound(std::wstring(L"Gone")));
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsValid());
    EXPECT_TRUE(log.Has(L"Can't load sound 'gone.ogg'", engLog::LEVEL_WARNING));
    // A failed load leaves nothing behind: neither a sample under the key nor an entry among the
    // live sounds.
    EXPECT_TRUE(Manager().GetSamples().empty());
    EXPECT_TRUE(Manager().GetLiveSounds().empty());
    engine.ClearCalls();
    EXPECT_FALSE(missing->Play());
    // An invalid sound returns before it reaches the engine, not after a refused call.
    EXPECT_TRUE(engine.Calls().empty());

    engine.SetResult("LoadMusic", -1);
    std::unique_ptr<engMusic> noTrack(Manager().CreateMusic(std::string("music/none")));
    EXPECT_FALSE(noTrack->IsValid());
    EXPECT_TRUE(log.Has(L"Can't load music 'music/none'", engLog::LEVEL_WARNING));

    // Both loads would still fail as set above. The empty log and the zero call count therefore
    // show that the option is looked at first: with sound off nothing is tried, and nothing is
    // reported.
    engine.options[IEngine::OPTION_NO_SOUND] = 1;
    log.lines.clear();
    engine.ClearCalls();
    std::unique_ptr<engSound> silent(Manager().CreateSound(std::string("click")));
    std::unique_ptr<engMusic> quiet(Manager().CreateMusic(std::string("music/theme")));
    EXPECT_FALSE(silent->IsValid());
    EXPECT_FALSE(quiet->IsValid());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(engine.CountOf("LoadSound") + engine.CountOf("LoadMusic"), 0u);
    quiet->Play(true);
    quiet->SetPaused(true);
    EXPECT_EQ(quiet->GetPosition(), 0.0f);
    EXPECT_EQ(engine.CountOf("PlayMusic") + engine.CountOf("PauseMusic"), 0u);
}

// Values outside 0 to 1 are cut to the nearest end before they are stored and before they are
// sent, so the object and the engine agree.
TEST_F(SoundTest, MusicVolumesStayWithinZeroAndOne) {
    std::unique_ptr<engMusic> track(Manager().CreateMusic(std::string("music/theme")));
    ASSERT_TRUE(track->IsValid());
    // Read now because the last check needs it after the track is destroyed.
    const double handle = track->GetHandle();
    struct Case {
        float set;
        float stored;
    };
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.4f, 0.4f}}) {
        track->SetVolume(c.set);
        EXPECT_EQ(track->GetVolume(), c.stored);
        EXPECT_FLOAT_EQ(static_cast<float>(engine.CallsNamed("SetMusicTrackVolume").back().numbers[1]),
                        c.stored);
    }
    engine.ClearCalls();
    // The volume follows as a call of its own after PlayMusic, and 2 is cut to 1. The start
    // position 12.5 and the loop flag go with PlayMusic itself.
    track->Play(2.0f, true, 12.5f);
    EXPECT_EQ(engine.CallNames({"PlayMusic", "SetMusicTrackVolume"}),
              (std::vector<std::string>{"PlayMusic", "SetMusicTrackVolume"}));
    EXPECT_EQ(engine.CallsNamed("PlayMusic")[0].numbers, (std::vector<double>{handle, 12.5, 1}));
    EXPECT_EQ(track->GetVolume(), 1.0f);

    // The target is clamped like a volume, so 3 is sent as 1, while the 2 passes unchanged.
    // FadeOut is a fade to 0.
    track->Fade(3.0f, 2.0f);
    track->FadeOut(1.0f);
    EXPECT_EQ(engine.CallsNamed("FadeMusic")[0].numbers, (std::vector<double>{handle, 1, 2}));
    EXPECT_EQ(engine.CallsNamed("FadeMusic")[1].numbers, (std::vector<double>{handle, 0, 1}));
    EXPECT_EQ(track->GetVolume(), 1.0f);  // a fade leaves the stored volume

    track->SetPaused(true);
    EXPECT_TRUE(track->IsPaused());
    // Stopping also lifts the pause.
    track->Stop();
    EXPECT_FALSE(track->IsPaused());
    track.reset();
    EXPECT_EQ(engine.CallsNamed("ReleaseMusic")[0].numbers[0], handle);
}

// The sound is owned by the test, not by the manager: clearing the manager only makes it invalid,
// and deleting it afterwards must work without a manager to sign off from.
TEST_F(SoundTest, SoundsOutlivingTheManagerTurnInvalid) {
    engSound* held = Manager().CreateSound(std::string("click"));
    held->Play();
    SoundManager::ClearInstance();
    EXPECT_FALSE(held->IsValid());
    EXPECT_FALSE(held->Play());
    delete held;
}

TEST_F(SoundTest, MusicHeldPastTheEngineStopsAndGoesQuietly) {
    // The game's menu music is still held when the program ends; it crashed
    // stopping itself on the engine that had gone.
    std::unique_ptr<engMusic> track(Manager().CreateMusic(std::string("music/theme")));
    ASSERT_TRUE(track->IsValid());
    track->Play(true);
    // This local hides the fixture's engine. The pointer is kept so that the global can be put
    // back for the fixture's teardown.
    IEngine* engine = g_Engine;
    g_Engine = nullptr;
    // With no engine set, both the stop and the destructor have to leave the engine alone. There
    // is nothing to compare: the test passes by getting through these two lines.
    track->Stop();
    track.reset();
    g_Engine = engine;
}

}  // namespace

// The sound layer against OpenAL Soft's real mixer on a loopback device: audio
// time and the clock move only when a test says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SoundTestKit.h"
#include "sound/SoundSystem.h"

namespace {

using sound::Attribute;
using sound::ChannelState;
using sound::Handle;
using sound::SoundSystem;
using soundtest::Container;
using soundtest::LoopbackRig;
using soundtest::MakeSoundFile;
using soundtest::MemoryFile;
using soundtest::Tone;

// An output with no device behind it.
class NoDeviceOutput : public sound::OpenALOutput {
public:
    // Refusing to open stands for a machine without sound: Start must then fail, and the calls
    // after it must fail cleanly too.
    bool Open(int) override { return false; }
};

// Gives each test a freshly started system on a loopback device. A test first moves time through
// rig_, then lets the layer react through Update; Frame does both in that order, and tests that
// need the two apart call them separately.
class SoundLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // Install comes before Start, so that the loopback factory and the hand-moved clock are
        // already in place when Start opens its output.
        rig_.Install(system_);
        ASSERT_TRUE(system_.Start(LoopbackRig::kRate));
    }

    // Returns 0 when the data is refused. The file's bytes live in a local string that is gone on
    // return, so the tests also depend on the sample not needing them after LoadSample.
    Handle Load(const Tone& tone, int voices = 4, bool takeQuietest = true,
                Container container = Container::Wav) {
        const std::string file = MakeSoundFile(container, tone);
        return system_.LoadSample(file.data(), file.size(), {voices, takeQuietest});
    }

    // A sample channel started at a volume.
    Handle Started(Handle sample, float volume) {
        // The volume is set before the start, so the first mixed frame already has it. Results are
        // not checked here: when the sample refuses a voice, the calls work on handle 0 and the
        // caller gets 0 back.
        Handle channel = system_.SampleChannel(sample);
        system_.ChannelSet(channel, Attribute::Volume, volume);
        system_.ChannelPlay(channel, true);
        return channel;
    }

    // One frame of the program: audio and clock move, then the layer's update.
    void Frame(uint32_t milliseconds = 16) {
        // Audio is mixed before the update, so Update sees voices that ended and buffers that ran
        // out during this very step. The other way round it would react one frame late.
        rig_.Advance(milliseconds);
        system_.Update();
    }

    // Declared before system_ and so destroyed after it. The system owns the output that the rig's
    // factory makes; the rig just keeps a pointer to it for rendering.
    LoopbackRig rig_;
    SoundSystem system_;
};

// ---- Start-up ------------------------------------------------------------------

TEST(SoundLayerStart, WithoutAnOutputNothingWorks) {
    SoundSystem system;
    system.SetOutputFactory([] { return std::make_unique<NoDeviceOutput>(); });
    EXPECT_FALSE(system.Start(44100));
    EXPECT_FALSE(system.IsStarted());
    const std::string file = MakeSoundFile(Container::Wav, Tone{});
    // Handle 0 is the failure value of the calls that create something, which is why tests compare
    // with 0u.
    EXPECT_EQ(system.LoadSample(file.data(), file.size(), {4, true}), 0u);
    MemoryFile memory{file};
    // StreamCreate takes charge of the file even when it fails: one close per attempt, so a caller
    // that also closed it after a failure would close it twice.
    EXPECT_EQ(system.StreamCreate(MemoryFile::Callbacks(), &memory), 0u);
    // The stream's owner learns of the failure through close, as always.
    EXPECT_EQ(memory.closes, 1);
}

TEST(SoundLayerStart, StartsOnceAndAgainAfterShutdown) {
    LoopbackRig rig;
    SoundSystem system;
    rig.Install(system);
    ASSERT_TRUE(system.Start(44100));
    // A second Start on a running system is refused and leaves the running one as it is: the
    // sample below still loads.
    EXPECT_FALSE(system.Start(44100));
    const std::string file = MakeSoundFile(Container::Wav, Tone{});
    const Handle before = system.LoadSample(file.data(), file.size(), {1, false});
    ASSERT_NE(before, 0u);
    system.Shutdown();
    EXPECT_FALSE(system.IsStarted());
    // The same object starts again without another Install, so the factory and clock given earlier
    // must outlast a shutdown.
    ASSERT_TRUE(system.Start(44100));
    // Handles from before the shutdown stay dead.
    EXPECT_EQ(system.SampleChannel(before), 0u);
    // Shows that the new run does work, so the 0 above comes from the stale handle and not from a
    // system that failed to come back.
    EXPECT_NE(system.LoadSample(file.data(), file.size(), {1, false}), 0u);
}

TEST(SoundLayerStart, PlaysOnTheSystemDeviceThroughTheNullBackEnd) {
    // OpenAL Soft picks its back end from this variable when it initialises, so it must be set
    // before Start. The null back end needs no sound hardware. No output factory is installed
    // here, which leaves the system to its default output.
    setenv("ALSOFT_DRIVERS", "null", 1);
    SoundSystem system;
    ASSERT_TRUE(system.Start(44100));
    // 441000 frames at 44100 Hz last ten seconds. This back end runs in real time, so a short tone
    // could be over before the activity check.
    const std::string file = MakeSoundFile(Container::Wav, Tone{1, 44100, 441000});
    const Handle sample = system.LoadSample(file.data(), file.size(), {1, false});
    const Handle channel = system.SampleChannel(sample);
    ASSERT_TRUE(system.ChannelPlay(channel, true));
    EXPECT_EQ(system.ChannelActivity(channel), ChannelState::Playing);
    system.Shutdown();
}

// ---- Samples ---------------------------------------------------------------------

TEST_F(SoundLayer, SamplesDecodeFromMemory) {
    struct Case {
        Container container;
        int channels;
        int rate;
        size_t frames;
    };
    const Case cases[] = {
        {Container::Wav, 1, 44100, 4410},
        {Container::Wav, 2, 22050, 1000},
        {Container::Ogg, 1, 44100, 8000},
        {Container::Ogg, 2, 48000, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channels " << c.channels << " rate " << c.rate);
        const Handle sample = Load(Tone{c.channels, c.rate, c.frames}, 1, false, c.container);
        ASSERT_NE(sample, 0u);
        const Handle channel = system_.SampleChannel(sample);
        // Lengths and positions are counted in bytes of 16-bit PCM, whatever the container: 1000
        // stereo frames make 1000 * 2 * 2 = 4000 bytes.
        const int64_t bytes = static_cast<int64_t>(c.frames) * c.channels * 2;
        EXPECT_EQ(system_.ChannelLength(channel), bytes);
        EXPECT_DOUBLE_EQ(system_.ChannelBytesToSeconds(channel, bytes),
                         static_cast<double>(c.frames) / c.rate);
        // Half a second is longer than each of these sounds, so this also shows that the
        // conversion is not cut off at the length: the first case has 8820 bytes, yet 0.5 s gives
        // 22050 * 2 = 44100.
        EXPECT_EQ(system_.ChannelSecondsToBytes(channel, 0.5), (c.rate / 2) * c.channels * 2);
    }
}

TEST_F(SoundLayer, DataThatIsNoSoundIsRefused) {
    std::string wav = MakeSoundFile(Container::Wav, Tone{});
    std::string threeChannels = MakeSoundFile(Container::Wav, Tone{3, 44100, 100});
    // MakeSoundFile returns an empty string when it fails. Without this check the three-channel
    // case could pass merely because its data was empty.
    ASSERT_FALSE(threeChannels.empty());
    const std::string cases[] = {
        "",
        "not a sound at all",
        wav.substr(0, 20),  // a header cut short
        threeChannels,
        std::string(4096, '\xff'),
    };
    for (const std::string& data : cases)
        EXPECT_EQ(system_.LoadSample(data.data(), data.size(), {1, false}), 0u) << data.size();
    // A null pointer is refused even with a size beside it.
    EXPECT_EQ(system_.LoadSample(nullptr, 10, {1, false}), 0u);
    // The voice count must lie between 1 and kMaxVoices; the two calls try the nearest value
    // outside each end, with data that is otherwise good.
    EXPECT_EQ(system_.LoadSample(wav.data(), wav.size(), {0, false}), 0u);
    EXPECT_EQ(system_.LoadSample(wav.data(), wav.size(), {SoundSystem::kMaxVoices + 1, false}), 0u);
}

TEST_F(SoundLayer, FreeingASampleEndsItsChannels) {
    const Handle sample = Load(Tone{1, 44100, 44100});
    const Handle channel = Started(sample, 1.0f);
    ASSERT_EQ(system_.ChannelActivity(channel), ChannelState::Playing);
    // Freeing does not wait for the sound to finish: a playing channel is ended at once, and its
    // handle dies with the sample.
    EXPECT_TRUE(system_.FreeSample(sample));
    EXPECT_EQ(system_.ChannelActivity(channel), ChannelState::Stopped);
    // Activity is Stopped for a dead handle as well as for a stopped channel. The refused play is
    // what tells them apart, since a merely stopped channel would start again.
    EXPECT_FALSE(system_.ChannelPlay(channel, true));
    EXPECT_FALSE(system_.FreeSample(sample));
    EXPECT_EQ(system_.SampleChannel(sample), 0u);
}

// ---- Voices and taking over --------------------------------------------------------

TEST_F(SoundLayer, AFullSampleGivesUpItsQuietestVoice) {
    // Load's defaults apply: four voices, and a full sample may take over its quietest one.
    const Handle sample = Load(Tone{1, 44100, 44100});
    // The quietest, 0.3, is neither first nor last, so taking simply the oldest or the newest
    // voice would fail the test.
    const float volumes[] = {0.9f, 0.3f, 0.7f, 0.5f};
    std::vector<Handle> channels;
    for (float volume : volumes) channels.push_back(Started(sample, volume));
    Frame();
    const Handle fifth = Started(sample, 1.0f);
    ASSERT_NE(fifth, 0u);
    EXPECT_EQ(system_.ChannelActivity(fifth), ChannelState::Playing);
    EXPECT_EQ(system_.ChannelActivity(channels[1]), ChannelState::Stopped);
    // The taken-over handle is gone for good, even though its voice plays.
    EXPECT_FALSE(system_.ChannelSet(channels[1], Attribute::Volume, 1.0f));
    for (size_t i : {0u, 2u, 3u}) EXPECT_EQ(system_.ChannelActivity(channels[i]), ChannelState::Playing);
}

TEST_F(SoundLayer, AmongEquallyQuietVoicesTheOldestGivesWay) {
    const Handle sample = Load(Tone{1, 44100, 44100}, 2);
    const Handle first = Started(sample, 0.5f);
    const Handle second = Started(sample, 0.5f);
    // The third start finds both voices at 0.5, so volume cannot decide and age does: the first
    // one has to go.
    Started(sample, 0.5f);
    EXPECT_EQ(system_.ChannelActivity(first), ChannelState::Stopped);
    EXPECT_EQ(system_.ChannelActivity(second), ChannelState::Playing);
}

TEST_F(SoundLayer, AVolumeMidSlideIsWhatCountsForTakingOver) {
    const Handle sample = Load(Tone{1, 44100, 44100}, 2);
    const Handle fading = Started(sample, 1.0f);
    const Handle steady = Started(sample, 0.6f);
    // Judged by the volume it was started with, fading (1.0) would outrank steady (0.6) and steady
    // would be lost. After 500 of 1000 ms it stands at 0.5, below 0.6, and gives way.
    system_.ChannelSlide(fading, Attribute::Volume, 0.0f, 1000);
    Frame(500);  // fading is at 0.5 now
    Started(sample, 1.0f);
    EXPECT_EQ(system_.ChannelActivity(fading), ChannelState::Stopped);
    EXPECT_EQ(system_.ChannelActivity(steady), ChannelState::Playing);
}

TEST_F(SoundLayer, WithoutTakingOverAFullSampleRefuses) {
    // With takeQuietest false a full sample hands out 0 instead of a voice, even when the playing
    // ones are nearly silent at 0.1.
    const Handle sample = Load(Tone{1, 44100, 44100}, 2, false);
    const Handle a = Started(sample, 0.1f);
    const Handle b = Started(sample, 0.1f);
    EXPECT_EQ(system_.SampleChannel(sample), 0u);
    EXPECT_EQ(system_.ChannelActivity(a), ChannelState::Playing);
    EXPECT_EQ(system_.ChannelActivity(b), ChannelState::Playing);
}

TEST_F(SoundLayer, FinishedVoicesAreReusedBeforeAnyIsTakenOver) {
    const Handle longer = Load(Tone{1, 44100, 44100}, 2, true);
    // 441 frames last 10 ms, so the 50 ms frame below is long enough to end both playbacks.
    const Handle shortOne = Load(Tone{1, 44100, 441}, 2, true);
    // Two short playbacks end; their voices are free again.
    const Handle a = Started(shortOne, 1.0f);
    const Handle b = Started(shortOne, 1.0f);
    Frame(50);
    EXPECT_EQ(system_.ChannelActivity(a), ChannelState::Stopped);
    EXPECT_EQ(system_.ChannelActivity(b), ChannelState::Stopped);
    const Handle c = Started(shortOne, 1.0f);
    EXPECT_EQ(system_.ChannelActivity(c), ChannelState::Playing);
    // A voice handed out and never started is taken before a playing one,
    // however quiet that is.
    const Handle held = system_.SampleChannel(longer);
    const Handle other = Started(longer, 0.2f);
    ASSERT_NE(other, 0u);
    // Both voices of the sample are handed out now, one idle and one playing at 0.2. The idle one
    // is taken, although the playing one is quiet.
    const Handle third = Started(longer, 1.0f);
    ASSERT_NE(third, 0u);
    // The refused play shows that held lost its voice: a handed-out handle that was just not
    // started could still be played.
    EXPECT_FALSE(system_.ChannelPlay(held, true));
    EXPECT_EQ(system_.ChannelActivity(other), ChannelState::Playing);
    // Even a sample that takes nothing over reuses such a voice.
    const Handle strict = Load(Tone{1, 44100, 44100}, 1, false);
    const Handle unused = system_.SampleChannel(strict);
    ASSERT_NE(unused, 0u);
    const Handle again = Started(strict, 1.0f);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(system_.ChannelActivity(again), ChannelState::Playing);
    // The single voice is playing by now, so the rule against taking over applies again and the
    // request is refused.
    EXPECT_EQ(system_.SampleChannel(strict), 0u);
}

// ---- States and positions -----------------------------------------------------------

TEST_F(SoundLayer, ASampleChannelPlaysPausesResumesAndEnds) {
    const Handle sample = Load(Tone{1, 44100, 44100});  // one second
    const Handle channel = system_.SampleChannel(sample);
    EXPECT_EQ(system_.ChannelActivity(channel), ChannelState::Stopped);
    // Pausing takes a playing channel; on a stopped one it reports failure and does not arm a
    // pause for later.
    EXPECT_FALSE(system_.ChannelPause(channel));  // nothing plays yet
    ASSERT_TRUE(system_.ChannelPlay(channel, true));
    Frame(100);
    EXPECT_EQ(system_.ChannelActivity(channel), ChannelState::Playing);
    // 100 ms at 44100 Hz are 4410 frames, and a mono frame is 2 bytes. The test compares exactly,
    // because the loopback device mixes just the frames asked of it.
    EXPECT_EQ(system_.ChannelPosition(channel), 4410 * 2);

    ASSERT_TRUE(system_.ChannelPause(channel));
    // Time and mixing go on for 300 ms while the channel is paused; the position must not follow
    // them.
    Frame(300);
    EXPECT_EQ(system_.ChannelActivity(channel), ChannelState::Paused);
    EXPECT_EQ(system_.ChannelPosition(channel), 4410 * 2);

    // The second argument of ChannelPlay is restart. False goes on from the current place: 4410 +
    // 4410 = 8820 frames.
    ASSERT_TRUE(system_.ChannelPlay(channel, false));
    Frame(100);
    EXPECT_EQ(system_.ChannelPosition(channel), 8820 * 2);

    ASSERT_TRUE(system_.ChannelStop(channel));
    EXPECT_EQ(system_.ChannelActivity(channel), ChannelState::Stopped);
    // Stopping keeps the position instead of rewinding, which is what makes the play without
    // restart below go on from frame 8820.
    EXPECT_EQ(system_.ChannelPosition(channel), 8820 * 2);
    ASSERT_TRUE(system_.ChannelPlay(channel, false));  // on from where it stopped
    Frame(100);
    EXPECT_EQ(system_.ChannelPosition(channel), 13230 * 2);

    // From frame 13230, 900 ms would add 39690 frames and reach 52920, beyond the 44100 there are.
    // The sound ends by itself and its position rests at the length.
    Frame(900);
    EXPECT_EQ(system_.ChannelActivity(channel), ChannelState::Stopped);
    EXPECT_EQ(system_.ChannelPosition(channel), system_.ChannelLength(channel));
    // Played to its end, it starts over even without restart.
    ASSERT_TRUE(system_.ChannelPlay(channel, false));
    Frame(100);
    EXPECT_EQ(system_.ChannelPosition(channel), 4410 * 2);
}

TEST_F(SoundLayer, RestartAndPositionMovesOfASampleChannel) {
    const Handle sample = Load(Tone{2, 22050, 22050});  // one second, stereo
    const Handle channel = system_.SampleChannel(sample);
    system_.ChannelPlay(channel, true);
    Frame(200);
    // Restart on a channel that is already playing throws away the first 200 ms. The position
    // after another 100 ms is therefore 2205 frames, not 6615.
    system_.ChannelPlay(channel, true);
    Frame(100);
    EXPECT_EQ(system_.ChannelPosition(channel), 2205 * 4);
    // 0.5 s is 11025 frames of 4 bytes, so 44100 bytes. Going through the conversion keeps the
    // position on a whole stereo frame.
    const int64_t half = system_.ChannelSecondsToBytes(channel, 0.5);
    ASSERT_TRUE(system_.ChannelSetPosition(channel, half));
    Frame(100);
    EXPECT_EQ(system_.ChannelPosition(channel), half + 2205 * 4);
    // One stereo frame is 4 bytes, so these are the nearest whole-frame positions outside the
    // sound, one behind its end and one before its start. Both are refused, not moved into range.
    EXPECT_FALSE(system_.ChannelSetPosition(channel, system_.ChannelLength(channel) + 4));
    EXPECT_FALSE(system_.ChannelSetPosition(channel, -4));
}

// ---- Volume, pan and slides ---------------------------------------------------------

TEST_F(SoundLayer, SlidesMoveWithTheClock) {
    // Ten seconds of tone outlast the two seconds of steps below, so the channel is still playing
    // when its silence is measured.
    const Handle sample = Load(Tone{1, 44100, 441000});
    const Handle channel = Started(sample, 1.0f);
    ASSERT_TRUE(system_.ChannelSlide(channel, Attribute::Volume, 0.0f, 1000));
    struct Step {
        uint32_t milliseconds;
        float volume;
        bool sliding;
    };
    // The steps add up to 0, 250, 750, 1000 and 2000 ms, and the volume is 1 minus the elapsed
    // share of 1000 ms, as in 1 - 0.75 = 0.25. At exactly 1000 ms the slide already counts as
    // over, and afterwards the value stays put.
    const Step steps[] = {{0, 1.0f, true}, {250, 0.75f, true}, {500, 0.25f, true}, {250, 0.0f, false},
                          {1000, 0.0f, false}};
    for (const Step& step : steps) {
        Frame(step.milliseconds);
        float volume = -1.0f;
        ASSERT_TRUE(system_.ChannelGet(channel, Attribute::Volume, &volume));
        EXPECT_FLOAT_EQ(volume, step.volume) << *rig_.now;
        EXPECT_EQ(system_.ChannelIsSliding(channel, Attribute::Volume), step.sliding);
    }
    // The mixer follows: the tone is silent now, but for the mixer's dither.
    std::vector<int16_t> mix;
    rig_.Advance(50, &mix);
    EXPECT_LE(soundtest::Peak(mix, 0), 2);
    EXPECT_EQ(system_.ChannelActivity(channel), ChannelState::Playing);
}

TEST_F(SoundLayer, ASlideReadBeforeTheUpdateStillReachesTheMixer) {
    const Handle sample = Load(Tone{1, 44100, 441000});
    const Handle channel = Started(sample, 1.0f);
    // The slide runs out during the 200 ms below, with no Update in between. The read then sees
    // the final value and ends the slide first, and the later Update still has to hand that volume
    // to the mixer.
    system_.ChannelSlide(channel, Attribute::Volume, 0.0f, 100);
    rig_.Advance(200);
    float volume = 1.0f;
    system_.ChannelGet(channel, Attribute::Volume, &volume);
    EXPECT_FALSE(system_.ChannelIsSliding(channel, Attribute::Volume));
    EXPECT_FLOAT_EQ(volume, 0.0f);
    // If Update passed on just the slides still running, it would skip this finished one and the
    // tone would stay audible.
    system_.Update();
    rig_.Advance(40);  // the mixer ramps gain changes over some milliseconds
    std::vector<int16_t> mix;
    rig_.Advance(50, &mix);
    EXPECT_LE(soundtest::Peak(mix, 0), 2);
}

TEST_F(SoundLayer, SettingAValueEndsItsSlide) {
    const Handle sample = Load(Tone{1, 44100, 441000});
    const Handle channel = Started(sample, 0.2f);
    system_.ChannelSlide(channel, Attribute::Volume, 1.0f, 1000);
    system_.ChannelSlide(channel, Attribute::Pan, -1.0f, 1000);
    Frame(500);
    // Set halfway through the volume slide. Had the slide survived, the next 500 ms would carry
    // the volume to 1.0; the value must still be 0.3 then.
    system_.ChannelSet(channel, Attribute::Volume, 0.3f);
    Frame(500);
    float volume = 0.0f;
    float pan = 0.0f;
    system_.ChannelGet(channel, Attribute::Volume, &volume);
    system_.ChannelGet(channel, Attribute::Pan, &pan);
    EXPECT_FLOAT_EQ(volume, 0.3f);
    EXPECT_FLOAT_EQ(pan, -1.0f);  // the other slide ran on
    // A slide of no time is a plain set.
    system_.ChannelSlide(channel, Attribute::Volume, 0.7f, 0);
    system_.ChannelGet(channel, Attribute::Volume, &volume);
    EXPECT_FLOAT_EQ(volume, 0.7f);
    EXPECT_FALSE(system_.ChannelIsSliding(channel, Attribute::Volume));
}

TEST_F(SoundLayer, OutOfRangeValuesAreHeldToTheirRange) {
    const Handle channel = system_.SampleChannel(Load(Tone{}));
    struct Case {
        Attribute attribute;
        float value;
        float held;
    };
    // Volume is held at 0 from below but may exceed 1, as the 1.5 shows. Pan is held between -1
    // and 1, and NaN becomes 0 for both. In each case the set succeeds instead of being refused.
    const Case cases[] = {
        {Attribute::Volume, -0.5f, 0.0f}, {Attribute::Volume, 1.5f, 1.5f},
        {Attribute::Volume, NAN, 0.0f},   {Attribute::Pan, 3.0f, 1.0f},
        {Attribute::Pan, -3.0f, -1.0f},   {Attribute::Pan, NAN, 0.0f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(system_.ChannelSet(channel, c.attribute, c.value));
        // 99 lies outside the expected results, so a get that wrote nothing would be noticed.
        float value = 99.0f;
        system_.ChannelGet(channel, c.attribute, &value);
        EXPECT_FLOAT_EQ(value, c.held) << c.value;
    }
}

TEST_F(SoundLayer, PanMovesTheSoundToOneSide) {
    struct Case {
        int channels;
        float pan;
        bool louderLeft;
    };
    // Mono and stereo sounds are both tried, since pan has to work for either. The tone is the
    // same in each of its channels, so a difference between left and right comes from the pan
    // alone.
    const Case cases[] = {{1, -1.0f, true}, {1, 1.0f, false}, {2, -1.0f, true}, {2, 1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, pan " << c.pan);
        const Handle sample = Load(Tone{c.channels, 44100, 44100});
        const Handle channel = system_.SampleChannel(sample);
        system_.ChannelSet(channel, Attribute::Pan, c.pan);
        system_.ChannelPlay(channel, true);
        rig_.Advance(40);  // the mixer fades the previous case out over some milliseconds
        std::vector<int16_t> mix;
        rig_.Advance(100, &mix);
        const int left = soundtest::Peak(mix, 0);
        const int right = soundtest::Peak(mix, 1);
        const int louder = c.louderLeft ? left : right;
        const int quieter = c.louderLeft ? right : left;
        // The factor demands a clear difference and the extra 100 rules out silence: with both
        // sides at 0, 0 > 100 fails.
        EXPECT_GT(louder, 4 * quieter + 100) << left << " " << right;
        // Ends this case's channel too, so that it does not go on sounding under the next one.
        system_.FreeSample(sample);
    }
}

// ---- Streams ------------------------------------------------------------------------

class SoundStream : public SoundLayer {
protected:
    // The stream reads file_ piece by piece as it plays, so its data must stay put meanwhile: a
    // second Open would swap it under a stream still in use. The read position and the close count
    // are not reset here.
    Handle Open(Container container, const Tone& tone) {
        file_.data = MakeSoundFile(container, tone);
        return system_.StreamCreate(MemoryFile::Callbacks(), &file_);
    }
    MemoryFile file_;
};

TEST_F(SoundStream, PlaysToItsEndWithoutAGapAtSixtyFrames) {
    // The tuning is frames per buffer, then number of buffers: 3 * 2048 = 6144 frames, about 139
    // ms. A 16 ms frame uses up some 706 of them, so updates at this pace can refill in good time.
    system_.SetStreamTuning({2048, 3});
    for (Container container : {Container::Wav, Container::Ogg}) {
        const Handle stream = Open(container, Tone{2, 44100, 44100});  // one second
        ASSERT_NE(stream, 0u);
        EXPECT_EQ(system_.ChannelLength(stream), 44100 * 4);
        ASSERT_TRUE(system_.ChannelPlay(stream, true));
        int frames = 0;
        // The limit of 200 keeps a stream that does not end from hanging the test. A stall leaves
        // the loop as well, and shows as too low a count.
        while (system_.ChannelActivity(stream) == ChannelState::Playing && frames < 200) {
            Frame(16);
            ++frames;
        }
        // 62.5 frames of 16 ms make the second; a stall would have shown.
        EXPECT_EQ(frames, 63);
        EXPECT_EQ(system_.ChannelActivity(stream), ChannelState::Stopped);
        EXPECT_EQ(system_.ChannelPosition(stream), system_.ChannelLength(stream));
        EXPECT_TRUE(system_.StreamFree(stream));
        EXPECT_EQ(file_.closes, 1);
        // Open replaces only the data, so the next container needs its count and read position set
        // back by hand.
        file_.closes = 0;
        file_.position = 0;
    }
}

TEST_F(SoundStream, RunsDryWithoutUpdatesAndRecoversAtTheNext) {
    system_.SetStreamTuning({1024, 2});
    const Handle stream = Open(Container::Wav, Tone{1, 44100, 44100});
    system_.ChannelPlay(stream, true);
    rig_.Advance(100);  // 4410 frames mixed; only 2048 were queued
    EXPECT_EQ(system_.ChannelActivity(stream), ChannelState::Stalled);
    EXPECT_EQ(system_.ChannelPosition(stream), 2048 * 2);
    // One update refills the buffers and sets the dry stream going again; no new ChannelPlay is
    // needed.
    system_.Update();
    EXPECT_EQ(system_.ChannelActivity(stream), ChannelState::Playing);
    Frame(10);
    // The time spent dry is not made up: playback goes on at frame 2048, the first one not yet
    // heard, and adds 10 ms, or 441 frames.
    EXPECT_EQ(system_.ChannelPosition(stream), (2048 + 441) * 2);
}

TEST_F(SoundStream, PositionsPausesAndStops) {
    const Handle stream = Open(Container::Wav, Tone{1, 44100, 88200});  // two seconds
    system_.ChannelPlay(stream, true);
    // 1.5 s is frame 66150, or byte 132300. The stream is already playing with buffers queued from
    // the start of the file; those must be dropped, or the position and the sound would not match.
    ASSERT_TRUE(system_.ChannelSetPosition(stream, system_.ChannelSecondsToBytes(stream, 1.5)));
    Frame(100);
    EXPECT_EQ(system_.ChannelPosition(stream), (66150 + 4410) * 2);
    ASSERT_TRUE(system_.ChannelPause(stream));
    Frame(500);
    EXPECT_EQ(system_.ChannelActivity(stream), ChannelState::Paused);
    EXPECT_EQ(system_.ChannelPosition(stream), (66150 + 4410) * 2);
    // A move while paused stays paused, and resuming plays from there.
    ASSERT_TRUE(system_.ChannelSetPosition(stream, 1000 * 2));
    EXPECT_EQ(system_.ChannelActivity(stream), ChannelState::Paused);
    ASSERT_TRUE(system_.ChannelPlay(stream, false));
    Frame(100);
    EXPECT_EQ(system_.ChannelPosition(stream), (1000 + 4410) * 2);
    ASSERT_TRUE(system_.ChannelStop(stream));
    // Time passes after the stop to show that the position stays where it was, as it does for a
    // sample channel.
    Frame(100);
    EXPECT_EQ(system_.ChannelActivity(stream), ChannelState::Stopped);
    EXPECT_EQ(system_.ChannelPosition(stream), (1000 + 4410) * 2);
    ASSERT_TRUE(system_.ChannelPlay(stream, true));
    Frame(100);
    EXPECT_EQ(system_.ChannelPosition(stream), 4410 * 2);
    // One mono frame of 2 bytes behind the end is refused, by the same rule as for samples.
    EXPECT_FALSE(system_.ChannelSetPosition(stream, system_.ChannelLength(stream) + 2));
}

// A damaged Ogg whose decoder cannot tell its length (and then decodes
// nothing): the length is unknown, not a number wrapped around.
TEST_F(SoundStream, AStreamWhoseLengthIsUnknownSaysSo) {
    file_.data = soundtest::WithoutItsLength(MakeSoundFile(Container::Ogg, Tone{2, 44100, 44100}));
    const Handle stream = system_.StreamCreate(MemoryFile::Callbacks(), &file_);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(system_.ChannelLength(stream), -1);
    // The unknown length of -1 may be passed straight into the conversion; it comes out negative
    // and cannot be mistaken for a real duration.
    EXPECT_LT(system_.ChannelBytesToSeconds(stream, system_.ChannelLength(stream)), 0.0);
    ASSERT_TRUE(system_.ChannelPlay(stream, true));
    // Playing is accepted, but there is nothing to decode, so a single frame is enough to bring
    // the stream to its end instead of leaving it stalled.
    Frame(16);
    EXPECT_EQ(system_.ChannelActivity(stream), ChannelState::Stopped);
}

TEST_F(SoundStream, AnOggStreamSeeksCloseToTheAskedPlace) {
    const Handle stream = Open(Container::Ogg, Tone{1, 44100, 88200});
    system_.ChannelPlay(stream, true);
    ASSERT_TRUE(system_.ChannelSetPosition(stream, system_.ChannelSecondsToBytes(stream, 1.25)));
    Frame(100);
    const double seconds = system_.ChannelBytesToSeconds(stream, system_.ChannelPosition(stream));
    // 1.25 s plus the 100 ms played gives 1.35. The tolerance of 0.01 s, or 441 frames, allows for
    // a seek that lands near the place; the WAV tests compare exactly.
    EXPECT_NEAR(seconds, 1.35, 0.01);
}

TEST_F(SoundStream, ReadsOnlyAsItPlays) {
    system_.SetStreamTuning({4096, 2});
    const Handle stream = Open(Container::Wav, Tone{1, 44100, 441000});  // ten seconds
    const int readsAtOpen = file_.reads;
    system_.ChannelPlay(stream, true);
    // Two buffers of 4096 frames: about 16 KiB read, not the 860 KiB file.
    EXPECT_LT(file_.position, 64u * 1024u);
    // 30 frames of 16 ms play 480 ms, which is 21168 frames or 42336 bytes. Together with the 16
    // KiB queued ahead, that stays well below the 128 KiB limit.
    for (int i = 0; i < 30; ++i) Frame(16);
    // Without this check, a stream that stopped reading altogether would pass the upper limit too.
    EXPECT_GT(file_.reads, readsAtOpen);
    EXPECT_LT(file_.position, 128u * 1024u);
}

TEST_F(SoundStream, CreationFailuresCloseTheFile) {
    struct Case {
        const char* what;
        std::string data;
    };
    const Case cases[] = {
        {"empty", ""},
        {"garbage", std::string(1000, 'x')},
        {"three channels", MakeSoundFile(Container::Wav, Tone{3, 44100, 100})},
    };
    for (const Case& c : cases) {
        // Each case has a file of its own, so the close count belongs to that one attempt.
        MemoryFile file{c.data};
        EXPECT_EQ(system_.StreamCreate(MemoryFile::Callbacks(), &file), 0u) << c.what;
        EXPECT_EQ(file.closes, 1) << c.what;
    }
    MemoryFile file{MakeSoundFile(Container::Wav, Tone{})};
    // The file itself is good here; a source that lacks its seek callback is enough for a refusal.
    // The close count is not checked in this case.
    sound::StreamSource incomplete = MemoryFile::Callbacks();
    incomplete.seek = nullptr;
    EXPECT_EQ(system_.StreamCreate(incomplete, &file), 0u);
}

TEST_F(SoundStream, ShutdownClosesEveryStream) {
    MemoryFile a{MakeSoundFile(Container::Wav, Tone{})};
    MemoryFile b{MakeSoundFile(Container::Ogg, Tone{})};
    const Handle playing = system_.StreamCreate(MemoryFile::Callbacks(), &a);
    ASSERT_NE(playing, 0u);
    // This stream is created but not played. Shutdown has to close it just like the playing one.
    ASSERT_NE(system_.StreamCreate(MemoryFile::Callbacks(), &b), 0u);
    system_.ChannelPlay(playing, true);
    system_.Shutdown();
    EXPECT_EQ(a.closes, 1);
    EXPECT_EQ(b.closes, 1);
}

TEST_F(SoundStream, AFailedSeekEndsTheStream) {
    const Handle stream = Open(Container::Wav, Tone{1, 44100, 44100});
    system_.ChannelPlay(stream, true);
    Frame(100);
    // A restart must seek back to the start of the file. When that fails, the play reports it and
    // the stream stops, rather than going on with what was queued from the old place.
    file_.failSeeks = true;
    EXPECT_FALSE(system_.ChannelPlay(stream, true));
    EXPECT_EQ(system_.ChannelActivity(stream), ChannelState::Stopped);
    file_.failSeeks = false;
    // The failure does not kill the handle: once seeking works again, the same stream can be
    // restarted.
    EXPECT_TRUE(system_.ChannelPlay(stream, true));
    EXPECT_EQ(system_.ChannelActivity(stream), ChannelState::Playing);
}

// ---- Handles ------------------------------------------------------------------------

TEST_F(SoundLayer, HandlesThatNameNothingAreRefused) {
    const Handle sample = Load(Tone{});
    const Handle channel = system_.SampleChannel(sample);
    MemoryFile file{MakeSoundFile(Container::Wav, Tone{})};
    const Handle stream = system_.StreamCreate(MemoryFile::Callbacks(), &file);
    const Handle freedStream = system_.StreamCreate(MemoryFile::Callbacks(), &file);
    system_.StreamFree(freedStream);
    // A handle holds its kind in the top 4 bits, a generation in the next 12 and the slot in the
    // low 16. The mask keeps kind and slot and fills the generation with ones, so that 0x10010000,
    // say, would become 0x1FFF0000.
    const Handle bad[] = {
        0u,
        0xFFFFFFFFu,
        sample,                 // a sample is no channel
        channel + 1,            // a voice never handed out
        (channel & 0xF000FFFFu) | 0x0FFF0000u,  // right slot, wrong generation
        stream + 200,           // beyond the stream table
        freedStream,
        0x50000000u,            // no such kind
    };
    for (Handle h : bad) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(system_.ChannelPlay(h, true));
        EXPECT_FALSE(system_.ChannelStop(h));
        EXPECT_FALSE(system_.ChannelPause(h));
        // Activity has no error value, so a bad handle reads as Stopped; callers that must know
        // the difference need one of the calls that report failure.
        EXPECT_EQ(system_.ChannelActivity(h), ChannelState::Stopped);
        EXPECT_FALSE(system_.ChannelSet(h, Attribute::Volume, 0.5f));
        float value = 0.0f;
        EXPECT_FALSE(system_.ChannelGet(h, Attribute::Volume, &value));
        EXPECT_FALSE(system_.ChannelSlide(h, Attribute::Volume, 0.5f, 100));
        // Byte results use -1 for failure, because 0 is a valid position and length.
        EXPECT_EQ(system_.ChannelPosition(h), -1);
        EXPECT_EQ(system_.ChannelLength(h), -1);
        EXPECT_EQ(system_.ChannelSecondsToBytes(h, 1.0), -1);
        EXPECT_LT(system_.ChannelBytesToSeconds(h, 100), 0.0);
        EXPECT_FALSE(system_.ChannelSetPosition(h, 0));
        EXPECT_FALSE(system_.StreamFree(h));
        // The sample's handle is wrong for channel and stream calls but right for these two:
        // freeing it would succeed, so it is left out.
        if (h != sample) {
            EXPECT_FALSE(system_.FreeSample(h));
            EXPECT_EQ(system_.SampleChannel(h), 0u);
        }
    }
    // After all the refused calls the real stream must be untouched: still stopped, still able to
    // play.
    EXPECT_EQ(system_.ChannelActivity(stream), ChannelState::Stopped);
    EXPECT_TRUE(system_.ChannelPlay(stream, true));
    // The stream reads the test's own file: it goes before the file does.
    EXPECT_TRUE(system_.StreamFree(stream));
}

}  // namespace

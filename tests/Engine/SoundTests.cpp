// The engine's samples, channels and music over the sound layer, which mixes
// on OpenAL's loopback device: audio time and the clock move only per frame.
#include <gtest/gtest.h>
#include <irrlicht.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SoundTestKit.h"
#include "TestSupport.h"

namespace {

using sound::Attribute;
using sound::ChannelState;
using soundtest::Container;
using soundtest::MakeSoundFile;
using soundtest::Tone;
using testsupport::TempDir;
using testsupport::Wide;

// Opens the engine's record tables to the tests, so a handle the engine returned can be checked
// against the record behind it. The int index is cast to size_t and used with no range check here,
// so pass only handles already known to lie inside the table; -1 would become a huge index.
class SoundEngine : public testsupport::TestEngine {
public:
    using TestEngine::TestEngine;
    sound::SoundSystem& layer() { return sound_; }
    EngineSampleEntry& sample(int i) { return samples_[static_cast<size_t>(i)]; }
    EngineChannelEntry& channel(int i) { return channels_[static_cast<size_t>(i)]; }
    EngineMusicEntry& music(int i) { return music_[static_cast<size_t>(i)]; }
    bool running() const { return soundRunning_; }
    // Counts the used slots of the engine's file table. Tests compare the count before and after a
    // step rather than with a fixed number, since the engine may hold files of its own.
    size_t openFiles() const {
        size_t open = 0;
        for (const EngineFileSlot& slot : files_) open += slot.IsFree() ? 0 : 1;
        return open;
    }
};

// An output with no device behind it.
class NoDeviceOutput : public sound::OpenALOutput {
public:
    // Refuses every format, so the layer does get an output object but can't start on it.
    bool Open(int) override { return false; }
};

// Compares whole lines, so a log line with a different ending or prefix doesn't count as found.
bool HasLine(const std::vector<std::wstring>& lines, const std::wstring& line) {
    for (const std::wstring& l : lines)
        if (l == line) return true;
    return false;
}

// For messages that must be logged once and not repeated; HasLine would also accept several.
int CountLines(const std::vector<std::wstring>& lines, const std::wstring& line) {
    int count = 0;
    for (const std::wstring& l : lines) count += l == line ? 1 : 0;
    return count;
}

// A zip whose entries are stored as they are, so that reading one reads the
// archive file itself.
bool MakeStoredZip(const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const auto& [name, content] : entries) {
        // The final 0 leaves the buffer with the caller. libzip reads it only when the archive is
        // closed, so the strings in entries must stay alive and unchanged until zip_close has
        // returned.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, 0) : -1;
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                  ZIP_CM_STORE, 0) < 0) {
            // Once zip_file_add succeeds the archive owns the source, and zip_discard frees it.
            // Only a source that was never added has to be freed here; freeing it in the other
            // case would be a double free.
            if (source && index < 0) zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The archive is written to disk here and not by the calls above, so a full disk or a bad path
    // may show up only in this result.
    return zip_close(archive) == 0;
}

// Gives each test a folder, a loopback rig and an engine. A test first writes its files, then
// calls Start, then drives time with Frame. Tests that need another output, or none, build the
// engine themselves instead of calling Start.
class EngineSound : public ::testing::Test {
protected:
    // Makes the engine over the folder as the test has filled it, and starts
    // it with a null graphics device.
    void Start(bool noSound = false) {
        // XDG_DATA_HOME is the base folder for a user's data, so pointing it into the temporary
        // folder before the engine exists keeps the tester's own data out of the run.
        setenv("XDG_DATA_HOME", (dir_.path() + "/xdg").c_str(), 1);
        engine_ = std::make_unique<SoundEngine>(Wide(dir_.path()), true);
        // The rig has to be in place before Init, because Init is what starts the sound and asks
        // for an output.
        rig_.Install(engine_->layer());
        engine_->Construct();
        engine_->SetFakeDesktop(1920, 1080, 32);
        engine_->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        // Read during Init, so setting it has to come before that call.
        if (noSound) engine_->SetOption(IEngine::OPTION_NO_SOUND, 1);
        engine_->Init();
        // ASSERT macros return from the function they stand in, which is why Start returns void. A
        // failure here leaves Start itself, not the test that called it.
        ASSERT_TRUE(engine_->HasDevice());
    }

    void Write(const std::string& path, Container container, const Tone& tone) {
        dir_.Write(path, MakeSoundFile(container, tone));
    }

    // One turn of the frame loop's update.
    void Frame(uint32_t milliseconds = 16) {
        // Time moves first and the engine updates after, so Update sees the state at the end of
        // the frame. With Frame(2100) a sound of two seconds has already ended when its record is
        // looked at.
        rig_.Advance(milliseconds);
        engine_->Update();
    }

    // Asks the layer and not the engine's record, so the result is what is really mixed: master
    // volume times own volume, or the current point of a slide. The -1 lies outside the range of
    // volumes, so a read that fills in nothing fails the comparison.
    float LayerVolume(sound::Handle handle) {
        float volume = -1.0f;
        engine_->layer().ChannelGet(handle, Attribute::Volume, &volume);
        return volume;
    }

    // Members are destroyed in reverse order: the engine goes first, while the rig it mixes
    // through and the folder it reads from still exist. Keep engine_ last.
    TempDir dir_;
    soundtest::LoopbackRig rig_;
    std::unique_ptr<SoundEngine> engine_;
};

// ---- Start and stop ---------------------------------------------------------------

TEST_F(EngineSound, StartsWithTheDevice) {
    Start();
    EXPECT_TRUE(engine_->running());
    EXPECT_EQ(engine_->GetOption(IEngine::OPTION_NO_SOUND), 0);
    // The log names what really mixes: OpenAL Soft, its version and the device.
    const std::vector<std::wstring> lines = engine_->QueuedLogLines();
    const auto inited = std::find_if(lines.begin(), lines.end(), [](const std::wstring& line) {
        // rfind with position 0 tests for a prefix only. The version that follows is left open, so
        // another OpenAL Soft release doesn't break the test.
        return line.rfind(L"Sound inited (OpenAL Soft ", 0) == 0;
    });
    // Has to be fatal, since the next line dereferences the iterator.
    ASSERT_NE(inited, lines.end());
    EXPECT_NE(inited->find(L", device \""), std::wstring::npos) << testsupport::Narrow(*inited);
}

TEST_F(EngineSound, WithoutADeviceTheEngineRunsSilent) {
    setenv("XDG_DATA_HOME", (dir_.path() + "/xdg").c_str(), 1);
    Write("sfx/hit.ogg", Container::Ogg, Tone{});
    Write("music/theme.ogg", Container::Ogg, Tone{});
    engine_ = std::make_unique<SoundEngine>(Wide(dir_.path()), true);
    // Takes the place of the rig, and like it must be set before Init.
    engine_->layer().SetOutputFactory([] { return std::make_unique<NoDeviceOutput>(); });
    engine_->Construct();
    engine_->SetFakeDesktop(1920, 1080, 32);
    engine_->Init();
    ASSERT_TRUE(engine_->HasDevice());
    EXPECT_FALSE(engine_->running());
    // The option was never set by the test: the engine raises it itself when the sound fails to
    // start, so callers can ask one place whether there is sound.
    EXPECT_EQ(engine_->GetOption(IEngine::OPTION_NO_SOUND), 1);
    EXPECT_TRUE(HasLine(engine_->QueuedLogLines(), L"Can't init sound system"));
    // Both files exist and are valid, so -1 here comes from the missing sound and not from a
    // missing file.
    EXPECT_EQ(engine_->LoadSound(L"sfx/hit"), -1);
    EXPECT_EQ(engine_->LoadMusic(L"music/theme"), -1);
    EXPECT_EQ(engine_->CreateChannel(0), -1);
    EXPECT_FALSE(engine_->IsMusicPlaying(0));
    EXPECT_EQ(engine_->GetMusicLength(0), 0.0);
    // Master volumes are kept even without sound, so a settings screen reads back what it has set.
    engine_->SetSoundVolume(0.3f);
    engine_->SetMusicVolume(0.6f);
    EXPECT_FLOAT_EQ(engine_->GetSoundVolume(), 0.3f);
    EXPECT_FLOAT_EQ(engine_->GetMusicVolume(), 0.6f);
    engine_->Update();  // housekeeping does nothing
}

// The system's own output with no sound card behind it: the game says once
// in its log that it runs silent, and the sound libraries' diagnostics stay
// off the terminal.
TEST_F(EngineSound, WithoutASoundCardTheTerminalStaysQuiet) {
    setenv("XDG_DATA_HOME", (dir_.path() + "/xdg").c_str(), 1);
    // Limits OpenAL Soft to its ALSA backend, and ALSA_CARD then names a card that doesn't exist,
    // so opening fails even on a machine with working sound. No factory is set here, because the
    // system's own output is what is being tested.
    setenv("ALSOFT_DRIVERS", "alsa", 1);
    setenv("ALSA_CARD", "tolvane-no-such-card", 1);
    unsetenv("ALSOFT_LOGLEVEL");
    engine_ = std::make_unique<SoundEngine>(Wide(dir_.path()), true);
    engine_->Construct();
    engine_->SetFakeDesktop(1920, 1080, 32);
    // The capture covers Init alone and ends before the first assertion, so output from other
    // steps can't be mistaken for library diagnostics.
    testing::internal::CaptureStderr();
    engine_->Init();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(engine_->HasDevice());
    EXPECT_FALSE(engine_->running());
    EXPECT_EQ(err, "");
    EXPECT_EQ(CountLines(engine_->QueuedLogLines(), L"No sound device answered: the game runs without sound"), 1);
    EXPECT_TRUE(HasLine(engine_->QueuedLogLines(), L"Can't init sound system"));
}

TEST_F(EngineSound, TheNoSoundOptionSkipsTheStart) {
    bool made = false;
    setenv("XDG_DATA_HOME", (dir_.path() + "/xdg").c_str(), 1);
    Write("sfx/hit.ogg", Container::Ogg, Tone{});
    engine_ = std::make_unique<SoundEngine>(Wide(dir_.path()), true);
    // The flag tells a start that was skipped from one that was tried and failed: with the option
    // set, the factory must not even be called.
    engine_->layer().SetOutputFactory([&made] {
        made = true;
        return std::make_unique<NoDeviceOutput>();
    });
    engine_->Construct();
    engine_->SetFakeDesktop(1920, 1080, 32);
    engine_->SetOption(IEngine::OPTION_NO_SOUND, 1);
    engine_->Init();
    EXPECT_FALSE(made);
    EXPECT_EQ(CountLines(engine_->QueuedLogLines(), L"Sound system init skipped"), 1);
    EXPECT_EQ(engine_->LoadSound(L"sfx/hit"), -1);
    engine_->SetSoundVolume(0.3f);
    EXPECT_FLOAT_EQ(engine_->GetSoundVolume(), 0.3f);
    EXPECT_EQ(engine_->GetOption(IEngine::OPTION_NO_SOUND), 1);
}

TEST_F(EngineSound, ShutdownFreesEverythingAndKeepsTheMasterVolumes) {
    Write("sfx/hit.ogg", Container::Ogg, Tone{});
    // 44100 frames at 44100 Hz make one second, so the music can't have ended by itself before the
    // shutdown.
    Write("music/theme.ogg", Container::Ogg, Tone{1, 44100, 44100});
    Start();
    engine_->SetSoundVolume(0.4f);
    engine_->SetMusicVolume(0.7f);
    const int sample = engine_->LoadSound(L"sfx/hit");
    const int channel = engine_->CreateChannel(sample);
    engine_->PlayChannel(channel, 1.0f, 0);
    const int music = engine_->LoadMusic(L"music/theme");
    engine_->PlayMusic(music, 0.0f, true);
    // Shows that the stream's file is open now; without this the nullptr check after the shutdown
    // would prove nothing.
    ASSERT_NE(engine_->music(music).file, nullptr);

    engine_->ShutdownSound();
    EXPECT_FALSE(engine_->running());
    EXPECT_FALSE(engine_->layer().IsStarted());
    EXPECT_EQ(engine_->music(music).file, nullptr);
    EXPECT_EQ(engine_->music(music).stream, 0u);
    EXPECT_FALSE(engine_->music(music).loop);
    EXPECT_EQ(engine_->channel(channel).channel, 0u);
    EXPECT_EQ(engine_->sample(sample).references, 0);
    // The file is still there, so the refusal comes from the stopped sound system.
    EXPECT_EQ(engine_->LoadSound(L"sfx/hit"), -1);
    EXPECT_FLOAT_EQ(engine_->GetSoundVolume(), 0.4f);
    EXPECT_FLOAT_EQ(engine_->GetMusicVolume(), 0.7f);
}

// ---- Samples --------------------------------------------------------------------

TEST_F(EngineSound, OneSampleIsSharedUnderAllItsSpellings) {
    ASSERT_TRUE(testsupport::MakeZip(dir_.path() + "/main.pak",
                                     {{"sfx/hit.ogg", MakeSoundFile(Container::Ogg, Tone{})}}));
    Start();
    const int first = engine_->LoadSound(L"sfx/hit.ogg");
    ASSERT_NE(first, -1);
    // Case, backslashes and the ".ogg" ending are all reduced to the one name "sfx/hit" before the
    // table is searched, so each spelling finds the same record and adds a reference.
    EXPECT_EQ(engine_->LoadSound(L"SFX\\hit"), first);
    EXPECT_EQ(engine_->LoadSound(L"sfx/hit"), first);
    EXPECT_EQ(engine_->sample(first).references, 3);
    EXPECT_EQ(engine_->sample(first).name, L"sfx/hit");
    // Three loads gave three references. After two releases one is left and the sample still makes
    // channels; the third release frees the record, and its handle is refused from then on.
    engine_->ReleaseSound(first);
    engine_->ReleaseSound(first);
    EXPECT_NE(engine_->CreateChannel(first), -1);
    engine_->ReleaseSound(first);
    EXPECT_EQ(engine_->sample(first).references, 0);
    EXPECT_EQ(engine_->CreateChannel(first), -1);
}

TEST_F(EngineSound, SampleFilesAreLookedUpByTheirFullName) {
    struct Case {
        const char* file;
        const wchar_t* asked;
        bool loads;
    };
    // A trailing ".ogg" is cut from the name asked for, then ".ogg" and ".wav" are appended in
    // turn. "a/three.wav" thus finds "a/three.wav.wav", while "a/four.wav" looks for
    // "a/four.wav.wav" and fails. "a/five.ogg" becomes "a/five" and so misses "a/five.ogg.ogg".
    const Case cases[] = {
        {"a/one.ogg", L"a/one", true},
        {"a/two.wav", L"a/two", true},
        {"a/three.wav.wav", L"a/three.wav", true},  // ".wav" stays part of the name
        {"a/four.wav", L"a/four.wav", false},
        {"a/five.ogg.ogg", L"a/five.ogg", false},  // cut at the last ".ogg"
        {"a/six.ogg", L"A/Six.OGG", true},
    };
    for (const Case& c : cases) {
        const std::string name = c.file;
        // The size test comes first because size() - 4 would wrap around for a shorter name and
        // make compare throw.
        const bool ogg = name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0;
        Write(name, ogg ? Container::Ogg : Container::Wav, Tone{});
    }
    Start();
    for (const Case& c : cases)
        EXPECT_EQ(engine_->LoadSound(c.asked) != -1, c.loads) << c.file;
}

TEST_F(EngineSound, ADamagedOggDoesNotFallBackToTheWav) {
    // Ogg data starts with the letters "OggS", so a run of x can't be decoded. The good WAV beside
    // it would load if the engine went on to the next ending after a damaged file, instead of only
    // after a missing one.
    dir_.Write("sfx/bad.ogg", std::string(2000, 'x'));
    Write("sfx/bad.wav", Container::Wav, Tone{});
    dir_.Write("sfx/empty.ogg", "");
    Start();
    EXPECT_EQ(engine_->LoadSound(L"sfx/bad"), -1);
    EXPECT_TRUE(HasLine(engine_->QueuedLogLines(), L"Can't load sound 'sfx/bad' (unreadable or damaged)"));
    EXPECT_EQ(engine_->LoadSound(L"sfx/empty"), -1);
    EXPECT_EQ(engine_->LoadSound(L"sfx/missing"), -1);
    // Failed loads must give their record back; otherwise bad files would slowly fill the table.
    EXPECT_EQ(engine_->sample(0).references, 0);
}

TEST_F(EngineSound, ThreeHundredSamplesFillTheTable) {
    // Sixteen frames at 8000 Hz last 2 ms, which keeps loading hundreds of files quick.
    const std::string wav = MakeSoundFile(Container::Wav, Tone{1, 8000, 16});
    // The loop runs to and including the capacity, so there is one file more than the table can
    // hold.
    for (int i = 0; i <= EngineImpl::kSampleCapacity; ++i)
        dir_.Write("s/" + std::to_string(i) + ".wav", wav);
    Start();
    for (int i = 0; i < EngineImpl::kSampleCapacity; ++i)
        ASSERT_EQ(engine_->LoadSound(Wide("s/" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(engine_->LoadSound(L"s/300"), -1);
    EXPECT_EQ(engine_->LoadSound(L"s/7"), 7);  // a loaded one still shares
    // Frees a record in the middle of a full table. The next new sample has to land in exactly
    // that place, which shows that free records are searched for and not just counted.
    engine_->ReleaseSound(42);
    EXPECT_EQ(engine_->LoadSound(L"s/300"), 42);
    // Takes one reference from each sample instead of clearing the table. Sample 7 was loaded
    // twice and keeps one; sample 8 was loaded once and is freed.
    engine_->ReleaseAllSounds();
    EXPECT_EQ(engine_->sample(7).references, 1);
    EXPECT_EQ(engine_->sample(8).references, 0);
}

// ---- Channels -------------------------------------------------------------------

class EngineChannels : public EngineSound {
protected:
    // The sample lasts two seconds (88200 frames at 44100 Hz), long enough to stay playing through
    // the short frames of these tests. A fatal failure in SetUp makes googletest skip the test
    // body, so the tests may use sample_ unchecked.
    void SetUp() override {
        Write("sfx/long.ogg", Container::Ogg, Tone{1, 44100, 88200});
        Start();
        sample_ = engine_->LoadSound(L"sfx/long");
        ASSERT_NE(sample_, -1);
    }
    int sample_ = -1;
};

TEST_F(EngineChannels, RecordsAreFreedAtTheFrameAfterPlayingStops) {
    const int idle = engine_->CreateChannel(sample_);
    const int paused = engine_->CreateChannel(sample_);
    const int playing = engine_->CreateChannel(sample_);
    EXPECT_EQ(idle, 0);
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(playing, 2);
    engine_->PlayChannel(paused, 1.0f, 0);
    engine_->PlayChannel(playing, 1.0f, 0);
    engine_->PauseChannel(paused);
    EXPECT_FALSE(engine_->IsChannelPlaying(idle));
    EXPECT_FALSE(engine_->IsChannelPlaying(paused));
    EXPECT_TRUE(engine_->IsChannelPlaying(playing));
    // Update frees each record whose channel isn't playing at that moment, and a pause counts as
    // not playing. A channel therefore has to be started in the frame it was created in, and a
    // paused one can't be resumed after the next update.
    Frame();
    EXPECT_EQ(engine_->channel(idle).channel, 0u);  // created, never started
    EXPECT_EQ(engine_->channel(paused).channel, 0u);
    EXPECT_NE(engine_->channel(playing).channel, 0u);
    EXPECT_EQ(engine_->CreateChannel(sample_), 0);  // the lowest free record
    // Together with the frame before, 2116 ms have passed, more than the two seconds of the
    // sample.
    Frame(2100);  // the sound has played to its end
    EXPECT_FALSE(engine_->IsChannelPlaying(playing));
    EXPECT_EQ(engine_->channel(playing).channel, 0u);
    EXPECT_FLOAT_EQ(engine_->channel(playing).volume, 1.0f);
}

TEST_F(EngineChannels, AFifthChannelEndsTheQuietestOfFour) {
    const float volumes[] = {0.9f, 0.3f, 0.7f, 0.5f};
    int channels[4];
    for (int i = 0; i < 4; ++i) {
        channels[i] = engine_->CreateChannel(sample_);
        engine_->PlayChannel(channels[i], volumes[i], 0);
    }
    // Creating the channel ends nothing yet. Playing it makes the fifth voice, and the one at 0.3,
    // index 1, has to give way.
    const int fifth = engine_->CreateChannel(sample_);
    ASSERT_NE(fifth, -1);
    engine_->PlayChannel(fifth, 1.0f, 0);
    EXPECT_TRUE(engine_->IsChannelPlaying(fifth));
    EXPECT_FALSE(engine_->IsChannelPlaying(channels[1]));
    for (int i : {0, 2, 3}) EXPECT_TRUE(engine_->IsChannelPlaying(channels[i]));
    // The quiet channel fell silent at once, but its record is only cleared by the next update.
    Frame();
    EXPECT_EQ(engine_->channel(channels[1]).channel, 0u);
}

TEST_F(EngineChannels, TwelveHundredRecordsFillTheChannelTable) {
    // There must be no Frame in this test: the channels are never started, so an update would free
    // them all and the table would never fill.
    for (int i = 0; i < EngineImpl::kChannelCapacity; ++i)
        ASSERT_EQ(engine_->CreateChannel(sample_), i);
    EXPECT_EQ(engine_->CreateChannel(sample_), -1);
    engine_->StopChannel(700);
    EXPECT_EQ(engine_->CreateChannel(sample_), 700);
}

TEST_F(EngineChannels, TheMasterSoundVolumeScalesEveryChannel) {
    engine_->SetSoundVolume(0.5f);
    const int channel = engine_->CreateChannel(sample_);
    engine_->PlayChannel(channel, 0.8f, 0);
    const sound::Handle handle = engine_->channel(channel).channel;
    // Own volume 0.8 times master 0.5 gives 0.4; with the master at 0.25 below it becomes 0.2.
    EXPECT_FLOAT_EQ(LayerVolume(handle), 0.4f);
    engine_->SetSoundVolume(0.25f);
    EXPECT_FLOAT_EQ(LayerVolume(handle), 0.2f);
    // The same master value again touches no channel.
    engine_->layer().ChannelSet(handle, Attribute::Volume, 0.9f);
    engine_->SetSoundVolume(0.25f);
    EXPECT_FLOAT_EQ(LayerVolume(handle), 0.9f);
    engine_->SetChannelVolume(channel, 0.4f);
    EXPECT_FLOAT_EQ(LayerVolume(handle), 0.1f);
    EXPECT_FLOAT_EQ(engine_->channel(channel).volume, 0.4f);
    // PlaySound plays at the master volume as its own volume: its square.
    engine_->PlaySound(sample_);
    // PlaySound's record is found through the rule that the lowest free one is taken: record 0 is
    // still playing, so the new channel is in the next one.
    const int played = channel + 1;
    ASSERT_NE(engine_->channel(played).channel, 0u);
    EXPECT_FLOAT_EQ(LayerVolume(engine_->channel(played).channel), 0.0625f);
}

TEST_F(EngineChannels, PanIsPassedOnUnchanged) {
    const int channel = engine_->CreateChannel(sample_);
    engine_->PlayChannel(channel, 1.0f, 0);
    engine_->SetChannelPan(channel, -0.25f);
    float pan = 0.0f;
    engine_->layer().ChannelGet(engine_->channel(channel).channel, Attribute::Pan, &pan);
    EXPECT_FLOAT_EQ(pan, -0.25f);
}

TEST_F(EngineChannels, StopFreesTheRecordAtOnce) {
    const int channel = engine_->CreateChannel(sample_);
    engine_->PlayChannel(channel, 0.5f, 0);
    // Saved before the stop, which sets the handle in the record to 0; the layer can then still be
    // asked about the old channel.
    const sound::Handle handle = engine_->channel(channel).channel;
    engine_->StopChannel(channel);
    EXPECT_EQ(engine_->channel(channel).channel, 0u);
    // It played at 0.5, so 1.0 shows that the volume is reset and the next user of the record
    // doesn't inherit it.
    EXPECT_FLOAT_EQ(engine_->channel(channel).volume, 1.0f);
    EXPECT_EQ(engine_->layer().ChannelActivity(handle), ChannelState::Stopped);
}

// ---- Music ----------------------------------------------------------------------

class EngineMusic : public EngineSound {
protected:
    // A stereo tone of the given length as an OGG file.
    void WriteMusic(const std::string& path, double seconds) {
        // Length becomes a count of frames: 0.5 seconds give 22050. The fraction of a frame is cut
        // off.
        Write(path, Container::Ogg,
              Tone{2, 44100, static_cast<size_t>(seconds * 44100), 220.0, 0.5});
    }
};

TEST_F(EngineMusic, EachLoadOpensAStreamOverAFileOfItsOwn) {
    WriteMusic("music/theme.ogg", 1.0);
    Start();
    const size_t filesBefore = engine_->openFiles();
    const int a = engine_->LoadMusic(L"Music/Theme.ogg");
    const int b = engine_->LoadMusic(L"music/theme");
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    // Unlike samples, music isn't shared. Each stream has its own read position, so two loads of
    // one name need two open files.
    EXPECT_NE(engine_->music(a).file, engine_->music(b).file);
    EXPECT_EQ(engine_->music(a).name, L"music/theme");
    EXPECT_EQ(engine_->openFiles(), filesBefore);  // never in the file table
    EXPECT_NEAR(engine_->GetMusicLength(a), 1.0, 1e-9);
    engine_->ReleaseMusic(a);
    EXPECT_EQ(engine_->music(a).file, nullptr);
    EXPECT_EQ(engine_->music(a).stream, 0u);
    // The freed record is the lowest free one, so the same handle comes back.
    EXPECT_EQ(engine_->LoadMusic(L"music/theme"), a);
    EXPECT_EQ(engine_->LoadMusic(L"music/none"), -1);
    engine_->ReleaseAllMusic();
    EXPECT_EQ(engine_->music(b).stream, 0u);
}

TEST_F(EngineMusic, AHundredStreamsFillTheMusicTable) {
    WriteMusic("music/theme.ogg", 0.1);
    Start();
    for (int i = 0; i < EngineImpl::kMusicCapacity; ++i)
        ASSERT_EQ(engine_->LoadMusic(L"music/theme"), i);
    EXPECT_EQ(engine_->LoadMusic(L"music/theme"), -1);
    engine_->ReleaseMusic(64);
    EXPECT_EQ(engine_->LoadMusic(L"music/theme"), 64);
}

TEST_F(EngineMusic, ADamagedFileIsRefusedAndClosed) {
    dir_.Write("music/bad.ogg", std::string(5000, 'z'));
    // A valid WAV of the same name, to show that a damaged OGG is refused for music too, without
    // going on to the next ending.
    Write("music/bad.wav", Container::Wav, Tone{});
    Start();
    EXPECT_EQ(engine_->LoadMusic(L"music/bad"), -1);
    EXPECT_EQ(engine_->music(0).file, nullptr);
    EXPECT_EQ(engine_->music(0).stream, 0u);
    EXPECT_TRUE(HasLine(engine_->QueuedLogLines(), L"Can't open music 'music/bad' (unreadable or damaged)"));
}

TEST_F(EngineMusic, MusicWhoseLengthIsUnknownHasNoLength) {
    dir_.Write("music/broken.ogg",
               soundtest::WithoutItsLength(MakeSoundFile(Container::Ogg, Tone{2, 44100, 44100})));
    Start();
    // A file whose length can't be found is still accepted; only GetMusicLength answers 0.0, so
    // callers must not take 0.0 as a sign that the load failed.
    const int music = engine_->LoadMusic(L"music/broken");
    ASSERT_NE(music, -1);
    EXPECT_EQ(engine_->GetMusicLength(music), 0.0);
}

TEST_F(EngineMusic, AStoredArchiveEntryPlaysWhileTheGameReadsTheSameArchive) {
    std::string level(300000, '\0');
    // Neighbouring bytes differ by 16 or 17, so a read shifted by a single byte wouldn't match the
    // expected text.
    for (size_t i = 0; i < level.size(); ++i) level[i] = static_cast<char>((i * 131) >> 3);
    ASSERT_TRUE(MakeStoredZip(
        dir_.path() + "/main.pak",
        {{"music/theme.ogg", MakeSoundFile(Container::Ogg, Tone{2, 44100, 66150})},
         {"data/level.bin", level}}));
    Start();
    const int music = engine_->LoadMusic(L"music/theme");
    ASSERT_NE(music, -1);
    const int file = engine_->OpenFile(L"data/level.bin", IEngine::FILE_READ);
    ASSERT_NE(file, -1);
    // Without looping, so the loop below ends by itself when the music does. Its limit of 200
    // frames only stops a stream that never finishes.
    engine_->PlayMusic(music, 0.0f, false);
    const sound::Handle stream = engine_->music(music).stream;
    std::string read;
    int frames = 0;
    while (engine_->IsMusicPlaying(music) && frames < 200) {
        // Playing throughout, never waiting for data.
        EXPECT_EQ(engine_->layer().ChannelActivity(stream), ChannelState::Playing);
        char chunk[4096];
        const int got = engine_->ReadFile(file, chunk, 1, sizeof(chunk));
        // A negative result counts as nothing read; cast directly to size_t it would ask append
        // for an enormous length.
        read.append(chunk, static_cast<size_t>(std::max(got, 0)));
        Frame();
        ++frames;
    }
    // 93 frames cover 1488 ms and 94 cover 1504, so the music is first seen stopped after the
    // 94th. A stream held up by the other reads would need more.
    EXPECT_EQ(frames, 94);  // 1.5 s in frames of 16 ms
    EXPECT_NEAR(engine_->GetMusicPosition(music), 1.5, 1e-9);
    EXPECT_EQ(read, level.substr(0, read.size()));
    // 94 reads of 4096 bytes ask for more than the 300000 there are, so the file is read to its
    // end or to within one chunk of it.
    EXPECT_GT(read.size(), 300000u - 4096u);
    engine_->CloseFile(file);
}

TEST_F(EngineMusic, PlayingUsesTheOwnVolumeUntilAVolumeChanges) {
    WriteMusic("music/theme.ogg", 2.0);
    Start();
    engine_->SetMusicVolume(0.5f);
    const int music = engine_->LoadMusic(L"music/theme");
    const sound::Handle stream = engine_->music(music).stream;
    engine_->PlayMusic(music, 0.0f, false);
    // Playing applies the own volume of 1.0 without the master of 0.5. Only a change of either
    // volume multiplies the two: 1.0 by 0.5, then 0.6 by 0.5, then 0.6 by 1.0.
    EXPECT_FLOAT_EQ(LayerVolume(stream), 1.0f);
    engine_->SetMusicTrackVolume(music, 1.0f);
    EXPECT_FLOAT_EQ(LayerVolume(stream), 0.5f);
    engine_->SetMusicTrackVolume(music, 0.6f);
    EXPECT_FLOAT_EQ(LayerVolume(stream), 0.3f);
    engine_->SetMusicVolume(1.0f);
    EXPECT_FLOAT_EQ(LayerVolume(stream), 0.6f);
    // The same master value again touches no stream.
    engine_->layer().ChannelSet(stream, Attribute::Volume, 0.9f);
    engine_->SetMusicVolume(1.0f);
    EXPECT_FLOAT_EQ(LayerVolume(stream), 0.9f);
    EXPECT_FLOAT_EQ(engine_->GetMusicVolume(), 1.0f);
}

TEST_F(EngineMusic, FadesSlideTheStreamVolumeFrameByFrame) {
    WriteMusic("music/theme.ogg", 5.0);
    Start();
    const int music = engine_->LoadMusic(L"music/theme");
    const sound::Handle stream = engine_->music(music).stream;
    engine_->PlayMusic(music, 0.0f, false);
    engine_->FadeMusic(music, 0.0f, 2.5f);
    // Half of the 2500 ms, so a linear slide from 1 to 0 stands at 0.5. The next frames reach 2499
    // ms, where it must still run, and 2500, where it must be over.
    Frame(1250);
    EXPECT_FLOAT_EQ(LayerVolume(stream), 0.5f);
    Frame(1249);
    EXPECT_TRUE(engine_->layer().ChannelIsSliding(stream, Attribute::Volume));
    Frame(1);
    EXPECT_FLOAT_EQ(LayerVolume(stream), 0.0f);
    EXPECT_FALSE(engine_->layer().ChannelIsSliding(stream, Attribute::Volume));
    EXPECT_FLOAT_EQ(engine_->music(music).volume, 1.0f);  // the own volume stays
    // A fade moves only the layer's volume. The next change of the master works from the own
    // volume, still 1.0, and so brings the faded music back at 0.8.
    engine_->SetMusicVolume(0.8f);
    EXPECT_FLOAT_EQ(LayerVolume(stream), 0.8f);
}

TEST_F(EngineMusic, FadeTimesBecomeWholeMilliseconds) {
    WriteMusic("music/theme.ogg", 1.0);
    Start();
    const int music = engine_->LoadMusic(L"music/theme");
    const sound::Handle stream = engine_->music(music).stream;
    struct Case {
        float seconds;
        uint32_t stillSlidingAt;  // 0: done at once
    };
    // 0.0039 s is 3.9 ms, cut to 3: still sliding at 2 and done at 3, where rounding to 4 would
    // slide on. Zero, negative and NaN times set the target at once. The huge time doesn't fit any
    // whole number of milliseconds and must end up as a very long fade, not a short or immediate
    // one.
    const Case cases[] = {{0.0039f, 2}, {1.0f, 999}, {0.0f, 0}, {-2.0f, 0}, {NAN, 0}, {1e30f, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The case before may have left the volume at 0.25, and a fade from there to 0.25 would
        // show nothing.
        engine_->SetMusicTrackVolume(music, 1.0f);
        engine_->FadeMusic(music, 0.25f, c.seconds);
        if (c.stillSlidingAt == 0) {
            EXPECT_FLOAT_EQ(LayerVolume(stream), 0.25f);
            continue;
        }
        *rig_.now += c.stillSlidingAt;
        EXPECT_TRUE(engine_->layer().ChannelIsSliding(stream, Attribute::Volume));
        *rig_.now += 1;
        // The huge time is only checked for still sliding; its end is far beyond the clock values
        // used here.
        if (c.seconds < 100.0f) {
            EXPECT_FALSE(engine_->layer().ChannelIsSliding(stream, Attribute::Volume));
        }
    }
}

TEST_F(EngineMusic, LoopingMusicStartsAgainFromTheBeginning) {
    WriteMusic("music/theme.ogg", 1.0);
    Start();
    const int music = engine_->LoadMusic(L"music/theme");
    engine_->PlayMusic(music, 0.5f, true);
    EXPECT_NEAR(engine_->GetMusicPosition(music), 0.5, 0.01);
    double previous = engine_->GetMusicPosition(music);
    int restarts = 0;
    for (int frame = 0; frame < 80; ++frame) {
        Frame();
        const double position = engine_->GetMusicPosition(music);
        // Position only falls when the stream wraps. The wrap comes 500 ms in, during frame 32 at
        // 512 ms, so the position seen is about 0.012; a restart from the start position would
        // give 0.5 or more.
        if (position < previous) {
            ++restarts;
            EXPECT_LT(position, 0.05);  // from 0, not from the start position
        }
        EXPECT_TRUE(engine_->IsMusicPlaying(music));
        previous = position;
    }
    EXPECT_EQ(restarts, 1);  // the rest of 0.5 s, then a whole second: one wrap in 1.28 s
    engine_->StopMusic(music);
    // 1.6 seconds of updates, longer than the whole piece, to show that the update doesn't start
    // stopped music again.
    for (int frame = 0; frame < 100; ++frame) Frame();
    EXPECT_FALSE(engine_->IsMusicPlaying(music));
    EXPECT_FALSE(engine_->music(music).loop);
}

TEST_F(EngineMusic, MusicWithoutLoopStopsAtItsEnd) {
    WriteMusic("music/theme.ogg", 0.5);
    Start();
    const int music = engine_->LoadMusic(L"music/theme");
    engine_->PlayMusic(music, 0.0f, false);
    // 640 ms for a piece of 500, so the end is passed; the position then stays at the end and
    // doesn't go back to 0.
    for (int frame = 0; frame < 40; ++frame) Frame();
    EXPECT_FALSE(engine_->IsMusicPlaying(music));
    EXPECT_NEAR(engine_->GetMusicPosition(music), 0.5, 1e-9);
}

TEST_F(EngineMusic, InactiveWindowPausesMusicThatTheGameDidNotPause) {
    WriteMusic("music/a.ogg", 3.0);
    WriteMusic("music/b.ogg", 3.0);
    Start();
    const int paused = engine_->LoadMusic(L"music/a");
    const int playing = engine_->LoadMusic(L"music/b");
    engine_->PlayMusic(paused, 0.0f, false);
    engine_->PlayMusic(playing, 0.0f, false);
    Frame(200);
    // Sets pausedByGame, the mark by which the return of the window tells this stream from one
    // that was paused only because the window was inactive.
    engine_->PauseMusic(paused);
    EXPECT_TRUE(engine_->music(paused).pausedByGame);
    const double pausedAt = engine_->GetMusicPosition(paused);

    // True means that the window has become inactive, false that it is active again.
    engine_->OnActivateSound(true);
    EXPECT_FALSE(engine_->IsMusicPlaying(playing));
    const double playingAt = engine_->GetMusicPosition(playing);
    // Almost half a second of frames with the window inactive; the position may not move at all,
    // hence the exact comparison.
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_DOUBLE_EQ(engine_->GetMusicPosition(playing), playingAt);

    engine_->OnActivateSound(false);
    EXPECT_TRUE(engine_->IsMusicPlaying(playing));
    EXPECT_FALSE(engine_->IsMusicPlaying(paused));
    Frame(100);
    EXPECT_NEAR(engine_->GetMusicPosition(playing), playingAt + 0.1, 1e-3);
    EXPECT_DOUBLE_EQ(engine_->GetMusicPosition(paused), pausedAt);

    engine_->ResumeMusic(paused);
    EXPECT_FALSE(engine_->music(paused).pausedByGame);
    EXPECT_TRUE(engine_->IsMusicPlaying(paused));
}

TEST_F(EngineMusic, StopAndStartAgain) {
    WriteMusic("music/theme.ogg", 2.0);
    Start();
    const int music = engine_->LoadMusic(L"music/theme");
    engine_->PlayMusic(music, 0.0f, true);
    Frame(300);
    engine_->PauseMusic(music);
    engine_->StopMusic(music);
    EXPECT_FALSE(engine_->music(music).loop);
    EXPECT_FALSE(engine_->music(music).pausedByGame);
    EXPECT_FALSE(engine_->IsMusicPlaying(music));
    engine_->PlayMusic(music, 0.0f, false);
    Frame(100);
    // About 0.1 shows a start from the beginning; had the stop kept the old position, it would be
    // near 0.4.
    EXPECT_NEAR(engine_->GetMusicPosition(music), 0.1, 1e-3);
}

// ---- Handles --------------------------------------------------------------------

TEST_F(EngineSound, HandlesOutsideTheTablesOrOnFreeRecordsDoNothing) {
    Write("sfx/hit.ogg", Container::Ogg, Tone{1, 44100, 44100});
    Write("music/theme.ogg", Container::Ogg, Tone{1, 44100, 44100});
    Start();
    const int sample = engine_->LoadSound(L"sfx/hit");
    const int channel = engine_->CreateChannel(sample);
    engine_->PlayChannel(channel, 0.5f, 0);
    const int music = engine_->LoadMusic(L"music/theme");
    engine_->PlayMusic(music, 0.0f, false);
    // Holds the extremes of int and the last valid and first invalid index of each table: 99 and
    // 100 for music, 299 and 300 for samples, 1199 and 1200 for channels. 5 is inside all three
    // but free. 0 is left out, because the records in use are there.
    const int handles[] = {-1, -2, INT_MIN, INT_MAX, 5, 99, 100, 299, 300, 1199, 1200, 100000};
    for (int h : handles) {
        SCOPED_TRACE(h);
        engine_->ReleaseSound(h);
        engine_->PlaySound(h);
        EXPECT_EQ(engine_->CreateChannel(h), -1);
        engine_->PlayChannel(h, 1.0f, 0);
        engine_->PauseChannel(h);
        // The values passed in this loop differ from those of the held records, so a call that hit
        // the wrong record would show in the volume checks at the end.
        engine_->SetChannelVolume(h, 0.0f);
        engine_->SetChannelPan(h, 1.0f);
        EXPECT_FALSE(engine_->IsChannelPlaying(h));
        engine_->StopChannel(h);
        engine_->PlayMusic(h, 1.0f, true);
        engine_->PauseMusic(h);
        engine_->ResumeMusic(h);
        engine_->SetMusicTrackVolume(h, 0.0f);
        engine_->FadeMusic(h, 0.0f, 1.0f);
        EXPECT_FALSE(engine_->IsMusicPlaying(h));
        EXPECT_EQ(engine_->GetMusicPosition(h), 0.0);
        EXPECT_EQ(engine_->GetMusicLength(h), 0.0);
        engine_->StopMusic(h);
        engine_->ReleaseMusic(h);
    }
    // What was held plays on untouched.
    EXPECT_EQ(engine_->sample(sample).references, 1);
    EXPECT_TRUE(engine_->IsChannelPlaying(channel));
    EXPECT_FLOAT_EQ(LayerVolume(engine_->channel(channel).channel), 0.5f);
    EXPECT_TRUE(engine_->IsMusicPlaying(music));
    EXPECT_FLOAT_EQ(LayerVolume(engine_->music(music).stream), 1.0f);
}

}  // namespace

// Sound samples, channels and music streams over the sound layer.
//
// Music is decoded on the engine's thread, inside SoundSystem::Update, so the
// stream callbacks below only ever run on that thread: a stream's file, even a
// stored archive entry read through the archive's one shared file, is never
// read from two threads. Each stream has a file of its own, opened with
// OpenReadFile and kept out of the file table.
#include <irrlicht.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "EngineImpl.h"

namespace {

// At most 4 playbacks of one sample; a fifth takes over the quietest.
const sound::SampleOptions kSampleOptions{4, true};

// The user pointer is the address of the music record that OpenMusicStream handed to StreamCreate,
// so the cast holds only for streams opened there.
EngineMusicEntry* Record(void* user) { return static_cast<EngineMusicEntry*>(user); }

// Drops the record's reference and clears the pointer, so ReleaseMusic, OpenMusicStream and
// ResetSoundTables, which test the pointer before dropping, cannot drop the same file twice. A
// second call does nothing.
void MusicFileClose(void* user) {
    EngineMusicEntry* music = Record(user);
    if (music->file) {
        music->file->drop();
        music->file = nullptr;
    }
}

// A closed file or a negative size counts as length 0. Without the test a size of -1 would turn
// into a huge unsigned length.
uint64_t MusicFileLength(void* user) {
    EngineMusicEntry* music = Record(user);
    if (!music->file) return 0;
    const long size = music->file->getSize();
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

size_t MusicFileRead(void* buffer, size_t length, void* user) {
    EngineMusicEntry* music = Record(user);
    if (!music->file) return 0;
    // The file counts its reads in 32-bit integers, so a longer request is cut to 2147483647 bytes
    // and the caller gets a short read. A negative result is reported as 0 bytes.
    const size_t limit = static_cast<size_t>(std::numeric_limits<irr::s32>::max());
    const irr::s32 got = music->file->read(buffer, static_cast<irr::u32>(std::min(length, limit)));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

bool MusicFileSeek(uint64_t offset, void* user) {
    EngineMusicEntry* music = Record(user);
    if (!music->file) return false;
    return music->file->seek(static_cast<long>(static_cast<uint32_t>(offset)));
}

// The order is close, length, read, seek. The table is constant and shared by every music stream;
// what differs between streams is the user pointer.
const sound::StreamSource kMusicCallbacks{MusicFileClose, MusicFileLength, MusicFileRead,
                                          MusicFileSeek};

// The normal path, cut at its last ".ogg": the name samples are shared under.
std::wstring SoundName(EngineImpl& engine, const wchar_t* path) {
    std::wstring name = engine.NormalizedPath(path);
    // "music/theme.ogg" becomes "music/theme", and a path without ".ogg" stays whole. LoadSample
    // and OpenMusicStream put the ending back on, so the result must not be opened as it stands.
    const size_t ogg = name.rfind(L".ogg");
    if (ogg != std::wstring::npos) name.resize(ogg);
    return name;
}

}  // namespace

// ---- Start, stop and housekeeping ----------------------------------------------

void EngineImpl::ResetSoundTables() {
    // Clears the records without freeing samples, channels or streams in the sound layer, so it
    // must run only while that layer holds none: before InitSound starts the device and after
    // ShutdownSound has ended it. Only the music files are dropped here. The tables keep their
    // length.
    for (EngineSampleEntry& sample : samples_) {
        sample.sample = 0;
        sample.references = 0;
    }
    for (EngineMusicEntry& music : music_) {
        if (music.file) music.file->drop();
        music.file = nullptr;
        music.stream = 0;
        music.volume = 1.0f;
        music.loop = false;
        music.pausedByGame = false;
    }
    for (EngineChannelEntry& channel : channels_) {
        channel.channel = 0;
        channel.volume = 1.0f;
    }
}

// Safe to call again: a running system returns true at once, and without a driver the answer is
// false. The tables are reset even when sound is switched off, so the records start out empty in
// either case.
bool EngineImpl::InitSound() {
    if (soundRunning_ || !driver_) return soundRunning_;
    ResetSoundTables();
    if (noSound_) {
        LogMessage(L"Sound system init skipped");
        return false;
    }
    soundRunning_ = initSoundDevice();
    if (soundRunning_) {
        const std::string output = sound_.OutputDescription();
        if (output.empty())
            LogMessage(L"Sound inited");
        else
            LogMessage(L"Sound inited (%ls)", Utf8ToWideString(output.c_str()).c_str());
    } else
        LogMessage(L"Can't init sound system");
    return soundRunning_;
}

void EngineImpl::ShutdownSound() {
    if (!soundRunning_) return;
    // Cleared first, so from here on every handle lookup fails. The tables are reset last because
    // open streams still point at their music records until the layer has shut down; a file the
    // close callback has already dropped is null by then and is passed over.
    soundRunning_ = false;
    sound_.Halt();
    sound_.Shutdown();
    ResetSoundTables();
}

void EngineImpl::UpdateSound() {
    if (!soundRunning_) return;
    // The update comes before the checks below, so they judge the states it leaves behind. Music
    // is decoded inside this call, which may run the stream callbacks.
    sound_.Update();
    for (EngineChannelEntry& channel : channels_) {
        if (channel.channel == 0) continue;
        // A slot is given up once its playback has ended, and CreateChannel may hand the same
        // number out again. An old channel handle can therefore come to name a different sound.
        if (sound_.ChannelActivity(channel.channel) != sound::ChannelState::Playing) {
            channel.channel = 0;
            channel.volume = 1.0f;
        }
    }
    for (EngineMusicEntry& music : music_) {
        if (music.stream == 0 || !music.loop) continue;
        // Looping is done here, by starting a stopped track over, and not by the stream itself.
        // Paused and stalled tracks are left alone, which is why a paused loop stays paused.
        if (sound_.ChannelActivity(music.stream) == sound::ChannelState::Stopped)
            sound_.ChannelPlay(music.stream, true);
    }
}

// Pauses the music when the window loses focus or the like and lets it go on afterwards. Sample
// channels are not touched.
void EngineImpl::OnActivateSound(bool pause) {
    if (!soundRunning_) return;
    for (EngineMusicEntry& music : music_) {
        if (music.stream == 0) continue;
        if (pause) {
            // pausedByGame is left unset here; only PauseMusic sets it. On the way back that tells
            // the two kinds of pause apart: a track the game paused itself stays silent, while the
            // others continue from where they were, since ChannelPlay is given false as in
            // ResumeMusic.
            sound_.ChannelPause(music.stream);
        } else if (!music.pausedByGame &&
                   sound_.ChannelActivity(music.stream) == sound::ChannelState::Paused) {
            sound_.ChannelPlay(music.stream, false);
        }
    }
}

// ---- Samples ---------------------------------------------------------------------

namespace {

// The record a handle names while it holds something, else null; handles
// outside the table name nothing.
template <typename Entry, typename Holds>
Entry* Held(std::vector<Entry>& table, bool running, int handle, Holds holds) {
    // The running flag is part of the test, so handles kept from before a shutdown find nothing.
    // The sign is checked before the cast to an unsigned index.
    if (!running || handle < 0 || static_cast<size_t>(handle) >= table.size()) return nullptr;
    Entry& entry = table[static_cast<size_t>(handle)];
    return holds(entry) ? &entry : nullptr;
}

// A sample slot is in use by its reference count, whereas channels and music are in use by their
// nonzero sound-layer handle.
EngineSampleEntry* HeldSample(std::vector<EngineSampleEntry>& table, bool running, int handle) {
    return Held(table, running, handle, [](const EngineSampleEntry& e) { return e.references > 0; });
}

EngineChannelEntry* HeldChannel(std::vector<EngineChannelEntry>& table, bool running, int handle) {
    return Held(table, running, handle, [](const EngineChannelEntry& e) { return e.channel != 0; });
}

EngineMusicEntry* HeldMusic(std::vector<EngineMusicEntry>& table, bool running, int handle) {
    return Held(table, running, handle, [](const EngineMusicEntry& e) { return e.stream != 0; });
}

}  // namespace

// Returns the slot number as the handle. A sample already loaded under the same name is shared and
// counted once more, so each successful call needs a ReleaseSound of its own.
int EngineImpl::LoadSound(const wchar_t* path) {
    if (!soundRunning_ || !path) return INVALID_HANDLE;
    const std::wstring name = SoundName(*this, path);
    for (size_t i = 0; i < samples_.size(); ++i) {
        EngineSampleEntry& sample = samples_[i];
        if (sample.references > 0 && sample.name == name) {
            ++sample.references;
            return static_cast<int>(i);
        }
    }
    // A second pass, because a free slot may stand before the one that holds the name. With slot 0
    // free and the sample in slot 3, a single pass would load it twice. If the first free slot
    // fails to load, no other is tried; a full table gives INVALID_HANDLE.
    for (size_t i = 0; i < samples_.size(); ++i) {
        if (samples_[i].references > 0) continue;
        return LoadSample(static_cast<int>(i), name) ? static_cast<int>(i) : INVALID_HANDLE;
    }
    return INVALID_HANDLE;
}

bool EngineImpl::LoadSample(int index, const std::wstring& name) {
    if (index < 0 || static_cast<size_t>(index) >= samples_.size()) return false;
    ReleaseSound(index);
    // The ".ogg" file wins when both exist. The reference OpenReadFile returns is given back by
    // the single drop below, which the too-large, empty and unreadable cases all pass through.
    irr::io::IReadFile* file = OpenReadFile(name + L".ogg");
    if (!file) file = OpenReadFile(name + L".wav");
    if (!file) return false;
    sound::Handle handle = 0;
    const long size = file->getSize();
    // The read takes and returns 32-bit counts, so a larger file is refused before the size is
    // narrowed. An empty file fails without a message.
    if (size > std::numeric_limits<irr::s32>::max()) {
        LogMessage(L"Can't load sound '%ls' (too large)", name.c_str());
    } else if (size > 0) {
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        const irr::s32 got = file->read(buffer.data(), static_cast<irr::u32>(size));
        // A short read never reaches the sound layer; the handle stays 0 and the failure is logged
        // with that of a damaged file.
        if (got == size) handle = sound_.LoadSample(buffer.data(), buffer.size(), kSampleOptions);
        if (!handle) LogMessage(L"Can't load sound '%ls' (unreadable or damaged)", name.c_str());
    }
    file->drop();
    if (!handle) return false;
    // The slot is filled in only after the load has succeeded, so a failure leaves it free.
    EngineSampleEntry& sample = samples_[static_cast<size_t>(index)];
    sample.name = name;
    sample.sample = handle;
    sample.references = 1;
    return true;
}

void EngineImpl::ReleaseSound(int handle) {
    EngineSampleEntry* sample = HeldSample(samples_, soundRunning_, handle);
    if (!sample) return;
    // HeldSample has made sure the count is at least 1, so it cannot drop below zero. After two
    // loads of one name the first release only lowers the count to 1, and the second frees the
    // sample. The name stays behind, but LoadSound ignores it while the count is 0.
    if (--sample->references > 0) return;
    sound_.FreeSample(sample->sample);
    sample->sample = 0;
}

void EngineImpl::ReleaseAllSounds() {
    for (size_t i = 0; i < samples_.size(); ++i) ReleaseSound(static_cast<int>(i));
}

// Fire and forget: the channel number is not returned, and UpdateSound frees the slot when the
// sound has ended. With no free channel or a dead sample handle nothing is heard.
void EngineImpl::PlaySound(int sample) {
    const int channel = CreateChannel(sample);
    if (channel != INVALID_HANDLE) PlayChannel(channel, soundVolume_, 1);
}

// ---- Channels --------------------------------------------------------------------

int EngineImpl::CreateChannel(int handle) {
    EngineSampleEntry* sample = HeldSample(samples_, soundRunning_, handle);
    if (!sample) return INVALID_HANDLE;
    for (size_t i = 0; i < channels_.size(); ++i) {
        EngineChannelEntry& channel = channels_[i];
        if (channel.channel != 0) continue;
        // If the sound layer gives no channel it stores 0, which leaves the slot marked free.
        channel.channel = sound_.SampleChannel(sample->sample);
        return channel.channel ? static_cast<int>(i) : INVALID_HANDLE;
    }
    return INVALID_HANDLE;
}

void EngineImpl::StopChannel(int handle) {
    EngineChannelEntry* channel = HeldChannel(channels_, soundRunning_, handle);
    if (!channel) return;
    sound_.ChannelStop(channel->channel);
    // The slot is free at once, so the handle must not be used after this call; the next
    // CreateChannel may take it.
    channel->channel = 0;
    channel->volume = 1.0f;
}

void EngineImpl::PlayChannel(int handle, float volume, int /*flag*/) {
    EngineChannelEntry* channel = HeldChannel(channels_, soundRunning_, handle);
    if (!channel) return;
    // The record keeps the channel's own volume, not the product. SetSoundVolume needs it to scale
    // a sounding channel afresh: 0.5 under a master volume of 0.8 plays at 0.4, and at 0.25 once
    // the master goes to 0.5.
    channel->volume = volume;
    sound_.ChannelSet(channel->channel, sound::Attribute::Volume, soundVolume_ * volume);
    sound_.ChannelPlay(channel->channel, true);
}

bool EngineImpl::IsChannelPlaying(int handle) {
    EngineChannelEntry* channel = HeldChannel(channels_, soundRunning_, handle);
    return channel && sound_.ChannelActivity(channel->channel) == sound::ChannelState::Playing;
}

void EngineImpl::PauseChannel(int handle) {
    if (EngineChannelEntry* channel = HeldChannel(channels_, soundRunning_, handle))
        sound_.ChannelPause(channel->channel);
}

void EngineImpl::SetChannelVolume(int handle, float volume) {
    EngineChannelEntry* channel = HeldChannel(channels_, soundRunning_, handle);
    if (!channel) return;
    channel->volume = volume;
    sound_.ChannelSet(channel->channel, sound::Attribute::Volume, soundVolume_ * volume);
}

void EngineImpl::SetChannelPan(int handle, float pan) {
    if (EngineChannelEntry* channel = HeldChannel(channels_, soundRunning_, handle))
        sound_.ChannelSet(channel->channel, sound::Attribute::Pan, pan);
}

void EngineImpl::SetSoundVolume(float volume) {
    if (volume == soundVolume_) return;
    // Stored before the running test, so a volume set while sound is off takes effect for channels
    // played later.
    soundVolume_ = volume;
    if (!soundRunning_) return;
    for (EngineChannelEntry& channel : channels_)
        if (channel.channel != 0)
            sound_.ChannelSet(channel.channel, sound::Attribute::Volume, channel.volume * volume);
}

float EngineImpl::GetSoundVolume() { return soundVolume_; }

// ---- Music -----------------------------------------------------------------------

int EngineImpl::LoadMusic(const wchar_t* path) {
    if (!soundRunning_ || !path) return INVALID_HANDLE;
    const std::wstring name = SoundName(*this, path);
    for (size_t i = 0; i < music_.size(); ++i) {
        if (music_[i].stream != 0) continue;
        return OpenMusicStream(static_cast<int>(i), name) ? static_cast<int>(i) : INVALID_HANDLE;
    }
    return INVALID_HANDLE;
}

bool EngineImpl::OpenMusicStream(int index, const std::wstring& name) {
    if (index < 0 || static_cast<size_t>(index) >= music_.size()) return false;
    ReleaseMusic(index);
    EngineMusicEntry& music = music_[static_cast<size_t>(index)];
    // The file must be in the record before StreamCreate, since the callbacks find it there and
    // may be asked for data while the stream is being made.
    music.file = OpenReadFile(name + L".ogg");
    if (!music.file) return false;
    // The sound layer keeps this record's address for the callbacks, so music_ must not be resized
    // or moved while a stream is open.
    const sound::Handle stream = sound_.StreamCreate(kMusicCallbacks, &music);
    if (stream) {
        music.stream = stream;
        music.name = name;
        return true;
    }
    LogMessage(L"Can't open music '%ls' (unreadable or damaged)", name.c_str());
    // The close callback may already have dropped the file during the failed creation, and has
    // then set it to null.
    if (music.file) music.file->drop();
    music.file = nullptr;
    music.loop = false;
    return false;
}

void EngineImpl::ReleaseMusic(int handle) {
    EngineMusicEntry* music = HeldMusic(music_, soundRunning_, handle);
    if (!music) return;
    // The stream is freed before the file is dropped, because the callbacks read from that file.
    // The pointer is tested afterwards, as the close callback may have dropped it already.
    sound_.ChannelStop(music->stream);
    sound_.StreamFree(music->stream);
    if (music->file) music->file->drop();
    music->file = nullptr;
    music->stream = 0;
}

void EngineImpl::ReleaseAllMusic() {
    for (size_t i = 0; i < music_.size(); ++i) ReleaseMusic(static_cast<int>(i));
}

void EngineImpl::PlayMusic(int handle, float startSeconds, bool loop) {
    EngineMusicEntry* music = HeldMusic(music_, soundRunning_, handle);
    if (!music) return;
    // The own volume alone: the master music volume comes back with the next
    // change of either.
    sound_.ChannelSet(music->stream, sound::Attribute::Volume, music->volume);
    sound_.ChannelPlay(music->stream, true);
    music->loop = loop;
    music->pausedByGame = false;
    // The position is set after the restart, so the restart cannot undo it. A start of zero or
    // less plays from the beginning, and so does a time the layer cannot turn into bytes, reported
    // as a negative number.
    if (startSeconds > 0.0f) {
        const int64_t bytes = sound_.ChannelSecondsToBytes(music->stream, startSeconds);
        if (bytes >= 0) sound_.ChannelSetPosition(music->stream, bytes);
    }
}

void EngineImpl::StopMusic(int handle) {
    EngineMusicEntry* music = HeldMusic(music_, soundRunning_, handle);
    if (!music) return;
    sound_.ChannelStop(music->stream);
    // Without this, UpdateSound would find a stopped looping track and start it again.
    music->loop = false;
    music->pausedByGame = false;
}

void EngineImpl::PauseMusic(int handle) {
    EngineMusicEntry* music = HeldMusic(music_, soundRunning_, handle);
    if (!music) return;
    sound_.ChannelPause(music->stream);
    // Marks the pause as the game's own, so OnActivateSound does not resume the track when the
    // game becomes active again.
    music->pausedByGame = true;
}

void EngineImpl::ResumeMusic(int handle) {
    EngineMusicEntry* music = HeldMusic(music_, soundRunning_, handle);
    if (!music) return;
    sound_.ChannelPlay(music->stream, false);
    music->pausedByGame = false;
}

void EngineImpl::SetMusicVolume(float volume) {
    if (volume == musicVolume_) return;
    musicVolume_ = volume;
    if (!soundRunning_) return;
    for (EngineMusicEntry& music : music_)
        if (music.stream != 0)
            sound_.ChannelSet(music.stream, sound::Attribute::Volume, music.volume * volume);
}

// Sets the track's own share of the volume, which is kept in the record and multiplied by the
// master music volume, as for channels.
void EngineImpl::SetMusicTrackVolume(int handle, float volume) {
    EngineMusicEntry* music = HeldMusic(music_, soundRunning_, handle);
    if (!music) return;
    music->volume = volume;
    sound_.ChannelSet(music->stream, sound::Attribute::Volume, musicVolume_ * volume);
}

void EngineImpl::FadeMusic(int handle, float targetVolume, float seconds) {
    EngineMusicEntry* music = HeldMusic(music_, soundRunning_, handle);
    if (!music) return;
    // Fractions of a millisecond are dropped; a negative or non-numeric time
    // is no time, and one beyond the counter's range is its end.
    const double milliseconds = static_cast<double>(seconds) * 1000.0;
    // Converting a double outside the range of uint32_t is undefined, so the upper bound is tested
    // before the cast. A NaN fails both comparisons and leaves 0. For example, 1.5 seconds give
    // 1500.
    uint32_t duration = 0;
    if (milliseconds >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        duration = std::numeric_limits<uint32_t>::max();
    else if (milliseconds > 0.0)
        duration = static_cast<uint32_t>(milliseconds);
    sound_.ChannelSlide(music->stream, sound::Attribute::Volume, targetVolume, duration);
}

bool EngineImpl::IsMusicPlaying(int handle) {
    EngineMusicEntry* music = HeldMusic(music_, soundRunning_, handle);
    if (!music) return false;
    const sound::ChannelState state = sound_.ChannelActivity(music->stream);
    // A stalled stream counts as playing, since it is waiting for data and has not ended.
    return state == sound::ChannelState::Playing || state == sound::ChannelState::Stalled;
}

double EngineImpl::GetMusicPosition(int handle) {
    EngineMusicEntry* music = HeldMusic(music_, soundRunning_, handle);
    if (!music) return 0.0;
    const double seconds =
        sound_.ChannelBytesToSeconds(music->stream, sound_.ChannelPosition(music->stream));
    // A dead handle, a negative result and a NaN all come out as 0, so callers need not check for
    // errors.
    return seconds > 0.0 ? seconds : 0.0;
}

double EngineImpl::GetMusicLength(int handle) {
    EngineMusicEntry* music = HeldMusic(music_, soundRunning_, handle);
    if (!music) return 0.0;
    const double seconds =
        sound_.ChannelBytesToSeconds(music->stream, sound_.ChannelLength(music->stream));
    return seconds > 0.0 ? seconds : 0.0;
}

float EngineImpl::GetMusicVolume() { return musicVolume_; }

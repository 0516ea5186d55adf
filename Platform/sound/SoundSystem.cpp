/*
 * Plays decoded samples and streamed sound through one mixer output, addressing everything by
 * integer handles. A loaded sample owns one mixer buffer and a fixed set of voices that share it;
 * a stream owns a decoder, a source and a ring of buffers. Mixer sources are pooled in
 * idleSources_ and pass between voices and streams. Start must succeed before handles resolve, and
 * Shutdown ends them all. Update has to run regularly, because it moves slides, takes sources back
 * from finished voices and refills playing streams.
 */
#include "sound/SoundSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "sound/OpenALOutput.h"

namespace sound {

namespace {

// The index takes the low 16 bits of a handle, so a table may hold at most 65536 slots, numbered 0
// to 65535.
constexpr size_t kMaxIndex = 0xFFFF;
// The generation takes 12 bits of a handle, just above the index.
constexpr uint32_t kGenerationMask = 0xFFF;

// A steady clock does not jump when the system time is changed, so slides keep their pace.
uint64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Keeps bad numbers away from the mixer. NaN and negative infinity become 0, and so does an
// infinite pan, which is not clamped to 1. Positive infinity survives for volume only. Finite
// volumes have a floor of 0 but no ceiling; other attributes are held to -1..1.
float Sanitize(Attribute attribute, float value) {
    if (!std::isfinite(value)) return attribute == Attribute::Volume && value > 0.0f ? value : 0.0f;
    if (attribute == Attribute::Volume) return std::max(value, 0.0f);
    return std::clamp(value, -1.0f, 1.0f);
}

// Returns the first unused slot, or appends one. The slot is not marked used here, so a caller
// that wants several must mark each before asking again. Appending can move the table, which makes
// earlier pointers and references into it invalid; keep indices instead.
template <typename T>
T* FreeSlot(std::vector<T>& table, size_t* index) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i].used) {
            *index = i;
            return &table[i];
        }
    }
    // At 65536 entries the next index would no longer fit in a handle.
    if (table.size() > kMaxIndex) return nullptr;
    table.emplace_back();
    *index = table.size() - 1;
    return &table.back();
}

}  // namespace

SoundSystem::SoundSystem()
    : factory_([] { return std::make_unique<OpenALOutput>(OpenALOutput::Mode::Device); }),
      clock_(SteadyMilliseconds) {}

SoundSystem::~SoundSystem() { Shutdown(); }

void SoundSystem::SetOutputFactory(OutputFactory factory) { factory_ = std::move(factory); }

// An empty clock restores the steady one, so clock_ can be called without a check.
void SoundSystem::SetClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(SteadyMilliseconds); }

void SoundSystem::SetStreamTuning(const StreamTuning& tuning) {
    // The buffer size is read at each fill, so a change reaches streams that already exist. The
    // buffer count is read only when a stream is created. Two is the least that lets one buffer
    // play while another is refilled.
    tuning_.bufferFrames = std::max<size_t>(tuning.bufferFrames, 64);
    tuning_.bufferCount = std::max(tuning.bufferCount, 2);
}

// ---- Start and stop -------------------------------------------------------------

bool SoundSystem::Start(int frequency) {
    // Fails when already started; call Shutdown first to change the frequency or the output.
    if (output_ || !factory_) return false;
    std::unique_ptr<AudioOutput> output = factory_();
    // The output is stored only once it has opened, so a non-null output_ means a working mixer
    // everywhere else.
    if (!output || !output->Open(frequency)) return false;
    output_ = std::move(output);
    return true;
}

void SoundSystem::Halt() {
    if (output_) output_->Halt();
}

void SoundSystem::Shutdown() {
    // Streams and samples go first because freeing them returns their sources to idleSources_,
    // which is then deleted as a whole before the output closes. The table slots stay, with their
    // generations advanced, so handles from before the shutdown do not match after a new Start.
    if (!output_) return;
    for (Stream& stream : streams_)
        if (stream.used) FreeStream(stream);
    for (Sample& sample : samples_)
        if (sample.used) FreeSampleAt(sample);
    for (uint32_t source : idleSources_) output_->DeleteSource(source);
    idleSources_.clear();
    output_->Close();
    output_.reset();
}

// ---- Handles --------------------------------------------------------------------

uint16_t SoundSystem::NextGeneration(uint16_t generation) {
    // Counts 1 to 4095 and wraps without passing through 0: 4094 gives 4095, and 4095 gives 4095 %
    // 4095 + 1 = 1. An old handle could match its slot again only after 4095 reuses.
    return static_cast<uint16_t>(generation % kGenerationMask + 1);
}

Handle SoundSystem::MakeHandle(Kind kind, uint16_t generation, size_t index) {
    // Kind sits in bits 28 and up, generation in bits 16 to 27, index in bits 0 to 15. Generation
    // 5 at index 3 gives 0x0050003 below the kind.
    return (static_cast<uint32_t>(kind) << 28) | ((generation & kGenerationMask) << 16) |
           static_cast<uint32_t>(index);
}

SoundSystem::Sample* SoundSystem::SampleOf(Handle handle) {
    // Each lookup checks the kind, the table bound, that the slot is in use and that the
    // generation matches, so a stale or foreign handle gives null. The output_ test makes every
    // handle dead while the system is stopped.
    if (!output_ || (handle >> 28) != static_cast<uint32_t>(Kind::Sample)) return nullptr;
    const size_t index = handle & 0xFFFF;
    if (index >= samples_.size()) return nullptr;
    Sample& sample = samples_[index];
    if (!sample.used || sample.generation != ((handle >> 16) & kGenerationMask)) return nullptr;
    return &sample;
}

SoundSystem::Voice* SoundSystem::VoiceOf(Handle handle) {
    if (!output_ || (handle >> 28) != static_cast<uint32_t>(Kind::Voice)) return nullptr;
    const size_t index = handle & 0xFFFF;
    if (index >= voices_.size()) return nullptr;
    Voice& voice = voices_[index];
    // A voice slot is in use from the moment its sample loads, but a handle to it counts only
    // after SampleChannel has handed it out.
    if (!voice.used || !voice.handedOut ||
        voice.generation != ((handle >> 16) & kGenerationMask))
        return nullptr;
    return &voice;
}

SoundSystem::Stream* SoundSystem::StreamOf(Handle handle) {
    if (!output_ || (handle >> 28) != static_cast<uint32_t>(Kind::Stream)) return nullptr;
    const size_t index = handle & 0xFFFF;
    if (index >= streams_.size()) return nullptr;
    Stream& stream = streams_[index];
    if (!stream.used || stream.generation != ((handle >> 16) & kGenerationMask)) return nullptr;
    return &stream;
}

// Answers for voices and streams only; a sample handle gives null. The pointer leads into the
// sample table or the decoder, so use it before anything is loaded or freed.
const PcmFormat* SoundSystem::FormatOf(Handle handle) {
    if (Voice* voice = VoiceOf(handle)) return &samples_[voice->sample].format;
    if (Stream* stream = StreamOf(handle)) return &stream->decoder->Format();
    return nullptr;
}

// ---- Sources --------------------------------------------------------------------

uint32_t SoundSystem::AcquireSource() {
    // Prefers a pooled source, then a new one, then one taken back from a voice that has finished.
    // Returns 0 when all three fail. A pooled source has no buffer but may still carry the gain
    // and pan of its last user, so callers apply their own controls.
    if (idleSources_.empty()) {
        if (uint32_t source = output_->NewSource()) return source;
        // The mixer has no more: take back the ones finished voices hold.
        ReclaimSources();
        if (idleSources_.empty()) return 0;
    }
    uint32_t source = idleSources_.back();
    idleSources_.pop_back();
    return source;
}

// Returns the source to the pool and zeroes the caller's variable, so a second release does
// nothing. Stop comes before Attach because OpenAL refuses to change the buffer of a source that
// is playing or paused.
void SoundSystem::ReleaseSource(uint32_t& source) {
    if (source == 0) return;
    output_->Stop(source);
    output_->Attach(source, 0);
    output_->Rewind(source);
    idleSources_.push_back(source);
    source = 0;
}

void SoundSystem::ReclaimSources() {
    // SyncVoice does the releasing: a voice whose source has stopped by itself gives it back to
    // idleSources_. Paused voices keep theirs.
    for (Voice& voice : voices_)
        if (voice.used && voice.source) SyncVoice(voice);
}

// ---- Controls and slides ------------------------------------------------------

float SoundSystem::Current(Controls& controls, Attribute attribute, uint64_t now) {
    // Works out a slide's value at the given time, stores it and returns it. A slide from 0 to 1
    // over 1000 ms reads 0.25 after 250 ms. Once the duration is over, the exact target is stored
    // and the slide ends.
    const int i = static_cast<int>(attribute);
    Slide& slide = controls.slides[i];
    if (slide.active) {
        // A clock reading before the start counts as no time elapsed; the unsigned subtraction
        // would otherwise wrap to a huge number and end the slide at once.
        const uint64_t elapsed = now > slide.start ? now - slide.start : 0;
        if (elapsed >= slide.duration) {
            controls.values[i] = slide.to;
            slide.active = false;
        } else {
            const float t = static_cast<float>(elapsed) / static_cast<float>(slide.duration);
            controls.values[i] = slide.from + (slide.to - slide.from) * t;
        }
        // Whoever reads a value first moves it; the mixer hears of it at the
        // next push.
        controls.unsent = true;
    }
    return controls.values[i];
}

void SoundSystem::ApplyControls(uint32_t source, Controls& controls, int channels, uint64_t now) {
    // Without a source the values stay marked unsent; PlayVoice applies them when the voice gets a
    // source.
    if (!source) return;
    output_->SetGain(source, Current(controls, Attribute::Volume, now));
    output_->SetPan(source, Current(controls, Attribute::Pan, now), channels);
    controls.unsent = false;
}

void SoundSystem::StepSlides(uint32_t source, Controls& controls, int channels, uint64_t now) {
    // Both reads are made for their side effect: they advance the slides and set unsent, which
    // decides whether the mixer is called at all.
    Current(controls, Attribute::Volume, now);
    Current(controls, Attribute::Pan, now);
    if (controls.unsent) ApplyControls(source, controls, channels, now);
}

// ---- Samples and their voices -----------------------------------------------------

Handle SoundSystem::LoadSample(const void* data, size_t size, const SampleOptions& options) {
    // Decodes the whole sound, reserves a sample slot and maxVoices voice slots, then fills one
    // buffer that all those voices share. Returns 0 on any failure. No voice holds a source until
    // it plays.
    if (!output_ || options.maxVoices < 1 || options.maxVoices > kMaxVoices) return 0;
    PcmFormat format;
    std::vector<int16_t> pcm;
    if (!Decoder::DecodeMemory(data, size, kMaxSampleFrames, &format, &pcm)) return 0;

    size_t index = 0;
    Sample* sample = FreeSlot(samples_, &index);
    if (!sample) return 0;
    // Voice slots first, so that a failure leaves nothing behind.
    std::vector<uint32_t> voiceSlots;
    for (int i = 0; i < options.maxVoices; ++i) {
        size_t voiceIndex = 0;
        Voice* voice = FreeSlot(voices_, &voiceIndex);
        if (!voice) {
            for (uint32_t taken : voiceSlots) voices_[taken].used = false;
            return 0;
        }
        // Marked at once so that the next FreeSlot call passes over it. Indices are collected
        // rather than pointers because the table may move as it grows.
        voice->used = true;
        voiceSlots.push_back(static_cast<uint32_t>(voiceIndex));
    }
    uint32_t buffer = output_->NewBuffer();
    if (!buffer || !output_->FillBuffer(buffer, pcm.data(), static_cast<size_t>(format.frames),
                                        format.channels, format.rate)) {
        if (buffer) output_->DeleteBuffer(buffer);
        for (uint32_t taken : voiceSlots) voices_[taken].used = false;
        return 0;
    }
    for (uint32_t taken : voiceSlots) {
        Voice& voice = voices_[taken];
        voice.handedOut = false;
        voice.started = false;
        voice.sample = static_cast<uint32_t>(index);
        voice.run = Run::Idle;
        voice.frame = 0;
        voice.source = 0;
        voice.controls = Controls();
    }
    sample->used = true;
    sample->format = format;
    sample->buffer = buffer;
    sample->options = options;
    sample->voices = std::move(voiceSlots);
    return MakeHandle(Kind::Sample, sample->generation, index);
}

// The source is released first, which detaches the sample's buffer. The new generation cuts off
// handles still held by callers.
void SoundSystem::FreeVoice(Voice& voice) {
    ReleaseSource(voice.source);
    voice.used = false;
    voice.handedOut = false;
    voice.generation = NextGeneration(voice.generation);
}

void SoundSystem::FreeSampleAt(Sample& sample) {
    // All voices must let go of the buffer before it is deleted, since OpenAL will not delete a
    // buffer that is attached to a source.
    for (uint32_t index : sample.voices) FreeVoice(voices_[index]);
    sample.voices.clear();
    output_->DeleteBuffer(sample.buffer);
    sample.buffer = 0;
    sample.used = false;
    sample.generation = NextGeneration(sample.generation);
}

bool SoundSystem::FreeSample(Handle handle) {
    Sample* sample = SampleOf(handle);
    if (!sample) return false;
    FreeSampleAt(*sample);
    return true;
}

void SoundSystem::SyncVoice(Voice& voice) {
    // Notices that the mixer has reached the end of a playing voice, marks it Ended and frees its
    // source. Other states are left alone. Call it before trusting run or source, as either may
    // change here.
    if (voice.run != Run::Playing || !voice.source) return;
    const SourceState state = output_->State(voice.source);
    if (state == SourceState::Stopped || state == SourceState::Initial) {
        voice.run = Run::Ended;
        ReleaseSource(voice.source);
    }
}

Handle SoundSystem::SampleChannel(Handle handle) {
    // Picks a voice in three rounds: one never handed out or already finished, then the oldest
    // that was handed out but never started, then, if the options allow it, the quietest.
    // Otherwise returns 0.
    Sample* sample = SampleOf(handle);
    if (!sample) return 0;
    Voice* chosen = nullptr;
    for (uint32_t index : sample->voices) {
        Voice& voice = voices_[index];
        SyncVoice(voice);
        const bool finished = voice.started && (voice.run == Run::Idle || voice.run == Run::Ended);
        if (!voice.handedOut || finished) {
            chosen = &voice;
            break;
        }
    }
    // A voice handed out and never started makes no sound: the oldest such
    // goes before any voice that plays.
    if (!chosen) {
        for (uint32_t index : sample->voices) {
            Voice& voice = voices_[index];
            if (!voice.started && (!chosen || voice.order < chosen->order)) chosen = &voice;
        }
    }
    if (!chosen) {
        if (!sample->options.takeQuietest) return 0;
        const uint64_t now = clock_();
        float quietest = std::numeric_limits<float>::infinity();
        for (uint32_t index : sample->voices) {
            Voice& voice = voices_[index];
            const float volume = Current(voice.controls, Attribute::Volume, now);
            // Compares volumes as they stand mid-slide, and equal volumes go to the older
            // hand-out. With volumes 0.8, 0.3 and 0.3 and orders 1, 5 and 2, the third voice is
            // taken. The test for no choice yet lets even an infinite volume be picked.
            if (!chosen || volume < quietest || (volume == quietest && voice.order < chosen->order)) {
                chosen = &voice;
                quietest = volume;
            }
        }
        StopVoice(*chosen);
    }
    ReleaseSource(chosen->source);
    // The previous holder's handle stops resolving here, so it cannot steer the sound of the new
    // one.
    chosen->generation = NextGeneration(chosen->generation);
    chosen->handedOut = true;
    chosen->started = false;
    chosen->run = Run::Idle;
    chosen->frame = 0;
    chosen->controls = Controls();
    chosen->order = ++handOuts_;
    return MakeHandle(Kind::Voice, chosen->generation,
                      static_cast<size_t>(chosen - voices_.data()));
}

size_t SoundSystem::VoicePosition(Voice& voice) {
    SyncVoice(voice);
    const size_t length = static_cast<size_t>(samples_[voice.sample].format.frames);
    switch (voice.run) {
        case Run::Playing:
        // The mixer's offset is capped so that a position never lies beyond the sample's end.
        case Run::Paused: return std::min(output_->Offset(voice.source), length);
        case Run::Ended: return length;
        case Run::Idle: break;
    }
    // An idle voice has no source to ask; frame holds where it was stopped or placed, and where
    // play will begin.
    return voice.frame;
}

bool SoundSystem::PlayVoice(Voice& voice, bool restart) {
    // Without restart, a playing voice is left as it is, a paused one resumes, an idle one starts
    // at its stored frame and an ended one starts over. With restart it begins at frame 0 in every
    // case.
    SyncVoice(voice);
    const Sample& sample = samples_[voice.sample];
    if (!restart && voice.run == Run::Playing) return true;
    if (!restart && voice.run == Run::Paused) {
        output_->Play(voice.source);
        voice.run = Run::Playing;
        return true;
    }
    const size_t from = (!restart && voice.run == Run::Idle) ? voice.frame : 0;
    // A voice that still has a source also still has the buffer attached, so only a newly acquired
    // one needs Attach. On failure the voice's state is unchanged and play can be tried again.
    if (!voice.source) {
        voice.source = AcquireSource();
        if (!voice.source) return false;
        output_->Attach(voice.source, sample.buffer);
    }
    ApplyControls(voice.source, voice.controls, sample.format.channels, clock_());
    output_->Stop(voice.source);
    output_->Rewind(voice.source);
    if (from > 0) output_->SetOffset(voice.source, from);
    output_->Play(voice.source);
    voice.started = true;
    voice.run = Run::Playing;
    return true;
}

void SoundSystem::StopVoice(Voice& voice) {
    SyncVoice(voice);
    if (voice.run == Run::Playing || voice.run == Run::Paused) {
        // The position must be read while the voice still holds its source. Idle with this frame
        // lets a later play without restart carry on from here; a voice that had already ended
        // stays Ended.
        voice.frame = VoicePosition(voice);
        voice.run = Run::Idle;
    }
    ReleaseSource(voice.source);
}

// ---- Streams --------------------------------------------------------------------

Handle SoundSystem::StreamCreate(const StreamSource& source, void* user) {
    // A source lacking a callback is refused without calling close, so user stays with the caller.
    // Past this check the stream takes it over, and each failure below closes it.
    if (!source.close || !source.length || !source.read || !source.seek) return 0;
    if (!output_) {
        source.close(user);
        return 0;
    }
    std::unique_ptr<Decoder> decoder = Decoder::Open(source, user);
    size_t index = 0;
    // Each step runs only if the one before succeeded, so the single check further down catches a
    // failure at any of them.
    Stream* stream = decoder ? FreeSlot(streams_, &index) : nullptr;
    uint32_t mixerSource = stream ? AcquireSource() : 0;
    std::vector<uint32_t> buffers;
    if (mixerSource) {
        for (int i = 0; i < tuning_.bufferCount; ++i) {
            uint32_t buffer = output_->NewBuffer();
            if (!buffer) break;
            buffers.push_back(buffer);
        }
    }
    if (!mixerSource || buffers.size() != static_cast<size_t>(tuning_.bufferCount)) {
        for (uint32_t buffer : buffers) output_->DeleteBuffer(buffer);
        ReleaseSource(mixerSource);
        // The decoder was opened over these callbacks, so it goes before they are closed.
        decoder.reset();
        source.close(user);
        return 0;
    }
    stream->used = true;
    stream->callbacks = source;
    stream->user = user;
    stream->decoder = std::move(decoder);
    stream->source = mixerSource;
    stream->buffers = buffers;
    // Every buffer begins free and nothing is queued. Decoding into them waits until the stream is
    // played or restarted.
    stream->freeBuffers = std::move(buffers);
    stream->queued.clear();
    stream->base = stream->played = stream->resume = 0;
    stream->decodeEnded = false;
    stream->run = Run::Idle;
    stream->controls = Controls();
    ApplyControls(stream->source, stream->controls, stream->decoder->Format().channels, clock_());
    return MakeHandle(Kind::Stream, stream->generation, index);
}

void SoundSystem::FreeStream(Stream& stream) {
    // Emptying the queue detaches the buffers from the source so that they can be deleted. The
    // buffers list owns them; freeBuffers merely repeats their names and is cleared without
    // deleting.
    ClearQueue(stream);
    ReleaseSource(stream.source);
    for (uint32_t buffer : stream.buffers) output_->DeleteBuffer(buffer);
    stream.buffers.clear();
    stream.freeBuffers.clear();
    stream.decoder.reset();
    stream.used = false;
    stream.generation = NextGeneration(stream.generation);
    // Last, so that the callbacks' owner may reuse its record from here on.
    if (stream.callbacks.close) stream.callbacks.close(stream.user);
    stream.callbacks = StreamSource();
    stream.user = nullptr;
}

bool SoundSystem::StreamFree(Handle handle) {
    Stream* stream = StreamOf(handle);
    if (!stream) return false;
    FreeStream(*stream);
    return true;
}

void SoundSystem::Collect(Stream& stream) {
    uint32_t taken[16];
    for (;;) {
        // Takes finished buffers in batches of 16; a shorter batch means none are left.
        const size_t count = output_->TakeProcessed(stream.source, taken, 16);
        for (size_t i = 0; i < count; ++i) {
            // Buffers finish in the order they were queued, so the front entry tells how many
            // frames to add to played. The buffer then becomes free for Fill.
            if (!stream.queued.empty() && stream.queued.front().buffer == taken[i]) {
                stream.played += static_cast<int64_t>(stream.queued.front().frames);
                stream.queued.pop_front();
            }
            stream.freeBuffers.push_back(taken[i]);
        }
        if (count < 16) break;
    }
}

void SoundSystem::Fill(Stream& stream) {
    const int channels = stream.decoder->Format().channels;
    const int rate = stream.decoder->Format().rate;
    // The decoder counts frames, the scratch vector counts single values: 4096 stereo frames need
    // 8192. All streams share the vector, so its contents last only for one pass of the loop.
    scratch_.resize(tuning_.bufferFrames * static_cast<size_t>(channels));
    while (!stream.decodeEnded && !stream.freeBuffers.empty()) {
        const size_t got = stream.decoder->Read(scratch_.data(), tuning_.bufferFrames);
        // A short read marks the end of the data, yet its frames are still queued below.
        if (got < tuning_.bufferFrames) stream.decodeEnded = true;
        if (got == 0) break;
        const uint32_t buffer = stream.freeBuffers.back();
        if (!output_->FillBuffer(buffer, scratch_.data(), got, channels, rate) ||
            !output_->Enqueue(stream.source, buffer)) {
            // A mixer failure is treated like the end of the data: what is queued plays out and no
            // more is decoded until a restart. The buffer has not been popped, so it stays in the
            // free list.
            stream.decodeEnded = true;
            break;
        }
        stream.freeBuffers.pop_back();
        stream.queued.push_back({buffer, got});
    }
}

void SoundSystem::ClearQueue(Stream& stream) {
    if (!stream.source) return;
    // Stopping makes OpenAL count all queued buffers as processed, so Collect gets them back. That
    // also adds their full lengths to played, so read any position you need before calling this.
    output_->Stop(stream.source);
    Collect(stream);
    // Anything the mixer did not hand back is detached with the queue.
    output_->Attach(stream.source, 0);
    output_->Rewind(stream.source);
    for (const Queued& entry : stream.queued) stream.freeBuffers.push_back(entry.buffer);
    stream.queued.clear();
}

bool SoundSystem::Restart(Stream& stream, int64_t frame, bool play) {
    ClearQueue(stream);
    // Positions are counted as base plus played, so both are reset together with the seek.
    stream.base = frame;
    stream.played = 0;
    stream.resume = frame;
    stream.decodeEnded = false;
    if (!stream.decoder->Seek(frame)) {
        stream.run = Run::Ended;
        stream.decodeEnded = true;
        return false;
    }
    Fill(stream);
    // Nothing to play, as after a seek to the very end, counts as success and leaves the stream
    // Ended.
    if (stream.queued.empty()) {
        stream.run = Run::Ended;
        return true;
    }
    if (play) {
        ApplyControls(stream.source, stream.controls, stream.decoder->Format().channels, clock_());
        output_->Play(stream.source);
        stream.run = Run::Playing;
    } else {
        // The queue is filled but the source has not been started; ChannelPlay sees that it is not
        // paused in the mixer and rewinds it before playing.
        stream.run = Run::Paused;
    }
    return true;
}

void SoundSystem::Pump(Stream& stream) {
    if (stream.run != Run::Playing) return;
    // Finished buffers are collected first so that Fill has room to decode into.
    Collect(stream);
    const bool starved = output_->State(stream.source) != SourceState::Playing;
    // A source that ran dry restarts from the front of its queue, which now
    // holds only what it has not played.
    if (starved) output_->Rewind(stream.source);
    Fill(stream);
    if (!starved) return;
    // Nothing queued after a fill means the data has run out and been heard in full.
    if (stream.queued.empty()) {
        stream.run = Run::Ended;
        return;
    }
    output_->Play(stream.source);
}

int64_t SoundSystem::StreamPosition(Stream& stream) {
    switch (stream.run) {
        case Run::Idle: return stream.resume;
        case Run::Ended: return stream.base + stream.played;
        case Run::Playing:
        case Run::Paused: break;
    }
    // Collecting first matters: OpenAL measures the offset from the start of the queue, so
    // finished buffers must move into played. With base 44100, played 8192 and offset 100 the
    // position is 52392.
    Collect(stream);
    int64_t offset = 0;
    if (!stream.queued.empty()) {
        const SourceState state = output_->State(stream.source);
        if (state == SourceState::Playing || state == SourceState::Paused) {
            int64_t queuedFrames = 0;
            for (const Queued& entry : stream.queued) queuedFrames += static_cast<int64_t>(entry.frames);
            offset = std::min(static_cast<int64_t>(output_->Offset(stream.source)), queuedFrames);
        }
    }
    return stream.base + stream.played + offset;
}

// ---- Channels -------------------------------------------------------------------

bool SoundSystem::ChannelPlay(Handle handle, bool restart) {
    // The kind bits let a handle match a voice or a stream but never both, so each channel method
    // tries one and then the other.
    if (Voice* voice = VoiceOf(handle)) return PlayVoice(*voice, restart);
    Stream* stream = StreamOf(handle);
    if (!stream) return false;
    if (!restart) {
        switch (stream->run) {
            case Run::Playing: return true;
            case Run::Paused:
                Collect(*stream);
                // The stream may have run dry just before the pause, or been moved while paused.
                // Its source then has to play from the front of the queue instead of resuming.
                if (output_->State(stream->source) != SourceState::Paused)
                    output_->Rewind(stream->source);
                Fill(*stream);
                if (stream->queued.empty()) {
                    stream->run = Run::Ended;
                    return true;
                }
                output_->Play(stream->source);
                stream->run = Run::Playing;
                return true;
            case Run::Idle: return Restart(*stream, stream->resume, true);
            case Run::Ended: break;
        }
    }
    return Restart(*stream, 0, true);
}

bool SoundSystem::ChannelStop(Handle handle) {
    if (Voice* voice = VoiceOf(handle)) {
        StopVoice(*voice);
        return true;
    }
    Stream* stream = StreamOf(handle);
    if (!stream) return false;
    if (stream->run == Run::Playing || stream->run == Run::Paused) {
        // Must precede ClearQueue, which counts unheard buffers as played.
        const int64_t position = StreamPosition(*stream);
        ClearQueue(*stream);
        stream->resume = position;
        stream->run = Run::Idle;
    }
    return true;
}

bool SoundSystem::ChannelPause(Handle handle) {
    if (Voice* voice = VoiceOf(handle)) {
        SyncVoice(*voice);
        if (voice->run == Run::Paused) return true;
        if (voice->run != Run::Playing) return false;
        output_->Pause(voice->source);
        voice->run = Run::Paused;
        return true;
    }
    Stream* stream = StreamOf(handle);
    if (!stream) return false;
    if (stream->run == Run::Paused) return true;
    // An idle or ended channel cannot be paused, whereas pausing twice succeeds.
    if (stream->run != Run::Playing) return false;
    output_->Pause(stream->source);
    stream->run = Run::Paused;
    return true;
}

ChannelState SoundSystem::ChannelActivity(Handle handle) {
    if (Voice* voice = VoiceOf(handle)) {
        SyncVoice(*voice);
        if (voice->run == Run::Playing) return ChannelState::Playing;
        if (voice->run == Run::Paused) return ChannelState::Paused;
        return ChannelState::Stopped;
    }
    Stream* stream = StreamOf(handle);
    if (!stream) return ChannelState::Stopped;
    switch (stream->run) {
        case Run::Paused: return ChannelState::Paused;
        case Run::Idle:
        case Run::Ended: return ChannelState::Stopped;
        case Run::Playing: break;
    }
    if (output_->State(stream->source) == SourceState::Playing) return ChannelState::Playing;
    // The run state says Playing but the mixer is silent. If the queue is empty and decoding has
    // ended, the stream is over; otherwise it is stalled until Update refills or restarts it.
    Collect(*stream);
    if (stream->queued.empty() && stream->decodeEnded) {
        stream->run = Run::Ended;
        return ChannelState::Stopped;
    }
    return ChannelState::Stalled;
}

bool SoundSystem::ChannelSet(Handle handle, Attribute attribute, float value) {
    const int i = static_cast<int>(attribute);
    value = Sanitize(attribute, value);
    if (Voice* voice = VoiceOf(handle)) {
        // Setting a value cancels a slide of the same attribute and leaves the other one running.
        voice->controls.slides[i].active = false;
        voice->controls.values[i] = value;
        if (voice->source)
            ApplyControls(voice->source, voice->controls, samples_[voice->sample].format.channels,
                          clock_());
        return true;
    }
    Stream* stream = StreamOf(handle);
    if (!stream) return false;
    stream->controls.slides[i].active = false;
    stream->controls.values[i] = value;
    ApplyControls(stream->source, stream->controls, stream->decoder->Format().channels, clock_());
    return true;
}

bool SoundSystem::ChannelGet(Handle handle, Attribute attribute, float* value) {
    Controls* controls = nullptr;
    if (Voice* voice = VoiceOf(handle)) controls = &voice->controls;
    else if (Stream* stream = StreamOf(handle)) controls = &stream->controls;
    if (!controls) return false;
    // Read through Current so that the caller sees the value in mid-slide, even between updates.
    const float current = Current(*controls, attribute, clock_());
    if (value) *value = current;
    return true;
}

bool SoundSystem::ChannelSlide(Handle handle, Attribute attribute, float target,
                               uint32_t milliseconds) {
    if (milliseconds == 0) return ChannelSet(handle, attribute, target);
    Controls* controls = nullptr;
    if (Voice* voice = VoiceOf(handle)) controls = &voice->controls;
    else if (Stream* stream = StreamOf(handle)) controls = &stream->controls;
    if (!controls) return false;
    const uint64_t now = clock_();
    Slide& slide = controls->slides[static_cast<int>(attribute)];
    // Reads the running slide before its fields are overwritten, so a new slide takes over without
    // a jump: 400 ms into a 1000 ms slide from 0 to 1, it starts from 0.4.
    slide.from = Current(*controls, attribute, now);
    slide.to = Sanitize(attribute, target);
    slide.start = now;
    slide.duration = milliseconds;
    slide.active = true;
    return true;
}

bool SoundSystem::ChannelIsSliding(Handle handle, Attribute attribute) {
    Controls* controls = nullptr;
    if (Voice* voice = VoiceOf(handle)) controls = &voice->controls;
    else if (Stream* stream = StreamOf(handle)) controls = &stream->controls;
    if (!controls) return false;
    // Ends a slide whose time has passed, so the answer does not depend on a recent Update.
    Current(*controls, attribute, clock_());
    return controls->slides[static_cast<int>(attribute)].active;
}

// ---- Positions ------------------------------------------------------------------

int64_t SoundSystem::ChannelSecondsToBytes(Handle handle, double seconds) {
    const PcmFormat* format = FormatOf(handle);
    if (!format) return -1;
    const int64_t frameBytes = format->channels * static_cast<int64_t>(sizeof(int16_t));
    // Written as a negation so that NaN gives 0 too, as negative times do.
    if (!(seconds > 0.0)) return 0;
    // Rounds down to whole frames. Half a second of 44100 Hz stereo is 22050 frames of 4 bytes, so
    // 88200.
    const double frames = std::floor(seconds * format->rate);
    const double limit = static_cast<double>(std::numeric_limits<int64_t>::max() / frameBytes);
    // The cap is tested before the cast because converting a double too large for int64_t is
    // undefined.
    if (frames >= limit) return (std::numeric_limits<int64_t>::max() / frameBytes) * frameBytes;
    return static_cast<int64_t>(frames) * frameBytes;
}

double SoundSystem::ChannelBytesToSeconds(Handle handle, int64_t bytes) {
    const PcmFormat* format = FormatOf(handle);
    if (!format || bytes < 0) return -1.0;
    const double frameBytes = format->channels * static_cast<double>(sizeof(int16_t));
    return static_cast<double>(bytes) / (frameBytes * format->rate);
}

bool SoundSystem::ChannelSetPosition(Handle handle, int64_t bytes) {
    const PcmFormat* format = FormatOf(handle);
    if (!format || bytes < 0) return false;
    // A byte position inside a frame falls back to its start: with 4-byte frames, byte 10 means
    // frame 2.
    const int64_t frame = bytes / (format->channels * static_cast<int64_t>(sizeof(int16_t)));
    // A negative frame count means the length is unknown, and the bound is then not checked. A
    // position exactly at the end is allowed.
    if (format->frames >= 0 && frame > format->frames) return false;
    if (Voice* voice = VoiceOf(handle)) {
        SyncVoice(*voice);
        if ((voice->run == Run::Playing || voice->run == Run::Paused) && frame >= format->frames) {
            voice->run = Run::Ended;
            ReleaseSource(voice->source);
        } else if (voice->run == Run::Playing || voice->run == Run::Paused) {
            output_->SetOffset(voice->source, static_cast<size_t>(frame));
        } else {
            // An ended voice turns Idle here, so that the next play without restart begins at this
            // frame and not at 0.
            voice->frame = static_cast<size_t>(frame);
            voice->run = Run::Idle;
        }
        return true;
    }
    Stream* stream = StreamOf(handle);
    // The format was found and the handle is no voice, so this stream pointer cannot be null. A
    // playing stream keeps playing from the new place and a paused one stays paused.
    if (stream->run == Run::Playing || stream->run == Run::Paused)
        return Restart(*stream, frame, stream->run == Run::Playing);
    // No seek happens yet; ChannelPlay does it when it restarts from resume, so a seek failure
    // shows up there.
    stream->resume = frame;
    stream->run = Run::Idle;
    return true;
}

int64_t SoundSystem::ChannelPosition(Handle handle) {
    const PcmFormat* format = FormatOf(handle);
    if (!format) return -1;
    const int64_t frameBytes = format->channels * static_cast<int64_t>(sizeof(int16_t));
    if (Voice* voice = VoiceOf(handle))
        return static_cast<int64_t>(VoicePosition(*voice)) * frameBytes;
    return StreamPosition(*StreamOf(handle)) * frameBytes;
}

int64_t SoundSystem::ChannelLength(Handle handle) {
    const PcmFormat* format = FormatOf(handle);
    if (!format) return -1;
    const int64_t frameBytes = format->channels * static_cast<int64_t>(sizeof(int16_t));
    // Gives -1 for an unknown length and also when the byte count would overflow; the division
    // tests that without overflowing itself.
    if (format->frames < 0 || format->frames > std::numeric_limits<int64_t>::max() / frameBytes)
        return -1;
    return format->frames * frameBytes;
}

// ---- Housekeeping ---------------------------------------------------------------

void SoundSystem::Update() {
    if (!output_) return;
    // One time reading serves the whole pass, so slides started together stay in step.
    const uint64_t now = clock_();
    for (Voice& voice : voices_) {
        if (!voice.used || !voice.handedOut) continue;
        SyncVoice(voice);
        StepSlides(voice.source, voice.controls, samples_[voice.sample].format.channels, now);
    }
    for (Stream& stream : streams_) {
        if (!stream.used) continue;
        StepSlides(stream.source, stream.controls, stream.decoder->Format().channels, now);
        // Pumping follows the slides, so a source that ran dry starts again with current volume
        // and pan. The time between updates must stay below what the queue holds: four buffers of
        // 4096 frames at 44100 Hz last about 370 ms.
        Pump(stream);
    }
}

}  // namespace sound

// The sound layer the engine plays through: samples decoded into memory and
// played on a fixed number of voices each, streams decoded piece by piece
// from callbacks, and the controls every channel shares (play, stop, pause,
// state, volume, pan, slides over time, positions and lengths).
//
// Everything runs on the caller's thread: Update, called once a frame, keeps
// the streams' buffer queues filled and moves slides on. The mixer (OpenAL
// Soft) plays on a thread of its own but never calls back into this layer, so
// stream callbacks only ever run inside calls made here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/AudioOutput.h"
#include "sound/Decoder.h"

namespace sound {

// Samples, sample channels and streams; 0 is none. A handle whose object is
// gone is refused by every call.
using Handle = uint32_t;

enum class ChannelState { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };
enum class Attribute { Volume = 0, Pan = 1 };

struct SampleOptions {
    int maxVoices = 1;  // playbacks at once, 1 to kMaxVoices
    // With every voice busy, a new channel takes over the voice with the
    // lowest volume (the oldest among equals) instead of failing.
    bool takeQuietest = false;
};

// A stream keeps bufferCount buffers of bufferFrames frames queued: at 44.1
// kHz the default holds about 0.7 s, enough for frames far slower than 60 a
// second.
struct StreamTuning {
    size_t bufferFrames = 8192;
    int bufferCount = 4;
};

class SoundSystem {
public:
    static constexpr int kMaxVoices = 256;
    // A sample longer than this (in frames) is refused rather than held.
    static constexpr size_t kMaxSampleFrames = 48000u * 600u;

    using Clock = std::function<uint64_t()>;  // milliseconds, never going back
    using OutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

    SoundSystem();
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Set before Start. The defaults are OpenAL Soft's playback device and
    // the steady clock.
    void SetOutputFactory(OutputFactory factory);
    void SetClock(Clock clock);
    void SetStreamTuning(const StreamTuning& tuning);

    // False when there is no output, or when already started.
    bool Start(int frequency);
    bool IsStarted() const { return output_ != nullptr; }
    // What mixes, for the log ("" before Start).
    std::string OutputDescription() const { return output_ ? output_->Describe() : std::string(); }
    // Output goes quiet; nothing is freed.
    void Halt();
    // Frees every sample, channel and stream (each stream's close callback
    // runs) and closes the output.
    void Shutdown();

    // The data is decoded and copied; the caller may free it at once.
    Handle LoadSample(const void* data, size_t size, const SampleOptions& options);
    bool FreeSample(Handle sample);
    // A channel on one of the sample's voices: a voice never used or one that
    // has stopped; else the oldest voice handed out and never started; else
    // as the sample's options say. Taking a voice over ends the handle it had.
    // The new channel is not started.
    Handle SampleChannel(Handle sample);

    // A stream over the callbacks, which it uses until StreamFree or Shutdown
    // call close. When creation fails, close has already run.
    Handle StreamCreate(const StreamSource& source, void* user);
    bool StreamFree(Handle stream);

    // Channels: sample channels and streams alike.
    // With restart, from the beginning; otherwise from where it was paused or
    // stopped (one that played to its end starts over).
    bool ChannelPlay(Handle channel, bool restart);
    bool ChannelStop(Handle channel);
    bool ChannelPause(Handle channel);
    // Stopped for a bad handle. Stalled: a stream that ran out of decoded
    // data before its end; the next Update feeds it and it plays on.
    ChannelState ChannelActivity(Handle channel);
    // Volume is 0 silent to 1 full (negative counts as 0); pan -1 to 1.
    // Setting a value ends a slide of it.
    bool ChannelSet(Handle channel, Attribute attribute, float value);
    bool ChannelGet(Handle channel, Attribute attribute, float* value);
    bool ChannelSlide(Handle channel, Attribute attribute, float target, uint32_t milliseconds);
    bool ChannelIsSliding(Handle channel, Attribute attribute);

    // Positions and lengths count bytes of decoded 16-bit frames; -1 is a
    // failure, or a length the file does not tell.
    int64_t ChannelSecondsToBytes(Handle channel, double seconds);
    double ChannelBytesToSeconds(Handle channel, int64_t bytes);
    bool ChannelSetPosition(Handle channel, int64_t bytes);
    int64_t ChannelPosition(Handle channel);
    int64_t ChannelLength(Handle channel);

    // Once a frame: feeds the streams, ends finished voices, moves slides.
    void Update();

private:
    enum class Kind : uint32_t { Sample = 1, Voice = 2, Stream = 3 };
    enum class Run { Idle, Playing, Paused, Ended };

    struct Slide {
        bool active = false;
        float from = 0.0f;
        float to = 0.0f;
        uint64_t start = 0;
        uint32_t duration = 0;
    };
    struct Controls {
        float values[2] = {1.0f, 0.0f};
        Slide slides[2];
        bool unsent = false;  // a slide moved a value the mixer has not had
    };
    struct Sample {
        uint16_t generation = 1;
        bool used = false;
        PcmFormat format;
        uint32_t buffer = 0;
        SampleOptions options;
        std::vector<uint32_t> voices;
    };
    struct Voice {
        uint16_t generation = 1;
        bool used = false;      // belongs to a sample
        bool handedOut = false;
        bool started = false;   // played since it was handed out
        uint32_t sample = 0;
        Run run = Run::Idle;
        size_t frame = 0;       // where an idle voice goes on from
        uint32_t source = 0;
        Controls controls;
        uint64_t order = 0;     // when it was handed out
    };
    struct Queued {
        uint32_t buffer;
        size_t frames;
    };
    struct Stream {
        uint16_t generation = 1;
        bool used = false;
        StreamSource callbacks;
        void* user = nullptr;
        std::unique_ptr<Decoder> decoder;
        uint32_t source = 0;
        std::vector<uint32_t> buffers;      // all of the stream's buffers
        std::vector<uint32_t> freeBuffers;
        std::deque<Queued> queued;
        int64_t base = 0;      // frame the queue started from
        int64_t played = 0;    // frames of buffers taken back since
        int64_t resume = 0;    // where an idle stream goes on from
        bool decodeEnded = false;
        Run run = Run::Idle;
        Controls controls;
    };

    static Handle MakeHandle(Kind kind, uint16_t generation, size_t index);
    Sample* SampleOf(Handle handle);
    Voice* VoiceOf(Handle handle);
    Stream* StreamOf(Handle handle);
    const PcmFormat* FormatOf(Handle handle);
    static uint16_t NextGeneration(uint16_t generation);

    uint32_t AcquireSource();
    void ReleaseSource(uint32_t& source);
    void ReclaimSources();

    float Current(Controls& controls, Attribute attribute, uint64_t now);
    void ApplyControls(uint32_t source, Controls& controls, int channels, uint64_t now);
    void StepSlides(uint32_t source, Controls& controls, int channels, uint64_t now);

    void SyncVoice(Voice& voice);
    size_t VoicePosition(Voice& voice);
    bool PlayVoice(Voice& voice, bool restart);
    void StopVoice(Voice& voice);
    void FreeVoice(Voice& voice);

    void Collect(Stream& stream);
    void Fill(Stream& stream);
    void ClearQueue(Stream& stream);
    bool Restart(Stream& stream, int64_t frame, bool play);
    void Pump(Stream& stream);
    int64_t StreamPosition(Stream& stream);
    void FreeStream(Stream& stream);
    void FreeSampleAt(Sample& sample);

    OutputFactory factory_;
    Clock clock_;
    StreamTuning tuning_;
    std::unique_ptr<AudioOutput> output_;
    std::vector<Sample> samples_;
    std::vector<Voice> voices_;
    std::vector<Stream> streams_;
    std::vector<uint32_t> idleSources_;
    std::vector<int16_t> scratch_;
    uint64_t handOuts_ = 0;
};

}  // namespace sound

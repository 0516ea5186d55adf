// The mixer behind the sound layer: sources that play one static buffer or a
// queue of buffers, with gain and pan. OpenALOutput is the real one; tests may
// put their own behind SoundSystem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sound {

enum class SourceState { Initial, Playing, Paused, Stopped };

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts mixing at the given rate; false when there is no output.
    virtual bool Open(int frequency) = 0;
    virtual void Close() = 0;
    // Output goes quiet; sources keep their state.
    virtual void Halt() = 0;
    // What mixes, for the log: the library, its version and the device; ""
    // when closed or unknown.
    virtual std::string Describe() const { return {}; }

    // Buffers hold interleaved signed 16-bit frames of 1 or 2 channels. The
    // data is copied. 0 is never a valid id.
    virtual uint32_t NewBuffer() = 0;
    virtual bool FillBuffer(uint32_t buffer, const int16_t* frames, size_t frameCount,
                            int channels, int rate) = 0;
    virtual void DeleteBuffer(uint32_t buffer) = 0;

    virtual uint32_t NewSource() = 0;
    virtual void DeleteSource(uint32_t source) = 0;
    // A static buffer (0 detaches everything, queued buffers too).
    virtual void Attach(uint32_t source, uint32_t buffer) = 0;
    virtual bool Enqueue(uint32_t source, uint32_t buffer) = 0;
    // Takes up to max buffers that have played from the front of the queue.
    virtual size_t TakeProcessed(uint32_t source, uint32_t* buffers, size_t max) = 0;

    // Play starts from the beginning unless the source is paused.
    virtual void Play(uint32_t source) = 0;
    virtual void Pause(uint32_t source) = 0;
    // Stopping marks every queued buffer as played.
    virtual void Stop(uint32_t source) = 0;
    // Back to the initial state: whatever is queued now counts as unplayed.
    virtual void Rewind(uint32_t source) = 0;
    virtual SourceState State(uint32_t source) = 0;
    // Frames into the attached buffer or the queue.
    virtual size_t Offset(uint32_t source) = 0;
    virtual void SetOffset(uint32_t source, size_t frame) = 0;

    virtual void SetGain(uint32_t source, float gain) = 0;
    // -1 full left, 0 centre, 1 full right, for a buffer of the given
    // channel count.
    virtual void SetPan(uint32_t source, float pan, int channels) = 0;
};

}  // namespace sound

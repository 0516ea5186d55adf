// The mixer over OpenAL Soft: either the system's playback device, or a
// loopback device that mixes only when asked, so tests step audio time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/AudioOutput.h"

namespace sound {

class OpenALOutput : public AudioOutput {
public:
    enum class Mode { Device, Loopback };

    explicit OpenALOutput(Mode mode = Mode::Device);
    ~OpenALOutput() override;
    OpenALOutput(const OpenALOutput&) = delete;
    OpenALOutput& operator=(const OpenALOutput&) = delete;

    // Loopback mode: mixes frameCount stereo frames into out (null discards
    // them). False in device mode or before Open.
    bool Render(int16_t* out, size_t frameCount);
    int Frequency() const { return frequency_; }

    bool Open(int frequency) override;
    void Close() override;
    void Halt() override;
    std::string Describe() const override;
    uint32_t NewBuffer() override;
    bool FillBuffer(uint32_t buffer, const int16_t* frames, size_t frameCount, int channels,
                    int rate) override;
    void DeleteBuffer(uint32_t buffer) override;
    uint32_t NewSource() override;
    void DeleteSource(uint32_t source) override;
    void Attach(uint32_t source, uint32_t buffer) override;
    bool Enqueue(uint32_t source, uint32_t buffer) override;
    size_t TakeProcessed(uint32_t source, uint32_t* buffers, size_t max) override;
    void Play(uint32_t source) override;
    void Pause(uint32_t source) override;
    void Stop(uint32_t source) override;
    void Rewind(uint32_t source) override;
    SourceState State(uint32_t source) override;
    size_t Offset(uint32_t source) override;
    void SetOffset(uint32_t source, size_t frame) override;
    void SetGain(uint32_t source, float gain) override;
    void SetPan(uint32_t source, float pan, int channels) override;

private:
    Mode mode_;
    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    void* render_ = nullptr;   // loopback render entry point
    bool stereoAngles_ = false;
    int frequency_ = 0;
};

}  // namespace sound

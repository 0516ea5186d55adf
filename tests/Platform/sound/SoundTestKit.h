// Test sounds made on the spot, a sound layer over OpenAL's loopback device
// with a clock the test moves, and in-memory files behind stream callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/OpenALOutput.h"
#include "sound/SoundSystem.h"

namespace soundtest {

enum class Container { Wav, Ogg };

struct Tone {
    int channels = 1;
    int rate = 44100;
    size_t frames = 4410;
    double frequency = 440.0;
    double amplitude = 0.5;
};

// A sine tone encoded as a whole file; empty when the encoder refuses.
std::string MakeSoundFile(Container container, const Tone& tone);

// The Ogg file with the end position of its last page damaged, as a cut or
// broken download leaves it: the decoder can no longer tell its length.
std::string WithoutItsLength(std::string ogg);

// Installs itself into a SoundSystem: output on a loopback device, time from
// `now`. Audio time moves only through Advance.
class LoopbackRig {
public:
    static constexpr int kRate = 44100;

    void Install(sound::SoundSystem& system);
    // Mixes the audio of the next milliseconds and moves the clock by as
    // much; the mix is appended to mix (stereo frames) when given.
    void Advance(uint32_t milliseconds, std::vector<int16_t>* mix = nullptr);

    std::shared_ptr<uint64_t> now = std::make_shared<uint64_t>(0);
    // The output the layer made last; owned by the layer.
    std::shared_ptr<sound::OpenALOutput*> output =
        std::make_shared<sound::OpenALOutput*>(nullptr);
};

// An encoded file in memory behind stream callbacks, counting their calls.
struct MemoryFile {
    std::string data;
    size_t position = 0;
    int closes = 0;
    int reads = 0;
    bool failSeeks = false;

    static sound::StreamSource Callbacks();
};

// Peak of one channel (0 left, 1 right) of a stereo mix.
int Peak(const std::vector<int16_t>& mix, int channel);

}  // namespace soundtest

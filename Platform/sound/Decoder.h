// Decoding of OGG/Vorbis, WAV and the other formats libsndfile reads, to
// signed 16-bit interleaved frames, from memory or through stream callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sound {

// Where a stream's encoded bytes come from. Every callback gets the user value
// given with it; seek takes an absolute offset.
struct StreamSource {
    void (*close)(void* user) = nullptr;
    uint64_t (*length)(void* user) = nullptr;
    size_t (*read)(void* buffer, size_t length, void* user) = nullptr;
    bool (*seek)(uint64_t offset, void* user) = nullptr;
};

struct PcmFormat {
    int channels = 0;
    int rate = 0;
    int64_t frames = 0;  // as the file states it; -1 when it cannot tell (a damaged file)
};

class Decoder {
public:
    // A decoder over the callbacks; null when the data is not a sound of 1 or
    // 2 channels that the decoder reads. The callbacks stay the caller's to
    // close.
    static std::unique_ptr<Decoder> Open(const StreamSource& source, void* user);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    const PcmFormat& Format() const { return format_; }
    // Up to frameCount frames; fewer only at the end of the data or on a
    // read error.
    size_t Read(int16_t* out, size_t frameCount);
    bool Seek(int64_t frame);

    // A whole sound held in memory, decoded at once. False for data that
    // does not decode or that decodes to more than maxFrames frames.
    static bool DecodeMemory(const void* data, size_t size, size_t maxFrames, PcmFormat* format,
                             std::vector<int16_t>* pcm);

private:
    Decoder() = default;
    struct Io;
    std::unique_ptr<Io> io_;
    void* file_ = nullptr;  // SNDFILE
    PcmFormat format_;
};

}  // namespace sound

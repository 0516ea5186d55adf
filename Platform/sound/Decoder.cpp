/*
 * Turns encoded sound into interleaved 16-bit frames by giving libsndfile a table of I/O functions
 * that forward to a StreamSource. Open wires the table, checks the format and yields a decoder, on
 * whose handle Read and Seek then count in frames. DecodeMemory takes the same path over a memory
 * block and gathers the whole sound. The seek, read and tell functions share one byte position,
 * kept in a heap block that has to outlive the handle.
 */
#include "sound/Decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace sound {

namespace {

constexpr int kMaxRate = 384000;

// The decoder asks for relative moves and the current position; the stream
// callbacks know only absolute seeks, so the position is kept here.
struct CallbackIo {
    StreamSource source;
    void* user = nullptr;
    uint64_t position = 0;
};

sf_count_t IoLength(void* data) {
    auto* io = static_cast<CallbackIo*>(data);
    uint64_t length = io->source.length(io->user);
    // Capped so that a length beyond the signed range cannot turn negative in the cast.
    return static_cast<sf_count_t>(std::min<uint64_t>(length, INT64_MAX));
}

// The position moves only after the source accepts the seek, so a refusal leaves it matching the
// source. From position 100, SEEK_CUR with -20 gives 80, while -120 falls below zero and returns
// -1.
sf_count_t IoSeek(sf_count_t offset, int whence, void* data) {
    auto* io = static_cast<CallbackIo*>(data);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(io->position);
    else if (whence == SEEK_END) base = static_cast<int64_t>(IoLength(data));
    const int64_t target = base + offset;
    if (target < 0) return -1;
    if (!io->source.seek(static_cast<uint64_t>(target), io->user)) return -1;
    io->position = static_cast<uint64_t>(target);
    return target;
}

sf_count_t IoRead(void* buffer, sf_count_t count, void* data) {
    auto* io = static_cast<CallbackIo*>(data);
    if (count <= 0) return 0;
    size_t got = io->source.read(buffer, static_cast<size_t>(count), io->user);
    // A source that claims more than was asked would push the position past the bytes libsndfile
    // really received.
    got = std::min(got, static_cast<size_t>(count));
    io->position += got;
    return static_cast<sf_count_t>(got);
}

sf_count_t IoWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t IoTell(void* data) { return static_cast<sf_count_t>(static_cast<CallbackIo*>(data)->position); }

// A memory block read through the same callbacks.
struct MemoryBlock {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

uint64_t MemoryLength(void* user) { return static_cast<MemoryBlock*>(user)->size; }

size_t MemoryRead(void* buffer, size_t length, void* user) {
    auto* block = static_cast<MemoryBlock*>(user);
    // The subtraction cannot wrap, because neither seeks nor reads move the position past the
    // size. With 10 bytes and position 8, a request for 4 copies 2.
    const size_t count = std::min(length, block->size - block->position);
    std::memcpy(buffer, block->data + block->position, count);
    block->position += count;
    return count;
}

bool MemorySeek(uint64_t offset, void* user) {
    auto* block = static_cast<MemoryBlock*>(user);
    if (offset > block->size) return false;
    block->position = static_cast<size_t>(offset);
    return true;
}

void MemoryClose(void*) {}

}  // namespace

// Lives on the heap so its address stays fixed: libsndfile keeps the pointer to the callbacks and
// passes it back on later calls.
struct Decoder::Io {
    CallbackIo callbacks;
    SF_VIRTUAL_IO virtualIo{IoLength, IoSeek, IoRead, IoWrite, IoTell};
};

std::unique_ptr<Decoder> Decoder::Open(const StreamSource& source, void* user) {
    if (!source.length || !source.read || !source.seek) return nullptr;
    std::unique_ptr<Decoder> decoder(new Decoder());
    decoder->io_ = std::make_unique<Io>();
    decoder->io_->callbacks.source = source;
    decoder->io_->callbacks.user = user;
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open_virtual(&decoder->io_->virtualIo, SFM_READ, &info,
                                    &decoder->io_->callbacks);
    if (!file) return nullptr;
    // Stored before the format checks, so that a rejected sound has its handle closed by the
    // destructor on return.
    decoder->file_ = file;
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 ||
        info.samplerate > kMaxRate || info.frames < 0)
        return nullptr;
    // Float data is scaled into the 16-bit range instead of clipping.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    decoder->format_.channels = info.channels;
    decoder->format_.rate = info.samplerate;
    // A damaged Ogg leaves its length unknown, which the decoder reports as
    // the largest count.
    decoder->format_.frames = info.frames == SF_COUNT_MAX ? -1 : info.frames;
    return decoder;
}

Decoder::~Decoder() {
    // Runs before the members are destroyed, so the callbacks still exist while the handle closes.
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

size_t Decoder::Read(int16_t* out, size_t frameCount) {
    if (!file_ || frameCount == 0) return 0;
    sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(file_), out,
                                    static_cast<sf_count_t>(frameCount));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

bool Decoder::Seek(int64_t frame) {
    if (!file_ || frame < 0) return false;
    return sf_seek(static_cast<SNDFILE*>(file_), frame, SEEK_SET) == frame;
}

// The outputs are written only on success. The decoder is declared after the block it reads and so
// is destroyed first.
bool Decoder::DecodeMemory(const void* data, size_t size, size_t maxFrames, PcmFormat* format,
                           std::vector<int16_t>* pcm) {
    if (!data || size == 0) return false;
    MemoryBlock block{static_cast<const uint8_t*>(data), size, 0};
    StreamSource source;
    source.close = MemoryClose;
    source.length = MemoryLength;
    source.read = MemoryRead;
    source.seek = MemorySeek;
    std::unique_ptr<Decoder> decoder = Open(source, &block);
    if (!decoder) return false;
    const int channels = decoder->format_.channels;
    // The stated length is only a hint: growth is bounded by what decodes.
    std::vector<int16_t> out;
    constexpr size_t kChunk = 16384;
    size_t frames = 0;
    for (;;) {
        // Stops a long sound from growing the buffer much past the limit. With maxFrames 20000,
        // two full chunks give 32768 frames and the third pass returns; a last, short chunk is
        // checked after the loop.
        if (frames > maxFrames) return false;
        out.resize((frames + kChunk) * static_cast<size_t>(channels));
        size_t got = decoder->Read(out.data() + frames * static_cast<size_t>(channels), kChunk);
        frames += got;
        if (got < kChunk) break;
    }
    if (frames == 0 || frames > maxFrames) return false;
    out.resize(frames * static_cast<size_t>(channels));
    *format = decoder->format_;
    // The counted frames replace the stated number, which may be -1 or differ from what decoded.
    format->frames = static_cast<int64_t>(frames);
    *pcm = std::move(out);
    return true;
}

}  // namespace sound

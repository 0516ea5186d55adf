// Sounds and music: a sample decoded whole from memory, and a stream read
// through the callbacks the music files use, with a seek.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/Decoder.h"

namespace {

struct Block {
    const uint8_t* data;
    size_t size;
    size_t position;
};

uint64_t Length(void* user) { return static_cast<Block*>(user)->size; }
size_t Read(void* buffer, size_t length, void* user) {
    auto* block = static_cast<Block*>(user);
    const size_t count = std::min(length, block->size - block->position);
    std::memcpy(buffer, block->data + block->position, count);
    block->position += count;
    return count;
}
bool Seek(uint64_t offset, void* user) {
    auto* block = static_cast<Block*>(user);
    if (offset > block->size) return false;
    block->position = static_cast<size_t>(offset);
    return true;
}
void Close(void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sound::PcmFormat format;
    std::vector<int16_t> pcm;
    // Ten seconds at the highest rate: longer samples are refused.
    sound::Decoder::DecodeMemory(data, size, 10 * 384000, &format, &pcm);

    Block block{data, size, 0};
    sound::StreamSource source;
    source.close = Close;
    source.length = Length;
    source.read = Read;
    source.seek = Seek;
    std::unique_ptr<sound::Decoder> stream = sound::Decoder::Open(source, &block);
    if (!stream) return 0;
    std::vector<int16_t> frames(4096 * 2);
    for (int i = 0; i < 64 && stream->Read(frames.data(), 4096) > 0; ++i) {
    }
    stream->Seek(stream->Format().frames > 0 ? stream->Format().frames / 2 : 1000);
    stream->Read(frames.data(), 4096);
    return 0;
}

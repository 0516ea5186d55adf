// Picture files decoded by the libraries made for their formats (libpng,
// libjpeg) and a small TGA reader of our own, always into 32-bit ARGB rows.
// The format comes from the content's signature; anything else is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace picture {

// The largest picture held: width x height x 4 bytes. The graphics library
// sizes its pixel buffers in 32 bits, so bigger ones would wrap around.
constexpr uint64_t kMaxBytes = 1ull << 30;

// A TGA file has no signature: its header is judged only under this ending.
bool HasTgaEnding(const char* name);

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    // width x height pixels, row after row, each 0xAARRGGBB as a little-endian
    // uint32 (the bytes B, G, R, A): the graphics library's ECF_A8R8G8B8.
    std::unique_ptr<uint8_t[]> pixels;
};

enum class Result {
    Ok,
    Unreadable,  // not a picture of a known format, damaged or cut short
    TooLarge,    // declares more than kMaxBytes; width and height tell how much
};

// Decodes data as the format its signature names. tgaName: the file's name
// ends with ".tga". On failure nothing is kept.
Result Decode(const uint8_t* data, size_t size, bool tgaName, Picture& out);

}  // namespace picture

// Picture files for the decoder tests, written by the reference libraries
// (libpng, libjpeg) or byte by byte (TGA), from samples the test chooses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picturetest {

struct PngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    int depth = 8;
    bool interlaced = false;
    // Samples row by row, each channel of each pixel, as stored (0..2^depth-1).
    std::vector<uint16_t> samples;
    std::vector<uint32_t> palette;         // 0xRRGGBB entries for a palette PNG
    std::vector<uint8_t> paletteAlpha;     // tRNS of a palette PNG
    int transparentGrey = -1;              // tRNS of a grey PNG
};

std::string EncodePng(const PngPicture& picture);

struct JpegPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 3;  // 1 grey, 3 RGB
    bool progressive = false;
    std::vector<uint8_t> samples;  // row by row, components per pixel
};

std::string EncodeJpeg(const JpegPicture& picture, int quality = 100);

// A TGA header with the fields given; the rest is 0.
std::string TgaHeader(int type, uint32_t width, uint32_t height, int bits, int descriptor,
                      int mapLength = 0, int mapBits = 0);

}  // namespace picturetest

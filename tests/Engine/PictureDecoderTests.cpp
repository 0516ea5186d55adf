// Picture decoding: every kind of PNG, JPEG and TGA comes out as 32-bit
// ARGB; files of other formats, damaged or cut short, or declaring more than
// their bytes can hold are refused without hanging or asking for memory.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ImageTestEngine.h"
#include "PictureDecoder.h"
#include "PictureEncoders.h"
#include "TestSupport.h"

namespace {

using picture::Result;
using picturetest::EncodeJpeg;
using picturetest::EncodePng;
using picturetest::JpegPicture;
using picturetest::PngPicture;
using picturetest::TgaHeader;

// Runs the decoder over a string's bytes. tgaName tells it whether the file's name ended in
// ".tga"; it is false unless a TGA test asks for it, so the PNG and JPEG tests rely on the content
// alone.
Result DecodeBytes(const std::string& bytes, picture::Picture& out, bool tgaName = false) {
    return picture::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), tgaName,
                           out);
}

// Rows lie one after another without padding, four bytes per pixel: in a picture 13 wide, pixel
// (2, 1) starts at byte (13 + 2) * 4 = 60. The bytes are stored blue, green, red, alpha, and
// joining them by shifts gives 0xAARRGGBB on a host of either byte order. p[3] is cast first
// because an alpha of 128 or more shifted by 24 would not fit a signed int.
uint32_t PixelAt(const picture::Picture& picture, uint32_t x, uint32_t y) {
    const uint8_t* p = picture.pixels.get() + (static_cast<size_t>(y) * picture.width + x) * 4;
    return static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// ---- PNG ----------------------------------------------------------------------

uint32_t To8(uint32_t sample, int depth) {
    // Below 8 bits the factor is 255 / (2^depth - 1), which maps the largest sample exactly to
    // 255: 3 at depth 2 gives 3 * 85 = 255, 10 at depth 4 gives 170.
    switch (depth) {
        case 1: return sample * 255;
        case 2: return sample * 85;
        case 4: return sample * 17;
        // 65535 / 255 is 257, so this rounds to the nearest 8-bit value. It differs from keeping
        // the high byte: 255 / 257 rounds to 1, while the high byte of 255 is 0.
        case 16: return static_cast<uint32_t>(std::lround(sample / 257.0));
        default: return sample;
    }
}

struct PngCase {
    const char* label;
    int colourType;
    int depth;
    bool interlaced;
    bool transparency;  // tRNS: palette alphas, or one transparent grey
};

// Each case: a 13 x 7 picture whose every sample differs from its
// neighbours', and the ARGB each pixel must come out as.
TEST(PictureDecoder, EveryKindOfPngBecomes32BitArgb) {
    // PNG allows depths below 8 only for grey and palette pictures, and no 16-bit palette, so the
    // table keeps to those pairs. Interlacing is mixed in at depths below, at and above 8, since
    // the passes split rows differently when several samples share a byte.
    const std::vector<PngCase> cases = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false, false},
        {"grey 4 interlaced", PNG_COLOR_TYPE_GRAY, 4, true, false},
        {"grey 8 with a transparent grey", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false},
        {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"grey and alpha 16 interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"rgb 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true, false},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false, false},
        {"rgba 8", PNG_COLOR_TYPE_RGBA, 8, false, false},
        {"rgba 16 interlaced", PNG_COLOR_TYPE_RGBA, 16, true, false},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
        {"palette 4 with alphas", PNG_COLOR_TYPE_PALETTE, 4, false, true},
        {"palette 8 interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.label);
        PngPicture png;
        // 13 is no multiple of 8, so rows of small samples end inside a byte: 13 one-bit samples
        // take two bytes with three bits unused. A decoder that carried those bits into the next
        // row would shift the pixels after it.
        png.width = 13;
        png.height = 7;
        png.colourType = c.colourType;
        png.depth = c.depth;
        png.interlaced = c.interlaced;
        // The largest sample the depth can hold: 1 at depth 1, 65535 at depth 16. In a palette
        // picture it is also the last index.
        const uint32_t top = (1u << c.depth) - 1;
        // Samples per pixel. A palette pixel has one, its index, although it decodes to three
        // colours. The count must agree with the one EncodePng works out from the colour type, or
        // samples would be read at the wrong places.
        const int channels = c.colourType == PNG_COLOR_TYPE_GRAY || c.colourType == PNG_COLOR_TYPE_PALETTE
                                 ? 1
                                 : c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                 : c.colourType == PNG_COLOR_TYPE_RGB        ? 3
                                                                             : 4;
        // The three factors are odd, so even at depth 1, where only the lowest bit survives, one
        // step in x, y or k changes the sample. At depth 8, pixel (1, 0) gets 2971 % 256 = 155. At
        // depth 16 the largest sum is 55371, so nothing wraps.
        for (uint32_t y = 0; y < png.height; ++y)
            for (uint32_t x = 0; x < png.width; ++x)
                for (int k = 0; k < channels; ++k)
                    png.samples.push_back(
                        static_cast<uint16_t>((x * 2971u + y * 1237u + k * 4099u) % (top + 1)));
        // The samples can take each value up to top, so the palette gets an entry for each of them
        // and no index points outside it.
        if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
            // The product is formed before the exclusive or: entry 1 is 0x204060 ^ 0x100000 =
            // 0x304060. Later entries may exceed 24 bits; the encoder and the expectation below
            // both ignore the top byte.
            for (uint32_t i = 0; i <= top; ++i) png.palette.push_back(0x102030u * (i + 1) ^ (i << 20));
            if (c.transparency)
                for (uint32_t i = 0; i <= top; ++i) png.paletteAlpha.push_back(static_cast<uint8_t>(i * 37));
        } else if (c.transparency) {
            // With one channel this is the pixel x = 5 of the top row. At depth 8 its value is 5 *
            // 2971 % 256 = 7, so the picture is sure to hold at least one transparent pixel.
            png.transparentGrey = png.samples[5];
        }
        const std::string bytes = EncodePng(png);
        // EncodePng returns an empty string when libpng reports an error. Stopping here keeps a
        // broken test picture from looking like a decoder failure.
        ASSERT_FALSE(bytes.empty());

        picture::Picture decoded;
        ASSERT_EQ(DecodeBytes(bytes, decoded), Result::Ok);
        ASSERT_EQ(decoded.width, 13u);
        ASSERT_EQ(decoded.height, 7u);
        for (uint32_t y = 0; y < png.height; ++y) {
            for (uint32_t x = 0; x < png.width; ++x) {
                // Points at the first channel of the pixel in the source samples, which are still
                // at the file's own depth. The expected colour is worked out from them, not from
                // the encoded bytes.
                const uint16_t* s = &png.samples[(y * png.width + x) * static_cast<uint32_t>(channels)];
                uint32_t r = 0, g = 0, b = 0, a = 255;
                switch (c.colourType) {
                    case PNG_COLOR_TYPE_PALETTE: {
                        const uint32_t rgb = png.palette[s[0]];
                        r = rgb >> 16 & 0xFF;
                        g = rgb >> 8 & 0xFF;
                        b = rgb & 0xFF;
                        // The index picks the alpha just as it picks the colour. A palette without
                        // alphas leaves a at 255, opaque.
                        if (!png.paletteAlpha.empty()) a = png.paletteAlpha[s[0]];
                        break;
                    }
                    case PNG_COLOR_TYPE_GRAY:
                    case PNG_COLOR_TYPE_GRAY_ALPHA:
                        r = g = b = To8(s[0], c.depth);
                        if (channels == 2) a = To8(s[1], c.depth);
                        // The comparison is made on the raw sample, before scaling. Only the alpha
                        // goes to 0; the colour must survive, so grey 7 is expected as 0x00070707.
                        if (c.transparency && s[0] == png.transparentGrey) a = 0;
                        break;
                    default:
                        r = To8(s[0], c.depth);
                        g = To8(s[1], c.depth);
                        b = To8(s[2], c.depth);
                        if (channels == 4) a = To8(s[3], c.depth);
                }
                ASSERT_EQ(PixelAt(decoded, x, y), a << 24 | r << 16 | g << 8 | b) << x << "," << y;
            }
        }
    }
}

// ---- JPEG ---------------------------------------------------------------------

JpegPicture Gradient(int components, bool progressive, uint32_t width = 24, uint32_t height = 16) {
    // Builds a smooth ramp, which JPEG keeps well. At the default 24 x 16 the largest RGB sample
    // is 40 + 92 + 45 + 60 = 237, so nothing wraps. At larger sizes, such as the 64 x 64 of the
    // hostile files, values pass 255 and wrap, which matters little there because those pixels are
    // not compared.
    JpegPicture jpeg;
    jpeg.width = width;
    jpeg.height = height;
    jpeg.components = components;
    jpeg.progressive = progressive;
    for (uint32_t y = 0; y < jpeg.height; ++y)
        for (uint32_t x = 0; x < jpeg.width; ++x)
            for (int k = 0; k < components; ++k)
                jpeg.samples.push_back(static_cast<uint8_t>(40 + x * 4 + y * 3 + k * 30));
    return jpeg;
}

// Grey and RGB are each tried as baseline and as progressive. JPEG is lossy, so colours may be off
// by 3, whereas the alpha, which the format does not carry, must be exactly 255.
TEST(PictureDecoder, JpegsBecomeOpaque32BitArgbCloseToTheirSource) {
    for (int components : {1, 3}) {
        for (bool progressive : {false, true}) {
            SCOPED_TRACE(std::to_string(components) + (progressive ? " progressive" : " baseline"));
            const JpegPicture jpeg = Gradient(components, progressive);
            picture::Picture decoded;
            ASSERT_EQ(DecodeBytes(EncodeJpeg(jpeg), decoded), Result::Ok);
            ASSERT_EQ(decoded.width, jpeg.width);
            ASSERT_EQ(decoded.height, jpeg.height);
            for (uint32_t y = 0; y < jpeg.height; ++y) {
                for (uint32_t x = 0; x < jpeg.width; ++x) {
                    const uint32_t argb = PixelAt(decoded, x, y);
                    const uint8_t* s = &jpeg.samples[(y * jpeg.width + x) * components];
                    // A grey source has one sample per pixel, and that sample is expected in red,
                    // green and blue alike.
                    const int source[3] = {s[0], s[components == 3 ? 1 : 0], s[components == 3 ? 2 : 0]};
                    const int got[3] = {static_cast<int>(argb >> 16 & 0xFF),
                                        static_cast<int>(argb >> 8 & 0xFF),
                                        static_cast<int>(argb & 0xFF)};
                    EXPECT_EQ(argb >> 24, 0xFFu);
                    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], source[k], 3) << x << "," << y;
                }
            }
        }
    }
}

// ---- TGA ----------------------------------------------------------------------

struct TgaCase {
    const char* label;
    std::string bytes;
    std::vector<uint32_t> expected;  // 3 x 2 pixels, top row first
};

// Each file is a header followed by hand-written pixel data, and the decoder must turn all of them
// to top row first and left pixel first, whatever order the header declares.
TEST(PictureDecoder, TgaKindsAndOrientations) {
    // The picture: top row red, green, blue; bottom row white, black, grey.
    const std::vector<uint32_t> colours = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                           0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
    // TGA stores blue, green, red, so red is 00 00 FF. The lengths are given because a plain
    // literal would end at its first zero byte.
    const std::string bgr[6] = {std::string("\x00\x00\xFF", 3), std::string("\x00\xFF\x00", 3),
                                std::string("\xFF\x00\x00", 3), std::string("\xFF\xFF\xFF", 3),
                                std::string("\x00\x00\x00", 3), std::string("\x80\x80\x80", 3)};
    // Yields the pixel bytes in file order: rows 0, 1 for a top-down file and 1, 0 for a bottom-up
    // one. Both must decode to the same colours.
    const auto rows = [&bgr](bool topDown) {
        std::string out;
        for (int row : topDown ? std::vector<int>{0, 1} : std::vector<int>{1, 0})
            for (int x = 0; x < 3; ++x) out += bgr[row * 3 + x];
        return out;
    };
    // The six colours as a colour map, so the indices 0 to 5 in order give the same picture again.
    const std::string map = bgr[0] + bgr[1] + bgr[2] + bgr[3] + bgr[4] + bgr[5];
    // In the descriptor, 0x20 means top row first, 0x10 right to left, and the low four bits count
    // alpha bits. In the coded files "\x01" announces two literal pixels and "\x81" one pixel
    // repeated twice; that run covers the last pixel of the top row and the first of the bottom
    // row. "\x85\x40" repeats grey 0x40 six times. The 16-bit value 0x001F is full blue with its
    // top bit clear: without declared alpha bits it is opaque, with one it has alpha 0.
    const std::vector<TgaCase> cases = {
        {"24-bit bottom-up", TgaHeader(2, 3, 2, 24, 0) + rows(false), colours},
        {"24-bit top-down", TgaHeader(2, 3, 2, 24, 0x20) + rows(true), colours},
        {"32-bit keeps its alpha",
         TgaHeader(2, 3, 2, 32, 0x28) + std::string("\x00\x00\xFF\x80", 4) +
             std::string(20, '\x00'),
         {0x80FF0000u, 0, 0, 0, 0, 0}},
        {"right to left", TgaHeader(2, 3, 1, 24, 0x30) + bgr[2] + bgr[1] + bgr[0],
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}},
        {"run-length coded, a run across the rows",
         TgaHeader(10, 3, 2, 24, 0x20) + "\x01" + bgr[0] + bgr[1] + "\x81" + bgr[2] + "\x01" +
             bgr[4] + bgr[5],
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu, 0xFF000000u, 0xFF808080u}},
        {"colour-mapped", TgaHeader(1, 3, 2, 8, 0x20, 6, 24) + map + std::string("\0\1\2\3\4\5", 6),
         colours},
        {"grey, coded", TgaHeader(11, 3, 2, 8, 0x20) + "\x85\x40",
         std::vector<uint32_t>(6, 0xFF404040u)},
        {"16-bit without alpha bits is opaque",
         TgaHeader(2, 1, 1, 16, 0) + std::string("\x1F\x00", 2), {0xFF0000FFu}},
        {"16-bit with an alpha bit", TgaHeader(2, 1, 1, 16, 0x01) + std::string("\x1F\x00", 2),
         {0x000000FFu}},
    };
    for (const TgaCase& c : cases) {
        SCOPED_TRACE(c.label);
        picture::Picture decoded;
        ASSERT_EQ(DecodeBytes(c.bytes, decoded, true), Result::Ok);
        std::vector<uint32_t> got;
        // Collecting the pixels by the decoded size means a wrong pixel count fails the comparison
        // as well as a wrong colour.
        for (uint32_t y = 0; y < decoded.height; ++y)
            for (uint32_t x = 0; x < decoded.width; ++x) got.push_back(PixelAt(decoded, x, y));
        EXPECT_EQ(got, c.expected);
    }
    // Only a name ending in ".tga" lets a header without signature count.
    picture::Picture decoded;
    // These are the bytes that decoded well as the first case, so the name alone makes the
    // difference.
    EXPECT_EQ(DecodeBytes(cases[0].bytes, decoded, false), Result::Unreadable);
    EXPECT_TRUE(picture::HasTgaEnding("gfx/a.TGA"));
    EXPECT_FALSE(picture::HasTgaEnding("gfx/a.tga.png"));
}

// ---- Hostile files --------------------------------------------------------------

// A progressive JPEG whose last scan is repeated: every copy is decoded again.
std::string WithRepeatedLastScan(const std::string& jpeg, int copies) {
    // Compressed JPEG data writes a zero after an FF byte, so FF DA found from the end is a real
    // scan header. The scan runs from there up to the two-byte end marker, which is left out here
    // and put back after the copies. The result holds the last scan copies + 1 times.
    const size_t lastScan = jpeg.rfind(std::string("\xFF\xDA", 2));
    const std::string scan = jpeg.substr(lastScan, jpeg.size() - 2 - lastScan);
    std::string out = jpeg.substr(0, jpeg.size() - 2);
    for (int i = 0; i < copies; ++i) out += scan;
    return out + std::string("\xFF\xD9", 2);
}

// The frame header of a baseline JPEG with its size replaced.
std::string WithJpegSize(std::string jpeg, uint16_t width, uint16_t height) {
    // After the marker come two length bytes and one precision byte, so the height stands at 5 and
    // 6 and the width at 7 and 8, high byte first: 16000 becomes 3E 80. A progressive file has
    // another frame marker, so this works on baseline files only.
    const size_t frame = jpeg.find(std::string("\xFF\xC0", 2));
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width);
    return jpeg;
}

struct HostileCase {
    const char* label;
    std::string bytes;
    bool tgaName;
    Result expected;
};

// Starts from good files and spoils one thing at a time, so a refusal can be put down to that one
// change.
std::vector<HostileCase> HostileCases() {
    PngPicture png;
    png.width = png.height = 32;
    png.colourType = PNG_COLOR_TYPE_RGB;
    png.samples.assign(32 * 32 * 3, 0x55);
    const std::string goodPng = EncodePng(png);
    const std::string goodJpeg = EncodeJpeg(Gradient(3, false, 64, 64));
    const std::string progressive = EncodeJpeg(Gradient(3, true, 64, 64));
    // A PCX header: what the graphics library decoded by content whatever
    // the file's name said.
    std::string pcx("\x0A\x05\x01\x08\0\0\0\0\x0F\0\x0F\0", 12);
    pcx += std::string(90, '\xCC');
    std::string bmp = "BM" + std::string(52, '\0');
    // A 40-byte information header for 16 x 16 pixels in one plane of 32 bits, its fields stored
    // low byte first. The string ends after the headers, with no pixel data at all.
    bmp[14] = 40;
    bmp[18] = bmp[22] = 16;
    bmp[26] = 1;
    bmp[28] = 32;
    bmp[34] = bmp[35] = bmp[36] = bmp[37] = '\xFF';  // data size: about 4 GB
    // Declares 4096 x 4096 pixels, 64 MiB once decoded, but brings one run packet: 0xFF means 128
    // repeats of the three bytes after it.
    std::string tooWideRows = TgaHeader(10, 4096, 4096, 24, 0) + "\xFF\x01\x02\x03";
    // The last 12 bytes of a PNG are its end chunk. The first 33 are the signature and header
    // chunk, which are swapped for ones declaring 16000 x 16000. The JPEG offset 14 is the length
    // of a three-component scan header, so no scan data remains. Only the 65000 x 65000 JPEG
    // expects TooLarge. The cut TGA needs 4 * 4 * 3 = 48 pixel bytes and has 20; the cut packet
    // has one of its three colour bytes; index 2 is one past a map of two entries.
    return {
        {"a PCX named like a PNG", pcx, false, Result::Unreadable},
        {"a PCX named like a TGA", pcx, true, Result::Unreadable},
        {"a bitmap with a data size of 4 GB", bmp, false, Result::Unreadable},
        {"GIF", "GIF89a" + std::string(40, '\0'), false, Result::Unreadable},
        {"empty", "", true, Result::Unreadable},
        {"a PNG cut short", goodPng.substr(0, goodPng.size() / 2), false, Result::Unreadable},
        {"a PNG without its end", goodPng.substr(0, goodPng.size() - 12), false,
         Result::Unreadable},
        {"a PNG whose rows its data cannot hold",
         imagetest::PngHeaderOnly(16000, 16000) + goodPng.substr(33), false, Result::Unreadable},
        {"a JPEG cut in its data", goodJpeg.substr(0, goodJpeg.size() / 2), false,
         Result::Unreadable},
        {"a JPEG cut after its scan header",
         goodJpeg.substr(0, goodJpeg.find(std::string("\xFF\xDA", 2)) + 14), false,
         Result::Unreadable},
        {"a JPEG of only its signature", std::string("\xFF\xD8\xFF", 3), false,
         Result::Unreadable},
        {"a progressive JPEG cut short", progressive.substr(0, progressive.size() * 2 / 3), false,
         Result::Unreadable},
        {"a JPEG whose pixels its data cannot hold", WithJpegSize(goodJpeg, 16000, 16000), false,
         Result::Unreadable},
        {"a JPEG above the size limit", WithJpegSize(goodJpeg, 65000, 65000), false,
         Result::TooLarge},
        {"a JPEG of endless scans", WithRepeatedLastScan(progressive, 600), false,
         Result::Unreadable},
        {"a coded TGA whose pixels its data cannot hold", tooWideRows, true, Result::Unreadable},
        {"a TGA cut in its pixels", TgaHeader(2, 4, 4, 24, 0) + std::string(20, '\x10'), true,
         Result::Unreadable},
        {"a coded TGA cut in a packet", TgaHeader(10, 4, 1, 24, 0) + "\x83\x01", true,
         Result::Unreadable},
        {"a TGA colour index beyond its map",
         TgaHeader(1, 1, 1, 8, 0, 2, 24) + std::string(6, '\x10') + "\x02", true,
         Result::Unreadable},
        {"a TGA of an unknown kind", TgaHeader(5, 4, 4, 24, 0) + std::string(48, '\0'), true,
         Result::Unreadable},
    };
}

TEST(PictureDecoder, HostileFilesAreRefusedQuicklyAndWithinTheirSize) {
    for (const HostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.label);
        // Nothing beyond a few MB: the file's pixels could not come to more.
        const bool ended = testsupport::RunsWithinMemory(32u << 20, [&c] {
            picture::Picture decoded;
            // A wrong result ends the process with code 1, and so do pixels left in the picture,
            // because a refused file must not hand out a buffer. The exit code carries the verdict
            // out of the callback.
            if (DecodeBytes(c.bytes, decoded, c.tgaName) != c.expected || decoded.pixels)
                std::_Exit(1);
        });
        EXPECT_TRUE(ended);
    }
}

}  // namespace

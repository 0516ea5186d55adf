/*
 * Turns chosen samples into picture files held in memory strings: PNG through libpng, JPEG through
 * libjpeg, and TGA as a bare header to which the caller appends the pixels. Both library paths set
 * the format first, then write the rows, finish the stream and free the encoder. They share no
 * state. The samples must fill the declared size, as the encoders index them without checking. A
 * libpng error gives an empty string, whereas libjpeg's standard handler ends the process.
 */
#include "PictureEncoders.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace picturetest {

namespace {

// libpng calls this for each piece of output. The pointer it gives back is the string registered
// with png_set_write_fn.
void PngAppend(png_structp png, png_bytep data, size_t count) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), count);
}
// The string needs no flushing. libpng still gets a function, because with null it would fall back
// to its default, which flushes a FILE.
void PngFlush(png_structp) {}

int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

}  // namespace

std::string EncodePng(const PngPicture& picture) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Rows packed as the file stores them: high bits first, 16-bit big-endian.
    const int channels = Channels(picture.colourType);
    std::vector<std::vector<uint8_t>> rows(picture.height);
    for (uint32_t y = 0; y < picture.height; ++y) {
        std::vector<uint8_t>& row = rows[y];
        // Rounds up to whole bytes: 13 samples of 4 bits are 52 bits, so 7 bytes. The zero fill
        // matters, since small samples are merged into the row with an or.
        row.assign((static_cast<size_t>(picture.width) * channels * picture.depth + 7) / 8, 0);
        for (uint32_t i = 0; i < picture.width * static_cast<uint32_t>(channels); ++i) {
            const uint16_t sample = picture.samples[y * picture.width * channels + i];
            if (picture.depth == 16) {
                row[i * 2] = static_cast<uint8_t>(sample >> 8);
                row[i * 2 + 1] = static_cast<uint8_t>(sample);
            } else if (picture.depth == 8) {
                row[i] = static_cast<uint8_t>(sample);
            } else {
                const size_t bit = static_cast<size_t>(i) * picture.depth;
                // The first sample goes into the high bits: at depth 4, sample 0 is shifted by 4
                // and sample 1 by 0. A sample larger than its depth allows would spill into its
                // neighbour.
                row[bit / 8] |= static_cast<uint8_t>(sample << (8 - picture.depth - bit % 8));
            }
        }
    }
    // libpng reports an error by jumping back here with a non-zero value, so this stands before
    // the calls that write.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, PngAppend, PngFlush);
    png_set_IHDR(png, info, picture.width, picture.height, picture.depth, picture.colourType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Splits 0xRRGGBB into bytes; whatever lies above the low 24 bits is dropped.
    std::vector<png_color> palette;
    for (uint32_t rgb : picture.palette)
        palette.push_back(png_color{static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                                    static_cast<png_byte>(rgb)});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    std::vector<uint8_t> alpha = picture.paletteAlpha;
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    // -1 stands for no transparent grey, because 0 is a valid one, black. The value is in the
    // file's own depth, not scaled to 8 bits.
    if (picture.transparentGrey >= 0) {
        png_color_16 grey{};
        grey.gray = static_cast<png_uint_16>(picture.transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    // Writes the header chunks, so the palette and transparency have to be set before this call.
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    // png_write_image takes all rows at once and makes the interlace passes itself.
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string EncodeJpeg(const JpegPicture& picture, int quality) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    // Starting from null and 0, libjpeg allocates the buffer and replaces it as the file grows.
    // Both variables hold their final values after jpeg_finish_compress, and the buffer is then
    // the caller's to free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = picture.width;
    encoder.image_height = picture.height;
    encoder.input_components = picture.components;
    encoder.in_color_space = picture.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Derives the components from the colour space set above. It has to come before the quality,
    // sampling and progression calls, which change what it sets up.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    // Full-size colour planes: the decoded colours then stay close to the source.
    for (int i = 0; i < encoder.num_components; ++i) {
        encoder.comp_info[i].h_samp_factor = 1;
        encoder.comp_info[i].v_samp_factor = 1;
    }
    if (picture.progressive) jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The const_cast is there
    // because libjpeg's row type is not const, though it only reads the row.
    while (encoder.next_scanline < picture.height) {
        JSAMPROW row = const_cast<uint8_t*>(picture.samples.data()) +
                       static_cast<size_t>(encoder.next_scanline) * picture.width * picture.components;
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

// Two-byte fields are stored low byte first: a width of 4096 becomes 00 10. The colour map flag
// follows from mapLength, so a header with a map needs no further argument.
std::string TgaHeader(int type, uint32_t width, uint32_t height, int bits, int descriptor,
                      int mapLength, int mapBits) {
    std::string header(18, '\0');
    header[1] = mapLength > 0 ? 1 : 0;
    header[2] = static_cast<char>(type);
    header[5] = static_cast<char>(mapLength);
    header[6] = static_cast<char>(mapLength >> 8);
    header[7] = static_cast<char>(mapBits);
    header[12] = static_cast<char>(width);
    header[13] = static_cast<char>(width >> 8);
    header[14] = static_cast<char>(height);
    header[15] = static_cast<char>(height >> 8);
    header[16] = static_cast<char>(bits);
    header[17] = static_cast<char>(descriptor);
    return header;
}

}  // namespace picturetest

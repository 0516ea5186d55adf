/*
 * Turns the bytes of a PNG, JPEG or TGA file in memory into a block of 8-bit B, G, R, A pixels,
 * top row first. Decode picks the format by the leading bytes, and tries TGA, which has no
 * signature there, only for a matching name and a plausible header. Each decoder weighs the
 * picture's size, and what so few bytes could unpack to, before it allocates pixels. libpng and
 * libjpeg report errors by long jumps, so their state sits in a job owned by the caller of the
 * function that calls setjmp, which frees it on success and failure alike.
 */
#include "PictureDecoder.h"

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace picture {

namespace {

// Deflate packs at most 1032 bytes into one.
constexpr uint64_t kDeflateRatio = 1032;
// A Huffman-coded JPEG spends at least one bit on every 8x8 block of a
// component: more pixels than that cannot come out of the file's bytes.
constexpr uint64_t kJpegPixelsPerByte = 8 * 64;
// Progressive JPEGs with thousands of scans take minutes to decode; real
// encoders write about ten.
constexpr int kMaxJpegScans = 500;

// Counts four bytes a pixel, whatever the file stores: 1024 x 1024 needs 4194304 bytes. A side of
// zero does not fit either.
bool SizeFits(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width * height * 4 <= kMaxBytes;
}

// The size is written first, so it can still be reported when the memory is refused. The pixels
// start uninitialised, so a decoder must write every one before it returns Ok. Callers check
// SizeFits beforehand.
bool Allocate(Picture& out, uint32_t width, uint32_t height) {
    out.width = width;
    out.height = height;
    out.pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 4]);
    return out.pixels != nullptr;
}

// Writes the lowest byte first on any machine: 0xFF112233 is stored as 33 22 11 FF, which is B, G,
// R, A.
void PutArgb(uint8_t* pixel, uint32_t argb) {
    pixel[0] = static_cast<uint8_t>(argb);
    pixel[1] = static_cast<uint8_t>(argb >> 8);
    pixel[2] = static_cast<uint8_t>(argb >> 16);
    pixel[3] = static_cast<uint8_t>(argb >> 24);
}

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }

// ---- PNG ----------------------------------------------------------------------

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Read position in the file's bytes, which are borrowed and not owned. position never exceeds
// size, and PngRead relies on that when it subtracts.
struct PngInput {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

void PngRead(png_structp png, png_bytep target, size_t count) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding to the position, so a huge count cannot wrap
    // around. png_error does not return, so the copy below runs only when all the bytes are there.
    if (count > input->size - input->position) png_error(png, "cut short");
    std::memcpy(target, input->data + input->position, count);
    input->position += count;
}

// libpng demands that its error handler never return. The jump lands in RunPng and the message is
// dropped.
void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngIgnore(png_structp, png_const_charp) {}

// Everything a jump out of libpng must find intact lives outside the frame
// that called setjmp.
struct PngJob {
    PngInput input;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // One pointer per row into the picture's pixels, as png_read_image expects. Held here so that
    // it is freed after a jump as well.
    std::unique_ptr<png_bytep[]> rows;
    Picture picture;
};

Result RunPng(PngJob& job) {
    // Must be set before the first libpng call below that can fail. A jump skips destructors, so
    // no object that owns memory may be a local of this function; put it in PngJob.
    if (setjmp(png_jmpbuf(job.png))) return Result::Unreadable;
    png_structp png = job.png;
    png_infop info = job.info;
    png_set_read_fn(png, &job.input, PngRead);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    if (!SizeFits(width, height)) return Result::Unreadable;
    // The stored rows, a filter byte before each, cannot be more than the
    // file's bytes can unpack to.
    const uint64_t stored = static_cast<uint64_t>(height) * (1 + png_get_rowbytes(png, info));
    // A file of 1000 bytes may claim at most 1033024 stored bytes. This stops a tiny file from
    // causing a huge allocation.
    if (stored > static_cast<uint64_t>(job.input.size) * kDeflateRatio + 1024)
        return Result::Unreadable;

    // Every kind of PNG ends as 8-bit B, G, R, A.
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Grey of 1, 2 or 4 bits is spread to the full 0 to 255 range, one byte per pixel, before it
    // is copied into three channels.
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte after the colours where there is none; pictures that already have
    // alpha, or gained it from a tRNS chunk, keep theirs.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Has to be asked for before png_read_update_info; png_read_image then merges the passes of an
    // interlaced picture into whole rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below are spaced width * 4 bytes apart. If the conversions had produced any
    // other row length, libpng would write across row borders or past the block.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return Result::Unreadable;

    if (!Allocate(job.picture, width, height)) return Result::TooLarge;
    job.rows.reset(new (std::nothrow) png_bytep[height]);
    if (!job.rows) return Result::TooLarge;
    for (png_uint_32 y = 0; y < height; ++y)
        job.rows[y] = job.picture.pixels.get() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, job.rows.get());
    // Reads the chunks after the pixels up to the end chunk, so a file cut off behind its last row
    // still fails.
    png_read_end(png, nullptr);
    return Result::Ok;
}

uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The signature takes 8 bytes and the chunk length 4, so the chunk type stands at 12, the width at
// 16 and the height at 20. Both numbers are big-endian.
Result DecodePng(const uint8_t* data, size_t size, Picture& out) {
    // The size stands in the header chunk that leads every PNG; it is judged
    // before libpng reads on through the chunks that follow it.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0 &&
        !SizeFits(Be32(data + 16), Be32(data + 20))) {
        out.width = Be32(data + 16);
        out.height = Be32(data + 20);
        return Result::TooLarge;
    }
    PngJob job;
    job.input.data = data;
    job.input.size = size;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngIgnore);
    if (!job.png) return Result::Unreadable;
    job.info = png_create_info_struct(job.png);
    Result result = job.info ? RunPng(job) : Result::Unreadable;
    // Reached after success, failure and a jump alike, since RunPng returns in each case. The info
    // pointer is passed only if it was made.
    png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
    // Moved out on failure too, so the caller learns the size of a picture that was too large;
    // Decode drops the pixels.
    out = std::move(job.picture);
    return result;
}

// ---- JPEG ---------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager{};
    jmp_buf jump;
    bool hitEnd = false;  // the entropy data ran into a marker
};

// libjpeg does not expect error_exit to return, so this jumps back to RunJpeg.
void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

void JpegMessage(j_common_ptr info, int level) {
    // Negative levels are warnings, the rest trace messages. Decoding goes on after a warning; the
    // one noted here is judged at the end of RunJpeg, together with whether the input ran out.
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<JpegErrors*>(info->err)->hitEnd = true;
}

void JpegQuiet(j_common_ptr) {}

// Reads from memory; past the end it hands out an end-of-image marker, as
// often as asked, so the decoder always finishes.
struct JpegInput {
    jpeg_source_mgr manager{};
    bool ended = false;
};

const JOCTET kJpegEnd[2] = {0xFF, JPEG_EOI};

void JpegStartInput(j_decompress_ptr) {}
void JpegEndInput(j_decompress_ptr) {}

// The whole file is the first buffer, so a call here means its bytes are used up. Returning TRUE
// says data is ready, so the decoder never suspends to wait for more.
boolean JpegFill(j_decompress_ptr info) {
    auto* input = reinterpret_cast<JpegInput*>(info->src);
    input->ended = true;
    input->manager.next_input_byte = kJpegEnd;
    input->manager.bytes_in_buffer = sizeof kJpegEnd;
    return TRUE;
}

// A skip past the end of the file becomes the end marker, because the pointer must not leave the
// buffer. Skipping exactly to the end leaves 0 bytes, and the next read then calls JpegFill.
void JpegSkip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    if (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
        JpegFill(info);
        return;
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

// libjpeg calls this repeatedly while it works, which allows a stop in the middle of
// jpeg_start_decompress, where the scans of a progressive file are read. No message is set up, as
// JpegFail does not look at one.
void JpegProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans)
        (*info->err->error_exit)(info);
}

// The decoder keeps pointers to the other members, so a job must not be copied or moved once
// RunJpeg has begun.
struct JpegJob {
    jpeg_decompress_struct decoder{};
    JpegErrors errors;
    JpegInput input;
    jpeg_progress_mgr progress{};
    size_t size = 0;
    Picture picture;
};

// Adobe writes CMYK inverted; both forms become RGB by the usual product.
void CmykRowToArgb(uint8_t* row, uint32_t width, bool inverted) {
    for (uint32_t x = 0; x < width; ++x) {
        uint8_t* p = row + static_cast<size_t>(x) * 4;
        uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            // After this step 255 means no ink in both forms. Plain full cyan, 255 0 0 0, becomes
            // 0 255 255 255 and ends as red 0, green 255, blue 255.
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Each colour is scaled by black, and the 127 rounds to the nearest value: 200 and 200
        // give 40127 / 255 = 157. The row is converted in place, which works because both forms
        // take four bytes and all four were read first.
        PutArgb(p, 0xFF000000u | ((c * k + 127) / 255) << 16 | ((m * k + 127) / 255) << 8 |
                       ((y * k + 127) / 255));
    }
}

Result RunJpeg(JpegJob& job, const uint8_t* data) {
    jpeg_decompress_struct& decoder = job.decoder;
    // Set before creation, because creating the decoder can already fail. As in RunPng, no local
    // here may own memory.
    if (setjmp(job.errors.jump)) return Result::Unreadable;
    // Creation clears every field but the error manager.
    jpeg_create_decompress(&decoder);
    job.input.manager.next_input_byte = data;
    job.input.manager.bytes_in_buffer = job.size;
    job.input.manager.init_source = JpegStartInput;
    job.input.manager.fill_input_buffer = JpegFill;
    job.input.manager.skip_input_data = JpegSkip;
    job.input.manager.resync_to_restart = jpeg_resync_to_restart;
    job.input.manager.term_source = JpegEndInput;
    // The source and the progress monitor are attached after creation, which would have cleared
    // them.
    decoder.src = &job.input.manager;
    job.progress.progress_monitor = JpegProgress;
    decoder.progress = &job.progress;
    if (jpeg_read_header(&decoder, TRUE) != JPEG_HEADER_OK) return Result::Unreadable;
    const uint32_t width = decoder.image_width;
    const uint32_t height = decoder.image_height;
    if (!SizeFits(width, height)) {
        job.picture.width = width;
        job.picture.height = height;
        return Result::TooLarge;
    }
    // A file of 1000 bytes may claim at most 512000 pixels.
    if (static_cast<uint64_t>(width) * height > job.size * kJpegPixelsPerByte)
        return Result::Unreadable;
    bool cmyk = false;
    switch (decoder.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        // libjpeg-turbo writes the fourth byte as 255, so these pictures come out opaque and in
        // the final byte order.
        case JCS_RGB: decoder.out_color_space = JCS_EXT_BGRA; break;
        case JCS_CMYK:
        case JCS_YCCK:
            // The library does not turn CMYK into RGB, so both four-colour kinds are fetched as
            // CMYK and converted row by row below.
            decoder.out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default: return Result::Unreadable;
    }
    decoder.mem->max_memory_to_use = static_cast<long>(kMaxBytes);
    jpeg_start_decompress(&decoder);
    // Rows are placed width * 4 bytes apart, so the decoder must agree on the size and on four
    // bytes a pixel before any row is written.
    if (decoder.output_width != width || decoder.output_height != height ||
        decoder.output_components != 4)
        return Result::Unreadable;
    if (!Allocate(job.picture, width, height)) return Result::TooLarge;
    while (decoder.output_scanline < height) {
        // output_scanline is the next row to come and is advanced by jpeg_read_scanlines, so the
        // target must be worked out before that call.
        JSAMPROW row = job.picture.pixels.get() + static_cast<size_t>(decoder.output_scanline) * width * 4;
        if (jpeg_read_scanlines(&decoder, &row, 1) != 1) return Result::Unreadable;
        if (cmyk) CmykRowToArgb(row, width, decoder.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&decoder);
    // Data that stopped inside the picture: a file cut short.
    if (job.input.ended && job.errors.hitEnd) return Result::Unreadable;
    return Result::Ok;
}

Result DecodeJpeg(const uint8_t* data, size_t size, Picture& out) {
    JpegJob job;
    job.size = size;
    // jpeg_std_error fills in the default handlers, so the ones of this file must be set after it.
    job.decoder.err = jpeg_std_error(&job.errors.manager);
    job.errors.manager.error_exit = JpegFail;
    job.errors.manager.emit_message = JpegMessage;
    job.errors.manager.output_message = JpegQuiet;
    Result result = RunJpeg(job, data);
    // Also valid after a failed creation: the decoder starts zeroed, and libjpeg frees nothing
    // while its memory manager is null.
    jpeg_destroy_decompress(&job.decoder);
    out = std::move(job.picture);
    return result;
}

// ---- TGA ----------------------------------------------------------------------

struct TgaHeader {
    uint32_t idLength, mapType, type, mapFirst, mapLength, mapBits;
    uint32_t width, height, bits, descriptor;
};

// Needs 18 readable bytes, which Decode checks first. The picture's origin in bytes 8 to 11 is not
// used.
TgaHeader ReadTgaHeader(const uint8_t* p) {
    return TgaHeader{p[0], p[1], p[2], Le16(p + 3), Le16(p + 5), p[7],
                     Le16(p + 12), Le16(p + 14), p[16], p[17]};
}

bool IsColourBits(uint32_t bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Only the kinds of TGA that exist: colour-mapped, true-colour and grey,
// plain or run-length coded, with the pixel sizes each allows.
bool TgaHeaderHolds(const TgaHeader& h) {
    // These checks stand in for the signature TGA lacks. They also guarantee what DecodeTga builds
    // on: a colour-mapped picture has a map with at least one entry, and the pixel sizes are ones
    // TgaColour knows.
    if (h.mapType > 1 || (h.mapType == 1 && !IsColourBits(h.mapBits))) return false;
    if (h.width == 0 || h.height == 0 || (h.descriptor & 0xC0) != 0) return false;
    switch (h.type) {
        case 1:
        case 9: return h.mapType == 1 && h.mapLength > 0 && (h.bits == 8 || h.bits == 16);
        case 2:
        case 10: return IsColourBits(h.bits);
        case 3:
        case 11: return h.bits == 8;
        default: return false;
    }
}

// One stored colour as ARGB. 32-bit pixels carry their alpha; the alpha
// bit of 16-bit ones counts only when the header declares alpha bits.
uint32_t TgaColour(const uint8_t* p, uint32_t bits, bool alphaBit) {
    switch (bits) {
        // The grey value is repeated in all three colours: 0x80 gives 0xFF808080.
        case 8: return 0xFF000000u | p[0] * 0x010101u;
        case 15:
        case 16: {
            const uint32_t v = Le16(p);
            // Widens five bits to eight by repeating the top ones, so the ends of the range are
            // kept: 31 becomes 255, 16 becomes 132 and 0 stays 0.
            const auto five = [](uint32_t c) { return (c << 3) | (c >> 2); };
            // Transparent only for a 16-bit colour whose top bit is clear in a file that declares
            // alpha bits; 15-bit colours are always opaque.
            const uint32_t alpha = bits == 16 && alphaBit && !(v & 0x8000) ? 0u : 0xFFu;
            return alpha << 24 | five((v >> 10) & 31) << 16 | five((v >> 5) & 31) << 8 |
                   five(v & 31);
        }
        case 24: return 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
        default:
            return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                   p[1] << 8 | p[0];
    }
}

Result DecodeTga(const uint8_t* data, size_t size, Picture& out) {
    const TgaHeader h = ReadTgaHeader(data);
    if (!SizeFits(h.width, h.height)) {
        out.width = h.width;
        out.height = h.height;
        return Result::TooLarge;
    }
    const bool alphaBit = (h.descriptor & 0x0F) != 0;
    size_t at = 18 + h.idLength;
    // From here on at never exceeds size, so the subtractions size - at below cannot wrap.
    if (at > size) return Result::Unreadable;
    std::vector<uint32_t> map;
    if (h.mapType == 1) {
        // Rounds up to whole bytes, so a 15-bit entry takes 2.
        const size_t entryBytes = (h.mapBits + 7) / 8;
        const size_t mapBytes = static_cast<size_t>(h.mapLength) * entryBytes;
        if (mapBytes > size - at) return Result::Unreadable;
        // A true-colour or grey file may carry a map as well. It is stepped over, and the empty
        // vector later tells colourAt that pixels hold colours and not indices.
        if (h.type == 1 || h.type == 9) {
            map.resize(h.mapLength);
            for (uint32_t i = 0; i < h.mapLength; ++i)
                map[i] = TgaColour(data + at + i * entryBytes, h.mapBits, alphaBit);
        }
        at += mapBytes;
    }
    const size_t pixelBytes = (h.bits + 7) / 8;
    const uint64_t count = static_cast<uint64_t>(h.width) * h.height;
    const uint64_t remaining = size - at;
    const bool coded = h.type >= 9;
    // A coded packet of a header byte and one pixel stands for 128 pixels.
    if (!coded && count * pixelBytes > remaining) return Result::Unreadable;
    // With 8-bit pixels and 10 bytes left, 5 packets fit and the limit is 5 * 128 + 128 = 768
    // pixels. The extra 128 makes up for the rounding of the division.
    if (coded && count > remaining / (1 + pixelBytes) * 128 + 128) return Result::Unreadable;
    if (!Allocate(out, h.width, h.height)) return Result::TooLarge;

    const bool topDown = (h.descriptor & 0x20) != 0;
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    const auto colourAt = [&](const uint8_t* p, uint32_t* argb) {
        if (map.empty()) {
            *argb = TgaColour(p, h.bits, alphaBit);
            return true;
        }
        const uint32_t index = h.bits == 8 ? p[0] : Le16(p);
        // Indices count from mapFirst: with mapFirst 16 and 4 entries, 18 names entry 2 and 20 is
        // refused. The first test keeps the unsigned subtraction from wrapping.
        if (index < h.mapFirst || index - h.mapFirst >= map.size()) return false;
        *argb = map[index - h.mapFirst];
        return true;
    };
    // Places the n-th pixel in file order. In a 4 x 3 picture stored bottom up, pixel 1 goes to
    // column 1 of row 2; if it also runs right to left, to column 2.
    const auto put = [&](uint64_t n, uint32_t argb) {
        uint32_t x = static_cast<uint32_t>(n % h.width);
        uint32_t y = static_cast<uint32_t>(n / h.width);
        if (rightToLeft) x = h.width - 1 - x;
        if (!topDown) y = h.height - 1 - y;
        PutArgb(out.pixels.get() + (static_cast<size_t>(y) * h.width + x) * 4, argb);
    };

    const uint8_t* p = data + at;
    const uint8_t* end = data + size;
    uint64_t n = 0;
    while (n < count) {
        // An uncoded file is treated as plain packets of one pixel without a header byte, so both
        // kinds share the loop.
        uint32_t run = 1;
        bool repeat = false;
        if (coded) {
            if (p >= end) return Result::Unreadable;
            repeat = (*p & 0x80) != 0;
            // The low seven bits hold the length less one: 0x83 repeats one pixel 4 times, 0x03 is
            // followed by 4 separate pixels.
            run = (*p & 0x7F) + 1u;
            ++p;
        }
        // Packets may run across row ends, as n counts through the whole picture. One that reaches
        // past the last pixel is cut there.
        for (uint32_t i = 0; i < run && n < count; ++i, ++n) {
            // A repeated pixel is checked once, because p stays on it until the packet is done;
            // separate pixels are checked one by one as p moves.
            if (i == 0 || !repeat) {
                if (static_cast<size_t>(end - p) < pixelBytes) return Result::Unreadable;
            }
            uint32_t argb = 0;
            if (!colourAt(p, &argb)) return Result::Unreadable;
            put(n, argb);
            if (!repeat) p += pixelBytes;
        }
        if (repeat) p += pixelBytes;
    }
    return Result::Ok;
}

}  // namespace

// Ignores case and accepts a bare ".tga"; a null or shorter name is no match. The casts are needed
// because tolower is undefined for negative characters.
bool HasTgaEnding(const char* name) {
    const size_t length = name ? std::strlen(name) : 0;
    if (length < 4) return false;
    const char* ending = name + length - 4;
    return ending[0] == '.' && std::tolower(static_cast<unsigned char>(ending[1])) == 't' &&
           std::tolower(static_cast<unsigned char>(ending[2])) == 'g' &&
           std::tolower(static_cast<unsigned char>(ending[3])) == 'a';
}

Result Decode(const uint8_t* data, size_t size, bool tgaName, Picture& out) {
    // Clears what the caller passed in, so no failure can leave an earlier picture behind.
    out = Picture();
    Result result = Result::Unreadable;
    if (!data) return result;
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        result = DecodePng(data, size, out);
    else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        result = DecodeJpeg(data, size, out);
    else if (tgaName && size >= 18 && TgaHeaderHolds(ReadTgaHeader(data)))
        result = DecodeTga(data, size, out);
    // Half-decoded pixels are dropped, while width and height stay, so that after TooLarge the
    // caller can still tell how big the picture was.
    if (result != Result::Ok) out.pixels.reset();
    return result;
}

}  // namespace picture

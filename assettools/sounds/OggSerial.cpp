/*
 * Gives an Ogg stream a chosen serial number by walking its pages in memory and patching each
 * header in place. The serial is covered by the page checksum, so that is renewed too. The file
 * variant loads the whole file, has the buffer variant patch it, and writes it back only on
 * success.
 */
#include "OggSerial.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace assets {

namespace {

// Ogg's page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected,
// starting from 0.
uint32_t OggCrc(const uint8_t* data, size_t size) {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

void PutLittle32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// On false, pages before the bad one are already changed, so the caller should drop the buffer.
bool SetOggSerial(std::vector<uint8_t>& bytes, uint32_t serial) {
    constexpr size_t kHeader = 27;
    size_t page = 0;
    while (page < bytes.size()) {
        if (bytes.size() - page < kHeader || bytes[page] != 'O' || bytes[page + 1] != 'g' ||
            bytes[page + 2] != 'g' || bytes[page + 3] != 'S')
            return false;
        const size_t segments = bytes[page + 26];
        if (bytes.size() - page < kHeader + segments) return false;
        // The segment table holds the body's size in parts: entries 255, 255 and 10 give 520, so
        // the page is 27 + 3 + 520 = 550 bytes.
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += bytes[page + kHeader + i];
        const size_t length = kHeader + segments + body;
        if (bytes.size() - page < length) return false;
        PutLittle32(&bytes[page + 14], serial);
        // The checksum is taken with its own field zero and the new serial in place.
        PutLittle32(&bytes[page + 22], 0);
        PutLittle32(&bytes[page + 22], OggCrc(&bytes[page], length));
        page += length;
    }
    // Empty input, as from an unreadable file, fails here.
    return page > 0;
}

bool SetOggSerialOfFile(const std::string& path, uint32_t serial) {
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!SetOggSerial(bytes, serial)) {
        std::fprintf(stderr, "make_sounds: '%s' is not an Ogg file of whole pages\n", path.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so late write errors reach the returned state.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace assets

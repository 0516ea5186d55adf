// A cursor over bytes already in memory for the save and map readers: every
// take is checked against the bytes that remain and fails whole, moving
// nothing, so a count read from a file can never carry a read past the end.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool HasData() const { return data_ != nullptr; }
    size_t Size() const { return size_; }
    size_t Position() const { return position_; }
    size_t Remaining() const { return size_ - position_; }

    // The next count bytes, or nullptr when fewer remain.
    const uint8_t* Take(size_t count) {
        if (count > size_ - position_) return nullptr;
        const uint8_t* at = data_ + position_;
        position_ += count;
        return at;
    }
    bool SeekTo(size_t position) {
        if (position > size_) return false;
        position_ = position;
        return true;
    }

    static uint16_t LittleEndian16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
    static uint32_t LittleEndian32(const uint8_t* b) {
        return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
};

/*
 * Implements the engFile stream calls over a string instead of an engine handle. The constructor
 * fixes the direction: a writing stream grows bytes_ at position_, a reading one moves through the
 * view memory_ over the same bytes. Neither can be reopened after Close.
 */
#include "framework/core/engMemoryFile.h"

#include <climits>
#include <cstring>

engMemoryFile::engMemoryFile() : writing_(true) {
    bytes_.reserve(4096);
    valid = true;
}

engMemoryFile::engMemoryFile(std::string bytes) : bytes_(std::move(bytes)) {
    // bytes_ never changes while reading, so the view stays good.
    memory_ = ByteReader(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size());
    valid = true;
}

void engMemoryFile::Close() {
    // bytes_ is left alone, so Bytes still returns the content after closing.
    valid = false;
    position_ = 0;
    memory_.SeekTo(0);
}

unsigned engMemoryFile::Read(void* destination, unsigned count, unsigned* got) {
    if (!CanRead() || count > memory_.Remaining()) return 0;
    if (count > 0) {
        if (!destination) return 0;
        std::memcpy(destination, memory_.Take(count), count);
    }
    if (got) *got = count;
    // An empty read returns 1, because 0 means failure.
    return count > 0 ? count : 1u;
}

unsigned engMemoryFile::Write(const void* source, unsigned count, unsigned* put) {
    // Subtracting from INT_MAX avoids overflow in the test and keeps the size within the int that
    // Tell and GetSize return.
    if (!CanWrite() || (count > 0 && !source) || count > static_cast<unsigned>(INT_MAX) - bytes_.size()) return 0;
    const char* data = static_cast<const char*>(source);
    if (position_ == bytes_.size())
        bytes_.append(data, count);
    else {
        // Writing may start inside the data and run past its end: with 10 bytes, position 8 and
        // count 4, the string grows to 12.
        if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
        std::memcpy(&bytes_[position_], data, count);
    }
    position_ += count;
    if (put) *put = count;
    return 1;
}

int engMemoryFile::Seek(int offset, int origin) {
    if (!IsValid()) return -1;
    const long long here = static_cast<long long>(Position());
    long long target;
    switch (origin) {
        case SEEK_FROM_START: target = offset; break;
        case SEEK_FROM_CURRENT: target = here + offset; break;
        case SEEK_FROM_END: target = static_cast<long long>(bytes_.size()) - offset; break;
        default: return -1;
    }
    if (target < 0 || target > static_cast<long long>(bytes_.size())) return -1;
    if (writing_)
        position_ = static_cast<size_t>(target);
    else
        memory_.SeekTo(static_cast<size_t>(target));
    return static_cast<int>(target);
}

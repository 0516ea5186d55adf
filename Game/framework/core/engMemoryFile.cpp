#include "framework/core/engMemoryFile.h"

#include <climits>
#include <cstring>

engMemoryFile::engMemoryFile() : writing_(true) {
    bytes_.reserve(4096);
    valid = true;
}

engMemoryFile::engMemoryFile(std::string bytes) : bytes_(std::move(bytes)) { valid = true; }

void engMemoryFile::Close() {
    valid = false;
    position_ = 0;
}

unsigned engMemoryFile::Read(void* destination, unsigned count, unsigned* got) {
    if (!CanRead() || count > bytes_.size() - position_) return 0;
    if (count > 0) {
        if (!destination) return 0;
        std::memcpy(destination, bytes_.data() + position_, count);
    }
    position_ += count;
    if (got) *got = count;
    return count > 0 ? count : 1u;
}

unsigned engMemoryFile::Write(const void* source, unsigned count, unsigned* put) {
    if (!CanWrite() || (count > 0 && !source) || count > static_cast<unsigned>(INT_MAX) - bytes_.size()) return 0;
    const char* data = static_cast<const char*>(source);
    if (position_ == bytes_.size())
        bytes_.append(data, count);
    else {
        if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
        std::memcpy(&bytes_[position_], data, count);
    }
    position_ += count;
    if (put) *put = count;
    return 1;
}

int engMemoryFile::Seek(int offset, int origin) {
    if (!IsValid()) return -1;
    long long target;
    switch (origin) {
        case SEEK_FROM_START: target = offset; break;
        case SEEK_FROM_CURRENT: target = static_cast<long long>(position_) + offset; break;
        case SEEK_FROM_END: target = static_cast<long long>(bytes_.size()) - offset; break;
        default: return -1;
    }
    if (target < 0 || target > static_cast<long long>(bytes_.size())) return -1;
    position_ = static_cast<size_t>(target);
    return static_cast<int>(position_);
}

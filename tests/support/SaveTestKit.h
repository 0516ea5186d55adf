// Helpers for tests of save-format code: the log lines a test provoked and
// little-endian byte strings built by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/core/engLog.h"

namespace savetest {

// The error lines written to the log while it lives.
struct LogErrors : engLog::Listener {
    LogErrors() { engLog::Instance()->AddListener(this); }
    ~LogErrors() override {
        if (engLog* log = engLog::PeekInstance()) log->RemoveListener(this);
    }
    LogErrors(const LogErrors&) = delete;
    LogErrors& operator=(const LogErrors&) = delete;
    void OnLogMessage(const wchar_t* text, unsigned level) override {
        if (level == engLog::LEVEL_ERROR) lines.push_back(testsupport::Narrow(text));
    }
    std::vector<std::string> lines;
};

// Appends fields the way a save file holds them.
struct Bytes {
    Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& U8(uint8_t v) {
        data.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& Raw(const std::string& s) {
        data += s;
        return *this;
    }
    // A save string: length + 1, the bytes, a zero.
    Bytes& Str(const std::string& s) {
        I32(static_cast<int32_t>(s.size() + 1));
        data += s;
        data.push_back('\0');
        return *this;
    }
    // Overwrites four bytes at offset.
    void PutI32(size_t offset, int32_t v) {
        for (int i = 0; i < 4; ++i)
            data[offset + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    }
    size_t size() const { return data.size(); }

    std::string data;
};

inline int32_t I32At(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(bytes.at(offset + i))} << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace savetest

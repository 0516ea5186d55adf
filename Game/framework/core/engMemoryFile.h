// A stream over bytes in memory, for formats that are built whole before
// one write to disk (or read from bytes already at hand): the same field
// readers and writers work on it as on an engFile, without one engine call
// per field.
#pragma once

#include <string>

#include "framework/core/engFile.h"

class engMemoryFile : public engFile {
public:
    // An empty stream open for writing.
    engMemoryFile();
    // A stream open for reading the bytes.
    explicit engMemoryFile(std::string bytes);

    bool Open(const wchar_t*, int, bool = false) override { return false; }
    bool OpenUtf8(const char*, int, bool = false) override { return false; }
    void Close() override;
    unsigned Read(void* destination, unsigned count, unsigned* got = nullptr) override;
    unsigned Write(const void* source, unsigned count, unsigned* put = nullptr) override;
    int Seek(int offset, int origin) override;
    int Tell() override { return IsValid() ? static_cast<int>(Position()) : -1; }
    int GetSize() override { return IsValid() ? static_cast<int>(bytes_.size()) : 0; }
    bool IsEof() override { return !IsValid() || Position() == bytes_.size(); }
    bool CanRead() const override { return IsValid() && !writing_; }
    bool CanWrite() const override { return IsValid() && writing_; }

    const std::string& Bytes() const { return bytes_; }
    // Room for that many bytes, so that a large write does not regrow.
    void Reserve(size_t size) { bytes_.reserve(size); }

private:
    // A reading stream keeps its place in memory_, a writing one here.
    size_t Position() const { return writing_ ? position_ : memory_.Position(); }

    std::string bytes_;
    size_t position_ = 0;
    bool writing_ = false;
};

// The game program's file object over one engine file handle. Mode 3 loads
// the whole file at open and serves reads and seeks from memory; saves, XML
// documents, the log and the profile all go through this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/ByteReader.h"
#include "framework/core/engObject.h"

class engFile : public engObject {
public:
    enum : int {
        MODE_READ = 0,
        MODE_APPEND = 1,
        MODE_WRITE = 2,    // create or truncate; the engine makes missing folders
        MODE_MEMORY = 3,   // read the whole file into memory at open
    };
    enum : int {
        SEEK_FROM_START = 0,
        SEEK_FROM_CURRENT = 1,
        SEEK_FROM_END = 2,
    };

    engFile() = default;
    // Opens at once (resource flag off); IsOpen tells the result.
    engFile(const wchar_t* path, int mode);
    engFile(const engFile&) = delete;
    engFile& operator=(const engFile&) = delete;
    ~engFile() override;

    void Refresh() override;
    void Release() override;

    // resource: read without trying the language folder first.
    virtual bool Open(const wchar_t* path, int mode, bool resource = false);
    virtual bool OpenUtf8(const char* path, int mode, bool resource = false);
    virtual void Close();
    // Non-zero on success. A memory read that would pass the end fails whole
    // and moves nothing; an engine read reports the bytes it got in got.
    virtual unsigned Read(void* destination, unsigned count, unsigned* got = nullptr);
    virtual unsigned Write(const void* source, unsigned count, unsigned* put = nullptr);
    virtual int Seek(int offset, int origin);
    virtual int Tell();
    virtual int GetSize();
    virtual const wchar_t* GetPath() const { return path_.c_str(); }
    virtual bool IsEof();
    virtual bool IsOpen() const { return IsValid(); }
    virtual bool CanRead() const;
    virtual bool CanWrite() const;

    int GetMode() const { return mode_; }

    // The bytes of an open stream held whole in memory, so that field readers
    // take them straight from there; nullptr for a stream read through the
    // engine or open for writing.
    ByteReader* Memory() { return valid && memory_.HasData() ? &memory_ : nullptr; }

protected:
    bool HasImage() const { return image_ != nullptr; }

    // Reads, seeks and sizes of a memory stream; the deriving class that
    // sets it keeps the bytes alive.
    ByteReader memory_;

private:
    bool LoadImage(const wchar_t* path);

    std::wstring path_;
    int32_t handle_ = -1;
    int32_t mode_ = MODE_READ;
    std::unique_ptr<uint8_t[]> image_;
};

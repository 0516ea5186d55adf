/*
 * Opens, reads, writes and seeks files through g_Engine, with a second path that serves reads from
 * memory. Open stores the engine handle, and for MODE_MEMORY hands it to LoadImage, which replaces
 * it with image_ and the view memory_. From then on the presence of image_ decides in Read, Seek,
 * Tell, GetSize and IsEof whether the memory or the engine answers. The flag valid marks the
 * object as open, and Close resets it together with the handle, the path and the image.
 */
#include "framework/core/engFile.h"

#include <climits>
#include <cstring>
#include <new>

#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"

engFile::engFile(const wchar_t* path, int mode) { Open(path, mode, false); }

// Inside a destructor the virtual call resolves to engFile's own Close, not to an override of a
// deriving class.
engFile::~engFile() { Close(); }

void engFile::Refresh() {
    // This only ever raises valid. An object that is already valid stays so even when the handle
    // is gone, which memory mode depends on.
    if (!valid) valid = handle_ != IEngine::INVALID_HANDLE;
}

void engFile::Release() { Close(); }

bool engFile::Open(const wchar_t* path, int mode, bool resource) {
    // The previous file is closed before handle_ is overwritten, so one object can be opened
    // repeatedly without losing a handle.
    Close();
    mode_ = mode;
    if (!g_Engine || !path) return false;
    switch (mode) {
        case MODE_READ:
        case MODE_MEMORY:
            handle_ = resource ? g_Engine->OpenResourceFile(path)
                               : g_Engine->OpenFile(path, IEngine::FILE_READ);
            break;
        case MODE_APPEND:
            handle_ = g_Engine->OpenFile(path, IEngine::FILE_APPEND);
            break;
        case MODE_WRITE:
            handle_ = g_Engine->OpenFile(path, IEngine::FILE_WRITE);
            break;
        default:
            return false;
    }
    if (mode == MODE_MEMORY) {
        // valid must be set while the handle still exists, because LoadImage closes it and leaves
        // INVALID_HANDLE. The later Refresh then finds valid already true and keeps it.
        Refresh();
        if (valid && !LoadImage(path)) {
            Close();
            return false;
        }
    }
    Refresh();
    if (valid) path_ = path;
    return IsValid();
}

// Reads the open handle whole into the memory image and closes it. A file
// that delivers fewer bytes than its size (shrunk or damaged underneath) is
// refused rather than served with a tail of undefined bytes.
bool engFile::LoadImage(const wchar_t* path) {
    const int size = g_Engine->GetFileSize(handle_);
    bool ok = size >= 0;
    if (ok) {
        // One byte more than the file keeps a zero-size image distinct from none.
        image_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
        ok = image_ != nullptr;
    }
    if (ok && size > 0) ok = g_Engine->ReadFile(handle_, image_.get(), 1, size) == size;
    g_Engine->CloseFile(handle_);
    handle_ = IEngine::INVALID_HANDLE;
    if (!ok) {
        image_.reset();
        std::string line = "engFile::Open() Can't read whole file '%1'";
        FormatArg(line, TextConverter::Instance()->WideToUtf8(path));
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, line));
        return false;
    }
    // The view covers size bytes and leaves out the extra allocated one, so a file of 10 bytes
    // ends at position 10.
    memory_ = ByteReader(image_.get(), static_cast<size_t>(size));
    return true;
}

bool engFile::OpenUtf8(const char* path, int mode, bool resource) {
    std::wstring wide = TextConverter::Instance()->Utf8ToWide(path);
    return Open(wide.c_str(), mode, resource);
}

void engFile::Close() {
    if (!valid) return;
    // In memory mode the handle was already given back by LoadImage, so this test prevents closing
    // it twice.
    if (handle_ != IEngine::INVALID_HANDLE && g_Engine) g_Engine->CloseFile(handle_);
    handle_ = IEngine::INVALID_HANDLE;
    path_.clear();
    valid = false;
    image_.reset();
    memory_ = ByteReader();
}

bool engFile::CanRead() const {
    return IsValid() && (mode_ == MODE_READ || mode_ == MODE_MEMORY);
}

bool engFile::CanWrite() const {
    return IsValid() && (mode_ == MODE_APPEND || mode_ == MODE_WRITE);
}

unsigned engFile::Read(void* destination, unsigned count, unsigned* got) {
    if (!CanRead()) return 0;
    if (image_) {
        // Compared against what remains, so a huge count cannot wrap around.
        if (count > memory_.Remaining()) return 0;
        if (count > 0) {
            if (!destination) return 0;
            std::memcpy(destination, memory_.Take(count), count);
        }
        if (got) *got = count;
        return count;
    }
    // The engine takes the count as an int; a larger unsigned value would not fit and is refused
    // before the cast.
    if (!g_Engine || count > static_cast<unsigned>(INT_MAX)) return 0;
    const int n = g_Engine->ReadFile(handle_, destination, 1, static_cast<int>(count));
    if (got) *got = n > 0 ? static_cast<unsigned>(n) : 0u;
    // Only a complete read succeeds: if 100 bytes are asked for and the engine returns 60, the
    // result is 0 while got holds 60. A negative engine result also gives 0, with got set to 0.
    return n >= 0 && static_cast<unsigned>(n) == count ? 1u : 0u;
}

unsigned engFile::Write(const void* source, unsigned count, unsigned* put) {
    if (!CanWrite() || !g_Engine || count > static_cast<unsigned>(INT_MAX)) return 0;
    const int n = g_Engine->WriteFile(handle_, source, 1, static_cast<int>(count));
    if (put) *put = n > 0 ? static_cast<unsigned>(n) : 0u;
    return n >= 0 && static_cast<unsigned>(n) == count ? 1u : 0u;
}

int engFile::Seek(int offset, int origin) {
    if (!IsValid()) return -1;
    if (image_) {
        // The sum is formed in 64 bits, so position plus offset cannot overflow an int before the
        // range check.
        const int64_t size = static_cast<int64_t>(memory_.Size());
        const int64_t here = static_cast<int64_t>(memory_.Position());
        int64_t target;
        switch (origin) {
            case SEEK_FROM_START: target = offset; break;
            case SEEK_FROM_CURRENT: target = here + offset; break;
            // An offset from the end counts backwards: with size 100, offset 10 lands on 90, and a
            // negative offset is refused as past the end.
            case SEEK_FROM_END: target = size - offset; break;
            default: return -1;
        }
        // The position just after the last byte is allowed, and IsEof is true there. A refused
        // seek leaves the position as it was.
        if (target < 0 || target > size) return -1;
        memory_.SeekTo(static_cast<size_t>(target));
        return static_cast<int>(target);
    }
    if (!g_Engine || origin < SEEK_FROM_START || origin > SEEK_FROM_END) return -1;
    return g_Engine->SeekFile(handle_, offset, origin);
}

int engFile::Tell() {
    if (!IsValid()) return -1;
    if (image_) return static_cast<int>(memory_.Position());
    // The position comes from a seek by zero from the current place, which does not move the
    // stream.
    return g_Engine ? g_Engine->SeekFile(handle_, 0, SEEK_FROM_CURRENT) : -1;
}

int engFile::GetSize() {
    if (!IsValid()) return 0;
    if (image_) return static_cast<int>(memory_.Size());
    return g_Engine ? g_Engine->GetFileSize(handle_) : 0;
}

bool engFile::IsEof() {
    if (!IsValid()) return true;
    if (image_) return memory_.Remaining() == 0;
    return g_Engine ? g_Engine->IsEndOfFile(handle_) : true;
}

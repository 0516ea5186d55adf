/*
 * Writes a crash report as magic bytes, a version and a run of sections, each led by a kind and
 * the count of bytes that follow. WriteCrashDump passes one DumpWriter through the section
 * writers, so their order is the order in the file. Small fields gather in the writer's buffer,
 * while stack and map bytes go straight to the descriptor. A length not known beforehand is
 * patched once its bytes are out. A failed buffer write or patch stays recorded and makes the
 * result false.
 */
#include "crash/CrashDump.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#if defined(TOLVANE_SANITIZE)
#include <sanitizer/asan_interface.h>
#endif

#include "crash/FixedText.h"
#include "crash/ProcMaps.h"

namespace crash {

namespace {

// Buffered little-endian output to one file descriptor.
class DumpWriter {
public:
    explicit DumpWriter(int fd) : fd_(fd) {}

    void U8(uint8_t v) { Byte(v); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) Byte(p[i]);
    }
    // Writes what is buffered; the file position is then the logical one.
    bool Flush() {
        if (used_ > 0 && WriteAll(fd_, buffer_, used_) != used_) ok_ = false;
        written_ += used_;
        used_ = 0;
        return ok_;
    }
    // Memory that may be unreadable: the kernel refuses it with an error
    // instead of a fault. Returns the bytes that made it to the file.
    size_t Direct(const void* data, size_t size) {
        // Buffered bytes go first, or the direct ones would land ahead of them. A short write here
        // leaves ok_ alone, since unreadable memory is expected and the caller corrects the
        // length.
        Flush();
        size_t done = WriteAll(fd_, data, size);
        written_ += done;
        return done;
    }
    uint64_t Position() const { return written_ + used_; }
    // Rewrites a uint32 at an earlier position; the buffer must be flushed.
    void Patch(uint64_t position, uint32_t v) {
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
        // pwrite leaves the file offset where it was, so later sections still go on at the end.
        if (pwrite(fd_, bytes, 4, static_cast<off_t>(position)) != 4) ok_ = false;
    }
    bool Ok() const { return ok_; }

private:
    void Byte(uint8_t v) {
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = v;
    }

    int fd_;
    uint8_t buffer_[4096];
    size_t used_ = 0;
    uint64_t written_ = 0;
    bool ok_ = true;
};

// Null counts as empty, so a fault without a reason gets no reason section.
size_t TextLength(const char* text) {
    size_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

void WriteFault(DumpWriter& out, const FaultInfo& fault, int64_t unixTime) {
    out.U32(kSectionFault);
    // Two uint32, two single bytes and three uint64: 8 + 2 + 24 = 34. A field added below must
    // change this number too.
    out.U32(34);
    out.U32(static_cast<uint32_t>(fault.signal));
    out.U32(static_cast<uint32_t>(fault.code));
    out.U8(fault.hasAccess ? 1 : 0);
    out.U8(fault.write ? 1 : 0);
    out.U64(fault.accessAddress);
    out.U64(fault.instructionAddress);
    out.U64(static_cast<uint64_t>(unixTime));
}

void WriteRegisters(DumpWriter& out, const FaultInfo& fault) {
    if (!fault.hasRegisters) return;
    uint32_t length = 4;
    // A length byte, the name and its 8-byte value: a three-letter name adds 12.
    for (const char* name : kRegisterNames) length += 1 + static_cast<uint32_t>(TextLength(name)) + 8;
    out.U32(kSectionRegisters);
    out.U32(length);
    out.U32(kRegisterCount);
    for (int i = 0; i < kRegisterCount; ++i) {
        size_t n = TextLength(kRegisterNames[i]);
        out.U8(static_cast<uint8_t>(n));
        out.Bytes(kRegisterNames[i], n);
        out.U64(fault.registers[i]);
    }
}

void WriteFrames(DumpWriter& out, const FaultInfo& fault) {
    uint32_t count = static_cast<uint32_t>(fault.frameCount > 0 ? fault.frameCount : 0);
    out.U32(kSectionFrames);
    out.U32(4 + 8 * count);
    out.U32(count);
    for (uint32_t i = 0; i < count; ++i) out.U64(fault.frames[i]);
}

void WriteStack(DumpWriter& out, const FaultInfo& fault) {
    Mapping stack;
    size_t size = 0;
    // A stack pointer outside readable memory (an overflow) leaves no bytes.
    if (fault.stackPointer && FindMapping(fault.stackPointer, stack) && stack.readable) {
        // The copy runs from the stack pointer up to the mapping's end, cut at the limit.
        size = stack.end - fault.stackPointer;
        if (size > kDumpStackBytes) size = kDumpStackBytes;
    }
    out.U32(kSectionStack);
    uint64_t lengthAt = out.Position();
    out.U32(static_cast<uint32_t>(8 + size));
    out.U64(fault.stackPointer);
    if (size == 0) return;
#if defined(TOLVANE_SANITIZE)
    // The stack goes out as it lies, the red zones between its frames too:
    // AddressSanitizer is told the copy is meant.
    __asan_unpoison_memory_region(reinterpret_cast<const void*>(fault.stackPointer), size);
#endif
    size_t written = out.Direct(reinterpret_cast<const void*>(fault.stackPointer), size);
    // When 4096 of 8192 bytes were readable, the length goes from 8200 to 4104, so the next
    // section is still found. Direct has already flushed, as Patch needs.
    if (written != size) out.Patch(lengthAt, static_cast<uint32_t>(8 + written));
}

void WriteMap(DumpWriter& out) {
    int map = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (map < 0) return;
    out.U32(kSectionMap);
    uint64_t lengthAt = out.Position();
    // The map's size is known only after reading it to the end, so zero holds the place.
    out.U32(0);
    // If the first read gives nothing, Direct never runs, and the patch below would find its bytes
    // still in the buffer.
    out.Flush();
    uint64_t total = 0;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(map, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += out.Direct(chunk, static_cast<size_t>(n));
    }
    close(map);
    out.Patch(lengthAt, static_cast<uint32_t>(total));
}

void WriteReason(DumpWriter& out, const FaultInfo& fault) {
    size_t n = TextLength(fault.reason);
    if (n == 0) return;
    out.U32(kSectionReason);
    out.U32(static_cast<uint32_t>(n));
    out.Bytes(fault.reason, n);
}

}  // namespace

bool WriteCrashDump(const char* path, const FaultInfo& fault, int64_t unixTime) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    DumpWriter out(fd);
    out.Bytes(kDumpMagic, sizeof kDumpMagic);
    out.U32(kDumpVersion);
    WriteFault(out, fault, unixTime);
    WriteRegisters(out, fault);
    WriteFrames(out, fault);
    WriteStack(out, fault);
    WriteMap(out);
    WriteReason(out, fault);
    bool ok = out.Flush();
    // close comes first in the test, so the descriptor is released even when the flush failed.
    return close(fd) == 0 && ok;
}

}  // namespace crash

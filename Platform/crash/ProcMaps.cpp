/*
 * Walks the kernel's list of this process's mappings with plain reads into stack buffers.
 * ForEachMapping cuts the stream into lines, ParseMapLine turns a line into a MapLine whose path
 * still points into that line, and the visitor decides whether to go on. FindMapping uses this to
 * copy out the mapping around an address, remembering on the way the latest file mapping seen at
 * offset 0 so that a later segment can be tied to its base.
 */
#include "crash/ProcMaps.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace crash {

namespace {

// Leaves p on the first character that is no hexadecimal digit, so the caller can test the
// separator there. False when there was no digit.
bool ReadHex(char*& p, uintptr_t& value) {
    value = 0;
    int digits = 0;
    for (;; ++p, ++digits) {
        char c = *p;
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else break;
        value = (value << 4) | d;
    }
    return digits > 0;
}

void SkipField(char*& p) {
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
}

void CopyText(char* to, size_t size, const char* from) {
    size_t i = 0;
    for (; from[i] && i + 1 < size; ++i) to[i] = from[i];
    to[i] = '\0';
}

bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

}  // namespace

bool ParseMapLine(char* text, MapLine& out) {
    char* p = text;
    if (!ReadHex(p, out.start) || *p++ != '-') return false;
    if (!ReadHex(p, out.end) || *p++ != ' ') return false;
    // Tested in order, so p[2] is looked at only when the text reaches that far.
    if (p[0] == '\0' || p[1] == '\0' || p[2] == '\0') return false;
    out.readable = p[0] == 'r';
    out.executable = p[2] == 'x';
    SkipField(p);
    if (!ReadHex(p, out.offset)) return false;
    while (*p == ' ') ++p;
    SkipField(p);  // device
    SkipField(p);  // inode
    // The rest of the line, spaces included, or the empty text at its end.
    out.path = p;
    return true;
}

bool ForEachMapping(bool (*visit)(const MapLine& line, void* context), void* context) {
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char chunk[4096];
    char line[kPathBytes + 256];
    size_t used = 0;
    bool going = true;
    while (going) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n && going; ++i) {
            char c = chunk[i];
            if (c != '\n') {
                // A line longer than the buffer keeps its beginning.
                if (used + 1 < sizeof line) line[used++] = c;
                continue;
            }
            line[used] = '\0';
            MapLine parsed;
            if (ParseMapLine(line, parsed)) going = visit(parsed, context);
            used = 0;
        }
    }
    close(fd);
    return true;
}

namespace {

struct FindContext {
    uintptr_t address;
    Mapping* out;
    bool found;
    uintptr_t baseStart;
    char basePath[kPathBytes];
};

bool VisitForFind(const MapLine& line, void* context) {
    auto& find = *static_cast<FindContext*>(context);
    if (line.offset == 0 && line.path[0]) {
        find.baseStart = line.start;
        CopyText(find.basePath, sizeof find.basePath, line.path);
    }
    // The end is exclusive: an address equal to it belongs to the next mapping.
    if (find.address < line.start || find.address >= line.end) return true;
    Mapping& out = *find.out;
    out.start = line.start;
    out.end = line.end;
    out.readable = line.readable;
    out.executable = line.executable;
    CopyText(out.path, sizeof out.path, line.path);
    // Without a remembered base for this path the offset is subtracted: a segment at 0x5000 with
    // offset 0x2000 gives 0x3000.
    out.moduleBase = line.path[0] && SameText(line.path, find.basePath)
                         ? find.baseStart
                         : line.start - line.offset;
    find.found = true;
    return false;
}

}  // namespace

bool FindMapping(uintptr_t address, Mapping& out) {
    FindContext context{address, &out, false, 0, {}};
    ForEachMapping(&VisitForFind, &context);
    return context.found;
}

}  // namespace crash

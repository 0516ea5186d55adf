// The process's memory map, read from /proc/self/maps line by line through a
// fixed buffer, so it can be consulted from a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace crash {

constexpr size_t kPathBytes = 4096;

// One line of the map; path points into the reader's buffer (empty for
// anonymous memory) and is valid during the visit only.
struct MapLine {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t offset = 0;  // into the mapped file
    bool readable = false;
    bool executable = false;
    const char* path = "";
};

// Calls visit for each line until it answers false. False when the map
// cannot be read.
bool ForEachMapping(bool (*visit)(const MapLine& line, void* context), void* context);

struct Mapping {
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool readable = false;
    bool executable = false;
    char path[kPathBytes] = {};
    // Where the file is loaded: the start of its mapping at file offset 0,
    // so that address - moduleBase is the address inside the file's image.
    uintptr_t moduleBase = 0;
};

// The mapping that holds address, if any.
bool FindMapping(uintptr_t address, Mapping& out);

// Parses one line of the map; false when it is not a map line.
bool ParseMapLine(char* text, MapLine& out);

}  // namespace crash

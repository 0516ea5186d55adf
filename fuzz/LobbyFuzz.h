// What the fuzz targets of the online lobby check after a peer's input.
#pragma once

#include <string>

#include "net/MultiplayerMaps.h"

namespace fuzzsupport {

// A match level file the lobby may settle on: none yet, or one of a map's.
inline bool KnownLevel(const std::string& file) {
    if (file.empty()) return true;
    for (const MultiplayerMap& map : multiplayerMaps)
        if (file == map.coopLevel || file == map.competitiveLevel) return true;
    return false;
}

}  // namespace fuzzsupport

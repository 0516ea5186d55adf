// The maps offered for multiplayer matches and the player's choices among
// them, as the multiplayer settings dialog shows them and the profile keeps
// them. The lobby fills the list; the dialog rewrites the order and flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MultiplayerMap {
    // Also the lobby data value "map".
    std::string name;
    std::string competitiveLevel;
    // Also the level of a single game.
    std::string coopLevel;
    // The settings dialog's "example" template that shows this map.
    int32_t templateIndex = 0;
    // The player allows this map in matchmaking.
    uint8_t enabled = 1;
};

inline std::vector<MultiplayerMap> multiplayerMaps;
// Indexes into multiplayerMaps in the player's order of priority.
inline std::vector<int32_t> multiplayerMapOrder;
// The co-operative ("coop") and versus ("pvp") switches of the dialog.
inline uint8_t coopMode = 1;
inline uint8_t versusMode = 1;

inline bool IsValidMapIndex(int index) { return index >= 0 && static_cast<size_t>(index) < multiplayerMaps.size(); }

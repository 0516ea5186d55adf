// The maps offered for multiplayer matches and the player's choices among
// them, as the multiplayer settings dialog shows them and the profile keeps
// them. The lobby fills the list; the dialog rewrites the order and flags.
#pragma once

#include <cstdint>
#include <vector>

struct MultiplayerMap {
    // The map's check box in the multiplayer settings dialog.
    uint8_t selected = 1;
};

inline std::vector<MultiplayerMap> multiplayerMaps;
// Indexes into multiplayerMaps in the dialog's order.
inline std::vector<int32_t> multiplayerMapOrder;
// The co-operative ("coop") and versus ("pvp") switches of the dialog.
inline uint8_t coopMode = 1;
inline uint8_t versusMode = 1;

inline bool IsValidMultiplayerMap(int index) {
    return index >= 0 && static_cast<size_t>(index) < multiplayerMaps.size();
}

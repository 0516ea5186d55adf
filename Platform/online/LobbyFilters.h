// The filters of a lobby list request, as every back end applies them to
// the lobbies it found: text equality and number comparisons keep or drop a
// lobby, near-value filters order what is kept.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "online/OnlineService.h"

namespace online {

using LobbyData = std::map<std::string, std::string>;

struct LobbyFilter {
    enum class Type { String, Numerical, NearValue };
    Type type = Type::String;
    std::string key;
    std::string text;       // String
    int32_t number = 0;     // Numerical, NearValue
    Comparison comparison = Comparison::Equal;
};

struct ListedLobby {
    LobbyId id = 0;
    LobbyData data;
};

// A lobby value as a decimal integer: optional minus, digits only, within
// 32 bits; nothing else reads as a number.
std::optional<int32_t> LobbyNumber(const std::string& value);

// The ids of the lobbies every filter keeps, nearest first for the
// near-value filters (in the order they were added), the found order kept
// between equals. A lobby without a filtered key is dropped; for a
// near-value key it goes last.
std::vector<LobbyId> ApplyLobbyFilters(const std::vector<ListedLobby>& found,
                                       const std::vector<LobbyFilter>& filters);

// The filters a service collects between list requests.
class LobbyFilterSet {
public:
    void AddString(const std::string& key, const std::string& value);
    void AddNumerical(const std::string& key, int32_t value, Comparison comparison);
    void AddNear(const std::string& key, int32_t value);
    // The filters so far; the set is empty afterwards.
    std::vector<LobbyFilter> Take();

private:
    LobbyFilter& Add(LobbyFilter::Type type, const std::string& key);

    std::vector<LobbyFilter> filters_;
};

}  // namespace online

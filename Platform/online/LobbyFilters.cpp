/*
 * Drops the lobbies that fail a text or number filter, sorts the rest by their distance to the
 * near-value filters and returns just the ids. Lobby values are strings, so both steps parse them
 * with LobbyNumber where they need a number. LobbyFilterSet gathers the filters beforehand, and
 * Take hands them over, leaving none for the next request. ApplyLobbyFilters works on pointers
 * into the caller's two lists, so neither may change while it runs.
 */
#include "online/LobbyFilters.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace online {

std::optional<int32_t> LobbyNumber(const std::string& value) {
    size_t i = 0;
    bool negative = false;
    if (!value.empty() && value[0] == '-') {
        negative = true;
        i = 1;
    }
    // Refuses "" and a lone "-". Ten digits at most keep the sum far inside 64 bits; leading zeros
    // count, so "00000000001" is no number.
    if (i >= value.size() || value.size() - i > 10) return std::nullopt;
    int64_t number = 0;
    for (; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9') return std::nullopt;
        number = number * 10 + (value[i] - '0');
    }
    if (negative) number = -number;
    // Checked after the sign is applied, because the range is lopsided: "-2147483648" passes,
    // "2147483648" does not.
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(number);
}

namespace {

bool Keeps(const LobbyFilter& filter, const LobbyData& data) {
    // A near-value filter never drops a lobby, even one without the key; Distance places that one
    // last.
    if (filter.type == LobbyFilter::Type::NearValue) return true;
    auto it = data.find(filter.key);
    if (it == data.end()) return false;
    // Text is compared exactly: "07" fails a text filter for "7" but passes a numerical one.
    if (filter.type == LobbyFilter::Type::String) return it->second == filter.text;
    std::optional<int32_t> number = LobbyNumber(it->second);
    if (!number) return false;
    switch (filter.comparison) {
        case Comparison::Equal: return *number == filter.number;
        case Comparison::GreaterOrEqual: return *number >= filter.number;
        case Comparison::LowerOrEqual: return *number <= filter.number;
    }
    return false;
}

// Distance of the lobby's value to the filter's; the largest for no number.
uint64_t Distance(const LobbyFilter& filter, const LobbyData& data) {
    auto it = data.find(filter.key);
    std::optional<int32_t> number;
    if (it != data.end()) number = LobbyNumber(it->second);
    // Real distances end at 2^32 - 1, so this sorts behind all of them.
    if (!number) return std::numeric_limits<uint64_t>::max();
    // Widened first, since 2147483647 minus -1 would overflow 32 bits.
    int64_t d = static_cast<int64_t>(*number) - filter.number;
    return static_cast<uint64_t>(d < 0 ? -d : d);
}

}  // namespace

std::vector<LobbyId> ApplyLobbyFilters(const std::vector<ListedLobby>& found,
                                       const std::vector<LobbyFilter>& filters) {
    std::vector<const ListedLobby*> kept;
    for (const ListedLobby& lobby : found) {
        bool keep = std::all_of(filters.begin(), filters.end(),
                                [&](const LobbyFilter& f) { return Keeps(f, lobby.data); });
        if (keep) kept.push_back(&lobby);
    }
    std::vector<const LobbyFilter*> near;
    for (const LobbyFilter& f : filters)
        if (f.type == LobbyFilter::Type::NearValue) near.push_back(&f);
    // Each lobby's distances are read once: the sort compares every lobby
    // many times, and a distance is a lookup and a parse.
    const size_t n = near.size();
    // One row per kept lobby, one column per near filter: with n = 2, the second distance of lobby
    // 3 is at 3 * 2 + 1 = 7.
    std::vector<uint64_t> distances(kept.size() * n);
    for (size_t i = 0; i < kept.size(); ++i)
        for (size_t k = 0; k < n; ++k) distances[i * n + k] = Distance(*near[k], kept[i]->data);
    std::vector<size_t> order(kept.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices, not the lobbies, so that each index still finds its row of distances. A later
    // filter decides only when the earlier ones tie: (2, 9) comes before (3, 0).
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < n; ++k) {
            const uint64_t da = distances[a * n + k], db = distances[b * n + k];
            if (da != db) return da < db;
        }
        return false;
    });
    std::vector<LobbyId> ids;
    ids.reserve(kept.size());
    for (size_t i : order) ids.push_back(kept[i]->id);
    return ids;
}

// The reference points into filters_ and holds only until the next Add, so callers fill it in at
// once.
LobbyFilter& LobbyFilterSet::Add(LobbyFilter::Type type, const std::string& key) {
    LobbyFilter& f = filters_.emplace_back();
    f.type = type;
    f.key = key;
    return f;
}

void LobbyFilterSet::AddString(const std::string& key, const std::string& value) {
    Add(LobbyFilter::Type::String, key).text = value;
}

void LobbyFilterSet::AddNumerical(const std::string& key, int32_t value, Comparison comparison) {
    LobbyFilter& f = Add(LobbyFilter::Type::Numerical, key);
    f.number = value;
    f.comparison = comparison;
}

void LobbyFilterSet::AddNear(const std::string& key, int32_t value) {
    Add(LobbyFilter::Type::NearValue, key).number = value;
}

std::vector<LobbyFilter> LobbyFilterSet::Take() {
    std::vector<LobbyFilter> out;
    out.swap(filters_);
    return out;
}

}  // namespace online

// A peer's match totals (kind 56): the input cut into 8-byte records (the
// last one shorter), each received as the opponent's total. Whatever is
// taken stays a finite amount within the limit.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "net/MatchStatistics.h"
#include "net/NetMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MatchTotals = MatchStatistics();
    for (size_t at = 0; at < size; at += NET_MSG_MATCH_STAT_SIZE) {
        NetMessage message;
        message.data = data + at;
        message.size = std::min(size - at, NET_MSG_MATCH_STAT_SIZE);
        message.sender = 1;
        ApplyMatchStatMessage(message);
    }
    for (int i = 0; i < MATCH_TOTAL_COUNT; ++i) {
        const float total = MatchTotals.opponent[i];
        if (!std::isfinite(total) || total < 0.0f || total > MATCH_TOTAL_LIMIT) __builtin_trap();
        if (MatchTotals.own[i] != 0.0f) __builtin_trap();
    }
    return 0;
}

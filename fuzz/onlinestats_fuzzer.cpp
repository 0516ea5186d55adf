// The per-user statistics file of the LAN back end, as read from the user
// folder. What reads back is written again and must read back the same.
#include <cstdint>
#include <cstdlib>

#include "online/StatsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto record = online::DecodeStats(data, size);
    if (!record) return 0;
    std::vector<uint8_t> again = online::EncodeStats(*record);
    auto back = online::DecodeStats(again.data(), again.size());
    if (!back || back->stats != record->stats || back->achievements != record->achievements) std::abort();
    return 0;
}

// Water messages a host sends (kinds 18 and 19): the input cut into records
// of the larger size (the last one shorter); the first byte of each picks
// the kind and whether it comes from the host, and it is received by a
// small level's water, whose effects and flow then run a few frames.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzLevel.h"
#include "world/World.h"
#include "world/water/Water.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    for (int i = 0; i < level->width * level->height; ++i) level->CellAtIndex(i)->water = 0;
    Water* water = new Water();
    constexpr size_t kRecord = Water::WATER_EFFECT_MESSAGE_SIZE;
    for (size_t at = 0; at < size; at += kRecord) {
        const size_t length = std::min(size - at, kRecord);
        std::vector<uint8_t> record(data + at, data + at + length);
        const bool fromHost = record[0] & 0x80;
        if (record[0] & 1) {
            record[0] = Water::MSG_WATER_EFFECT;
            water->ReceiveEffectMessage(record.data(), record.size(), fromHost);
        } else {
            record[0] = Water::MSG_WATER_CELL;
            record.resize(std::min(record.size(), static_cast<size_t>(Water::WATER_CELL_MESSAGE_SIZE)));
            water->ReceiveCellMessage(record.data(), record.size(), fromHost);
        }
    }
    for (int frame = 0; frame < 5; ++frame) water->Update(0.1f);
    Water::ClearInstance();
    return 0;
}

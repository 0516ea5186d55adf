// Game events a client sends the host (kind 39): the input cut into 16-byte
// records (the last one shorter), each received by a small level's water,
// which then runs a few frames.
#include <algorithm>
#include <cstdint>

#include "FuzzLevel.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "world/World.h"
#include "world/water/Water.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    for (int i = 0; i < level->width * level->height; ++i) level->CellAtIndex(i)->water = 0x1f;
    Water* water = new Water();
    for (size_t at = 0; at < size; at += NET_MSG_GAME_EVENT_SIZE) {
        NetMessage message;
        message.data = data + at;
        message.size = std::min(size - at, NET_MSG_GAME_EVENT_SIZE);
        ApplyClientGameEvent(message);
    }
    for (int frame = 0; frame < 5; ++frame) water->Update(0.1f);
    Water::ClearInstance();
    return 0;
}

// Revealed cells a peer announces (kind 59): the input cut into 12-byte
// records (the last one shorter), each received onto a small level's task
// board.
#include <algorithm>
#include <cstdint>

#include "FuzzLevel.h"
#include "dwarves/AIManager.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    AIManager* board = AIManager::Instance();
    for (size_t at = 0; at < size; at += NET_MSG_MARK_CELL_SIZE) {
        NetMessage message;
        message.data = data + at;
        message.size = std::min(size - at, NET_MSG_MARK_CELL_SIZE);
        message.sender = 1;
        ApplyMarkCellMessage(message);
    }
    for (const vec2<int>& cell : board->opponentCells)
        if (!level->IsInGrid(cell.x, cell.y)) __builtin_trap();
    board->opponentCells.clear();
    return 0;
}

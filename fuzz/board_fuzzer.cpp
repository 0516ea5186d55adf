// The task board's section of a game file (orders, dwarf records, craft
// requests, then the creature registry's section) under the save version its
// first two bytes choose, over the shipped tables and creatures; what loads
// is written, loaded into a fresh board under the current version and must
// give the same orders, dwarves and requests, written the same again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BoardRelease.h"
#include "GameData.h"
#include "creatures/Creature.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"

namespace {

void DropBoard() {
    boardtest::DropBoard();
    MonstersManager::ClearInstance();
}

std::string Written(const AIManager& board) {
    engMemoryFile out;
    board.Save(out);
    return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fuzzsupport::GameLevel();
    static const bool templates = [] {
        XmlLoader::Instance()->LoadTemplates();
        return true;
    }();
    (void)templates;
    SaveVersion = 80 + (data[0] | (data[1] << 8)) % 200;
    DropBoard();
    engMemoryFile in(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    if (!AIManager::Instance()->Load(in)) {
        DropBoard();
        SaveVersion = SAVE_FORMAT_VERSION;
        return 0;
    }
    const std::string first = Written(*AIManager::Instance());
    const int orders = AIManager::Instance()->orders.Size();
    const int dwarves = AIManager::Instance()->workers.Size();
    const size_t requests = AIManager::Instance()->rodadRequests.size();
    const size_t creatures = MonstersManager::Instance()->creatures.size();

    SaveVersion = SAVE_FORMAT_VERSION;
    DropBoard();
    engMemoryFile back(first);
    AIManager* again = AIManager::Instance();
    if (!again->Load(back) || again->orders.Size() != orders || again->workers.Size() != dwarves ||
        again->rodadRequests.size() != requests || MonstersManager::Instance()->creatures.size() != creatures)
        std::abort();
    if (Written(*again) != first) std::abort();
    DropBoard();
    return 0;
}

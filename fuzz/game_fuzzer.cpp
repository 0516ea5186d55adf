// A game file, read into a running Game over the shipped tables (the World
// section with its map block included); a file that loads is written, read
// and written again, and the two writes must agree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "GameData.h"
#include "framework/core/engMemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Game& game = fuzzsupport::GameLevel();
    engMemoryFile input(std::string(reinterpret_cast<const char*>(data), size));
    if (!game.Load(input)) return 0;
    engMemoryFile first;
    game.Save(first);
    engMemoryFile again(first.Bytes());
    if (!game.Load(again)) std::abort();
    engMemoryFile second;
    game.Save(second);
    if (second.Bytes() != first.Bytes()) std::abort();
    return 0;
}

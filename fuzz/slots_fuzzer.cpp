// The save slot table and the slot in use: the input's first byte picks the
// slot in use, then come the fifteen "info" files (each an uint16 length,
// 0xFFFF for none, and that many bytes), then the game file of the slot in
// use. The table is read, the slot loaded (its game then made ready for
// play); a game that loads is saved into its slot and must load again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "GameData.h"
#include "framework/ui/Dialog.h"
#include "session/GameSaves.h"
#include "session/ProfileAccess.h"

namespace {

int32_t slotInUse = 0;

void ClearSaves(testsupport::RecordingEngine& engine) {
    for (auto it = engine.files.begin(); it != engine.files.end();)
        it = it->first.rfind(L"/user/saves/", 0) == 0 ? engine.files.erase(it) : std::next(it);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Game& game = fuzzsupport::GameLevel();
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    ClearSaves(engine);
    g_ProfileAccess.currentSlot = [] { return &slotInUse; };
    slotInUse = data[0] % GameSaves::SLOT_COUNT;
    size_t at = 1;
    for (int slot = 0; slot < GameSaves::SLOT_COUNT && at + 2 <= size; ++slot) {
        const size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (length == 0xFFFF) continue;
        const size_t taken = std::min(length, size - at);
        engine.PutFile(GameSaves::SlotFolder(slot) + L"info",
                       std::string(reinterpret_cast<const char*>(data + at), taken));
        at += taken;
    }
    GameSaves* saves = GameSaves::Instance();
    saves->Refresh();
    if (saves->HasSave(slotInUse)) {
        const GameSaveHeader& header = *saves->slots[slotInUse];
        const int part = header.singleLevel ? 1 : header.currentPart;
        engine.PutFile(GameSaves::SlotFolder(slotInUse) + L"game" + std::to_wstring(part) + L".sav",
                       std::string(reinterpret_cast<const char*>(data + at), size - at));
    }

    game.mode = GameMode::Play;
    game.loading = false;
    if (game.LoadGameFile(true)) {
        // What the game wrote, it reads.
        if (!game.SaveGameFile()) std::abort();
        if (!game.LoadGameFile(false)) std::abort();
    }
    // A failed load opened its message over the game.
    game.CloseDialogsButFirst();
    game.confirmDialog.Reset();
    game.mode = GameMode::Play;
    return 0;
}

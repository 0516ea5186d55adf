#include "session/GameSaves.h"

#include "IEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engFile.h"

GameSaves::GameSaves() { Refresh(); }

std::wstring GameSaves::SlotFolder(int slot) {
    if (slot < 0 || !g_Engine) return L"";
    const wchar_t* user = g_Engine->GetString(IEngine::STRING_USER_FOLDER);
    return std::wstring(user ? user : L"") + L"/saves/slot" + std::to_wstring(slot + 1) + L"/";
}

void GameSaves::Refresh() {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        slots[slot].Reset();
        const std::wstring path = SlotFolder(slot) + L"info";
        if (!g_Engine || !g_Engine->FileExists(path.c_str())) continue;
        engFile file;
        if (!file.Open(path.c_str(), engFile::MODE_MEMORY)) continue;
        Ref<GameSaveHeader> header(new GameSaveHeader());
        header->slotIndex = slot;
        header->Load(file);
        slots[slot] = header;
        file.Close();
    }
}

bool GameSaves::HasSave(int slot) const {
    return static_cast<unsigned>(slot) < static_cast<unsigned>(SLOT_COUNT) && slots[slot];
}

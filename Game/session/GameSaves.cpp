#include "session/GameSaves.h"

#include "IEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"

namespace {

void Log(uint32_t level, const std::string& text) { engLog::Instance()->Write(engLog::Message(level, text)); }

std::string Utf8(const std::wstring& text) { return TextConverter::Instance()->WideToUtf8(text.c_str()); }

}  // namespace

GameSaves::GameSaves() { Refresh(); }

std::wstring GameSaves::SlotFolder(int slot) {
    if (slot < 0 || !g_Engine) return L"";
    const wchar_t* user = g_Engine->GetString(IEngine::STRING_USER_FOLDER);
    return std::wstring(user ? user : L"") + L"/saves/slot" + std::to_wstring(slot + 1) + L"/";
}

void GameSaves::Refresh() {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        slots[slot].Reset();
        damaged[slot] = false;
        if (!g_Engine) continue;
        const std::wstring folder = SlotFolder(slot);
        const std::wstring path = folder + L"info";
        if (!g_Engine->FileExists(path.c_str())) continue;
        engFile file;
        Ref<GameSaveHeader> header(new GameSaveHeader());
        header->slotIndex = slot;
        std::string why = "it does not open";
        if (file.Open(path.c_str(), engFile::MODE_MEMORY) && header->Load(file, &why)) {
            slots[slot] = header;
            continue;
        }
        damaged[slot] = true;
        Log(engLog::LEVEL_ERROR, "GameSaves::Refresh() slot " + std::to_string(slot + 1) + " is damaged, '" +
                                     Utf8(path) + "' can't be read: " + why +
                                     "; it is not loaded and its files are kept");
    }
}

bool GameSaves::HasSave(int slot) const {
    return static_cast<unsigned>(slot) < static_cast<unsigned>(SLOT_COUNT) && slots[slot];
}

bool GameSaves::IsDamaged(int slot) const {
    return static_cast<unsigned>(slot) < static_cast<unsigned>(SLOT_COUNT) && damaged[slot];
}

void GameSaves::MarkDamaged(int slot) {
    if (static_cast<unsigned>(slot) >= static_cast<unsigned>(SLOT_COUNT)) return;
    slots[slot].Reset();
    damaged[slot] = true;
}

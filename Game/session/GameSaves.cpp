/*
 * Builds the table of save slots from the "info" files on disk and answers questions about it. The
 * constructor runs Refresh, which empties each entry, clears leftover temporary files from the
 * slot's folder and then tries its header, so a slot ends with a header, marked damaged, or with
 * neither. HasSave and IsDamaged look only at that table, so a change on disk shows after the next
 * Refresh or MarkDamaged.
 */
#include "session/GameSaves.h"

#include <cctype>
#include <vector>

#include "IEngine.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"

namespace {

void Log(uint32_t level, const std::string& text) { engLog::Instance()->Write(engLog::Message(level, text)); }

std::string Utf8(const std::wstring& text) { return TextConverter::Instance()->WideToUtf8(text.c_str()); }

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The temporary files a save of this game makes in a slot folder: "info",
// "game<part>.sav" and their ".bak" copies, each with ".tmp" appended (the
// engine's copy writes "<target>.tmp" too). Nothing else is touched.
bool IsSaveTemporary(std::string name) {
    // For example "game-1.sav.bak.tmp" loses ".tmp" and then ".bak", and the remaining
    // "game-1.sav" passes with the part "-1".
    if (!EndsWith(name, ".tmp")) return false;
    name.resize(name.size() - 4);
    if (EndsWith(name, ".bak")) name.resize(name.size() - 4);
    if (name == "info") return true;
    if (name.compare(0, 4, "game") != 0 || !EndsWith(name, ".sav")) return false;
    // The 8 is "game" plus ".sav", so "game12.sav" gives "12" and "game.sav" gives an empty part,
    // which is refused below.
    const std::string part = name.substr(4, name.size() - 8);
    const size_t first = !part.empty() && part[0] == '-' ? 1 : 0;
    // Refuses a missing number and also a lone minus sign, as in "game-.sav".
    if (part.size() <= first) return false;
    for (size_t i = first; i < part.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(part[i]))) return false;
    return true;
}

void RemoveSaveTemporaries(int slot, const std::wstring& folder) {
    std::vector<std::wstring> names;
    FileSystemHelper::Instance()->ListFilesWide(names, folder + L"*.tmp");
    for (const std::wstring& name : names) {
        const std::string narrow = Utf8(name);
        if (!IsSaveTemporary(narrow)) continue;
        const bool removed = g_Engine->DeleteFile(EngineNormalPath(folder + name).c_str());
        Log(engLog::LEVEL_WARNING, "GameSaves::Refresh() slot " + std::to_string(slot + 1) + ": " +
                                       (removed ? "removed '" : "can't remove '") + narrow +
                                       "', left by an interrupted save");
    }
}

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
        RemoveSaveTemporaries(slot, folder);
        const std::wstring path = folder + L"info";
        // A missing "info" means a free slot, not a damaged one.
        if (!g_Engine->FileExists(path.c_str())) continue;
        engFile file;
        Ref<GameSaveHeader> header(new GameSaveHeader());
        header->slotIndex = slot;
        std::string why = "it does not open";
        // If Open fails, Load is not run and the reason stays "it does not open"; otherwise Load
        // may put its own reason there.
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
    // As unsigned, -1 becomes a huge number, so one comparison refuses both negative and too large
    // slots.
    return static_cast<unsigned>(slot) < static_cast<unsigned>(SLOT_COUNT) && slots[slot];
}

bool GameSaves::IsDamaged(int slot) const {
    return static_cast<unsigned>(slot) < static_cast<unsigned>(SLOT_COUNT) && damaged[slot];
}

void GameSaves::MarkDamaged(int slot) {
    if (static_cast<unsigned>(slot) >= static_cast<unsigned>(SLOT_COUNT)) return;
    // The header goes as the mark is set, so HasSave turns false for the slot.
    slots[slot].Reset();
    damaged[slot] = true;
}

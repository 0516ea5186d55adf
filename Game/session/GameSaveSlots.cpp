// Which files a save or a load touches: the slot in use with its header,
// the quick save, the automatic save, and the move of a save of the old
// single-file layout into a slot.
#include <string>
#include <utility>
#include <vector>

#include "IEngine.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/CharLevels.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"
#include "framework/core/engMemoryFile.h"
#include "net/OnlineAchievements.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/Helper.h"
#include "session/Messager.h"
#include "session/ProfileAccess.h"

namespace {

constexpr int ACH_LONG_PLAYING = 30;
constexpr float LONG_PLAYING_SECONDS = 360000.0f;
constexpr int MESSAGE_ERROR = 2;
constexpr int MESSAGE_SAVE = 0x40;
const char* const kNotSaved = "ERROR: The game could not be saved.";
const char* const kCorrupt = "ERROR: Save file is corrupted.";
// The notice line of a failed save. Besides the error category it carries
// the one the running game's message log shows (its mask is 16): the
// player must see that the game was not saved.
constexpr int SAVE_FAILED_MESSAGE_ID = 40;
constexpr int MESSAGE_SAVE_FAILED = MESSAGE_ERROR | 16;

void Log(uint32_t level, const std::string& text) { engLog::Instance()->Write(engLog::Message(level, text)); }

std::string Utf8(const std::wstring& text) { return TextConverter::Instance()->WideToUtf8(text.c_str()); }

int32_t CurrentSlot() { return g_ProfileAccess.currentSlot ? *g_ProfileAccess.currentSlot() : -1; }

bool IsSlot(int32_t slot) { return slot >= 0 && slot < GameSaves::SLOT_COUNT; }

std::wstring GameFileName(int part) { return L"game" + std::to_wstring(part) + L".sav"; }

struct PendingFile {
    std::wstring path;
    std::string bytes;
};

bool HeaderBytes(const GameSaveHeader& header, std::string& out) {
    engMemoryFile buffer;
    if (!header.Save(buffer)) return false;
    out = buffer.Bytes();
    return true;
}

// Every file is complete and read back beside itself before the first one
// replaces its old self (kept as "<file>.bak"), so a refused write leaves
// all of them, and their backups, as they were. They replace their old
// selves in the order given: a slot's game file comes before its "info", so
// that an interrupted save never leaves an "info" describing a game that is
// not on disk.
bool ReplaceFiles(const std::vector<PendingFile>& files) {
    FileSystemHelper* helper = FileSystemHelper::Instance();
    size_t written = 0;
    while (written < files.size() &&
           helper->WriteTemporaryFile(files[written].path, files[written].bytes.data(), files[written].bytes.size()))
        ++written;
    const bool complete = written == files.size();
    // The file that did not fit, or did not take its place.
    const PendingFile* failed = complete ? nullptr : &files[written];
    for (size_t i = 0; i < written; ++i) {
        const std::wstring temporary = files[i].path + L".tmp";
        if (!failed) {
            const std::wstring target = EngineNormalPath(files[i].path);
            // A file that does not exist yet gets no backup. One whose copy
            // fails is still replaced (the new file is whole), but the slot
            // then has no backup and the log says so.
            if (g_Engine->FileExists(target.c_str()) &&
                !g_Engine->CopyFile(target.c_str(), (target + L".bak").c_str()))
                Log(engLog::LEVEL_WARNING, "Save: can't copy '" + Utf8(target) + "' to its backup '" +
                                               Utf8(target) + ".bak'");
            if (helper->MoveFile(temporary.c_str(), files[i].path.c_str())) continue;
            failed = &files[i];
        }
        g_Engine->DeleteFile(EngineNormalPath(temporary).c_str());
    }
    if (!failed) return true;
    Log(engLog::LEVEL_ERROR, "Save: can't write '" + Utf8(failed->path) + "'");
    // Kept under one id, so that the caller's own notice of the failure
    // does not show it twice.
    Messager::Instance()->AddMessage(SAVE_FAILED_MESSAGE_ID, kNotSaved, MESSAGE_SAVE_FAILED);
    return false;
}

GameSaveHeader* RunningHeader() { return LevelConfig::Instance()->header.Get(); }

// A slot whose "info" this game cannot read keeps its files until the
// player deletes them.
bool SlotIsKept(int32_t slot) {
    if (!GameSaves::Instance()->IsDamaged(slot)) return false;
    Log(engLog::LEVEL_ERROR, "Save: refused, slot " + std::to_string(slot + 1) +
                                 " holds a save this game can't read, kept as it is");
    return true;
}

}  // namespace

bool Game::IsMenuMode(int32_t mode) {
    switch (mode) {
        case GameMode::MainMenu:
        case GameMode::MainMenuPending:
        case GameMode::ChooseLevel:
        case GameMode::CustomGame:
        case GameMode::SelectSlot: return true;
        default: return false;
    }
}

bool Game::SavingBlocked() const {
    if (!saveBlocked) return false;
    Log(engLog::LEVEL_ERROR, "Save: refused, the last load failed and no level was loaded or made since");
    return true;
}

bool Game::SaveGameFile() {
    if (multiplayer || IsMenuMode(mode)) return false;
    if (SavingBlocked()) return false;
    const int32_t slot = CurrentSlot();
    GameSaveHeader* header = RunningHeader();
    if (!IsSlot(slot) || !header) {
        Log(engLog::LEVEL_ERROR, "Game::SaveGameFile() has no save slot " + std::to_string(slot));
        return false;
    }
    if (SlotIsKept(slot)) return false;
    const std::wstring folder = GameSaves::SlotFolder(slot);
    // The game file carries the header too, play time included.
    header->playTime = playTime;
    PendingFile info{folder + L"info", std::string()};
    bool ok = HeaderBytes(*header, info.bytes);
    std::vector<PendingFile> files;
    // While loading only the header is written, as the game file's own save
    // refuses then.
    const bool withGame = !loading;
    if (withGame) {
        engMemoryFile buffer;
        ok = Save(buffer) && ok;
        files.push_back(PendingFile{folder + GameFileName(header->singleLevel ? 1 : header->currentPart), buffer.Bytes()});
    }
    // "info" last: it describes the game file put in place before it.
    files.push_back(std::move(info));
    ok = ok && ReplaceFiles(files);
    if (withGame) SaveProfile();
    if (g_ProfileAccess.playTime && g_ProfileAccess.playTime() >= LONG_PLAYING_SECONDS)
        OnlineAchievements::Unlock(ACH_LONG_PLAYING, "ACH_LONG_PLAYING", true);
    return ok && withGame;
}

bool Game::SaveSlotInfo() {
    if (multiplayer) return false;
    if (SavingBlocked()) return false;
    const int32_t slot = CurrentSlot();
    GameSaveHeader* header = RunningHeader();
    if (!IsSlot(slot) || !header) return false;
    header->playTime = playTime;
    return WriteSlotHeader(slot, *header);
}

bool Game::WriteSlotHeader(int32_t slot, const GameSaveHeader& header) {
    if (!IsSlot(slot) || SlotIsKept(slot)) return false;
    PendingFile info{GameSaves::SlotFolder(slot) + L"info", std::string()};
    return HeaderBytes(header, info.bytes) && ReplaceFiles({info});
}

void Game::FailSlotLoad(bool applyAfterLoad) {
    saveBlocked = true;
    CharLevels::Instance()->Reset();
    Messager::Instance()->AddMessage(-1, kCorrupt, MESSAGE_ERROR);
    if (applyAfterLoad) OpenSaveCorruptDialog();
}

bool Game::LoadGameFile(bool applyAfterLoad, int part) {
    Helper::Instance()->HideAll();
    const int32_t slot = CurrentSlot();
    GameSaves* saves = GameSaves::Instance();
    if (!saves->HasSave(slot)) saves->Refresh();
    // A damaged slot fails like a game file that does not load, so that
    // nothing is played, or saved, in its place.
    if (saves->IsDamaged(slot)) {
        FailSlotLoad(applyAfterLoad);
        return false;
    }
    if (!saves->HasSave(slot)) {
        if (part != -1) levelNumber = part;
        return false;
    }
    // Only a slot with a save replaces the running level's configuration:
    // a slot without one leaves the level in play as it is.
    LevelConfig* level = new LevelConfig();
    const std::wstring folder = GameSaves::SlotFolder(slot);
    {
        engFile info;
        std::string why = "it does not open";
        if (!info.Open((folder + L"info").c_str(), engFile::MODE_MEMORY) || !level->header->Load(info, &why)) {
            Log(engLog::LEVEL_ERROR, "Game::LoadGameFile() slot " + std::to_string(slot + 1) + " is damaged, '" +
                                         Utf8(folder) + "info' can't be read: " + why +
                                         "; it is not loaded and its files are kept");
            saves->MarkDamaged(slot);
            FailSlotLoad(applyAfterLoad);
            return false;
        }
    }
    const std::wstring title = level->header->title;
    const int32_t highestPart = level->header->highestPart;
    const bool singleLevel = level->header->singleLevel != 0;
    const int loadPart = singleLevel ? 1 : (part != -1 ? part : level->header->currentPart);
    if (!Load(folder + GameFileName(loadPart))) {
        FailSlotLoad(applyAfterLoad);
        return false;
    }
    saveBlocked = false;
    if (applyAfterLoad) ApplyLoadedGame();
    if (part != -1) levelNumber = part;
    // The game file holds an older copy of the header than "info".
    GameSaveHeader* header = RunningHeader();
    if (!header) return true;
    header->title = title;
    if (!singleLevel) {
        header->highestPart = highestPart;
        if (part != -1) header->currentPart = part;
    }
    return true;
}

void Game::MigrateSaveSlots() {
    const std::wstring saves = FileSystemHelper::Instance()->GetUserFolder() + L"/saves/";
    const std::wstring old = saves + L"game1.sav";
    if (!g_Engine || !g_Engine->FileExists(old.c_str())) return;
    GameSaves* table = GameSaves::Instance();
    int slot = 0;
    // A damaged slot is not free: its files are kept.
    while (slot < GameSaves::SLOT_COUNT && (table->HasSave(slot) || table->IsDamaged(slot))) ++slot;
    if (slot == GameSaves::SLOT_COUNT) return;
    Log(engLog::LEVEL_PLAIN, "Converting old game save file to epty slot..");
    new LevelConfig("levels/1.xml");
    // A file that does not load is still moved, for the player to keep.
    Load(old);
    const LevelConfig* level = LevelConfig::Instance();
    GameSaveHeader header;
    header.playTime = playTime;
    header.planetName = level->planetName;
    header.humidityName = level->humidityTemplate;
    header.sizeName = level->sizeTemplate;
    const std::wstring folder = saves + L"slot" + std::to_wstring(slot + 1) + L"/";
    PendingFile info{folder + L"info", std::string()};
    // Without its header the slot would hide the moved game.
    if (!HeaderBytes(header, info.bytes) || !ReplaceFiles({info})) return;
    const std::wstring source = EngineNormalPath(old);
    if (g_Engine->CopyFile(source.c_str(), EngineNormalPath(folder + L"game1.sav").c_str()))
        g_Engine->DeleteFile(source.c_str());
    // The slot in use may be the one just filled: the loading step that
    // follows must load it, not make a new map that the next save would
    // write over it.
    table->Refresh();
}

bool Game::QuickSave() {
    const bool saved = Save(true, false, L"saves/quick.sav");
    Messager::Instance()->AddMessage(saved ? -1 : SAVE_FAILED_MESSAGE_ID, saved ? "Quick save." : kNotSaved,
                                     saved ? MESSAGE_SAVE : MESSAGE_SAVE_FAILED);
    return saved;
}

bool Game::QuickLoad() {
    if (Load(FileSystemHelper::Instance()->GetUserFolder() + L"/saves/quick.sav")) {
        saveBlocked = false;
        ApplyLoadedGame();
        Messager::Instance()->AddMessage(-1, "Quick load.", MESSAGE_SAVE);
        return true;
    }
    saveBlocked = true;
    Messager::Instance()->AddMessage(-1, kCorrupt, MESSAGE_ERROR);
    BackupCorruptSave(L"saves/quick.sav");
    return false;
}

void Game::UpdateAutoSave(float dt) {
    autoSaveTimer -= dt;
    if (autoSaveTimer > 0.0f) return;
    autoSaveTimer = Config::Instance()->autosavetime;
    if (SaveGameFile())
        Messager::Instance()->AddMessage(-1, "Auto save.", MESSAGE_SAVE);
    else if (!multiplayer)
        // A network game keeps no slot: nothing to report there.
        Messager::Instance()->AddMessage(SAVE_FAILED_MESSAGE_ID, kNotSaved, MESSAGE_SAVE_FAILED);
}

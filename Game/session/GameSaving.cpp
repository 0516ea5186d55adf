// The game file: the Game's own numbers around the sections of every
// subsystem that owns level state, in a fixed order, and what a loaded level
// needs before play.
#include <algorithm>
#include <string>

#include "IEngine.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathMaker.h"
#include "data/Config.h"
#include "data/CrashVisitHistory.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Reciper.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/SavedRange.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/engParticleEmitterRef.h"
#include "net/OnlineAchievements.h"
#include "objects/CollisionManager.h"
#include "objects/RailManager.h"
#include "objects/DwarfGhost.h"
#include "quests/PrizeManager.h"
#include "quests/QuestsManager.h"
#include "quests/TaskManager.h"
#include "session/Effecter.h"
#include "session/EventsManager.h"
#include "session/FlyingSprite.h"
#include "session/Game.h"
#include "monsters/MonstersManager.h"
#include "session/GameSaveFile.h"
#include "session/GameSaveHeader.h"
#include "session/Helper.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "session/Sounds.h"
#include "ui/FastPanelDialog.h"
#include "ui/LayoutHintInGameObj.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/CreepPlantsManager.h"
#include "world/nature/Weather.h"
#include "world/water/Water.h"

namespace {

constexpr int32_t END_WORD = 0x7fffffff;
constexpr int QUICK_SLOTS = 18;
constexpr const char* kReader = "Game::Load()";
constexpr float MAX_MANA = 1.0e6f;
constexpr float MAX_SECONDS = 1.0e9f;
constexpr int32_t MAX_COLLECTED = 1000000000;

// Logs the reason and returns false, so that a failed check in Load can be a single return
// statement.
bool Refuse(const char* what) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string("Game::Load() ") + what));
    return false;
}

// Writes eleven bytes, the day and the year with the low byte first: the year 2000 is 0x07D0 and
// goes out as D0, 07. Bytes 1 and 7 are zero filler that ReadDate passes over, so both functions
// must keep the same positions.
void WriteDate(engFile& stream, const EngineDate& date, const EngineTime& time) {
    const uint8_t bytes[11] = {date.month,
                               0,
                               static_cast<uint8_t>(date.day),
                               static_cast<uint8_t>(date.day >> 8),
                               static_cast<uint8_t>(date.year),
                               static_cast<uint8_t>(date.year >> 8),
                               date.dayOfWeek,
                               0,
                               time.second,
                               time.minute,
                               time.hour};
    for (uint8_t byte : bytes) WriteUInt8(stream, byte);
}

bool ReadDate(engFile& stream, EngineDate& date, EngineTime& time) {
    // All eleven bytes are read before anything is assigned, so a short stream leaves the caller's
    // date and time as they were.
    uint8_t b[11] = {};
    for (uint8_t& byte : b)
        if (!ReadUInt8(stream, &byte)) return false;
    date.month = b[0];
    date.day = static_cast<uint16_t>(b[2] | b[3] << 8);
    date.year = static_cast<uint16_t>(b[4] | b[5] << 8);
    date.dayOfWeek = b[6];
    time.second = b[8];
    time.minute = b[9];
    time.hour = b[10];
    return true;
}

// About the bytes of a game file: the map block dominates, the dynamic
// objects and the other sections stay small.
size_t GameFileSizeHint(const World& world) {
    // A fixed 65536 bytes, the map's own estimate and 96 bytes for each dynamic object; 100
    // objects add 9600. It is used only to reserve the buffer, never as a limit on what is
    // written.
    return (size_t{1} << 16) + world.MapBytesHint() + world.dynamicObjects.size() * 96;
}

}  // namespace

// Writes the whole game into memory first, then copies the existing file to ".bak", then replaces
// it. The old file is thus left alone until every section has been produced.
bool Game::Save(bool inUserFolder, bool force, const std::wstring& name) {
    // A forced save skips only the loading and menu checks; SavingBlocked below still refuses it.
    if (!force && (loading || IsMenuMode(mode))) return false;
    if (SavingBlocked()) return false;
    const std::wstring path = inUserFolder ? FileSystemHelper::Instance()->GetUserFolder() + name : name;
    engMemoryFile buffer;
    buffer.Reserve(GameFileSizeHint(*world));
    WriteGameFields(buffer);
    // The copy must come before ReplaceFile, or the backup would hold the new game instead of the
    // previous one. A failed copy is only a warning and the save goes on.
    if (g_Engine && g_Engine->FileExists(path.c_str()) && !g_Engine->CopyFile(path.c_str(), (path + L".bak").c_str()))
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_WARNING, "Game::Save() can't copy '" + TextConverter::Instance()->WideToUtf8(path.c_str()) +
                                       "' to its backup '" +
                                       TextConverter::Instance()->WideToUtf8((path + L".bak").c_str()) + "'"));
    const std::string& bytes = buffer.Bytes();
    const bool written = FileSystemHelper::Instance()->ReplaceFile(path, bytes.data(), bytes.size());
    if (!written) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR,
                            "Game::Save() can't write '" + TextConverter::Instance()->WideToUtf8(path.c_str()) + "'"));
    }
    // The profile is saved even when the game file could not be written; the result tells only
    // about the game file.
    SaveProfile();
    return written;
}

// Writes the same bytes as the file version but into an open stream, with no backup, no profile
// and no check of mode or blocking; those are left to the caller.
bool Game::Save(engFile& stream) {
    engMemoryFile buffer;
    buffer.Reserve(GameFileSizeHint(*world));
    WriteGameFields(buffer);
    const std::string& bytes = buffer.Bytes();
    unsigned put = 0;
    stream.Write(bytes.data(), static_cast<unsigned>(bytes.size()), &put);
    // A partial write counts as failure. The count starts at zero, so a Write that does not set it
    // fails as well, since the buffer is never empty.
    return put == bytes.size();
}

// Load reads these fields in exactly this order, so a field added, moved or dropped here needs the
// same change there, with a SaveVersion check for files that lack it.
void Game::WriteGameFields(engFile& stream) {
    LevelConfig* level = LevelConfig::Instance();
    // Without a level header the number the Game already has is kept and written.
    if (level->header) levelNumber = level->header->currentPart;
    WriteInt32(stream, SAVE_FORMAT_VERSION);
    WriteInt32(stream, levelNumber);
    WriteFloat(stream, playTime);
    level->Save(stream);
    if (const LevelPrism* prism = LevelPrism::PeekInstance()) {
        prism->Save(stream);
    } else {
        // An empty prism: no width, no height. A prism made here would
        // become the current one.
        WriteInt32(stream, 0);
        WriteInt32(stream, 0);
    }
    world->Save(stream);
    AIManager::Instance()->Save(stream);
    Reciper::Instance()->Save(stream);
    CharLevels::Instance()->Save(stream);
    QuestsManager::Instance()->Save(stream);
    CreepPlantsManager::Instance()->Save(stream);
    CrashVisitHistory::Instance()->Save(stream);
    TaskManager::Instance()->Save(stream);
    PrizeManager::Instance()->Save(stream);
    WriteFloat(stream, maxMana);
    WriteFloat(stream, mana);
    WriteFloat(stream, manaTimer);
    // These values, the first of January 2000 at midnight, are written only when there is no
    // engine to ask.
    EngineDate date{1, 1, 2000, 0};
    EngineTime time{0, 0, 0};
    if (g_Engine) {
        g_Engine->GetDate(&date);
        g_Engine->GetTime(&time);
    }
    WriteDate(stream, date, time);
    WriteInt32(stream, QUICK_SLOTS);
    for (int i = 0; i < QUICK_SLOTS; ++i) {
        // Without a HUD every slot counts as empty, but all eighteen strings are still written to
        // match the count above.
        const int32_t resource = hud ? hud->slots[i] : -1;
        const bool known = resource >= 0 && static_cast<size_t>(resource) < world->resources.size();
        // The slot is saved by resource name and not by index, so Load can look the name up in the
        // world it has just read, even if the resource stands at another index there. An empty or
        // unknown slot becomes an empty string.
        WriteString(stream, known ? world->resources[static_cast<size_t>(resource)].name.ToString() : std::string());
    }
    // The count comes first and each entry then takes two 32-bit integers, which is the 8 bytes
    // Load expects of a record.
    WriteInt32(stream, static_cast<int32_t>(collectedCounts.size()));
    for (const auto& [resource, count] : collectedCounts) {
        WriteInt32(stream, resource);
        WriteInt32(stream, count);
    }
    WriteInt32(stream, siegeMode);
    WriteFloat(stream, GameClock);
    OnlineAchievements::SaveState(stream);
    WriteInt32(stream, END_WORD);
}

bool Game::Load(const std::wstring& path) {
    engFile file;
    if (!file.Open(path.c_str(), engFile::MODE_MEMORY)) return Refuse("can't open the file");
    return Load(file);
}

// Replaces the running level with the one in the stream: head, level configuration and prism
// first, then fresh managers, then the world and the sections that depend on it. Once the version
// check has passed, a false result means that the old level is already partly replaced, so the
// caller can't simply play on. After success ApplyLoadedGame does the rest.
bool Game::Load(engFile& stream) {
    // A later game's file is refused before anything is read or replaced.
    int32_t version = 0;
    if (!ReadInt32(stream, &version)) return Refuse("short file head");
    if (IsNewerVersion("Game::Load()", stream, version)) return false;
    flyingItems.clear();
    StopGameplayMusic();
    BuildDoneFlag = 0;

    // Set before any section is read, because the checks below use it to decide which fields the
    // stream holds.
    SaveVersion = version;
    if (!ReadInt32(stream, &levelNumber) || !ReadFloat(stream, &playTime)) return Refuse("short file head");
    // The level number picks the campaign's file round its four.
    if (!SavedInRange(kReader, "level number", levelNumber, -1, MAX_HIGHEST_PART) ||
        !SavedFiniteInRange(kReader, "play time", playTime, 0.0f, MAX_SECONDS))
        return false;
    LevelConfig* level = LevelConfig::Instance();
    // Comes after the range check above, since the level number is passed on to choose the
    // configuration.
    if (!level->Load(stream, levelNumber)) return Refuse("short level configuration");
    if (level->IsRodadTreeMode()) return Refuse("a craft-tree game can't be loaded");
    if (!LevelPrism::Instance()->Load(stream)) return Refuse("short level prism");

    // The managers are renewed before the world and their own sections are read, so that loaded
    // state does not mix with that of the previous level. Later steps reach them through
    // Instance().
    new EnemyManager();
    new CollisionManager();
    // Off until the next update: what the load itself raises is not news.
    (new EventsManager(hud ? hud->GetLayout() : nullptr))->enabled = false;
    // Kept in the Game's own member as well, through which its section is loaded after the world.
    aiManager = new AIManager();
    // The loaded level's creatures, spawners and waves, read by the board's
    // section.
    new MonstersManager();
    PathMaker::ResetFrames();
    new TaskManager();
    new Effecter();
    new NotifyManager();
    new Water();
    // The rail network is the level's: the loaded rail blocks lay it afresh.
    RailManager::ClearInstance();
    new BlocksManager();
    new RailManager();
    new Helper();
    new QuestsManager();
    new Reciper();
    new Weather();
    ClearObjectHints();
    Sounds::Instance()->StopAll();

    // The world must be read before the research, the quick slots and the other sections, which
    // build on its resources and objects. If it fails, what was read of it is cleared before the
    // refusal.
    if (!world->Load(stream)) {
        world->Clear(false);
        return Refuse("the World section failed");
    }
    // The saved research is read into the trees of the loaded level's
    // planet, built over its resources.
    Reciper::Instance()->ReloadTrees();
    // The sections are read in the order WriteGameFields wrote them, and the first failure stops
    // the chain. Quests are read only from version 118 on; trying them on an older file would take
    // the bytes of the next section.
    if (!aiManager->Load(stream) || !Reciper::Instance()->Load(stream) || !CharLevels::Instance()->Load(stream) ||
        (SaveVersion >= 118 && !QuestsManager::Instance()->Load(stream)) ||
        !CreepPlantsManager::Instance()->Load(stream) || !CrashVisitHistory::Instance()->Load(stream) ||
        !TaskManager::Instance()->Load(stream) || !PrizeManager::Instance()->Load(stream))
        return Refuse("a level section failed");

    // The mana timer is in the stream only above version 137. For an older file the member keeps
    // its value, which still has to pass the range check below.
    if (!ReadFloat(stream, &maxMana) || !ReadFloat(stream, &mana) ||
        (SaveVersion > 137 && !ReadFloat(stream, &manaTimer)))
        return Refuse("short mana");
    // Shown as whole numbers, and counted down to whole seconds.
    if (!SavedFiniteInRange(kReader, "mana", mana, 0.0f, MAX_MANA) ||
        !SavedFiniteInRange(kReader, "mana timer", manaTimer, -MAX_SECONDS, MAX_SECONDS))
        return false;
    // Must run before RestoreOfflineMana, which is given the maximum.
    UpdateMaxMana();
    EngineDate savedDate{};
    EngineTime savedTime{};
    if (!ReadDate(stream, savedDate, savedTime)) return Refuse("short date of saving");
    // Starts equal to the saved moment, so without an engine both moments passed to SecondsBetween
    // are the same.
    EngineDate nowDate = savedDate;
    EngineTime nowTime = savedTime;
    if (g_Engine) {
        g_Engine->GetDate(&nowDate);
        g_Engine->GetTime(&nowTime);
    }
    // Credits mana for the time between saving and loading. It needs the character level, so it
    // has to come after the CharLevels section.
    RestoreOfflineMana(mana, manaTimer, maxMana, CharLevels::Instance()->level, Config::Instance()->manarestoretime,
                       SecondsBetween(nowDate, nowTime, savedDate, savedTime));

    ResetInventorySelection();
    // The slots are emptied first because names that are empty in the file are skipped below and
    // would otherwise leave the previous game's resources in place.
    if (hud) hud->ClearPanelSlots();
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, 4)) return Refuse("quick slot count does not fit the file");
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!ReadString(stream, name)) return Refuse("short quick slot name");
        // The name has already been read at this point, even when it is of no use, so the stream
        // stays in step. A file with 20 names fills slots 0 to 17 and drops the last two.
        if (i >= QUICK_SLOTS || !hud || name.empty()) continue;
        hud->slots[i] = world->FindResourceIndex(HashStringBase<32>(name.c_str()));
    }
    if (SaveVersion > 110) {
        // Each pair takes 8 bytes, so a count of 100 needs 800 more bytes in the file. Checking
        // this before the assign keeps a damaged count from asking for a huge amount of memory.
        if (!ReadRecordCount(stream, &count, 8)) return Refuse("collected count does not fit the file");
        collectedCounts.assign(static_cast<size_t>(count), {0, 0});
        for (auto& [resource, amount] : collectedCounts) {
            if (!ReadInt32(stream, &resource) || !ReadInt32(stream, &amount)) return Refuse("short collected counts");
            // Purchases and parcels count up from here.
            if (!SavedInRange(kReader, "collected count", amount, 0, MAX_COLLECTED)) return false;
        }
    }
    // The siege mode is in the stream above version 141 and the game clock above 142, so a version
    // 142 file has the first but not the second.
    if (SaveVersion > 141 && !ReadInt32(stream, &siegeMode)) return Refuse("short siege mode");
    if (SaveVersion > 142 && !ReadFloat(stream, &GameClock)) return Refuse("short game clock");
    // Checked for every version, so a clock that was not read from the file must be in range too.
    if (!SavedFiniteInRange(kReader, "game clock", GameClock, -MAX_SECONDS, MAX_SECONDS)) return false;
    if (!OnlineAchievements::LoadState(stream)) return Refuse("short or refused achievement statistics");
    int32_t endWord = 0;
    if (!ReadInt32(stream, &endWord)) return Refuse("short end word");
    // Left until every section has been read, so the trees are refreshed against the complete
    // loaded state.
    Reciper::Instance()->RefreshTrees();
    // Loaded targets took their saved identifiers after registering.
    EnemyManager::Instance()->SortTargets();
    // The instances rebuilt from the loaded world take their first step.
    BlocksManager::Instance()->Update(0.0f);
    return true;
}

// The second half of loading, for a world that Load has already filled: finishes the level, brings
// the HUD and marks in line with it, and starts the timers. At the end it lets workers listed by
// the profile die in the level and saves the game if there were any.
void Game::ApplyLoadedGame() {
    world->FinishLevelSetup();
    world->AfterLoad();
    RefreshHudAndMarks();
    selectedCreature.Reset();
    // The countdown to the next automatic save starts anew from the configured interval instead of
    // running on from the previous game.
    autoSaveTimer = Config::Instance()->autosavetime;

    QuestsManager* quests = QuestsManager::Instance();
    // With no active quest loaded, the next one is started through a delayed notification;
    // otherwise the loaded quests simply go on.
    if (quests->activeQuests.empty())
        NotifyManager::Instance()->Post(
            new Notify<QuestsManager>(quests, &QuestsManager::StartNextQuest, Config::Instance()->questactivatedelay),
            true);
    if (g_ProfileAccess.refreshLevelState) g_ProfileAccess.refreshLevelState();
    NotifyResourcesChanged();
    if (hud) hud->UpdateSiegeButton();

    // The pending workers are dealt with only in a game with multiplayer at 0 and outside the
    // listed menu modes.
    if (multiplayer != 0 || mode == GameMode::MainMenuPending || mode == GameMode::ChooseLevel ||
        mode == GameMode::CustomGame || mode == GameMode::SelectSlot)
        return;
    // Both the callback and the list it returns may be null, and either means there is nothing to
    // do.
    std::vector<int32_t>* lost = g_ProfileAccess.pendingWorkers ? g_ProfileAccess.pendingWorkers() : nullptr;
    if (!lost) return;
    // Declared outside the loop so that the spirits of all the workers share one sequence: 1, 2, 3
    // and so on.
    float ghostNumber = 0.0f;
    bool removed = false;
    // The index moves on only when an entry stays. With {7, 9}, erasing 7 puts 9 at index 0, where
    // the next pass finds it; an increment here would skip it.
    for (size_t i = 0; i < lost->size();) {
        Worker* worker = dynamic_cast<Worker*>(EnemyManager::Instance()->FindTarget(static_cast<uint32_t>((*lost)[i])));
        // An identifier that matches no worker in this level stays in the list.
        if (!worker) {
            ++i;
            continue;
        }
        // The worker is moved to the tracked cell before Die, so it dies there and not where it
        // was saved.
        worker->SetCell(world->trackedCell.x, world->trackedCell.y);
        // Objects from this index on were added during the death, so the loop below numbers only
        // the new spirits and leaves older ones alone.
        const size_t before = world->objects.size();
        worker->Die();
        worker->diedAway = true;
        worker->animations.clear();
        worker->colorSet = false;
        worker->SetColor(TBaseColor<int>(255, 255, 255, 0));
        for (size_t k = before; k < world->objects.size(); ++k) {
            auto* ghost = dynamic_cast<DwarfGhost*>(world->objects[k].Get());
            if (ghost && ghost->item && ghost->item->bits.Has(PROPERTY_DWARF_SPIRIT)) ghost->number = ++ghostNumber;
        }
        lost->erase(lost->begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
    }
    // One save after the loop covers all the deaths, and none is made when no listed worker was
    // found.
    if (removed) SaveGameFile();
}

// Saves that a game cannot read: fifteen slots saved, one of them given a
// game file or an "info" of a later game or a damaged "info"; that slot is
// refused with a log line, listed as damaged where its header does not read,
// and its files stay byte for byte as they were, while the other fourteen
// list and load as before. Then the order in which a save puts a slot's two
// files in place, and the temporary files a refresh removes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "GameInPlay.h"
#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/CharLevels.h"
#include "net/OnlineAchievements.h"
#include "quests/PrizeManager.h"
#include "quests/QuestsManager.h"
#include "quests/TaskManager.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "world/nature/CreepPlantsManager.h"

namespace {

// The zero-based slot in use. The profile hook hands out its address, so assigning it is enough to
// switch the game to another slot.
int32_t currentSlot = 0;

class SaveSlots : public worldtest::WorldTest {
protected:
    SaveSlots() {
        LoadFixtureBlocks();
        LoadTables("<resource name='wood'/>");
        Map({"....",
             "####"});
        game = savetest::StartGameInPlay(world.Get());
        // The slot table reads the saves folder when it is made. Dropping it makes the next
        // Instance() read this fixture's files instead of keeping a list from an earlier test.
        GameSaves::ClearInstance();
        currentSlot = 0;
        g_ProfileAccess.currentSlot = [] { return &currentSlot; };
        Config::Instance()->autosavetime = 60.0f;
    }
    ~SaveSlots() override {
        GameSaves::ClearInstance();
        savetest::EndGameInPlay();
    }

    // Slots count from 0 in the code but from 1 in folder names and log lines, so index 3 is
    // "slot4" in the expected texts.
    static std::wstring Folder(int slot) { return L"/user/saves/slot" + std::to_wstring(slot + 1) + L"/"; }
    static std::wstring Title(int slot) { return L"Hall " + std::to_wstring(slot + 1); }
    static float PlayTime(int slot) { return 100.0f + static_cast<float>(slot); }

    // Every slot holds a game of its own title and play time.
    void SaveEverySlot() {
        // A failed ASSERT leaves this helper alone; the calling test runs on.
        for (int slot = 0; slot < GameSaves::SLOT_COUNT; ++slot) {
            currentSlot = slot;
            LevelConfig::Instance()->header->title = Title(slot);
            game->playTime = PlayTime(slot);
            ASSERT_TRUE(game->SaveGameFile()) << slot;
        }
    }
    // The keys have one slash after "/user", though the game's own paths, as its log lines show
    // them, have two.
    std::map<std::wstring, std::string> Saves() const {
        std::map<std::wstring, std::string> out;
        for (const auto& [path, bytes] : engine.engine.files)
            if (path.rfind(L"/user/saves/", 0) == 0) out[path] = bytes;
        return out;
    }
    // Files are erased first, so a backup or temporary file from one case can't reach the next.
    // Saves() returns a copy, so the erasing doesn't disturb the loop.
    void Restore(const std::map<std::wstring, std::string>& saves) {
        for (const auto& [path, bytes] : Saves()) engine.engine.files.erase(path);
        for (const auto& [path, bytes] : saves) engine.engine.files[path] = bytes;
    }
    bool Posted(const std::string& text) const {
        for (const std::string& line : Messages())
            if (line == text) return true;
        return false;
    }
    // The slot's game loads with its own title and play time.
    void ExpectLoads(int slot) {
        // Title and play time differ from slot to slot (index 3 has "Hall 4" and 103), so a load
        // from a wrong folder shows. currentSlot stays at the slot loaded.
        currentSlot = slot;
        ASSERT_TRUE(game->LoadGameFile(false)) << slot;
        EXPECT_EQ(game->playTime, PlayTime(slot));
        // The game file's own copy of the header was written with it.
        EXPECT_EQ(LevelConfig::Instance()->header->playTime, PlayTime(slot));
        EXPECT_EQ(LevelConfig::Instance()->header->title, Title(slot));
    }

    Game* game = nullptr;
};

// Both the game file and "info" begin with a 32-bit version, so writing at offset 0 changes just
// that. The bytes come in by value, which leaves the caller's copy as it was.
std::string WithVersion(std::string bytes, int32_t version) {
    savetest::Bytes b;
    b.data = std::move(bytes);
    b.PutI32(0, version);
    return b.data;
}

TEST_F(SaveSlots, ALaterGamesFileOrAnUnreadableHeaderIsRefusedAndKeptWhileTheOtherSlotsPlayOn) {
    SaveEverySlot();
    const auto pristine = Saves();
    constexpr int kSlot = 3;
    // The fixed seed gives the same 64 bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(64, '\0');
    for (char& c : noise) c = static_cast<char>(random());

    struct Case {
        std::string what;
        const wchar_t* file;
        std::function<std::string(const std::string&)> change;
        // What the refusal's log lines hold; empty: the file loads.
        std::vector<std::wstring> logged;
    };
    std::vector<Case> cases;
    // Today's version is the control: writing it changes nothing, so that file must load. One
    // above it is the nearest refused value and 2147483647 the largest an int32_t holds.
    for (const int32_t version : {SAVE_FORMAT_VERSION, SAVE_FORMAT_VERSION + 1, 300, 2147483647}) {
        // The 273 is spelled out, so this text has to follow SAVE_FORMAT_VERSION when that is
        // raised.
        const std::wstring newer = L"has format version " + std::to_wstring(version) + L", newer than 273";
        const bool today = version == SAVE_FORMAT_VERSION;
        cases.push_back({"game file of version " + std::to_string(version), L"game1.sav",
                         [version](const std::string& bytes) { return WithVersion(bytes, version); },
                         today ? std::vector<std::wstring>{}
                               : std::vector<std::wstring>{L"Game::Load() '/user//saves/slot4/game1.sav' " + newer}});
        // Two parts are expected here: the header's reader names the version, then the slot table
        // reports the slot.
        cases.push_back({"info of version " + std::to_string(version), L"info",
                         [version](const std::string& bytes) { return WithVersion(bytes, version); },
                         today ? std::vector<std::wstring>{}
                               : std::vector<std::wstring>{L"GameSaveHeader::Load() '/user//saves/slot4/info' " + newer,
                                                           L"slot 4 is damaged"}});
    }
    // The version takes bytes 0 to 3, and six numbers and the play time end at byte 32. So 5 bytes
    // stop just after the version, and 40 stop among the names.
    const struct {
        size_t bytes;
        const wchar_t* why;
    } cuts[] = {{0, L"the record is cut before its version"},
                {5, L"the record is cut inside its numbers"},
                {40, L"a name is cut or longer than its reader takes"}};
    for (const auto& cut : cuts)
        cases.push_back({"info cut to " + std::to_string(cut.bytes) + " bytes", L"info",
                         [cut](const std::string& bytes) { return bytes.substr(0, cut.bytes); },
                         {L"GameSaves::Refresh() slot 4 is damaged, '/user//saves/slot4/info' can't be read: " +
                          std::wstring(cut.why) + L"; it is not loaded and its files are kept"}});
    // The noise is captured by reference, so it has to outlive the cases. No reason is matched,
    // just the report of the slot.
    cases.push_back({"info of random bytes", L"info", [&noise](const std::string&) { return noise; },
                     {L"GameSaves::Refresh() slot 4 is damaged"}});
    // The planet name's count, after the version, six numbers and the play
    // time, runs past the end of the record.
    cases.push_back({"info whose planet name runs past its end", L"info",
                     [](const std::string& bytes) {
                         savetest::Bytes b;
                         b.data = bytes;
                         // 4 bytes of version, 6 × 4 of numbers and 4 of play time put the count
                         // at offset 32.
                         b.PutI32(32, 900);
                         return b.data;
                     },
                     {L"slot 4 is damaged, '/user//saves/slot4/info' can't be read: a name is cut"}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restore(pristine);
        const std::wstring path = Folder(kSlot) + c.file;
        engine.engine.files[path] = c.change(pristine.at(path));
        // Taken after the change, so the later comparisons also prove that the damaged file itself
        // is kept and not repaired or deleted.
        const auto before = Saves();
        // A refused game file doesn't show in the slot list, since its "info" still reads; the
        // refusal comes at the load.
        const bool headerRefused = !c.logged.empty() && std::wstring(c.file) == L"info";
        // The table, messages and log are emptied before Instance(), because making the table
        // already logs the damaged slot.
        GameSaves::ClearInstance();
        Messager::ClearInstance();
        log->lines.clear();
        GameSaves* saves = GameSaves::Instance();

        // The slot list: the refused header's slot is damaged, not empty.
        EXPECT_EQ(saves->IsDamaged(kSlot), headerRefused);
        EXPECT_EQ(saves->HasSave(kSlot), !headerRefused);
        for (int slot = 0; slot < GameSaves::SLOT_COUNT; ++slot) {
            if (slot == kSlot) continue;
            ASSERT_TRUE(saves->HasSave(slot)) << slot;
            EXPECT_FALSE(saves->IsDamaged(slot)) << slot;
            EXPECT_EQ(saves->slots[slot]->title, Title(slot)) << slot;
            EXPECT_EQ(saves->slots[slot]->playTime, PlayTime(slot)) << slot;
        }

        currentSlot = kSlot;
        game->mode = GameMode::Play;
        if (c.logged.empty()) {
            ExpectLoads(kSlot);
            EXPECT_FALSE(Posted("ERROR: Save file is corrupted."));
            continue;
        }
        EXPECT_FALSE(game->LoadGameFile(true));
        for (const std::wstring& part : c.logged) EXPECT_GE(log->CountContaining(part), 1u) << testsupport::Narrow(part);
        EXPECT_TRUE(Posted("ERROR: Save file is corrupted."));
        EXPECT_EQ(game->mode, GameMode::SaveCorrupt);
        // No save of any kind writes over the slot, nor the automatic one.
        game->mode = GameMode::Play;
        // With the mode back at Play, the refusal can't be put down to SaveCorrupt.
        EXPECT_FALSE(game->SaveGameFile());
        EXPECT_FALSE(game->SaveSlotInfo());
        // A timer at 0 makes the automatic save due in this update.
        game->autoSaveTimer = 0.0f;
        game->UpdateAutoSave(0.02f);
        EXPECT_FALSE(Posted("Auto save."));
        EXPECT_EQ(Saves(), before);

        // The other slots load as before; the refused slot's files stay.
        for (int slot = 0; slot < GameSaves::SLOT_COUNT; ++slot)
            if (slot != kSlot) ExpectLoads(slot);
        EXPECT_EQ(Saves(), before);

        // A refused game file stops here: making a level lifts the block its failed load set, so a
        // save would then go through.
        if (!headerRefused) continue;
        // Even a level made afresh is not saved over a damaged slot.
        currentSlot = kSlot;
        // A new level clears the block left by a failed load, and multiplayer is 0 because a
        // network game doesn't save its slot. What still refuses is the damaged slot itself.
        game->InitLevel(false);
        game->multiplayer = 0;
        EXPECT_FALSE(game->SaveGameFile());
        EXPECT_GE(log->CountContaining(L"Save: refused, slot 4 holds a save this game can't read"), 1u);
        EXPECT_EQ(Saves(), before);
    }
}

TEST_F(SaveSlots, ASaveMovesTheGameFileInPlaceBeforeInfoAndTheBackupsAlike) {
    currentSlot = 2;
    ASSERT_TRUE(game->SaveGameFile());
    // The first save provides the files to back up; the calls counted are those of the second.
    engine.engine.ClearCalls();
    game->playTime = 10.0f;
    ASSERT_TRUE(game->SaveGameFile());
    std::vector<std::string> copies;
    for (const auto& call : engine.engine.CallsNamed("CopyFile"))
        copies.push_back(call.texts[0].substr(call.texts[0].rfind('/') + 1) + " > " +
                         call.texts[1].substr(call.texts[1].rfind('/') + 1));
    // Each backup comes just before its file is replaced, and "info" goes last, so a save broken
    // off midway never leaves a new "info" beside the old game file.
    EXPECT_EQ(copies, (std::vector<std::string>{"game1.sav > game1.sav.bak", "game1.sav.tmp > game1.sav",
                                                "info > info.bak", "info.tmp > info"}));
}

TEST_F(SaveSlots, ARefreshRemovesOnlyTheTemporaryFilesASaveLeaves) {
    const std::vector<std::wstring> ours = {L"info.tmp", L"info.bak.tmp", L"game1.sav.tmp", L"game12.sav.bak.tmp"};
    // Near misses: no number after "game", a letter in its place, ".bak" after ".tmp", and the
    // finished files themselves.
    const std::vector<std::wstring> others = {L"notes.tmp", L"game.sav.tmp", L"gamex.sav.tmp", L"info.tmp.bak",
                                              L"game1.sav", L"info"};
    // The first and the last of the fifteen slots.
    for (const int slot : {0, 14}) {
        for (const std::wstring& name : ours) engine.engine.PutFile(Folder(slot) + name, "cut");
        for (const std::wstring& name : others) engine.engine.PutFile(Folder(slot) + name, "kept");
    }
    // Making the table runs the refresh; no further call is needed.
    GameSaves::Instance();
    for (const int slot : {0, 14}) {
        for (const std::wstring& name : ours) {
            EXPECT_FALSE(engine.engine.FileContent(Folder(slot) + name).has_value()) << testsupport::Narrow(name);
            // The quotes around the name keep 'info.tmp' from matching the line of another file,
            // so the count of 1 is exact.
            EXPECT_EQ(log->CountContaining(L"slot " + std::to_wstring(slot + 1) + L": removed '" + name +
                                           L"', left by an interrupted save"),
                      1u);
        }
        for (const std::wstring& name : others)
            EXPECT_EQ(engine.engine.FileContent(Folder(slot) + name), std::optional<std::string>("kept"))
                << testsupport::Narrow(name);
    }
}

}  // namespace

// Fixtures of the menu tests that need no running game: the recording engine
// with the checked-in layouts, texts, templates and level files of the menus
// in memory (a test may replace or drop any of them), save slots written as
// the game writes them, and pointer presses on layout objects as the player
// makes them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SourceText.h"
#include "DataSingletons.h"
#include "SaveTestKit.h"
#include "UiFixtures.h"
#include "framework/core/StringTable.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engMemoryFile.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutText.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/ProfileAccess.h"

namespace menutest {

using testsupport::SourceFile;

inline void ClearMenuSingletons() {
    datatest::ClearDataSingletons();
    GameSaves::ClearInstance();
    StringTable::ClearInstance();
    TimerManager::ClearInstance();
    DialogManager::ClearInstance();
}

class MenuTest : public ::testing::Test {
protected:
    MenuTest() {
        ClearMenuSingletons();
        engine.strings[IEngine::STRING_USER_FOLDER] = L"/user";
        for (const char* file : {"layouts/choose_game.xml", "layouts/choose_level.xml", "data/templates.xml",
                                 "data/creatures.xml", "data/local.xml", "data/local/levels.xml",
                                 "data/planet_icons.xml", "levels/1.xml", "levels/2.xml", "levels/3.xml",
                                 "levels/4.xml", "gfx/particles/sparks.xml"})
            Put(file, SourceFile(std::string("content/main/") + file));
        Put("lang/strings.csv", SourceFile("content/lang/lang/strings.csv"));
        profileSlot = -1;
        g_ProfileAccess = ProfileAccess();
        g_ProfileAccess.currentSlot = [] { return &profileSlot; };
    }
    ~MenuTest() override {
        g_ProfileAccess = ProfileAccess();
        ClearMenuSingletons();
    }

    void Put(const std::string& path, const std::string& bytes) { engine.PutFile(testsupport::Wide(path), bytes); }

    static std::wstring Folder(int slot) { return L"/user/saves/slot" + std::to_wstring(slot + 1) + L"/"; }
    // The slot's "info" as the game writes it; a header that names parts
    // lists the game files put before it.
    void PutSlot(int slot, const GameSaveHeader& header) {
        engMemoryFile bytes;
        ASSERT_TRUE(header.Save(bytes));
        engine.PutFile(Folder(slot) + L"info", bytes.Bytes());
    }
    // A game file that begins as the game writes one: version, part, play
    // time.
    void PutGameFile(int slot, int part, float seconds) {
        savetest::Bytes bytes;
        bytes.I32(SAVE_FORMAT_VERSION).I32(part).F32(seconds).Raw(std::string(16, '\0'));
        engine.PutFile(Folder(slot) + L"game" + std::to_wstring(part) + L".sav", bytes.data);
    }
    static GameSaveHeader Header(int kind, int currentPart, int highestPart, const std::wstring& title = L"",
                                 float playTime = 0.0f) {
        GameSaveHeader header;
        header.singleLevel = kind;
        header.currentPart = currentPart;
        header.highestPart = highestPart;
        header.title = title;
        header.playTime = playTime;
        return header;
    }
    std::vector<std::wstring> FilesOf(int slot) const {
        std::vector<std::wstring> out;
        const std::wstring folder = Folder(slot);
        for (const auto& [path, bytes] : engine.files)
            if (path.rfind(folder, 0) == 0) out.push_back(path.substr(folder.size()));
        return out;
    }

    // Moves the pointer onto the object's centre, presses and lets go there;
    // the dialog's answer to that.
    static int Click(Dialog& dialog, engLayoutObject* object) {
        EXPECT_NE(object, nullptr);
        if (!object) return 0;
        dialog.GetLayout()->Update(0.0f);
        const vec2<float> at = object->GetWorldPosition();
        const int x = static_cast<int>(at.x);
        const int y = static_cast<int>(at.y);
        EXPECT_TRUE(object->HitTest(vec2<int>(x, y))) << object->GetVar();
        dialog.OnInput(IEngine::MOUSE_MOVE, x, y);
        dialog.OnInput(IEngine::MOUSE_LEFT_DOWN, x, y);
        dialog.OnInput(IEngine::MOUSE_LEFT_UP, x, y);
        return dialog.Update(0.0f);
    }
    static int Click(Dialog& dialog, const char* var) { return Click(dialog, dialog.GetLayout()->FindObject(var)); }

    static engLayoutObject* Find(Dialog& dialog, const char* var) { return dialog.GetLayout()->FindObject(var); }
    static bool Visible(engLayoutObject* object) { return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE); }
    static bool Enabled(engLayoutObject* object) { return object && object->GetFlag(engLayoutObject::FLAG_ENABLED); }
    // Text argument n of a text object, as UTF-8.
    static std::string Argument(engLayoutObject* object, int n) {
        auto* text = dynamic_cast<engLayoutText*>(object);
        return text ? testsupport::Narrow(text->GetArgument(n)) : std::string("<no text>");
    }

    static inline int32_t profileSlot = -1;
    uitest::UiWorld world;
    testsupport::RecordingEngine& engine = world.engine;
};

}  // namespace menutest

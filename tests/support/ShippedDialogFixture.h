// Dialogs over the shipped archives without a running Game: the engine
// started headless (null graphics, silent sound), the fonts loaded, fresh
// data and interface singletons, every log line, and scripted pointer input
// through the dialog manager as the program passes it on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CoreFixtures.h"
#include "DataSingletons.h"
#include "LogLines.h"
#include "TestSupport.h"
#include "UiFixtures.h"
#include "framework/app/engGameApp.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/DialogManager.h"

namespace dialogtest {

class ShippedDialogTest : public ::testing::Test {
protected:
    ShippedDialogTest()
        : engine(testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK)), bound(engine.get()) {
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
        datatest::ClearDataSingletons();
        DialogManager::ClearInstance();
        uitest::ResetUiSingletons();
        log = std::make_unique<testsupport::LogLines>();
        testsupport::StartHeadless(*engine);
        FontRegistry::Instance()->Load();
    }
    ~ShippedDialogTest() override {
        DialogManager::ClearInstance();
        datatest::ClearDataSingletons();
        uitest::ResetUiSingletons();
        FontRegistry::ClearInstance();
        StringTable::ClearInstance();
        engLocal::ClearInstance();
        log.reset();
        app.reset();
        engLog::ClearInstance();
    }

    // The centre of the dialog's object of the var on the screen.
    static vec2<int> At(Dialog& dialog, const char* var, engLayoutObject* within = nullptr) {
        engLayoutObject* object = within ? within->FindByVar(var) : dialog.GetLayout()->FindObject(var);
        EXPECT_NE(object, nullptr) << var;
        return object ? vec2<int>::FromRounded(object->GetWorldPosition()) : vec2<int>();
    }
    void Pointer(int kind, const vec2<int>& point) {
        engInput::Instance()->pointer = point;
        DialogManager::Instance()->OnPointer(kind, point.x, point.y);
    }
    // Moved onto the point, pressed and let go there.
    void Click(const vec2<int>& point) {
        Pointer(IEngine::MOUSE_MOVE, point);
        Pointer(IEngine::MOUSE_LEFT_DOWN, point);
        Pointer(IEngine::MOUSE_LEFT_UP, point);
    }
    // Typed into the dialog that holds the keyboard.
    void TypeText(const std::wstring& text) {
        for (const wchar_t c : text) DialogManager::Instance()->OnChar(c);
    }
    // A key pressed and let go.
    void PressKey(int key) {
        DialogManager::Instance()->OnKey(key, true);
        DialogManager::Instance()->OnKey(key, false);
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    coretest::BoundEngine bound;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<testsupport::LogLines> log;
};

}  // namespace dialogtest

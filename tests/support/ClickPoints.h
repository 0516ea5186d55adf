// Where a dialog's objects lie in the program's window: the dialog is made
// and opened over the shipped archives on a null-device engine whose screen
// is the window's size, as the program opens it, so a script clicks where
// the program draws. A dialog that places its objects when it opens (a
// relayout) is made by the caller and opened here.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "CoreFixtures.h"
#include "ScriptedProgram.h"
#include "TestSupport.h"
#include "framework/app/engGameApp.h"
#include "framework/core/ReferenceCount.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SoundManager.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutFactory.h"

namespace testsupport {

class DialogPoints {
public:
    DialogPoints(int width, int height)
        : engine_(MakeEngineOverArchives(dir_, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK)), bound_(engine_.get()) {
        engine_->SetFakeDesktop(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24);
        StartHeadless(*engine_);
        engine_->SetVideoMode(width, height, true);
        app_ = std::make_unique<engGameApp>(L"1.2.005");
        const int* screen = app_->GetScreenSize();
        ready_ = screen[0] == width && screen[1] == height;
    }
    ~DialogPoints() {
        DialogManager::ClearInstance();
        LayoutFactoryRegistry::ClearInstance();
        engParticleManager::ClearInstance();
        FontRegistry::ClearInstance();
        SoundManager::ClearInstance();
        app_.reset();
    }
    DialogPoints(const DialogPoints&) = delete;
    DialogPoints& operator=(const DialogPoints&) = delete;

    // Whether the screen has the size asked for.
    bool Ready() const { return ready_; }

    // The centre of the object (by its var) in the dialog once opened and
    // its opening played out; none when the dialog lacks it.
    WindowPoint Centre(Dialog* made, const std::string& object, float settleSeconds = 3.0f) {
        Ref<Dialog> dialog(made);
        if (!ready_ || !dialog || !dialog->GetLayout()) return {};
        dialog->Open();
        for (float t = 0.0f; t < settleSeconds; t += 1.0f / 60.0f) dialog->GetLayout()->Update(1.0f / 60.0f);
        engLayoutObject* found = dialog->GetLayout()->FindObject(object);
        if (!found) return {};
        const vec2<float> centre = found->GetWorldPosition();
        return {static_cast<int>(std::lround(centre.x)), static_cast<int>(std::lround(centre.y))};
    }
    // The same in a plain dialog over the layout.
    WindowPoint Centre(const std::string& layout, const std::string& object) {
        return Centre(new Dialog(false, layout), object);
    }

private:
    TempDir dir_;
    std::unique_ptr<TestEngine> engine_;
    coretest::BoundEngine bound_;
    std::unique_ptr<engGameApp> app_;
    bool ready_ = false;
};

// A click on the object of the layout, found at the window's size when the
// step acts.
inline Action ClickOn(const std::string& layout, const std::string& object) {
    return Click("\"" + object + "\" of \"" + layout + "\"", [layout, object](int width, int height) {
        DialogPoints points(width, height);
        return points.Centre(layout, object);
    });
}

// The same in a dialog that `make` makes (a new one each time).
inline Action ClickOn(const std::string& what, std::function<Dialog*()> make, const std::string& object) {
    return Click("\"" + object + "\" of " + what, [make = std::move(make), object](int width, int height) {
        DialogPoints points(width, height);
        return points.Centre(make(), object);
    });
}

}  // namespace testsupport

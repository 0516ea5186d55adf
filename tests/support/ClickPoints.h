// Where a dialog's objects lie in the program's window: the dialog is made
// and opened over the shipped archives on a null-device engine whose screen
// is the window's size, as the program opens it, so a script clicks where
// the program draws. A dialog that places its objects when it opens (a
// relayout) is made by the caller and opened here.
#pragma once

#include <cmath>
#include <cstdint>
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

// A box of window pixels, right and bottom edges outside; empty when none.
struct WindowBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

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

    // Picks an object of an opened dialog's layout.
    using Finder = std::function<engLayoutObject*(engLayout&)>;

    // The centre of the object (by its var) in the dialog once opened and
    // its opening played out; none when the dialog lacks it.
    WindowPoint Centre(Dialog* made, const std::string& object, float settleSeconds = 3.0f) {
        return Centre(made, ByVar(object), settleSeconds);
    }
    // The same in a plain dialog over the layout.
    WindowPoint Centre(const std::string& layout, const std::string& object) {
        return Centre(new Dialog(false, layout), object);
    }
    // The centre of the object `find` picks in the opened dialog (a row of
    // a list, say, whose rows share a var).
    WindowPoint Centre(Dialog* made, const Finder& find, float settleSeconds = 3.0f) {
        WindowPoint point;
        Opened(made, find, settleSeconds, [&point](const engLayoutObject& found) {
            const vec2<float> centre = found.GetWorldPosition();
            point = {static_cast<int>(std::lround(centre.x)), static_cast<int>(std::lround(centre.y))};
        });
        return point;
    }
    // The box of the object (by its var) in the dialog once opened and its
    // opening played out, from its centre and size; empty when the dialog
    // lacks it.
    WindowBox Box(Dialog* made, const std::string& object, float settleSeconds = 3.0f) {
        WindowBox box;
        Opened(made, ByVar(object), settleSeconds, [&box](const engLayoutObject& found) {
            const vec2<float> centre = found.GetWorldPosition();
            const vec2<float> half(found.GetSize().x * 0.5f, found.GetSize().y * 0.5f);
            box = {static_cast<int>(std::lround(centre.x - half.x)), static_cast<int>(std::lround(centre.y - half.y)),
                   static_cast<int>(std::lround(centre.x + half.x)), static_cast<int>(std::lround(centre.y + half.y))};
        });
        return box;
    }

private:
    static Finder ByVar(const std::string& var) {
        return [var](engLayout& layout) { return layout.FindObject(var); };
    }
    // Opens the dialog, plays its opening out and reads the object found,
    // while the dialog lives.
    template <class Read>
    void Opened(Dialog* made, const Finder& find, float settleSeconds, Read read) {
        Ref<Dialog> dialog(made);
        if (!ready_ || !dialog || !dialog->GetLayout()) return;
        dialog->Open();
        for (float t = 0.0f; t < settleSeconds; t += 1.0f / 60.0f) dialog->GetLayout()->Update(1.0f / 60.0f);
        if (const engLayoutObject* found = find(*dialog->GetLayout())) read(*found);
    }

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

// How many pixels of the box have exactly the colour (0xRRGGBB).
inline int PixelsOfColour(const Screenshot& shot, const WindowBox& box, uint32_t rgb) {
    int count = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) count += shot.At(x, y) == rgb;
    return count;
}

// The window shows a text of the dialog `make` makes: at least `least`
// pixels of the text's colour within the box of its object (by var), where
// the dialog, opened at the window's size, puts it. A text still sliding in
// is elsewhere: it counts once it has arrived. The box is found once.
inline Condition TextDrawn(const std::string& what, std::function<Dialog*()> make, const std::string& object,
                           uint32_t rgb, int least = 20) {
    auto box = std::make_shared<WindowBox>();
    return {"the window showing " + what,
            [make = std::move(make), object, rgb, least, box](ScriptedProgram& program) {
                const auto [width, height] = program.WindowSize();
                if (box->Empty()) {
                    if (width <= 0) return false;
                    DialogPoints points(width, height);
                    *box = points.Box(make(), object);
                    if (box->Empty()) return false;
                }
                const Screenshot shot = program.Pixels();
                return shot.width > 0 && PixelsOfColour(shot, *box, rgb) >= least;
            }};
}

// The same for the object `find` picks in the dialog `make` makes.
inline Action ClickOn(const std::string& what, std::function<Dialog*()> make, DialogPoints::Finder find) {
    return Click(what, [make = std::move(make), find = std::move(find)](int width, int height) {
        DialogPoints points(width, height);
        return points.Centre(make(), find);
    });
}

}  // namespace testsupport

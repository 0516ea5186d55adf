// Layout files: the input loaded as a layout of the framework's object
// types, updated, drawn, pointed at and typed into, cloned, saved and loaded
// again from what was saved.
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "UiFixtures.h"
#include "framework/ui/engLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    uitest::ResetUiSingletons();
    fuzzsupport::PutInput(L"layouts/input.xml", data, size);
    {
        engLayout layout;
        if (layout.Load("input")) {
            layout.LoadAll();
            for (int frame = 0; frame < 3; ++frame) {
                layout.Update(1.0f / 30.0f);
                layout.Draw();
            }
            // Widgets that take the pointer, the focus and typed keys.
            for (const vec2<int>& point : {vec2<int>(400, 300), vec2<int>(10, 10)}) {
                layout.OnPointer(IEngine::MOUSE_MOVE, point);
                layout.OnPointer(IEngine::MOUSE_LEFT_DOWN, point);
                layout.Char('7');
                layout.Key(37, true);
                layout.Key(8, true);
                layout.OnPointer(IEngine::MOUSE_LEFT_UP, point);
            }
            layout.Update(0.3f);
            std::unique_ptr<engLayoutObject> copy(layout.Clone());
            if (layout.SaveToFile("layouts/saved.xml")) {
                engLayout again;
                again.Load("saved");
            }
        }
    }
    uitest::ResetUiSingletons();
    return 0;
}

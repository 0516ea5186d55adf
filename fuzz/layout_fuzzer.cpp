// Layout files: the input loaded as a layout of the framework's object
// types, updated, cloned, saved and loaded again from what was saved.
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "framework/ui/LayoutAnimationLibrary.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    engInput::ClearInstance();
    LayoutFactoryRegistry::ClearInstance();
    LayoutAnimationLibrary::ClearInstance();
    fuzzsupport::PutInput(L"layouts/input.xml", data, size);
    {
        engLayout layout;
        if (layout.Load("input")) {
            for (int frame = 0; frame < 3; ++frame) layout.Update(1.0f / 30.0f);
            std::unique_ptr<engLayoutObject> copy(layout.Clone());
            if (layout.SaveToFile("layouts/saved.xml")) {
                engLayout again;
                again.Load("saved");
            }
        }
    }
    engInput::ClearInstance();
    LayoutFactoryRegistry::ClearInstance();
    LayoutAnimationLibrary::ClearInstance();
    return 0;
}

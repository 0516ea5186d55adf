// Layout animation files: the input as "data/animation.xml" and as a file of
// "data/animations/"; every animation read is played on a layout's object
// for two seconds, then saved and read back.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "UiFixtures.h"
#include "framework/core/engXml.h"
#include "framework/ui/LayoutAnimationLibrary.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    // Clearing has to come before the files are put below, or it would drop them along with those
    // of the previous input.
    engine.files.clear();
    uitest::ResetUiSingletons();
    fuzzsupport::PutInput(L"data/animation.xml", data, size);
    fuzzsupport::PutInput(L"data/animations/input.xml", data, size);
    engine.PutFile(L"layouts/one.xml", "<root><obj class=\"object\" name=\"a\" var=\"a\" size=\"40|20\"/></root>");
    LayoutAnimationLibrary* library = LayoutAnimationLibrary::Instance();
    {
        engLayout layout;
        layout.Load("one");
        // At most eight animations play, which bounds the work for one input at 8 x 20 = 160
        // updates. They share one layout, so each starts from the state the earlier ones left.
        for (size_t i = 0; i < library->animations.size() && i < 8; ++i) {
            const engLayoutAnimation* animation = library->GetAnimation(static_cast<int>(i));
            if (!animation) continue;
            // The name "a" matches the var of the single object in layouts/one.xml, and i % 2
            // alternates the second argument between 0 and 1.
            layout.AddAnimationToVar(*animation, static_cast<int>(i % 2), "a");
            layout.AddAnimation(*animation, 0, nullptr);
            for (int frame = 0; frame < 20; ++frame) layout.Update(0.1f);
            engXml saved;
            engXmlNode& root = saved.CreateRoot("animation");
            animation->SaveToXml(root);
            engLayoutAnimation again;
            // Reads straight from the node tree just built, without going through text, and
            // nothing compares the result with the original.
            again.LoadFromXml(root);
        }
    }
    // The layout's block has closed by now, so the layout is destroyed before the singletons are
    // reset.
    uitest::ResetUiSingletons();
    return 0;
}

// The animation editor's layer templates: the input is the template file,
// inserted into a small animation of three layers. Whatever it holds, every
// layer of both copies keeps at least one strip frame, both copies list the
// same layers in the same places, and every inserted layer's frame count is
// one the animation reader accepts again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "tools/AniEditor.h"

namespace {

const char* const kAnimations =
    "<root><ani name='walk' frames='4' framerate='8'><layers>"
    "<layer name='body' file='gfx/body' frames='2' order='12'><moves><move pos='1,2' angle='5'/></moves></layer>"
    "<layer name='head' file='gfx/head' frames='3' show='false'/>"
    "<layer name='helm' file='gfx/helm' frames='1' scale='0.5'/>"
    "</layers></ani></root>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    engine.PutFile(L"data/animations.xml", kAnimations);
    fuzzsupport::PutInput(L"data/anieditor/template.xml", data, size);
    Ref<AniEditor> editor(new AniEditor());
    AnimationEntity* walk = editor->GetCurrent();
    if (!walk) abort();
    const size_t before = walk->layers.size();
    // Twice: later entries may anchor on layers the first pass inserted.
    for (int pass = 0; pass < 2; ++pass) editor->InsertTemplateLayers();
    const auto& data_layers = walk->animation->layers;
    if (data_layers.size() != walk->layers.size() || walk->layers.size() < before) abort();
    for (size_t i = 0; i < walk->layers.size(); ++i) {
        const AnimationLayer& copy = walk->layers[i];
        const AnimationLayer& layer = data_layers[i];
        if (copy.frames < 1 || layer.frames != copy.frames || layer.frames > Animation::MAX_FRAMES) abort();
        if (std::string(copy.name.text) != layer.name.text) abort();
    }
    // Inserting never moves the fixture's own layers out of their order.
    const char* const kOwn[] = {"body", "head", "helm"};
    size_t found = 0;
    for (size_t i = 0; i < walk->layers.size() && found < 3; ++i)
        if (std::string(walk->layers[i].name.text) == kOwn[found]) ++found;
    if (found != 3) abort();
    editor.Reset();
    Animator::ClearInstance();
    return 0;
}

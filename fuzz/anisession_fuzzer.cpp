// An animation editor session: the input is a run of three-byte events over
// two small animations, each a key (with the modifiers its bits choose) or a
// pointer event, as the application hands them on. Then every animation is
// saved and read back by a fresh editor-mode animator: the same animations
// with the same layers (names, strips, visibility, preview flags, scales,
// orders) and finite moves equal to those saved.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "framework/ui/engInput.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "tools/AniEditor.h"

namespace {

const char* const kAnimations =
    "<root><ani name='walk' frames='4' framerate='8' ani_scale='0.5'><layers>"
    "<layer name='body' file='gfx/body' frames='2' order='12'><moves><move pos='1,2' angle='5'/>"
    "<move pos='3,2' angle='9'/><move pos='2,-1' frame='4'/></moves></layer>"
    "<layer name='head' file='gfx/head' frames='3' show='false'><moves><move pos='0,-8'/></moves></layer>"
    "<layer name='helm' file='gfx/helm' frames='1' scale='0.5'><moves><move pos='0,-9'/></moves></layer>"
    "</layers></ani>"
    "<ani name='idle' frames='2' framerate='4'><layers>"
    "<layer name='base' file='gfx/base'><moves><move pos='4,4'/></moves></layer>"
    "<layer name='ghost' file='gfx/ghost' preview='true'/></layers></ani></root>";

const char* const kTemplates =
    "<t><layer name='cape' details='body' after='head'/><layer before='body' order='21' scale='2'/></t>";

bool Close(float a, float b) { return std::fabs(a - b) <= 1e-3f * std::max(1.0f, std::fabs(a)); }

bool SameAnimation(const Animation& saved, const Animation& back) {
    if (std::string(saved.name.text) != back.name.text || saved.layers.size() != back.layers.size()) return false;
    for (size_t i = 0; i < saved.layers.size(); ++i) {
        const AnimationLayer& a = saved.layers[i];
        const AnimationLayer& b = back.layers[i];
        if (std::string(a.name.text) != b.name.text || a.frames != b.frames || a.show != b.show ||
            a.preview != b.preview || !Close(a.scale.x, b.scale.x) || a.order != b.order)
            return false;
        // A layer saved without moves reads back with default ones.
        if (!a.moves.empty() && a.moves.size() > b.moves.size()) return false;
        for (size_t j = 0; j < a.moves.size(); ++j) {
            const AnimationMove& m = a.moves[j];
            const AnimationMove& n = b.moves[j];
            if (!std::isfinite(n.x) || !std::isfinite(n.y)) return false;
            if (!Close(m.x, n.x) || !Close(m.y, n.y) || m.angle != n.angle || m.show != n.show) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    engine.PutFile(L"data/animations.xml", kAnimations);
    engine.PutFile(L"data/anieditor/template.xml", kTemplates);
    engInput* input = engInput::Instance();
    Ref<AniEditor> editor(new AniEditor());
    for (size_t at = 0; at + 3 <= size && at < 3 * 400; at += 3) {
        const uint8_t kind = data[at];
        input->shift = kind & 1;
        input->control = (kind >> 1) & 1;
        input->alt = (kind >> 2) & 1;
        if (kind & 0x80) {
            editor->OnPointer((kind >> 3) & 7, data[at + 1] * 4, data[at + 2] * 3);
        } else {
            editor->OnKey(data[at + 1], (data[at + 2] & 1) != 0);
        }
        editor->Update(0.05f);
    }
    input->shift = input->control = input->alt = 0;
    if (!Animator::Instance()->Save()) abort();
    Ref<Animator> saved(Animator::Instance());
    Ref<Animator> back(new Animator(true));
    if (saved->animations.size() != back->animations.size()) abort();
    for (size_t i = 0; i < saved->animations.size(); ++i)
        if (!SameAnimation(*saved->animations[i], *back->animations[i])) abort();
    editor.Reset();
    Animator::ClearInstance();
    return 0;
}

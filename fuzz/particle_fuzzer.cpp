// Particle effect files: the input read as an effect, a running emitter of
// it started, stepped for three seconds, stopped, and its quads built. The
// description is read as the manager reads it, without the manager's cache
// (which would keep the first input's).
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/core/engXml.h"
#include "framework/media/engParticleManager.h"
#include "framework/media/engParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    fuzzsupport::PutInput(L"gfx/particles/input.xml", data, size);
    // Held to the end: the manager's particle blocks live as long as the
    // program, and the program's end is no leak.
    static engParticleManager* manager = [] {
        engParticleManager* made = engParticleManager::Instance();
        made->AddReference();
        return made;
    }();
    (void)manager;
    engXml document;
    if (!document.LoadFile("gfx/particles/input.xml") || !document.root) return 0;
    engParticleSystem description;
    description.LoadFromXml(document.root);
    std::unique_ptr<engParticleEmitterRef> emitter(description.CreateRef());
    emitter->Load();
    emitter->Start(vec2<float>(100, 100));
    for (int step = 0; step < 90; ++step) {
        emitter->Step();
        if (step % 30 == 0) emitter->BuildQuads();
    }
    emitter->Stop(3);
    for (int step = 0; step < 5; ++step) emitter->Step();
    emitter->BuildQuads();
    return 0;
}

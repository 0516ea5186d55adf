// The sound bank and the frame animations: the input read as
// "data/sounds.xml" (sounds played at a few places, repeated and faded) and
// as "data/animations.xml" (every animation played, stepped and drawn, also
// fitted into a box, the file written and read back).
#include <cstdint>
#include <string>
#include <vector>

#include "GameData.h"
#include "framework/media/SoundManager.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "session/Sounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataWorld level(false);
    level.world->viewSizeWorld = vec2<float>(800, 600);
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.frameDelta = 0.05f;
    fuzzsupport::PutInput(L"data/sounds.xml", data, size);
    fuzzsupport::PutInput(L"data/animations.xml", data, size);

    Sounds* bank = Sounds::Instance();
    bank->GetSound("");
    bank->startupSilence = 0.0f;
    const std::vector<Ref<Sound>> sounds = bank->sounds;
    for (const Ref<Sound>& sound : sounds) {
        bank->Play(sound.Get(), vec2<float>());
        bank->Play(sound.Get(), vec2<float>(500, 200));
        bank->Play(sound.Get(), vec2<float>(-3000, 9000), 10, 10);
    }
    for (int frame = 0; frame < 40; ++frame) bank->Update(0.05f);
    bank->StopAll();
    Sounds::ClearInstance();
    SoundManager::ClearInstance();

    Ref<Animator> animator(new Animator());
    std::vector<Ref<AnimationEntity>> entities;
    for (const Ref<Animation>& animation : animator->animations) {
        Ref<AnimationEntity> entity(animator->CreateEntity(animation.Get()));
        entity->Play(entities.size() % 2 == 0);
        entities.push_back(entity);
    }
    for (int frame = 0; frame < 30; ++frame) {
        animator->UpdateAll(0.07f);
        for (const Ref<AnimationEntity>& entity : entities) {
            entity->Draw(vec2<float>(100, 100), 1.0f, frame % 2 == 0, frame * 7);
            entity->Draw(vec2<float>(100, 100), vec2<float>(40, 40), 0.0f, frame);
            entity->DrawFitted(vec2<float>(50, 50), vec2<float>(40, 40), frame);
        }
    }
    entities.clear();
    if (animator->Save()) {
        Ref<Animator> again(new Animator());
    }
    Animator::ClearInstance();
    return 0;
}

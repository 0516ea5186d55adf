// Frame animations and image packs: the input as the one-line description
// of an animation's picture and as an image pack in both forms (its XML,
// and its text when it has none); the animation is played for a while.
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "framework/app/engGameApp.h"
#include "framework/media/engImageManager.h"
#include "framework/media/engImagePack.h"
#include "framework/media/engSprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    coretest::FakeEngineWorld& world = fuzzsupport::World().world;
    world.engine.files.clear();
    world.engine.PutFile(L"gfx/anim.png", "png");
    fuzzsupport::PutInput(L"gfx/anim.txt", data, size);
    fuzzsupport::PutInput(L"gfx/pack.xml", data, size);
    world.engine.PutFile(L"gfx/pack.png", "png");

    std::unique_ptr<engSprite> sprite(engAnimation::LoadAnimation(L"gfx/anim"));
    if (auto* animation = dynamic_cast<engAnimation*>(sprite.get())) {
        animation->Load();
        animation->Play(0.0f);
        for (int frame = 0; frame < 60; ++frame) animation->Update(1.0f / 30.0f);
    }

    engImageManager* manager = world.app->imageManager;
    for (const wchar_t* name : {L"gfx/pack", L"gfx/anim"}) {
        std::unique_ptr<engImagePack> pack(manager->CreatePack(std::wstring(name)));
        for (int part = 0; part < pack->GetCount() && part < 8; ++part) pack->GetPart(part);
    }
    return 0;
}

// The registry of skeletal animations: the input as
// "data/SpineAnimations.xml" over the shipped skeletons; an entity of every
// entry plays each of its animations (with the entry's timing, mixes and
// events) and is drawn.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "framework/core/ReferenceCount.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "skeleton/Animation.h"
#include "skeleton/SkeletonData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.diskFolder = TOLVANE_CONTENT_DIR;
    engine.files.clear();
    fuzzsupport::PutInput(L"data/spineanimations.xml", data, size);
    SpineAnimator::ClearInstance();
    SpineAnimator* animator = SpineAnimator::Instance();
    for (size_t i = 0; i < animator->animations.size() && i < 4; ++i) {
        SpineAnimation* entry = animator->animations[i].Get();
        entry->EnsureLoaded();
        Ref<SpineAnimationEntity> entity(animator->CreateEntity(entry));
        const skel::SkeletonData* skeleton = entry->GetSkeletonData();
        if (!entity || !skeleton) continue;
        for (const auto& animation : skeleton->animations) {
            entity->SetAnimationByName(animation->name.c_str(), true);
            for (int frame = 0; frame < 20; ++frame) entity->Update(false, 1.0f / 15.0f);
            entity->Draw(vec2<float>(100, 100), i % 2 == 1, 0.0f);
        }
    }
    SpineAnimator::ClearInstance();
    return 0;
}

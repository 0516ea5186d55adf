// A shipped skeleton checked whole: it loads through the registry, holds
// exactly the animations named, each of which can be set, and every picture
// its skins attach loads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/engImage.h"
#include "skeleton/Attachments.h"
#include "skeleton/SkeletonData.h"

namespace contenttest {

inline void ExpectSkeletonWhole(SpineAnimator& animator, const char* name, const std::vector<std::string>& animations) {
    SCOPED_TRACE(name);
    SpineAnimation* entry = animator.FindAnimation(name);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->EnsureLoaded());
    Ref<SpineAnimationEntity> entity(animator.CreateEntity(entry));
    EXPECT_EQ(entity->GetAnimationNames(), animations);
    for (const std::string& animation : animations) EXPECT_TRUE(entity->SetAnimationByName(animation.c_str(), true));
    const skel::SkeletonData& data = *entry->GetSkeletonData();
    for (const auto& skin : data.skins)
        for (size_t slot = 0; slot < data.slots.size(); ++slot)
            for (const std::string& attachment : skin->GetAttachmentNames(static_cast<int>(slot))) {
                auto* image = static_cast<engImage*>(skin->GetAttachment(static_cast<int>(slot), attachment)->rendererObject);
                ASSERT_NE(image, nullptr) << attachment;
                EXPECT_TRUE(image->Load()) << attachment;
            }
}

}  // namespace contenttest

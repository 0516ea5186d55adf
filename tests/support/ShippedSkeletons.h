// Checks of shipped skeletons: one whole (it loads through the registry,
// holds exactly the animations named, each of which can be set, and every
// picture its skins attach loads), drawn from its atlas, its bones, events
// and the animations a creature description maps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/engXml.h"
#include "framework/core/vec2.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/media/engSpineSkeletonData.h"
#include "framework/media/engImage.h"
#include "skeleton/Attachments.h"
#include "skeleton/Animation.h"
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

// A registered skeleton made, ready to pose.
inline Ref<SpineAnimationEntity> Skeleton(const char* name) {
    SpineAnimator& animator = *SpineAnimator::Instance();
    Ref<SpineAnimationEntity> entity(animator.CreateEntity(animator.FindAnimation(name)));
    EXPECT_NE(entity.Get(), nullptr) << name;
    if (entity) {
        EXPECT_TRUE(entity->EnsureCreated()) << name;
    }
    return entity;
}

// The bone's place (y down, from the root) once the animation ran that long.
inline vec2<float> PointAt(SpineAnimationEntity& skeleton, const char* animation, float time, const char* bone,
                           int direction = 1) {
    EXPECT_TRUE(skeleton.SetAnimationByName(animation, false)) << animation;
    skeleton.Update(true, time);
    return skeleton.GetBonePosition(bone, direction, 1.0f);
}

// The names of the events an animation of the skeleton keys, in time order.
inline std::vector<std::string> Events(const skel::SkeletonData& data, const std::string& animation) {
    std::vector<std::string> out;
    const skel::Animation* found = data.FindAnimation(animation);
    const skel::EventTimeline* events = found ? found->GetEventTimeline() : nullptr;
    if (events)
        for (const skel::EventKey& key : events->keys)
            if (key.data) out.push_back(key.data->name);
    return out;
}

inline bool HasEvent(const skel::SkeletonData& data, const std::string& animation, const char* event) {
    const std::vector<std::string> names = Events(data, animation);
    return std::find(names.begin(), names.end(), event) != names.end();
}

// A creature description's animation names and what each plays.
inline std::map<std::string, std::string> Animations(const engXmlNode& element) {
    std::map<std::string, std::string> out;
    for (engXmlNode ani = element.FindElement("animations").FirstChildElement("ani"); ani;
         ani = ani.NextSiblingElement("ani")) {
        std::string name, source;
        ani.GetAttribute("name", name);
        ani.GetAttribute("ani", source);
        out[name] = source;
    }
    return out;
}

// As a resource over its atlas page, every triangle the skeleton draws has
// its texture.
inline void ExpectDrawnFromItsAtlas(const char* name) {
    SCOPED_TRACE(name);
    engSpineSkeletonData resource;
    resource.SetFileName("anim/" + std::string(name) + "/" + name + ".json");
    ASSERT_TRUE(resource.Load());
    EXPECT_TRUE(resource.UsesAtlas());
    std::unique_ptr<SpineStateWrapper> instance(resource.CreateInstance());
    ASSERT_NE(instance, nullptr);
    instance->Update(0.0f);
    ASSERT_FALSE(instance->GetTriangles().empty());
    for (const ColoredTriangle& triangle : instance->GetTriangles()) EXPECT_GE(triangle.texture, 0);
    instance.reset();
    resource.Unload();
}

}  // namespace contenttest

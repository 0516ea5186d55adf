// The shipped beetle and its nest: the beetle's description with every
// animation it names in its skeleton, and the nest type that the World's
// factory makes an animated object of, with the frame animation it breaks
// with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShippedSkeletons.h"
#include "ShippedWorldFixture.h"
#include "creatures/AI.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/Beetle.h"
#include "session/Animator.h"
#include "world/AnimatedItemEntity.h"

namespace {

class ShippedBeetleTest : public shippedtest::ShippedWorldTest {
protected:
    ~ShippedBeetleTest() override {
        world->objects.clear();
        Animator::ClearInstance();
        SpineAnimator::ClearInstance();
    }
};

TEST_F(ShippedBeetleTest, TheBeetleHasEveryAnimationItsDescriptionNames) {
    Start();
    contenttest::ExpectSkeletonWhole(
        *SpineAnimator::Instance(), "beetle",
        {"idle", "look", "walk", "attack", "jump", "fall", "climb", "pain", "dies", "dies_end"});
    Ref<Beetle> beetle(new Beetle(Beetle::KIND_NAME, vec2<int>(2, 2)));
    engXmlNode element;
    beetle->LoadParams(element);
    ASSERT_TRUE(element.IsValid());
    EXPECT_EQ(beetle->broodRadius, 8);
    EXPECT_EQ(beetle->radius, 6);
    int named = 0;
    for (engXmlNode ani = element.FindElement("animations").FirstChildElement("ani"); ani;
         ani = ani.NextSiblingElement("ani")) {
        std::string slot;
        ani.GetAttribute("name", slot);
        SCOPED_TRACE(slot);
        EXPECT_NE(beetle->AnimationAt(AI::AnimationIndexOf(HashStringBase<32>(slot.c_str()))), nullptr);
        ++named;
    }
    EXPECT_GE(named, 10);
    // Its pause ends when its look around does: that one plays once.
    EXPECT_NE(beetle->AnimationAt(AI::AnimationIndexOf(HashStringBase<32>("idle1"))), nullptr);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedBeetleTest, TheNestIsAnAnimatedObjectThatBreaksWithItsFrameAnimation) {
    Start();
    world->InitGrid(10, 8);
    world->LoadItems("data/items.xml");
    Item* type = world->FindItem(Beetle::NEST_ITEM);
    ASSERT_NE(type, nullptr);
    EXPECT_NE(dynamic_cast<AnimatedItemEntity*>(world->CreateEntity(type, vec2<int>(4, 5))), nullptr);
    EXPECT_NE(Animator::Instance()->FindAnimation(HashStringBase<32>("beetle_nest_die")), nullptr);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

}  // namespace

// The shipped goblin shaman and goblins' camp: the shaman's description
// with every animation it names in its skeleton, and the camp made by the
// World's factory with its fire at its skeleton's "fire" bone and the loot
// look of its picture's layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShippedSkeletons.h"
#include "ShippedWorldFixture.h"
#include "creatures/AI.h"
#include "data/PropertyKeywords.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/GoblinCommander.h"
#include "monsters/GoblinShaman.h"
#include "objects/GoblinsCampEntity.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "session/Effecter.h"
#include "skeleton/SkeletonData.h"

namespace {

// Both tests load the real game data through the base fixture's Start, so a mismatch between a
// description, a skeleton and the code shows up here.
class ShippedGoblinsTest : public shippedtest::ShippedWorldTest {
protected:
    ~ShippedGoblinsTest() override {
        // Objects are dropped before the singletons, so any entity the list still holds is
        // destroyed while the animators and the effecter exist. The base destructor runs after
        // this body, which keeps world usable here.
        world->objects.clear();
        GoblinCommander::ClearInstance();
        Effecter::ClearInstance();
        Animator::ClearInstance();
        SpineAnimator::ClearInstance();
    }
};

TEST_F(ShippedGoblinsTest, TheShamanHasEveryAnimationItsDescriptionNames) {
    Start();
    contenttest::ExpectSkeletonWhole(
        *SpineAnimator::Instance(), "goblin_shaman",
        {"idle", "walk", "run", "cast", "pain", "dies", "dies_end", "fall", "jump", "climb"});
    Ref<GoblinShaman> shaman(new GoblinShaman(HashStringBase<32>("goblin_shaman"), vec2<int>(2, 2)));
    engXmlNode element;
    // The node goes in empty and comes back holding the shaman's description; the loop below walks
    // that same node.
    shaman->LoadParams(element);
    ASSERT_TRUE(element.IsValid());
    EXPECT_EQ(shaman->radius, 6);
    EXPECT_EQ(shaman->campRadius, 5);
    EXPECT_EQ(shaman->walkSpeed, 45);
    int named = 0;
    for (engXmlNode ani = element.FindElement("animations").FirstChildElement("ani"); ani;
         ani = ani.NextSiblingElement("ani")) {
        std::string slot;
        ani.GetAttribute("name", slot);
        SCOPED_TRACE(slot);
        // The slot name is hashed, turned into a table index and looked up on the shaman, so an
        // entry fails if its animation was not loaded into its slot.
        EXPECT_NE(shaman->AnimationAt(AI::AnimationIndexOf(HashStringBase<32>(slot.c_str()))), nullptr);
        ++named;
    }
    // Without this count, a description lacking its animations would run the loop zero times and
    // pass.
    EXPECT_GE(named, 10);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedGoblinsTest, TheCampBurnsAtItsFireBoneAndShowsTheLootTheRaidHolds) {
    Start();
    world->InitGrid(10, 8);
    world->LoadItems("data/items.xml");
    contenttest::ExpectSkeletonWhole(*SpineAnimator::Instance(), "goblins_camp", {"idle"});
    SpineAnimation* skeleton = SpineAnimator::Instance()->FindAnimation(HashStringBase<32>("goblins_camp"));
    ASSERT_NE(skeleton, nullptr);
    // The skeleton data is read only after loading has succeeded, hence an assert and not an
    // expect.
    ASSERT_TRUE(skeleton->EnsureLoaded());
    // Index 0 is a valid bone; a negative result means there is none of that name.
    EXPECT_GE(skeleton->GetSkeletonData()->FindBoneIndex("fire"), 0);

    Item* type = world->FindItemWithProperty(PROPERTY_GOBLINS_CAMP);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name, HashStringBase<32>("goblins_camp"));
    auto* camp = dynamic_cast<GoblinsCampEntity*>(world->CreateEntity(type, vec2<int>(4, 5)));
    ASSERT_NE(camp, nullptr);
    EXPECT_FLOAT_EQ(camp->maxHealth, 50.0f);
    // Creates the effecter before the first Render, after which the camp must hold a fire effect.
    Effecter::Instance();
    camp->Render(vec2<float>());
    EXPECT_GE(camp->fireEffect, 0) << "the effect named by \"fire\" loads";
    ASSERT_NE(camp->FireSkeleton(), nullptr);
    ASSERT_TRUE(camp->frameAnimation);
    for (const char* layer : {"full", "empty", "goblin"}) EXPECT_NE(camp->frameAnimation->FindLayer(layer), nullptr);
    // Reads the flag afresh at each call, so the same helper serves before and after every Update.
    const auto shown = [&](const char* layer) { return camp->frameAnimation->FindLayer(layer)->show; };
    camp->Update(0.1f);
    EXPECT_FALSE(shown("full"));
    EXPECT_TRUE(shown("empty"));
    EXPECT_TRUE(shown("goblin"));
    // Any entries will do: a stash that is not empty must flip all three layers at the next
    // Update.
    GoblinCommander::Instance()->stash = {0, 1};
    camp->Update(0.1f);
    EXPECT_TRUE(shown("full"));
    EXPECT_FALSE(shown("empty"));
    EXPECT_FALSE(shown("goblin"));
    // An emptied stash leaves the look as it is.
    GoblinCommander::Instance()->stash.clear();
    camp->Update(0.1f);
    EXPECT_TRUE(shown("full"));
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

}  // namespace

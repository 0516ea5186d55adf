// The shipped sheep, yak and cave beast: their skeletons hold every
// animation their descriptions name, with the events, skins and points the
// creatures read, and each description loads into its class.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShippedSkeletons.h"
#include "ShippedWorldFixture.h"
#include "fauna/CaveBeast.h"
#include "fauna/Sheep.h"
#include "fauna/Yak.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimator.h"
#include "skeleton/Attachments.h"
#include "skeleton/SkeletonData.h"

namespace {

// The animator is a single shared instance that keeps the skeletons it has loaded, so the
// destructor clears it and each test loads the shipped files anew.
class ShippedAnimalsTest : public shippedtest::ShippedWorldTest {
protected:
    ~ShippedAnimalsTest() override { SpineAnimator::ClearInstance(); }

    static bool Holds(const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST_F(ShippedAnimalsTest, TheSkeletonsHoldTheAnimationsEventsAndPointsTheAnimalsUse) {
    Start();
    SpineAnimator& animator = *SpineAnimator::Instance();
    // These six names are needed by all three animals. Each case adds its own, and the joined list
    // is what the skeleton is compared with, so an animation added to the data has to be added
    // here too.
    const std::vector<std::string> common = {"idle", "walk", "eat", "pain", "dies", "dies_end"};
    struct Case {
        const char* name;
        std::vector<std::string> more;
        std::vector<const char*> events;
    } cases[] = {
        {"sheep", {"change_skin"}, {"step", "change_skin"}},
        {"yak", {"attack"}, {"step", "attack"}},
        {"cave_beast", {"attack", "big_jump", "fly", "landing"}, {"step", "attack", "jump_end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> all = common;
        all.insert(all.end(), c.more.begin(), c.more.end());
        // Every picture of every skin loads, and the animations are these.
        contenttest::ExpectSkeletonWhole(animator, c.name, all);
        {
            Ref<SpineAnimationEntity> entity(animator.CreateEntity(animator.FindAnimation(c.name)));
            ASSERT_NE(entity.Get(), nullptr);
            ASSERT_TRUE(entity->EnsureCreated());
            for (const char* event : c.events) EXPECT_TRUE(Holds(entity->GetEventNames(), event)) << event;
            // The parachute hangs at "end", above the back.
            EXPECT_LT(entity->GetBonePosition("end", 1, 1.0f).y, -20.0f);
        }
    }
    // The sheep's three wool stages are three skins with their own wool.
    const skel::SkeletonData& sheep = *animator.FindAnimation("sheep")->GetSkeletonData();
    std::vector<std::string> wool;
    for (const char* skin : {"shorn", "half", "full"}) {
        const auto found = std::find_if(sheep.skins.begin(), sheep.skins.end(),
                                        [&](const auto& s) { return s->name == skin; });
        ASSERT_NE(found, sheep.skins.end()) << skin;
        // The slot is looked up by name, and -1 marks a skeleton without it. The assertion after
        // the loop stops the test before -1 could be used as an index.
        int slot = -1;
        for (size_t i = 0; i < sheep.slots.size(); ++i)
            if (sheep.slots[i].name == "wool") slot = static_cast<int>(i);
        ASSERT_GE(slot, 0);
        // Every skin is asked for the same slot and the same key, "wool", and what differs is the
        // name of the attachment it returns. That is how one animation can show three amounts of
        // wool.
        const skel::Attachment* attachment = (*found)->GetAttachment(slot, "wool");
        ASSERT_NE(attachment, nullptr) << skin;
        wool.push_back(attachment->name);
    }
    // Neighbouring stages must differ, or a sheep growing by one stage would look the same as
    // before.
    EXPECT_NE(wool[0], wool[1]);
    EXPECT_NE(wool[1], wool[2]);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedAnimalsTest, EachDescriptionLoadsIntoItsAnimal) {
    Start();
    Ref<Sheep> sheep(new Sheep(HashStringBase<32>("sheep"), vec2<int>(2, 2)));
    engXmlNode element;
    sheep->LoadParams(element);
    ASSERT_TRUE(element.IsValid());
    EXPECT_EQ(sheep->stageMax, 2);
    EXPECT_EQ(sheep->woolSkins[2], "full");
    // An empty slot would not fail while playing: the sheep would just grow at once on screen,
    // without its animation. So the description is checked for it here.
    EXPECT_NE(sheep->AnimationAt(Sheep::SLOT_CHANGE_SKIN), nullptr);
    EXPECT_NE(sheep->AnimationAt(17), nullptr) << "its grazing plays as idle1";
    Ref<Yak> yak(new Yak(HashStringBase<32>("yak"), vec2<int>(2, 2)));
    engXmlNode yakElement;
    yak->LoadParams(yakElement);
    // The threshold is worked out from the loaded health and is not an absolute number: a yak with
    // 100 health would get 30. LoadParams must therefore know maxHealth before it sets the
    // threshold.
    EXPECT_FLOAT_EQ(yak->attackThreshold, 0.3f * yak->maxHealth);
    EXPECT_NE(yak->AnimationAt(8), nullptr) << "its butt is the action";
    Ref<CaveBeast> beast(new CaveBeast(HashStringBase<32>("cave_beast"), vec2<int>(2, 2)));
    engXmlNode beastElement;
    beast->LoadParams(beastElement);
    EXPECT_GT(beast->attackThreshold, 0.0f);
    // The name is compared letter by letter, so the spelling here has to stay the same as in the
    // description.
    EXPECT_EQ(beast->skeletonName, "parashute");
    // The three slots are the parts of the cave beast's jump, and a gap in any of them would leave
    // one part without a picture.
    for (int slot : {CaveBeast::SLOT_BIG_JUMP, CaveBeast::SLOT_FLY, CaveBeast::SLOT_LANDING})
        EXPECT_NE(beast->AnimationAt(slot), nullptr) << slot;
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

}  // namespace

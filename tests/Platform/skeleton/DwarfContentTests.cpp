// The skeletons we ship read cleanly, with and without their atlas, and have
// what the game plays of them: the dwarf two skins, idle, walk, dig with its
// events and the tool attachments; the farm gate its three animations.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "SkeletonFixtures.h"
#include "skeleton/Animation.h"
#include "skeleton/Atlas.h"
#include "skeleton/Hooks.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonJson.h"

namespace {

const std::string kDwarf = std::string(TOLVANE_CONTENT_MAIN) + "/anim/dwarf/dwarf";
const std::string kFarmGate = std::string(TOLVANE_CONTENT_MAIN) + "/anim/farm_gate/farm_gate";

TEST(DwarfContent, ReadsWithItsAtlasEveryAttachmentOnARegion) {
    for (const std::string& skeleton : {kDwarf, kFarmGate}) {
        SCOPED_TRACE(skeleton);
        skel::SetProgramHooks({});
        std::string error;
        auto atlas = skel::Atlas::ReadFile(skeleton + ".atlas", &error);
        ASSERT_TRUE(atlas) << error;
        EXPECT_EQ(atlas->pages.size(), 1u);
        skel::SkeletonJson reader(atlas.get());
        auto data = reader.ReadSkeletonDataFile(skeleton + ".json");
        ASSERT_TRUE(data) << reader.GetError();

        // Regions lie inside their page and do not overlap.
        for (size_t i = 0; i < atlas->regions.size(); ++i) {
            const skel::AtlasRegion& a = atlas->regions[i];
            SCOPED_TRACE(a.name);
            EXPECT_LE(a.x + a.width, a.page->width);
            EXPECT_LE(a.y + a.height, a.page->height);
            for (size_t j = i + 1; j < atlas->regions.size(); ++j) {
                const skel::AtlasRegion& b = atlas->regions[j];
                const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                                   b.y + b.height <= a.y;
                EXPECT_TRUE(apart) << b.name;
            }
        }
    }
}

TEST(DwarfContent, TheFarmGateHasItsThreeAnimations) {
    skel::SetProgramHooks({});
    skeltest::RecordingLoader loader;
    skel::SkeletonJson reader(&loader);
    auto data = reader.ReadSkeletonDataFile(kFarmGate + ".json");
    ASSERT_TRUE(data) << reader.GetError();
    for (const char* name : {"main", "arrive", "destroy"}) EXPECT_NE(data->FindAnimation(name), nullptr) << name;
}

TEST(DwarfContent, HasTwoSkinsTheAnimationsTheirEventsAndATool) {
    skel::SetProgramHooks({});
    skeltest::RecordingLoader loader;
    skel::SkeletonJson reader(&loader);
    auto data = reader.ReadSkeletonDataFile(kDwarf + ".json");
    ASSERT_TRUE(data) << reader.GetError();

    ASSERT_NE(data->FindSkin("miner"), nullptr);
    ASSERT_NE(data->FindSkin("elder"), nullptr);
    for (const char* name : {"idle", "walk", "dig", "action"}) EXPECT_NE(data->FindAnimation(name), nullptr) << name;
    const skel::EventTimeline* events = data->FindAnimation("dig")->GetEventTimeline();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->keys.size(), 2u);
    EXPECT_EQ(events->keys[0].data->name, "attack");
    EXPECT_EQ(static_cast<int>(events->keys[0].time * 30), 15);
    EXPECT_EQ(events->keys[1].data->name, "p");
    EXPECT_EQ(static_cast<int>(events->keys[1].time * 30), 18);

    const int tool = data->FindSlotIndex("tool");
    ASSERT_GE(tool, 0);
    EXPECT_EQ(data->defaultSkin->GetAttachmentNames(tool), (std::vector<std::string>{"pickaxe", "shovel"}));

    // Every attachment name is a picture of the folder (the game loads them
    // one by one) and a region of the atlas.
    std::string error;
    auto atlas = skel::Atlas::ReadFile(kDwarf + ".atlas", &error);
    ASSERT_TRUE(atlas) << error;
    std::set<std::string> names;
    for (const auto& request : loader.requests) names.insert(request.name);
    for (const std::string& name : names) EXPECT_NE(atlas->FindRegion(name), nullptr) << name;
    EXPECT_EQ(names.size(), atlas->regions.size());

    // Each skin dresses the head.
    skel::Skeleton skeleton(*data);
    for (const char* skin : {"miner", "elder"}) {
        SCOPED_TRACE(skin);
        ASSERT_TRUE(skeleton.SetSkinByName(skin));
        skeleton.SetSlotsToSetupPose();
        EXPECT_NE(skeleton.FindSlot("beard")->attachment, nullptr);
        EXPECT_NE(skeleton.FindSlot("hat")->attachment, nullptr);
    }
}

}  // namespace

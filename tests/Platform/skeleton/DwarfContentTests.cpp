// The skeletons we ship read cleanly, with and without their atlas, and have
// what the game plays of them: the dwarf two skins, idle, walk, dig with its
// events and the tool attachments; the farm gate its three animations.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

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

// What the dwarf's code looks for: every animation the creature description
// names on the dwarf skeleton, the events it reacts to, the bones it reads
// points from and the slots it draws itself.
TEST(DwarfContent, HasEveryAnimationTheDescriptionNamesWithItsEventsPointsAndSlots) {
    skel::SetProgramHooks({});
    skeltest::RecordingLoader loader;
    skel::SkeletonJson reader(&loader);
    auto data = reader.ReadSkeletonDataFile(kDwarf + ".json");
    ASSERT_TRUE(data) << reader.GetError();

    std::ifstream file(std::string(TOLVANE_CONTENT_MAIN) + "/data/creatures.xml");
    std::stringstream text;
    text << file.rdbuf();
    const std::string creatures = text.str();
    const size_t begin = creatures.find("<creature name=\"worker\">");
    const size_t end = creatures.find("</creature>", begin);
    ASSERT_NE(begin, std::string::npos);
    const std::string worker = creatures.substr(begin, end - begin);
    const std::regex ani(R"re(<ani name="([a-z_0-9]+)" ani="dwarf\\([a-z_0-9]+)"/>)re");
    std::set<std::string> slots;
    for (auto it = std::sregex_iterator(worker.begin(), worker.end(), ani); it != std::sregex_iterator(); ++it) {
        slots.insert((*it)[1]);
        EXPECT_NE(data->FindAnimation((*it)[2]), nullptr) << (*it)[2];
    }
    // The core's and the dwarf's slots, 1 to 101 (79 and 80 share 38 and 39).
    EXPECT_EQ(slots.size(), 99u);

    for (const char* event : {"step", "attack", "fall", "soul"}) EXPECT_NE(data->FindEvent(event), nullptr) << event;
    for (const char* bone : {"block", "edge", "brows", "point"}) EXPECT_GE(data->FindBoneIndex(bone), 0) << bone;
    for (const char* slot : {"resurses", "bag"}) EXPECT_GE(data->FindSlotIndex(slot), 0) << slot;

    // Footsteps come with the walking animations, the fall ends the slides.
    for (const char* name : {"run", "escape", "walk_carry", "walk_happy", "walk_sad", "swim"}) {
        const skel::EventTimeline* events = data->FindAnimation(name)->GetEventTimeline();
        ASSERT_NE(events, nullptr) << name;
        EXPECT_EQ(events->keys.front().data->name, "step") << name;
    }
    for (const char* name : {"slide_off", "dies_end"}) {
        const skel::EventTimeline* events = data->FindAnimation(name)->GetEventTimeline();
        ASSERT_NE(events, nullptr) << name;
        EXPECT_EQ(events->keys.back().data->name, "fall") << name;
    }
    // The soul leaves the lying body before it comes to rest.
    EXPECT_EQ(data->FindAnimation("dies_end")->GetEventTimeline()->keys.front().data->name, "soul");
}

// The points the climbing code holds the body by, at the start and the end
// of the edge moves (skeleton units, y up from the feet; the body is 46
// high): a pull-up starts where the climb left the point and ends with the
// feet on the line the point is held to; a lowering starts with the feet
// there and ends hanging below it, so the body ends in the cell it moved to.
TEST(DwarfContent, TheEdgeMovesCarryTheBodyOutOfTheCellTheyStartIn) {
    skel::SetProgramHooks({});
    skeltest::RecordingLoader loader;
    skel::SkeletonJson reader(&loader);
    auto data = reader.ReadSkeletonDataFile(kDwarf + ".json");
    ASSERT_TRUE(data) << reader.GetError();
    skel::Skeleton skeleton(*data);
    const auto pointAt = [&](const char* animation, const char* bone, bool atEnd) {
        const skel::Animation* played = data->FindAnimation(animation);
        EXPECT_NE(played, nullptr) << animation;
        skeleton.SetToSetupPose();
        if (played) played->Apply(skeleton, atEnd ? played->duration : 0.0f, false);
        skeleton.UpdateWorldTransform();
        const skel::Bone* point = skeleton.FindBone(bone);
        return point ? std::make_pair(point->worldX, point->worldY) : std::make_pair(0.0f, 0.0f);
    };
    const struct {
        const char* animation;
        const char* bone;
        const char* before;  // the climb it follows (its point where the move starts), or none
        bool upwards;
    } cases[] = {
        {"rock_climb_end", "block", "rock_climb", true},
        {"climb_end", "edge", "climb", true},
        {"rock_climb_down_end", "block", nullptr, false},
        {"climb_down_end", "edge", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation);
        const auto start = pointAt(c.animation, c.bone, false);
        const auto end = pointAt(c.animation, c.bone, true);
        if (c.upwards) {
            const auto climbing = pointAt(c.before, c.bone, false);
            EXPECT_NEAR(start.first, climbing.first, 0.01f);
            EXPECT_NEAR(start.second, climbing.second, 0.01f);
            EXPECT_NEAR(end.second, 0.0f, 0.01f);  // standing on the line
            EXPECT_LT(end.first, 0.0f);            // moved on past the point
        } else {
            EXPECT_NEAR(start.first, 0.0f, 0.01f);  // standing at the point
            EXPECT_NEAR(start.second, 0.0f, 0.01f);
            EXPECT_GE(end.second, 46.0f);  // hanging from it
        }
    }
}

}  // namespace

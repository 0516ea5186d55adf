// Posing skeletons: world transforms at sampled times, the y-down switch and
// flips, attachments' world vertices, skins, slot attachments, colours and
// draw order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SkeletonFixtures.h"
#include "skeleton/Animation.h"
#include "skeleton/Hooks.h"
#include "skeleton/Skeleton.h"

namespace {

using skeltest::RecordingLoader;

// Gives each test the small skeleton, freshly read and ready to pose, with y pointing up.
class Posing : public ::testing::Test {
protected:
    void SetUp() override {
        // The y direction is a global switch, not a property of the skeleton. It is set before
        // each test and put back afterwards, so a test that turns it on, or stops halfway, does
        // not affect the next one.
        skel::SetYDown(false);
        data = skeltest::ReadSmall(loader);
        ASSERT_TRUE(data);
        skeleton = std::make_unique<skel::Skeleton>(*data);
    }
    void TearDown() override { skel::SetYDown(false); }

    // The order matters. The setup pose first wipes what an earlier call left on the shared
    // skeleton, then the animation changes the local values, and the world transforms are computed
    // from those last. The animation name must exist, as the lookup is not checked.
    void Pose(const char* animation, float time) {
        skeleton->SetToSetupPose();
        data->FindAnimation(animation)->Apply(*skeleton, time, false);
        skeleton->UpdateWorldTransform();
    }

    // Declared in order of need, because members are destroyed in reverse: the skeleton goes
    // before the data it was built on, and the data before the loader its attachments count back
    // into.
    RecordingLoader loader;
    std::unique_ptr<skel::SkeletonData> data;
    std::unique_ptr<skel::Skeleton> skeleton;
};

// One pose to set up and the world position and rotation the named bone must then have.
struct BoneSample {
    const char* animation;
    float time;
    bool yDown, flipX;
    const char* bone;
    float worldX, worldY, worldRotation;
};

TEST_F(Posing, BoneWorldTransformsAtSampledTimes) {
    // The values follow from the small skeleton. Halfway through raise the arm has its own 90
    // degrees plus 45, so 135. Halfway through walk the body is at x 5, and the arm, 5 further
    // along the body, at x 10. With y down the heights change sign but the rotations keep their
    // values; with the flip x changes sign too, and 135 becomes 45.
    const std::vector<BoneSample> samples = {
        {"raise", 0, false, false, "arm", 5, 10, 90},
        {"raise", 0.5f, false, false, "arm", 5, 10, 135},
        {"raise", 1, false, false, "arm", 5, 10, 180},
        {"raise", 2, false, false, "arm", 5, 10, 180},  // past the end: the last key holds
        {"walk", 0.5f, false, false, "body", 5, 10, 0},
        {"walk", 0.5f, false, false, "arm", 10, 10, 90},
        {"walk", 1, false, false, "arm", 15, 10, 90},
        // y down: the skeleton stands the same way up on a y-down screen.
        {"raise", 0, true, false, "body", 0, -10, 0},
        {"raise", 0, true, false, "arm", 5, -10, 90},
        {"raise", 0.5f, true, false, "arm", 5, -10, 135},
        // A horizontal flip mirrors positions and turns rotations to 180 - r.
        {"walk", 0.5f, true, true, "arm", -10, -10, 90},
        {"raise", 0.5f, true, true, "arm", -5, -10, 45},
    };
    for (const BoneSample& s : samples) {
        SCOPED_TRACE(std::string(s.animation) + " t=" + std::to_string(s.time) + " " + s.bone);
        // Both switches are set for every sample, so none is inherited from the one before, and
        // they come before Pose because its last step computes the world transforms.
        skel::SetYDown(s.yDown);
        skeleton->flipX = s.flipX;
        Pose(s.animation, s.time);
        const skel::Bone* bone = skeleton->FindBone(s.bone);
        ASSERT_NE(bone, nullptr);
        EXPECT_NEAR(bone->worldX, s.worldX, 1e-4);
        EXPECT_NEAR(bone->worldY, s.worldY, 1e-4);
        // Angles compare round the circle: 180 and -180 are one direction.
        EXPECT_NEAR(std::remainder(bone->worldRotation - s.worldRotation, 360.0f), 0, 1e-3);
        // Flips show up in positions and rotation; the world scale stays positive.
        EXPECT_NEAR(bone->worldScaleX, 1, 1e-5);
    }
}

TEST_F(Posing, SetupPoseUndoesAnAnimation) {
    Pose("walk", 1);
    skeleton->SetBonesToSetupPose();
    // World values are refreshed only by this call. Without it the check below would still read
    // the 10 that the end of the walk gave.
    skeleton->UpdateWorldTransform();
    EXPECT_FLOAT_EQ(skeleton->FindBone("body")->worldX, 0);
}

TEST_F(Posing, RegionWorldCornersFollowBoneAndSkeletonPosition) {
    // No animation is played: a new skeleton already stands in its setup pose with its attachments
    // in the slots. The body bone is at (0, 10), so the picture's middle lands at (100, 60), and
    // half of 20 x 10 on either side gives x 90 to 110 and y 55 to 65.
    skeleton->x = 100;
    skeleton->y = 50;
    skeleton->UpdateWorldTransform();
    const skel::Slot* slot = skeleton->FindSlot("body");
    auto* region = static_cast<skel::RegionAttachment*>(slot->attachment);
    float corners[8];
    region->ComputeWorldVertices(slot->bone, corners);
    // bottom-left, top-left, top-right, bottom-right of a 20 x 10 picture at (0, 10)
    const float expected[8] = {90, 55, 90, 65, 110, 65, 110, 55};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-4) << i;

    // With y down the bone lies 10 above the skeleton's y of 50, at 40, so the picture spans 35 to
    // 45. The corners keep their order, and the bottom ones now have the larger y.
    skel::SetYDown(true);
    skeleton->UpdateWorldTransform();
    region->ComputeWorldVertices(slot->bone, corners);
    const float down[8] = {90, 45, 90, 35, 110, 35, 110, 45};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], down[i], 1e-4) << i;
}

TEST(RegionAttachment, TextureCornersRunBottomLeftTopLeftTopRightBottomRight) {
    skel::RegionAttachment region("r");
    // The arguments are left, top, right and bottom of the region. Bottom-left therefore takes the
    // left with the bottom value, (0, 1), because v runs downwards in the picture.
    region.SetUVs(0, 0, 1, 1, false);
    EXPECT_EQ(std::vector<float>(region.uvs, region.uvs + 8), (std::vector<float>{0, 1, 0, 0, 1, 0, 1, 1}));
    // For a region stored turned in the atlas, each corner takes the coordinates of the next
    // corner round: bottom-left gets (0.25, 0.5), which an unturned region would give to top-left.
    region.SetUVs(0.25f, 0.5f, 0.75f, 1, true);
    EXPECT_EQ(std::vector<float>(region.uvs, region.uvs + 8),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 1, 0.25f, 1}));
}

TEST(RegionAttachment, OffsetsPlaceATrimmedPictureInsideItsUntrimmedSize) {
    struct Case {
        const char* what;
        float regionOffsetX, regionWidth, originalWidth, rotation;
        float expected[8];
    };
    // In the trimmed case a 40 wide original is shown 20 wide, a factor of 0.5. The left edge is
    // -10 + 4 * 0.5 = -8 and the right edge -8 + 20 * 0.5 = 2; vertically the same sum gives -4
    // and 1. Turning by 90 degrees sends (x, y) to (-y, x), and the attachment's x of 1 is added
    // after that: (-8, -4) becomes (4, -8) and then (5, -8).
    const std::vector<Case> cases = {
        {"untrimmed", 0, 40, 40, 0, {-10, -5, -10, 5, 10, 5, 10, -5}},
        {"trimmed", 4, 20, 40, 0, {-8, -4, -8, 1, 2, 1, 2, -4}},
        {"trimmed, turned 90", 4, 20, 40, 90, {5, -8, 0, -8, 0, 2, 5, 2}},
        // Not sized yet (the picture loads at the first draw): the whole attachment.
        {"unsized", 0, 0, 0, 0, {-10, -5, -10, 5, 10, 5, 10, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        skel::RegionAttachment region("r");
        region.width = 20;
        region.height = 10;
        region.rotation = c.rotation;
        // Moved only when turned, to show that the position is added after the rotation and is not
        // itself rotated.
        region.x = c.rotation != 0 ? 1 : 0;
        region.regionOffsetX = c.regionOffsetX;
        // The pictures are half as high as wide, so each vertical value is half the horizontal one
        // and a case needs to give just the width side.
        region.regionOffsetY = c.regionOffsetX / 2;
        region.regionWidth = c.regionWidth;
        region.regionHeight = c.regionWidth / 2;
        region.regionOriginalWidth = c.originalWidth;
        region.regionOriginalHeight = c.originalWidth / 2;
        // The corner offsets are computed from the fields above, so this comes after all of them
        // are set.
        region.UpdateOffset();
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(region.offset[i], c.expected[i], 1e-4) << i;
    }
}

TEST_F(Posing, MeshAndSkinnedMeshWorldVertices) {
    skeleton->x = 1;
    skeleton->UpdateWorldTransform();
    const skel::Slot* patch = skeleton->FindSlot("patch");
    auto* mesh = static_cast<skel::MeshAttachment*>(patch->attachment);
    // The cast above trusts the slot to hold a mesh; this check stops the test before mesh fields
    // are read from another type.
    ASSERT_EQ(mesh->type, skel::AttachmentType::Mesh);
    std::vector<float> out(mesh->vertices.size());
    // The skeleton's x of 1 puts the arm at (6, 10). Turned by 90 degrees, the vertex (1, 0)
    // points up and lands at (6, 11), and (0, 1) points left and lands at (5, 10).
    mesh->ComputeWorldVertices(*patch, out.data());
    // On the arm: (5, 10), turned 90 degrees.
    const std::vector<float> expected = {6, 10, 6, 11, 5, 10};
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-4) << i;

    const skel::Slot* blend = skeleton->FindSlot("blend");
    auto* skinned = static_cast<skel::SkinnedMeshAttachment*>(blend->attachment);
    ASSERT_EQ(skinned->type, skel::AttachmentType::SkinnedMesh);
    // Sized by the texture coordinates, which have one pair per vertex; the weights have three
    // numbers per bone influence and would give the wrong count.
    std::vector<float> weighted(skinned->uvs.size());
    // The second vertex is half the body's (1, 10) and half the point (6, 11) on the arm, which
    // makes (3.5, 10.5).
    skinned->ComputeWorldVertices(*blend, weighted.data());
    // All on the body; then half body origin, half a point one along the arm.
    const std::vector<float> blended = {1, 10, 3.5f, 10.5f};
    for (size_t i = 0; i < weighted.size(); ++i) EXPECT_NEAR(weighted[i], blended[i], 1e-4) << i;
}

TEST_F(Posing, SkinsReplaceAttachmentsByNameAndFallBackToTheDefaultSkin) {
    const skel::Slot* arm = skeleton->FindSlot("arm");
    EXPECT_EQ(arm->attachment->name, "arm");
    // Setting a skin changes the attachments already showing, without a new setup pose. Red has an
    // arm only, so the body keeps its picture and fist is still found through the default skin.
    ASSERT_TRUE(skeleton->SetSkinByName("red"));
    EXPECT_EQ(arm->attachment->name, "arm-red");
    EXPECT_EQ(skeleton->FindSlot("body")->attachment->name, "body");
    EXPECT_EQ(skeleton->GetAttachment(1, "fist")->name, "fist");
    // The setup pose looks the slot's attachment name up in the current skin first, so it must not
    // bring back the default arm.
    skeleton->SetSlotsToSetupPose();
    EXPECT_EQ(arm->attachment->name, "arm-red");

    // An unknown name is not ignored: the call reports failure and also leaves the skeleton
    // without a skin, so the next setup pose finds the default arm again.
    EXPECT_FALSE(skeleton->SetSkinByName("blue"));
    EXPECT_EQ(skeleton->skin, nullptr);
    skeleton->SetSlotsToSetupPose();
    EXPECT_EQ(arm->attachment->name, "arm");
}

TEST_F(Posing, SetAttachmentBySlotAndName) {
    struct Case {
        const char* slot;
        const char* attachment;
        bool result;
        const char* shown;  // on the arm slot afterwards; null for none
    };
    // The cases build on each other and their order counts. The first puts the fist on the arm; a
    // missing attachment and a missing slot then fail and must leave that fist in place.
    const std::vector<Case> cases = {
        {"arm", "fist", true, "fist"},
        {"arm", "nope", false, "fist"},
        {"leg", "arm", false, "fist"},
        {"arm", "", true, nullptr},
        {"arm", "arm", true, "arm"},
    };
    const skel::Slot* arm = skeleton->FindSlot("arm");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + "/" + c.attachment);
        EXPECT_EQ(skeleton->SetAttachment(c.slot, c.attachment), c.result);
        if (c.shown) {
            ASSERT_NE(arm->attachment, nullptr);
            EXPECT_EQ(arm->attachment->name, c.shown);
        } else {
            EXPECT_EQ(arm->attachment, nullptr);
        }
    }
}

// Slots b and c start without an attachment, and c never gets one; it is there so that the draw
// order has three places. An attachment without a type is read as a region, and its size may be
// left out.
const char* const kSlotAnimations = R"({
  "bones": [ { "name": "root" } ],
  "slots": [ { "name": "a", "bone": "root", "attachment": "a" }, { "name": "b", "bone": "root" },
             { "name": "c", "bone": "root" } ],
  "skins": { "default": { "a": { "a": {}, "a2": {} }, "b": { "b": {} } } },
  "animations": {
    "swap": {
      "slots": {
        "a": { "attachment": [ { "time": 0.5, "name": "a2" }, { "time": 1, "name": null } ],
               "color": [ { "time": 0, "color": "ffffffff" }, { "time": 1, "color": "00000000" } ] },
        "b": { "attachment": [ { "time": 0, "name": "b" } ] }
      },
      "draworder": [ { "time": 0.5, "offsets": [ { "slot": "a", "offset": 2 } ] }, { "time": 1 } ]
    },
    "curves": {
      "bones": { "root": {
        "rotate": [ { "time": 0, "angle": 0, "curve": "stepped" }, { "time": 1, "angle": 10,
                      "curve": [0.5, 0, 1, 1] }, { "time": 2, "angle": 20 },
                    { "time": 3, "angle": 170 }, { "time": 4, "angle": -170 } ]
      } }
    }
  }
})";

TEST(SlotTimelines, AttachmentColourAndDrawOrderAtSampledTimes) {
    RecordingLoader loader;
    auto data = skeltest::ReadSmall(loader, kSlotAnimations);
    ASSERT_TRUE(data);
    skel::Skeleton skeleton(*data);
    const skel::Animation* swap = data->FindAnimation("swap");
    struct Sample {
        float time;
        const char* a;  // attachment of slot a, null for none
        const char* b;
        float gray;
        const char* order;
    };
    // Before its first key at 0.5 a timeline leaves the slot as set up, so at 0.25 slot a still
    // shows a. The offset of 2 moves a from place 0 to place 2, giving bca, and the key at 1
    // without offsets restores the setup order. The colour falls evenly from 1 to 0, hence 0.75 at
    // a quarter.
    const std::vector<Sample> samples = {
        {0, "a", "b", 1, "abc"},
        {0.25f, "a", "b", 0.75f, "abc"},
        {0.5f, "a2", "b", 0.5f, "bca"},
        {1, nullptr, "b", 0, "abc"},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.time);
        // Needed before each sample, because a timeline that has not reached its first key writes
        // nothing and would leave the attachment from the sample before.
        skeleton.SetSlotsToSetupPose();
        // Not looped, so that time 1, the full length, shows the last keys instead of wrapping to
        // the start.
        swap->Apply(skeleton, s.time, false);
        const skel::Attachment* a = skeleton.slots[0].attachment;
        EXPECT_EQ(a != nullptr, s.a != nullptr);
        if (s.a && a) {
            EXPECT_EQ(a->name, s.a);
        }
        ASSERT_NE(skeleton.slots[1].attachment, nullptr);
        EXPECT_NEAR(skeleton.slots[0].color.g, s.gray, 1e-5);
        std::string order;
        for (const skel::Slot* slot : skeleton.drawOrder) order += slot->data.name;
        EXPECT_EQ(order, s.order);
    }
}

TEST(SlotTimelines, CurvesAndShortestRotation) {
    RecordingLoader loader;
    auto data = skeltest::ReadSmall(loader, kSlotAnimations);
    ASSERT_TRUE(data);
    skel::Skeleton skeleton(*data);
    const skel::Animation* curves = data->FindAnimation("curves");
    // Reads the bone's local rotation, so no world update is needed. Starting from the setup pose
    // each time makes the samples independent of the order they are taken in.
    auto rotationAt = [&](float time) {
        skeleton.SetBonesToSetupPose();
        curves->Apply(skeleton, time, false);
        return skeleton.bones[0].rotation;
    };
    EXPECT_FLOAT_EQ(rotationAt(0.9f), 0);               // stepped
    // Between the keys at 1 and 2 the angle goes from 10 to 20, so a straight line would give 15
    // halfway.
    EXPECT_LT(rotationAt(1.5f), 15);                     // eased in: slower than linear
    EXPECT_GT(rotationAt(1.5f), 10);
    // From 170 to -170 the short way is 20 degrees, and its middle is 180. It may come out as 180
    // or -180, which are the same direction, so the sign is dropped.
    EXPECT_NEAR(std::fabs(rotationAt(3.5f)), 180, 1e-3);  // across 180, not back through 0
    EXPECT_FLOAT_EQ(curves->duration, 4);
    // Looping wraps the time into the duration.
    skeleton.SetBonesToSetupPose();
    // 4.9 wraps to 0.9, inside the stepped part, where the angle is still 0; without looping the
    // last key's -170 would hold.
    curves->Apply(skeleton, 4.9f, true);
    EXPECT_FLOAT_EQ(skeleton.bones[0].rotation, 0);
}

}  // namespace

// Live skeletons of the registry: posing, mixing, events counted in frames,
// the finished callback, drawing with mirror, offset, tint, light, slot
// settings, handlers and attached entities, and clones.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "SpineFixtures.h"
#include "framework/core/Delegates.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineWorldView.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Skeleton.h"

namespace {

using spinetest::PutHero;
using spinetest::PutRegistry;

// The receiver for an entity's callbacks. It has to live as long as the entity may still call it.
struct Counter {
    void Finished() { ++finished; }
    void Slot(SpineAnimationEntity::SlotGeom* geom) {
        ++slots;
        // Copies the geometry, so the test can read it after Draw has returned without relying on
        // what the pointer refers to by then.
        last = *geom;
    }
    int finished = 0;
    int slots = 0;
    SpineAnimationEntity::SlotGeom last;
};

// Every test plays the same hero skeleton and varies the registry entry around it. Make rebuilds
// the registry, and the tests then drive the entity by hand with Update and Draw and read the
// result from the skeleton or from the recorded engine calls.
class SpineEntity : public ::testing::Test {
protected:
    SpineEntity() { PutHero(world.engine, "anim/hero", false); }
    ~SpineEntity() override {
        // The view hooks are global. Those that a test installs would otherwise stay in force for
        // the next one.
        g_SpineWorldView = SpineWorldView();
        SpineAnimator::ClearInstance();
    }

    // A fresh registry with one entry "hero" of the given attributes and
    // children, and a new entity on it.
    Ref<SpineAnimationEntity> Make(const std::string& attributes = "", const std::string& children = "") {
        PutRegistry(world.engine, "<hero path='anim/hero' json='hero.json' " + attributes + ">" + children + "</hero>");
        // The new text has to be stored before the registry is cleared and built again. Entries
        // got before this call belong to the old registry.
        SpineAnimator::ClearInstance();
        SpineAnimator* animator = SpineAnimator::Instance();
        return Ref<SpineAnimationEntity>(animator->CreateEntity(animator->FindAnimation("hero")));
    }

    std::vector<testsupport::EngineCall> Quads() const { return world.engine.CallsNamed("DrawQuadTextured"); }
    // The first four numbers of a quad call are the x of its corners. Taking the smallest gives
    // the left edge whichever way the picture is mirrored.
    static double MinX(const testsupport::EngineCall& quad) {
        return std::min(std::min(quad.numbers[0], quad.numbers[1]), std::min(quad.numbers[2], quad.numbers[3]));
    }
    // The colour set last before the first call of that name.
    std::vector<double> ColourBefore(const std::string& name) const {
        // Walks the calls in order and keeps the latest colour until the name turns up. The result
        // is empty if no colour was set before it; if the name never comes, it is the last colour
        // of the whole record.
        std::vector<double> colour;
        for (const auto& call : world.engine.Calls()) {
            if (call.name == "SetColor") colour = call.numbers;
            if (call.name == name) break;
        }
        return colour;
    }

    coretest::FakeEngineWorld world;
};

TEST_F(SpineEntity, BoneWorldPositionsAtSampledTimes) {
    struct Case {
        float time;
        const char* attributes;
        int direction;
        float scale;
        float x, y;
    };
    // The hand sits 10 along the arm, so at 45 degrees it is about 7.07 across and 7.07 up.
    const float c45 = 10.0f * std::cos(3.14159265f / 4);
    // The arm's bone is 5 right and 10 up, and up is negative y. At 0 s the hand is at (5 + 10,
    // -10), and at 1 s, with the arm upright, at (5, -10 - 10). The caller's scale and the entry's
    // scale each double the result; the direction -1 and the entry's mirror each turn the sign of
    // x alone.
    const Case cases[] = {
        {0.0f, "", 1, 1, 15, -10},
        {0.5f, "", 1, 1, 5 + c45, -10 - c45},
        {1.0f, "", 1, 1, 5, -20},
        {0.0f, "", 1, 2, 30, -20},
        {0.0f, "scale='2'", -1, 1, -30, -20},
        {0.0f, "mirror='true'", 1, 1, -15, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + " " + c.attributes);
        Ref<SpineAnimationEntity> hero = Make(c.attributes);
        ASSERT_TRUE(hero->SetAnimationByName("raise", false));
        hero->Update(true, c.time);
        const vec2<float> hand = hero->GetBonePosition("hand", c.direction, c.scale);
        EXPECT_NEAR(hand.x, c.x, 1e-3);
        EXPECT_NEAR(hand.y, c.y, 1e-3);
        // An unknown bone gives (0, 0), which a caller can't tell from a bone at the origin.
        EXPECT_EQ(hero->GetBonePosition("tail", 1, 1), vec2<float>());
    }
}

TEST_F(SpineEntity, AFrozenSkeletonGivesItsBonesAtItsOwnTime) {
    Ref<SpineAnimationEntity> hero = Make();
    ASSERT_TRUE(hero->SetAnimationByName("raise", false));
    hero->frozen = true;
    // The track runs on to 1 s while the skeleton keeps its first pose. Read straight from that
    // pose, the hand would be at (15, -10).
    hero->Update(true, 1.0f);
    const vec2<float> hand = hero->GetBonePosition("hand", 1, 1);
    EXPECT_NEAR(hand.x, 5.0f, 1e-3) << "posed at 1 s, not where it froze";
    EXPECT_NEAR(hand.y, -20.0f, 1e-3);
}

// hold keeps the arm at 40 degrees, raise turns it to 45 by 0.5 s; mixed
// over 1 s the arm is half-way at 0.5 s.
TEST_F(SpineEntity, MixingWeighsTheOutgoingAnimation) {
    struct Case {
        const char* mixing;
        float rotation;
    };
    // Half-way through the mix the angle is 40 + (45 - 40) x 0.5 = 42.5. A pair works in one
    // direction: the last row names only the way from raise to hold, so going from hold to raise
    // switches at once to 45.
    const Case cases[] = {
        {"", 45.0f},
        {"<mixing time='1'><mix from='hold' to='raise'/></mixing>", 42.5f},
        {"<mixing all='true' time='1'/>", 42.5f},
        {"<mixing time='1'><mix from='raise' to='hold'/></mixing>", 45.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mixing);
        Ref<SpineAnimationEntity> hero = Make("", c.mixing);
        ASSERT_TRUE(hero->SetAnimationByName("hold", true));
        // Lets hold take effect first, so that there is a pose to mix from.
        hero->Update(true, 0.25f);
        ASSERT_TRUE(hero->SetAnimationByName("raise", true));
        // Counts for both at once: it brings raise to 0.5 s and the mix to half of its 1 s.
        hero->Update(true, 0.5f);
        EXPECT_NEAR(hero->GetSkeleton()->FindBone("arm")->rotation, c.rotation, 1e-3);
    }
}

// "start" isn't tied to an animation, "late" belongs to walk, and "never" belongs to one that
// isn't played, so it must not appear in any list below.
const char* const kEvents =
    "<events><event name='start' frame='0'/><event name='late' frame='20' for='walk'/>"
    "<event name='never' frame='3' for='fly'/></events>";

// Steps of 1/16 s: frames 1, 3, 5, ..., 30, then the loop starts over.
// "start" (frame 0) fires once, the others once per cycle, in order.
TEST_F(SpineEntity, EventsFireOncePerFrameCrossedInOrder) {
    Ref<SpineAnimationEntity> hero = Make("", kEvents);
    ASSERT_TRUE(hero->SetAnimationByName("walk", true));
    std::vector<std::pair<int, std::string>> fired;
    for (int step = 1; step <= 32; ++step) {
        // At 30 frames a second a step is 1.875 frames. 1/16 is exact in binary, so 32 steps add
        // up to exactly two cycles of 1 s. "late" at frame 20 comes with step 11 (20.6) and again
        // 16 steps later, with step 27.
        hero->Update(true, 0.0625f);
        // The field names the event of this update alone and is empty when none fired, so it has
        // to be read after every Update.
        if (!hero->currentEvent.empty()) fired.emplace_back(step, hero->currentEvent);
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "start"}, {8, "attack"}, {10, "p"}, {11, "late"}, {24, "attack"}, {26, "p"}, {27, "late"}};
    EXPECT_EQ(fired, expected);
}

TEST_F(SpineEntity, EventsPassedInOneUpdateComeOnePerUpdate) {
    Ref<SpineAnimationEntity> hero = Make("", kEvents);
    ASSERT_TRUE(hero->SetAnimationByName("walk", false));
    std::vector<std::string> fired;
    // 0.7 s at 30 frames a second is frame 21, so "start", "late", "attack" and "p" are all passed
    // in one go.
    hero->Update(true, 0.7f);  // frame 21
    EXPECT_EQ(hero->GetCurrentFrame(), 21);
    // The first round reads what the long update gave; each update of zero length then hands out
    // the next event still waiting. Four events and one empty answer make five rounds.
    for (int i = 0; i < 5; ++i) {
        fired.push_back(hero->currentEvent);
        hero->Update(true, 0.0f);
    }
    // In the order of the event list: the entry's events, then the
    // skeleton's.
    EXPECT_EQ(fired, (std::vector<std::string>{"start", "late", "attack", "p", ""}));
}

TEST_F(SpineEntity, FinishedCallbackOnceForOneShotAtEveryEndWhenLooping) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        Ref<SpineAnimationEntity> hero = Make();
        Counter counter;
        ASSERT_TRUE(hero->SetAnimationByName("raise", loop));
        // The entity takes over the new container, which keeps only a pointer to the counter.
        hero->finishedCallback.Reset(new Container<Counter, void (Counter::*)()>(&counter, &Counter::Finished));
        std::vector<bool> finished;
        // Twelve steps of 0.25 s make 3 s, and raise lasts 1 s: three ends when looping, one
        // otherwise.
        for (int i = 0; i < 12; ++i) {
            hero->Update(true, 0.25f);
            finished.push_back(hero->IsFinished());
        }
        EXPECT_EQ(counter.finished, loop ? 3 : 1);
        if (!loop) {
            // Finished after the update that reached the end; the next update
            // empties the track and it is no longer finished.
            EXPECT_FALSE(finished[2]);
            // Entry i is taken after (i + 1) x 0.25 s, so this one falls exactly on the end at 1
            // s. The finished state lasts for one update, and code that asks less often can miss
            // it.
            EXPECT_TRUE(finished[3]);
            EXPECT_FALSE(finished[4]);
            EXPECT_FALSE(hero->HasAnimation());
        }
    }
}

TEST_F(SpineEntity, UpdatesNeedAnActiveUserUnlessForcedAndSkipStoppedOnes) {
    Ref<SpineAnimationEntity> hero = Make();
    ASSERT_TRUE(hero->SetAnimationByName("raise", true));
    // The first argument forces the update. Without it, and with no active user, the time passed
    // in is lost and not saved up.
    hero->Update(false, 0.5f);  // nobody shows it
    EXPECT_EQ(hero->GetCurrentFrame(), 0);
    // Stopping is stronger than forcing: even a forced update moves nothing.
    hero->stopped = true;
    hero->Update(true, 0.5f);
    EXPECT_EQ(hero->GetCurrentFrame(), 0);
    hero->stopped = false;
    hero->frozen = true;  // time runs, the pose stays
    hero->Update(true, 0.5f);
    // 0.5 s make frame 15, so neither of the two skipped updates was made up for. Unfrozen, the
    // arm would stand at 45 degrees here.
    EXPECT_EQ(hero->GetCurrentFrame(), 15);
    EXPECT_EQ(hero->GetSkeleton()->FindBone("arm")->rotation, 0);
}

// m = mirror argument XOR the entry's mirror; the offset's x turns with the
// argument alone. The arm lies 5..15 right of the body, the offset is 4, the
// scale 2, the position (100, 100).
TEST_F(SpineEntity, MirrorOfTheEntryAndOfTheCallerCombine) {
    struct Case {
        bool entryMirror, mirror;
        double armLeft;
    };
    // At scale 2 the offset is 8 and the arm spans 10 to 30. Unmirrored its left edge is 100 + 8 +
    // 10 = 118. The caller's mirror turns both: 100 - 8 - 30 = 62. The entry's mirror turns the
    // arm alone: 100 + 8 - 30 = 78. Both together turn the arm back and leave the offset turned:
    // 100 - 8 + 10 = 102.
    const Case cases[] = {
        {false, false, 118},
        {false, true, 62},
        {true, false, 78},
        {true, true, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entryMirror) + std::to_string(c.mirror));
        Ref<SpineAnimationEntity> hero =
            Make(std::string("scale='2' offset='4,0' mirror='") + (c.entryMirror ? "true" : "false") + "'");
        world.engine.ClearCalls();
        hero->Draw(vec2<float>(100, 100), c.mirror, 0);
        const auto quads = Quads();
        // The torso comes first and the arm second; the cape is a mesh and goes out as triangles.
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_NEAR(MinX(quads[1]), c.armLeft, 1e-3);
    }
}

TEST_F(SpineEntity, MeshesWithAVertexAtZeroOrOutOfReachAreDropped) {
    struct Case {
        float x;
        size_t triangles;
    };
    // The x is judged before the draw position is added: with 100 added, -1000.5 would be within
    // reach and 0 would no longer be zero. The limit of 1000 itself still draws. One such vertex
    // drops both triangles of the mesh.
    const Case cases[] = {{0.0f, 0}, {0.25f, 2}, {1000.0f, 2}, {-1000.0f, 2}, {1000.5f, 0}, {-1000.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Replaces the hero's skeleton on the fake disk. Make then builds a new registry, so the
        // skeleton is loaded again and not taken from the last round.
        PutHero(world.engine, "anim/hero", false, spinetest::MeshSkeletonJson(4, {c.x}));
        Ref<SpineAnimationEntity> hero = Make();
        world.engine.ClearCalls();
        hero->Draw(vec2<float>(100, 100), false, 0);
        EXPECT_EQ(world.engine.CountOf("DrawTriangleTextured"), c.triangles);
    }
}

// The engine's colour tints, the slot tint multiplies; lit regions take the
// light at their centre, in world pixels (screen / zoom - view).
TEST_F(SpineEntity, RegionColourFromTintSlotTintAndLight) {
    // Static, so the lambda can fill it without capturing anything. It keeps its contents between
    // rounds and is cleared before each Draw.
    static std::vector<vec2<float>> asked;
    for (bool lit : {false, true}) {
        SCOPED_TRACE(lit);
        Ref<SpineAnimationEntity> hero = Make();
        // The skeleton has to be there first, since the slots are looked up by their names in it.
        ASSERT_TRUE(hero->EnsureCreated());
        ASSERT_TRUE(hero->SetSlotColor("BODY", TBaseColor3<int>(255, 128, 0)));
        EXPECT_FALSE(hero->SetSlotColor("tail", TBaseColor3<int>(1, 2, 3)));
        hero->lit = lit;
        g_SpineWorldView.zoom = [] { return 2.0f; };
        g_SpineWorldView.viewPosition = [] { return vec2<float>(10, 20); };
        g_SpineWorldView.lightColorAt = [](const vec2<float>& p) {
            asked.push_back(p);
            return TBaseColor3<int>(128, 255, 255);
        };
        // Set before the record is cleared, so that the colour found below is one that Draw itself
        // has set.
        world.engine.SetColor(255, 0, 255, 255);
        world.engine.ClearCalls();
        asked.clear();
        hero->Draw(vec2<float>(100, 100), false, 0);
        const std::vector<double> colour = ColourBefore("DrawQuadTextured");
        // Channel by channel with 255 as one: red 255 x 255, green 0 x 128, blue 255 x 0, which
        // leaves (255, 0, 0). The light then brings red down to 128. Alpha isn't touched.
        const std::vector<double> expected = lit ? std::vector<double>{128, 0, 0, 255}
                                                 : std::vector<double>{255, 0, 0, 255};
        EXPECT_EQ(colour, expected);
        // One question per region: the torso's centre (100, 90), the arm's (110, 90).
        ASSERT_EQ(asked.size(), lit ? 2u : 0u);
        if (lit) {
            // 100 / 2 - 10 = 40 and 90 / 2 - 20 = 25; for the arm 110 / 2 - 10 = 45. The division
            // comes before the subtraction.
            EXPECT_NEAR(asked[0].x, 40, 1e-3);
            EXPECT_NEAR(asked[0].y, 25, 1e-3);
            EXPECT_NEAR(asked[1].x, 45, 1e-3);
        }
    }
}

// The records are in slot order but read by draw position.
TEST_F(SpineEntity, SlotSettingsAreReadByDrawPosition) {
    Ref<SpineAnimationEntity> hero = Make();
    ASSERT_TRUE(hero->EnsureCreated());
    std::swap(hero->GetSkeleton()->drawOrder[0], hero->GetSkeleton()->drawOrder[1]);
    // Marks record 0, as the body is slot 0. After the swap the arm is at draw position 0, so it
    // is the arm that goes missing and the torso that is still drawn.
    ASSERT_TRUE(hero->SetSlotVisible("body", false));
    world.engine.ClearCalls();
    hero->Draw(vec2<float>(100, 100), false, 0);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(MinX(quads[0]), 90, 1e-3);  // the torso, -10..10
}

TEST_F(SpineEntity, DrawRangeLimitsTheSlotsDrawn) {
    struct Case {
        int first, last;
        size_t quads, triangles;
    };
    // Both ends are included, and a last position of 0 means no upper limit: {0, 0} draws
    // everything and not just the first slot. A last position past the end, such as 9, draws to
    // the end.
    const Case cases[] = {{0, 0, 2, 2}, {1, 0, 1, 2}, {0, 1, 2, 0}, {2, 9, 0, 2}, {0, 2, 2, 2}};
    Ref<SpineAnimationEntity> hero = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        // The limits are read on each Draw, so one entity can be drawn in several parts, with
        // other things in between.
        hero->firstDrawPosition = c.first;
        hero->lastDrawPosition = c.last;
        world.engine.ClearCalls();
        hero->Draw(vec2<float>(100, 100), false, 0);
        EXPECT_EQ(Quads().size(), c.quads);
        EXPECT_EQ(world.engine.CountOf("DrawTriangleTextured"), c.triangles);
    }
}

// A handler draws its slot instead of the entity; an attached entity is drawn
// at its slot's bone. Hiding the slot hides all three.
TEST_F(SpineEntity, HandlersAndAttachedEntitiesFollowTheirSlot) {
    Ref<SpineAnimationEntity> hero = Make();
    Counter counter;
    Container<Counter, void (Counter::*)(SpineAnimationEntity::SlotGeom*)> handler(&counter, &Counter::Slot);
    // Handlers are kept by slot name and tied to their slots when the skeleton is created, so this
    // has to come before EnsureCreated. The handler is a local object here and must outlive the
    // drawing.
    hero->SetSlotHandler("ARM", &handler);
    ASSERT_TRUE(hero->EnsureCreated());
    Ref<SpineAnimationEntity> child(SpineAnimator::Instance()->CreateEntity(SpineAnimator::Instance()->FindAnimation("hero")));
    // Attached after creation, unlike the handler, and it still takes effect.
    hero->AttachEntity("arm", child.Get());
    EXPECT_EQ(hero->GetAttachedEntity("Arm"), child.Get());
    EXPECT_EQ(hero->GetAttachedEntity("body"), nullptr);

    world.engine.ClearCalls();
    hero->Draw(vec2<float>(100, 100), false, 0);
    // Called once, for the parent. The child has the same skeleton but no handler of its own, so
    // it draws its arm itself.
    EXPECT_EQ(counter.slots, 1);
    EXPECT_FLOAT_EQ(counter.last.x, 105);  // the arm bone, 5 right and 10 up
    EXPECT_FLOAT_EQ(counter.last.y, 90);
    EXPECT_FLOAT_EQ(counter.last.angle, 0);
    // The body of each, and the child's arm; the parent's arm is the handler's.
    EXPECT_EQ(Quads().size(), 3u);

    ASSERT_TRUE(hero->SetSlotVisible("arm", false));
    world.engine.ClearCalls();
    hero->Draw(vec2<float>(100, 100), false, 0);
    // Still 1 from the first Draw: the handler wasn't called for the hidden slot. The one quad
    // left is the parent's body, as the child went with the arm.
    EXPECT_EQ(counter.slots, 1);
    EXPECT_EQ(Quads().size(), 1u);

    // A handler set after creation is never bound.
    Counter late;
    Container<Counter, void (Counter::*)(SpineAnimationEntity::SlotGeom*)> lateHandler(&late, &Counter::Slot);
    hero->SetSlotHandler("body", &lateHandler);
    hero->Draw(vec2<float>(100, 100), false, 0);
    EXPECT_EQ(late.slots, 0);
}

TEST_F(SpineEntity, AnEntryWithoutItsSkeletonStaysEmpty) {
    PutRegistry(world.engine, "<ghost path='anim/ghost' json='ghost.json'/>");
    SpineAnimator* animator = SpineAnimator::Instance();
    // The entry is read although its file is missing, and it gives an entity. A valid pointer
    // therefore doesn't promise a skeleton.
    Ref<SpineAnimationEntity> ghost(animator->CreateEntity(animator->FindAnimation("ghost")));
    ASSERT_TRUE(ghost);
    world.engine.ClearCalls();
    ghost->Draw(vec2<float>(10, 10), false, 0);
    EXPECT_EQ(world.engine.CountOf("DrawQuadTextured"), 0u);
    // With nothing to play it counts as finished, so code that waits for the end doesn't wait for
    // ever.
    EXPECT_TRUE(ghost->IsFinished());
    EXPECT_FALSE(ghost->SetAnimationByName("walk", true));
    EXPECT_TRUE(ghost->GetAnimationNames().empty());
    // -1 marks an unknown slot, since 0 is a real draw position.
    EXPECT_EQ(ghost->GetDrawIndex("body"), -1);
    EXPECT_EQ(ghost->GetBonePosition("hand", 1, 1), vec2<float>());
    // Cloning is the exception among these calls: it gives no object at all, so its result needs a
    // null check.
    EXPECT_EQ(ghost->Clone(), nullptr);
}

TEST_F(SpineEntity, QueriesSkinsAttachmentsAndPerAnimationSettings) {
    Ref<SpineAnimationEntity> hero = Make("offset='1,1'", "<settings><walk time_scale='2' for_speed='3.5' offset='5,6'/></settings>");
    EXPECT_EQ(hero->GetAnimationNames(), (std::vector<std::string>{"raise", "walk", "hold"}));
    EXPECT_EQ(hero->GetSkinNames(), (std::vector<std::string>{"default", "red"}));
    EXPECT_EQ(hero->GetEventNames(), (std::vector<std::string>{"attack", "p"}));
    EXPECT_EQ(hero->GetSlotNames(), (std::vector<std::string>{"body", "arm", "cape", "box"}));
    EXPECT_EQ(hero->GetDrawIndex("cape"), 2);
    EXPECT_EQ(hero->GetAttachmentNames("arm"), (std::vector<std::string>{"arm"}));
    // The count and the name at an index answer as the list does.
    const auto sameAsList = [&hero]() {
        for (const char* slot : {"body", "arm", "cape", "box", "no such slot"}) {
            const std::vector<std::string> names = hero->GetAttachmentNames(slot);
            ASSERT_EQ(hero->CountAttachmentNames(slot), static_cast<int>(names.size())) << slot;
            for (size_t i = 0; i < names.size(); ++i) {
                const std::string* name = hero->AttachmentNameAt(slot, static_cast<int>(i));
                ASSERT_NE(name, nullptr) << slot << " #" << i;
                EXPECT_EQ(*name, names[i]) << slot << " #" << i;
            }
            EXPECT_EQ(hero->AttachmentNameAt(slot, static_cast<int>(names.size())), nullptr) << slot;
            EXPECT_EQ(hero->AttachmentNameAt(slot, -1), nullptr) << slot;
        }
    };
    sameAsList();
    // An empty skin name is refused, whereas an empty attachment name below is accepted and clears
    // the slot.
    EXPECT_FALSE(hero->SetSkin(""));
    ASSERT_TRUE(hero->SetSkin("red"));
    // The names listed are the keys under which a skin stores its attachments, not the
    // attachments' own names, so the red arm is still "arm". A slot that the skin doesn't cover is
    // answered from the default skin.
    EXPECT_EQ(hero->GetAttachmentNames(1), (std::vector<std::string>{"arm"}));  // the red skin's key
    EXPECT_EQ(hero->GetAttachmentNames("body"), (std::vector<std::string>{"torso"}));  // from the default
    sameAsList();
    EXPECT_TRUE(hero->SetAttachment("arm", ""));
    EXPECT_EQ(hero->GetSkeleton()->slots[1].attachment, nullptr);

    ASSERT_TRUE(hero->SetAnimationByName("walk", true));
    // Starting an animation copies its settings into the entity; the offset (5, 6) replaces the
    // entry's (1, 1).
    EXPECT_FLOAT_EQ(hero->timeScale, 2);
    EXPECT_FLOAT_EQ(hero->forSpeed, 3.5f);
    EXPECT_EQ(hero->offset, vec2<float>(5, 6));
    EXPECT_EQ(hero->GetFrameCount(), 30);
    // 0.25 s x 2 x 30 frames a second = frame 15.
    hero->Update(true, 0.25f);  // at time scale 2
    EXPECT_EQ(hero->GetCurrentFrame(), 15);
    ASSERT_TRUE(hero->SetAnimationByName("raise", false));
    // raise has no settings of its own, so the zeroed record is copied in. The values of walk
    // don't linger, and the entry's offset (1, 1) doesn't come back either.
    EXPECT_FLOAT_EQ(hero->timeScale, 0);
    EXPECT_EQ(hero->offset, vec2<float>());
    EXPECT_FALSE(hero->SetAnimationByName("fly", true));
    // A name that isn't found leaves the running animation alone.
    EXPECT_EQ(hero->GetCurrentAnimationName(), "raise");
}

TEST_F(SpineEntity, QueuedAnimationsFollowAtTheEnd) {
    Ref<SpineAnimationEntity> hero = Make();
    ASSERT_TRUE(hero->SetAnimationByName("raise", false));
    ASSERT_TRUE(hero->AddAnimationByName("walk", true));
    // Short of raise's 1 s, so the queued animation still waits; the next step brings the total to
    // 1.25 s and passes the end.
    hero->Update(true, 0.75f);
    EXPECT_EQ(hero->GetCurrentAnimationName(), "raise");
    hero->Update(true, 0.5f);
    EXPECT_EQ(hero->GetCurrentAnimationName(), "walk");
    // The flag is that of the animation now playing: raise was a one-shot, walk was queued as a
    // loop.
    EXPECT_TRUE(hero->IsLooping());
    ASSERT_TRUE(hero->ClearTracks());
    EXPECT_FALSE(hero->HasAnimation());
}

TEST_F(SpineEntity, CloneCopiesLooksNotPlayback) {
    Ref<SpineAnimationEntity> hero = Make();
    ASSERT_TRUE(hero->SetSkin("red"));
    ASSERT_TRUE(hero->SetSlotColor("body", TBaseColor3<int>(1, 2, 3)));
    ASSERT_TRUE(hero->SetAttachment("cape", ""));
    Ref<SpineAnimationEntity> child(SpineAnimator::Instance()->CreateEntity(hero->GetEntry()));
    hero->AttachEntity("arm", child.Get());
    ASSERT_TRUE(hero->SetAnimationByName("walk", true));
    // Differs from the default of 1, so the check at the end can tell whether the clone took it
    // over.
    hero->speed = 3;

    Ref<SpineAnimationEntity> copy(hero->Clone());
    ASSERT_TRUE(copy);
    // The hero, its child, the copy and the copy's own child.
    EXPECT_EQ(SpineAnimator::Instance()->entities.size(), 4u);
    EXPECT_EQ(copy->slotSettings[0].tint, TBaseColor3<int>(1, 2, 3));
    // Looked up by its name in the clone's skin (none yet), then the default.
    EXPECT_EQ(copy->GetSkeleton()->slots[1].attachment->name, "arm");
    // A slot that was emptied on the original stays empty and doesn't fall back to its default
    // attachment.
    EXPECT_EQ(copy->GetSkeleton()->slots[2].attachment, nullptr);
    ASSERT_EQ(copy->attached.size(), 1u);
    // The attached entity is cloned too. Sharing it would let changes to one hero's child show on
    // the other.
    EXPECT_NE(copy->attached[0].entity.Get(), child.Get());
    EXPECT_FALSE(copy->HasAnimation());
    EXPECT_FLOAT_EQ(copy->speed, 1);
}

}  // namespace

// Skeleton objects: playing once or in a loop, the end report, restarting,
// changing the skeleton while loaded, the placement the skeleton takes,
// requests and what the object writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SpineFixtures.h"
#include "UiFixtures.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/ui/engLayoutSpine.h"

namespace {

using uitest::DrainEvents;

// The world holds two skeletons: "hero", which Make gives to each object, and "other", which
// serves as the one to change to.
struct SpineWorld : uitest::UiWorld {
    SpineWorld() {
        spinetest::PutHero(engine, "anim/hero", true);
        spinetest::PutHero(engine, "anim/other", false);
    }
    ~SpineWorld() { layout.Release(); }
    engLayoutSpine* Make(const std::string& attributes) {
        auto* spine = dynamic_cast<engLayoutSpine*>(uitest::MakeObject(
            layout, "<obj class=\"spine\" var=\"hero\" center=\"400|300\" spine=\"anim/hero/hero\" " +
                        attributes + "/>"));
        layout.ClearEvents();
        return spine;
    }
    // Updates for the seconds given, in tenths; the end reports heard.
    int Run(engLayoutSpine& spine, float seconds) {
        int ends = 0;
        // Sums of 0.1 drift, so the limit is set a little short. For 3 seconds the loop runs while
        // t is below 2.99, which is 30 steps whichever way the rounding goes.
        for (float t = 0.0f; t < seconds - 0.01f; t += 0.1f) {
            spine.Update(0.1f);
            // Draining after each step keeps the queue short and ignores events other than the end
            // report.
            for (const std::string& e : DrainEvents(layout)) ends += e == "hero 9 false";
        }
        return ends;
    }
    engLayout layout;
};

// Width of everything the skeleton draws.
float DrawnWidth(const SpineStateWrapper& instance) {
    float low = 1e9f, high = -1e9f;
    for (const ColoredTriangle& t : instance.GetTriangles())
        for (const TexturedVertex& v : t.vertices) {
            low = std::min(low, v.x);
            high = std::max(high, v.x);
        }
    return high - low;
}

TEST(LayoutSpine, AOneShotReportsItsEndOnceAndReturnsToTheSetupPose) {
    SpineWorld w;
    // The stop attribute is left out, and the checks below show that it is then set: the end is
    // reported and the animation taken off.
    engLayoutSpine* spine = w.Make("anim=\"raise\" play=\"1\" loop=\"0\"");
    ASSERT_NE(spine, nullptr);
    ASSERT_TRUE(spine->IsLoaded());
    // The wrapper has a state only while an animation is on it, so the tests take null for the
    // setup pose.
    ASSERT_NE(spine->GetInstance()->GetState(), nullptr);
    EXPECT_EQ(w.Run(*spine, 3.0f), 1);
    EXPECT_EQ(spine->GetInstance()->GetState(), nullptr) << "stopped: the setup pose";
    EXPECT_TRUE(spine->IsPlaying()) << "the flag stays set";
}

TEST(LayoutSpine, WithoutStopAOneShotKeepsItsLastPoseAndALoopNeverEnds) {
    // The second case names no loop and so gets the default, which is to loop. With stop="0" a
    // one-shot keeps its state at the end and also sends no end report.
    for (const char* attributes : {"anim=\"raise\" play=\"1\" loop=\"0\" stop=\"0\"", "anim=\"raise\" play=\"1\""}) {
        SpineWorld w;
        engLayoutSpine* spine = w.Make(attributes);
        EXPECT_EQ(w.Run(*spine, 3.0f), 0) << attributes;
        EXPECT_NE(spine->GetInstance()->GetState(), nullptr) << attributes;
    }
}

TEST(LayoutSpine, TheSameAnimationDoesNotRestartButPlayingAgainDoes) {
    SpineWorld w;
    engLayoutSpine* spine = w.Make("anim=\"raise\" play=\"1\"");
    skel::AnimationState* running = spine->GetInstance()->GetState();
    // Names are compared without regard to case, so "RAISE" is the animation already running and
    // its state object is kept.
    spine->SetAnimation("RAISE");
    EXPECT_EQ(spine->GetInstance()->GetState(), running);
    spine->SetPlay(false);
    EXPECT_EQ(spine->GetInstance()->GetState(), nullptr);
    spine->SetPlay(true);
    // Only null is ruled out here. Comparing with the old pointer would prove nothing, as a new
    // state may be given the address of the freed one.
    EXPECT_NE(spine->GetInstance()->GetState(), nullptr);
    // Another name starts it; an unknown one leaves the setup pose.
    spine->SetAnimation("walk");
    EXPECT_NE(spine->GetInstance()->GetState(), nullptr);
    // The unknown name takes off the running animation too, instead of leaving "walk" on.
    spine->SetAnimation("nothing");
    EXPECT_EQ(spine->GetInstance()->GetState(), nullptr);
    EXPECT_EQ(w.Run(*spine, 1.0f), 0) << "nothing plays, nothing ends";
}

TEST(LayoutSpine, ANewSkeletonWhileLoadedShowsAtOncePlayingItsAnimation) {
    SpineWorld w;
    engLayoutSpine* spine = w.Make("anim=\"walk\" play=\"1\"");
    const SpineStateWrapper* before = spine->GetInstance();
    spine->SetSpine("anim/other/hero");
    ASSERT_NE(spine->GetInstance(), nullptr);
    // The old wrapper may be gone by now, so its pointer is compared but not followed.
    EXPECT_NE(spine->GetInstance(), before);
    EXPECT_NE(spine->GetInstance()->GetState(), nullptr);
    // The state is there at once, while the triangles are looked at only after an update.
    spine->Update(0.1f);
    EXPECT_FALSE(spine->GetInstance()->GetTriangles().empty());
}

TEST(LayoutSpine, TheSkeletonTakesTheSmallerWorldScale) {
    SpineWorld w;
    engLayoutSpine* spine = w.Make("");
    spine->Update(0.0f);
    const float plain = DrawnWidth(*spine->GetInstance());
    ASSERT_GT(plain, 0.0f);
    // The smaller factor counts for both directions: with 2 across and 0.5 down the drawn width is
    // halved, not doubled.
    spine->SetScale(2.0f, 0.5f);
    // The update of no time lets the new scale reach the triangles without moving the pose, which
    // would change the width as well.
    spine->Update(0.0f);
    EXPECT_FLOAT_EQ(DrawnWidth(*spine->GetInstance()), plain * 0.5f);
}

TEST(LayoutSpine, RequestsPlayStopAndNameTheAnimation) {
    SpineWorld w;
    engLayoutSpine* spine = w.Make("anim=\"raise\"");
    spine->SendValue(TaggedValue::FromBool(true), 0);
    EXPECT_TRUE(spine->IsPlaying());
    EXPECT_NE(spine->GetInstance()->GetState(), nullptr);
    spine->SendValue(TaggedValue(), 0);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{"hero 9 true"});
    // Value 0 is the play flag and value 1 the animation's name, here changed while another
    // animation runs.
    spine->SendValue(TaggedValue("walk"), 1);
    EXPECT_STREQ(spine->GetAnimation(), "walk");
    spine->SendValue(TaggedValue::FromBool(false), 0);
    EXPECT_FALSE(spine->IsPlaying());
}

TEST(LayoutSpine, AMissingSkeletonNeverLoadsNorDraws) {
    SpineWorld w;
    // Make has the hero's path built in, so the element for a missing skeleton is written out
    // here. It asks to play, which must not matter without a skeleton.
    auto* spine = dynamic_cast<engLayoutSpine*>(
        uitest::MakeObject(w.layout, "<obj class=\"spine\" spine=\"anim/none\" anim=\"raise\" play=\"1\"/>"));
    ASSERT_NE(spine, nullptr);
    EXPECT_FALSE(spine->IsLoaded());
    EXPECT_EQ(spine->GetInstance(), nullptr);
    // Calls made while the object was created are dropped, so the count covers Draw alone.
    w.engine.ClearCalls();
    spine->Draw();
    EXPECT_EQ(w.engine.Calls().size(), 0u);
}

TEST(LayoutSpine, WritesPlayOnlyWhilePlayingLoopAlwaysAndStopOnlyWhenClear) {
    struct Case {
        const char* attributes;
        const char* written;
    };
    const Case cases[] = {
        {"", " spine=\"anim/hero/hero\" loop=\"1\" var=\"hero\""},
        {"anim=\"raise\" play=\"1\" loop=\"0\" skin=\"red\" flip=\"1|0\" stop=\"0\"",
         " spine=\"anim/hero/hero\" anim=\"raise\" play=\"1\" loop=\"0\" skin=\"red\" flip=\"1|0\" stop=\"0\" "
         "var=\"hero\""},
        {"flip=\"0|2\" stop=\"1\"", " spine=\"anim/hero/hero\" loop=\"1\" flip=\"0|1\" var=\"hero\""},
    };
    for (const Case& c : cases) {
        SpineWorld w;
        engLayoutSpine* spine = w.Make(c.attributes);
        engXml out;
        engXmlNode element = out.CreateRoot("obj");
        spine->SaveToXml(element);
        const std::string printed = uitest::PrintElement(element);
        // The text searched for starts behind before="0" and ends with var, so an attribute too
        // many in between fails the case as well. In the last case the flip of 2 comes back as 1,
        // and stop="1" is not written because it is the default.
        EXPECT_NE(printed.find(std::string("before=\"0\"") + c.written), std::string::npos) << printed;
    }
}

}  // namespace

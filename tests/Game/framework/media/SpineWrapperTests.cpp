// The animation interface over skeletal animations: single and multi
// wrappers sharing an entity, animation lists and the weighted choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "SpineFixtures.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineWorldView.h"
#include "skeleton/Animation.h"
#include "skeleton/AnimationState.h"

namespace {

// Runs animation wrappers against one shared "hero" entity built from files placed in a fake
// engine, and checks the list parser and weighted pick that the multi wrapper's random mode relies
// on. Wrappers act on the entity only while it plays their animation, so the tests change the
// current name and see who answers. Entity updates move time; wrapper updates with 0 only let the
// wrapper react to where the entity has got to. The animator, the world view and the random
// generator are global, so the fixture seeds or resets them around its tests.
class SpineWrapper : public ::testing::Test {
protected:
    SpineWrapper() {
        spinetest::PutHero(world.engine, "anim/hero", false);
        // The hero's files and the registry naming it must be in place before the animator is
        // asked for "hero".
        spinetest::PutRegistry(world.engine, "<hero path='anim/hero' json='hero.json'/>");
        SpineAnimator* animator = SpineAnimator::Instance();
        entity = animator->CreateEntity(animator->FindAnimation("hero"));
        // Random mode draws from the global generator; a fixed seed keeps its picks independent of
        // the tests run earlier.
        SeedRandom(MT19937::DEFAULT_SEED);
    }
    ~SpineWrapper() override {
        // The entity is let go while the animator that created it still exists. The view is reset
        // too, because one test installs a zoom of 2 that would otherwise leak into later tests.
        entity.Reset();
        g_SpineWorldView = SpineWorldView();
        SpineAnimator::ClearInstance();
    }
    std::string Current() { return entity->GetCurrentAnimationName(); }

    coretest::FakeEngineWorld world;
    Ref<SpineAnimationEntity> entity;
};

TEST(SpineAnimationList, NamesAndWeights) {
    struct Case {
        const char* listText;
        std::vector<std::string> names;
        std::vector<int32_t> weights;
    };
    // A name without a suffix weighs 1, and a suffix that isn't a number counts as 0: "a-x" gives
    // a the weight 0. Empty entries, such as those from leading or trailing commas, add neither a
    // name nor a weight, so both lists stay the same length.
    const Case cases[] = {
        {"run,walk-3", {"run", "walk"}, {1, 3}},
        {",,idle", {"idle"}, {1}},
        {"a-x,b-2", {"a", "b"}, {0, 2}},
        {"a-0,b-2,", {"a", "b"}, {0, 2}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listText);
        std::vector<std::string> names;
        std::vector<int32_t> weights;
        ParseSpineAnimationList(c.listText, names, weights);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(weights, c.weights);
    }
}

// The pairs are sorted ascending before the walk: with seed 5489 the first
// draw is 0.8147 and the second 0.1355.
TEST(SpineWeightedChoice, SortsAscendingAndDrawsFromTheGlobalGenerator) {
    skel::Animation a("a", 1), b("b", 1), c("c", 1);
    struct Case {
        std::vector<std::pair<skel::Animation*, float>> choices;
        std::vector<skel::Animation*> picks;  // for two draws
    };
    // For a=3, b=1 the sorted walk has b up to 0.25 and a up to 1, so 0.8147 picks a and 0.1355
    // picks b. Unsorted, a would reach 0.75 and the first draw would pick b instead.
    const Case cases[] = {
        {{{&a, 3}, {&b, 1}}, {&a, &b}},
        {{{&a, 1}, {&b, 3}}, {&b, &a}},
        {{{&a, 0}, {&b, 2}}, {&b, &b}},
        {{{&a, 1}, {&b, 1}, {&c, 2}}, {&c, &a}},
    };
    for (const Case& k : cases) {
        SeedRandom(MT19937::DEFAULT_SEED);
        for (skel::Animation* expected : k.picks) EXPECT_EQ(WeightedChoice(k.choices), expected);
    }
    EXPECT_EQ(WeightedChoice({}), nullptr);
}

// Normalising would divide by zero: the pick is uniform, still one draw of
// the global generator.
TEST(SpineWeightedChoice, AllWeightsZeroPickUniformly) {
    skel::Animation a("a", 1), b("b", 1);
    std::vector<int> counts(2, 0);
    SeedRandom(7);
    for (int i = 0; i < 200; ++i) {
        // A copy of the generator's state, compared after the pick to show that a draw was made
        // although no weight could decide it.
        const MT19937 before = GlobalRandom;
        skel::Animation* pick = WeightedChoice({{&a, 0}, {&b, 0}});
        ASSERT_NE(pick, nullptr);
        EXPECT_NE(GlobalRandom, before);
        // The comparison serves as the index: 0 counts a, 1 counts b.
        ++counts[pick == &b];
    }
    EXPECT_GT(counts[0], 60);
    EXPECT_GT(counts[1], 60);
}

TEST_F(SpineWrapper, WrappersTakeTurnsOnOneEntity) {
    Ref<SpineAniWrapper> walk(new SpineAniWrapper(entity.Get(), "walk"));
    Ref<SpineAniWrapper> raise(new SpineAniWrapper(entity.Get(), "raise"));
    EXPECT_TRUE(walk->IsSkeletal());
    EXPECT_FALSE(walk->IsActive());
    // Speed is set before Play, which hands it to the entity.
    walk->speed = 2;
    walk->Play(true);
    EXPECT_EQ(Current(), "walk");
    EXPECT_FLOAT_EQ(entity->speed, 2);
    EXPECT_TRUE(walk->IsActive());
    EXPECT_TRUE(walk->IsCurrent());
    EXPECT_TRUE(walk->IsLooping());
    EXPECT_TRUE(raise->IsFinished());  // not its animation
    // A wrapper whose animation isn't the current one can't freeze the entity under the other
    // wrapper.
    raise->SetFrozen(true);
    EXPECT_FALSE(entity->frozen);
    walk->SetFrozen(true);
    EXPECT_TRUE(walk->IsFrozen());
    EXPECT_FALSE(raise->IsFrozen());

    // The registry advances the entity while a wrapper on it is active.
    SpineAnimator::Instance()->UpdateAll(0.25f);
    // 0.25 s at speed 2 is half a second, which is frame 15 at 30 frames a second.
    EXPECT_EQ(entity->currentFrame, 15);  // frozen: time runs, at speed 2
    walk->Stop();
    EXPECT_FALSE(walk->IsActive());
    SpineAnimator::Instance()->UpdateAll(0.25f);
    // With no active wrapper the registry leaves the entity where it was, still at frame 15.
    EXPECT_EQ(entity->currentFrame, 15);

    Ref<SpineAniWrapper> fly(new SpineAniWrapper(entity.Get(), "fly"));
    // A Play that can't start its animation leaves the wrapper inactive and the entity's current
    // animation untouched.
    fly->Play(true);
    EXPECT_FALSE(fly->IsActive());
    EXPECT_EQ(Current(), "walk");
}

TEST_F(SpineWrapper, IsFinishedEndsTheLoopAfterTheRunningCycle) {
    Ref<SpineAniWrapper> raise(new SpineAniWrapper(entity.Get(), "raise"));
    raise->Play(true);
    entity->Update(true, 0.5f);
    // The question has a side effect: asked in mid-cycle it answers no and also turns looping off,
    // so the next half second completes the animation. Don't call it merely to look at the state.
    EXPECT_FALSE(raise->IsFinished());
    EXPECT_FALSE(raise->IsLooping());
    entity->Update(true, 0.5f);
    EXPECT_TRUE(raise->IsFinished());
}

TEST_F(SpineWrapper, NextAnimationStartsWhenTheCurrentOneFinishes) {
    Ref<SpineAniWrapper> wrapper(new SpineAniWrapper(entity.Get(), "raise"));
    wrapper->Play(false);
    wrapper->nextAnimationName = "walk";
    entity->Update(true, 0.5f);
    // The hand-over happens in the wrapper's Update, not the entity's. At 0.5 s raise is still
    // running and nothing changes; at 1 s walk starts looping and the pending name is cleared, so
    // it is used once.
    wrapper->Update(0);
    EXPECT_EQ(Current(), "raise");
    entity->Update(true, 0.5f);
    wrapper->Update(0);
    EXPECT_EQ(Current(), "walk");
    EXPECT_TRUE(wrapper->IsLooping());
    EXPECT_TRUE(wrapper->nextAnimationName.empty());
}

TEST_F(SpineWrapper, EventsReachTheWrapper) {
    Ref<SpineAniWrapper> walk(new SpineAniWrapper(entity.Get(), "walk"));
    walk->Play(true);
    entity->Update(true, 0.55f);
    EXPECT_EQ(walk->GetEvent(), "attack");
    // An event stays readable until it is cleared.
    walk->ClearEvent();
    EXPECT_EQ(walk->GetEvent(), "");
}

TEST_F(SpineWrapper, DrawScalesByTheZoom) {
    g_SpineWorldView.zoom = [] { return 2.0f; };
    Ref<SpineAniWrapper> walk(new SpineAniWrapper(entity.Get(), "walk"));
    world.engine.ClearCalls();
    // Zoom applies to both place and size: 50 * 2 = 100 and 1.5 * 2 = 3. Half the torso is 10 * 3
    // = 30, hence 70 and 130.
    walk->Draw(vec2<float>(50, 50), 1.5f, false, 0);
    const auto quads = world.engine.CallsNamed("DrawQuadTextured");
    ASSERT_EQ(quads.size(), 2u);
    // The torso, 20 wide, at (100, 100) and three times its size.
    EXPECT_NEAR(quads[0].numbers[0], 70, 1e-3);
    EXPECT_NEAR(quads[0].numbers[1], 130, 1e-3);
}

TEST_F(SpineWrapper, MultiInRandomModePlaysAWeightedChoice) {
    Ref<SpineAniWrapperMulti> multi(CreateSpineAniWrapperMulti(entity.Get(), "raise-0,walk-2"));
    ASSERT_TRUE(multi);
    EXPECT_TRUE(multi->randomMode);
    // The name starts as the first in the list, even with weight 0; Play then makes the weighted
    // choice, which here can only fall on walk.
    EXPECT_EQ(multi->animationName, "raise");
    multi->Play(true);
    EXPECT_EQ(Current(), "walk");
    EXPECT_TRUE(multi->IsCurrent());
    for (int i = 0; i < 3; ++i) {
        entity->Update(true, 1.0f);
        multi->Update(0);
        EXPECT_EQ(Current(), "walk");
    }
    EXPECT_EQ(CreateSpineAniWrapperMulti(nullptr, "walk"), nullptr);
}

TEST_F(SpineWrapper, MultiWithOneNameKeepsLoopingThroughTheRuntime) {
    Ref<SpineAniWrapperMulti> multi(CreateSpineAniWrapperMulti(entity.Get(), ",,walk"));
    multi->Play(true);
    for (int i = 0; i < 4; ++i) {
        entity->Update(true, 0.4f);
        multi->Update(0);
    }
    EXPECT_EQ(Current(), "walk");
    // Had the wrapper's Update asked whether the animation was finished, the loop would have been
    // switched off.
    EXPECT_TRUE(entity->IsLooping());
}

// "&a,b,c": a and b once, then c repeats.
TEST_F(SpineWrapper, SequencePlaysOnceAndItsLastAnimationLoops) {
    Ref<SpineAniWrapperMulti> multi(CreateSpineAniWrapperMulti(entity.Get(), "walk"));
    multi->SetAnimationName("&raise,hold,walk");
    EXPECT_FALSE(multi->randomMode);
    multi->Play(true);
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        seen.push_back(Current());
        // Only the entity is updated here, so the sequence moves on without help from the
        // wrapper's Update. Samples are taken before each half-second step, which gives raise and
        // hold two entries apiece.
        entity->Update(true, 0.5f);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"raise", "raise", "hold", "hold", "walk", "walk", "walk", "walk"}));
    EXPECT_TRUE(entity->IsLooping());
    multi->SetAnimationName("|walk");
    // A leading "|" selects random mode again, after "&" had turned it off.
    EXPECT_TRUE(multi->randomMode);
}

TEST_F(SpineWrapper, WithoutAnEntityEverythingIsEmpty) {
    Ref<SpineAniWrapper> none(new SpineAniWrapper(nullptr, "walk"));
    none->Play(true);
    none->Draw(vec2<float>(1, 1), 1, false, 0);
    EXPECT_FALSE(none->IsActive());
    EXPECT_TRUE(none->IsFinished());
    EXPECT_EQ(none->GetEvent(), "");
    EXPECT_EQ(none->GetBonePosition("hand", 1, 1), vec2<float>());
}

}  // namespace

// Skeleton-animated buttons and their manager: delayed and immediate starts,
// the one end report per start, chains, keys, drawing at the anchor, the
// reload after a change of language and the pace at any game speed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CoreFixtures.h"
#include "SpineFixtures.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/ui/engLayoutObject.h"
#include "skeleton/AnimationState.h"
#include "skeleton/SkeletonData.h"
#include "ui/SpineButton.h"
#include "ui/SpineLayoutManager.h"

namespace {

// A quarter of a second is exact in binary, so sums of steps carry no rounding: four steps are
// exactly the 1 s an animation lasts and eight are a 2 s delay. The step counts in the tests rest
// on this.
constexpr float STEP = 0.25f;

// What the owner of a button is told.
struct Owner {
    void OnEnd(HashStringBase<32>* animation) { ends.push_back(animation->c_str()); }
    // The key is the second argument but is written first, so the end of "hold" under "quit" is
    // noted as "quit:hold".
    void OnEndWithKey(HashStringBase<32>* animation, HashStringBase<32>* key) {
        ends.push_back(std::string(key->c_str()) + ":" + animation->c_str());
    }
    // Reports pile up in order and the tests compare the whole list, so a second report of the
    // same end fails as surely as a missing one.
    std::vector<std::string> ends;
};

class SpineButtons : public ::testing::Test {
protected:
    // The skeleton and its registry are in the fake engine before the two singletons are cleared
    // and made again, so nothing loaded for an earlier test is carried over.
    SpineButtons() {
        spinetest::PutTimedSkeleton(world.engine, "anim/beat", "beat",
                                    {{"occur", 1.0f}, {"raise", 1.0f}, {"walk", 1.0f}, {"hold", 1.0f}});
        spinetest::PutRegistry(world.engine, "<beat path='anim/beat' json='beat.json'/>");
        SpineLayoutManager::ClearInstance();
        SpineAnimator::ClearInstance();
        manager = SpineLayoutManager::Instance();
        anchor.SetPosition(300.0f, 200.0f);
        anchor.UpdateTransform();
    }
    // The body of a destructor runs before the members go, so the manager lets go of its buttons
    // while the anchor, the owner and the engine they point to still exist.
    ~SpineButtons() override {
        SpineLayoutManager::ClearInstance();
        SpineAnimator::ClearInstance();
    }

    // A button on the anchor over the skeleton, held under the key.
    SpineButton* Make(const std::string& key, const char* skeleton = "beat") {
        // The pointer handed back carries no reference of its own. A test may use it while the
        // manager holds the button, that is until the key is removed or added over.
        SpineButton* button = manager->Add(key, new SpineButton(&anchor, skeleton));
        button->SetEndCallback(&owner, &Owner::OnEnd);
        return button;
    }
    void Step(int times, float dt = STEP) {
        for (int i = 0; i < times; ++i) manager->Update(dt);
    }
    // Whether the button draws now, and how many quads it drew.
    size_t Drawn() {
        // The record of engine calls is emptied first so that the count belongs to this one draw;
        // calls noted earlier are lost to the test.
        world.engine.ClearCalls();
        manager->DrawButtonFor(&anchor);
        return world.engine.CountOf("DrawQuadTextured");
    }
    // This goes through the button's skeleton, so it cannot be used on a button whose skeleton was
    // not found. The entry itself may be null, and callers check for that.
    static skel::TrackEntry* Track(SpineButton* button) { return button->skeleton->GetState()->GetCurrent(); }

    // Declared first and therefore destroyed last, after the anchor and the owner.
    coretest::FakeEngineWorld world;
    SpineLayoutManager* manager = nullptr;
    engLayoutObject anchor;
    Owner owner;
};

TEST_F(SpineButtons, ADelayedAppearanceDrawsNothingUntilItStartsAndReportsItsEndOnce) {
    SpineButton* button = Make("tf");
    button->Play(2.0f, "occur", false);
    // Seven steps reach 1.75 s of the 2 s delay, so each pass checks a moment just before the
    // start.
    for (int i = 0; i < 7; ++i) {
        Step(1);
        EXPECT_FALSE(button->active) << i;
        EXPECT_EQ(Drawn(), 0u) << i;
    }
    Step(1);  // 2 s: it starts and takes this frame's step
    EXPECT_TRUE(button->active);
    EXPECT_STREQ(button->currentAnimation.c_str(), "occur");
    EXPECT_GT(Drawn(), 0u);
    ASSERT_NE(Track(button), nullptr);
    EXPECT_FLOAT_EQ(Track(button)->time, STEP);
    // The starting step already gave the track 0.25 s. Two more make 0.75 s, still short of the
    // end, and the one after them reaches 1 s.
    Step(2);
    EXPECT_TRUE(owner.ends.empty());
    Step(1);  // 1 s of "occur"
    EXPECT_EQ(owner.ends, std::vector<std::string>{"occur"});
    Step(8);
    EXPECT_EQ(owner.ends, std::vector<std::string>{"occur"});
    EXPECT_GT(Drawn(), 0u) << "it rests on its last pose";
}

// Asking again for what already plays must not restart the track, repeat the end report or drop a
// waiting start. The cases ask at 0.5 s, at 1.5 s when the end was already told, and at 0.25 s
// with "walk" pending.
TEST_F(SpineButtons, PlayingTheCurrentAnimationChangesNothing) {
    const struct {
        const char* name;
        int stepsBefore;    // after the start
        bool delayedFirst;  // a delayed "walk" is pending
    } cases[] = {
        {"while it plays", 2, false},
        {"after its end", 6, false},
        {"with a delayed request pending", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner.ends.clear();
        SpineButton* button = Make("main");
        button->Play(0.0f, "raise", false);
        if (c.delayedFirst) button->Play(2.0f, "walk", false);
        Step(c.stepsBefore);
        const skel::TrackEntry* before = Track(button);
        // With no current track there is no time to read; -1 only fills the constant and is not
        // compared.
        const float time = before ? before->time : -1.0f;
        const std::vector<std::string> ends = owner.ends;
        const bool waiting = button->waitingForEnd;

        // The capitals are deliberate: the request must be recognised as the current "raise"
        // whatever the case of its letters.
        button->Play(0.0f, "RAISE", false);
        // The same entry at the same time shows that the track was neither replaced nor rewound.
        EXPECT_EQ(Track(button), before);
        if (before) {
            EXPECT_EQ(Track(button)->time, time);
        }
        EXPECT_EQ(button->waitingForEnd, waiting);
        Step(1);
        EXPECT_EQ(owner.ends, ends);
        if (c.delayedFirst) {
            // With the steps before it this makes ten, or 2.5 s, which is past the 2 s delay of
            // "walk".
            Step(8);
            EXPECT_STREQ(button->currentAnimation.c_str(), "walk") << "the pending start survives";
        }
        // The cases share one manager, so the button is released here and the next case builds a
        // fresh one under the same key.
        manager->Remove("main");
    }
}

TEST_F(SpineButtons, AnImmediateRequestCancelsAPendingDelayedOne) {
    SpineButton* button = Make("quit");
    button->Play(2.0f, "walk", false);
    Step(1);
    button->Play(0.0f, "hold", false);
    // Had "walk" survived, it would have started after seven of these steps and ended four later,
    // so sixteen are enough for it to show up in the reports.
    Step(16);
    EXPECT_STREQ(button->currentAnimation.c_str(), "hold");
    EXPECT_EQ(owner.ends, std::vector<std::string>{"hold"});
}

// Parts are separated by a bar. "missing" is not in the skeleton and the part between the two bars
// is empty, so "raise" hands over straight to "hold".
TEST_F(SpineButtons, AChainLoopsOnlyItsLastPartAndSkipsPartsTheSkeletonLacks) {
    SpineButton* button = Make("main");
    // The requested loop flag plays no part in a chain.
    button->Play(0.0f, "raise|missing||hold", true);
    EXPECT_STREQ(button->skeleton->GetCurrentAnimationName().c_str(), "raise");
    EXPECT_FALSE(button->skeleton->IsLooping());
    Step(4);  // "raise" ran its second
    EXPECT_STREQ(button->skeleton->GetCurrentAnimationName().c_str(), "hold");
    EXPECT_TRUE(button->skeleton->IsLooping());
    EXPECT_TRUE(owner.ends.empty()) << "a part handing over is no end";
    // The first round of "hold" ends here. The one report carries the whole requested string, not
    // the name of the last part.
    Step(4);
    EXPECT_EQ(owner.ends, std::vector<std::string>{"raise|missing||hold"});
    // Three more rounds of the looping "hold" must add no report.
    Step(12);
    EXPECT_STREQ(button->skeleton->GetCurrentAnimationName().c_str(), "hold");
    EXPECT_EQ(owner.ends.size(), 1u);
}

TEST_F(SpineButtons, ALoopingAnimationReportsItsEndOnce) {
    SpineButton* button = Make("quit");
    button->Play(0.0f, "walk", true);
    Step(3);
    EXPECT_TRUE(owner.ends.empty());
    Step(1);
    EXPECT_EQ(owner.ends, std::vector<std::string>{"walk"});
    // Twenty steps are five further rounds, each of which would add a report if the wait for the
    // end were not over after the first.
    Step(20);
    EXPECT_EQ(owner.ends, std::vector<std::string>{"walk"});
    EXPECT_TRUE(button->skeleton->IsLooping());
    EXPECT_GT(Drawn(), 0u);
}

TEST_F(SpineButtons, WithoutSkeletonDataAButtonKeepsItsNamesButNeverDrawsOrEnds) {
    SpineButton* button = Make("tf", "no_such_skeleton");
    EXPECT_FALSE(button->skeleton);
    button->Play(0.0f, "occur", false);
    // The delayed request takes over after 1 s even without a skeleton. The twenty steps cover 5
    // s, so both animations would have ended had there been anything to play.
    button->Play(1.0f, "hold", true);
    Step(20);
    EXPECT_TRUE(button->active);
    EXPECT_STREQ(manager->GetAnimation("tf").c_str(), "hold");
    EXPECT_EQ(Drawn(), 0u);
    EXPECT_FALSE(manager->DrawButtonFor(&anchor));
    EXPECT_TRUE(owner.ends.empty());
}

TEST_F(SpineButtons, BothShapesOfTheEndCallbackAreTold) {
    SpineButton* plain = Make("main");
    // Built by hand because Make would set the callback that takes the animation alone.
    SpineButton* keyed = manager->Add("quit", new SpineButton(&anchor, "beat"));
    keyed->SetEndCallback(&owner, &Owner::OnEndWithKey);
    EXPECT_EQ(keyed->callbackOwner, &owner);
    plain->Play(0.0f, "raise", false);
    keyed->Play(0.0f, "hold", false);
    // Both ends fall in the same update, and the expected list has the button that was added first
    // in front.
    Step(4);
    EXPECT_EQ(owner.ends, (std::vector<std::string>{"raise", "quit:hold"}));
}

TEST_F(SpineButtons, AddingOverAKeyReleasesTheOldButtonAndRemovingKeepsTheOthers) {
    // The test keeps its own reference so that the button outlives its release by the manager and
    // its count can still be read.
    Ref<SpineButton> first(new SpineButton(&anchor, "beat"));
    EXPECT_EQ(manager->Add("main", first.Get()), first.Get());
    // One reference is the test's and the other the manager's.
    EXPECT_EQ(first->GetReferenceCount(), 2);
    EXPECT_STREQ(first->key.c_str(), "main");
    Ref<SpineButton> second(new SpineButton(&anchor, "beat"));
    // Keys ignore the case of letters, so this replaces the button under "main" and does not add a
    // second one.
    manager->Add("MAIN", second.Get());
    EXPECT_EQ(first->GetReferenceCount(), 1) << "released by the manager";
    EXPECT_EQ(manager->Find("main"), second.Get());
    EXPECT_EQ(manager->buttons.size(), 1u);

    // A key longer than 31 characters is cut.
    SpineButton* longKey = manager->Add(std::string(40, 'k'), new SpineButton(&anchor, "beat"));
    EXPECT_EQ(std::string(longKey->key.c_str()), std::string(31, 'k'));
    SpineButton* quit = manager->Add("quit", new SpineButton(&anchor, "beat"));
    SpineButton* tf = manager->Add("tf", new SpineButton(&anchor, "beat"));
    // The 40 letters are cut to 31 here too, so the key matches the one held. That button stood
    // between others, which makes its removal the case that can upset the stored indices.
    manager->Remove(HashStringBase<32>(std::string(40, 'k')));
    manager->Remove("not_held");
    EXPECT_EQ(manager->Find("main"), second.Get());
    EXPECT_EQ(manager->Find("quit"), quit);
    EXPECT_EQ(manager->Find("tf"), tf);
    EXPECT_EQ(manager->buttons.size(), 3u);
    // The key map stores positions in the button list. A removal that moved buttons without
    // renumbering them would leave a key pointing at a neighbour or past the end.
    for (const auto& [key, index] : manager->keys) EXPECT_EQ(manager->buttons[index]->key.hash, key.hash);
    // The manager takes the delay last, whereas a button's own Play takes it first.
    manager->Play("tf", "hold", false, 0.0f);
    EXPECT_STREQ(tf->currentAnimation.c_str(), "hold");
    EXPECT_STREQ(quit->currentAnimation.c_str(), "");
    EXPECT_STREQ(manager->GetAnimation("gone").c_str(), "");
    // An unknown key has no result to compare; the test passes if the call simply returns.
    manager->Play("gone", "hold", false, 0.0f);
}

TEST_F(SpineButtons, AnOwnerMayRemoveItsButtonWhenTheEndIsReported) {
    struct Leaver {
        void OnEnd(HashStringBase<32>*, HashStringBase<32>* key) {
            // The button is taken out of the list while the manager's Update is still running and
            // its end is being reported, so the update must not go on using the old list or the
            // removed button.
            SpineLayoutManager::Instance()->Remove(*key);
            ++told;
        }
        int told = 0;
    } leaver;
    // Both buttons start together with animations of equal length, so both are due to end in the
    // same update.
    for (const char* key : {"a", "b"}) {
        SpineButton* button = manager->Add(key, new SpineButton(&anchor, "beat"));
        button->SetEndCallback(&leaver, &Leaver::OnEnd);
        button->Play(0.0f, "raise", false);
    }
    Step(4);
    EXPECT_EQ(manager->buttons.size(), 1u) << "the next button waits for the next update";
    Step(1);
    EXPECT_EQ(leaver.told, 2);
    EXPECT_TRUE(manager->buttons.empty());
}

// Each colour component is multiplied by the anchor's alpha and kept within 0 to 255. In the
// second case 200 becomes 100 and 255 becomes 127.5, cut to 127; in the third 300 ends as 255, -20
// as 0, and 128 doubled to 256 as 255.
TEST_F(SpineButtons, AButtonDrawsAtItsAnchorWithItsScaleColourAndAlpha) {
    const struct {
        float scale;
        TBaseColor<int> colour;
        float alpha;
        std::vector<double> expected;
    } cases[] = {
        {1.0f, {255, 255, 255, 255}, 1.0f, {255, 255, 255, 255}},
        {2.0f, {200, 100, 50, 255}, 0.5f, {100, 50, 25, 127}},
        {0.5f, {300, -20, 128, 255}, 2.0f, {255, 0, 255, 255}},
    };
    SpineButton* button = Make("main");
    button->Play(0.0f, "hold", true);
    // The skeleton drawn by itself at the anchor's point, scale 1.
    Ref<SpineAnimationEntity> reference(
        SpineAnimator::Instance()->CreateEntity(SpineAnimator::Instance()->FindAnimation("beat")));
    // Neither this skeleton nor the button's is stepped, so both stand at the start of "hold" and
    // their corners can be compared.
    reference->SetAnimationByName("hold", true);
    world.engine.ClearCalls();
    reference->Draw(vec2<float>(300.0f, 200.0f), false, 0.0f);
    const std::vector<double> unit = world.engine.CallsNamed("DrawQuadTextured").at(0).numbers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        anchor.SetScale(c.scale);
        anchor.SetColor(c.colour);
        anchor.SetAlpha(c.alpha);
        anchor.UpdateTransform();
        world.engine.ClearCalls();
        EXPECT_TRUE(manager->DrawButtonFor(&anchor));
        EXPECT_EQ(world.engine.CallsNamed("SetColor").at(0).numbers, c.expected);
        const std::vector<double> quad = world.engine.CallsNamed("DrawQuadTextured").at(0).numbers;
        for (int corner = 0; corner < 4; ++corner) {
            // The quad lists four x values and then four y values. Scaling is about the anchor's
            // point: a corner at x 310 drawn at scale 2 belongs at 300 + 10 * 2 = 320.
            EXPECT_NEAR(quad[corner], 300.0 + (unit[corner] - 300.0) * c.scale, 1e-3);
            EXPECT_NEAR(quad[4 + corner], 200.0 + (unit[4 + corner] - 200.0) * c.scale, 1e-3);
        }
    }
    // An object that no button stands on is refused, as is a null one.
    engLayoutObject other;
    EXPECT_FALSE(manager->DrawButtonFor(&other));
    EXPECT_FALSE(manager->DrawButtonFor(nullptr));
}

TEST_F(SpineButtons, RescaleGivesEverySkeletonItsAnchorsScale) {
    SpineButton* button = Make("main");
    button->Play(0.0f, "hold", true);
    anchor.SetScale(2.0f);
    anchor.UpdateTransform();
    // The skeleton is drawn directly below, not through the manager, so the new scale can reach it
    // only by this call.
    manager->Rescale();
    world.engine.ClearCalls();
    button->skeleton->Draw(vec2<float>(), false, 0.0f);
    const std::vector<double> big = world.engine.CallsNamed("DrawQuadTextured").at(0).numbers;
    anchor.SetScale(1.0f);
    anchor.UpdateTransform();
    manager->Rescale();
    world.engine.ClearCalls();
    button->skeleton->Draw(vec2<float>(), false, 0.0f);
    const std::vector<double> small = world.engine.CallsNamed("DrawQuadTextured").at(0).numbers;
    // Both draws are made at the origin, where scaling adds no offset, so all eight coordinates
    // simply double.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(big[i], 2.0 * small[i], 1e-3);
}

// After a change of language every button shows its current animation from
// the start with the skeleton read again, unless a skeleton outside the
// buttons still stands on the old data; buttons that share a skeleton read
// it once.
TEST_F(SpineButtons, ReloadingReadsTheSkeletonsAgainAndRestartsTheirAnimations) {
    for (const bool heldOutside : {false, true}) {
        SCOPED_TRACE(heldOutside ? "a world skeleton on the same data" : "buttons only");
        // The round before left the three-animation skeleton in place, so the old one is put back
        // and both singletons are renewed to read it.
        spinetest::PutTimedSkeleton(world.engine, "anim/beat", "beat", {{"raise", 1.0f}, {"walk", 1.0f}});
        SpineLayoutManager::ClearInstance();
        SpineAnimator::ClearInstance();
        manager = SpineLayoutManager::Instance();
        SpineButton* first = Make("main");
        SpineButton* second = Make("tf");
        first->Play(0.0f, "walk", true);
        second->Play(0.0f, "raise|walk", false);
        // Declared outside the branch so that its reference to the old data lasts through the
        // reload.
        Ref<SpineAnimationEntity> outside;
        if (heldOutside) {
            outside = SpineAnimator::Instance()->CreateEntity(SpineAnimator::Instance()->FindAnimation("beat"));
            outside->SetAnimationByName("raise", true);
        }
        // Half a second in, "walk" is in mid-play, so a track time of 0 after the reload proves a
        // restart.
        Step(2);
        const bool waiting = first->waitingForEnd;
        // The new language's skeleton has one more animation.
        spinetest::PutTimedSkeleton(world.engine, "anim/beat", "beat",
                                    {{"raise", 1.0f}, {"walk", 1.0f}, {"jump", 1.0f}});
        // Held here, the old mixes cannot give their address to new ones.
        const std::shared_ptr<skel::AnimationStateData> mixesBefore = first->skeleton->GetEntry()->GetMixTable();
        manager->ReloadSkeletons();

        EXPECT_EQ(first->skeleton->GetSkeletonData(), second->skeleton->GetSkeletonData());
        // Two animations mean the old data is still in use because the outside skeleton holds it;
        // three mean the new file was read.
        EXPECT_EQ(first->skeleton->GetAnimationNames().size(), heldOutside ? 2u : 3u);
        if (heldOutside) {
            EXPECT_EQ(first->skeleton->GetEntry()->GetMixTable(), mixesBefore);
        } else {
            EXPECT_NE(first->skeleton->GetEntry()->GetMixTable(), mixesBefore) << "the mixes of the data read again";
        }
        EXPECT_STREQ(first->skeleton->GetCurrentAnimationName().c_str(), "walk");
        EXPECT_FLOAT_EQ(Track(first)->time, 0.0f);
        EXPECT_TRUE(first->skeleton->IsLooping());
        EXPECT_STREQ(second->skeleton->GetCurrentAnimationName().c_str(), "raise") << "a chain starts again";
        // The restart must neither lose an end report still owed nor ask for one that was already
        // given.
        EXPECT_EQ(first->waitingForEnd, waiting);
        Step(4);
        EXPECT_GT(Drawn(), 0u);
        if (outside) {
            // This skeleton is under no button, so the manager does not step it and the test does
            // so itself.
            outside->Update(true, STEP);
            world.engine.ClearCalls();
            outside->Draw(vec2<float>(), false, 0.0f);
            EXPECT_GT(world.engine.CountOf("DrawQuadTextured"), 0u);
        }
        owner.ends.clear();
    }
}

}  // namespace

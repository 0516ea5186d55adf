// Value animations sampled frame by frame: the container's scheduling
// (delays, starts, pauses, removal) and each animation's timeline.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/core/AnimationContainer.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "framework/core/ValueAnimations.h"

namespace {

// Counts its starts and updates; drives nothing.
struct Probe : AnimationInterface<float> {
    // With no log given the probe only counts; a log shared between probes would show the order of
    // their calls across the container.
    Probe(std::string name_, float duration, std::vector<std::string>* log_ = nullptr)
        : AnimationInterface<float>(0.0f, 1.0f, duration), name(std::move(name_)), log(log_) {}
    void OnStart() override {
        ++starts;
        if (log) log->push_back(name + " start");
    }
    // Counts and logs before passing the frame on, so the entry is there even when the base update
    // ends the animation. The base call has to stay: the tests read `elapsed` to see how much time
    // reached the probe.
    void Update(float dt) override {
        ++updates;
        if (log) log->push_back(name + " update");
        AnimationInterface<float>::Update(dt);
    }
    std::string name;
    std::vector<std::string>* log;
    int starts = 0;
    int updates = 0;
};

// Joins the names in list order, so a test can check order and membership with one string. The
// static_cast is unchecked, so the container passed in may hold nothing but Probes.
std::string Names(const AnimationContainer& c) {
    std::string out;
    for (const Ref<AnimationBase>& a : c.animations) out += static_cast<Probe*>(a.Get())->name;
    return out;
}

// An owner that keeps its position in a field of its own.
struct OwnPosition : AnimationContainer {
    // Writes `mine` and leaves the inherited `position` alone, so a test can tell whether an
    // animation went through the virtual calls or straight to the field.
    void SetPosition(const vec2<float>& p) override { mine = p; }
    vec2<float> GetPosition() override { return mine; }
    vec2<float> mine{10.0f, 10.0f};
};

TEST(AnimationContainer, DelayDecidesWhenAndHowOftenAnAnimationStarts) {
    struct Case {
        float delay;
        // The log after the add and after each frame of 0.1 s.
        std::vector<std::vector<std::string>> stages;
        // The sum of the frames the probe was given: three frames of 0.1 s make 0.3, but with a
        // delay of 0.25 only the third frame reaches it, which makes 0.1.
        float elapsedAfter;
    };
    // A delay of 0 starts the animation at the add and once more in the first frame, while -1
    // starts it at the add only. Other negative delays act like 0, as -0.5 shows. With 0.25 the
    // frames add up to 0.1, 0.2 and 0.3, so the third one passes the delay and both starts and
    // updates.
    const Case cases[] = {
        {0.0f, {{"a start"}, {"a start", "a update"}, {"a update"}, {"a update"}}, 0.3f},
        {-1.0f, {{"a start"}, {"a update"}, {"a update"}, {"a update"}}, 0.3f},
        {-0.5f, {{"a start"}, {"a start", "a update"}, {"a update"}, {"a update"}}, 0.3f},
        {0.25f, {{}, {}, {}, {"a start", "a update"}}, 0.1f},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        AnimationContainer owner;
        // The raw pointer can be read after the frames because 10 s of duration outlast the 0.3 s
        // played, so the container still holds the probe.
        auto* probe = new Probe("a", 10.0f, &log);
        owner.AddAnimation(probe, c.delay, false);
        EXPECT_EQ(log, c.stages[0]) << "delay " << c.delay;
        for (size_t frame = 1; frame < c.stages.size(); ++frame) {
            // Cleared before each frame so that a stage lists the calls of that frame alone.
            log.clear();
            owner.UpdateAnimations(0.1f);
            EXPECT_EQ(log, c.stages[frame]) << "delay " << c.delay << " frame " << frame;
        }
        EXPECT_NEAR(probe->elapsed, c.elapsedAfter, 1e-5f) << "delay " << c.delay;
        EXPECT_EQ(probe->delay, AnimationBase::STARTED);
    }
}

TEST(AnimationContainer, RemovingAFinishedAnimationSkipsNoOther) {
    struct Case {
        const char* names;
        std::vector<float> durations;
        const char* left;
    };
    // The expected orders are those of a removal that moves the last entry into the freed slot. In
    // the first row A ends, C takes its place and B stays, giving "CB". In the fourth row C moves
    // into A's slot, ends there in the same frame, and B moves up.
    const Case cases[] = {
        {"ABC", {0.1f, 1.0f, 1.0f}, "CB"},
        {"ABCD", {1.0f, 0.1f, 1.0f, 1.0f}, "ADC"},
        {"ABC", {0.1f, 0.1f, 1.0f}, "C"},
        {"ABC", {0.1f, 1.0f, 0.1f}, "B"},
        {"ABC", {1.0f, 1.0f, 0.1f}, "AB"},
        {"AB", {0.1f, 0.1f}, ""},
    };
    for (const Case& c : cases) {
        AnimationContainer owner;
        // These references keep the probes alive after the container has dropped them, so the
        // finished ones can be checked too.
        std::vector<Ref<Probe>> probes;
        for (size_t i = 0; i < c.durations.size(); ++i) {
            probes.emplace_back(new Probe(std::string(1, c.names[i]), c.durations[i]));
            // The delay of -1 starts each probe at the add, so the one frame below is purely an
            // update.
            owner.AddAnimation(probes.back().Get(), -1.0f, false);
        }
        owner.UpdateAnimations(0.1f);
        EXPECT_EQ(Names(owner), c.left) << c.names;
        for (const Ref<Probe>& p : probes) {
            // Zero would mean that an entry moved into a freed slot was skipped, two that it was
            // visited twice.
            EXPECT_EQ(p->updates, 1) << c.names << " " << p->name;
            EXPECT_FLOAT_EQ(p->elapsed, 0.1f) << c.names << " " << p->name;
        }
        // Only the last row empties the list, so only there may the container turn idle.
        EXPECT_EQ(owner.idle, std::string(c.left).empty()) << c.names;
    }
}

TEST(AnimationContainer, PausedAnimationsStayUntouched) {
    AnimationContainer owner;
    EXPECT_FALSE(owner.IsAnimating());

    // With a duration of 0 the first update would finish it, so it can stay in the list only if
    // the pause holds that update back.
    auto* paused = new Probe("p", 0.0f);
    owner.AddAnimation(paused, 0.0f, true);
    EXPECT_EQ(paused->starts, 1);  // the start at the add comes before the pause
    EXPECT_FALSE(owner.IsAnimating());
    owner.UpdateAnimations(0.5f);
    owner.UpdateAnimations(0.5f);
    EXPECT_EQ(paused->updates, 0);
    EXPECT_EQ(Names(owner), "p");  // finished, but not removed while paused

    // One running animation is enough for IsAnimating, even with a paused one beside it.
    owner.AddAnimation(new Probe("r", 5.0f), 0.0f, false);
    EXPECT_TRUE(owner.IsAnimating());

    // Adding null must leave the list as it is, with no empty entry for Names to dereference.
    owner.AddAnimation(nullptr, 0.0f, false);
    EXPECT_EQ(Names(owner), "pr");
}

// A new container is not idle although its list is empty. The flag is set when an update removes
// the last animation, and an add clears it even if the new animation is still waiting out its
// delay.
TEST(AnimationContainer, IdleFlagFollowsTheList) {
    AnimationContainer owner;
    EXPECT_FALSE(owner.idle);
    owner.AddAnimation(new Probe("a", 0.1f), -1.0f, false);
    owner.UpdateAnimations(0.1f);
    EXPECT_TRUE(owner.idle);
    owner.AddAnimation(new Probe("b", 0.1f), 1.0f, false);
    EXPECT_FALSE(owner.idle);
}

TEST(AnimationContainer, DestroyingTheContainerReleasesItsAnimations) {
    Ref<AniMove> kept(new AniMove(1.0f, vec2<float>(5, 5)));
    {
        AnimationContainer owner;
        owner.AddAnimation(kept.Get(), 0.0f, false);
        // One reference is `kept`, the other is the container's own.
        EXPECT_EQ(kept->GetReferenceCount(), 2);
        EXPECT_EQ(kept->owner, &owner);

        AnimationContainer copy(owner);  // values only
        EXPECT_TRUE(copy.animations.empty());
    }
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    EXPECT_EQ(kept->owner, nullptr);
    // Update has to cope with a null owner. If the pointer had kept its old value, this call would
    // write into the destroyed container.
    kept->Update(0.5f);  // reaches no owner
}

TEST(ValueAnimations, MoveReachesItsTargetInEqualStepsAndIsRemoved) {
    AnimationContainer owner;
    owner.AddAnimation(new AniMove(0.5f, vec2<float>(100, 0)), 0.0f, false);
    // 100 units in 0.5 s make 20 for each frame of 0.1 s.
    const float xs[] = {20, 40, 60, 80, 100};
    for (int frame = 0; frame < 5; ++frame) {
        owner.UpdateAnimations(0.1f);
        EXPECT_NEAR(owner.position.x, xs[frame], 1e-3f) << "frame " << frame;
        EXPECT_EQ(owner.position.y, 0.0f);
        // The frame that reaches the target also removes the animation, so the list is empty right
        // after the fifth update, not one frame later.
        EXPECT_EQ(owner.animations.size(), frame < 4 ? 1u : 0u) << "frame " << frame;
    }
}

TEST(ValueAnimations, MoveFormsAndEasing) {
    // One point: from wherever the owner is, through its own operations.
    OwnPosition owner;
    owner.AddAnimation(new AniMove(0.5f, vec2<float>(110, 10)), -1.0f, false);
    // Half of the 0.5 s has passed, so x is halfway from 10 to 110, at 60.
    owner.UpdateAnimations(0.25f);
    EXPECT_NEAR(owner.mine.x, 60.0f, 1e-4f);
    EXPECT_NEAR(owner.mine.y, 10.0f, 1e-4f);
    // The inherited field has not moved, which shows that the move used the overridden accessors.
    EXPECT_EQ(owner.position, vec2<float>(0, 0));

    // Two points: the owner jumps to the start.
    AnimationContainer two;
    two.position = vec2<float>(500, 500);
    two.AddAnimation(new AniMove(1.0f, vec2<float>(0, 0), vec2<float>(100, 50)), -1.0f, false);
    // Checked before any update: with a delay of -1 the start happens inside the add, and the
    // start makes the jump.
    EXPECT_EQ(two.position, vec2<float>(0, 0));
    two.UpdateAnimations(0.5f);
    EXPECT_NEAR(two.position.x, 50.0f, 1e-4f);
    EXPECT_NEAR(two.position.y, 25.0f, 1e-4f);

    AnimationContainer sine;
    sine.AddAnimation(new AniSineOutMove(1.0f, vec2<float>(0, 0), vec2<float>(100, 0)), -1.0f,
                      false);
    sine.UpdateAnimations(0.5f);
    // A linear move would be at 50 here. The sine form gives 100 * sin(45 degrees), about 70.71.
    EXPECT_NEAR(sine.position.x, 70.7107f, 1e-3f);

    // A zero duration is over at once and lands on the target.
    AnimationContainer instant;
    instant.AddAnimation(new AniMove(0.0f, vec2<float>(0, 0), vec2<float>(50, 50)), -1.0f, false);
    instant.UpdateAnimations(0.1f);
    EXPECT_EQ(instant.position, vec2<float>(50, 50));
    EXPECT_TRUE(instant.animations.empty());
}

TEST(ValueAnimations, DelayedMoveStartsInTheThirdFrameWithTheWholeFrame) {
    AnimationContainer owner;
    owner.position = vec2<float>(7, 7);
    owner.AddAnimation(new AniMove(1.0f, vec2<float>(0, 0), vec2<float>(100, 0)), 0.25f, false);
    owner.UpdateAnimations(0.1f);
    owner.UpdateAnimations(0.1f);
    // After 0.2 s the delay of 0.25 still holds, and the jump to the start point is held back with
    // it.
    EXPECT_EQ(owner.position, vec2<float>(7, 7));
    owner.UpdateAnimations(0.1f);
    // The starting frame counts in full: 0.1 s of a 1 s move gives x = 10. Counting only the 0.05
    // s beyond the delay would give 5.
    EXPECT_NEAR(owner.position.x, 10.0f, 1e-4f);
    EXPECT_EQ(owner.position.y, 0.0f);
}

TEST(ValueAnimations, FadesWriteTheTruncatedAlphaAndSetTheFadeFlag) {
    struct Case {
        const char* name;
        // Allocated when the table is built and handed to a container in the loop, so a row can be
        // played only once.
        AnimationBase* animation;
        int startAlpha;
        // AniFade writes its starting alpha of 0 during the add, while fade out and fade in begin
        // from the alpha the owner has.
        int alphaAfterAdd;
        std::vector<float> frames;
        std::vector<int> alphas;
    };
    // Fade in from 55 has 200 to go, so half of the time gives 155. The last row reaches 255 * 0.1
    // = 25.5, which is stored as 25, not rounded to 26.
    const Case cases[] = {
        {"fade out", new AniFadeOut(1.0f), 200, 200, {0.5f, 0.5f}, {100, 0}},
        {"fade in", new AniFadeIn(1.0f), 55, 55, {0.5f, 0.5f}, {155, 255}},
        {"fade from 0", new AniFade(200.0f, 1.0f), 90, 0, {0.25f, 0.75f}, {50, 200}},
        {"truncated", new AniFade(255.0f, 1.0f), 255, 0, {0.1f}, {25}},
    };
    for (const Case& c : cases) {
        AnimationContainer owner;
        owner.color = TBaseColor<int>(10, 20, 30, c.startAlpha);
        owner.AddAnimation(c.animation, -1.0f, false);
        EXPECT_EQ(owner.color.a, c.alphaAfterAdd) << c.name;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            owner.UpdateAnimations(c.frames[i]);
            EXPECT_EQ(owner.color.a, c.alphas[i]) << c.name << " frame " << i;
        }
        EXPECT_EQ(owner.color.r, 10) << c.name;
        EXPECT_EQ(owner.color.b, 30) << c.name;
        EXPECT_TRUE(owner.fadeFlag) << c.name;
    }
}

TEST(ValueAnimations, RotationsStartFromZeroUnlessTurningToZero) {
    struct Case {
        const char* name;
        AnimationBase* animation;
        float startAngle;
        std::vector<float> frames;
        std::vector<float> angles;
        bool removedAtEnd;
    };
    // The linear turn ignores the owner's 30 degrees: halfway from 0 to 90 is 45, where a start at
    // 30 would give 60. A turn to 0 does begin at the owner's angle, so 40 goes through 20.
    const Case cases[] = {
        {"sine out", new AniSineOutRotate(90.0f), 0.0f, {0.5f, 0.5f}, {63.6396f, 90.0f}, true},
        {"linear from 0", new AniRotate(90.0f, 2.0f), 30.0f, {1.0f}, {45.0f}, false},
        {"to 0 from the owner's angle", new AniRotate(0.0f, 1.0f), 40.0f, {0.5f, 0.5f},
         {20.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        AnimationContainer owner;
        owner.angle = c.startAngle;
        owner.AddAnimation(c.animation, -1.0f, false);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            owner.UpdateAnimations(c.frames[i]);
            EXPECT_NEAR(owner.angle, c.angles[i], 1e-3f) << c.name << " frame " << i;
        }
        EXPECT_EQ(owner.animations.empty(), c.removedAtEnd) << c.name;
    }
}

TEST(ValueAnimations, ShakeSwingsAlongARandomDirectionAndEndsAtZero) {
    const uint32_t seed = 2024;
    SeedRandom(seed);
    // A second generator with the same seed runs alongside the global one. Equal states prove how
    // many numbers were drawn, not just that the last one matches.
    MT19937 expectedGenerator(seed);

    AnimationContainer owner;
    owner.position = vec2<float>(3, 3);
    // 2.5 turns a second: a quarter turn every 0.1 s.
    owner.AddAnimation(new AniShake(2.5f, 7.0f), 0.0f, false);
    expectedGenerator.Next();
    EXPECT_EQ(GlobalRandom, expectedGenerator);  // the start at the add drew once
    owner.UpdateAnimations(0.05f);
    // The second start draws again and replaces the first direction, so this draw is the one that
    // decides the swing.
    const uint32_t draw = expectedGenerator.Next();
    EXPECT_EQ(GlobalRandom, expectedGenerator);  // and the first update started it again

    // Dividing by 2 to the power of 32 scales the draw to a fraction of a full turn in degrees.
    const float angle = static_cast<float>(draw) / 4294967296.0f * 360.0f;
    // The sine of 90 minus the angle is its cosine, so the two parts form a vector of length one,
    // as the next check confirms.
    const vec2<float> direction(SinDeg(angle), SinDeg(90.0f - angle));
    EXPECT_NEAR(direction.x * direction.x + direction.y * direction.y, 1.0f, 0.01f);

    // Phases 45, 90 and 180 degrees; the amplitude does not decay.
    const float swings[] = {SinDeg(45.0f) * 7.0f, SinDeg(90.0f) * 7.0f, SinDeg(180.0f) * 7.0f};
    const float frames[] = {0.05f, 0.1f};
    // The first round checks the update already made above, so only the later two advance the
    // time: 0.05 s to 90 degrees, then 0.1 s to 180.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) owner.UpdateAnimations(frames[i - 1]);
        EXPECT_NEAR(owner.position.x, direction.x * swings[i], 1e-3f) << "frame " << i;
        EXPECT_NEAR(owner.position.y, direction.y * swings[i], 1e-3f) << "frame " << i;
        EXPECT_EQ(owner.animations.size(), 1u);
    }
    owner.UpdateAnimations(0.1f);  // the 0.3 s are over
    // The shake writes absolute positions, so it ends at the origin and not at the (3, 3) the
    // owner had before.
    EXPECT_EQ(owner.position, vec2<float>(0, 0));
    EXPECT_TRUE(owner.animations.empty());
}

}  // namespace

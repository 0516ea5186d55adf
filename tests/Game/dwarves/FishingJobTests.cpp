// The fishing job: the wait the skill shortens, the line that sinks to the
// water and stops, the bite in and out of view, the landing distance, and the
// ends of the job (full load, empty pond, a carried animal, no bite).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "SpineFixtures.h"
#include "data/Config.h"
#include "dwarves/Skills.h"
#include "fauna/Fish.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/MonstersManager.h"
#include "world/water/Water.h"
#include "world/water/WaterPond.h"

namespace {

constexpr float kFishingStep = 1.0f / 60.0f;

class FishingJobTest : public dwarftest::DwarfWorkTest {
protected:
    FishingJobTest() {
        PutFile("data/skills.xml",
                "<skills>"
                "<skill name='fisher' title='Fisher' properties='fisher=1'/>"
                "<skill name='angler' title='Angler' properties='fisher=0.5'/>"
                "</skills>");
        SkillTypes().clear();
        LoadFixtureBlocks();
        LoadTables("<resource name='trout'/><resource name='rod' properties='fish_tackle'/>");
        // The dwarf stands at (3, 2) by a pond of four columns, two rows deep.
        Map({"..........", "..........", "....~~~~..", "####~~~~##", "##########"});
        Water::ClearInstance();
        new Water();
        world->InitSpecialBlocks();
    }
    ~FishingJobTest() override {
        if (angler) angler->animationTable.assign(102, nullptr);
        angler.Reset();
        MonstersManager::ClearInstance();
        SpineAnimator::ClearInstance();
        SkillTypes().clear();
    }

    Ref<Fish> AddFish(const vec2<int>& at) {
        Ref<Fish> fish(new Fish(HashStringBase<32>("trout"), at));
        fish->health = fish->maxHealth = 5.0f;
        fish->drops.push_back(ResourceDrop{Resource("trout"), 1, 100});
        MonstersManager::Instance()->creatures.push_back(Ref<Creature>(fish.Get()));
        return fish;
    }

    // A dwarf arrived by the pond on its fishing order, its goal the water
    // cell beside it.
    Worker& Angler() {
        angler = Dwarf({3, 2});
        order = Order({4, 2}, CharTaskKind::Fishing);
        angler->currentOrder = order;
        order->worker = angler.Get();
        angler->job = AIAction::Fishing;
        angler->state = AIAction::Stopped;
        GivePath(*angler, {{3, 2}, {4, 2}}, 2);
        Animation(*angler);
        return *angler;
    }

    // The dwarf waiting for a bite, its wait over.
    Worker& Waiting(float workTimer) {
        Worker& w = Angler();
        w.state = AIAction::FishingWait;
        w.animationIndex = 26;
        w.workTimer = workTimer;
        w.pond = new BlockWaterPond(Water::Instance());
        w.pond->Fill({4, 2}, 5);
        w.lineTip = vec2<float>(170.0f, 90.0f);
        w.facing = 1;
        return w;
    }

    // The dwarf centred in view, or the view far from it.
    void View(bool onDwarf) {
        world->viewSizeWorld = vec2<float>(400.0f, 200.0f);
        world->scroll = onDwarf ? vec2<float>(60.0f, 0.0f) : vec2<float>(-5000.0f, 0.0f);
    }

    bool OrderListed() const {
        for (const Ref<CharTask>& listed : AIManager::Instance()->orders)
            if (listed.Get() == order.Get()) return true;
        return false;
    }

    // Seeds the generator so that the next cast draws the wait.
    static void SeedCastDraw(int wait) {
        for (uint32_t seed = 1; seed < 1000; ++seed) {
            SeedRandom(seed);
            if (RandomRange(10, 15) != wait) continue;
            SeedRandom(seed);
            return;
        }
        FAIL() << "no seed draws " << wait;
    }

    Ref<Worker> angler;
    Ref<CharTask> order;
};

TEST_F(FishingJobTest, TheFishingSkillShortensTheDrawnWait) {
    const struct {
        const char* skill;  // none: no skill
        float level;
        float expected;
    } cases[] = {
        {nullptr, 0.0f, 12.0f},
        {"fisher", 100.0f, 6.0f},  // factor 1 at level 100: half the wait
        {"angler", 100.0f, 8.0f},  // factor 0.5: a third off
        {"fisher", 50.0f, 8.0f},
    };
    AddFish({6, 3});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skill ? c.skill : "no skill");
        Worker& w = Angler();
        if (c.skill) {
            ASSERT_TRUE(w.skills.Add(HashStringBase<32>(c.skill).hash, nullptr, c.level));
        }
        SeedCastDraw(12);
        w.DoFishingTask(0.0f);
        EXPECT_EQ(w.state, AIAction::FishingWait);
        EXPECT_EQ(w.animationIndex, 26);
        EXPECT_EQ(w.facing, 1);
        EXPECT_NEAR(w.workTimer, c.expected, 1e-4f);
        EXPECT_EQ(w.lineLength, 0.0f);
        ASSERT_TRUE(w.pond);
        EXPECT_TRUE(w.pond->Contains(7, 3));
        AIManager::Instance()->workers.clear();
    }
}

// What the arrival finds: no water at the goal, no fish in the pond, water
// too deep where the dwarf stands.
TEST_F(FishingJobTest, AnArrivalWithoutWaterOrFishEndsTheJob) {
    const struct {
        const char* what;
        bool fish;
        vec2<int> goal;
        int depth;
        bool casts;
        bool orderKept;
    } cases[] = {
        {"a fish in the pond", true, {4, 2}, 0, true, true},
        {"dry goal: the order stays for another", true, {2, 2}, 0, false, true},
        {"no fish: the order goes", false, {4, 2}, 0, false, false},
        {"deep water at the dwarf: cancelled", true, {4, 2}, 3, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonstersManager::Instance()->creatures.clear();
        if (c.fish) AddFish({6, 3});
        Worker& w = Angler();
        GivePath(w, {{3, 2}, c.goal}, 2);
        w.waterDepth = c.depth;
        w.DoFishingTask(0.0f);
        EXPECT_EQ(w.state == AIAction::FishingWait, c.casts);
        EXPECT_EQ(w.job, c.casts ? AIAction::Fishing : AIAction::None);
        EXPECT_EQ(OrderListed(), c.orderKept);
        AIManager::Instance()->workers.clear();
        AIManager::Instance()->orders.clear();
    }
}

// The line sinks from the pole's end toward the water below it, one cell a
// second; over dry ground it stops at 15 water sub-rows (15 x 40 / 5 px).
TEST_F(FishingJobTest, TheLineSinksToTheWaterAndStopsAtFifteenSubRows) {
    spinetest::PutRegistry(engine.engine, "<angler path='anim/angler' json='angler.json'/>");
    spinetest::PutTimedSkeleton(engine.engine, "anim/angler", "angler", {{"take_fish_pole", 0.5f}, {"fishing", 1.0f}});
    SpineAnimator* animator = SpineAnimator::Instance();
    Ref<SpineAnimationEntity> body(animator->CreateEntity(animator->FindAnimation(HashStringBase<32>("angler"))));
    ASSERT_TRUE(body && body->EnsureCreated());
    Ref<SpineAniWrapper> fishing = new SpineAniWrapper(body.Get(), "fishing");
    const struct {
        const char* what;
        bool waterAtTip;
        float expected;
    } cases[] = {
        {"dry ground below", false, 15.0f * 8.0f},
        {"water at the pole's end", true, 0.0f},
    };
    AddFish({6, 3});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Worker& w = Angler();
        w.poleEndBone = "body";
        w.animationTable[26] = fishing.Get();
        SeedCastDraw(15);
        w.DoFishingTask(0.0f);
        ASSERT_EQ(w.state, AIAction::FishingWait);
        ASSERT_NE(w.lineTip, vec2<float>());
        if (c.waterAtTip) {
            const vec2<int> tipCell(static_cast<int>(w.lineTip.x) / 40, static_cast<int>(w.lineTip.y) / 40);
            Water::Instance()->SetLevel(tipCell, 5);
        }
        for (int frame = 0; frame < 5 * 60; ++frame) w.DoFishingTask(kFishingStep);
        EXPECT_EQ(w.state, AIAction::FishingWait);
        EXPECT_FLOAT_EQ(w.lineLength, c.expected);
        w.animationTable.assign(102, nullptr);
        AIManager::Instance()->workers.clear();
    }
}

// A hooked fish is reeled in until the line is 20 px or shorter, then its
// catch goes into the load; off screen the fish dies at once, on screen it
// flies to the dwarf's hand.
TEST_F(FishingJobTest, AFishIsLandedAtTwentyPixelsOfLine) {
    const struct {
        float length;
        bool onScreen;
        bool landed;
    } cases[] = {{20.0f, false, true}, {21.0f, false, false}, {20.0f, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.onScreen ? " on screen" : " off screen"));
        MonstersManager::Instance()->creatures.clear();
        world->viewportSize = c.onScreen ? vec2<int>(800, 600) : vec2<int>();
        world->scroll = vec2<float>();
        Ref<Fish> fish = AddFish({6, 3});
        Worker& w = Waiting(-1.0f);
        w.animationIndex = 27;
        w.fish = fish.Get();
        w.lineLength = c.length;
        w.DoFishingTask(0.0f);
        EXPECT_EQ(w.carried, c.landed ? std::vector<int32_t>{Resource("trout")} : std::vector<int32_t>{});
        EXPECT_EQ(w.fish.Get() == nullptr, c.landed);
        if (!c.landed) {
            EXPECT_EQ(fish->state, AIAction::FishState);
            EXPECT_EQ(fish->position, vec2<float>(170.0f, 90.0f + 21.0f));
            EXPECT_EQ(w.state, AIAction::FishingWait);
        } else if (c.onScreen) {
            EXPECT_FALSE(fish->dead);
            fish->UpdateAnimations(0.3f);
            // The hand: 0.35 of the dwarf's width behind its centre.
            EXPECT_EQ(fish->position, vec2<float>(133.0f, 100.0f));
        } else {
            EXPECT_TRUE(fish->dead);
            // The pond's only fish is gone: the job ends with its order.
            EXPECT_EQ(w.job, AIAction::None);
            EXPECT_FALSE(OrderListed());
        }
        AIManager::Instance()->workers.clear();
        AIManager::Instance()->orders.clear();
    }
}

// Out of view any fish of the pond bites; in view the dwarf calls the
// nearest fish to the goal cell and waits until one stands there.
TEST_F(FishingJobTest, OutOfViewAnyFishBitesInViewOnlyOneOnTheGoalCell) {
    const struct {
        const char* what;
        bool inView;
        vec2<int> fishAt;
        bool bites;
    } cases[] = {
        {"out of view, far in the pond", false, {7, 3}, true},
        {"in view, far in the pond", true, {7, 3}, false},
        {"in view, on the goal cell", true, {4, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonstersManager::Instance()->creatures.clear();
        Ref<Fish> far = AddFish({6, 3});
        Ref<Fish> fish = AddFish(c.fishAt);
        View(c.inView);
        Worker& w = Waiting(-0.5f);
        w.DoFishingTask(0.0f);
        if (c.bites) {
            EXPECT_EQ(w.fish.Get(), c.inView ? static_cast<ReferenceCount*>(fish.Get()) : far.Get());
            EXPECT_EQ(w.animationIndex, 27);
            EXPECT_EQ(w.timedActionKind, 0);
        } else {
            EXPECT_FALSE(w.fish);
            EXPECT_EQ(w.timedActionKind, 2);
            // The nearer of the two is called to the goal.
            EXPECT_TRUE(far->IsPathPending(far.Get()));
            EXPECT_EQ(far->path->goal, vec2<int>(4, 2));
            EXPECT_FALSE(fish->IsPathPending(fish.Get()));
            fish->SetCell(4, 2);
            w.DoFishingTask(0.0f);
            EXPECT_EQ(w.fish.Get(), static_cast<ReferenceCount*>(fish.Get()));
            EXPECT_EQ(w.timedActionKind, 0);
        }
        AIManager::Instance()->workers.clear();
    }
}

// In view the called fish swims through the pond to the line's cell, where
// it bites.
TEST_F(FishingJobTest, InViewTheCalledFishSwimsToTheLineAndBites) {
    Ref<Fish> fish = AddFish({7, 3});
    // As the shipped world slows what moves in water.
    Config::Instance()->waterslowdown = 0.55f;
    View(true);
    Worker& w = Waiting(-0.5f);
    bool called = false;
    for (int frame = 0; frame < 10 * 60 && !w.fish; ++frame) {
        w.DoFishingTask(kFishingStep);
        fish->Update(kFishingStep);
        called = called || fish->job == AIAction::Walk;
    }
    EXPECT_TRUE(called) << "it swam a path";
    EXPECT_EQ(w.fish.Get(), static_cast<ReferenceCount*>(fish.Get()));
    EXPECT_EQ(fish->state, AIAction::FishState);
    EXPECT_EQ(w.animationIndex, 27);
}

// After a landing the dwarf casts again only with room in its load, no
// animal in its bag and a fish left in the pond.
TEST_F(FishingJobTest, AfterALandingTheDwarfCastsAgainOnlyWithRoomAndFishLeft) {
    const struct {
        const char* what;
        size_t alreadyCarried;
        int32_t carriedAnimal;
        bool secondFish;
        bool castsAgain;
    } cases[] = {
        {"room and fish", 0, 0, true, true},
        {"a full load after this one", 2, 0, true, false},
        {"an animal in the bag", 0, 91, true, false},
        {"the pond is empty", 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonstersManager::Instance()->creatures.clear();
        Ref<Fish> fish = AddFish({6, 3});
        if (c.secondFish) AddFish({7, 3});
        Worker& w = Waiting(-1.0f);
        w.animationIndex = 27;
        w.fish = fish.Get();
        w.carried.assign(c.alreadyCarried, Resource("rod"));
        w.carriedAnimal = c.carriedAnimal;
        w.DoFishingTask(0.0f);
        EXPECT_EQ(w.carried.size(), c.alreadyCarried + 1);
        EXPECT_EQ(w.job, c.castsAgain ? AIAction::Fishing : AIAction::None);
        EXPECT_EQ(w.state, c.castsAgain ? AIAction::Stopped : AIAction::None);
        EXPECT_EQ(OrderListed(), c.castsAgain);
        if (c.castsAgain) {
            w.DoFishingTask(0.0f);
            EXPECT_EQ(w.state, AIAction::FishingWait);
        }
        w.carriedAnimal = 0;
        AIManager::Instance()->workers.clear();
        AIManager::Instance()->orders.clear();
    }
}

// In view with no fish coming, the order is given up once the wait has been
// over for more than 10 s.
TEST_F(FishingJobTest, NoBiteTenSecondsAfterTheWaitRemovesTheOrder) {
    for (const float timer : {-10.0f, -10.01f}) {
        SCOPED_TRACE(timer);
        MonstersManager::Instance()->creatures.clear();
        AddFish({7, 3});
        View(true);
        Worker& w = Waiting(timer);
        w.timedActionKind = 2;
        w.DoFishingTask(0.0f);
        const bool givenUp = timer < -10.0f;
        EXPECT_EQ(w.job, givenUp ? AIAction::None : AIAction::Fishing);
        EXPECT_EQ(OrderListed(), !givenUp);
        EXPECT_EQ(w.timedActionKind, givenUp ? 0 : 2);
        AIManager::Instance()->workers.clear();
        AIManager::Instance()->orders.clear();
    }
}

// A dwarf called away from the line lets its hooked fish swim free.
TEST_F(FishingJobTest, ACancelledDwarfLetsItsHookedFishGo) {
    Ref<Fish> fish = AddFish({6, 3});
    Worker& w = Waiting(-1.0f);
    w.fish = fish.Get();
    fish->Hook({170.0f, 120.0f});
    ASSERT_EQ(fish->state, AIAction::FishState);
    w.CancelCurrentTask();
    EXPECT_FALSE(w.fish);
    EXPECT_EQ(fish->state, AIAction::None);
    EXPECT_EQ(w.job, AIAction::None);
}

// Through the dwarf's own update: arrived by the pond out of view, it casts,
// waits, hooks a fish, lands it and goes on fishing.
TEST_F(FishingJobTest, TheDwarfsUpdateFishesAPondThroughTheCatch) {
    Ref<Fish> fish = AddFish({6, 3});
    AddFish({7, 3});
    View(false);
    Worker& w = Angler();
    // Settled on its feet first.
    w.job = w.state = AIAction::None;
    for (int frame = 0; frame < 30; ++frame) w.Update(kFishingStep);
    ASSERT_EQ(w.cell, vec2<int>(3, 2));
    w.currentOrder = order;
    w.job = AIAction::Fishing;
    w.state = AIAction::Stopped;
    GivePath(w, {{3, 2}, {4, 2}}, 2);
    SeedCastDraw(10);
    bool cast = false;
    for (int frame = 0; frame < 12 * 60 && w.carried.empty(); ++frame) {
        w.Update(kFishingStep);
        cast = cast || w.state == AIAction::FishingWait;
    }
    EXPECT_TRUE(cast);
    EXPECT_EQ(w.carried, std::vector<int32_t>{Resource("trout")});
    EXPECT_TRUE(fish->dead);
    EXPECT_EQ(w.job, AIAction::Fishing);
    EXPECT_TRUE(OrderListed());
}

}  // namespace

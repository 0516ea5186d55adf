// The dwarf's animation choice for its poses (sitting, building, climbing,
// crafting, dancing), the soul that rises from its body, the tool shown in
// its hand and the animal bag drawn on its back.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "PlacedWorker.h"
#include "ScriptedAnimation.h"
#include "ShippedWorldFixture.h"
#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerLooks.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "session/Sprite.h"

namespace {

// A dwarf whose table holds scripted animations in the slots a case gives.
class WorkerAnimationTest : public worldtest::WorldTest {
protected:
    // The map's bottom row is rock, so the dwarf placed at (2, 2) stands on firm ground. The
    // symbol has to be in the legend before Map reads the rows. All 102 slots of the table start
    // out null and one scripted stub waits for each, so a dwarf has just the animations a case
    // hands it.
    WorkerAnimationTest() {
        LoadFixtureBlocks("<block name='rock' file='gfx/rock' properties='stone'/>");
        legend['r'] = worldtest::MapSymbol{"rock", "", 0, 0};
        SharedWorkerLooks() = WorkerLooks();
        Map({"......", "......", "......", "rrrrrr"});
        dwarf = new testsupport::PlacedWorker(7, vec2<int>(2, 2), world.Get());
        for (int slot = 0; slot < 102; ++slot) stubs.push_back(new testsupport::ScriptedAnimation());
        dwarf->animationTable.assign(102, nullptr);
    }
    // The table, the keyed skeletons and the bags are emptied while the dwarf still exists, and
    // the dwarf goes before the animator and the AIManager do. The shared looks and the Scale
    // index outlive a test, so they are put back here for the next one.
    ~WorkerAnimationTest() override {
        dwarf->animationTable.assign(102, nullptr);
        dwarf->keyedAnimations.clear();
        for (auto& bag : dwarf->animalBags) bag.Reset();
        dwarf.Reset();
        SpineAnimator::ClearInstance();
        AIManager::ClearInstance();
        SharedWorkerLooks() = WorkerLooks();
        Scale::Instance()->index = 0;
    }

    // Replaces the whole table: a slot that is not listed becomes null, which is how a case says
    // that the dwarf lacks an animation. The finished flag of each given stub is cleared, but its
    // play count is not, so the cases compare counts with a value read beforehand.
    void Give(const std::vector<int>& slots) {
        dwarf->animationTable.assign(102, nullptr);
        for (int slot : slots) {
            stubs[static_cast<size_t>(slot)]->finished = false;
            dwarf->animationTable[static_cast<size_t>(slot)] = stubs[static_cast<size_t>(slot)].Get();
        }
    }
    // The skeletons of the registry file, read anew.
    SpineAnimationEntity* Entity(const char* name) {
        // The registry has to name the skeleton already, so the tests write it before they call
        // this. A missing entity is reported without stopping the test, and null then goes back to
        // the caller.
        SpineAnimator* animator = SpineAnimator::Instance();
        SpineAnimationEntity* made = animator->CreateEntity(animator->FindAnimation(HashStringBase<32>(name)));
        EXPECT_NE(made, nullptr) << name;
        return made;
    }

    Ref<Worker> dwarf;
    // The position in this list is the slot number: after Give({34}), table slot 34 holds
    // stubs[34], and a case can end that animation by setting the stub's finished flag.
    std::vector<Ref<testsupport::ScriptedAnimation>> stubs;
};

// Each row hands the dwarf a few slots and a state, then asks once for a pose. Rows that differ
// only in the slots given show the fallbacks, and rows that differ only in a timer or a direction
// show what decides between two poses.
TEST_F(WorkerAnimationTest, PosesOfTheStateTable) {
    struct Case {
        const char* what;
        int state;
        int kind;       // timed-action kind
        int direction;  // vertical climbing direction
        float workTimer;
        std::vector<int> slots;
        int expected;  // -1: the dwarf leaves the choice to the core
    };
    // Building takes 29 with 1.0 left on the work timer and 28 with 1.5, or 8 when neither is
    // there. Climbing goes by kind, 13, 14 or 15, and by direction: -1 takes the way up, 1 the way
    // down, and a missing way down falls back to the way up, as kind 14 with only slot 55 gives
    // 55.
    const Case cases[] = {
        {"sitting on a trolley", AIAction::TimedAction, 9, 0, 0, {2, 51}, 51},
        {"a trolley ride without sitting", AIAction::TimedAction, 9, 0, 0, {2}, -1},
        {"a lift ride", AIAction::TimedAction, 5, 0, 0, {2, 51}, -1},
        {"building, nearly done", AIAction::Build, 0, 0, 1.0f, {8, 28, 29}, 29},
        {"building", AIAction::Build, 0, 0, 1.5f, {8, 28, 29}, 28},
        {"building without craft", AIAction::Build, 0, 0, 1.5f, {8}, 8},
        {"climbing up a wall", AIAction::Climb, 13, -1, 0, {53, 54}, 53},
        {"climbing down a wall", AIAction::Climb, 13, 1, 0, {53, 54}, 54},
        {"climbing down without its animation", AIAction::Climb, 13, 1, 0, {53}, 53},
        {"over a rock edge", AIAction::Climb, 14, -1, 0, {55, 56}, 55},
        {"down off a rock edge", AIAction::Climb, 14, 1, 0, {55, 56}, 56},
        {"down off a rock edge without its animation", AIAction::Climb, 14, 1, 0, {55}, 55},
        {"out of a hole", AIAction::Climb, 15, -1, 0, {57, 58}, 57},
        {"down into a hole", AIAction::Climb, 15, 1, 0, {57, 58}, 58},
        {"down into a hole without its animation", AIAction::Climb, 15, 1, 0, {57}, 57},
        {"resting pose", AIAction::WaveAlert, 0, 0, 0, {36}, 36},
        {"catching", AIAction::Catch, 0, 0, 0, {97}, 97},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Give(c.slots);
        // Slot 2 is not the expected answer of any row, so an index that is still 2 afterwards
        // shows that the dwarf chose nothing.
        dwarf->animationIndex = 2;
        dwarf->state = c.state;
        dwarf->timedActionKind = c.kind;
        dwarf->climbDirection = c.direction;
        dwarf->workTimer = c.workTimer;
        const bool chosen = dwarf->ChooseWorkerAnimation();
        // The return value and the index have to agree: true comes with the new slot, false with
        // the index left as it was for the core to decide.
        EXPECT_EQ(chosen, c.expected >= 0);
        EXPECT_EQ(dwarf->animationIndex, c.expected >= 0 ? c.expected : 2);
    }
}

// A wall climb repeats its cycle; the moves over an edge play once, since
// the climb waits for them to finish.
TEST_F(WorkerAnimationTest, ClimbCyclesRepeatAndEdgeMovesPlayOnce) {
    struct Case {
        int kind;
        int slot;
        bool repeats;
    };
    // The three climb kinds with their upward slots. Only the wall climb, kind 13, starts its
    // animation over when it has finished.
    const Case cases[] = {{13, 53, true}, {14, 55, false}, {15, 57, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Give({c.slot});
        dwarf->state = AIAction::Climb;
        dwarf->timedActionKind = c.kind;
        dwarf->climbDirection = -1;
        dwarf->animationIndex = 2;
        dwarf->ChooseWorkerAnimation();
        ASSERT_EQ(dwarf->animationIndex, c.slot);
        stubs[static_cast<size_t>(c.slot)]->finished = true;
        // Read after the first choice, which may itself have played the stub, so the check below
        // counts only what the second choice does. For a wall climb the count grows by one and the
        // finished flag is cleared; for an edge move both stay, and the end remains visible to the
        // climb.
        const int plays = stubs[static_cast<size_t>(c.slot)]->plays;
        dwarf->ChooseWorkerAnimation();
        EXPECT_EQ(dwarf->animationIndex, c.slot);
        EXPECT_EQ(stubs[static_cast<size_t>(c.slot)]->plays, plays + (c.repeats ? 1 : 0));
        EXPECT_EQ(stubs[static_cast<size_t>(c.slot)]->finished, !c.repeats);
    }
}

// Slot 33 is offered as well but must not be an entry pose: the set of poses seen over 40 fixed
// seeds has to be exactly 31 and 32. Since the seeds are fixed, the outcome is the same on every
// run.
TEST_F(WorkerAnimationTest, CraftingTakesEitherBackPoseAtRandom) {
    Give({31, 32, 33});
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        dwarf->state = AIAction::Rodad;
        dwarf->animationIndex = 2;
        EXPECT_TRUE(dwarf->ChooseWorkerAnimation());
        seen.insert(dwarf->animationIndex);
        // A pose already running is kept.
        const int running = dwarf->animationIndex;
        // The generator has moved on since the first choice, so a pose drawn afresh here could
        // come out as the other one. Keeping the index shows that a running pose is not drawn
        // again.
        dwarf->ChooseWorkerAnimation();
        EXPECT_EQ(dwarf->animationIndex, running);
    }
    EXPECT_EQ(seen, (std::set<int>{31, 32}));
}

// Past half of a back pose, one draw in ten (the draw 0..9 giving 5)
// switches to the third pose.
TEST_F(WorkerAnimationTest, PastHalfABackPoseOneDrawInTenSwitchesToTheThird) {
    // The switch depends on how far the pose has played, so this case uses a real skeleton with
    // animations one second long in place of the stubs. An update of 0.3 or 0.7 seconds then means
    // 30 or 70 percent of the pose.
    spinetest::PutRegistry(engine.engine, "<crafter path='anim/crafter' json='crafter.json'/>");
    spinetest::PutTimedSkeleton(engine.engine, "anim/crafter", "crafter",
                                {{"back", 1.0f}, {"back2", 1.0f}, {"back3", 1.0f}});
    Ref<SpineAnimationEntity> body(Entity("crafter"));
    ASSERT_TRUE(body->EnsureCreated());
    Ref<SpineAniWrapper> back = new SpineAniWrapper(body.Get(), "back");
    Ref<SpineAniWrapper> back3 = new SpineAniWrapper(body.Get(), "back3");
    // Only the running pose and the third one are in the table. Slot 32 stays null, so the outcome
    // is either 31 kept or 33 taken.
    dwarf->animationTable[31] = back.Get();
    dwarf->animationTable[33] = back3.Get();
    dwarf->state = AIAction::Rodad;
    struct Case {
        float played;  // seconds into the pose
        bool maySwitch;
    };
    for (const Case c : {Case{0.3f, false}, Case{0.7f, true}}) {
        SCOPED_TRACE(c.played);
        int switched = 0;
        for (uint32_t seed = 1; seed <= 100; ++seed) {
            dwarf->animationIndex = 31;
            // Playing the pose again for each seed brings the body back to its start, also after a
            // switch to the third pose, so the update below leaves it at exactly c.played seconds.
            back->Play(true);
            body->Update(true, c.played);
            SeedRandom(seed);
            // A copy of the freshly seeded generator shows the coming draw without using it up.
            // This relies on the switch being decided by the first number that
            // ChooseWorkerAnimation takes: 25 gives 5 and switches, 26 gives 6 and does not.
            MT19937 copy = GlobalRandom;
            const bool five = static_cast<int>(copy.Next() % 10u) == 5;
            dwarf->ChooseWorkerAnimation();
            EXPECT_EQ(dwarf->animationIndex == 33, c.maySwitch && five) << seed;
            switched += dwarf->animationIndex == 33 ? 1 : 0;
        }
        if (c.maySwitch) {
            // With 100 seeds and one chance in ten, about ten switches are expected. The wide
            // bounds make sure that the seeds held both outcomes, so the comparison above was put
            // to use each way.
            EXPECT_GT(switched, 0);
            EXPECT_LT(switched, 30);
        }
    }
    // The wrappers and the body are locals that are released before the fixture's destructor runs,
    // so the table is emptied here already.
    dwarf->animationTable.assign(102, nullptr);
}

// Entered from another pose the dance turns four or five times before its
// second figure; after that figure, two or three.
TEST_F(WorkerAnimationTest, TheDanceAlternatesItsTwoFiguresByTheCounter) {
    // Slot 34 is the first figure and 35 the second. Every seed plays one whole course: in from
    // another pose, the first figure several times, the second once, and the first again with its
    // shorter count. The sets gather the counts that occur.
    Give({34, 35});
    std::set<int> firstRounds, laterRounds;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SeedRandom(seed);
        dwarf->state = AIAction::WaveAlertAlt;
        dwarf->animationIndex = 2;
        dwarf->ChooseWorkerAnimation();
        ASSERT_EQ(dwarf->animationIndex, 34);
        // Rounds of the first figure until the second one plays.
        auto roundsOfFirst = [&] {
            // Counts how often the first figure ends before the second begins: if the fourth end
            // brings slot 35, the result is 4. The limit of 10 stops the loop if the second figure
            // does not come, and the assertion on slot 35 then fails.
            int rounds = 0;
            while (dwarf->animationIndex == 34 && rounds < 10) {
                // At this point the figure has just been started, so its finished flag is clear
                // and the choice must keep it. Only the call after the flag is set may count a
                // round.
                dwarf->ChooseWorkerAnimation();
                EXPECT_EQ(dwarf->animationIndex, 34) << "kept while it runs";
                stubs[34]->finished = true;
                dwarf->ChooseWorkerAnimation();
                ++rounds;
            }
            return rounds;
        };
        firstRounds.insert(roundsOfFirst());
        ASSERT_EQ(dwarf->animationIndex, 35);
        // The second figure must not loop, since its end is what leads back to the first.
        EXPECT_EQ(stubs[35]->looping, false);
        stubs[35]->finished = true;
        dwarf->ChooseWorkerAnimation();
        ASSERT_EQ(dwarf->animationIndex, 34);
        laterRounds.insert(roundsOfFirst());
    }
    // Comparing whole sets demands two things: no other count occurs, and over the 30 seeds both
    // allowed counts do.
    EXPECT_EQ(firstRounds, (std::set<int>{4, 5}));
    EXPECT_EQ(laterRounds, (std::set<int>{2, 3}));
}

// The soul follows the "point" bone of the death animation, mirrored by the
// facing and scaled by the skeleton and the dwarf; its alpha follows the
// "spirit" slot's colour and is gone once the animation ends.
TEST_F(WorkerAnimationTest, TheSoulFollowsThePointAndTheSpiritColour) {
    const std::string body =
        R"({ "bones": [ { "name": "root" }, { "name": "torso", "parent": "root", "y": 10 }, BONE ],
             "slots": [ { "name": "torso", "bone": "torso", "attachment": "torso" } SLOT ],
             "skins": { "default": { "torso": { "torso": { "width": 20, "height": 10 } } } },
             "animations": { "dies_end": { ANIMATED } } })";
    // Fills the three marks of the template. With the point, its bone lies at (4, 20) from a torso
    // 10 above the root, so at (4, 30). With the spirit, the first two digits of its colour fall
    // from ff to 00 within one second. Without it, a turn by zero degrees still gives the
    // animation a length of one second.
    auto json = [&](bool point, bool spirit) {
        std::string text = body;
        // Replaces the first occurrence of the mark. The mark has to be in the text, because
        // replace throws when find has returned npos.
        auto put = [&text](const std::string& key, const std::string& value) {
            text.replace(text.find(key), key.size(), value);
        };
        put("BONE", point ? R"({ "name": "point", "parent": "torso", "x": 4, "y": 20 })"
                          : R"({ "name": "hip", "parent": "root" })");
        // The comma belongs to the inserted slot, so leaving the slot out still gives valid JSON.
        put("SLOT", spirit ? R"(, { "name": "spirit", "bone": "root" })" : "");
        put("ANIMATED",
            spirit ? R"("slots": { "spirit": { "color": [ { "time": 0, "color": "ffffffff" },
                                                                      { "time": 1, "color": "00ffffff" } ] } })"
                   : R"("bones": { "torso": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 0 } ] } })");
        return text;
    };
    engine.engine.PutFile(L"anim/soul/soul.json", json(true, true));
    engine.engine.PutFile(L"anim/bare/bare.json", json(false, false));
    for (const char* folder : {"anim/soul/torso.png", "anim/bare/torso.png"}) PutFile(folder, "png");
    spinetest::PutRegistry(engine.engine,
                           "<soul path='anim/soul' json='soul.json' scale='2'/>"
                           "<bare path='anim/bare' json='bare.json' scale='2'/>");
    dwarf->state = AIAction::Dead;
    dwarf->drawScale = 1.5f;
    // The skeleton's scale of 2 times the dwarf's 1.5 makes 3, so the point at (4, 30) has to give
    // an offset of 12 across and 90 up or down.
    const float k = 2.0f * 1.5f;

    Ref<SpineAnimationEntity> soul(Entity("soul"));
    Ref<SpineAniWrapper> dying = new SpineAniWrapper(soul.Get(), "dies_end");
    // The soul is tied to slot 14 in the Dead state; the last part of the test shows that either
    // one alone is not enough.
    dwarf->animationTable[14] = dying.Get();
    dwarf->animationIndex = 14;
    // Played without looping, so that the animation can reach its end, which the later check on
    // the vanished soul needs.
    dying->Play(false);
    soul->Update(true, 0.5f);
    vec2<float> offsets[2];
    for (int facing : {1, -1}) {
        dwarf->facing = facing;
        // Set back to full before each facing, so that the 0.5 read afterwards comes from this
        // call and not from the one before.
        dwarf->soulAlpha = 1.0f;
        dwarf->FollowSoulPoint();
        offsets[facing > 0 ? 0 : 1] = dwarf->soulOffset;
        EXPECT_NEAR(dwarf->soulAlpha, 0.5f, 0.01f) << "half faded";
    }
    EXPECT_NEAR(offsets[0].x, 4.0f * k, 1e-3);
    EXPECT_NEAR(offsets[1].x, -4.0f * k, 1e-3);
    // Only the size of the vertical offset is checked, not its sign; the next check adds that
    // turning the dwarf round does not change it.
    EXPECT_NEAR(std::fabs(offsets[0].y), 30.0f * k, 1e-3);
    EXPECT_EQ(offsets[0].y, offsets[1].y);

    // Together with the first half second this makes 1.1 seconds, past the end of the one-second
    // animation.
    soul->Update(true, 0.6f);
    ASSERT_TRUE(dying->IsFinished());
    dwarf->soulAlpha = 1.0f;
    dwarf->FollowSoulPoint();
    EXPECT_EQ(dwarf->soulAlpha, 0.0f) << "gone once the animation ends";

    // Without the point and the slot: no offset, no soul.
    Ref<SpineAnimationEntity> bare(Entity("bare"));
    Ref<SpineAniWrapper> plain = new SpineAniWrapper(bare.Get(), "dies_end");
    dwarf->animationTable[14] = plain.Get();
    plain->Play(false);
    bare->Update(true, 0.2f);
    // The offset and the alpha get values that the call has to overwrite. Only 0.2 of the
    // animation's one second has played, so the alpha of zero comes from the missing slot and not
    // from the end of the animation.
    dwarf->soulOffset = vec2<float>(9.0f, 9.0f);
    dwarf->soulAlpha = 1.0f;
    dwarf->FollowSoulPoint();
    EXPECT_EQ(dwarf->soulOffset, vec2<float>());
    EXPECT_EQ(dwarf->soulAlpha, 0.0f);

    // Alive, or in another animation, the soul is left alone.
    for (int state : {int(AIAction::None), int(AIAction::Dead)}) {
        dwarf->state = state;
        // Each round breaks one condition: a living dwarf in slot 14, then a dead one in slot 13.
        // The alpha of 0.7 must come through both unchanged.
        dwarf->animationIndex = state == AIAction::Dead ? 13 : 14;
        dwarf->soulAlpha = 0.7f;
        dwarf->FollowSoulPoint();
        EXPECT_EQ(dwarf->soulAlpha, 0.7f) << state;
    }
    dwarf->animationTable.assign(102, nullptr);
}

// The held tool goes onto the skeleton only in an animation that shows it,
// once per tool, dressing the tool table's slots as its skin says.
TEST_F(WorkerAnimationTest, TheHeldToolIsAttachedWhereTheAnimationShowsIt) {
    spinetest::PutHero(engine.engine, "anim/hero", false);
    spinetest::PutRegistry(engine.engine, "<hero path='anim/hero' json='hero.json'/>");
    LoadTables(
        "<resource name='pick' application='creature' class='tool1' "
        "properties='ani_items=iron'/>"
        "<resource name='axe' application='creature' class='tool2' "
        "properties='ani_items=steel'/>");
    // Builds a small tool table by hand: iron, the pick's item, points to group 0, which dresses
    // the arm slot, and steel, the axe's, to group 1, which dresses the cape. The slot that shows
    // therefore tells which tool is attached.
    WorkerLooks& looks = SharedWorkerLooks();
    looks.tableSlots[LOOK_TOOLS] = {HashStringBase<32>("arm"), HashStringBase<32>("cape")};
    looks.tables[LOOK_TOOLS].index[HashStringBase<32>("iron").hash] = 0;
    looks.tables[LOOK_TOOLS].index[HashStringBase<32>("steel").hash] = 1;
    looks.tables[LOOK_TOOLS].groups = {{{HashStringBase<32>("arm"), "arm"}}, {{HashStringBase<32>("cape"), "cape"}}};
    Ref<SpineAnimationEntity> hero(Entity("hero"));
    ASSERT_TRUE(hero->EnsureCreated());
    // The animation table holds only stubs in this test, so the tool can be seen nowhere but on
    // this skeleton, which is entered as one of the dwarf's own.
    dwarf->keyedAnimations.push_back({HashStringBase<32>("hero"), hero});
    // Which of the two tools the hands show: "pick", "axe" or "" (neither).
    auto shown = [&] {
        // A slot without a setting counts as visible. Neither tool is reported when both slots
        // show, as before the first attachment, and also when both are hidden, as after the hands
        // were emptied.
        bool arm = true, cape = true;
        for (const SpineSlotSettings& settings : hero->slotSettings) {
            if (settings.name == HashStringBase<32>("arm")) arm = settings.visible;
            if (settings.name == HashStringBase<32>("cape")) cape = settings.visible;
        }
        return arm && !cape ? "pick" : cape && !arm ? "axe" : "";
    };
    const int pick = FindResourceByName(HashStringBase<32>("pick"))->index;
    const int axe = FindResourceByName(HashStringBase<32>("axe"))->index;
    struct Step {
        const char* what;
        int state;  // catching (97) hides the tool, the resting pose (36) shows it
        int weapon;
        int attached;  // remembered afterwards
        std::string hands;
    };
    // The steps run in order on the same dwarf, and each starts from what the one before left.
    // Catching resets the remembered tool to -1, so the next showing pose attaches again. In the
    // last step the weapon is gone, yet the remembered axe and the slot it dressed stay.
    const Step steps[] = {
        {"catching with a pick", AIAction::Catch, pick, -1, ""},
        {"the resting pose shows it", AIAction::WaveAlert, pick, pick, "pick"},
        // Leaving a pose that shows the tool for one that does not empties
        // the hands.
        {"another tool while catching", AIAction::Catch, axe, -1, ""},
        {"the new one shown", AIAction::WaveAlert, axe, axe, "axe"},
        {"nothing in hand", AIAction::WaveAlert, -1, axe, "axe"},
    };
    Give({36, 97});
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        dwarf->state = s.state;
        dwarf->weaponIndex = s.weapon;
        // One call does both parts: it chooses the pose for the state and then brings the tool in
        // line with that pose, which is why the index and the hands are checked after the same
        // call.
        dwarf->OnAnimationEvent(1.0f / 60.0f);
        EXPECT_EQ(dwarf->animationIndex, s.state == AIAction::Catch ? 97 : 36);
        EXPECT_EQ(dwarf->attachedTool, s.attached);
        EXPECT_EQ(shown(), s.hands);
    }
    // Shown once: hiding the slots by hand stays so while the tool is the same.
    hero->SetSlotVisible(HashStringBase<32>("cape"), false);
    // The weapon matches the remembered tool again, so the event has nothing to attach. Were the
    // skeleton dressed on every frame, the cape would be visible again and the hands would show
    // the axe.
    dwarf->weaponIndex = axe;
    dwarf->OnAnimationEvent(1.0f / 60.0f);
    EXPECT_EQ(shown(), std::string());
    dwarf->keyedAnimations.clear();
}

// A dwarf that fell off a climb plays the fall-off of its climb once and
// keeps the flag while it runs; a fall already under way is kept.
TEST_F(WorkerAnimationTest, FallingOffAClimbPlaysItsFallOffToTheEnd) {
    struct Case {
        const char* what;
        int kind;
        int current;
        int expected;
    };
    // The climb that was left decides the pose: kind 13 gives 82 and kind 0 gives 83. Kind 5 has
    // no fall-off and keeps slot 2, and a dwarf already in slot 21 stays there whatever its climb
    // was.
    const Case cases[] = {
        {"off a rock wall", 13, 2, 82},
        {"off a wall", 0, 2, 83},
        {"already falling", 13, 21, 21},
        {"off a ride", 5, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Give({2, 21, 82, 83});
        dwarf->state = AIAction::Fall;
        dwarf->timedActionKind = c.kind;
        dwarf->animationIndex = c.current;
        // Marks the dwarf as having fallen off a climb. The flag is set anew for every row,
        // because the choice clears it once no fall-off is running.
        dwarf->edgeFlags[0] = true;
        // The dwarf settles the pose itself in all four rows, even in the two where the index does
        // not change.
        EXPECT_TRUE(dwarf->ChooseWorkerAnimation());
        EXPECT_EQ(dwarf->animationIndex, c.expected);
        const bool fallOff = c.expected == 82 || c.expected == 83;
        EXPECT_EQ(dwarf->edgeFlags[0], fallOff) << "kept only while a fall-off runs";
        if (!fallOff) continue;
        EXPECT_FALSE(stubs[static_cast<size_t>(c.expected)]->looping);
        dwarf->ChooseWorkerAnimation();
        EXPECT_EQ(dwarf->animationIndex, c.expected);
        EXPECT_TRUE(dwarf->edgeFlags[0]);
        // Only the end of the fall-off clears the flag; the choice before this one found the
        // animation still running and had to leave the flag set.
        stubs[static_cast<size_t>(c.expected)]->finished = true;
        dwarf->ChooseWorkerAnimation();
        EXPECT_FALSE(dwarf->edgeFlags[0]);
    }
}

// An armed dwarf idle for more than 5 s takes a gun idle pose once,
// or the plain idle when it has none; neither is restarted every frame.
TEST_F(WorkerAnimationTest, AnArmedDwarfIdlesWithItsGun) {
    LoadTables(
        "<resource name='pistol' application='creature' class='weapon' "
        "properties='pistol'/>"
        "<resource name='rifle' application='creature' class='weapon' "
        "properties='rifle'/>");
    struct Case {
        const char* what;
        const char* weapon;
        float idle;
        std::vector<int> slots;
        int expected;  // -1: left to the core
    };
    // Slot 70 goes with the pistol, 71 with the rifle, and 16 is the plain idle. The limit itself
    // does not count: at exactly 5.0 seconds the choice is still left to the core.
    const Case cases[] = {
        {"a pistol, idle_pistol only", "pistol", 6.0f, {2, 16, 70}, 70},
        {"a rifle, idle_rifle only", "rifle", 6.0f, {2, 16, 71}, 71},
        {"no gun pose", "rifle", 6.0f, {2, 16}, 16},
        {"not idle long enough", "pistol", 5.0f, {2, 16, 70}, -1},
        {"unarmed", nullptr, 6.0f, {2, 16, 70}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Give(c.slots);
        dwarf->state = AIAction::None;
        dwarf->animationIndex = 2;
        dwarf->idleTime = c.idle;
        dwarf->weaponIndex = c.weapon ? FindResourceByName(HashStringBase<32>(c.weapon))->index : -1;
        EXPECT_EQ(dwarf->ChooseWorkerAnimation(), c.expected >= 0);
        EXPECT_EQ(dwarf->animationIndex, c.expected >= 0 ? c.expected : 2);
        if (c.expected < 0) continue;
        // Read after the first choice has started the pose, so the second choice, made while the
        // pose runs, has to leave the count as it is.
        const int plays = stubs[static_cast<size_t>(c.expected)]->plays;
        EXPECT_TRUE(dwarf->ChooseWorkerAnimation());
        EXPECT_EQ(dwarf->animationIndex, c.expected);
        EXPECT_EQ(stubs[static_cast<size_t>(c.expected)]->plays, plays) << "not restarted";
    }
}

// A dialog begins with a talking animation and a wish of the day's or the
// night's idle list, after the dwarf's other bubbles are cleared.
TEST_F(WorkerAnimationTest, ADialogShowsAnIdleWishOfTheTimeOfDay) {
    Ref<Wish> day = new Wish(), night = new Wish(), old = new Wish();
    // List 0 is for the day and list 1 for the night. With a single wish in each, the bubble tells
    // which list was used, however the wish is picked from it.
    dwarf->idleWishes[0] = {day};
    dwarf->idleWishes[1] = {night};
    Give({16, 74});
    for (int phase = 0; phase <= 5; ++phase) {
        SCOPED_TRACE(phase);
        world->dayPhase = phase;
        dwarf->wishBubbles.clear();
        // An older bubble is put up first. Finding exactly one bubble afterwards, with another
        // wish in it, shows that the old one was cleared before the new one came.
        dwarf->AddWish(old.Get(), false, true, 0);
        dwarf->job = AIAction::FollowOther;
        dwarf->inDialog = true;
        dwarf->animationIndex = 2;
        dwarf->UpdateDialogAnimation();
        EXPECT_EQ(dwarf->animationIndex, 74);
        EXPECT_FALSE(stubs[74]->looping);
        ASSERT_EQ(dwarf->wishBubbles.size(), 1u);
        // Phases 0, 1 and 5 draw from the day's list, and 2, 3 and 4 from the night's.
        const bool daytime = phase == 0 || phase == 1 || phase == 5;
        EXPECT_EQ(dwarf->wishBubbles[0]->wish, daytime ? day.Get() : night.Get());
    }
    // Without a talking animation the dwarf only idles.
    Give({16});
    // The bubbles are cleared by hand here, while both idle lists are still filled, so an empty
    // list afterwards means that no wish was added.
    dwarf->wishBubbles.clear();
    dwarf->animationIndex = 2;
    dwarf->UpdateDialogAnimation();
    EXPECT_EQ(dwarf->animationIndex, 16);
    EXPECT_TRUE(dwarf->wishBubbles.empty());
    dwarf->idleWishes[0].clear();
    dwarf->idleWishes[1].clear();
}

// Records where the bag skeleton is drawn.
class RecordingBag : public SpineAnimationEntity {
public:
    using SpineAnimationEntity::SpineAnimationEntity;
    // Notes the scale and passes it on, so the skeleton itself is scaled as usual.
    void SetScale(float s) override {
        scaled = s;
        SpineAnimationEntity::SetScale(s);
    }
    // Takes the place of the drawing: the call is only noted and counted, and nothing goes to the
    // engine.
    void Draw(const vec2<float>& pos, bool mirror, float angle) override {
        drawnAt = pos;
        mirrored = mirror;
        drawnAngle = angle;
        ++draws;
    }
    vec2<float> drawnAt;
    bool mirrored = false;
    float drawnAngle = 0.0f;
    float scaled = 0.0f;
    int draws = 0;
};

// The bag has two skeletons, and the slot the dwarf is playing decides which is drawn. The test
// goes through slots on both sides of the switch, then checks a bag animation already running, and
// last the conditions under which no bag is drawn.
TEST_F(WorkerAnimationTest, TheAnimalBagShowsItsBackWhileClimbingAndItsSideOtherwise) {
    spinetest::PutRegistry(engine.engine,
                           "<side path='anim/side' json='side.json'/>"
                           "<back path='anim/back' json='back.json'/>");
    spinetest::PutTimedSkeleton(engine.engine, "anim/side", "side", {{"wriggle", 1.0f}, {"other", 1.0f}});
    spinetest::PutTimedSkeleton(engine.engine, "anim/back", "back", {{"hang", 1.0f}, {"other", 1.0f}});
    SpineAnimator* animator = SpineAnimator::Instance();
    // Built directly from the registry entry and not through CreateEntity, so that the bag is of
    // the recording class.
    Ref<RecordingBag> side = new RecordingBag(animator->FindAnimation(HashStringBase<32>("side")));
    Ref<RecordingBag> back = new RecordingBag(animator->FindAnimation(HashStringBase<32>("back")));
    dwarf->animalBags[0] = side.Get();
    dwarf->animalBags[1] = back.Get();
    // The names of the animations that the two bags play, side first. Each skeleton has a second
    // animation called "other", so the name check below can tell a right choice from a wrong one.
    dwarf->texts2[0] = "wriggle";
    dwarf->texts2[1] = "hang";
    Scale::Instance()->factors[Scale::FREE_ZOOM] = 1.25f;
    Scale::Instance()->index = Scale::FREE_ZOOM;
    dwarf->carriedAnimal = 1;

    struct Case {
        int slot;
        bool back;
    };
    // The back shows in slots 4 to 7, 31 to 33, 57 and 58. The neighbours 3, 8, 30, 34, 56 and 59
    // are listed too, so that a range one slot too wide is noticed.
    const Case cases[] = {{1, false},  {3, false},  {4, true},  {5, true},  {6, true},  {7, true},
                          {8, false},  {30, false}, {31, true}, {32, true}, {33, true}, {34, false},
                          {53, false}, {56, false}, {57, true}, {58, true}, {59, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        side->draws = back->draws = 0;
        dwarf->animationIndex = c.slot;
        // Odd slots face left and even ones right, which gives both bags both facings: the back is
        // mirrored in slot 5 but not in 4, the side in slot 1 but not in 8.
        dwarf->facing = c.slot % 2 ? -1 : 1;
        dwarf->DrawAnimalBag(120.0f, 80.0f, 30.0f);
        RecordingBag& drawn = c.back ? *back : *side;
        EXPECT_EQ(drawn.draws, 1);
        EXPECT_EQ((c.back ? *side : *back).draws, 0);
        EXPECT_EQ(drawn.drawnAt, vec2<float>(120.0f, 80.0f));
        EXPECT_EQ(drawn.mirrored, dwarf->facing < 0);
        EXPECT_FLOAT_EQ(drawn.scaled, 1.25f);
        EXPECT_EQ(drawn.GetCurrentAnimationName(), c.back ? "hang" : "wriggle");
        EXPECT_TRUE(drawn.IsLooping());
    }

    // A running animation is not started again.
    side->SetAnimationByName("other", false);
    // Slot 1 draws the side bag, so its animation would turn back to "wriggle" if the drawing
    // started it afresh.
    dwarf->animationIndex = 1;
    dwarf->DrawAnimalBag(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(side->GetCurrentAnimationName(), "other");

    // Asleep, or without an animal, nothing is drawn; nor without a skeleton.
    struct Quiet {
        const char* what;
        int state;
        int animal;
        bool skeleton;
    };
    // Each row breaks a single condition. The animation slot is still 1, so the side bag would be
    // drawn if that condition were ignored; in the last row the bag itself is null and the call
    // has to cope with that.
    const Quiet quiet[] = {{"asleep", AIAction::Sleep, 1, true},
                           {"no animal", AIAction::None, 0, true},
                           {"no side skeleton", AIAction::None, 1, false}};
    for (const Quiet& q : quiet) {
        SCOPED_TRACE(q.what);
        side->draws = 0;
        dwarf->state = q.state;
        dwarf->carriedAnimal = q.animal;
        dwarf->animalBags[0] = q.skeleton ? side.Get() : nullptr;
        dwarf->DrawAnimalBag(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(side->draws, 0);
    }
    dwarf->animalBags[0] = side.Get();
}

// Zoomed in, the carried stack keeps its place on the slot and grows with
// the view; it takes the dwarf's light colour.
TEST_F(WorkerAnimationTest, CarriedResourcesFollowTheZoomInTheLightColour) {
    LoadTables("<resource name='ore' file='gfx/ore'/>");
    ResourceType* ore = FindResourceByName(HashStringBase<32>("ore"));
    engine.engine.textureDefaultSize = {20, 10};
    PutFile("gfx/ore_pic.png", "png");
    ore->images = {CreateMaskSprite("gfx/ore_pic", "")};
    ore->images[0]->GetImageHandle();
    dwarf->height = 46;
    dwarf->facing = 1;
    // Two pieces of the same ore, so the drawing has to give two quads, one above the other.
    dwarf->carried = {ore->index, ore->index};
    dwarf->tint = TBaseColor<int>(40, 80, 120, 200);
    for (float zoom : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(zoom);
        Scale::Instance()->factors[Scale::FREE_ZOOM] = zoom;
        Scale::Instance()->index = Scale::FREE_ZOOM;
        // Forgets the quads of the previous zoom, so the count of two holds for this round alone.
        engine.engine.ClearCalls();
        dwarf->DrawCarriedResources(100.0f, 200.0f, 0.0f);
        const auto quads = engine.engine.CallsNamed("DrawQuadTextured");
        ASSERT_EQ(quads.size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            // The first four numbers are the x values of the corners and the next four the y
            // values, so their averages give the centre of the quad.
            const auto& n = quads[k].numbers;
            EXPECT_NEAR((n[0] + n[1] + n[2] + n[3]) / 4, 100.0, 1e-3);
            // Each piece sits 7 higher than the one before, scaled by the zoom. From a slot at
            // 200, zoom 2 puts the centres at 186 and 172, and zoom 0.5 at 196.5 and 193.
            EXPECT_NEAR((n[4] + n[5] + n[6] + n[7]) / 4, 200.0 - 7.0 * (k + 1) * zoom, 1e-3);
            // The distance between the first two corners is the width of the picture, 20 times the
            // zoom, so 40 at zoom 2.
            EXPECT_NEAR(std::hypot(n[1] - n[0], n[5] - n[4]), 20.0 * zoom, 1e-3);
        }
        const int* colour = engine.engine.colour;
        EXPECT_EQ(std::vector<int>(colour, colour + 4), (std::vector<int>{40, 80, 120, 200}));
    }
}

// The shipped dwarf: its skeletons draw what it carries and its animal bag
// through its own handlers, both bag skeletons are found, and its soul
// rises with the "point" bone and fades after the "soul" moment.
class ShippedDwarfTest : public shippedtest::ShippedWorldTest {};

// Runs on the data the game ships with in place of made-up skeletons. The items, blocks and
// templates are loaded before the dwarf is made and reads its parameters.
TEST_F(ShippedDwarfTest, ItsSkeletonsHandleTheCarrySlotsAndItsSoulFades) {
    Start();
    world->LoadItems("data/items.xml");
    world->LoadBlocks("data/blocks.xml");
    XmlLoader::Instance()->LoadTemplates();
    // The looks are shared by all dwarfs, so they are emptied first and do not carry over what an
    // earlier test put in.
    SharedWorkerLooks() = WorkerLooks();
    Ref<Worker> dwarf = new testsupport::PlacedWorker(7, vec2<int>(2, 2), world.Get());
    // The node is empty, so what the checks below find on the dwarf was not given to it by the
    // node.
    engXmlNode node;
    dwarf->LoadParams(node);

    // Without this the loop below could pass on an empty list and check nothing.
    ASSERT_FALSE(dwarf->keyedAnimations.empty());
    for (auto& keyed : dwarf->keyedAnimations) {
        std::set<std::string> handled;
        for (const SpineSlotHandler& handler : keyed.second->slotHandlers) handled.insert(handler.name.ToString());
        EXPECT_EQ(handled, (std::set<std::string>{"resurses", "bag"})) << keyed.first.ToString();
    }
    ASSERT_NE(dwarf->animalBags[0].Get(), nullptr);
    ASSERT_NE(dwarf->animalBags[1].Get(), nullptr);
    // The two bags have to come from different registry entries, not from one skeleton used twice.
    EXPECT_NE(dwarf->animalBags[0]->GetEntry(), dwarf->animalBags[1]->GetEntry());
    EXPECT_EQ(dwarf->texts2[0], "side");
    EXPECT_EQ(dwarf->texts2[1], "back");

    // The cast gives access to the wrapper's skeleton, whose time the test moves on by hand.
    auto* dying = dynamic_cast<SpineAniWrapper*>(dwarf->AnimationAt(14));
    ASSERT_NE(dying, nullptr);
    dwarf->state = AIAction::Dead;
    dwarf->animationIndex = 14;
    dying->Play(false);
    struct Moment {
        float at;  // seconds into the animation
        float alpha;
    };
    float played = 0.0f;
    // The values fit an even fade from 0.2 to 1.0 seconds: at 0.6 there is 0.4 of 0.8 left, which
    // is 0.5, and at 0.9 there is 0.1 of 0.8, which is 0.125.
    for (const Moment m : {Moment{0.1f, 1.0f}, Moment{0.6f, 0.5f}, Moment{0.9f, 0.125f}}) {
        SCOPED_TRACE(m.at);
        // The moments count from the start, while Update takes the time since the last call, so
        // the steps are 0.1, 0.5 and 0.3 seconds.
        dying->entity->Update(true, m.at - played);
        played = m.at;
        dwarf->facing = 1;
        dwarf->FollowSoulPoint();
        EXPECT_NEAR(dwarf->soulAlpha, m.alpha, 0.01f);
        const vec2<float> right = dwarf->soulOffset;
        // An offset of zero would pass the mirror check below without showing anything.
        EXPECT_NE(right.x, 0.0f);
        dwarf->facing = -1;
        dwarf->FollowSoulPoint();
        EXPECT_FLOAT_EQ(dwarf->soulOffset.x, -right.x);
        EXPECT_FLOAT_EQ(dwarf->soulOffset.y, right.y);
    }
    // This takes the animation from 0.9 to 1.9 seconds, past its end, where the soul has to be
    // gone.
    dying->entity->Update(true, 1.0f);
    dwarf->FollowSoulPoint();
    EXPECT_EQ(dwarf->soulAlpha, 0.0f);
    // This fixture does not share the cleanup of the scripted tests, so it is done here in the
    // same order: the table, the dwarf, and then the animator and the shared state.
    dwarf->animationTable.clear();
    dwarf.Reset();
    SpineAnimator::ClearInstance();
    SharedWorkerLooks() = WorkerLooks();
    AIManager::ClearInstance();
}

}  // namespace

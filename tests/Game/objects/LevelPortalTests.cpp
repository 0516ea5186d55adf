// The level portal on a small level: parts filled by the resources that
// their type names, the flight of a part into its place and what shows when
// it ends (with and without the trail effect), the achievement, the hint, the
// wobble of the filled parts, the discovery of the portal, a click on it,
// and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "data/LevelConfig.h"
#include "data/Scale.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutObject.h"
#include "net/OnlineAchievements.h"
#include "objects/LevelPortal.h"
#include "session/GameSaveHeader.h"
#include "ui/LayoutHintInGameObj.h"

namespace {

// An anchor of 120 x 120 with three parts (each with a picture child whose
// angle the flight turns), their filled overlays, the completion object, the
// two effects and the area.
const char* kPortalTestLayout =
    "<root size='120|120'><obj class='object' name='anchor' center='0|0' size='120|120' var='anchor'>"
    "<obj class='object' name='gate' center='0|0' size='60|80' visible='0' var='gate'/>"
    "<obj class='effect' name='portal' center='0|0' size='20|20' visible='0' play='0' effect='glow' var='portal'/>"
    "<obj class='effect' name='exit' center='0|40' size='20|20' visible='0' play='0' effect='glow' var='exit'/>"
    "<obj class='object' name='left_c' center='-40|-10' size='30|30' visible='0' var='left_c'/>"
    "<obj class='object' name='right_c' center='40|-10' size='30|30' visible='0' var='right_c'/>"
    "<obj class='object' name='top_c' center='0|-46' size='30|30' visible='0' var='top_c'/>"
    "<obj class='object' name='left' center='-40|-10' size='20|20' visible='0' var='left'>"
    "<obj class='object' name='left_pic' center='0|0' size='20|20' var='left_pic'/></obj>"
    "<obj class='object' name='right' center='40|-10' size='20|20' visible='0' var='right'>"
    "<obj class='object' name='right_pic' center='0|0' size='20|20' var='right_pic'/></obj>"
    "<obj class='object' name='top' center='0|-46' size='20|20' visible='0' var='top'>"
    "<obj class='object' name='top_pic' center='0|0' size='20|20' var='top_pic'/></obj>"
    "<obj class='object' name='area' center='0|0' size='100|120' var='area'/>"
    "</obj></root>";

// Fixture that writes its own layout, item types and texts, then builds portals through the
// world's factory. The tests reach straight into the portal's fields (parts, anchors, flight,
// flags) and drive time by calling Update or TickSecond themselves, so each result depends just on
// the frames a test steps. The static helpers read the built layout by var name, which means the
// portal must have passed Precache before they are used.
class LevelPortalTest : public worldtest::WorldTest {
protected:
    LevelPortalTest() {
        LoadFixtureBlocks();
        LoadTables("<resource name='crystal'/><resource name='gold'/><resource name='ore'/>");
        PutFile("layouts/portal.xml", kPortalTestLayout);
        // Four types share one layout and differ in their parts: "gate" needs crystal twice and
        // gold once, "bare_gate" has no part list, "lost_gate" names a resource absent from the
        // tables above, and "gold_gate" has a single gold part. The repeated crystal matters,
        // because several tests rely on two parts answering to one resource.
        PutFile("data/items.xml",
                "<items>"
                "<item name='gate' layout='portal' size='120,120' properties='level_portal'>"
                "<parts complete='gate'><part name='left' resource='crystal'/><part name='right' resource='crystal'/>"
                "<part name='top' resource='gold'/></parts></item>"
                "<item name='bare_gate' layout='portal' size='120,120' properties='level_portal'/>"
                "<item name='lost_gate' layout='portal' size='120,120' properties='level_portal'>"
                "<parts complete='gate'><part name='left' resource='vanished'/></parts></item>"
                "<item name='gold_gate' layout='portal' size='120,120' properties='level_portal'>"
                "<parts complete='gate'><part name='left' resource='gold'/></parts></item>"
                "</items>");
        world->LoadItems("data/items.xml");
        PutEffect("glow");
        PutFile("data/local/level_portal.xml", "<local><LevelPortalHint>Pieces %1 of %2</LevelPortalHint></local>");
        engLocal::Instance()->LoadFile(L"data/local/level_portal.xml");
        // The map is 16 columns by 13 rows with its solid row at index 12, so the portal's cell
        // (5, 8) lies in open space inside the grid and a negative column lies outside it.
        std::vector<std::string> rows(12, std::string(16, '.'));
        rows.push_back(std::string(16, '#'));
        Map(rows);
        world->viewportSize = vec2<int>(800, 600);
        world->scroll = vec2<float>();
        OnlineAchievements::ClearState();
        // The counter has to be zero here, since a portal completed while it stands at 1 unlocks
        // nothing. It is static state, so a value left by another test would change the outcome.
        OnlineAchievements::progress[LevelPortal::ACHIEVEMENT_INDEX] = 0;
    }
    ~LevelPortalTest() override {
        // The singletons and statics touched by the tests outlive the fixture. They are put back
        // here so that the next test starts from the same state.
        world->objects.clear();
        OnlineAchievements::ClearState();
        OnlineAchievements::progress[LevelPortal::ACHIEVEMENT_INDEX] = 0;
        engLocal::ClearInstance();
        SaveVersion = savedVersion;
    }

    // A portal of the type from the World's factory at cell (5, 8), with
    // the test's hint layer, its graphics built.
    LevelPortal* Portal(const char* type = "gate") {
        // Types are looked up by the 32-bit hash of their name. The checks in this helper are
        // EXPECTs because a fatal ASSERT cannot be used in a function that returns a value; a null
        // result is passed on, and the callers stop on it with ASSERT_NE.
        ItemEntity* made = world->CreateEntity(world->FindItem(HashStringBase<32>(type)), vec2<int>(5, 8));
        auto* portal = dynamic_cast<LevelPortal*>(made);
        EXPECT_NE(portal, nullptr) << "the factory makes a LevelPortal of " << type;
        if (!portal) return nullptr;
        // The hint layer must be in place before Precache, as the portal already has its entry in
        // this layer when the helper returns, with no update run in between.
        portal->hint = hints;
        EXPECT_TRUE(portal->Precache());
        return portal;
    }
    static engLayoutObject* Object(LevelPortal& portal, const char* var) {
        return portal.layout.Get()->FindObject(var);
    }
    static bool Shown(LevelPortal& portal, const char* var) {
        // A missing var fails the EXPECT as well as returning false, so a check that something is
        // hidden cannot pass merely because the name is wrong. The flag read is the object's own;
        // the visibility of its parents is not looked at.
        engLayoutObject* object = Object(portal, var);
        EXPECT_NE(object, nullptr) << var;
        return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    // The layout animation running on the object of the var; null when none.
    static const engLayoutAnimation* AnimationOn(LevelPortal& portal, const char* var) {
        engLayout* layout = portal.layout.Get();
        for (int i = 0; i < layout->GetAnimationCount(); ++i)
            if (layout->GetAnimation(i)->GetTarget() == Object(portal, var)) return layout->GetAnimation(i);
        return nullptr;
    }
    // A fade from 0 to 1 in 1 s, slow at first.
    static void ExpectFadeIn(LevelPortal& portal, const char* var) {
        // The ASSERTs below leave this helper only, not the test that called it, so a caller goes
        // on after a failure. The trace adds the var to the message, as several objects are
        // checked in a row.
        SCOPED_TRACE(var);
        const engLayoutAnimation* animation = AnimationOn(portal, var);
        ASSERT_NE(animation, nullptr);
        ASSERT_EQ(const_cast<engLayoutAnimation*>(animation)->GetValueCount(), 1);
        engLayoutAnimation::Value* fade = const_cast<engLayoutAnimation*>(animation)->GetValue(0);
        EXPECT_EQ(fade->GetProperty(), engLayoutAnimation::PROP_FADE);
        EXPECT_STREQ(fade->GetEasingName(), "SineIn");
        EXPECT_FLOAT_EQ(fade->GetTime(), 1.0f);
        EXPECT_FLOAT_EQ(fade->GetDelay(), 0.0f);
        // Both start at -1, a value that neither end of the fade has, so a getter that left its
        // argument unwritten would be noticed.
        float from = -1.0f, to = -1.0f;
        fade->GetStart(from);
        fade->GetEnd(to);
        EXPECT_FLOAT_EQ(from, 0.0f);
        EXPECT_FLOAT_EQ(to, 1.0f);
    }
    static bool Playing(LevelPortal& portal, const char* var) {
        auto* effect = dynamic_cast<engLayoutEffect*>(Object(portal, var));
        EXPECT_NE(effect, nullptr) << var;
        // Both conditions count, because the layout creates the effects stopped and hidden: an
        // effect that plays unseen is reported as not playing.
        return effect && effect->IsPlaying() && effect->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    // Steps the portal's update in frames of dt until its flight ends (at
    // most 3 s); the seconds it took.
    static float FlyToEnd(LevelPortal& portal, float dt = 1.0f / 30.0f) {
        // The limit keeps a flight that does not end from hanging the test. At the default step a
        // 1.5 s flight takes about 45 frames, half of what the limit allows. After the limit the
        // portal is still flying, which a later check of that flag would show.
        float t = 0.0f;
        while (portal.flying && t < 3.0f) {
            portal.Update(dt);
            t += dt;
        }
        return t;
    }
    std::wstring HintText(const vec2<int>& cell) const {
        for (const ObjectHintEntry& entry : hints->entries)
            if (entry.x == cell.x && entry.y == cell.y) return entry.text;
        // The dash tells a cell without an entry from a cell whose text is empty, and it shows up
        // readably in a failed comparison.
        return L"-";
    }
    int Res(const char* name) const { return Resource(name); }

    // Declared before the hint layer because that takes its address. Members are destroyed in
    // reverse order, so the layout also outlives the fixture's reference to the layer.
    engLayout hintLayout;
    Ref<LayoutHintInGameObj> hints{new LayoutHintInGameObj(&hintLayout, "")};
    int32_t savedVersion = SaveVersion;
};

TEST_F(LevelPortalTest, ATypeWithoutPartsCompletesOnlyWhenAResourceIsPutIn) {
    LevelPortal* portal = Portal("bare_gate");
    ASSERT_NE(portal, nullptr);
    EXPECT_TRUE(portal->parts.empty());
    EXPECT_FALSE(portal->complete);
    EXPECT_FALSE(Shown(*portal, "gate"));
    portal->Update(0.1f);
    EXPECT_FALSE(portal->complete) << "nothing completes it on its own";
    // No part can match here, yet the call still tests whether all parts are in. With an empty
    // list that test holds trivially, and the portal becomes complete without a flight. Update
    // does not make this test, which is why the step above changed nothing.
    portal->InsertResource(Res("ore"), vec2<float>(10.0f, 10.0f));
    EXPECT_TRUE(portal->complete) << "every one of its zero parts is in";
    EXPECT_FALSE(portal->flying);
}

TEST_F(LevelPortalTest, TheCopiedPartsAndTheirPlacesComeFromTheTypeAndItsLayout) {
    LevelPortal* portal = Portal();
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->drawLayer, 74);
    EXPECT_TRUE(portal->selectable);
    ASSERT_EQ(portal->parts.size(), 3u);
    const struct {
        const char* name;
        const char* resource;
        vec2<float> rest;
    } cases[] = {
        {"left", "crystal", {-40.0f, -10.0f}}, {"right", "crystal", {40.0f, -10.0f}}, {"top", "gold", {0.0f, -46.0f}}};
    // Anchors run parallel to the parts: index i in one belongs to index i in the other. Each
    // holds the layout object named like the part and the transform it had in the layout, which is
    // the rest position that flights and swings return to.
    ASSERT_EQ(portal->anchors.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(portal->parts[i].name, cases[i].name);
        EXPECT_EQ(portal->parts[i].resource, Res(cases[i].resource));
        EXPECT_FALSE(portal->parts[i].inserted);
        EXPECT_EQ(portal->anchors[i].object, Object(*portal, cases[i].name));
        EXPECT_EQ(portal->anchors[i].transform.GetPosition(), cases[i].rest);
        EXPECT_EQ(portal->anchors[i].phase, 0.0f);
    }
    // A type naming a resource the World lacks keeps the part, matched by nothing.
    LevelPortal* lost = Portal("lost_gate");
    ASSERT_NE(lost, nullptr);
    ASSERT_EQ(lost->parts.size(), 1u);
    EXPECT_EQ(lost->parts[0].resource, -1);
}

TEST_F(LevelPortalTest, OneResourceFillsEveryEmptyPartThatNeedsItAndTheLastOfThemFlies) {
    LevelPortal* portal = Portal();
    ASSERT_NE(portal, nullptr);
    // One call fills both crystal parts, but the portal has room for a single flying object. The
    // later match, "right", takes the flight, and "left" has to be standing at its anchor at once
    // or it would stay stranded at the start of a flight it no longer has.
    portal->InsertResource(Res("crystal"), vec2<float>(400.0f, 500.0f));
    EXPECT_TRUE(portal->parts[0].inserted);
    EXPECT_TRUE(portal->parts[1].inserted);
    EXPECT_FALSE(portal->parts[2].inserted);
    EXPECT_FALSE(portal->complete);
    EXPECT_EQ(portal->flyingObject, Object(*portal, "right")) << "the second flies";
    EXPECT_EQ(Object(*portal, "left")->GetPosition(), vec2<float>(-40.0f, -10.0f)) << "the first is at its anchor";
    EXPECT_TRUE(Shown(*portal, "left"));
    EXPECT_TRUE(Shown(*portal, "right"));
    EXPECT_TRUE(Shown(*portal, "left_c"));
    EXPECT_TRUE(Shown(*portal, "right_c"));
    EXPECT_FALSE(Shown(*portal, "top_c"));
    ExpectFadeIn(*portal, "left_c");
    ExpectFadeIn(*portal, "right_c");

    // A part already in is left alone: nothing flies for a second crystal.
    FlyToEnd(*portal);
    portal->InsertResource(Res("crystal"), vec2<float>(400.0f, 500.0f));
    EXPECT_FALSE(portal->flying);
    EXPECT_FALSE(portal->parts[2].inserted);
}

TEST_F(LevelPortalTest, AResourceNoPartNeedsStillDecidesCompletenessAndHidesTheCompletionObject) {
    const struct Case {
        const char* name;
        bool allIn;
        bool completeAfter;
    } cases[] = {{"parts missing", false, false}, {"every part in", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelPortal* portal = Portal();
        ASSERT_NE(portal, nullptr);
        for (PortalPart& part : portal->parts) part.inserted = c.allIn;
        // The flag is preset to the opposite of the expected result, so the call has to write it
        // in both directions: it clears a wrong true as well as setting a missing one.
        portal->complete = !c.completeAfter;
        // Shown beforehand so that hiding it can be observed. Even the case that ends complete
        // expects it hidden, because the object is revealed by the end of a flight and no flight
        // starts here.
        Object(*portal, "gate")->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
        portal->InsertResource(Res("ore"), vec2<float>(10.0f, 10.0f));
        EXPECT_EQ(portal->complete, c.completeAfter);
        EXPECT_FALSE(Shown(*portal, "gate"));
        EXPECT_FALSE(portal->flying);
    }
}

TEST_F(LevelPortalTest, TheLastPartFliesInThenTheGateFadesInAndTheEffectsStart) {
    const struct Case {
        const char* name;
        bool tail;
    } cases[] = {{"without the trail effect", false}, {"with the trail", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Effects known from the previous case are dropped, so "tail" exists only in the case that
        // puts it there. Without that effect the portal must fly the part with a null trail.
        engParticleManager::ClearInstance();
        if (c.tail) PutEffect("tail");
        world->objects.clear();
        OnlineAchievements::ClearState();
        LevelPortal* portal = Portal();
        ASSERT_NE(portal, nullptr);
        // The two crystals go in first and their flight is finished, which leaves gold as the last
        // missing part. The flight followed below is then the one that completes the portal.
        portal->InsertResource(Res("crystal"), vec2<float>(300.0f, 100.0f));
        FlyToEnd(*portal);
        const vec2<float> drop(60.0f, 420.0f);
        portal->InsertResource(Res("gold"), drop);
        EXPECT_TRUE(portal->complete);
        EXPECT_EQ(OnlineAchievements::unlocked[27], 1u);
        EXPECT_EQ(portal->trail != nullptr, c.tail);
        EXPECT_EQ(portal->flyingObject, Object(*portal, "top"));
        EXPECT_EQ(portal->flightStart, drop);
        // The part's overlay starts to fade in at the moment of insertion, while the completion
        // object waits for the landing.
        ExpectFadeIn(*portal, "top_c");

        // Where the part comes to rest: its place in the layout as drawn.
        const vec2<float> target = portal->LayoutToScreen(world->scroll, vec2<float>(0.0f, -46.0f));
        // A fine step samples the path closely: 1.5 s make about 180 frames, so neither the top of
        // the arc nor the middle of the flight falls far from a sample.
        const float dt = 1.0f / 120.0f;
        // Screen y grows downwards, so the smallest y seen is the highest point of the flight.
        float lowestY = drop.y;
        float t = 0.0f;
        while (portal->flying && t < 3.0f) {
            // Checked before the update, because the very update that ends the flight also shows
            // the gate and starts the effects. The same check placed after it would fail on the
            // last frame.
            EXPECT_FALSE(Shown(*portal, "gate")) << "hidden while the part flies, t " << t;
            EXPECT_FALSE(Playing(*portal, "portal"));
            portal->Update(dt);
            t += dt;
            lowestY = std::min(lowestY, portal->flight.position.y);
            // Half a frame of tolerance picks the sample at mid-flight, frame 90. There the part
            // is at twice its size and has made two of its four turns. The average speed is 1440 /
            // 1.5 = 960 degrees a second, or 8 degrees a frame, which is the tolerance given to
            // the angle.
            if (std::fabs(t - 0.75f) < dt / 2) {
                EXPECT_NEAR(portal->flight.scale, 2.0f, 0.02f);
                EXPECT_NEAR(portal->flight.angle, 720.0f, 8.0f);
            }
        }
        EXPECT_NEAR(t, 1.5f, 2 * dt) << "the flight lasts 1.5 s";
        // The arc is measured from whichever end is higher on the screen. For a drop at y 420 and
        // a target at y 300, for example, the top would be at min(420, 300) - 100 = 200.
        EXPECT_NEAR(lowestY, std::min(drop.y, target.y) - 100.0f, 1.0f) << "its top 100 px above the higher end";
        // Summed frames need not hit 1.5 s exactly, yet scale and angle are compared at float
        // precision. The last update therefore has to land on the end values and not run past
        // them.
        EXPECT_FLOAT_EQ(portal->flight.scale, 1.0f);
        EXPECT_FLOAT_EQ(portal->flight.angle, 1440.0f);
        EXPECT_EQ(portal->flyingObject, nullptr);
        EXPECT_EQ(Object(*portal, "top")->GetPosition(), vec2<float>(0.0f, -46.0f)) << "back at its anchor";
        EXPECT_TRUE(Shown(*portal, "gate"));
        ExpectFadeIn(*portal, "gate");
        EXPECT_TRUE(Playing(*portal, "portal"));
        EXPECT_TRUE(Playing(*portal, "exit"));
        if (c.tail) {
            ASSERT_NE(portal->trail, nullptr);
            EXPECT_EQ(portal->trail->GetState(), engParticleEmitterRef::STOPPING) << "the trail fades out";
        }
        EXPECT_EQ(HintText(portal->GetCell()), L"Pieces 3 of 3");
    }
}

TEST_F(LevelPortalTest, TheAchievementComesOnlyWhenTheRunningGameCountsItFromZero) {
    const struct Case {
        int32_t counter;
        bool unlocked;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        OnlineAchievements::ClearState();
        OnlineAchievements::progress[27] = c.counter;
        LevelPortal* portal = Portal();
        ASSERT_NE(portal, nullptr);
        EXPECT_EQ(OnlineAchievements::unlocked[27], 0u) << "not before it is complete";
        // This completes the portal directly, with no resource and no flight, and the achievement
        // is decided within the call. A counter of 0 unlocks it; a counter of 1 leaves it locked
        // although the portal is just as complete.
        portal->CompleteAllParts();
        EXPECT_TRUE(portal->complete);
        EXPECT_EQ(OnlineAchievements::unlocked[27], c.unlocked ? 1u : 0u);
    }
}

TEST_F(LevelPortalTest, TheHintCountsTheFilledPartsOverAnAreaAroundTheCell) {
    LevelPortal* portal = Portal();
    ASSERT_NE(portal, nullptr);
    ASSERT_EQ(hints->entries.size(), 1u);
    const ObjectHintEntry& entry = hints->entries[0];
    EXPECT_EQ(vec2<int>(entry.x, entry.y), vec2<int>(5, 8));
    // The area is stored relative to the cell. For cell (5, 8) it starts at column 5 - 1 = 4 and
    // row 8 - 4 = 4. The lookups below also find the far edges, column 4 + 3 = 7 and row 4 + 4 =
    // 8, so those count as inside, while column 3 is outside. A lookup returns the entry's index,
    // or -1 for none.
    EXPECT_EQ(entry.rx, -1);
    EXPECT_EQ(entry.ry, -4);
    EXPECT_EQ(entry.rw, 3);
    EXPECT_EQ(entry.rh, 4);
    EXPECT_EQ(entry.text, L"Pieces 0 of 3");
    portal->InsertResource(Res("crystal"), vec2<float>(0.0f, 0.0f));
    FlyToEnd(*portal);
    ASSERT_EQ(hints->entries.size(), 1u) << "the cell's hint takes the new text";
    EXPECT_EQ(HintText(vec2<int>(5, 8)), L"Pieces 2 of 3");
    // The area a pointer finds it in: a column left, three rows up.
    EXPECT_EQ(hints->EntryAt(vec2<int>(4, 4)), 0);
    EXPECT_EQ(hints->EntryAt(vec2<int>(7, 8)), 0);
    EXPECT_EQ(hints->EntryAt(vec2<int>(3, 8)), -1);
}

TEST_F(LevelPortalTest, FilledPartsSwingThreePixelsAlongALineAndPickANewLineEachSwing) {
    LevelPortal* portal = Portal();
    ASSERT_NE(portal, nullptr);
    // Setting the flag directly and refreshing fills the part without a flight, so the motion
    // measured below is the swing alone.
    portal->parts[0].inserted = true;
    portal->RefreshParts();
    engLayoutObject* left = Object(*portal, "left");
    engLayoutObject* right = Object(*portal, "right");
    const vec2<float> rest(-40.0f, -10.0f);
    // Ten frames of 0.1 s: the phase runs 10 degrees a frame, 3.6 s a swing.
    std::vector<vec2<float>> offsets;
    for (int frame = 0; frame < 36; ++frame) {
        portal->Update(0.1f);
        offsets.push_back(left->GetPosition() - rest);
    }
    // Read after 36 updates, when the phase has run 36 x 10 = 360 degrees. The swing is just
    // complete and its line not yet replaced; the 37th update, further down, picks the next one.
    const vec2<float> line = portal->anchors[0].direction;
    EXPECT_NEAR(line.x * line.x + line.y * line.y, 1.0f, 1e-2f);
    float widest = 0.0f;
    for (const vec2<float>& d : offsets) {
        // The cross product of offset and line is zero when they are parallel. It also accepts
        // offsets on the opposite side of the rest position, as in the second half of the swing.
        EXPECT_NEAR(d.x * line.y - d.y * line.x, 0.0f, 1e-3f) << "along one line";
        widest = std::max(widest, std::sqrt(d.x * d.x + d.y * d.y));
    }
    EXPECT_NEAR(widest, 3.0f, 1e-2f);
    // Index 8 is the ninth update. The phase advances before it is used, so it stands at 9 x 10 =
    // 90 degrees there, where the sine is 1 and the offset is the full 3 px.
    EXPECT_NEAR(offsets[8].x, line.x * 3.0f, 1e-2f) << "the top of the swing at 90 degrees";
    EXPECT_EQ(right->GetPosition(), vec2<float>(40.0f, -10.0f)) << "an empty part stays";
    portal->Update(0.1f);
    const vec2<float> next = portal->anchors[0].direction;
    EXPECT_FALSE(next == line) << "a new line after the swing";

    // Off the view, or once complete, the parts rest. The view test takes
    // the scroll without the zoom: at zoom 1.5 a portal drawn past the
    // right edge still swings while its unzoomed place is in the view.
    const struct Case {
        const char* name;
        vec2<float> scroll;
        int zoomIndex;
        bool complete;
        bool swings;
    } cases[] = {{"view far away", {-5000.0f, 0.0f}, 0, false, false},
                 {"complete", {0.0f, 0.0f}, 0, true, false},
                 {"unzoomed place in the view", {480.0f, 0.0f}, 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        left->SetPosition(rest);
        world->scroll = c.scroll;
        // Set together with the world's scroll so that the portal finds the two equal and the jump
        // between cases does not itself count as a scroll.
        portal->scrollSeen = c.scroll;
        Scale::Instance()->index = c.zoomIndex;
        portal->complete = c.complete;
        for (int frame = 0; frame < 5; ++frame) portal->Update(0.1f);
        EXPECT_EQ(left->GetPosition() != rest, c.swings);
    }
    // The scale is a singleton that the fixture's destructor does not reset, so the last case's
    // zoom would carry over into other tests.
    Scale::Instance()->index = 0;
}

TEST_F(LevelPortalTest, ItIsDiscoveredOnceItsCellIsRevealedOrOutsideTheGrid) {
    const struct Case {
        const char* name;
        vec2<int> cell;
        bool unrevealed;
        bool discovered;
    } cases[] = {{"revealed", {5, 8}, false, true},
                 {"under the fog", {5, 8}, true, false},
                 {"outside the grid", {-3, 8}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelPortal* portal = Portal();
        ASSERT_NE(portal, nullptr);
        portal->SetCell(c.cell.x, c.cell.y);
        // The flag is set on cell (5, 8) in all cases. For the portal at column -3 this shows that
        // it is discovered because it has no cell in the grid, even with fog over the place where
        // it was built.
        world->CellAt(5, 8)->flags = c.unrevealed ? CELL_UNREVEALED : 0;
        portal->TickSecond(1.0f);
        EXPECT_EQ(portal->IsDiscovered(), c.discovered);
        // Once found it stays found.
        world->CellAt(5, 8)->flags = CELL_UNREVEALED;
        portal->TickSecond(1.0f);
        EXPECT_EQ(portal->IsDiscovered(), c.discovered);
    }
}

TEST_F(LevelPortalTest, AClickOnTheCompletePortalFinishesTheLevelOnce) {
    Game* game = StartPlaying();
    LevelConfig::Instance()->header->currentPart = 1;
    LevelConfig::Instance()->header->singleLevel = 0;
    LevelPortal* portal = Portal();
    ASSERT_NE(portal, nullptr);
    // Setting this flag plays the part of the click. It is not set again before the portal is
    // complete, so the request has to last through the update of the incomplete portal and is used
    // up by the one that finishes the level.
    portal->selected = true;
    portal->Update(0.1f);
    EXPECT_FALSE(portal->selectable) << "an incomplete portal takes no click";
    EXPECT_EQ(game->mode, GameMode::Play);

    portal->CompleteAllParts();
    portal->Update(0.1f);
    EXPECT_TRUE(portal->selectable);
    EXPECT_FALSE(portal->selected);
    EXPECT_EQ(game->mode, GameMode::LevelFinished);
    EXPECT_EQ(OnlineAchievements::unlocked[8], 1u);
    // Back in play mode, a repeated finish would be visible as a change of mode. The flag was
    // cleared by the previous update, so this one has nothing to act on.
    game->mode = GameMode::Play;
    portal->Update(0.1f);
    EXPECT_EQ(game->mode, GameMode::Play) << "once";
    AIManager::ClearInstance();
}

// The record: the part list by resource name, complete and discovered.
TEST_F(LevelPortalTest, TheRecordKeepsEveryPartsFlagByItsResourcesName) {
    // Left and right both need crystal, so the cases where they differ matter most. Entries of the
    // same name must be given to the matching parts in order; handing each to the first match
    // would confuse {true, false} with {false, true}.
    const struct Case {
        bool left, right, top, complete, discovered;
    } cases[] = {{false, false, false, false, false},
                 {true, true, false, false, true},
                 {true, false, true, false, true},
                 {false, true, false, false, false},
                 {true, true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << c.right << c.top);
        LevelPortal* portal = Portal();
        ASSERT_NE(portal, nullptr);
        portal->parts[0].inserted = c.left;
        portal->parts[1].inserted = c.right;
        portal->parts[2].inserted = c.top;
        portal->complete = c.complete;
        portal->discovered = c.discovered;
        const std::string bytes = Written([&](engFile& file) { portal->Save(file); });
        // Three entries, "crystal" first with its index and flag.
        ASSERT_GT(bytes.size(), 20u);
        EXPECT_EQ(bytes.substr(0, 4), std::string("\x03\x00\x00\x00", 4));
        EXPECT_EQ(bytes.substr(4, 4), std::string("\x08\x00\x00\x00", 4));
        EXPECT_EQ(bytes.substr(8, 8), std::string("crystal\0", 8));
        EXPECT_EQ(static_cast<uint8_t>(bytes[20]), c.left ? 1 : 0);

        // Built straight from the type, with neither the factory nor Precache. The constructor
        // alone supplies the part list that Load fills in, so loading does not depend on the
        // layout.
        Ref<LevelPortal> loaded(new LevelPortal(portal->item.Get()));
        ASSERT_TRUE(loaded->Load(*Reading(bytes)));
        EXPECT_EQ(loaded->parts[0].inserted, c.left);
        EXPECT_EQ(loaded->parts[1].inserted, c.right);
        EXPECT_EQ(loaded->parts[2].inserted, c.top);
        EXPECT_EQ(loaded->complete, c.complete);
        EXPECT_EQ(loaded->discovered, c.discovered);
        EXPECT_EQ(loaded->id, portal->id);
        EXPECT_EQ(loaded->GetCell(), portal->GetCell());
    }
}

TEST_F(LevelPortalTest, AnEntryWithoutAResourceIsSavedNamelessAndMatchesNothing) {
    LevelPortal* lost = Portal("lost_gate");
    ASSERT_NE(lost, nullptr);
    lost->parts[0].inserted = true;
    const std::string bytes = Written([&](engFile& file) { lost->Save(file); });
    // An empty name still has its terminator, hence length 1 and a single zero byte. The index -1
    // follows as four ff bytes, which puts the flag at 4 + 4 + 1 + 4 = 13. On loading, this entry
    // must not be paired with the part whose own resource is also -1, so the saved flag is
    // dropped.
    EXPECT_EQ(bytes.substr(0, 13), std::string("\x01\x00\x00\x00\x01\x00\x00\x00\x00\xff\xff\xff\xff", 13));
    EXPECT_EQ(static_cast<uint8_t>(bytes[13]), 1);
    Ref<LevelPortal> again(new LevelPortal(lost->item.Get()));
    ASSERT_TRUE(again->Load(*Reading(bytes)));
    EXPECT_FALSE(again->parts[0].inserted);

    // A saved crystal finds no part of a type that needs gold.
    LevelPortal* portal = Portal();
    ASSERT_NE(portal, nullptr);
    for (PortalPart& part : portal->parts) part.inserted = true;
    const std::string full = Written([&](engFile& file) { portal->Save(file); });
    // The record holds three entries and this type has one part. The counts need not agree: the
    // two crystal entries are read past, and the gold one fills the part.
    Ref<LevelPortal> golden(new LevelPortal(world->FindItem(HashStringBase<32>("gold_gate"))));
    ASSERT_TRUE(golden->Load(*Reading(full)));
    EXPECT_TRUE(golden->parts[0].inserted) << "the third entry names gold";
    Ref<LevelPortal> none(new LevelPortal(world->FindItem(HashStringBase<32>("gold_gate"))));
    // A record written by hand in the order Load reads it: count, then name, index and flag of the
    // one entry, then two state bytes, then the base part. The qualified call at the end writes
    // the base record alone, without the portal's own fields in front of it.
    const std::string crystalsOnly = Written([&](engFile& file) {
        WriteInt32(file, 1);
        WriteString(file, "crystal");
        WriteInt32(file, 0);
        WriteUInt8(file, 1);
        WriteUInt8(file, 0);
        WriteUInt8(file, 0);
        none->ItemEntity::Save(file);
    });
    ASSERT_TRUE(none->Load(*Reading(crystalsOnly)));
    EXPECT_FALSE(none->parts[0].inserted);
}

TEST_F(LevelPortalTest, ARecordThatCannotHoldWhatItClaimsIsRefused) {
    LevelPortal* portal = Portal();
    ASSERT_NE(portal, nullptr);
    // The record without its leading count, so that the cases can put a false count before
    // otherwise valid bytes.
    const std::string body = Written([&](engFile& file) { portal->Save(file); }).substr(4);
    const auto int32 = [](uint32_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    };
    // Each case breaks one thing. The long name really has its 1001 letters and terminator,
    // matching the stated 1002, and its index and flags follow, so the length limit is what
    // refuses it. The last case keeps 10 bytes of the body: 4 of length and 6 of the 8 name bytes.
    const struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a count beyond the bytes left", int32(0x7fffffff) + body},
        {"a negative count", int32(0xffffffff) + body},
        {"a name over 1000 bytes",
         int32(1) + int32(1002) + std::string(1001, 'a') + std::string(1, '\0') + int32(0) + std::string(3, '\0')},
        {"cut inside a part", int32(1) + body.substr(0, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<LevelPortal> loaded(new LevelPortal(portal->item.Get()));
        EXPECT_FALSE(loaded->Load(*Reading(c.bytes)));
        // A refused load must leave the type's own list standing. Neither the claimed count nor a
        // half-read entry may resize it or fill a part.
        EXPECT_EQ(loaded->parts.size(), 3u);
        for (const PortalPart& part : loaded->parts) EXPECT_FALSE(part.inserted);
    }
    EXPECT_TRUE(log->Has(L"LevelPortal::Load() part count out of range", engLog::LEVEL_ERROR));
}

}  // namespace

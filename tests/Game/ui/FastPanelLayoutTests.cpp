// The in-game panel on a small "ui_game" built here: speed buttons and their
// blink, the lag warning, the quick-slot page under Control, the day dial,
// the fireflies' places, the siege and spine buttons, the minimap button,
// the pulses and the pointer routing; and the panel in the real Game.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "IEngine.h"
#include "LogLines.h"
#include "PlayingGameFixture.h"
#include "SessionFixtures.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "dwarves/AIManager.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engTimer.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/EventsManager.h"
#include "ui/FastPanelDialog.h"
#include "ui/LayoutHintInGameObj.h"
#include "ui/MiniMap.h"
#include "ui/SpineLayoutManager.h"

namespace {

// The names under which Open() registers its spine buttons. They are not the vars of the holders
// in the layout: "tech_tree", for one, is anchored at "spine_ctree". A button added to the panel
// needs its name here and a new total in the test that counts eleven.
const char* const kSpineNames[] = {"siege", "tech_tree", "marks",  "diary", "rest",       "eat",
                                   "equip", "control",   "equip1", "inv",   "minimap_but"};

// Writes one object without children. Name and var are the same, so a test can use one string for
// both.
std::string Obj(const char* var, const char* cls, int x, int y, int w, int h, bool visible = true) {
    return std::string("<obj class=\"") + cls + "\" name=\"" + var + "\" var=\"" + var + "\" center=\"" +
           std::to_string(x) + "|" + std::to_string(y) + "\" size=\"" + std::to_string(w) + "|" + std::to_string(h) +
           "\" visible=\"" + (visible ? "1" : "0") + "\"/>";
}

// The plain objects overlap at (500, 300), well away from the points at y 730 that the pointer
// test uses. "Hint" starts hidden, so a visible one is the work of the hint code.
std::string PanelLayout() {
    std::string xml = "<root size=\"1024|768\" var=\"ui_game\">";
    for (const char* var : {"buttons", "char_info", "downpanel", "ui", "fpanel", "sp15", "sp2", "slow", "daytime",
                            "minimap_but", "minimap", "minimap_border", "close_minimap", "build_group"})
        xml += Obj(var, "object", 500, 300, 20, 20);
    xml += Obj("Hint", "object", 600, 100, 80, 30, false);
    xml += Obj("inventory", "object", 100, 700, 40, 40);
    xml += Obj("characters", "object", 160, 700, 40, 40);
    // Something to press inside the quick-slot area (x 300..500, y 700..760).
    xml += Obj("slot1", "image", 330, 730, 40, 40);
    // The holders of the eleven spine buttons. They may share one place because the tests look at
    // their visibility and at the buttons' anchors, not at where they lie.
    for (const char* var : {"spine_siege", "spine_marks", "spine_ctree", "spine_diary", "spine_rest", "spine_eat",
                            "spine_control", "spine_equip", "spine_equip1", "spine_inv", "spine_minimap"})
        xml += Obj(var, "object", 900, 100, 30, 30);
    xml += "</root>";
    return xml;
}

// The quick-slot group is a fixed rectangle here; its own hit test is
// the quick slots' business.
class SlotAreaPanel : public FastPanelDialog {
public:
    // The edges count as inside. "slot1" covers x 310 to 350, so (330, 730) is over an object,
    // while (450, 730) is in the area with nothing under it.
    bool HitTest(const vec2<int>& p) override { return p.x >= 300 && p.x <= 500 && p.y >= 700 && p.y <= 760; }
};

// Lets a test set the latency by hand, in seconds, between two calls of the panel.
class LatencyLobby : public nettest::TestLobby {
public:
    float GetLatency() const override { return latency; }
    float latency = 0.0f;
};

class FastPanelTest : public sessiontest::SessionTest {
protected:
    // The panel's layout can be used from here on, and many tests do so without opening the panel.
    // Those that need the spine buttons call Open() themselves.
    FastPanelTest() {
        MakeGame(PanelLayout());
        panel = game->hud.Get();
    }
    // Spine buttons and timers point back into the panel, and a setting such as showMinimap would
    // carry over to the next test, so the singletons are cleared after each one.
    ~FastPanelTest() override {
        SpineLayoutManager::ClearInstance();
        TimerManager::ClearInstance();
        MiniMap::ClearInstance();
        GameSettings::ClearInstance();
        AIManager::ClearInstance();
    }

    engLayoutObject* Find(const char* var) { return panel->GetLayout()->FindObject(var); }
    bool Visible(const char* var) { return Find(var)->GetFlag(engLayoutObject::FLAG_VISIBLE); }
    // The 1e-4 keeps rounding from adding a step: 0.2 s is four steps of 0.05, and a sum ending
    // just below 0.2 would otherwise run a fifth. Timers do not advance here, just the layout's
    // animations.
    void Animate(float seconds) {
        // Small steps: each layout update ends at most one animation.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) panel->GetLayout()->UpdateAnimations(0.05f);
    }
    // The update of zero seconds lets the manager bring its list of timers up to date before the
    // lookup, without moving any timer closer to firing. The result may be null.
    engTimer* Blink() {
        TimerManager::Instance()->Update(0.0f);
        return TimerManager::Instance()->FindTimer("speed_blink");
    }
    HashStringBase<32> Playing(const char* key) {
        return SpineLayoutManager::Instance()->GetAnimation(HashStringBase<32>(key));
    }
    // What the spine manager hands an end handler: pointers it keeps.
    HashStringBase<32>* Ended(const HashStringBase<32>& animation) {
        // The argument is often a temporary, so it is copied into a member whose address stays
        // good after this call. The next Ended() overwrites it. Key() has a member of its own, so
        // both can serve in one call.
        ended = animation;
        return &ended;
    }
    HashStringBase<32>* Key(const char* name) {
        key = HashStringBase<32>(name);
        return &key;
    }
    HashStringBase<32> ended;
    HashStringBase<32> key;

    FastPanelDialog* panel = nullptr;
};

// The button goes from 1 to 1.5, to 2 and back to 1. A speed outside this ring, such as 1.25, is
// kept and shows neither indicator, yet it blinks because it is faster than 1.
TEST_F(FastPanelTest, SpeedCyclesAndOnlyAFasterSpeedBlinks) {
    const struct {
        float before;
        float after;
        bool sp15, sp2, blinking;
        const wchar_t* logged;
    } cases[] = {
        {1.0f, 1.5f, true, false, true, L"Game speed 1.5x."},
        {1.5f, 2.0f, false, true, true, L"Game speed 2x."},
        {2.0f, 1.0f, false, false, false, L"Game speed 1x."},
        {1.25f, 1.25f, false, false, true, L"Game speed 1.25x."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        game->selectedSpeed = c.before;
        // Created inside the loop, the collector sees the lines of this one press, so the count of
        // one holds for each case.
        testsupport::LogLines log;
        panel->ChangeSpeed();
        EXPECT_EQ(game->selectedSpeed, c.after);
        // The player's log names the speed the button left.
        EXPECT_EQ(log.CountContaining(L"Game speed "), 1u);
        EXPECT_TRUE(log.Has(c.logged, engLog::LEVEL_PLAIN));
        EXPECT_EQ(Visible("sp15"), c.sp15);
        EXPECT_EQ(Visible("sp2"), c.sp2);
        engTimer* blink = Blink();
        ASSERT_EQ(blink != nullptr && blink->IsRunning(), c.blinking);
        if (!c.blinking) continue;
        EXPECT_FLOAT_EQ(blink->GetInterval(), 2.5f);
        EXPECT_LE(blink->GetRepeatCount(), 0) << "repeats without end";
    }
}

// In a network game a speed of 1 is lifted to 1.5 while 2 is kept. UpdateSpeedButtons() thus
// changes the game's selected speed too, not just the indicators.
TEST_F(FastPanelTest, ANetworkGameRaisesTheSlowestSpeed) {
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(false);
    game->selectedSpeed = 1.0f;
    panel->UpdateSpeedButtons();
    EXPECT_EQ(game->selectedSpeed, 1.5f);
    EXPECT_TRUE(Visible("sp15"));
    game->selectedSpeed = 2.0f;
    panel->UpdateSpeedButtons();
    EXPECT_EQ(game->selectedSpeed, 2.0f);
}

// A blink takes two seconds, one down to an alpha of 0.1 and one back up to 1.
TEST_F(FastPanelTest, TheBlinkFadesTheShownSpeedOutAndBackOnceAtATime) {
    game->selectedSpeed = 1.5f;
    panel->UpdateSpeedButtons();
    engLayout* layout = panel->GetLayout();
    panel->BlinkSpeedButton();
    ASSERT_EQ(layout->GetAnimationCount(), 1);
    panel->BlinkSpeedButton();
    EXPECT_EQ(layout->GetAnimationCount(), 1) << "a running blink is not doubled";
    Animate(1.0f);
    EXPECT_NEAR(Find("sp15")->GetAlpha(), 0.1f, 0.02f);
    Animate(1.0f);
    EXPECT_NEAR(Find("sp15")->GetAlpha(), 1.0f, 0.02f);
    // A little more time, so that the finished animation has further updates in which to be
    // removed.
    Animate(0.2f);
    EXPECT_EQ(layout->GetAnimationCount(), 0);
    // At speed 2 the other indicator blinks.
    game->selectedSpeed = 2.0f;
    // The indicator is chosen from selectedSpeed at the moment of the blink, as
    // UpdateSpeedButtons() was not called in between. "sp15" has to keep its full alpha.
    panel->BlinkSpeedButton();
    Animate(1.0f);
    EXPECT_NEAR(Find("sp2")->GetAlpha(), 0.1f, 0.02f);
    EXPECT_NEAR(Find("sp15")->GetAlpha(), 1.0f, 0.02f);
}

// The bound is strict: a latency of 0.5 starts nothing, 0.6 does. The warning is at full alpha
// after one second and back at zero by 3.6 s. Until then further calls change nothing, so the
// panel may call this again and again.
TEST_F(FastPanelTest, TheLagWarningStartsAboveHalfASecondAndOnlyOnceItsAnimationEnded) {
    game->multiplayer = 1;
    auto* lobby = new LatencyLobby();
    LobbyInstance::Instance()->SetLobby(lobby);
    engLayout* layout = panel->GetLayout();
    // "slow" is visible in this layout, so it is hidden by hand; otherwise the first check below
    // could not hold.
    Find("slow")->SetFlag(engLayoutObject::FLAG_VISIBLE, false);

    lobby->latency = 0.5f;
    panel->ShowSlowWarning();
    EXPECT_FALSE(Visible("slow"));
    EXPECT_EQ(layout->GetAnimationCount(), 0);

    lobby->latency = 0.6f;
    panel->ShowSlowWarning();
    EXPECT_TRUE(Visible("slow"));
    ASSERT_EQ(layout->GetAnimationCount(), 1);
    Animate(1.0f);
    EXPECT_NEAR(Find("slow")->GetAlpha(), 1.0f, 0.02f);
    panel->ShowSlowWarning();
    EXPECT_EQ(layout->GetAnimationCount(), 1) << "not again while it runs";
    Animate(2.6f);
    EXPECT_NEAR(Find("slow")->GetAlpha(), 0.0f, 0.02f);
    EXPECT_EQ(layout->GetAnimationCount(), 0);
    panel->ShowSlowWarning();
    EXPECT_EQ(layout->GetAnimationCount(), 1) << "again after it ended";

    // Outside a network game the latency is not looked at.
    layout->RemoveAllAnimations();
    // The latency is still 0.6, above the bound, so the multiplayer flag alone holds the warning
    // back.
    game->multiplayer = 0;
    panel->ShowSlowWarning();
    EXPECT_EQ(layout->GetAnimationCount(), 0);
}

// The second page lasts as long as the key is held. In the tech tree and character modes the key
// is ignored and the page stays 0.
TEST_F(FastPanelTest, ControlShowsTheSecondPageInPlayAndInTheInventoryOnly) {
    const struct {
        int mode;
        bool control;
        int page;
    } cases[] = {
        {GameMode::Play, true, 1},       {GameMode::Play, false, 0},    {GameMode::Inventory, true, 1},
        {GameMode::Inventory, false, 0}, {GameMode::TechTree, true, 0}, {GameMode::Character, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.control ? " control" : ""));
        // The two are set together, so that no page change is left over from the case before and
        // the refreshes counted below belong to this one.
        panel->page = panel->refreshedPage = 0;
        game->mode = c.mode;
        engInput::Instance()->control = c.control ? 1 : 0;
        const int before = panel->refreshes;
        panel->Update(0.01f);
        EXPECT_EQ(panel->page, c.page);
        EXPECT_EQ(panel->refreshes - before, c.page == 1 ? 1 : 0) << "a changed page refreshes once";
        // The key has not changed since the last frame, so this one must add no refresh; holding
        // the key would otherwise rebuild the slots frame after frame.
        panel->Update(0.01f);
        EXPECT_EQ(panel->refreshes - before, c.page == 1 ? 1 : 0);
    }
    // The input state is shared, so a key left down would reach the tests that follow.
    engInput::Instance()->control = 0;
}

// A unit is the number of seconds per degree. The first two rows are 70 s apart, and 70 / (75/90)
// is 84 degrees, which leads from -60 to 24; the negative angle is given as 300. At night 10 s
// make 20 degrees, so phase 3 at 10 s has passed 120 and stands at 140. A phase outside 0 to 5
// gives 0.
TEST_F(FastPanelTest, TheDayDialTurnsThroughEveryPhase) {
    // Day 120 s, night 60 s, change 30 s: a day unit of 75/90, a night unit of
    // 0.5.
    const struct {
        float day, night, riseFall;
        int phase;
        float t;
        float angle;
    } cases[] = {
        {120, 60, 30, 0, 10, 300.0f},  // -60 + 360
        {120, 60, 30, 0, 80, 24.0f},
        {120, 60, 30, 1, 10, 84.0f},
        {120, 60, 30, 2, 5, 100.0f},
        {120, 60, 30, 3, 10, 140.0f},
        {120, 60, 30, 4, 10, 260.0f},
        {120, 60, 30, 5, 10, 282.0f},
        {120, 60, 30, 6, 10, 0.0f},
        {120, 60, 30, -1, 10, 0.0f},
        // A unit of 0 or less points at 0 rather than dividing by it.
        {0, 60, 0, 0, 10, 0.0f},
        {0, 60, 0, 5, 10, 0.0f},
        {120, -30, 0, 3, 10, 0.0f},
        {120, 0, 0, 2, 10, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.phase) + " t " + std::to_string(c.t) + " day " +
                     std::to_string(c.day));
        const float angle = FastPanelDialog::DayDialAngle(c.day, c.night, c.riseFall, c.phase, c.t);
        // A division of zero by zero would give NaN, and this check names that cause on its own.
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, c.angle, 1e-3f);
    }
}

// The first update sets the dial at once. After 0.1 s it still shows the old phase, and after
// another 0.11 s, 0.21 in sum, the new one. The angles are those of the table above: phase 3 at 10
// s gives 140 and phase 2 at 5 s gives 100.
TEST_F(FastPanelTest, TheDialIsSetEveryFifthOfASecondFromTheWorldsPhase) {
    Config* config = Config::Instance();
    config->daytime = 120.0f;
    config->nighttime = 60.0f;
    config->risefalltime = 30.0f;
    world->dayPhase = 3;
    world->phaseTimer = 10.0f;
    panel->Update(0.01f);
    EXPECT_NEAR(Find("daytime")->GetAngle(), 140.0f, 1e-3f);
    world->dayPhase = 2;
    world->phaseTimer = 5.0f;
    panel->Update(0.1f);
    EXPECT_NEAR(Find("daytime")->GetAngle(), 140.0f, 1e-3f) << "not before 0.2 s";
    panel->Update(0.11f);
    EXPECT_NEAR(Find("daytime")->GetAngle(), 100.0f, 1e-3f);
}

// The centre is half the viewport plus the scroll times 1.8, taken modulo a tile of 900 by 630. A
// scroll of (100, 50) adds (180, 90) to (512, 384), which gives (692, 474). In the last case -400
// * 1.8 = -720 leaves -90 in y.
TEST_F(FastPanelTest, FirefliesGoToNineTiledPlaces) {
    const struct {
        vec2<float> scroll;
        vec2<int> viewport;
        vec2<float> centre;
    } cases[] = {
        {{0.0f, 0.0f}, {1024, 768}, {512.0f, 384.0f}},
        {{100.0f, 50.0f}, {1024, 768}, {692.0f, 474.0f}},
        // fmod keeps the sign: -1000 * 1.8 = -1800 is a whole tile in x.
        {{-1000.0f, -400.0f}, {800, 600}, {400.0f, 300.0f - 90.0f}},
    };
    for (const auto& c : cases) {
        vec2<float> places[9];
        FastPanelDialog::FireflyPlaces(c.scroll, c.viewport, places);
        int n = 0;
        // The loops fix the order of the places: row by row, with x running fastest. places[0]
        // lies one tile left of and above the centre, and places[4] is the centre itself.
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j, ++n) {
                EXPECT_NEAR(places[n].x, c.centre.x + 900.0f * j, 1e-2f);
                EXPECT_NEAR(places[n].y, c.centre.y + 630.0f * i, 1e-2f);
            }
    }
}

TEST_F(FastPanelTest, OpenRegistersElevenSpineButtonsAndHideRemovesThem) {
    GameSettings::Instance()->showMinimap = false;
    // Set to 1 beforehand, so that Open() has something to reset: the checks below expect mode 0
    // and the idle animation that belongs to it.
    game->siegeMode = 1;
    panel->Open();
    SpineLayoutManager* spines = SpineLayoutManager::Instance();
    for (const char* name : kSpineNames) EXPECT_NE(spines->Find(HashStringBase<32>(name)), nullptr) << name;
    // Together with the lookups by name this shows that the panel registers these eleven buttons
    // and no further ones.
    EXPECT_EQ(spines->buttons.size(), 11u);
    EXPECT_EQ(Playing("siege"), FastPanelDialog::ANI_2_IDLE);
    EXPECT_EQ(Playing("rest"), FastPanelDialog::ANI_OFF);
    EXPECT_EQ(Playing("eat"), FastPanelDialog::ANI_OFF);
    EXPECT_EQ(Playing("diary"), FastPanelDialog::ANI_IDLE);
    EXPECT_EQ(game->siegeMode, 0);
    EXPECT_EQ(spines->Find(HashStringBase<32>("tech_tree"))->anchor, Find("spine_ctree"));
    // Every holder hides but the equipment's.
    for (const char* holder : {"spine_siege", "spine_marks", "spine_ctree", "spine_diary", "spine_rest", "spine_eat",
                               "spine_control", "spine_equip1", "spine_inv", "spine_minimap"})
        EXPECT_FALSE(Visible(holder)) << holder;
    EXPECT_TRUE(Visible("spine_equip"));
    EXPECT_TRUE(Visible("minimap_but")) << "the map is off";
    EXPECT_FALSE(MiniMap::Instance()->shown);
    EXPECT_FALSE(Visible("build_group"));
    EXPECT_TRUE(panel->IsShown());

    // Another panel's button stays.
    spines->Add("main", new SpineButton(nullptr, "none"));
    panel->Hide();
    for (const char* name : kSpineNames) EXPECT_EQ(spines->Find(HashStringBase<32>(name)), nullptr) << name;
    EXPECT_NE(spines->Find(HashStringBase<32>("main")), nullptr);
    EXPECT_FALSE(panel->IsShown());
}

// The buttons call back into the panel that opened them: a panel that goes
// without being hidden takes its own along, and leaves a later panel's.
TEST_F(FastPanelTest, APanelThatGoesUnhiddenTakesOnlyItsOwnButtonsAlong) {
    SpineLayoutManager* spines = SpineLayoutManager::Instance();
    Ref<FastPanelDialog> earlier(new FastPanelDialog());
    earlier->Open();
    // The second panel registers the same names, so the entries now belong to it, although the
    // earlier panel is still alive.
    panel->Open();
    earlier.Reset();
    for (const char* name : kSpineNames) {
        const SpineButton* button = spines->Find(HashStringBase<32>(name));
        ASSERT_NE(button, nullptr) << name;
        // callbackOwner tells the panels apart: the earlier one, on its way out, has to leave
        // buttons that another panel owns.
        EXPECT_EQ(button->callbackOwner, static_cast<void*>(panel)) << name;
    }

    Ref<FastPanelDialog> last(new FastPanelDialog());
    // This panel takes the names over from the fixture's, so none of them is left once it is
    // destroyed.
    last->Open();
    last.Reset();
    for (const char* name : kSpineNames) EXPECT_EQ(spines->Find(HashStringBase<32>(name)), nullptr) << name;
    // A button left behind would call into the destroyed panel during this update.
    spines->Update(10.0f);
}

// The events list draws on the panel's layout without owning it: a panel
// that goes first leaves it without a layout, never with a freed one, and
// a later panel's layout stays.
TEST_F(FastPanelTest, APanelThatGoesLeavesTheEventsListWithoutItsLayout) {
    Ref<FastPanelDialog> gone(new FastPanelDialog());
    gone->Open();
    ASSERT_NE(gone->GetLayout(), nullptr);
    // The constructor also makes the object the one that EventsManager::Instance() returns; the
    // second half of the test relies on that.
    EventsManager* events = new EventsManager(gone->GetLayout());
    events->enabled = true;
    gone.Reset();
    EXPECT_EQ(events->panel, nullptr);
    // Marked as out of date, the list has a reason to draw in the update below, which must then
    // cope with having no layout.
    events->panelUpToDate = false;
    events->Update(0.1f);

    new EventsManager(panel->GetLayout());
    Ref<FastPanelDialog> other(new FastPanelDialog());
    other->Open();
    other.Reset();
    // Here the list draws on the fixture's panel while another panel goes. The pointer has to
    // stay, so a panel may clear it only if it is its own layout.
    EXPECT_EQ(EventsManager::Instance()->panel, panel->GetLayout());
    EventsManager::ClearInstance();
}

// Numbers and modes cross over. A press in mode 0 plays "2" and sets mode 1, whose idle is
// "1_idle"; a press in mode 1 plays "1" and leads back to "2_idle". Mode 2 ignores the press. The
// idle starts when OnSiegeButtonEvent() hears that the press animation has ended.
TEST_F(FastPanelTest, SiegeButtonAndPushAnimationsEndInTheirIdles) {
    panel->Open();
    const struct {
        int mode;
        const char* plays;
        int modeAfter;
    } presses[] = {{0, "2", 1}, {1, "1", 0}, {2, "2_idle", 2}};
    for (const auto& c : presses) {
        SCOPED_TRACE(c.mode);
        // Each press starts from a known idle, so the one that does nothing can be told by
        // "2_idle" still playing.
        SpineLayoutManager::Instance()->Play(HashStringBase<32>("siege"), FastPanelDialog::ANI_2_IDLE, true, 0.0f);
        game->siegeMode = c.mode;
        panel->ToggleSiege();
        EXPECT_EQ(Playing("siege"), HashStringBase<32>(c.plays));
        EXPECT_EQ(game->siegeMode, c.modeAfter);
    }
    panel->OnSiegeButtonEvent(Ended(FastPanelDialog::ANI_2));
    EXPECT_EQ(Playing("siege"), FastPanelDialog::ANI_1_IDLE);
    panel->OnSiegeButtonEvent(Ended(FastPanelDialog::ANI_1));
    EXPECT_EQ(Playing("siege"), FastPanelDialog::ANI_2_IDLE);
    // The end of an idle is not the end of a press, so the button keeps what it plays.
    panel->OnSiegeButtonEvent(Ended(FastPanelDialog::ANI_IDLE));
    EXPECT_EQ(Playing("siege"), FastPanelDialog::ANI_2_IDLE);

    // A loaded game's siege mode shows in the idle animation.
    const struct {
        int mode;
        HashStringBase<32> idle;
    } loaded[] = {{1, FastPanelDialog::ANI_1_IDLE}, {0, FastPanelDialog::ANI_2_IDLE}, {3, FastPanelDialog::ANI_2_IDLE}};
    for (const auto& c : loaded) {
        game->siegeMode = c.mode;
        // Mode 1 rests in "1_idle"; a value such as 3 falls back to the idle of mode 0.
        panel->UpdateSiegeButton();
        EXPECT_EQ(Playing("siege"), c.idle) << c.mode;
    }

    // A push ends in idle, looping; another event leaves the button alone.
    SpineLayoutManager::Instance()->Play(HashStringBase<32>("diary"), FastPanelDialog::ANI_PUSH, false, 0.0f);
    panel->OnSpineButtonEvent(Ended(HashStringBase<32>("on")), Key("diary"));
    EXPECT_EQ(Playing("diary"), FastPanelDialog::ANI_PUSH);
    panel->OnSpineButtonEvent(Ended(FastPanelDialog::ANI_PUSH), Key("diary"));
    EXPECT_EQ(Playing("diary"), FastPanelDialog::ANI_IDLE);
    // The idle has to repeat, because nothing else would start it again once it had run through.
    EXPECT_TRUE(SpineLayoutManager::Instance()->Find(HashStringBase<32>("diary"))->pendingLoop);
}

TEST_F(FastPanelTest, TheMapButtonsPushShowsTheMapAndClosingBringsTheButtonBack) {
    GameSettings::Instance()->showMinimap = false;
    panel->Open();
    ASSERT_TRUE(Visible("minimap_but"));
    // For this button the end of the push does more than start the idle: it shows the map, hides
    // the button and stores the choice in the settings. The test reports the end itself instead of
    // running the animation.
    panel->OnSpineButtonEvent(Ended(FastPanelDialog::ANI_PUSH), Key("minimap_but"));
    EXPECT_TRUE(MiniMap::Instance()->shown);
    EXPECT_FALSE(Visible("minimap_but"));
    EXPECT_TRUE(GameSettings::Instance()->showMinimap);
    EXPECT_EQ(Playing("minimap_but"), FastPanelDialog::ANI_IDLE);

    // The reverse of the push, including the stored setting, so the map stays closed when the
    // panel is opened again.
    panel->CloseMinimap();
    EXPECT_FALSE(MiniMap::Instance()->shown);
    EXPECT_TRUE(Visible("minimap_but"));
    EXPECT_FALSE(GameSettings::Instance()->showMinimap);

    // With the map on, Open leaves its button hidden.
    GameSettings::Instance()->showMinimap = true;
    // The panel is opened a second time without being hidden, and reads the setting anew.
    panel->Open();
    EXPECT_FALSE(Visible("minimap_but"));
    EXPECT_TRUE(MiniMap::Instance()->shown);
}

// From a width of 1600 on, the top is -(height / 2 + 10): a height of 200 gives -110 and 300 gives
// -160. Below that it is -180 whatever the height, as the case at 1599 shows.
TEST_F(FastPanelTest, TheMinimapSitsByTheViewportWidth) {
    const struct {
        float height;
        int width;
        float top;
    } cases[] = {{200.0f, 1600, -110.0f}, {300.0f, 1920, -160.0f}, {200.0f, 1599, -180.0f}, {300.0f, 800, -180.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(FastPanelDialog::MinimapTop(c.height, c.width), c.top) << c.width;
}

// The button grows to 1.1 in 0.2 s and is back at 1 after another 0.15 s. Each function raises its
// own counter by one and leaves the other's alone.
TEST_F(FastPanelTest, PulsesGrowTheButtonsAndShrinkThemBack) {
    for (const char* var : {"inventory", "characters"}) {
        SCOPED_TRACE(var);
        panel->GetLayout()->RemoveAllAnimations();
        const int inventoryBefore = panel->inventoryPulses;
        const int charactersBefore = panel->charactersPulses;
        if (std::string(var) == "inventory")
            panel->PulseInventoryButton();
        else
            panel->PulseCharactersButton();
        EXPECT_EQ(panel->inventoryPulses - inventoryBefore, std::string(var) == "inventory" ? 1 : 0);
        EXPECT_EQ(panel->charactersPulses - charactersBefore, std::string(var) == "characters" ? 1 : 0);
        Animate(0.2f);
        EXPECT_NEAR(Find(var)->GetScale().x, 1.1f, 1e-3f);
        Animate(0.15f);
        EXPECT_NEAR(Find(var)->GetScale().x, 1.0f, 1e-3f);
    }
}

TEST_F(FastPanelTest, VisibilityOperationsReachTheirObjects) {
    const struct {
        // Lambdas without captures convert to plain function pointers, so the table can hold each
        // operation next to the object it acts on.
        void (*show)(FastPanelDialog*, bool);
        const char* var;
    } cases[] = {{[](FastPanelDialog* p, bool v) { p->ShowDownPanel(v); }, "downpanel"},
                 {[](FastPanelDialog* p, bool v) { p->ShowUi(v); }, "ui"},
                 {[](FastPanelDialog* p, bool v) { p->ShowFastPanel(v); }, "fpanel"}};
    for (const auto& c : cases) {
        c.show(panel, false);
        EXPECT_FALSE(Visible(c.var)) << c.var;
        c.show(panel, true);
        EXPECT_TRUE(Visible(c.var)) << c.var;
    }
    // No worker yet: "characters" stays hidden whatever the permission.
    panel->SetDialogButtons(true, true);
    EXPECT_TRUE(Visible("inventory"));
    EXPECT_FALSE(Visible("characters"));
    // The first argument is for "inventory" and the second for "characters". The permission is
    // stored even while the button stays hidden for want of a worker, which is why
    // dialogButtons[1] is true below.
    panel->SetDialogButtons(false, true);
    EXPECT_FALSE(Visible("inventory"));
    EXPECT_FALSE(panel->dialogButtons[0]);
    EXPECT_TRUE(panel->dialogButtons[1]);
}

// The points are chosen so that the area's hit test passes for both, and what differs is whether
// the layout has an object there.
TEST_F(FastPanelTest, ThePointerOverTheSlotsIsTakenByItsKind) {
    Ref<SlotAreaPanel> slots(new SlotAreaPanel());
    slots->Open();
    engLayout* layout = slots->GetLayout();
    const struct {
        int kind;
        vec2<int> at;
        bool consumed;
        bool focused;  // the layout took a press
    } cases[] = {
        // A release without a drag reaches the layout as a press.
        {IEngine::MOUSE_LEFT_UP, {330, 730}, true, true},
        {IEngine::MOUSE_LEFT_UP, {450, 730}, false, false},
        // Another kind is consumed over an object, without the layout.
        {IEngine::MOUSE_LEFT_DOWN, {330, 730}, true, false},
        {IEngine::MOUSE_RIGHT_DOWN, {450, 730}, false, false},
        // A move falls through to the layout, which takes no move.
        {IEngine::MOUSE_MOVE, {330, 730}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.at.x));
        // The focus is how the test sees that the layout took a press. It is emptied for each
        // case, as the first one leaves it set.
        layout->SetFocus(nullptr);
        EXPECT_EQ(slots->OnInput(c.kind, c.at.x, c.at.y), c.consumed);
        EXPECT_EQ(layout->GetFocus() != nullptr, c.focused);
    }
}

TEST_F(FastPanelTest, PointerOverARevealedCellReachesTheObjectHints) {
    LoadFixtureBlocks();
    Map({"....", "....", "....", "...."});
    world->scroll = vec2<float>();
    panel->Open();
    LayoutHintInGameObj& hints = *panel->objectHints;
    // The cell is derived from the screen point, so the test does not depend on the size at which
    // cells are drawn.
    const vec2<int> cell = world->ScreenToCellPoint(vec2<float>(40.0f, 40.0f));
    ASSERT_NE(world->CellAt(cell.x, cell.y), nullptr);
    hints.SetObjectHint(cell, L"Here");
    panel->OnInput(IEngine::MOUSE_MOVE, 40, 40);
    EXPECT_EQ(hints.current, 0);

    // An unrevealed cell keeps its secret; another mode takes no hints.
    hints.current = -1;
    // Flag 2 marks the cell as not revealed. current was put back to -1 just before, so a hint
    // found here would show as 0.
    world->SetCellFlags(cell.x, cell.y, 2);
    panel->OnInput(IEngine::MOUSE_MOVE, 40, 40);
    EXPECT_EQ(hints.current, -1);
    // The cell is revealed again, so the change of mode is the one thing left that can hold the
    // hint back.
    world->ClearCellFlags(cell.x, cell.y, 2);
    game->mode = GameMode::Inventory;
    panel->OnInput(IEngine::MOUSE_MOVE, 40, 40);
    EXPECT_EQ(hints.current, -1);
}

class ObjectHintsTest : public FastPanelTest {
protected:
    ObjectHintsTest() {
        LoadFixtureBlocks();
        Map({"..........", "..........", "..........", "..........", "..........", "..........", "..........",
             "..........", "..........", ".........."});
        // Without scrolling, the small map stays within the screen range that Point() searches.
        world->scroll = vec2<float>();
        hints = panel->objectHints.Get();
    }
    // A screen point inside the cell, whatever the view's zoom.
    vec2<int> Point(int x, int y) const {
        // Tries screen points in steps of 2 pixels until one falls into the cell. The first hit
        // lies close to the cell's upper left edge, so 2 pixels are added each way to get off that
        // edge.
        for (int sy = 0; sy < 2000; sy += 2)
            for (int sx = 0; sx < 2000; sx += 2) {
                const vec2<int> cell =
                    world->ScreenToCellPoint(vec2<float>(static_cast<float>(sx), static_cast<float>(sy)));
                if (cell.x == x && cell.y == y) return vec2<int>(sx + 2, sy + 2);
                // Columns grow with sx, so the rest of this row of pixels cannot match any more.
                if (cell.x > x) break;
            }
        // The failure is recorded but the test goes on, with the screen origin as its point.
        ADD_FAILURE() << "no point for " << x << "," << y;
        return vec2<int>();
    }
    // Sets the shared input state as well as the event's coordinates, so that both name the same
    // point, as with a real event.
    void Pointer(int kind, int x, int y) {
        const vec2<int> p = Point(x, y);
        engInput::Instance()->pointer = p;
        hints->OnPointer(kind, p.x, p.y);
    }

    LayoutHintInGameObj* hints = nullptr;
};

TEST_F(ObjectHintsTest, AnEntryCoversItsRectangleOfCellsAndTheEarlierWins) {
    // The rectangle is an offset from the entry's cell and an extent that counts the cells after
    // the first. Around (5, 5) it starts at 5 - 1 = 4 and ends at 4 + 2 = 6, so 4 to 6 are covered
    // on both axes and 3 and 7 are not. A single-cell entry has an extent of 0.
    const int block[4] = {-1, -1, 2, 2};
    hints->SetObjectHintRect(vec2<int>(5, 5), block, L"Block");
    // This cell lies inside the block's rectangle too. The lookup returns the lowest matching
    // index, so (6, 6) gives entry 0.
    hints->SetObjectHint(vec2<int>(6, 6), L"Corner");
    hints->SetObjectHint(vec2<int>(8, 8), L"Alone");
    const struct {
        int x, y;
        int entry;
    } cases[] = {{4, 4, 0},  {5, 5, 0},  {6, 4, 0}, {4, 6, 0},  {6, 6, 0},  {3, 5, -1},
                 {7, 5, -1}, {5, 7, -1}, {8, 8, 2}, {8, 9, -1}, {9, 8, -1}, {7, 7, -1}};
    for (const auto& c : cases) EXPECT_EQ(hints->EntryAt(vec2<int>(c.x, c.y)), c.entry) << c.x << "," << c.y;
}

TEST_F(ObjectHintsTest, RemovingMovesTheLastIntoThePlaceAndANewTextKeepsPlaceAndRectangle) {
    const int wide[4] = {0, 0, 3, 0};
    hints->SetObjectHint(vec2<int>(1, 1), L"First");
    hints->SetObjectHintRect(vec2<int>(2, 2), wide, L"Second");
    hints->SetObjectHint(vec2<int>(3, 3), L"Third");

    hints->SetObjectHintRect(vec2<int>(2, 2), wide, L"Changed");
    const int other[4] = {-2, -2, 1, 1};
    // An entry is known by its exact cell. Setting it again replaces the text but not the
    // rectangle, so this different one is ignored and rx and rw keep their 0 and 3.
    hints->SetObjectHintRect(vec2<int>(2, 2), other, L"Again");
    ASSERT_EQ(hints->entries.size(), 3u);
    EXPECT_EQ(hints->entries[1].text, L"Again");
    EXPECT_EQ(hints->entries[1].rw, 3) << "the rectangle stays";
    EXPECT_EQ(hints->entries[1].rx, 0);

    hints->RemoveObjectHint(vec2<int>(7, 7));
    EXPECT_EQ(hints->entries.size(), 3u) << "an absent cell is ignored";
    // Entry 0 goes and the last one, "Third", takes its place, while "Again" stays at 1. An index
    // is therefore good only until the next removal, and the order in which overlapping entries
    // win can change.
    hints->RemoveObjectHint(vec2<int>(1, 1));
    ASSERT_EQ(hints->entries.size(), 2u);
    EXPECT_EQ(hints->entries[0].text, L"Third");
    EXPECT_EQ(hints->entries[1].text, L"Again");

    hints->ClearObjectHints();
    EXPECT_TRUE(hints->entries.empty());
}

// The first event over an entry just remembers it in current, and the second one shows the text.
// Moving on within the cell keeps it shown, and reaching a cell without an entry hides it and sets
// current back to -1.
TEST_F(ObjectHintsTest, WithThePanelsModesTheTextShowsAtTheSecondEventFollowsAndHidesOnLeaving) {
    ASSERT_NE(hints->GetHintObject(), nullptr);
    hints->SetObjectHint(vec2<int>(2, 2), L"Ore here");
    Pointer(IEngine::MOUSE_MOVE, 2, 2);
    EXPECT_EQ(hints->current, 0);
    EXPECT_FALSE(hints->IsShown());
    Pointer(IEngine::MOUSE_MOVE, 2, 2);
    EXPECT_TRUE(hints->IsShown());
    const vec2<float> first = hints->GetHintObject()->GetPosition();
    const vec2<int> p = Point(2, 2);
    // The offset of (7, 5) is small enough to stay in the same cell, so the entry does not change
    // while the position does.
    engInput::Instance()->pointer = vec2<int>(p.x + 7, p.y + 5);
    hints->OnPointer(IEngine::MOUSE_MOVE, p.x + 7, p.y + 5);
    EXPECT_TRUE(hints->IsShown());
    EXPECT_NE(hints->GetHintObject()->GetPosition().x, first.x) << "the hint follows the pointer";
    // A press shows nothing new in click mode 0.
    Pointer(IEngine::MOUSE_LEFT_DOWN, 2, 2);
    EXPECT_TRUE(hints->IsShown());
    Pointer(IEngine::MOUSE_MOVE, 5, 5);
    EXPECT_FALSE(hints->IsShown());
    EXPECT_EQ(hints->current, -1);
    // Disabled, the entry is not shown.
    hints->SetDisabled(true);
    Pointer(IEngine::MOUSE_MOVE, 2, 2);
    // Sent twice, because even an enabled hint needs the second event to show.
    Pointer(IEngine::MOUSE_MOVE, 2, 2);
    EXPECT_FALSE(hints->IsShown());
}

class FastPanelInTheGameTest : public gametest::PlayingGameTest {};

TEST_F(FastPanelInTheGameTest, APlayedLevelHasThePanelOpenWithItsSpineButtons) {
    // Unlike the tests above, this one runs on the panel layout that the game ships, so it also
    // checks that the objects asked for by name exist there.
    Load();
    Play();
    ASSERT_NE(game->hud, nullptr);
    SpineLayoutManager* spines = SpineLayoutManager::Instance();
    for (const char* name : kSpineNames) EXPECT_NE(spines->Find(HashStringBase<32>(name)), nullptr) << name;
    EXPECT_EQ(spines->Find(HashStringBase<32>("siege"))->anchor, game->hud->GetLayout()->FindObject("spine_siege"));
    ASSERT_EQ(game->selectedSpeed, 1.0f);
    game->hud->ChangeSpeed();
    EXPECT_EQ(game->selectedSpeed, 1.5f);
    engLayoutObject* sp15 = game->hud->GetLayout()->FindObject("sp15");
    ASSERT_NE(sp15, nullptr) << "the shipped panel has its speed indicator";
    EXPECT_TRUE(sp15->GetFlag(engLayoutObject::FLAG_VISIBLE));
    // selectedSpeed holds the player's choice at once; gameSpeed follows while the game runs, so
    // it is read after two steps.
    Step(2);
    EXPECT_EQ(game->gameSpeed, 1.5f);
    ASSERT_NE(TimerManager::Instance()->FindTimer("speed_blink"), nullptr);
    EXPECT_TRUE(TimerManager::Instance()->FindTimer("speed_blink")->IsRunning());
}

}  // namespace

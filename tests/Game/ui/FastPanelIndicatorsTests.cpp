// The panel's indicators: quests, population, mana, money, experience and
// level, the wave bar, the timers, the new-item badges, and the notices that
// ask the panel for them.
#include <gtest/gtest.h>

#include <string>

#include "FastPanelFixture.h"
#include "data/LevelConfig.h"
#include "framework/core/engTimer.h"
#include "framework/core/engMemoryFile.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"

namespace {

using paneltest::PanelTest;

// Going from 0 to 3 and back to 0 checks that the text hides again once the quests are gone. The
// argument is compared while the text is visible; what a hidden counter holds is left open.
TEST_F(PanelTest, QuestCountShowsOnlyWithActiveQuests) {
    for (int n : {0, 3, 0}) {
        SCOPED_TRACE(n);
        QuestsManager::Instance()->activeQuests.clear();
        for (int i = 0; i < n; ++i)
            QuestsManager::Instance()->activeQuests.push_back(Ref<QuestInstance>(new QuestInstance()));
        panel->RefreshQuestCount();
        EXPECT_EQ(Visible("quest_count"), n > 0);
        if (n > 0) {
            EXPECT_EQ(Argument("quest_count", 1), std::to_string(n));
        }
    }
}

// Two dwarves are the smallest roster that offers browsing: 0 and 1 hide both arrows, 2 shows
// them. The count goes to the text and to the "PopHint" hint alike. The up_panel position of (0,
// 0) is the ordinary counterpart of the 150 pixels on a biome level.
TEST_F(PanelTest, PopulationCountsTheLivingAndBrowsesOnlyAmongTwoOrMore) {
    const struct {
        int workers;
        bool browse;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workers);
        AIManager::Instance()->workers.clear();
        for (int i = 0; i < c.workers; ++i) AddWorker(static_cast<uint32_t>(i + 1));
        panel->RefreshPopulation();
        EXPECT_EQ(Visible("next"), c.browse);
        EXPECT_EQ(Visible("prev"), c.browse);
        EXPECT_EQ(Argument("char_count", 1), std::to_string(c.workers));
        EXPECT_EQ(panel->hintTexts["PopHint"], std::to_wstring(c.workers));
        EXPECT_TRUE(Visible("population"));
        EXPECT_FALSE(Visible("population_biome"));
        EXPECT_EQ(Object("up_panel")->GetPosition(), vec2<float>(0.0f, 0.0f));
    }
}

// The first case offers the call, and the others change one input each and lose it. A call needs a
// living dwarf, none already called, and fewer announced dwarves than members: with one member, 0
// announced is offered and 1 is not.
TEST_F(PanelTest, ABiomeLevelMovesTheUpperPanelAndOffersACallUnderItsConditions) {
    // The flag sits in a singleton that PanelTest's destructor does not clear, so the test sets it
    // back at its end. The checks in between are EXPECTs, which do not leave the test early.
    LevelConfig::Instance()->isBiome = true;
    AIManager* board = AIManager::Instance();
    AddWorker(1);
    // The offline lobby: this player alone.
    const struct {
        const char* why;
        int living;
        int announced;
        int called;
        bool offered;
    } cases[] = {{"one dwarf, one member", 1, 0, 0, true},
                 {"no dwarf", 0, 0, 0, false},
                 {"a call pending", 1, 0, 1, false},
                 {"as many announced as members", 1, 1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        board->workers.clear();
        for (int i = 0; i < c.living; ++i) AddWorker(static_cast<uint32_t>(i + 1));
        board->newWorkerCount = c.announced;
        board->biomeWorkersLeft = c.called;
        panel->RefreshPopulation();
        EXPECT_EQ(Visible("call_dwarf"), c.offered);
        EXPECT_EQ(Object("up_panel")->GetPosition(), vec2<float>(150.0f, 0.0f));
        EXPECT_TRUE(Visible("population_biome"));
        EXPECT_FALSE(Visible("population"));
        EXPECT_EQ(Argument("char_count_biome", 1), std::to_string(c.living));
        // This stays at 1 even in the case without a dwarf, so it does not follow the living count
        // checked above it.
        EXPECT_EQ(Argument("all_count", 1), "1");
    }
    LevelConfig::Instance()->isBiome = false;
}

// 12.9 is shown as 12: the fraction is cut, not rounded. Argument 1 is the current amount and
// argument 2 the maximum.
TEST_F(PanelTest, ManaShowsWholeNumbers) {
    game->mana = 12.9f;
    game->maxMana = 50.0f;
    panel->UpdateManaCount();
    EXPECT_EQ(Argument("mana_count", 1), "12");
    EXPECT_EQ(Argument("mana_count", 2), "50");
}

// Both parts are padded to two digits, so (0, 5) reads 00:05. Negative values mean that there is
// no time to show: the object hides, and the hint becomes a single space instead of keeping the
// old time.
TEST_F(PanelTest, ManaTimerHintsMinutesAndSecondsOrHides) {
    panel->UpdateManaTimer(0, 5);
    EXPECT_EQ(panel->hintTexts["manaHint"], L"00:05");
    panel->UpdateManaTimer(12, 30);
    EXPECT_EQ(panel->hintTexts["manaHint"], L"12:30");
    EXPECT_TRUE(Visible("mana_timer"));
    panel->UpdateManaTimer(-1, -1);
    EXPECT_FALSE(Visible("mana_timer"));
    EXPECT_EQ(panel->hintTexts["manaHint"], L" ");
}

TEST_F(PanelTest, MoneyIsRedrawnOnlyWhenItsAmountChanged) {
    Stock("money", 40);
    panel->RefreshMoney();
    EXPECT_EQ(Argument("money", 1), "40");
    // The marker goes straight into the text, past the panel. It survives the next call because
    // the stock still equals the amount drawn last, 40; a needless redraw would replace it.
    Object("money")->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromString("untouched"));
    panel->OnResourcesChanged();
    EXPECT_EQ(Argument("money", 1), "untouched");
    Stock("money", 41);
    panel->OnResourcesChanged();
    EXPECT_EQ(Argument("money", 1), "41");
    EXPECT_EQ(panel->cachedMoney, 41);
}

// The span is the experience from the start of the level to the next one. At 150 of 200 with a
// span of 100 the level began at 100, so 50 of 100 is done and the bar stands at 0.5. A span of
// zero or less gives a full bar.
TEST_F(PanelTest, TheExperienceBarFillsByTheSpanAndIsFullWithoutOne) {
    const struct {
        int experience, next, span;
        float fill;
        const wchar_t* hint;
    } cases[] = {{150, 200, 100, 0.5f, L"150/200"},
                 {200, 200, 100, 1.0f, L"200/200"},
                 // The last level has no span: a full bar, no division by it.
                 {500, 500, 0, 1.0f, L"500/500"},
                 {10, 20, -5, 1.0f, L"10/20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        panel->UpdateExpBar(c.experience, c.next, c.span);
        EXPECT_FLOAT_EQ(BarValue("exp_bar"), c.fill);
        EXPECT_EQ(panel->hintTexts["exp_bar"], c.hint);
        EXPECT_TRUE(Visible("exp_bar"));
        EXPECT_FALSE(Visible("exp_bar_fake"));
    }
    // A biome level keeps its bar as it is.
    LevelConfig::Instance()->isBiome = true;
    // On an ordinary level this would give 0.5 and "150/200". The expected 1.0 and "10/20" are
    // what the last case of the table left behind, so a case added at its end changes them too.
    panel->UpdateExpBar(150, 200, 100);
    EXPECT_FLOAT_EQ(BarValue("exp_bar"), 1.0f);
    EXPECT_EQ(panel->hintTexts["exp_bar"], L"10/20");
    LevelConfig::Instance()->isBiome = false;
}

TEST_F(PanelTest, ALevelUpPopsTheLevelAndStopsItsEffectAfterItsTimer) {
    // With true as the second argument the number is written and no effect starts: no timer and no
    // animation.
    panel->SetLevel(4, true);
    EXPECT_EQ(Argument("level", 1), "4");
    EXPECT_EQ(TimerManager::Instance()->FindTimer("stop1"), nullptr);
    EXPECT_FALSE(layout->HasAnimations());

    // With false the call also shows level_up and starts the timer "stop1", which ends the effect.
    panel->SetLevel(5, false);
    EXPECT_EQ(Argument("level", 1), "5");
    EXPECT_TRUE(Visible("level_up"));
    engTimer* stop = TimerManager::Instance()->FindTimer("stop1");
    ASSERT_NE(stop, nullptr);
    EXPECT_FLOAT_EQ(stop->GetInterval(), 1.5f);
    // The number grows to three times its size in the first 0.2 s and is back at 1 after the next
    // 0.2 s. The steps match these halves, so each check falls on the end of one.
    const struct {
        float dt;
        float scale;
    } steps[] = {{0.2f, 3.0f}, {0.2f, 1.0f}};
    for (const auto& s : steps) {
        layout->Update(s.dt);
        EXPECT_NEAR(Object("level")->GetScale().x, s.scale, 0.02f);
    }
    // The timers are advanced apart from the layout. 1.6 s passes the interval of 1.5 s in one
    // step, after which the manager no longer knows the timer.
    TimerManager::Instance()->Update(1.6f);
    EXPECT_EQ(TimerManager::Instance()->FindTimer("stop1"), nullptr);
}

// A second panel is used because the game holds the fixture's own. Its three effects leave the
// timers "stop", "stop1" and "stop2" behind, which outlive the panel in the shared manager and so
// must be stopped when it is destroyed.
TEST_F(PanelTest, APanelGoneLeavesNoEffectTimerCallingIt) {
    Ref<FastPanelDialog> other(new FastPanelDialog());
    other->Open();
    other->SetLevel(2, false);
    other->ShowManaUp();
    other->ShowExpGain(500, 3);
    other.Reset();
    for (const char* name : {"stop", "stop1", "stop2"}) {
        engTimer* timer = TimerManager::Instance()->FindTimer(name);
        ASSERT_NE(timer, nullptr) << name;
        // Stopped but still to be found: the panel halts its timers, and they leave the manager at
        // a later update.
        EXPECT_FALSE(timer->IsRunning()) << name;
    }
    // Two seconds are more than the 1.5 s of an effect, so a timer still running would fire into
    // the destroyed panel here.
    TimerManager::Instance()->Update(2.0f);
    EXPECT_EQ(TimerManager::Instance()->FindTimer("stop1"), nullptr);
}

// The size picks the object, and size 3 alone starts the extra effect with its timer "stop". The
// amounts 41, 42 and 43 differ from case to case, so a text with the wrong number is noticed.
TEST_F(PanelTest, ExperienceGainsRiseInTheirSizesObject) {
    const struct {
        int size;
        const char* object;
        bool effect;
    } cases[] = {{1, "small_exp", false}, {2, "normal_exp", false}, {3, "big_exp", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        // A "stop" timer from another case would hide whether this one started its own, so each
        // case begins with a new manager.
        TimerManager::ClearInstance();
        panel->ShowExpGain(40 + c.size, c.size);
        EXPECT_TRUE(Visible(c.object));
        EXPECT_EQ(Argument(Object(c.object)->FindByVar("exp"), 1), std::to_string(40 + c.size));
        EXPECT_TRUE(layout->IsAnimating(Object(c.object)));
        EXPECT_EQ(TimerManager::Instance()->FindTimer("stop") != nullptr, c.effect);
    }
    // A second gain restarts the rise instead of adding one.
    const int before = layout->GetAnimationCount();
    // No time has passed since the loop, so the rise of size 1 is still running. Replacing it
    // keeps the count, while a second one beside it would raise the count by one.
    panel->ShowExpGain(7, 1);
    EXPECT_EQ(layout->GetAnimationCount(), before);
}

// The amounts sit on the two edges: 9 is still small, 10 to 299 is normal, and 300 is big.
// Update() takes the pending amount, shows it in the matching object and sets it back to zero.
TEST_F(PanelTest, PendingExperienceShowsOnceAtTheNextUpdateInItsSize) {
    const struct {
        int pending;
        const char* object;
        bool effect;
    } cases[] = {{9, "small_exp", false}, {10, "normal_exp", false}, {299, "normal_exp", false}, {300, "big_exp", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pending);
        TimerManager::ClearInstance();
        // Animations, timers and visible objects of the previous case are cleared. 10 and 299
        // share an object, so without this the second could pass on what the first had shown.
        layout->RemoveAllAnimations();
        for (const char* gain : {"small_exp", "normal_exp", "big_exp", "exp_up"})
            Object(gain)->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
        panel->pendingExperience = c.pending;
        EXPECT_EQ(panel->Update(0.0f), 0);
        EXPECT_EQ(panel->pendingExperience, 0);
        for (const char* gain : {"small_exp", "normal_exp", "big_exp"})
            EXPECT_EQ(Visible(gain), std::string(gain) == c.object) << gain;
        EXPECT_EQ(Argument(Object(c.object)->FindByVar("exp"), 1), std::to_string(c.pending));
        EXPECT_EQ(Visible("exp_up"), c.effect);
        engTimer* stop = TimerManager::Instance()->FindTimer("stop");
        ASSERT_EQ(stop != nullptr, c.effect);
        if (stop) {
            EXPECT_FLOAT_EQ(stop->GetInterval(), 1.5f);
        }
    }
    // Shown once: the next frame starts no second rise.
    layout->RemoveAllAnimations();
    // Nothing is pending now and the animations were just removed, so a count above zero could
    // come only from a rise started by this call.
    panel->Update(0.0f);
    EXPECT_EQ(layout->GetAnimationCount(), 0);
}

// For the values 0 to 3 the lowest bit of gameModeChoice decides: 1 and 3 show the coop icon, 0
// and 2 the pvp icon, and the two icons exclude each other.
TEST_F(PanelTest, TheMatchTimerShowsItsIconByTheLobbyAndGivesTheBarBack) {
    game->multiplayer = 1;
    auto* lobby = new Lobby();
    // The test keeps the raw pointer to change the choice between cases, so the instance is
    // cleared only after the loop.
    LobbyInstance::Instance()->SetLobby(lobby);
    const struct {
        int options;
        bool coop;
    } cases[] = {{1, true}, {0, false}, {2, false}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        panel->HideBiomeTimer();
        // Made visible by hand, so that ShowBiomeTimer() has something to hide. The bar comes back
        // with the first time given to UpdateBiomeTimer().
        Object("biome_timer_bar")->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
        lobby->gameModeChoice = c.options;
        panel->ShowBiomeTimer();
        EXPECT_FALSE(Visible("exp_bar"));
        EXPECT_FALSE(Visible("biome_timer_bar")) << "no time yet";
        EXPECT_EQ(Visible("biome_coop_icon"), c.coop);
        EXPECT_EQ(Visible("biome_pvp_icon"), !c.coop);
    }
    panel->HideBiomeTimer();
    EXPECT_TRUE(Visible("exp_bar"));
    for (const char* gone : {"biome_timer_bar", "biome_coop_icon", "biome_pvp_icon"}) EXPECT_FALSE(Visible(gone));
    LobbyInstance::ClearInstance();
    game->multiplayer = 0;
}

// A minute count of 0 makes the bar blink: 0:45 blinks and 1:00 does not. Negative values hide the
// bar, and its fill and texts are then not checked.
TEST_F(PanelTest, TheMatchTimerCountsDownInMultiplayerAndBlinksInItsLastMinute) {
    game->multiplayer = 1;
    const struct {
        float fill;
        int minutes, seconds;
        bool shown;
        const char* mm;
        const char* ss;
        bool blinks;
    } cases[] = {{0.25f, 0, 45, true, "00", "45", true},
                 {0.5f, 1, 0, true, "01", "00", false},
                 {0.75f, 12, 5, true, "12", "05", false},
                 {0.0f, -1, -1, false, nullptr, nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        // A blink left from the previous case would count as one of this case, so the animations
        // are removed before the call.
        layout->RemoveAllAnimations();
        panel->UpdateBiomeTimer(c.fill, c.minutes, c.seconds);
        EXPECT_EQ(Visible("biome_timer_bar"), c.shown);
        EXPECT_EQ(layout->IsAnimating(Object("biome_timer_bar")), c.blinks);
        if (!c.shown) continue;
        EXPECT_FLOAT_EQ(BarValue("biome_timer_bar"), c.fill);
        EXPECT_EQ(Argument("biome_timer", 1), c.mm);
        EXPECT_EQ(Argument("biome_timer", 2), c.ss);
    }
    // The blink: down to 0.4 in half a second, back up in the next half.
    layout->RemoveAllAnimations();
    panel->UpdateBiomeTimer(0.1f, 0, 30);
    const struct {
        float dt;
        float alpha;
    } steps[] = {{0.5f, 0.4f}, {0.5f, 1.0f}};
    for (const auto& s : steps) {
        layout->Update(s.dt);
        EXPECT_NEAR(Object("biome_timer_bar")->GetAlpha(), s.alpha, 0.02f);
    }

    // Outside a match nothing changes.
    game->multiplayer = 0;
    Object("biome_timer_bar")->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    // The bar was hidden just before, and the minutes still read "00" from the 0:30 call, so a
    // shown bar or a "03" would give a change away.
    panel->UpdateBiomeTimer(0.9f, 3, 3);
    EXPECT_FALSE(Visible("biome_timer_bar"));
    EXPECT_EQ(Argument("biome_timer", 1), "00");
}

// The rounding is floor(x + 0.5): -3.5 becomes floor(-3.0) = -3, and -0.6 becomes floor(-0.1) =
// -1. A plain cast would turn -0.6 into 0, and rounding halves away from zero would turn -3.5 into
// -4.
TEST_F(PanelTest, TheExperienceBarsPointIsRoundedToWholePixels) {
    engLayoutObject* bar = Object("exp_bar");
    const struct {
        vec2<float> at;
        vec2<int> point;
    } cases[] = {{{100.4f, 200.5f}, {100, 201}},
                 {{100.5f, 200.49f}, {101, 200}},
                 // Halves round up, also below zero.
                 {{-3.5f, -0.6f}, {-3, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.x);
        bar->SetPosition(c.at);
        layout->Update(0.0f);
        // The expected points rest on the world position being exactly the value just set, so the
        // test stops here if a parent's offset or scale comes in between.
        ASSERT_EQ(bar->GetWorldPosition(), c.at);
        vec2<int> point(-7, -7);
        panel->GetExpBarPosition(point);
        EXPECT_EQ(point, c.point);
    }
    // Without the bar: one fixed point, whatever was there before.
    engMemoryFile file("<root size=\"1024|768\" var=\"ui_game\"></root>");
    // Loading a root without children takes exp_bar out of the layout while the panel itself
    // stays.
    ASSERT_TRUE(layout->LoadFromFile(file));
    vec2<int> first(-7, -7);
    vec2<int> second(300, 300);
    panel->GetExpBarPosition(first);
    // The two points start out different and must end alike; a call that left its argument
    // untouched would keep them apart.
    panel->GetExpBarPosition(second);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, vec2<int>(-7, -7));
}

// 59.5 s reads 00:59, as the fraction is cut, and blinks; 60 s reads 01:00 and does not. 605 s is
// 10 * 60 + 5 and reads 10:05.
TEST_F(PanelTest, TheWaveBarCountsDownAndBlinksInItsLastMinute) {
    const struct {
        float seconds;
        const char* minutes;
        const char* secs;
        bool blinks;
    } cases[] = {{59.5f, "00", "59", true}, {60.0f, "01", "00", false}, {605.0f, "10", "05", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        layout->RemoveAllAnimations();
        panel->UpdateWaveBar(c.seconds, 0.25f, true);
        EXPECT_TRUE(Visible("wave_bar"));
        EXPECT_TRUE(Visible("wave_timer"));
        EXPECT_EQ(Argument("wave_timer", 1), c.minutes);
        EXPECT_EQ(Argument("wave_timer", 2), c.secs);
        EXPECT_EQ(layout->IsAnimating(Object("wave_bar")), c.blinks);
        EXPECT_FLOAT_EQ(BarValue("wave_bar"), 0.25f);
    }
    // Called every frame, the bar keeps one blink.
    layout->RemoveAllAnimations();
    panel->UpdateWaveBar(30.0f, 0.9f, true);
    // This call finds the first one's blink still running and has to leave it alone, or the
    // animations would pile up frame by frame.
    panel->UpdateWaveBar(29.9f, 0.9f, true);
    EXPECT_EQ(layout->GetAnimationCount(), 1);
    // Negative seconds hide the countdown text; whether the bar itself shows is up to the last
    // argument.
    panel->UpdateWaveBar(-1.0f, 1.0f, true);
    EXPECT_FALSE(Visible("wave_timer"));
    panel->UpdateWaveBar(-1.0f, 1.0f, false);
    EXPECT_FALSE(Visible("wave_bar"));
}

TEST_F(PanelTest, TheArrivalTimerShowsTwoDigitsOrHides) {
    panel->UpdateCharTimer(1, 5);
    EXPECT_TRUE(Visible("char_timer"));
    EXPECT_EQ(Argument("char_timer", 1), "01");
    EXPECT_EQ(Argument("char_timer", 2), "05");
    panel->UpdateCharTimer(-1, -1);
    EXPECT_FALSE(Visible("char_timer"));

    // A biome level counts on its own timer; the plain one stays as it is.
    LevelConfig::Instance()->isBiome = true;
    panel->UpdateCharTimer(2, 7);
    EXPECT_TRUE(Visible("char_timer_biome"));
    EXPECT_EQ(Argument("char_timer_biome", 1), "02");
    EXPECT_EQ(Argument("char_timer_biome", 2), "07");
    // The plain timer was hidden by the (-1, -1) call before the biome part, and the biome calls
    // must not bring it back.
    EXPECT_FALSE(Visible("char_timer"));
    panel->UpdateCharTimer(-1, -1);
    EXPECT_FALSE(Visible("char_timer_biome"));
    LevelConfig::Instance()->isBiome = false;
}

// Wood is used as a block and counts for the inventory alone. Coal is a weapon for a creature and
// counts for both dialogs, which makes 1 for the characters and 2 for the inventory.
TEST_F(PanelTest, BadgesCountTheNewItemsOfEachDialog) {
    // Nothing new in stock at first: both badges hidden.
    for (ResourceType& resource : world->resources) resource.unseen = false;
    panel->RefreshItemBadges();
    EXPECT_FALSE(Visible("badge"));

    // wood and coal are references into world->resources, so that container must not be resized
    // while the test uses them.
    auto& wood = world->resources[static_cast<size_t>(Resource("wood"))];
    wood.unseen = true;
    wood.application = APPLICATION_BLOCK;
    wood.stock = 3;
    auto& coal = world->resources[static_cast<size_t>(Resource("coal"))];
    coal.unseen = true;
    coal.application = APPLICATION_CREATURE;
    coal.equipSlot = SLOT_WEAPON;
    coal.stock = 1;
    panel->RefreshItemBadges();
    engLayoutObject* characters = Object("characters")->FindByVar("first_time");
    engLayoutObject* inventory = Object("inventory")->FindByVar("first_time");
    EXPECT_EQ(Argument(characters, 1), "1");
    EXPECT_EQ(Argument(inventory, 1), "2");
    EXPECT_TRUE(characters->GetParent()->GetFlag(engLayoutObject::FLAG_VISIBLE));

    // Seen, or without a use, counts no more; a queued craft still does.
    coal.stock = 0;
    // With its stock at 0, coal counts through this request, for the characters but not for the
    // inventory. Wood has lost its use as well, so the inventory's count falls to 0 and its badge
    // hides.
    AIManager::Instance()->rodadRequests.push_back(RodadRequest{0, Resource("coal"), 1.0f, 1});
    wood.application = APPLICATION_NONE;
    panel->RefreshItemBadges();
    EXPECT_EQ(Argument(characters, 1), "1");
    EXPECT_EQ(Argument(inventory, 1), "0");
    EXPECT_FALSE(inventory->GetParent()->GetFlag(engLayoutObject::FLAG_VISIBLE));
}

TEST_F(PanelTest, AStorageChangeUpdatesTheSlotsHoldingTheResource) {
    Stock("wood", 2);
    panel->slots[0] = Resource("wood");
    panel->slots[8] = Resource("wood");
    panel->slots[1] = Resource("coal");
    // Draws the slots once with the old stocks, so that slot 1 has a "0" to keep.
    panel->Refresh();
    Stock("wood", 1500);
    Stock("coal", 9);
    iqArray<int> changed;
    changed.push_back(Resource("wood"));
    // The list holds wood alone, so slot 1 keeps its "0" although coal now has 9. It is the list,
    // not the stock, that selects the slots, and one resource may sit in several of them. 1500 is
    // shortened to "1.5k".
    panel->OnStorageChanged(changed);
    EXPECT_EQ(Argument(Part(0, "tex1"), 1), "1.5k");
    EXPECT_EQ(Argument(Part(8, "tex1"), 1), "1.5k");
    EXPECT_EQ(Argument(Part(1, "tex1"), 1), "0");
}

// The counter is what other tests use to tell how often the panel was rebuilt. A slot is checked
// first, so the refresh meets a button that is not in its plain state.
TEST_F(PanelTest, ARefreshCountsAndLeavesNoQueuedEvents) {
    SlotButton(0)->SetChecked(true);
    const int before = panel->refreshes;
    panel->Refresh();
    EXPECT_EQ(panel->refreshes, before + 1);
    EXPECT_EQ(layout->GetEventCount(), 0);
}

TEST_F(PanelTest, StockChangesOfOneFrameReachThePanelAsOneList) {
    NotifyManager* notices = NotifyManager::Instance();
    // Starting the game may have queued notices of its own; they are dropped so that the sizes
    // below count this test's alone.
    notices->pending.clear();
    panel->slots[0] = Resource("wood");
    for (int i = 0; i < 200; ++i) game->NotifyStorageChanged(Resource(i % 2 ? "wood" : "coal"));
    ASSERT_EQ(notices->pending.size(), 1u);
    auto* merged = dynamic_cast<NotifyData<FastPanelDialog, int>*>(notices->pending[0].Get());
    ASSERT_NE(merged, nullptr);
    // Merging keeps duplicates: 200 calls give 200 entries although they name just two resources.
    EXPECT_EQ(merged->data.size(), 200u);
    // The stock is set after the notices were queued. The panel reads it at delivery, so the slot
    // shows 12.
    Stock("wood", 12);
    notices->Update(0.0f);
    EXPECT_TRUE(notices->pending.empty());
    EXPECT_EQ(Argument(Part(0, "tex1"), 1), "12");
}

// A repeated notice starts the wait again. 1.5 of the 2 seconds had passed, and the second call
// brings the delay back to 2.0 instead of leaving 0.5, without queueing a second notice.
TEST_F(PanelTest, ADwarfTurningIdleAsksForTheFreeListTwoSecondsAfterTheLastChange) {
    NotifyManager* notices = NotifyManager::Instance();
    notices->pending.clear();
    game->NotifyHudRefresh();
    notices->Update(1.5f);
    game->NotifyHudRefresh();
    ASSERT_EQ(notices->pending.size(), 1u);
    auto* notice = dynamic_cast<Notify<FastPanelDialog>*>(notices->pending[0].Get());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->operation, &FastPanelDialog::OnCharacterListChanged);
    EXPECT_FLOAT_EQ(notice->delay, 2.0f);
}

}  // namespace

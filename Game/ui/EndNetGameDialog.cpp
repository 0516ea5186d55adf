/*
 * Plays back a finished lobby match as a timed sequence and then settles its rewards. Open resets
 * the state, looks up the layout objects and starts a timer; each firing adds one row of totals to
 * two weighted sums and gives the balance a new target. Between firings Update counts the numbers
 * up and moves share towards that target. The last firing crowns a side, grants the awards and
 * reports the result. All of these read share, so the bar, the crown and the split of awards
 * follow one value.
 */
#include "ui/EndNetGameDialog.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/LevelConfig.h"
#include "data/ResourceType.h"
#include "data/ValueRange.h"
#include "framework/core/AppContext.h"
#include "framework/core/Random.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/TextConverter.h"
#include "framework/core/TimerManager.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/core/engTimer.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutSpine.h"
#include "framework/ui/engLayoutText.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/NetworkBase.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "online/OnlineService.h"

namespace {

constexpr float kPi = 3.14159265f;
const TBaseColor<int> kWhite(255, 255, 255, 255);
const TBaseColor<int> kYellow(255, 255, 0, 255);


// Layouts may lack an object, so the helpers here accept null and do nothing.
void Show(engLayoutObject* object, bool visible) {
    if (object) object->SetFlag(engLayoutObject::FLAG_VISIBLE, visible);
}

void SetText(engLayoutObject* object, const std::string& text) {
    if (object) object->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromString(text));
}

void SetTint(engLayoutObject* object, const TBaseColor<int>& colour) {
    if (object) object->ApplyValue(engLayoutRequest::KIND_COLOR, TaggedValue(colour));
}

// Player names come from the other side: shown as typed, never read as
// markup.
void SetName(engLayoutObject* object, const std::string& utf8) {
    // A missing object and one that is not a text both end here, since a dynamic_cast of null
    // gives null.
    auto* label = dynamic_cast<engLayoutText*>(object);
    if (!label) return;
    label->SetLiteralArgument(1, TextConverter::Instance()->Utf8ToWide(utf8.c_str()).c_str());
}

// Does not touch the object's present alpha: both callers set it to 0 first, so that the object is
// not seen at full strength before the fade begins.
void FadeIn(engLayout* layout, engLayoutObject* object, float seconds) {
    if (!layout || !object) return;
    engLayoutAnimation fade;
    engLayoutAnimation::Value* alpha = fade.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
    alpha->SetStart(0.0f);
    alpha->SetEnd(1.0f);
    alpha->SetTime(seconds);
    layout->AddAnimation(fade, 0, object);
}

// A service that failed to start or to sign in counts as absent.
online::Service* AvailableService() {
    online::Service* service = online::CurrentService();
    return service && service->IsSignedIn() ? service : nullptr;
}

// Reads a user statistic, adds one, writes it back and stores; the new value.
int32_t BumpUserStat(online::Service& service, const char* name) {
    // The new value is returned so that callers can test a threshold at once: a stored 49 becomes
    // 50 and passes a ">= 50" check in the same call.
    const int32_t value = service.GetStatInt(name) + 1;
    service.SetStatInt(name, value);
    service.StoreStats();
    return value;
}

Lobby* CurrentMatchLobby() {
    LobbyInstance* instance = LobbyInstance::PeekInstance();
    return instance ? instance->GetLobby() : nullptr;
}

// The random value the host shared with the match: it picks the awards'
// resources alike on both sides.
int32_t SharedAwardValue() {
    // Without a networked lobby the value is 0, which picks the first resource of an award's list.
    Lobby* lobby = CurrentMatchLobby();
    return lobby && lobby->network ? MatchRandom : 0;
}

}  // namespace

EndNetGameDialog::EndNetGameDialog() : Dialog(true, "ui_pvpstats") {}

EndNetGameDialog::~EndNetGameDialog() {
    // The cast limits the stop to a timer of this dialog's own type; another timer that happens to
    // be called "stats" is left running.
    if (TimerManager* timers = TimerManager::PeekInstance())
        if (auto* timer = dynamic_cast<engCallMethodTimer<EndNetGameDialog>*>(timers->FindTimer(TIMER_NAME)))
            timer->Stop(true);
}

void EndNetGameDialog::Open() {
    // A competitive match is counted here, because ReportResults returns at once for that mode and
    // MatchResult is read before any row has shown.
    if (MatchType == MATCH_COMPETITIVE && FoughtOpponent)
        OnlineAchievements::IncrementStat(1, "stat_ach_multidwarf", 1);
    if (MatchType == MATCH_COOPERATIVE) OnlineAchievements::IncrementStat(1, "stat_ach_multidwarf", 1);
    if (MatchType == MATCH_COMPETITIVE && MatchResult == MATCH_RESULT_VICTORY)
        if (online::Service* service = AvailableService()) {
            BumpUserStat(*service, "stat_ach_alpha_dwarf");
            // The test is "at least", so a count already beyond 50 still leads to the unlock.
            if (BumpUserStat(*service, "stat_ach_great_explorer") >= 50)
                OnlineAchievements::Unlock(52, "ACH_GREAT_EXPLORER", false);
            service->StoreStats();
        }
    // A second request to show the match end now goes to the lobby.
    MatchOver = 1;

    // With share equal to targetShare, Update leaves the bar at the middle until the first row
    // sets a target.
    share = targetShare = previousShare = 0.5f;
    moveTime = 0.0f;
    // OnStatsTimer raises step before using it, so -1 makes the first firing handle row 0.
    step = -1;
    arrived = false;
    ownGrants = opponentGrants = 0;
    // The base class opens with animated switched off, and the previous setting returns
    // afterwards; the entrance is the spine's "arrive" animation below.
    const bool wasAnimated = animated;
    animated = false;
    Dialog::Open();
    animated = wasAnimated;
    if (!layout) return;

    // Both groups stay hidden until Update finds the arrival animation finished and fades them in.
    Show(layout->FindObject("content"), false);
    Show(layout->FindObject("avas"), false);
    Show(layout->FindObject("ava_enemy"), gameMode != MATCH_SINGLE);
    const LevelConfig* level = LevelConfig::PeekInstance();
    // Outside single mode the planet is -1, which matches none of the three portraits below; those
    // modes show "ava_enemy" instead.
    const int planet = level && gameMode == MATCH_SINGLE ? level->planetId : -1;
    Show(layout->FindObject("ava_elf"), planet == 5);
    Show(layout->FindObject("ava_lord"), planet == 6);
    Show(layout->FindObject("ava_orc"), planet == 7);
    for (const char* var : {"aw_left", "aw_left2", "aw_right", "aw_right2", "close"}) Show(layout->FindObject(var), false);

    if (auto* spine = dynamic_cast<engLayoutSpine*>(layout->FindObject("spine"))) {
        spine->SetSkin(gameMode == MATCH_COMPETITIVE ? "red_skin" : "green_skin");
        spine->SetAnimation("arrive");
        // Without a loop the animation comes to an end, which is what Update waits for before it
        // shows the content.
        spine->SetLoop(false);
    }

    // These pointers are kept for Update, DrawBalance and the timer, which test them for null.
    // ownRows and opponentRows must be set before ResetRows, which blanks the texts below them.
    bar = dynamic_cast<engLayoutBar*>(layout->FindObject("bar"));
    barPoint = layout->FindObject("bar_point");
    leftPercent = layout->FindObject("left_procent");
    rightPercent = layout->FindObject("right_procent");
    ownRows = layout->FindObject("stats");
    opponentRows = layout->FindObject("stats_right");
    ResetRows();

    SetName(layout->FindObject("left_nick"), OwnPlayerName);
    SetName(layout->FindObject("right_nick"), OpponentName);

    if (engLayoutObject* black = layout->FindObject("black_screen")) {
        const int* screen = g_AppContext ? g_AppContext->GetScreenSize() : nullptr;
        if (screen) black->SetSize(static_cast<float>(screen[0]), static_cast<float>(screen[1]));
    }
    DrawBalance();

    if (TimerManager* timers = TimerManager::Instance()) {
        // The timer is handed to the manager and not kept here; the destructor finds it again by
        // its name. Of its seven firings, six show steps 0 to 5 and the last one reaches
        // FinalStep.
        auto* timer = new engCallMethodTimer<EndNetGameDialog>(TIMER_NAME, this, &EndNetGameDialog::OnStatsTimer);
        timer->Start(ROW_PERIOD, TIMER_FIRINGS, true);
        timers->AddTimer(timer);
    }
}

void EndNetGameDialog::ResetRows() {
    if (!layout) return;
    Show(layout->FindObject("left_winner"), false);
    Show(layout->FindObject("right_winner"), false);
    for (engLayoutObject* rows : {ownRows, opponentRows})
        for (int row = 0; row < ROW_COUNT; ++row) {
            engLayoutObject* text = ValueText(rows, row);
            SetText(text, std::string());
            // ShowCounter turns a row yellow once it counts, so white has to be restored along
            // with the empty text.
            SetTint(text, kWhite);
        }
}

engLayoutObject* EndNetGameDialog::ValueText(engLayoutObject* rows, int row) const {
    // The row is picked by its place among the group's children, and its second child carries the
    // number: the layout's order must match that of MatchTotals.
    engLayoutObject* line = rows ? rows->GetChild(row) : nullptr;
    return line ? line->GetChild(1) : nullptr;
}

void EndNetGameDialog::OnStatsTimer() {
    ++step;
    // Only the step equal to ROW_COUNT runs the final step; a later firing does nothing, so awards
    // are not granted twice.
    if (step >= ROW_COUNT) {
        if (step == ROW_COUNT) FinalStep();
        return;
    }
    // The sums run on across all rows and start afresh only with the first one.
    if (step == 0) ownWeighted = opponentWeighted = 0.0f;
    const float weight = static_cast<float>(ROW_WEIGHTS[step]);
    // For example, 2 against 1 in the first row (weight 150) gives 300 to 150 and a target of
    // 0.67. If the second row (weight 100) is then 0 to 3, the sums are 300 to 450 and the target
    // falls to 0.4.
    ownWeighted += MatchTotals.own[step] * weight;
    opponentWeighted += MatchTotals.opponent[step] * weight;
    // The next move starts where the bar stands now, even in the middle of a move, so it does not
    // jump.
    previousShare = share;
    const float sum = ownWeighted + opponentWeighted;
    targetShare = sum > 0.0f ? ownWeighted / sum : 0.5f;
    // A tie never stands: the last row leans it one way.
    if (step == ROW_COUNT - 1 && targetShare > 0.49f && targetShare < 0.51f)
        targetShare = RandomRange(0, 1) == 0 ? 0.49f : 0.51f;
    // In a competitive match the result is already known: it replaces the weighted target from the
    // first row on, and the bar heads for one end.
    if (gameMode == MATCH_COMPETITIVE) targetShare = MatchResult == MATCH_RESULT_VICTORY ? 1.0f : 0.0f;
    moveTime = 0.0f;

    ownCounter.animations.clear();
    opponentCounter.animations.clear();
    // The container's angle serves as the running number, not as a rotation: it starts at 0 and
    // the animation drives it towards the row's total.
    ownCounter.angle = opponentCounter.angle = 0.0f;
    ownCounter.AddAnimation(new AniSineOutRotate(MatchTotals.own[step]), 0.0f, false);
    opponentCounter.AddAnimation(new AniSineOutRotate(MatchTotals.opponent[step]), 0.0f, false);
}

void EndNetGameDialog::ShowCounter(AnimationContainer& counter, engLayoutObject*& rows, const char* var) {
    // A finished count stays listed until the next update: its end value shows.
    if (!counter.IsAnimating() || step < 0 || step >= ROW_COUNT) return;
    // rows is a reference to the cached member, so a group found here is remembered for later
    // calls.
    if (!rows && layout) rows = layout->FindObject(var);
    engLayoutObject* text = ValueText(rows, step);
    SetText(text, std::to_string(RoundHalfUp(counter.angle)));
    SetTint(text, kYellow);
}

int EndNetGameDialog::Update(float dt) {
    // The counters advance before ShowCounter reads them, so that the texts show this frame's
    // numbers.
    ownCounter.UpdateAnimations(dt);
    opponentCounter.UpdateAnimations(dt);
    ShowCounter(ownCounter, ownRows, "stats");
    ShowCounter(opponentCounter, opponentRows, "stats_right");

    if (moveTime < MOVE_TIME && share != targetShare) {
        // A quarter sine wave over MOVE_TIME: after 1 second k is 0.71, and it nears 1 at 2
        // seconds. Rows follow each other after 1.3 seconds, when k is about 0.85, and the next
        // move sets off from there.
        const float k = std::sin(moveTime * 0.5f * kPi / 2.0f);
        share = std::clamp(previousShare + (targetShare - previousShare) * k, 0.0f, 1.0f);
        moveTime = std::min(moveTime + dt, MOVE_TIME);
        DrawBalance();
    }

    if (!arrived && layout)
        if (auto* spine = dynamic_cast<engLayoutSpine*>(layout->FindObject("spine"))) {
            // A spine without an instance counts as arrived, so the content is not held back by
            // it. The arrived flag makes this happen once per opening.
            if (!spine->GetInstance() || !spine->GetInstance()->IsPlaying()) {
                arrived = true;
                spine->SetLoop(true);
                spine->SetAnimation("idle");
                for (const char* var : {"content", "avas"})
                    if (engLayoutObject* group = layout->FindObject(var)) {
                        Show(group, true);
                        group->SetAlpha(0.0f);
                        FadeIn(layout, group, 0.4f);
                    }
            }
        }
    return Dialog::Update(dt);
}

void EndNetGameDialog::DrawBalance() {
    if (bar) bar->SetValue(share);
    if (barPoint && bar) {
        // The offset is measured from the bar's own position, which stands for 0.5. On a bar 400
        // wide, a share of 0.75 puts the point 100 to the right.
        const float x = (share - 0.5f) * bar->GetSize().x;
        barPoint->SetPosition(bar->GetPosition().x + x, barPoint->GetPosition().y);
    }
    const int left = RoundHalfUp(share * 100.0f);
    SetText(leftPercent, std::to_string(left) + "%");
    SetText(rightPercent, std::to_string(RoundHalfUp(100.0f - share * 100.0f)) + "%");
}

void EndNetGameDialog::FinalStep() {
    // The random 0 or 1 becomes -1 or +1, so an exact half turns into 0.49 or 0.51. Both the crown
    // and the winner's awards need a side that is ahead.
    if (share == 0.5f) share += static_cast<float>(RandomRange(0, 1) * 2 - 1) * 0.01f;
    if (layout) {
        engLayoutObject* winner = nullptr;
        if (share > 0.5f) winner = layout->FindObject("left_winner");
        if (share < 0.5f) winner = layout->FindObject("right_winner");
        if (winner) {
            Show(winner, true);
            engLayoutAnimation crown;
            engLayoutAnimation::Value* fade = crown.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
            fade->SetStart(0.0f);
            fade->SetEnd(1.0f);
            fade->SetTime(0.3f);
            engLayoutAnimation::Value* grow = crown.AddValueEased(engLayoutAnimation::PROP_SCALE, "SineIn");
            grow->SetStart(0.0f);
            grow->SetEnd(1.3f);
            grow->SetTime(0.4f);
            // The second scale step takes over where the first ends: its start equals the 1.3
            // reached, and its delay equals the 0.4 seconds taken. Change these pairs together, or
            // the crown's size jumps.
            engLayoutAnimation::Value* settle = crown.AddValueEased(engLayoutAnimation::PROP_SCALE, "SineOut");
            settle->SetStart(1.3f);
            settle->SetEnd(1.0f);
            settle->SetDelay(0.4f);
            settle->SetTime(0.3f);
            layout->AddAnimation(crown, 0, winner);
        }
        Show(layout->FindObject("close"), true);
    }
    GrantAwards();
    ReportResults();
}

void EndNetGameDialog::GrantAwards() {
    ownGrants = opponentGrants = 0;
    if (layout)
        for (const char* var : {"aw_left", "aw_left2", "aw_right", "aw_right2"})
            if (engLayoutObject* row = layout->FindObject(var)) {
                Show(row, false);
                // Each entry is detached before it is deleted, so the row never holds a pointer to
                // a dead child.
                while (row->GetChildCount() > 0) {
                    engLayoutObject* child = row->GetChild(row->GetChildCount() - 1);
                    row->RemoveChild(child, false);
                    delete child;
                }
            }
    const LevelConfig* level = LevelConfig::PeekInstance();
    if (!level) return;
    const int32_t shared = SharedAwardValue();
    const bool ownWins = share > 0.5f;
    for (const LevelAward& award : level->awards) {
        if (award.resources.empty()) continue;
        // The remainder keeps the index within the list: a shared value of 7 with three resources
        // picks index 1. Converting to unsigned first keeps a negative value in range too.
        const size_t at = static_cast<size_t>(shared) % award.resources.size();
        const char* name = award.resources[at].c_str();
        if (award.winner) {
            Grant(ownWins, name, award.count, ownWins ? ownGrants : opponentGrants);
        } else {
            // An award not meant for the winner is split by share, each part rounded on its own:
            // 10 at a share of 0.67 gives 7 to the player and 3 to the opponent.
            Grant(true, name, RoundHalfUp(static_cast<float>(award.count) * share), ownGrants);
            Grant(false, name, RoundHalfUp(static_cast<float>(award.count) * (1.0f - share)), opponentGrants);
        }
    }
}

bool EndNetGameDialog::Grant(bool ownSide, const char* resourceName, int amount, int& entries) {
    if (amount <= 0) return false;
    const ResourceType* resource = FindResourceByName(HashStringBase<32>(resourceName));
    if (!resource) return false;
    // Only the player's own side is credited; the opponent's entries are for display. The credit
    // comes before the layout checks, so a missing row or template costs the picture and not the
    // resource.
    if (ownSide) MatchResourceCounter[resource->index] += amount;
    // Judged before the count goes up: entries 0 to 2 go to the first row, and the fourth goes to
    // the second.
    const bool firstRow = entries < AWARDS_PER_ROW;
    ++entries;
    if (!layout) return true;
    const char* var = ownSide ? (firstRow ? "aw_left" : "aw_left2") : (firstRow ? "aw_right" : "aw_right2");
    engLayoutObject* row = layout->FindObject(var);
    engLayoutObject* source = layout->FindObject("awards_template");
    if (!row || !source) return true;
    engLayoutObject* entry = source->Clone();
    if (!entry) return true;
    Show(entry, true);
    if (auto* icon = dynamic_cast<engLayoutImageHolder*>(entry->FindByVar("ico")))
        icon->SetImage(resource->file.c_str(), 0);
    SetText(entry->FindByVar("count"), std::to_string(amount));
    // Entries sit side by side in their row.
    const int slot = static_cast<int>(row->GetChildCount());
    // The slot is counted before the entry joins the row: the first sits at 0, and the third, with
    // entries 60 wide, at 120.
    entry->SetPosition(static_cast<float>(slot) * entry->GetSize().x, 0.0f);
    row->AddChild(entry, false, true);
    Show(row, true);
    entry->SetAlpha(0.0f);
    FadeIn(layout, entry, 0.5f);
    return true;
}

void EndNetGameDialog::ReportResults() {
    if (gameMode != MATCH_SINGLE && gameMode != MATCH_COOPERATIVE) return;
    if (share > 0.5f)
        if (Lobby* lobby = CurrentMatchLobby()) lobby->AddWin();
    // Played together, the match counts as won even when the bar leans away.
    MatchResult = MATCH_RESULT_VICTORY;
    online::Service* service = AvailableService();
    if (!service) return;
    if (BumpUserStat(*service, "stat_ach_great_explorer") >= 50) OnlineAchievements::Unlock(52, "ACH_GREAT_EXPLORER", false);
    // The mode is tested first, so the conqueror statistic is raised in co-operative matches only.
    if (gameMode == MATCH_COOPERATIVE && BumpUserStat(*service, "stat_ach_great_conqueror") >= 10)
        OnlineAchievements::Unlock(49, "ACH_GREAT_CONQUEROR", false);
}

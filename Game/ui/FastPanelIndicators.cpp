// The panel's indicators: money, mana, population, quests, experience and
// level, the wave bar, the match and arrival timers, the new-item badges,
// and the full refresh that redraws them.
#include <cmath>
#include <string>
#include <vector>

#include "creatures/AI.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engTimer.h"
#include "framework/ui/LayoutEasing.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "ui/FastPanelParts.h"
#include "world/World.h"

namespace {

using panelparts::Throw;
using panelparts::Visible;

// Where the level-up icon flies when the panel has no experience bar.
constexpr int EXP_BAR_DEFAULT_X = 512;
constexpr int EXP_BAR_DEFAULT_Y = 20;

// 5 -> "05", 12 -> "12".
std::string TwoDigits(int n) {
    // The zero is literal text and the digit replaces %1. From 10 on the plain number is returned,
    // so 100 stays "100". A negative number would also reach the template, which is why the timers
    // below test their "no time" value before they format.
    std::string text = "0%1";
    if (n > 9) return std::to_string(n);
    FormatArgInt(text, n);
    return text;
}

// Widens byte by byte, which is right for ASCII only; the callers here pass digits with a colon or
// a slash.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Members of the lobby, this player included; 0 without a lobby.
int LobbyMembers() {
    Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    if (!lobby) return 0;
    std::vector<LobbyMember> others;
    lobby->GetOtherMembers(others);
    return static_cast<int>(others.size()) + 1;
}

bool IsBiome() {
    // Without a Game instance the answer is false, so the panel falls back to the ordinary,
    // non-biome elements.
    const Game* game = Game::PeekInstance();
    return game && game->IsBiomeLevel();
}

// Alpha 1 -> low -> 1 over twice half; the bars that run out blink so.
engLayoutAnimation Blink(float low, float half) {
    engLayoutAnimation blink;
    engLayoutAnimation::Value* down = blink.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
    down->SetStart(1.0f);
    down->SetEnd(low);
    down->SetTime(half);
    engLayoutAnimation::Value* up = blink.AddValueEased(engLayoutAnimation::PROP_FADE, "SineOut");
    up->SetStart(low);
    up->SetEnd(1.0f);
    // The delay equals the first part's time, so the two run one after the other: with half 0.5
    // the alpha falls from 0 to 0.5 and rises from 0.5 to 1. Ending at alpha 1 leaves the bar
    // fully opaque between blinks.
    up->SetDelay(half);
    up->SetTime(half);
    return blink;
}

// Switches an effect off later: the caller has just sent true to a var, and the stop method passed
// here sends false to the same var. Each caller uses its own timer name. The timer keeps the raw
// panel pointer, so the panel has to exist when it fires.
void StartTimer(FastPanelDialog* panel, const char* name, void (FastPanelDialog::*stop)()) {
    auto* timer = new engCallMethodTimer<FastPanelDialog>(name, panel, stop);
    TimerManager::Instance()->AddTimer(timer);
    timer->Start(1.5f, 1, true);
}

}  // namespace

// ---- Helpers of this file
// ----------------------------------------------------------

namespace {

// A layout request to the object of that var; a missing object is skipped
// without a word.
TaggedValue Point(float x, float y) { return TaggedValue::FromList({TaggedValue(x), TaggedValue(y)}); }

}  // namespace

void FastPanelDialog::Refresh() {
    ++refreshes;
    refreshedPage = page;
    RefreshMoney();
    UpdateManaCount();
    Visible(layout, "rodad_tree", LevelConfig::Instance()->IsTreeMode());
    if (selected) {
        RefreshCharacterPanel();
    } else {
        // With no dwarf selected the free list is renewed first, so that the character panel is
        // drawn from current data; the slot buttons are redrawn here too.
        RefreshFreeDwarves();
        RefreshCharacterPanel();
        RefreshSlotButtons();
    }
    RefreshPopulation();
    RefreshQuestCount();
    RefreshItemBadges();
    if (!layout) return;
    // Pending layout events are dropped before the update. The zero step then takes in the new
    // values without moving animation time on.
    layout->ClearEvents();
    layout->Update(0.0f);
}

void FastPanelDialog::UpdateManaCount() {
    const Game* game = Game::PeekInstance();
    if (!game) return;
    // One object takes two numbers: KIND_VALUE carries the current amount and KIND_VALUE + 1 the
    // maximum. The timers below send minutes and seconds in the same way. The casts cut any
    // fraction instead of rounding it.
    Throw(layout, engLayoutRequest::KIND_VALUE, "mana_count", TaggedValue(static_cast<int>(game->mana)));
    Throw(layout, engLayoutRequest::KIND_VALUE + 1, "mana_count", TaggedValue(static_cast<int>(game->maxMana)));
}

void FastPanelDialog::ShowManaUp() {
    // Checked up front so that a layout without this object does not get a timer with nothing to
    // stop.
    if (!layout || !layout->FindObject("mana_up")) return;
    Visible(layout, "mana_up", true);
    Throw(layout, engLayoutRequest::KIND_VALUE, "mana_up", TaggedValue::FromBool(true));
    StartTimer(this, "stop2", &FastPanelDialog::StopManaUp);
}

void FastPanelDialog::StopManaUp() {
    Throw(layout, engLayoutRequest::KIND_VALUE, "mana_up", TaggedValue::FromBool(false));
}

void FastPanelDialog::UpdateManaTimer(int minutes, int seconds) {
    // Both numbers must be -1 to mean "no time"; the hint argument then becomes a single space,
    // which wipes the last time shown.
    if (minutes == -1 && seconds == -1) {
        Visible(layout, "mana_timer", false);
        SetHintText("manaHint", 1, L" ");
    } else {
        // The first FormatArg call fills %1 and the second %2, so the order matters: 3 minutes and
        // 7 seconds give "03:07".
        std::string text = "%1:%2";
        FormatArg(text, TwoDigits(minutes));
        FormatArg(text, TwoDigits(seconds));
        SetHintText("manaHint", 1, Wide(text));
    }
    if (layout) layout->Update(0.0f);
}

void FastPanelDialog::RefreshMoney() {
    const World* world = CurrentWorld;
    if (!world) return;
    // The amount is cached for the comparison in OnResourcesChanged. This line finds the resource
    // by name and that method finds it by property, so the cache holds good only while both lead
    // to the same resource.
    cachedMoney = world->GetResourceAmount(world->FindResourceIndex(HashStringBase<32>("money")));
    Throw(layout, engLayoutRequest::KIND_VALUE, "money", TaggedValue(cachedMoney));
}

void FastPanelDialog::OnResourcesChanged() {
    if (!CurrentWorld) return;
    // Skips the redraw when other resources changed: with 250 cached and 250 in the world nothing
    // is sent to the layout.
    if (CurrentWorld->GetResourceAmount(CurrentWorld->FindResourceWithProperty(PROPERTY_MONEY)) != cachedMoney)
        RefreshMoney();
}

void FastPanelDialog::RefreshPopulation() {
    const AIManager* board = AIManager::PeekInstance();
    const int living = board ? board->CountLivingWorkers() : 0;
    const bool biome = IsBiome();
    // Chooses between twin elements: "char_count" and "PopHint" become "char_count_biome" and
    // "PopHint_biome" on biome levels.
    const std::string suffix = biome ? "_biome" : "";
    Visible(layout, "population", !biome);
    Visible(layout, "population_biome", biome);
    if (biome) {
        // Biome levels shift the upper panel by 150 along x; the other branch puts it back to 0,
        // so a change of level type leaves no old offset.
        Throw(layout, engLayoutRequest::KIND_POSITION, "up_panel", Point(150.0f, 0.0f));
        const int members = LobbyMembers();
        Throw(layout, engLayoutRequest::KIND_VALUE, "all_count", TaggedValue(members));
        // Workers who are on their way but not yet counted among the living; without a manager
        // there are none.
        const int announced = board ? board->newWorkerCount + board->workersToAdd + board->biomeWorkersLeft : 0;
        const bool calling = board && board->biomeWorkersLeft != 0;
        // The call needs a living worker, at most 5 living and announced together, a lobby member
        // not yet matched by an announced worker, and no call in progress. With 3 members, 1
        // living and 0 announced it shows (1 <= 5, 3 - 0 >= 1). With 6 living, or with
        // biomeWorkersLeft at 1, it hides.
        Visible(layout, "call_dwarf", living >= 1 && announced + living <= 5 && members - announced >= 1 && !calling);
    } else {
        Throw(layout, engLayoutRequest::KIND_POSITION, "up_panel", Point(0.0f, 0.0f));
    }
    Throw(layout, engLayoutRequest::KIND_VALUE, "char_count" + suffix, TaggedValue(living));
    SetHintText("PopHint" + suffix, 1, std::to_wstring(living));
    // Stepping between dwarves makes sense only with two or more of them.
    Visible(layout, "next", living >= 2);
    Visible(layout, "prev", living >= 2);
    SetDialogButtons(dialogButtons[0], dialogButtons[1]);
}

void FastPanelDialog::RefreshQuestCount() {
    const QuestsManager* quests = QuestsManager::PeekInstance();
    const int n = quests ? static_cast<int>(quests->activeQuests.size()) : 0;
    // A missing manager counts as no quests. At zero the element is hidden and its value left
    // alone, so a 0 is never sent.
    Visible(layout, "quest_count", n > 0);
    if (n > 0) Throw(layout, engLayoutRequest::KIND_VALUE, "quest_count", TaggedValue(n));
}

void FastPanelDialog::OnStorageChanged(const iqArray<int>& resources) {
    for (int r : resources) {
        const ResourceType* resource = GetResourceById(r);
        if (resource && resource->unseen && resource->GetStockCount() > 0) {
            // The badge refresh goes through all resources of the world, so one unseen resource in
            // stock is reason enough and the loop can stop.
            RefreshItemBadges();
            break;
        }
    }
    // Slots form the outer loop because one resource may sit in several of them. The inner break
    // limits each slot to one update, even if the list names its resource twice.
    for (int s = 0; s < SLOT_COUNT; ++s)
        for (int r : resources)
            if (slots[s] == r) {
                UpdateSlot(s);
                break;
            }
}

// Counts kinds of resources the player has not seen yet, not pieces: 40 units of one unseen
// resource add 1. The two badges are counted independently, so an unseen helmet in stock can raise
// both.
void FastPanelDialog::RefreshItemBadges() {
    const World* world = CurrentWorld;
    if (!world || !layout) return;
    const AIManager* board = AIManager::PeekInstance();
    int characters = 0;
    int inventory = 0;
    for (const ResourceType& resource : world->resources) {
        if (!resource.unseen) continue;
        const PropertyBits& bits = resource.properties.bits;
        const int stock = resource.GetStockCount();
        // A request still waiting counts like stock for the character badge, so the badge can
        // appear while the stock is 0.
        const bool queued = board && board->CountRodadRequests(resource.index) > 0;
        // A range test on the enum: it relies on all equipment slots lying between SLOT_HELMET and
        // SLOT_ITEM, so a new slot value must be placed with that in mind.
        const bool equipment = resource.equipSlot >= SLOT_HELMET && resource.equipSlot <= SLOT_ITEM;
        const bool potion =
            resource.equipSlot == SLOT_NONE &&
            (bits.Has(PROPERTY_ELIXIR) || bits.Has(PROPERTY_SKILL_SCROLL) || bits.Has(PROPERTY_MAGIC_ELEXIR));
        if ((stock > 0 || queued) && resource.application == APPLICATION_CREATURE && !bits.Has(PROPERTY_BASE_CLOTH) &&
            !bits.Has(PROPERTY_MAGIC) && !bits.Has(PROPERTY_NO_CHAR_INV) && (equipment || potion))
            ++characters;
        const Recipe* recipe = resource.producingRecipe;
        // A recipe counts only when it is both enabled and allowed; the inventory badge can then
        // announce something that can be made but is not in stock.
        const bool craftable = recipe && recipe->enabled && recipe->allowed;
        if ((stock != 0 || resource.marked || craftable) && !bits.Has(PROPERTY_BASE_CLOTH) &&
            !bits.Has(PROPERTY_NO_INV) && resource.application != APPLICATION_NONE)
            ++inventory;
    }
    const struct {
        const char* button;
        int count;
    } badges[] = {{"characters", characters}, {"inventory", inventory}};
    for (const auto& badge : badges) {
        engLayoutObject* button = layout->FindObject(badge.button);
        engLayoutObject* first = button ? button->FindByVar("first_time") : nullptr;
        // The counter is a child of the button; a button without one is skipped and the other
        // badge is still updated.
        if (!first) continue;
        first->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue(badge.count));
        // The parent is what gets hidden at zero, so the badge's surroundings vanish together with
        // its number.
        if (engLayoutObject* holder = first->GetParent())
            holder->ApplyValue(engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(badge.count > 0));
    }
}

void FastPanelDialog::UpdateExpBar(int experience, int next, int span) {
    // ShowBiomeTimer hides the experience bar on biome levels; going on from here would make it
    // visible again.
    if (IsBiome()) return;
    Visible(layout, "exp_bar", true);
    Visible(layout, "exp_bar_fake", false);
    // A level without a span (the last one) shows a full bar.
    const float fill = span > 0 ? 1.0f - static_cast<float>(next - experience) / static_cast<float>(span) : 1.0f;
    // Experience and next are running totals and span is the width of the level: 150 of 200 with a
    // span of 100 gives 1 - 50/100 = 0.5, while the hint reads "150/200".
    Throw(layout, engLayoutRequest::KIND_VALUE, "exp_bar", TaggedValue(fill));
    std::string text = "%1/%2";
    FormatArgInt(text, experience);
    FormatArgInt(text, next);
    SetHintText("exp_bar", 1, Wide(text));
}

void FastPanelDialog::SetLevel(int level, bool silent) {
    Throw(layout, engLayoutRequest::KIND_VALUE, "level", TaggedValue(level));
    // A silent change stops after the number, without effect, timer or animation.
    if (silent || !layout) return;
    Visible(layout, "level_up", true);
    Throw(layout, engLayoutRequest::KIND_VALUE, "level_up", TaggedValue::FromBool(true));
    StartTimer(this, "stop1", &FastPanelDialog::StopLevelUp);
    engLayoutAnimation pop;
    engLayoutAnimation::Value* grow = pop.AddValue(engLayoutAnimation::PROP_SCALE);
    grow->SetStart(1.0f);
    grow->SetEnd(3.0f);
    grow->SetTime(0.2f);
    engLayoutAnimation::Value* shrink = pop.AddValue(engLayoutAnimation::PROP_SCALE);
    shrink->SetStart(3.0f);
    shrink->SetEnd(1.0f);
    // The delay matches the growing time, so the number swells to triple size in 0.2 and is back
    // at scale 1 at 0.4. This animation runs on "level" and is separate from the "level_up"
    // effect, which its timer ends.
    shrink->SetDelay(0.2f);
    shrink->SetTime(0.2f);
    if (engLayoutObject* shown = layout->FindObject("level")) layout->AddAnimation(pop, 0, shown);
}

void FastPanelDialog::StopLevelUp() {
    Throw(layout, engLayoutRequest::KIND_VALUE, "level_up", TaggedValue::FromBool(false));
}

void FastPanelDialog::GetExpBarPosition(vec2<int>& out) const {
    engLayoutObject* bar = layout ? layout->FindObject("exp_bar") : nullptr;
    if (!bar) {
        out = vec2<int>(EXP_BAR_DEFAULT_X, EXP_BAR_DEFAULT_Y);
        return;
    }
    const vec2<float> at = bar->GetWorldPosition();
    // Adding a half before floor rounds to the nearest pixel on both sides of zero: 10.4 gives 10,
    // 10.5 gives 11 and -10.6 gives -11. A bare cast would cut toward zero.
    out = vec2<int>(static_cast<int>(std::floor(at.x + 0.5f)), static_cast<int>(std::floor(at.y + 0.5f)));
}

void FastPanelDialog::ShowExpGain(int amount, int size) {
    if (!layout) return;
    const char* names[] = {"small_exp", "normal_exp", "big_exp"};
    // Sizes are 1 to 3 and index the names with size - 1, so this check has to come before the
    // lookup below.
    if (size < 1 || size > 3) return;
    // Only the biggest gain also plays the "exp_up" effect, which StopExpUp ends through the
    // timer.
    if (size == 3) {
        Visible(layout, "exp_up", true);
        Throw(layout, engLayoutRequest::KIND_VALUE, "exp_up", TaggedValue::FromBool(true));
        StartTimer(this, "stop", &FastPanelDialog::StopExpUp);
    }
    engLayoutObject* gain = layout->FindObject(names[size - 1]);
    if (!gain) return;
    gain->ApplyValue(engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(true));
    // The search can return the gain object itself; the amount is meant for a separate label
    // inside it, so that case is left out.
    if (engLayoutObject* text = gain->FindByVar("exp"))
        if (text != gain) text->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue(amount));
    // A second gain may come while the first is still fading. Removing the old animation lets the
    // new one start from full alpha instead of both driving the same object.
    layout->RemoveAnimationsOf(gain);
    // The position animation sets both coordinates, so the object's own x is used at both ends and
    // only y moves, from 100 to 50.
    const float x = gain->GetPosition().x;
    engLayoutAnimation rise;
    engLayoutAnimation::Value* fade = rise.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
    fade->SetStart(1.0f);
    fade->SetEnd(0.0f);
    fade->SetTime(1.0f);
    engLayoutAnimation::Value* move = rise.AddValueEased(engLayoutAnimation::PROP_POS, "SineOut");
    move->SetStart(x, 100.0f);
    move->SetEnd(x, 50.0f);
    move->SetTime(1.0f);
    layout->AddAnimation(rise, 0, gain);
}

void FastPanelDialog::StopExpUp() {
    Throw(layout, engLayoutRequest::KIND_VALUE, "exp_up", TaggedValue::FromBool(false));
}

void FastPanelDialog::UpdateWaveBar(float secondsLeft, float fill, bool show) {
    if (!layout) return;
    engLayoutObject* bar = layout->FindObject("wave_bar");
    if (!bar) return;
    // Sent only when the state differs, because this method runs every frame.
    if (bar->GetFlag(engLayoutObject::FLAG_VISIBLE) != show)
        bar->ApplyValue(engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(show));
    if (!show) return;
    engLayoutObject* timer = layout->FindObject("wave_timer");
    // A negative time means there is no countdown: the timer text is hidden, but the bar below
    // still gets its fill.
    if (secondsLeft >= 0.0f) {
        if (timer && !timer->GetFlag(engLayoutObject::FLAG_VISIBLE))
            timer->ApplyValue(engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(true));
        // Rounded down to whole seconds before splitting: 125.9 becomes 125, shown as "02" and
        // "05".
        const int whole = static_cast<int>(std::floor(secondsLeft));
        if (timer) {
            timer->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromString(TwoDigits(whole / 60)));
            timer->ApplyValue(engLayoutRequest::KIND_VALUE + 1, TaggedValue::FromString(TwoDigits(whole % 60)));
        }
        // Called every frame: one blink at a time.
        if (secondsLeft < 60.0f && !layout->IsAnimating(bar)) layout->AddAnimation(Blink(0.4f, 0.5f), 0, bar);
    } else if (timer && timer->GetFlag(engLayoutObject::FLAG_VISIBLE)) {
        timer->ApplyValue(engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(false));
    }
    bar->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue(fill));
    // The effect follows the fill on each call, so it goes off again by itself once the fill drops
    // below 1.
    Throw(layout, engLayoutRequest::KIND_VALUE, "wave_bar_eff", TaggedValue::FromBool(fill >= 1.0f));
}

void FastPanelDialog::ShowBiomeTimer() {
    Visible(layout, "exp_bar", false);
    Visible(layout, "biome_timer_bar", false);
    // Without a lobby the PvP icon is shown, as it is for any lobby whose choice lacks the co-op
    // bit.
    Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    if (lobby && (lobby->gameModeChoice & LOBBY_CHOICE_COOP))
        Visible(layout, "biome_coop_icon", true);
    else
        Visible(layout, "biome_pvp_icon", true);
    // The -1, -1 pair keeps the time bar hidden until a real time arrives; in a multiplayer game
    // the call also runs the layout's zero step, which takes in the icon change.
    UpdateBiomeTimer(0.0f, -1, -1);
}

// Hides both icons because it does not check which one ShowBiomeTimer chose.
void FastPanelDialog::HideBiomeTimer() {
    Visible(layout, "exp_bar", true);
    Visible(layout, "biome_timer_bar", false);
    Visible(layout, "biome_coop_icon", false);
    Visible(layout, "biome_pvp_icon", false);
}

void FastPanelDialog::UpdateBiomeTimer(float fill, int minutes, int seconds) {
    const Game* game = Game::PeekInstance();
    // Does nothing outside multiplayer, not even hiding the bar, so ShowBiomeTimer and
    // HideBiomeTimer hide it on their own.
    if (!game || game->multiplayer == 0 || !layout) return;
    if (minutes == -1 && seconds == -1) {
        Visible(layout, "biome_timer_bar", false);
    } else {
        Visible(layout, "biome_timer_bar", true);
        Throw(layout, engLayoutRequest::KIND_VALUE, "biome_timer_bar", TaggedValue(fill));
        Throw(layout, engLayoutRequest::KIND_VALUE, "biome_timer", TaggedValue::FromString(TwoDigits(minutes)));
        Throw(layout, engLayoutRequest::KIND_VALUE + 1, "biome_timer", TaggedValue::FromString(TwoDigits(seconds)));
        engLayoutObject* bar = layout->FindObject("biome_timer_bar");
        // Blinks during the last minute, when minutes is 0. The IsAnimating test lets a running
        // blink finish, so repeated calls do not pile up animations on the bar.
        if (minutes < 1 && bar && !layout->IsAnimating(bar)) layout->AddAnimation(Blink(0.4f, 0.5f), 0, bar);
    }
    layout->Update(0.0f);
}

void FastPanelDialog::UpdateCharTimer(int minutes, int seconds) {
    // Show and hide act only on the variant for the current level type; the other one is not
    // touched here.
    const std::string var = IsBiome() ? "char_timer_biome" : "char_timer";
    if (minutes == -1 && seconds == -1) {
        Visible(layout, var, false);
    } else {
        Visible(layout, var, true);
        Throw(layout, engLayoutRequest::KIND_VALUE, var, TaggedValue::FromString(TwoDigits(minutes)));
        Throw(layout, engLayoutRequest::KIND_VALUE + 1, var, TaggedValue::FromString(TwoDigits(seconds)));
    }
    if (layout) layout->Update(0.0f);
}

// Renews the free list alone; the refresh counter and the selected dwarf are not touched here.
void FastPanelDialog::OnCharacterListChanged() { RefreshFreeDwarves(); }

void FastPanelDialog::SetHintText(const std::string& var, int argument, const std::wstring& text) {
    // Stored even when no hint object exists. The key is var without the argument, so the map
    // holds the last text given for a var, whichever argument it was for.
    hintTexts[var] = text;
    // The argument number is narrowed to 8 bits, so it has to lie between 0 and 255; the calls in
    // this file pass 1.
    if (buttonHints.Get()) buttonHints->SetTextArgByVar(var, static_cast<uint8_t>(argument), text);
}

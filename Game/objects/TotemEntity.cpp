/*
 * Ties a two-cell totem to the house around it and shows that house's comfort as an animation and
 * a hint text. Update looks the house up once, then at each interval refreshes the hint and either
 * asks for a room search, shows the mood or lets go of a house the world no longer lists. The glow
 * and the hint live outside the object, so SetCell moves the glow along and the destructor takes
 * both away.
 */
#include "objects/TotemEntity.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimationEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "ui/LayoutHintInGameObj.h"
#include "world/World.h"

TotemEntity::TotemEntity(const Item* type) : BattleEntity(type) {
    health = maxHealth = item ? item->GetFloat(PROPERTY_HEALT, 0.0f, 50.0f) : 50.0f;
    const Game* game = Game::PeekInstance();
    if (game && game->hud) hint = game->hud->objectHints;
    if (Effecter* effects = Effecter::PeekInstance())
        glow = effects->Spawn("totem_glow", position, 1, 0, 0.0f, 93, 0.0f, 1, 1, 0.0f, 0.0f);
}

TotemEntity::~TotemEntity() {
    // A glow below 0 stands for none, so nothing is stopped then.
    if (glow >= 0)
        if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(glow, 0, 0.0f);
    glow = -1;
    // Hints are filed by cell, so this has to use the cell under which UpdateHint set the text.
    if (hint) hint->RemoveObjectHint(cell);
    hint.Reset();
    house.Reset();
}

void TotemEntity::SetCell(int x, int y) {
    BattleEntity::SetCell(x, y);
    if (glow >= 0)
        if (Effecter* effects = Effecter::PeekInstance()) effects->MoveTo(glow, position);
}

bool TotemEntity::OccupiesCell(const vec2<int>& at) const {
    if (!occupiesCell) return false;
    // The totem stands on its own cell and the one above: at (5, 10) it also fills (5, 9).
    return at.x == cell.x && cell.y - 1 <= at.y && at.y <= cell.y;
}

void TotemEntity::GetCellSpan(vec2<int>& first, vec2<int>& last) const {
    first = vec2<int>(cell.x, cell.y - 1);
    last = cell;
}

int TotemEntity::GetSide() {
    const Game* game = Game::PeekInstance();
    if (!game || game->multiplayer != 1) return SIDE_NEUTRAL;
    return PlayerBuildingSide();
}

// The first bound belongs to the step above it and the others to the step below: 20 and 35 both
// give 1, 50 gives 2, 70 gives 3 and 70.5 gives 4.
int TotemEntity::MoodOf(float percent) {
    if (percent < 20.0f) return 0;
    if (percent <= 35.0f) return 1;
    if (percent <= 50.0f) return 2;
    if (percent <= 70.0f) return 3;
    return 4;
}

const char* TotemEntity::ComfortNameOf(float percent) {
    static const char* const kNames[] = {"ComfortPoor", "ComfortMod", "ComfortAvg", "ComfortGood", "ComfortEx"};
    // Just an exact 0 counts as no comfort; 0.5 is already "ComfortPoor".
    if (percent == 0.0f) return "ComfortNone";
    return kNames[MoodOf(percent)];
}

bool TotemEntity::HouseListed() const {
    const World* world = CurrentWorld;
    if (!house || !world || !world->houses) return false;
    const std::vector<Ref<House>>& list = world->houses->houses;
    // The totem's own reference can keep a house alive after the world has dropped it, so a held
    // house is no proof that it still exists in the world.
    return std::any_of(list.begin(), list.end(), [this](const Ref<House>& listed) { return listed == house; });
}

void TotemEntity::SearchRoom() const {
    World* world = CurrentWorld;
    if (world && world->houses) world->houses->StartSearch(false, cell.x, cell.y);
}

bool TotemEntity::Update(float dt) {
    const bool alive = BattleEntity::Update(dt);
    OnProjectileHit();
    // The peer's totem shows what the peer tells of it.
    if (remote) return alive;
    if (firstUpdate) {
        World* world = CurrentWorld;
        // Looked up at the first step rather than in the constructor, which runs before SetCell
        // has given the totem its place.
        house = world && world->houses ? world->houses->FindHouseAt(cell) : nullptr;
        if (!house) SearchRoom();
        firstUpdate = false;
        UpdateHint();
    }
    checkTimer -= dt;
    if (checkTimer > 0.0f) return alive;
    checkTimer = CHECK_INTERVAL;
    UpdateHint();
    // A house that is no longer listed is released here, and the next check then asks for a new
    // search.
    if (!house)
        SearchRoom();
    else if (HouseListed())
        ShowMood();
    else
        house.Reset();
    return alive;
}

void TotemEntity::ShowMood() {
    // Needs a house; Update calls this after HouseListed, which is false without one.
    const float percent = house->comfort * 100.0f;
    if (!std::isfinite(percent)) return;
    const int next = MoodOf(percent);
    // Without a skeleton the mood is not stored, so a later check tries again and the animation is
    // not missed.
    if (next == mood || !skeletalAnimation) return;
    mood = next;
    std::string key = "mood%1";
    FormatArgInt(key, next);
    const std::string* name = item ? item->params.Find(HashStringBase<32>(key.c_str())) : nullptr;
    if (name && !name->empty()) skeletalAnimation->SetAnimationByName(name->c_str(), true);
}

void TotemEntity::UpdateHint() {
    if (!house) return;
    const float percent = house->comfort * 100.0f;
    // A comfort that is no number has no text.
    if (!std::isfinite(percent) || percent == lastComfort) return;
    lastComfort = percent;
    if (!hint) return;
    std::wstring value = L"%1 %2%";
    FormatArg(value, LocalizeWide(ComfortNameOf(percent)));
    // The fraction is cut off: a comfort of 0.456 is 45.6 percent and shows the "ComfortAvg" text
    // with 45%.
    WStringArgInt(value, static_cast<int>(percent));
    std::wstring text = LocalizeWide("TotemHint");
    FormatArg(text, value);
    hint->SetObjectHint(cell, text);
}

bool TotemEntity::Save(engFile& stream) const { return BattleEntity::Save(stream); }

bool TotemEntity::Load(engFile& stream) {
    // Older records carry no health, so the value set by the constructor stays.
    if (SaveVersion < HEALTH_SAVED_FROM_VERSION) {
        if (!ItemEntity::Load(stream)) return false;
        SyncTargetIdentifier();
        return true;
    }
    // Kept because the base's Load overwrites both; if either comes back as no number, the pair is
    // restored together and the load fails.
    const float keptHealth = health;
    const float keptMax = maxHealth;
    if (!BattleEntity::Load(stream)) return false;
    if (std::isfinite(health) && std::isfinite(maxHealth)) return true;
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "TotemEntity::Load() health is not a number"));
    health = keptHealth;
    maxHealth = keptMax;
    return false;
}

// The dwarf under attack: how a hit is softened (home protection in a
// competitive match, defence, armouring blocks), what it reports, how the
// dwarf turns on its attacker or runs, and the overlay with the protection
// marker of the other player's dwarves.
#include <algorithm>
#include <cmath>

#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "creatures/Wish.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "net/OnlineAchievements.h"
#include "net/NetworkHelper.h"
#include "objects/FlyAwayer.h"
#include "session/BattleEvent.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "ui/MiniMap.h"
#include "world/PlayerHomes.h"
#include "world/World.h"

namespace {

constexpr int KIND_DWARF = 1;
constexpr int KIND_MITE = 35851;
constexpr int KIND_WORM = 35853;
constexpr int KIND_BUILDING = 0x1810;
constexpr int STANCE_FIGHTS_BACK = 2;
constexpr int ACH_DWARF_KILLED_BY_MITE_INDEX = 31;
// The match mode whose home protection shields the dwarves near home, and
// the one whose peer hears of a dwarf's first hit in a fight.
constexpr int MATCH_PROTECTED = 1;
constexpr int MATCH_SHARED_ALARMS = 2;
constexpr int GAME_EVENT_DWARF_HIT = 4;
// This is compared after all the softening, so a hit worn down from 1.0 to 0.15 still costs health
// but does not set pain.
constexpr float HURT_AMOUNT = 0.2f;
constexpr float PROTECTION_MARKER_HEIGHT = 30.0f;
// The two protection markers follow the four request markers.
constexpr int PROTECTION_SPRITE_FIRST = 4;

bool IsRemote(const Worker& w) { return w.remote || w.BaseIdentifierItem::remote; }

int SquaredCellDistance(const vec2<int>& a, const vec2<int>& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float Ratio(float value) { return std::clamp(value, 0.0f, 1.0f); }

// The ring of home protection the cell lies in: 0 the inner, 1 the outer,
// -1 none (or no protection on this level).
int ProtectionRing(const vec2<int>& cell, const vec2<int>& home) {
    // The radii are in cells and are compared squared, with a strict limit. For radii 5 and 8, an
    // offset of (3,4) gives 25, which is not below 25 but is below 64, so the ring is 1.
    const LevelConfig* level = LevelConfig::PeekInstance();
    if (!level) return -1;
    const int r1 = level->dwarfProtectionRadius.low;
    const int r2 = level->dwarfProtectionRadius.high;
    if (r1 == 0 && r2 == 0) return -1;
    const int d = SquaredCellDistance(cell, home);
    if (d < r1 * r1) return 0;
    if (d < r2 * r2) return 1;
    return -1;
}

bool InMatchMode(int mode) { return Game::InNetworkGame() && MatchType == mode; }

}  // namespace

// The hit passes through home protection, then defence, then the block in the dwarf's cell. The
// order shapes the result, since protection scales the amount while armouring is subtracted from
// it. What remains costs health; after that a living dwarf picks its answer to the attacker: carry
// on, shoot, turn or flee.
void Worker::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    // A body takes no more hits; otherwise its health, still at zero, would credit the attacker
    // with the kill again each time.
    if (state == AIAction::Dead || dead) return;
    if (!IsRemote(*this) && InMatchMode(MATCH_PROTECTED) && world) {
        const int ring = ProtectionRing(cell, world->trackedCell);
        if (ring >= 0) {
            const LevelConfig* level = LevelConfig::PeekInstance();
            const float ratio = ring == 0 ? level->dwarfProtectionRatio.low : level->dwarfProtectionRatio.high;
            // Clamping the ratio to 0..1 keeps the factor from going negative, which would make a
            // hit heal. With a ratio of 0.25 a hit of 8 goes on as 6.
            amount *= 1.0f - Ratio(ratio);
        }
    }
    amount = ScaledDefence(amount);
    if (world)
        if (const BlockType* block = world->GetAnyBlockTypeAtPoint(cell))
            if (block->properties.bits.Has(PROPERTY_ARMORING))
                amount -= block->properties.GetFloat(PROPERTY_ARMORING, amount, 0.0f);
    // Armouring may have brought the amount to zero or below. The base class is still told, but
    // the part that raises the alarm and takes health is then skipped.
    IEnemyBase::OnDamage(attacker, amount, damageKind);

    if (amount > 0.0f) {
        RaiseAlarm(attacker, true);
        health -= amount;
        if (amount >= HURT_AMOUNT) pain = 1;
        // battleReported keeps a long fight from filling the event list. The map mark is added
        // even where the event is left out because the dwarf is on screen and a battle event is
        // already showing.
        if (!battleReported && attacker && !IsRemote(*this)) {
            battleReported = 1;
            if (EventsManager* events = EventsManager::PeekInstance())
                if (!(IsOnScreen() && events->CountVisibleEvents(INFO_EVENT_BATTLE) > 0))
                    events->AddEvent(new BattleEvent(this));
            MiniMap::Instance()->AddAttackMark(cell.x, cell.y);
            if (InMatchMode(MATCH_SHARED_ALARMS))
                NetworkHelper::Instance()->QueueGameEvent(GAME_EVENT_DWARF_HIT, static_cast<float>(cell.x),
                                                          static_cast<float>(cell.y));
        }
    }
    if (health <= 0.0f) {
        health = 0.0f;
        Die();
        if (!attacker) return;
        attacker->OnKill(this, damageKind);
        if (attacker->GetKind() == KIND_MITE)
            OnlineAchievements::Unlock(ACH_DWARF_KILLED_BY_MITE_INDEX, "ACH_DWARF_KILLED_BY_MITE", false);
    }
    if (!attacker) return;
    ForgetTarget(attacker);
    // A body neither aims nor runs.
    if (state == AIAction::Dead || dead) return;
    if (const Game* game = Game::PeekInstance())
        if (game->siegeMode == 1 && IsMoving() && !IsCellAllowed(cell)) return;

    const ResourceType* held = world ? world->GetResource(weaponIndex) : nullptr;
    // A dwarf holding a missile weapon is dealt with wholly in this branch: it ends in a return,
    // so the turning and fleeing below are for the others.
    if (held && held->properties.bits.Has(PROPERTY_MISSILE)) {
        bool spellReady = true;
        if (held->properties.bits.Has(PROPERTY_MAGIC_STAFF)) {
            ranged = ChooseSpell(1.0f) ? 1 : 0;
            spellReady = ranged != 0;
        }
        // With a staff but no spell to cast and nobody aimed at yet, the attacker becomes the
        // target and the dwarf goes idle. With a target already set, it goes on to the firing
        // position check.
        if (!spellReady && !target) {
            target = attacker;
            ReturnToIdle();
            return;
        }
        const bool movingInFight = (job == AIAction::Attack || job == AIAction::Escape) && IsMoving();
        // A dwarf already attacking, with requests pending or moving in the fight is left alone;
        // otherwise each new hit would start the search for a firing position afresh.
        if (!attackState && !HasPendingRequests() && !movingInFight) {
            target = attacker;
            const float distance =
                held->properties.GetFloat(PROPERTY_DISTANCE, static_cast<float>(retreat), static_cast<float>(retreat));
            StartFiringPosition(static_cast<int>(distance));
        }
        return;
    }

    IEnemyBase* current = target.Get();
    if (state == AIAction::Attack && current && current->GetKind() != KIND_BUILDING) return;
    // The dwarf turns when the hit comes from someone other than its target, unless it already
    // waits for a path to attack, or when a timed action is running, whoever struck.
    const bool turns = (attacker != current && !(state == AIAction::WaitForPath && job == AIAction::Attack)) ||
                       state == AIAction::TimedAction;
    if (!turns) return;
    if (state == AIAction::StepLeft || state == AIAction::StepRight) return;
    // A marked target that fights back or carries the priority tag is kept as long as the new
    // attacker is not marked too.
    if (current && current->marked &&
        (current->GetThreatClass() == STANCE_FIGHTS_BACK ||
         current->HasTag(static_cast<int>(HashStringBase<32>("enemy_priority").hash))) &&
        !attacker->marked)
        return;
    target = attacker;
    ReturnToIdle();
    if (job != AIAction::Attack) StartEscape(attacker);
}

bool Worker::ShouldAvoid(IEnemyBase* attacker) {
    // After an escape that found no way, the dwarf stops avoiding attackers and stands its ground;
    // OnEscapePath keeps this flag.
    if (cornered) return false;
    if (!attacker) return false;
    const int kind = attacker->GetKind();
    if (kind == KIND_WORM) return true;
    if (kind == KIND_DWARF) return false;
    if (attacker->GetThreatClass() != STANCE_FIGHTS_BACK) return false;
    const AIManager* board = AIManager::PeekInstance();
    const int together = target && board ? board->CountAttackersOf(target.Get()) : 0;
    const float base = together > 1 ? escapeMostHealth : escapeAloneHealth;
    // Each enemy seen beyond the first raises the limit by a tenth of the full health, up to
    // attackHealth. With maxHealth 100, escapeAloneHealth 30, attackHealth 45 and three enemies
    // seen, 30 + 20 is cut to 45, so below 45 the dwarf avoids the attacker unless ShouldFight
    // says otherwise.
    const float extra = static_cast<float>(enemiesSeen - 1) * maxHealth * 0.1f;
    const float threshold = std::min(attackHealth, base + extra);
    return health < threshold && !ShouldFight(attacker);
}

void Worker::HandleNonEnemy(IEnemyBase* attacker) { StartEscape(attacker); }

// Returns null when the dwarf is already escaping or climbing. Otherwise a search is asked for and
// the dwarf waits in WaitForPath until OnEscapePath gets the outcome, so a returned request does
// not yet mean a way was found.
PathInstance* Worker::StartEscape(IEnemyBase* attacker) {
    if (job == AIAction::Escape || state == AIAction::Climb) return nullptr;
    // This comes before CancelCurrentTask, while currentOrder still names the work. Once enough
    // fears are noted against an order it is excluded, so the dwarf does not keep walking back
    // into the same danger.
    if (attacker && currentOrder) {
        AddFearEntry(currentOrder.Get(), attacker);
        if (CountFearEntries(currentOrder.Get()) >= Config::Instance()->fearlistchangetaskcount)
            ExcludeOrder(currentOrder.Get(), 0.0f);
    }
    CancelCurrentTask();
    RaiseAlarm(attacker, false);
    if (Wish* scared = wishKinds[0].Get()) AddWish(scared, false, false, -1);
    target.Reset();
    SetJob(AIAction::Escape);
    SetState(AIAction::WaitForPath);
    PurgeFinished();
    PathMaker* maker = nullptr;
    AI* worm = attacker && attacker->GetKind() == KIND_WORM ? dynamic_cast<AI*>(attacker) : nullptr;
    if (worm)
        maker = new PathWorkerEscapeFromWorm(this, new PathContainer, worm);
    else
        maker = new PathWorkerEscape(this, new PathContainer);
    PathInstance* request = AddPath(maker, cell);
    if (request) request->SetResultCallback(this, &Worker::OnEscapePath);
    return request;
}

void Worker::OnEscapePath(bool found, PathMaker* maker) {
    // The result may arrive after something else has taken over the dwarf, so it counts only while
    // the job is still Escape.
    if (job != AIAction::Escape) return;
    PathContainer* way = found && maker ? maker->container.Get() : nullptr;
    if (!way || way->points.empty()) {
        cornered = true;
        SetState(AIAction::None);
        SetJob(AIAction::None);
        return;
    }
    path = way;
    path->index = 0;
    if (SoundInstance* sound = sounds[SOUND_SCARY].Get()) {
        sound->position = position;
        sound->Start(0.0f, false);
    }
    SetState(AIAction::Walk);
    cornered = false;
}

void Worker::DrawOverlay(float dx, float dy) {
    if (state != AIAction::Sleep && !IsInactive())
        for (const Ref<WishEntity>& bubble : wishBubbles)
            if (bubble) bubble->Draw(vec2<float>(position.x + dx, position.y + dy - 1.2f * static_cast<float>(height)));
    AI::DrawOverlay(dx, dy);
    const bool copy = IsRemote(*this);
    if (copy) Battle::DrawMarker(dx, dy);
    if (floatingText) floatingText->Draw(dx, dy);
    if (!copy || !world || !InMatchMode(MATCH_PROTECTED) || IsDeadOrDying() || PlayerHomeCells.size() < 2) return;
    const int ring = ProtectionRing(cell, PlayerHomeCells[1]);
    if (ring < 0) return;
    Sprite* shield = EnemyManager::Instance()->GetMarkerSprite(PROTECTION_SPRITE_FIRST + ring);
    if (!shield) return;
    // y grows downwards: with a height of 40 the marker sits 20 + 50 = 70 above the dwarf's
    // position.
    shield->SetPosition(vec2<float>(position.x + dx, position.y + dy - 0.5f * static_cast<float>(height) - 50.0f));
    shield->FitHeightZoomed(PROTECTION_MARKER_HEIGHT);
    shield->Draw(true);
}

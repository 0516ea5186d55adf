// The dwarf as a fighter: which enemy it takes on, whether the fight is
// worth it, how it closes in or shoots, and when it gives an enemy up.
#include <algorithm>
#include <cmath>

#include "creatures/Creature.h"
#include "creatures/PathCalcContainer.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

// Target kinds.
constexpr int KIND_DWARF = 1;
constexpr int KIND_ALLY_DWARF = 41;
constexpr int KIND_GHOST = 35848;
constexpr int KIND_YAK = 19462;
constexpr int KIND_WORM = 35853;
constexpr int KIND_CAPTIVE = 0x426;
// Kind bits.
constexpr int KIND_CREATURE_BIT = 0x400;
// The ghost, yak and worm kinds carry both this bit and KIND_CREATURE_BIT, while the captive's
// 0x426 carries only the creature bit, so FindCandidate passes captives over.
constexpr int KIND_SOUGHT_BIT = 0x800;
constexpr int KIND_BUILDING_BIT = 0x1000;
// Threat classes.
constexpr int CLASS_FIGHTS_BACK = 2;
constexpr int CLASS_BYSTANDER = 4;
constexpr int CLASS_PASSIVE = 8;
constexpr int CLASS_GHOSTLY = 16;
// The order kind whose building keeps the dwarf out of fights.
constexpr int ORDER_REPLACE = CharTaskKind::Replace;
// Animations started by the player's attack order.
constexpr int ANIMATION_ACTION = 8;
constexpr int ANIMATION_BOW = 23;
// Seconds a path search toward an enemy may run.
constexpr float kEngageSearchSeconds = 5.0f;

// A target the player flagged to be killed that does not fight back: the
// dwarves keep after it until it is dead.
bool IsFlaggedPrey(IEnemyBase& t) {
    // A passive building is left out, so DropTarget can let go of one even while it is flagged.
    return t.marked && t.GetThreatClass() == CLASS_PASSIVE && !(t.GetKind() & KIND_BUILDING_BIT);
}

// Damage per second of a target.
float StrikeRate(float attack, float interval) { return interval > 0.0f ? attack / interval : attack; }

// Squared, so the limits it is compared with are squared too: 2 takes in the diagonal neighbours,
// 4 reaches two cells in a straight line and 16 reaches four.
int SquaredCellGap(const vec2<int>& a, const vec2<int>& b) { return (a - b).LengthSquared(); }

}  // namespace

// --- Choosing an enemy ------------------------------------------------

Ref<IEnemyBase> Worker::FindCandidate() {
    // The first tests rule out dwarfs that must not be drawn into a fight at all. After them one
    // pass over the enemy list keeps the target with the lowest score, and a last test may still
    // withhold it from a builder.
    if (directControl || timedActionKind == TimedActionKind::kLiftRide ||
        timedActionKind == TimedActionKind::kTrolleyRide)
        return nullptr;
    if (job == AIAction::Eat || job == AIAction::GoSleep) return nullptr;
    if (job == AIAction::Build && state == AIAction::Build && currentOrder && currentOrder->kind == ORDER_REPLACE)
        return nullptr;
    const Game* game = Game::PeekInstance();
    // Under siege a dwarf standing outside the allowed cells looks for nobody; AttackStep holds to
    // the same rule.
    if (game && game->siegeMode && !IsCellAllowed(cell)) return nullptr;
    const int searchRadius = game && game->IsBiomeLevel() ? 3 : AI::radius;
    const int radiusSq = searchRadius * searchRadius;
    enemiesSeen = 0;

    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return nullptr;
    IEnemyBase* best = nullptr;
    int bestScore = 0;
    const std::vector<IEnemyBase*>& list = enemies->byIdentifier;
    for (size_t i = 0; i < list.size(); ++i) {
        IEnemyBase* t = list[i];
        if (!t) continue;
        // An unflagged target counts only in sight, so the far ones are
        // passed over before the dearer tests; this keeps the answer.
        const vec2<int> at = t->GetCell();
        const int d = SquaredCellGap(at, cell);
        if (!t->marked && d > radiusSq) continue;
        const int kind = t->GetKind();
        if (kind == KIND_ALLY_DWARF || !(kind & KIND_SOUGHT_BIT) || t->GetSide() == SIDE_PLAYER || !t->IsAlive())
            continue;
        // Targets given up through AddTarget are skipped while they are remembered, which keeps
        // the dwarf from choosing the same unreachable enemy again at once.
        if (IsTargetRemembered(t)) continue;
        const int stance = t->GetThreatClass();
        // Harmless targets are taken on only when flagged.
        if (!t->marked && (stance == CLASS_BYSTANDER || stance == CLASS_PASSIVE)) continue;
        // Flagged prey needs just one hunter, so every dwarf but the nearest free one passes it
        // over.
        if (t->marked && stance == CLASS_PASSIVE && !(kind & KIND_BUILDING_BIT) && !IsNearestFreeDefender(t)) continue;
        // A flagged yak draws no further dwarf once three are attacking it.
        if (t->marked && kind == KIND_YAK && AIManager::Instance()->CountAttackersOf(t) > 2) continue;
        // Three ways in: the target shares the dwarf's cell, or it is flagged and IsEnemy agrees,
        // at whatever distance and without a line of sight, or it is within the radius with an
        // open line to it. A sleeping dwarf does not get the second way.
        const bool accepted = d < 1 || (t->marked && state != AIAction::Sleep && IsEnemy(t)) ||
                              (d <= radiusSq && GridLineWalk(world, at, cell) && IsDiagonalOpen(at, cell));
        // A ghost must also be within two cells, even when flagged.
        if (!accepted || (kind == KIND_GHOST && d > 4)) continue;
        ++enemiesSeen;
        // The flag is worth 20 squared cells: a flagged target at squared distance 24 scores 4 and
        // ties with an unflagged one two cells away. The strict comparison below leaves a tie to
        // whichever comes first in the list.
        const int score = t->marked ? d - 20 : d;
        if (!best || score < bestScore) {
            best = t;
            bestScore = score;
        }
    }
    if (!best) return nullptr;
    Ref<IEnemyBase> chosen(best);
    // An enemy that fights back takes precedence over a current target that does not, so that
    // target and the running task are dropped first.
    if (target && target->GetThreatClass() != CLASS_FIGHTS_BACK && chosen->GetThreatClass() == CLASS_FIGHTS_BACK) {
        target.Reset();
        CancelCurrentTask();
    }
    ++chosen->markCounter;
    if (job == AIAction::Build && currentOrder && world) {
        const ResourceType* resource = world->GetResource(currentOrder->param1);
        // A dwarf on a building order, unless it is for furniture, leaves its work only for an
        // enemy standing in its way. One at the building cell itself does not count, and without a
        // path nothing can be in the way.
        if (!resource || resource->application != APPLICATION_FURNITURE) {
            const vec2<int> at = chosen->GetCell();
            if (at == currentOrder->cell || !path) return nullptr;
            bool onPath = false;
            // Starts one point behind the index, so that an enemy on the point just passed still
            // counts as being on the path.
            for (int p = std::max(path->index - 1, 0); p < path->PointCount() && !onPath; ++p)
                if (const PathPoint* point = path->GetPoint(p)) onPath = point->Cell() == at;
            if (!onPath) return nullptr;
        }
    }
    return chosen;
}

bool Worker::IsNearestFreeDefender(IEnemyBase* t) {
    // Walks all active dwarfs and keeps the closest one that is free. The answer is true only if
    // that is this dwarf; at equal distance the earlier one on the board wins, so two dwarfs never
    // both get a yes.
    if (!t || t->markKind != MARK_ATTACK) return false;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return false;
    const vec2<int> at = t->GetCell();
    Worker* nearest = nullptr;
    int nearestDistance = 0;
    for (const Ref<Worker>& w : board->workers) {
        if (!w || w->IsInactive()) continue;
        // Another dwarf already has this target or remembers it, so nobody else is needed.
        if (w.Get() != this && (w->target.Get() == t || w->rememberedAttacker.Get() == t)) return false;
        const bool idle = (w->job == AIAction::None || w->job == AIAction::FollowOther) && w->state == AIAction::None;
        // The asking dwarf also counts when it is busy but remembers this target, so it can take
        // up its own hunt again.
        if (!idle && !(w.Get() == this && rememberedAttacker.Get() == t)) continue;
        const int d = SquaredCellGap(w->cell, at);
        if (!nearest || d < nearestDistance) {
            nearest = w.Get();
            nearestDistance = d;
        }
    }
    return nearest == this;
}

void Worker::OnCandidateSeen(IEnemyBase* candidate) {
    (void)candidate;
    // The sighting itself ends the sleep, whoever the candidate is.
    StopSleeping(true);
}

bool Worker::IsEnemy(IEnemyBase* t) {
    // Tells whether the dwarf is willing to fight this target now. The answer shifts with health,
    // job, held item and weapon, so a target refused once may be accepted later.
    if (!t || t->GetKind() == KIND_WORM) return false;
    const int kind = t->GetKind();
    const int stance = t->GetThreatClass();
    // Passive and ghostly creatures are accepted whatever the dwarf's health.
    if ((kind & KIND_CREATURE_BIT) && (stance == CLASS_PASSIVE || stance == CLASS_GHOSTLY)) return true;
    if (forcedAttack) return true;
    if (job != AIAction::Attack && job != AIAction::Escape && !heldItem) {
        if (health > attackHealth) return true;
        // Short of the attack threshold a dwarf that could not outrun its
        // foe stands while above the fatal one.
        if (health > fatalAttackHealth) {
            // Starts as the dwarf's own speed, so the comparison below fails unless a hostile
            // creature supplies a speed of its own.
            float compared = static_cast<float>(walkSpeed);
            if ((kind & KIND_CREATURE_BIT) && t->GetSide() == SIDE_HOSTILE)
                if (const AI* agent = dynamic_cast<const AI*>(t)) compared = static_cast<float>(agent->walkSpeed);
            if (static_cast<float>(walkSpeed) < compared) return true;
        }
    }
    // The last resort is the full estimate of the fight, reached also by dwarfs that are already
    // attacking, escaping or holding an item.
    if (ShouldFight(t)) return true;
    if (bed) timers[0] = 0.0f;
    return false;
}

int Worker::CountOtherAttackers() { return AIManager::Instance()->CountCloserAttackers(this); }

bool Worker::IsHostileTo(IEnemyBase* other) {
    return other && other != this && other->GetKind() != KIND_DWARF && other->GetSide() == SIDE_HOSTILE;
}

// --- Engaging ---------------------------------------------------------

void Worker::ReturnToIdle() {
    // Despite its name this takes up the current target: it picks a weapon, then shoots, strikes
    // or asks for a path. The target must be set beforehand. If no path search is pending at the
    // end, the target is put aside for a while or given up.
    if (state == AIAction::Climb || job == AIAction::Escape) return;
    currentPoint = nullptr;
    ranged = 0;
    staffFlag = false;
    PurgeFinished();
    Ref<IEnemyBase> t = target;
    if (!t) return;
    if (t->GetKind() == KIND_DWARF || t->GetKind() == KIND_ALLY_DWARF) return;
    // Flagged prey is remembered apart from the target, so that the hunt outlasts a failed
    // approach, which clears the target.
    if (IsFlaggedPrey(*t) && !rememberedAttacker) {
        rememberedAttacker = t;
        attackerCell = t->GetCell();
        attackerFailures = 0;
    }
    if (rememberedAttacker && rememberedAttacker.Get() != t.Get()) ForgetAttacker();

    const int weapon = ChooseWeapon();
    SelectWeapon(weapon);
    if (!remote) SendWeapon();
    // Without a usable weapon there is no fight, and the dwarf goes back to having no job.
    if (!world || !IsValidTypeIndex(world->resources, weapon)) {
        SetJob(AIAction::None);
        return;
    }
    const ResourceType& type = world->resources[static_cast<size_t>(weapon)];
    if (type.properties.bits.Has(PROPERTY_MISSILE)) ranged = 1;
    if (type.properties.bits.Has(PROPERTY_MAGIC_STAFF)) {
        // A staff counts as ranged only if a spell can be chosen; otherwise the dwarf closes in as
        // with a hand weapon.
        ranged = ChooseSpell(1.0f) ? 1 : 0;
        // The limited spells wait a while into the fight.
        if (castTimer <= 0.0f) castTimer = 5.0f;
        staffFlag = true;
    }

    const vec2<int> targetCell = t->GetCell();
    if (ranged) {
        CancelCurrentTask();
        SetJob(AIAction::Attack);
        const int range =
            static_cast<int>(type.properties.GetFloat(PROPERTY_DISTANCE, 1.0f, static_cast<float>(retreat)));
        // Both sides are squared: with a range of 5, a target 3 cells across and 4 down gives 25,
        // which is not above 25, so the dwarf shoots from where it is.
        if (CellDistanceSq(targetCell) > range * range) {
            const vec2<int> goal = GridFloodFill(*world, targetCell);
            PathMaker* maker = new PathWorker(this, path ? path.Get() : new PathContainer, kEngageSearchSeconds);
            if (PathInstance* request = AddRequest(maker, cell, goal, 3))
                request->SetResultCallback(this, &Worker::OnEngagePath);
            approachFlag = true;
        } else {
            StartFiringPosition(range);
        }
    } else {
        const int size = CellSize();
        const vec2<float> at = t->GetPosition();
        // Close enough to strike means less than or exactly one cell length away on the same row,
        // or in a cell touching the dwarf's foot cell, diagonals included.
        const bool close = (PixelDistanceSq(at) <= static_cast<float>(size * size) && targetCell.y == cell.y) ||
                           SquaredCellGap(targetCell, GetFootCell()) <= 2;
        if (close) {
            // No search is needed here, and the old path is emptied so that the walk state does
            // not carry the dwarf along it.
            if (path) path->points.clear();
            CancelCurrentTask();
            SetJob(AIAction::Attack);
            SetState(AIAction::Walk);
            return;
        }
        vec2<int> goal(-1, -1);
        if (IsWalkableCell(targetCell.x, targetCell.y, false, true)) {
            goal = targetCell;
        } else {
            // A target between two cells may have its own cell unwalkable while the neighbour it
            // leans into is walkable. With 32-pixel cells, x = 118 gives 3.69 and rounds to column
            // 4, which is tried when the target's cell is in column 3.
            const int column = static_cast<int>(std::lround(at.x / static_cast<float>(size)));
            if (column != targetCell.x && IsWalkableCell(column, targetCell.y, false, true))
                goal = vec2<int>(column, targetCell.y);
        }
        if (goal.x >= 0) {
            PathMaker* maker = new PathWorker(this, path ? path.Get() : new PathContainer, kEngageSearchSeconds);
            if (PathInstance* request = AddRequest(maker, cell, goal, 1))
                request->SetResultCallback(this, &Worker::OnEngagePath);
        }
    }

    // From here OnEngagePath decides, once the search is done. The task is cancelled before the
    // new job and state are set.
    if (IsPathPending(this)) {
        if (t.Get() == rememberedAttacker.Get()) attackerFailures = 0;
        CancelCurrentTask();
        SetJob(AIAction::Attack);
        SetState(AIAction::WaitForPath);
        return;
    }
    // No way there.
    if (rememberedAttacker && rememberedAttacker->GetCell() != attackerCell) {
        attackerFailures = 0;
        attackerCell = rememberedAttacker->GetCell();
    }
    // Remembered prey gets three short pauses at the same cell, with the count at 0, 1 and 2. The
    // next failure falls through and gives it up.
    if (t.Get() == rememberedAttacker.Get() && attackerFailures < 3) {
        AddTarget(t.Get(), 1.0f);
        ++attackerFailures;
        target.Reset();
        return;
    }
    if (state == AIAction::Rodad) {
        AddTarget(t.Get(), 2.0f * Config::Instance()->doagaintime);
    } else {
        // No time of its own: ignored while it keeps its cell.
        AddTarget(t.Get(), 0.0f);
        ReplanPath(nullptr);
    }
    target.Reset();
    ForgetAttacker();
}

void Worker::OnEngagePath(bool found, PathMaker* maker) {
    replanPause = 1.0f;
    pathMaker = maker;
    // The search took time, and the target may have been dropped since; then there is nothing left
    // to approach.
    Ref<IEnemyBase> t = target;
    if (!t) {
        CancelCurrentTask();
        return;
    }
    PathContainer* result = maker ? maker->container.Get() : nullptr;
    bool reaches = found && result && result->PointCount() > 0;
    // A path that was found may still end short of the target, so a hand fighter checks its end
    // against where the target is now. For a shooter a path with points is enough.
    if (reaches && !ranged) {
        const int size = CellSize();
        const int count = result->PointCount();
        const PathPoint* last = result->GetPoint(count - 1);
        const PathPoint* before = count > 1 ? result->GetPoint(count - 2) : last;
        const bool vertical =
            last && before && last->Cell().x == before->Cell().x && last->Cell().y != before->Cell().y;
        if (vertical) {
            // When the last step goes up or down, heights are compared in pixels. This is the
            // middle of a dwarf standing in the cell before the last: row 4, 32-pixel cells and
            // height 40 give 160 - 20 = 140, so the target's y must lie from 108 to 172.
            const float foot = static_cast<float>((before->Cell().y + 1) * size) - static_cast<float>(height) / 2.0f;
            reaches = std::fabs(t->GetPosition().y - foot) <= static_cast<float>(size);
        } else {
            // Otherwise the target may be at most two cells from the end of the path.
            reaches = last && std::sqrt(static_cast<float>(SquaredCellGap(t->GetCell(), last->Cell()))) <= 2.0f;
        }
    }
    if (reaches) {
        UpdateHeldWeapon();
        DropCarried();
        Ref<SoundInstance>& sound = sounds[SOUND_ATTACK];
        // The attack sound starts only for a new target, not each time the path to the same one is
        // searched again.
        if (t->id != soundTargetId && sound && !sound->IsPlaying()) sound->Start(0.0f, false);
        soundTargetId = t->id;
        path = result;
        path->index = 0;
        // A single point means the dwarf is already in place, so a strike under way is not broken
        // off for walking.
        if (job == AIAction::Attack && state == AIAction::Attack && result->PointCount() == 1) return;
        SetState(AIAction::Walk);
        return;
    }
    const vec2<int> targetCell = t->GetCell();
    if (IsCellAllowed(targetCell)) {
        AddTarget(t.Get());
        // Each dwarf once: the list is the set of those that failed.
        const int32_t self = static_cast<int32_t>(id);
        if (std::find(t->markList.begin(), t->markList.end(), self) == t->markList.end()) t->markList.push_back(self);
        if (AIManager* board = AIManager::PeekInstance()) {
            // The mark is cleared only when every active dwarf is on the list. With three active
            // and two failures it stays, leaving the third its try; inactive dwarfs do not hold it
            // up.
            bool everyone = true;
            for (const Ref<Worker>& w : board->workers) {
                if (!w || w->IsInactive()) continue;
                const int32_t dwarf = static_cast<int32_t>(w->id);
                if (std::find(t->markList.begin(), t->markList.end(), dwarf) == t->markList.end()) everyone = false;
            }
            if (everyone) t->ClearMark();
        }
    } else {
        // A target outside the allowed cells is only put off for a second, and the failure is not
        // held against its mark.
        AddTarget(t.Get(), 1.0f);
    }
    target.Reset();
    --t->markCounter;
    SetJob(AIAction::None);
}

void Worker::DecideIdleOrEscape() {
    // One search at a time: while one is pending its callback settles what happens next.
    if (IsPathPending(this)) return;
    if (job == AIAction::Attack && IsMoving() && target && !ranged) {
        // The search fills a container of its own, because the dwarf is still walking along its
        // present path. OnEngagePath swaps the new one in if it reaches the target.
        PathMaker* maker = new PathWorker(this, new PathContainer, kEngageSearchSeconds);
        if (PathInstance* request = AddRequest(maker, cell, target->GetCell(), 1))
            request->SetResultCallback(this, &Worker::OnEngagePath);
        return;
    }
    ReturnToIdle();
}

void Worker::AttackStep() {
    const Game* game = Game::PeekInstance();
    if (game && game->siegeMode && !IsCellAllowed(cell)) return;
    if (job != AIAction::Escape && job != AIAction::Attack) return;
    if (state != AIAction::Walk && state != AIAction::Climb) return;
    // Looks one point ahead, so the last point of a path has nothing to check.
    if (!path || path->index + 1 >= path->PointCount()) return;
    const PathPoint* next = path->GetPoint(path->index + 1);
    MonstersManager* monsters = MonstersManager::PeekInstance();
    Creature* monster = next && monsters ? monsters->FindCreatureAt(next->Cell()) : nullptr;
    if (!monster || monster->GetThreatClass() != CLASS_FIGHTS_BACK) return;
    if (job == AIAction::Escape) {
        // A fleeing dwarf does not take on the monster blocking its way.
        HandleNonEnemy(nullptr);
        return;
    }
    if (monster == target.Get() || IsTargetRemembered(monster)) return;
    // Set before the call below, because ReturnToIdle works on whatever the target is by then.
    target = monster;
    recordedTargetCell = monster->GetCell();
    SetJob(AIAction::Attack);
    ReturnToIdle();
}

bool Worker::DropTarget() {
    if (target) {
        target->missCount = 0;
        // Living flagged prey is not let go. False tells the caller that target, job and state are
        // all unchanged.
        if (target->IsAlive() && IsFlaggedPrey(*target)) return false;
    }
    target.Reset();
    SetJob(AIAction::None);
    SetState(AIAction::None);
    forcedAttack = false;
    return true;
}

// --- The player's order and the strength estimates ---------------------

void Worker::StartAttack(IEnemyBase* t) {
    if (!t || t->GetKind() == KIND_CAPTIVE) return;
    const int weapon = ChooseWeapon();
    SelectWeapon(weapon);
    if (!remote) SendWeapon();
    const bool shoots = world && IsValidTypeIndex(world->resources, weapon) &&
                        world->resources[static_cast<size_t>(weapon)].properties.bits.Has(PROPERTY_MISSILE);
    ranged = shoots ? 1 : 0;
    // Squared cells: a bow reaches four cells in a straight line, a hand weapon just the
    // neighbouring cells with their diagonals. Beyond that the order starts no attack, and no
    // approach is made from here.
    const int reach = shoots ? 16 : 2;
    if (CellDistanceSq(t->GetCell()) > reach) return;
    SetState(AIAction::Attack);
    SetJob(AIAction::Attack);
    target = t;
    PlayAnimation(shoots ? ANIMATION_BOW : ANIMATION_ACTION, false);
}

bool Worker::ShouldFight(IEnemyBase* enemy) {
    // Weighs how long the dwarf would last against how long the enemy would, counting the monsters
    // around the enemy and the dwarfs close by.
    const int weapon = ChooseWeapon();
    if (!enemy || !world || !IsValidTypeIndex(world->resources, weapon)) return false;
    // With a missile weapon only the dwarf's own health matters: it fights while above a fifth of
    // its maximum.
    if (world->resources[static_cast<size_t>(weapon)].properties.bits.Has(PROPERTY_MISSILE))
        return health > 0.2f * maxHealth;
    const vec2<int> enemyCell = enemy->GetCell();
    float enemyRate = 0.0f;
    if (MonstersManager* monsters = MonstersManager::PeekInstance())
        for (const Ref<Creature>& c : monsters->creatures) {
            if (!c || !c->IsAlive() || !(c->GetKind() & KIND_CREATURE_BIT) || c->GetThreatClass() != CLASS_FIGHTS_BACK)
                continue;
            // Monsters within two cells of the enemy are expected to join in. The enemy itself is
            // counted by this loop too if it is a living creature that fights back.
            if (SquaredCellGap(c->GetCell(), enemyCell) > 4) continue;
            enemyRate += StrikeRate(c->GetAttack(), c->GetShotTime());
        }
    int allies = 0;
    if (AIManager* board = AIManager::PeekInstance())
        for (const Ref<Worker>& w : board->workers)
            if (w && w.Get() != this && w->IsAlive() && SquaredCellGap(w->cell, cell) <= 4) ++allies;
    const float damage = GetAttackDamage(enemy, weapon);
    const float incoming = ScaledDefence(enemyRate);
    // Nobody hurts the dwarf: it outlasts anything.
    if (incoming <= 0.0f) return true;
    // An enemy that cannot be hurt is not worth fighting, and the division below needs a damage
    // above zero.
    if (damage <= 0.0f) return false;
    const float timeToKill = enemy->GetHealth() * shotTime / damage;
    const float timeToDie = health / incoming;
    // Alone, the dwarf must last half as long again as the kill takes: 4 seconds to kill needs 6
    // to live. Each ally nearby takes 4 percent off that factor, so two allies lower it to about
    // 1.38 and the need to about 5.5 seconds.
    return timeToDie >= 1.5f * std::pow(0.96f, static_cast<float>(allies)) * timeToKill;
}

bool Worker::IsOutmatched() {
    // Judges the whole brawl rather than one duel: the monsters within four cells of this dwarf
    // against all dwarfs attacking one of them, wherever those stand. This dwarf need not be among
    // them.
    if (!world || !IsValidTypeIndex(world->resources, ChooseWeapon())) return false;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    AIManager* board = AIManager::PeekInstance();
    if (!monsters || !board) return false;
    std::vector<IEnemyBase*> enemies;
    float enemyRate = 0.0f;
    float enemyHealth = 0.0f;
    for (const Ref<Creature>& c : monsters->creatures) {
        if (!c || !c->IsAlive() || SquaredCellGap(c->GetCell(), rawCell) > 16) continue;
        if (!(c->GetKind() & KIND_CREATURE_BIT) || c->GetThreatClass() != CLASS_FIGHTS_BACK) continue;
        enemies.push_back(c.Get());
        enemyRate += StrikeRate(c->GetAttack(), c->GetShotTime());
        enemyHealth += c->GetHealth();
    }
    int fighters = 0;
    float fighterRate = 0.0f;
    float defence = 0.0f;
    float fighterHealth = 0.0f;
    for (const Ref<Worker>& w : board->workers) {
        if (!w || !w->IsAlive() || w->job != AIAction::Attack || !w->target) continue;
        if (std::find(enemies.begin(), enemies.end(), w->target.Get()) == enemies.end()) continue;
        ++fighters;
        fighterRate += StrikeRate(w->GetAttackValue(), w->shotTime);
        defence += w->GetDefenceFactor();
        fighterHealth += w->health;
    }
    // With nobody fighting there is nothing to judge, and the mean below would divide by zero.
    // Having no enemies near ends here as well.
    if (fighters == 0) return false;
    // H / F >= 1.5 G / ((D / n) E), kept free of divisions by zero.
    const float meanDefence = defence / static_cast<float>(fighters);
    // Example: enemies with health 100 and rate 10 at mean defence 0.5 give 500; fighters with
    // health 80 and rate 4 give 1.5 * 320 = 480, so they are outmatched. In seconds, they need 25
    // to win and last 16, and 25 is above 1.5 * 16 = 24.
    return enemyHealth * meanDefence * enemyRate >= 1.5f * fighterHealth * fighterRate;
}

void Worker::PurgeTargets() {
    for (size_t i = 0; i < memory.size();) {
        IEnemyBase* t = memory[i].target.Get();
        // Willingness is asked afresh, so an entry also goes when the dwarf would no longer fight
        // that target, not just when the target is dead.
        if (t && t->IsAlive() && IsEnemy(t)) {
            ++i;
            continue;
        }
        // The last entry fills the gap and the index stays put, so the moved entry is tested next.
        // The order of the memory is not kept.
        memory[i] = std::move(memory.back());
        memory.pop_back();
    }
}

void Worker::ForgetAttacker() {
    // The remembered cell and failure count are left as they are; ReturnToIdle sets both anew when
    // it next takes up flagged prey.
    rememberedAttacker.Reset();
    rememberedAttackerValue = 0.0f;
}

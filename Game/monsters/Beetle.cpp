/*
 * Runs the beetles and the nests they hatch from. UpdateSpawner waits until a nest is due, then
 * looks for a worker entering a new cell near an unused zone, where SpawnNest clears the ground
 * and hatches the first brood. A beetle keeps its nest's id, through which Die lowers the nest's
 * living count and GetNestCell ties targets and paths to its home. UpdateNests hatches
 * replacements and breaks a nest with no beetle left. The nest list and the clocks sit in one
 * spawner state shared by all beetles, saved and loaded apart from the single creatures.
 */
#include "monsters/Beetle.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "creatures/IEnemyBase.h"
#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMan.h"
#include "creatures/TargetSearchGrid.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/BaseIdentifierItem.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/core/ValueAnimations.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/AnimatedItemEntity.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/houses/Houses.h"

// A request that lost its maker walks five cells.
template <>
inline PathBeetleWalk* NewQueuedMaker<PathBeetleWalk>(AI* owner, PathContainer* container) {
    // The sign matters as well as the size: a positive distance makes the walk head for the right
    // edge of the level.
    return new PathBeetleWalk(owner, container, 5);
}

namespace {

// The idle clock value at which the next idle choice plays a special one.
constexpr float kPauseIdleTime = 14.0f;
constexpr float kPauseCheckPeriod = 0.5f;
constexpr int kPauseDraw = 5;
// Squared distance every target starts out beaten by.
constexpr int kFarthestTarget = 10000;
// Bytes of a nest record before the destroyed flag and the spawned total.
constexpr int kNestRecordBytes = 24;
// The nests came in with this save format.
constexpr int kNestsVersion = 85;
constexpr int kDestroyedFlagVersion = 94;
constexpr int kSpawnedTotalVersion = 147;

void LogBeetles(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Beetles: " + text));
}

bool InGrid(const World& world, int x, int y) { return x >= 0 && y >= 0 && x < world.width && y < world.height; }

// Without a manager there are no workers, and the brood size derived from this is zero too.
int LivingDwarves() {
    const AIManager* board = AIManager::PeekInstance();
    return board ? board->CountLivingWorkers() : 0;
}

// A missing manager counts as switched off.
bool BeetlesSwitchedOn() {
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    return monsters && monsters->IsCreatureEnabled(Beetle::KIND_NAME);
}

}  // namespace

Beetle::Beetle(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    StopAtDoors();
}

void Beetle::Update(float dt) {
    // Wander refuses while its delay runs, so this branch may be tried on several updates before a
    // new walk begins.
    if ((job == AIAction::None && state == AIAction::None) || (job == AIAction::Wander && state == AIAction::Stopped)) {
        Wander(3, 4);
    } else if (job == AIAction::TimedAction) {
        IAnimation* animation = AnimationAt(animationIndex);
        // The pause below sets the timed action; it lasts until its animation has finished, and
        // then the walk goes on.
        if (animation && animation->IsFinished()) {
            SetJob(AIAction::Wander);
            SetState(AIAction::Walk);
        }
    }
    Monster::Update(dt);
    ChooseTarget(dt);
    // Checked after ChooseTarget, so a job that it has just set to attack rules the pause out. The
    // clock runs while walking and stands still otherwise.
    if (job != AIAction::Attack && state == AIAction::Walk) {
        pauseClock -= dt;
        if (pauseClock <= 0.0f) {
            pauseClock = kPauseCheckPeriod;
            if (RandomRange(0, 9) == kPauseDraw) {
                SetJob(AIAction::TimedAction);
                SetState(AIAction::None);
                idleTime = kPauseIdleTime;
                // Stops the beetle where it is, or it would slide on while the idle animation
                // plays.
                velocity = vec2<float>();
            }
        }
    }
}

void Beetle::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    // Looked up first, so a missing element keeps the present radius and does not reset it to 15.
    if (element.FindElement("params/brood_radius").IsValid())
        broodRadius = ReadChildValueInt(element, "params/brood_radius", 15);
}

void Beetle::Save(engFile& stream) {
    // The nest id stands before the creature's own record; Load must read the two in the same
    // order.
    WriteInt32(stream, nestId);
    Creature::Save(stream);
}

bool Beetle::Load(engFile& stream) {
    if (!ReadInt32(stream, &nestId)) {
        LogBeetles("short beetle record");
        return false;
    }
    return Creature::Load(stream);
}

void Beetle::Die() {
    // Only the first death counts: a dead beetle that falls off the level
    // is told to die again.
    const int index = IsDeadOrDying() ? -1 : FindNestIndex(nestId);
    // A beetle without a known nest gives -1 and changes no count. The nest is looked up before
    // Monster::Die, while the beetle still counts as alive. Once the count is down to zero,
    // UpdateNests breaks the nest.
    if (index >= 0) --spawner.nests[static_cast<size_t>(index)].living;
    Monster::Die();
}

// Picks the nearest living creature of another kind that is in sight, in line of view, not
// remembered and within the brood radius of the nest. candidateCounter ends as the number of those
// that passed every test. Without an enemy manager or a match the result is empty.
Ref<IEnemyBase> Beetle::FindCandidate() {
    candidateCounter = 0;
    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return nullptr;
    const vec2<int> nest = GetNestCell();
    // GetNestCell returns cell (0, 0) for a beetle without a nest, and the nest limit is then left
    // out.
    const bool hasNest = !nest.IsZero();
    const int sight = radius * radius;
    const int brood = broodRadius * broodRadius;
    IEnemyBase* best = nullptr;
    int bestDistance = kFarthestTarget;
    // The cheap tests first: most targets stand out of sight. They change
    // nothing, so the grid may ask them in any order.
    const auto inSight = [&](IEnemyBase* candidate) {
        if (!candidate || candidate == static_cast<IEnemyBase*>(this)) return false;
        if (CellDistanceSq(candidate->GetCell()) >= sight) return false;
        return candidate->IsAlive() && !candidate->IsOutOfReach() && candidate->GetKind() != KIND;
    };
    // Those in sight in the registry's order: the first of equals wins, and
    // the remembered targets are looked up (and expired) in the same order.
    const auto consider = [&](IEnemyBase* candidate) {
        const vec2<int> at = candidate->GetCell();
        const int distance = CellDistanceSq(at);
        // A target one cell to the side, above or below counts as seen without a line test. A
        // diagonal neighbour has a squared distance of 2 and is tested.
        if (distance != 1 && !GridLineWalk(world, at, cell)) return;
        if (IsTargetRemembered(candidate)) return;
        // Keeps the beetle near home: with a brood radius of 15, a target 12 cells across and 10
        // down from the nest has 244 against 225 and is passed over, however close the beetle
        // stands to it.
        if (hasNest && (at - nest).LengthSquared() > brood) return;
        ++candidateCounter;
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    };
    TargetSearchGrid::VisitTargetsNear(cell, radius, sight > 0, enemies->byIdentifier, inSight, consider);
    return Ref<IEnemyBase>(best);
}

bool Beetle::GoToTarget() {
    moveTimer1 = 0.0f;
    moveTimer2 = 0.0f;
    return true;
}

// Handles a worker standing on the next cell of the path. A fleeing monster turns away again, and
// an attacking one takes that worker as its new target. In other jobs or states, or with nobody
// living there, nothing changes.
void Beetle::BlockedPathStep(Monster& self) {
    if (self.job != AIAction::Escape && self.job != AIAction::Attack) return;
    if (self.state != AIAction::Walk && self.state != 9) return;
    // The next point must exist: at the last index there is none, while an index of -1 is allowed
    // and looks at the first point.
    if (!self.path || self.path->index + 1 >= self.path->PointCount() || self.path->index + 1 < 0) return;
    const PathPoint* next = self.path->GetPoint(self.path->index + 1);
    AIManager* board = AIManager::PeekInstance();
    if (!next || !board) return;
    Worker* dwarf = board->FindWorkerAt(next->Cell());
    if (!dwarf || dwarf->IsDeadOrDying()) return;
    if (self.job == AIAction::Escape) {
        self.AvoidTarget();
        return;
    }
    // The worker in the way is already the target, so the attack goes on undisturbed.
    if (self.target.Get() == static_cast<IEnemyBase*>(dwarf)) return;
    self.target = dwarf;
    // Set together with the target, so that the recorded cell belongs to the new worker and not to
    // the last one.
    self.recordedTargetCell = dwarf->GetCell();
    self.SetJob(AIAction::Attack);
    self.ReturnToIdle();
}

// Cell (0, 0) stands for "no nest"; FindCandidate and PathBeetle test for it before using the
// result.
vec2<int> Beetle::GetNestCell() const {
    const int index = FindNestIndex(nestId);
    if (index < 0) return vec2<int>();
    const BeetleNest& nest = spawner.nests[static_cast<size_t>(index)];
    return vec2<int>(nest.x, nest.y);
}

// Asks for a walk and returns before the path is known. Returns false and changes nothing while
// the delay from the last walk is running.
bool Beetle::Wander(int minCells, int maxCells) {
    if (walkDelay > 0.0f) return false;
    SetJob(AIAction::Wander);
    const Config* config = Config::PeekInstance();
    // Without a config there is no delay, and the next walk may be asked for at once.
    walkDelay = config ? config->doagaintime : 0.0f;
    walkOrigin = AI::GetCell();
    walkMin = minCells;
    walkMax = maxCells;
    pathMan = new PathMan(this);
    // The direction gives the distance its sign: a draw of 3 with direction -1 becomes -3, a walk
    // to the left. The direction is flipped below, so the walks alternate between the sides.
    auto* walk = new PathBeetleWalk(this, path.Get(), RandomRange(minCells, maxCells) * walkDirection);
    auto* request = new PathStructTyped<PathBeetleWalk>(this, AI::GetCell(), vec2<int>());
    request->SetGoal(vec2<int>(), 1);
    // The maker was made before the request and holds the old path; from here on it must fill the
    // request's own container.
    walk->container = request->container;
    request->maker = walk;
    pathMan->requests.push_back(request);
    // While this state lasts, Update does not see a stopped wanderer and so asks for no second
    // path.
    SetState(AIAction::WaitForPath);
    walkDirection = -walkDirection;
    return true;
}

// --- nests ---

int Beetle::FindNestIndex(int32_t id) {
    // Ids are looked up afresh on each use, because an index holds just as long as the list keeps
    // its order. An unknown id gives -1.
    for (size_t i = 0; i < spawner.nests.size(); ++i)
        if (spawner.nests[i].id == id) return static_cast<int>(i);
    return -1;
}

void Beetle::AddNest(const BeetleNest& nest) { spawner.nests.push_back(nest); }

// The edge counts as inside: a cell 3 across and 4 down from a nest of radius 5 has 25 against 25.
// Destroyed nests stay in the list and so still keep new ones away.
bool Beetle::IsInsideNestRadius(const vec2<int>& cell) {
    for (const BeetleNest& nest : spawner.nests) {
        const float dx = static_cast<float>(cell.x - nest.x);
        const float dy = static_cast<float>(cell.y - nest.y);
        if (nest.radius * nest.radius >= dx * dx + dy * dy) return true;
    }
    return false;
}

// Makes one beetle and ties it to the nest by id, or returns null. The nest's counts are left to
// the caller: SpawnNest sets them for the whole brood beforehand, and UpdateNests raises them
// after a success.
Beetle* Beetle::HatchAt(const BeetleNest& nest) {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    const World* world = CurrentWorld;
    // A nest read from a broken save may lie off the level.
    if (!monsters || !world || !InGrid(*world, nest.x, nest.y)) return nullptr;
    const vec2<int> at(nest.x, nest.y);
    auto* beetle = dynamic_cast<Beetle*>(monsters->CreateCreature(KIND_NAME, &at, 1));
    if (beetle) beetle->nestId = nest.id;
    return beetle;
}

void Beetle::SpawnNest(const vec2<int>& cell, int radius) {
    World* world = CurrentWorld;
    if (!world) return;
    // Two beetles per living worker: five workers face a brood of ten.
    const int brood = 2 * LivingDwarves();
    BeetleNest nest;
    nest.id = static_cast<int32_t>(BaseIdentifierItem::GenerateId());
    nest.x = cell.x;
    nest.y = cell.y;
    nest.radius = static_cast<float>(radius);
    nest.living = brood;
    // -1 means that no replacement is on its way.
    nest.respawnTimer = -1.0f;
    nest.destroyed = 0;
    nest.spawnedTotal = brood;
    // All nine cells are tested before the first one is changed, so a refused place stays as it
    // was. Cells off the level are skipped and do not rule the place out.
    for (int x = cell.x - 1; x <= cell.x + 1; ++x)
        for (int y = cell.y - 1; y <= cell.y + 1; ++y) {
            if (!InGrid(*world, x, y)) continue;
            const BlockType* type = world->GetBlockTypeAt(x, y);
            if (type && type->HasPropertyOrParent(PROPERTY_PYRAMID_BLOCK)) return;
            if (world->GetCellFlags(world->CellIndex(x, y)) & 0x100) return;
        }
    for (int x = cell.x - 1; x <= cell.x + 1; ++x)
        for (int y = cell.y - 1; y <= cell.y + 1; ++y) {
            if (!InGrid(*world, x, y)) continue;
            const WorldCell* c = world->CellAt(x, y);
            // A block number of -1 empties the cell. Cells already without a foreground block are
            // not touched.
            if (c && c->fg >= 0) world->SetBlock(x, y, -1, false);
        }
    if (const Item* type = world->FindItem(NEST_ITEM)) world->CreateEntity(type, cell);
    // Listed before the first beetle hatches, since a beetle finds its nest by looking its id up
    // in this list.
    AddNest(nest);
    for (int i = 0; i < brood; ++i) {
        if (InGrid(*world, cell.x, cell.y)) {
            const WorldCell* c = world->CellAt(cell.x, cell.y);
            // The nest's own cell is looked at again before each hatching and emptied if it holds
            // a block.
            if (c && c->fg >= 0) world->SetBlock(cell.x, cell.y, -1, true);
        }
        HatchAt(nest);
    }
    if (Messager* log = Messager::PeekInstance())
        log->AddMessage(-1, std::to_string(brood) + " " + KIND_NAME.c_str() + " spawned.", 4);
}

void Beetle::BreakNestObject(const BeetleNest& nest) {
    World* world = CurrentWorld;
    if (!world) return;
    std::vector<ItemEntity*> here;
    // Every animated item on the nest's cell is treated alike, whatever its type. Those already
    // marked as removed are skipped, so they do not drop their materials twice.
    world->EntitiesAtCell(here, vec2<int>(nest.x, nest.y));
    for (ItemEntity* object : here) {
        auto* animated = dynamic_cast<AnimatedItemEntity*>(object);
        if (!animated || animated->removed) continue;
        animated->fadeFlag = true;
        animated->color.a = 255;
        animated->AddAnimation(new AniFadeOut(NEST_FADE), 0.0f, false);
        float leaveAfter = NEST_FADE;
        if (Animator* animator = Animator::PeekInstance())
            if (AnimationEntity* burst = animator->PlayBeetleNestDie(animated->ItemEntity::position)) {
                // Drawn at the object's own place, so it follows the object.
                burst->origin = vec2<float>();
                // The item stays for the longer of the fade and the burst: 30 frames at a rate of
                // 10 need 3 seconds. A rate of zero would divide by zero, so the fade time stands
                // in that case.
                if (burst->animation && burst->animation->frameRate > 0)
                    leaveAfter = std::max(leaveAfter, static_cast<float>(burst->animation->frames) /
                                                          static_cast<float>(burst->animation->frameRate));
                animated->attached.emplace_back(burst);
            }
        animated->DropMaterials();
        // The broken nest leaves the world once it has faded and burst.
        animated->removed = 1;
        animated->removeCountdown = leaveAfter;
    }
}

// Called once per NEST_PERIOD, which is why the respawn timers go down by that amount and not by a
// frame time.
void Beetle::UpdateNests() {
    spawner.nestClock = NEST_PERIOD;
    // Taken from the workers alive now, so the size a nest is refilled to rises and falls with
    // them.
    const int brood = 2 * LivingDwarves();
    for (size_t i = 0; i < spawner.nests.size(); ++i) {
        BeetleNest& nest = spawner.nests[i];
        if (nest.living > 0) {
            // Counted down before a new timer may be started, so a timer set in this pass keeps
            // its full delay until the next.
            if (nest.respawnTimer != -1.0f) nest.respawnTimer -= NEST_PERIOD;
            // One replacement at a time, while beetles are lacking and the nest has made fewer
            // than three broods in all. With five workers a nest is refilled towards 10 living
            // beetles until 30 have come out of it.
            if (nest.living < brood && nest.respawnTimer == -1.0f && nest.spawnedTotal < 3 * brood)
                nest.respawnTimer = RESPAWN_DELAY;
            if (nest.respawnTimer != -1.0f && nest.respawnTimer <= 0.0f) {
                const BeetleNest copy = nest;
                // Making a creature may reach the list again; take the
                // record by index afterwards.
                if (HatchAt(copy)) {
                    ++spawner.nests[i].living;
                    ++spawner.nests[i].spawnedTotal;
                }
                // Cleared whether or not a beetle hatched. After a failure the nest still lacks
                // beetles, so the next pass starts the full delay again.
                spawner.nests[i].respawnTimer = -1.0f;
            }
        } else if (!nest.destroyed) {
            BreakNestObject(nest);
            // The flag makes the breaking and the achievement count happen once per nest, since
            // the record itself stays in the list.
            nest.destroyed = 1;
            int32_t& count = OnlineAchievements::progress[DESTROYED_NESTS_COUNTER];
            // The equality lets the unlock happen on the exact nest that reaches the count and not
            // again for later ones.
            if (++count == DISINSECTOR_COUNT) OnlineAchievements::Unlock(ACH_DISINSECTOR, "ACH_DISINSECTOR", false);
        }
    }
}

// --- spawner ---

void Beetle::ResetSpawner() { spawner = BeetleSpawnerState(); }

void Beetle::LoadSpawnerParams(const engXmlNode& element) {
    // An invalid element keeps the earlier times, but the countdown is restarted and the nests are
    // cleared all the same. This must therefore come before LoadSpawner, or the loaded nests would
    // be lost.
    if (element.IsValid()) {
        spawner.spawnTime = ReadParamFloat(element, "params/spawn_time", 0.0f);
        spawner.spawnRadius = ReadChildValueInt(element, "params/spawn_radius", 0);
    }
    spawner.countdown = spawner.spawnTime;
    spawner.nests.clear();
}

void Beetle::UpdateSpawner(float dt) {
    // While beetles are switched off, the clocks of existing nests stand still along with the
    // spawner's.
    if (!BeetlesSwitchedOn()) return;
    spawner.nestClock -= dt;
    if (spawner.nestClock <= 0.0f) UpdateNests();
    spawner.countdown -= dt;
    if (spawner.countdown <= 0.0f) {
        spawner.countdown = spawner.spawnTime;
        // Stays set until a nest site is found, however long that takes; the countdown keeps
        // running meanwhile.
        spawner.ready = true;
    } else if (!spawner.ready) {
        return;
    }
    World* world = CurrentWorld;
    AIManager* board = AIManager::PeekInstance();
    if (!world || !board) return;
    static const uint32_t kBeetleArea = KIND_NAME.hash;
    for (const Ref<Worker>& dwarf : board->workers) {
        // Workers who have not changed cell are skipped, which saves going through the zones for
        // those standing still.
        if (!dwarf || !dwarf->cellChanged) continue;
        const vec2<int> at = dwarf->GetCell();
        for (ZoneRecord& area : world->zones) {
            // A zone is free while both its flag and its name are zero; the name written below
            // marks it as taken.
            if (area.flag != 0 || area.nameHash != 0) continue;
            const vec2<float> centre = area.box.centre;
            const vec2<float> size = area.box.size;
            // Rounds the centre to the nearest cell: 12.4 gives 12 and 12.5 gives 13.
            const vec2<int> areaCell(static_cast<int>(std::floor(centre.x + 0.5f)),
                                     static_cast<int>(std::floor(centre.y + 0.5f)));
            // A larger zone is noticed from further away: a spawn radius of 10 and a zone of 6 by
            // 4 reach 16 cells from the centre.
            const float reach = static_cast<float>(spawner.spawnRadius) + std::max(size.x, size.y);
            const float dx = static_cast<float>(at.x - areaCell.x);
            const float dy = static_cast<float>(at.y - areaCell.y);
            if (dx * dx + dy * dy > reach * reach) continue;
            if (IsInsideNestRadius(areaCell)) continue;
            if (world->houses && world->houses->FindHouseAt(areaCell)) continue;
            // SpawnNest may still refuse the place and does not report it. The zone is used up
            // either way, and the next nest waits for the countdown.
            spawner.ready = false;
            // Half the diagonal, so the radius covers the zone's corners: a zone of 6 by 8 gives
            // 5.
            SpawnNest(areaCell, static_cast<int>(0.5f * std::sqrt(size.x * size.x + size.y * size.y)));
            area.nameHash = kBeetleArea;
            return;
        }
    }
}

// The order and sizes must match LoadSpawner. The spawn time and radius are not written, as they
// come from LoadSpawnerParams.
void Beetle::SaveSpawner(engFile& stream) {
    WriteUInt8(stream, spawner.ready ? 1 : 0);
    WriteFloat(stream, spawner.countdown);
    WriteInt32(stream, static_cast<int32_t>(spawner.nests.size()));
    for (const BeetleNest& nest : spawner.nests) {
        WriteInt32(stream, nest.id);
        WriteInt32(stream, nest.x);
        WriteInt32(stream, nest.y);
        WriteFloat(stream, nest.radius);
        WriteInt32(stream, nest.living);
        WriteFloat(stream, nest.respawnTimer);
        WriteUInt8(stream, nest.destroyed);
        WriteInt32(stream, nest.spawnedTotal);
    }
}

bool Beetle::LoadSpawner(engFile& stream) {
    // Older saves hold no such block, so not a byte may be read, or all that follows would be read
    // from the wrong place.
    if (SaveVersion < kNestsVersion) return true;
    spawner.nests.clear();
    uint8_t ready = 0;
    float countdown = 0.0f;
    // Read into locals first, so a short block leaves the ready flag and countdown as they were.
    // The nest list is already empty by then.
    if (!ReadUInt8(stream, &ready) || !ReadFloat(stream, &countdown)) {
        LogBeetles("short spawner block");
        return false;
    }
    spawner.ready = ready != 0;
    spawner.countdown = countdown;
    int32_t count = 0;
    // The count must fit the bytes left before the list is made.
    if (!ReadRecordCount(stream, &count, kNestRecordBytes)) {
        LogBeetles("nest count does not fit the file");
        return false;
    }
    spawner.nests.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        BeetleNest nest;
        if (!ReadInt32(stream, &nest.id) || !ReadInt32(stream, &nest.x) || !ReadInt32(stream, &nest.y) ||
            !ReadFloat(stream, &nest.radius) || !ReadInt32(stream, &nest.living) ||
            !ReadFloat(stream, &nest.respawnTimer)) {
            LogBeetles("short nest record");
            return false;
        }
        // Saves from before this version lack the byte, and the nest keeps the default of a new
        // record.
        if (SaveVersion >= kDestroyedFlagVersion && !ReadUInt8(stream, &nest.destroyed)) {
            LogBeetles("short nest record");
            return false;
        }
        if (SaveVersion >= kSpawnedTotalVersion) {
            if (!ReadInt32(stream, &nest.spawnedTotal)) {
                LogBeetles("short nest record");
                return false;
            }
        } else {
            // Older saves do not tell how many beetles the nest has made, so those still living
            // stand for the total and the limit in UpdateNests counts on from there.
            nest.spawnedTotal = nest.living;
        }
        spawner.nests.push_back(nest);
    }
    return true;
}

// --- paths ---

PathBeetle::PathBeetle(AI* owner, PathContainer* container) : PathMaker(owner, container) {
    // The nest's cell is copied once, when the maker is created. An owner that is not a beetle
    // leaves the default.
    if (const auto* beetle = dynamic_cast<const Beetle*>(owner)) nestCell = beetle->GetNestCell();
}

// Steers by the nest and not by the goal. Within the brood radius a node costs nothing extra.
// Beyond it the cost jumps: with a radius of 15, a node 15 cells away gives 0 and one 16 cells
// away gives 256 + 100 = 356.
int PathBeetle::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (nestCell.IsZero() || !node) return 0;
    const auto* beetle = dynamic_cast<const Beetle*>(owner);
    const int brood = beetle ? beetle->broodRadius : 0;
    const int d = (node->Cell() - nestCell).LengthSquared();
    return d > brood * brood ? d + 100 : 0;
}

PathBeetleWalk::PathBeetleWalk(AI* owner, PathContainer* container, int32_t distance)
    : PathBeetle(owner, container), walkDistance(distance) {}

// Draws the search towards one side of the level, plus the nest's penalty outside the brood
// radius. In a level 200 wide, a node at x 50 costs 150 on a walk to the right and 50 on a walk to
// the left. Without a world the left edge is used.
int PathBeetleWalk::Heuristic(PathPoint* node, PathPoint* goal) {
    if (!node) return 0;
    const int edge = walkDistance > 0 && world ? world->width : 0;
    return std::abs(node->x - edge) + PathBeetle::Heuristic(node, goal);
}

bool PathBeetleWalk::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    if (!PathMaker::IsPassable(cell, from)) return false;
    // Limits the walk to columns near the owner and sets no limit on height: a distance of -3 with
    // the owner at x 40 allows 37 to 43, on both sides.
    return std::abs(cell.x - owner->GetCell().x) <= std::abs(walkDistance);
}

// --- grid ---

void CollectFreeNeighbourCells(const vec2<int>& cell, const VisitedCells& visited, std::vector<vec2<int>>& out) {
    // Appends up to eight neighbours, diagonals included, row by row. The output is not cleared
    // first, and "free" means not yet visited: blocks are not looked at.
    for (int y = cell.y - 1; y <= cell.y + 1; ++y)
        for (int x = cell.x - 1; x <= cell.x + 1; ++x) {
            if (x == cell.x && y == cell.y) continue;
            // Must come before the lookup, because a cell off the side would share its number with
            // another one: at width 10, (-1, 2) gives 19, which is cell (9, 1).
            if (x < 0 || y < 0 || x >= visited.width || y >= visited.height) continue;
            if (visited.indexes.count(x + y * visited.width)) continue;
            out.emplace_back(x, y);
        }
}

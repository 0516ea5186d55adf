// The cave goblin's work for its settlement: the half-second decision and
// the task handlers it queues (idle, patrol with torches, exploring digs,
// carrying loose resources home, mourning and shearing).
#include <vector>

#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "fauna/CaveGoblin.h"
#include "fauna/CaveGoblinPaths.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/Sheep.h"
#include "framework/core/Random.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/IAnimation.h"
#include "objects/DynamicEntity.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/DynamicLighting.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

// Kind code that Think hands to KindMatches, so that only matching targets reach the costlier
// dynamic_cast.
constexpr int SHEEP_KIND = 0x4C05;
// Compared with a fresh RandomUnit draw at the end of a patrol, so about one patrol in five leads
// to digging and the others to the torch check.
constexpr float PATROL_EXPLORE_CHANCE = 0.2f;
// Limit for the integer mean of red, green and blue: 20, 20 and 19 give 19 and count as dark,
// three times 20 does not.
constexpr int DARK_LIGHT = 20;
// Radius in cells of the disc that must hold no light source before a patrolling goblin places a
// torch.
constexpr int TORCH_CLEARANCE = 3;
// The squared cell distance within which a reserved object is picked up.
constexpr int COLLECT_REACH_SQ = 2;

int Sign(int v) { return (v > 0) - (v < 0); }

int DistanceSq(const vec2<int>& a, const vec2<int>& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The id travels as a signed integer; TaskShear casts it back to unsigned, so ids above the signed
// range survive the round trip.
EntityMessage IdMessage(uint32_t id) {
    EntityMessage message;
    message.kind = EntityMessage::KIND_ID;
    message.SetIntAt(0, static_cast<int32_t>(id));
    return message;
}

// The task's cell argument; false when it has none.
bool CellArgument(const AI_TaskInstance& task, vec2<int>& out) {
    // Only the first argument is looked at, and it must be a point. Its float coordinates are cut
    // towards zero, which is exact for the whole cell numbers queued here.
    if (task.arguments.empty() || task.arguments.front().kind != EntityMessage::KIND_POINT) return false;
    const vec2<float> p = task.arguments.front().GetPoint();
    out = vec2<int>(static_cast<int>(p.x), static_cast<int>(p.y));
    return true;
}

bool OnLevel(const World& world, int x, int y) { return x >= 0 && y >= 0 && x < world.width && y < world.height; }

// The walking tasks' search from the goblin's cell, to the cell or (none)
// to wherever the search ends; the result starts the walk.
void RequestWalk(CaveGoblin& goblin, int job, PathMaker* search, const vec2<int>* target) {
    // WaitForPath is set before the search is queued, and old requests are dropped before the new
    // one is added. The handlers rely on this state: WaitForPath with nothing pending means that
    // the search ended without starting a walk.
    goblin.SetJob(job);
    goblin.SetState(AIAction::WaitForPath);
    goblin.DropUnkeptRequests();
    PathInstance* request = target ? goblin.AddRequest(search, goblin.GetCell(), *target, 1)
                                   : goblin.AddPath(search, goblin.GetCell());
    if (request) request->SetResultCallback(&goblin, &CaveGoblin::OnWalkPathBuilt);
}

}  // namespace

// Think takes a zero cell to mean that no home is known yet, and then does no settlement work.
vec2<int> CaveGoblin::HomeCell() {
    const CaveGoblinSettlement* settlement = Settlement();
    return settlement ? settlement->anchor : vec2<int>();
}

// Looks the settlement up by id on every call. Settlements sit by value in a vector, so a pointer
// kept across calls could dangle once the vector grows or loses an element. Id 0 means that the
// goblin belongs to none.
CaveGoblinSettlement* CaveGoblin::Settlement() {
    return settlementId != 0 ? CaveGoblinSpawner::FindSettlement(settlementId) : nullptr;
}

// Returns the first fitting object in list order, not the nearest. The reach is measured from the
// home cell, not from the goblin: with a digRadius of 10, an object 6 across and 8 down is taken
// (100), one 7 across and 8 down is not (113). Objects reserved by any goblin, this one included,
// are passed over.
DynamicEntity* CaveGoblin::FindLooseResource() {
    if (!world) return nullptr;
    const int reachSq = digRadius * digRadius;
    for (const Ref<DynamicEntity>& loose : world->dynamicObjects) {
        if (!loose || loose->resourceIndex < 0 || !loose->visible || loose->fading) continue;
        if (!loose->active || !loose->resting || loose->taken) continue;
        if (loose->reservedBy != 0 || loose->worker || loose->creature) continue;
        if (DistanceSq(loose->cell, homeCell) > reachSq) continue;
        return loose.Get();
    }
    return nullptr;
}

// The found flag is ignored; the path itself decides. With fewer than two points there is nothing
// to walk, so the state stays WaitForPath, and the task handlers end once no request is pending.
void CaveGoblin::OnWalkPathBuilt(bool found, PathMaker* maker) {
    (void)found;
    moveTimer1 = moveTimer2 = 0.0f;
    pathMaker = maker;
    if (maker && maker->container) path = maker->container;
    if (path && path->PointCount() >= 2) SetState(AIAction::Walk);
}

void CaveGoblin::Think() {
    // Decides only when the queue is empty, so a chain such as walk and collect runs to its end
    // before anything new is chosen.
    if (!queue.empty()) return;
    // Clears a wait left over from a search that gave no walk; otherwise the checks for an idle
    // state below would keep failing.
    if (state == AIAction::WaitForPath && !IsPathPending(this)) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
    // Invaders have no settlement work: once idle and with no parachute in use they head for
    // cellPair, if it is set, and skip everything below.
    if (specialization == CAVE_GOBLIN_INVASION) {
        if (job == AIAction::None && state == AIAction::None && chuteState == ParachuteImpl::STATE_NONE &&
            !cellPair.IsZero())
            GoToCell(cellPair, false);
        return;
    }
    // Filled in once and then kept, so the home cell outlives the settlement; that is why the
    // settlement is looked up separately below.
    if (homeCell.IsZero()) homeCell = HomeCell();
    if (job == AIAction::Escape || job == AIAction::Attack || job == AIAction::EscapeFromCell || homeCell.IsZero())
        return;
    // A goblin whose settlement is gone keeps to what it had queued.
    CaveGoblinSettlement* settlement = Settlement();
    if (!settlement) return;

    // One resource a trip: with a full bag a further one would stay set
    // aside for this goblin, out of every goblin's reach, for good.
    if (DynamicEntity* loose = bag.empty() ? FindLooseResource() : nullptr) {
        // Reserved before the tasks are queued, so that other goblins pass it over from now on.
        // TaskCollect finds the object by this mark and does not read the id in its argument;
        // cancelling that task clears the mark.
        loose->reservedBy = id;
        AddTask(CAVE_GOBLIN_TASK_GO_TO, {EntityMessage::FromCell(loose->cell)});
        AddTask(CAVE_GOBLIN_TASK_COLLECT, {IdMessage(loose->id)});
        return;
    }
    // Going home is what empties the bag: TaskGoTo unloads it on the home cell.
    if (state == AIAction::None && !bag.empty()) {
        AddTask(CAVE_GOBLIN_TASK_GO_HOME);
        return;
    }
    // Idle and patrol are open to every goblin that gets here, so the list is never empty for the
    // draw. A common goblin of a grave or farm settlement has a third entry, and each then has one
    // chance in three.
    std::vector<int32_t> candidates;
    if (specialization == CAVE_GOBLIN_COMMON && settlement->kind == CAVE_GOBLIN_GRAVE)
        candidates.push_back(CAVE_GOBLIN_TASK_MOURN);
    if (specialization == CAVE_GOBLIN_COMMON && settlement->kind == CAVE_GOBLIN_FARM)
        candidates.push_back(CAVE_GOBLIN_TASK_SHEAR);
    candidates.push_back(CAVE_GOBLIN_TASK_IDLE);
    candidates.push_back(CAVE_GOBLIN_TASK_PATROL);
    const int32_t chosen = candidates[static_cast<size_t>(RandomBelow(static_cast<int>(candidates.size())))];
    if (chosen != CAVE_GOBLIN_TASK_SHEAR) {
        AddTask(chosen);
        return;
    }
    if (!world) return;
    const float size = static_cast<float>(world->blockSize);
    BBox farm;
    // The settlement area is in cells while bounding boxes are in world units, hence the scaling
    // by the block size.
    farm.SetMinMax(settlement->area.min * size, settlement->area.max * size);
    int fenced = 0;
    std::vector<IEnemyBase*> ready;
    for (IEnemyBase* target : EnemyManager::Instance()->byIdentifier) {
        // Busy sheep are being shorn by some goblin; they count neither as fenced nor as ready.
        if (!target || !KindMatches(SHEEP_KIND, target->GetKind()) || target->busy) continue;
        auto* sheep = dynamic_cast<Creature*>(target);
        if (!sheep || !sheep->farmAnimal || !farm.Overlaps(target->GetBoundingBox())) continue;
        ++fenced;
        if (sheep->IsReadyToShear()) ready.push_back(target);
    }
    // Shearing waits until more than half of the farm's sheep have grown.
    if (fenced <= 1 || fenced / 2 >= static_cast<int>(ready.size())) return;
    IEnemyBase* sheep = ready[static_cast<size_t>(RandomBelow(static_cast<int>(ready.size())))];
    // This is the sheep's cell at the moment of choosing. It may wander off meanwhile, so
    // TaskShear compares the cells again and adds another walk if needed.
    AddTask(CAVE_GOBLIN_TASK_GO_TO, {EntityMessage::FromCell(sheep->GetCell())});
    AddTask(CAVE_GOBLIN_TASK_SHEAR, {IdMessage(sheep->id)});
}

// As in the other handlers, true means that the task is over and false that it wants to be called
// again. The first call draws the waiting time, later ones compare it with the elapsed time.
bool CaveGoblin::TaskIdle(AI_TaskInstance& task) {
    if (task.state == AI_TaskInstance::CANCELLED) return true;
    if (task.state == AI_TaskInstance::NEW) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        task.duration = static_cast<float>(RandomRange(10, 20));
    }
    if (task.elapsed < task.duration) return false;
    SetJob(AIAction::None);
    return true;
}

// The first call starts a walk without a fixed target; later calls wait for it to end. Then the
// goblin either queues an exploring dig or, if the place is dark, puts up a torch.
bool CaveGoblin::TaskPatrol(AI_TaskInstance& task) {
    if (task.state == AI_TaskInstance::CANCELLED) return true;
    if (task.state == AI_TaskInstance::NEW) {
        RequestWalk(*this, AIAction::Roam, new PathCaveGoblinPatrol(this, path.Get(), homeCell, digRadius), nullptr);
        return false;
    }
    // A search that found nowhere to go ends the patrol as it ends a walk;
    // waiting on would keep the goblin out of the cycle for good.
    if (state == AIAction::WaitForPath && !IsPathPending(this)) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return true;
    }
    if (state != AIAction::None && state != AIAction::Stopped) return false;
    if (RandomUnit() <= PATROL_EXPLORE_CHANCE) {
        AddTask(CAVE_GOBLIN_TASK_EXPLORE);
    } else if (world) {
        const vec2<int> here = GetCell();
        const WorldCell* c = world->CellAt(here.x, here.y);
        const float point[2] = {position.x, position.y};
        // The light is sampled at the goblin's exact position; off the grid, zero flags and a
        // foreground of -1 stand in for the missing cell.
        const TBaseColor3<int> light =
            DynamicLighting::LightColorAt(*world, point, c ? c->flags : 0, c ? static_cast<int>(c->fg) : -1);
        if ((light.r + light.g + light.b) / 3 < DARK_LIGHT) {
            std::vector<vec2<int>> disc;
            GetDiscCells(here, TORCH_CLEARANCE, disc);
            bool lit = false;
            // A single light source inside the disc is enough to rule out a torch, which keeps
            // torches from piling up where the goblins often stop.
            for (const vec2<int>& d : disc)
                if (OnLevel(*world, d.x, d.y) && world->CellHasPropertyAt(d, PROPERTY_LIGHT)) lit = true;
            const int torch = world->FindBlockTypeIndex(HashStringBase<32>("torch"));
            if (!lit && torch >= 0) {
                std::vector<vec2<int>> free;
                // Candidates are the cell above and the two beside the goblin. Its own cell and
                // the one below are not considered, and a cell holding any block type is refused.
                for (const vec2<int>& d : {vec2<int>(here.x, here.y - 1), vec2<int>(here.x + 1, here.y),
                                           vec2<int>(here.x - 1, here.y)})
                    if (OnLevel(*world, d.x, d.y) && !world->GetBlockTypeAt(d.x, d.y)) free.push_back(d);
                if (!free.empty()) {
                    const vec2<int> at = free[static_cast<size_t>(RandomBelow(static_cast<int>(free.size())))];
                    world->BuildBlock(at.x, at.y, torch, 0, false, false);
                }
            }
        }
    }
    SetJob(AIAction::None);
    SetState(AIAction::None);
    return true;
}

// Finishes within one call, whether or not something was picked up. On cancellation it gives back
// every object this goblin had reserved, since FindLooseResource would otherwise go on skipping
// them.
bool CaveGoblin::TaskCollect(AI_TaskInstance& task) {
    if (!world) return true;
    if (task.state == AI_TaskInstance::CANCELLED) {
        for (const Ref<DynamicEntity>& loose : world->dynamicObjects)
            if (loose && loose->reservedBy == id) loose->reservedBy = 0;
        return true;
    }
    for (const Ref<DynamicEntity>& loose : world->dynamicObjects) {
        // The first object picked up fills the bag, so this ends the loop at one resource a trip.
        if (!bag.empty()) break;
        if (!loose || loose->taken || loose->fading || !loose->visible || loose->IsAnimating()) continue;
        // A squared reach of 2 covers the goblin's own cell and its eight neighbours: a diagonal
        // step gives 1 + 1 = 2, two cells straight give 4.
        if (loose->reservedBy != id || CellDistanceSq(loose->cell) > COLLECT_REACH_SQ) continue;
        const ResourceType* resource = loose->GetResource();
        if (resource && resource->containerIndex >= 0) {
            // A filled vessel is not for goblins.
            loose->reservedBy = 0;
            break;
        }
        if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("gnome_collect", position);
        // The bag keeps just the resource index, so the object itself can disappear.
        bag.push_back(loose->resourceIndex);
        // An inactive object is skipped by FindLooseResource, even though it is marked as resting
        // below.
        loose->active = 0;
        loose->stampTime = GameClock;
        // It glides into the goblin's hands with nothing else moving it.
        loose->resting = true;
        loose->claimed = 1;
        // The hands are 35% of the goblin's width to the side it faces. With a width of 20 the
        // offset is 7.5 facing right and -6.5 facing left, because the added half unit does not
        // flip.
        const float side = facing < 0 ? -1.0f : 1.0f;
        const vec2<float> hands(position.x + side * 0.35f * static_cast<float>(width) + 0.5f, position.y + 0.5f);
        loose->AddAnimation(new AniMove(0.2f, hands), 0.0f, false);
        // Uses the same 0.2 as the glide, so moving and fading go together.
        loose->FadeOutAndRemove(0.0f, 0.2f);
    }
    return true;
}

// Queues the walk and ends at once; the unloading is left to TaskGoTo.
bool CaveGoblin::TaskGoHome(AI_TaskInstance& task) {
    if (task.state != AI_TaskInstance::CANCELLED && !homeCell.IsZero())
        AddTask(CAVE_GOBLIN_TASK_GO_TO, {EntityMessage::FromCell(homeCell)});
    return true;
}

// Walks to the cell in the argument. It ends in the same way whether or not the goblin arrived, so
// the tasks queued behind it check the place themselves: TaskCollect by distance, TaskShear by
// comparing cells.
bool CaveGoblin::TaskGoTo(AI_TaskInstance& task) {
    vec2<int> target;
    if (!CellArgument(task, target) || task.state == AI_TaskInstance::CANCELLED) return true;
    if (task.state == AI_TaskInstance::NEW) {
        RequestWalk(*this, AIAction::Roam, new PathCaveGoblin(this, path.Get(), homeCell, digRadius), &target);
        return false;
    }
    // The walk is over when the goblin stopped, when something else changed its job, or when the
    // search ended without a path.
    const bool over = state == AIAction::Stopped || state == AIAction::None || job != AIAction::Roam ||
                      (state == AIAction::WaitForPath && !IsPathPending(this));
    if (!over) return false;
    // Any walk that ends on the home cell unloads, not just one queued by TaskGoHome. Without a
    // settlement to receive it the bag stays as it is.
    if (!homeCell.IsZero() && GetCell() == homeCell)
        if (CaveGoblinSettlement* settlement = Settlement()) {
            settlement->stock.insert(settlement->stock.end(), bag.begin(), bag.end());
            bag.clear();
        }
    SetJob(AIAction::None);
    SetState(AIAction::None);
    return true;
}

// Walks along a digging path first, then picks one neighbouring cell leading away from home and
// queues TaskDigAt for it. Warriors do not explore.
bool CaveGoblin::TaskExplore(AI_TaskInstance& task) {
    if (specialization == CAVE_GOBLIN_WARRIOR || task.state == AI_TaskInstance::CANCELLED || !world) return true;
    if (task.state == AI_TaskInstance::NEW) {
        const int direction = RandomSign();
        RequestWalk(*this, AIAction::Dig, new PathCaveGoblinDig(this, path.Get(), homeCell, activityRadius, direction),
                    nullptr);
        return false;
    }
    // OnWalkPathBuilt moves the state on to Walk; if it is still waiting with no request pending,
    // the search failed and the exploring ends.
    if (state == AIAction::WaitForPath) return !IsPathPending(this);
    if (state != AIAction::None && state != AIAction::Stopped) return false;
    DropUnkeptRequests();
    const vec2<int> here = GetCell();
    // The step points away from home. With home at (10, 8) and the goblin at (12, 5), dx is 1 and
    // dy is -1, so the target is (13, 4).
    int dy = Sign(here.y - homeCell.y);
    int dx = Sign(here.x - homeCell.x);
    // On the home row there is no vertical direction to follow, so in about 70 of 100 cases one is
    // drawn: 0 gives a step down, as y grows downwards, and 1 stays level.
    if (dy == 0 && RandomRange(0, 99) < 70) dy = 1 - RandomRange(0, 2);
    // With both straight neighbours blocked, a diagonal target would touch the goblin's cell only
    // at a corner. One axis is dropped at even odds, so the dig goes through a shared side.
    if (dx != 0 && dy != 0 && world->IsBlocked(here.x + dx, here.y, false, false, here) &&
        world->IsBlocked(here.x, here.y + dy, false, false, here)) {
        if (RandomRange(0, 99) > 49)
            dy = 0;
        else
            dx = 0;
    }
    const vec2<int> target(here.x + dx, here.y + dy);
    if (!OnLevel(*world, target.x, target.y)) return true;
    const vec2<int> above(target.x, target.y - 1);
    // Spares the ground right under a gravestone or a farm fence. On the top row there is nothing
    // above to protect, so the cell counts as free.
    const bool aboveFree = !OnLevel(*world, above.x, above.y) ||
                           (!world->IsCaveGravestoneAt(above.x, above.y) &&
                            !world->CellHasPropertyAt(above, PROPERTY_FARM_FENCE));
    if (aboveFree && !world->CellHasPropertyAt(target, PROPERTY_STAGING) &&
        world->IsBlocked(target.x, target.y, false, false, here) && world->GetCellActionCode(target, 3) != 0)
        AddTask(CAVE_GOBLIN_TASK_DIG_AT, {EntityMessage::FromCell(target)});
    return true;
}

// Called over and over while the goblin lines up and swings. The aligning and stepping states keep
// the task waiting; any state other than those and Dig ends it, for instance when something else
// took the goblin over.
bool CaveGoblin::TaskDigAt(AI_TaskInstance& task) {
    vec2<int> target;
    if (!CellArgument(task, target) || task.state == AI_TaskInstance::CANCELLED || !canDigs || !world) return true;
    if (task.state == AI_TaskInstance::NEW) {
        SetJob(AIAction::Dig);
        canDigs->StartDig(target);
        return false;
    }
    if (specialization == CAVE_GOBLIN_COMMON) SetTool("pick");
    canDigs->DigStep();
    if (state == AIAction::AlignToCell || state == AIAction::StepLeft || state == AIAction::StepRight) return false;
    if (state != AIAction::Dig) return true;
    IAnimation* current = AnimationAt(animationIndex);
    // A blow counts only when the animation reports its "attack" event; the calls in between just
    // wait.
    if (!current || current->GetEvent() != "attack") return false;
    // The digger may be working on a cell other than the one asked for, so its own cell is used
    // for the damage, the sound and the ladder, and the task's cell only while that one is zero.
    const vec2<int> dug = canDigs->digCell.IsZero() ? target : canDigs->digCell;
    const Game* game = Game::PeekInstance();
    // Digging into something built marks the goblin as attacking the colony. The player is
    // notified only when the goblin is out of view; having no view at all counts as that.
    if (world->TestCellFlag(dug.x, dug.y, CELL_BUILT) && (!game || game->IsCellAccessible(dug))) {
        colonyAttack = 1;
        const Frustum* view = Frustum::PeekInstance();
        if (!view || !view->IsPointVisible(position))
            if (EventsManager* events = EventsManager::PeekInstance()) events->AddEvent(new BuildingAttackEvent(dug));
    }
    // The block type is read before Update, because this blow may be the one that removes the
    // block.
    if (const BlockType* type = world->GetBlockTypeAt(dug.x, dug.y))
        if (type->sounds[SOUND_HIT])
            if (Sounds* sounds = Sounds::PeekInstance()) sounds->Play(type->sounds[SOUND_HIT], position);
    // False until the block gives way, so the task goes on to the next blow.
    if (!canDigs->Update(attack)) return false;
    const int ladder = world->FindBlockTypeIndex(HashStringBase<32>("cave_ladder"));
    const vec2<int> here = GetCell();
    if (ladder >= 0 && dug.y < here.y) {
        // Dug upwards: a ladder to climb into the new opening.
        int d = Sign(dug.x - here.x);
        if (!world->IsBlocked(here.x, here.y - 1, false, false, here)) d = 0;
        if (OnLevel(*world, here.x + d, here.y) && !world->GetBlockTypeAt(here.x + d, here.y))
            world->BuildBlock(here.x + d, here.y, ladder, 0, false, false);
    } else if (ladder >= 0 && dug.y > here.y) {
        // Dug downwards: the ladder goes into the dug cell itself, if that is now empty, to allow
        // the way back up. A dig on the same row gets none.
        if (!world->GetBlockTypeAt(dug.x, dug.y)) world->BuildBlock(dug.x, dug.y, ladder, 0, false, false);
    }
    SetJob(AIAction::None);
    SetState(AIAction::None);
    return true;
}

// The first call chooses a gravestone and puts a walk ahead of this task; later calls mourn there
// until the drawn time is over.
bool CaveGoblin::TaskMourn(AI_TaskInstance& task) {
    if (task.state == AI_TaskInstance::CANCELLED || !world) return true;
    if (task.state == AI_TaskInstance::NEW) {
        const CaveGoblinSettlement* settlement = Settlement();
        if (!settlement) return true;
        const int row = settlement->anchor.y;
        const float size = static_cast<float>(world->blockSize);
        std::vector<vec2<int>> graves;
        // Searches the anchor's row alone, with the right edge excluded: an area from 10 to 14
        // covers columns 10 to 13.
        for (int x = static_cast<int>(settlement->area.min.x); x < static_cast<int>(settlement->area.max.x); ++x) {
            if (!OnLevel(*world, x, row) || !world->IsCaveGravestoneAt(x, row)) continue;
            const vec2<float> centre((static_cast<float>(x) + 0.5f) * size, (static_cast<float>(row) + 0.5f) * size);
            // Tests the middle of the cell for another target of this KIND, so that two goblins do
            // not choose an occupied grave.
            if (EnemyManager::Instance()->FindTargetAt(centre, 0, KIND)) continue;
            graves.push_back(vec2<int>(x, row));
        }
        if (graves.empty()) return true;
        const vec2<int> grave = graves[static_cast<size_t>(RandomBelow(static_cast<int>(graves.size())))];
        InsertTask(CAVE_GOBLIN_TASK_GO_TO, {EntityMessage::FromCell(grave)});
        task.duration = static_cast<float>(RandomRange(10, 20));
        return false;
    }
    // Set again on every call, because the walk put in front leaves both at None when it ends.
    SetJob(AIAction::Rodad);
    SetState(AIAction::Rodad);
    const vec2<int> here = GetCell();
    // The walk can end short of the grave, so standing on a gravestone is checked here and not
    // assumed.
    if (!world->IsCaveGravestoneAt(here.x, here.y)) return true;
    if (task.elapsed < task.duration) return false;
    SetJob(AIAction::None);
    SetState(AIAction::None);
    return true;
}

bool CaveGoblin::TaskShear(AI_TaskInstance& task) {
    if (task.arguments.empty()) return true;
    const EntityMessage& argument = task.arguments.front();
    if (argument.kind != EntityMessage::KIND_INT && argument.kind != EntityMessage::KIND_FLOAT &&
        argument.kind != EntityMessage::KIND_ID)
        return true;
    // Looked up by id on each call instead of keeping a pointer, since the sheep may be gone
    // between two calls; the task then simply ends.
    IEnemyBase* target = EnemyManager::Instance()->FindTarget(static_cast<uint32_t>(argument.GetInt(0)));
    if (!target) return true;
    if (task.state == AI_TaskInstance::CANCELLED) {
        // Releases the sheep; while it stays busy, Think leaves it out for every goblin.
        target->busy = false;
        return true;
    }
    if (task.state == AI_TaskInstance::NEW) {
        // Shearing begins only in the sheep's own cell. From then on busy keeps other goblins from
        // choosing it, until the task finishes or is cancelled.
        if (target->GetCell() == GetCell()) {
            task.hold = 0;
            target->busy = true;
            task.duration = static_cast<float>(RandomRange(10, 20));
            SetJob(AIAction::Rodad);
            SetState(AIAction::Rodad);
        } else {
            // Walks to the sheep first and starts again there.
            task.hold = 1;
            InsertTask(CAVE_GOBLIN_TASK_GO_TO, {EntityMessage::FromCell(target->GetCell())});
        }
        return false;
    }
    SetTool("");
    if (task.elapsed < task.duration || state != AIAction::Rodad) return false;
    if (auto* sheep = dynamic_cast<Sheep*>(target)) sheep->Shear(GameClock);
    target->busy = false;
    if (auto* creature = dynamic_cast<Creature*>(target))
        if (world)
            for (const ResourceDrop& drop : creature->cutDrops) {
                if (!drop.Passes(GlobalRandom.Next())) continue;
                std::vector<DynamicEntity*> dropped;
                world->SpawnResource(dropped, drop.type, drop.count, position.x, position.y, 0);
            }
    SetJob(AIAction::None);
    SetState(AIAction::None);
    return true;
}

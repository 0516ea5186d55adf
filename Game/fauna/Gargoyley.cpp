/*
 * Flies a gargoyle by a job and a state that Update advances each frame, with path searches
 * answering later through callbacks. SeekTarget asks for a route to the world's tracked cell;
 * OnSeekPath either starts the flight or falls back to Wander around the point where the failed
 * route ended. Update steers towards nextWaypoint by setting velocity, and turns to digging when
 * that waypoint is a breakable built cell. GargoyleyFlyPath prices and closes cells for these
 * searches, so its rules have to agree with what Update does on the way. By day, above the horizon
 * row, Petrify sets a flag that stops all other behaviour until DropStone replaces the creature
 * with a resource.
 */
#include "fauna/Gargoyley.h"

#include <algorithm>
#include <cmath>

#include "creatures/CanDigs.h"
#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "monsters/MonstersManager.h"
#include "monsters/PathImpEscapeCell.h"
#include "objects/DynamicEntity.h"
#include "session/BattleEvent.h"
#include "session/EventsManager.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/houses/Houses.h"

namespace {

bool BlockHas(const World* w, int x, int y, int property) {
    // Without a world, or where no block type is found, the answer is no, so callers need no null
    // checks of their own.
    const BlockType* type = w ? w->GetBlockTypeAt(x, y) : nullptr;
    return type && type->properties.bits.Has(property);
}

// Another live gargoyle on the cell in one of the states.
bool GargoyleAt(const vec2<int>& at, const Creature* self, const std::vector<int>& states) {
    // PeekInstance can give null; then nobody counts as being on the cell.
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    return monsters && monsters->FindOtherOfKindAt(at, Gargoyley::KIND, self, states) != nullptr;
}

}  // namespace

Gargoyley::Gargoyley(const HashStringBase<32>& typeName, const vec2<int>& at) : Monster(typeName, at, KIND) {
    drawLayer = 79;
    // The slot may already hold rights, so the door item is added to the list instead of replacing
    // it.
    if (!passRights[0]) passRights[0] = new PassRights;
    passRights[0]->items.push_back(Ref<PassRightsItem>(new PassRightsBlockDoor));
    canDigs = new CanDigs(this);
    // Stays set when the gargoyle turns to stone, because DropStone goes past Die, which is where
    // the flag is cleared.
    keepDrawingWhenDead = 1;
}

Gargoyley::~Gargoyley() = default;

const AI::AnimationNameTable& Gargoyley::AnimationNames() {
    // Built on the first call and shared by all gargoyles afterwards. The slots run from 40 to 45,
    // which lets OnAnimationEvent recognise them by a single comparison with ANI_MOVE1.
    static const AI::AnimationNameTable names = {
        {HashStringBase<32>("move1"), ANI_MOVE1},           {HashStringBase<32>("move2"), ANI_MOVE2},
        {HashStringBase<32>("move_up"), ANI_MOVE_UP},       {HashStringBase<32>("move_down"), ANI_MOVE_DOWN},
        {HashStringBase<32>("attack_super"), ANI_ATTACK_SUPER}, {HashStringBase<32>("convert"), ANI_CONVERT},
    };
    return names;
}

void Gargoyley::LoadParams(engXmlNode& element) {
    // Its names take its own slots, away from the shared table's.
    const bool wanted = LoadParamsWithoutAnimations(element);
    if (element.IsValid())
        petrificationResource = ReadChildValueString(element, "params/petrifaction_resource", "gargoyley_spawner");
    // Both branches are meant to leave room for slots up to ANI_COUNT - 1. When no animations are
    // loaded the table is only grown, so that the species' slots can still be looked up and are
    // found empty.
    if (wanted && element.IsValid())
        LoadOwnAnimations(element, AnimationNames(), ANI_COUNT);
    else if (animationTable.size() < static_cast<size_t>(ANI_COUNT))
        animationTable.resize(static_cast<size_t>(ANI_COUNT));
}

// The order matters: petrification and digging come before Monster::Update, steering and new
// decisions after it. Everything after the base call works on the job and state the base has left
// behind.
void Gargoyley::Update(float dt) {
    if (seekCooldown > 0.0f) seekCooldown -= dt;
    falls = 0;
    if (world) {
        // The cell follows from the position, since this creature moves by velocity and not from
        // cell to cell.
        cell = CellOfPoint(position);
        rawCell = cell;
    }

    if (petrified && state != AIAction::Dead) {
        // Without a turn to play there is nothing to wait for.
        IAnimation* current = AnimationAt(animationIndex);
        // OnAnimationEvent switches to ANI_CONVERT once the flag is set, and its end releases the
        // stone. With no current animation but a convert one available, the test fails and the
        // frame goes on, so that the turn can still be started.
        if (current ? current->IsFinished() : !HasAnimation(ANI_CONVERT)) {
            DropStone();
            // DropStone has ended this creature, so nothing below may act on it any more.
            return;
        }
    }

    if (IAnimation* current = AnimationAt(animationIndex))
        if (current->GetEvent() == "wing_wave") {
            // Cleared as soon as it is seen, so that one beat of the wings gives one sound and not
            // one per frame.
            current->ClearEvent();
            if (SoundInstance* wings = sounds[SOUND_STEP].Get()) {
                wings->position = position;
                wings->Start(0.0f, false);
            }
        }

    lastRouteCell = cell;
    if (canDigs) canDigs->DigStep();

    if (state == AIAction::Dig) {
        digReseekTimer -= dt;
        // While it digs, it looks every two seconds for a route that has opened meanwhile. The
        // timer restarts even if a search is still pending, and the digging goes on until
        // OnDigSeekPath reports success.
        if (digReseekTimer <= 0.0f) {
            digReseekTimer = 2.0f;
            if (!IsPathPending(this) && world) {
                auto* search = new GargoyleyFlyPath(this, path.Get());
                search->timeLimit = 2.0f;
                if (PathInstance* request = AddRequest(search, cell, world->trackedCell, 1))
                    request->SetResultCallback(this, &Gargoyley::OnDigSeekPath);
            }
        }
        IAnimation* current = AnimationAt(animationIndex);
        // Damage falls on the animation's "attack" event, not per frame. An attack of 5 deals 5
        // with the ordinary stroke and 5 × 300 = 1500 with the super one.
        if (current && current->GetEvent() == "attack" && canDigs) {
            const float factor = animationIndex == ANI_ATTACK_SUPER ? SUPER_FACTOR : 1.0f;
            // Copied before the blow, so that the house lookup uses the cell that was hit whatever
            // the dig does to its own field.
            const vec2<int> dug = canDigs->digCell;
            if (canDigs->Update(attack * factor)) {
                if (world && world->houses && world->houses->FindHouseAt(dug)) {
                    houseAttacked = 1;
                    EventsManager* events = EventsManager::PeekInstance();
                    const Frustum* view = Frustum::PeekInstance();
                    // The battle event is held back only if some event is already visible and the
                    // gargoyle itself is in view. If either is not so, or there is no frustum to
                    // ask, the event is added.
                    const bool shown = events && events->CountVisibleEvents(0) > 0 && view &&
                                       view->IsPointVisible(position);
                    if (events && !shown) events->AddEvent(new BattleEvent(this));
                }
                // With the job at None, the check after Monster::Update takes the state out of Dig
                // as well, and the gargoyle can seek again.
                SetJob(AIAction::None);
            }
        }
    }

    Monster::Update(dt);
    if (state == AIAction::Dead || removed || petrified) return;

    // Rows grow downwards, so a smaller y is higher up. It must be strictly above the horizon row,
    // while GargoyleyFlyPath also closes the horizon row itself: a gargoyle on that row does not
    // turn, but gets no route through it.
    if (world && (world->dayPhase == 0 || world->dayPhase == 5) && cell.y < world->horizonRow &&
        world->phaseTimer > expiryDelay) {
        Petrify();
        return;
    }

    // The base update has run with last frame's velocity. It starts from zero here and gets a new
    // value only while the gargoyle is moving, so one that stops does not drift on.
    velocity = vec2<float>();
    walkStuck = climbStuck = 0;

    // A wait whose request was refused or has gone would never end by itself. It falls back to
    // None, and the next line brings the state along.
    if (job == AIAction::WaitForPath && !HasPendingRequests()) SetJob(AIAction::None);
    if (job == AIAction::None && state != AIAction::None) SetState(AIAction::None);
    // The gaits between Jump and Climb have no meaning for a flyer and are all treated as Walk.
    // The test depends on the order of the AIAction values.
    if (state >= AIAction::Jump && state <= AIAction::Climb) SetState(AIAction::Walk);

    // Two gargoyles should not rest in one cell. Half a second of idling lets one that is passing
    // through move on first, and a digging neighbour counts too because it will stay.
    if ((state == AIAction::None || state == AIAction::Stopped) && idleTime > 0.5f &&
        GargoyleAt(cell, this, {AIAction::None, AIAction::Stopped, AIAction::Dig}))
        ReplanPath(nullptr);

    if (IsMoving() && world) {
        const vec2<float> aim = CellCentre(nextWaypoint);
        const vec2<float> d(aim.x - position.x, aim.y - position.y);
        const float squared = d.x * d.x + d.y * d.y;
        // Squared distance against 4 means within 2 units of the cell centre. Farther out, the
        // offset is scaled to walkSpeed: an offset of (3, 4) has length 5, so at speed 40 the
        // velocity is (24, 32).
        if (squared > 4.0f) {
            // In the goal cell it arrives at once, without flying on to the centre.
            if (path && cell == path->goal) {
                velocity = vec2<float>();
                SetState(AIAction::Arrive);
            } else {
                const float distance = std::sqrt(squared);
                const float speed = static_cast<float>(walkSpeed);
                velocity = vec2<float>(d.x / distance * speed, d.y / distance * speed);
                // A purely vertical flight keeps the old facing.
                if (d.x != 0.0f) facing = d.x < 0.0f ? -1 : 1;
            }
        } else {
            SetState(AIAction::Arrive);
        }
    }

    // One idle second passes before a new search. Haircut is the job used here for a wandering
    // flight: at its end the gargoyle seeks again if the cooldown is over, and otherwise wanders
    // on.
    if (state == AIAction::None && idleTime > 1.0f) {
        SeekTarget();
    } else if (job == AIAction::Haircut && state == AIAction::Stopped) {
        if (seekCooldown <= 0.0f)
            SeekTarget();
        else
            Wander();
    }

    if (IsMoving() && world && world->IsInGrid(nextWaypoint.x, nextWaypoint.y)) {
        const vec2<int> next = nextWaypoint;
        if (world->TestCellFlag(next.x, next.y, CELL_BUILT) && IsBreakableOnPath(next)) {
            // A search refuses built cells with an order, but the order may have been given after
            // the route was laid. The gargoyle then leaves for another cell instead of digging.
            if (world->TestCellFlag(next.x, next.y, CELL_ORDER)) {
                ReplanPath(nullptr);
                return;
            }
            if (canDigs) canDigs->StartDig(next);
            // The first new search waits two full seconds, so the dig is not dropped in the frame
            // it starts.
            digReseekTimer = 2.0f;
        }
    }

    ChooseTarget(dt);
}

// Only marks the change. From the next frames on, Update returns early because of the flag, and
// the stone appears when the animation has played.
void Gargoyley::Petrify() {
    keepDrawingWhenDead = 1;
    petrified = 1;
    facing = -1;
    SetState(AIAction::None);
}

void Gargoyley::DropStone() {
    if (world) {
        vec2<float> offset;
        GetAnimationPoint(offset, "resurce", animationIndex);
        // A name the world does not know gives a negative index: no stone is made, but the
        // gargoyle goes all the same.
        const int resource = world->FindResourceIndex(HashStringBase<32>(petrificationResource.c_str()));
        if (resource >= 0) {
            std::vector<DynamicEntity*> made;
            world->SpawnResource(made, resource, 1, position.x + offset.x, position.y + offset.y, 0);
            // Marks the stone as one that can hatch; SpawnResource may have made nothing, hence
            // the test.
            if (!made.empty() && made.front()) made.front()->hatchable = true;
        }
    }
    // Gone without a death: no kill is counted.
    AI::Die();
}

// Job and state are set to waiting before the request is made. If AddRequest returns null no
// callback comes, and Update ends the wait.
void Gargoyley::SeekTarget() {
    if (seekCooldown > 0.0f || !world) return;
    DropUnkeptRequests();
    SetState(AIAction::WaitForPath);
    SetJob(AIAction::WaitForPath);
    if (PathInstance* request = AddRequest(new GargoyleyFlyPath(this, path.Get()), cell, world->trackedCell, 1))
        request->SetResultCallback(this, &Gargoyley::OnSeekPath);
}

void Gargoyley::OnSeekPath(bool found, PathMaker* maker) {
    // Taken over on failure too, because the end of the incomplete route is needed below.
    if (maker && maker->container) path = maker->container;
    if (found) {
        wanderAnchor = vec2<int>();
        SetJob(AIAction::Catch);
        moveTimer1 = moveTimer2 = 0.0f;
        SetState(AIAction::Walk);
        return;
    }
    // The last point of the failed route becomes the centre of the wandering, so the gargoyle
    // stays near where it was held up. A found route resets the anchor to (0, 0).
    if (path && path->PointCount() > 0) wanderAnchor = path->points.back()->Cell();
    Wander();
    // Until this runs out SeekTarget returns at once, and Update fills the time with further
    // wandering. The job rests at None until OnWanderPath starts the flight.
    seekCooldown = Config::Instance()->doagaintime;
    SetJob(AIAction::None);
    SetState(AIAction::None);
}

void Gargoyley::OnDigSeekPath(bool found, PathMaker* maker) {
    if (maker && maker->container) path = maker->container;
    // Without a route, or if the dig has ended meanwhile, the present activity goes on. Otherwise
    // the open way is preferred to finishing the hole.
    if (!found || state != AIAction::Dig) return;
    SetJob(AIAction::Catch);
    moveTimer1 = moveTimer2 = 0.0f;
    SetState(AIAction::Walk);
}

void Gargoyley::Wander() {
    // The request whose callback runs now is finished and does not count.
    if (IsPathPending(this)) return;
    // The anchor is passed as it stands, including (0, 0) when no failed search has set one.
    auto* flight = new PathFlyFree(this, path.Get(), 7, 2, 7, wanderAnchor.x, wanderAnchor.y);
    if (PathInstance* request = AddPath(flight, cell)) request->SetResultCallback(this, &Gargoyley::OnWanderPath);
}

void Gargoyley::OnWanderPath(bool found, PathMaker* maker) {
    (void)found;
    if (maker && maker->container) path = maker->container;
    // The result flag is ignored, since a wandering flight has no goal to miss. Two points are
    // enough; a single one offers nowhere to go.
    if (!path || path->PointCount() < 2) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    SetJob(AIAction::Haircut);
    moveTimer1 = moveTimer2 = 0.0f;
    SetState(AIAction::Walk);
}

// The other creature plays no part: this one always gives way. It answers true even if no request
// could be made.
bool Gargoyley::ReplanPath(AI* other) {
    (void)other;
    DropUnkeptRequests();
    SetState(AIAction::WaitForPath);
    SetJob(AIAction::EscapeFromCell);
    auto* leave = new PathImpEscapeCell(this, path.Get(), KIND);
    leave->nodesPerCell = 1;
    leave->nodesPerCellOnRetry = 1;
    if (PathInstance* request = AddPath(leave, cell)) request->SetResultCallback(this, &Gargoyley::OnLeavePath);
    return true;
}

void Gargoyley::OnLeavePath(bool found, PathMaker* maker) {
    if (maker && maker->container) path = maker->container;
    // Setting the job is enough; the next Update sees None and resets the waiting state.
    if (!found) {
        SetJob(AIAction::None);
        return;
    }
    moveTimer1 = moveTimer2 = 0.0f;
    SetState(AIAction::Walk);
}

void Gargoyley::UpdateTargetPoint() {
    if (!AdvancePastPointAt(rawCell)) return;
    // A target it keeps coming back to keeps its timer running: the stuck
    // handling catches a gargoyle bouncing between a few cells.
    if (std::find(visited.begin(), visited.end(), nextWaypoint) == visited.end()) {
        // A new waypoint counts as progress. The list holds the last five: after A, B, C, D, E,
        // adding F drops A, and A would count as new again.
        moveTimer1 = 0.0f;
        visited.push_back(nextWaypoint);
        if (visited.size() > VISITED_KEPT) visited.erase(visited.begin());
    }
    // Its look-ahead ignores where a new stretch starts.
    const int count = path->PointCount();
    const int next = path->index;
    // (-1, -1) stands for no point. With 5 points and index 3, the second waypoint is point 4 and
    // the third is (-1, -1).
    secondWaypoint = next + 1 < count ? path->points[static_cast<size_t>(next + 1)]->Cell() : vec2<int>(-1, -1);
    thirdWaypoint = next + 2 < count ? path->points[static_cast<size_t>(next + 2)]->Cell() : vec2<int>(-1, -1);
}

// Chooses among the species' own slots first and then lets the base handler continue from the slot
// left here.
void Gargoyley::OnAnimationEvent(float dt) {
    IAnimation* current = AnimationAt(animationIndex);
    const bool flying = state == AIAction::Walk || (state >= AIAction::Jump && state <= AIAction::Climb) ||
                        state == AIAction::Fall ||
                        (state >= AIAction::AlignToCell && state <= AIAction::StepRight);
    if (petrified) {
        if (animationIndex != ANI_CONVERT && HasAnimation(ANI_CONVERT)) PlayAnimation(ANI_CONVERT, false);
    } else if (flying) {
        // Sideways motion wins over vertical. One of the two move animations present is drawn at
        // random, and it is kept while it runs, as a new draw each frame would restart it.
        if (velocity.x != 0.0f) {
            if (animationIndex != ANI_MOVE1 && animationIndex != ANI_MOVE2) {
                std::vector<int> present;
                for (int index : {ANI_MOVE1, ANI_MOVE2})
                    if (HasAnimation(index)) present.push_back(index);
                if (!present.empty()) PlayAnimation(present[static_cast<size_t>(RandomBelow(static_cast<int>(present.size())))], true);
            }
        } else if (velocity.y < 0.0f) {
            if (animationIndex != ANI_MOVE_UP) PlayAnimation(ANI_MOVE_UP, true);
        } else if (velocity.y > 0.0f) {
            if (animationIndex != ANI_MOVE_DOWN) PlayAnimation(ANI_MOVE_DOWN, true);
        }
    } else if (state == AIAction::Dig) {
        if (animationIndex == ANI_ACTION && current && current->IsFinished()) {
            // About one stroke in a hundred is the super attack, drawn anew each time the ordinary
            // one finishes.
            if (RandomRange(0, 99) == 50)
                PlayAnimation(ANI_ATTACK_SUPER, false);
            else
                PlayAnimation(ANI_ACTION, false);
        } else if (animationIndex == ANI_ATTACK_SUPER) {
            // After the super stroke the slot goes back to ANI_STOP, from which the base handler
            // takes over, so two super strokes do not follow each other directly.
            if (current && current->IsFinished()) SetAnimationIndex(ANI_STOP);
        } else if (animationIndex != ANI_ACTION) {
            SetAnimationIndex(ANI_STOP);
        }
    } else if (animationIndex >= ANI_MOVE1) {
        // Slots from ANI_MOVE1 up are this class's own. Outside flight and digging they must be
        // left, or the wing animation would go on while it rests.
        SetAnimationIndex(ANI_STOP);
    }
    Monster::OnAnimationEvent(dt);
}

void Gargoyley::Die() {
    // An ordinary death stops the drawing that the constructor asked for.
    keepDrawingWhenDead = 0;
    Monster::Die();
}

bool Gargoyley::IsCellBlocked(int x, int y, bool strict, const vec2<int>& from) {
    if (!world) return true;
    // The two exceptions hold for a strict query while not digging: permeable blocks, and built
    // cells with action code 5 unless the job is Attack. During a dig the same block counts as an
    // obstacle again.
    if (state != AIAction::Dig && strict) {
        if (BlockHas(world, x, y, PROPERTY_PATH_PERMEABLE)) return false;
        if (job != AIAction::Attack && world->TestCellFlag(x, y, CELL_BUILT) &&
            world->GetCellActionCode(vec2<int>(x, y), 1) == 5)
            return false;
    }
    if (BlockHas(world, x, y, PROPERTY_COLLIDE)) return true;
    return world->IsBlocked(x, y, false, false, from);
}

bool Gargoyley::IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) {
    (void)standFlag;
    (void)diagonalBelow;
    return !IsCellBlocked(x, y, false, vec2<int>());
}

bool Gargoyley::IsAboveUsedTop(const vec2<int>& cand) const {
    // Two rows above the used area are still allowed: if its top row is 10, rows 8 and 9 are open
    // and row 7 is too high.
    return world && cand.y < world->GetUsedAreaMin().y - 2;
}

bool Gargoyley::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cur;
    return !IsAboveUsedTop(cand);
}

bool Gargoyley::CanDropTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cand;
    (void)cur;
    return true;
}

bool Gargoyley::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cand;
    (void)cur;
    return true;
}

bool Gargoyley::CanGoUp(const vec2<int>& cand, const vec2<int>& cur) {
    return !IsAboveUsedTop(cand) && CanGoDown(cand, cur);
}

bool Gargoyley::CanGoDown(const vec2<int>& cand, const vec2<int>& cur) {
    if (!world) return false;
    // A diagonal step needs both cells beside the corner free as well. From (4, 4) to (5, 5) it
    // tests (5, 5), (5, 4) and (4, 5), so the gargoyle cannot slip between two blocks.
    for (const vec2<int>& c : {cand, vec2<int>(cand.x, cur.y), vec2<int>(cur.x, cand.y)})
        if (world->IsBlocked(c.x, c.y, false, false, cur)) return false;
    return true;
}

Ref<IEnemyBase> Gargoyley::FindCandidate() {
    candidateCounter = 0;
    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return nullptr;
    // Distances are compared squared, and the edge is outside: with radius 10, an enemy 6 columns
    // and 8 rows away gives 100 and is skipped.
    const int sight = radius * radius;
    Ref<IEnemyBase> best;
    int bestDistance = 10000;
    for (IEnemyBase* t : enemies->byIdentifier) {
        if (!t || t == this || t->GetSide() != SIDE_PLAYER || !t->IsAlive() || t->IsOutOfReach()) continue;
        const vec2<int> at = t->GetCell();
        const int distance = CellDistanceSq(at);
        if (distance >= sight) continue;
        // A direct neighbour needs no clear line; anything else must be in view from here.
        if (distance != 1 && !GridLineWalk(world, at, cell)) continue;
        if (IsTargetRemembered(t)) continue;
        // Counts every enemy that passed the tests, not just the nearest. On equal distance the
        // earlier one in the list stays.
        ++candidateCounter;
        if (distance < bestDistance) {
            best = t;
            bestDistance = distance;
        }
    }
    return best;
}

GargoyleyFlyPath::GargoyleyFlyPath(Gargoyley* owner_, PathContainer* container_) : FlyPath(owner_, container_) {
    nodesPerCell = 1;
    nodesPerCellOnRetry = 1;
}

int GargoyleyFlyPath::StepCost(PathPoint* from, PathPoint* to) {
    const int base = FlyPath::StepCost(from, to);
    if (!to || !world) return base;
    const vec2<int> next = to->Cell();
    // Asked for every step weighed: the list is made once.
    static const std::vector<int> kDigging{AIAction::Dig};
    const bool digger = GargoyleAt(next, ownerCreature, kDigging);
    // With a base cost of 10, a free cell costs 10, or 110 with a digger in it; a blocking built
    // cell costs 210, or 310 with a digger. A detour is therefore preferred to breaking through
    // until it costs more than the surcharge.
    if (world->TestCellFlag(next.x, next.y, CELL_BUILT) && world->IsBlocked(next.x, next.y, false, false, vec2<int>()))
        return base + (digger ? 300 : 200);
    return base + (digger ? 100 : 0);
}

bool GargoyleyFlyPath::IsPassable(const vec2<int>& at, const vec2<int>& from) {
    if (world) {
        const int phase = world->dayPhase;
        // Phase 1 is closed here although Update petrifies only in phases 0 and 5, so no new route
        // leads into the sky during it.
        if ((phase == 0 || phase == 1 || phase == 5) && at.y <= world->horizonRow) return false;
        if (world->TestCellFlag(at.x, at.y, CELL_BUILT) && world->TestCellFlag(at.x, at.y, CELL_ORDER)) return false;
    }
    return PathMaker::IsPassable(at, from);
}

/*
 * Runs a walking undead from loading to its burning at dawn: it seeks the colony's places, digs
 * through doors and permeable blocks, kicks its own kind out of pits and may arrive by parachute.
 * Update drives each frame, and job and state together decide what happens in it. ChooseTourTarget
 * sends out path requests and sets GoHome with WaitForPath; UpdateByJob polls them and starts the
 * walk or falls back. Job Leave marks a burning zombie, whose end comes when its animation list
 * runs empty. The cell tests near the end supply the path search, and they must agree with
 * FindDigCell, which opens the blocks those tests let a path run through.
 */
#include "monsters/Zombie.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "creatures/AIDescription.h"
#include "creatures/CanDigs.h"
#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "creatures/PathMan.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "monsters/MonstersManager.h"
#include "monsters/UndeadCommon.h"
#include "session/Effecter.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "session/ValueAnimations.h"
#include "world/World.h"

namespace {

constexpr int kZombieMove = 1;
constexpr int kZombieStop = 2;
constexpr int kZombieAction = 8;
// The record's colours gained a place in this version.
constexpr int32_t kColoursVersion = 88;
// Closes the colour block in the record. Load reads it to stay in step with the stream but does
// not compare its value.
constexpr int32_t kZombieMarker = 0x7FFFFFFF;

void LogZombie(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Zombie: " + text));
}

bool ZombieTypeHas(const BlockType* type, int property) { return type && type->HasPropertyOrParent(property); }

bool IsZombieWalkState(int s) {
    return s == AIAction::Walk || s == AIAction::AlignToCell || s == AIAction::StepLeft || s == AIAction::StepRight;
}

// Alpha is fixed at 0xFF and each channel is cut to 8 bits: (200, 100, 50) becomes 0xFFC86432.
int32_t PackColour(const TBaseColor3<int>& c) {
    return static_cast<int32_t>(0xFF000000u | (static_cast<uint32_t>(c.r & 0xFF) << 16) |
                                (static_cast<uint32_t>(c.g & 0xFF) << 8) | static_cast<uint32_t>(c.b & 0xFF));
}

TBaseColor3<int> UnpackColour(int32_t packed) {
    // Shifting as unsigned keeps the set top bit from spreading into the channels; the alpha byte
    // is ignored.
    const uint32_t v = static_cast<uint32_t>(packed);
    return TBaseColor3<int>(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                            static_cast<int>(v & 0xFF));
}

}  // namespace

// --- the burn's colour ---

void AniColorFade::Apply() {
    if (!owner) return;
    TBaseColor<int> c = owner->GetColor();
    const int v = static_cast<int>(value);
    // Taking the smaller value means the fade can darken but not brighten: with value at 120, a
    // colour of (200, 100, 150) becomes (120, 100, 120). Alpha is left alone.
    c.r = std::min(c.r, v);
    c.g = std::min(c.g, v);
    c.b = std::min(c.b, v);
    owner->SetColor(c);
}

// --- construction ---

const AI::AnimationNameTable& Zombie::AnimationNames() {
    static const AI::AnimationNameTable names = {
        {HashStringBase<32>("move1"), SLOT_MOVE1}, {HashStringBase<32>("move2"), SLOT_MOVE2},
        {HashStringBase<32>("move3"), SLOT_MOVE3}, {HashStringBase<32>("kick"), SLOT_KICK},
        {HashStringBase<32>("fly"), SLOT_FLY},     {HashStringBase<32>("landing"), SLOT_LANDING},
    };
    return names;
}

Zombie::Zombie(const HashStringBase<32>& typeName, const vec2<int>& cell_)
    : Monster(typeName, cell_, KIND), ParachuteImpl(this) {
    // Doors hold it: it digs through them instead.
    Ref<PassRights> doors(new PassRights);
    doors->items.push_back(Ref<PassRightsItem>(new PassRightsBlockDoor));
    passRights[2] = doors;
    canDigs = new CanDigs(this);
}

Zombie::~Zombie() {
    skeleton.Reset();
    // A bank gone first took its voices with it.
    if (burnSound && Sounds::PeekInstance()) burnSound->Stop(0.0f);
}

// --- the description ---

void Zombie::LoadParams(engXmlNode& element) {
    // The zombie's names take its own slots: the shared table would put
    // them where other kinds keep theirs.
    const bool wanted = LoadParamsWithoutAnimations(element);
    if (!element.IsValid()) return;
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    const AIDescription& d = *description;
    notKilledByDay = ReadParamBool(d.Param("day_not_kill"), "", false);
    savesOthers = ReadParamBool(d.Param("can_save_others"), "", false);
    holdsPosition = ReadParamBool(d.Param("hold_position"), "", false);
    boostGuard = ReadParamBool(d.Param("boost_guard"), "", false);
    // Turns a percentage into health points per second, which Update multiplies by dt: 2 percent
    // of a maxHealth of 150 gives 3. It uses maxHealth as it stands here, so a later change of
    // maxHealth does not reach it.
    healthRegen = ReadParamPercent(d.Param("healt_restore"), "") * maxHealth * 0.01f;
    tourDistanceRange = ReadParamRange(d.Param("tour_distance"), "", FloatRange{});
    // inUse also opens the flying and landing branches of ChooseZombieAnimation, so without this
    // parameter neither is played.
    if (ReadParamBool(d.Param("use_parachut"), "", false)) {
        inUse = true;
        ParachuteImpl::LoadParams(element);
    }
    // CanJumpTo reads drowningExempt too, so this parameter also changes which paths the zombie
    // can find through water.
    if (ReadParamBool(d.Param("can_sweem"), "", false)) {
        drowningExempt = 1;
        swimCapable = 1;
        diving = 0;
    }
    // When the animations are not wanted, the table still grows to hold SLOT_LANDING, so that the
    // zombie's own slots remain valid indices.
    if (wanted)
        LoadOwnAnimations(element, AnimationNames(), SLOT_LANDING + 1);
    else if (animationTable.size() < static_cast<size_t>(SLOT_LANDING) + 1)
        animationTable.resize(static_cast<size_t>(SLOT_LANDING) + 1);
    int32_t defined[4];
    int count = 0;
    // Collects the walks this skeleton really has, and one is drawn with equal odds. The array has
    // one place for each slot in this list, so a longer list needs a larger array.
    for (int32_t slot : {kZombieMove, SLOT_MOVE1, SLOT_MOVE2, SLOT_MOVE3})
        if (HasAnimation(slot)) defined[count++] = slot;
    // None of them: the plain walk rather than a draw from nothing.
    walkAnimation = count > 0 ? defined[GlobalRandom.Next() % static_cast<uint32_t>(count)] : kZombieMove;
    // Gives each zombie its own playing speed, from 0.8 to 1.2, so that a group does not move in
    // step.
    const float actionSpeed = 1.2f - 0.4f * RandomUnit();
    if (auto* action = dynamic_cast<SpineAniWrapper*>(AnimationAt(kZombieAction))) action->speed = actionSpeed;
}

// --- the record ---

void Zombie::Save(engFile& stream) {
    // Load must read in this same order: second colour, first colour, marker, then the Monster
    // part.
    if (stream.IsValid()) {
        WriteInt32(stream, PackColour(secondColour));
        WriteInt32(stream, PackColour(firstColour));
        WriteInt32(stream, kZombieMarker);
    }
    Monster::Save(stream);
}

bool Zombie::Load(engFile& stream) {
    // This block comes before the colours in the stream. A record of version 80 has just the
    // digging part, one of version 100 has both, and one of version 200 has just the colours.
    if (SaveVersion < 189) {
        // Older saves kept the digging state here; the creature record holds
        // it since.
        if (!canDigs) canDigs = new CanDigs(this);
        if (!canDigs->Load(stream)) {
            LogZombie("short digging record");
            return false;
        }
    }
    if (SaveVersion >= kColoursVersion && stream.IsValid()) {
        int32_t second = 0, first = 0, marker = 0;
        // The colours are assigned after all three reads succeed, so a short record leaves the old
        // ones in place.
        if (!ReadInt32(stream, &second) || !ReadInt32(stream, &first) || !ReadInt32(stream, &marker)) {
            LogZombie("short record");
            return false;
        }
        secondColour = UnpackColour(second);
        firstColour = UnpackColour(first);
    }
    return Monster::Load(stream);
}

// --- digging ---

void Zombie::SetState(int value) {
    // Tested before the base call, which replaces the state; afterwards it could no longer be seen
    // that the zombie was digging.
    if (state == AIAction::Dig && value != AIAction::Dig) undead::ClearDigQueue(*this);
    Monster::SetState(value);
}

void Zombie::Die() {
    // The dig is cancelled before the base class changes the zombie's state, here as well as in
    // ReturnToIdle.
    undead::CancelDig(*this);
    Monster::Die();
}

void Zombie::ReturnToIdle() {
    undead::CancelDig(*this);
    Monster::ReturnToIdle();
}

// Clears the remains of the last movement and any dig before a new path is followed. Walking
// starts under the jobs GoHome and Wander; under another job the state is left as it is.
bool Zombie::GoToTarget() {
    velocity = vec2<float>();
    moveTimer1 = moveTimer2 = 0.0f;
    undead::CancelDig(*this);
    if (job == AIAction::GoHome || job == AIAction::Wander) SetState(AIAction::Walk);
    return true;
}

// --- damage and the kick ---

void Zombie::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    // The damage is applied first, so the death test further down already sees its result, and
    // blows from other zombies still hurt.
    Monster::OnDamage(attacker, amount, damageKind);
    // Pushed about by its own kind, it bears no grudge.
    if (attacker && attacker->GetKind() == KIND) return;
    // Lets ChooseTourTarget make a new choice without waiting out the cooldown.
    orderCooldown = 0.0f;
    // A blow from nowhere gives nothing to fight.
    if (!attacker || IsDeadOrDying()) return;
    // A zombie already fighting keeps its opponent, but one that is digging through something
    // during an attack may turn on whoever hit it.
    const bool attacking = job == AIAction::Attack && state != AIAction::Dig;
    if (attacking || target.Get() == attacker || IsTargetRemembered(attacker)) return;
    target = attacker;
    ReturnToIdle();
}

bool Zombie::TargetIsPlainZombie() { return target && target->GetKind() == KIND; }

void Zombie::AttackBuilding() {
    // Against another zombie the attack is a kick: it throws the target in the direction the
    // kicker faces. UpdateSavingOthers picks such targets to get them out of a pit.
    if (!TargetIsPlainZombie()) {
        Monster::AttackBuilding();
        return;
    }
    auto* kicked = dynamic_cast<Creature*>(target.Get());
    // One already on the move is left alone.
    if (!kicked || kicked->jumpVelocity.x != 0.0f || kicked->jumpVelocity.y != 0.0f) return;
    kicked->velocity = vec2<float>();
    kicked->moveTimer1 = kicked->moveTimer2 = 0.0f;
    kicked->jumpVelocity = vec2<float>(static_cast<float>(facing < 0 ? -1 : 1) * KICK_PUSH_X, KICK_PUSH_Y);
    // Job and state are cleared so that the kicked zombie does not carry on with its walk or
    // attack while it is being thrown.
    kicked->SetJob(AIAction::None);
    kicked->SetState(AIAction::None);
    const float damage = RandomUnit() <= KICK_KILL_CHANCE ? KICK_KILL_DAMAGE : attack;
    // The attacker is passed as null, so OnDamage finds nobody to fight and no quarrel starts; it
    // still resets the order cooldown, which lets the kicked zombie look for a new path soon.
    kicked->OnDamage(nullptr, damage, 0);
}

// --- burning at dawn ---

void Zombie::Expire() {
    speciesFlag = 0;
    // Job Leave means the burn has already begun. Update calls this every frame of the fitting day
    // phases, so without that test the burn would restart again and again.
    if (notKilledByDay || job == AIAction::Leave || state == AIAction::Dead || dead) return;
    // Rows more than BURN_DEPTH below the horizon row are out of reach of the burning.
    if (!world || cell.y > world->horizonRow + BURN_DEPTH) return;
    if (lifeTime == -1.0f) {
        lifeTime = RandomUnit() * 3.0f;
        if (lifeTime >= 3.0f) lifeTime = 0.0f;
    } else if (lifeTime > 0.0f) {
        return;
    }
    StartBurning();
}

void Zombie::StartBurning() {
    // From here on the burn is carried by job Leave and the animation list: Update starts the fire
    // sound and calls FinishBurning once the list is empty.
    undead::CancelDig(*this);
    SetState(AIAction::None);
    SetJob(AIAction::Leave);
    velocity = vec2<float>();
    jumpVelocity = vec2<float>();
    // The burn runs its own course: a running life timer would end it
    // half-way.
    lifeTime = -1.0f;
    if (effectSlot >= 0) Effecter::Instance()->Stop(effectSlot, 30, 3.0f);
    // Zombies burning on the same cell share one fire effect and one death sound; later ones find
    // an earlier one here and add neither.
    bool fireOnCell = false;
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) {
        // Those burning are out of play: the registry's kind queries skip them.
        for (const Ref<Creature>& other : monsters->creatures)
            if (other && other.Get() != this && other->GetKind() == KIND && other->job == AIAction::Leave &&
                other->state != AIAction::Dead && !other->dead && other->GetCell() == cell) {
                fireOnCell = true;
                break;
            }
    }
    if (!fireOnCell) {
        const vec2<float> at(position.x, position.y + static_cast<float>(height) / 3.0f);
        deathEffect = Effecter::Instance()->Spawn("fire_death", at, 0, 1, 3.0f, 93, 0.0f, 1, 0, 0.0f, 0.0f);
        if (sounds[SOUND_DIE]) {
            sounds[SOUND_DIE]->position = position;
            sounds[SOUND_DIE]->Start(0.0f, false);
        }
    }
    // Older animations are dropped first, because Update takes an empty list as the end of the
    // burn and a leftover one would hold that end back.
    animations.clear();
    idle = false;
    AddAnimation(new AniColorFade(), -1.0f, false);
    AddAnimation(new AniFadeOut(BURN_FADE_TIME), BURN_FADE_START, false);
    AddAnimation(new AniWait(BURN_WAIT_TIME), BURN_WAIT_START, false);
}

void Zombie::FinishBurning() {
    dead = 1;
    // Calls AI::Die directly, passing over the Die of Zombie and of Monster; the dig was already
    // cancelled when the burn began.
    AI::Die();
    jumpVelocity = vec2<float>();
    if (burnSound) {
        if (Sounds::PeekInstance()) burnSound->Stop(0.0f);
        burnSound.Reset();
    }
}

// --- the frame ---

void Zombie::UpdateSavingOthers(float dt) {
    saveOthersTimer -= dt;
    if (saveOthersTimer > 0.0f) return;
    // The next look comes after 1 to 2 seconds, so the pit search below does not run every frame.
    saveOthersTimer = 1.0f + RandomUnit();
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters) return;
    std::vector<Ref<Creature>> here;
    monsters->CollectZombiesAt(cell, here);
    // More than two zombies have to share the cell. The count is tested first because IsTrapped
    // floods the cells around and costs far more.
    if (here.size() <= 2 || !IsTrapped(cell)) return;
    // Leaves out the zombie itself and those already attacking, so that two rescuers do not kick
    // each other in mid-attack.
    here.erase(std::remove_if(here.begin(), here.end(),
                              [&](const Ref<Creature>& z) { return z.Get() == this || z->state == AIAction::Attack; }),
               here.end());
    if (here.empty()) return;
    target = here[static_cast<size_t>(RandomRange(0, static_cast<int>(here.size()) - 1))].Get();
    // From here the ordinary attack takes over: AttackBuilding sees a zombie as target and kicks
    // it, and Update ends the attack when the kick animation is finished.
    SetJob(AIAction::Attack);
    SetState(AIAction::Attack);
}

void Zombie::Update(float dt) {
    ParachuteImpl::Update(dt);
    if (world && (world->dayPhase == 5 || world->dayPhase == 0) && world->phaseTimer > expiryDelay) Expire();
    // A roaming walk that has come to a stop is handed to UpdateByJob, which acts under GoHome
    // alone.
    if (job == AIAction::Roam && state == AIAction::Stopped) SetJob(AIAction::GoHome);
    if (savesOthers) UpdateSavingOthers(dt);
    // A kick is a single stroke: once its animation has finished, job and state are cleared
    // instead of the attack being repeated.
    if (state == AIAction::Attack && TargetIsPlainZombie()) {
        IAnimation* current = AnimationAt(animationIndex);
        if (current && current->IsFinished()) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    }
    undead::DigStep(*this);
    Monster::Update(dt);
    // A bank that is missing now is tried again next frame, as the sound is started here and not
    // in StartBurning.
    if (job == AIAction::Leave) {
        if (!burnSound)
            if (Sounds* bank = Sounds::PeekInstance()) burnSound = bank->PlayByName("fire", position);
        if (animations.empty()) FinishBurning();
    }
    // Everything below is for a zombie still in play: healing, choosing where to go and looking
    // for targets.
    if (IsInactive()) return;
    orderCooldown -= dt;
    if (health < maxHealth && state != AIAction::Attack) health = std::min(maxHealth, health + healthRegen * dt);
    if (state == AIAction::None && idleTime > 1.0f) ChooseTourTarget();
    if (holdsPosition &&
        ((state == AIAction::Stopped && stoppedTime > 1.0f) || (state == AIAction::None && idleTime > 1.0f)))
        RoamToSurface();
    // UpdateByJob sets this flag together with a timed action of 2 seconds; the tour starts once
    // that job has given way to another.
    if (tourAfterPause && job != AIAction::TimedAction) {
        tourAfterPause = false;
        WalkAround(RoundHalfUp(tourDistanceRange.low), RoundHalfUp(tourDistanceRange.high), false);
    }
    UpdateByJob();
    // UpdateByJob polls for paths under GoHome alone, so a wait left over without a job would not
    // be ended by it.
    if (job == AIAction::None && state == AIAction::WaitForPath) SetState(AIAction::None);
    ChooseTarget(dt);
}

void Zombie::UpdateByJob() {
    if (job != AIAction::GoHome) return;
    // The zombie has arrived. In day phases 2 and 3 it pauses and then tours the neighbourhood; in
    // the others it makes for the surface.
    if (state == AIAction::Stopped && path) {
        if (world && (world->dayPhase == 3 || world->dayPhase == 2)) {
            StartTimedAction(2.0f, AIAction::None, AIAction::None, false);
            tourAfterPause = true;
        } else {
            RoamToSurface();
        }
        return;
    }
    if (state != AIAction::WaitForPath) return;
    if (!pathMan) {
        ChooseTourTarget();
        return;
    }
    bool done = false;
    std::unique_ptr<PathStruct> result = pathMan->PollFront(done);
    // Three outcomes are possible: a result means a path was found, done without a result means
    // the requests have run out, and neither means waiting for another frame.
    if (result) {
        orderCooldown = 0.0f;
        GoToTarget();
    } else if (done) {
        // After a failure the cooldown delays the next search. An old path of at least two points
        // is walked on; a shorter one leads nowhere, so the zombie stops.
        orderCooldown = Config::Instance()->doagaintime;
        if (!path || path->PointCount() <= 1)
            SetState(AIAction::Stopped);
        else
            GoToTarget();
    }
}

// --- places ---

void Zombie::ChooseTourTarget() {
    // A zombie that holds its position takes no tour; Update sends it to RoamToSurface instead.
    if (holdsPosition) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    const bool following = path && path->PointCount() > 0;
    // A new goal needs an expired cooldown and either a path with points or firm ground, so a
    // zombie still coming down without a path waits.
    if (orderCooldown > 0.0f || !(following || landed)) return;
    // A default cellPair counts as none. The call names Creature::GoToCell to bypass the zombie's
    // own override, which would take the monster path.
    if (speciesFlag && cellPair != vec2<int>()) {
        Creature::GoToCell(cellPair, true);
        return;
    }
    // Each colony place gets its own request, and after sorting they are polled from the front
    // until one yields a path. The new PathMan replaces the requests of an earlier search.
    pathMan = new PathMan(this);
    for (const vec2<int>& goal : undead::ColonyPlaces(world)) {
        auto* request = new PathStructTyped<PathMonster>(this, cell, goal);
        request->SetGoal(goal, 1);
        pathMan->requests.push_back(request);
    }
    pathMan->SortByDistance();
    if (pathMan->requests.empty()) {
        // The empty PathMan is dropped, as UpdateByJob takes a null pathMan as the sign to choose
        // again.
        pathMan.Reset();
        WalkAround(RoundHalfUp(tourDistanceRange.low), RoundHalfUp(tourDistanceRange.high), false);
        return;
    }
    SetJob(AIAction::GoHome);
    SetState(AIAction::WaitForPath);
    orderCooldown = Config::Instance()->doagaintime;
}

void Zombie::RoamToSurface() {
    if (!world || world->width <= 0) return;
    const BlockType* back = world->GetBackBlockTypeAt(cell.x, cell.y);
    const bool stay = holdsPosition || ZombieTypeHas(back, PROPERTY_PYRAMID_BLOCK);
    // A zombie holding its position, or one in front of pyramid blocks, stays around its own
    // column; the others gather around the tracked cell.
    const int centre = stay ? cell.x : world->trackedCell.x;
    const int x = std::clamp(RandomRange(centre - ROAM_COLUMNS, centre + ROAM_COLUMNS), 0, world->width - 1);
    // Scans the column from the top for the first covered cell and goes to the one above: covered
    // from row 40 on, the goal is row 39. If row 0 is already covered there is no cell above and
    // no walk starts.
    for (int y = 0; y < world->height; ++y) {
        if (!world->IsCellCovered(world->CellIndex(x, y))) continue;
        if (y > 0) GoToCell(vec2<int>(x, y - 1), true);
        return;
    }
}

bool Zombie::GoToCell(const vec2<int>& target_, bool force) { return GoToCellOnMonsterPath(target_, force); }

// Floods outwards in all eight directions and answers true when the cells run out early. With
// exactly PIT_CELLS cells in reach the zombie is trapped; one more and it counts as free. Without
// a world it counts as trapped.
bool Zombie::IsTrapped(const vec2<int>& from) {
    if (!world) return true;
    std::deque<vec2<int>> queue{from};
    std::vector<vec2<int>> seen{from};
    int taken = 0;
    while (!queue.empty()) {
        const vec2<int> c = queue.front();
        queue.pop_front();
        if (++taken >= PIT_CELLS + 1) return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy) continue;
                const vec2<int> n(c.x + dx, c.y + dy);
                // The cell below must be on the grid as well, because the next test reads it.
                if (!world->IsInGrid(n.x, n.y) || !world->IsInGrid(n.x, n.y + 1)) continue;
                if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
                // Mind the sense of this test: a neighbour is skipped when IsWalkableCell answers
                // true for it or for the cell below it.
                if (IsWalkableCell(n.x, n.y, false, false) || IsWalkableCell(n.x, n.y + 1, false, false)) continue;
                if (world->IsBlocked(n.x, n.y, false, false, c)) continue;
                seen.push_back(n);
                queue.push_back(n);
            }
    }
    return true;
}

// --- walking ---

bool Zombie::FindDigCell(vec2<int>& out) {
    const auto diggable = [&](const vec2<int>& c) {
        const BlockType* type = world->GetBlockTypeAt(c.x, c.y);
        return ZombieTypeHas(type, PROPERTY_DOOR) || ZombieTypeHas(type, PROPERTY_PATH_PERMEABLE);
    };
    const vec2<int> none(-1, -1);
    // The second waypoint comes first when the sensors show the path rising beside the zombie,
    // then the next waypoint, then its own cell. A waypoint of (-1, -1) means none, and out is
    // left untouched when the answer is false.
    if (sensors.waypointAbove && sensors.secondBeside && secondWaypoint != none && diggable(secondWaypoint)) {
        out = secondWaypoint;
        return true;
    }
    if (nextWaypoint != none && diggable(nextWaypoint)) {
        out = nextWaypoint;
        return true;
    }
    if (diggable(cell)) {
        out = cell;
        return true;
    }
    return false;
}

void Zombie::UpdateMovement() {
    vec2<int> dig;
    // The three ways of moving exclude one another within a frame: a dig goes first, then a jump
    // along the path, and the ordinary walk when neither applies.
    if (undead::MayDigAlongPath(*this) && FindDigCell(dig)) {
        canDigs->StartDig(dig);
        return;
    }
    if (!undead::JumpUpThePath(*this, lastJumpCell)) Monster::UpdateMovement();
}

// --- the path rules ---

bool Zombie::IsCellBlocked(int x, int y, bool checkPassable, const vec2<int>& from) {
    // Lets the path search run through blocks the zombie can open: permeable ones, and built doors
    // unless it is attacking. FindDigCell looks for the same two properties, so what is passable
    // here can be dug when the walk gets there.
    if (checkPassable && world) {
        const BlockType* type = world->GetBlockTypeAt(x, y);
        if (ZombieTypeHas(type, PROPERTY_PATH_PERMEABLE)) return false;
        if (job != AIAction::Attack && ZombieTypeHas(type, PROPERTY_DOOR) && world->TestCellFlag(x, y, CELL_BUILT))
            return false;
    }
    return world ? world->IsBlocked(x, y, false, false, from) : true;
}

bool Zombie::CanReach(const vec2<int>& at) { return !IsWalkableCell(at.x, at.y, true, true); }

bool Zombie::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    // The answer rests on the current cell and the path point before it, so neighbourContext has
    // to describe cur when this is called.
    const NeighbourContext& n = neighbourContext;
    const bool forced = n.currentDiagonal != 0 || n.currentWater > 3;
    const bool climbing = n.currentLadder || n.currentHoldable;
    if (forced) return true;
    if (climbing && IsWalkableCell(cur.x, cur.y, true, true)) return true;
    const PathPoint* parent = n.parent;
    // True when the path came sideways along the same row and the cell above the previous point is
    // open.
    const bool fromSide = parent && parent->y == cur.y && parent->x != cur.x &&
                          !IsCellBlocked(parent->x, parent->y - 1, true, vec2<int>(parent->x, parent->y));
    if (!fromSide && !climbing) return false;
    (void)cand;
    return IsWalkableCell(cur.x - 1, cur.y, true, true) || IsWalkableCell(cur.x + 1, cur.y, true, true);
}

bool Zombie::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) {
    const NeighbourContext& n = neighbourContext;
    // A zombie at least one cell tall needs the cell above it free. This stands before the water
    // and ladder cases, so it binds those as well.
    if (height >= CellSize() && IsCellBlocked(cur.x, cur.y - 1, true, cur)) return false;
    // A swimmer in water swims on into water, or anywhere while deep in it.
    if (drowningExempt && inWater) {
        if (WaterStateAt(cand) > 0 && WaterStateAt(vec2<int>(cand.x, cand.y + 1)) > 0) return true;
        if (n.currentWater > 2) return true;
    }
    if (n.currentLadder || n.currentHoldable) {
        const BlockType* below = world ? world->GetBlockTypeAt(cand.x, cand.y + 1) : nullptr;
        // Off a ladder or hold the jump is allowed unless a diagonal block lies under the landing
        // cell; then the ordinary test at the end decides.
        if (!ZombieTypeHas(below, PROPERTY_DIAGONAL)) return true;
    }
    return IsWalkableCell(cur.x, cur.y, true, true);
}

void Zombie::UpdateCombat(float dt) {
    Monster::UpdateCombat(dt);
    ParachuteImpl::UpdateRemote(dt);
}

// --- drawing ---

void Zombie::DrawEffects(const vec2<float>& offset) {
    const vec2<float> hang = DrawAt(offset);
    // The effects are shifted by the offset DrawAt returns, so they stay with the body while it
    // hangs from the parachute.
    Monster::DrawEffects(vec2<float>(offset.x + hang.x, offset.y + hang.y));
}

// --- animations ---

void Zombie::ChooseZombieAnimation() {
    const auto play = [&](int index, bool loop) {
        // An animation already playing is not started again, which would freeze it on its first
        // frame when called every frame. The speciesChose mark is set either way.
        if (animationIndex != index) {
            if (IAnimation* previous = AnimationAt(animationIndex)) previous->Stop();
            PlayAnimation(index, loop);
        }
        speciesChose = 1;
    };
    const bool hasPath = path && path->PointCount() > 0;
    if (speciesFlag && !landedOnce && inUse && !hasPath && HasAnimation(SLOT_FLY)) {
        play(SLOT_FLY, true);
        return;
    }
    if (inUse && chuteState == STATE_LANDING && HasAnimation(SLOT_LANDING)) {
        if (animationIndex != SLOT_LANDING) {
            play(SLOT_LANDING, false);
            return;
        }
        // Once the landing has played through, the parachute state is cleared and the choice goes
        // on below in the same frame, so there is no gap without an animation.
        if (AnimationFinished(SLOT_LANDING)) {
            chuteState = STATE_NONE;
        } else {
            speciesChose = 1;
            return;
        }
    }
    if (state == AIAction::Dead || dead) {
        if (animationIndex >= 40) PlayAnimation(kZombieStop, true);
        return;
    }
    // In the air this returns without setting speciesChose, leaving the choice to the Monster step
    // that follows.
    if (landing || hardLanding || IsJumping() || state == AIAction::Fall) return;
    if (IsZombieWalkState(state)) {
        // A walking state without sideways speed shows the standing animation, so the legs do not
        // move on the spot.
        play(velocity.x != 0.0f ? walkAnimation : kZombieStop, true);
        return;
    }
    if (state == AIAction::Attack && TargetIsPlainZombie() && HasAnimation(SLOT_KICK)) {
        // The kick is played without looping, since Update waits for it to finish before ending
        // the attack.
        if (animationIndex != SLOT_KICK) play(SLOT_KICK, false);
        speciesChose = 1;
        return;
    }
    if (animationIndex >= 40) PlayAnimation(kZombieStop, true);
}

void Zombie::OnAnimationEvent(float dt) {
    // The zombie's choice has to come before the Monster step, which runs with speciesChose
    // already set.
    ChooseZombieAnimation();
    Monster::OnAnimationEvent(dt);
}

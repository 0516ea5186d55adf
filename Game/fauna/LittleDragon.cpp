/*
 * Runs a flying dragon's cycle of approach, shot and retreat on top of Flyes. A chosen target
 * leads to Engage, which queues a flight into a ring around it; the path callback starts the
 * movement, and the attack animation's event fires the missile. SpitFire then decides whether to
 * stay on the target, switch to an egg carrier or fly off. Update ends the waits and escapes that
 * have run out, and derives maximum health from the growth clock, which is advanced from outside.
 */
#include "fauna/LittleDragon.h"

#include <algorithm>

#include "creatures/PathContainer.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "objects/ItemEntity.h"
#include "objects/MFireball.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

constexpr int ANI_ACTION = 8;

}  // namespace

LittleDragon::LittleDragon(const HashStringBase<32>& typeName, const vec2<int>& at) : Flyes(typeName, at, KIND) {
    syncInterval = 0.2f;
}

LittleDragon::~LittleDragon() = default;

// "params/use_spawn_home" is not read: the factory reads the parameters
// before it places the creature, so the spawn cell would always be (0, 0).
void LittleDragon::LoadParams(engXmlNode& element) {
    Flyes::LoadParams(element);
    riseTime = ReadParamFloat(element, "params/rise_time", 120.0f);
    fireName = ReadChildValueString(element, "params/fire", "dragon_fire");
    // A rise time of zero or less means fully grown from the start: both values become 1, so the
    // growth ratio is 1 and nothing divides by zero.
    if (riseTime <= 0.0f) {
        riseTime = 1.0f;
        riseTimer = 1.0f;
    }
    hopMax = 10;
    // Update derives the grown maximum from this base rather than from the current maximum, which
    // would compound on every step.
    baseMaxHealth = maxHealth;
    baseHealth = health;
    eggResource = world ? world->FindResourceWithProperty(PROPERTY_DRAGON_EGG) : -1;
}

void LittleDragon::Update(float dt) {
    if (maxHealth > 0.0f && riseTime > 0.0f) {
        // The share of health left survives growth. With a base of 100 and half the rise time
        // passed, the maximum is 100 * (1 + 14 * 0.5) = 800, and a dragon at half health has 400.
        const float fraction = health / maxHealth;
        maxHealth = baseMaxHealth * (1.0f + 14.0f * (riseTimer / riseTime));
        health = fraction * maxHealth;
    }
    // It shoots from where it hovers: a target that moves is no reason to
    // plan again.
    ranged = 1;
    Flyes::Update(dt);
    ChooseTarget(dt);
    if (state == AIAction::Attack && target)
        if (IAnimation* action = AnimationAt(ANI_ACTION))
            if (action->GetEvent() == "attack") {
                // The event is cleared before the shot, so one attack event gives one missile.
                action->ClearEvent();
                SpitFire();
            }
    // Must come after the shot above: SpitFire leaves the dragon waiting for a path even when it
    // queues no retreat, and without this reset it would wait for a path nobody is building.
    if (state == AIAction::WaitForPath && !HasPendingRequests()) {
        threats.clear();
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
    if (job == AIAction::Escape && (state == AIAction::Stopped || state == AIAction::None)) {
        threats.clear();
        SetJob(AIAction::None);
        SetState(AIAction::None);
    } else if (job == AIAction::Attack && state == AIAction::WaitForPath && !IsPathPending(this)) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
    if (IAnimation* current = AnimationAt(animationIndex))
        if (current->GetEvent() == "flap") {
            current->ClearEvent();
            if (SoundInstance* wings = sounds[SOUND_STEP].Get()) {
                wings->position = position;
                wings->Start(0.0f, false);
            }
        }
}

void LittleDragon::DrawEffects(const vec2<float>& offset) {
    // The growth factor is applied for this call only. Leaving it in drawScale would enlarge the
    // dragon again at each draw, and SpitFire multiplies by the factor itself.
    const float kept = drawScale;
    drawScale = kept * GrowthScale();
    Flyes::DrawEffects(offset);
    drawScale = kept;
}

// A dragon already on the attack job only gets its move timers cleared, so repeated calls don't
// queue further approaches. The ring starts 3 cells from the target and ends one short of radius,
// inside the range FindCandidate searches.
void LittleDragon::Engage() {
    moveTimer1 = moveTimer2 = 0.0f;
    if (job == AIAction::Attack) return;
    SetJob(AIAction::Attack);
    if (!target) return;
    PurgeFinished();
    QueueRetreat(3, radius - 1, rawCell);
    SetState(AIAction::WaitForPath);
}

void LittleDragon::QueueRetreat(int32_t inner, int32_t outer, const vec2<int>& from) {
    auto* search = new PathFlyRetreat(this, target.Get(), inner, outer);
    if (PathInstance* request = AddPath(search, from)) request->SetResultCallback(this, &LittleDragon::OnPathBuilt);
}

// The walk starts whether or not the search reported success.
void LittleDragon::OnPathBuilt(bool found, PathMaker* maker) {
    (void)found;
    pathMaker = maker;
    SetState(AIAction::Walk);
}

// The test for a negative index keeps a world without an egg resource from matching anything in
// the carried list.
bool LittleDragon::CarriesEgg(IEnemyBase* candidate) const {
    auto* dwarf = dynamic_cast<Worker*>(candidate);
    return dwarf && eggResource >= 0 &&
           std::find(dwarf->carried.begin(), dwarf->carried.end(), eggResource) != dwarf->carried.end();
}

void LittleDragon::SpitFire() {
    if (!target || !world) return;
    const Item* fire = world->FindItem(HashStringBase<32>(fireName.c_str()));
    if (!fire) return;
    // Fallback muzzle for an animation without a skeleton: half a cell ahead in the facing
    // direction and half the body height up, as y grows downwards.
    vec2<float> mouth(static_cast<float>(CellSize()) / 2.0f * static_cast<float>(facing),
                      -static_cast<float>(height) / 2.0f);
    if (auto* skeletal = dynamic_cast<SpineAniWrapper*>(AnimationAt(animationIndex))) {
        mouth = skeletal->GetBonePosition("tongue", facing, GrowthScale() * drawScale);
        mouth.y += static_cast<float>(height) / 2.0f;
    }
    LaunchFireball(position + mouth, target->GetPosition(), fire, this, 1.0f);
    SetJob(AIAction::Escape);
    SetState(AIAction::WaitForPath);
    // Old requests go before the choice below, so a retreat queued at the end is not dropped with
    // them.
    DropUnkeptRequests();

    if (CarriesEgg(target.Get())) return;
    std::vector<ItemEntity*> eggs;
    world->CollectEntitiesWithProperty(eggs, PROPERTY_DRAGON_EGG);
    const vec2<int> at = target->GetCell();
    // An egg near the target keeps the dragon on it. With a radius of 8, an egg 5 columns and 6
    // rows away counts (61 against 64), one 6 and 6 away does not (72).
    for (ItemEntity* egg : eggs)
        if ((egg->cell - at).LengthSquared() <= radius * radius) return;
    // With no egg nearby, the first egg carrier in the worker list becomes the target, whatever
    // its distance or visibility.
    if (const AIManager* board = AIManager::PeekInstance())
        for (const Ref<Worker>& dwarf : board->workers)
            if (dwarf && CarriesEgg(dwarf.Get())) {
                target = dwarf.Get();
                return;
            }
    // The retreat is planned around the current target, so the target may be released only after
    // this call.
    QueueRetreat(radius, radius + 3, cell);
    target.Reset();
}

// A home of (0, 0) means no home and lifts the limit. With a homeRadius of 100, a cell 10 columns
// from home passes (100) and one 11 columns away fails (121).
bool LittleDragon::CanEnterCell(int x, int y, const vec2<int>& from) {
    // Compared with the radius itself, not its square: the home disc is
    // smaller than homeRadius cells.
    if ((homeX != 0 || homeY != 0) && (homeX - x) * (homeX - x) + (homeY - y) * (homeY - y) > homeRadius)
        return false;
    // Two cells tall.
    if (world && world->IsBlocked(x, y - 1, false, false, from)) return false;
    return Flyes::CanEnterCell(x, y, from);
}

// Picks the nearest active dwarf that is in sight and not remembered; on a tie the earlier one in
// the list stays. The counter is cleared before the early return, so it never shows an older
// search's result.
Ref<IEnemyBase> LittleDragon::FindCandidate() {
    candidateCounter = 0;
    const AIManager* board = AIManager::PeekInstance();
    if (!board || !world) return nullptr;
    const int reach = radius * radius;
    Ref<IEnemyBase> best;
    int bestDistance = 0;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf || dwarf->IsInactive()) continue;
        const vec2<int> at = dwarf->GetCell();
        const int distance = CellDistanceSq(at);
        if (distance >= reach) continue;
        // Squared distances up to 2 are the dwarf's own cell and its eight neighbours, which need
        // no line of sight.
        if (distance > 2 && !GridLineWalk(world, cell, at)) continue;
        if (IsTargetRemembered(dwarf.Get())) continue;
        ++candidateCounter;
        if (!best || distance < bestDistance) {
            best = dwarf.Get();
            bestDistance = distance;
        }
    }
    return best;
}

void LittleDragon::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    if (!attacker || IsDeadOrDying()) return;
    if (job == AIAction::Attack || attacker == target.Get()) return;
    if (IsTargetRemembered(attacker)) return;
    // Engage plans around the target, so it has to be set first.
    target = attacker;
    Engage();
}

// The growth clock precedes the base record, and Load must read in the same order. Saves up to
// version 95 lack it, and the clock then keeps its present value.
void LittleDragon::Save(engFile& stream) {
    WriteFloat(stream, riseTimer);
    Flyes::Save(stream);
}

bool LittleDragon::Load(engFile& stream) {
    if (SaveVersion > 95) {
        float timer = 0.0f;
        if (!ReadFloat(stream, &timer)) return false;
        riseTimer = timer;
    }
    return Flyes::Load(stream);
}

PathFlyRetreat::PathFlyRetreat(LittleDragon* dragon, IEnemyBase* threat_, int32_t inner, int32_t outer)
    : PathFlyFree(dragon, dragon->path.Get(), 0, inner, outer, 0, 0), threat(threat_) {}

PathFlyRetreat::~PathFlyRetreat() = default;

// Scores a cell by its squared distance from the threat if it lies in the ring and in sight, and
// otherwise by the worst value, the outer radius squared. Here nearRadius is the outer bound and
// spare the inner. For a ring of 3 to 7, a visible cell at squared distance 25 scores 25, while
// one at 4 is too close and scores 49.
int PathFlyRetreat::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    const int outerSq = nearRadius * nearRadius;
    if (!threat || !node) return outerSq;
    const vec2<int> at = node->Cell();
    const vec2<int> from = threat->GetCell();
    const int d = threat->CellDistanceSq(at);
    const int innerSq = spare * spare;
    if (d >= innerSq && d <= outerSq && at != from && GridLineWalk(world, from, at)) return d;
    return outerSq;
}

/*
 * Runs a creature on top of the combat and agent layers: damage, death and drops, the approach to
 * a target, the values of its kind, the frame, drawing and saving. Update fixes the order of a
 * frame: combat and timers first, then what the cell, the marks and the roaming demand, then the
 * agent's own update, and last missile hits and the end of a dead body. Paths are asked for in one
 * frame and answered later through callbacks, which set the walk going or give the target up. Job
 * and state are shared by nearly all of these steps, so one step's change is seen by the next.
 */
#include "creatures/Creature.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "creatures/AIDescription.h"
#include "creatures/CanDigs.h"
#include "creatures/PathMakers.h"
#include "creatures/PathMan.h"
#include "creatures/TargetSearchGrid.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/Farms.h"
#include "data/LevelConfig.h"
#include "data/ResourceType.h"
#include "data/ParamReaders.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/CharTask.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "objects/AnimalTrapEntity.h"
#include "objects/CollisionManager.h"
#include "objects/DynamicEntity.h"
#include "quests/QuestsManager.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "session/ValueAnimations.h"
#include "session/Sprite.h"
#include "world/DynamicLighting.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

constexpr int ACH_GODS_PENALTY = 39;

void LogLoad(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Creature::Load() " + why));
}

}  // namespace

Creature::Creature(const HashStringBase<32>& typeName_, const vec2<int>& cell_, int32_t kind_)
    : Battle(CurrentWorld, typeName_.text), kind(kind_) {
    SetCell(cell_.x, cell_.y);
    // Damage sets it again.
    smallFlag1 = 0;
    walkDirection = RandomSign();
}

Creature::~Creature() {
    // The item it was sent for may be handed to someone else.
    if (takenCandidate && takenCandidate->item && takenCandidate->item->creature == this)
        takenCandidate->item->creature = nullptr;
}

// The old item is let go only if it still names this creature, since another may have claimed it.
// The argument is read again after the held pair is replaced, so it must not refer to that pair.
void Creature::TakeCandidate(const Pair& candidate) {
    if (takenCandidate && takenCandidate->item && takenCandidate->item->creature == this)
        takenCandidate->item->creature = nullptr;
    takenCandidate.reset(new Pair(candidate));
    if (candidate.item) candidate.item->creature = this;
}

// A life time of -1 means no limit. In its last three seconds a creature counts as inactive, and
// through Battle::IsAlive as no longer alive, before it really dies.
bool Creature::IsInactive() { return AI::IsInactive() || (lifeTime != -1.0f && lifeTime < 3.0f); }

// Keeps health between 0 and the maximum: 20 less 50 gives 0, and 90 plus 30 of 100 gives 100.
// Reaching 0 here does not itself start the death.
void Creature::ChangeHealth(float delta) { health = std::min(std::max(health + delta, 0.0f), maxHealth); }

void Creature::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    // Health plus the pending value is what remains once the queued effects have run. With health
    // 10, -4 pending and a hit of 7, the test passes at 6 and the one below finds -1, so this hit
    // is the kill. Later hits fail here and the kill is not credited twice.
    if (health + PendingValue() > 0.0f) {
        // On screen the loss is queued as an effect, off screen it is taken at once; the test that
        // follows covers both through the pending value.
        if (IsOnScreen())
            Add(new AffHealt(-amount, 0.3f));
        else
            health -= amount;
        if (health + PendingValue() <= 0.0f) {
            if (attacker) {
                // Only these kinds make it the player's kill, and that flag decides in Die about
                // drops and the quest event.
                if (attacker->IsKindAny({1, 0x8C22, 0x29, 0x1019, 0x101B, 0x8C1E})) killedByPlayer = 1;
                attacker->OnKill(this, damageKind);
            } else {
                // A death without an attacker counts as the player's too. With a damage kind other
                // than 0 it also adds to the achievement, which unlocks at the hundredth.
                killedByPlayer = 1;
                if (damageKind != 0) {
                    int32_t& count = OnlineAchievements::progress[ACH_GODS_PENALTY];
                    if (++count > 99) OnlineAchievements::Unlock(ACH_GODS_PENALTY, "ACH_GODS_PENALTY", false);
                }
            }
        }
    }
    // Set for every hit, even one on a creature whose health was already used up.
    smallFlag1 = 1;
    IEnemyBase::OnDamage(attacker, amount, damageKind);
}

void Creature::Kill() {
    killedByPlayer = 1;
    // Clears the state so that the check for Dead in Die cannot turn the call away.
    state = AIAction::None;
    Die();
}

void Creature::Die() {
    ClearMark();
    // Die may be called again on a dead creature; this keeps the drops, the quest event and the
    // animations from happening a second time.
    if (state == AIAction::Dead) return;
    SetState(AIAction::Dead);
    velocity = vec2<float>();
    if (farmAnimal)
        if (FarmManager* farms = FarmManager::PeekInstance())
            if (Farms* farm = farms->FindFarmAt(rawCell)) farm->Refresh();
    if (killedByPlayer) {
        const bool echo = NetSendEnabled;
        // The switch is global, so its old value is put back after the drops. A remote copy spawns
        // its drops without sending them, while a local creature sends even if sending was off
        // before.
        NetSendEnabled = !remote;
        World* w = world;
        for (const ResourceDrop& drop : drops) {
            if (drop.Passes(GlobalRandom.Next()) && w) {
                std::vector<DynamicEntity*> spawned;
                w->SpawnResource(spawned, drop.type, drop.count, position.x, position.y, 0);
            }
        }
        NetSendEnabled = echo;
        if (QuestsManager* quests = QuestsManager::PeekInstance())
            quests->OnGameEvent(QUEST_EVENT_KILL, std::vector<TaggedValue>{TaggedValue(GetKind())});
    }
    // Update does not finish the body while it is animating, so these two also decide how long it
    // stays.
    AddAnimation(new AniFadeOut(2.0f), 5.0f, false);
    AddAnimation(new AniWait(7.0f), 0.0f, false);
    Effecter* effects = Effecter::Instance();
    // A slot below 0 means no effect, so one that is already there is not spawned twice.
    if (deathEffect < 0) deathEffect = effects->Spawn("dead_eff", position, 0, 0, 4.0f, 93, 0.0f, 0, 0, 0.0f, 8.0f);
    if (effectSlot >= 0) effects->Stop(effectSlot, 15, 10.0f);
}

// --- the attack and the approach ---

PathMaker* Creature::CreatePathMaker() { return new PathMaker(this, path.Get()); }

// Starts the approach to the target. It takes the attack job and asks for a path to the target's
// cell; the answer comes to OnAttackPath. Without a target it goes no further than setting the
// job.
void Creature::ReturnToIdle() {
    moveTimer1 = moveTimer2 = 0.0f;
    SetJob(AIAction::Attack);
    // The job is read back instead of being taken for granted, so nothing is asked for if SetJob
    // left another one.
    if (job != AIAction::Attack || !target) return;
    const vec2<int> goal = target->GetCell();
    // The old route goes before the search, so the creature cannot follow it while it waits.
    path->points.clear();
    path->goal = goal;
    if (IsWalkableCell(goal.x, goal.y, false, true)) {
        PurgeFinished();
        PathMaker* maker = CreatePathMaker();
        maker->timeLimit = 2.0f;
        if (PathInstance* request = AddRequest(maker, cell, goal, 1))
            request->SetResultCallback(this, &Creature::OnAttackPath);
        SetState(AIAction::WaitForPath);
    } else {
        // A goal that cannot be walked on needs no search. The target is put into the memory list
        // first, because the next line lets it go.
        AddTarget(target.Get());
        target.Reset();
        SetJob(AIAction::None);
    }
}

void Creature::OnAttackPath(bool found, PathMaker* maker) {
    (void)maker;
    SetJob(AIAction::Attack);
    if (found) {
        // A cell of -1, -1 stands for no waypoint; those of the previous route must not steer the
        // new one.
        nextWaypoint = secondWaypoint = thirdWaypoint = vec2<int>(-1, -1);
        moveTimer1 = moveTimer2 = 0.0f;
        SetState(AIAction::Walk);
        return;
    }
    const float cs = static_cast<float>(CellSize());
    // No path, but the target is less than a cell away: the creature stops and keeps it. With
    // cells of 100 pixels a target 80 away gives 6400 against 10000 and is kept, one 120 away is
    // given up. Squares are compared to spare the root.
    if (target && target->PixelDistanceSq(position) < cs * cs) {
        SetState(AIAction::Stopped);
        return;
    }
    // The target may have gone while the search ran; AddTarget takes a null one and answers 0.
    AddTarget(target.Get());
    target.Reset();
    SetState(AIAction::None);
    SetJob(AIAction::None);
}

void Creature::DecideIdleOrEscape() {
    // Only a creature that is not ranged and already walks to its attack gets a new route on the
    // move. The others begin the approach anew, which clears the path and makes them wait.
    if (!(job == AIAction::Attack && state == AIAction::Walk && target && !ranged)) {
        ReturnToIdle();
        return;
    }
    PurgeFinished();
    // The search fills a container of its own, so the path being walked stays whole until
    // OnApproachPath swaps it.
    if (PathInstance* request = AddRequest(new PathMonster(this, new PathContainer), cell, target->GetCell(), 1))
        request->SetResultCallback(this, &Creature::OnApproachPath);
}

void Creature::OnApproachPath(bool found, PathMaker* maker) {
    if (!found || !maker) {
        ReturnToIdle();
        return;
    }
    path = maker->container;
    // A walking or climbing creature keeps its state and only the path under it changes; setting
    // the state again would interrupt it.
    if (state != AIAction::Walk && state != AIAction::Climb) SetState(AIAction::Walk);
}

// Holds the agent in a timed action while it fades and grows in, and remembers what it did before
// so that it can go on afterwards.
void AI::StartAppear(AI* agent, float duration) {
    if (!agent) return;
    agent->freezePose = 0;
    const int oldState = agent->state;
    const int oldJob = agent->job;
    agent->SetState(AIAction::TimedAction);
    agent->SetJob(AIAction::TimedAction);
    // Half a second longer than the fade: a duration of 1 holds the agent for 1.5 seconds, so it
    // is fully visible before it acts.
    agent->timedActionTimer = duration + 0.5f;
    // An agent already in a timed action keeps its older resume values; otherwise it would return
    // to the timed action itself.
    if (oldState != AIAction::TimedAction) agent->resumeState = oldState;
    if (oldJob != AIAction::TimedAction) agent->resumeJob = oldJob;
    agent->velocity.x = 0.0f;
    agent->tint.a = 0;
    agent->AddAnimation(new AniFadeIn(duration), 0.0f, false);
    agent->AddAnimation(new AniScale(agent->drawScale, 1.0f, duration), 0.0f, false);
}

void Creature::OnParamReceived(int key, const EntityMessage& value) {
    static const int bornInPortalKey = static_cast<int>(HashStringBase<32>("BornInPortal").hash);
    // A value that is not a bool counts as false, so it also clears a flag set earlier.
    if (key == bornInPortalKey) bornInPortal = value.kind == EntityMessage::KIND_BOOL && value.GetBool() ? 1 : 0;
}

bool Creature::IsNearWorker(int radius) {
    AIManager* board = AIManager::PeekInstance();
    if (!board) return false;
    // The one test for both ways of searching, so grid and list agree. Squared distances are
    // compared, so the sign of the radius does not matter.
    const auto near = [this, radius](AI* agent) {
        return agent && agent->active && !agent->IsUnavailable() && agent->CellDistanceSq(cell) <= radius * radius;
    };
    // Many sleepers ask every frame: over the open grid only the squares
    // around the cell are looked at.
    if (TargetSearchGrid* grid = TargetSearchGrid::Open()) {
        const vec2<int> span(radius < 0 ? -radius : radius, radius < 0 ? -radius : radius);
        bool found = false;
        // The grid hands out a square, and the test cuts its corners: with radius 5 an agent 4
        // cells off both ways has 32 against 25 and is not near. Answering false ends the visit at
        // the first one found.
        grid->VisitWorkers(cell - span, cell + span, [&](AI* agent) {
            found = near(agent);
            return !found;
        });
        return found;
    }
    for (const Ref<Worker>& worker : board->workers)
        if (near(worker.Get())) return true;
    return false;
}

// --- the description ---

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Calls visit with each part between separators, its blanks cut, empty
// parts included.
template <class Visit>
void ForEachPart(std::string_view text, char separator, Visit&& visit) {
    for (;;) {
        const size_t end = text.find(separator);
        std::string_view part = text.substr(0, end);
        while (!part.empty() && IsBlank(part.front())) part.remove_prefix(1);
        while (!part.empty() && IsBlank(part.back())) part.remove_suffix(1);
        visit(part);
        // Must come before the prefix is cut: npos + 1 wraps to 0, nothing would be removed and
        // the loop would never end.
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

// Empty parts are kept, so "a,,b" gives three entries and a comma at the end adds an empty one.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    parts.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), separator)) + 1);
    ForEachPart(text, separator, [&parts](std::string_view part) { parts.emplace_back(part); });
    return parts;
}

// The "value" of the element at path; empty for none.
std::string_view ParamView(const engXmlNode& element, const char* path) {
    // The view points into the element's own attribute, so it must not outlive the XML; ParamText
    // makes a copy for longer use.
    const engXmlNode child = element.FindElement(path);
    const char* value = child ? child.element->Attribute("value") : nullptr;
    return value ? std::string_view(value) : std::string_view();
}

std::string ParamText(const engXmlNode& element, const char* path) { return std::string(ParamView(element, path)); }

// read called with the part as a terminated text (the view is not one);
// longer parts are cut, past anything a name or number here holds.
template <class Read>
auto WithTerminated(std::string_view part, Read read) {
    // Room for 63 characters and the ending zero. The buffer dies with the call, so read must not
    // keep the pointer.
    char text[64];
    const size_t length = std::min(part.size(), sizeof(text) - 1);
    part.copy(text, length);
    text[length] = 0;
    return read(text);
}

// name-count-chance items; minParts: the parts an item needs to be kept.
// Every creature made reads its lists, so the parts are not copied out.
void ReadDrops(const engXmlNode& element, const char* path, size_t minParts, std::vector<ResourceDrop>& out) {
    // An item "stone-2-40" gives the type of stone, count 2 and chance 40. With minParts 1 a plain
    // "stone" is kept with the default count and chance, with 2 it is dropped. As the minus
    // separates the parts, a negative number cannot be written.
    const std::string_view list = ParamView(element, path);
    if (list.empty()) return;
    ForEachPart(list, ',', [&](std::string_view item) {
        std::string_view parts[3];
        size_t count = 0;
        ForEachPart(item, '-', [&](std::string_view part) {
            // Parts after the third are counted but not stored, which keeps the array of three in
            // bounds.
            if (count < 3) parts[count] = part;
            ++count;
        });
        if (parts[0].empty() || count < minParts) return;
        ResourceDrop drop;
        const HashStringBase<32> name =
            WithTerminated(parts[0], [](const char* text) { return HashStringBase<32>(text); });
        drop.type = CurrentWorld ? CurrentWorld->FindResourceIndex(name) : -1;
        if (count > 1) drop.count = WithTerminated(parts[1], [](const char* text) { return std::atoi(text); });
        // The chance is read as a float and cut to a whole number: 12.7 becomes 12.
        if (count > 2)
            drop.chance =
                static_cast<int32_t>(WithTerminated(parts[2], [](const char* text) { return std::atof(text); }));
        out.push_back(drop);
    });
}

}  // namespace

void Creature::LoadParams(engXmlNode& element) {
    AI::LoadParams(element);
    if (!element.IsValid()) return;
    // The shared pointer is held for the whole call, because d refers into what it owns.
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    const AIDescription& d = *description;
    const std::string effectName = ParamText(d.Param("effect"), "");
    if (!effectName.empty())
        effectSlot = Effecter::Instance()->Spawn(effectName, position, 1, 1, -1.0f, 93, 0.0f, 0, 0, 0.0f, 0.0f);
    ReadDrops(d.Param("resources"), "", 1, drops);
    const float days = d.ParamFloat("life_time", -1.0f);
    if (days != -1.0f) {
        const float dayLength = Config::Instance()->dayLength;
        // The day is made longer or shorter by up to 60 seconds before it is multiplied, so
        // creatures made together do not all expire together. With a day of 600, a shift of -30
        // and 2 days this gives 570 * 2 = 1140 seconds.
        lifeTime = (static_cast<float>(RandomSign()) * RandomUnit() * 60.0f + dayLength) * days;
    }
    coldBreath = ParamText(d.Param("cold_breath"), "");
    attack = d.ParamFloat("attack", 0.0f);
    independent = ReadParamBool(d.Param("independent"), "", false) ? 1 : 0;
    canCut = ReadParamBool(d.Param("can_cut"), "", false) ? 1 : 0;
    canCatch = ReadParamBool(d.Param("can_catch"), "", false) ? 1 : 0;
    const std::string skinList = ParamText(d.Param("skins"), "");
    if (!skinList.empty()) skins = Split(skinList, ',');
    // A cut drop needs at least a name and a count, where an ordinary drop needs only the name.
    if (canCut) ReadDrops(d.Param("cut_resources"), "", 2, cutDrops);
    const std::string piecesName = ParamText(d.Param("pieces"), "");
    if (!piecesName.empty()) {
        Ref<Sprite> first = new Sprite();
        if (first->SetImageFile(piecesName)) pieces.push_back(first);
        // Pieces are numbered from 1 after the plain name, and the first picture that does not
        // load ends the list, so a gap in the numbers hides those behind it.
        for (int n = 1;; ++n) {
            Ref<Sprite> piece = new Sprite();
            if (!piece->SetImageFile(piecesName + std::to_string(n))) break;
            pieces.push_back(piece);
        }
    }
}

// --- the frame ---

namespace {

bool IsJumpState(int s) { return s == AIAction::Jump || s == AIAction::JumpAcross || s == AIAction::JumpUpAcross; }

void StopEffect(int slot, int fadeSteps, float extra) {
    if (slot >= 0) Effecter::Instance()->Stop(slot, fadeSteps, extra);
}

void MoveEffect(int slot, const vec2<float>& at) {
    if (slot < 0) return;
    Effecter* effects = Effecter::Instance();
    effects->SetPosition(slot, at);
    effects->MoveTo(slot, at);
}

}  // namespace

void Creature::Update(float dt) {
    // The flag is saved with the creature, so one loaded after its first frame does not go through
    // this again.
    if (firstUpdate) {
        OnFirstUpdate();
        firstUpdate = 0;
    }
    CombatTick(dt);
    AffecterContainer::Update(dt);
    if (AnimationAt(animationIndex)) {
        // A frozen creature's animation is paused each frame. During a jump that is not frozen it
        // is left as it is, running or paused.
        if (IsFrozen())
            ToggleAnimation(true);
        else if (!IsJumpState(state))
            ToggleAnimation(false);
    }
    goToDelay -= dt;
    walkDelay -= dt;
    if (lifeTime != -1.0f) {
        lifeTime -= dt;
        // Calls the agent's Die directly and not Creature::Die, where the drops are rolled.
        if (lifeTime <= 0.0f) AI::Die();
    }
    UpdateEffectSlots();
    if (speciesCountdown != -1.0f) speciesCountdown -= dt;
    KeepOnTheEdge();
    if (state == AIAction::Dead || dead) {
        collideProperty = 16;
        if (animationIndex == 14) {
            // The lying body gets a box nearly a cell wide and 65 percent of its height tall. The
            // height field itself is not changed, so repeating this every frame does not shrink
            // the box further.
            width = CellSize() - 3;
            box.SetSize(static_cast<float>(width), static_cast<float>(height) * 0.65f);
        }
    }
    MoveEffect(effectSlot, position);
    if (cellChanged) previouslyMarked = false;
    if (IsInDeadlyCell()) {
        drowningTime = 0.0f;
        AI::Die();
    }
    UpdateColdBreath();
    UpdateBlockEffects(dt);
    // Has to follow UpdateBlockEffects, which assigns the factor; multiplied earlier, the
    // affecters' share would be overwritten.
    AI::speedFactor *= AffecterContainer::GetSpeedFactor();
    UpdateMarks();
    if (roams) UpdateRoaming();
    AI::Update(dt);
    // In a new cell the hold time of its block has to be drawn afresh, and -1 asks for that.
    if (cellChanged) blockEffectTimer = -1.0f;
    OnProjectileHit();
    // The body is finished only after its last animation. The removal flag is set again after
    // SetState, so it holds whatever the state change does to it.
    if (state == AIAction::Dead && removalReady && !IsAnimating()) {
        dead = 1;
        SetState(AIAction::Dead);
        velocity = vec2<float>();
        removalReady = 1;
        ReleaseSounds();
    }
    if (animationIndex == 1 || animationIndex == 24 || state == AIAction::Walk) {
        IAnimation* animation = AnimationAt(animationIndex);
        if (animation && animation->GetEvent() == "step" && sounds[SOUND_STEP])
            Sounds::Instance()->Play(sounds[SOUND_STEP]->sound.Get(), position);
    }
    UpdateExtra();
}

void Creature::UpdateEffectSlots() {
    Effecter* effects = Effecter::Instance();
    // The index moves on only when a slot is kept, since an erase brings the next slot to the same
    // place. A dead creature's effects are stopped and dropped, finished ones just dropped.
    for (size_t i = 0; i < effectSlots.size();) {
        const int slot = effectSlots[i];
        if (IsDead()) {
            StopEffect(slot, 30, 3.0f);
        } else if (!effects->IsFinished(slot)) {
            MoveEffect(slot, position);
            ++i;
            continue;
        }
        effectSlots.erase(effectSlots.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// A creature standing still over a gap is kept inside its column.
void Creature::KeepOnTheEdge() {
    if (!landed || !world) return;
    // A creature on the move must be able to cross the edge, so these states are left alone; a
    // dead body is kept in its column whatever its state.
    if (!dead && (state == AIAction::Walk || IsJumpState(state) || state == AIAction::Climb ||
                  state == AIAction::Fall || IsStepping()))
        return;
    if (velocity.x != 0.0f || velocity.y != 0.0f || animationIndex == 14) return;
    const vec2<int> below(rawCell.x, rawCell.y + 1);
    // A solid block, a diagonal one or something else to stand on below means that there is no
    // gap, and the position stays.
    if (world->IsBlocked(below.x, below.y, false, false, vec2<int>())) return;
    if (world->CellHasProperty(below.x, below.y, PROPERTY_DIAGONAL)) return;
    if (CollisionKindAt(below) != 0) return;
    const int cs = CellSize();
    const int left = rawCell.x * cs;
    // The nearer side is taken, with one pixel to spare. With cells of 100, width 40 and column 3,
    // an x of 310 becomes 321 and one of 390 becomes 379, so the body lies between 301 and 399.
    if (static_cast<float>(left + cs / 2) > position.x)
        position.x = static_cast<float>(left + width / 2 + 1);
    else
        position.x = static_cast<float>(left + cs - width / 2 - 1);
}

bool Creature::IsInDeadlyCell() {
    if (!world) return false;
    const BlockType* type = world->GetBlockTypeAt(cell.x, cell.y);
    // A lava type below 0 means that the level has none, so it must not be compared with a block's
    // index.
    if (type && world->lavaType >= 0 && type->index == world->lavaType) return true;
    const Water* water = Water::PeekInstance();
    return water && water->IsSeaWaterAt(cell) && water->StateAt(cell) >= 1;
}

void Creature::UpdateColdBreath() {
    if (coldBreath.empty()) return;
    LevelConfig* level = LevelConfig::PeekInstance();
    IAnimation* animation = AnimationAt(animationIndex);
    // The breath comes only at temperature class 0 and when the animation itself reports the
    // event, which keeps it in step with the picture.
    if (!level || level->temperatureClass != 0 || !animation || animation->GetEvent() != "breath") return;
    const vec2<float> at(position.x - 0.4f * static_cast<float>(height),
                         position.y + 0.4f * static_cast<float>(facing) * static_cast<float>(width));
    Effecter::Instance()->Spawn(coldBreath, at, 0, 0, 0.5f, 93, 0.0f, 0, 0, 0.0f, 3.0f);
}

// Blocks that hold or slow the creatures their "creature" list names.
void Creature::UpdateBlockEffects(float dt) {
    const BlockType* type = world ? world->GetBlockTypeAt(cell.x, cell.y) : nullptr;
    // The back wall counts only where there is no front block.
    if (!type && world) type = world->GetBackBlockTypeAt(cell.x, cell.y);
    const PropertyValue* kinds = type ? &type->properties.FindValue(PROPERTY_CREATURE) : nullptr;
    if (!type || !type->properties.bits.Has(PROPERTY_CREATURE) || !IsKindIn(kinds->creatureKinds)) {
        // Outside such a block the factor returns to 1 only once the timer has run out or was
        // reset; a timer still running keeps it.
        if (blockEffectTimer <= 0.0f) AI::speedFactor = 1.0f;
        return;
    }
    if (MonstersManager* monsters = MonstersManager::PeekInstance())
        for (const Ref<Creature>& other : monsters->creatures)
            if (other && other->IsAlive() && other->cell == cell && other->IsKindIn(kinds->creatureKinds) &&
                other->AI::speedFactor == 0.0f)
                return;
    if (!type->properties.bits.Has(PROPERTY_TIME)) {
        // Without a time the block holds for as long as the creature stays; -1 passes the test
        // below just as a running timer does.
        blockEffectTimer = -1.0f;
    } else {
        // Here -1 means not drawn yet. A timer that has run out normally rests at or just below 0,
        // so the creature is not caught again until a change of cell sets -1.
        if (blockEffectTimer == -1.0f) blockEffectTimer = BlockHoldTime(*type);
        if (blockEffectTimer > 0.0f)
            blockEffectTimer -= dt;
        else
            AI::speedFactor = 1.0f;
    }
    if (blockEffectTimer > 0.0f || blockEffectTimer == -1.0f) {
        AI::speedFactor = 1.0f;
        if (type->properties.bits.Has(PROPERTY_SPEED)) {
            const float centre = static_cast<float>(cell.x * CellSize() + CellSize() / 2);
            // The creature first walks to the middle: in column 3 with cells of 100 the centre is
            // 350, so 346 catches it and 345 does not. Once held it stays so, even if it drifts
            // off the centre.
            if (std::fabs(position.x - centre) < 5.0f) held = 1;
            if (held) {
                AI::speedFactor = type->properties.GetFloat(PROPERTY_SPEED, 1.0f, 1.0f);
                // A factor of 0 alone would leave the old velocity in place.
                if (AI::speedFactor == 0.0f) velocity = vec2<float>();
            }
        } else {
            held = 0;
        }
    }
}

float Creature::BlockHoldTime(const BlockType& type) {
    const PropertyValue& time = type.properties.FindValue(PROPERTY_TIME);
    if (GetKind() == 0x8C03 && time.mode == PROPERTY_MODE_RANGE) {
        int low = static_cast<int>(time.value.FloatAt(0));
        int high = static_cast<int>(time.value.FloatAt(1));
        // An upper bound above 999 stands for the rest of the night, but never less than the lower
        // one. With a low of 10, a nighttime of 300 and 120 on the phase timer the range is 10 to
        // 180; at 295 it shrinks to 10 alone.
        if (high > 999)
            high = std::max(low, static_cast<int>(Config::Instance()->nighttime - (world ? world->phaseTimer : 0.0f)));
        return static_cast<float>(RandomRange(low, high));
    }
    return type.properties.GetFloat(PROPERTY_TIME, 1.0f, 0.0f);
}

void Creature::UpdateMarks() {
    const AnimalTrapEntity* trap = AnimalTrapEntity::FindAtCell(cell);
    const bool trapped = trap && !trap->removed && trap->ownerIdentifier == id;
    // The test on the job keeps the five seconds from starting again each frame while the creature
    // is already being held or aligned.
    if (job != AIAction::TimedAction && job != AIAction::AlignToCell &&
        ((farmAnimal && marked && markKind == MARK_SHEAR) || trapped)) {
        SetJob(AIAction::TimedAction);
        // Nothing is to be taken up again afterwards, so older resume values are cleared.
        resumeState = resumeJob = 0;
        timedActionTimer = 5.0f;
        SwitchState(AIAction::TimedAction);
    }
    const BlockType* fence = farmAnimal && world ? world->GetBlockTypeAt(rawCell.x, rawCell.y) : nullptr;
    // A farm animal whose raw cell no longer holds a farm fence goes wild again, and its mark and
    // job end with that.
    if (farmAnimal && world && !(fence && fence->properties.bits.Has(PROPERTY_FARM_FENCE))) {
        farmAnimal = 0;
        SetJob(AIAction::None);
        SetState(AIAction::None);
        ClearMark();
    }
    // A captive held in a pen goes free as soon as its cell holds no fence.
    const BlockType* pen = captive && world ? world->GetBlockTypeAt(rawCell.x, rawCell.y) : nullptr;
    if (captive && world && !(pen && pen->properties.bits.Has(PROPERTY_FARM_FENCE))) {
        captive = false;
        SetJob(AIAction::None);
        SetState(AIAction::None);
        ClearMark();
    }
    AIManager* board = AIManager::PeekInstance();
    // A mark lives only as long as its task on the board. When the task is gone, or there is no
    // board, the creature is released from it.
    if (farmAnimal && marked && markKind == MARK_SHEAR && !(board && board->FindTaskAt(cell, CharTask::KIND_SHEAR))) {
        ClearMark();
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
    if (marked && markKind == MARK_CATCH && !(board && board->FindTaskAt(rawCell, CharTask::KIND_CATCH))) {
        ClearMark();
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
}

void Creature::UpdateRoaming() {
    if (job != AIAction::Roam && job != AIAction::Wander) return;
    if (job == AIAction::Roam && !pathMan) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    // A reference, so that the zeroes below reach the timer of the job at hand.
    float& delay = job == AIAction::Roam ? goToDelay : walkDelay;
    if (state == AIAction::WaitForPath && pathMan) {
        bool done = false;
        std::unique_ptr<PathStruct> found = pathMan->PollFront(done);
        if (found) {
            delay = 0.0f;
            moveTimer1 = moveTimer2 = 0.0f;
            SetState(AIAction::Walk);
        } else if (done) {
            // The search ended without a result. What is left of the path is still walked if it
            // has two points or more; with fewer there is no step to take. While the search is
            // neither found nor done, the creature goes on waiting.
            moveTimer1 = moveTimer2 = 0.0f;
            SetState(path->PointCount() < 2 ? AIAction::Stopped : AIAction::Walk);
        }
    } else if (state == AIAction::Walk && path->PointCount() >= 2) {
        delay = 0.0f;
    } else if (state == AIAction::Stopped) {
        if (job == AIAction::Roam) {
            // A roaming creature at its goal strolls around it and keeps the job, whereas a
            // wandering one ends its job there.
            if (cell == goToGoal) WalkAround(walkMin, walkMax, false);
        } else if (goToGoal == vec2<int>() || cell == goToGoal) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        } else {
            GoToCell(goToGoal, false);
        }
    }
}

// --- drawing ---

void Creature::DrawEffects(const vec2<float>& offset) {
    AI::DrawEffects(offset);
    Effecter* effects = Effecter::Instance();
    for (int slot : effectSlots) effects->DrawEffect(slot);
    if (effectSlot >= 0) effects->DrawEffect(effectSlot);
    if (deathEffect >= 0) {
        // Update moves the other effects but not this one, so it is brought to the body here.
        MoveEffect(deathEffect, position);
        effects->DrawEffect(deathEffect);
    }
}

void Creature::DrawOverlay(float dx, float dy) {
    AI::DrawOverlay(dx, dy);
    DrawMarker(dx, dy);
}

void Creature::ApplyDifficulty() {
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    const DifficultyRow* row = monsters ? monsters->CurrentDifficultyRow() : nullptr;
    if (!row) return;
    // Multiplies in place, so it may run only once per creature: a factor of 1.5 applied twice
    // would give 2.25. Health is filled up to the new maximum, which wipes out earlier damage.
    maxHealth *= row->health;
    health = maxHealth;
    attack *= row->attack;
}

void Creature::ApplyRandomSkin() {
    if (skins.empty()) return;
    // Both bounds can be drawn: three skins give an index from 0 to 2. The check above keeps the
    // range from becoming 0 to -1.
    SetSkin(skins[static_cast<size_t>(RandomRange(0, static_cast<int>(skins.size()) - 1))]);
}

void Creature::SetSkin(const std::string& skin) {
    for (auto& keyed : keyedAnimations)
        if (keyed.second) keyed.second->SetSkin(skin);
    // The decorations chosen when the agent was made go back on.
    for (const AISlotRecord& record : animationSlots[0]) ApplySlotPick(record.name.hash, record.pick);
    for (const AISlotRecord& record : animationSlots[1]) ApplySlotColor(record.name.hash, record.color);
    for (const AISlotRecord& record : animationSlots[2]) ApplySlotFlag(record.name.hash, record.flag != 0);
}

// --- the save section ---

void Creature::SaveCreature(engFile& stream) {
    WriteUInt8(stream, canDigs ? 1 : 0);
    if (canDigs) canDigs->Save(stream);
    WriteUInt8(stream, bornInPortal);
    WriteInt32(stream, goToGoal.x);
    WriteInt32(stream, goToGoal.y);
    WriteInt32(stream, secondCell.x);
    WriteInt32(stream, secondCell.y);
    WriteFloat(stream, goToDelay);
    WriteFloat(stream, blockEffectTimer);
    WriteUInt8(stream, held);
    // The delay goes out a second time, followed by a number that the reader drops. LoadCreature
    // expects both, so neither can be left out without shifting all that follows.
    WriteFloat(stream, goToDelay);
    WriteInt32(stream, 0x7FFFFFFF);
    WriteUInt8(stream, speciesFlag);
    WriteFloat(stream, lifeTime);
    WriteUInt8(stream, farmAnimal);
    WriteInt32(stream, cellPair.x);
    WriteInt32(stream, cellPair.y);
    WriteUInt8(stream, firstUpdate);
}

bool Creature::LoadCreature(engFile& stream) {
    if (SaveVersion >= 189) {
        uint8_t hasDigs = 0;
        if (!ReadUInt8(stream, &hasDigs)) return false;
        if (hasDigs) {
            // The record has to be read to its end even if this creature was made without the
            // capability, or the fields after it would be read from the wrong place.
            if (!canDigs) canDigs = new CanDigs(this);
            if (!canDigs->Load(stream)) {
                LogLoad("the digging record is short");
                return false;
            }
        }
    }
    int32_t separator = 0;
    if (!ReadUInt8(stream, &bornInPortal) || !ReadInt32(stream, &goToGoal.x) || !ReadInt32(stream, &goToGoal.y) ||
        !ReadInt32(stream, &secondCell.x) || !ReadInt32(stream, &secondCell.y) || !ReadFloat(stream, &goToDelay) ||
        !ReadFloat(stream, &blockEffectTimer) || !ReadUInt8(stream, &held) || !ReadFloat(stream, &goToDelay) ||
        !ReadInt32(stream, &separator) || !ReadUInt8(stream, &speciesFlag))
        return false;
    // Each test matches a field that joined the format at that version; an older save leaves the
    // creature's present value. A save of version 150 has the life time but neither the digging
    // record nor the farm flag.
    if (SaveVersion >= 145 && !ReadFloat(stream, &lifeTime)) return false;
    if (SaveVersion >= 192 && !ReadUInt8(stream, &farmAnimal)) return false;
    if (SaveVersion >= 257 && (!ReadInt32(stream, &cellPair.x) || !ReadInt32(stream, &cellPair.y))) return false;
    if (SaveVersion >= 266 && !ReadUInt8(stream, &firstUpdate)) return false;
    return true;
}

void Creature::Save(engFile& stream) {
    SaveCreature(stream);
    Battle::Save(stream);
}

// Same order as Save. A failure in the first part stops the second, which would otherwise start in
// the middle of a record.
bool Creature::Load(engFile& stream) { return LoadCreature(stream) && Battle::Load(stream); }

void Creature::DrawCargoAt(const vec2<float>& point, int32_t resource, Ref<Sprite>& icon, int32_t& iconIndex) {
    if (!world || resource < 0 || resource >= static_cast<int>(world->resources.size())) return;
    const ResourceType& type = world->resources[static_cast<size_t>(resource)];
    if (!type.mainImage) return;
    // The table's picture is shared: the monster draws its own copy.
    if (!icon || iconIndex != resource) {
        icon = Ref<Sprite>(type.mainImage->Clone());
        iconIndex = resource;
    }
    icon->FitToSize(static_cast<float>(Config::Instance()->resourcesize), true);
    icon->SetPosition(point);
    const float at[2] = {position.x, position.y};
    const WorldCell* here = world->CellAt(cell.x, cell.y);
    const TBaseColor3<int> light =
        DynamicLighting::LightColorAt(*world, at, here ? here->flags : 0, here ? static_cast<int>(here->fg) : -1);
    // The light colours the icon, but alpha stays at 255, so the cargo does not fade with the
    // creature.
    icon->SetColor(TBaseColor<int>(light.r, light.g, light.b, 255));
    icon->Draw(true);
}

/*
 * Runs a creature that lives on a web of blocks, and the spawner that places it. The cached list
 * web links the parts: CollectWeb fills it by flooding from the spider's cell, FindCandidate picks
 * dwarves standing in it, and AlertOwnerOfWeb uses it to find whom to rouse. While idle, Update
 * heals the spider and periodically lets WorkOnWeb request a path to a free neighbouring cell;
 * OnWebPath starts the walk, and Update spins the new block on arrival. The static spawner waits
 * until the last visited cell is deep enough, then counts down and picks among long unvisited
 * cells.
 */
#include "monsters/Spider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform.h"
#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "data/CrashVisitHistory.h"
#include "data/LevelConfig.h"
#include "data/ParamReaders.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/houses/Houses.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

namespace {

constexpr float kRadToDeg = 57.2957795f;

void LogSpider(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Spider: " + why));
}

// The angle of the vector to the x axis in degrees, counted upwards (screen
// y grows downwards). A zero vector keeps the previous goal: a spider right
// on its waypoint's centre has no direction to take.
bool AngleOf(const vec2<float>& v, float& out) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(length > 0.0f)) return false;
    // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN.
    const float c = std::max(-1.0f, std::min(1.0f, v.x / length));
    float angle = std::acos(c) * kRadToDeg;
    // acos covers just 0 to 180 degrees, so a vector pointing down the screen is mirrored: (0, 1)
    // gives 90 and becomes 270, while (0, -1) stays 90.
    if (v.y > 0.0f) angle = 360.0f - angle;
    out = angle;
    return true;
}

}  // namespace

const std::vector<vec2<int>>& Spider::Directions() {
    static const std::vector<vec2<int>> directions = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    return directions;
}

Spider::Spider(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    falls = 0;
    StopAtDoors();
    // A negative webType means there is no web block to use; the web methods test for it and then
    // do nothing.
    if (world) webType = world->FindBlockTypeIndex(HashStringBase<32>("web"));
    bodyAngleGoal = RandomUnit() * 360.0f;
}

// --- the description and the record ---

void Spider::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    if (!element.IsValid()) return;
    // Health per second, as a share of maxHealth, so the base parameters are loaded first. A value
    // of 2 with maxHealth 50 gives 2 * 50 * 0.01 = 1.
    healRate = ReadParamPercent(element, "params/healt_restore") * maxHealth * 0.01f;
    webMax = ReadChildValueInt(element, "params/web_max", 10);
}

void Spider::Save(engFile& stream) {
    // The marker precedes the base record, and Load reads in the same order; changing one without
    // the other would shift every field after it.
    if (stream.IsValid()) WriteInt32(stream, CreatureSpawners::MARKER);
    Monster::Save(stream);
}

bool Spider::Load(engFile& stream) {
    if (stream.IsValid()) {
        int32_t marker = 0;
        // The marker is read to move past it; its value is not compared. A short read fails before
        // the base record is touched.
        if (!ReadInt32(stream, &marker)) {
            LogSpider("short record");
            return false;
        }
    }
    return Monster::Load(stream);
}

// --- the web ---

bool Spider::IsOnWeb(const vec2<int>& at) const {
    if (webType < 0 || !world) return false;
    const WorldCell* c = world->CellAt(at.x, at.y);
    return c && c->fg == webType;
}

void Spider::SpinWeb(const vec2<int>& at) {
    if (webType < 0 || !world || !world->CellAt(at.x, at.y)) return;
    world->SetBlock(at.x, at.y, webType, true);
    BlocksManager::Instance()->GetOrCreate(at, webType, true);
}

// Fills out with the side neighbours that can take a web: no foreground block, a background
// present, water state 0 and no object occupying the cell. The list is cleared first, so callers
// can reuse one buffer.
void Spider::FreeCellsAround(const vec2<int>& at, std::vector<vec2<int>>& out) const {
    out.clear();
    if (!world) return;
    const Water* water = Water::PeekInstance();
    for (const vec2<int>& d : Directions()) {
        const vec2<int> n(at.x + d.x, at.y + d.y);
        const WorldCell* c = world->CellAt(n.x, n.y);
        if (!c || c->fg >= 0 || c->bg < 0) continue;
        if (water && water->StateAt(n) != 0) continue;
        bool occupied = false;
        for (ItemEntity* object : world->objects.At(n))
            if (object && object->OccupiesCell(n)) {
                occupied = true;
                break;
            }
        if (!occupied) out.push_back(n);
    }
}

void Spider::CollectWeb() {
    web.clear();
    // Without a web block or a world the list stays empty, and FindCandidate then returns no
    // target.
    if (webType >= 0 && world) GridFloodCells(*world, cell, -1, webType, web);
}

void Spider::AlertOwnerOfWeb(const vec2<int>& at, IEnemyBase* creature) {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters) return;
    for (const Ref<Creature>& c : monsters->creatures) {
        if (!c || c->removed || c->IsInactive() || c->GetKind() != KIND) continue;
        auto* spider = dynamic_cast<Spider*>(c.Get());
        if (!spider || std::find(spider->web.begin(), spider->web.end(), at) == spider->web.end()) continue;
        // A hit of zero damage sends the creature through the normal retaliation in OnDamage. The
        // return after it means one spider answers, even if several lists hold the cell.
        spider->OnDamage(creature, 0.0f, 0);
        return;
    }
}

void Spider::WorkOnWeb() {
    // A spider off its web, or one still waiting for a path, webs its own cell first; growth
    // starts from a later call, once it stands on web.
    if (!IsOnWeb(cell) || IsPathPending(this)) {
        SpinWeb(cell);
        return;
    }
    if (webType < 0) return;
    CollectWeb();
    // The limit counts the whole connected web, whichever spider spun it.
    if (static_cast<int32_t>(web.size()) >= webMax) return;
    std::vector<vec2<int>> around;
    std::vector<vec2<int>> growing;
    // Keeps just the web cells that still have a free neighbour, so the random pick below starts
    // from a place where the web can grow.
    for (const vec2<int>& c : web) {
        FreeCellsAround(c, around);
        if (!around.empty()) growing.push_back(c);
    }
    if (growing.empty()) return;
    const vec2<int> from = *RandomItemPair(growing);
    // The loop left the neighbours of the last web cell in around, so they are collected again for
    // the chosen one.
    FreeCellsAround(from, around);
    if (around.empty()) return;
    PurgeFinished();
    const vec2<int> goal = around[static_cast<size_t>(Platform::rand_int()) % around.size()];
    // The answer arrives through OnWebPath; until then neither job nor state changes.
    if (PathInstance* request = AddRequest(new PathMaker(this, path.Get()), cell, goal, 1))
        request->SetResultCallback(this, &Spider::OnWebPath);
}

// On failure the spider stays as it was, and WorkOnWeb tries again when webClock next runs out. On
// success the Build job marks this walk, so that Update knows to spin a web where it stops.
void Spider::OnWebPath(bool found, PathMaker* maker) {
    if (!found) return;
    if (maker && maker->container) path = maker->container;
    SetJob(AIAction::Build);
    SetState(AIAction::Walk);
}

// --- the frame ---

void Spider::Update(float dt) {
    // Refreshed before the base update and the choice of target, so that both see the current web.
    if (webStale) {
        CollectWeb();
        webStale = false;
    }
    Monster::Update(dt);
    ChooseTarget(dt);
    if (state == AIAction::None) {
        // The clock runs in the idle state alone, so walking or fighting postpones the next piece
        // of web.
        webClock -= dt;
        if (health < maxHealth && (swimming || waterLevel < 3)) health = std::min(maxHealth, health + healRate * dt);
        if (webClock <= 0.0f) {
            WorkOnWeb();
            const LevelConfig* level = LevelConfig::PeekInstance();
            webClock = static_cast<float>(level ? level->plantHarmlessSpawnTime : 100);
        }
    }
    TurnBody(dt);
    // The end of a walk begun by OnWebPath: the cell reached gets its web, then state and job are
    // cleared so that idling, healing and webClock resume.
    if (job == AIAction::Build && state == AIAction::Stopped) {
        SpinWeb(cell);
        SetState(AIAction::None);
        SetJob(AIAction::None);
    }
}

// Turns the drawn body towards its heading, at most TURN_RATE degrees a second. In states other
// than Walk and Attack the angle is left alone, and a gap of 5 degrees or less is ignored, which
// avoids jitter around the goal.
void Spider::TurnBody(float dt) {
    if (state == AIAction::Walk && nextWaypoint != vec2<int>(-1, -1)) {
        AngleOf(velocity, bodyAngleGoal);
    } else if (state == AIAction::Attack && target) {
        const vec2<float> at = target->GetPosition();
        AngleOf(vec2<float>(at.x - position.x, at.y - position.y), bodyAngleGoal);
    }
    if (state != AIAction::Walk && state != AIAction::Attack) return;
    float difference = bodyAngleGoal - rotation;
    if (std::fabs(difference) <= 5.0f) return;
    // The shorter way round.
    float direction = difference > 0.0f ? 1.0f : -1.0f;
    // From 350 to a goal of 10 the difference is -340; flipping the sign turns the body up through
    // 360, a way of 20 degrees instead of 340. The wrap below then brings the angle back into
    // range.
    if (std::fabs(difference) > 180.0f) direction = -direction;
    const float turn = std::min(dt * TURN_RATE, std::fabs(difference));
    rotation += direction * turn;
    if (rotation < 0.0f) rotation += 360.0f;
    if (rotation > 360.0f) rotation = std::fmod(rotation, 360.0f);
}

void Spider::UpdateMovement() {
    if (state != AIAction::Walk) return;
    const float size = static_cast<float>(CellSize());
    const vec2<float> goal(static_cast<float>(nextWaypoint.x) * size + size * 0.5f,
                           static_cast<float>(nextWaypoint.y) * size + size * 0.5f);
    const vec2<float> d(goal.x - position.x, goal.y - position.y);
    const float distanceSq = d.x * d.x + d.y * d.y;
    // The distance is squared, so arrival counts within about 4.5 pixels of the last waypoint's
    // centre.
    if (sensors.atLastPoint && distanceSq < 20.0f) {
        SwitchState(AIAction::Arrive);
        return;
    }
    const float length = std::sqrt(distanceSq);
    // Right on the centre: keep the way it went rather than divide by zero.
    if (!(length > 0.0f)) return;
    const float speed = static_cast<float>(walkSpeed);
    // Scales the offset to walking speed: an offset of (30, 40) has length 50, so at speed 100 the
    // velocity is (60, 80).
    velocity = vec2<float>(d.x / length * speed, d.y / length * speed);
}

void Spider::OnAnimationEvent(float dt) {
    if (state == AIAction::Walk || state == AIAction::AlignToCell || state == AIAction::StepLeft ||
        state == AIAction::StepRight) {
        // The moving states share animation 1 and restart it here; other states go to the AI
        // handler.
        animationIndex = 1;
        RefreshAnimations();
        return;
    }
    AI::OnAnimationEvent(dt);
}

void Spider::DrawBody(const vec2<float>& offset) {
    IAnimation* animation = AnimationAt(animationIndex);
    if (!animation) animation = AnimationAt(2);
    if (!animation) return;
    if (auto* skeletal = dynamic_cast<SpineAniWrapper*>(animation)) {
        SpineAnimationEntity* entity = skeletal->entity.Get();
        const float base = entity ? entity->forSpeed : 0.0f;
        // Matches the playback rate to the real speed: moving at 60 with a forSpeed of 30 and
        // GetSpeed of 1 plays at 2. A forSpeed of zero leaves the rate alone, as it is the
        // divisor.
        if (entity && base > 0.0f) {
            const bool climbing = animationIndex >= 4 && animationIndex <= 7;
            const float v = !climbing ? static_cast<float>(walkSpeed)
                                      : static_cast<float>(sensors.ladderHere ? ladderClimbSpeed : climbSpeed);
            entity->speed = v * GetSpeed() / base;
        }
    }
    animation->Draw(vec2<float>(position.x + offset.x, position.y + offset.y), drawScale, false,
                    static_cast<int>(rotation));
}

// --- paths ---

bool Spider::IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) {
    (void)standFlag;
    (void)diagonalBelow;
    // Both flags are ignored: whether the spider can hold on in the cell decides, not whether
    // there is ground below.
    return CanHoldAt(x, y, true);
}

void Spider::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) {
    if (!node || !world || !maker) return;
    const vec2<int> at = node->Cell();
    // A goal that cannot be entered may be reached but not passed through, so it yields no
    // neighbours.
    if (goal && node == goal && !CanEnterCell(at.x, at.y, at)) return;
    const vec2<int> goalCell = goal ? goal->Cell() : vec2<int>(-1, -1);
    for (const vec2<int>& d : Directions()) {
        const vec2<int> n(at.x + d.x, at.y + d.y);
        if (n.x < 0 || n.y < 0 || n.x >= world->width || n.y >= world->height) continue;
        const BlockType* type = world->GetBlockTypeAt(n.x, n.y);
        // The goal cell is admitted even when CanEnterCell refuses it. After that passRights[2]
        // can close an enterable cell, the goal included, and passRights[3] can open a closed one;
        // either way the spider must still be able to hold on there.
        bool enterable = CanEnterCell(n.x, n.y, at) || n == goalCell;
        if (enterable && passRights[2] && passRights[2]->CanPass(type, n, at))
            enterable = false;
        else if (!enterable && passRights[3] && passRights[3]->CanPass(type, n, at))
            enterable = true;
        if (!enterable || !IsWalkableCell(n.x, n.y, true, true)) continue;
        // The node key is the row-major cell index: with width 100, cell (5, 3) gives 305.
        if (PathPoint* made = maker->GetNode(n, n.y * world->width + n.x, node)) out.push_back(made);
    }
}

// --- fighting ---

Ref<IEnemyBase> Spider::FindCandidate() {
    candidateCounter = 0;
    AIManager* board = AIManager::PeekInstance();
    if (!board || web.empty()) return nullptr;
    Ref<IEnemyBase> best;
    // Compared with squared distances, so a dwarf 100 cells away or farther is not taken. On a tie
    // the first one found stays.
    int bestDistance = 10000;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf || dwarf->IsInactive() || dwarf->IsOutOfReach()) continue;
        const vec2<int> at = dwarf->GetCell();
        if (std::find(web.begin(), web.end(), at) == web.end()) continue;
        const int distance = CellDistanceSq(at);
        if (distance < bestDistance) {
            best = dwarf.Get();
            bestDistance = distance;
        }
    }
    return best;
}

void Spider::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    // Damage is applied before retaliating. AlertOwnerOfWeb also comes through here with an amount
    // of 0.
    Creature::OnDamage(attacker, amount, damageKind);
    Retaliate(attacker);
}

// --- the spawner ---

void Spider::ResetSpawner() {
    spawnDeep = 0.0f;
    spawnRadius = 20;
    unattendedTime = 600.0f;
    CreatureSpawners::spider = SpawnerSwitch();
}

void Spider::LoadSpawnerParams(const engXmlNode& element) {
    if (element.IsValid()) {
        spawnDeep = ReadParamPercent(element, "params/spawn_deep");
        spawnRadius = ReadChildValueInt(element, "params/spawn_radius", 20);
        unattendedTime = ReadParamFloat(element, "params/unattended_time", 600.0f);
    }
    // Disarmed even when the element is invalid, so the depth condition in UpdateSpawner has to be
    // met again.
    CreatureSpawners::spider.armed = 0;
    CreatureSpawners::spider.countdown = SPAWNER_DELAY;
}

bool Spider::LoadSpawner(engFile& stream) {
    const int left = stream.GetSize() - stream.Tell();
    // One byte for the flag, four for the countdown and four for the marker.
    if (left < 9) {
        LogSpider("spawner block needs 9 bytes, " + std::to_string(std::max(left, 0)) + " left");
        return false;
    }
    uint8_t ready = 0;
    float countdown = 0.0f;
    int32_t marker = 0;
    if (!ReadUInt8(stream, &ready) || !ReadFloat(stream, &countdown) || !ReadInt32(stream, &marker)) {
        LogSpider("short spawner block");
        return false;
    }
    // An infinite countdown would never run out, and NaN would count as already expired in
    // UpdateSpawner.
    if (!std::isfinite(countdown)) {
        LogSpider("spawner countdown is not a number");
        return false;
    }
    // Assigned after all checks, so a failed load leaves the switch unchanged. Any nonzero flag
    // byte becomes 1.
    CreatureSpawners::spider.armed = ready != 0 ? 1 : 0;
    CreatureSpawners::spider.countdown = countdown;
    return true;
}

// Gathers cells from the visit history that have gone unvisited for unattendedTime, lie below the
// horizon row and hold no foreground block. Cells near a living spider, in a house or in water of
// state 3 or more are dropped.
void Spider::CollectSpawnCells(std::vector<vec2<int>>& out) {
    out.clear();
    World* world = CurrentWorld;
    const CrashVisitHistory* history = CrashVisitHistory::PeekInstance();
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!world || !history || !monsters || world->width <= 0) return;
    std::vector<vec2<int>> spiders;
    for (const Ref<Creature>& c : monsters->creatures)
        if (c && !c->removed && c->GetKind() == KIND) spiders.push_back(c->cell);
    // Squared in 64 bits: a radius of 50000 gives 2.5 billion, too much for 32.
    const int64_t radiusSq = static_cast<int64_t>(spawnRadius) * spawnRadius;
    const Water* water = Water::PeekInstance();
    const float now = GameClock;
    for (const CrashVisitHistory::Entry& entry : history->entries) {
        if (now - entry.time < unattendedTime) continue;
        // Undoes the row-major index: 305 with width 100 is (5, 3). The width check above protects
        // this division.
        const vec2<int> at(entry.cellIndex % world->width, entry.cellIndex / world->width);
        if (at.y <= world->horizonRow) continue;
        const WorldCell* c = world->CellAt(at.x, at.y);
        if (c && c->fg >= 0) continue;
        bool near = false;
        for (const vec2<int>& s : spiders) {
            const int64_t dx = s.x - at.x, dy = s.y - at.y;
            if (dx * dx + dy * dy <= radiusSq) {
                near = true;
                break;
            }
        }
        if (near) continue;
        if (world->houses && world->houses->FindHouseAt(at)) continue;
        if (water && water->StateAt(at) >= 3) continue;
        if (c) {
            // A coarse cell covers 2 by 2 cells: with width 100, cell (7, 5) maps to 2 * 100 / 2 +
            // 3 = 103.
            const CoarseCell* coarse = world->CoarseAt(((at.y / 2) * world->width) / 2 + at.x / 2);
            if (coarse && coarse->open) continue;
        }
        out.push_back(at);
    }
}

void Spider::UpdateSpawner(float dt) {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    World* world = CurrentWorld;
    if (!monsters || !world || !monsters->IsCreatureEnabled(HashStringBase<32>("spider"))) return;
    SpawnerSwitch& spawner = CreatureSpawners::spider;
    if (!spawner.armed) {
        const CrashVisitHistory* history = CrashVisitHistory::PeekInstance();
        if (!history || history->lastCell == vec2<int>(0, 0)) return;
        // spawnDeep is a percentage of the world height, counted from the horizon: height 200,
        // spawnDeep 50 and horizon row 20 give row 120. A last visited cell at that row or lower
        // arms the spawner.
        const int deep = static_cast<int>(static_cast<float>(world->height) * spawnDeep * 0.01f +
                                          static_cast<float>(world->horizonRow));
        if (deep <= history->lastCell.y) {
            spawner.armed = 1;
            spawner.countdown = SPAWNER_DELAY;
        }
        return;
    }
    spawner.countdown -= dt;
    if (spawner.countdown > 0.0f) return;
    std::vector<vec2<int>> cells;
    CollectSpawnCells(cells);
    // The countdown stays expired here, so each later call searches again until some cell
    // qualifies.
    if (cells.empty()) return;
    const vec2<int> at = cells[static_cast<size_t>(Platform::rand_int()) % cells.size()];
    Creature* made = monsters->CreateCreature(HashStringBase<32>("spider"), &at, 1);
    if (made) {
        // The animations the new creature came with are dropped, so the fade-in is the one that
        // plays.
        made->animations.clear();
        made->fadeFlag = false;
        made->AddAnimation(new AniFadeIn(0.6f), 0.0f, false);
    }
    // Set even if no creature was made, so a failed creation also waits the full interval.
    spawner.countdown = unattendedTime;
}

/*
 * Runs a burrowing creature from the digging that provokes it to its fade-out. OnCellDug() tests
 * the dig history, LargestCluster() measures how densely the digs lie, and SpawnNear() creates the
 * worm and arms the countdown kept in CreatureSpawners. Update() then drives it: UpdatePhases()
 * steps through the breakout and hands over to Walk, in which Tunnel() breaks blocks, bites and
 * ends the run. TrackCell() comes after the physics, so Tunnel() judges its cell count one frame
 * later. The spawner settings are static and shared by all worms.
 */
#include "monsters/Worm.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "Platform.h"
#include "data/BlockType.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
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
#include "net/OnlineAchievements.h"
#include "session/Game.h"
#include "session/ValueAnimations.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

void LogWorm(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Worm: " + why));
}

bool HasProperty(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

}  // namespace

Worm::Worm(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    direction = RandomRange(0, 1) * 2 - 1;
    drawLayer = 16;
    falls = 0;
    mayBeCrushed = 0;
    collides = 0;
}

// --- the description and the record ---

void Worm::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    if (!element.IsValid()) return;
    // Adding 0.5 before floor rounds to the nearest whole cell: 12.4 becomes 12 and 12.5 becomes
    // 13. The length of the run is drawn between the two bounds; Load() replaces it with the saved
    // one.
    const FloatRange range = ReadParamRange(element, "params/distance", FloatRange{10.0f, 20.0f});
    distanceMin = static_cast<int32_t>(std::floor(range.low + 0.5f));
    distanceMax = static_cast<int32_t>(std::floor(range.high + 0.5f));
    dirtChance = ReadParamPercent(element, "params/dirtChance");
    distance = RandomRange(distanceMin, distanceMax);
}

void Worm::Save(engFile& stream) {
    // Load() reads these fields back in the same order, the marker after the five integers and the
    // base record last, so a change here needs the same change there.
    WriteInt32(stream, lastCell.x);
    WriteInt32(stream, lastCell.y);
    WriteInt32(stream, direction);
    WriteInt32(stream, distance);
    WriteInt32(stream, moved);
    if (stream.IsValid()) WriteInt32(stream, CreatureSpawners::MARKER);
    Monster::Save(stream);
}

bool Worm::Load(engFile& stream) {
    int32_t x = 0, y = 0, dir = 0, dist = 0, done = 0;
    if (!ReadInt32(stream, &x) || !ReadInt32(stream, &y) || !ReadInt32(stream, &dir) || !ReadInt32(stream, &dist) ||
        !ReadInt32(stream, &done)) {
        LogWorm("short record");
        return false;
    }
    if (stream.IsValid()) {
        int32_t marker = 0;
        if (!ReadInt32(stream, &marker)) {
            LogWorm("short record");
            return false;
        }
    }
    // Cells ahead are reached by direction steps: any other value would
    // jump across the level.
    if (dir != 1 && dir != -1) {
        LogWorm("direction " + std::to_string(dir) + " is neither -1 nor 1");
        return false;
    }
    if (dist < 0 || done < 0) {
        LogWorm("negative distance or cells moved");
        return false;
    }
    lastCell = vec2<int>(x, y);
    direction = dir;
    distance = dist;
    moved = done;
    // The phase is not part of the record: a loaded worm goes through the breakout again from
    // phase 0.
    phase = 0;
    phaseTimer = -1.0f;
    return Monster::Load(stream);
}

// --- the frame ---

void Worm::Update(float dt) {
    if (!active) return;
    if (dt > 0.1f) dt = 0.1f;
    UpdateAnimations(dt);
    AffecterContainer::Update(dt);
    // It moves through the rock it breaks: no fall, no crush, no body
    // pushed out of the blocks around it.
    falls = 0;
    mayBeCrushed = 0;
    collides = 0;
    // -1 marks a stopped timer. When a running one reaches zero the phase rises by one, so
    // UpdatePhases() starts an odd phase and this step ends it: 1 becomes 2 after 2 seconds, 3
    // becomes 4 after 4 seconds. Phase 5 sets no timer and stays.
    if (phaseTimer != -1.0f) {
        phaseTimer -= dt;
        if (phaseTimer <= 0.0f) {
            ++phase;
            phaseTimer = -1.0f;
        }
    }
    UpdatePhases();
    if (state == AIAction::Walk) Tunnel(dt);
    if (dead) return;
    UpdateTimedAction(dt);
    UpdatePhysics(dt);
    UpdateAnimationTable();
    TrackCell();
    EnergyUI::Update(dt, health);
    if (health <= 0.0f && !dead) Die();
}

void Worm::UpdatePhases() {
    if (!world) return;
    const int s = CellSize();
    const vec2<int> c = cell;
    // The block reaches left of and above the current cell: for cell (10, 20) it is columns 9 and
    // 10, rows 19 and 20.
    const vec2<int> block[4] = {{c.x, c.y}, {c.x - 1, c.y}, {c.x - 1, c.y - 1}, {c.x, c.y - 1}};
    if (phase == 0) {
        position.x -= static_cast<float>(s / 2);
        position.y = static_cast<float>((c.y + 1) * s - height / 2);
        AddAnimation(new AniFade(255.0f, 1.0f), 0.0f, false);
        UpdateAnimations(0.0f);
        for (const vec2<int>& b : block) world->SetCellOrder(2.0f, b);
        phase = 1;
        SetAnimationIndex(8);
        StartAnimation(true);
        digging = true;
        phaseTimer = 2.0f;
    } else if (phase == 2) {
        for (const vec2<int>& b : block) world->FinishCellOrder(b, 0);
        // DigCell() tests the action code anew on each call, so the second pass can break a cell
        // refused in the first if digging its neighbours has changed its code.
        for (int pass = 0; pass < 2; ++pass)
            for (const vec2<int>& b : block) DigCell(b.x, b.y);
        animations.clear();
        fadeFlag = false;
        AddAnimation(new AniFadeOut(2.0f), 2.0f, false);
        AddAnimation(new AniScale(1.0f, 0.8f, 2.0f), 2.0f, false);
        phase = 3;
        phaseTimer = 4.0f;
    } else if (phase == 4) {
        StartTimedAction(2.0f, AIAction::None, AIAction::Walk, false);
        velocity.x = 0.0f;
        digging = false;
        animations.clear();
        fadeFlag = false;
        AddAnimation(new AniFadeIn(2.0f), 0.0f, false);
        phase = 5;
    }
}

void Worm::Tunnel(float dt) {
    digging = true;
    if (animationIndex != 1) {
        SetAnimationIndex(1);
        StartAnimation(true);
    }
    facing = static_cast<int8_t>(direction);
    countdown -= dt;
    if (countdown <= 0.0f) {
        countdown = BITE_INTERVAL;
        AttackBuilding();
    }
    velocity.x = GetSpeed() * static_cast<float>(walkSpeed) * static_cast<float>(direction);
    const int x = cell.x, y = cell.y;
    const int ahead = x + direction;
    // Once the distance is done and both cells ahead are blocked, the worm stops breaking rock,
    // and with digging false IsOnScreen() adds no more shakes. While either cell is open it goes
    // on digging.
    const bool closed =
        world->IsBlocked(ahead, y, false, false, cell) && world->IsBlocked(ahead, y - 1, false, false, cell);
    if (moved >= distance && closed) {
        digging = false;
    } else {
        DigCell(ahead, y);
        DigCell(ahead, y - 1);
        // cellChanged is set for one frame per cell entered, so the draw is made once per cell;
        // one of its four values opens a third row above the tunnel.
        if (cellChanged && RandomRange(0, 3) == 3) DigCell(ahead, y - 2);
    }
    // DigCell() reveals the cells it breaks but returns early for others, so open cells on the way
    // are revealed here.
    world->ClearCellFlags(x, y, CELL_UNREVEALED);
    world->ClearCellFlags(x, y - 1, CELL_UNREVEALED);
    // Sea water four cells ahead ends the run early: with distance 15 and moved 6, moved jumps to
    // 16 and the worm dies at 19, three cells on. The moved < distance test keeps the jump from
    // repeating, which would hold moved at 16 for as long as water lies ahead.
    if (moved < distance && HasProperty(world->GetBlockTypeAt(x + direction * 4, y), PROPERTY_SEA_WATER))
        moved = distance + 1;
    if (moved >= distance && !IsAnimating()) AddAnimation(new AniFadeOut(2.0f), 0.0f, false);
    if (moved >= distance + 4) Die();
}

void Worm::UpdateAnimationTable() {
    const int count = std::min(40, static_cast<int>(animationTable.size()));
    for (int i = 0; i < count; ++i) {
        IAnimation* animation = animationTable[static_cast<size_t>(i)];
        if (!animation) continue;
        if (i != animationIndex) {
            if (!animation->IsStopped()) animation->Stop();
        } else if (animation->IsFinished()) {
            animation->Play(i == 1);
        }
    }
}

void Worm::TrackCell() {
    // cellChanged is judged against rawCell, moved against lastCell, which is saved. lastCell
    // follows in any state but moved rises in Walk alone, so shifts during the breakout do not
    // shorten the run.
    cellChanged = 0;
    const int s = CellSize();
    const vec2<int> now(static_cast<int>(position.x) / s, static_cast<int>(position.y) / s);
    if (now != rawCell) cellChanged = 1;
    cell = rawCell = now;
    if (cell != lastCell) {
        lastCell = cell;
        if (state == AIAction::Walk) ++moved;
    }
}

bool Worm::IsOnScreen() {
    const Frustum* view = Frustum::PeekInstance();
    if (!view) return false;
    const float s = static_cast<float>(CellSize());
    // The second test point trails five cells behind the movement, so the worm still counts as
    // visible for a while after its position has left the view. At zero speed both points
    // coincide.
    const float sign = velocity.x > 0.0f ? 1.0f : velocity.x < 0.0f ? -1.0f : 0.0f;
    const bool visible =
        view->IsPointVisible(position) || view->IsPointVisible(vec2<float>(position.x - 5.0f * s * sign, position.y));
    if (!visible) return false;
    Game* game = Game::PeekInstance();
    // Asking for visibility also shakes the camera while the worm digs, so a worm out of view
    // causes no shake. A shake already running is left alone, so repeated calls do not pile up.
    if (digging && game && !game->cameraOffsetAnimation.IsAnimating())
        game->cameraOffsetAnimation.AddAnimation(new AniShake(10.0f, 7.0f),
                                                 state == AIAction::Walk ? Platform::rand_float() : 0.0f, false);
    return true;
}

void Worm::Die() {
    if (dead) return;
    // A worm that ends its run by itself keeps the countdown set by SpawnNear(); a kill by the
    // player replaces it with killedSpawnTime.
    if (killedByPlayer) {
        CreatureSpawners::wormCountdown = killedSpawnTime;
        OnlineAchievements::Unlock(ACH_GIANT_WORM_KILLER, "ACH_GIANT_WORM_KILER", false);
    }
    Monster::Die();
    AI::Die();
}

// --- digging and biting ---

void Worm::DigCell(int x, int y) {
    if (!world || world->GetCellActionCodeAt(x, y, 3) != 5) return;
    // With dirtChance 20 the draws 20 to 99 set noDirt and 0 to 19 do not, so dirt is left about
    // one time in five. The draw counts for dirt and for types whose parent is dirt; other blocks
    // take the last branch whatever it is.
    const int draw = RandomRange(0, 99);
    const bool noDirt = dirtChance <= static_cast<float>(draw);
    const WorldCell* c = world->CellAt(x, y);
    const int typeIndex = c ? c->fg : -1;
    const BlockType* type = world->GetBlockTypeAt(x, y);
    if (HasProperty(type, PROPERTY_DIRT) && noDirt) {
        world->DestroyBlock(x, y, -1, 0, 0, false, false);
    } else if (type && HasProperty(type->GetParent(), PROPERTY_DIRT) && noDirt) {
        std::vector<int> dropped;
        world->DropsOfBlock(dropped, x, y, typeIndex, true);
        world->DestroyBlock(x, y, -1, 0, 0, false, false);
    } else {
        world->DestroyBlock(x, y, -1, 0, 0, false, true);
    }
    world->ClearCellFlags(x, y, CELL_UNREVEALED);
}

void Worm::AttackBuilding() {
    const float damage = attack;
    auto inBite = [this](const vec2<int>& at) {
        return (at.x == cell.x || at.x == cell.x + 1) && (at.y == cell.y - 1 || at.y == cell.y);
    };
    if (AIManager* board = AIManager::PeekInstance()) {
        // A bitten dwarf may die and leave the roster: walk a copy.
        const std::vector<Ref<Worker>> dwarves = board->workers;
        for (const Ref<Worker>& dwarf : dwarves) {
            if (!dwarf || dwarf->IsInactive() || !inBite(dwarf->GetCell())) continue;
            dwarf->OnDamage(this, damage, 0);
            // Several dwarves can be hit in one bite; the state test keeps the later ones from
            // starting the pause again.
            if (state != AIAction::TimedAction) {
                StartTimedAction(static_cast<float>(RandomRange(2, 3)), AIAction::None, AIAction::Walk, false);
                velocity = vec2<float>();
            }
        }
    }
    // The other creatures in its way are hurt too; the worm stands in its
    // own bite and is left out.
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) {
        const std::vector<Ref<Creature>> others = monsters->creatures;
        for (const Ref<Creature>& other : others) {
            if (!other || other.Get() == this || other->IsInactive() || !inBite(other->cell)) continue;
            other->OnDamage(this, damage, 0);
        }
    }
}

// --- the spawner ---

void Worm::ResetSpawner() {
    // With estimatedTime at 0 no past dig counts as recent, so OnCellDug() spawns nothing until
    // LoadSpawnerParams() supplies a time window.
    spawnTime = 1200.0f;
    killedSpawnTime = 0.0f;
    crashCount = 0;
    estimatedTime = 0.0f;
    spawnDeep = 0;
    CreatureSpawners::wormReserved = 0;
    CreatureSpawners::wormCountdown = 0.0f;
}

void Worm::LoadSpawnerParams(const engXmlNode& element) {
    // An invalid element leaves the settings and the countdown as they are; a missing child takes
    // the default given here. Since a valid element clears the countdown, a saved one has to be
    // read by LoadSpawner() afterwards.
    if (!element.IsValid()) return;
    spawnTime = static_cast<float>(ReadChildValueInt(element, "params/spawn_time", 1200));
    killedSpawnTime = static_cast<float>(ReadChildValueInt(element, "params/killed_spawn_time", 0));
    crashCount = ReadChildValueInt(element, "params/crash_count", 0);
    estimatedTime = static_cast<float>(ReadChildValueInt(element, "params/estimated_time", 0));
    spawnDeep = static_cast<int32_t>(ReadParamPercent(element, "params/spawn_deep"));
    CreatureSpawners::wormReserved = 0;
    CreatureSpawners::wormCountdown = 0.0f;
}

bool Worm::LoadSpawner(engFile& stream) {
    const int left = stream.GetSize() - stream.Tell();
    if (left < 9) {
        LogWorm("spawner block needs 9 bytes, " + std::to_string(std::max(left, 0)) + " left");
        return false;
    }
    uint8_t reserved = 0;
    float countdown = 0.0f;
    int32_t marker = 0;
    if (!ReadUInt8(stream, &reserved) || !ReadFloat(stream, &countdown) || !ReadInt32(stream, &marker)) {
        LogWorm("short spawner block");
        return false;
    }
    // An infinite countdown would never run out, and OnCellDug() spawns nothing while it is above
    // zero.
    if (!std::isfinite(countdown)) {
        LogWorm("spawner countdown is not a number");
        return false;
    }
    CreatureSpawners::wormReserved = reserved;
    CreatureSpawners::wormCountdown = countdown;
    return true;
}

// Grows clusters breadth first: a dig joins when it lies within reach of any member already
// expanded, so a chain of digs can stretch much further than the reach. The squared reach of 16
// admits an offset of (4, 0) but not (3, 3), which gives 18. Two digs of the same cell count
// twice.
int Worm::LargestCluster(const std::vector<int32_t>& digs, int width, int crash) {
    const size_t n = digs.size();
    if (n == 0 || width <= 0) return 0;
    std::vector<int> xs(n), ys(n);
    // Buckets of 4 x 4 cells, as a sorted list of keys: a dig within reach
    // lies in the 3 x 3 buckets around, which keeps the search flat for long
    // histories.
    auto keyOf = [](int bx, int by) {
        // Shifted as unsigned: a negative bucket column must not be undefined.
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(bx)) << 32) |
                                    static_cast<uint64_t>(static_cast<uint32_t>(by)));
    };
    // Rounds down, also below zero: -1 and -4 fall in bucket -1, -5 in bucket -2 and 7 in bucket
    // 1. Plain division would put -3 to 3 all in bucket 0.
    auto floorDiv = [](int v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); };
    std::vector<std::pair<int64_t, int>> buckets(n);
    for (size_t i = 0; i < n; ++i) {
        // A cell index is row times width plus column: at width 100, 1234 is column 34, row 12.
        xs[i] = digs[i] % width;
        ys[i] = digs[i] / width;
        buckets[i] = {keyOf(floorDiv(xs[i]), floorDiv(ys[i])), static_cast<int>(i)};
    }
    std::sort(buckets.begin(), buckets.end());
    std::vector<uint8_t> taken(n, 0);
    std::vector<int> queue, found;
    queue.reserve(n);
    // Takes every dig still in the list within reach of dig i, in the
    // list's order, into the cluster and the queue.
    auto takeAround = [&](int i, int& count) {
        found.clear();
        const int bx = floorDiv(xs[static_cast<size_t>(i)]), by = floorDiv(ys[static_cast<size_t>(i)]);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int64_t key = keyOf(bx + dx, by + dy);
                // Index -1 sorts before the real ones, so the search lands on the first dig of the
                // bucket.
                auto it = std::lower_bound(buckets.begin(), buckets.end(), std::make_pair(key, -1));
                for (; it != buckets.end() && it->first == key; ++it) {
                    const int j = it->second;
                    if (taken[static_cast<size_t>(j)]) continue;
                    const int ex = xs[static_cast<size_t>(j)] - xs[static_cast<size_t>(i)];
                    const int ey = ys[static_cast<size_t>(j)] - ys[static_cast<size_t>(i)];
                    if (ex * ex + ey * ey <= CLUSTER_REACH_SQ) found.push_back(j);
                }
            }
        std::sort(found.begin(), found.end());
        for (int j : found) {
            taken[static_cast<size_t>(j)] = 1;
            queue.push_back(j);
            ++count;
        }
    };
    int largest = 0;
    size_t first = 0;
    while (true) {
        while (first < n && taken[first]) ++first;
        if (first >= n) break;
        // The seed is marked and counted before the search, or takeAround() would find it at
        // distance 0 and count it again.
        taken[first] = 1;
        int count = 1;
        queue.clear();
        takeAround(static_cast<int>(first), count);
        // The limit is tested between two calls, so one call can carry the count past it. Digs
        // left over when growth stops can start a later cluster.
        size_t head = 0;
        while (head < queue.size() && count < CLUSTER_LIMIT) takeAround(queue[head++], count);
        if (count >= crash) return count;
        largest = std::max(largest, count);
    }
    return largest;
}

void Worm::OnCellDug(int diggerId) {
    if (CreatureSpawners::wormCountdown > 0.0f) return;
    World* world = CurrentWorld;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!world || !monsters || world->width <= 0) return;
    const std::vector<DigRecord>& history = world->digHistory;
    // Rows grow downward, so a small row is a shallow one: with height 200 and spawnDeep 30 the
    // last dig must lie in row 60 or deeper.
    if (!history.empty() && history.back().cellIndex / world->width < (world->height * spawnDeep) / 100) return;
    if (monsters->CountByKind(KIND) > 0) return;
    std::vector<int32_t> recent;
    recent.reserve(history.size());
    for (const DigRecord& dig : history)
        if (GameClock - dig.gameTime < estimatedTime) recent.push_back(dig.cellIndex);
    if (recent.empty() || LargestCluster(recent, world->width, crashCount) < crashCount) return;
    vec2<int> at;
    const EnemyManager* enemies = EnemyManager::PeekInstance();
    // An id of 0, or one that is not found, falls back to the cell dug last; recent is not empty
    // here, so the history has one.
    IEnemyBase* digger = enemies && diggerId != 0 ? enemies->FindTarget(static_cast<uint32_t>(diggerId)) : nullptr;
    if (digger)
        at = digger->GetCell();
    else if (!history.empty())
        at = vec2<int>(history.back().cellIndex % world->width, history.back().cellIndex / world->width);
    SpawnNear(at);
}

void Worm::SpawnNear(const vec2<int>& near) {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters) return;
    const int x = RandomRange(near.x - 8, near.x + 8);
    const vec2<int> at(x, near.y);
    auto* worm = dynamic_cast<Worm*>(monsters->CreateCreature(HashStringBase<32>("worm"), &at, 1));
    if (!worm) return;
    // Replaces the constructor's random direction so that the worm heads for the digger: from
    // column 45 with the digger at 50 it goes right. An equal column also goes right.
    worm->direction = x <= near.x ? 1 : -1;
    // Set after the creation has succeeded, so a failed attempt leaves the next dig free to try
    // again.
    CreatureSpawners::wormCountdown = spawnTime;
}

/*
 * Raises skeletons out of grave blocks. The per-frame tick lets the shared state's clock run and,
 * when that reports the moment, pairs the graves nearest to the home column with new skeletons, at
 * most one for each living worker. The single rise uses the same steps: collect the graves, create
 * a random variant, start the climb. Parameters must be loaded before a saved state, because
 * loading them rewinds the countdown and the rise count.
 */
#include "monsters/SkeletonSpawner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "creatures/Creature.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/SkeletonCreature.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"

SkeletonSpawnerState skeletonSpawner;

namespace {

constexpr int kCountdownMessageId = 9;

void LogSpawner(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, text)); }

bool SkeletonsEnabled() {
    // Peeking does not insist on a manager: without one, skeletons count as switched off.
    MonstersManager* monsters = MonstersManager::PeekInstance();
    return monsters && monsters->IsCreatureEnabled(HashStringBase<32>("skeleton"));
}

void Post(int id, const std::string& text, int category) { Messager::Instance()->AddMessage(id, text, category); }

}  // namespace

void LoadSkeletonSpawnerParams(const engXmlNode& node) {
    if (!node.IsValid()) return;
    SkeletonSpawnerState& s = skeletonSpawner;
    s.period = ReadParamFloat(node, "params/spawn_time", 0.0f);
    s.countdown = s.period;
    s.riseMax = ReadChildValueInt(node, "params/reborn_max", 50);
    s.shielderChance = ReadParamPercent(node, "params/shielder_chance");
    s.builderChance = ReadParamPercent(node, "params/builder_chance");
    s.nightPending = false;
    s.riseCount = 0;
    s.quietReported = false;
    // Without a positive period the countdown would count as run out at
    // every tick and raise skeletons every frame.
    if (!(s.period > 0.0f)) {
        // The test above is written as a negation so that a period that is not a number is caught
        // too.
        LogSpawner("Skeleton spawner: \"spawn_time\" is not above 0, the graves stay quiet.");
        s.quietReported = true;
    }
}

std::vector<vec2<int>> CollectGravesByHomeDistance() {
    std::vector<vec2<int>> graves;
    BlocksManager* blocks = BlocksManager::PeekInstance();
    World* world = CurrentWorld;
    if (!blocks || !world) return graves;
    blocks->CollectCellsWithProperty(PROPERTY_GRAVE, graves);
    const int home = world->trackedCell.x;
    // Distance is counted in columns only: with home at 50, graves in columns 47 and 53 tie,
    // however deep they lie.
    std::stable_sort(graves.begin(), graves.end(), [home](const vec2<int>& a, const vec2<int>& b) {
        return std::abs(a.x - home) < std::abs(b.x - home);
    });
    return graves;
}

Creature* CreateRandomSkeleton(const vec2<int>& cell) {
    const char* type = "skeleton";
    // The builder roll happens only after the shielder roll failed. With chances of 20 and 30,
    // about 20% become shielders, 30% of the other 80%, so 24%, builders, and 56% stay plain.
    if (skeletonSpawner.shielderChance > static_cast<float>(RandomRange(0, 99)))
        type = "skeleton_shielder";
    else if (skeletonSpawner.builderChance > static_cast<float>(RandomRange(0, 99)))
        type = "skeleton_builder";
    return MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type), &cell, 1);
}

void StartRiseFromGrave(Creature* skeleton, const vec2<int>& grave, bool single) {
    if (!skeleton) return;
    skeleton->animations.clear();
    skeleton->idle = false;
    const int s = skeleton->CellSize();
    const int h = skeleton->height;
    const float x = static_cast<float>(grave.x * s) + static_cast<float>(s) * 0.5f;
    // The body starts one full height too low, with its top on the grave cell's lower edge. With
    // cells of 32 and a height of 40, the centre starts 36 below the cell's centre and ends 4
    // above it, feet on that edge.
    const float y = static_cast<float>(grave.y * s) + static_cast<float>(s) * 0.5f + static_cast<float>(s / 2) +
                    static_cast<float>(h / 2);
    // It starts invisible, and the fade runs alongside the move for the same second.
    skeleton->tint.a = 0;
    skeleton->AddAnimation(new AniMove(1.0f, vec2<float>(x, y), vec2<float>(x, y - static_cast<float>(h))), -1.0f,
                           false);
    skeleton->AddAnimation(new AniFadeIn(1.0f), -1.0f, false);
    skeleton->StartTimedAction(2.0f, 0, 0, false);
    skeleton->falls = 0;
    if (single)
        skeleton->drawLayer = SkeletonCreature::LAYER_RISING;
    else
        skeleton->movesByVelocity = 0;
}

void RiseSkeletonFromNearestGrave() {
    const std::vector<vec2<int>> graves = CollectGravesByHomeDistance();
    if (graves.empty()) return;
    // A creation that failed gives null, which the rise ignores.
    StartRiseFromGrave(CreateRandomSkeleton(graves.front()), graves.front(), true);
}

void UpdateSkeletonSpawner(float dt) {
    World* world = CurrentWorld;
    // These tests stand before the clock, so the countdown rests while skeletons are disabled or
    // the world has no horizon row above 0.
    if (!world || world->horizonRow <= 0 || !SkeletonsEnabled()) return;
    SkeletonSpawnerState& s = skeletonSpawner;
    if (!s.Run(dt, "To spawn skeletons remains: %1 sec", kCountdownMessageId,
               "Skeleton spawner: no positive \"spawn_time\", the graves stay quiet."))
        return;
    const std::vector<vec2<int>> graves = CollectGravesByHomeDistance();
    AIManager* board = AIManager::PeekInstance();
    const int living = board ? board->CountLivingWorkers() : 0;
    // With 7 living workers and 4 graves, 4 rise; with 2 workers, only the 2 nearest graves open.
    // Without a manager the count is 0 and nobody rises.
    const int n = std::min(living, static_cast<int>(graves.size()));
    for (int i = 0; i < n; ++i) StartRiseFromGrave(CreateRandomSkeleton(graves[i]), graves[i], false);
    // The night is used up even when nothing rose, so the tick does not try again at once.
    s.nightPending = false;
    if (n < 1) {
        Post(-1, "No skeletons spawned.", 8);
    } else {
        std::string line = "%1 skeletons spawned.";
        Post(-1, FormatArgInt(line, n), 4);
    }
}

void SaveSkeletonSpawnerState(engFile& stream) {
    WriteUInt8(stream, skeletonSpawner.nightPending ? 1 : 0);
    WriteFloat(stream, skeletonSpawner.countdown);
    WriteInt32(stream, skeletonSpawner.riseCount);
    // The loader reads the marker under the same stream test; both sides must change together.
    if (stream.IsValid()) WriteInt32(stream, CreatureSpawners::MARKER);
}

bool LoadSkeletonSpawnerState(engFile& stream) {
    // Everything is read into locals first, and the running state is replaced only after the last
    // check, so a failed load leaves it as it was.
    uint8_t pending = 0;
    float countdown = 0.0f;
    int32_t riseCount = 0;
    if (!ReadUInt8(stream, &pending) || !ReadFloat(stream, &countdown)) {
        LogSpawner("Skeleton spawner: short state record.");
        return false;
    }
    // Records before version 28 hold no rise count, and the current one then stays.
    if (SaveVersion >= 28 && !ReadInt32(stream, &riseCount)) {
        LogSpawner("Skeleton spawner: short state record.");
        return false;
    }
    // Subtracting time from such a value would never bring it to an ordinary number again.
    if (!std::isfinite(countdown)) {
        LogSpawner("Skeleton spawner: the saved countdown is not a number.");
        return false;
    }
    if (stream.IsValid()) {
        int32_t marker = 0;
        if (!ReadInt32(stream, &marker)) {
            LogSpawner("Skeleton spawner: short state record.");
            return false;
        }
    }
    skeletonSpawner.nightPending = pending != 0;
    skeletonSpawner.countdown = countdown;
    if (SaveVersion >= 28) skeletonSpawner.riseCount = riseCount;
    return true;
}

// One frame of what the World owns: block effects, the day and night cycle,
// blinks, emitters, cell sounds, cell orders, expiring blocks, dynamic and
// world objects.
#include "data/BlockType.h"
#include "data/Border.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "creatures/TargetCellIndex.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/media/engParticleEmitterRef.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/nature/Trees.h"

namespace {

void AdvanceEmitter(engParticleEmitterRef* emitter, float dt) {
    if (emitter) emitter->Update(dt);
}

// Unordered removal: the last record fills the gap.
template <class T>
void RemoveAt(std::vector<T>& list, size_t i) {
    if (i + 1 != list.size()) list[i] = std::move(list.back());
    list.pop_back();
}

}  // namespace

void World::AddBlink(const vec2<int>& cell, int value) {
    const Config* config = Config::Instance();
    blinks.push_back({cell.x, cell.y, config->blinktime, 2 * config->blinkcount, static_cast<uint8_t>(value)});
}

void World::Update(float dt) {
    blockEffects.Update(dt);
    if (gameMode) UpdateDayCycle(dt);
    UpdateBlinks(dt);

    for (BlockType* type : drawnBlockTypes) {
        if (!type) continue;
        AdvanceEmitter(type->effectEmitter.get(), dt);
        AdvanceEmitter(type->secondEffectEmitter.get(), dt);
        if (type->border) type->border->Update(dt);
    }
    for (engParticleEmitterRef* emitter : highlightEmitters) AdvanceEmitter(emitter, dt);
    effectThrottle -= dt;
    for (ResourceGlowRecord& glow : resourceGlows) {
        AdvanceEmitter(glow.emitter, dt);
        glow.seen = 0;
    }

    UpdateCellSounds();
    UpdateCellOrders(dt);
    UpdateScheduledRemovals();
    if (!previewMode) UpdateFalling(dt);

    for (size_t i = 0; i < dynamicObjects.size();) {
        DynamicEntity* object = dynamicObjects[i].Get();
        if (object) object->Update(dt);
        if (!object || !object->visible) {
            dynamicCells.Remove(object);
            RemoveAt(dynamicObjects, i);
        } else {
            dynamicCells.File(object, DynamicObjectCell(*object));
            ++i;
        }
    }
    fallChecks.clear();

    slowUpdateTimer -= dt;
    UpdateObjects(dt);
    UpdateFlyAwayers(dt);
    if (slowUpdateTimer <= 0.0f) slowUpdateTimer = 1.0f;
    if (gameMode && trees) trees->Update(dt);
    if (gameMode && houses) houses->Update(dt);
}

void World::UpdateBlinks(float dt) {
    const float interval = Config::Instance()->blinktime;
    for (size_t i = 0; i < blinks.size();) {
        BlinkRecord& blink = blinks[i];
        blink.timeLeft -= dt;
        if (blink.timeLeft <= 0.0f) {
            blink.timeLeft = interval;
            --blink.togglesLeft;
        }
        if (blink.togglesLeft < 1)
            RemoveAt(blinks, i);
        else
            ++i;
    }
}

bool World::ReceiveBlockShake(const uint8_t* data, size_t size) {
    BlockShakeMessage message;
    if (!message.Read(data, size) || !IsInGrid(message.cell.x, message.cell.y)) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "World::ReceiveBlockShake() record refused (" +
                                                     std::to_string(size) + " bytes, or a cell outside the level)"));
        return false;
    }
    blockEffects.Add(message.cell, Ref<BAEQuake>(new BAEQuake(message.targets)));
    return true;
}

void World::UpdateCellSounds() {
    Frustum* frustum = Frustum::Instance();
    const float half = static_cast<float>(blockSize / 2);
    auto centreOf = [&](const CellSoundRecord& record) {
        return vec2<float>(static_cast<float>(record.cellX * blockSize) + half,
                           static_cast<float>(record.cellY * blockSize) + half);
    };
    for (size_t i = 0; i < cellSounds.size();) {
        CellSoundRecord& record = cellSounds[i];
        SoundInstance* instance = record.instance.Get();
        const vec2<float> centre = centreOf(record);
        const float point[2] = {centre.x, centre.y};
        // A voice still fading in stays: ambient voices start that way, and
        // dropping them here would silence every ambient cell sound at once.
        const bool fadingOut = instance && instance->state == SoundInstance::FADING_OUT;
        if (instance && frustum->IsPointVisible(point) && !record.stopRequested && !fadingOut) {
            ++i;
            continue;
        }
        if (instance) {
            const CellSoundRecord* other = nullptr;
            if (instance->sound && instance->sound->ambient)
                for (size_t j = 0; j < cellSounds.size() && !other; ++j)
                    if (j != i && cellSounds[j].instance.Get() == instance) other = &cellSounds[j];
            if (other)
                instance->position = centreOf(*other);
            else
                Sounds::Instance()->StopInstance(instance, 2.0f);
        }
        RemoveAt(cellSounds, i);
    }
}

void World::UpdateScheduledRemovals() {
    for (size_t i = 0; i < scheduledRemovals.records.size(); ++i) {
        ScheduledRemovalRecord& record = scheduledRemovals.records[i];
        const vec2<int> cell = IndexToCell(record.cellIndex);
        if (GameClock > record.removeAt - 1.0f && !record.warned) {
            record.warned = 1;
            const vec2<float> centre = CellCenter(cell);
            Effecter::Instance()->Spawn("tile_break_ground", centre, 0, 0, 3.0f, 93, 0.0f, 1, 1, 0.0f, 0.0f);
        }
        if (GameClock <= record.removeAt) continue;
        if (GetBlockIndexAt(cell.x, cell.y) == record.typeIndex)
            SetBlock(cell.x, cell.y, -1, true);
        else if (GetBackBlockIndexAt(record.cellIndex) == record.typeIndex)
            SetBackBlock(cell.x, cell.y, -1);
        EraseScheduledRemoval(i);
        // At most one block expires per frame.
        return;
    }
}

void World::EraseScheduledRemoval(size_t position) {
    ScheduledRemovals& removals = scheduledRemovals;
    if (position >= removals.records.size()) return;
    removals.index.erase(removals.records[position].cellIndex);
    removals.records.erase(removals.records.begin() + static_cast<std::ptrdiff_t>(position));
    for (auto& entry : removals.index)
        if (entry.second > static_cast<int32_t>(position)) --entry.second;
}

void World::UpdateObjects(float dt) {
    const bool slowTick = slowUpdateTimer <= 0.0f;
    // Traps find their targets by cell: one index for all of them this frame.
    // A target an object moves into a trap's cell meanwhile is struck the
    // next frame.
    struct FrameOfTargets {
        FrameOfTargets() { TargetCellIndex::Shared().BeginFrame(); }
        ~FrameOfTargets() { TargetCellIndex::Shared().EndFrame(); }
    } frame;
    for (size_t i = 0; i < objects.size();) {
        ItemEntity* object = objects[i].Get();
        if (!object) {
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        object->Update(dt);
        // Objects keep their own second in Update; this call is the World's
        // beat, handed the frame's time.
        if (slowTick) object->TickSecond(dt);
        if (object->removed) {
            object->removeCountdown -= dt;
            if (object->removeCountdown <= 0.0f) {
                RemoveObject(object);
                objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
}

void World::UpdateFlyAwayers(float dt) {
    for (size_t i = 0; i < flyAwayers.size();) {
        FlyAwayer* text = flyAwayers[i].Get();
        if (!text || !text->Update(dt)) {
            flyAwayers.erase(flyAwayers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void World::DrawFlyAwayers() {
    if (flyAwayers.empty()) return;
    for (const Ref<FlyAwayer>& text : flyAwayers)
        if (text) text->Draw(scroll.x, scroll.y);
    // The texts tint the engine; what the layer draws next is not theirs.
    if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
}

// What goes with a world object when the World drops it: its work order,
// its light, and, in a network game, the peer's copy.
void World::RemoveObject(ItemEntity* object) {
    AIManager* board = AIManager::Instance();
    if (CharTask* task = board->FindTaskOfObject(object)) board->RemoveTask(task);
    if (object->item && object->item->light > 0) {
        const int light = FindStaticLight(object->GetCell());
        if (light >= 0) RemoveStaticLight(light);
    }
    // A peer's copy is that peer's to remove; the kinds never announced are
    // not removed on the peer either.
    if (Game::InNetworkGame() && !object->localOnly && !object->remote &&
        !(object->item && HasAnyProperty(*object->item, {PROPERTY_SIGN, PROPERTY_USER_ENTITY, PROPERTY_MAGIC_HORN}))) {
        EnemyBuildingRecord record;
        record.identifier = static_cast<int32_t>(object->id);
        record.mode = 1;
        enemyBuildings.push_back(record);
    }
}

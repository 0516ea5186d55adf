/*
 * Runs particle effects in a vector of slots whose index is the handle given to callers. Spawn
 * fills a slot, Update ages it, steps its emitter, stops it and finally frees it, and DrawLayer or
 * DrawEffect puts it on screen under the world's scroll and zoom. Slots are never shifted, so a
 * handle keeps its place while its effect lives; once the effect is released the same number can
 * be given to a new one. Handles outside the vector are ignored or count as finished.
 */
#include "session/Effecter.h"

#include <algorithm>

#include "data/BlockType.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/Matrix3.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "world/World.h"

namespace {

// The world-to-screen transform: translate by scroll, then scale by zoom.
Matrix3 WorldTransform(const vec2<float>& scroll) {
    const float zoom = Scale::Instance()->GetZoom();
    Matrix3 m;
    m.m00 = zoom;
    m.m11 = zoom;
    // Scroll is multiplied by zoom because it is in world pixels: a point at x = 100 with scroll
    // -40 and zoom 2 lands at (100 - 40) * 2 = 120.
    m.m02 = scroll.x * zoom;
    m.m12 = scroll.y * zoom;
    return m;
}

}  // namespace

Effecter::~Effecter() {
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].emitter) continue;
        slots[i].emitter->Clear();
        slots[i].emitter->Release();
        delete slots[i].emitter;
        slots[i].emitter = nullptr;
    }
}

EffectSlot* Effecter::Slot(int handle) {
    return handle >= 0 && static_cast<size_t>(handle) < slots.size() ? &slots[static_cast<size_t>(handle)] : nullptr;
}

const EffectSlot* Effecter::Slot(int handle) const {
    return handle >= 0 && static_cast<size_t>(handle) < slots.size() ? &slots[static_cast<size_t>(handle)] : nullptr;
}

bool Effecter::OutOfView(const EffectSlot& slot) const {
    // An effect that is not culled counts as in view wherever it is, and so keeps being stepped
    // and drawn.
    if (!slot.cull) return false;
    const float point[2] = {slot.position.x, slot.position.y};
    return !Frustum::Instance()->IsPointVisible(point);
}

int Effecter::Spawn(const std::string& name, const vec2<float>& position, int looping, int ownerDrawn, float stopTime,
                    int layer, float fadeIn, int cull, int lit, float fadeOut, float removalTime, float scale) {
    engParticleEmitterRef* emitter = engParticleManager::Instance()->CreateEmitter(name.c_str());
    // Checked before a slot is touched, so a failed load leaves the slots and the cursor as they
    // were.
    if (!emitter) return -1;
    EffectSlot slot;
    slot.emitter = emitter;
    slot.looping = looping != 0;
    slot.ownerDrawn = ownerDrawn != 0;
    slot.position = position;
    slot.layer = layer;
    slot.fadeIn = fadeIn;
    slot.fadeOut = fadeOut;
    slot.cull = cull != 0;
    slot.lit = lit != 0;
    slot.stopTime = stopTime;
    // With the default, a stop time of 2 s gives removal at 5 s, which leaves the last particles 3
    // s to die out.
    slot.removalTime = removalTime != 0.0f ? removalTime : stopTime + 3.0f;
    slot.active = true;
    slot.scale = scale;
    emitter->Start(position);

    int index = -1;
    if (!slots.empty()) {
        // Slots can have been popped since the last search, which may leave the cursor past the
        // end; it then starts again from 0.
        if (cursor < 0 || static_cast<size_t>(cursor) >= slots.size()) cursor = 0;
        for (; static_cast<size_t>(cursor) < slots.size(); ++cursor) {
            if (slots[static_cast<size_t>(cursor)].active) continue;
            index = cursor;
            break;
        }
    }
    if (index >= 0) {
        // Overwriting the whole slot is sound because Release has already deleted the old emitter
        // and cleared the pointer.
        slots[static_cast<size_t>(index)] = slot;
        return index;
    }
    slots.push_back(slot);
    return static_cast<int>(slots.size()) - 1;
}

void Effecter::Stop(int handle, int fadeSteps, float extraTime) {
    EffectSlot* slot = Slot(handle);
    if (!slot || !slot->active || !slot->emitter || slot->stopping) return;
    if (fadeSteps < 1)
        slot->emitter->Clear();
    else
        slot->emitter->Stop(fadeSteps);
    // Set here so that Update does not stop the emitter a second time when the stop time passes.
    slot->stopping = true;
    // A looping effect never reaches the timed end in Update, so it becomes a timed one with
    // removal counted from now: stopped at 12 s with extraTime 3, it goes at 15 s. Other effects
    // keep the removal time they were spawned with.
    if (slot->looping) {
        slot->looping = false;
        slot->stopTime = 0.0f;
        slot->removalTime = slot->elapsed + extraTime;
    }
}

void Effecter::Rewind(int handle, float seconds) {
    EffectSlot* slot = Slot(handle);
    if (!slot) return;
    // The floor keeps the fade-in from being replayed: with a fade-in of 1 s, taking 3 s off an
    // elapsed 5 gives 2, and taking 3 off an elapsed 3 gives 1, not 0.
    slot->elapsed = std::max(slot->elapsed - seconds, slot->fadeIn);
}

void Effecter::MoveTo(int handle, const vec2<float>& position) {
    EffectSlot* slot = Slot(handle);
    if (!slot) return;
    slot->position = position;
    slot->cull = true;
    // Move takes an offset, hence the difference from the emitter's own position.
    if (slot->emitter) slot->emitter->Move(position - slot->emitter->position);
}

void Effecter::SetPosition(int handle, const vec2<float>& position) {
    EffectSlot* slot = Slot(handle);
    if (!slot) return;
    slot->position = position;
    slot->cull = false;
    if (slot->emitter) slot->emitter->position = position;
}

bool Effecter::IsFinished(int handle) const {
    const EffectSlot* slot = Slot(handle);
    if (!slot || !slot->active || !slot->emitter) return true;
    if (slot->looping) return false;
    if (slot->stopping) return true;
    // A new emitter may have no particles yet, so an empty one counts as burnt out only after its
    // first second.
    return slot->emitter->GetLiveCount() == 0 && slot->elapsed > 1.0f;
}

bool Effecter::IsActive(int handle) const {
    const EffectSlot* slot = Slot(handle);
    return slot && slot->active;
}

void Effecter::Release(size_t index) {
    EffectSlot& slot = slots[index];
    if (slot.emitter) {
        slot.emitter->Clear();
        slot.emitter->Release();
        delete slot.emitter;
        slot.emitter = nullptr;
    }
    slot.active = false;
    // Only the last slot is removed from the vector. One in the middle stays as a free slot, since
    // erasing it would shift the handles of the effects behind it.
    if (index + 1 == slots.size()) slots.pop_back();
}

void Effecter::Update(float dt) {
    for (size_t i = 0; i < slots.size();) {
        EffectSlot& slot = slots[i];
        if (!slot.active || !slot.emitter) {
            ++i;
            continue;
        }
        // Time runs on outside the view too, so an effect that is culled still stops and is
        // removed on schedule.
        slot.elapsed += dt;
        slot.emitter->SetScale(slot.scale);
        if (!OutOfView(slot)) {
            const int state = slot.emitter->GetState();
            if (state == engParticleEmitterRef::PLAYING || state == engParticleEmitterRef::STOPPING)
                slot.emitter->Update(dt);
        }
        if (!slot.looping) {
            if (!slot.stopping && slot.elapsed >= slot.stopTime) {
                const int fps = g_Engine ? g_Engine->GetIntValue(IEngine::VALUE_FPS) : 0;
                // Emitter fades are counted in steps, so seconds are converted with the frame
                // rate: 0.5 s at 60 frames per second gives 30 steps. Without a fade-out time the
                // emitter gets one second's worth.
                const float steps = slot.fadeOut > 0.0f ? static_cast<float>(fps) * slot.fadeOut : static_cast<float>(fps);
                slot.emitter->Stop(static_cast<int>(steps));
                slot.stopping = true;
            }
            if (slot.elapsed >= slot.removalTime) {
                Release(i);
                // The index stays: the slot is now either popped, which ends the loop, or inactive
                // and skipped on the next pass. The slot reference must not be used after Release.
                continue;
            }
        }
        ++i;
    }
}

void Effecter::DrawLayer(int layer, const vec2<float>& scroll) {
    bool transformMade = false;
    Matrix3 transform;
    for (EffectSlot& slot : slots) {
        if (!slot.active || !slot.emitter || slot.ownerDrawn || slot.layer != layer || OutOfView(slot)) continue;
        // Built for the first effect that is really drawn and reused for the rest, so a layer with
        // nothing to show costs no matrix.
        if (!transformMade) {
            transform = WorldTransform(scroll);
            transformMade = true;
        }
        float d = 1.0f;
        if (slot.lit && CurrentWorld && CurrentWorld->blockSize > 0) {
            const vec2<int> cell(static_cast<int>(slot.position.x) / CurrentWorld->blockSize,
                                 static_cast<int>(slot.position.y) / CurrentWorld->blockSize);
            const TBaseColor3<int> light =
                CurrentWorld->LightColorAtCell(cell, CurrentWorld->GetCellFlags(CurrentWorld->CellIndex(cell.x, cell.y)));
            // The brightest channel sets the dimming: a light of (51, 20, 10) gives 51 / 255 =
            // 0.2.
            d = std::clamp(static_cast<float>(std::max({light.r, light.g, light.b})) / 255.0f, 0.0f, 1.0f);
        }
        // Rises linearly from 0; the comparison also rules out division by a fade-in of 0, as
        // elapsed is not negative here.
        if (!slot.stopping && slot.fadeIn > slot.elapsed) d *= slot.elapsed / slot.fadeIn;
        // Without a fade-out time there is nothing to fade over.
        if (slot.stopping && slot.fadeOut > 0.0f && slot.elapsed < slot.stopTime + slot.fadeOut)
            d *= 1.0f - (slot.elapsed - slot.stopTime) / slot.fadeOut;
        slot.emitter->SetAlpha(std::clamp(d, 0.0f, 1.0f));
        slot.emitter->DrawTransformed(transform);
    }
}

void Effecter::DrawEffect(int handle) {
    EffectSlot* slot = Slot(handle);
    if (!slot || !slot->active || !slot->emitter || !CurrentWorld) return;
    // Owner-drawn effects are left out entirely when detail is switched off.
    if (!Scale::Instance()->ShowDetail() || OutOfView(*slot)) return;
    slot->emitter->DrawTransformed(WorldTransform(CurrentWorld->scroll));
}

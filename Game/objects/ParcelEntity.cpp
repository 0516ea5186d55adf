/*
 * Moves a falling item and builds the parachuted parcel on top of it. DynamicItemEntity::Update
 * applies acceleration, water drag and collision until landed is set. ParcelEntity::Update runs
 * that step first, then drives the rotation, offset and fade through its animation container: it
 * sways in the air, levels out at touchdown and releases the parachute once landed. Render reads
 * the resulting angle, offset and colour.
 */
#include "objects/ParcelEntity.h"

#include <algorithm>
#include <cmath>

#include "data/Item.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/iqMPImage.h"
#include "objects/CollisionManager.h"
#include "objects/DynamicEntity.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "session/ValueAnimations.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// Falls back to 40 when there is no world or its block size is not positive.
int CellSize() { return CurrentWorld && CurrentWorld->blockSize > 0 ? CurrentWorld->blockSize : 40; }

bool ReadFlag(engFile& stream, bool& out) {
    uint8_t byte = 0;
    if (!ReadUInt8(stream, &byte)) return false;
    out = byte != 0;
    return true;
}

// Each animation's owner pointer is cleared before the list lets go of it, because another holder
// of the reference could outlive this container.
void StopAnimations(AnimationContainer& container) {
    for (Ref<AnimationBase>& animation : container.animations) animation->owner = nullptr;
    container.animations.clear();
}

}  // namespace

DynamicItemEntity::DynamicItemEntity(const Item* type) : ItemEntity(type) { bounds.SetCentreSize(position, extent); }

void DynamicItemEntity::SetExtent(float w, float h) {
    extent = vec2<float>(w, h);
    bounds.SetCentreSize(bounds.centre, extent);
}

// The result of the base update is not used: this method returns true on every path. Once landed,
// only the base part still runs.
bool DynamicItemEntity::Update(float dt) {
    ItemEntity::Update(dt);
    if (landed) return true;
    World* world = CurrentWorld;
    if (!world) return true;
    const Water* water = Water::PeekInstance();
    const int column = cell.x;
    // Tested at the position before the move; the sub-row read further down belongs to the
    // position after it.
    const bool inWater = water && water->TestSubLevel(column, water->PixelToSubRow(position).y, false);
    if (acceleration.x != 0.0f || acceleration.y != 0.0f) {
        // Water leaves an eighth of the acceleration. A parcel at 100 gains 12.5 per second in
        // water, so from rest it needs 2.4 seconds to reach its limit of 30, against 0.3 in air.
        const float f = inWater ? 0.125f : 1.0f;
        velocity.x += acceleration.x * dt * f;
        velocity.y += acceleration.y * dt * f;
    }
    velocity.y = std::min(velocity.y, maxFallSpeed);
    SetPosition(position.x + velocity.x * dt, position.y + velocity.y * dt);
    // Keeps the current box size instead of the extent, so the smaller box set by PlaceBox
    // survives the move.
    bounds.SetCentreSize(position, bounds.size);
    fallDistance += velocity.y * dt;

    const int subRow = water ? water->PixelToSubRow(position).y : 0;
    if (inWater && water && water->TestSubLevel(column, subRow + 1, false)) {
        splashEffect = -1;
    } else if (inWater) {
        SplashOnWater(splashEffect, dropSound, fallDistance, position, true);
        // While this branch is taken the fall is held to a third of the limit, which is 10 for a
        // parcel.
        velocity.y = std::min(velocity.y, maxFallSpeed / 3.0f);
    } else {
        splashEffect = -1;
    }

    vec2<float> depth;
    vec2<int> normal;
    if (!CollideBody(bounds, cell, depth, normal, world, false, nullptr, false, true) ||
        (normal.x == 0 && normal.y == 0))
        return true;
    if (!SoundPlaying(dropSound))
        if (Sounds* sounds = Sounds::PeekInstance()) dropSound = sounds->PlayByName("item_default_drop", position);
    // Moves the body out of the overlap along the normal: normal.y of 1 with a depth of 3 changes
    // y by -3. The box must follow, or the next collision test would start from the old place.
    SetPosition(position.x - static_cast<float>(normal.x) * depth.x,
                position.y - static_cast<float>(normal.y) * depth.y);
    bounds.SetCentreSize(position, bounds.size);
    // Only a push from below ends the fall: a slope that shoves it sideways
    // lets it fall on.
    if (normal.y != 0 && depth.y != 0.0f) {
        fallDistance = 0.0f;
        landed = true;
    }
    return true;
}

bool DynamicItemEntity::SaveOwn(engFile& stream) const {
    return WriteUInt8(stream, landed ? 1 : 0) && WriteFloat(stream, velocity.x) && WriteFloat(stream, velocity.y) &&
           WriteInt32(stream, drawLayer) && WriteFloat(stream, acceleration.x) && WriteFloat(stream, acceleration.y);
}

bool DynamicItemEntity::LoadOwn(engFile& stream) {
    if (!ReadFlag(stream, landed) || !ReadFloat(stream, &velocity.x) || !ReadFloat(stream, &velocity.y) ||
        !ReadInt32(stream, &drawLayer) || !ReadFloat(stream, &acceleration.x) || !ReadFloat(stream, &acceleration.y))
        return false;
    // An infinite or NaN value would spread into the position at the next step, so such a record
    // is refused.
    for (float value : {velocity.x, velocity.y, acceleration.x, acceleration.y})
        if (!std::isfinite(value)) return false;
    return true;
}

bool DynamicItemEntity::Save(engFile& stream) const { return SaveOwn(stream) && ItemEntity::Save(stream); }

bool DynamicItemEntity::Load(engFile& stream) {
    if (!LoadOwn(stream) || !ItemEntity::Load(stream)) return false;
    // The box is not stored; it is rebuilt from the loaded position and the full extent.
    bounds.SetCentreSize(position, extent);
    return true;
}

ParcelEntity::ParcelEntity(const Item* type) : DynamicItemEntity(type) {
    acceleration = vec2<float>(0.0f, 100.0f);
    maxFallSpeed = 30.0f;
    swayDirection = RandomUnit() < 0.5f ? -1 : 1;
}

// SetExtent and the base Load both give the box the full extent, so it has to be halved again
// after them. An extent of 60 by 40 gives a box of 30 by 20.
void ParcelEntity::PlaceBox() { bounds.SetCentreSize(position, vec2<float>(extent.x / 2.0f, extent.y / 2.0f)); }

bool ParcelEntity::Update(float dt) {
    // Must come before the base update, which collides with this box.
    PlaceBox();
    UpdateAnimations(dt);
    DynamicItemEntity::Update(dt);
    // A new swing is added only when the previous pair has ended. The angle goes out to 16 on one
    // side and back to 0, and the next pair takes the other side. The 1.5 passed along with the
    // return equals the duration of the outward swing; change them together.
    if (!touchedDown && !IsAnimating()) {
        Ref<AniSineOutRotate> out(new AniSineOutRotate(static_cast<float>(swayDirection) * 16.0f));
        out->duration = 1.5f;
        AddAnimation(out.Get(), 0.0f, false);
        AddAnimation(new AniSineInRotate(0.0f, 1.5f), 1.5f, false);
        swayDirection = static_cast<int8_t>(-swayDirection);
    }
    if (!touchedDown) {
        const World* world = CurrentWorld;
        // Looks at the cell under the parcel, apart from the collision result in landed, so the
        // sway can stop before the fall itself is over.
        if (!world || !world->IsBlocked(cell.x, cell.y + 1, false, false, cell)) return true;
        touchedDown = true;
        // The running sway must go first, or it would compete with the levelling rotation for the
        // angle.
        StopAnimations(*this);
        AddAnimation(new AniRotate(0.0f, 1.0f), 0.0f, false);
        return true;
    }
    // Opening waits for both the end of the fall and the end of the levelling, and opened lets it
    // happen only once. The parachute then sinks by one cell while it fades.
    if (landed && !opened && !IsAnimating()) {
        opened = true;
        StopAnimations(*this);
        AddAnimation(new AniMove(1.0f, vec2<float>(), vec2<float>(0.0f, static_cast<float>(CellSize()))), 0.0f, false);
        AddAnimation(new AniFadeOut(1.0f), 0.0f, false);
    }
    return true;
}

void ParcelEntity::Render(const vec2<float>& scroll) {
    if (!visible || !item || item->images.empty()) return;
    iqMPImage* parachute = item->images[0].Get();
    if (!parachute || !parachute->Load()) return;
    const vec2<int> size = parachute->GetSize();
    if (size.x <= 0) return;
    const float scale = extent.x / static_cast<float>(size.x);
    const float offsetY = item->offsetY;
    const vec2<float> pivot(position.x + scroll.x, position.y + scroll.y + offsetY);
    // After opening, the parachute is still drawn until its last animation ends.
    if (!opened || IsAnimating()) {
        uint8_t r = 255, g = 255, b = 255, a = 255;
        if (g_Engine) {
            g_Engine->GetColor(&r, &g, &b, &a);
            g_Engine->SetColor(color.r, color.g, color.b, color.a);
        }
        // Unscaled offset of the picture's centre from the pivot: its top
        // hangs 70 scaled pixels above, moved by the container's offset.
        const vec2<float> centre(
            AnimationContainer::position.x / scale,
            (AnimationContainer::position.y - 70.0f * scale) / scale + static_cast<float>(size.y) / 2.0f);
        // With scale 0.5, a container offset of 20 and a picture 200 high, centre.y is (20 - 35) /
        // 0.5 + 100 = 70. The engine's colour is restored right after this, so the parachute's
        // fade does not tint the box drawn next.
        parachute->DrawTransformed(pivot.x, pivot.y, angle, vec2<float>(scale, scale), centre, 0);
        if (g_Engine) g_Engine->SetColor(r, g, b, a);
    }
    if (item->images.size() >= 2 && item->images[1])
        item->images[1]->DrawRotatedScaled(pivot.x, pivot.y, angle, vec2<float>(scale, scale), 0);
}

bool ParcelEntity::Save(engFile& stream) const {
    bool ok = true;
    if (stream.IsValid()) {
        const World* world = CurrentWorld;
        // The name's hash is stored because an index would point elsewhere if the resource table
        // changed order. Content outside the table is written as 0.
        const uint32_t hash = world && content >= 0 && static_cast<size_t>(content) < world->resources.size()
                                  ? world->resources[static_cast<size_t>(content)].name.hash
                                  : 0;
        ok = WriteUInt32(stream, hash);
    }
    return ok && WriteUInt8(stream, opened ? 1 : 0) && DynamicItemEntity::Save(stream);
}

bool ParcelEntity::Load(engFile& stream) {
    if (SaveVersion >= 93) {
        uint32_t hash = 0;
        if (stream.IsValid()) {
            if (!ReadUInt32(stream, &hash)) return false;
            const int found = CurrentWorld ? CurrentWorld->FindResourceIndexByHash(hash) : -1;
            // An unknown hash leaves content as it was instead of failing the load.
            if (found >= 0) content = found;
        }
    } else if (!ReadInt32(stream, &content)) {
        return false;
    }
    if (!ReadFlag(stream, opened) || !DynamicItemEntity::Load(stream)) return false;
    // The base Load has just set the box to the full extent.
    PlaceBox();
    return true;
}

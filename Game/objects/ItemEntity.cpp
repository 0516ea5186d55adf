#include "objects/ItemEntity.h"

#include <cstdlib>

#include "framework/core/StreamHelpers.h"
#include "session/GameSaveHeader.h"
#include "world/WorldObjectList.h"

bool ItemEntity::BlocksDigBelow(const vec2<int>& at) const {
    if (!item || !item->bits.Has(PROPERTY_NODIG_UNDER)) return false;
    const vec2<int> own = GetCell();
    const int radius = static_cast<int>(item->GetFloat(PROPERTY_NODIG_UNDER, 1.0f, 0.0f));
    return at.y == own.y + 1 && std::abs(at.x - own.x) <= radius;
}

bool ItemEntity::HasPropertyAtCell(const vec2<int>& at, int id) const {
    return id >= 0 && id < PROPERTY_ID_COUNT && item && OccupiesCell(at) && item->bits.Has(id);
}

void ItemEntity::CellsChanged() {
    if (indexList_) indexList_->Reindex(this);
}

bool ItemEntity::Save(engFile& stream) const {
    bool ok = WriteUInt8(stream, falling) && WriteFloat(stream, fallDelay) && WriteInt32(stream, blockIndex) &&
              WriteUInt8(stream, storedFlag2);
    if (ok && stream.IsValid()) ok = WriteInt32(stream, SAVE_END_MARKER);
    return ok && SaveEntity(stream);
}

bool ItemEntity::Load(engFile& stream) {
    if (SaveVersion > 23 && (!ReadUInt8(stream, &falling) || !ReadFloat(stream, &fallDelay))) return false;
    if (SaveVersion > 50 && (!ReadInt32(stream, &blockIndex) || !ReadUInt8(stream, &storedFlag2))) return false;
    if (SaveVersion >= 67 && SaveVersion <= 153 && !ReadUInt32(stream, &id)) return false;
    int32_t marker = 0;
    if (stream.IsValid() && !ReadInt32(stream, &marker)) return false;
    return LoadEntity(stream);
}

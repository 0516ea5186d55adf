#include "creatures/CanDigs.h"

#include "framework/core/StreamHelpers.h"
#include "session/GameSaveHeader.h"

bool CanDigs::Save(engFile& stream) {
    bool ok = WriteInt32(stream, value);
    ok = WriteUInt8(stream, starting) && ok;
    ok = WriteInt32(stream, blockType) && ok;
    ok = WriteUInt8(stream, flag) && ok;
    ok = WriteInt32(stream, digCell.x) && ok;
    ok = WriteInt32(stream, digCell.y) && ok;
    return ok;
}

bool CanDigs::Load(engFile& stream) {
    if (!ReadInt32(stream, &value) || !ReadUInt8(stream, &starting) || !ReadInt32(stream, &blockType)) return false;
    if (SaveVersion >= 131 && !ReadUInt8(stream, &flag)) return false;
    if (SaveVersion >= 141 && (!ReadInt32(stream, &digCell.x) || !ReadInt32(stream, &digCell.y))) return false;
    return true;
}

// The digging itself comes with the digging capability; until then a dig
// makes no progress.
void CanDigs::StartDig(const vec2<int>& cell) { digCell = cell; }

void CanDigs::DigStep() {}

bool CanDigs::Update(float) { return false; }

#include "quests/PrizeManager.h"

#include "framework/core/StreamHelpers.h"
#include "session/Game.h"

void PrizeManager::Save(engFile& stream) const { WriteInt32(stream, state); }

bool PrizeManager::Load(engFile& stream) {
    if (SaveVersion < 188) return true;
    return ReadInt32(stream, &state);
}

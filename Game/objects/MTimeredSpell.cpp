#include "objects/MTimeredSpell.h"

#include "framework/core/StreamHelpers.h"

const std::string& SpellParam(const Item* type, const char* name) {
    static const std::string none;
    if (!type) return none;
    const auto found = type->params.index.find(HashStringBase<32>(name));
    if (found == type->params.index.end() || found->second < 0 ||
        found->second >= static_cast<int32_t>(type->params.values.size()))
        return none;
    return type->params.values[found->second];
}

void MTimeredSpell::CountDown(float dt) {
    if (lifetime == -1.0f) return;
    lifetime -= dt;
    if (lifetime <= 0.0f) expired = 1;
}

bool MTimeredSpell::Update(float dt) {
    CountDown(dt);
    return ItemEntity::Update(dt);
}

bool MTimeredSpell::Save(engFile& stream) const {
    return WriteFloat(stream, lifetime) && WriteUInt8(stream, expired) && ItemEntity::Save(stream);
}

bool MTimeredSpell::Load(engFile& stream) {
    return ReadFloat(stream, &lifetime) && ReadUInt8(stream, &expired) && ItemEntity::Load(stream);
}

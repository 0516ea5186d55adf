#include "objects/MTimeredSpell.h"

#include "framework/core/StreamHelpers.h"

const std::string& SpellParam(const Item* type, const char* name) {
    static const std::string none;
    if (!type) return none;
    const std::string* text = type->params.Find(HashStringBase<32>(name));
    return text ? *text : none;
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

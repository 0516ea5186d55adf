/*
 * Turns incoming signals into state switches of an object drawn with a skeleton. The constructor
 * parses the type's text into the state table, OnSignal hashes the key and hands it to SetState,
 * and Update runs the object, then the skeleton, then Advance. State names and signal keys go
 * through the same hash, and only the hashes are passed on.
 */
#include "objects/MsgControlledEntity.h"

#include <vector>

#include "framework/core/StringHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "objects/ItemLooks.h"
#include "session/Render.h"

MsgControlledEntity::MsgControlledEntity(const Item* type) : ItemEntity(type), StateEntity(this) {
    ownSkeleton = true;
    if (type) AddStatesFromText(*this, KeyedText(type, HashStringBase<32>("states")));
}

MsgControlledEntity::~MsgControlledEntity() = default;

void MsgControlledEntity::AddStatesFromText(StateEntity& table, const std::string& text) {
    std::vector<std::string> entries;
    SplitStringSkipEmpty(text, ',', entries, 0);
    for (const std::string& entry : entries) {
        std::vector<std::string> names;
        SplitStringSkipEmpty(entry, '-', names, 0);
        if (names.empty()) continue;
        StateRecord record;
        // "open-opened" splits into two names, so loop is false and next becomes the hash of
        // "opened"; "idle" alone loops and leaves next at its default.
        record.name = HashStringBase<32>(names[0]);
        // A third name and any after it are ignored.
        record.loop = names.size() < 2;
        if (!record.loop) record.next = HashStringBase<32>(names[1]);
        table.PutState(record.name.hash, record);
    }
}

SpineAnimationEntity* MsgControlledEntity::Spine() {
    return LazyItemSpine(spine, spineTried_, item.Get());
}

// Creates the skeleton first, ahead of whatever the base prepares for the states.
bool MsgControlledEntity::PrecacheOwner() {
    Spine();
    return StateEntity::PrecacheOwner();
}

bool MsgControlledEntity::Update(float dt) {
    const bool alive = ItemEntity::Update(dt);
    if (spine) spine->Update(true, dt);
    Advance();
    return alive;
}

void MsgControlledEntity::OnSignal(const std::string& key) { SetState(HashStringBase<32>(key)); }

void MsgControlledEntity::DrawImages(const vec2<float>& scroll) {
    if (!Spine()) return;
    Render::Instance()->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll),
                                        TBaseColor<int>(255, 255, 255, 255));
}

void MsgControlledEntity::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    DrawItemSpine(Spine(), position + scroll);
}

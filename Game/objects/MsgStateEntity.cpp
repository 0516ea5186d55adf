/*
 * Keeps an object in one of the states listed by its type and switches it when a "state" message
 * arrives. The constructor copies the list into state records in the type's order, which matters
 * because the first update enters the front record. After that HandleMessage picks the state, and
 * Update runs Advance before the skeleton is stepped.
 */
#include "objects/MsgStateEntity.h"

#include "framework/media/SpineAnimationEntity.h"
#include "objects/ItemLooks.h"
#include "session/Render.h"

MsgStateEntity::MsgStateEntity(const Item* type) : ItemEntity(type), StateEntity(this) {
    ownSkeleton = true;
    if (!type) return;
    for (const ItemState& state : type->states) {
        StateRecord record;
        record.name = HashStringBase<32>(state.name);
        record.loop = state.loop;
        record.next = HashStringBase<32>(state.nextState);
        PutState(record.name.hash, record);
    }
}

MsgStateEntity::~MsgStateEntity() = default;

SpineAnimationEntity* MsgStateEntity::Spine() {
    return LazyItemSpine(spine, spineTried_, item.Get());
}

bool MsgStateEntity::PrecacheOwner() {
    Spine();
    return StateEntity::PrecacheOwner();
}

bool MsgStateEntity::Update(float dt) {
    // Runs once, before the base update and Advance, so both already see the starting state. A
    // type without states only clears the flag.
    if (startPending) {
        if (!records.empty()) SetState(records.front().name);
        startPending = false;
    }
    const bool alive = ItemEntity::Update(dt);
    Advance();
    if (spine) spine->Update(true, dt);
    return alive;
}

void MsgStateEntity::HandleMessage(const std::string& key, const EntityMessage& value) {
    if (key == "state") SetState(HashStringBase<32>(value.ToString()));
}

void MsgStateEntity::DrawImages(const vec2<float>& scroll) {
    if (!Spine()) return;
    Render::Instance()->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll),
                                        TBaseColor<int>(255, 255, 255, 255));
}

void MsgStateEntity::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    DrawItemSpine(Spine(), position + scroll);
}

// What a dwarf wears and holds: equipping from the colony's stock, the tool
// for a block and how an item shows on the dwarf's skeletons.
#include <algorithm>
#include <string>
#include <vector>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerLooks.h"
#include "framework/core/StringHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "objects/DynamicEntity.h"
#include "world/World.h"

namespace {

constexpr int SLOT_COUNT = 7;

bool IsHandSlot(int slot) { return slot == SLOT_TOOL1 || slot == SLOT_TOOL2 || slot == SLOT_WEAPON; }

// The text of a property value; empty when the record has none.
std::string PropertyText(const ResourceType& type, int id) {
    if (!type.properties.bits.Has(id)) return std::string();
    const PropertyValue& value = type.properties.FindValue(id);
    return value.value.kind == EntityMessage::KIND_TEXT ? value.value.text : value.value.ToString();
}

// The block type or its parent has the property.
bool BlockOrParentHas(const BlockType* type, int id) {
    if (!type) return false;
    if (type->properties.bits.Has(id)) return true;
    const BlockType* parent = type->GetParent();
    return parent && parent->properties.bits.Has(id);
}

}  // namespace

// A resource of zero or more is put on from the stock, and its own equipSlot picks the place while
// the slot argument is ignored. A negative resource takes off what the given slot holds and puts
// the base item back.
void Worker::Equip(int resource, int slot) {
    if (soulPhase != 0 || state == AIAction::Dead || dead || !world) return;
    std::vector<ResourceType>& table = world->resources;
    if (resource >= 0) {
        if (!IsValidTypeIndex(table, resource)) return;
        ResourceType& type = table[static_cast<size_t>(resource)];
        type.unseen = false;
        const int c = type.equipSlot;
        if (c < 0 || c >= SLOT_COUNT) return;
        // The new item must leave the stock before anything else changes. If the stock refuses,
        // the dwarf keeps what it wears and nothing has to be undone.
        if (!world->ChangeResourceAmount(resource, -1, false)) return;
        const int old = equipment[c];
        if (old >= 0) world->ChangeResourceAmount(old, 1, false);
        RemoveAmmoForWeapon(old);
        equipment[c] = resource;
        AddAmmoForWeapon(resource);
        // Base clothes and base weapons become what this slot falls back to when a later item is
        // taken off.
        if (type.properties.bits.Has(PROPERTY_BASE_CLOTH) || type.properties.bits.Has(PROPERTY_BASE_WEAPON))
            baseItems[c] = resource;
        UpdateHeldWeapon();
        // Held tools and weapons show through the animation while asleep,
        // attacking or digging.
        const bool handBusy = state == AIAction::Sleep || job == AIAction::Attack || job == AIAction::Dig;
        if (!(IsHandSlot(c) && handBusy)) ShowSlotVisual(c, resource);
        return;
    }
    if (slot < 0 || slot >= SLOT_COUNT) return;
    const int a = equipment[slot];
    // The base item itself cannot be taken off. With item 12 over base 5, the first call returns
    // 12 to the stock and leaves 5. A second call finds 5 equal to 5 and leaves the stock alone.
    if (a != baseItems[slot]) {
        if (a >= 0) world->ChangeResourceAmount(a, 1, false);
        equipment[slot] = baseItems[slot];
        if (IsValidTypeIndex(table, a) && table[static_cast<size_t>(a)].properties.bits.Has(PROPERTY_CAPACITY)) {
            // Capacity is asked for after the slot has changed. With room for 2 and 5 things
            // carried, the last three drop at the dwarf's cell. The clamp matters because a
            // negative number cast to size_t would become huge and nothing would drop.
            const size_t keep = static_cast<size_t>(std::max(0, GetCarryCapacity()));
            while (carried.size() > keep) {
                const int dropped = carried.back();
                carried.pop_back();
                std::vector<DynamicEntity*> spawned;
                world->SpawnResourceAtCell(spawned, cell.x, cell.y, dropped);
            }
        }
    }
    // Here a is still the item worn before the change, so a slot that was empty is not redrawn,
    // and neither is a hand item while the dwarf sleeps.
    if (IsValidTypeIndex(table, a) && (!IsHandSlot(table[static_cast<size_t>(a)].equipSlot) || state != AIAction::Sleep))
        ShowSlotVisual(slot, equipment[slot]);
}

// The result is a resource index, or -1 when nothing fits. An unknown block type leaves both needs
// set, so a worn tool of either kind will do.
int Worker::BestTool(int blockType) {
    if (!world) return -1;
    bool need1 = true;
    bool need2 = true;
    if (const BlockType* type = world->GetBlockType(blockType)) {
        // Water is drawn with a container, not dug. The index comes from the yielded resource and
        // does not depend on what the dwarf wears.
        if (BlockOrParentHas(type, PROPERTY_WATER)) {
            const ResourceType* yielded = type->primaryResource;
            return yielded ? yielded->containerIndex : -1;
        }
        need1 = BlockOrParentHas(type, PROPERTY_APPLY_TOOL1);
        need2 = BlockOrParentHas(type, PROPERTY_APPLY_TOOL2);
    }
    int best = -1;
    // Starting at zero with a strict comparison means that a tool of zero speed is never chosen.
    float bestSpeed = 0.0f;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const int item = equipment[slot];
        if (!IsValidTypeIndex(world->resources, item)) continue;
        const ResourceType& type = world->resources[static_cast<size_t>(item)];
        const bool tool1 = type.properties.bits.Has(PROPERTY_APPLY_TOOL1);
        const bool tool2 = type.properties.bits.Has(PROPERTY_APPLY_TOOL2);
        // A block that asks for tool 2 alone accepts only tool 2 items, and one that asks for both
        // accepts either. A block that asks for neither falls back to tool 1 items.
        if (!((tool1 && (need1 || !need2)) || (tool2 && need2))) continue;
        const float speed = type.properties.GetFloat(PROPERTY_SPEED, 1.0f, 1.0f);
        // Only a faster tool replaces the one found: equal speed keeps the
        // lower slot.
        if (speed > bestSpeed) {
            bestSpeed = speed;
            best = item;
        }
    }
    return best;
}

// The item's own equipSlot is compared, not its position in the array, and the first match wins.
int Worker::GetEquippedOfClass(int equipmentClass) const {
    if (!world) return -1;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const int item = equipment[slot];
        if (IsValidTypeIndex(world->resources, item) &&
            world->resources[static_cast<size_t>(item)].equipSlot == equipmentClass)
            return item;
    }
    return -1;
}

// An item can show in two ways: its skins swap attachments on the given skeletons, and its spine
// property hangs a separate animated entity on them. An invalid resource yields no skins, so the
// call then clears the look of that class. Without an owner the current world supplies the table
// and the owner's hide calls are skipped.
void Worker::ShowItemVisual(Worker* owner, int resource, int slotClass, std::vector<SpineAnimationEntity*>& skeletons) {
    const World* level = owner ? owner->world : CurrentWorld;
    const ResourceType* type =
        level && IsValidTypeIndex(level->resources, resource) ? &level->resources[static_cast<size_t>(resource)] : nullptr;
    std::vector<std::string> skins;
    if (type) SplitStringSkipEmpty(PropertyText(*type, PROPERTY_ANI_ITEMS), '|', skins, 4);
    const bool noSkin = skins.empty();
    switch (slotClass) {
        case SLOT_HELMET:
            if (noSkin && owner) owner->HideHelmetVisuals();
            break;
        case SLOT_CLOTH:
            if (noSkin && owner) owner->HideClothVisuals();
            break;
        case SLOT_ITEM:
            if (noSkin && owner) owner->HideItemVisuals();
            break;
        case SLOT_BOOTS:
            if (noSkin) {
                if (owner) owner->HideBootsVisuals();
            } else {
                // These slots are hidden before the skins are applied, so a boots skin can still
                // show one of them again.
                for (const std::string& hidden : SharedWorkerLooks().bootsHiddenSlots)
                    for (SpineAnimationEntity* skeleton : skeletons)
                        if (skeleton) skeleton->SetSlotVisible(HashStringBase<32>(hidden.c_str()), false);
            }
            break;
        case SLOT_TOOL1:
        case SLOT_TOOL2:
        case SLOT_WEAPON:
            // The three hand classes all clear attached entities, so a tool without a spine of its
            // own does not leave the previous one hanging.
            for (SpineAnimationEntity* skeleton : skeletons)
                if (skeleton) skeleton->attached.clear();
            if (noSkin && owner) owner->HideToolVisuals();
            break;
        default:
            return;
    }
    // Each skin names, per slot of its table, the attachment to show there;
    // a slot the skin leaves out is hidden.
    const int table = LookTableOfSlot(slotClass);
    const WorkerLooks& looks = SharedWorkerLooks();
    for (const std::string& skin : skins) {
        const SlotAliasTable& aliases = looks.tables[table];
        const auto entry = aliases.index.find(HashStringBase<32>(skin.c_str()).hash);
        if (entry == aliases.index.end()) continue;
        const auto& group = aliases.groups[static_cast<size_t>(entry->second)];
        // Each skin goes through all slots of the table. With two skins, the later one therefore
        // also hides slots that the earlier one had shown but that it does not name itself.
        for (const HashStringBase<32>& slot : looks.tableSlots[table]) {
            const std::string* attachment = nullptr;
            for (const auto& pair : group)
                if (pair.first == slot) {
                    attachment = &pair.second;
                    break;
                }
            for (SpineAnimationEntity* skeleton : skeletons) {
                if (!skeleton) continue;
                if (attachment && skeleton->EnsureCreated()) skeleton->SetAttachment(slot.ToString(), *attachment);
                skeleton->SetSlotVisible(slot, attachment != nullptr);
            }
        }
    }
    if (!type || !type->properties.bits.Has(PROPERTY_SPINE)) return;
    const std::string spine = PropertyText(*type, PROPERTY_SPINE);
    KeyedStrings& texts = const_cast<KeyedStrings&>(type->params);
    const std::string idle = texts.Get(HashStringBase<32>("idle"));
    const std::string slot = texts.Get(HashStringBase<32>("slot"));
    for (SpineAnimationEntity* skeleton : skeletons) {
        if (!skeleton) continue;
        // Clearing comes before the lookup, so an animation that is not found leaves the skeleton
        // with nothing attached.
        skeleton->attached.clear();
        SpineAnimation* animation =
            SpineAnimator::PeekInstance() ? SpineAnimator::PeekInstance()->FindAnimation(HashStringBase<32>(spine)) : nullptr;
        if (!animation) continue;
        // Every skeleton gets an entity of its own, looping the idle animation.
        Ref<SpineAnimationEntity> item = new SpineAnimationEntity(animation);
        if (!item->EnsureCreated()) continue;
        item->SetAnimationByName(idle.c_str(), true);
        skeleton->AttachEntity(HashStringBase<32>(slot), item.Get());
    }
}

void Worker::ShowSlotVisual(int slot, int resource) {
    std::vector<SpineAnimationEntity*> own;
    CollectSkeletons(own);
    ShowItemVisual(this, resource, slot, own);
}

// Empty slots are passed on as well, since a negative resource is what hides an old look.
void Worker::RefreshEquipmentVisuals() {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) ShowSlotVisual(slot, equipment[slot]);
}

// The pointers are borrowed from the dwarf's references and appended without clearing the list, so
// they should not be kept beyond the call.
void Worker::CollectSkeletons(std::vector<SpineAnimationEntity*>& out) {
    for (auto& entry : keyedAnimations)
        if (entry.second) out.push_back(entry.second.Get());
    if (skeleton) out.push_back(skeleton.Get());
}

void Worker::ChooseToolForOrder(CharTask* order) {
    // An object order names no block type: any worn tool will do.
    currentTool = order ? BestTool(order->param2) : -1;
}

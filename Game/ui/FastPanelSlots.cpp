// The panel's quick slots: eighteen resources, nine on the buttons of the
// page, what each button shows, the armed resource, and dragging resources
// onto, between and off the slots.
#include <algorithm>
#include <string>

#include "creatures/AI.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "ui/FastPanelDialog.h"
#include "ui/FastPanelParts.h"
#include "world/World.h"

namespace {

using panelparts::Send;
using panelparts::Show;

// What one slot button shows.
struct SlotLook {
    std::string icon;
    float scale = 1.0f;
    bool spell = false;
    bool unlimited = false;
    int cost = 0;
    std::string text;
};

bool Valid(int resource) { return GetResourceById(resource) != nullptr; }

// The spell item a magic resource casts; null when it names none.
const Item* SpellItem(const ResourceType& resource) {
    if (!CurrentWorld) return nullptr;
    const std::vector<int32_t>& kinds = resource.properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
    return CurrentWorld->FindItemWithProperty(kinds.empty() ? 0 : kinds.front());
}

int FreeCount(int resource) {
    const AIManager* board = AIManager::PeekInstance();
    return board ? board->GetFreeResourceCount(resource) : 0;
}

int QueuedCrafts(int resource) {
    const AIManager* board = AIManager::PeekInstance();
    return board && Valid(resource) ? board->CountRodadRequests(resource) : 0;
}

// The look of resource r in a shown slot; the defaults otherwise. With
// cell, a spell's cost is the one of casting it there.
SlotLook LookOf(int r, bool shown, const vec2<int>* cell) {
    SlotLook look;
    const ResourceType* resource = GetResourceById(r);
    if (!resource || !shown) return look;
    look.icon = resource->file;
    if (resource->mainImage) {
        const vec2<int> size = resource->mainImage->GetSize();
        const int larger = std::max(size.x, size.y);
        if (larger > 50) look.scale = 50.0f / static_cast<float>(larger);
    }
    look.spell = resource->properties.bits.Has(PROPERTY_MAGIC);
    if (look.spell) {
        if (const Item* item = SpellItem(*resource)) {
            const float base = item->GetFloat(PROPERTY_USE_MANA, 1.0f, 0.0f);
            const Game* game = Game::PeekInstance();
            const bool plain = !cell || !game || item->bits.Has(PROPERTY_MAGIC_HORN);
            look.cost = static_cast<int>(plain ? base : game->SpellCost(base, *cell));
        }
    } else if (resource->IsInfinite()) {
        look.unlimited = true;
    } else {
        look.text = FastPanelDialog::CountText(FreeCount(r));
    }
    return look;
}

engLayoutObject* Part(engLayoutObject* button, const char* var) { return button ? button->FindByVar(var) : nullptr; }

}  // namespace

void FastPanelDialog::ClearPanelSlots() {
    for (int i = 0; i < SLOT_COUNT; ++i) {
        slots[i] = -1;
        slotShown[i] = true;
    }
    selected.Reset();
    armed = -1;
}

int FastPanelDialog::GetSlot(int index) const { return index >= 0 && index < SLOT_COUNT ? slots[index] : -1; }

engLayoutButton* FastPanelDialog::GetSlotButton(int index) const {
    return dynamic_cast<engLayoutButton*>(GetSlotChild(index));
}

engLayoutObject* FastPanelDialog::GetSlotChild(int index) const {
    engLayoutObject* group = layout ? layout->FindObject("buttons") : nullptr;
    if (!group || index < 0 || index >= group->GetChildCount()) return nullptr;
    return group->GetChild(index);
}

engLayoutObject* FastPanelDialog::SlotButtonAt(const vec2<int>& point) const {
    engLayoutObject* group = layout ? layout->FindObject("buttons") : nullptr;
    if (!group) return nullptr;
    for (int i = 0; i < group->GetChildCount(); ++i)
        if (group->GetChild(i)->HitTestDeep(point)) return group->GetChild(i);
    return nullptr;
}

std::string FastPanelDialog::CountText(int count) {
    if (count < 1000) return std::to_string(count);
    const int k = count / 1000;
    const int d = count % 1000 / 100;
    std::string text = d == 0 ? "%1k" : "%1.%2k";
    FormatArgInt(text, k);
    if (d != 0) FormatArgInt(text, d);
    return text;
}

void FastPanelDialog::RefreshSlotButtons() {
    for (int i = 0; i < SLOTS_PER_PAGE; ++i) {
        const int s = page * SLOTS_PER_PAGE + i;
        if (s >= SLOT_COUNT) break;
        const int r = slots[s];
        const SlotLook look = LookOf(r, slotShown[s], nullptr);
        engLayoutObject* button = GetSlotChild(i);
        if (!button) continue;
        const bool valid = Valid(r);
        const int queued = QueuedCrafts(r);
        Show(Part(button, "build"), queued > 0 && slotShown[s]);
        if (queued > 0 && slotShown[s]) Send(Part(button, "num"), engLayoutRequest::KIND_VALUE, TaggedValue(queued));
        Show(Part(button, "infinity"), look.unlimited);
        Show(Part(button, "m"), look.spell);
        if (look.spell) Send(Part(button, "c"), engLayoutRequest::KIND_VALUE, TaggedValue(look.cost));
        engLayoutObject* icon = Part(button, "ico1");
        Send(icon, engLayoutRequest::KIND_SCALE, TaggedValue(look.scale));
        Send(icon, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(look.icon));
        Send(Part(button, "tex1"), engLayoutRequest::KIND_VALUE, TaggedValue::FromString(look.text));
        Send(button, engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(valid && r == armed));
        Send(button, engLayoutRequest::KIND_ENABLED, TaggedValue::FromBool(valid && !slotButtonsDisabled));
    }
}

void FastPanelDialog::UpdateSlot(int index) {
    if (index < 0 || index >= SLOT_COUNT) return;
    const int r = slots[index];
    if (r == armed && FreeCount(r) < 1) armed = -1;
    if (index / SLOTS_PER_PAGE != page) return;
    engLayoutObject* button = GetSlotChild(index % SLOTS_PER_PAGE);
    if (!button) return;
    const Game* game = Game::PeekInstance();
    const vec2<int> cell = game ? game->pointerCell : vec2<int>();
    const SlotLook look = LookOf(r, slotShown[index], &cell);
    const bool valid = Valid(r);
    const int queued = QueuedCrafts(r);
    Show(Part(button, "build"), queued > 0);
    if (queued > 0) Send(Part(button, "num"), engLayoutRequest::KIND_VALUE, TaggedValue(queued));
    Show(Part(button, "m"), look.spell);
    if (look.spell) Send(Part(button, "c"), engLayoutRequest::KIND_VALUE, TaggedValue(look.cost));
    Send(Part(button, "ico1"), engLayoutRequest::KIND_VALUE, TaggedValue::FromString(look.icon));
    Send(Part(button, "tex1"), engLayoutRequest::KIND_VALUE, TaggedValue::FromString(look.text));
    Send(button, engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(valid && r == armed));
    Send(button, engLayoutRequest::KIND_ENABLED, TaggedValue::FromBool(valid && !slotButtonsDisabled));
}

void FastPanelDialog::ToggleSlot(int index) {
    if (index < 0 || index >= SLOT_COUNT) return;
    engLayoutButton* button = GetSlotButton(index);
    const int s = page * SLOTS_PER_PAGE + index;
    if (!button || s >= SLOT_COUNT || slots[s] < 0) return;
    if (button->IsChecked()) {
        button->SetChecked(false);
        if (layout) layout->ClearEvents();
        armed = -1;
        return;
    }
    CheckOnly(button);
    armed = slots[s];
}

void FastPanelDialog::ChooseSlot(engLayoutObject* child, bool on) {
    engLayoutObject* group = layout ? layout->FindObject("buttons") : nullptr;
    if (!child || !group) return;
    UncheckOthers(group, dynamic_cast<engLayoutButton*>(child));
    const int s = page * SLOTS_PER_PAGE + group->IndexOfChild(child);
    armed = on && s >= 0 && s < SLOT_COUNT ? slots[s] : -1;
}

DragItem FastPanelDialog::BeginDrag(const vec2<int>& point) {
    DragItem item;
    if (!layout || !layout->FindObject("buttons") || selected) return item;
    engLayoutObject* button = SlotButtonAt(point);
    if (!button) return item;
    const int s = page * SLOTS_PER_PAGE + button->GetIndexInParent();
    const ResourceType* resource = s < SLOT_COUNT ? GetResourceById(slots[s]) : nullptr;
    if (!resource) return item;
    item.kind = 1;
    item.source = this;
    item.name = "fastpanel";
    item.values[0] = point.x;
    item.values[1] = point.y;
    if (resource->mainImage) item.icon = SharedRef<engSprite>(resource->mainImage->Clone());
    item.firstIndex = slots[s];
    item.secondIndex = s;
    return item;
}

bool FastPanelDialog::HitTest(const vec2<int>& point) {
    engLayoutObject* group = layout ? layout->FindObject("buttons") : nullptr;
    return group && group->HitTestDeep(point);
}

bool FastPanelDialog::CanDrag(const DragItem&, const vec2<int>& point) {
    engLayoutObject* group = layout ? layout->FindObject("buttons") : nullptr;
    const Game* game = Game::PeekInstance();
    if (!group || (game && game->mode == GameMode::Inventory)) return true;
    return static_cast<float>(point.y) >= group->GetWorldPosition().y - group->GetSize().y;
}

bool FastPanelDialog::Drop(const DragItem& item, const vec2<int>& point) {
    if (item.kind == 0) return false;
    const bool fromStock = item.name == "inv" || item.name == "rodad_product";
    if (!fromStock && item.name != "fastpanel") return false;
    engLayoutObject* button = HitTest(point) && Valid(item.firstIndex) ? SlotButtonAt(point) : nullptr;
    if (!button) return false;
    const int target = page * SLOTS_PER_PAGE + button->GetIndexInParent();
    if (fromStock) {
        for (int32_t& slot : slots)
            if (slot == item.firstIndex) slot = -1;
        if (Sounds::PeekInstance()) Sounds::Instance()->PlayByName("item_move", vec2<float>());
        if (target < SLOT_COUNT) {
            slots[target] = item.firstIndex;
            Refresh();
        }
        Refresh();
        return true;
    }
    const int source = item.secondIndex;
    if (target == source || target >= SLOT_COUNT) return false;
    if (Sounds::PeekInstance()) Sounds::Instance()->PlayByName("item_move", vec2<float>());
    const int held = slots[target];
    slots[target] = item.firstIndex;
    Refresh();
    if (source >= 0 && source < SLOT_COUNT) {
        slots[source] = held;
        Refresh();
    }
    return true;
}

void FastPanelDialog::OnDropped(const DragItem& item, DialogDrag* target, const vec2<int>&) {
    if (!target || target->GetDragName() != "InventoryDialog") return;
    if (item.secondIndex < 0 || item.secondIndex >= SLOT_COUNT) return;
    slots[item.secondIndex] = -1;
    Refresh();
}

/*
 * Lets the player arrange maps by dragging, switch them on or off and choose the match modes. Open
 * builds the items once from template objects in the layout; afterwards OnInput carries one
 * picked-up item through PickUp, Reorder and Drop. The position in items decides everything: each
 * item also stores that index as a property, and it doubles as an index into slotPositions.
 * Reorder and the switches only set dirty, and Update later moves the items to their slots and
 * lets ApplyOrder write the shared map list. The mode boxes bypass this and reach the global modes
 * at once.
 */
#include "ui/MultiplayerSettingsDialog.h"

#include <vector>

#include "IEngine.h"
#include "framework/core/AppContext.h"
#include "framework/core/TaggedValue.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "net/MultiplayerMaps.h"
#include "quests/TutorialSteps.h"

namespace {

// The property under which a map item keeps its slot index.
constexpr int kSlotProperty = 0;

// Has to be repeated for the whole list whenever items changes order, because Reorder and Drop use
// the stored number as an index.
void SetItemValue(engLayoutObject* item, int value) { item->GetProperties().Set(kSlotProperty, TaggedValue(value)); }

bool Contains(engLayoutObject* object, const vec2<int>& point) {
    return object->GetOBB().Contains(vec2<float>(static_cast<float>(point.x), static_cast<float>(point.y)));
}

// The "dis" switch of an item lies under the point.
bool OnSwitch(engLayoutObject* item, const vec2<int>& point) {
    std::vector<engLayoutObject*> groups;
    item->FindAllByVar("dis_buttons", groups);
    // Only direct children of a "dis_buttons" group are examined; a "dis" nested deeper in the
    // group would not count as a switch.
    for (engLayoutObject* group : groups)
        for (int i = 0; i < group->GetChildCount(); ++i) {
            engLayoutObject* child = group->GetChild(i);
            if (child->GetVar() == "dis" && child->HitTestDeep(point)) return true;
        }
    return false;
}

}  // namespace

// A null item and a property that does not convert to an integer both give -1, so callers test the
// sign before indexing with the result.
int MultiplayerSettingsDialog::ItemValue(const engLayoutObject* item) {
    int value = -1;
    if (!item || !item->GetProperties().Get(kSlotProperty).ToInt(value)) return -1;
    return value;
}

// The two modes are taken afresh from the globals each time, while the invitation starts switched
// off at every opening.
void MultiplayerSettingsDialog::Open() {
    pvp = versusMode != 0;
    coop = coopMode != 0;
    inviteFriend = false;
    Dialog::Open();
    if (!layout) return;
    // Later openings keep the items already built. If the layout lacked "example" or "items", the
    // list is still empty and the build is tried again.
    if (items.empty()) BuildItems();
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "pvp", TaggedValue::FromBool(pvp));
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "coop", TaggedValue::FromBool(coop));
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "invite_friend", TaggedValue::FromBool(inviteFriend));
    // Setting the boxes is not the player's choice.
    layout->ClearEvents();
    if (engLayoutObject* black = layout->FindObject("black_screen"); black && g_AppContext) {
        const int* screen = g_AppContext->GetScreenSize();
        // The size is set in layout units, so screen pixels are divided by the scale: a 1920 pixel
        // screen at scale 0.8 needs a width of 2400. A zero scale is skipped because of the
        // division.
        const vec2<float>& scale = layout->GetScale();
        if (scale.x != 0.0f && scale.y != 0.0f)
            black->SetSize(static_cast<float>(screen[0]) / scale.x, static_cast<float>(screen[1]) / scale.y);
    }
    StartTutorialStepByName("pvp_or_coop");
}

// The children of "example" serve twice: child i gives the position of slot i, and the child
// numbered templateIndex is cloned as the look of a map. The shorter of map order and slot list
// limits how many items are made.
void MultiplayerSettingsDialog::BuildItems() {
    templates = layout->FindObject("example");
    container = layout->FindObject("items");
    if (!templates || !container) return;
    slotPositions.clear();
    for (int i = 0; i < templates->GetChildCount(); ++i)
        slotPositions.push_back(templates->GetChild(i)->GetPosition());
    for (size_t i = 0; i < multiplayerMapOrder.size() && i < slotPositions.size(); ++i) {
        const int m = multiplayerMapOrder[i];
        if (!IsValidMapIndex(m)) continue;
        engLayoutObject* look = templates->GetChild(multiplayerMaps[static_cast<size_t>(m)].templateIndex);
        engLayoutObject* copy = look ? look->Clone() : nullptr;
        if (!copy) continue;
        // The size before push_back is the index this copy is about to get in items.
        SetItemValue(copy, static_cast<int>(items.size()));
        copy->SetPosition(slotPositions[i]);
        container->AddChild(copy, false, true);
        copy->Init();
        copy->LoadAll();
        copy->SetFlag(engLayoutObject::FLAG_ENABLED, multiplayerMaps[static_cast<size_t>(m)].enabled != 0);
        items.push_back({m, copy});
    }
}

// Value events come from the check boxes and end in the first block; what remains are button
// releases. Each mode is stored both in the dialog and in its global, whereas the invitation stays
// in the dialog.
int MultiplayerSettingsDialog::OnButton(const engLayoutRequest& event) {
    if (event.kind == engLayoutRequest::KIND_VALUE) {
        bool value = false;
        if (!event.value.ToBool(value)) return 0;
        if (event.IsFrom("coop")) {
            coop = value;
            coopMode = value ? 1 : 0;
        } else if (event.IsFrom("pvp")) {
            pvp = value;
            versusMode = value ? 1 : 0;
        } else if (event.IsFrom("invite_friend")) {
            inviteFriend = value;
        }
        return 0;
    }
    if (event.IsUnclick() && event.IsFrom("dis") && event.sender && event.sender->IsHovered()) {
        const int k = ItemIndexOf(event.sender);
        if (k < 0) return 0;
        engLayoutObject* item = items[static_cast<size_t>(k)].object;
        const bool on = item->GetFlag(engLayoutObject::FLAG_ENABLED);
        // At least one map stays allowed.
        if (!on || EnabledCount() >= 2) item->SetFlag(engLayoutObject::FLAG_ENABLED, !on);
        dirty = true;
    }
    return 0;
}

// The sender of a switch event is a button inside the item, so the search climbs from it through
// the parents until one of them is a listed item.
int MultiplayerSettingsDialog::ItemIndexOf(const engLayoutObject* object) const {
    for (const engLayoutObject* o = object; o; o = o->GetParent())
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].object == o) return static_cast<int>(i);
    return -1;
}

int MultiplayerSettingsDialog::EnabledCount() const {
    int count = 0;
    for (const MapItem& item : items)
        if (item.object->GetFlag(engLayoutObject::FLAG_ENABLED)) ++count;
    return count;
}

bool MultiplayerSettingsDialog::PressOn(const char* var, const vec2<int>& point) {
    engLayoutObject* object = layout ? layout->FindObject(var) : nullptr;
    return object && object->HitTestDeep(point);
}

bool MultiplayerSettingsDialog::OnInput(int kind, int x, int y) {
    const vec2<int> point(x, y);
    // With only pvp on, a press on its box returns here and never reaches Dialog::OnInput, so the
    // box cannot change. With both modes on, either press passes through.
    if (kind == IEngine::MOUSE_LEFT_DOWN && !dragged) {
        // The last mode chosen cannot be switched off.
        if ((pvp && !coop && PressOn("pvp", point)) || (coop && !pvp && PressOn("coop", point))) return true;
        PickUp(point);
    } else if (kind == IEngine::MOUSE_DRAG && dragged) {
        dragged->SetWorldPosition(vec2<float>(static_cast<float>(x), static_cast<float>(y)));
        Reorder(point);
    } else if (kind == IEngine::MOUSE_LEFT_UP && dragged) {
        Drop();
    }
    // Tested only after the drag handling, so an item already picked up still follows the pointer
    // and is dropped while the dialog's input is inactive.
    if (!inputActive) return false;
    // A switched-off map is disabled, which would shut its switch too.
    if (layout)
        for (const MapItem& item : items)
            if (!item.object->GetFlag(engLayoutObject::FLAG_ENABLED)) {
                std::vector<engLayoutObject*> groups;
                item.object->FindAllByVar("dis_buttons", groups);
                for (engLayoutObject* group : groups) group->OnPointer(kind, point);
            }
    return Dialog::OnInput(kind, x, y);
}

void MultiplayerSettingsDialog::PickUp(const vec2<int>& point) {
    for (const MapItem& item : items) {
        if (!Contains(item.object, point)) continue;
        // A press on the switch must not start a drag, or the item would be hidden under the
        // click.
        if (OnSwitch(item.object, point)) return;
        dragged = item.object;
        dragged->SetScale(DRAG_SCALE);
        // Hidden from the normal layout drawing, since Draw paints the dragged item itself on top.
        dragged->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
        return;
    }
}

// Moves the dragged item from its index k to the slot t under the pointer. With A B C D and A
// dragged to slot 2, erasing leaves B C D and inserting at 2 gives B C A D. Outside every slot t
// is -1 and the item goes to the end.
void MultiplayerSettingsDialog::Reorder(const vec2<int>& point) {
    const int k = ItemValue(dragged);
    if (k < 0 || static_cast<size_t>(k) >= items.size() || !templates) return;
    int t = -1;
    for (int i = 0; i < templates->GetChildCount(); ++i)
        if (Contains(templates->GetChild(i), point)) {
            t = i;
            break;
        }
    if (t == k) return;
    const MapItem moved = items[static_cast<size_t>(k)];
    items.erase(items.begin() + k);
    if (t < 0 || static_cast<size_t>(t) > items.size())
        items.push_back(moved);
    else
        items.insert(items.begin() + t, moved);
    // Renumbers everything, as the next Reorder and the final Drop look the dragged item up by
    // this value.
    for (size_t i = 0; i < items.size(); ++i) SetItemValue(items[i].object, static_cast<int>(i));
    dirty = true;
}

void MultiplayerSettingsDialog::Drop() {
    const int s = ItemValue(dragged);
    // The item is put back even without a slot of its own, never left hidden.
    dragged->SetScale(1.0f);
    if (s >= 0 && static_cast<size_t>(s) < slotPositions.size()) dragged->SetPosition(slotPositions[static_cast<size_t>(s)]);
    dragged->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    dragged = nullptr;
}

void MultiplayerSettingsDialog::ApplyOrder() {
    // If BuildItems skipped a map, the lists differ in length and nothing is written: putting maps
    // 0 and 1 into an order of 2, 0, 1 would leave 0, 1, 1.
    if (items.size() != multiplayerMapOrder.size()) return;
    for (size_t i = 0; i < items.size(); ++i) {
        multiplayerMapOrder[i] = items[i].map;
        if (IsValidMapIndex(items[i].map))
            multiplayerMaps[static_cast<size_t>(items[i].map)].enabled =
                items[i].object->GetFlag(engLayoutObject::FLAG_ENABLED) ? 1 : 0;
    }
}

// The delay runs on below zero, so a change after a quiet spell is applied at the next Update.
// Changes made 0.05 s and 0.1 s after that wait and go out together once 0.2 s have passed.
int MultiplayerSettingsDialog::Update(float dt) {
    applyDelay -= dt;
    if (applyDelay <= 0.0f && dirty) {
        dirty = false;
        applyDelay = APPLY_DELAY;
        // The dragged item is left out because it follows the pointer; Drop gives it its slot.
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].object != dragged && i < slotPositions.size()) items[i].object->SetPosition(slotPositions[i]);
        if (layout) layout->ClearEvents();
        ApplyOrder();
    }
    return Dialog::Update(dt);
}

void MultiplayerSettingsDialog::Draw() {
    Dialog::Draw();
    // Comes after Dialog::Draw so that the dragged item lies above the rest of the dialog.
    if (!dragged || !shown || !layout || !layout->IsLoaded()) return;
    // Drawn as if visible, without the hover the visible flag would bring.
    dragged->DrawChildrenBefore();
    dragged->DrawSelf();
    dragged->DrawChildren();
}

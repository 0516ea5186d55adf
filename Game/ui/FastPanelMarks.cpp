// The marks list (the signs of the map, most used first, six per page, and
// the placing of a new one) and the crafting icons over the dwarves that
// work at a station, with the cancel of their order.
#include <algorithm>
#include <string>
#include <vector>

#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/media/engImage.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutObject.h"
#include "objects/SignEntity.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "ui/FastPanelParts.h"
#include "world/World.h"

namespace {

using panelparts::CurrentLevel;
using panelparts::Show;

// A use of another sign counts toward forgetting this one's uses.
constexpr int kForgetAfterOtherUses = 19;

}  // namespace

void FastPanelDialog::CollectMarks() {
    marks.clear();
    if (World* world = CurrentLevel()) {
        std::vector<ItemEntity*> found;
        world->CollectEntitiesWithProperty(found, PROPERTY_SIGN);
        for (ItemEntity* object : found)
            if (auto* sign = dynamic_cast<SignEntity*>(object); sign && !sign->removed) marks.push_back(sign);
    }
    marksPage = 0;
    const int count = static_cast<int>(marks.size());
    marksPageCount = std::abs(count - 1) / MARKS_PER_PAGE + 1;
    SortMarks();
}

bool FastPanelDialog::CompareMarks(const SignEntity* a, const SignEntity* b) { return a->useCount > b->useCount; }

void FastPanelDialog::SortMarks() {
    // Equal counts keep their world order, so the rows do not swap places
    // from one sort to the next.
    std::stable_sort(marks.begin(), marks.end(), CompareMarks);
}

void FastPanelDialog::ShowMarkList() {
    engLayoutObject* list = FindPanelObject("marks_list");
    if (!list) return;
    Show(list, marksOpen);
    if (engLayoutObject* count = FindPanelObject("marks_count"))
        count->SendValue(TaggedValue::FromWideString(marks.empty() ? L"" : std::to_wstring(marks.size())), 0);
    if (!marksOpen) {
        placing = false;
        return;
    }
    if (engLayoutObject* newSign = FindPanelObject("new_sign")) newSign->SendValue(TaggedValue::FromBool(false), 0);
    const bool paged = marksPageCount >= 2;
    const int first = paged ? marksPage * MARKS_PER_PAGE : 0;
    for (int k = 1; k <= MARKS_PER_PAGE; ++k) {
        engLayoutObject* row = list->FindByVar(std::to_string(k).c_str());
        if (!row) continue;
        const int m = first + k - 1;
        if (m >= 0 && m < static_cast<int>(marks.size())) {
            if (engLayoutObject* text = row->FindByVar("t"))
                SetLiteralText(text, ShortText(marks[static_cast<size_t>(m)]->GetText()));
            Show(row, true);
            row->SetAlpha(1.0f);
        } else if (paged) {
            // It keeps its place on a short last page.
            row->SetAlpha(0.0f);
        } else {
            Show(row, false);
        }
    }
    const bool previous = paged && marksPage > 0;
    const bool next = paged && marksPage < marksPageCount - 1;
    Show(FindPanelObject("prevm"), previous);
    Show(FindPanelObject("nextm"), next);
    Show(FindPanelObject("butts"), previous || next);
    layout->ClearEvents();
    layout->Update(0.0f);
}

void FastPanelDialog::JumpToMark(int row) {
    const int m = row + marksPage * MARKS_PER_PAGE - 1;
    if (m < 0 || m >= static_cast<int>(marks.size())) return;
    SignEntity* chosen = marks[static_cast<size_t>(m)];
    ++chosen->useCount;
    for (SignEntity* other : marks) {
        if (other == chosen) continue;
        if (++other->othersUseCount > kForgetAfterOtherUses) {
            other->useCount = 0;
            other->othersUseCount = 0;
        }
    }
    CenterView(chosen->GetCell());
    marksOpen = false;
    SortMarks();
    ShowMarkList();
}

void FastPanelDialog::UpdateSignCursor() {
    engLayoutObject* cursor = newSignCursor ? newSignCursor : FindPanelObject("new_sign_cursor");
    if (!cursor) return;
    Show(cursor, placing);
    if (!placing) return;
    const vec2<int> pointer = engInput::Instance()->pointer;
    cursor->SetWorldPosition(vec2<float>(static_cast<float>(pointer.x), static_cast<float>(pointer.y)));
}

// ---- Crafting icons
// ---------------------------------------------------------------

void FastPanelDialog::UpdateCraftIcons() {
    // Its copies share its name: the template is the first one found.
    if (!buildGroup) buildGroup = FindPanelObject("build_group");
    engLayoutObject* group = buildGroup;
    engLayoutObject* parent = group ? group->GetParent() : nullptr;
    if (!parent) return;
    std::vector<Worker*> crafting;
    if (AIManager* board = AIManager::PeekInstance())
        for (const Ref<Worker>& w : board->workers)
            if (AIManager::AsActiveDwarf(w.Get()) && w->job == AIAction::Rodad && w->IsOnScreen())
                crafting.push_back(w.Get());
    bool changed = false;
    while (craftIcons.size() < crafting.size()) {
        engLayoutObject* copy = group->Clone();
        if (!copy) return;
        parent->AddChild(copy, false, false);
        copy->Init();
        copy->LoadAll();
        craftIcons.push_back(copy);
        craftOrders.emplace_back();
        changed = true;
    }
    if (craftIcons.size() > crafting.size()) {
        while (craftIcons.size() > crafting.size()) {
            engLayoutObject* icon = craftIcons.back();
            craftIcons.pop_back();
            craftOrders.pop_back();
            parent->RemoveChild(icon, false);
            icon->Release();
            delete icon;
        }
        layout->ClearEvents();
        changed = true;
    }
    craftOrders.resize(craftIcons.size());
    if (crafting.empty()) Show(group, false);
    World* world = CurrentLevel();
    const Scale* scale = Scale::PeekInstance();
    const float zoom = scale ? scale->GetZoom() : 1.0f;
    for (size_t i = 0; i < crafting.size(); ++i) {
        Worker* dwarf = crafting[i];
        if (dwarf->workTotal <= 0.0f) continue;
        engLayoutObject* icon = craftIcons[i];
        if (changed && dwarf->currentOrder) {
            craftOrders[i] = dwarf->currentOrder;
            const CharTask* order = dwarf->currentOrder.Get();
            const bool named = order->kind == CharTaskKind::Shear || order->kind == CharTaskKind::Free;
            AIManager* board = AIManager::PeekInstance();
            const int product = named ? order->param1 : board->GetRodadRequestResource(order->requestId);
            auto* image = dynamic_cast<engLayoutImageHolder*>(icon->FindByVar("ico"));
            const ResourceType* type = GetResourceById(product);
            if (image && type) {
                image->SetImage(type->file.c_str(), 0);
                engImage* picture = image->GetImageCount() > 0 ? image->GetImage(0) : nullptr;
                // The size is known once the picture is loaded; the fit needs it now.
                if (picture) picture->Load();
                const int side = picture ? std::max(picture->GetSize().x, picture->GetSize().y) : 0;
                image->SetScale(side >= 51 ? 50.0f / static_cast<float>(side) : 1.0f);
            }
        }
        icon->SetPosition(world ? world->WorldToScreen(dwarf->position) : dwarf->position);
        Show(icon, !scale || scale->ShowDetail());
        icon->SetAlpha(std::clamp((zoom - 0.6f) * 10.0f, 0.0f, 1.0f));
        if (engLayoutObject* bar = icon->FindByVar("bar"))
            bar->SendValue(TaggedValue(1.0f - dwarf->workTimer / dwarf->workTotal), 0);
    }
}

void FastPanelDialog::CancelCraftOrder(engLayoutObject* button) {
    engLayoutObject* parent = button ? button->GetParent() : nullptr;
    engLayoutObject* icon = parent ? parent->GetParent() : nullptr;
    const auto at = std::find(craftIcons.begin(), craftIcons.end(), icon);
    if (at == craftIcons.end()) return;
    Ref<CharTask> order = craftOrders[static_cast<size_t>(at - craftIcons.begin())];
    AIManager* board = AIManager::PeekInstance();
    if (!order || !board) return;
    // An order that already finished is no longer listed: nothing to cancel.
    const bool listed = std::any_of(board->orders.begin(), board->orders.end(),
                                    [&](const Ref<CharTask>& listedOrder) { return listedOrder.Get() == order.Get(); });
    if (!listed) return;
    if (order->kind == CharTaskKind::Craft)
        board->CancelRodadOrder(order.Get());
    else
        board->RemoveTask(order.Get());
    Refresh();
}

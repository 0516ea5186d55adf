/*
 * Keeps a hiring order and mirrors it in the layout. A button release is turned into an offer
 * index from the card's place among its siblings; Add or Decrease then changes the entries and
 * Refresh redraws the list and total from them. The same index picks the price and the order card,
 * so the children of "avail" and "items" must stand in the order of OFFER_PRICES. Money is only
 * compared with the total here, not spent.
 */
#include "ui/RecruitDialog.h"

#include <algorithm>
#include <string>

#include "data/ResourceType.h"
#include "framework/core/AppContext.h"
#include "framework/core/TaggedValue.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"

namespace {

void ShowNumber(engLayoutObject* text, int value) {
    if (text) text->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromString(std::to_string(value)));
}

// The index of the object among its siblings when it stands for an offer;
// -1 otherwise.
int OfferIndexOf(const engLayoutObject* card) {
    if (!card || !card->GetParent()) return -1;
    const int index = card->GetIndexInParent();
    return index >= 0 && index < RecruitDialog::OFFER_COUNT ? index : -1;
}

}  // namespace

void RecruitDialog::Open() {
    Dialog::Open();
    if (!layout) return;
    // The size is set in layout units, so the screen size is divided by the scale: 1920 pixels at
    // scale 1.5 become 1280 units. A zero scale would divide by zero and leaves the size alone.
    if (engLayoutObject* black = layout->FindObject("black_screen"); black && g_AppContext) {
        const int* screen = g_AppContext->GetScreenSize();
        const vec2<float>& scale = layout->GetScale();
        if (scale.x != 0.0f && scale.y != 0.0f)
            black->SetSize(static_cast<float>(screen[0]) / scale.x, static_cast<float>(screen[1]) / scale.y);
    }
    Refresh();
    // Prices are constant, so they are written once on opening and Refresh does not touch them.
    if (engLayoutObject* avail = layout->FindObject("avail"))
        for (int i = 0; i < std::min(OFFER_COUNT, avail->GetChildCount()); ++i)
            ShowNumber(avail->GetChild(i)->FindByVar("price"), OFFER_PRICES[i]);
}

int RecruitDialog::OnButton(const engLayoutRequest& event) {
    if (!event.IsUnclick() || !event.sender || !event.sender->IsHovered()) return 0;
    // The offer's card is two levels above an "add" button, but directly above a "dec" button.
    if (event.IsFrom("add")) {
        engLayoutObject* parent = event.sender->GetParent();
        if (parent && parent->GetParent()) Add(parent->GetParent());
    } else if (event.IsFrom("dec")) {
        Decrease(OfferIndexOf(event.sender->GetParent()));
    }
    return 0;
}

void RecruitDialog::Add(engLayoutObject* card) {
    const int offer = OfferIndexOf(card);
    if (offer < 0) return;
    // With offers of 7 and 3 already ordered, adding the one at 4 needs 14 in stock.
    const int32_t price = OFFER_PRICES[offer];
    // The whole order has to be affordable, not only the new unit; nothing
    // is paid before the order is confirmed.
    if (GetMoneyStockCount() < price + TotalCost()) return;
    auto line = LineOf(offer);
    if (line != entries.end())
        ++line->count;
    else
        entries.push_back({price, card->GetName(), 1, offer});
    Refresh();
}

void RecruitDialog::Decrease(int offer) {
    if (offer < 0) return;
    auto line = LineOf(offer);
    // The count drops first, so a line at 1 reaches 0 and is erased, which keeps every remaining
    // line at 1 or more.
    if (line != entries.end() && --line->count < 1) entries.erase(line);
    Refresh();
}

// The iterator points into entries, so it must not be used after a line is added or erased.
std::vector<RecruitDialog::HireEntry>::iterator RecruitDialog::LineOf(int offer) {
    return std::find_if(entries.begin(), entries.end(), [offer](const HireEntry& e) { return e.offer == offer; });
}

int32_t RecruitDialog::TotalCost() const {
    int32_t total = 0;
    for (const HireEntry& e : entries) total += e.cost * e.count;
    return total;
}

void RecruitDialog::Refresh() {
    if (!layout) return;
    if (engLayoutObject* items = layout->FindObject("items")) {
        float h = 0.0f;
        // Every card is hidden first, so offers that left the order disappear. The tallest card
        // gives the row height.
        for (int i = 0; i < items->GetChildCount(); ++i) {
            engLayoutObject* card = items->GetChild(i);
            card->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
            h = std::max(h, card->GetSize().y);
        }
        // Centre of the first row, measured from the middle of the list: a list 300 high with rows
        // of 60 starts at -120, and the next row sits at -60.
        const float top = -items->GetSize().y / 2.0f + h / 2.0f;
        for (size_t k = 0; k < entries.size(); ++k) {
            engLayoutObject* card = items->GetChild(entries[k].offer);
            if (!card) continue;
            ShowNumber(card->FindByVar("count"), entries[k].count);
            card->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
            card->SetPosition(0.0f, top + static_cast<float>(k) * h);
        }
    }
    ShowNumber(layout->FindObject("allCost"), TotalCost());
    layout->ClearEvents();
    layout->Update(0.0f);
}

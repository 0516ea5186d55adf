// Hiring mercenaries for money: four offers at fixed prices and the order
// the player puts together from them, with its total. The dialog only
// collects the order; the game pays for it and brings the hired in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/Dialog.h"

class RecruitDialog : public Dialog {
public:
    static constexpr int OFFER_COUNT = 4;
    static constexpr int32_t OFFER_PRICES[OFFER_COUNT] = {2, 3, 4, 7};

    // One line of the order list.
    struct HireEntry {
        // The price of one unit when the line was added.
        int32_t cost = 0;
        // The creature kind: the name of the offer's card.
        std::string kind;
        // At least 1 while the line is in the order.
        int32_t count = 0;
        int32_t offer = 0;
    };

    RecruitDialog() : Dialog(true, "ui_recruit") {}

    void Open() override;
    // Only "add" and "dec" released over themselves change the order; the
    // answer always comes from the base rules.
    int OnButton(const engLayoutRequest& event) override;

    // The order cards, their counts and the total shown again.
    void Refresh();
    int32_t TotalCost() const;
    // "action" once something was hired.
    void SetState(const std::string& name) { state = name; }

    // In the order the offers were first added.
    std::vector<HireEntry> entries;
    std::string state;

private:
    void Add(engLayoutObject* card);
    void Decrease(int offer);
    // The order line of an offer; the end when it has none.
    std::vector<HireEntry>::iterator LineOf(int offer);
};

// The in-game shop. Its offers and purchases come with the menus; the game
// delivers what was bought when it closes.
#pragma once

#include <vector>

#include "framework/ui/Dialog.h"

class ShopDialog : public Dialog {
public:
    ShopDialog() : Dialog(true, "ui_shop") {}
    // The money shown follows the stock.
    void Refresh() {}

    // Item types bought while the shop was open, each delivered once.
    std::vector<int32_t> boughtItems;
};

// The player's diary, a book of pages. Its pages come with the menus.
#pragma once

#include "framework/ui/Dialog.h"

class DiaryDialog : public Dialog {
public:
    explicit DiaryDialog(int firstPage) : Dialog(true, "mess_diary"), page(firstPage) {}

    int32_t page = 0;
};

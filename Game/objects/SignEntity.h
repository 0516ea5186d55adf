// A sign with a text. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include <cstdint>
#include <string>

#include "objects/ItemEntity.h"

class SignEntity : public ItemEntity {
public:
    explicit SignEntity(const Item* type) : ItemEntity(type) {}

    void SetText(const std::wstring& value) { text = value; }
    // A copy.
    std::wstring GetText() const { return text; }

    std::wstring text;
    // The panel's marks list: how often the player jumped to this sign, and
    // to other signs since; the most used come first.
    int32_t useCount = 0;
    int32_t othersUseCount = 0;
};

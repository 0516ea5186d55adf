// A sign with a text. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include <string>

#include "objects/ItemEntity.h"

class SignEntity : public ItemEntity {
public:
    explicit SignEntity(const Item* type) : ItemEntity(type) {}

    void SetText(const std::wstring& value) { text = value; }
    // A copy.
    std::wstring GetText() const { return text; }

    std::wstring text;
};

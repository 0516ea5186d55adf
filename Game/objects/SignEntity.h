// A sign with the player's text: the first characters stand on the sign as
// its label, the whole text is the in-game hint of its cell, and the panel
// lists the signs as map marks. It is drawn unlit and over unrevealed cells
// too, so that it can be read wherever it was put.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/ReferenceCount.h"
#include "objects/ItemEntity.h"

class LayoutHintInGameObj;

class SignEntity : public ItemEntity {
public:
    static constexpr int32_t RENDER_LAYER = 94;
    // Longer texts are shown as their first characters and "..".
    static constexpr size_t LABEL_LENGTH = 9;
    // The longest text a save keeps, in the save's UTF-16 units: the wide
    // string reader refuses more, which would lose the whole save.
    static constexpr size_t MAX_TEXT_UNITS = 999;
    // Older records hold the text as UTF-8.
    static constexpr int32_t WIDE_TEXT_FROM_VERSION = 163;

    // Takes the game panel's hint layer when there is one.
    explicit SignEntity(const Item* type);
    // Takes its hint off the panel.
    ~SignEntity() override;

    // Keeps the text (cut to MAX_TEXT_UNITS), writes the label into the
    // layout's "text" object and the whole text into the cell's hint.
    void SetText(const std::wstring& value);
    // A copy.
    std::wstring GetText() const { return text; }
    // The label of a text: whole up to LABEL_LENGTH characters, else its
    // first LABEL_LENGTH and "..".
    static std::wstring LabelOf(const std::wstring& value);
    // The longest start of the text that fits MAX_TEXT_UNITS; a character
    // past U+FFFF takes two units and is never split.
    static std::wstring CutToSavedLength(const std::wstring& value);

    // The text as a wide string, the two mark numbers, then the object's
    // block. Loading applies the text only once the whole record was read.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // The panel's marks list: how often the player jumped to this sign, and
    // to other signs since; the most used come first.
    int32_t useCount = 0;
    int32_t othersUseCount = 0;
    Ref<LayoutHintInGameObj> hint;
    std::wstring text;
};

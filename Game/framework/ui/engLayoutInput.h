// The one-line text entry of the layouts: typed characters pass a filter, a
// length limit and a width limit; a blinking caret moves with the arrow,
// Home and End keys; Backspace and Delete remove; Enter leaves the field.
// Every change is posted as a kind-9 event with the whole text. While empty
// and not focused it shows its own text (usually a prompt).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/media/engImage.h"
#include "framework/ui/engLayoutText.h"

class engLayoutInput : public engLayoutText {
public:
    // Character filters.
    enum : int32_t { TYPE_ANY = 0, TYPE_DIGITS = 1, TYPE_ALPHANUMERIC = 2, TYPE_LETTERS = 3 };
    // Engine key codes.
    enum : int {
        KEY_BACKSPACE = 8,
        KEY_ENTER = 13,
        KEY_END = 35,
        KEY_HOME = 36,
        KEY_LEFT = 37,
        KEY_RIGHT = 39,
        KEY_DELETE = 46,
    };
    static constexpr float BLINK_SECONDS = 0.5f;

    engLayoutInput();
    ~engLayoutInput() override;

    void LoadFromXml(const engXmlNode& element) override;
    void OnUpdate(float dt) override;
    void OnDraw() override;
    void OnButton(int button, bool down) override;
    void OnFocus(bool focused) override;
    bool OnKey(int key, bool down) override;
    bool OnChar(int character) override;
    bool OnLoad() override;
    bool OnUnload() override;
    bool OnRequest(const engLayoutRequest& request) override;
    void CollectResources(std::vector<std::string>& names) override;
    void OnLaidOut() override;

    // Empty draws the caret as a line.
    void SetCaretImage(const char* path);
    const char* GetCaretImage() const { return caretImageName.c_str(); }
    // Each clears what was typed.
    void SetType(int value);
    int GetType() const { return type; }
    void SetMaxLen(int value);
    int GetMaxLen() const { return maxLen; }
    void SetCaretShift(const vec2<float>& value);
    vec2<float> GetCaretShift() const { return caretShift; }
    void SetCaret(int index);
    void PostChanged();
    // The runs show the input while the object's own text stays its text.
    void UpdateText();

    const std::wstring& GetInput() const { return input; }
    bool IsFocused() const { return focused != 0; }
    int GetCaretIndex() const { return caretIndex; }
    vec2<float> GetCaretOffset() const { return caretOffset; }
    vec2<float> GetCaretScale() const { return caretScale; }
    bool IsCaretVisible() const { return caretVisible; }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;
    bool PassesFilter(wchar_t c) const;
    void UpdateCaretScale();
    // The text-entry device of phones, where there is no keyboard.
    static bool UsesEntryDevice();
    void ClearFocus();

    std::string caretImageName;
    engImage caretImage;
    int32_t type = TYPE_ANY;
    int32_t maxLen = 0;
    int32_t focused = 0;
    std::wstring input;
    bool caretVisible = false;
    int32_t caretIndex = 0;
    vec2<float> caretOffset;
    vec2<float> caretScale{1.0f, 1.0f};
    vec2<float> caretShift;
    float blinkTimer = 0.0f;
    bool refreshPending = false;
};

// A tooltip inside a layout: a prepared object of the layout (var prefix +
// "Hint") stays hidden until the pointer rests on an object that has a hint
// text; then the text goes to its child prefix + "HintText" and the tooltip
// is placed at the object or at the pointer (anchored by its child prefix +
// "HintTarget") and kept inside the screen horizontally. The owner (a dialog
// or a panel) forwards pointer events and frame updates to it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/vec2.h"

class engLayout;
class engLayoutObject;

class engLayoutHint {
public:
    // How a shown hint reacts when the pointer leaves its object.
    enum : int32_t {
        KEEP_NEVER = 0,       // hidden at every pointer event
        KEEP_OVER_OBJECT = 1, // hidden once the pointer is over anything else
        KEEP_OVER_HINT = 2,   // as 1, but stays while the pointer is on the tooltip
        KEEP_TIMED = 3,       // until the timer runs out or a press on another hinted object
    };
    enum : int32_t { PLACE_AT_OBJECT = 0, PLACE_AT_POINTER = 1 };
    enum : int32_t { TRIGGER_REST = 0, TRIGGER_PRESS = 1, TRIGGER_REST_OR_PRESS = 2 };

    // An object with a hint, with the texts code gave it.
    struct Entry {
        engLayoutObject* object = nullptr;
        std::wstring text;
        std::map<uint8_t, std::wstring> arguments;
    };

    engLayoutHint(engLayout* layout, const std::string& varPrefix, float delay, int trigger);
    engLayoutHint(const engLayoutHint&) = delete;
    engLayoutHint& operator=(const engLayoutHint&) = delete;
    virtual ~engLayoutHint() = default;

    // Every object of the layout with a hint text joins the list.
    virtual void RegisterHints();
    virtual void Show(engLayoutObject* object);
    virtual void ShowAt(const vec2<float>& point, const std::wstring& text);
    virtual void Hide();
    virtual bool IsShown() const { return shown; }
    virtual void Update(float dt);
    virtual void OnPointer(int kind, int x, int y);
    // An empty text drops the object's entry.
    virtual void SetText(engLayoutObject* object, const std::wstring& text);
    virtual void SetTextByVar(const std::string& var, const std::wstring& text);
    // Fills "%<index>"; an empty text drops that argument.
    virtual void SetTextArg(engLayoutObject* object, uint8_t index, const std::wstring& text);
    virtual void SetTextArgByVar(const std::string& var, uint8_t index, const std::wstring& text);
    virtual void SetDisabled(bool value);
    virtual bool IsDisabled() const { return disabled; }
    virtual const void* GetClassId() const;
    virtual engLayoutObject* GetTextObject() const { return textObject; }
    virtual engLayoutObject* GetTargetObject() const { return targetObject; }
    virtual engLayoutObject* GetCurrentObject() const { return current; }
    // Before the hint of object is placed.
    virtual void OnShow(engLayoutObject* /*object*/) {}

    engLayoutObject* GetHintObject() const { return hintObject; }
    // In registration order.
    const std::vector<Entry>& GetEntries() const { return entries; }
    // The text the hint of object shows, arguments filled.
    std::wstring TextFor(engLayoutObject* object) const;

protected:
    Entry* FindEntry(engLayoutObject* object);
    const Entry* FindEntry(engLayoutObject* object) const;
    // The first registered object that is shown and holds the point.
    engLayoutObject* FindHinted(int x, int y) const;

    bool disabled = false;
    bool shown = false;
    engLayout* layout = nullptr;
    engLayoutObject* hintObject = nullptr;
    engLayoutObject* textObject = nullptr;
    engLayoutObject* targetObject = nullptr;
    int32_t keepMode = KEEP_OVER_OBJECT;
    int32_t placement = PLACE_AT_POINTER;
    int32_t trigger = TRIGGER_REST;
    // Tried in this order when objects overlap, so the choice never depends
    // on where the objects happen to lie in memory.
    std::vector<Entry> entries;
    engLayoutObject* current = nullptr;
    float timer = 0.0f;
    float delay = 0.0f;
};

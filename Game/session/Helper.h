// Short-lived hint bubbles: a prepared layout object (name + "Hint") shown
// for a few seconds at a screen point or above a world point, with an
// optional text, animated in and out, then hidden again. Callers keep the
// id to move or hide their bubble.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engLayout;
class engLayoutObject;

class HelpItem : public ReferenceCount {
public:
    enum Anchor : int32_t { ANCHOR_SCREEN = 0, ANCHOR_WORLD = 1, ANCHOR_FIXED = 2 };
    enum Style : int32_t { STYLE_POP = 0, STYLE_FADE = 1, STYLE_BLINK = 2 };

    float life = 0.0f;
    engLayoutObject* bubble = nullptr;
    engLayoutObject* target = nullptr;
    engLayoutObject* textObject = nullptr;
    engLayout* layout = nullptr;
    // Screen pixels, or world pixels for ANCHOR_WORLD.
    vec2<float> position;
    int32_t anchor = ANCHOR_SCREEN;
    int32_t style = STYLE_POP;
    int32_t id = -1;
    // A blink bubble too short for one blink: it has no fade to end it, so
    // it goes when its life runs out.
    bool endsWithLife = false;
};

struct HintRequest {
    engLayout* layout = nullptr;
    vec2<float> position;
    int32_t anchor = HelpItem::ANCHOR_SCREEN;
    bool reuse = false;
    int32_t style = HelpItem::STYLE_POP;
    std::string name;
    std::string text;
};

class Helper : public ReferenceCount, public IInstance<Helper> {
public:
    Helper() = default;
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // -1 without a layout or without the bubble object; the id of the item
    // that already drives the bubble (restarted with reuse).
    int ShowHint(const HintRequest& request, float duration);
    void HideHint(int id);
    void SetHintPosition(int id, const vec2<float>& point);
    // A closing dialog takes its bubbles with it.
    void RemoveLayoutHints(const engLayout* layout);
    // Every bubble hidden; the items stay.
    void HideAll();
    void Update(float dt);

    std::vector<Ref<HelpItem>> items;
    int32_t nextId = 0;

private:
    HelpItem* FindByBubble(const engLayoutObject* bubble) const;
    void Place(HelpItem& item) const;
    static void StartEntry(HelpItem& item);
};

// The stacking container of the layouts: it lines up its visible children in
// a row or a column with a fixed spacing, aligns them across that direction,
// sizes itself to fit them plus a border (within optional minimum and
// maximum sizes), tells its layout its new size, and can pass its position
// and size on to its parent so that a panel grows with the list it holds.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/engLayoutObject.h"

class engLayoutArrange : public engLayoutObject {
public:
    enum : int32_t { ORIENT_ROW = 0, ORIENT_COLUMN = 1 };
    enum : int32_t { ALIGN_START = 0, ALIGN_CENTRE = 1, ALIGN_END = 2, ALIGN_DEFAULT = 32769 };
    enum : int { BORDER_LEFT = 0, BORDER_TOP = 1, BORDER_RIGHT = 2, BORDER_BOTTOM = 3 };
    // Neither side of an arrange is ever smaller.
    static constexpr float MIN_SIDE = 30.0f;

    struct Item {
        engLayoutObject* child = nullptr;
        // Size times scale.
        float w = 0.0f;
        float h = 0.0f;
        // As placed.
        float x = 0.0f;
        float y = 0.0f;
        bool visible = false;
    };

    engLayoutArrange();
    ~engLayoutArrange() override;

    void Update(float dt) override;
    void LoadFromXml(const engXmlNode& element) override;
    void OnMoved() override;
    void OnResized() override;
    void OnScaled() override { OnResized(); }
    void OnAttached() override;
    void OnChildAdded(engLayoutObject* child) override;
    void OnChildRemoved(engLayoutObject* child) override;
    void OnChildChanged(engLayoutObject* child) override;

    void SetSpacing(int value);
    int GetSpacing() const { return spacing; }
    void SetBorder(int side, int value);
    int GetBorder(int side) const;
    void SetOrient(int value);
    int GetOrient() const { return orient; }
    // Also reports the size again at the next arrangement.
    void SetAlign(int value);
    int GetAlign() const { return align; }
    // Off unless the parent may follow: not the layout, not an arrange.
    void SetResizeParent(bool value);
    bool GetResizeParent() const { return resizeParent; }
    void SetMinSize(const vec2<int>& value);
    vec2<int> GetMinSize() const { return minSize; }
    void SetMaxSize(const vec2<int>& value);
    vec2<int> GetMaxSize() const { return maxSize; }

    // Places the visible children and sizes the object now.
    void Arrange();
    const std::vector<Item>& GetItems() const { return items; }
    bool IsDirty() const { return dirty; }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;
    bool PlacesChildren() const override { return true; }
    bool SizesParent() const override { return resizeParent; }
    void RebuildItems();
    void SizeParent();

    std::vector<Item> items;
    bool dirty = true;
    vec2<float> lastSize;
    int32_t spacing = 0;
    int32_t border[4] = {0, 0, 0, 0};
    int32_t orient = ORIENT_ROW;
    int32_t align = ALIGN_DEFAULT;
    vec2<int> minSize;
    vec2<int> maxSize;
    bool resizeParent = false;
};

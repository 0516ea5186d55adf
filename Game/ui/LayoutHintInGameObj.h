// Tooltips for places in the world rather than for layout objects: each
// entry ties a text to a cell (widened by a rectangle of cells around it),
// and the text of the entry under the pointer shows in the layout's hint.
#pragma once

#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/ui/engLayoutHint.h"

struct ObjectHintEntry {
    int32_t x = 0;
    int32_t y = 0;
    std::wstring text;
    // Relative to the cell; all 0 covers the cell alone.
    int32_t rx = 0;
    int32_t ry = 0;
    int32_t rw = 0;
    int32_t rh = 0;
};

class LayoutHintInGameObj : public ReferenceCount, public engLayoutHint {
public:
    LayoutHintInGameObj(engLayout* layout, const std::string& prefix);

    virtual void SetObjectHint(const vec2<int>& cell, const std::wstring& text);
    virtual void SetObjectHintRect(const vec2<int>& cell, const int rect[4], const std::wstring& text);
    virtual void RemoveObjectHint(const vec2<int>& cell);
    virtual void ShowEntry(int index);
    void ClearObjectHints() { entries.clear(); }
    void OnPointer(int kind, int x, int y) override;
    void Update(float dt) override;
    // The first entry covering the cell; -1 none.
    int EntryAt(const vec2<int>& cell) const;

    std::vector<ObjectHintEntry> entries;
    int32_t current = -1;
};

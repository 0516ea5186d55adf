/*
 * Lines up the visible children in a row or a column and sizes itself to them plus borders and
 * spacing. Setters and child hooks only update the cached items and set dirty; Update then runs
 * Arrange, so several changes in a frame cost one pass. Positions are measured from the centre of
 * the arrange to the centre of the child. With resizeParent set, its size and any offset are
 * handed to the parent, while its own position returns to 0, 0.
 */
#include "framework/ui/engLayoutArrange.h"

#include <algorithm>
#include <cmath>

#include "framework/core/StringHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "framework/ui/engLayout.h"

engLayoutArrange::engLayoutArrange() {
    flags &= ~(1u << FLAG_FITS_CONTENT);
    saveSize = false;
}

engLayoutArrange::~engLayoutArrange() {
    // Children leave without reaching back into a half-destroyed arrange.
    items.clear();
}

// ---- Attributes ---------------------------------------------------------------------

void engLayoutArrange::LoadFromXml(const engXmlNode& element) {
    engLayoutObject::LoadFromXml(element);
    element.GetAttributeInt("orient", orient);
    element.GetAttributeInt("spacing", spacing);
    // Read straight into the field, without the parent checks of SetResizeParent; OnAttached
    // switches it off again under an unsuitable parent.
    if (element.GetAttributeBool("respar", resizeParent) && resizeParent) savePosition = false;
    element.GetAttributeInt("align", align);
    int pair[2] = {0, 0};
    if (element.GetAttributeIntPair("min", pair)) minSize = vec2<int>(pair[0], pair[1]);
    if (element.GetAttributeIntPair("max", pair)) maxSize = vec2<int>(pair[0], pair[1]);
    element.GetAttributeRect("border", border);
    RebuildItems();
}

void engLayoutArrange::SaveOwnAttributes(engXmlNode& element) {
    element.SetAttributeInt("orient", orient);
    if (spacing != 0) element.SetAttributeInt("spacing", spacing);
    if (resizeParent) element.SetAttributeInt("respar", 1);
    element.SetAttributeInt("align", align);
    if (minSize != vec2<int>()) element.SetAttributeIntPair("min", {minSize.x, minSize.y});
    if (maxSize != vec2<int>()) element.SetAttributeIntPair("max", {maxSize.x, maxSize.y});
    element.SetAttributeRect("border", border);
}

// ---- Setters ------------------------------------------------------------------------

void engLayoutArrange::SetSpacing(int value) {
    if (value == spacing) return;
    spacing = value;
    dirty = true;
}

void engLayoutArrange::SetBorder(int side, int value) {
    if (side < 0 || side > 3 || border[side] == value) return;
    border[side] = value;
    dirty = true;
}

int engLayoutArrange::GetBorder(int side) const { return side < 0 || side > 3 ? 0 : border[side]; }

void engLayoutArrange::SetOrient(int value) {
    if (value == orient) return;
    orient = value;
    dirty = true;
}

void engLayoutArrange::SetAlign(int value) {
    if (value == align) return;
    align = value;
    dirty = true;
    // Forgetting the last size makes the next Arrange set and post the size again, even when it
    // comes out the same.
    lastSize = vec2<float>();
}

void engLayoutArrange::SetMinSize(const vec2<int>& value) {
    vec2<int> v(std::max(value.x, 0), std::max(value.y, 0));
    // A maximum of 0 means no limit on that axis: with a maximum of 100, 0 a request for 150, 150
    // gives 100, 150.
    if (maxSize.x > 0) v.x = std::min(v.x, maxSize.x);
    if (maxSize.y > 0) v.y = std::min(v.y, maxSize.y);
    if (v == minSize) return;
    minSize = v;
    dirty = true;
}

void engLayoutArrange::SetMaxSize(const vec2<int>& value) {
    const vec2<int> v(std::max(value.x, minSize.x), std::max(value.y, minSize.y));
    if (v == maxSize) return;
    maxSize = v;
    dirty = true;
}

// ---- Passing on to the parent -------------------------------------------------------

void engLayoutArrange::SetResizeParent(bool value) {
    if (value == resizeParent) return;
    if (!value) {
        resizeParent = false;
        savePosition = true;
        return;
    }
    // An arrange never resizes an arrange, nor the layout itself.
    if (!parent || parent == layout || parent->GetClassName() == className) return;
    resizeParent = true;
    savePosition = false;
    // The arrange's own offset is dropped, not added to the parent: OnMoved returns early at 0, 0.
    SetPosition(0.0f, 0.0f);
    SizeParent();
}

void engLayoutArrange::SizeParent() {
    const vec2<float>& s = GetScale();
    // The parent gets the size as scaled: 200 by 50 at scale 0.5 gives 100 by 25. Callers check
    // that there is a parent.
    parent->SetSize(size.x * s.x, size.y * s.y);
}

void engLayoutArrange::OnAttached() {
    if (resizeParent &&
        (!parent || StringCompareNoCase(parent->GetClassName(), className) == 0))
        SetResizeParent(false);
}

void engLayoutArrange::OnMoved() {
    if (!resizeParent || !parent) return;
    // A copy, because the position is reset below. With the parent at 100, 50, a move to 10, 0
    // puts the parent at 110, 50 and this object back at 0, 0. If that reset leads here again, the
    // zero check ends it.
    const vec2<float> p = GetPosition();
    if (p == vec2<float>()) return;
    parent->SetPosition(parent->GetPosition() + p);
    SetPosition(0.0f, 0.0f);
}

void engLayoutArrange::OnResized() {
    if (resizeParent && parent) SizeParent();
}

// ---- Children -----------------------------------------------------------------------

void engLayoutArrange::RebuildItems() {
    items.clear();
    items.reserve(children.size());
    for (engLayoutObject* child : children) {
        Item item;
        item.child = child;
        item.w = child->GetSize().x * child->GetScale().x;
        item.h = child->GetSize().y * child->GetScale().y;
        item.x = child->GetPosition().x;
        item.y = child->GetPosition().y;
        item.visible = child->GetFlag(FLAG_VISIBLE);
        items.push_back(item);
    }
    dirty = true;
}

void engLayoutArrange::OnChildAdded(engLayoutObject* /*child*/) {
    RebuildItems();
    lastSize = vec2<float>();
}

void engLayoutArrange::OnChildRemoved(engLayoutObject* /*child*/) {
    RebuildItems();
    lastSize = vec2<float>();
}

void engLayoutArrange::OnChildChanged(engLayoutObject* child) {
    for (Item& item : items) {
        if (item.child != child) continue;
        const float w = child->GetSize().x * child->GetScale().x;
        const float h = child->GetSize().y * child->GetScale().y;
        // Only a real change of the scaled size asks for a new arrangement; a mere move is undone
        // below.
        if (w != item.w || h != item.h) {
            item.w = w;
            item.h = h;
            dirty = true;
        }
        // Children of an arrange do not move themselves.
        child->SetPosition(item.x, item.y);
        return;
    }
}

// ---- Arrangement --------------------------------------------------------------------

void engLayoutArrange::Update(float dt) {
    engLayoutObject::Update(dt);
    // Children released without the hooks leave the list behind.
    bool changed = items.size() != children.size();
    // Visibility is compared here because OnChildChanged looks only at sizes.
    for (const Item& item : items)
        if (item.child->GetFlag(FLAG_VISIBLE) != item.visible) changed = true;
    if (changed) RebuildItems();
    if (dirty) Arrange();
}

// Sizes add up along the direction and the largest counts across it. A row of 40 by 20 and 60 by
// 30 with spacing 10 and borders of 5 gives W = 5 + 5 + 110 = 120 and H = 40. The first edge is
// -60 + 5 = -55, so the children's centres lie at -35 and 25. Any other orient leaves the children
// where they are.
void engLayoutArrange::Arrange() {
    const bool row = orient == ORIENT_ROW;
    const bool column = orient == ORIENT_COLUMN;
    float contentW = 0.0f;
    float contentH = 0.0f;
    int k = 0;
    for (const Item& item : items) {
        if (!item.visible) continue;
        ++k;
        if (row) {
            contentW += item.w;
            contentH = std::max(contentH, item.h);
        } else if (column) {
            contentH += item.h;
            contentW = std::max(contentW, item.w);
        }
    }
    // Spacing lies between neighbours: none without children.
    const float gaps = static_cast<float>(spacing * std::max(k - 1, 0));
    if (row) contentW += gaps;
    if (column) contentH += gaps;
    const float left = static_cast<float>(border[BORDER_LEFT]);
    const float top = static_cast<float>(border[BORDER_TOP]);
    const float right = static_cast<float>(border[BORDER_RIGHT]);
    const float bottom = static_cast<float>(border[BORDER_BOTTOM]);
    float W = std::max(left + right + contentW, MIN_SIDE);
    float H = std::max(top + bottom + contentH, MIN_SIDE);
    // The width missing to the minimum, after rounding W. For W = 120 and a minimum of 200 it is
    // 80, and the first edge is 40 - 100 + 5 = -55 as before, so the children stay in the middle
    // of the wider box.
    int extraW = minSize.x - static_cast<int>(std::floor(W + 0.5f));
    if (extraW < 0)
        extraW = 0;
    else
        W += static_cast<float>(extraW);
    int extraH = minSize.y - static_cast<int>(std::floor(H + 0.5f));
    if (extraH < 0)
        extraH = 0;
    else
        H += static_cast<float>(extraH);
    // Applied last, so the maximum wins over the minimum. Children are not shrunk and can run past
    // the far side.
    if (maxSize.x > 0 && W > static_cast<float>(maxSize.x)) W = static_cast<float>(maxSize.x);
    if (maxSize.y > 0 && H > static_cast<float>(maxSize.y)) H = static_cast<float>(maxSize.y);
    if (W != lastSize.x || H != lastSize.y) {
        lastSize = vec2<float>(W, H);
        SetSize(W, H);
        PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue::FromList({TaggedValue(W), TaggedValue(H)}));
    }

    if (row || column) {
        float edge = row ? static_cast<float>(extraW / 2) - W / 2 + left
                         : static_cast<float>(extraH / 2) - H / 2 + top;
        // Across the direction: the borders and the side of that direction.
        const float start = row ? top : left;
        const float end = row ? bottom : right;
        const float across = row ? H : W;
        bool first = true;
        for (Item& item : items) {
            if (!item.visible) continue;
            // Added before each visible child but the first, which matches the k - 1 gaps counted
            // above.
            if (!first) edge += static_cast<float>(spacing);
            first = false;
            const float along = row ? item.w : item.h;
            const float side = row ? item.h : item.w;
            const float main = edge + along / 2;
            edge += along;
            float cross;
            switch (align) {
                // With across 40, borders of 5 and a side of 20, the start gives 5 - 10 = -5, the
                // centre 0 and the end 10 - 5 = 5.
                case ALIGN_START: cross = start - (across - side) / 2; break;
                case ALIGN_CENTRE: cross = (start - end) / 2; break;
                case ALIGN_END: cross = (across - side) / 2 - end; break;
                default: cross = start; break;
            }
            item.x = row ? main : cross;
            item.y = row ? cross : main;
        }
        // The items already hold the new places, so if SetPosition leads to OnChildChanged, it
        // puts the child back at the same spot.
        for (Item& item : items)
            if (item.visible) item.child->SetPosition(item.x, item.y);
    }
    dirty = false;
}

/*
 * Runs one node of the palette tree: it builds the node's layout, turns button clicks into a
 * result for the caller, and draws and hit-tests the visible part of the tree. The open flag ties
 * the methods together: Update toggles it on a click, and Update, Draw and HitTest go down into
 * the children only while it is set. CollapseExcept visits the children of closed nodes too, so a
 * flag deep in the tree can still be cleared.
 */
#include "tools/Brush.h"

#include <algorithm>

#include "framework/core/TaggedValue.h"
#include "framework/core/engLocal.h"
#include "framework/media/engImage.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutRequest.h"

namespace {

constexpr float ICON_SIDE = 60.0f;

bool HasImage(const SharedRef<engSprite>& sprite) { return sprite.IsValid() && sprite->GetImage(); }

}  // namespace

Brush::Brush(const BrushTarget& target_, const std::string& imageName_, const std::string& description)
    : layout(new engLayout), target(target_), imageName(imageName_) {
    layout->Load(std::string("brush"));
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "Desc", TaggedValue::FromString(description));
    sprite = SharedRef<engSprite>(new engSprite(imageName.c_str()));
    if (!HasImage(sprite)) {
        // Tile sets name their first picture with a trailing 1.
        imageName += "1";
        sprite = SharedRef<engSprite>(new engSprite(imageName.c_str()));
    }
    if (!HasImage(sprite)) return;
    const vec2<int>& size = sprite->GetImage()->GetSize();
    const int side = std::max(size.x, size.y);
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "BrushImage", TaggedValue::FromString(imageName));
    // Brings the longer side to 60: a 120 by 80 image gets 60 / 120 = 0.5. An image of size zero
    // keeps the layout's own scale, as there is nothing to divide by.
    if (side > 0)
        layout->ThrowRequest(engLayoutRequest::KIND_SCALE, "BrushImage", TaggedValue(ICON_SIDE / side));
}

Brush::~Brush() = default;

Brush* Brush::Update(float dt) {
    Brush* clicked = nullptr;
    if (layout.IsValid()) {
        layout->engLayoutObject::Update(dt);
        engLayoutRequest event;
        if (layout->GetEventCount() > 0 && layout->PopEvent(event) && event.sender &&
            StringCompareNoCase(event.sender->GetName(), "Button") == 0 && event.IsClick()) {
            open = open ? 0 : 1;
            clicked = this;
        }
    }
    if (open) {
        // Runs after the toggle above, so a brush opened by this click updates its children in the
        // same call. All children are updated even when a click is already known; the first one
        // found wins.
        for (const Ref<Brush>& child : children) {
            Brush* inner = child->Update(dt);
            if (!clicked) clicked = inner;
        }
    }
    return clicked;
}

void Brush::Draw() {
    if (!layout.IsValid()) return;
    bool childOpen = false;
    for (const Ref<Brush>& child : children)
        if (child->open) childOpen = true;
    if (engLayoutObject* selected = layout->FindObject("Selected"))
        selected->SetFlag(engLayoutObject::FLAG_VISIBLE, open || childOpen);
    layout->SetPosition(static_cast<float>(x), static_cast<float>(y));
    layout->Draw();
    if (!open) return;
    // An open group with an open block shows only that block's variants.
    const bool onlyOpen = !parent && childOpen;
    for (const Ref<Brush>& child : children)
        if (!onlyOpen || child->open) child->Draw();
}

bool Brush::HitTest(int kind, int px, int py) {
    bool taken = layout.IsValid() && layout->OnPointer(kind, vec2<int>(px, py));
    if (open)
        for (const Ref<Brush>& child : children)
            if (child->HitTest(kind, px, py)) taken = true;
    return taken;
}

bool Brush::CollapseExcept(Brush* targetBrush) {
    bool onPath = this == targetBrush;
    for (const Ref<Brush>& child : children)
        if (child->CollapseExcept(targetBrush)) onPath = true;
    // With a null target no brush is on the path and just the roots close; nested brushes keep
    // their flag for the next time the root opens.
    if (!onPath && (targetBrush || !parent)) open = 0;
    return onPath;
}

void Brush::AddChild(const Ref<Brush>& child) {
    if (!child) return;
    child->parent = this;
    children.push_back(child);
}

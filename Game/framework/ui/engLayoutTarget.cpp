/*
 * Reports the marker to its parent when its transform changes and shifts it when the parent is
 * resized. The pending flag says whether a report is due; parentSize holds the size the next shift
 * is measured from.
 */
#include "framework/ui/engLayoutTarget.h"

#include "framework/core/engXml.h"

engLayoutTarget::engLayoutTarget() {
    flags &= ~((1u << FLAG_DRAWS_SELF) | (1u << FLAG_TRACKS_POINTER) | (1u << FLAG_UPDATES));
    skipFocusPick = true;
}

void engLayoutTarget::LoadFromXml(const engXmlNode& element) {
    engLayoutObject::LoadFromXml(element);
    element.GetAttributeBool("once", once);
    element.GetAttributeBool("anchor", anchor);
    element.GetAttributeBool("invX", invX);
    element.GetAttributeBool("invY", invY);
    // Sets the base for the first shift, so only later resizing moves the marker.
    if (anchor && parent) parentSize = parent->GetSize();
}

void engLayoutTarget::SaveOwnAttributes(engXmlNode& element) {
    element.SetAttributeInt("once", once ? 1 : 0);
    if (anchor) {
        element.SetAttributeInt("anchor", 1);
        if (invX) element.SetAttributeInt("invX", 1);
        if (invY) element.SetAttributeInt("invY", 1);
    }
}

void engLayoutTarget::SetOnce(bool value) {
    once = value;
    pending = true;
}

void engLayoutTarget::SetAnchor(bool value) {
    if (value == anchor) return;
    anchor = value;
    if (anchor && parent) parentSize = parent->GetSize();
}

void engLayoutTarget::OnTransformChanged() {
    if (!pending || !parent) return;
    // Cleared before the call, so a move made by the parent's handler does not report again.
    // Without once, each change reports.
    if (once) pending = false;
    parent->PassChildEvent(this, engLayoutRequest::KIND_EVENT, var.c_str(), TaggedValue("init"));
}

void engLayoutTarget::OnParentResized() {
    if (!anchor || !parent) return;
    const vec2<float>& now = parent->GetSize();
    // An edge moves by half the growth: a width going from 100 to 140 gives 20, or -20 with invX.
    float dx = (now.x - parentSize.x) / 2;
    float dy = (now.y - parentSize.y) / 2;
    if (dx == 0.0f && dy == 0.0f) return;
    if (invX) dx = -dx;
    if (invY) dy = -dy;
    SetPosition(GetPosition() + vec2<float>(dx, dy));
    parentSize = now;
}

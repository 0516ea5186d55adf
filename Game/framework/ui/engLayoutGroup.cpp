/*
 * Places children on a grid and, in the radio roles, turns a value event from one child into a
 * change of the whole set. OnChildEvent checks the sender, unchecks the others through
 * SetMemberState and then posts the choice, while OnRequest passes requests made to the group down
 * to its members. The shared busy flag shuts out Arrange and OnChildEvent while a layout or a
 * radio change is under way, so that changes made to the children do not start them again.
 */
#include "framework/ui/engLayoutGroup.h"

#include <algorithm>

#include "framework/core/StringHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"

engLayoutGroup::engLayoutGroup() { skipFocusPick = true; }

void engLayoutGroup::LoadFromXml(const engXmlNode& element) {
    engLayoutObject::LoadFromXml(element);
    element.GetAttributeInt("role", role);
    element.GetAttributeBool("align", align);
    element.GetAttributeInt("cols", cols);
}

void engLayoutGroup::SaveOwnAttributes(engXmlNode& element) {
    element.SetAttributeInt("role", role);
    if (align) element.SetAttributeInt("align", 1);
    // A count of zero or less may be left out: a new group starts with 1, and Arrange treats such
    // counts as 1 anyway.
    if (cols > 0) element.SetAttributeInt("cols", cols);
}

bool engLayoutGroup::OnInit() {
    Arrange();
    return true;
}

void engLayoutGroup::OnChildRemoved(engLayoutObject* child) {
    // The pointer must not outlive the child's place in the group.
    if (child == selected) selected = nullptr;
    Arrange();
}

void engLayoutGroup::Arrange() {
    if (busy || !align) return;
    busy = true;
    // Fewer than one column would divide by zero: such a grid is one column.
    const int columns = std::max(cols, 1);
    const int n = GetChildCount();
    const int fullRows = n / columns;
    const float w = size.x;
    const float h = size.y;
    // One more step than columns leaves a gap at both sides. Positions count from the group's
    // centre: with 4 children, 2 columns and a size of 300 by 300 both steps are 100, so the first
    // child lands at (-50, -50) and the last at (50, 50).
    const float colStep = w / static_cast<float>(columns + 1);
    const float rowStep = h / static_cast<float>(fullRows + 1);
    for (int i = 0; i < n; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        children[static_cast<size_t>(i)]->SetPosition(
            static_cast<float>(column + 1) * colStep - w / 2,
            static_cast<float>(row + 1) * rowStep - h / 2);
    }
    busy = false;
}

void engLayoutGroup::SetMemberState(engLayoutObject* child, bool on) {
    child->ApplyRequest(engLayoutRequest(this, engLayoutRequest::KIND_VALUE, "", TaggedValue::FromBool(on)));
    if (role == ROLE_PAGES) {
        for (int i = 0; i < child->GetChildCount(); ++i) {
            engLayoutObject* page = child->GetChild(i);
            // Only direct children of class group are pages; the member's other children keep
            // their visibility.
            if (StringCompareNoCase(page->GetClassName(), "group") == 0)
                page->SetFlag(FLAG_VISIBLE, on);
        }
    }
    child->Update(0.0f);
}

void engLayoutGroup::OnChildEvent(const engLayoutRequest& request) {
    if (busy) return;
    engLayoutObject* sender = request.sender;
    if (IndexOfChild(sender) < 0) return;
    if (IsRadio()) {
        bool on = false;
        // The value only has to read as a bool: even false leads to the sender being checked, so a
        // member that unchecks itself is checked again.
        if (request.kind != engLayoutRequest::KIND_VALUE || !request.value.ToBool(on)) return;
        busy = true;
        SetMemberState(sender, true);
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i] != sender) SetMemberState(children[i], false);
        PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue(request.name.c_str()));
        busy = false;
        // Choosing the selected member once more makes it post a click. The test needs the old
        // selection, so selected is updated after it.
        if (sender == selected) sender->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("click"));
        selected = sender;
    } else if (role == ROLE_ANNOUNCE) {
        if (!var.empty() && request.kind == engLayoutRequest::KIND_EVENT && request.IsAction("init"))
            sender->PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue(sender->GetVar().c_str()),
                              var.c_str());
    }
}

bool engLayoutGroup::OnRequest(const engLayoutRequest& request) {
    if (!IsRadio()) return false;
    std::string name;
    // A value that reads as a string is handed to every member under that name; any other request
    // in a radio role unchecks them all.
    if (request.kind == engLayoutRequest::KIND_VALUE && request.value.ToString(name)) {
        const engLayoutRequest pick(nullptr, engLayoutRequest::KIND_VALUE + 1, name.c_str(), TaggedValue());
        // By index: a member's handling may reach back into the group.
        for (size_t i = 0; i < children.size(); ++i) children[i]->ApplyRequest(pick);
        return true;
    }
    for (size_t i = 0; i < children.size(); ++i) SetMemberState(children[i], false);
    return true;
}

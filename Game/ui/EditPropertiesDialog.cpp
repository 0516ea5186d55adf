/*
 * Builds a list of editable number and tick rows by cloning two hidden template objects, and keeps
 * their values in `rows`. Each control carries the index of its row as a property, by which
 * OnButton finds the row behind an event, stores the new value and reports it through
 * OnPropertyChanged. Open must run before rows are added, because it looks up the templates.
 */
#include "ui/EditPropertiesDialog.h"

#include <cctype>
#include <climits>

#include "framework/core/TaggedValue.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"

namespace {

void SendValue(engLayoutObject* object, const TaggedValue& value) {
    if (object) object->ApplyRequest(engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "", value));
}

void SetRowId(engLayoutObject* object, int index) {
    if (object) object->GetProperties().Set(EditPropertiesDialog::PROPERTY_ID, TaggedValue(index));
}

}  // namespace

EditPropertiesDialog::EditPropertiesDialog(const std::string& layoutName) : Dialog(true, layoutName) {}

void EditPropertiesDialog::Open() {
    if (layout) {
        tickTemplate = layout->FindObject("checkbox");
        numberTemplate = layout->FindObject("value");
        // The templates serve as patterns for cloning and are not rows themselves, so they stay
        // hidden.
        if (tickTemplate) tickTemplate->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
        if (numberTemplate) numberTemplate->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    }
    Dialog::Open();
}

engLayoutObject* EditPropertiesDialog::AddRowObject(engLayoutObject* templ, const std::string& label) {
    engLayoutObject* list = layout ? layout->FindObject("list") : nullptr;
    if (!list || !templ) return nullptr;
    engLayoutObject* row = templ->Clone();
    if (!row) return nullptr;
    list->AddChild(row, false, true);
    // A tick posts its state when it starts: heard later, that would write
    // the template's blank tick over the stored value of the row.
    const int queued = layout->GetEventCount();
    row->Init();
    row->LoadAll();
    // Removes just the events queued since the count was taken, from the back so that the
    // remaining indices do not shift. Earlier events stay.
    for (int i = layout->GetEventCount() - 1; i >= queued; --i) layout->RemoveEvent(i);
    // The clone comes from a hidden template, so it has to be made visible.
    row->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    SendValue(row->FindByVar("text"), TaggedValue::FromString(label));
    return row;
}

void EditPropertiesDialog::AddIntRow(int value, int minimum, int maximum, const std::string& name,
                                     const std::string& label) {
    // The row is stored before its object is made. When the object cannot be created the value
    // still exists in `rows`, and the indices of later rows still match.
    rows.push_back(PropertyRow{name, label, KIND_NUMBER, value, false, minimum, maximum});
    const int index = static_cast<int>(rows.size()) - 1;
    engLayoutObject* row = AddRowObject(numberTemplate, label);
    if (!row) return;
    engLayoutObject* input = row->FindByVar("input");
    SendValue(input, TaggedValue(value));
    // Input and both step buttons get the same index, so an event from any of the three leads to
    // this row.
    SetRowId(input, index);
    SetRowId(row->FindByVar("up"), index);
    SetRowId(row->FindByVar("down"), index);
}

void EditPropertiesDialog::AddCheckRow(bool ticked, const std::string& name, const std::string& label) {
    rows.push_back(PropertyRow{name, label, KIND_TICK, 0, ticked, 0, 0});
    const int index = static_cast<int>(rows.size()) - 1;
    engLayoutObject* row = AddRowObject(tickTemplate, label);
    if (!row) return;
    engLayoutObject* check = row->FindByVar("check_val");
    SendValue(check, TaggedValue::FromBool(ticked));
    SetRowId(check, index);
}

// Gives -1 for a null object, one without a usable index, or an index outside `rows`; callers must
// test for it before indexing.
int EditPropertiesDialog::RowIndexOf(const engLayoutObject* object) const {
    int index = -1;
    if (!object || !object->GetProperties().Get(PROPERTY_ID).ToInt(index)) return -1;
    return index >= 0 && index < static_cast<int>(rows.size()) ? index : -1;
}

// Skips leading blanks, takes one sign and stops at the first character that is not a digit: "
// -12ab" gives -12, and text without digits gives 0.
int EditPropertiesDialog::ReadNumber(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long magnitude = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        // A long run of digits would overflow: it stays at the int's end.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) magnitude = static_cast<long long>(INT_MAX) + 1;
    }
    const long long value = negative ? -magnitude : magnitude;
    // The magnitude may reach INT_MAX + 1 so that INT_MIN can be read. Without the minus sign that
    // value does not fit and becomes INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

int EditPropertiesDialog::OnButton(const engLayoutRequest& event) {
    const bool up = event.IsFrom("up");
    const bool down = event.IsFrom("down");
    if ((up || down) && event.IsAction("click")) {
        const int index = RowIndexOf(event.sender);
        if (index < 0) return 0;
        // A step is taken while the value is inside its limit: with a maximum of 10, "up" turns 9
        // into 10 and then changes nothing and reports nothing.
        if (up && rows[index].value < rows[index].maximum) {
            ++rows[index].value;
            OnPropertyChanged(index);
        } else if (down && rows[index].minimum < rows[index].value) {
            --rows[index].value;
            OnPropertyChanged(index);
        }
        // The field is found through the button's parent and rewritten even when no step was
        // taken, so it shows the stored number.
        if (engLayoutObject* parent = event.sender->GetParent())
            SendValue(parent->FindByVar("input"), TaggedValue(rows[index].value));
        return 0;
    }
    if (event.kind != engLayoutRequest::KIND_VALUE) return 0;
    if (event.IsFrom("input")) {
        std::string text;
        if (!event.value.ToString(text)) return 0;
        const int index = RowIndexOf(event.sender);
        if (index < 0) return 0;
        rows[index].value = ReadNumber(text);
        OnPropertyChanged(index);
    } else if (event.IsFrom("check_val")) {
        bool ticked = false;
        // A value that does not convert leaves the row as it was and reports no change.
        if (!event.value.ToBool(ticked)) return 0;
        const int index = RowIndexOf(event.sender);
        if (index < 0) return 0;
        rows[index].ticked = ticked;
        OnPropertyChanged(index);
    }
    return 0;
}

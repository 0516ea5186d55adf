// A dialog of editable property rows: number rows stepped by "up" and
// "down" or typed into "input", and tick rows. Rows are clones of the
// layout's "value" and "checkbox" templates placed in "list"; a subclass
// adds them and hears of each change through OnPropertyChanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/ui/Dialog.h"

class engLayoutObject;
class engLayoutRequest;
class TaggedValue;

struct PropertyRow {
    // The key by which the subclass finds the property.
    std::string name;
    std::string label;
    // 1 number row, 0 tick row.
    int32_t kind = 0;
    int32_t value = 0;
    bool ticked = false;
    // The reach of "down" and "up"; typed values may lie outside.
    int32_t minimum = 0;
    int32_t maximum = 0;
};

class EditPropertiesDialog : public Dialog {
public:
    static constexpr int KIND_TICK = 0;
    static constexpr int KIND_NUMBER = 1;
    // Layout property of a row's interactive objects: the row's index.
    static constexpr int PROPERTY_ID = static_cast<int>(NameHash("propertyId"));

    explicit EditPropertiesDialog(const std::string& layoutName);

    // Keeps the row templates, hidden, then opens.
    void Open() override;
    // Steps, typed numbers and ticks; never a result of its own.
    int OnButton(const engLayoutRequest& event) override;
    // After each change of a row.
    virtual void OnPropertyChanged(int /*index*/) {}

    void AddIntRow(int value, int minimum, int maximum, const std::string& name, const std::string& label);
    void AddCheckRow(bool ticked, const std::string& name, const std::string& label);

    // The row of an object's "propertyId"; -1 when it names none.
    int RowIndexOf(const engLayoutObject* object) const;
    // Base 10 with leading blanks and a sign, up to the first non-digit;
    // 0 without a digit, held within the int range.
    static int ReadNumber(const std::string& text);

    std::vector<PropertyRow> rows;
    engLayoutObject* tickTemplate = nullptr;
    engLayoutObject* numberTemplate = nullptr;

private:
    // A visible, loaded clone of the template as the last child of "list",
    // or null when the layout lacks either.
    engLayoutObject* AddRowObject(engLayoutObject* templ, const std::string& label);
};

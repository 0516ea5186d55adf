// An invisible container: it can spread its children on an even grid, and by
// its role it makes them a radio group (one checked member at a time), a
// radio group whose members show their own nested groups only while
// selected, or a group whose members announce themselves as they start.
#pragma once

#include <cstdint>

#include "framework/ui/engLayoutObject.h"

class engLayoutGroup : public engLayoutObject {
public:
    enum : int32_t { ROLE_PLAIN = 0, ROLE_RADIO = 1, ROLE_ANNOUNCE = 2, ROLE_PAGES = 3 };

    engLayoutGroup();

    void LoadFromXml(const engXmlNode& element) override;
    bool OnInit() override;
    void OnTransformChanged() override { Arrange(); }
    void OnChildAdded(engLayoutObject* /*child*/) override { Arrange(); }
    void OnChildRemoved(engLayoutObject* child) override;
    void OnChildChanged(engLayoutObject* /*child*/) override { Arrange(); }
    void OnChildEvent(const engLayoutRequest& request) override;
    bool OnRequest(const engLayoutRequest& request) override;

    // Places the children on the grid when align is on.
    void Arrange();

    void SetRole(int value) { role = value; }
    int GetRole() const { return role; }
    void SetAlign(bool value) { align = value; }
    bool GetAlign() const { return align; }
    void SetCols(int value) { cols = value; }
    int GetCols() const { return cols; }
    engLayoutObject* GetSelected() const { return selected; }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;
    bool IsRadio() const { return role == ROLE_RADIO || role == ROLE_PAGES; }
    // Checks or unchecks a member silently; pages show or hide with it.
    void SetMemberState(engLayoutObject* child, bool on);

    int32_t role = ROLE_PLAIN;
    bool align = false;
    int32_t cols = 1;
    bool busy = false;
    engLayoutObject* selected = nullptr;
};

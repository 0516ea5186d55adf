// A marker point in a layout: never drawn, deaf to the pointer, it reports
// itself to its parent with an "init" child event when its place is computed
// and, anchored, keeps its distance to one edge of its parent as the parent
// is resized.
#pragma once

#include "framework/core/vec2.h"
#include "framework/ui/engLayoutObject.h"

class engLayoutTarget : public engLayoutObject {
public:
    engLayoutTarget();

    void LoadFromXml(const engXmlNode& element) override;
    void OnTransformChanged() override;
    void OnParentResized() override;

    // Makes a report due again.
    void SetOnce(bool value);
    bool GetOnce() const { return once; }
    void SetAnchor(bool value);
    bool GetAnchor() const { return anchor; }
    // Follow the left edge instead of the right.
    void SetInvX(bool value) { invX = value; }
    bool GetInvX() const { return invX; }
    // Follow the top edge instead of the bottom.
    void SetInvY(bool value) { invY = value; }
    bool GetInvY() const { return invY; }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;

    bool pending = true;
    bool once = true;
    bool anchor = false;
    vec2<float> parentSize;
    bool invX = false;
    bool invY = false;
};

// An axis-aligned box: the zones and boxes of a level, overlap and hit
// tests. Centre and size are kept consistent with min and max.
#pragma once

#include "framework/core/vec2.h"

class engFile;

class BBox {
public:
    BBox() = default;
    BBox(const vec2<float>& centre_, const vec2<float>& size_) { SetCentreSize(centre_, size_); }
    virtual ~BBox() = default;

    // From version 252 on min then max; older streams hold centre, size and
    // four bytes that are skipped.
    virtual bool Save(engFile& stream) const;
    virtual bool Load(engFile& stream);

    void SetCentreSize(const vec2<float>& centre_, const vec2<float>& size_);
    void SetMinMax(const vec2<float>& min_, const vec2<float>& max_);

    vec2<float> centre;
    vec2<float> size;
    vec2<float> min;
    vec2<float> max;
    bool valid = false;
};

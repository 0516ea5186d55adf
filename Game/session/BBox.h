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
    void SetCentre(float x, float y) { SetCentreSize(vec2<float>(x, y), size); }
    void SetSize(float w, float h) { SetCentreSize(centre, vec2<float>(w, h)); }
    // The first point of an invalid box makes it a zero-size box there.
    void AddPoint(const vec2<float>& p);

    // Closed intervals.
    bool Overlaps(const BBox& other) const;
    // On overlap, fills each depth axis that is 0 on entry with the overlap
    // along it.
    bool Intersect(const BBox& other, vec2<float>& depth) const;
    bool Contains(const vec2<float>& p) const;
    bool IntersectsSegment(const vec2<float>& p, const vec2<float>& q) const;
    // A body's box against a slope: true when the box crosses the segment;
    // depth.y is how far the box's bottom edge lies below the segment at its
    // deeper bottom corner within the segment's span (0 when neither corner
    // is below it there); depth.x stays 0.
    bool IntersectSegment(const vec2<float>& p, const vec2<float>& q, vec2<float>& depth) const;
    // The outline in the current colour.
    void Draw(bool zoomed, float offsetX, float offsetY) const;

    vec2<float> centre;
    vec2<float> size;
    vec2<float> min;
    vec2<float> max;
    bool valid = false;
};

// Where two segments meet: false for parallel or collinear ones; touching
// ends meet.
bool SegmentIntersection(const vec2<float>& p0, const vec2<float>& p1, const vec2<float>& q0, const vec2<float>& q1,
                         vec2<float>& out);
bool SegmentsIntersect(const vec2<float>& p0, const vec2<float>& p1, const vec2<float>& q0, const vec2<float>& q1);

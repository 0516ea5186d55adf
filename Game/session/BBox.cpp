/*
 * Keeps an axis-aligned box in two forms, corners and centre with size, and tests it against
 * points, boxes and line segments. Both setters fill both forms, which must agree because Contains
 * and Overlaps read the corners while Intersect and Draw read centre and size. Segment tests
 * reject by bounds first and then solve for the crossing.
 */
#include "session/BBox.h"

#include <algorithm>

#include "data/Scale.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/StreamHelpers.h"
#include "session/GameSaveHeader.h"

void BBox::SetCentreSize(const vec2<float>& centre_, const vec2<float>& size_) {
    centre = centre_;
    size = size_;
    min = vec2<float>(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f);
    max = vec2<float>(centre.x + size.x / 2.0f, centre.y + size.y / 2.0f);
    valid = true;
}

void BBox::SetMinMax(const vec2<float>& min_, const vec2<float>& max_) {
    min = min_;
    max = max_;
    size = vec2<float>(max.x - min.x, max.y - min.y);
    centre = vec2<float>(min.x + size.x / 2.0f, min.y + size.y / 2.0f);
    valid = true;
}

bool BBox::Save(engFile& stream) const {
    return WriteFloat(stream, min.x) && WriteFloat(stream, min.y) && WriteFloat(stream, max.x) &&
           WriteFloat(stream, max.y);
}

bool BBox::Load(engFile& stream) {
    // Read into locals, so a failed read leaves the box as it was.
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    if (!ReadFloat(stream, &a) || !ReadFloat(stream, &b) || !ReadFloat(stream, &c) || !ReadFloat(stream, &d))
        return false;
    // From 252 on the four numbers are the corners, as Save writes them. Older saves hold centre
    // and size followed by an integer, which must be consumed so the stream stands at the next
    // item.
    if (SaveVersion >= 252) {
        SetMinMax(vec2<float>(a, b), vec2<float>(c, d));
        return true;
    }
    int32_t skipped = 0;
    if (!ReadInt32(stream, &skipped)) return false;
    SetCentreSize(vec2<float>(a, b), vec2<float>(c, d));
    return true;
}

void BBox::AddPoint(const vec2<float>& p) {
    // The first point makes a box of size 0 around itself, as the old corners mean nothing yet.
    // Adding (2, 3) and then (5, 1) gives (2, 1) to (5, 3).
    if (!valid) {
        SetMinMax(p, p);
        return;
    }
    if (Contains(p)) return;
    SetMinMax(vec2<float>(std::min(min.x, p.x), std::min(min.y, p.y)),
              vec2<float>(std::max(max.x, p.x), std::max(max.y, p.y)));
}

bool BBox::Overlaps(const BBox& other) const {
    // Strict comparisons, so boxes that only touch do overlap.
    return !(other.min.x > max.x || min.x > other.max.x || other.min.y > max.y || min.y > other.max.y);
}

bool BBox::Intersect(const BBox& other, vec2<float>& depth) const {
    const float ax0 = centre.x - size.x / 2, ax1 = centre.x + size.x / 2;
    const float ay0 = centre.y - size.y / 2, ay1 = centre.y + size.y / 2;
    const float bx0 = other.centre.x - other.size.x / 2, bx1 = other.centre.x + other.size.x / 2;
    const float by0 = other.centre.y - other.size.y / 2, by1 = other.centre.y + other.size.y / 2;
    if (bx0 > ax1 || ax0 > bx1 || by0 > ay1 || ay0 > by1) return false;
    // The shorter way out along this axis, without a sign: 0..10 against 8..20 gives min(2, 20) =
    // 2. A depth that is not 0 on entry is kept, so callers wanting fresh values pass zeros.
    if (depth.x == 0.0f) depth.x = std::min(ax1 - bx0, bx1 - ax0);
    if (depth.y == 0.0f) depth.y = std::min(ay1 - by0, by1 - ay0);
    return true;
}

bool BBox::Contains(const vec2<float>& p) const { return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y; }

bool SegmentIntersection(const vec2<float>& p0, const vec2<float>& p1, const vec2<float>& q0, const vec2<float>& q1,
                         vec2<float>& out) {
    if (std::max(p0.x, p1.x) < std::min(q0.x, q1.x) || std::max(q0.x, q1.x) < std::min(p0.x, p1.x) ||
        std::max(p0.y, p1.y) < std::min(q0.y, q1.y) || std::max(q0.y, q1.y) < std::min(p0.y, p1.y))
        return false;
    // Zero for parallel segments, including ones lying on each other, and for a segment of no
    // length; these report no crossing.
    const float d = (q1.y - q0.y) * (p1.x - p0.x) - (q1.x - q0.x) * (p1.y - p0.y);
    if (d == 0.0f) return false;
    // t and u are the fractions along p and q where the lines meet. For (0, 0)-(4, 0) and (1,
    // -1)-(1, 1), d is 8, t is 0.25 and u is 0.5, so out is (1, 0).
    const float t = ((q0.x - p0.x) * (q1.y - q0.y) - (q0.y - p0.y) * (q1.x - q0.x)) / d;
    const float u = ((q0.x - p0.x) * (p1.y - p0.y) - (q0.y - p0.y) * (p1.x - p0.x)) / d;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) return false;
    out = vec2<float>(p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y));
    return true;
}

bool SegmentsIntersect(const vec2<float>& p0, const vec2<float>& p1, const vec2<float>& q0, const vec2<float>& q1) {
    vec2<float> unused;
    return SegmentIntersection(p0, p1, q0, q1, unused);
}

namespace {

bool MissesBounds(const BBox& box, const vec2<float>& p, const vec2<float>& q) {
    BBox bounds;
    bounds.SetMinMax(vec2<float>(std::min(p.x, q.x), std::min(p.y, q.y)),
                     vec2<float>(std::max(p.x, q.x), std::max(p.y, q.y)));
    return !box.Overlaps(bounds);
}

}  // namespace

bool BBox::IntersectsSegment(const vec2<float>& p, const vec2<float>& q) const {
    if (MissesBounds(*this, p, q)) return false;
    if (Contains(q) || Contains(p)) return true;
    // Both ends are outside here. The edge at max.y needs no test, since a segment crossing it
    // also meets another edge.
    const vec2<float> topRight(max.x, min.y), bottomLeft(min.x, max.y);
    return SegmentsIntersect(p, q, min, bottomLeft) || SegmentsIntersect(p, q, topRight, max) ||
           SegmentsIntersect(p, q, min, topRight) || SegmentsIntersect(p, q, min, max);
}

bool BBox::IntersectSegment(const vec2<float>& p, const vec2<float>& q, vec2<float>& depth) const {
    depth = vec2<float>();
    if (!IntersectsSegment(p, q)) return false;
    const float lo = std::min(p.x, q.x), hi = std::max(p.x, q.x);
    // A vertical segment would divide by zero below; it keeps depth 0.
    if (hi > lo)
        for (const float x : {min.x, max.x}) {
            if (x < lo || x > hi) continue;
            // How far the line lies above max.y at this side; the larger value wins. Box (0,
            // 0)-(10, 10) with (-5, 5)-(15, 9) has y 6 and 8 at the sides, so depth.y is 4.
            const float below = max.y - (p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x));
            depth.y = std::max(depth.y, below);
        }
    return true;
}

void BBox::Draw(bool zoomed, float offsetX, float offsetY) const {
    const float zoom = zoomed ? Scale::Instance()->GetZoom() : 1.0f;
    // The offset is added before zooming, so it is in the box's own units.
    DrawHelper::Instance()->DrawRect((centre.x + offsetX - size.x / 2) * zoom, (centre.y + offsetY - size.y / 2) * zoom,
                                     size.x * zoom, size.y * zoom, false);
}

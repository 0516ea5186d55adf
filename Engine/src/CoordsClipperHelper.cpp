/*
 * Cuts a polygon to a rectangle in texture coordinates and moves the positions of new corners to
 * match. ClipPolygon takes one edge at a time, and the result of each pass is the input of the
 * next. The working buffers are members, so one helper cannot serve two clips at once.
 */
#include "CoordsClipperHelper.h"

#include <cmath>

using irr::video::S3DVertex;

bool IClipperHelper::ClipPolygon(std::vector<S3DVertex>& polygon) {
    input_.assign(polygon.begin(), polygon.end());
    for (int edge : {EDGE_LEFT, EDGE_RIGHT, EDGE_TOP, EDGE_BOTTOM}) {
        if (input_.empty()) return false;
        output_.clear();
        // Starting from the last vertex covers the closing side too: a triangle gives 2-0, 0-1,
        // 1-2.
        const S3DVertex* s = &input_.back();
        for (const S3DVertex& e : input_) {
            const bool eInside = GetOutcode(e, edge) == 0;
            const bool sInside = GetOutcode(*s, edge) == 0;
            if (eInside) {
                if (!sInside) output_.push_back(Intersect(edge, *s, e));
                output_.push_back(e);
            } else if (sInside) {
                // The ends are swapped because Intersect wants the outside one first.
                output_.push_back(Intersect(edge, e, *s));
            }
            s = &e;
        }
        input_.swap(output_);
    }
    polygon.assign(input_.begin(), input_.end());
    return true;
}

int CoordsClipperHelper::GetOutcode(const S3DVertex& vertex, int code) const {
    const float u = vertex.TCoords.X;
    const float v = vertex.TCoords.Y;
    int out = 0;
    // A vertex exactly on an edge counts as inside.
    if ((code == EDGE_LEFT || code == EDGE_ALL) && u < left_) out |= EDGE_LEFT;
    if ((code == EDGE_RIGHT || code == EDGE_ALL) && u > right_) out |= EDGE_RIGHT;
    if ((code == EDGE_TOP || code == EDGE_ALL) && v < top_) out |= EDGE_TOP;
    if ((code == EDGE_BOTTOM || code == EDGE_ALL) && v > bottom_) out |= EDGE_BOTTOM;
    return out;
}

S3DVertex CoordsClipperHelper::Intersect(int edge, S3DVertex outside,
                                         const S3DVertex& inside) const {
    const float pu = outside.TCoords.X;
    const float pv = outside.TCoords.Y;
    const float iu = inside.TCoords.X;
    const float iv = inside.TCoords.Y;
    float nu = pu;
    float nv = pv;
    switch (edge) {
        case EDGE_LEFT:
        case EDGE_RIGHT: {
            const float e = edge == EDGE_LEFT ? left_ : right_;
            // The ends lie on different sides, so the divisor is not zero. With edge 0, (-1, 0)
            // and (1, 4) give nv = 2.
            nv = pv + (e - pu) * (pv - iv) / (pu - iu);
            nu = e;
            break;
        }
        case EDGE_TOP:
        case EDGE_BOTTOM: {
            const float e = edge == EDGE_TOP ? top_ : bottom_;
            nu = pu + (e - pv) * (pu - iu) / (pv - iv);
            nv = e;
            break;
        }
        default:
            return outside;
    }
    const float whole = std::hypot(pu - iu, pv - iv);
    // The share of the way from outside to inside, 0.5 in that example.
    const float t = whole > 0.0f ? 1.0f - std::hypot(nu - iu, nv - iv) / whole : 0.0f;
    outside.Pos = outside.Pos + (inside.Pos - outside.Pos) * t;
    outside.TCoords.X = nu;
    outside.TCoords.Y = nv;
    return outside;
}

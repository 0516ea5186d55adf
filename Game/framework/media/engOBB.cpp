/*
 * Keeps a rotated rectangle in step with a transform and answers hit and overlap questions about
 * it, next to two small helpers for quads and colours. SetSize lays four corners around the local
 * origin, and Update carries them through the matrix into edges, then derives centre, axes, angle,
 * scale and bounds. The tests read different parts of that result: Contains uses the edges,
 * IntersectsRect the bounds, and Intersects the centre, angle, size and scale. An Update must
 * therefore follow SetSize before any test or drawing.
 */
#include "framework/media/engOBB.h"

#include <algorithm>
#include <cmath>

#include "framework/core/GlobalObjects.h"
#include "framework/media/engTransform.h"

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

float Dot(const vec2<float>& a, const vec2<float>& b) { return a.x * b.x + a.y * b.y; }
float Length(const vec2<float>& a) { return std::sqrt(Dot(a, a)); }

}  // namespace

void TransformQuad(QuadVertices& out, const Matrix3& m, const QuadVertices& q) {
    out = q;
    out.Transform(m);
}

void CombineWithDrawColor(TBaseColor<int>& out, const TBaseColor<int>& colour) {
    // Without an engine the draw colour counts as opaque white, which leaves colour unchanged by
    // the multiplication.
    uint8_t r = 255, g = 255, b = 255, a = 255;
    if (g_Engine) g_Engine->GetColor(&r, &g, &b, &a);
    out = TBaseColor<int>::Multiply(colour, TBaseColor<int>(r, g, b, a));
}

void engOBB::SetSize(float w, float h) { SetSize(vec2<float>(w, h)); }

void engOBB::SetSize(const vec2<float>& s) {
    size = s;
    center = vec2<float>();
    angle = 0.0f;
    scale = vec2<float>(1.0f, 1.0f);
    axisX = vec2<float>(1.0f, 0.0f);
    axisY = vec2<float>(0.0f, 1.0f);
    boundsSize = s;
    const float hw = s.x * 0.5f;
    const float hh = s.y * 0.5f;
    // A size of 40 x 20 gives (-20,-10), (20,-10), (20,10), (-20,10). Contains depends on this
    // winding.
    corners[0] = vec2<float>(-hw, -hh);
    corners[1] = vec2<float>(hw, -hh);
    corners[2] = vec2<float>(hw, hh);
    corners[3] = vec2<float>(-hw, hh);
    bounds = FloatRect{-hw, -hh, s.x, s.y};
}

void engOBB::PlaceEdges(const Matrix3& m) {
    for (int i = 0; i < 4; ++i) {
        edges[i].start = m.Transform(corners[i]);
        edges[i].end = m.Transform(corners[(i + 1) % 4]);
    }
}

void engOBB::UpdateBounds() {
    // Starting from a real corner instead of 0 keeps a box far from the origin from being
    // stretched towards it.
    float minX = edges[0].start.x, maxX = minX;
    float minY = edges[0].start.y, maxY = minY;
    for (const OBBEdge& e : edges) {
        for (const vec2<float>& p : {e.start, e.end}) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    boundsSize = vec2<float>(maxX - minX, maxY - minY);
    // The corners lie evenly around the local origin, so its image, center, is also the middle of
    // the extents.
    bounds = FloatRect{center.x - boundsSize.x * 0.5f, center.y - boundsSize.y * 0.5f, boundsSize.x,
                     boundsSize.y};
}

void engOBB::Update(const engTransform& t) {
    const Matrix3& m = t.GetMatrix();
    PlaceEdges(m);
    center = t.GetPosition();
    angle = t.GetAngle();
    scale = t.GetScale();
    // Transforming a unit point also adds the translation, so center is taken off again to leave a
    // pure direction.
    axisY = m.Transform(vec2<float>(0.0f, 1.0f)) - center;
    axisX = m.Transform(vec2<float>(1.0f, 0.0f)) - center;
    UpdateBounds();
}

void engOBB::Update(const Matrix3& m) {
    PlaceEdges(m);
    center = m.Transform(vec2<float>());
    axisY = m.Transform(vec2<float>(0.0f, 1.0f)) - center;
    axisX = m.Transform(vec2<float>(1.0f, 0.0f)) - center;
    const float lengthX = Length(axisX);
    // A degenerate x axis has no direction: angle 0 rather than NaN.
    const float cosine = lengthX > 0.0f ? std::clamp(axisX.x / lengthX, -1.0f, 1.0f) : 1.0f;
    // acos covers only 0..180, so the sign of y picks the half turn. An x axis of (0,1) has cosine
    // 0 and gives 90, then 270; (0,-1) stays at 90.
    angle = std::acos(cosine) * 57.29578f;
    if (axisX.y > 0.0f) angle = 360.0f - angle;
    scale = vec2<float>(lengthX, Length(axisY));
    UpdateBounds();
}

void engOBB::DrawTransformed(const Matrix3& m) const {
    if (!g_Engine) return;
    for (const OBBEdge& e : edges) {
        const vec2<float> a = m.Transform(e.start);
        const vec2<float> b = m.Transform(e.end);
        g_Engine->DrawLine(a.x, a.y, b.x, b.y);
    }
}

void engOBB::Draw() const {
    if (!g_Engine) return;
    for (const OBBEdge& e : edges) g_Engine->DrawLine(e.start.x, e.start.y, e.end.x, e.end.y);
}

bool engOBB::Intersects(const engOBB& other) const {
    struct Box {
        vec2<float> u, v;  // axis directions
        float hu, hv;      // half extents along them
    };
    auto boxOf = [](const engOBB& b) {
        const float a = b.angle * kRadiansPerDegree;
        const float c = std::cos(a);
        const float s = std::sin(a);
        // The minus sign on s matches how Update counts angles: at 270 degrees u comes out as
        // (0,1).
        return Box{vec2<float>(c, -s), vec2<float>(s, c), b.scale.x * b.size.x * 0.5f,
                   b.scale.y * b.size.y * 0.5f};
    };
    const Box a = boxOf(*this);
    const Box b = boxOf(other);
    const vec2<float> t = other.center - center;
    for (const vec2<float>& axis : {a.u, a.v, b.u, b.v}) {
        const float distance = std::fabs(Dot(t, axis));
        const float reach = a.hu * std::fabs(Dot(a.u, axis)) + a.hv * std::fabs(Dot(a.v, axis)) +
                            b.hu * std::fabs(Dot(b.u, axis)) + b.hv * std::fabs(Dot(b.v, axis));
        // One axis with a gap proves the boxes apart. Unrotated boxes 10 and 20 wide with centres
        // 16 apart have a reach of 15, so they miss; at exactly 15 they touch and pass.
        if (distance > reach) return false;
    }
    return true;
}

bool engOBB::IntersectsRect(const FloatRect& r) const {
    return bounds.x <= r.x + r.width && r.x <= bounds.x + bounds.width &&
           bounds.y <= r.y + r.height && r.y <= bounds.y + bounds.height;
}

bool engOBB::Contains(const vec2<float>& p) const {
    for (const OBBEdge& e : edges) {
        // Cross product of the edge and the way to p. For the 40 x 20 box at the identity, the
        // origin against the first edge gives 10 x 40 = 400, the inner side.
        const float k = (p.y - e.start.y) * (e.end.x - e.start.x) -
                        (e.end.y - e.start.y) * (p.x - e.start.x);
        // Only the inner side counts: a point on the edge line is outside.
        if (!(k > 0.0f)) return false;
    }
    return true;
}

bool engOBB::Contains(float x, float y) const { return Contains(vec2<float>(x, y)); }

bool engOBB::Contains(int x, int y) const {
    return Contains(vec2<float>(static_cast<float>(x), static_cast<float>(y)));
}

// The remainder of a negative i is negative in C++, hence the added 4: -1 becomes 3.
const OBBEdge& engOBB::GetEdge(int i) const { return edges[((i % 4) + 4) % 4]; }

// Matrix helpers for drawing records and colours, and the oriented bounding
// box every layout object keeps for hit and overlap tests.
#pragma once

#include "framework/core/Colors.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/vec2.h"
#include "framework/media/FloatRect.h"
#include "framework/media/Matrix3.h"

class engTransform;

// The four corners of q through m; texture coordinates and handle kept.
void TransformQuad(QuadVertices& out, const Matrix3& m, const QuadVertices& q);
// colour x the engine's current draw colour / 255, per component.
void CombineWithDrawColor(TBaseColor<int>& out, const TBaseColor<int>& colour);

struct OBBEdge {
    vec2<float> start;
    vec2<float> end;
};

class engOBB {
public:
    engOBB() = default;
    virtual ~engOBB() = default;
    engOBB(const engOBB&) = default;
    engOBB& operator=(const engOBB&) = default;

    virtual void SetSize(float w, float h);
    // Resets the placement to the identity; edges wait for the next Update.
    virtual void SetSize(const vec2<float>& s);
    virtual void Update(const engTransform& t);
    virtual void Update(const Matrix3& m);
    virtual void DrawTransformed(const Matrix3& m) const;
    virtual void Draw() const;
    // Separating axes; touching boxes intersect.
    virtual bool Intersects(const engOBB& other) const;
    // Against the axis-aligned bounds; touching counts.
    virtual bool IntersectsRect(const FloatRect& r) const;
    // Strictly inside: a point on an edge is outside, and a mirrored box
    // contains nothing.
    virtual bool Contains(const vec2<float>& p) const;
    virtual bool Contains(float x, float y) const;
    virtual bool Contains(int x, int y) const;
    virtual const vec2<float>& GetSize() const { return size; }
    virtual const vec2<float>& GetCenter() const { return center; }
    virtual const vec2<float>& GetAxisY() const { return axisY; }
    virtual const vec2<float>& GetAxisX() const { return axisX; }
    virtual float GetAngle() const { return angle; }
    virtual const vec2<float>& GetScale() const { return scale; }
    virtual const vec2<float>& GetBoundsSize() const { return boundsSize; }
    // Edge i mod 4; a negative i counts back from the last edge.
    virtual const OBBEdge& GetEdge(int i) const;
    virtual const FloatRect& GetBounds() const { return bounds; }

private:
    void PlaceEdges(const Matrix3& m);
    void UpdateBounds();

    vec2<float> size;
    vec2<float> boundsSize;
    vec2<float> center;
    vec2<float> scale;
    vec2<float> axisY;
    vec2<float> axisX;
    float angle = 0.0f;
    vec2<float> corners[4];
    OBBEdge edges[4];
    FloatRect bounds;
};

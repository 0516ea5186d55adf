// Drawing records and a stateless set of drawing operations over the engine's
// 2D interface. The engine's current colour and material apply to every call.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/Matrix3.h"

// Position in the engine's 2D space, texture coordinate in 0..1.
struct TexturedVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// Corners go around the quad: top-left, top-right, bottom-right, bottom-left.
struct QuadVertices {
    TexturedVertex vertices[4];
    int32_t texture = -1;  // -1 draws untextured in the current colour

    void Transform(const Matrix3& m);
};

struct TriangleVertices {
    TexturedVertex vertices[3];
    int32_t texture = -1;

    void Transform(const Matrix3& m);
};

struct ColoredTriangle : TriangleVertices {
    TBaseColor<int> color{255, 255, 255, 255};
};

class DrawHelper : public ReferenceCount, public IInstance<DrawHelper> {
public:
    void SetColor(const TBaseColor3<int>& c, int alpha);
    void SetColor(const TBaseColor<int>& c);
    TBaseColor<int> GetColor();

    void DrawLine(const vec2<float>& from, const vec2<float>& to);
    void DrawRect(float x, float y, float w, float h, bool filled);
    void FillRect(int w, int h);
    // The application's whole logical screen.
    void FillScreen();
    // An outline of radius x 2 pi straight segments (truncated).
    void DrawCircle(float x, float y, float radius);
    void DrawTriangle(const TriangleVertices& triangle);
    void DrawTriangles(const std::vector<ColoredTriangle>& triangles);
    void DrawQuad(const QuadVertices& quad);
    void DrawQuads(const std::vector<QuadVertices>& quads);
    int GetFps();
};

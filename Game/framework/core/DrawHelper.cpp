/*
 * Forwards drawing to the engine behind g_Engine, unpacking each vertex record into the parallel
 * arrays the engine takes. With no engine bound, drawing does nothing and the getters return
 * zeros. No state is kept here: a colour set through SetColor stays in the engine, so callers set
 * it before they draw. Filled rectangles go through DrawQuad, while outlines and circles are sent
 * as single lines.
 */
#include "framework/core/DrawHelper.h"

#include <cmath>

#include "framework/core/AppContext.h"
#include "framework/core/GlobalObjects.h"

namespace {

constexpr float TWO_PI = 6.2831855f;

template <size_t N>
void TransformAll(TexturedVertex (&vertices)[N], const Matrix3& m) {
    for (TexturedVertex& v : vertices) {
        // Both old coordinates are copied first, because TransformY needs the x from before v.x is
        // overwritten.
        const float x = v.x;
        const float y = v.y;
        v.x = m.TransformX(x, y);
        v.y = m.TransformY(x, y);
    }
}

}  // namespace

void QuadVertices::Transform(const Matrix3& m) { TransformAll(vertices, m); }

void TriangleVertices::Transform(const Matrix3& m) { TransformAll(vertices, m); }

void DrawHelper::SetColor(const TBaseColor3<int>& c, int alpha) {
    if (g_Engine) g_Engine->SetColor(c.r, c.g, c.b, alpha);
}

void DrawHelper::SetColor(const TBaseColor<int>& c) {
    if (g_Engine) g_Engine->SetColor(c.r, c.g, c.b, c.a);
}

TBaseColor<int> DrawHelper::GetColor() {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    if (g_Engine) g_Engine->GetColor(&r, &g, &b, &a);
    return TBaseColor<int>(r, g, b, a);
}

void DrawHelper::DrawLine(const vec2<float>& from, const vec2<float>& to) {
    if (g_Engine) g_Engine->DrawLine(from.x, from.y, to.x, to.y);
}

void DrawHelper::DrawRect(float x, float y, float w, float h, bool filled) {
    if (!g_Engine) return;
    if (filled) {
        // The quad keeps its default texture of -1, so DrawQuad takes the untextured branch and
        // the u and v values go unused.
        QuadVertices quad;
        const float xs[4] = {x, x + w, x + w, x};
        const float ys[4] = {y, y, y + h, y + h};
        const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (int i = 0; i < 4; ++i) quad.vertices[i] = TexturedVertex{xs[i], ys[i], us[i], vs[i]};
        DrawQuad(quad);
        return;
    }
    // Each side starts where the previous one ended, and the last returns to (x, y).
    g_Engine->DrawLine(x, y, x + w, y);
    g_Engine->DrawLine(x + w, y, x + w, y + h);
    g_Engine->DrawLine(x + w, y + h, x, y + h);
    g_Engine->DrawLine(x, y + h, x, y);
}

void DrawHelper::FillRect(int w, int h) {
    DrawRect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), true);
}

void DrawHelper::FillScreen() {
    if (!g_AppContext) return;
    const int* size = g_AppContext->GetScreenSize();
    FillRect(size[0], size[1]);
}

void DrawHelper::DrawCircle(float x, float y, float radius) {
    if (!g_Engine) return;
    const float turn = radius * TWO_PI;
    // Not finite or too small for one segment: nothing to draw.
    if (!(turn >= 1.0f) || !std::isfinite(turn)) return;
    // Radius 10 gives a turn of 62.83 and so 62 segments. The limit is the largest float below
    // 2^31; converting anything larger to int would be undefined.
    const int n = turn < 2147483520.0f ? static_cast<int>(turn) : 2147483520;
    float px = x + radius;
    float py = y;
    // Counting from 1 up to and including n makes the last angle a full turn, which closes the
    // outline at its starting point.
    for (int i = 1; i <= n; ++i) {
        const float angle = static_cast<float>(i) * TWO_PI / static_cast<float>(n);
        const float nx = x + radius * std::cos(angle);
        const float ny = y + radius * std::sin(angle);
        g_Engine->DrawLine(px, py, nx, ny);
        px = nx;
        py = ny;
    }
}

void DrawHelper::DrawTriangle(const TriangleVertices& t) {
    if (!g_Engine) return;
    float xs[3], ys[3], us[3], vs[3];
    for (int i = 0; i < 3; ++i) {
        xs[i] = t.vertices[i].x;
        ys[i] = t.vertices[i].y;
        us[i] = t.vertices[i].u;
        vs[i] = t.vertices[i].v;
    }
    // 0 counts as a texture; only negative values select the plain triangle.
    if (t.texture >= 0)
        g_Engine->DrawTriangleTextured(xs, ys, t.texture, us, vs);
    else
        g_Engine->DrawTriangle(xs, ys);
}

void DrawHelper::DrawTriangles(const std::vector<ColoredTriangle>& triangles) {
    for (const ColoredTriangle& t : triangles) {
        // The colour is not put back afterwards: the last triangle's stays current, and an empty
        // list changes nothing.
        SetColor(t.color);
        DrawTriangle(t);
    }
}

void DrawHelper::DrawQuad(const QuadVertices& q) {
    if (!g_Engine) return;
    float xs[4], ys[4], us[4], vs[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = q.vertices[i].x;
        ys[i] = q.vertices[i].y;
        us[i] = q.vertices[i].u;
        vs[i] = q.vertices[i].v;
    }
    if (q.texture >= 0)
        g_Engine->DrawQuadTextured(xs, ys, q.texture, us, vs);
    else
        g_Engine->DrawQuad(xs, ys);
}

void DrawHelper::DrawQuads(const std::vector<QuadVertices>& quads) {
    for (const QuadVertices& q : quads) DrawQuad(q);
}

int DrawHelper::GetFps() { return g_Engine ? g_Engine->GetIntValue(IEngine::VALUE_FPS) : 0; }

#include "session/DrawFunctions.h"

#include <cmath>
#include <utility>

#include "data/Scale.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"

namespace {

// Corner offsets from the centre, rotated so that 90 degrees takes the
// top-left corner (-w/2, -h/2) to (-h/2, w/2).
void Corners(float cx, float cy, float w, float h, float angle, float xs[4], float ys[4]) {
    const float radians = angle * 3.14159265f / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float dx[4] = {-w / 2, w / 2, w / 2, -w / 2};
    const float dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    for (int i = 0; i < 4; ++i) {
        xs[i] = cx + dx[i] * c + dy[i] * s;
        ys[i] = cy - dx[i] * s + dy[i] * c;
    }
}

void Insets(int texture, float& du, float& dv) {
    du = dv = 0.0f;
    int tw = 0;
    int th = 0;
    if (texture < 0 || !g_Engine->GetTextureSize(texture, &tw, &th) || tw <= 0 || th <= 0) return;
    du = 0.5f / static_cast<float>(tw) * TexelInsetScale;
    dv = 0.5f / static_cast<float>(th) * TexelInsetScale;
}

void Submit(int texture, float cx, float cy, float w, float h, float angle, const float u[4], const float v[4]) {
    const float zoom = Scale::Instance()->GetZoom();
    float xs[4];
    float ys[4];
    Corners(cx * zoom, cy * zoom, w * zoom, h * zoom, angle, xs, ys);
    if (texture < 0) {
        g_Engine->DrawQuad(xs, ys);
        return;
    }
    g_Engine->DrawQuadTextured(xs, ys, texture, u, v);
}

}  // namespace

// The whole texture inside its half-texel insets, flipped when mirrored.
static void WholeTexture(int texture, bool mirror, float u[4], float v[4]) {
    float du = 0.0f;
    float dv = 0.0f;
    Insets(texture, du, dv);
    u[0] = u[3] = du;
    u[1] = u[2] = 1 - du;
    v[0] = v[1] = dv;
    v[2] = v[3] = 1 - dv;
    if (mirror) {
        std::swap(u[0], u[1]);
        std::swap(u[2], u[3]);
    }
}

void DrawImageZoomed(bool mirror, int texture, float cx, float cy, float w, float h, float angle) {
    if (!g_Engine) return;
    float u[4];
    float v[4];
    WholeTexture(texture, mirror, u, v);
    Submit(texture, cx, cy, w, h, angle, u, v);
}

void DrawImageRegionZoomed(float u[4], float v[4], bool mirror, int texture, float cx, float cy, float w, float h,
                           float angle) {
    if (!g_Engine) return;
    float du = 0.0f;
    float dv = 0.0f;
    Insets(texture, du, dv);
    u[0] += du;
    u[1] -= du;
    u[2] -= du;
    u[3] += du;
    v[0] += dv;
    v[1] += dv;
    v[2] -= dv;
    v[3] -= dv;
    float drawn[4] = {u[0], u[1], u[2], u[3]};
    if (mirror) {
        std::swap(drawn[0], drawn[1]);
        std::swap(drawn[2], drawn[3]);
    }
    Submit(texture, cx, cy, w, h, angle, drawn, v);
}

namespace {

void SubmitColored(int texture, float x, float y, float w, float h, bool zoomed, float angle, const float u[4],
                   const float v[4], const uint32_t colors[4]) {
    const float zoom = zoomed ? Scale::Instance()->GetZoom() : 1.0f;
    float xs[4];
    float ys[4];
    Corners((x + w / 2) * zoom, (y + h / 2) * zoom, w * zoom, h * zoom, angle, xs, ys);
    if (texture < 0) {
        g_Engine->DrawQuadColored(xs, ys, colors);
        return;
    }
    g_Engine->DrawQuadTexturedColored(xs, ys, texture, u, v, colors);
}

}  // namespace

void DrawImageColored(bool mirror, int texture, float x, float y, float w, float h, bool zoomed, float angle,
                      const uint32_t colors[4]) {
    if (!g_Engine) return;
    float u[4];
    float v[4];
    WholeTexture(texture, mirror, u, v);
    SubmitColored(texture, x, y, w, h, zoomed, angle, u, v, colors);
}

void DrawImageRegionColored(int texture, bool zoomed, float x, float y, float w, float h, float uLeft, float vTop,
                            float uRight, float vBottom, const uint32_t colors[4]) {
    if (!g_Engine) return;
    float du = 0.0f;
    float dv = 0.0f;
    Insets(texture, du, dv);
    const float u[4] = {uLeft + du, uRight - du, uRight - du, uLeft + du};
    const float v[4] = {vTop + dv, vTop + dv, vBottom - dv, vBottom - dv};
    SubmitColored(texture, x, y, w, h, zoomed, 0.0f, u, v, colors);
}

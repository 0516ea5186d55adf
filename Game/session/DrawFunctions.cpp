/*
 * Turns a placement, a texture and an angle into four corners with texture co-ordinates and hands
 * them to the engine as one quad. The drawing functions fill a local Quad in two steps,
 * co-ordinates then corners, and pass it to Textured or Colored, which choose the engine call.
 * Corner order is shared by all the helpers: 0 top-left, 1 top-right, 2 bottom-right, 3
 * bottom-left. The helpers use g_Engine unchecked, so the public functions that call them test it
 * first.
 */
#include "session/DrawFunctions.h"

#include <cmath>
#include <utility>

#include "data/Scale.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/engImage.h"

namespace {

float Zoom() { return Scale::Instance()->GetZoom(); }

float SinOfDegrees(float degrees) { return std::sin(degrees * 3.14159265358979f / 180.0f); }

// Rotates the four corners about (px, py); 90 degrees takes the offset
// (-w/2, -h/2) to (-h/2, w/2). Exactly 0 leaves them untouched.
void Rotate(float xs[4], float ys[4], float px, float py, float angle) {
    // Skips the sines for the common upright quad and keeps its corners free of rounding error.
    if (angle == 0.0f) return;
    const float s = SinOfDegrees(angle);
    // The cosine, taken as sin(90° - angle). With y growing downwards, a positive angle turns the
    // quad counter-clockwise on screen.
    const float c = SinOfDegrees(90.0f - angle);
    for (int i = 0; i < 4; ++i) {
        const float dx = xs[i] - px;
        const float dy = ys[i] - py;
        xs[i] = dx * c + dy * s + px;
        ys[i] = dy * c - dx * s + py;
    }
}

// Corners 0 and 3 share the left edge, 1 and 2 the right one, 0 and 1 the top, 2 and 3 the bottom.
// Texture co-ordinates and colours must follow the same order.
void Rect(float x, float y, float w, float h, float xs[4], float ys[4]) {
    xs[0] = xs[3] = x;
    xs[1] = xs[2] = x + w;
    ys[0] = ys[1] = y;
    ys[2] = ys[3] = y + h;
}

void Insets(int texture, float& du, float& dv) {
    // Zeroed before the checks, so an untextured quad or a texture of unknown size gets no inset;
    // the size test also keeps the divisions below from dividing by zero.
    du = dv = 0.0f;
    int tw = 0;
    int th = 0;
    if (texture < 0 || !g_Engine->GetTextureSize(texture, &tw, &th) || tw <= 0 || th <= 0) return;
    // Half a texel in texture units: for a width of 256 it is 0.5 / 256, about 0.00195, before
    // TexelInsetScale is applied.
    du = 0.5f / static_cast<float>(tw) * TexelInsetScale;
    dv = 0.5f / static_cast<float>(th) * TexelInsetScale;
}

// Left and right exchanged.
void Mirror(float u[4]) {
    std::swap(u[0], u[1]);
    std::swap(u[2], u[3]);
}

// The whole texture inside its half-texel insets, flipped when mirrored.
void WholeTexture(int texture, bool mirror, float u[4], float v[4]) {
    float du = 0.0f;
    float dv = 0.0f;
    Insets(texture, du, dv);
    u[0] = u[3] = du;
    u[1] = u[2] = 1 - du;
    v[0] = v[1] = dv;
    v[2] = v[3] = 1 - dv;
    if (mirror) Mirror(u);
}

// Any negative texture takes the plain quad, and u and v are then ignored.
void Textured(int texture, const float xs[4], const float ys[4], const float u[4], const float v[4]) {
    if (texture < 0)
        g_Engine->DrawQuad(xs, ys);
    else
        g_Engine->DrawQuadTextured(xs, ys, texture, u, v);
}

void Colored(int texture, const float xs[4], const float ys[4], const float u[4], const float v[4],
             const uint32_t colors[4]) {
    if (texture < 0)
        g_Engine->DrawQuadColored(xs, ys, colors);
    else
        g_Engine->DrawQuadTexturedColored(xs, ys, texture, u, v, colors);
}

// A quad's corners and texture co-ordinates, in the engine's corner order.
struct Quad {
    float xs[4];
    float ys[4];
    float u[4];
    float v[4];
};

// The corners of a w × h quad whose top-left corner is (x, y), rotated
// about (px, py), all scaled by zoom.
void PlaceCorners(Quad& quad, float x, float y, float w, float h, float px, float py, float angle, float zoom) {
    // Position, size and pivot share one factor, so the quad keeps its shape and its place
    // relative to the pivot. At zoom 2, a 30 × 40 quad at (10, 20) spans (20, 40) to (80, 120)
    // before rotation.
    Rect(x * zoom, y * zoom, w * zoom, h * zoom, quad.xs, quad.ys);
    Rotate(quad.xs, quad.ys, px * zoom, py * zoom, angle);
}

// A quad placed by its top-left corner, zoomed when asked, rotated about
// its centre.
void PlaceTopLeft(Quad& quad, float x, float y, float w, float h, bool zoomed, float angle) {
    PlaceCorners(quad, x, y, w, h, x + w / 2, y + h / 2, angle, zoomed ? Zoom() : 1.0f);
}

// A quad centred on (cx, cy), zoomed, rotated about the pivot.
void PlaceCentred(Quad& quad, float cx, float cy, float w, float h, float px, float py, float angle) {
    PlaceCorners(quad, cx - w / 2, cy - h / 2, w, h, px, py, angle, Zoom());
}

void Textured(int texture, const Quad& quad) { Textured(texture, quad.xs, quad.ys, quad.u, quad.v); }

void Colored(int texture, const Quad& quad, const uint32_t colors[4]) {
    Colored(texture, quad.xs, quad.ys, quad.u, quad.v, colors);
}

// Texture co-ordinates moved inside the texture's half-texel insets, in
// place.
void Inset(int texture, float u[4], float v[4]) {
    float du = 0.0f;
    float dv = 0.0f;
    Insets(texture, du, dv);
    // The signs pull each corner towards the middle and assume u[0] and u[3] are the left edge,
    // v[0] and v[1] the top one. Mirroring must therefore come after this step.
    u[0] += du;
    u[1] -= du;
    u[2] -= du;
    u[3] += du;
    v[0] += dv;
    v[1] += dv;
    v[2] -= dv;
    v[3] -= dv;
}

}  // namespace

void DrawImage(bool mirror, int texture, float x, float y, float w, float h, bool zoomed) {
    if (!g_Engine) return;
    Quad quad;
    WholeTexture(texture, mirror, quad.u, quad.v);
    PlaceTopLeft(quad, x, y, w, h, zoomed, 0.0f);
    Textured(texture, quad);
}

void DrawImageZoomed(bool mirror, int texture, float cx, float cy, float w, float h, float angle) {
    if (!g_Engine) return;
    Quad quad;
    WholeTexture(texture, mirror, quad.u, quad.v);
    PlaceCentred(quad, cx, cy, w, h, cx, cy, angle);
    Textured(texture, quad);
}

void DrawImageRegionZoomed(float u[4], float v[4], bool mirror, int texture, float cx, float cy, float w, float h,
                           float angle) {
    if (!g_Engine) return;
    // Changes the caller's arrays, so a caller that draws again with the same arrays must refill
    // them, or the region shrinks by another inset each time.
    Inset(texture, u, v);
    Quad quad;
    for (int i = 0; i < 4; ++i) {
        quad.u[i] = u[i];
        quad.v[i] = v[i];
    }
    // Mirrors the local copy, after the inset: the caller's u keeps its left-to-right order.
    if (mirror) Mirror(quad.u);
    PlaceCentred(quad, cx, cy, w, h, cx, cy, angle);
    Textured(texture, quad);
}

void DrawImageColored(bool mirror, int texture, float x, float y, float w, float h, bool zoomed, float angle,
                      const uint32_t colors[4]) {
    if (!g_Engine) return;
    Quad quad;
    WholeTexture(texture, mirror, quad.u, quad.v);
    PlaceTopLeft(quad, x, y, w, h, zoomed, angle);
    Colored(texture, quad, colors);
}

void DrawImageRegionColored(int texture, bool zoomed, float x, float y, float w, float h, float uLeft, float vTop,
                            float uRight, float vBottom, const uint32_t colors[4]) {
    if (!g_Engine) return;
    // Spreads the four region edges over the corners. The inset then works on this local quad, so
    // nothing of the caller's changes.
    Quad quad = {{}, {}, {uLeft, uRight, uRight, uLeft}, {vTop, vTop, vBottom, vBottom}};
    Inset(texture, quad.u, quad.v);
    PlaceTopLeft(quad, x, y, w, h, zoomed, 0.0f);
    Colored(texture, quad, colors);
}

void DrawImagePivot(int texture, float cx, float cy, float pivotX, float pivotY, float w, float h, float angle) {
    if (!g_Engine) return;
    Quad quad;
    WholeTexture(texture, false, quad.u, quad.v);
    PlaceCentred(quad, cx, cy, w, h, pivotX, pivotY, angle);
    Textured(texture, quad);
}

void DrawImageResource(const vec2<float>& position, const vec2<float>& size, float angle, engImage* image) {
    // GetTexture is asked for only after Load has succeeded; a failed load gives -1 and draws an
    // untextured quad, as a null image does.
    const int texture = image && image->Load() ? image->GetTexture() : -1;
    DrawImageZoomed(false, texture, position.x, position.y, size.x, size.y, angle);
}

void DrawSquareOutlineZoomed(float x, float y, float side) {
    if (!g_Engine) return;
    const float zoom = Zoom();
    // Scaled once here, because the lines go straight to the engine without PlaceCorners. Each
    // line starts where the previous one ended, which closes the square.
    x *= zoom;
    y *= zoom;
    side *= zoom;
    g_Engine->DrawLine(x, y, x + side, y);
    g_Engine->DrawLine(x + side, y, x + side, y + side);
    g_Engine->DrawLine(x + side, y + side, x, y + side);
    g_Engine->DrawLine(x, y + side, x, y);
}

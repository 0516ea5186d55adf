/*
 * Turns a frame layout into textured quads. BuildNineSliceQuads asks the engine for the texture
 * size, works out the space left between the corners, and sends each wanted piece through a
 * Slicer, which either adds one stretched quad or repeats a strip. Both ways end in
 * AddStretchedQuad, which converts texels to texture coordinates and appends to the caller's list.
 * Pieces are appended row by row, from the top left to the bottom right.
 */
#include "framework/core/NineSlice.h"

#include <algorithm>

#include "framework/core/GlobalObjects.h"

namespace {

using V = vec2<float>;

// Carries the texture size and the caller's list through the calls, so each piece names only its
// place and its source rectangle. It holds the list by reference and must not outlive it.
struct Slicer {
    V textureSize;
    std::vector<QuadVertices>& out;

    void Quad(const V& position, const V& size, const V& source, const V& sourceSize) {
        AddStretchedQuad(position, size, source, sourceSize, textureSize, out);
    }

    // Tiles of strip along one axis from start over length; each tile shows
    // the start of the strip, the last one cut short. across and thickness
    // place the row (along x) or column (along y) on the other axis.
    void Tile(bool alongX, float start, float length, float across, float thickness,
              const V& source, float strip, float sourceThickness) {
        // A strip of 32 over a length of 80 gives tiles of 32, 32 and 16. The last one also takes
        // only 16 texels, so nothing is scaled along this axis.
        float at = start;
        float remaining = length;
        while (remaining > 0.0f) {
            const float tile = std::min(strip, remaining);
            if (alongX)
                Quad(V(at, across), V(tile, thickness), source, V(tile, sourceThickness));
            else
                Quad(V(across, at), V(thickness, tile), source, V(sourceThickness, tile));
            const float next = remaining - tile;
            // A strip too short to change a huge length would never end.
            if (!(next < remaining)) break;
            at += tile;
            remaining = next;
        }
    }

    void TileRow(float x0, float length, float y, float height, const V& source, float strip,
                 float sourceHeight) {
        Tile(true, x0, length, y, height, source, strip, sourceHeight);
    }

    void TileColumn(float y0, float length, float x, float width, const V& source, float strip,
                    float sourceWidth) {
        Tile(false, y0, length, x, width, source, strip, sourceWidth);
    }
};

}  // namespace

void AddStretchedQuad(const vec2<float>& position, const vec2<float>& size,
                      const vec2<float>& sourcePosition, const vec2<float>& sourceSize,
                      const vec2<float>& textureSize, std::vector<QuadVertices>& out) {
    const float x0 = position.x;
    const float y0 = position.y;
    const float x1 = position.x + size.x;
    const float y1 = position.y + size.y;
    // Dividing by the size of the whole texture turns texels into coordinates: texel 16 of 64
    // becomes 0.25.
    const float u0 = sourcePosition.x / textureSize.x;
    const float v0 = sourcePosition.y / textureSize.y;
    const float u1 = (sourcePosition.x + sourceSize.x) / textureSize.x;
    const float v1 = (sourcePosition.y + sourceSize.y) / textureSize.y;
    QuadVertices quad;
    // The corners run top left, top right, bottom right, bottom left, y being down.
    quad.vertices[0] = {x0, y0, u0, v0};
    quad.vertices[1] = {x1, y0, u1, v0};
    quad.vertices[2] = {x1, y1, u1, v1};
    quad.vertices[3] = {x0, y1, u0, v1};
    quad.texture = -1;
    out.push_back(quad);
}

bool BuildNineSliceQuads(int texture, const NineSliceSpec& layout, const vec2<float>& size,
                         std::vector<QuadVertices>& out) {
    int textureWidth = 0;
    int textureHeight = 0;
    if (!g_Engine || !g_Engine->GetTextureSize(texture, &textureWidth, &textureHeight))
        return false;

    const int32_t parts = layout.parts;
    const bool top = (parts & NineSliceSpec::PART_TOP) != 0;
    const bool bottom = (parts & NineSliceSpec::PART_BOTTOM) != 0;
    const bool left = (parts & NineSliceSpec::PART_LEFT) != 0;
    const bool right = (parts & NineSliceSpec::PART_RIGHT) != 0;
    const bool centre = (parts & NineSliceSpec::PART_CENTRE) != 0;
    const bool stretch = layout.stretch != 0;

    const float L = static_cast<float>(layout.left);
    const float T = static_cast<float>(layout.top);
    const float M = static_cast<float>(layout.middleWidth);
    const float N = static_cast<float>(layout.middleHeight);
    const float R = static_cast<float>(layout.right);
    const float B = static_cast<float>(layout.bottom);
    const float W = size.x;
    const float H = size.y;
    // The space between the corners: W = 100 with L = R = 10 leaves 80, from -40 to 40. At zero or
    // below, the edges and centre that need it are skipped, while corners keep their size and may
    // overlap.
    const float availW = W - L - R;
    const float availH = H - T - B;
    const float minX = -W / 2.0f;
    const float minY = -H / 2.0f;
    const float maxX = W / 2.0f;
    const float maxY = H / 2.0f;

    Slicer s{V(static_cast<float>(textureWidth), static_cast<float>(textureHeight)), out};

    // Either adjoining edge is enough to bring in this corner, drawn at its source size.
    if (top || left) s.Quad(V(minX, minY), V(L, T), V(0, 0), V(L, T));

    if (top && availW > 0.0f) {
        if (stretch) {
            s.Quad(V(minX + L, minY), V(availW, T), V(L, 0), V(M, T));
        } else if (M > 0.0f) {
            // The test on M matters because Tile would still add one empty quad for a strip of
            // zero width before stopping.
            s.TileRow(minX + L, availW, minY, T, V(L, 0), M, T);
        }
    }

    if (top || right) s.Quad(V(maxX - R, minY), V(R, T), V(L + M, 0), V(R, T));

    if (left && availH > 0.0f) {
        if (stretch) {
            s.Quad(V(minX, minY + T), V(L, availH), V(0, T), V(L, N));
        } else if (N > 0.0f) {
            s.TileColumn(minY + T, availH, minX, L, V(0, T), N, L);
        }
    }

    if (centre && availW > 0.0f && availH > 0.0f) {
        if (stretch) {
            s.Quad(V(minX + L, minY + T), V(availW, availH), V(L, T), V(M, N));
        } else if (M > 0.0f && N > 0.0f) {
            // Tiling in both directions is done as rows from the top down, each row filled by
            // TileRow.
            float y = minY + T;
            float remaining = availH;
            while (remaining > 0.0f) {
                const float rowHeight = std::min(N, remaining);
                // rowHeight serves as drawn and as source height, so a last row cut short shows
                // the top of the centre piece unscaled.
                s.TileRow(minX + L, availW, y, rowHeight, V(L, T), M, rowHeight);
                const float next = remaining - rowHeight;
                // As in Tile, a row too small to change a huge remainder would loop for ever.
                if (!(next < remaining)) break;
                y += rowHeight;
                remaining = next;
            }
        }
    }

    if (right && availH > 0.0f) {
        if (stretch) {
            // The right column of the source starts behind the left and middle ones, at L + M;
            // only its height is stretched here.
            s.Quad(V(maxX - R, minY + T), V(R, availH), V(L + M, T), V(R, N));
        } else if (N > 0.0f) {
            s.TileColumn(minY + T, availH, maxX - R, R, V(L + M, T), N, R);
        }
    }

    // The bottom row of the source starts below the top and middle rows, at T + N.
    if (bottom || left) s.Quad(V(minX, maxY - B), V(L, B), V(0, T + N), V(L, B));

    if (bottom && availW > 0.0f) {
        if (stretch) {
            s.Quad(V(minX + L, maxY - B), V(availW, B), V(L, T + N), V(M, B));
        } else if (M > 0.0f) {
            s.TileRow(minX + L, availW, maxY - B, B, V(L, T + N), M, B);
        }
    }

    // Unlike the other corners, this one needs both of its edges.
    if (bottom && right) s.Quad(V(maxX - R, maxY - B), V(R, B), V(L + M, T + N), V(R, B));

    return true;
}

// How a block or item image sits in its square box: the type's sizing
// properties give the drawn size and the offset inside the box.
#include <algorithm>

#include "world/World.h"

// Picks a size first, then applies scale, then alignment, then the draw offsets, since each step
// builds on the one before. The offsets are in-out: with no centring property and no alignment,
// the caller's values stay and only the draw offsets are added, so they must be set before the
// call.
void ComputeTypeImageSize(const Properties& type, int imageWidth, int imageHeight, bool mirrored, float& offsetX,
                          float& offsetY, float& width, float& height, float scale, float box) {
    const float w = static_cast<float>(imageWidth);
    const float h = static_cast<float>(imageHeight);
    const float b = box;
    // A zero image size or "max_image" keeps the box: nothing to divide by.
    const bool sized = w > 0.0f && h > 0.0f;
    // Stays true while no sizing property has chosen a size; only then may the alignment step
    // below replace the size with its own fit.
    bool fitted = true;
    width = height = b;
    const float s = type.GetFloat(PROPERTY_SCALE, 1.0f, 1.0f);
    if (s != 1.0f) {
        if (sized) {
            // The longer side is fitted to the box before s applies. A 64x32 image in a box of 32
            // with s = 0.5 gives k = 0.5, size 16x8 and offsets 8 and 12.
            const float k = b / std::max(w, h);
            width = w * k * s;
            height = h * k * s;
        }
        offsetX = (b - width) * 0.5f;
        offsetY = (b - height) * 0.5f;
        fitted = false;
    } else if (type.bits.Has(PROPERTY_MAX_IMAGE)) {
        const float m = type.GetFloat(PROPERTY_MAX_IMAGE, 1.0f, b);
        if (m > 0.0f) {
            // As defined: the image's own width over the limit scales both.
            const float k = w / m;
            width = w * k;
            height = h * k;
        }
        offsetX = (b - width) * 0.5f;
        offsetY = (b - height) * 0.5f;
        fitted = false;
    } else if (type.bits.Has(PROPERTY_SCALE_YAXIS)) {
        if (sized) {
            height = b;
            // Height fills the box and width follows the image's proportions, so a wide image
            // sticks out: 64x32 in a box of 32 becomes 64x32.
            width = b / h * w;
        }
        fitted = false;
    } else if (type.bits.Has(PROPERTY_SCALE_XAXIS)) {
        if (sized) {
            width = b;
            height = b / w * h;
        }
        fitted = false;
    }
    if (scale != 1.0f) {
        width *= scale;
        height *= scale;
    }
    int align = type.GetDirectionFlags(PROPERTY_DRAW_ALIGN);
    // The plain alignment counts only when the drawing one has no flags.
    if (align == 0) align = type.GetDirectionFlags(PROPERTY_ALIGN);
    if (align != 0) {
        const bool horizontal = (align & 0x18) != 0;
        const bool vertical = (align & 0x06) != 0;
        if (fitted && sized) {
            if ((align & 0x20) || (horizontal && vertical)) {
                // Centred or corner images keep their proportions inside the box: 64x32 in a box
                // of 32 becomes 32x16.
                width = w * b / std::max(w, h);
                height = h * b / std::max(w, h);
            } else if (horizontal) {
                width = b / h * w;
            } else if (vertical) {
                height = b / w * h;
            }
            if (scale != 1.0f) {
                width *= scale;
                height *= scale;
            }
        }
        if (align & 0x20) {
            offsetX = b / 2 - width / 2;
            offsetY = b / 2 - height / 2;
        } else {
            if (vertical) {
                offsetY = (align & 0x04) ? 0.0f : b - height;
                if (!horizontal) offsetX = b / 2 - width / 2;
            }
            if (horizontal) {
                const bool right = (align & 0x10) != 0;
                // Mirroring swaps the sides: a right-aligned image sits at 0 when mirrored, a
                // left-aligned one at b - width.
                offsetX = right != mirrored ? b - width : 0.0f;
                if (!vertical) offsetY = b / 2 - height / 2;
            }
        }
    }
    if (type.bits.Has(PROPERTY_DRAW_OFFSET_X)) offsetX += type.GetFloat(PROPERTY_DRAW_OFFSET_X, 1.0f, 0.0f);
    if (type.bits.Has(PROPERTY_DRAW_OFFSET_Y)) offsetY += type.GetFloat(PROPERTY_DRAW_OFFSET_Y, 1.0f, 0.0f);
}

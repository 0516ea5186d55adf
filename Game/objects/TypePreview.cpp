/*
 * Draws an item type that has no object, either through its layout or through one of its images.
 * DrawTypePreview prefers the layout and hands over to DrawTypeImage with index 0 when there is no
 * layout root. Both scale the picture to the type's size and shift it down for types that stand on
 * the floor.
 */
#include "objects/TypePreview.h"

#include <algorithm>

#include "data/Item.h"
#include "data/Scale.h"
#include "framework/ui/engLayout.h"
#include "session/DrawFunctions.h"
#include "world/World.h"

void DrawTypePreview(Item* type, float x, float y) {
    if (!type) return;
    type->Precache();
    type->LoadLayout();
    const float zoom = Scale::Instance()->GetZoom();
    const float cell = CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) : 0.0f;
    const float anchorY = y + type->offsetY;

    engLayout* layout = type->layoutRef.Get();
    if (layout && layout->GetRootObject()) {
        const vec2<float> size = type->layoutSize;
        const float side = std::max(size.x, size.y);
        // A layout without a size has nothing to scale by.
        if (side <= 0.0f) return;
        // The type's layout is made without its pictures; the preview needs them.
        layout->Load();
        // The longer side is fitted to the type's width: a layout of 80 by 40 on a type 40 wide
        // gives 0.5 and is drawn 40 by 20.
        const float u = type->size.x / side;
        // Puts the lower edge half a cell below the anchor. With a cell of 20 and a drawn height
        // of 10 the shift is 5, and the edge lies at 10.
        const float lower = type->alignDown ? cell * 0.5f - size.y * u * 0.5f : 0.0f;
        layout->SetScale(u * zoom);
        layout->SetPosition((x - size.x * u * 0.5f) * zoom, (anchorY + lower - size.y * u * 0.5f) * zoom);
        layout->Update(0.00001f);
        layout->Draw();
        return;
    }

    DrawTypeImage(type, 0, x, y);
}

void DrawTypeImage(Item* type, int index, float x, float y) {
    if (!type || index < 0 || static_cast<size_t>(index) >= type->images.size()) return;
    type->Precache();
    const float cell = CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) : 0.0f;
    const float anchorY = y + type->offsetY;
    iqMPImage* image = type->images[static_cast<size_t>(index)].Get();
    if (!image || !image->Load()) return;
    const vec2<int> pixels = image->GetSize();
    float w = type->size.x, h = type->size.y;
    // A square type keeps the image's proportions.
    if (w == h) {
        const float side = static_cast<float>(std::max(pixels.x, pixels.y));
        if (side <= 0.0f) return;
        // An image of 64 by 32 on a type of 20 by 20 becomes 20 by 10.
        w = static_cast<float>(pixels.x) * type->size.x / side;
        h = static_cast<float>(pixels.y) * type->size.x / side;
    }
    const float lower = type->alignDown ? cell * 0.5f - h * 0.5f : 0.0f;
    DrawImageZoomed(false, image->GetTexture(), x, anchorY + lower, w, h, 0.0f);
}

/*
 * Paints a slot picture: a 130 by 200 sprite has smaller side 130 and is scaled by 65 / 130 = 0.5.
 */
#include "ui/ItemIcon.h"

#include <algorithm>

void DrawSlotPicture(Sprite& sprite, const vec2<float>& at, const TBaseColor<int>& color) {
    const vec2<int> size = sprite.GetSize();
    const int smaller = std::min(size.x, size.y);
    sprite.SetScale(smaller < 66 || smaller <= 0 ? 1.0f : 65.0f / static_cast<float>(smaller));
    sprite.SetColor(color);
    sprite.SetPosition(at);
    sprite.Draw(false);
}

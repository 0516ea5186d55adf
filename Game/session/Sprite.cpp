/*
 * Joins an animation container and an engine sprite in one object: the setters write colour,
 * scale, position and angle to both bases, so the two agree until a fit or a zoomed draw changes
 * the engine side alone. Size queries, fits and draws load the picture on demand. MaskSprite adds
 * a second sprite, drawn beneath in its own colour.
 */
#include "session/Sprite.h"

#include <algorithm>

#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "framework/media/engImage.h"

namespace {

void ZoomPosition(vec2<float>& p) {
    const float zoom = Scale::Instance()->GetZoom();
    p = vec2<float>(p.x * zoom, p.y * zoom);
}

}  // namespace

Sprite::~Sprite() = default;

void Sprite::SetImage(engImage* picture) {
    // The sprite owns its picture. Setting the same one again must not delete it, hence the test.
    if (image != picture) {
        if (image) image->Release();
        delete image;
    }
    image = picture;
    loaded = false;
    valid = image != nullptr;
}

void Sprite::SetColor(const TBaseColor<int>& c) {
    AnimationContainer::SetColor(c);
    engSprite::SetColor(c);
}

void Sprite::SetScale(float s) {
    AnimationContainer::SetScale(s);
    engSprite::scale = vec2<float>(s, s);
}

void Sprite::SetPosition(const vec2<float>& p) {
    AnimationContainer::SetPosition(p);
    engSprite::position = p;
}

void Sprite::SetAngle(float a) {
    AnimationContainer::SetAngle(a);
    engSprite::angle = a;
}

// -1 stands for no picture or a failed load, the value a RenderEntry takes as untextured.
int Sprite::GetImageHandle() {
    if (!image || !Load()) return -1;
    return image->GetTexture();
}

bool Sprite::SetImageFile(const std::wstring& name) {
    imageFile_ = TextConverter::Instance()->WideToUtf8(name.c_str());
    return engSprite::SetImageFile(name);
}

vec2<int> Sprite::GetSize() {
    if (!image || !Load()) return vec2<int>(0, 0);
    return image->GetSize();
}

void Sprite::FitToSize(float size, bool zoomed) {
    if (!image || !Load()) return;
    const vec2<int> s = image->GetSize();
    // The longer side decides: a 64 by 32 picture fitted to 32 gets the scale 0.5.
    const int side = std::max(s.x, s.y);
    if (side <= 0) return;
    const float f = size * (zoomed ? Scale::Instance()->GetZoom() : 1.0f) / static_cast<float>(side);
    engSprite::scale = vec2<float>(f, f);
}

void Sprite::FitHeightZoomed(float height) {
    if (!image || !Load()) return;
    const int h = image->GetSize().y;
    if (h <= 0) return;
    const float f = height * Scale::Instance()->GetZoom() / static_cast<float>(h);
    engSprite::scale = vec2<float>(f, f);
}

void Sprite::Draw(bool zoomed) {
    Load();
    // Scales the engine position in place, so it must be set again before the next zoomed draw: at
    // zoom 2, 100 becomes 200, then 400.
    if (zoomed) ZoomPosition(engSprite::position);
    if (AnimationContainer::color.a > 0) engSprite::Draw();
}

void MaskSprite::SetMask(const std::string& file) {
    mask = new Sprite();
    mask->SetImageFile(file);
    maskColor = TBaseColor3<int>(255, 255, 255);
}

// Copies the image files and mask colour, not the position, scale or angle.
MaskSprite* MaskSprite::Clone() {
    MaskSprite* copy = new MaskSprite();
    if (mask && mask->GetImage()) {
        copy->mask = new Sprite();
        copy->mask->SetImageFile(mask->GetImageFile());
    }
    if (image) {
        copy->SetImageFile(GetImageFile());
        copy->maskColor = maskColor;
    }
    return copy;
}

void MaskSprite::Draw(bool zoomed) {
    if (zoomed) ZoomPosition(engSprite::position);
    if (mask) {
        mask->engSprite::SetColor(maskColor);
        mask->engSprite::scale = engSprite::scale;
        mask->engSprite::position = engSprite::position;
        // Not zoomed again, since the position handed over already is.
        mask->Sprite::Draw(false);
    }
    Load();
    if (AnimationContainer::color.a > 0) engSprite::Draw();
}

vec2<int> MaskSprite::GetSize() {
    const vec2<int> own = Sprite::GetSize();
    // The mask's size stands in when the picture has none or fails to load.
    if (own.x != 0 || own.y != 0) return own;
    if (mask) return mask->GetSize();
    return vec2<int>(0, 0);
}

Ref<MaskSprite> CreateMaskSprite(const std::string& file, const std::string& mask) {
    Ref<MaskSprite> sprite(new MaskSprite());
    sprite->SetImageFile(file);
    if (!mask.empty()) sprite->SetMask(mask);
    return sprite;
}

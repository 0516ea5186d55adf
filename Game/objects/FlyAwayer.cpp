#include "objects/FlyAwayer.h"

#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"

void FlyAwayer::Start(const std::wstring& text_) {
    text = text_;
    AddAnimation(new AniSineOutMove(1.0f, vec2<float>(0.0f, 0.0f), vec2<float>(0.0f, -60.0f)), 0.0f, false);
    AddAnimation(new AniFadeOut(1.0f), 2.0f, false);
}

bool FlyAwayer::Update(float dt) {
    if (removed) return false;
    // Never started, or played out.
    if (!IsAnimating()) removed = true;
    AnimationContainer::UpdateAnimations(dt);
    return !removed;
}

// The container's update is the object's update.
void FlyAwayer::UpdateAnimations(float dt) { Update(dt); }

void FlyAwayer::Draw(float x, float y) {
    FontRegistry* fonts = FontRegistry::PeekInstance();
    if (!fonts || fonts->GetFontCount() < 5 || !g_Engine) return;
    engFont* font = fonts->GetFontAt(4);
    if (!font) return;
    const float k = worldScale ? Scale::Instance()->GetZoom() : 1.0f;
    const TBaseColor<int>& c = AnimationContainer::color;
    g_Engine->SetColor(c.r, c.g, c.b, c.a);
    const vec2<float> offset = AnimationContainer::position;
    const vec2<float> at((x + offset.x + Entity::position.x) * k, (y + offset.y + Entity::position.y) * k);
    // Centred on the point.
    const vec2<int> size = font->GetTextSize(text.c_str());
    const vec2<float> corner(at.x - static_cast<float>(size.x) * k * 0.5f, at.y - static_cast<float>(size.y) * k * 0.5f);
    font->DrawTransformed(corner, text.c_str(), 0.0f, vec2<float>(k, k));
}

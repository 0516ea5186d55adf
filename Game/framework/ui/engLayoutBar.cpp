/*
 * Shows a value as a bar and lets the user set one with a slider; both also take and report values
 * through OnRequest. On the bar, a changed value, deadzone or animation runs Rebuild, which cuts
 * the quads at the fill edge and then transforms them, so OnDraw works from prepared quads. The
 * slider converts both ways: UpdateThumb turns the value into a world position, and DragTo turns
 * the last stored pointer position back into a value. Both need the picture sizes that OnLoad
 * stores.
 */
#include "framework/ui/engLayoutBar.h"

#include <algorithm>
#include <cmath>

#include "framework/core/DrawHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engXml.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engInput.h"

// ---- engLayoutBar -------------------------------------------------------------------

engLayoutBar::engLayoutBar() : engLayoutImageHolder(3, 0) {
    resize = true;
    flags |= 1u << FLAG_FITS_CONTENT;
    resizeLocked = true;
}

engLayoutBar::~engLayoutBar() {
    // The hooks of this class must run while it is still this class.
    Release();
}

void engLayoutBar::LoadFromXml(const engXmlNode& element) {
    engLayoutImageHolder::LoadFromXml(element);
    // Read before the animation, because SetAnim rebuilds the slices and EdgeX uses the deadzone.
    element.GetAttributeInt("deadzone", deadzone);
    std::string anim;
    if (element.GetAttribute("anim", anim)) SetAnim(anim.c_str());
}

void engLayoutBar::SaveOwnAttributes(engXmlNode& element) {
    engLayoutImageHolder::SaveOwnAttributes(element);
    if (deadzone > 0) element.SetAttributeInt("deadzone", deadzone);
    if (!animName.empty()) element.SetAttribute("anim", animName);
}

void engLayoutBar::Rebuild() {
    BuildSlices();
    TransformSlices();
}

void engLayoutBar::SetValue(float v) {
    // Clamping comes before the comparison, so 1.5 on a full bar counts as unchanged and costs no
    // rebuild.
    const float clamped = std::clamp(v, 0.0f, 1.0f);
    if (clamped == value) return;
    value = clamped;
    Rebuild();
}

void engLayoutBar::SetValue2(float v) {
    const float clamped = std::clamp(v, 0.0f, 1.0f);
    if (clamped == value2) return;
    value2 = clamped;
    Rebuild();
}

void engLayoutBar::SetDeadzone(int v) {
    if (v == deadzone) return;
    deadzone = v;
    Rebuild();
}

void engLayoutBar::SetAnim(const char* name) {
    const std::string wanted = name ? name : "";
    if (wanted.size() == animName.size() && StringCompareNoCase(wanted, animName) == 0) return;
    animName = wanted;
    animation.reset();
    if (!animName.empty())
        animation.reset(engAnimation::LoadAnimation(TextConverter::Instance()->Utf8ToWide(animName.c_str())));
    if (animation) {
        animation->Load();
        // Only a frame animation needs to be started; any other sprite is used as loaded.
        if (auto* frames = dynamic_cast<engAnimation*>(animation.get())) {
            frames->SetPlayMode(engAnimation::PLAY_FORWARD, 0, nullptr);
            frames->Play(0.0f);
        }
    } else {
        // Forgetting a name that gave no sprite keeps it out of the saved attributes and lets a
        // later call with the same name try again.
        animName.clear();
    }
    Rebuild();
}

// The fill travels over the width less both deadzones and the animation's width. With a width of
// 200, a deadzone of 10 and a frame 20 wide, f = 0 gives -80 and f = 0.5 gives 0, so the centred
// frame stays inside the deadzones. At f = 1 the frame width is dropped and the edge is 90, the
// full end of the travel.
float engLayoutBar::EdgeX(float f) const {
    const float w = size.x;
    float a = 0.0f;
    if (animation && animation->IsLoaded() && f < 1.0f && animation->GetImage())
        a = static_cast<float>(animation->GetImage()->GetSize().x);
    const float dz = static_cast<float>(deadzone);
    return (w - 2 * dz - a) * f + dz - w / 2 + a / 2;
}

// Walks the quads by their left and right x: those wholly left of the edge are re-textured, those
// right of it are left alone, and the one it crosses becomes two. Vertices 0 and 3 are the left
// side, 1 and 2 the right.
void engLayoutBar::Split(float f, int texture) {
    const float x = EdgeX(f);
    for (size_t i = 0; i < slices.size(); ++i) {
        QuadVertices& q = slices[i];
        const float left = q.vertices[0].x;
        const float right = q.vertices[1].x;
        if (!(x > left)) continue;
        if (!(x < right)) {
            q.texture = texture;
            continue;
        }
        // The cut keeps the picture unstretched: on a quad from -100 to 100 with u from 0 to 1, an
        // edge at -50 gives u = 0.25.
        const float u = q.vertices[0].u + (q.vertices[1].u - q.vertices[0].u) * (x - left) / (right - left);
        // The right part is copied before q is narrowed and keeps the old texture. The insertion
        // may move the vector's storage, so q must not be used after it.
        QuadVertices rest = q;
        rest.vertices[0].x = rest.vertices[3].x = x;
        rest.vertices[0].u = rest.vertices[3].u = u;
        q.vertices[1].x = q.vertices[2].x = x;
        q.vertices[1].u = q.vertices[2].u = u;
        q.texture = texture;
        slices.insert(slices.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
        ++i;
    }
}

void engLayoutBar::BuildSlices() {
    engLayoutImageHolder::BuildSlices();
    if (!slices.empty()) {
        const int track = images[IMAGE_TRACK].image.GetTexture();
        // Each build starts with the track on all quads; the splits below then paint over it from
        // the left.
        for (QuadVertices& q : slices) q.texture = track;
        engImage& fill2 = images[IMAGE_FILL2].image;
        if (value2 > 0.0f && value2 != value && fill2.IsValid()) {
            // The larger value goes first because each split repaints everything left of its edge.
            // With 0.3 and 0.6, the second fill covers up to 0.6, then the first fill takes back
            // the part up to 0.3, leaving the band between them. The result is the same whichever
            // value is larger.
            Split(std::max(value, value2), fill2.GetTexture());
            Split(std::min(value, value2), images[IMAGE_FILL].image.GetTexture());
        } else if (value > 0.0f) {
            Split(value, images[IMAGE_FILL].image.GetTexture());
        }
    }
    if (animation) {
        animation->position = vec2<float>(EdgeX(value), 0.0f);
        const engImage* frame = animation->IsLoaded() ? animation->GetImage() : nullptr;
        const int frameHeight = frame ? frame->GetSize().y : 0;
        // A frame without height cannot be stretched to the bar.
        animation->scale = vec2<float>(1.0f, frameHeight > 0 ? size.y / static_cast<float>(frameHeight) : 1.0f);
    }
}

void engLayoutBar::OnUpdate(float dt) {
    engLayoutImageHolder::OnUpdate(dt);
    if (animation) animation->Update(dt);
}

void engLayoutBar::OnDraw() {
    ApplyDrawColor();
    DrawHelper::Instance()->DrawQuads(drawSlices);
    // The animation is hidden on an empty and on a full bar, which is why EdgeX can ignore its
    // width at 1.
    if (animation && value > 0.0f && value < 1.0f) {
        QuadVertices quad;
        if (animation->BuildQuad(quad)) {
            quad.Transform(GetWorldMatrix());
            DrawHelper::Instance()->DrawQuad(quad);
        }
    }
}

// KIND_VALUE addresses the first value and the kind after it the second. A number sets the value
// without posting an event, an empty request posts the current one, and anything else is refused.
bool engLayoutBar::OnRequest(const engLayoutRequest& request) {
    const bool second = request.kind == engLayoutRequest::KIND_VALUE + 1;
    if (request.kind != engLayoutRequest::KIND_VALUE && !second) return false;
    float number = 0.0f;
    if (request.value.ToFloat(number)) {
        if (second)
            SetValue2(number);
        else
            SetValue(number);
    } else if (request.value.kind == TaggedValue::KIND_EMPTY) {
        PostEvent(request.kind, TaggedValue(second ? value2 : value));
    } else {
        return false;
    }
    return true;
}

// ---- engLayoutSlider ----------------------------------------------------------------

engLayoutSlider::engLayoutSlider() : engLayoutImageHolder(2, 0) { resizeLocked = true; }

void engLayoutSlider::LoadFromXml(const engXmlNode& element) {
    engLayoutImageHolder::LoadFromXml(element);
    element.GetAttributeFloat("value", value);
    element.GetAttributeInt("offset", offset);
    element.GetAttributeInt("deadzone", deadzone);
}

void engLayoutSlider::SaveOwnAttributes(engXmlNode& element) {
    engLayoutImageHolder::SaveOwnAttributes(element);
    if (value > 0.0f) element.SetAttributeFloat("value", value);
    if (offset > 0) element.SetAttributeInt("offset", offset);
    if (deadzone > 0) element.SetAttributeInt("deadzone", deadzone);
}

void engLayoutSlider::PostValue() { PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue(value)); }

bool engLayoutSlider::OnInit() {
    // Announces the starting value, so listeners need not wait for the first drag.
    PostValue();
    return true;
}

bool engLayoutSlider::OnLoad() {
    if (!engLayoutImageHolder::OnLoad()) return false;
    trackSize = images[IMAGE_TRACK].image.GetSize();
    thumbSize = images[IMAGE_THUMB].image.IsLoaded() ? images[IMAGE_THUMB].image.GetSize() : vec2<int>();
    // A thumb taller than the track makes the object as tall as the thumb: a track 10 high and a
    // thumb 30 high give a height of 30 and an offset of 10. A thumb that is not loaded counts as
    // size 0. Either way the offset read from the attributes is replaced.
    if (thumbSize.y <= trackSize.y) {
        offset = 0;
    } else {
        SetSize(static_cast<float>(trackSize.x), static_cast<float>(thumbSize.y));
        offset = (thumbSize.y - trackSize.y) / 2;
    }
    UpdateThumb();
    return true;
}

void engLayoutSlider::OnTransformChanged() {
    engLayoutImageHolder::OnTransformChanged();
    // thumbPos is kept in world coordinates, so it goes stale whenever the object's transform
    // changes.
    UpdateThumb();
}

void engLayoutSlider::SetDeadzone(int v) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    const int clamped = std::clamp(v, 0, std::max(0, static_cast<int>(size.x / 2)));
    if (clamped == deadzone) return;
    deadzone = clamped;
    UpdateThumb();
}

bool engLayoutSlider::SetValue(float v) {
    if (v == value) return false;
    value = std::clamp(v, 0.0f, 1.0f);
    UpdateThumb();
    return true;
}

void engLayoutSlider::SetValueNotify(float v) {
    if (SetValue(v)) PostValue();
}

// Finds the thumb's centre relative to the object's centre. With object and track 200 wide, a
// deadzone of 10 and a thumb of 20, values 0, 0.5 and 1 give -80, 0 and 80.
void engLayoutSlider::UpdateThumb() {
    const float w = size.x;
    const float dz = static_cast<float>(deadzone);
    const float x = (static_cast<float>(trackSize.x) - 2 * dz - static_cast<float>(thumbSize.x)) * value +
                    (static_cast<float>(thumbSize.x) - w) / 2 + dz;
    LocalToWorld(thumbPos, vec2<float>(x, 0.0f));
}

void engLayoutSlider::DragTo() {
    vec2<float> local;
    WorldToLocal(local, vec2<float>(static_cast<float>(pointer.x), static_cast<float>(pointer.y)));
    // The travel of the thumb's centre in whole pixels. For a width of 200, a deadzone of 10 and a
    // thumb of 20 it is 160; a pointer 40 right of the centre gives c = 120 and the value 0.75.
    // Positions beyond either end give 0 or 1.
    const int a = static_cast<int>(size.x) - 2 * deadzone - thumbSize.x;
    // A thumb as wide as the track leaves no travel: the value stays 0.
    float v = 0.0f;
    if (a > 0) {
        const int c = a / 2 + static_cast<int>(std::floor(local.x + 0.5f));
        v = c < 0 ? 0.0f : c > a ? 1.0f : static_cast<float>(c) / static_cast<float>(a);
    }
    SetValueNotify(v);
}

void engLayoutSlider::OnPointerRaw(int kind, int x, int y) {
    if (kind != IEngine::MOUSE_MOVE && kind != IEngine::MOUSE_DRAG) return;
    // Stored even when not dragging, since OnButton gets no position and DragTo reads this one.
    pointer = vec2<int>(x, y);
    if (dragging) DragTo();
}

void engLayoutSlider::OnButton(int button, bool down) {
    if (button != 0) return;
    if (down) {
        dragging = true;
        // The thumb jumps to the pointer at once, so a changed value is posted before the "Click".
        DragTo();
        PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("Click"));
    } else {
        dragging = false;
        PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("Unclick"));
    }
}

void engLayoutSlider::OnUpdate(float dt) {
    engLayoutImageHolder::OnUpdate(dt);
    // Released outside the slider: the release never reached it.
    if (dragging && !engInput::Instance()->leftButton) {
        dragging = false;
        PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("Unclick"));
    }
}

void engLayoutSlider::OnDraw() {
    ApplyDrawColor();
    DrawImage(IMAGE_TRACK, vec2<float>());
    engImage* thumb = GetImage(IMAGE_THUMB);
    if (thumb && thumb->IsValid())
        thumb->DrawRotatedScaled(thumbPos, 360.0f - world.GetAngle(), world.GetScale(), 0);
}

bool engLayoutSlider::OnRequest(const engLayoutRequest& request) {
    if (request.kind != engLayoutRequest::KIND_VALUE) return false;
    float number = 0.0f;
    // Uses SetValue and not SetValueNotify, so a listener that answers a value event with a
    // request does not set off another event.
    if (request.value.ToFloat(number))
        SetValue(number);
    else if (request.value.kind == TaggedValue::KIND_EMPTY)
        PostValue();
    else
        return false;
    return true;
}

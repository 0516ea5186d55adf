/*
 * Plays a skeletal animation at the object's world placement. The skeleton data is the loaded
 * resource, and the instance made from it holds the running state. Setters store their value and
 * touch the instance only if there is one; PushState hands the stored values to a newly made one.
 * OnUpdate then advances the instance, OnDraw submits its triangles, and the transform, colour and
 * alpha hooks keep it in step with the object.
 */
#include "framework/ui/engLayoutSpine.h"

#include <algorithm>

#include "framework/core/DrawHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/media/engSpineSkeletonData.h"

engLayoutSpine::engLayoutSpine() {
    // Clears bits 6, 7 and 8 of the default 0x1F3, which leaves 0x33: visible, enabled, drawing
    // itself and updating.
    flags &= ~((1u << FLAG_TRACKS_POINTER) | (1u << FLAG_FITS_CONTENT) | (1u << FLAG_TAKES_PRESS));
    SetSize(50.0f, 50.0f);
    skipFocusPick = true;
}

engLayoutSpine::~engLayoutSpine() {
    // The hooks of this class must run while it is still this class; the
    // instance goes before the skeleton data it was made from.
    Release();
    instance.reset();
    skeleton.reset();
}

// ---- Attributes ---------------------------------------------------------------------

void engLayoutSpine::LoadFromXml(const engXmlNode& element) {
    engLayoutObject::LoadFromXml(element);
    std::string text;
    if (element.GetAttribute("spine", text)) SetSpine(text.c_str());
    if (element.GetAttribute("anim", text)) SetAnimation(text.c_str());
    if (element.GetAttribute("skin", text)) SetSkin(text.c_str());
    element.GetAttributeBool("play", play);
    element.GetAttributeBool("loop", loop);
    element.GetAttributeBool("stop", stopAtEnd);
    int flip[2] = {0, 0};
    if (element.GetAttributeIntPair("flip", flip)) {
        // Only positive numbers mirror: the pair 1, 0 flips X alone.
        flipX = flip[0] > 0;
        flipY = flip[1] > 0;
    }
}

void engLayoutSpine::SaveOwnAttributes(engXmlNode& element) {
    if (!spine.empty()) element.SetAttribute("spine", spine);
    if (!anim.empty()) element.SetAttribute("anim", anim);
    // Values equal to the member defaults are left out, except loop, which is written either way.
    if (play) element.SetAttributeInt("play", 1);
    element.SetAttributeInt("loop", loop ? 1 : 0);
    if (!skin.empty()) element.SetAttribute("skin", skin);
    if (flipX || flipY) element.SetAttributeIntPair("flip", {flipX ? 1 : 0, flipY ? 1 : 0});
    if (!stopAtEnd) element.SetAttributeInt("stop", 0);
}

// ---- Setters ------------------------------------------------------------------------

void engLayoutSpine::SetSpine(const char* name) {
    const std::string wanted = name ? name : "";
    // Letter case counts here, unlike in the animation and skin names.
    if (wanted == spine) return;
    const bool wasLoaded = loaded;
    instance.reset();
    skeleton.reset();
    spine = wanted;
    skeleton = std::make_unique<engSpineSkeletonData>();
    skeleton->SetFileName(spine);
    // Before the first load the data object only carries the file name; OnLoad reads it later.
    if (!wasLoaded) return;
    skeleton->Load();
    instance.reset(skeleton->CreateInstance());
    if (instance) PushState();
}

void engLayoutSpine::SetAnimation(const char* name) {
    const std::string wanted = name ? name : "";
    // A name that differs only in letter case is the current one, so a running animation is not
    // restarted.
    if (wanted.size() == anim.size() && StringCompareNoCase(wanted, anim) == 0) return;
    anim = wanted;
    if (!instance) return;
    // Stopping first means that an empty name or a cleared play flag leaves the old animation
    // stopped.
    instance->Stop();
    if (play && !anim.empty()) instance->SetAnimation(anim, loop);
}

void engLayoutSpine::SetSkin(const char* name) {
    const std::string wanted = name ? name : "";
    if (wanted.size() == skin.size() && StringCompareNoCase(wanted, skin) == 0) return;
    skin = wanted;
    if (instance) instance->SetSkin(skin);
}

void engLayoutSpine::SetPlay(bool value) {
    if (value == play) return;
    play = value;
    // The flag is kept even when nothing can start yet: PushState or SetAnimation starts the
    // animation once both instance and name are there.
    if (!loaded || !instance || anim.empty()) return;
    if (play)
        instance->SetAnimation(anim, loop);
    else
        instance->Stop();
}

void engLayoutSpine::SetLoop(bool value) {
    if (value == loop) return;
    loop = value;
    if (!play) return;
    // Restarts the animation with the new loop flag.
    SetPlay(false);
    // SetPlay ignores an unchanged value, so the flag has to pass through false for this call to
    // start anything.
    SetPlay(true);
}

// ---- Life ---------------------------------------------------------------------------

void engLayoutSpine::PlaceInstance() {
    const vec2<float>& s = world.GetScale();
    instance->SetPosition(world.GetPosition());
    // The instance gets one scale for both axes, and the smaller one is taken: a world scale of 2
    // by 1.5 gives 1.5.
    instance->SetScale(std::min(s.x, s.y));
    instance->SetAngle(world.GetAngle());
}

void engLayoutSpine::PushState() {
    PlaceInstance();
    instance->SetSkin(skin);
    instance->SetColor(color);
    instance->SetFlip(flipX, flipY);
    if (play && !anim.empty()) instance->SetAnimation(anim, loop);
}

bool engLayoutSpine::OnLoad() {
    // There is no skeleton until SetSpine has been given a non-empty name, and loading fails
    // without one.
    if (!skeleton || !skeleton->Load()) return false;
    instance.reset(skeleton->CreateInstance());
    if (!instance) return false;
    PushState();
    return true;
}

bool engLayoutSpine::OnUnload() {
    // Instances go before the data they were made from.
    instance.reset();
    if (skeleton) skeleton->Unload();
    return true;
}

void engLayoutSpine::OnUpdate(float dt) {
    if (!instance) return;
    instance->Update(dt);
    // With stopAtEnd off, the end of a run is neither reported nor followed by a Stop.
    if (stopAtEnd && play && instance->GetState() && !instance->IsPlaying()) {
        // The play flag stays set: the end is reported once per run.
        instance->Stop();
        PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(false));
    }
}

void engLayoutSpine::OnTransformChanged() {
    if (instance) PlaceInstance();
}

void engLayoutSpine::OnDraw() {
    // The tint travels in the triangles' colours.
    if (instance) DrawHelper::Instance()->DrawTriangles(instance->GetTriangles());
}

void engLayoutSpine::OnAlphaChanged() {
    if (!instance) return;
    TBaseColor<int> c;
    // Colour and alpha are merged into one tint, which is why the colour hook ends up here too.
    GetDrawColor(c);
    instance->SetColor(c);
}

void engLayoutSpine::OnColorChanged() { OnAlphaChanged(); }

bool engLayoutSpine::OnRequest(const engLayoutRequest& request) {
    if (request.kind == engLayoutRequest::KIND_VALUE) {
        bool on = false;
        // A value that does not read as a bool is taken as a question and answered with the play
        // flag, which is still true after a one-shot run has ended.
        if (request.value.ToBool(on))
            SetPlay(on);
        else
            PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(play));
        return true;
    }
    // Kind 10 names the animation. A value without a text form changes nothing but still counts as
    // handled.
    if (request.kind == engLayoutRequest::KIND_VALUE + 1) {
        std::string name;
        if (request.value.ToString(name)) SetAnimation(name.c_str());
        return true;
    }
    return false;
}

/*
 * Drives one particle emitter from the state of a layout object. SetEffect makes the emitter,
 * OnLoad loads it, and the change hooks copy place, size, angle, colour and alpha into it.
 * Starting is deferred: SetEffect, SetPlay and OnLoad only set startPending, and the next OnUpdate
 * does the start. OnUpdate also notices when the emitter has gone idle, clears play and posts the
 * value false. The emitter may be null, so the methods check it before use.
 */
#include "framework/ui/engLayoutEffect.h"

#include <algorithm>

#include "framework/core/engXml.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"

engLayoutEffect::engLayoutEffect() {
    flags &= ~((1u << FLAG_TRACKS_POINTER) | (1u << FLAG_TAKES_PRESS) | (1u << FLAG_FITS_CONTENT));
    SetSize(50.0f, 50.0f);
    skipFocusPick = true;
}

engLayoutEffect::~engLayoutEffect() {
    // The hooks of this class must run while it is still this class.
    Release();
}

// ---- Attributes ---------------------------------------------------------------------

void engLayoutEffect::LoadFromXml(const engXmlNode& element) {
    engLayoutObject::LoadFromXml(element);
    element.GetAttributeBool("play", play);
    element.GetAttribute("mask", mask);
    if (element.GetAttributeBool("resizeable", resizeable)) SetFlag(FLAG_FITS_CONTENT, resizeable);
    element.GetAttributeBool("scaleable", scaleable);
    element.GetAttributeBool("transpose", transpose);
    std::string effect;
    // Read last, because SetEffect builds the emitter from resizeable and scaleable and, on a
    // loaded object, takes startPending from play.
    if (element.GetAttribute("effect", effect)) SetEffect(effect.c_str());
}

void engLayoutEffect::SaveOwnAttributes(engXmlNode& element) {
    // Written even when false, since play starts out true and a missing attribute could not tell
    // of a stopped effect. The flags below start out false and are written only when set.
    element.SetAttributeInt("play", play ? 1 : 0);
    if (!mask.empty()) element.SetAttribute("mask", mask);
    if (resizeable) element.SetAttributeInt("resizeable", 1);
    if (scaleable) element.SetAttributeInt("scaleable", 1);
    if (transpose) element.SetAttributeInt("transpose", 1);
    if (!effectName.empty()) element.SetAttribute("effect", effectName);
}

void engLayoutEffect::CollectResources(std::vector<std::string>& names) {
    if (!effectName.empty()) names.push_back("gfx/particles/" + effectName);
    if (!mask.empty()) names.push_back(mask);
}

// ---- Setters ------------------------------------------------------------------------

float engLayoutEffect::EmitterAlpha(float factor) const {
    // With color.a at 128 and a factor of 0.5 the result is 0.5 * 128 / 255, about 0.25.
    return std::clamp(factor * static_cast<float>(color.a) / 255.0f, 0.0f, 1.0f);
}

void engLayoutEffect::SetEffect(const char* name) {
    const std::string wanted = name ? name : "";
    if (wanted == effectName) return;
    emitter.reset();
    // The name is kept even if no emitter can be made for it, so saving and CollectResources still
    // report it.
    effectName = wanted;
    if (effectName.empty()) return;
    emitter.reset(engParticleManager::Instance()->CreateEmitter(effectName.c_str()));
    if (!emitter) return;
    emitter->shapeFromChannels = resizeable ? 0 : 1;
    const vec2<float>& scale = GetOBB().GetScale();
    emitter->shapeSize = vec2<float>(size.x * scale.x, size.y * scale.y);
    if (scaleable) emitter->SetScale(scale);
    emitter->SetAlpha(std::clamp(alpha, 0.0f, 1.0f));
    // On a loaded object the new emitter is loaded here at once; otherwise that is left to OnLoad.
    if (loaded) {
        emitter->Load();
        startPending = play;
    }
}

void engLayoutEffect::SetPlay(bool value) {
    // Without an emitter the call is dropped and play keeps its value. An effect that ran out has
    // play false again, so SetPlay(true) can restart it.
    if (!emitter || value == play) return;
    play = value;
    if (play) {
        startPending = true;
    } else {
        emitter->Stop(0);
    }
}

void engLayoutEffect::SetResizeable(bool value) {
    if (value == resizeable) return;
    resizeable = value;
    SetFlag(FLAG_FITS_CONTENT, value);
    if (emitter) emitter->shapeFromChannels = resizeable ? 0 : 1;
    if (!resizeable) SetSize(50.0f, 50.0f);
}

void engLayoutEffect::SetScaleable(bool value) {
    if (value == scaleable) return;
    scaleable = value;
    // Switching off puts the scale back to 1, since later transform changes no longer touch it.
    if (emitter) emitter->SetScale(scaleable ? world.GetScale() : vec2<float>(1.0f, 1.0f));
}

// ---- Life ---------------------------------------------------------------------------

bool engLayoutEffect::OnLoad() {
    if (!emitter) return false;
    emitter->tint = TBaseColor3<int>(color.r, color.g, color.b);
    emitter->SetAlpha(EmitterAlpha(1.0f));
    emitter->Load();
    if (!emitter->IsLoaded()) return false;
    startPending = play;
    return true;
}

bool engLayoutEffect::OnUnload() {
    if (!emitter) return true;
    emitter->Clear();
    emitter->Unload();
    return !emitter->IsLoaded();
}

void engLayoutEffect::OnUpdate(float dt) {
    // Starting here lets the emitter begin at the world position of this frame. The request is
    // used up even without an emitter.
    if (startPending) {
        if (emitter) emitter->Start(world.GetPosition());
        startPending = false;
    }
    if (!emitter || emitter->GetState() == engParticleEmitterRef::IDLE) return;
    emitter->Update(dt);
    // True only in the frame in which the emitter runs out: it was not idle before Update, and
    // while it stays idle the check above returns early. So false is posted once per run.
    if (emitter->GetState() == engParticleEmitterRef::IDLE) {
        play = false;
        PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(false));
    }
}

void engLayoutEffect::OnTransformChanged() {
    if (!emitter) return;
    // Move gets the difference: with the emitter at (10, 10) and the object now at (30, 10) it is
    // (20, 0).
    if (transpose)
        emitter->Move(world.GetPosition() - emitter->position);
    else
        emitter->position = world.GetPosition();
    emitter->shapeSize = size;
    emitter->SetAngle(world.GetAngle());
    if (scaleable) emitter->SetScale(world.GetScale());
}

void engLayoutEffect::OnDraw() {
    if (emitter) emitter->Draw();
}

void engLayoutEffect::OnColorChanged() {
    if (!emitter) return;
    emitter->tint = TBaseColor3<int>(color.r, color.g, color.b);
    emitter->RefreshColors();
    // Set again because color.a is a factor of the emitter's alpha.
    emitter->SetAlpha(EmitterAlpha(alpha));
}

void engLayoutEffect::OnAlphaChanged() {
    if (emitter) emitter->SetAlpha(EmitterAlpha(alpha));
}

bool engLayoutEffect::OnRequest(const engLayoutRequest& request) {
    bool on = false;
    const PlayRequest kind = ReadPlayRequest(request, play, on);
    if (kind == PlayRequest::Set) SetPlay(on);
    return kind != PlayRequest::None;
}

// A particle effect placed in a layout: started when the object loads or when
// asked, following the object's place, turn, scale, colour and alpha,
// optionally emitting over the object's own area, and telling the layout
// when the effect has run out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/engLayoutObject.h"

class engParticleEmitterRef;

class engLayoutEffect : public engLayoutObject {
public:
    engLayoutEffect();
    ~engLayoutEffect() override;

    void LoadFromXml(const engXmlNode& element) override;
    void OnUpdate(float dt) override;
    void OnTransformChanged() override;
    void OnDraw() override;
    bool OnLoad() override;
    bool OnUnload() override;
    void OnAlphaChanged() override;
    bool OnRequest(const engLayoutRequest& request) override;
    void CollectResources(std::vector<std::string>& names) override;
    void OnColorChanged() override;

    // A file of "gfx/particles/"; the emitter is null when it cannot load.
    void SetEffect(const char* name);
    const char* GetEffect() const { return effectName.c_str(); }
    // A resource path kept and reported with the object, nothing more.
    void SetMask(const char* path) { mask = path ? path : ""; }
    const char* GetMask() const { return mask.c_str(); }
    void SetPlay(bool value);
    bool IsPlaying() const { return play; }
    // Emission over the object's area instead of the effect's own channels.
    void SetResizeable(bool value);
    bool GetResizeable() const { return resizeable; }
    void SetScaleable(bool value);
    bool GetScaleable() const { return scaleable; }
    // Moving the object drags the live particles along.
    void SetTranspose(bool value) { transpose = value; }
    bool GetTranspose() const { return transpose; }
    engParticleEmitterRef* GetEmitter() const { return emitter.get(); }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;
    // The colour's alpha times factor, within 0..1.
    float EmitterAlpha(float factor) const;

    bool play = true;
    bool startPending = false;
    bool resizeable = false;
    bool scaleable = false;
    bool transpose = false;
    std::string effectName;
    std::string mask;
    std::unique_ptr<engParticleEmitterRef> emitter;
};

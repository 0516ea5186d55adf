// An invisible layout object holding one engine sample or music stream,
// played and stopped by kind-9 requests of its layout. Code names the sound
// with the setters; layout files give it only the common attributes.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ui/engLayoutObject.h"

class engLayoutSound : public engLayoutObject {
public:
    engLayoutSound() = default;
    ~engLayoutSound() override;

    void OnUpdate(float dt) override;
    bool OnLoad() override;
    bool OnUnload() override;
    bool OnRequest(const engLayoutRequest& request) override;

    // Without extension: the engine finds ".ogg" or ".wav". A change takes
    // effect at the next load.
    void SetSoundName(const char* value) { soundName = value ? value : ""; }
    const std::string& GetSoundName() const { return soundName; }
    void SetMusic(bool value) { music = value; }
    bool IsMusic() const { return music; }
    void SetLoop(bool value) { loop = value; }
    bool GetLoop() const { return loop; }
    bool IsPlaying() const { return playing; }

    void Play();
    void Stop();

protected:
    std::string soundName;
    bool music = false;
    bool playing = false;
    bool loop = false;
    int32_t sample = -1;
    int32_t channel = -1;
    int32_t stream = -1;
};

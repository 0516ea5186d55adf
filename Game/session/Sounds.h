// The game's sound bank: the named sounds of "data/sounds.xml", read once on
// first use, and the two volumes that the user settings set at start and
// write back. Playing comes with the game's sound voices.
#pragma once

#include <string>
#include <vector>

#include "data/Properties.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engXmlNode;

// One named sound of the bank.
class Sound : public ReferenceCount {
public:
    void Load(const engXmlNode& element);

    Properties properties;
    HashStringBase<32> name;
    // One is picked per start.
    std::vector<std::string> files;
    bool ambient = false;
};

// One voice of a sound. For now its bookkeeping: the sound, where it
// plays, its state and its fades; the audible voice comes with the game's
// sound voices.
class SoundInstance : public ReferenceCount {
public:
    enum State : int32_t { PLAYING = 0, STOPPED = 1, WAITING = 2, FADING_OUT = 3, FADING_IN = 4 };

    // World pixels; (0, 0) is not positional.
    vec2<float> position;
    Ref<Sound> sound;
    // Start delay left while waiting, fade time left while fading.
    float timer = 0.0f;
    vec2<float> hearingBox;
    float fadeOutTime = 0.0f;
    bool ownedByBank = false;
    int32_t state = PLAYING;
};

class Sounds : public ReferenceCount, public IInstance<Sounds> {
public:
    static constexpr const char* FILE_NAME = "data/sounds.xml";

    Sounds() = default;
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    // The sound of that name (hash, then text ignoring case); null when none.
    Sound* GetSound(const char* name);
    // A new voice of the sound at the position (world pixels); null for no
    // sound, a sound without files, or one whose "count" of live voices is
    // reached ("replace" fades the oldest out instead).
    SoundInstance* Play(Sound* sound, const vec2<float>& position, float hearingBoxX = 0.0f,
                        float hearingBoxY = 0.0f);
    // Fades the voice out over fadeTime seconds; one not in the bank's list
    // is left alone.
    void StopInstance(SoundInstance* instance, float fadeTime);

    std::vector<Ref<SoundInstance>> instances;

    std::vector<Ref<Sound>> sounds;
    // Base volume of ambient sounds, and of those flagged music.
    float ambientVolume = 1.0f;
    float musicVolume = 1.0f;

private:
    void LoadBank();

    bool loaded_ = false;
};

// The game's sound bank and voices: the named sounds of "data/sounds.xml",
// played at a world position, attenuated and panned by their distance from
// the view, with start delays, repeats, sequences and fades; ambient sounds
// stream as music. One-shot positional sounds are also queued for the
// network peer.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/Properties.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engMusic;
class engSound;
class engXmlNode;

// One named sound of the bank.
class Sound : public ReferenceCount {
public:
    // One file named "b.e" is followed by those of "b0.e", "b1.e", ... that
    // exist; 0 to 2 are always tried, the first missing one from 3 on ends
    // the list.
    void Load(const engXmlNode& element);
    bool Has(int property) const { return properties.bits.Has(property); }

    Properties properties;
    HashStringBase<32> name;
    // One is picked per start.
    std::vector<std::string> files;
    bool ambient = false;
};

// One voice of a sound.
class SoundInstance : public ReferenceCount {
public:
    enum State : int32_t { PLAYING = 0, STOPPED = 1, WAITING = 2, FADING_OUT = 3, FADING_IN = 4 };

    SoundInstance() = default;
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;
    ~SoundInstance() override;

    // Starts after delay seconds (-1: the sound's "time"); fadeIn lets an
    // ambient stream fade in over 2 s.
    void Start(float delay, bool fadeIn);
    // Fades out over fadeTime seconds, or stops at once for 0.
    void Stop(float fadeTime);
    bool IsPlaying() const;
    // Stops both voices at once.
    void Silence();
    bool HasVoice() const { return sampleVoice || streamVoice; }

    // World pixels; (0, 0) is not positional.
    vec2<float> position;
    Ref<Sound> sound;
    // Owned.
    engSound* sampleVoice = nullptr;
    engMusic* streamVoice = nullptr;
    // Start delay left while waiting, fade time left while fading.
    float timer = 0.0f;
    // Half-width and half-height; (0, 0) uses the sound's own rule.
    vec2<float> hearingBox;
    float fadeOutTime = 0.0f;
    bool noPan = false;
    bool music = false;
    // Removed from the bank's list once stopped.
    bool ownedByBank = false;
    int32_t repeatCounter = 0;
    float fadeInTime = 0.0f;
    // Last volume sent to the voice; -1 before the first.
    float smoothedVolume = -1.0f;
    int32_t state = PLAYING;
};

// A sound the network peer plays too.
struct NetworkSound {
    uint32_t nameHash = 0;
    float x = 0.0f;
    float y = 0.0f;
};

class Sounds : public ReferenceCount, public IInstance<Sounds> {
public:
    static constexpr const char* FILE_NAME = "data/sounds.xml";
    static constexpr float STARTUP_SILENCE = 2.0f;

    Sounds() = default;
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;
    ~Sounds() override;

    // The sound of that name (hash, then text ignoring case); null when none.
    Sound* GetSound(const char* name);
    Sound* GetSound(const HashStringBase<32>& name);
    // The first sound whose name has that hash, as a peer names it; null
    // when none.
    Sound* GetSoundByHash(uint32_t hash);
    // A new voice of the sound at the position (world pixels), or null:
    // muted, in the start-up silence (but for ambient sounds), no sound or
    // no file, or its "count" of live voices reached ("replace" fades them
    // out instead).
    SoundInstance* Play(Sound* sound, const vec2<float>& position, float hearingBoxX = 0.0f, float hearingBoxY = 0.0f);
    // A new voice of the sound, listed but not started and not positional;
    // null for a null sound. Once stopped it leaves the list when nobody
    // else holds it.
    SoundInstance* CreateInstance(Sound* sound);
    SoundInstance* PlayByName(const char* name, const vec2<float>& position, float hearingBoxX = 0.0f,
                              float hearingBoxY = 0.0f);
    // Fades the voice out over fadeTime seconds; one not in the bank's list
    // is left alone.
    void StopInstance(SoundInstance* instance, float fadeTime);
    void StopNow(SoundInstance* instance);
    // Every voice of that name fades out over 0.5 s.
    void StopByName(const char* name);
    // Every voice stops at once and the list empties.
    void StopAll();
    void Update(float dt);
    float ComputeVolume(SoundInstance& instance);
    // -1 (left) to 1 (right).
    float ComputePan(const SoundInstance& instance) const;

    std::vector<Ref<Sound>> sounds;
    std::vector<Ref<SoundInstance>> instances;
    // While above 0 only ambient sounds start.
    float startupSilence = STARTUP_SILENCE;
    // Base volume of ambient sounds, and of those flagged music.
    float ambientVolume = 1.0f;
    float musicVolume = 1.0f;
    bool muted = false;
    // Drained by the network sync.
    std::vector<NetworkSound> outgoingSounds;

private:
    void LoadBank();
    void IndexByHash();
    bool Listed(const SoundInstance* instance) const;

    bool loaded_ = false;
    // The positions in sounds by name hash, in list order: every creature
    // made looks its sounds up by name. Made again whenever the list has
    // grown or shrunk since.
    std::unordered_map<uint32_t, std::vector<uint32_t>> byHash_;
    size_t indexed_ = 0;
};

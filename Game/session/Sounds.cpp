/*
 * Looks up named sounds in a bank that is read from XML on the first lookup, and runs the list of
 * live voices made from them. Play checks the limits, lists a new instance and calls its Start,
 * which picks a file and creates a sample voice, or a stream for an ambient sound. Update then
 * moves the instance through waiting, playing and fading, and drops it from the list once stopped.
 * ComputeVolume and ComputePan serve both Start and Update, and take the listener to be the centre
 * of the World's view.
 */
#include "session/Sounds.h"

#include <algorithm>
#include <cmath>

#include "data/Scale.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/SoundManager.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/World.h"

#include <Platform.h>

namespace {

// The integer test comes first, so text is compared only when the hashes agree; the text then
// separates two names that share a hash.
bool SameName(const Sound& sound, const HashStringBase<32>& name) {
    return sound.name.hash == name.hash && Platform::string_compare(sound.name.text, name.text, false) == 0;
}

// Moves value toward target by at most step, without passing it.
float Approach(float value, float target, float step) {
    // Going from 0.5 to 1.0 by 0.25 gives 0.75; from 0.9 it gives 1.0, not 1.15.
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

// The World's view size and scroll in world pixels; zero without a World.
void View(vec2<float>& size, vec2<float>& scroll) {
    size = scroll = vec2<float>();
    if (!CurrentWorld) return;
    size = CurrentWorld->viewSizeWorld;
    scroll = CurrentWorld->scroll;
}

// Without a Game this is true, so looping sounds are not faded to silence by ComputeVolume for
// lack of one.
bool InPlay() {
    const Game* game = Game::PeekInstance();
    return !game || game->mode == GameMode::Play;
}

}  // namespace

// ---- Sound ------------------------------------------------------------------------------------

void Sound::Load(const engXmlNode& element) {
    name = HashStringBase<32>(ReadAttributeString(element, "name", ""));
    files.clear();
    for (const std::string& file : ReadAttributeList(element, "file", ','))
        if (!file.empty()) files.push_back(file);
    // The given name stays first in the list. With hit.ogg given and only hit0, hit1 and hit3
    // present, the gap at 2 is passed over, and the missing hit4 ends the search.
    if (files.size() == 1) {
        const std::string given = files[0];
        const size_t dot = given.rfind('.');
        const std::string base = dot == std::string::npos ? given : given.substr(0, dot);
        const std::string extension = dot == std::string::npos ? std::string() : given.substr(dot);
        FileSystemHelper* fileSystem = FileSystemHelper::Instance();
        for (int i = 0;; ++i) {
            const std::string candidate = base + std::to_string(i) + extension;
            if (fileSystem->FileExists(candidate.c_str()))
                files.push_back(candidate);
            else if (i > 2)
                break;
        }
    }
    ParseProperties(properties, element);
    // Copied out of the properties, so it has to come after ParseProperties.
    ambient = Has(PROPERTY_AMBIENT);
}

// ---- SoundInstance ----------------------------------------------------------------------------

SoundInstance::~SoundInstance() {
    delete sampleVoice;
    delete streamVoice;
}

// Also creates the voice when the start is delayed, because Update treats an instance without a
// voice as stopped. When the delay runs out, Update calls this again with 0, which picks a file
// afresh and replaces the voice.
void SoundInstance::Start(float delay, bool fadeIn) {
    timer = delay == -1.0f ? (sound ? sound->properties.GetFloat(PROPERTY_TIME, 1.0f, 0.0f) : 0.0f) : delay;
    state = timer > 0.0f ? WAITING : PLAYING;
    // No voice is made here, so the next Update marks the instance stopped.
    if (!sound || sound->files.empty()) return;
    const std::string file = *PickRandomString(sound->files);
    Sounds* bank = Sounds::Instance();
    if (sound->ambient) {
        engMusic* voice = SoundManager::Instance()->CreateMusic(file);
        delete streamVoice;
        streamVoice = voice;
        if (!voice->IsValid()) {
            state = STOPPED;
            return;
        }
        // Still waiting: the voice exists but stays silent until Update starts it.
        if (state != PLAYING) return;
        // The stream loops by itself only for a "loop" value of 0. A positive value is a pause in
        // seconds, which Update handles between plays.
        const bool loop = sound->Has(PROPERTY_LOOP) && sound->properties.GetFloat(PROPERTY_LOOP, 1.0f, 0.0f) == 0.0f;
        if (fadeIn) {
            // Set before ComputeVolume, which reads them: a positional stream on its first start
            // gets the factor 1 - 2/2 = 0 and so begins silent.
            timer = fadeInTime = 2.0f;
            state = FADING_IN;
        }
        voice->Play(bank->ComputeVolume(*this), loop, 0.0f);
        return;
    }
    engSound* voice = SoundManager::Instance()->CreateSound(file);
    delete sampleVoice;
    sampleVoice = voice;
    if (!voice->IsValid()) {
        state = STOPPED;
        return;
    }
    if (state != PLAYING) return;
    // Samples ignore fadeIn and start at their computed volume.
    voice->Play(bank->ComputeVolume(*this));
    voice->SetPan(bank->ComputePan(*this));
}

// A waiting or fading instance counts as playing. For a stopped one the voices themselves are
// asked, since one may still be sounding.
bool SoundInstance::IsPlaying() const {
    if (!HasVoice()) return false;
    if (state != STOPPED) return true;
    return (streamVoice && streamVoice->IsPlaying()) || (sampleVoice && sampleVoice->IsPlaying());
}

// Acts on the voices directly, without asking whether the bank still lists the instance.
void SoundInstance::Silence() {
    if (sampleVoice) sampleVoice->Stop();
    if (streamVoice) streamVoice->Stop();
    state = STOPPED;
}

// Goes through the bank, so an instance that is playing but no longer listed is left as it is;
// Silence works on those too.
void SoundInstance::Stop(float fadeTime) {
    if (!IsPlaying()) {
        state = STOPPED;
        return;
    }
    if (fadeTime != 0.0f)
        Sounds::Instance()->StopInstance(this, fadeTime);
    else
        Sounds::Instance()->StopNow(this);
}

// ---- Sounds -----------------------------------------------------------------------------------

Sounds::~Sounds() {
    // Callers may hold references that outlive the bank, so dropping the list alone would not end
    // their voices.
    for (const Ref<SoundInstance>& instance : instances) instance->Silence();
}

void Sounds::LoadBank() {
    // Set before reading, so a failed load is reported once and not tried again at the next
    // lookup.
    loaded_ = true;
    engXml document;
    if (!document.LoadFile(FILE_NAME) || !document.root.IsValid()) {
        std::string text = "Error loading xml: %1 corrupt.";
        Messager::Instance()->AddMessage(-1, FormatArg(text, std::string(FILE_NAME)), 2);
        return;
    }
    for (engXmlNode element = document.root.FirstChildElement("sound"); element;
         element = element.NextSiblingElement()) {
        if (ReadAttributeBool(element, "disable", false)) continue;
        Ref<Sound> sound(new Sound());
        sound->Load(element);
        sounds.push_back(sound);
    }
}

Sound* Sounds::GetSound(const char* name) { return GetSound(HashStringBase<32>(name ? name : "")); }

// Only the number of sounds is compared. Renaming a sound or swapping one for another in place
// keeps the old index.
void Sounds::IndexByHash() {
    if (!loaded_) LoadBank();
    if (indexed_ != sounds.size()) {
        byHash_.clear();
        for (size_t i = 0; i < sounds.size(); ++i) byHash_[sounds[i]->name.hash].push_back(static_cast<uint32_t>(i));
        indexed_ = sounds.size();
    }
}

// The text cannot be checked here, so of several names sharing a hash the first in the list is
// returned.
Sound* Sounds::GetSoundByHash(uint32_t hash) {
    IndexByHash();
    const auto found = byHash_.find(hash);
    if (found == byHash_.end()) return nullptr;
    for (uint32_t i : found->second)
        if (i < sounds.size()) return sounds[i].Get();
    return nullptr;
}

Sound* Sounds::GetSound(const HashStringBase<32>& wanted) {
    IndexByHash();
    const auto found = byHash_.find(wanted.hash);
    if (found == byHash_.end()) return nullptr;
    // Positions are stored in list order, so of two sounds with the same name the earlier one
    // wins.
    for (uint32_t i : found->second)
        if (i < sounds.size() && SameName(*sounds[i], wanted)) return sounds[i].Get();
    return nullptr;
}

SoundInstance* Sounds::Play(Sound* sound, const vec2<float>& position, float hearingBoxX, float hearingBoxY) {
    if (muted) return nullptr;
    if (startupSilence > 0.0f && (!sound || !sound->ambient)) return nullptr;
    if (!sound || sound->files.empty()) return nullptr;
    // Waiting and fading voices count as live. With a count of 2 and two live voices, a third is
    // refused. With "replace" the count is not applied: the live voices of this sound start a 0.5
    // s fade while the new one begins. "replace" has no effect without "count".
    if (sound->Has(PROPERTY_COUNT)) {
        const int limit = static_cast<int>(sound->properties.GetFloat(PROPERTY_COUNT, 3.0f, 0.0f));
        const bool replace = sound->Has(PROPERTY_REPLACE);
        int count = 0;
        for (size_t i = 0; i < instances.size(); ++i) {
            SoundInstance* live = instances[i].Get();
            if (live->state == SoundInstance::STOPPED) continue;
            if (live->sound.Get() == sound) {
                if (replace)
                    StopInstance(live, 0.5f);
                else
                    ++count;
            }
            if (!replace && count >= limit) return nullptr;
        }
    }
    Ref<SoundInstance> instance(new SoundInstance());
    instance->sound = sound;
    instance->position = position;
    instance->hearingBox = vec2<float>(hearingBoxX, hearingBoxY);
    instance->music = sound->Has(PROPERTY_MUSIC);
    // Lets Update drop the instance once stopped, even if a caller still holds a reference.
    instance->ownedByBank = true;
    instances.push_back(instance);
    instance->Start(-1.0f, true);

    const Game* game = Game::PeekInstance();
    // Only the name hash and position are queued, for sounds that have a "distance" and do not
    // loop.
    if (NetSendEnabled && game && game->IsNetworkGame() && !sound->Has(PROPERTY_LOOP) && sound->Has(PROPERTY_DISTANCE))
        outgoingSounds.push_back({sound->name.hash, position.x, position.y});
    // The list holds the reference that keeps this pointer alive. A caller that keeps it past the
    // next Update needs a Ref of its own.
    return instance.Get();
}

// The caller must take a Ref before the next Update: the instance begins stopped, and one
// referenced by the list alone is then removed.
SoundInstance* Sounds::CreateInstance(Sound* sound) {
    if (!sound) return nullptr;
    Ref<SoundInstance> instance(new SoundInstance());
    instance->sound = sound;
    instance->music = sound->Has(PROPERTY_MUSIC);
    instance->state = SoundInstance::STOPPED;
    instances.push_back(instance);
    return instance.Get();
}

SoundInstance* Sounds::PlayByName(const char* name, const vec2<float>& position, float hearingBoxX, float hearingBoxY) {
    return Play(GetSound(name), position, hearingBoxX, hearingBoxY);
}

bool Sounds::Listed(const SoundInstance* instance) const {
    for (const Ref<SoundInstance>& live : instances)
        if (live.Get() == instance) return true;
    return false;
}

void Sounds::StopInstance(SoundInstance* instance, float fadeTime) {
    if (!instance || !Listed(instance)) return;
    const bool voicePlays = (instance->sampleVoice && instance->sampleVoice->IsPlaying()) ||
                            (instance->streamVoice && instance->streamVoice->IsPlaying());
    // Only the state and timer change here; Update counts down and silences the voice at the end.
    // A waiting instance also turns to fading, so its delayed start never happens.
    if (instance->HasVoice() && (instance->state != SoundInstance::STOPPED || voicePlays)) {
        instance->state = SoundInstance::FADING_OUT;
        instance->timer = instance->fadeOutTime = fadeTime;
    } else {
        instance->state = SoundInstance::STOPPED;
    }
}

void Sounds::StopNow(SoundInstance* instance) {
    if (instance && Listed(instance)) instance->Silence();
}

void Sounds::StopByName(const char* name) {
    const HashStringBase<32> wanted(name ? name : "");
    for (size_t i = 0; i < instances.size(); ++i)
        if (instances[i]->sound && SameName(*instances[i]->sound, wanted)) StopInstance(instances[i].Get(), 0.5f);
}

void Sounds::StopAll() {
    // Silenced first, because clearing the list does not destroy instances that callers still
    // hold.
    for (const Ref<SoundInstance>& instance : instances) instance->Silence();
    instances.clear();
}

void Sounds::Update(float dt) {
    if (startupSilence > 0.0f) startupSilence -= dt;
    const Game* game = Game::PeekInstance();
    const bool paused = game && game->paused;
    for (size_t i = 0; i < instances.size();) {
        SoundInstance& instance = *instances[i];
        if (!instance.HasVoice()) instance.state = SoundInstance::STOPPED;
        // A count of 1 means the list is the only holder. Instances held elsewhere stay listed
        // while stopped, so their owner can start them again.
        if (instance.state == SoundInstance::STOPPED && (instance.ownedByBank || instance.GetReferenceCount() == 1)) {
            // The last entry fills the gap and i is not advanced, so that entry is examined next;
            // the list order is not kept. The assignment may destroy the instance, which must not
            // be used after it.
            instances[i] = instances.back();
            instances.pop_back();
            continue;
        }
        const Sound* sound = instance.sound.Get();
        switch (instance.state) {
            case SoundInstance::WAITING:
                instance.timer -= dt;
                if (instance.timer <= 0.0f) instance.Start(0.0f, true);
                break;
            case SoundInstance::PLAYING: {
                // Ends are not looked for during a pause, so repeats and loops wait until it is
                // over. The other states do not check it.
                if (paused) break;
                bool ended = false;
                if (instance.sampleVoice) {
                    ended = !instance.sampleVoice->IsPlaying();
                } else {
                    // The stream is non-null here: an instance with neither voice was stopped
                    // above. A length of 0 is ignored, as any position would otherwise count as
                    // the end.
                    const float length = instance.streamVoice->GetLength();
                    ended = !instance.streamVoice->IsPlaying() ||
                            (length > 0.0f && instance.streamVoice->GetPosition() >= length);
                }
                if (!ended || !sound) break;
                const int sequence = sound->Has(PROPERTY_SEQ)
                                         ? static_cast<int>(sound->properties.GetFloat(PROPERTY_SEQ, 1.0f, 0.0f))
                                         : 0;
                // repeatCounter holds the repeats already begun. With "seq" 3 it goes 0, 1, 2, and
                // the third end falls through to the loop or the stop.
                if (sound->Has(PROPERTY_SEQ) && instance.repeatCounter < sequence - 1) {
                    ++instance.repeatCounter;
                    instance.timer = 0.0f;
                    instance.state = SoundInstance::WAITING;
                } else if (sound->Has(PROPERTY_LOOP)) {
                    // Reset so that the whole sequence runs again after the pause. With no pause a
                    // sample restarts at once, while a stream, which was told to loop by itself,
                    // is stopped if it ends anyway.
                    instance.repeatCounter = 0;
                    instance.timer = sound->properties.GetFloat(PROPERTY_LOOP, 1.0f, 0.0f);
                    if (instance.timer > 0.0f)
                        instance.state = SoundInstance::WAITING;
                    else if (instance.sampleVoice)
                        instance.Start(0.0f, false);
                    else
                        instance.Stop(0.0f);
                } else {
                    instance.Stop(0.0f);
                }
                break;
            }
            case SoundInstance::FADING_OUT:
                instance.timer -= dt;
                if (instance.timer <= 0.0f) instance.Stop(0.0f);
                break;
            case SoundInstance::FADING_IN:
                instance.timer -= dt;
                if (instance.timer <= 0.0f) instance.state = SoundInstance::PLAYING;
                break;
            default:
                break;
        }
        // Tested after the switch, which may have just stopped the instance or set it waiting.
        if (instance.state == SoundInstance::PLAYING || instance.state == SoundInstance::FADING_OUT ||
            instance.state == SoundInstance::FADING_IN) {
            const float volume = ComputeVolume(instance);
            if (instance.sampleVoice) {
                instance.sampleVoice->SetPan(ComputePan(instance));
                instance.sampleVoice->SetVolume(volume);
            }
            if (instance.streamVoice) instance.streamVoice->SetVolume(volume);
        }
        ++i;
    }
}

// Not a pure query: a call can move smoothedVolume by up to one frame's time, so extra calls in a
// frame speed up the change. Going from 0 to 1 takes about a second.
float Sounds::ComputeVolume(SoundInstance& instance) {
    const Sound* sound = instance.sound.Get();
    const bool ambient = sound && sound->ambient;
    float base = 1.0f;
    // Music follows its setting directly, without distance, fades or smoothing.
    if (ambient && instance.music) return musicVolume;
    if (ambient) base = ambientVolume;
    const float dt = g_Engine ? g_Engine->GetFrameDelta() : 0.0f;
    float target = base;
    if (!instance.position.IsZero()) {
        const bool loops = sound && sound->Has(PROPERTY_LOOP);
        // Positional voices go quiet while fine detail is hidden, and looping or ambient ones also
        // outside play. A first call gives 0 at once; later ones approach it.
        if (!Scale::Instance()->ShowFineDetail() || ((loops || ambient) && !InPlay())) {
            instance.smoothedVolume =
                instance.smoothedVolume == -1.0f ? 0.0f : Approach(instance.smoothedVolume, 0.0f, dt);
            return instance.smoothedVolume;
        }
        vec2<float> view;
        vec2<float> scroll;
        View(view, scroll);
        // Position plus scroll is the place in the view. With a view 1000 wide, scroll -200 and
        // position 900, dx is |900 - 200 - 500| = 200.
        const float dx = std::fabs(instance.position.x + scroll.x - view.x / 2);
        const float dy = std::fabs(instance.position.y + scroll.y - view.y / 2);
        // A fade of no length has nothing left to play.
        if (instance.state == SoundInstance::FADING_OUT)
            base *= instance.fadeOutTime > 0.0f ? instance.timer / instance.fadeOutTime : 0.0f;
        // With 1.5 of 2 s left the factor is 1 - 0.75 = 0.25.
        if (instance.state == SoundInstance::FADING_IN && instance.fadeInTime > 0.0f)
            base *= 1.0f - instance.timer / instance.fadeInTime;
        if (ambient) {
            // Without a box of its own an ambient sound has full volume anywhere inside the view.
            const vec2<float> box =
                instance.hearingBox.IsZero() ? vec2<float>(view.x / 2, view.y / 2) : instance.hearingBox;
            if (dx <= box.x && dy <= box.y) {
                target = base;
            } else {
                // The larger overshoot counts, falling to silence over 0.9 view widths: in a view
                // 1000 wide, 450 beyond the box gives 1 - 450/900 = 0.5. A zero width takes the
                // first branch, so it never divides.
                const float e = std::max(dx - box.x, dy - box.y);
                target = e > 0.9f * view.x ? 0.0f : base * (1.0f - e / (0.9f * view.x));
            }
        } else {
            vec2<float> box = instance.hearingBox;
            if (box.IsZero() && sound && sound->Has(PROPERTY_DISTANCE)) {
                const PropertyValue& distance = sound->properties.FindValue(PROPERTY_DISTANCE);
                // A point gives the half-sizes in world pixels; a single number is a fraction of
                // the view, so 0.5 reaches silence at its edges.
                if (distance.value.kind == EntityMessage::KIND_POINT) {
                    box = distance.value.GetPoint();
                } else {
                    const float f = sound->properties.GetFloat(PROPERTY_DISTANCE, 1.0f, 0.0f);
                    box = vec2<float>(view.x * f, view.y * f);
                }
            }
            // Full at the centre and 0 at the box edge, the weaker axis deciding: box 400 by 300
            // with dx 100 and dy 150 gives min(0.75, 0.5) = 0.5. The strict comparison keeps a
            // zero side out of the division.
            if (box.IsZero())
                target = base;
            else if (dx < box.x && dy < box.y)
                target = base * std::min((box.x - dx) / box.x, (box.y - dy) / box.y);
            else
                target = 0.0f;
        }
    }
    // The first volume is taken as it is; later ones move by at most dt, which hides jumps when
    // the view scrolls.
    instance.smoothedVolume = instance.smoothedVolume == -1.0f ? target : Approach(instance.smoothedVolume, target, dt);
    return instance.smoothedVolume;
}

float Sounds::ComputePan(const SoundInstance& instance) const {
    if (instance.position.IsZero() || instance.noPan || !Scale::Instance()->ShowFineDetail()) return 0.0f;
    vec2<float> view;
    vec2<float> scroll;
    View(view, scroll);
    // Without a World the width is 0 and would be divided by below.
    if (view.x <= 0.0f) return 0.0f;
    // In a view 1000 wide with no scroll, x 750 gives 250/500 = 0.5, and x 2000 is clamped to 1.
    return std::clamp((scroll.x + instance.position.x - view.x / 2) / (view.x / 2), -1.0f, 1.0f);
}

/*
 * Makes sounds and music by name and keeps one sample per key, so repeated requests share it. A
 * request goes from CreateSound to the sample, which makes the sound, and the sound asks for a new
 * engine channel each time it plays. A channel of -1 means that none is held. Sounds made on a
 * sample are listed in liveSounds_, which Update walks and from which Release removes them.
 * Callers own sounds and tracks, while the manager deletes the samples.
 */
#include "framework/media/SoundManager.h"

#include <algorithm>
#include <vector>

#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"

namespace {

// The engine's option 9: the sound system is not running.
bool SoundOff() { return !g_Engine || g_Engine->GetOption(IEngine::OPTION_NO_SOUND) != 0; }

// NaN fails the first comparison and becomes 0.
float Clamp01(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

void Warn(const std::wstring& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_WARNING, text));
}

}  // namespace

// ---- engSample --------------------------------------------------------------------------------

engSample::engSample(std::wstring name, int handle) : name_(std::move(name)), handle_(handle) {
    valid = loaded = handle >= 0;
}

engSample::~engSample() { Unload(); }

bool engSample::Load() {
    // valid and loaded differ: a sample whose first handle was negative is not tried again, while
    // one that was unloaded can be loaded again by its name.
    if (!valid) return false;
    if (loaded) return true;
    handle_ = g_Engine ? g_Engine->LoadSound(name_.c_str()) : -1;
    loaded = handle_ >= 0;
    return loaded;
}

void engSample::Unload() {
    // Release, Unload and the destructor may follow one another; this check gives the handle back
    // to the engine just once.
    if (!loaded) return;
    if (g_Engine) g_Engine->ReleaseSound(handle_);
    handle_ = -1;
    loaded = false;
}

engSound* engSample::CreateSound() { return Load() ? new engSound(this) : nullptr; }

int engSample::CreateChannel() {
    if (!Load() || !g_Engine) return -1;
    return g_Engine->CreateChannel(handle_);
}

// ---- engSound ---------------------------------------------------------------------------------

engSound::engSound(engSample* sample) : sample_(sample) { valid = sample != nullptr; }

engSound::~engSound() { Release(); }

void engSound::Release() {
    // Stopping comes before the valid check, so a channel still held is let go in either case.
    Stop();
    if (!valid) return;
    valid = false;
    // Without this the manager's Update would go on calling a deleted sound. The manager may
    // already be gone, hence the null check.
    if (SoundManager* manager = SoundManager::PeekInstance()) manager->liveSounds_.erase(this);
    sample_ = nullptr;
}

void engSound::Play(float volume) {
    volume_ = volume;
    Play();
}

bool engSound::Play() {
    // A sound remembers one channel; starting another without this would leave the old one playing
    // with nothing able to stop it.
    Stop();
    if (!valid || !sample_) return false;
    channel_ = sample_->CreateChannel();
    g_Engine->PlayChannel(channel_, volume_, 0);
    return channel_ != -1;
}

void engSound::Stop() {
    if (channel_ == -1) return;
    if (g_Engine) g_Engine->PauseChannel(channel_);
    channel_ = -1;
}

bool engSound::IsPlaying() const {
    return channel_ != -1 && g_Engine && g_Engine->IsChannelPlaying(channel_);
}

void engSound::SetVolume(float volume) {
    volume_ = volume;
    if (channel_ != -1 && g_Engine) g_Engine->SetChannelVolume(channel_, volume);
}

void engSound::SetPan(float pan) {
    pan_ = pan;
    if (channel_ != -1 && g_Engine) g_Engine->SetChannelPan(channel_, pan);
}

void engSound::Update() {
    // Dropping the ended channel keeps later volume and pan changes from being sent to it.
    if (channel_ != -1 && !IsPlaying()) Stop();
}

// ---- engMusic ---------------------------------------------------------------------------------

engMusic::engMusic(int music, bool valid_) : music_(music) { valid = valid_; }

engMusic::~engMusic() { Release(); }

void engMusic::Release() {
    if (!valid) return;
    // Cleared first, so the destructor after an explicit Release does not give the track back
    // twice.
    valid = false;
    if (g_Engine) g_Engine->ReleaseMusic(music_);
    music_ = -1;
}

void engMusic::Play(float volume, bool loop, float startSeconds) {
    volume_ = Clamp01(volume);
    if (!valid) return;
    g_Engine->PlayMusic(music_, startSeconds, loop);
    g_Engine->SetMusicTrackVolume(music_, volume_);
}

// Starts from the beginning at the stored volume. As fades leave that volume alone, a track faded
// to 0 plays at its earlier level again.
void engMusic::Play(bool loop) { Play(volume_, loop, 0.0f); }

void engMusic::Stop() {
    if (!valid) return;
    paused_ = false;
    // Music still held when the engine has gone (at exit) has nothing to stop.
    if (g_Engine) g_Engine->StopMusic(music_);
}

void engMusic::FadeOut(float seconds) { Fade(0.0f, seconds); }

void engMusic::Fade(float target, float seconds) {
    if (valid) g_Engine->FadeMusic(music_, Clamp01(target), seconds);
}

void engMusic::SetPaused(bool value) {
    if (!valid) return;
    paused_ = value;
    if (value)
        g_Engine->PauseMusic(music_);
    else
        g_Engine->ResumeMusic(music_);
}

bool engMusic::IsPlaying() const { return valid && g_Engine->IsMusicPlaying(music_); }

void engMusic::SetVolume(float volume) {
    volume_ = Clamp01(volume);
    if (valid) g_Engine->SetMusicTrackVolume(music_, volume_);
}

float engMusic::GetPosition() const {
    return valid ? static_cast<float>(g_Engine->GetMusicPosition(music_)) : 0.0f;
}

float engMusic::GetLength() const {
    return valid ? static_cast<float>(g_Engine->GetMusicLength(music_)) : 0.0f;
}

// ---- SoundManager -----------------------------------------------------------------------------

SoundManager::~SoundManager() {
    // Sounds the callers still hold would play samples deleted below: they
    // become invalid sounds instead.
    for (engSound* sound : std::vector<engSound*>(liveSounds_.begin(), liveSounds_.end())) {
        sound->Stop();
        // The callers still delete these sounds later. With valid false their Release returns
        // before it looks for the manager.
        sound->valid = false;
        sound->sample_ = nullptr;
    }
    liveSounds_.clear();
    // Last, because the sounds above held pointers to these samples.
    for (auto& entry : samples_) delete entry.second;
}

std::wstring SoundManager::SampleKey(const std::wstring& name) {
    // Lower case first, so that "DOOR.OGG" loses its extension too.
    std::wstring key = name;
    // Only A to Z are lowered; names that differ in the case of other letters, such as accented
    // ones, get separate samples.
    for (wchar_t& c : key)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    const size_t ogg = key.rfind(L".ogg");
    if (ogg != std::wstring::npos) key.erase(ogg);
    return key + L".ogg";
}

engSound* SoundManager::CreateSound(const std::string& utf8Name) {
    // Silent voices are made often (every step sound): no name to convert.
    if (SoundOff()) return new engSound();
    return CreateSound(TextConverter::Instance()->Utf8ToWide(utf8Name.c_str()));
}

engSound* SoundManager::CreateSound(const std::wstring& name) {
    if (SoundOff()) return new engSound();
    const std::wstring key = SampleKey(name);
    // A known sample that fails to give a sound stays in the map and falls through to the warning,
    // so a later request can try it again.
    auto found = samples_.find(key);
    if (found != samples_.end()) {
        if (engSound* sound = found->second->CreateSound()) {
            liveSounds_.insert(sound);
            return sound;
        }
    } else {
        engSample* sample = new engSample(key, g_Engine->LoadSound(key.c_str()));
        engSound* sound = sample->IsValid() ? sample->CreateSound() : nullptr;
        if (sound) {
            // Stored only once it has given a sound. A name that fails is not remembered, so each
            // new request asks the engine again and warns again.
            samples_[key] = sample;
            liveSounds_.insert(sound);
            return sound;
        }
        delete sample;
    }
    Warn(L"Can't load sound '" + key + L"'");
    return new engSound();
}

engMusic* SoundManager::CreateMusic(const std::string& utf8Name) {
    return CreateMusic(TextConverter::Instance()->Utf8ToWide(utf8Name.c_str()));
}

engMusic* SoundManager::CreateMusic(const std::wstring& name) {
    if (SoundOff()) return new engMusic(-1, false);
    // The name goes to the engine as given, without the lower case and ".ogg" that SampleKey
    // applies to sounds.
    const int music = g_Engine->LoadMusic(name.c_str());
    if (music < 0) {
        Warn(L"Can't load music '" + name + L"'");
        return new engMusic(-1, false);
    }
    return new engMusic(music, true);
}

void SoundManager::Update() {
    // engSound::Update stops an ended sound but leaves it in the set; releasing it here would
    // erase the element the loop stands on.
    for (engSound* sound : liveSounds_) sound->Update();
}

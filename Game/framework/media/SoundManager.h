// The sound layer over the engine: samples loaded once and kept, sounds that
// play one channel of a sample at a time, streamed music tracks, and the
// manager that makes them by name and retires finished sounds each frame.
// What cannot be made comes back as an invalid object that does nothing.
#pragma once

#include <map>
#include <set>
#include <string>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/engObject.h"
#include "framework/media/engResource.h"

class engSound;

class engSample : public engAbstractResource {
public:
    engSample(std::wstring name, int handle);
    ~engSample() override;

    void Release() override { Unload(); }
    bool Load() override;
    void Unload() override;

    // A new sound on this sample (loading it first); null when it will not load.
    virtual engSound* CreateSound();
    virtual int CreateChannel();

    const std::wstring& GetName() const { return name_; }
    int GetHandle() const { return handle_; }

private:
    std::wstring name_;
    int handle_ = -1;
};

class engSound : public engObject {
public:
    engSound() = default;
    explicit engSound(engSample* sample);
    ~engSound() override;
    engSound(const engSound&) = delete;
    engSound& operator=(const engSound&) = delete;

    // Detaches from the manager.
    void Release() override;
    virtual void Play(float volume);
    // Cuts a channel still playing first; false on an invalid sound.
    virtual bool Play();
    // Pauses the channel and lets it go; the engine frees it at its next
    // update.
    virtual void Stop();
    virtual bool IsPlaying() const;
    virtual void SetVolume(float volume);
    virtual float GetVolume() const { return volume_; }
    // Reaches only a channel that exists: a pan set before Play is not sent.
    virtual void SetPan(float pan);
    virtual float GetPan() const { return pan_; }
    // Stops a sound whose channel has ended.
    virtual void Update();

    int GetChannel() const { return channel_; }
    engSample* GetSample() const { return sample_; }

private:
    friend class SoundManager;
    engSample* sample_ = nullptr;
    float volume_ = 1.0f;
    float pan_ = 0.0f;
    int channel_ = -1;
};

class engMusic : public engObject {
public:
    engMusic(int music, bool valid);
    ~engMusic() override;
    engMusic(const engMusic&) = delete;
    engMusic& operator=(const engMusic&) = delete;

    void Release() override;
    // Volumes are kept within 0..1, stored even on an invalid track.
    virtual void Play(float volume, bool loop, float startSeconds);
    virtual void Play(bool loop);
    virtual void Stop();
    virtual void FadeOut(float seconds);
    // Slides the stream; the stored volume stays.
    virtual void Fade(float target, float seconds);
    virtual void SetPaused(bool paused);
    virtual bool IsPlaying() const;
    virtual void SetVolume(float volume);
    virtual float GetVolume() const { return volume_; }
    virtual float GetPosition() const;
    virtual float GetLength() const;

    int GetHandle() const { return music_; }
    bool IsPaused() const { return paused_; }

private:
    int music_ = -1;
    bool paused_ = false;
    float volume_ = 1.0f;
};

class SoundManager : public ReferenceCount, public IInstance<SoundManager> {
public:
    SoundManager() = default;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;
    ~SoundManager() override;

    // Never null; the caller owns the sound. A valid sound is also listed
    // until it is released.
    engSound* CreateSound(const std::string& utf8Name);
    engSound* CreateSound(const std::wstring& name);
    // Never null; the caller owns the track. Tracks are not shared.
    engMusic* CreateMusic(const std::string& utf8Name);
    engMusic* CreateMusic(const std::wstring& name);
    // Once per frame: every live sound's Update.
    void Update();

    // "Door", "door.ogg" and "DOOR.OGG" all give "door.ogg".
    static std::wstring SampleKey(const std::wstring& name);

    const std::set<engSound*>& GetLiveSounds() const { return liveSounds_; }
    const std::map<std::wstring, engSample*>& GetSamples() const { return samples_; }

private:
    friend class engSound;
    std::set<engSound*> liveSounds_;
    std::map<std::wstring, engSample*> samples_;
};

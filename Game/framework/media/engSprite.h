// A picture with a place (position, pivot, angle, scale, flips, colour), and
// the frame animation built on it: a list of pictures with durations played
// forward, back and forth or in a given order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/core/DrawHelper.h"
#include "framework/core/engObject.h"
#include "framework/core/vec2.h"
#include "framework/media/engResource.h"

class engImage;

class engSprite : public engAbstractResource, public engColoredItem {
public:
    engSprite() = default;
    explicit engSprite(const char* name);
    ~engSprite() override;

    void Release() override;
    bool Load() override;
    void Unload() override;

    // Takes the picture (deleting the one held); null empties the sprite.
    virtual void SetImage(engImage* image);
    // False, and the sprite unchanged, when the file is not found.
    virtual bool SetImageFile(const std::wstring& name);
    virtual bool SetImageFile(const std::string& utf8Name);
    virtual void ClearImage();
    // In the sprite's colour; false when not loaded.
    virtual bool Draw();
    virtual bool BuildQuad(QuadVertices& out);
    virtual void Update(float seconds) { (void)seconds; }

    engImage* GetImage() const { return image; }

    vec2<float> position;
    // Offset of the picture's centre in the sprite's own frame.
    vec2<float> pivot;
    float angle = 0.0f;
    vec2<float> scale{1.0f, 1.0f};
    // Bit 0 mirrors horizontally, bit 1 vertically.
    int32_t flipFlags = 0;

protected:
    engImage* image = nullptr;
};

class engAnimation : public engSprite {
public:
    enum : int32_t { PLAY_FORWARD = 0, PLAY_BACK_AND_FORTH = 1, PLAY_ORDER = 2 };

    engAnimation() = default;
    ~engAnimation() override;

    void Release() override;
    bool Load() override;
    void Unload() override;
    // Adds the picture as a frame of 1 s.
    void SetImage(engImage* image) override;
    void Update(float seconds) override;

    virtual void Play(float startOffset);
    // atEnd: the current pass plays to its end and stops there.
    virtual void Stop(bool atEnd);
    virtual void SetPaused(int paused);
    // endAction 0 shows the first sequence element after a stop at the end,
    // anything else the last; order is the sequence of mode 2.
    virtual void SetPlayMode(int mode, int endAction, const std::vector<int>* order);
    // A duration of 0 or less (or not a number) plays as 1/30 s.
    virtual void AddFrame(engImage* image, float duration);
    virtual bool AddFrameFile(const std::wstring& name, float duration);
    virtual bool AddFrameFile(const std::string& utf8Name, float duration);

    // A frame animation from a picture and its "<name>.txt" description, or
    // a plain sprite when there is no description; null when the picture,
    // the description or a frame does not load. The caller owns it.
    static engSprite* LoadAnimation(const std::wstring& name);

    int GetCurrentFrame() const { return currentFrame; }
    int GetFrameCount() const { return static_cast<int>(frames.size()); }
    float GetFrameDuration(int i) const { return frames[static_cast<size_t>(i)].second; }
    const std::vector<int>& GetSequence() const { return sequence; }
    bool IsPlaying() const { return playing != 0; }

private:
    void BuildSequence();
    void ShowSequenceElement();

    int32_t playMode = PLAY_FORWARD;
    int32_t endAction = 0;
    std::vector<int> sequence;
    std::vector<std::pair<engImage*, float>> frames;
    int32_t sequencePosition = 0;
    int32_t currentFrame = 0;
    float timeLeft = 0.0f;
    float elapsed = 0.0f;
    // -1 and 0: endless.
    int32_t loopsLeft = -1;
    int32_t playing = 0;
    int32_t paused = 0;
};

/*
 * Shows a picture with position, angle, scale and colour, and builds frame animation on top by
 * changing which picture is shown. A sprite owns its image and frees it on replacement or Release;
 * an animation owns its frame list instead, and image only points at the frame on show. Play
 * starts the sequence of frame numbers, Update must then be called with the time passed, and the
 * inherited Draw shows whatever image points at. LoadAnimation builds either kind from a picture,
 * depending on the description text beside it.
 */
#include "framework/media/engSprite.h"

#include <cmath>

#include "Platform.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/media/FrameSheet.h"
#include "framework/media/engImage.h"
#include "framework/media/engImagePack.h"
#include "framework/media/engTransform.h"

namespace {
constexpr float kDefaultFrameTime = 1.0f / 30.0f;
}

// ---- engSprite -----------------------------------------------------------------------------

engSprite::engSprite(const char* name) { SetImageFile(std::string(name ? name : "")); }

engSprite::~engSprite() { engSprite::Release(); }

void engSprite::SetImage(engImage* picture) {
    if (image != picture) {
        if (image) image->Release();
        delete image;
    }
    image = picture;
    valid = image != nullptr;
    loaded = image ? image->Load() : false;
}

// The new picture is checked before SetImage runs, so an empty or unknown name leaves the present
// image in place.
bool engSprite::SetImageFile(const std::wstring& name) {
    if (name.empty()) return false;
    engImage* picture = new engImage();
    picture->SetFileName(name);
    if (!picture->IsValid()) {
        delete picture;
        return false;
    }
    SetImage(picture);
    return true;
}

bool engSprite::SetImageFile(const std::string& utf8Name) {
    return SetImageFile(TextConverter::Instance()->Utf8ToWide(utf8Name.c_str()));
}

void engSprite::ClearImage() { SetImage(nullptr); }

bool engSprite::Load() {
    if (!valid || loaded) return loaded;
    loaded = image ? image->Load() : true;
    return loaded;
}

void engSprite::Unload() {
    if (loaded && image) image->Unload();
    loaded = false;
}

void engSprite::Release() {
    if (!valid) return;
    valid = false;
    Unload();
    if (image) image->Release();
    delete image;
    image = nullptr;
}

bool engSprite::Draw() {
    if (!loaded || !image || !g_Engine) return false;
    g_Engine->SetColor(color.r, color.g, color.b, color.a);
    image->DrawTransformed(position, angle, scale, pivot, flipFlags);
    return true;
}

bool engSprite::BuildQuad(QuadVertices& out) {
    if (!loaded || !image) return false;
    image->BuildQuad(MakeTransformMatrix(angle, scale, position), pivot, out, flipFlags);
    out.texture = image->GetTexture();
    return true;
}

// ---- engAnimation --------------------------------------------------------------------------

// Release gives every frame back; the sprite's own destructor would free
// only the frame on show.
engAnimation::~engAnimation() { engAnimation::Release(); }

void engAnimation::Release() {
    if (!valid) return;
    // Clearing valid makes the base destructor's Release return at once, and image is dropped
    // first because it points at one of the frames freed below.
    valid = false;
    image = nullptr;
    Unload();
    for (auto& frame : frames) {
        frame.first->Release();
        delete frame.first;
    }
    frames.clear();
}

bool engAnimation::Load() {
    if (valid && !loaded) {
        loaded = true;
        for (auto& frame : frames) frame.first->Load();
    }
    return loaded;
}

void engAnimation::Unload() {
    if (!loaded) return;
    loaded = false;
    for (auto& frame : frames) frame.first->Unload();
}

void engAnimation::SetImage(engImage* picture) { AddFrame(picture, 1.0f); }

// A null or invalid picture is refused and stays the caller's; an accepted one is deleted by
// Release.
void engAnimation::AddFrame(engImage* picture, float duration) {
    if (!picture || !picture->IsValid()) return;
    Stop(false);
    // Load returns early on a loaded animation and would not reach this newcomer.
    if (loaded) picture->Load();
    // A frame of no time would keep Update from ever finishing.
    if (!(duration > 0.0f)) duration = kDefaultFrameTime;
    frames.emplace_back(picture, duration);
    if (!image) image = picture;
    BuildSequence();
    valid = true;
}

bool engAnimation::AddFrameFile(const std::wstring& name, float duration) {
    if (name.empty()) return false;
    engImage* picture = new engImage();
    picture->SetFileName(name);
    if (!picture->IsValid()) {
        delete picture;
        return false;
    }
    AddFrame(picture, duration);
    return true;
}

bool engAnimation::AddFrameFile(const std::string& utf8Name, float duration) {
    return AddFrameFile(TextConverter::Instance()->Utf8ToWide(utf8Name.c_str()), duration);
}

void engAnimation::SetPlayMode(int mode, int action, const std::vector<int>* order) {
    playMode = mode;
    endAction = action;
    if (mode == PLAY_ORDER) {
        sequence = order ? *order : std::vector<int>();
    } else {
        BuildSequence();
    }
    Stop(false);
}

// Back and forth over three frames gives 0, 1, 2, 1, 0, while a single frame gives just 0.
// PLAY_ORDER ends with an empty sequence here, so its order has to be set after the last AddFrame,
// which calls this.
void engAnimation::BuildSequence() {
    sequence.clear();
    const int n = static_cast<int>(frames.size());
    if (playMode == PLAY_FORWARD) {
        for (int i = 0; i < n; ++i) sequence.push_back(i);
    } else if (playMode == PLAY_BACK_AND_FORTH) {
        for (int i = 0; i < n; ++i) sequence.push_back(i);
        for (int i = n - 2; i >= 0; --i) sequence.push_back(i);
    }
}

// Adds the frame's time to timeLeft rather than setting it, so overshoot carries over. The
// sequence must not be empty; a number naming no frame keeps the previous picture for the default
// time.
void engAnimation::ShowSequenceElement() {
    currentFrame = sequence[static_cast<size_t>(sequencePosition)];
    // An order given for mode 2 may name frames that do not exist.
    if (currentFrame >= 0 && currentFrame < static_cast<int>(frames.size())) {
        image = frames[static_cast<size_t>(currentFrame)].first;
        timeLeft += frames[static_cast<size_t>(currentFrame)].second;
    } else {
        timeLeft += kDefaultFrameTime;
    }
}

void engAnimation::Play(float startOffset) {
    Stop(false);
    if (sequence.empty()) return;
    playing = 1;
    paused = 0;
    elapsed = 0.0f;
    sequencePosition = 0;
    timeLeft = 0.0f;
    ShowSequenceElement();
    if (startOffset > 0.0f) Update(startOffset);
}

// With atEnd the current pass plays out: loopsLeft of 1 makes Update stop at its end. Otherwise
// the first frame is shown again at once.
void engAnimation::Stop(bool atEnd) {
    if (!playing) return;
    if (atEnd) {
        loopsLeft = 1;
        return;
    }
    playing = 0;
    image = frames.empty() ? nullptr : frames.front().first;
}

void engAnimation::SetPaused(int value) { paused = value; }

void engAnimation::Update(float seconds) {
    if (!playing || paused) return;
    elapsed += seconds;
    timeLeft -= seconds;
    // A long step may pass several frames: in a long sequence of 0.1 s frames, Update(0.25)
    // straight after Play takes timeLeft through -0.15 and -0.05 to 0.05, two elements on.
    while (playing && timeLeft <= 0.0f) {
        ++sequencePosition;
        const int last = static_cast<int>(sequence.size()) - 1;
        if (sequencePosition >= last) {
            // Below 1 loops without end. A value of 2 drops to 1 and restarts; the next end finds
            // 1 and stops, resting on the first element for endAction 0, else on the last.
            if (loopsLeft < 1) {
                // Looping: the last element is the first of the next pass.
                sequencePosition = 0;
            } else if (loopsLeft-- == 1) {
                playing = 0;
                sequencePosition = endAction == 0 ? 0 : last;
            } else {
                sequencePosition = 0;
            }
        }
        ShowSequenceElement();
    }
}

engSprite* engAnimation::LoadAnimation(const std::wstring& name) {
    engImage probe;
    probe.SetFileName(name);
    if (!probe.Load()) return nullptr;
    std::vector<std::string> numbers;
    if (!ReadDescriptionLine(name + L".txt", 0, numbers)) {
        engImage* picture = new engImage();
        picture->SetFileName(name);
        if (!picture->Load()) {
            delete picture;
            return nullptr;
        }
        engSprite* sprite = new engSprite();
        sprite->SetImage(picture);
        return sprite;
    }
    static const char* const kOperation = "engAnimation::LoadAnimation()";
    if (numbers.size() < 3) {
        WarnShortDescription(kOperation, name + L".txt");
        return nullptr;
    }
    float duration = kDefaultFrameTime;
    // Optional fourth number, in seconds; 0 or less is turned into 1/30 by AddFrame.
    if (numbers.size() > 3) duration = Platform::string_atof(numbers[3].c_str());
    const int count = StringToInt(numbers[2]);
    const std::vector<ImageRect> frames =
        CutFrames(StringToInt(numbers[0]), StringToInt(numbers[1]), count, probe.GetSize());
    WarnFramesCut(kOperation, name + L".txt", count, static_cast<int>(frames.size()));
    // Its parts arrive loaded but the animation itself does not, so Draw returns false until Load
    // is called on it.
    engAnimation* animation = new engAnimation();
    for (const ImageRect& rect : frames) {
        engImagePart* part = new engImagePart(rect);
        part->SetFileName(name);
        if (!part->Load()) {
            // This part is not in the animation yet and needs its own delete; the earlier ones go
            // with the animation.
            delete part;
            delete animation;
            return nullptr;
        }
        animation->AddFrame(part, duration);
    }
    return animation;
}

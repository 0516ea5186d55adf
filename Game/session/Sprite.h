// The game's sprites: an engine sprite whose value animations (fades, moves,
// scales) run through its animation container, and a mask sprite drawn over
// a tinted mask sprite.
#pragma once

#include <string>

#include "framework/core/AnimationContainer.h"
#include "framework/core/Colors.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/engSprite.h"

// The animation container of a sprite. Its colour question is answered by
// the sprite under another name: the engine colour's own GetColor, a
// pointer, would clash with it in one class.
class SpriteAnimations : public AnimationContainer {
public:
    TBaseColor<int> GetColor() override { return AnimatedColor(); }

protected:
    virtual TBaseColor<int> AnimatedColor() = 0;
};

// The animations work on the sprite's own colour, place and angle, so that a
// fade keeps a tint and a move starts where the sprite stands.
class Sprite : public ReferenceCount, public engSprite, public SpriteAnimations {
public:
    Sprite() = default;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    ~Sprite() override;

    virtual vec2<int> GetSize();
    // Loads the image; zoomed multiplies the stored position by the zoom (so
    // callers set the position before each zoomed draw). Nothing is drawn
    // while the animation colour is fully transparent.
    virtual void Draw(bool zoomed);
    using engSprite::Draw;

    // Takes the image without loading it.
    void SetImage(engImage* image) override;
    // The file's image, loaded on first use; the name is kept even when the
    // file is not found.
    bool SetImageFile(const std::wstring& name) override;
    using engSprite::SetImageFile;
    void SetImage(const std::string& file) { SetImageFile(file); }
    void Update(float dt) override { UpdateAnimations(dt); }

    // The animations write the engine sprite's colour, scale, place and angle
    // too, so that what they change shows, and read them back from it.
    using engSprite::SetColor;
    void SetColor(const TBaseColor<int>& c) override;
    void SetScale(float s) override;
    void SetPosition(const vec2<float>& p) override;
    vec2<float> GetPosition() override { return engSprite::position; }
    void SetAngle(float a) override;
    float GetAngle() override { return engSprite::angle; }

    // When the image loads: both scales = size (times the zoom when zoomed)
    // over the larger image side.
    void FitToSize(float size, bool zoomed);
    void FitHeightZoomed(float height);
    // -1 without an image or when it does not load.
    int GetImageHandle();
    // The file name last given, as given.
    const std::string& GetImageFile() const { return imageFile_; }

    using engSprite::angle;
    using engSprite::position;
    using engSprite::scale;

protected:
    TBaseColor<int> AnimatedColor() override { return engColoredItem::color; }

private:
    std::string imageFile_;
};

class MaskSprite : public Sprite {
public:
    // A new sprite with that image becomes the mask; the tint turns white.
    void SetMask(const std::string& file);
    // The same image and mask files and mask colour; no place, scale or
    // animations.
    MaskSprite* Clone();
    // The mask first, in its colour at this sprite's place and scale.
    void Draw(bool zoomed) override;
    // This sprite's image size, else the mask's.
    vec2<int> GetSize() override;

    Ref<Sprite> mask;
    TBaseColor3<int> maskColor{255, 255, 255};
};

// A mask sprite of the file, with a mask when its name is not empty.
Ref<MaskSprite> CreateMaskSprite(const std::string& file, const std::string& mask);

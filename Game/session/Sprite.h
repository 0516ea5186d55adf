// The game's sprites. For now a sprite is its image file and the engine
// texture loaded from it on first use; a mask sprite adds a sprite drawn
// underneath in a tint. Positions, scale, animations and drawing come with
// the game's drawing functions.
#pragma once

#include <string>

#include "framework/core/Colors.h"
#include "framework/core/ReferenceCount.h"

class Sprite : public ReferenceCount {
public:
    Sprite() = default;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    ~Sprite() override;

    // Takes the image by file name; it loads on first use.
    void SetImage(const std::string& file);
    const std::string& GetImageFile() const { return imageFile_; }
    // The engine texture of the image, loaded now when it was not; -1
    // without an image or when it does not load.
    int GetImageHandle();

private:
    void DropTexture();

    std::string imageFile_;
    int texture_ = -1;
    bool loadTried_ = false;
};

class MaskSprite : public Sprite {
public:
    // A new sprite with that image becomes the mask; the tint turns white.
    void SetMask(const std::string& file);

    Ref<Sprite> mask;
    TBaseColor3<int> maskColor{255, 255, 255};
};

// A mask sprite of the file, with a mask when its name is not empty.
Ref<MaskSprite> CreateMaskSprite(const std::string& file, const std::string& mask);

#include "session/Sprite.h"

#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"

Sprite::~Sprite() { DropTexture(); }

void Sprite::DropTexture() {
    if (texture_ >= 0 && g_Engine) g_Engine->DropTexture(texture_);
    texture_ = -1;
    loadTried_ = false;
}

void Sprite::SetImage(const std::string& file) {
    DropTexture();
    imageFile_ = file;
}

int Sprite::GetImageHandle() {
    if (!loadTried_ && !imageFile_.empty() && g_Engine) {
        loadTried_ = true;
        texture_ = g_Engine->LoadTexture(TextConverter::Instance()->Utf8ToWide(imageFile_.c_str()).c_str(), 0);
    }
    return texture_;
}

void MaskSprite::SetMask(const std::string& file) {
    mask = new Sprite();
    mask->SetImage(file);
    maskColor = TBaseColor3<int>(255, 255, 255);
}

Ref<MaskSprite> CreateMaskSprite(const std::string& file, const std::string& mask) {
    Ref<MaskSprite> sprite(new MaskSprite());
    sprite->SetImage(file);
    if (!mask.empty()) sprite->SetMask(mask);
    return sprite;
}

// Pictures kept side by side in one file: a part image shows one rectangle
// of its picture; a pack lists the parts of one picture (from an XML file or
// a one-line text file) with a frame time, so it can play as an animation.
#pragma once

#include <string>
#include <vector>

#include "framework/media/engImage.h"

class engImageManager;

class engImagePart : public engImage {
public:
    explicit engImagePart(const ImageRect& rect);

    bool Load() override;
    using engImage::Draw;
    using engImage::DrawRotated;
    using engImage::DrawRotatedScaled;
    using engImage::DrawTransformed;
    bool Draw(float x, float y, int flags) override;
    bool Draw(int x, int y, int flags) override;
    bool DrawRotated(float x, float y, float angle, int flags) override;
    bool DrawTransformed(float x, float y, float angle, const vec2<float>& scale,
                         const vec2<float>& pivot, int flags) override;
    bool DrawRotatedScaled(float x, float y, float angle, const vec2<float>& scale,
                           int flags) override;
    // False when the engine knows no size for the picture's texture.
    bool BuildQuad(const Matrix3& m, const vec2<float>& pivot, QuadVertices& out,
                   int flags) override;
    // Always the rectangle's size.
    const vec2<int>& GetSize() const override { return rectSize_; }
    const ImageRect& GetRect() const { return rect_; }

private:
    ImageRect rect_;
    vec2<int> rectSize_;
};

class engImagePack : public engFileResource {
public:
    explicit engImagePack(engImageManager* manager);
    ~engImagePack() override;

    // Reads the pack's ".xml", else its ".txt".
    void Init() override;
    // Gives the parts back to the manager.
    void Release() override;
    bool Load() override;
    void Unload() override;

    virtual int GetCount() const { return static_cast<int>(parts_.size()); }
    // Loads the pack; null outside 0..count-1 or when it does not load.
    virtual engImage* GetPart(int index);
    virtual float GetFrameTime() const { return frameTime_; }
    const std::wstring& GetPictureName() const { return pictureName_; }

private:
    struct Part {
        ImageRect rect;
        engImage* image = nullptr;
    };

    void LoadXml();
    void LoadText();
    void AddPart(const ImageRect& rect);

    engImageManager* manager_ = nullptr;
    std::wstring pictureName_;
    std::vector<Part> parts_;
    float frameTime_ = 1.0f / 6.0f;
};

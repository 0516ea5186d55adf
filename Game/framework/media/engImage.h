// The picture behind all drawing: a file found with or without its extension
// (or a CPU image of the engine), one engine texture loaded by the first
// draw, and the draw operations over it. engImageData is a CPU picture whose
// pixels can be read.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Colors.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/vec2.h"
#include "framework/media/Matrix3.h"
#include "framework/media/engResource.h"

class engImageManager;
class engTransform;

// A source rectangle in texture pixels.
struct ImageRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class engImage : public engFileResource {
public:
    engImage() = default;
    ~engImage() override;

    // Finds the file (or takes the pixel image); never loads.
    void Init() override;
    void Release() override;
    bool Load() override;
    void Unload() override;

    // Draws from an engine CPU image instead of a file; holds a reference.
    virtual void SetImage(int pixelImage);
    // Sends edits of the pixel image to the loaded texture.
    virtual void RefreshTexture();

    // Every draw loads first and draws nothing (false) when that fails.
    // Flags: bit 0 mirrors horizontally, bit 1 vertically.
    bool Draw(const vec2<float>& p, int flags);
    bool Draw(const vec2<int>& p, int flags);
    virtual bool Draw(float x, float y, int flags);
    virtual bool Draw(int x, int y, int flags);
    bool DrawRotated(const vec2<float>& p, float angle, int flags);
    virtual bool DrawRotated(float x, float y, float angle, int flags);
    bool DrawTransformed(const vec2<float>& p, float angle, const vec2<float>& scale,
                         const vec2<float>& pivot, int flags);
    bool DrawRotatedScaled(const vec2<float>& p, float angle, const vec2<float>& scale, int flags);
    virtual bool DrawTransformed(float x, float y, float angle, const vec2<float>& scale,
                                 const vec2<float>& pivot, int flags);
    virtual bool DrawRotatedScaled(float x, float y, float angle, const vec2<float>& scale,
                                   int flags);
    // Region draws take their rectangle in pixels of the whole texture.
    bool DrawRegion(const vec2<float>& p, const ImageRect& rect, int flags);
    bool DrawRegion(const vec2<int>& p, const ImageRect& rect, int flags);
    virtual bool DrawRegion(float x, float y, const ImageRect& rect, int flags);
    virtual bool DrawRegion(int x, int y, const ImageRect& rect, int flags);
    bool DrawRegionRotated(const vec2<float>& p, float angle, const ImageRect& rect, int flags);
    virtual bool DrawRegionRotated(float x, float y, float angle, const ImageRect& rect, int flags);
    bool DrawRegionTransformed(const vec2<float>& p, float angle, const vec2<float>& scale,
                               const vec2<float>& pivot, const ImageRect& rect, int flags);
    bool DrawRegionRotatedScaled(const vec2<float>& p, float angle, const vec2<float>& scale,
                                 const ImageRect& rect, int flags);
    virtual bool DrawRegionTransformed(float x, float y, float angle, const vec2<float>& scale,
                                       const vec2<float>& pivot, const ImageRect& rect,
                                       int flags);
    virtual bool DrawRegionRotatedScaled(float x, float y, float angle, const vec2<float>& scale,
                                         const ImageRect& rect, int flags);
    virtual bool Draw(const engTransform& t, int flags);

    // The picture's quad centred on centre, mapped through m; does not load.
    virtual bool BuildQuad(const Matrix3& m, const vec2<float>& centre, QuadVertices& out,
                           int flags);
    // Meaningful while loaded.
    virtual const vec2<int>& GetSize() const { return size; }
    // Loads, then the texture (-1 when loading failed).
    virtual int GetTexture();

    bool IsManaged() const { return managed; }
    engImageManager* GetManager() const { return manager; }
    int GetPixelImage() const { return pixelImage; }

protected:
    friend class engImageManager;

    // A w x h quad centred on c, mapped through m, showing the texture from
    // (u0, v0) to (u1, v1); flags bit 0 and 1 mirror it.
    static void PlaceQuad(QuadVertices& out, const Matrix3& m, const vec2<float>& c, float w,
                          float h, float u0, float v0, float u1, float v1, int flags);

    int32_t texture = -1;
    vec2<int> size;
    bool managed = false;
    engImageManager* manager = nullptr;
    int32_t pixelImage = -1;
};

class engImageData : public engObject {
public:
    engImageData() = default;
    explicit engImageData(const std::wstring& name);
    ~engImageData() override;
    engImageData(const engImageData&) = delete;
    engImageData& operator=(const engImageData&) = delete;

    virtual void Init();
    void Release() override;

    void SetFileName(const std::wstring& name);
    // 32-bit ARGB pixels, width per row; null when not valid. Nested locks
    // unlock the engine image only when the last one ends.
    uint32_t* Lock();
    void Unlock();
    // (0, 0, 0, 0) outside the picture or when it cannot be read.
    TBaseColor<int> GetPixel(const vec2<int>& p);
    const vec2<int>& GetSize() const { return size; }

private:
    std::wstring fileName;
    int32_t pixelImage = -1;
    vec2<int> size;
    uint32_t* pixels = nullptr;
    int32_t lockCount = 0;
};

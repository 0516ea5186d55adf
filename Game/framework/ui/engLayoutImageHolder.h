// The base of every layout object that shows pictures: a fixed number of
// named images and sounds, an optional particle effect, flips, and a
// nine-slice mode in which the first image is cut into corners, edges and a
// centre that stretch or tile to the object's size. engLayoutImage is the
// plain picture widget over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/DrawHelper.h"
#include "framework/media/engImage.h"
#include "framework/ui/engLayoutObject.h"

class engParticleEmitterRef;
class engSound;

struct LayoutImageEntry {
    // As written in the layout, with or without extension.
    std::string name;
    engImage image;
    // Pixels of the image: left column, top row, middle column, middle row,
    // right column, bottom row.
    float metrics[6] = {};

    LayoutImageEntry() = default;
    LayoutImageEntry(const LayoutImageEntry& other);
    LayoutImageEntry& operator=(const LayoutImageEntry& other);
};

struct LayoutSoundEntry {
    std::string name;
    // Made when the object loads.
    std::unique_ptr<engSound> sound;
};

class engLayoutImageHolder : public engLayoutObject {
public:
    enum : int32_t { LOOK_NORMAL = 0, LOOK_HOVER = 1, LOOK_PRESSED = 2 };
    enum : int32_t { RESIZE_REPEAT = 0, RESIZE_SCALE = 1 };
    // Border bits of the slice parts.
    enum : int32_t {
        BORDER_TOP = 0,
        BORDER_BOTTOM = 1,
        BORDER_LEFT = 2,
        BORDER_RIGHT = 3,
        BORDER_CENTRE = 4,
        BORDER_COUNT = 5,
    };
    // Metrics order of LayoutImageEntry.
    enum : int { LEFT = 0, TOP = 1, MIDDLE_W = 2, MIDDLE_H = 3, RIGHT = 4, BOTTOM = 5 };

    engLayoutImageHolder(int imageCount, int soundCount);
    ~engLayoutImageHolder() override;

    int GetPartCount() override { return static_cast<int>(slices.size()); }
    void LoadFromXml(const engXmlNode& element) override;
    bool OnInit() override;
    void OnUpdate(float dt) override;
    void OnTransformChanged() override;
    bool OnLoad() override;
    bool OnUnload() override;
    void OnAlphaChanged() override;
    void CollectResources(std::vector<std::string>& names) override;

    virtual void SetEffect(const char* effect);
    virtual const char* GetEffect() const { return effectName.c_str(); }
    virtual void SetFlipX(bool value);
    virtual bool GetFlipX() const { return flipX; }
    virtual void SetFlipY(bool value);
    virtual bool GetFlipY() const { return flipY; }
    virtual void SetEffectBefore(bool value) { effectBefore = value ? 1 : 0; }
    virtual bool GetEffectBefore() const { return effectBefore != 0; }
    virtual void SetResize(bool value);
    virtual bool GetResize() const { return resize; }
    virtual void SetResizeType(int value);
    virtual int GetResizeType() const { return resizeType; }
    // Image index at the world position plus offset; false when that image
    // is not valid.
    virtual bool DrawImage(int index, const vec2<float>& offset);
    // False when that sound was not made.
    virtual bool PlaySound(int index);
    virtual engImage* GetImage(int index);
    virtual int GetImageCount() const { return static_cast<int>(images.size()); }
    virtual void SetBorder(int bit, bool on);
    virtual bool GetBorder(int bit) const;
    virtual void BuildSlices();
    virtual void TransformSlices();

    void SetImage(const char* imageName, int index);
    // The press sound of buttons (sound slot 1).
    void SetPressSound(const char* soundName);

    const std::string& GetImageName(int index) const { return images[index].name; }
    const float* GetSliceMetrics(int index) const { return images[index].metrics; }
    const std::string& GetSoundName(int index) const { return sounds[index].name; }
    engParticleEmitterRef* GetEmitter() const { return emitter.get(); }
    int GetPointerState() const { return pointerState; }
    const std::vector<QuadVertices>& GetSlices() const { return slices; }
    const std::vector<QuadVertices>& GetDrawSlices() const { return drawSlices; }

    // "<name up to its last .png>.txt", where slice metrics are kept.
    static std::string MetricsFileName(const std::string& imageName);

protected:
    void SaveOwnAttributes(engXmlNode& element) override;
    // The slice metrics of every image: from its file, copied from the
    // image before it, or derived from its size.
    void ReadSliceMetrics();
    // The emitter draws in the object's area instead of its own channels.
    void AttachEmitterArea();
    // At the world position; nothing without an emitter.
    void StartEffect();
    void StopEffect(int fadeSteps);
    void DrawEffect();

    std::vector<LayoutImageEntry> images;
    std::vector<LayoutSoundEntry> sounds;
    int32_t pointerState = LOOK_NORMAL;
    std::string effectName;
    bool flipX = false;
    bool flipY = false;
    int32_t effectBefore = 0;
    bool resize = false;
    int32_t resizeType = RESIZE_REPEAT;
    bool resizeLocked = false;
    std::unique_ptr<engParticleEmitterRef> emitter;
    uint32_t border = 0x1F;
    std::vector<QuadVertices> slices;
    std::vector<QuadVertices> drawSlices;
};

class engLayoutImage : public engLayoutImageHolder {
public:
    engLayoutImage();

    void LoadFromXml(const engXmlNode& element) override;
    void OnDraw() override;
    void OnHover(bool inside) override;
    bool OnRequest(const engLayoutRequest& request) override;

    void SetNoAlpha(bool value) { noAlpha = value; }
    bool GetNoAlpha() const { return noAlpha; }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;

    bool noAlpha = false;
};

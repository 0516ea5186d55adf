// Value widgets on the image holder. engLayoutBar is a progress bar: its
// track (image 0) is sliced over the object, the part up to the value is
// re-textured with the fill (image 1), a second value can mark a band in a
// third picture (image 2), and a frame animation may ride on the fill edge.
// engLayoutSlider is a horizontal slider: a track (image 0) and a thumb
// (image 1) dragged with the left button, reporting its value as kind-9
// events and "Click" / "Unclick" actions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/ui/engLayoutImageHolder.h"

class engSprite;

class engLayoutBar : public engLayoutImageHolder {
public:
    enum : int { IMAGE_TRACK = 0, IMAGE_FILL = 1, IMAGE_FILL2 = 2 };

    engLayoutBar();
    ~engLayoutBar() override;

    void LoadFromXml(const engXmlNode& element) override;
    void OnUpdate(float dt) override;
    void OnDraw() override;
    bool OnRequest(const engLayoutRequest& request) override;
    void BuildSlices() override;

    // Each kept within 0..1.
    virtual void SetValue(float value);
    virtual float GetValue() const { return value; }
    virtual void SetValue2(float value);
    virtual float GetValue2() const { return value2; }
    // Pixels at each end that the fill never covers.
    virtual void SetDeadzone(int value);
    virtual int GetDeadzone() const { return deadzone; }
    // A frame animation (or a plain picture) on the fill edge; empty removes it.
    void SetAnim(const char* name);
    const std::string& GetAnim() const { return animName; }
    engSprite* GetAnimation() const { return animation.get(); }

    // The fill edge for fraction f, relative to the bar's centre.
    float EdgeX(float f) const;

protected:
    void SaveOwnAttributes(engXmlNode& element) override;
    void Rebuild();
    // Quads left of the edge of f take texture; one quad is cut at the edge.
    void Split(float f, int texture);

    float value = 0.0f;
    float value2 = 0.0f;
    int32_t deadzone = 0;
    std::string animName;
    std::unique_ptr<engSprite> animation;
};

class engLayoutSlider : public engLayoutImageHolder {
public:
    enum : int { IMAGE_TRACK = 0, IMAGE_THUMB = 1 };

    engLayoutSlider();

    void LoadFromXml(const engXmlNode& element) override;
    bool OnInit() override;
    void OnUpdate(float dt) override;
    void OnTransformChanged() override;
    void OnDraw() override;
    void OnPointerRaw(int kind, int x, int y) override;
    void OnButton(int button, bool down) override;
    bool OnLoad() override;
    bool OnRequest(const engLayoutRequest& request) override;

    void SetTrackImage(const char* name) { SetImage(name, IMAGE_TRACK); }
    const std::string& GetTrackImage() const { return GetImageName(IMAGE_TRACK); }
    void SetThumbImage(const char* name) { SetImage(name, IMAGE_THUMB); }
    const std::string& GetThumbImage() const { return GetImageName(IMAGE_THUMB); }
    // Kept within 0 and half the width.
    void SetDeadzone(int value);
    int GetDeadzone() const { return deadzone; }
    // SetValue, posting the value when it changed.
    void SetValueNotify(float value);
    // False when value is the stored one; else stored within 0..1.
    bool SetValue(float value);
    float GetValue() const { return value; }
    void UpdateThumb();
    // The value at the last pointer position.
    void DragTo();

    vec2<float> GetThumbPos() const { return thumbPos; }
    int GetOffset() const { return offset; }
    bool IsDragging() const { return dragging; }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;
    void PostValue();

    vec2<int> trackSize;
    vec2<int> thumbSize;
    int32_t offset = 0;
    int32_t deadzone = 0;
    vec2<float> thumbPos;
    vec2<int> pointer;
    float value = 0.0f;
    bool dragging = false;
};

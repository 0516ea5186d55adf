// The pressable widget: four looks (normal, hover, pressed, disabled), a
// hover sound and a press sound, an effect while hovered or pressed, and
// "click" / "unclick" events. A checkable button toggles and reports its
// checked state as kind-9 events; a checkbox is an always checkable button
// drawn as a box with its mark on top.
#pragma once

#include <string>

#include "framework/ui/engLayoutImageHolder.h"

class engLayoutButton : public engLayoutImageHolder {
public:
    enum : int { IMAGE_NORMAL = 0, IMAGE_HOVER = 1, IMAGE_PRESSED = 2, IMAGE_DISABLED = 3 };
    enum : int { SOUND_HOVER = 0, SOUND_PRESS = 1 };

    engLayoutButton();

    void LoadFromXml(const engXmlNode& element) override;
    bool OnInit() override;
    void OnDraw() override;
    void OnHover(bool inside) override;
    void OnPointerMove(int x, int y) override;
    void OnButton(int button, bool down) override;
    bool OnLoad() override;
    bool OnRequest(const engLayoutRequest& request) override;

    virtual void SetCheckable(bool value);
    virtual bool IsCheckable() const { return checkable; }
    virtual void SetChecked(bool value);
    virtual bool IsChecked() const { return checked; }
    virtual void SetValue(const char* text) { value = text ? text : ""; }
    virtual const char* GetValue() const { return value.c_str(); }
    virtual void SetPixelMask(bool on) { pixelMask = on; }
    virtual bool GetPixelMask() const { return pixelMask; }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;
    // Hover, or image 0 on mobile devices and when there is no hover image.
    void DrawHoverLook();
    // The kind-9 event of the checked state, under the value (or the var).
    void PostCheckState();
    // The parent's child-event hook hears the checked state.
    void TellParent();
    // Pressed and playing its effect while checked; else by the pointer.
    void ShowCheckedState();

    bool checkable = false;
    bool checked = false;
    bool pixelMask = false;
    std::string value;
};

class engLayoutCheckbox : public engLayoutButton {
public:
    engLayoutCheckbox();

    void OnDraw() override;
    // A checkbox is always checkable.
    void SetCheckable(bool value) override;
};

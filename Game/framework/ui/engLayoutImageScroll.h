// A picture repeated side by side across the object's width and shifted
// sideways by a scroll offset, so that it can run endlessly (clouds, a
// marquee strip). The offset advances by itself at a set speed or is set by
// the game.
#pragma once

#include "framework/ui/engLayoutImageHolder.h"

class engLayoutImageScroll : public engLayoutImage {
public:
    engLayoutImageScroll();

    void LoadFromXml(const engXmlNode& element) override;
    void OnUpdate(float dt) override;
    void OnDraw() override;
    // The height always follows the picture.
    void OnResized() override;
    bool OnRequest(const engLayoutRequest& request) override;
    void BuildSlices() override;

    // Pixels per second; 0 also stops play.
    void SetSpeed(float value);
    float GetSpeed() const { return speed; }
    // Taken modulo the width as the position and the running offset.
    void SetPos(float value);
    float GetPos() const { return pos; }
    // Stays off while the speed is 0.
    void SetPlay(bool value);
    bool IsPlaying() const { return play; }
    float GetOffset() const { return offset; }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;

    bool play = false;
    float speed = 0.0f;
    float offset = 0.0f;
    float pos = 0.0f;
};

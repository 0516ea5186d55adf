// A skeletal animation inside a layout (a character on a menu screen, an
// animated badge): a skeleton file, an animation and a skin, played once or
// in a loop, mirrored, drawn with the object's world placement and tinted
// with its colour and alpha; the end of a one-shot animation is reported.
#pragma once

#include <memory>
#include <string>

#include "framework/ui/engLayoutObject.h"

class SpineStateWrapper;
class engSpineSkeletonData;

class engLayoutSpine : public engLayoutObject {
public:
    engLayoutSpine();
    ~engLayoutSpine() override;

    void LoadFromXml(const engXmlNode& element) override;
    void OnUpdate(float dt) override;
    void OnTransformChanged() override;
    void OnDraw() override;
    bool OnLoad() override;
    bool OnUnload() override;
    void OnAlphaChanged() override;
    void OnColorChanged() override;
    bool OnRequest(const engLayoutRequest& request) override;

    // The skeleton file without ".json"; while loaded the new skeleton shows at once.
    virtual void SetSpine(const char* name);
    virtual const char* GetSpine() const { return spine.c_str(); }
    virtual void SetAnimation(const char* name);
    virtual const char* GetAnimation() const { return anim.c_str(); }
    virtual void SetSkin(const char* name);
    virtual const char* GetSkin() const { return skin.c_str(); }
    // True starts the animation from its beginning.
    virtual void SetPlay(bool value);
    virtual bool IsPlaying() const { return play; }
    virtual void SetLoop(bool value);
    virtual bool GetLoop() const { return loop; }

    SpineStateWrapper* GetInstance() const { return instance.get(); }
    bool GetFlipX() const { return flipX; }
    bool GetFlipY() const { return flipY; }
    bool GetStopAtEnd() const { return stopAtEnd; }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;
    // The instance takes the object's world placement.
    void PlaceInstance();
    // Placement, skin, colour, flips and the running animation.
    void PushState();

    std::unique_ptr<SpineStateWrapper> instance;
    std::unique_ptr<engSpineSkeletonData> skeleton;
    std::string spine;
    std::string anim;
    bool play = false;
    bool loop = true;
    std::string skin;
    bool flipX = false;
    bool flipY = false;
    bool stopAtEnd = true;
};

// The moving backgrounds of carved caves: sets of picture and skeletal
// layers that shift against the view at their own rate. The World's
// background pass draws one set into each cave box.
#pragma once

#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/iqMPImage.h"

class engXmlNode;

struct ParallaxLayer {
    // Reads the attributes of a "layer" element; missing ones keep the
    // defaults.
    void Load(const engXmlNode& layer);

    Ref<iqMPImage> image;
    float scale = 1.0f;
    // How far the layer follows the scroll: 0 pinned, 1 with the scroll.
    float factor = 0.5f;
    TBaseColor<int> color{255, 255, 255, 255};
    vec2<float> offset;
    Ref<SpineAnimationEntity> animation;
    std::string animationName;
};

struct ParallaxSet {
    void Load(const engXmlNode& item);
    // Every layer, first to last, about the origin shifted by the scroll.
    void Draw(const vec2<float>& origin, const vec2<float>& scroll) const;

    HashStringBase<32> name;
    std::vector<ParallaxLayer> layers;
};

class Parallax : public ReferenceCount, public IInstance<Parallax> {
public:
    Parallax() = default;
    Parallax(const Parallax&) = delete;
    Parallax& operator=(const Parallax&) = delete;

    // The sets of the node's "item" elements, replacing the list.
    void Load(const engXmlNode& node);

    std::vector<ParallaxSet> sets;
};

/*
 * Builds the cave backgrounds from XML and draws them. Parallax::Load walks the "item" elements,
 * each ParallaxSet walks its "layer" elements, and each layer looks up its picture and its
 * skeletal animation once, at load. ParallaxSet::Draw then works out one centre per layer from
 * origin, scroll and zoom, and puts the picture and after it the animation there. Without g_Engine
 * nothing is drawn.
 */
#include "world/Parallax.h"

#include <cstdlib>

#include "IEngine.h"
#include "data/Scale.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimator.h"
#include "skeleton/SkeletonData.h"

namespace {

// A number as "%lf" reads it: the fallback when the attribute is missing or
// does not start with a number.
float ReadNumber(const engXmlNode& node, const char* name, float fallback) {
    // strtod leaves end at start when it finds no number; text after a number is ignored, so
    // "0.5x" reads as 0.5.
    std::string text;
    if (!node.GetAttribute(name, text)) return fallback;
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    return end == start ? fallback : static_cast<float>(value);
}

// Layer spine names and set names both pass through here before they become a HashStringBase<32>.
std::string Cut31(std::string text) {
    if (text.size() > 31) text.resize(31);
    return text;
}

}  // namespace

void ParallaxLayer::Load(const engXmlNode& layer) {
    const std::string file = ReadAttributeString(layer, "file", "");
    // Without a file the image stays null, which Draw tests for.
    if (!file.empty()) image = new iqMPImage(file);
    scale = ReadNumber(layer, "scale", 1.0f);
    factor = ReadNumber(layer, "factor", 0.5f);
    offset = ReadAttributeVec2(layer, "offset", 0.0f, 0.0f);
    color = ReadXmlColor(layer, "color", 255, 255, 255, 255);
    const std::string spine = Cut31(ReadAttributeString(layer, "spine", ""));
    SpineAnimator* animator = SpineAnimator::Instance();
    // A name the animator does not know leaves animation null, and the "ani" attribute then has no
    // effect.
    if (SpineAnimation* entry = animator->FindAnimation(HashStringBase<32>(spine))) {
        animation = animator->CreateEntity(entry);
    }
    animationName = ReadAttributeString(layer, "ani", "");
    // The animation is started only if the skeleton data lists its name; otherwise the entity
    // stays as created.
    if (animation && !animationName.empty() && animation->EnsureCreated()) {
        skel::SkeletonData* data = animation->GetSkeletonData();
        if (data && data->FindAnimation(animationName)) animation->SetAnimationByName(animationName.c_str(), true);
    }
}

void ParallaxSet::Load(const engXmlNode& item) {
    name = HashStringBase<32>(Cut31(ReadAttributeString(item, "name", "")));
    for (engXmlNode element = item.FirstChildElement("layer"); element; element = element.NextSiblingElement("layer")) {
        layers.emplace_back();
        layers.back().Load(element);
    }
}

void ParallaxSet::Draw(const vec2<float>& origin, const vec2<float>& scroll) const {
    if (!g_Engine) return;
    const float z = Scale::Instance()->GetZoom();
    for (const ParallaxLayer& layer : layers) {
        // With origin 100, scroll 40, scale 2, factor 0.5, zoom 1 and offset 10 the centre is 100
        // + 40 + 20 = 160.
        const float x = origin.x + scroll.x * layer.scale * layer.factor * z + layer.offset.x * z * layer.scale;
        const float y = origin.y + scroll.y * layer.scale * layer.factor * z + layer.offset.y * z * layer.scale;
        // Load comes before the size and texture are read; if it fails the picture is skipped, but
        // the layer's animation is still drawn.
        if (layer.image && layer.image->Load()) {
            const vec2<int> size = layer.image->GetSize();
            const float hw = static_cast<float>(size.x) * layer.scale * z * 0.5f;
            const float hh = static_cast<float>(size.y) * layer.scale * z * 0.5f;
            QuadVertices quad;
            const float corners[4][4] = {
                {x - hw, y - hh, 0, 0}, {x + hw, y - hh, 1, 0}, {x + hw, y + hh, 1, 1}, {x - hw, y + hh, 0, 1}};
            for (int i = 0; i < 4; ++i) quad.vertices[i] = TexturedVertex{corners[i][0], corners[i][1], corners[i][2], corners[i][3]};
            quad.texture = layer.image->GetTexture();
            g_Engine->SetColor(layer.color.r, layer.color.g, layer.color.b, layer.color.a);
            DrawHelper::Instance()->DrawQuad(quad);
        }
        if (layer.animation) {
            g_Engine->SetColor(layer.color.r, layer.color.g, layer.color.b, layer.color.a);
            // The entity is scaled by the zoom alone; layer.scale affects only its position.
            layer.animation->SetScale(z);
            layer.animation->Draw(vec2<float>(x, y), false, 0.0f);
        }
    }
}

void Parallax::Load(const engXmlNode& node) {
    sets.clear();
    for (engXmlNode item = node.FirstChildElement("item"); item; item = item.NextSiblingElement("item")) {
        sets.emplace_back();
        sets.back().Load(item);
    }
}

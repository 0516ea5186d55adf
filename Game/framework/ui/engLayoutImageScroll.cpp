/*
 * Draws one picture as a row of tiles that a running offset shifts sideways. BuildSlices replaces
 * the nine-slice cut of the base class with these tiles, and the inherited TransformSlices and
 * DrawImage place and draw them, so a change of offset has to be followed by both building and
 * transforming. pos keeps the value that was set, while offset is what moves during play.
 */
#include "framework/ui/engLayoutImageScroll.h"

#include <algorithm>
#include <cmath>

#include "framework/core/engXml.h"

engLayoutImageScroll::engLayoutImageScroll() {
    // Locked in resize mode, because DrawImage uses the built quads only there.
    resize = true;
    flags |= 1u << FLAG_FITS_CONTENT;
    resizeLocked = true;
}

void engLayoutImageScroll::LoadFromXml(const engXmlNode& element) {
    engLayoutImage::LoadFromXml(element);
    element.GetAttributeBool("play", play);
    element.GetAttributeFloat("speed", speed);
    // Only the stored position: the offset moves with SetPos or play.
    element.GetAttributeFloat("pos", pos);
}

void engLayoutImageScroll::SaveOwnAttributes(engXmlNode& element) {
    engLayoutImage::SaveOwnAttributes(element);
    if (play) element.SetAttributeInt("play", 1);
    if (speed != 0.0f) element.SetAttributeFloat("speed", speed);
    if (offset != 0.0f) element.SetAttributeFloat("pos", pos);
}

void engLayoutImageScroll::SetSpeed(float value) {
    if (value == speed) return;
    speed = value;
    if (speed == 0.0f) play = false;
}

void engLayoutImageScroll::SetPos(float value) {
    // fmod keeps the sign: at a width of 300, 650 gives 50 and -50 stays -50. A width of 0 cannot
    // be divided by.
    const float wrapped = size.x != 0.0f ? std::fmod(value, size.x) : value;
    pos = wrapped;
    if (wrapped == offset) return;
    offset = wrapped;
    BuildSlices();
    TransformSlices();
}

void engLayoutImageScroll::SetPlay(bool value) {
    if (value == play) return;
    play = value && speed != 0.0f;
}

void engLayoutImageScroll::OnUpdate(float dt) {
    if (!play) return;
    offset += speed * dt;
    BuildSlices();
    TransformSlices();
}

void engLayoutImageScroll::OnDraw() {
    ApplyDrawColor();
    DrawImage(0, vec2<float>());
}

void engLayoutImageScroll::OnResized() {
    engImage& picture = images[0].image;
    if (!picture.IsLoaded()) return;
    const float pictureHeight = static_cast<float>(picture.GetSize().y);
    if (size.y != pictureHeight) SetSize(size.x, pictureHeight);
}

bool engLayoutImageScroll::OnRequest(const engLayoutRequest& request) {
    bool on = false;
    const PlayRequest kind = ReadPlayRequest(request, play, on);
    if (kind == PlayRequest::Set) SetPlay(on);
    return kind != PlayRequest::None;
}

void engLayoutImageScroll::BuildSlices() {
    slices.clear();
    engImage& picture = images[0].image;
    // Only a loaded picture has a size; asking for its texture would load it.
    if (!picture.IsLoaded()) return;
    const float iw = static_cast<float>(picture.GetSize().x);
    const float ih = static_cast<float>(picture.GetSize().y);
    if (iw == 0.0f && ih == 0.0f) return;
    const int texture = picture.GetTexture();
    const float w = size.x;
    const float h = size.y;
    // Keeps the offset within one picture width either way, so it does not grow without end during
    // play.
    if (iw != 0.0f) offset = std::fmod(offset, iw);
    auto add = [&](float x0, float x1, float u0, float u1) {
        QuadVertices q;
        q.vertices[0] = {x0 - w / 2, -h / 2, u0, 0.0f};
        q.vertices[1] = {x1 - w / 2, -h / 2, u1, 0.0f};
        q.vertices[2] = {x1 - w / 2, h / 2, u1, 1.0f};
        q.vertices[3] = {x0 - w / 2, h / 2, u0, 1.0f};
        q.texture = texture;
        slices.push_back(q);
    };
    float t = 0.0f;
    if (offset != 0.0f) {
        // The first piece is the tail of a tile cut by the left edge. With iw 100, w 250 and
        // offset 30 it fills 0 to 30 from u 0.7 to 1; an offset of -70 does the same.
        t = offset < 0.0f ? offset + iw : offset;
        float uEnd = 1.0f;
        if (t > w) {
            // The tail alone overfills the object: iw 100, w 50 and offset 80 show u 0.2 to 0.7.
            uEnd = 1.0f - (t - w) / iw;
            t = w;
        }
        add(0.0f, t, (iw - (offset < 0.0f ? offset + iw : offset)) / iw, uEnd);
    }
    // A picture without width would never advance.
    if (iw > 0.0f) {
        while (t < w) {
            // The last tile is cut to what is left: 20 of 100 pixels show u 0 to 0.2.
            const float tile = std::min(w - t, iw);
            add(t, t + tile, 0.0f, tile < iw ? (w - t) / iw : 1.0f);
            t += iw;
        }
    }
}

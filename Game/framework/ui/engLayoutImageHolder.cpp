/*
 * Keeps the pictures, sounds and optional particle emitter of a layout object and draws a picture
 * either whole or, in resize mode, as a set of quads. The quads come from three steps that must
 * run in order: ReadSliceMetrics works out the strips of each image, BuildSlices cuts the first
 * image to the object's size in local space, and TransformSlices mirrors and places copies in
 * drawSlices for DrawImage. The flip setters rerun only the last step, since mirroring never
 * touches the built quads. Names are kept apart from loaded data, so sounds dropped in OnUnload
 * can be made again in OnLoad.
 */
#include "framework/ui/engLayoutImageHolder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/NineSlice.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "framework/media/FrameSheet.h"
#include "framework/media/SoundManager.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"

namespace {

constexpr size_t kMetricsLineChars = 256;
// A middle strip never counts for more than this in the minimum size.
constexpr float kMinimumMiddle = 20.0f;

// A number from the metrics file; anything that does not read as a finite
// number within the int range counts as 0.
float MetricValue(const std::string& part) {
    // from_chars skips no leading blanks and stops at the first character that does not fit, so
    // "12px" gives 12 and " 12" gives 0.
    float value = 0.0f;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    (void)end;
    // from_chars also accepts "inf" and "nan", and a float outside the int range has no defined
    // cast, so both are turned into 0 before RoundMetric can meet them.
    if (error != std::errc() || !std::isfinite(value) ||
        std::fabs(value) > static_cast<float>(std::numeric_limits<int32_t>::max() / 2))
        return 0.0f;
    return value;
}

// Columns (or rows) of a picture side without a metrics file.
void DeriveStrips(int side, float& first, float& middle, float& last) {
    // The three strips add up to the side. From 60 up the outer ones are fixed: 100 gives 20, 60,
    // 20. Below that the side is cut in thirds and the middle takes the remainder: 50 gives 16,
    // 18, 16.
    if (side >= 60) {
        first = last = 20.0f;
        middle = static_cast<float>(side - 40);
    } else {
        first = last = static_cast<float>(side / 3);
        middle = static_cast<float>(side / 3 + side % 3);
    }
}

int32_t RoundMetric(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

std::string Indexed(const char* prefix, size_t index) { return prefix + std::to_string(index); }

}  // namespace

// ---- Entries ------------------------------------------------------------------------

LayoutImageEntry::LayoutImageEntry(const LayoutImageEntry& other) { *this = other; }

// Copies the names and strips but hands over no loaded picture, so a copy has to load its own. The
// copy constructor runs through here as well.
LayoutImageEntry& LayoutImageEntry::operator=(const LayoutImageEntry& other) {
    if (this == &other) return *this;
    name = other.name;
    image.SetFileName(other.image.GetFileName());
    std::copy(std::begin(other.metrics), std::end(other.metrics), std::begin(metrics));
    return *this;
}

// ---- Life ---------------------------------------------------------------------------

engLayoutImageHolder::engLayoutImageHolder(int imageCount, int soundCount) {
    flags &= ~((1u << FLAG_FITS_CONTENT) | (1u << FLAG_TAKES_PRESS));
    // A negative count gives no slots.
    images.resize(static_cast<size_t>(std::max(imageCount, 0)));
    sounds.resize(static_cast<size_t>(std::max(soundCount, 0)));
}

engLayoutImageHolder::~engLayoutImageHolder() {
    // The hooks of this class must run while it is still this class.
    Release();
}

bool engLayoutImageHolder::OnInit() {
    PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("init"));
    return !images.empty();
}

// Order matters: the object's size and the strips may come from the loaded pictures, and the quads
// come from the strips. A failure to load image 0 ends loading there, before the sounds and the
// emitter, while a later image that fails is passed over.
bool engLayoutImageHolder::OnLoad() {
    for (size_t i = 0; i < images.size(); ++i)
        if (!images[i].image.Load() && i == 0) return false;
    if (!resize && !images.empty()) {
        const vec2<int>& picture = images[0].image.GetSize();
        SetSize(static_cast<float>(picture.x), static_cast<float>(picture.y));
    }
    for (LayoutSoundEntry& entry : sounds)
        if (!entry.name.empty()) entry.sound.reset(SoundManager::Instance()->CreateSound(entry.name));
    if (emitter) {
        emitter->Load();
        // Until now the emitter may hold the plain alpha from LoadFromXml; this replaces it with
        // the one that includes the colour's alpha.
        OnAlphaChanged();
    }
    ReadSliceMetrics();
    BuildSlices();
    TransformSlices();
    return true;
}

bool engLayoutImageHolder::OnUnload() {
    for (LayoutImageEntry& entry : images) entry.image.Unload();
    for (LayoutSoundEntry& entry : sounds) entry.sound.reset();
    if (emitter) emitter->Unload();
    return true;
}

void engLayoutImageHolder::OnUpdate(float dt) {
    if (emitter) emitter->Update(dt);
}

void engLayoutImageHolder::OnAlphaChanged() {
    // The two opacities multiply: alpha 0.5 with a colour alpha of 51 gives 0.1.
    if (emitter) emitter->SetAlpha(alpha * static_cast<float>(color.a) / 255.0f);
}

void engLayoutImageHolder::OnTransformChanged() {
    if (emitter) {
        // Move is given the difference between the new position and the emitter's own, not the
        // position itself.
        emitter->Move(world.GetPosition() - emitter->position);
        emitter->SetScale(world.GetScale());
        emitter->shapeSize = size;
        emitter->SetAngle(world.GetAngle());
    }
    // In resize mode the outer strips must fit with up to 20 pixels of middle. Strips of 20, 60,
    // 20 need 20 + 20 + 20 = 60, so a width of 50 grows to 60; strips of 16, 18, 16 need all 50.
    // The strips are read during loading, hence the check of loaded.
    if (resize && loaded && !images.empty()) {
        const float* m = images[0].metrics;
        const float minW = m[LEFT] + m[RIGHT] + std::min(m[MIDDLE_W], kMinimumMiddle);
        const float minH = m[TOP] + m[BOTTOM] + std::min(m[MIDDLE_H], kMinimumMiddle);
        if (size.x < minW || size.y < minH) SetSize(std::max(size.x, minW), std::max(size.y, minH));
    }
    BuildSlices();
    TransformSlices();
}

void engLayoutImageHolder::CollectResources(std::vector<std::string>& names) {
    for (const LayoutImageEntry& entry : images)
        if (!entry.name.empty()) names.push_back(entry.name);
    for (const LayoutSoundEntry& entry : sounds)
        if (!entry.name.empty()) names.push_back(entry.name);
    if (!effectName.empty()) names.push_back("gfx/particles/" + effectName);
}

// ---- Attributes ---------------------------------------------------------------------

void engLayoutImageHolder::LoadFromXml(const engXmlNode& element) {
    engLayoutObject::LoadFromXml(element);
    // Slot i reads "image" plus its number, such as image0. The string is new for each slot, so
    // nothing read for one can carry into the next.
    for (size_t i = 0; i < images.size(); ++i) {
        std::string value;
        element.GetAttribute(Indexed("image", i).c_str(), value);
        images[i].name = value;
        images[i].image.SetFileName(value);
    }
    for (size_t i = 0; i < sounds.size(); ++i) {
        sounds[i].name.clear();
        element.GetAttribute(Indexed("sound", i).c_str(), sounds[i].name);
    }
    std::string effect;
    if (element.GetAttribute("effect", effect) && !effect.empty()) {
        effectName = effect;
        emitter.reset(engParticleManager::Instance()->CreateEmitter(effect.c_str()));
        if (emitter) {
            emitter->SetAlpha(alpha);
            emitter->shapeFromChannels = 0;
        }
    }
    int flip[2] = {0, 0};
    if (element.GetAttributeIntPair("flip", flip)) {
        flipX = flip[0] > 0;
        flipY = flip[1] > 0;
    }
    element.GetAttributeInt("effbefore", effectBefore);
    int resizeValue = 0;
    // A locked object ignores the attribute, which keeps engLayoutImageScroll in resize mode.
    if (!resizeLocked && element.GetAttributeInt("resize", resizeValue)) {
        resize = resizeValue != 0;
        SetFlag(FLAG_FITS_CONTENT, resize);
    }
    std::string type;
    element.GetAttribute("resizetype", type);
    StringToLower(type);
    resizeType = type == "scale" ? RESIZE_SCALE : RESIZE_REPEAT;
    std::string bits;
    if (element.GetAttribute("border", bits)) {
        // The last character is the top edge, then bottom, left, right and
        // centre going back.
        const size_t count = std::min<size_t>(bits.size(), BORDER_COUNT);
        // With "10111" bits 0, 1, 2 and 4 are on and bit 3, the right edge, is off, giving 0x17. A
        // shorter string leaves the higher bits as they were, characters before the last five are
        // ignored, and anything but '0' counts as on.
        for (size_t bit = 0; bit < count; ++bit) {
            if (bits[bits.size() - 1 - bit] == '0')
                border &= ~(1u << bit);
            else
                border |= 1u << bit;
        }
    }
}

void engLayoutImageHolder::SaveOwnAttributes(engXmlNode& element) {
    for (size_t i = 0; i < images.size(); ++i)
        element.SetAttribute(Indexed("image", i).c_str(), images[i].name);
    for (size_t i = 0; i < sounds.size(); ++i)
        element.SetAttribute(Indexed("sound", i).c_str(), sounds[i].name);
    if (!effectName.empty()) {
        element.SetAttribute("effect", effectName);
        element.SetAttributeInt("effbefore", effectBefore);
    }
    if (flipX || flipY)
        element.SetAttribute("flip", std::string(flipX ? "1" : "0") + "|" + (flipY ? "1" : "0"));
    if (!resizeLocked) element.SetAttributeInt("resize", resize ? 1 : 0);
    if (resizeType != RESIZE_REPEAT) element.SetAttribute("resizetype", "scale");
    if (border != 0x1F) {
        std::string bits;
        // Highest bit first, so that the top edge ends up as the last character, where LoadFromXml
        // looks for it.
        for (int bit = BORDER_COUNT - 1; bit >= 0; --bit) bits += GetBorder(bit) ? '1' : '0';
        element.SetAttribute("border", bits);
    }
}

// ---- Slices -------------------------------------------------------------------------

std::string engLayoutImageHolder::MetricsFileName(const std::string& imageName) {
    std::string base = imageName;
    // Everything from the last ".png" on is cut: "panel.png" and "panel" both give "panel.txt".
    // The search minds case, so "panel.PNG" gives "panel.PNG.txt".
    const size_t png = base.rfind(".png");
    if (png != std::string::npos) base.erase(png);
    return base + ".txt";
}

void engLayoutImageHolder::ReadSliceMetrics() {
    if (!resize) return;
    for (size_t i = 0; i < images.size(); ++i) {
        LayoutImageEntry& entry = images[i];
        float* m = entry.metrics;
        const std::string file = MetricsFileName(entry.name);
        std::vector<std::string> parts;
        if (FileSystemHelper::Instance()->FileExists(file.c_str()))
            ReadDescriptionLine(TextConverter::Instance()->Utf8ToWide(file.c_str()),
                                static_cast<int>(kMetricsLineChars), parts);
        const vec2<int> picture = entry.image.IsLoaded() ? entry.image.GetSize() : vec2<int>();
        // Six values are needed, and the file's order differs from the array's: 10, 80, 10, 5, 40,
        // 5 is stored as 10, 5, 80, 40, 10, 5. With fewer the file is ignored.
        if (parts.size() >= 6) {
            // Written as the columns, then the rows.
            m[LEFT] = MetricValue(parts[0]);
            m[MIDDLE_W] = MetricValue(parts[1]);
            m[RIGHT] = MetricValue(parts[2]);
            m[TOP] = MetricValue(parts[3]);
            m[MIDDLE_H] = MetricValue(parts[4]);
            m[BOTTOM] = MetricValue(parts[5]);
        } else if (i > 0 && picture == (images[i - 1].image.IsLoaded() ? images[i - 1].image.GetSize()
                                                                       : vec2<int>())) {
            // Pictures of equal size share strips, so one metrics file for the first can serve a
            // whole run of them.
            std::copy(images[i - 1].metrics, images[i - 1].metrics + 6, m);
        } else {
            DeriveStrips(picture.x, m[LEFT], m[MIDDLE_W], m[RIGHT]);
            DeriveStrips(picture.y, m[TOP], m[MIDDLE_H], m[BOTTOM]);
        }
        // The middle is whatever the outer strips leave, so that the three add up to the picture:
        // 100 wide with 10 and 10 gives 80, whatever the file says.
        if (entry.image.IsLoaded()) {
            m[MIDDLE_W] = static_cast<float>(picture.x) - m[LEFT] - m[RIGHT];
            m[MIDDLE_H] = static_cast<float>(picture.y) - m[TOP] - m[BOTTOM];
        }
    }
}

void engLayoutImageHolder::BuildSlices() {
    if (!resize) return;
    // Cleared before the checks below, so that a picture that cannot be cut leaves no old quads
    // behind.
    slices.clear();
    if (images.empty()) return;
    LayoutImageEntry& first = images[0];
    const float* m = first.metrics;
    // No left and no top strip means there is nothing to cut around. Metrics not read yet are all
    // 0 and end here too.
    if (m[LEFT] == 0.0f && m[TOP] == 0.0f) return;
    // Only a loaded picture has a size; asking for its texture would load it.
    if (!first.image.IsLoaded()) return;
    const vec2<int>& picture = first.image.GetSize();
    if (picture.x == 0 && picture.y == 0) return;
    NineSliceSpec nine;
    nine.parts = static_cast<int32_t>(border);
    nine.stretch = resizeType == RESIZE_SCALE ? 1 : 0;
    nine.left = RoundMetric(m[LEFT]);
    nine.top = RoundMetric(m[TOP]);
    nine.middleWidth = RoundMetric(m[MIDDLE_W]);
    nine.middleHeight = RoundMetric(m[MIDDLE_H]);
    nine.right = RoundMetric(m[RIGHT]);
    nine.bottom = RoundMetric(m[BOTTOM]);
    // Nine pieces at most when stretched: one allocation instead of a
    // growing vector's several, for every picture of a layout that loads.
    slices.reserve(9);
    BuildNineSliceQuads(first.image.GetTexture(), nine, size, slices);
}

// Can be called any number of times: it reads slices and the flips and fills drawSlices anew, so
// mirroring never piles up.
void engLayoutImageHolder::TransformSlices() {
    drawSlices.resize(slices.size());
    const Matrix3& m = GetWorldMatrix();
    for (size_t i = 0; i < slices.size(); ++i) {
        QuadVertices q = slices[i];
        // Mirrored corners are swapped back so that the quad keeps its winding.
        if (flipX) {
            // Mirrors around the local origin: corners at x 10 and 30 go to -10 and -30, and the
            // swap puts the -30 corner first again. The texture coordinates travel with their
            // corners, which is what mirrors the picture.
            for (TexturedVertex& v : q.vertices) v.x = -v.x;
            std::swap(q.vertices[0], q.vertices[1]);
            std::swap(q.vertices[2], q.vertices[3]);
        }
        if (flipY) {
            for (TexturedVertex& v : q.vertices) v.y = -v.y;
            std::swap(q.vertices[0], q.vertices[3]);
            std::swap(q.vertices[1], q.vertices[2]);
        }
        q.Transform(m);
        drawSlices[i] = q;
    }
}

// ---- Operations ---------------------------------------------------------------------

engImage* engLayoutImageHolder::GetImage(int index) {
    if (index < 0 || index >= GetImageCount()) return nullptr;
    return &images[static_cast<size_t>(index)].image;
}

// In resize mode a valid image returns true even when there are no quads to draw.
bool engLayoutImageHolder::DrawImage(int index, const vec2<float>& offset) {
    engImage* image = GetImage(index);
    if (!image || !image->IsValid()) return false;
    if (!resize) {
        float rotation = 360.0f - world.GetAngle();
        int mirror = 0;
        // Both mirrors together are half a turn.
        if (flipX && flipY)
            rotation += 180.0f;
        else if (flipX)
            mirror = 1;
        else if (flipY)
            mirror = 2;
        return image->DrawRotatedScaled(world.GetPosition() + offset, rotation, world.GetScale(),
                                        mirror);
    }
    // The quads were cut from image 0; index only chooses the texture put on them.
    const int texture = image->GetTexture();
    DrawHelper* helper = DrawHelper::Instance();
    // Each quad is a copy, so the offset does not add up in drawSlices from one draw to the next.
    for (QuadVertices quad : drawSlices) {
        quad.texture = texture;
        for (TexturedVertex& v : quad.vertices) {
            v.x += offset.x;
            v.y += offset.y;
        }
        helper->DrawQuad(quad);
    }
    return true;
}

bool engLayoutImageHolder::PlaySound(int index) {
    if (index < 0 || index >= static_cast<int>(sounds.size())) return false;
    engSound* sound = sounds[static_cast<size_t>(index)].sound.get();
    if (!sound) return false;
    sound->Play();
    return true;
}

// Uses emitter without a check, so the caller must have one. The area is the object's size times
// its world scale: 100 wide at scale 2 gives 200.
void engLayoutImageHolder::AttachEmitterArea() {
    emitter->shapeFromChannels = 0;
    emitter->shapeSize = vec2<float>(size.x * world.GetScale().x, size.y * world.GetScale().y);
}

void engLayoutImageHolder::StartEffect() {
    if (emitter) emitter->Start(world.GetPosition());
}

void engLayoutImageHolder::StopEffect(int fadeSteps) {
    if (emitter) emitter->Stop(fadeSteps);
}

void engLayoutImageHolder::DrawEffect() {
    if (emitter) emitter->Draw();
}

// Null or an empty name removes the effect. The same name returns early, so a running emitter is
// not replaced.
void engLayoutImageHolder::SetEffect(const char* effect) {
    const std::string wanted = effect ? effect : "";
    if (wanted == effectName) return;
    emitter.reset();
    effectName = wanted;
    if (!effectName.empty())
        emitter.reset(engParticleManager::Instance()->CreateEmitter(effectName.c_str()));
    if (loaded && emitter) {
        emitter->Load();
        emitter->SetAlpha(alpha);
        AttachEmitterArea();
    }
}

void engLayoutImageHolder::SetFlipX(bool value) {
    if (value == flipX) return;
    flipX = value;
    TransformSlices();
}

void engLayoutImageHolder::SetFlipY(bool value) {
    if (value == flipY) return;
    flipY = value;
    TransformSlices();
}

void engLayoutImageHolder::SetResize(bool value) {
    if (resizeLocked || value == resize) return;
    // Set before the steps below, because ReadSliceMetrics and BuildSlices return at once while
    // resize is off.
    resize = value;
    SetFlag(FLAG_FITS_CONTENT, value);
    if (value) {
        ReadSliceMetrics();
        BuildSlices();
        TransformSlices();
    } else if (!images.empty()) {
        const vec2<int>& picture = images[0].image.GetSize();
        SetSize(static_cast<float>(picture.x), static_cast<float>(picture.y));
    }
}

void engLayoutImageHolder::SetResizeType(int value) {
    if (value == resizeType) return;
    resizeType = value;
    BuildSlices();
    TransformSlices();
}

void engLayoutImageHolder::SetBorder(int bit, bool on) {
    if (bit < 0 || bit >= BORDER_COUNT || GetBorder(bit) == on) return;
    if (on)
        border |= 1u << bit;
    else
        border &= ~(1u << bit);
    BuildSlices();
    TransformSlices();
}

bool engLayoutImageHolder::GetBorder(int bit) const {
    return bit >= 0 && bit < BORDER_COUNT && ((border >> bit) & 1u) != 0;
}

void engLayoutImageHolder::SetImage(const char* imageName, int index) {
    if (index < 0 || index >= GetImageCount()) return;
    LayoutImageEntry& entry = images[static_cast<size_t>(index)];
    const std::string wanted = imageName ? imageName : "";
    // A name that differs only in letter case counts as the same picture and keeps the old
    // spelling.
    if (wanted.size() == entry.name.size() && StringCompareNoCase(wanted, entry.name) == 0) return;
    entry.name = wanted;
    entry.image.SetFileName(wanted);
    if (loaded) entry.image.Load();
}

void engLayoutImageHolder::SetPressSound(const char* soundName) {
    if (sounds.size() < 2) return;
    LayoutSoundEntry& entry = sounds[1];
    const std::string wanted = soundName ? soundName : "";
    if (wanted == entry.name) return;
    entry.name = wanted;
    entry.sound.reset();
    if (loaded && !wanted.empty()) entry.sound.reset(SoundManager::Instance()->CreateSound(wanted));
}

// ---- engLayoutImage -----------------------------------------------------------------

engLayoutImage::engLayoutImage() : engLayoutImageHolder(1, 0) { SetSize(50.0f, 50.0f); }

void engLayoutImage::LoadFromXml(const engXmlNode& element) {
    engLayoutImageHolder::LoadFromXml(element);
    element.GetAttributeBool("noalpha", noAlpha);
}

void engLayoutImage::SaveOwnAttributes(engXmlNode& element) {
    engLayoutImageHolder::SaveOwnAttributes(element);
    if (noAlpha) element.SetAttributeInt("noalpha", 1);
}

void engLayoutImage::OnDraw() {
    if (effectBefore) DrawEffect();
    ApplyDrawColor();
    if (noAlpha && g_Engine) {
        g_Engine->SetMaterial(0);
        DrawImage(0, vec2<float>());
        // Material 1 is set again so that whatever draws next does not inherit material 0.
        g_Engine->SetMaterial(1);
    } else {
        DrawImage(0, vec2<float>());
    }
    if (!effectBefore) DrawEffect();
}

void engLayoutImage::OnHover(bool inside) {
    if (inside)
        StartEffect();
    else
        StopEffect(0);
}

bool engLayoutImage::OnRequest(const engLayoutRequest& request) {
    if (request.kind != engLayoutRequest::KIND_VALUE) return false;
    std::string value;
    // A value that converts to a string sets the picture; otherwise the request is a question, and
    // the current name is posted back.
    if (request.value.ToString(value))
        SetImage(value.c_str(), 0);
    else
        PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue::FromString(images[0].name));
    return true;
}

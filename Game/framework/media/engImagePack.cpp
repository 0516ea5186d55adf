/*
 * Draws single frames of a larger picture and groups them into packs. A part keeps its rectangle
 * and overrides the virtual draws to become region draws of the whole texture. A pack reads its
 * rectangles from an XML description, or else a text one, and has its manager create one part for
 * each. Loading the pack loads all its parts, and GetPart does so on demand.
 */
#include "framework/media/engImagePack.h"

#include <algorithm>

#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engXml.h"
#include "framework/media/FrameSheet.h"
#include "framework/media/engImageManager.h"

// ---- engImagePart ------------------------------------------------------------------------

engImagePart::engImagePart(const ImageRect& rect) : rect_(rect), rectSize_(rect.width, rect.height) {
    size = rectSize_;
}

bool engImagePart::Load() {
    if (!engImage::Load()) return false;
    // The base Load stores the whole texture's size and Release zeroes it, so the rectangle's size
    // is put back after each successful load.
    size = rectSize_;
    return true;
}

bool engImagePart::Draw(float x, float y, int flags) {
    if (!Load()) return false;
    g_Engine->DrawTextureRegion(texture, x, y, rect_.x, rect_.y, rect_.width, rect_.height, flags);
    return true;
}

bool engImagePart::Draw(int x, int y, int flags) {
    return Draw(static_cast<float>(x), static_cast<float>(y), flags);
}

// Goes through the scaled form at scale 1, which adds the rectangle.
bool engImagePart::DrawRotated(float x, float y, float angle, int flags) {
    return DrawRotatedScaled(x, y, angle, vec2<float>(1.0f, 1.0f), flags);
}

bool engImagePart::DrawTransformed(float x, float y, float angle, const vec2<float>& scale,
                                   const vec2<float>& pivot, int flags) {
    return DrawRegionTransformed(x, y, angle, scale, pivot, rect_, flags);
}

bool engImagePart::DrawRotatedScaled(float x, float y, float angle, const vec2<float>& scale,
                                     int flags) {
    return DrawRegionRotatedScaled(x, y, angle, scale, rect_, flags);
}

// The pivot is the centre of the quad. The texture's size is needed to turn pixels into
// coordinates, so without it there is no quad and the result is false.
bool engImagePart::BuildQuad(const Matrix3& m, const vec2<float>& pivot, QuadVertices& out,
                             int flags) {
    int tw = 0;
    int th = 0;
    if (!g_Engine || !g_Engine->GetTextureSize(texture, &tw, &th) || tw <= 0 || th <= 0)
        return false;
    const float w = static_cast<float>(rect_.width);
    const float h = static_cast<float>(rect_.height);
    // A rectangle at x = 64 and 32 wide in a texture 256 wide covers u from 0.25 to 0.375.
    PlaceQuad(out, m, pivot, w, h, static_cast<float>(rect_.x) / tw,
              static_cast<float>(rect_.y) / th, (static_cast<float>(rect_.x) + w) / tw,
              (static_cast<float>(rect_.y) + h) / th, flags);
    out.texture = texture;
    return true;
}

// ---- engImagePack ------------------------------------------------------------------------

engImagePack::engImagePack(engImageManager* manager) : manager_(manager) {}

engImagePack::~engImagePack() { Release(); }

void engImagePack::Init() {
    // The default is set before the XML is read, so that a frameTime given there replaces it.
    frameTime_ = 1.0f / 6.0f;
    LoadXml();
    // The text form is tried when the XML gave no picture name or no parts.
    if (!valid) LoadText();
}

// Leaves fileName and frameTime_ alone, because both loaders call this before they read.
void engImagePack::Release() {
    // Destroyed, not only released: the pack is the parts' only holder.
    for (Part& part : parts_) engImageManager::ReturnImage(manager_, part.image);
    parts_.clear();
    pictureName_.clear();
    valid = false;
    loaded = false;
}

bool engImagePack::Load() {
    if (!valid) return false;
    if (loaded) return true;
    for (Part& part : parts_) part.image->Load();
    // Set even if a part failed to load; that part is then not valid and its draws return false.
    loaded = true;
    return true;
}

void engImagePack::Unload() {
    if (!valid || !loaded) return;
    for (Part& part : parts_) part.image->Unload();
    loaded = false;
}

// Loads the whole pack for one part. The pack keeps ownership, so the pointer must not outlive its
// Release.
engImage* engImagePack::GetPart(int index) {
    if (!Load() || index < 0 || index >= GetCount()) return nullptr;
    return parts_[static_cast<size_t>(index)].image;
}

// Needs pictureName_ set beforehand, since the part is created under that name. Without a manager
// no parts are made and the pack stays not valid.
void engImagePack::AddPart(const ImageRect& rect) {
    if (!manager_) return;
    parts_.push_back(Part{rect, manager_->CreateImage(pictureName_, &rect, 0)});
}

void engImagePack::LoadXml() {
    Release();
    engXml xml;
    if (!xml.LoadFileWide(fileName + L".xml") || !xml.root) return;
    xml.root.GetAttributeWide("image", pictureName_);
    xml.root.GetAttributeFloat("frameTime", frameTime_);
    for (engXmlNode child = xml.root.FirstChildElement(); child; child = child.NextSiblingElement()) {
        int32_t r[4];
        // Children without a readable rectangle are skipped, so part indices count only those that
        // have one.
        if (child.GetAttributeRect("rect", r)) AddPart(ImageRect{r[0], r[1], r[2], r[3]});
    }
    valid = !pictureName_.empty() && !parts_.empty();
}

void engImagePack::LoadText() {
    // Also discards what an incomplete XML description left behind, such as a picture name without
    // parts.
    Release();
    static const char* const kOperation = "engImagePack::LoadText()";
    std::vector<std::string> numbers;
    if (!ReadDescriptionLine(fileName + L".txt", 256, numbers)) return;
    // The first three numbers are frame width, frame height and frame count; further ones are
    // ignored.
    if (numbers.size() < 3) {
        WarnShortDescription(kOperation, fileName + L".txt");
        return;
    }
    const int width = StringToInt(numbers[0]);
    const int height = StringToInt(numbers[1]);
    const int asked = StringToInt(numbers[2]);
    // The width must be positive because it divides the picture's width below.
    if (width <= 0 || height <= 0 || asked <= 0) return;
    // The parts must lie inside the picture: a count from the file is cut to
    // what one row of the picture holds.
    engImage probe;
    // The size is known only after loading. The probe is not managed, and its destructor drops the
    // texture on return.
    probe.SetFileName(fileName);
    if (!probe.Load()) return;
    const vec2<int> picture = probe.GetSize();
    // A picture 200 wide with frames of 64 holds 3, so 5 asked become 3, at x = 0, 64 and 128.
    // Frames taller or wider than the picture give 0, which leaves the pack not valid.
    const int count = height > picture.y ? 0 : std::min(asked, picture.x / width);
    WarnFramesCut(kOperation, fileName + L".txt", asked, count);
    pictureName_ = fileName;
    for (int k = 0; k < count; ++k) AddPart(ImageRect{k * width, 0, width, height});
    valid = !pictureName_.empty() && !parts_.empty();
}

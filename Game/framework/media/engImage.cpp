/*
 * Turns a picture's name, or a CPU image handle, into one engine texture and passes draws on to
 * g_Engine. Init only decides whether a source exists (valid); Load creates the texture and fills
 * in texture and size, which the draw forms rely on. Forms taking a vector or integers end in the
 * virtual float forms, which call Load and then the engine. Release undoes both states and, for a
 * managed image, goes through the manager first. engImageData is separate: it opens its CPU image
 * at once and counts locks around access to the pixels.
 */
#include "framework/media/engImage.h"

#include <cwchar>
#include <initializer_list>
#include <string>
#include <utility>

#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/media/engImageManager.h"
#include "framework/media/engTransform.h"

namespace {

bool Exists(const std::wstring& path) { return FileLookupScope::Exists(path); }

// Cuts the last occurrence of the extension and everything after it.
void CutAtLast(std::wstring& name, const wchar_t* extension) {
    // The match need not be at the end and is case-sensitive: "a.png_old" becomes "a", while
    // "a.PNG" stays whole.
    const size_t at = name.rfind(extension);
    if (at != std::wstring::npos) name.erase(at);
}

// Stops at the first hit, so the order of the list affects only the cost, not the answer. An empty
// extension tests the bare name.
bool ExistsWithAny(const std::wstring& base, std::initializer_list<const wchar_t*> extensions) {
    for (const wchar_t* extension : extensions)
        if (Exists(base + extension)) return true;
    return false;
}

}  // namespace

// A managed image that is deleted directly leaves its manager's list through Release, so no
// dangling pointer stays there.
engImage::~engImage() { Release(); }

// Sets only the valid flag. The path that was found is not kept: Load hands the engine fileName as
// it was given.
void engImage::Init() {
    if (valid) return;
    if (pixelImage != -1) {
        valid = true;
        return;
    }
    if (fileName.empty()) return;
    std::wstring base = fileName;
    // The cuts run one after another, so a double extension goes completely: "a.tga.png" becomes
    // "a.tga" and then "a".
    CutAtLast(base, L".png");
    CutAtLast(base, L".jpg");
    CutAtLast(base, L".tga");
    // Pictures are nearly always PNGs in an archive: asking for that first
    // spares the disk lookups a bare name costs.
    if (ExistsWithAny(base, {L".png", L"", L".jpg", L".tga"})) {
        valid = true;
        return;
    }
    // The "_" companion (dir/_name) holds pictures kept beside their masks;
    // it is never a JPEG.
    for (wchar_t& c : base)
        if (c == L'\\') c = L'/';
    // Backslashes are already slashes here, so one search finds either separator. "dir/name"
    // becomes "dir/_name", and a name without a folder gets the "_" in front.
    const size_t slash = base.rfind(L'/');
    base.insert(slash == std::wstring::npos ? 0 : slash + 1, L"_");
    valid = ExistsWithAny(base, {L".png", L"", L".tga"});
}

bool engImage::Load() {
    if (!valid) return false;
    if (loaded) return true;
    // Without an engine the image stays valid, so a later call can still succeed.
    if (!g_Engine) return false;
    if (pixelImage != -1)
        texture = g_Engine->CreateTextureFromImage(pixelImage, 0);
    else if (!fileName.empty())
        texture = g_Engine->LoadTexture(fileName.c_str(), 0);
    // Handle 0 is a usable texture; only negative values mean failure.
    if (texture >= 0) {
        loaded = true;
        g_Engine->GetTextureSize(texture, &size.x, &size.y);
        return true;
    }
    texture = -1;
    // Clearing valid makes later draws return at the first check, so a bad file is tried and
    // logged once until Init finds it again.
    valid = false;
    std::wstring text = L"Can't precache inited image '%1'";
    FormatArg(text, fileName);
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, text));
    return false;
}

// Keeps valid and the source, so the next draw loads the texture again.
void engImage::Unload() {
    if (!loaded) return;
    loaded = false;
    if (g_Engine) g_Engine->DropTexture(texture);
    texture = -1;
}

// For a managed image this runs twice. The outer call drops the pixel image and asks the manager,
// which clears managed and calls back; the inner call then takes the other branch and frees the
// texture. Afterwards the image is off the manager's list, and the manager no longer deletes it.
void engImage::Release() {
    if (pixelImage != -1) {
        if (g_Engine) g_Engine->DropImage(pixelImage);
        // Reset at once so that the nested call does not drop the same handle again.
        pixelImage = -1;
    }
    if (managed) {
        // The manager unregisters the image and calls Release again.
        manager->ReleaseImage(this);
        managed = false;
    } else {
        valid = false;
        Unload();
        fileName.clear();
    }
    size = vec2<int>();
}

// Passing -1 leaves the image with no source, and so not valid.
void engImage::SetImage(int handle) {
    if (handle == pixelImage) return;
    // Must come before the new handle is stored, because Release drops whatever pixelImage holds.
    Release();
    fileName.clear();
    pixelImage = handle;
    if (handle != -1 && g_Engine) g_Engine->GrabImage(handle);
    Init();
}

// An image that is not loaded needs no update, since Load builds its texture from the pixel image.
void engImage::RefreshTexture() {
    if (pixelImage != -1 && loaded && g_Engine) g_Engine->UpdateTextureFromImage(texture, pixelImage);
}

int engImage::GetTexture() {
    Load();
    return texture;
}

void engImage::PlaceQuad(QuadVertices& out, const Matrix3& m, const vec2<float>& c, float w, float h, float u0,
                         float v0, float u1, float v1, int flags) {
    // Mirroring swaps texture coordinates and leaves the corners in place, so the vertex order is
    // the same for all flags.
    if (flags & 1) std::swap(u0, u1);
    if (flags & 2) std::swap(v0, v1);
    const float hw = w * 0.5f;
    const float hh = h * 0.5f;
    // The order is (left, top), (right, top), (right, bottom), (left, bottom) before the
    // transform. With c = (10, 10), w = 4 and h = 2 the corners are (8, 9), (12, 9), (12, 11) and
    // (8, 11).
    const float corners[4][4] = {{c.x - hw, c.y - hh, u0, v0},
                                 {c.x + hw, c.y - hh, u1, v0},
                                 {c.x + hw, c.y + hh, u1, v1},
                                 {c.x - hw, c.y + hh, u0, v1}};
    for (int i = 0; i < 4; ++i) {
        out.vertices[i].x = m.TransformX(corners[i][0], corners[i][1]);
        out.vertices[i].y = m.TransformY(corners[i][0], corners[i][1]);
        out.vertices[i].u = corners[i][2];
        out.vertices[i].v = corners[i][3];
    }
}

// The caller must have loaded the image, because size and texture are filled in by Load. The
// texture coordinates 0 to 1 cover the whole texture.
bool engImage::BuildQuad(const Matrix3& m, const vec2<float>& c, QuadVertices& out, int flags) {
    PlaceQuad(out, m, c, static_cast<float>(size.x), static_cast<float>(size.y), 0.0f, 0.0f, 1.0f, 1.0f, flags);
    out.texture = texture;
    return true;
}

// ---- Draw forms ------------------------------------------------------------------------

bool engImage::Draw(const vec2<float>& p, int flags) { return Draw(p.x, p.y, flags); }
// Goes to the integer form, which converts and calls the virtual float form, so an override of
// that one takes effect here too.
bool engImage::Draw(const vec2<int>& p, int flags) { return Draw(p.x, p.y, flags); }

bool engImage::Draw(float x, float y, int flags) {
    if (!Load()) return false;
    g_Engine->DrawTexture(texture, x, y, flags);
    return true;
}

bool engImage::Draw(int x, int y, int flags) { return Draw(static_cast<float>(x), static_cast<float>(y), flags); }

bool engImage::DrawRotated(const vec2<float>& p, float angle, int flags) { return DrawRotated(p.x, p.y, angle, flags); }

// Uses the engine's rotate-and-scale call with both scales at 1.
bool engImage::DrawRotated(float x, float y, float angle, int flags) {
    if (!Load()) return false;
    g_Engine->DrawTextureRotated(texture, x, y, angle, 1.0f, 1.0f, flags);
    return true;
}

bool engImage::DrawTransformed(const vec2<float>& p, float angle, const vec2<float>& scale, const vec2<float>& pivot,
                               int flags) {
    return DrawTransformed(p.x, p.y, angle, scale, pivot, flags);
}

bool engImage::DrawRotatedScaled(const vec2<float>& p, float angle, const vec2<float>& scale, int flags) {
    return DrawRotatedScaled(p.x, p.y, angle, scale, flags);
}

bool engImage::DrawTransformed(float x, float y, float angle, const vec2<float>& scale, const vec2<float>& pivot,
                               int flags) {
    if (!Load()) return false;
    g_Engine->DrawTextureTransformed(texture, x, y, angle, scale.x, scale.y, pivot.x, pivot.y, flags);
    return true;
}

bool engImage::DrawRotatedScaled(float x, float y, float angle, const vec2<float>& scale, int flags) {
    if (!Load()) return false;
    g_Engine->DrawTextureRotated(texture, x, y, angle, scale.x, scale.y, flags);
    return true;
}

bool engImage::DrawRegion(const vec2<float>& p, const ImageRect& rect, int flags) {
    return DrawRegion(p.x, p.y, rect, flags);
}

bool engImage::DrawRegion(const vec2<int>& p, const ImageRect& rect, int flags) {
    return DrawRegion(p.x, p.y, rect, flags);
}

bool engImage::DrawRegion(float x, float y, const ImageRect& r, int flags) {
    if (!Load()) return false;
    g_Engine->DrawTextureRegion(texture, x, y, r.x, r.y, r.width, r.height, flags);
    return true;
}

bool engImage::DrawRegion(int x, int y, const ImageRect& rect, int flags) {
    return DrawRegion(static_cast<float>(x), static_cast<float>(y), rect, flags);
}

bool engImage::DrawRegionRotated(const vec2<float>& p, float angle, const ImageRect& rect, int flags) {
    return DrawRegionRotated(p.x, p.y, angle, rect, flags);
}

bool engImage::DrawRegionRotated(float x, float y, float angle, const ImageRect& r, int flags) {
    if (!Load()) return false;
    g_Engine->DrawTextureRegionRotated(texture, x, y, angle, 1.0f, 1.0f, r.x, r.y, r.width, r.height, flags);
    return true;
}

bool engImage::DrawRegionTransformed(const vec2<float>& p, float angle, const vec2<float>& scale,
                                     const vec2<float>& pivot, const ImageRect& rect, int flags) {
    return DrawRegionTransformed(p.x, p.y, angle, scale, pivot, rect, flags);
}

bool engImage::DrawRegionRotatedScaled(const vec2<float>& p, float angle, const vec2<float>& scale,
                                       const ImageRect& rect, int flags) {
    return DrawRegionRotatedScaled(p.x, p.y, angle, scale, rect, flags);
}

bool engImage::DrawRegionTransformed(float x, float y, float angle, const vec2<float>& scale, const vec2<float>& pivot,
                                     const ImageRect& r, int flags) {
    if (!Load()) return false;
    g_Engine->DrawTextureRegionTransformed(texture, x, y, angle, scale.x, scale.y, pivot.x, pivot.y, r.x, r.y, r.width,
                                           r.height, flags);
    return true;
}

bool engImage::DrawRegionRotatedScaled(float x, float y, float angle, const vec2<float>& scale, const ImageRect& r,
                                       int flags) {
    if (!Load()) return false;
    g_Engine->DrawTextureRegionRotated(texture, x, y, angle, scale.x, scale.y, r.x, r.y, r.width, r.height, flags);
    return true;
}

bool engImage::Draw(const engTransform& t, int flags) {
    if (!Load()) return false;
    g_Engine->DrawTextureRotated(texture, t.GetPosition().x, t.GetPosition().y, t.GetAngle(), t.GetScale().x,
                                 t.GetScale().y, flags);
    return true;
}

// ---- engImageData --------------------------------------------------------------------------

engImageData::engImageData(const std::wstring& name) { SetFileName(name); }

engImageData::~engImageData() { Release(); }

// Unlike engImage, this opens the picture immediately. Without an engine the handle is -1 and Init
// leaves the object not valid.
void engImageData::SetFileName(const std::wstring& name) {
    Release();
    // Set after Release, which clears the name of a valid picture.
    fileName = name;
    pixelImage = g_Engine ? g_Engine->LoadImage(name.c_str()) : -1;
    Init();
}

void engImageData::Init() {
    if (valid) return;
    valid = pixelImage >= 0;
    // A handle of 0 or more can only have come from g_Engine, so the pointer is not tested again.
    if (valid) g_Engine->GetImageSize(pixelImage, &size.x, &size.y);
}

void engImageData::Release() {
    if (!valid) return;
    // However many locks are open, the engine was locked once and is unlocked once, before the
    // image is dropped.
    if (lockCount > 0 && g_Engine) g_Engine->UnlockImage(pixelImage);
    pixels = nullptr;
    lockCount = 0;
    valid = false;
    if (g_Engine) g_Engine->DropImage(pixelImage);
    pixelImage = -1;
    size = vec2<int>();
    fileName.clear();
}

// The pointer stays usable until the outermost Unlock. Two nested locks take the count through 1,
// 2, 1, 0, and the engine sees one lock and one unlock.
uint32_t* engImageData::Lock() {
    if (!valid) return nullptr;
    if (lockCount == 0) {
        pixels = static_cast<uint32_t*>(g_Engine->LockImage(pixelImage));
        // The count is still 0 here, so a failed Lock needs no matching Unlock.
        if (!pixels) return nullptr;
    }
    ++lockCount;
    return pixels;
}

void engImageData::Unlock() {
    // A surplus Unlock is ignored, which keeps the count from going negative.
    if (!valid || lockCount < 1) return;
    if (--lockCount == 0) {
        g_Engine->UnlockImage(pixelImage);
        pixels = nullptr;
    }
}

// Locks and unlocks around each read. A caller reading many pixels can hold its own Lock, so that
// the calls here only change the count.
TBaseColor<int> engImageData::GetPixel(const vec2<int>& p) {
    if (!valid || p.x < 0 || p.x >= size.x || p.y < 0 || p.y >= size.y) return TBaseColor<int>();
    const uint32_t* data = Lock();
    if (!data) return TBaseColor<int>();
    // Rows follow one another without a gap: in a picture 100 wide, (3, 2) is entry 203. The value
    // is copied before Unlock, which may end access to the pixels.
    const uint32_t pixel = data[static_cast<size_t>(size.x) * p.y + p.x];
    Unlock();
    return TBaseColor<int>(pixel);
}

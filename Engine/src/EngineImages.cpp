// Images and textures: the image and texture tables, device re-creation and
// the texture dump.
#include <irrlicht.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "EngineImpl.h"
#include "ImageCopy.h"
#include "PictureDecoder.h"

using irr::video::ECOLOR_FORMAT;
using irr::video::IImage;
using irr::video::ITexture;

namespace {

// Names of made textures count up for the life of the process.
int g_createdCounter = 0;
// CreateRenderTarget raises this only once the target exists, so a failed attempt leaves its
// number to the next one. g_createdCounter rises earlier, before the texture is made, and may
// therefore skip numbers.
int g_targetCounter = 0;

// Rounds up: 600 gives 1024, 1024 stays 1024, and 0 gives 1. The second half of the loop test
// stops at the top bit, because one more shift would make power 0 and the loop would not end.
uint32_t NextPowerOfTwo(uint32_t value) {
    uint32_t power = 1;
    while (power < value && power < 0x80000000u) power <<= 1;
    return power;
}

// Rounds down: 700 gives 512, since 256 is not above 350 but 512 is. Comparing with half the value
// keeps the shift from overflowing. For 0 the result is 1, but the calls below pass only values
// above 64.
uint32_t LargestPowerOfTwoNotAbove(uint32_t value) {
    uint32_t power = 1;
    while (power <= value / 2) power <<= 1;
    return power;
}

// Four bytes are counted for each pixel. The 64-bit arithmetic keeps 65536 by 65536 at 17179869184
// bytes, where 32 bits would wrap to 0.
bool SizeAllowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width * height * 4 <= picture::kMaxBytes;
}

// Logical size of a picture found under an "@hd" or "@sd" file.
void ApplyVariant(int variant, int32_t* width, int32_t* height) {
    // An "@hd" picture of 101 pixels counts as 50, an "@sd" one of 50 as 100. Just the reported
    // size changes; texture coordinates are worked out from the real pixels.
    if (variant == IEngine::SCALE_HD) {
        *width = static_cast<int32_t>(static_cast<uint32_t>(*width) >> 1);
        *height = static_cast<int32_t>(static_cast<uint32_t>(*height) >> 1);
    } else if (variant == IEngine::SCALE_SD) {
        *width *= 2;
        *height *= 2;
    }
}

// The load flags share one pointer-sized field with the user data of render targets. The result is
// a number in disguise and must not be dereferenced.
void* FlagsPointer(int flags) { return reinterpret_cast<void*>(static_cast<intptr_t>(flags)); }
// Reverses FlagsPointer. It makes sense only for entries that stored flags, which is why
// ResumeGraphics applies it to plain and split textures and not to targets.
int PointerFlags(void* pointer) { return static_cast<int>(reinterpret_cast<intptr_t>(pointer)); }

}  // namespace

namespace imagecopy {

// Makes an image of the given size in the source's format with sourceRect at its top-left corner
// and zeros elsewhere. The source keeps its reference, and the caller must drop the result. Null
// means the size was refused or the image could not be made.
IImage* CopyIntoNewImage(irr::video::IVideoDriver* driver, IImage* source, uint32_t width, uint32_t height,
                         const irr::core::rect<irr::s32>& sourceRect) {
    if (!SizeAllowed(width, height)) return nullptr;
    IImage* image = driver->createImage(source->getColorFormat(), irr::core::dimension2du(width, height));
    if (!image) return nullptr;
    // Only what the copy leaves is cleared: the right of the copied rows and
    // the rows below them. The copy is known to write its whole rectangle
    // only between 32-bit images and from inside the source; else all is
    // cleared first.
    const irr::core::dimension2du from = source->getDimension();
    if (auto* bytes = static_cast<uint8_t*>(image->lock())) {
        const size_t pitch = image->getPitch();
        const size_t bytesPerPixel = image->getBytesPerPixel();
        const bool inside = source->getColorFormat() == irr::video::ECF_A8R8G8B8 && sourceRect.UpperLeftCorner.X >= 0 &&
                            sourceRect.UpperLeftCorner.Y >= 0 &&
                            sourceRect.LowerRightCorner.X <= static_cast<irr::s32>(from.Width) &&
                            sourceRect.LowerRightCorner.Y <= static_cast<irr::s32>(from.Height) &&
                            sourceRect.getWidth() > 0 && sourceRect.getHeight() > 0;
        // Zero coverage turns the clearing below into a full one: the row loop does not run and
        // the final memset starts at the first byte.
        const uint32_t coveredW = inside ? std::min<uint32_t>(static_cast<uint32_t>(sourceRect.getWidth()), width) : 0;
        const uint32_t coveredH =
            inside ? std::min<uint32_t>(static_cast<uint32_t>(sourceRect.getHeight()), height) : 0;
        const size_t coveredBytes = static_cast<size_t>(coveredW) * bytesPerPixel;
        // For a 300 by 200 rectangle in a 512 by 256 image of 4-byte pixels, each of the first 200
        // rows keeps its first 1200 bytes for the copy and has the rest of its pitch zeroed. The
        // memset after the loop takes rows 200 to 255.
        for (uint32_t y = 0; y < coveredH; ++y) std::memset(bytes + y * pitch + coveredBytes, 0, pitch - coveredBytes);
        std::memset(bytes + coveredH * pitch, 0, image->getImageDataSizeInBytes() - coveredH * pitch);
    }
    image->unlock();
    // This has to follow the clearing, which wipes the entire image whenever the rectangle did not
    // count as covered.
    source->copyTo(image, irr::core::position2di(0, 0), sourceRect, nullptr);
    return image;
}

}  // namespace imagecopy

namespace {

using imagecopy::CopyIntoNewImage;

// Puts the whole source at the top left of a larger image, so the free space lies right and below.
// That is why the callers give the texture coordinates w / paddedW and h / paddedH. The source is
// not dropped.
IImage* PaddedImage(irr::video::IVideoDriver* driver, IImage* source, uint32_t width,
                    uint32_t height) {
    const irr::core::dimension2du size = source->getDimension();
    return CopyIntoNewImage(driver, source, width, height,
                            irr::core::rect<irr::s32>(0, 0, static_cast<irr::s32>(size.Width),
                                                      static_cast<irr::s32>(size.Height)));
}

// The image itself when it is 32-bit ARGB; else a converted copy, and the
// original is dropped. Null when the copy cannot be made.
IImage* ToArgb(irr::video::IVideoDriver* driver, IImage* image) {
    if (image->getColorFormat() == irr::video::ECF_A8R8G8B8) return image;
    IImage* copy = driver->createImage(irr::video::ECF_A8R8G8B8, image->getDimension());
    if (copy) image->copyTo(copy, irr::core::position2di(0, 0));
    // Dropped even if the copy failed, so a caller must replace its pointer with the result and
    // has nothing left to release when that is null.
    image->drop();
    return copy;
}

// The pitch is in bytes, so it is added before the cast to pixels. The image must be 32-bit, and
// pixels must come from locking that same image.
uint32_t* ArgbRow(IImage* image, uint8_t* pixels, uint32_t y) {
    return reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * image->getPitch());
}

}  // namespace

// ---- Lookups and limits --------------------------------------------------------

bool EngineImpl::IsImageLive(int image) const {
    // The range tests come first so that the table is read only with a valid index. A live entry
    // can still have a null image, as between SuspendGraphics and ResumeGraphics, so callers test
    // that pointer separately.
    return image >= 0 && static_cast<size_t>(image) < images_.size() &&
           images_[static_cast<size_t>(image)].refCount >= 1;
}

bool EngineImpl::IsTextureLive(int texture) const {
    // Live does not mean that a driver texture exists: a split picture has none of its own, and
    // SuspendGraphics takes the others away while their counts stay.
    return texture >= 0 && static_cast<size_t>(texture) < textures_.size() &&
           textures_[static_cast<size_t>(texture)].refCount >= 1;
}

// Settles the limits in steps: the recorded values, else the driver's, else 65536, and finally the
// cap in textureSizeLimit_. Each output pointer may be null.
void EngineImpl::TextureLimits(uint32_t* maxWidth, uint32_t* maxHeight, bool* nonSquare) const {
    uint32_t width = maxTextureWidth_;
    uint32_t height = maxTextureHeight_;
    bool anyShape = nonSquareTextures_;
    // Before the limits are recorded for a device, ask its driver.
    if ((width == 0 || height == 0) && driver_) {
        const irr::core::dimension2du size = driver_->getMaxTextureSize();
        width = size.Width;
        height = size.Height;
        anyShape = driver_->queryFeature(irr::video::EVDF_TEXTURE_NSQUARE);
    }
    if (width == 0) width = 0x10000;
    if (height == 0) height = 0x10000;
    // A cap of 0 means no cap, and it can only lower a limit: 8192 with a cap of 4096 becomes
    // 4096, while 2048 stays.
    if (textureSizeLimit_ != 0) {
        width = std::min(width, textureSizeLimit_);
        height = std::min(height, textureSizeLimit_);
    }
    if (maxWidth) *maxWidth = width;
    if (maxHeight) *maxHeight = height;
    if (nonSquare) *nonSquare = anyShape;
}

// Gives the power-of-two size that holds the picture: 300 by 200 becomes 512 by 256, or 512 by 512
// if the device wants squares. The maximum is not applied here; LoadTextureFile compares the
// result with it to decide whether to split.
void EngineImpl::PaddedTextureSize(uint32_t width, uint32_t height, uint32_t* paddedWidth,
                                   uint32_t* paddedHeight) const {
    bool nonSquare = true;
    TextureLimits(nullptr, nullptr, &nonSquare);
    uint32_t w = NextPowerOfTwo(width);
    uint32_t h = NextPowerOfTwo(height);
    if (!nonSquare) w = h = std::max(w, h);
    if (paddedWidth) *paddedWidth = w;
    if (paddedHeight) *paddedHeight = h;
}

// Estimates memory from the top-level size and format; mip-maps are not counted. The same figure
// is added when a texture is made and subtracted when it goes, so changing it between the two
// would upset textureMemory_. Null and unlisted formats count as 0.
int32_t EngineImpl::TextureBytes(const ITexture* texture) {
    if (!texture) return 0;
    int64_t perPixel = 0;
    switch (texture->getColorFormat()) {
        case irr::video::ECF_R8G8B8: perPixel = 3; break;
        case irr::video::ECF_A8R8G8B8:
        case irr::video::ECF_G16R16F:
        case irr::video::ECF_R32F: perPixel = 4; break;
        case irr::video::ECF_A16B16G16R16F:
        case irr::video::ECF_G32R32F: perPixel = 8; break;
        case irr::video::ECF_A32B32G32R32F: perPixel = 16; break;
        case irr::video::ECF_A1R5G5B5:
        case irr::video::ECF_R5G6B5:
        case irr::video::ECF_R16F: perPixel = 2; break;
        default: perPixel = 0; break;
    }
    const irr::core::dimension2du size = texture->getSize();
    // Multiplied in 64 bits and then capped at INT32_MAX. A 1024 by 512 texture of 4-byte pixels
    // gives 2097152.
    const int64_t bytes = static_cast<int64_t>(size.Width) * size.Height * perPixel;
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

const wchar_t* EngineImpl::ColorFormatName(const ITexture* texture) {
    // The order must follow the numbering of Irrlicht's ECOLOR_FORMAT from 0 to 9, because the
    // format value is the index.
    static const wchar_t* const kNames[] = {L"A1R5G5B5", L"R5G6B5", L"R8G8B8", L"A8R8G8B8",
                                            L"R16F", L"G16R16F", L"A16B16G16R16F", L"R32F",
                                            L"G32R32F", L"A32B32G32R32F"};
    if (!texture) return L"";
    const int format = static_cast<int>(texture->getColorFormat());
    if (format < 0 || format > 9) return L"";
    return kNames[format];
}

// Returns the lowest slot with a count of 0 but does not reserve it, so the caller must set
// refCount before the next search. The skip argument protects a slot that is being filled while
// its count is still 0.
int EngineImpl::FindFreeTexture(int skip) const {
    for (size_t i = 0; i < textures_.size(); ++i)
        if (textures_[i].refCount == 0 && static_cast<int>(i) != skip) return static_cast<int>(i);
    return INVALID_HANDLE;
}

int EngineImpl::FindLoadedTexture(const std::wstring& name) const {
    auto found = textureNames_.find(NameHash(name.c_str()));
    if (found == textureNames_.end()) return INVALID_HANDLE;
    // Different names can share a hash, so the stored name is compared as well; the hash alone
    // would hand out the wrong picture.
    for (int32_t handle : found->second)
        if (IsTextureLive(handle) && textures_[static_cast<size_t>(handle)].name == name)
            return handle;
    return INVALID_HANDLE;
}

namespace {

void EraseHandle(std::unordered_map<uint32_t, std::vector<int32_t>>& map, uint32_t key,
                 int32_t handle) {
    auto found = map.find(key);
    // An absent key is normal: DropTexture calls this for every texture it frees, including made
    // ones whose names were not entered in the map.
    if (found == map.end()) return;
    std::vector<int32_t>& handles = found->second;
    handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
    // Empty lists are removed, so the map does not grow with each name ever loaded.
    if (handles.empty()) map.erase(found);
}

// As with textures, the slot is merely found, not taken: it counts as free until an entry with a
// refCount is stored there.
int FreeImageSlot(const std::vector<EngineImageEntry>& images) {
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i].refCount == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace

// ---- Image files ----------------------------------------------------------------

IImage* EngineImpl::FindImageFile(const std::wstring& name, int* variant) {
    *variant = SCALE_NORMAL;
    if (!driver_) return nullptr;
    std::wstring found = name;
    // The name is tried exactly as given before anything is appended to it.
    irr::io::IReadFile* file = OpenReadFile(name);
    // Does nothing once a file is open, so the first match wins and the order of the calls is the
    // order of preference.
    const auto tryName = [this, &file, &found](const std::wstring& candidate) {
        if (file) return;
        file = OpenReadFile(candidate);
        if (file) found = candidate;
    };
    if (scaleMode_ == SCALE_HD || scaleMode_ == SCALE_SD) {
        const wchar_t* tag = scaleMode_ == SCALE_HD ? L"@hd" : L"@sd";
        for (const wchar_t* extension : {L".png", L".jpg", L".tga"})
            tryName(name + tag + extension);
        if (file) *variant = scaleMode_;
    }
    for (const wchar_t* extension : {L".png", L".jpg", L".tga"}) tryName(name + extension);
    if (!file) return nullptr;

    // Decoded from memory: the whole file is read once.
    std::string bytes;
    const bool read = ReadWholeFile(file, bytes);
    // The file is finished with here whether or not the read worked, so none of the returns below
    // has to release it.
    file->drop();
    picture::Picture decoded;
    // The TGA test looks at the name that was really opened, since the extension may have been
    // appended above. TGA files carry no signature at their start, so the ending has to tell.
    const picture::Result result =
        read ? picture::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               picture::HasTgaEnding(WideToUtf8String(found).c_str()), decoded)
             : picture::Result::Unreadable;
    // Kept apart from the other failures because the dimensions are known here and can go into the
    // log.
    if (result == picture::Result::TooLarge) {
        LogMessage(L"LoadImage() Can't load image '%ls' of size %ux%u", name.c_str(),
                   decoded.width, decoded.height);
        return nullptr;
    }
    if (result != picture::Result::Ok) {
        LogMessage(L"LoadImage() Can't load image '%ls' (unreadable or damaged)", name.c_str());
        return nullptr;
    }
    // The image takes the pixels over and frees them with delete[].
    return driver_->createImageFromData(irr::video::ECF_A8R8G8B8,
                                        irr::core::dimension2du(decoded.width, decoded.height),
                                        decoded.pixels.release(), true, true);
}

IImage* EngineImpl::LoadImageFile(const std::wstring& name, int* variant) {
    // The mask's name is the picture's with an underscore before its last part: "gfx/hero" looks
    // for "gfx/_hero", and "hero" for "_hero".
    std::wstring maskName = name;
    const size_t slash = name.rfind(L'/');
    maskName.insert(slash == std::wstring::npos ? 0 : slash + 1, L"_");

    int imageVariant = SCALE_NORMAL;
    int maskVariant = SCALE_NORMAL;
    IImage* image = FindImageFile(name, &imageVariant);
    IImage* mask = FindImageFile(maskName, &maskVariant);
    *variant = imageVariant;
    if (!mask) return image;

    mask = ToArgb(driver_, mask);
    // A mask that could not be converted has already been dropped by ToArgb, and the picture is
    // used without it.
    if (!mask) return image;
    const irr::core::dimension2du maskSize = mask->getDimension();
    uint8_t* maskPixels = static_cast<uint8_t*>(mask->lock());
    for (uint32_t y = 0; y < maskSize.Height; ++y) {
        uint32_t* row = ArgbRow(mask, maskPixels, y);
        for (uint32_t x = 0; x < maskSize.Width; ++x) {
            const uint32_t c = row[x];
            // The mask's brightness becomes opacity and its own alpha is ignored. A pixel
            // 0xFF804020 averages (128 + 64 + 32) / 3 = 74, so it is stored as 0x4AFFFFFF.
            const uint32_t grey = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
            row[x] = (grey << 24) | 0x00FFFFFFu;
        }
    }
    mask->unlock();

    // With a mask and no picture the mask itself is the result: white everywhere, with the grey
    // values as opacity.
    if (!image) {
        *variant = maskVariant;
        return mask;
    }
    // Sizes must match pixel for pixel. The two files are looked up separately, so one may be
    // found in a scaled version and the other not; the picture then goes out unmasked.
    if (image->getDimension() != maskSize) {
        LogMessage(L"LoadImage() Can't set alpha mask for image '%ls'", name.c_str());
        mask->drop();
        return image;
    }
    // A failed conversion leaves image null with the original already released. The mask is still
    // dropped below, and the caller receives null.
    image = ToArgb(driver_, image);
    if (image) {
        uint8_t* pixels = static_cast<uint8_t*>(image->lock());
        for (uint32_t y = 0; y < maskSize.Height; ++y) {
            uint32_t* row = ArgbRow(image, pixels, y);
            const uint32_t* alpha = ArgbRow(mask, maskPixels, y);
            // The picture's alpha is replaced, not multiplied: 0x80112233 under a mask pixel
            // 0x4AFFFFFF becomes 0x4A112233.
            for (uint32_t x = 0; x < maskSize.Width; ++x)
                row[x] = (row[x] & 0x00FFFFFFu) | (alpha[x] & 0xFF000000u);
        }
        image->unlock();
    }
    mask->drop();
    return image;
}

// ---- Images -----------------------------------------------------------------------

int EngineImpl::LoadImage(const wchar_t* path) {
    if (!driver_ || !path) return INVALID_HANDLE;
    // The slot is looked for first, so a full table costs no file access or decoding.
    const int slot = FreeImageSlot(images_);
    if (slot < 0) return INVALID_HANDLE;
    // The variant is not applied to images: their size is the true pixel size, whereas textures
    // report a halved or doubled one.
    int variant = SCALE_NORMAL;
    IImage* image = LoadImageFile(NormalizedPath(path), &variant);
    if (!image) return INVALID_HANDLE;
    EngineImageEntry& entry = images_[static_cast<size_t>(slot)];
    entry.refCount = 1;
    entry.name = path;
    entry.width = static_cast<int32_t>(image->getDimension().Width);
    entry.height = static_cast<int32_t>(image->getDimension().Height);
    // The entry takes over the reference from LoadImageFile; DropImage or SuspendGraphics gives it
    // back.
    entry.image = image;
    entry.savedPixels.clear();
    return slot;
}

namespace {

// Takes over the caller's reference and starts the count at 1. The slot must be free, because an
// image already held there would be overwritten without being dropped.
int StoreImage(std::vector<EngineImageEntry>& images, int slot, IImage* image) {
    EngineImageEntry& entry = images[static_cast<size_t>(slot)];
    entry.refCount = 1;
    entry.name.clear();
    entry.width = static_cast<int32_t>(image->getDimension().Width);
    entry.height = static_cast<int32_t>(image->getDimension().Height);
    entry.image = image;
    entry.savedPixels.clear();
    return slot;
}

}  // namespace

int EngineImpl::CreateImageFromTexture(int texture, int x, int y, int width, int height) {
    if (!driver_ || width <= 0 || height <= 0 || !IsTextureLive(texture)) return INVALID_HANDLE;
    ITexture* source = textures_[static_cast<size_t>(texture)].texture;
    if (!source) return INVALID_HANDLE;
    const int slot = FreeImageSlot(images_);
    if (slot < 0) return INVALID_HANDLE;

    // Only what lies inside the driver texture is copied: the library's own
    // copy reads past the texture's pixels for rectangles that reach out.
    const irr::core::dimension2du size = source->getSize();
    // Sums are made in 64 bits so that x + width cannot overflow. With x = -10 and width = 50 the
    // copy runs from 0 to 40, so the image is 40 pixels wide, not 50.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + width, size.Width);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + height, size.Height);
    if (right <= left || bottom <= top) return INVALID_HANDLE;
    const ECOLOR_FORMAT format = source->getColorFormat();
    const uint32_t bytesPerPixel = IImage::getBitsPerPixelFromFormat(format) / 8;
    // Formats without whole bytes per pixel cannot be copied by the row arithmetic below.
    if (bytesPerPixel == 0) return INVALID_HANDLE;

    const auto* pixels = static_cast<const uint8_t*>(source->lock(irr::video::ETLM_READ_ONLY));
    IImage* image = nullptr;
    if (pixels) {
        image = driver_->createImage(
            format, irr::core::dimension2du(static_cast<irr::u32>(right - left),
                                            static_cast<irr::u32>(bottom - top)));
    }
    if (image) {
        auto* target = static_cast<uint8_t*>(image->lock());
        const size_t rowBytes = static_cast<size_t>(right - left) * bytesPerPixel;
        // Copied row by row, since the pitch of the texture and that of the image may differ; each
        // side uses its own.
        for (int64_t row = top; row < bottom; ++row)
            std::memcpy(target + static_cast<size_t>(row - top) * image->getPitch(),
                        pixels + static_cast<size_t>(row) * source->getPitch() +
                            static_cast<size_t>(left) * bytesPerPixel,
                        rowBytes);
        image->unlock();
    }
    // Reached on success and on failure alike, so the texture does not stay locked when no image
    // could be made.
    source->unlock();
    // Handed out as every image is, whatever the texture's own format.
    if (image) image = ToArgb(driver_, image);
    if (!image) return INVALID_HANDLE;
    return StoreImage(images_, slot, image);
}

int EngineImpl::CreateImage(int width, int height) {
    if (!driver_ || width <= 0 || height <= 0) return INVALID_HANDLE;
    // Non-positive sizes were refused above, before these casts, which would turn -1 into a huge
    // number.
    if (!SizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
        return INVALID_HANDLE;
    const int slot = FreeImageSlot(images_);
    if (slot < 0) return INVALID_HANDLE;
    IImage* image = driver_->createImage(
        irr::video::ECF_A8R8G8B8,
        irr::core::dimension2du(static_cast<irr::u32>(width), static_cast<irr::u32>(height)));
    if (!image) return INVALID_HANDLE;
    return StoreImage(images_, slot, image);
}

// Returns the new count for a live image and 0 for a dead one. A negative handle comes back
// unchanged, so INVALID_HANDLE passes through and must not be taken for a count.
int EngineImpl::GrabImage(int image) {
    if (image < 0) return image;
    if (!IsImageLive(image)) return 0;
    return ++images_[static_cast<size_t>(image)].refCount;
}

void EngineImpl::DropImage(int image) {
    if (!IsImageLive(image)) return;
    EngineImageEntry& entry = images_[static_cast<size_t>(image)];
    // Only the last reference goes further. Once the count is 0, FreeImageSlot may hand the slot
    // out again, and the old handle would then name a different image.
    if (--entry.refCount > 0) return;
    if (entry.image) entry.image->drop();
    entry.image = nullptr;
    entry.savedPixels.clear();
    // clear alone keeps the capacity, so this is what gives the saved pixels' memory back.
    entry.savedPixels.shrink_to_fit();
}

void* EngineImpl::LockImage(int image) {
    if (!IsImageLive(image)) return nullptr;
    IImage* pixels = images_[static_cast<size_t>(image)].image;
    // The pointer belongs to the image and dies with it, be it through the last DropImage or
    // through SuspendGraphics.
    return pixels ? pixels->lock() : nullptr;
}

void EngineImpl::UnlockImage(int image) {
    if (!IsImageLive(image)) return;
    if (IImage* pixels = images_[static_cast<size_t>(image)].image) pixels->unlock();
}

bool EngineImpl::GetImageSize(int image, int* width, int* height) {
    if (!IsImageLive(image)) return false;
    // Read from the entry and not from the image, so the size stays available while graphics are
    // suspended.
    const EngineImageEntry& entry = images_[static_cast<size_t>(image)];
    if (width) *width = entry.width;
    if (height) *height = entry.height;
    return true;
}

namespace {

// Copies (x, y, w, h) of source to (dx, dy) of destination, cut to what lies
// inside both images.
void CopyClipped(IImage* source, IImage* destination, int64_t dx, int64_t dy, int64_t x, int64_t y,
                 int64_t w, int64_t h) {
    const irr::core::dimension2du from = source->getDimension();
    const irr::core::dimension2du to = destination->getDimension();
    // A start outside one image is moved to its edge, and the other image's start moves by the
    // same amount, so the pixels still line up. With dx = -5, x = 0 and w = 20 the copy becomes x
    // = 5, w = 15, dx = 0.
    if (x < 0) { dx -= x; w += x; x = 0; }
    if (y < 0) { dy -= y; h += y; y = 0; }
    if (dx < 0) { x -= dx; w += dx; dx = 0; }
    if (dy < 0) { y -= dy; h += dy; dy = 0; }
    // These may come out negative when the start lies beyond an edge, which the next test catches
    // before anything is cast to 32 bits.
    w = std::min({w, static_cast<int64_t>(from.Width) - x, static_cast<int64_t>(to.Width) - dx});
    h = std::min({h, static_cast<int64_t>(from.Height) - y, static_cast<int64_t>(to.Height) - dy});
    if (w <= 0 || h <= 0) return;
    // Irrlicht's rectangle takes two corners, hence x + w and y + h in place of the size.
    source->copyTo(destination,
                   irr::core::position2di(static_cast<irr::s32>(dx), static_cast<irr::s32>(dy)),
                   irr::core::rect<irr::s32>(static_cast<irr::s32>(x), static_cast<irr::s32>(y),
                                             static_cast<irr::s32>(x + w),
                                             static_cast<irr::s32>(y + h)),
                   nullptr);
}

}  // namespace

bool EngineImpl::CopyImageRect(int source, int destination, const int position[2],
                               const int rect[4]) {
    if (!IsImageLive(source) || !IsImageLive(destination) || !position || !rect) return false;
    IImage* from = images_[static_cast<size_t>(source)].image;
    IImage* to = images_[static_cast<size_t>(destination)].image;
    if (!from || !to) return false;
    // The rect argument is x, y, width, height, unlike the corner pairs kept in sourceRect. The
    // method returns true even if the clipping leaves nothing to copy.
    CopyClipped(from, to, position[0], position[1], rect[0], rect[1], rect[2], rect[3]);
    return true;
}

bool EngineImpl::CopyImage(int source, int destination, const int position[2]) {
    if (!IsImageLive(source) || !IsImageLive(destination) || !position) return false;
    IImage* from = images_[static_cast<size_t>(source)].image;
    IImage* to = images_[static_cast<size_t>(destination)].image;
    if (!from || !to) return false;
    const irr::core::dimension2du size = from->getDimension();
    // Uses the real size of the source, so the clipping can only cut at the destination's edges
    // here.
    CopyClipped(from, to, position[0], position[1], 0, 0, size.Width, size.Height);
    return true;
}

bool EngineImpl::CopyImageScaled(int source, int destination, int width, int height) {
    if (!IsImageLive(source) || !IsImageLive(destination)) return false;
    IImage* from = images_[static_cast<size_t>(source)].image;
    IImage* to = images_[static_cast<size_t>(destination)].image;
    if (!from || !to) return false;
    // The scaled pixels land in the destination's top-left corner; a size
    // that does not fit there would write past its pixels.
    const irr::core::dimension2du size = to->getDimension();
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > size.Width ||
        static_cast<uint32_t>(height) > size.Height ||
        to->getColorFormat() != irr::video::ECF_A8R8G8B8)
        return false;
    // The destination's own pitch is passed, not width * 4, so that each scaled row begins on a
    // row of the image. Pixels beyond width and height are left as they were.
    from->copyToScaling(to->lock(), static_cast<irr::u32>(width), static_cast<irr::u32>(height),
                        irr::video::ECF_A8R8G8B8, to->getPitch());
    to->unlock();
    return true;
}

bool EngineImpl::CopyImageFiltered(int source, int destination) {
    if (!IsImageLive(source) || !IsImageLive(destination)) return false;
    IImage* from = images_[static_cast<size_t>(source)].image;
    IImage* to = images_[static_cast<size_t>(destination)].image;
    if (!from || !to) return false;
    // Scales to the destination's full size; 0 and false mean no brightness bias and no blending
    // with what is there.
    from->copyToScalingBoxFilter(to, 0, false);
    return true;
}

bool EngineImpl::SaveImage(int image, const wchar_t* path) {
    if (!driver_ || !path || !IsImageLive(image)) return false;
    IImage* pixels = images_[static_cast<size_t>(image)].image;
    const std::string file = WideToUtf8String(path);
    // Catches an empty path as well as one whose conversion yields nothing. Irrlicht picks the
    // picture format by the file's extension.
    if (!pixels || file.empty()) return false;
    return driver_->writeImageToFile(pixels, irr::io::path(file.c_str()));
}

int EngineImpl::TakeScreenshot() {
    if (!driver_) return INVALID_HANDLE;
    const int slot = FreeImageSlot(images_);
    if (slot < 0) return INVALID_HANDLE;
    IImage* shot = driver_->createScreenShot(irr::video::ECF_A8R8G8B8);
    if (!shot) return INVALID_HANDLE;
    // The driver may deliver another format than the one requested, so the result is converted if
    // needed. If that fails, ToArgb has released the shot already.
    shot = ToArgb(driver_, shot);
    if (!shot) return INVALID_HANDLE;
    return StoreImage(images_, slot, shot);
}

// ---- Textures ---------------------------------------------------------------------

namespace {

// Mip-maps on while one texture is made, off again afterwards.
class MipMapScope {
public:
    // The creation flag is a lasting setting of the driver, so leaving it on would give mip-maps
    // to textures made later. Tying it to a scope covers early exits too.
    MipMapScope(irr::video::IVideoDriver* driver, bool on) : driver_(driver), on_(on) {
        if (on_) driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, true);
    }
    ~MipMapScope() {
        // The flag is set to false and not back to an earlier value, so the scope counts on
        // mip-maps being off when it begins.
        if (on_) driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
    }
    // A copy would switch the flag off when it ended, while the first scope still needs it.
    MipMapScope(const MipMapScope&) = delete;
    MipMapScope& operator=(const MipMapScope&) = delete;

private:
    irr::video::IVideoDriver* driver_;
    bool on_;
};

// The four numbers are a corner and a size, not two corners as in partUvRect.
void SetUv(std::array<float, 4>& uv, float left, float top, float width, float height) {
    uv = {left, top, width, height};
}

// The fields every made texture sets; its count, parent and the rest of its
// bookkeeping stay the caller's.
void FillTexture(EngineTextureEntry& entry, int32_t kind, const std::wstring& name, int32_t width,
                 int32_t height, irr::video::ITexture* texture, float uvWidth, float uvHeight,
                 void* flagsOrUserData) {
    entry.kind = kind;
    entry.name = name;
    entry.width = width;
    entry.height = height;
    entry.texture = texture;
    SetUv(entry.uv, 0.0f, 0.0f, uvWidth, uvHeight);
    // Filling an entry forgets its children, so ResumeGraphics has to enter the regions of a
    // reloaded sheet again.
    entry.children.clear();
    entry.flagsOrUserData = flagsOrUserData;
}

}  // namespace

// Makes the driver texture or textures for a file and fills the slot, for both LoadTexture and
// ResumeGraphics. It leaves the slot's refCount, the name map and textureCount_ to them. Memory is
// added here for split pictures; for plain ones the caller adds it.
bool EngineImpl::LoadTextureFile(int slot, const std::wstring& name, int flags) {
    if (!driver_ || slot < 0 || static_cast<size_t>(slot) >= textures_.size()) return false;
    int variant = SCALE_NORMAL;
    IImage* image = LoadImageFile(name, &variant);
    if (!image) return false;

    const uint32_t w = image->getDimension().Width;
    const uint32_t h = image->getDimension().Height;
    uint32_t paddedW = 0;
    uint32_t paddedH = 0;
    PaddedTextureSize(w, h, &paddedW, &paddedH);
    uint32_t maxW = 0;
    uint32_t maxH = 0;
    bool nonSquare = true;
    TextureLimits(&maxW, &maxH, &nonSquare);
    const ECOLOR_FORMAT format = image->getColorFormat();
    if (format == irr::video::ECF_A1R5G5B5 || format == irr::video::ECF_R5G6B5)
        driver_->setTextureCreationFlag(irr::video::ETCF_ALWAYS_16_BIT, true);
    const std::string driverName = WideToUtf8String(name);
    // Share of the padded texture that the picture fills: 300 pixels in 512 give 0.5859375. The
    // true pixel size is used, before any variant changes the reported one.
    const float uvWidth = static_cast<float>(w) / static_cast<float>(paddedW);
    const float uvHeight = static_cast<float>(h) / static_cast<float>(paddedH);
    EngineTextureEntry& entry = textures_[static_cast<size_t>(slot)];
    bool loaded = false;

    // The padded size decides, not the picture's own: with a limit of 4096, a width of 3000 pads
    // to 4096 and fits, while 4100 pads to 8192 and is split.
    if (paddedW > maxW || paddedH > maxH) {
        // A split picture holds no texture itself. Its pixels live in part entries, whose handles
        // are collected in children.
        FillTexture(entry, TEXTURE_SPLIT, name, static_cast<int32_t>(w), static_cast<int32_t>(h),
                    nullptr, uvWidth, uvHeight, FlagsPointer(flags));
        entry.parent = -1;

        int64_t bytes = 0;
        int part = 0;
        bool failed = false;
        // Declared outside the loop because the step adds the height that the body has just
        // chosen.
        uint32_t rowH = 0;
        for (uint32_t y = 0; y < h && !failed; y += rowH) {
            rowH = std::min(maxH, h - y);
            if (rowH > 64 && nonSquare) rowH = LargestPowerOfTwoNotAbove(rowH);
            uint32_t colW = 0;
            for (uint32_t x = 0; x < w && !failed; x += colW, ++part) {
                colW = std::min(maxW, w - x);
                // Strips wider than 64 are cut to a power of two so that they need no padding; the
                // last narrow one is padded instead of being cut further. A width of 1500 with a
                // limit of 1024 gives 1024, 256, 128, 64 and 28, the last in a texture 32 wide.
                if (colW > 64 && nonSquare) colW = LargestPowerOfTwoNotAbove(colW);
                uint32_t partW = NextPowerOfTwo(colW);
                uint32_t partH = NextPowerOfTwo(rowH);
                if (!nonSquare) partW = partH = std::max(partW, partH);
                IImage* piece = CopyIntoNewImage(
                    driver_, image, partW, partH,
                    irr::core::rect<irr::s32>(static_cast<irr::s32>(x), static_cast<irr::s32>(y),
                                              static_cast<irr::s32>(x + colW),
                                              static_cast<irr::s32>(y + rowH)));
                // The number runs on across rows, so every part of a picture gets its own driver
                // name.
                wchar_t partName[kMaxPath + 32];
                std::swprintf(partName, sizeof(partName) / sizeof(partName[0]), L"%ls-part%d",
                              name.c_str(), part);
                ITexture* texture = nullptr;
                if (piece) {
                    texture = driver_->addTexture(
                        irr::io::path(WideToUtf8String(partName).c_str()), piece);
                    piece->drop();
                }
                // On a first load this slot's count is still 0, so without skip the search could
                // return the very entry being filled.
                const int partSlot = texture ? FindFreeTexture(slot) : INVALID_HANDLE;
                // Either the driver made no texture or the table is full. The break ends the inner
                // loop, and failed ends the outer one.
                if (partSlot < 0) {
                    // The picture cannot be held whole: give back what was made.
                    if (texture) driver_->removeTexture(texture);
                    failed = true;
                    break;
                }
                EngineTextureEntry& p = textures_[static_cast<size_t>(partSlot)];
                // Set at once, because the search for the next part would otherwise find this slot
                // free.
                p.refCount = 1;
                p.kind = TEXTURE_PART;
                p.name = partName;
                p.texture = texture;
                p.width = static_cast<int32_t>(colW);
                p.height = static_cast<int32_t>(rowH);
                p.flagsOrUserData = FlagsPointer(flags);
                // Corners in pixels of the source picture; the variant does not change them.
                p.sourceRect = {static_cast<int32_t>(x), static_cast<int32_t>(y),
                                static_cast<int32_t>(x + colW), static_cast<int32_t>(y + rowH)};
                // These numbers lead from whole-picture coordinates to the part's own. For x =
                // 1024, partW = 256 and paddedW = 2048 they are 4 and 8, so the coordinate 0.5
                // gives 0.5 * 8 - 4 = 0, the part's left edge.
                SetUv(p.uv, static_cast<float>(x) / static_cast<float>(partW),
                      static_cast<float>(y) / static_cast<float>(partH),
                      static_cast<float>(paddedW) / static_cast<float>(partW),
                      static_cast<float>(paddedH) / static_cast<float>(partH));
                // The part's corners as fractions of the padded picture: with x = 1024, colW = 256
                // and paddedW = 2048 it reaches from 0.5 to 0.625.
                p.partUvRect = {static_cast<float>(x) / static_cast<float>(paddedW),
                                static_cast<float>(y) / static_cast<float>(paddedH),
                                static_cast<float>(x + colW) / static_cast<float>(paddedW),
                                static_cast<float>(y + rowH) / static_cast<float>(paddedH)};
                p.children.clear();
                // A part does not know its owner; the link runs only from the split entry's
                // children.
                p.parent = -1;
                ApplyVariant(variant, &p.width, &p.height);
                entry.children.insert(partSlot);
                bytes += TextureBytes(texture);
            }
        }
        if (failed) {
            // Takes back each part made so far, both driver texture and slot, so a failed load
            // uses up no handles and adds nothing to textureMemory_.
            for (int32_t handle : entry.children) {
                EngineTextureEntry& p = textures_[static_cast<size_t>(handle)];
                driver_->removeTexture(p.texture);
                p = EngineTextureEntry();
            }
            entry.children.clear();
        } else {
            ApplyVariant(variant, &entry.width, &entry.height);
            // Added here because the split entry has a null texture, from which the callers could
            // not work out the size.
            textureMemory_ += static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
            loaded = true;
        }
        image->drop();
    } else {
        IImage* source = image;
        if (paddedW != w || paddedH != h) {
            // From here source owns a separate image, so the original is dropped at once; without
            // padding both names mean the same image. Either way one drop of source below remains.
            source = PaddedImage(driver_, image, paddedW, paddedH);
            image->drop();
            if (!source)
                LogMessage(L"LoadImage() Can't create image of compatible format and size");
        }
        ITexture* texture = nullptr;
        if (source) {
            // Bit 0 of flags asks for mip-maps. The scope ends directly after the texture is made;
            // parts of a split picture are made without them.
            MipMapScope mipMaps(driver_, (flags & 1) != 0);
            texture = driver_->addTexture(irr::io::path(driverName.c_str()), source);
            source->drop();
        }
        // The entry is filled only on success, so a failed reload in ResumeGraphics leaves its
        // name and flags in place.
        if (texture) {
            FillTexture(entry, TEXTURE_PLAIN, name, static_cast<int32_t>(w),
                        static_cast<int32_t>(h), texture, uvWidth, uvHeight, FlagsPointer(flags));
            ApplyVariant(variant, &entry.width, &entry.height);
            loaded = true;
        }
    }
    // Irrlicht's 16-bit and 32-bit creation flags exclude one another, so this also undoes the
    // 16-bit choice above for the textures that follow.
    driver_->setTextureCreationFlag(irr::video::ETCF_ALWAYS_32_BIT, true);
    return loaded;
}

int EngineImpl::LoadTexture(const wchar_t* path, int flags) {
    if (!driver_ || !path) return INVALID_HANDLE;
    std::wstring name = NormalizedPath(path);
    const size_t dot = name.rfind(L'.');
    // Dropping these endings lets "hero.png" and "hero" share one entry. The comparison is exact,
    // so "PNG" or "tga" stays part of the name.
    if (dot != std::wstring::npos) {
        const std::wstring extension = name.substr(dot + 1);
        if (extension == L"png" || extension == L"jpg") name.resize(dot);
    }

    // The language folder is asked first, so a translated atlas picture takes precedence over the
    // general one.
    if (!languageFolder_.empty()) {
        const int atlas = LoadAtlasTexture(languageFolder_ + name, flags);
        if (atlas >= 0) return atlas;
    }
    const int atlas = LoadAtlasTexture(name, flags);
    if (atlas >= 0) return atlas;

    const int loaded = FindLoadedTexture(name);
    // The texture already loaded is shared and gains a reference. The flags of this call have no
    // effect then; those of the first load stay.
    if (loaded >= 0) {
        ++textures_[static_cast<size_t>(loaded)].refCount;
        return loaded;
    }
    const int slot = FindFreeTexture(INVALID_HANDLE);
    if (slot < 0) {
        LogMessage(L"Can't load '%ls'", name.c_str());
        return INVALID_HANDLE;
    }
    if (!LoadTextureFile(slot, name, flags)) {
        // A failed split has already written its kind and name into the slot, so the entry is put
        // back to its initial state.
        textures_[static_cast<size_t>(slot)] = EngineTextureEntry();
        LogMessage(L"Can't load '%ls'", name.c_str());
        return INVALID_HANDLE;
    }
    EngineTextureEntry& entry = textures_[static_cast<size_t>(slot)];
    entry.refCount = 1;
    // Entered only after success, so FindLoadedTexture does not meet names whose load failed.
    textureNames_[NameHash(name.c_str())].push_back(slot);
    // For a split picture texture is null, and LoadTextureFile has already added its parts. The
    // picture still counts as one texture below.
    if (entry.texture) textureMemory_ += TextureBytes(entry.texture);
    ++textureCount_;
    return slot;
}

int EngineImpl::CreateTextureFromImage(int image, int flags) {
    if (!driver_ || !IsImageLive(image)) return INVALID_HANDLE;
    IImage* pixels = images_[static_cast<size_t>(image)].image;
    if (!pixels) return INVALID_HANDLE;
    const int slot = FindFreeTexture(INVALID_HANDLE);
    if (slot < 0) return INVALID_HANDLE;

    wchar_t name[32];
    // The name is not entered in textureNames_, so LoadTexture does not find a made texture by it.
    std::swprintf(name, 32, L"created%04d", g_createdCounter++);
    const uint32_t w = pixels->getDimension().Width;
    const uint32_t h = pixels->getDimension().Height;
    uint32_t paddedW = 0;
    uint32_t paddedH = 0;
    PaddedTextureSize(w, h, &paddedW, &paddedH);
    const irr::io::path driverName(WideToUtf8String(name).c_str());
    ITexture* texture = nullptr;
    {
        MipMapScope mipMaps(driver_, (flags & 1) != 0);
        if (paddedW != w || paddedH != h) {
            // Only the padded copy is dropped; the original stays with the image table and its
            // handle remains usable.
            if (IImage* padded = PaddedImage(driver_, pixels, paddedW, paddedH)) {
                texture = driver_->addTexture(driverName, padded);
                padded->drop();
            }
        } else {
            texture = driver_->addTexture(driverName, pixels);
        }
    }
    if (!texture) return INVALID_HANDLE;

    EngineTextureEntry& entry = textures_[static_cast<size_t>(slot)];
    // Reset first because FillTexture leaves parent, sourceRect and others alone, and the slot may
    // hold values of an earlier texture.
    entry = EngineTextureEntry();
    entry.refCount = 1;
    FillTexture(entry, TEXTURE_PLAIN, name, static_cast<int32_t>(w), static_cast<int32_t>(h),
                texture, static_cast<float>(w) / static_cast<float>(paddedW),
                static_cast<float>(h) / static_cast<float>(paddedH), FlagsPointer(flags));
    // Counted like loaded textures, so that dropping it keeps the totals true.
    textureMemory_ += TextureBytes(texture);
    ++textureCount_;
    return slot;
}

bool EngineImpl::UpdateTextureFromImage(int texture, int image) {
    if (!driver_ || !IsTextureLive(texture) || !IsImageLive(image)) return false;
    EngineTextureEntry& entry = textures_[static_cast<size_t>(texture)];
    IImage* pixels = images_[static_cast<size_t>(image)].image;
    // Regions borrow their sheet's texture, split pictures have none, and targets are drawn to, so
    // just plain entries can be replaced this way.
    if (entry.kind != TEXTURE_PLAIN || !pixels) return false;

    uint32_t paddedW = 0;
    uint32_t paddedH = 0;
    // The padded size follows the size stored in the entry, not that of the image passed in.
    const uint32_t w = static_cast<uint32_t>(std::max(entry.width, 0));
    const uint32_t h = static_cast<uint32_t>(std::max(entry.height, 0));
    PaddedTextureSize(w, h, &paddedW, &paddedH);
    if (entry.texture) {
        // Subtracted before the removal, since TextureBytes reads the size and format from the
        // driver texture.
        textureMemory_ -= TextureBytes(entry.texture);
        driver_->removeTexture(entry.texture);
        entry.texture = nullptr;
    }
    const irr::io::path driverName(WideToUtf8String(entry.name).c_str());
    if (paddedW != w || paddedH != h) {
        if (IImage* padded = PaddedImage(driver_, pixels, paddedW, paddedH)) {
            entry.texture = driver_->addTexture(driverName, padded);
            padded->drop();
        }
    } else {
        entry.texture = driver_->addTexture(driverName, pixels);
    }
    // A null texture counts as 0, so the total stays right even if the new one could not be made.
    textureMemory_ += TextureBytes(entry.texture);
    // Regions of a sheet hold the same pointer, so they must be given the new one; the old texture
    // has just been removed.
    for (int32_t child : entry.children)
        if (IsTextureLive(child)) textures_[static_cast<size_t>(child)].texture = entry.texture;
    // After false the handle is still live but has no driver texture, and a further call may fill
    // it again.
    return entry.texture != nullptr;
}

int EngineImpl::CreateRenderTarget(int width, int height, void* userData) {
    if (width <= 0 || height <= 0 || !driver_ ||
        !driver_->queryFeature(irr::video::EVDF_RENDER_TO_TARGET))
        return INVALID_HANDLE;
    const int slot = FindFreeTexture(INVALID_HANDLE);
    if (slot < 0) return INVALID_HANDLE;
    wchar_t name[32];
    std::swprintf(name, 32, L"target%04d", g_targetCounter);
    uint32_t paddedW = 0;
    uint32_t paddedH = 0;
    PaddedTextureSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height), &paddedW,
                      &paddedH);
    if (!SizeAllowed(paddedW, paddedH)) return INVALID_HANDLE;
    ITexture* texture = driver_->addRenderTargetTexture(
        irr::core::dimension2du(paddedW, paddedH), irr::io::path(WideToUtf8String(name).c_str()),
        irr::video::ECF_A8R8G8B8);
    if (!texture) return INVALID_HANDLE;
    ++g_targetCounter;

    EngineTextureEntry& entry = textures_[static_cast<size_t>(slot)];
    entry = EngineTextureEntry();
    entry.refCount = 1;
    // A target reports its padded size: a request for 300 by 200 gives an entry of 512 by 256 with
    // coordinates up to 1. The user data goes where other textures keep their flags.
    FillTexture(entry, TEXTURE_TARGET, name, static_cast<int32_t>(paddedW),
                static_cast<int32_t>(paddedH), texture, 1.0f, 1.0f, userData);
    textureMemory_ += TextureBytes(texture);
    ++textureCount_;
    return slot;
}

bool EngineImpl::IsRenderTarget(int texture) {
    if (!IsTextureLive(texture)) return false;
    const ITexture* driverTexture = textures_[static_cast<size_t>(texture)].texture;
    // Asks the driver texture and not the entry's kind, so the answer is false while there is
    // none.
    return driverTexture && driverTexture->isRenderTarget();
}

// Works as GrabImage does: the new count, 0 for a dead texture, and a negative handle unchanged.
int EngineImpl::GrabTexture(int texture) {
    if (texture < 0) return texture;
    if (!IsTextureLive(texture)) return 0;
    return ++textures_[static_cast<size_t>(texture)].refCount;
}

// Gives back one reference and, with the last, frees the entry by kind. It calls itself for a
// region's sheet and for the parts of a split picture. References into textures_ are held across
// those calls, so dropping must not resize the table.
void EngineImpl::DropTexture(int texture) {
    if (!driver_ || !IsTextureLive(texture)) return;
    EngineTextureEntry& entry = textures_[static_cast<size_t>(texture)];
    if (--entry.refCount > 0) return;

    switch (entry.kind) {
        case TEXTURE_REGION: {
            const int32_t parent = entry.parent;
            // The pointer is borrowed from the sheet, which removes the texture itself when its
            // own count reaches 0.
            entry.texture = nullptr;
            if (parent >= 0 && static_cast<size_t>(parent) < textures_.size()) {
                textures_[static_cast<size_t>(parent)].children.erase(texture);
                // A region holds one reference to its sheet, so the sheet may go together with its
                // last region.
                DropTexture(parent);
            }
            break;
        }
        case TEXTURE_SPLIT: {
            int64_t bytes = 0;
            // A copy is walked, so the loop does not depend on what the nested calls do to the
            // entries.
            const std::set<int32_t> parts = entry.children;
            for (int32_t part : parts) {
                if (!IsTextureLive(part)) continue;
                // Measured before the drop, which removes the driver texture.
                bytes += TextureBytes(textures_[static_cast<size_t>(part)].texture);
                DropTexture(part);
            }
            entry.children.clear();
            textureMemory_ -= static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
            --textureCount_;
            break;
        }
        // Parts touch neither counter: the split entry was counted as one texture, and it
        // subtracts the bytes of all its parts together.
        case TEXTURE_PART:
            if (entry.texture) driver_->removeTexture(entry.texture);
            entry.texture = nullptr;
            break;
        default:
            break;
    }
    // Must come before the name is cleared, as the map key is computed from it.
    EraseHandle(textureNames_, NameHash(entry.name.c_str()), texture);
    if (entry.kind == TEXTURE_PLAIN || entry.kind == TEXTURE_TARGET) {
        // Counted when made, with or without a driver texture now.
        --textureCount_;
        if (entry.texture) {
            textureMemory_ -= TextureBytes(entry.texture);
            driver_->removeTexture(entry.texture);
        }
    }
    entry.texture = nullptr;
    // The kind is reset only now because the counting above still needed it. With the count at 0,
    // FindFreeTexture can return this slot.
    entry.kind = TEXTURE_PLAIN;
    entry.name.clear();
    entry.parent = -1;
    entry.children.clear();
}

bool EngineImpl::GetTextureSize(int texture, int* width, int* height) {
    if (!IsTextureLive(texture)) return false;
    // This is the logical size: halved or doubled for scaled files, and the padded one for render
    // targets.
    const EngineTextureEntry& entry = textures_[static_cast<size_t>(texture)];
    if (width) *width = entry.width;
    if (height) *height = entry.height;
    return true;
}

void* EngineImpl::GetTextureUserData(int texture) {
    if (!IsTextureLive(texture)) return nullptr;
    // For loaded textures and those made from images this is the flags number stored as a pointer,
    // not an address.
    return textures_[static_cast<size_t>(texture)].flagsOrUserData;
}

bool EngineImpl::SetRenderTarget(int texture, bool clear) {
    if (!driver_) return false;
    // Drawing collected so far belongs to the current target, so it must go out before the switch.
    FlushBatch();
    ITexture* target = nullptr;
    // Any other handle leaves target null, which selects the screen; a dead handle therefore does
    // the same as ResetRenderTarget.
    if (IsTextureLive(texture) && textures_[static_cast<size_t>(texture)].kind == TEXTURE_TARGET)
        target = textures_[static_cast<size_t>(texture)].texture;
    // The depth buffer is cleared only if there is one and the caller asked for clearing.
    return driver_->setRenderTarget(target, clear, clear && depthBuffer_ != 0,
                                    irr::video::SColor(colour_));
}

void EngineImpl::ResetRenderTarget(bool clear) {
    if (!driver_) return;
    FlushBatch();
    driver_->setRenderTarget(static_cast<ITexture*>(nullptr), clear, clear && depthBuffer_ != 0,
                             irr::video::SColor(colour_));
}

bool EngineImpl::GetMaxTextureSize(int* width, int* height) {
    if (!driver_) return false;
    uint32_t maxW = 0;
    uint32_t maxH = 0;
    TextureLimits(&maxW, &maxH, nullptr);
    if (width) *width = static_cast<int>(maxW);
    if (height) *height = static_cast<int>(maxH);
    return true;
}

// ---- Device re-creation ------------------------------------------------------------

void EngineImpl::SuspendGraphics() {
    // Pixels are kept in main memory and the image is dropped, while count and size stay, so
    // handles survive the change of device.
    for (EngineImageEntry& entry : images_) {
        if (entry.refCount <= 0 || !entry.image) continue;
        const size_t bytes = static_cast<size_t>(entry.width) * entry.height * 4;
        entry.savedPixels.assign(bytes, 0);
        // Converted on the way: images of every format come back as 32-bit.
        entry.image->lock();
        // Rows are packed without gaps, at width * 4 bytes each, the layout in which
        // ResumeGraphics hands them back.
        entry.image->copyToScaling(entry.savedPixels.data(), static_cast<irr::u32>(entry.width),
                                   static_cast<irr::u32>(entry.height), irr::video::ECF_A8R8G8B8,
                                   static_cast<irr::u32>(entry.width) * 4);
        entry.image->unlock();
        entry.image->drop();
        entry.image = nullptr;
    }
    for (EngineTextureEntry& entry : textures_) {
        if (entry.refCount <= 0) continue;
        // Clearing the borrowed pointer keeps the sheet's texture from being removed and
        // subtracted a second time.
        if (entry.kind == TEXTURE_REGION) entry.texture = nullptr;
        if (entry.kind == TEXTURE_SPLIT) entry.children.clear();
        if (entry.kind == TEXTURE_PART) {
            // Parts are not kept: a reload makes new ones, perhaps cut differently. The entry is
            // emptied at the end of the loop body, after its driver texture has been removed.
            entry.refCount = 0;
            entry.parent = -1;
        }
        if (entry.texture) {
            textureMemory_ -= TextureBytes(entry.texture);
            if (driver_) driver_->removeTexture(entry.texture);
            entry.texture = nullptr;
        }
        if (entry.refCount == 0) entry = EngineTextureEntry();
    }
}

void EngineImpl::ResumeGraphics() {
    if (!driver_) return;
    // The reloads below add every size afresh. textureCount_ is left alone, because the same
    // entries are still live.
    textureMemory_ = 0;
    for (EngineImageEntry& entry : images_) {
        if (entry.refCount <= 0 || entry.savedPixels.empty()) continue;
        // The first flag, false, makes Irrlicht copy the pixels, so the saved ones can be released
        // right after.
        entry.image = driver_->createImageFromData(
            irr::video::ECF_A8R8G8B8,
            irr::core::dimension2du(static_cast<irr::u32>(entry.width),
                                    static_cast<irr::u32>(entry.height)),
            entry.savedPixels.data(), false, true);
        entry.savedPixels.clear();
        entry.savedPixels.shrink_to_fit();
    }
    for (size_t i = 0; i < textures_.size(); ++i) {
        EngineTextureEntry& entry = textures_[i];
        if (entry.refCount <= 0) continue;
        if (entry.kind == TEXTURE_PLAIN) {
            const std::wstring name = entry.name;
            // A new device may have a smaller limit, so a plain texture can come back split. Its
            // texture is then null and its bytes have been added by LoadTextureFile.
            if (LoadTextureFile(static_cast<int>(i), name, PointerFlags(entry.flagsOrUserData)) &&
                entry.texture)
                textureMemory_ += TextureBytes(entry.texture);
        } else if (entry.kind == TEXTURE_SPLIT) {
            const std::wstring name = entry.name;
            LoadTextureFile(static_cast<int>(i), name, PointerFlags(entry.flagsOrUserData));
            // The opposite case: a picture split before may now fit into one texture, whose bytes
            // are added here.
            if (entry.texture) textureMemory_ += TextureBytes(entry.texture);
        }
    }
    // Reloading a sheet forgets its children; its live regions are still
    // its children and take its new driver texture.
    for (size_t i = 0; i < textures_.size(); ++i) {
        EngineTextureEntry& entry = textures_[i];
        if (entry.refCount <= 0 || entry.kind != TEXTURE_REGION) continue;
        if (entry.parent < 0 || static_cast<size_t>(entry.parent) >= textures_.size()) continue;
        EngineTextureEntry& parent = textures_[static_cast<size_t>(entry.parent)];
        // If the sheet could not be reloaded this is null, so the region does not keep a pointer
        // into the old device.
        entry.texture = parent.texture;
        // The children of a split entry are its parts, which the reload has entered already, so
        // regions are added to plain sheets only.
        if (parent.kind == TEXTURE_PLAIN) parent.children.insert(static_cast<int32_t>(i));
    }

    // The window cursor was made from the old device's image; make it again.
    if (cursorImage_ >= 0) {
        if (!ApplyCursorImage(cursorImage_) && cursorControl_) {
            // Copied before the image is dropped below, so the message can still name it.
            const std::wstring name = IsImageLive(cursorImage_)
                                          ? images_[static_cast<size_t>(cursorImage_)].name
                                          : std::wstring();
            const int old = cursorImage_;
            // Cleared before DropImage, so the member does not hold a handle that may already be
            // free.
            cursorImage_ = -1;
            cursorControl_->setVisible(cursorVisible_);
            LogMessage(L"Can't set image '%ls' to custom cursor", name.c_str());
            // The cursor no longer uses the image: its reference goes back.
            DropImage(old);
        }
    }
}

// Empties the table whatever the counts say, so every texture handle handed out before becomes
// invalid. The totals are set to 0 directly, as DropTexture is not used.
void EngineImpl::ReleaseAllTextures() {
    for (EngineTextureEntry& entry : textures_) {
        if (entry.refCount <= 0) continue;
        if (entry.kind == TEXTURE_REGION) entry.texture = nullptr;
        if (entry.texture && driver_) driver_->removeTexture(entry.texture);
        entry = EngineTextureEntry();
    }
    textureNames_.clear();
    textureMemory_ = 0;
    textureCount_ = 0;
}

// ---- Texture dump -------------------------------------------------------------------

void EngineImpl::DumpTextures() {
    if (!driver_) return;
    // The open file is kept in dumpFile_ for the length of the dump and set back to null at the
    // end; without it nothing is written.
    dumpFile_ = OpenWriteFile(userFolder_ + L"texture.txt", false);
    if (!dumpFile_) return;
    const double kMegabyte = 1024.0 * 1024.0;
    const wchar_t* kRule = L"--------------------------------------\n";

    DumpPrint(L"dump of current texture used\n");
    DumpPrint(L"engine version: %ls\n", GetString(STRING_ENGINE_VERSION));
    DumpPrint(L"product: '%ls' (%ls)\n", product_.c_str(), appVersion_.c_str());
    DumpPrint(kRule);
    int number = 0;
    for (const EngineTextureEntry& entry : textures_) {
        if (entry.refCount <= 0) continue;
        // Regions appear under their sheet and parts under their picture. Render targets get no
        // line but are in the totals, so the final count can exceed the numbered lines.
        if (entry.kind == TEXTURE_PLAIN) {
            if (entry.texture) {
                const irr::core::dimension2du size = entry.texture->getSize();
                DumpPrint(L"%02d: '%ls':%d %dx%d (%.2f mb) %ls\n", number, entry.name.c_str(),
                          entry.refCount, static_cast<int>(size.Width),
                          static_cast<int>(size.Height),
                          TextureBytes(entry.texture) / kMegabyte, ColorFormatName(entry.texture));
                // The children of a plain texture are the regions of its sheet. Corners are turned
                // into sizes: 10, 20, 42, 52 is printed as [10;20;32;32].
                for (int32_t handle : entry.children) {
                    const EngineTextureEntry& child = textures_[static_cast<size_t>(handle)];
                    DumpPrint(L"\t%3d:'%ls' [%d;%d;%d;%d]\n", child.refCount, child.name.c_str(),
                              child.sourceRect[0], child.sourceRect[1],
                              child.sourceRect[2] - child.sourceRect[0],
                              child.sourceRect[3] - child.sourceRect[1]);
                }
                DumpPrint(L"\n");
            }
            // Raised even if the texture has no driver side and nothing was printed, so a gap in
            // the numbers shows such an entry.
            ++number;
        } else if (entry.kind == TEXTURE_SPLIT) {
            DumpPrint(L"%02d: '%ls':%d big image %dx%d (%d)\n", number, entry.name.c_str(),
                      entry.refCount, entry.width, entry.height,
                      static_cast<int>(entry.children.size()));
            int64_t bytes = 0;
            for (int32_t handle : entry.children) {
                const ITexture* texture = textures_[static_cast<size_t>(handle)].texture;
                if (!texture) {
                    DumpPrint(L"\terror: texture not exist\n");
                    continue;
                }
                const irr::core::dimension2du size = texture->getSize();
                DumpPrint(L"\t%dx%d (%.2f mb) %ls\n", static_cast<int>(size.Width),
                          static_cast<int>(size.Height), TextureBytes(texture) / kMegabyte,
                          ColorFormatName(texture));
                // Summed from the parts again, which gives a figure to hold against the running
                // total at the end.
                bytes += TextureBytes(texture);
            }
            DumpPrint(L"\ttotal size %.2f mb in %d images\n", static_cast<double>(bytes) / kMegabyte,
                      static_cast<int>(entry.children.size()));
            DumpPrint(L"\n");
            ++number;
        }
    }
    DumpPrint(kRule);
    DumpPrint(L"total count: %d, size %.2f", textureCount_, textureMemory_ / kMegabyte);
    dumpFile_->drop();
    dumpFile_ = nullptr;
}

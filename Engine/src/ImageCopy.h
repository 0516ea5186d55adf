// Copies of pictures into new images, as textures are made from them.
#pragma once

#include <irrlicht.h>

#include <cstdint>

namespace imagecopy {

// A (width, height) image in the source's colour format, transparent black,
// with the source rectangle copied to its top-left corner. Null when the size
// is not allowed or the image cannot be made.
irr::video::IImage* CopyIntoNewImage(irr::video::IVideoDriver* driver, irr::video::IImage* source, uint32_t width,
                                     uint32_t height, const irr::core::rect<irr::s32>& sourceRect);

}  // namespace imagecopy

// Pictures: PNG, JPEG, and TGA (as files under a ".tga" name may be).
#include <cstdint>

#include "PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    picture::Picture decoded;
    picture::Decode(data, size, true, decoded);
    return 0;
}

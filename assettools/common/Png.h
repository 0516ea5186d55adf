// PNG files of the generators: 8-bit RGBA, written the same way every time
// (no time stamp, fixed compression), so equal pixels give equal bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// Writes width x height RGBA pixels (straight alpha, rows top to bottom),
// making the file's folders first. False, with a line on stderr, on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace assets

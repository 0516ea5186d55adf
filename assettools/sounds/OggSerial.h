// The Ogg writer picks a random stream serial number for every file, so two
// builds would differ; the generator sets a fixed one afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// Sets the serial number of every page of a one-stream Ogg file and
// recomputes the page checksums. False when the bytes are not whole pages.
bool SetOggSerial(std::vector<uint8_t>& bytes, uint32_t serial);
bool SetOggSerialOfFile(const std::string& path, uint32_t serial);

}  // namespace assets

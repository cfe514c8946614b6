// The simulated card's BIOS image file: a header naming the card (PCI identifiers) and the BIOS
// version, a body, and a checksum over everything before it.
#pragma once

#include <cstdint>
#include <string>

namespace nvflash {

struct BiosImage
{
    std::uint16_t vendorId = 0, deviceId = 0, subVendorId = 0, subSystemId = 0;
    std::string version; // 1 to 63 characters
};

// The file's bytes for an image.
std::string EncodeImage(const BiosImage& image);

// Reads a file's bytes; false with one line of reason ("truncated", "bad checksum", ...).
bool DecodeImage(const std::string& bytes, BiosImage& image, std::string& error);

} // namespace nvflash

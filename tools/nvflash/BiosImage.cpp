// Layout, all integers little-endian:
//   0   "KVXBIOS1"
//   8   vendor, device, subsystem vendor, subsystem (16 bits each)
//   16  version, 64 bytes, NUL-padded
//   80  body size (32 bits), then the body
//   end checksum (32-bit FNV-1a of every byte before it)
#include "tools/nvflash/BiosImage.h"

#include <cstring>

namespace nvflash {
namespace {

constexpr char kMagic[] = "KVXBIOS1";
constexpr size_t kMagicSize = 8;
constexpr size_t kVersionField = 64;
// Magic, four 16-bit ids, the version field and the body-size word: 8 + 8 + 64 + 4 = 84 bytes, so
// the size word sits at 80.
constexpr size_t kHeaderSize = kMagicSize + 8 + kVersionField + 4;
// Encoded images always carry this body length, giving 84 + 1024 + 4 = 1112 bytes; DecodeImage
// reads the length from the file instead.
constexpr std::uint32_t kBodySize = 1024;

// Hashes only the first count bytes, which must not exceed bytes.size().
std::uint32_t Fnv1a(const std::string& bytes, size_t count)
{
    std::uint32_t h = 2166136261u;
    for (size_t i = 0; i < count; ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 16777619u;
    }
    return h;
}

// Least significant byte first: Put(out, 0x1234, 2) appends 0x34 then 0x12.
void Put(std::string& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reverse of Put; the caller must already know that at..at+bytes-1 lies inside in.
std::uint32_t Get(const std::string& in, size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + static_cast<size_t>(i)]))
             << (8 * i);
    return v;
}

} // namespace

std::string EncodeImage(const BiosImage& image)
{
    std::string out(kMagic, kMagicSize);
    Put(out, image.vendorId, 2);
    Put(out, image.deviceId, 2);
    Put(out, image.subVendorId, 2);
    Put(out, image.subSystemId, 2);
    // Cutting to 63 characters before padding to 64 leaves at least one NUL, which DecodeImage
    // needs to find the version's end.
    std::string version = image.version.substr(0, kVersionField - 1);
    version.resize(kVersionField, '\0');
    out += version;
    Put(out, kBodySize, 4);
    // A body that differs from card to card and version to version, as real images do.
    std::uint32_t x = Fnv1a(out, out.size());
    for (std::uint32_t i = 0; i < kBodySize; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out += static_cast<char>(x & 0xFF);
    }
    Put(out, Fnv1a(out, out.size()), 4);
    return out;
}

bool DecodeImage(const std::string& bytes, BiosImage& image, std::string& error)
{
    // Checking the magic before any size gives an unrelated file this message rather than
    // "truncated".
    if (bytes.size() < kMagicSize || bytes.compare(0, kMagicSize, kMagic, kMagicSize) != 0)
        return error = "not a BIOS image file", false;
    if (bytes.size() < kHeaderSize)
        return error = "the BIOS image is truncated", false;
    const std::uint32_t body = Get(bytes, kHeaderSize - 4, 4);
    if (bytes.size() < kHeaderSize + body + 4)
        return error = "the BIOS image is truncated", false;
    if (bytes.size() > kHeaderSize + body + 4)
        return error = "the BIOS image has data after its end", false;
    if (Get(bytes, kHeaderSize + body, 4) != Fnv1a(bytes, kHeaderSize + body))
        return error = "the BIOS image's checksum is wrong", false;
    image.vendorId = static_cast<std::uint16_t>(Get(bytes, 8, 2));
    image.deviceId = static_cast<std::uint16_t>(Get(bytes, 10, 2));
    image.subVendorId = static_cast<std::uint16_t>(Get(bytes, 12, 2));
    image.subSystemId = static_cast<std::uint16_t>(Get(bytes, 14, 2));
    image.version.assign(bytes.c_str() + 16, strnlen(bytes.c_str() + 16, kVersionField));
    if (image.version.empty() || image.version.size() >= kVersionField)
        return error = "the BIOS image names no version", false;
    return true;
}

} // namespace nvflash

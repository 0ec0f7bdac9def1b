#pragma once
// The largest image that the app and the command line read, checked before anything is
// allocated: a header is cheap to forge.
#include <cstdint>
#include <string>

namespace platform {

constexpr std::uint64_t maxImageSide = 20000;
constexpr std::uint64_t maxPixelBytes = std::uint64_t{512} << 20;  // of the 32-bit buffer
// All that one image's decoder may hold: the pixels and the library's own buffers.
constexpr std::uint64_t maxDecoderBytes = std::uint64_t{1} << 30;
// As a progressive JPEG needs about ten scans and each is a pass over the whole image,
// more than this is only a way to burn time.
constexpr int maxJpegScans = 100;

// False, with the reason, for a size outside the limits above (or without pixels).
bool checkImageSize(std::uint64_t width, std::uint64_t height, std::string& error);

// The sampling factors of one component of a JPEG frame.
struct JpegSampling {
    unsigned horizontal = 1, vertical = 1;
};

// A JPEG decoder holds the pixels, 4 bytes each, and for a progressive file also every
// coefficient, 2 bytes each, of every component at its own sampling. False, with the reason,
// when that is more than maxDecoderBytes.
bool checkJpegMemory(std::uint64_t width, std::uint64_t height, bool progressive, const JpegSampling* components,
                     int count, std::string& error);

}  // namespace platform

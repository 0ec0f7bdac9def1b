#pragma once
// The PNG files that tesmo writes: black and white, one bit a pixel.
#include <string>

#include "platform/image.h"

namespace platform {

// The PNG file of the bitmap, in memory; false with the reason when it cannot be made.
bool encodePng(const PackedBitmap& bitmap, std::string& png, std::string& error);

}  // namespace platform

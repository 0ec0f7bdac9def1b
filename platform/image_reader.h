#pragma once
// Image files through the platform's imaging component (Windows): PNG, JPEG, GIF, BMP,
// TIFF, and WebP where a codec is installed.
#include <string>
#include <string_view>

#include "platform/image.h"

namespace platform {

// The first frame of an image file held in memory, composited on white. The component tells
// the formats apart itself; `format` only names the file in messages ("PNG", "JPEG", ...).
// Refused, with a one-line reason, beyond the limits of image_limits.h and for damaged data.
bool decodeImage(std::string_view bytes, const char* format, BgrxImage& image, std::string& error);

}  // namespace platform

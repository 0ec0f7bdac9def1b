#pragma once
// PNG and JPEG through the platform's libraries: libpng and libjpeg-turbo, or the Windows
// imaging component. Both sides refuse oversized images before allocating their pixels.
#include <string>

#include "cli/image.h"
#include "qr/geom/image.h"

namespace cli {

bool decodePng(const std::string& bytes, BgrxImage& image, std::string& error);
bool decodeJpeg(const std::string& bytes, BgrxImage& image, std::string& error);
// The PNG or JPEG as the decoder's grey levels: what grayFromBgrx makes of decodePng's or
// decodeJpeg's pixels.
bool decodePngGray(const std::string& bytes, qr::GrayImage& grey, std::string& error);
bool decodeJpegGray(const std::string& bytes, qr::GrayImage& grey, std::string& error);

// A black-and-white PNG file of the bitmap, in memory.
bool encodePng(const PackedBitmap& bitmap, std::string& png, std::string& error);

}  // namespace cli

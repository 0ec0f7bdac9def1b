#pragma once
// GIF, WebP, BMP and TIFF: giflib, libwebp, libtiff and a reader of our own for BMP, or the
// Windows imaging component. Each refuses an oversized image before allocating its pixels;
// the first frame or page is the image.
#include <string>

#include "cli/image.h"

namespace cli {

bool decodeGif(const std::string& bytes, BgrxImage& image, std::string& error);
bool decodeWebp(const std::string& bytes, BgrxImage& image, std::string& error);
bool decodeBmp(const std::string& bytes, BgrxImage& image, std::string& error);
bool decodeTiff(const std::string& bytes, BgrxImage& image, std::string& error);

using ImageDecoder = bool (*)(const std::string& bytes, BgrxImage& image, std::string& error);

// The decoder of one of these formats, told by the first bytes; null for any other file.
ImageDecoder decoderByMagic(const std::string& bytes);

}  // namespace cli

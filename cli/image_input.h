#pragma once
// Reads an image file held in memory, whatever its format: PNG, JPEG, PGM or PPM.
#include <cstdint>
#include <string>

#include "cli/image.h"
#include "qr/geom/image.h"

namespace cli {

// False when the first bytes of a file (at least 16 of them) are none of the formats.
bool mayBeImage(const std::string& start);
extern const char* const notAnImage;  // the reason for such a file

// Formats are told by their first bytes, not by the file name. Transparent pixels come
// out composited on white. False with a one-line reason for anything unreadable.
bool loadImage(const std::string& bytes, BgrxImage& image, std::string& error);

// The same image as the decoder's grey levels, what grayFromBgrx makes of loadImage's pixels;
// PGM and PPM go straight to grey, without the 32-bit copy. The file's bytes are freed once
// decoded, before the grey copy is made.
bool loadGrayImage(std::string bytes, qr::GrayImage& gray, std::string& error);

// The size that a PNG or JPEG header announces; false when it does not say or for other formats.
bool announcedSize(const std::string& bytes, std::uint32_t& width, std::uint32_t& height);

// Binary and plain PGM and PPM (P2, P3, P5, P6), any maxval up to 65535.
bool decodePnm(const std::string& bytes, BgrxImage& image, std::string& error);
bool decodePnmGray(const std::string& bytes, qr::GrayImage& gray, std::string& error);

}  // namespace cli

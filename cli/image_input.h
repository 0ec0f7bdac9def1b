#pragma once
// Reads an image file held in memory, whatever its format: PNG, JPEG, PGM or PPM.
#include <string>

#include "cli/image.h"

namespace cli {

// Formats are told by their first bytes, not by the file name. Transparent pixels come
// out composited on white. False with a one-line reason for anything unreadable.
bool loadImage(const std::string& bytes, BgrxImage& image, std::string& error);

// Binary and plain PGM and PPM (P2, P3, P5, P6), any maxval up to 65535.
bool decodePnm(const std::string& bytes, BgrxImage& image, std::string& error);

}  // namespace cli

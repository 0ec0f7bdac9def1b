#pragma once
// The limits and the damaged-data rule of JPEG files, for a decoder that cannot be told them
// (the imaging component): the file's markers read before any pixel is decoded.
#include <string>
#include <string_view>

namespace platform {

// False, with the reason, for more scans than maxJpegScans, a frame whose decoding needs
// more than maxDecoderBytes, or markers that are damaged or end before the image does.
bool checkJpegFile(std::string_view bytes, std::string& error);

}  // namespace platform

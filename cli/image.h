#pragma once
// Pixels as they travel between the image files and the QR code: the platform's image
// types and limits, shared with the app.
#include "platform/image.h"

namespace cli {

using platform::allocateImage;
using platform::BgrxImage;
using platform::checkImageSize;
using platform::compositeOnWhite;
using platform::maxDecoderBytes;
using platform::maxImageSide;
using platform::maxJpegScans;
using platform::maxPixelBytes;
using platform::PackedBitmap;
using platform::RowStore;

}  // namespace cli

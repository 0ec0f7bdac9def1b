/*
 * Checks image dimensions against size and memory limits, and builds pixel buffers of four bytes a
 * pixel. Rows can be written in any order through RowStore, which allocates bands on first use;
 * finish then joins them into one image and leaves the store empty. compositeOnWhite works in
 * place on such a buffer and makes it opaque.
 */
#include "platform/image.h"

#include <algorithm>

namespace platform {

bool checkImageSize(std::uint64_t width, std::uint64_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = "image has no pixels";
        return false;
    }
    // The message names the limit that was hit, beside the image's own figures.
    const std::string size = "image too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // The sides are tested before the product: 2^32 by 2^32 would wrap to 0 in 64 bits and pass
    // the next test.
    if (width > maxImageSide || height > maxImageSide) {
        error = size + ", more than " + std::to_string(maxImageSide) + " a side";
        return false;
    }
    if (width * height * 4 > maxPixelBytes) {
        error = size + " (" + std::to_string(width * height) + " in all), more than " + std::to_string(maxPixelBytes / 4) +
                " pixels (" + std::to_string(maxPixelBytes >> 20) + " MiB decoded)";
        return false;
    }
    return true;
}

bool checkJpegMemory(std::uint64_t width, std::uint64_t height, bool progressive, const JpegSampling* components,
                     int count, std::string& error) {
    std::uint64_t needed = width * height * 4;
    // A progressive file refines its coefficients scan by scan, so 64 of two bytes for each block
    // count beside the pixels.
    if (progressive) {
        unsigned maxHorizontal = 1, maxVertical = 1;
        for (int c = 0; c < count; ++c) {
            maxHorizontal = std::max(maxHorizontal, components[c].horizontal);
            maxVertical = std::max(maxVertical, components[c].vertical);
        }
        // Rounds up to whole MCUs. At 100 x 50 with sampling 2x2, 1x1, 1x1 that is 7 by 4, or 112
        // + 28 + 28 blocks: 21,504 bytes on top of 20,000.
        const std::uint64_t mcusAcross = (width + 8 * maxHorizontal - 1) / (8 * maxHorizontal);
        const std::uint64_t mcusDown = (height + 8 * maxVertical - 1) / (8 * maxVertical);
        for (int c = 0; c < count; ++c)
            needed += mcusAcross * components[c].horizontal * mcusDown * components[c].vertical * 64 * 2;
    }
    if (needed <= maxDecoderBytes) return true;
    error = "image too large to decode: " + std::to_string(width) + " x " + std::to_string(height) + " pixels need " +
            std::to_string(needed >> 20) + " MiB of decoder memory, more than " + std::to_string(maxDecoderBytes >> 20) + " MiB";
    return false;
}

void allocateImage(BgrxImage& image, int width, int height) {
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

namespace {
constexpr std::size_t bandBytes = std::size_t{4} << 20;
}

// The width must be positive, since it divides. At 1920 x 1080 a row has 7680 bytes, so a band
// holds 546 rows and two bands suffice.
RowStore::RowStore(int width, int height)
    : width_(width),
      height_(height),
      rowsPerBand_(static_cast<int>(std::max<std::size_t>(1, bandBytes / (static_cast<std::size_t>(width) * 4)))),
      bands_(static_cast<std::size_t>((height + rowsPerBand_ - 1) / rowsPerBand_)) {}

// Needs y in 0..height-1 and a store not yet finished. The last band is shorter: with those 1080
// rows, row 600 is row 54 of a band of 534.
std::uint8_t* RowStore::row(int y) {
    std::vector<std::uint8_t>& band = bands_[static_cast<std::size_t>(y / rowsPerBand_)];
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    if (band.empty()) band.assign(rowBytes * static_cast<std::size_t>(std::min(rowsPerBand_, height_ - y / rowsPerBand_ * rowsPerBand_)), 0);
    return band.data() + rowBytes * static_cast<std::size_t>(y % rowsPerBand_);
}

void RowStore::finish(BgrxImage& image) {
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    image.width = width_;
    image.height = height_;
    image.pixels.clear();
    // Reserving touches no page, and each band is freed as soon as it is copied: the peak
    // stays near one copy of the pixels.
    image.pixels.reserve(rowBytes * static_cast<std::size_t>(height_));
    for (std::size_t b = 0; b < bands_.size(); ++b) {
        const std::size_t rows = static_cast<std::size_t>(std::min(rowsPerBand_, height_ - static_cast<int>(b) * rowsPerBand_));
        // No row of this band was asked for; it still takes its place as zeros, or later rows
        // would shift up.
        if (bands_[b].empty()) {
            image.pixels.resize(image.pixels.size() + rows * rowBytes, 0);
        } else {
            image.pixels.insert(image.pixels.end(), bands_[b].begin(), bands_[b].end());
            // clear() would keep the capacity; the swap gives the memory back.
            std::vector<std::uint8_t>().swap(bands_[b]);
        }
    }
    bands_.clear();
}

void compositeOnWhite(std::vector<std::uint8_t>& bgra) {
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        const unsigned alpha = bgra[i + 3];
        if (alpha == 255) continue;
        // Adding 127 rounds to the nearest value: 100 at alpha 128 gives (12800 + 32385 + 127) /
        // 255 = 177, and alpha 0 gives 255.
        for (std::size_t c = 0; c < 3; ++c)
            bgra[i + c] = static_cast<std::uint8_t>((bgra[i + c] * alpha + 255 * (255 - alpha) + 127) / 255);
        bgra[i + 3] = 255;
    }
}

}  // namespace platform

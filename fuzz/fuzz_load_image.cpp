// Any bytes as an image file (PNG, JPEG, GIF, WebP, BMP, TIFF, PGM, PPM): loadImage ends with a picture of the size
// it reports or with a reason and no half-read picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/image_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Legal pictures of many megapixels decode correctly but slowly under the sanitizers;
    // the limits themselves are refused before decoding, so those stay in.
    std::uint32_t width = 0, height = 0;
    std::string error;
    if (cli::announcedSize(bytes, width, height) && cli::checkImageSize(width, height, error) &&
        std::uint64_t{width} * height > (1u << 20))
        return -1;

    cli::BgrxImage image;
    const bool ok = cli::loadImage(bytes, image, error);
    if (!ok) {
        if (error.empty() || !image.pixels.empty()) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0) std::abort();
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        std::abort();
    return 0;
}

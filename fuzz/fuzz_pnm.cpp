// Any bytes as a PGM or PPM file: a picture of the size it reports, grey where the file is
// grey, or a reason; nothing sized by a count that the bytes cannot back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/image_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    cli::BgrxImage image;
    std::string error;
    if (!cli::decodePnm(bytes, image, error)) {
        if (error.empty() || !image.pixels.empty()) std::abort();
        return 0;
    }
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != pixels * 4) std::abort();
    // A sample takes at least one byte, so the file holds at least one byte a pixel.
    if (pixels > size) std::abort();
    if (bytes[1] == '2' || bytes[1] == '5')
        for (std::size_t i = 0; i < image.pixels.size(); i += 4)
            if (image.pixels[i] != image.pixels[i + 1] || image.pixels[i] != image.pixels[i + 2]) std::abort();
    return 0;
}

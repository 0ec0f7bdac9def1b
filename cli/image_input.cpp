#include "cli/image_input.h"

#include <cstring>

#include "cli/codec.h"

namespace cli {

bool checkImageSize(std::uint64_t width, std::uint64_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = "image has no pixels";
        return false;
    }
    if (width > maxImageSide || height > maxImageSide || width * height * 4 > maxPixelBytes) {
        error = "image too large: " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels (at most 20000 x 20000 and 512 MiB of pixels)";
        return false;
    }
    return true;
}

void allocateImage(BgrxImage& image, int width, int height) {
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

void compositeOnWhite(std::vector<std::uint8_t>& bgra) {
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        const unsigned alpha = bgra[i + 3];
        if (alpha == 255) continue;
        for (std::size_t c = 0; c < 3; ++c)
            bgra[i + c] = static_cast<std::uint8_t>((bgra[i + c] * alpha + 255 * (255 - alpha) + 127) / 255);
        bgra[i + 3] = 255;
    }
}

namespace {

bool startsWith(const std::string& bytes, const char* magic, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

bool isPnm(const std::string& bytes) {
    if (bytes.size() < 3 || bytes[0] != 'P') return false;
    const char kind = bytes[1];
    const unsigned char next = static_cast<unsigned char>(bytes[2]);
    const bool space = next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '#' ||
                       next == '\v' || next == '\f';
    return (kind == '2' || kind == '3' || kind == '5' || kind == '6') && space;
}

}  // namespace

bool loadImage(const std::string& bytes, BgrxImage& image, std::string& error) {
    if (bytes.empty()) {
        error = "empty input";
        return false;
    }
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return decodePng(bytes, image, error);
    if (startsWith(bytes, "\xff\xd8\xff", 3)) return decodeJpeg(bytes, image, error);
    if (isPnm(bytes)) return decodePnm(bytes, image, error);
    error = "not a PNG, JPEG, PGM or PPM image";
    return false;
}

}  // namespace cli

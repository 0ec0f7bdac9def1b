#include "cli/image_input.h"

#include <algorithm>
#include <cstring>

#include "cli/codec.h"
#include "cli/codec_formats.h"

namespace cli {

bool checkImageSize(std::uint64_t width, std::uint64_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = "image has no pixels";
        return false;
    }
    // The message names the limit that was hit, beside the image's own figures.
    const std::string size = "image too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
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

void allocateImage(BgrxImage& image, int width, int height) {
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

namespace {
constexpr std::size_t bandBytes = std::size_t{4} << 20;
}

RowStore::RowStore(int width, int height)
    : width_(width),
      height_(height),
      rowsPerBand_(static_cast<int>(std::max<std::size_t>(1, bandBytes / (static_cast<std::size_t>(width) * 4)))),
      bands_(static_cast<std::size_t>((height + rowsPerBand_ - 1) / rowsPerBand_)) {}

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
        if (bands_[b].empty()) {
            image.pixels.resize(image.pixels.size() + rows * rowBytes, 0);
        } else {
            image.pixels.insert(image.pixels.end(), bands_[b].begin(), bands_[b].end());
            std::vector<std::uint8_t>().swap(bands_[b]);
        }
    }
    bands_.clear();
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

std::uint32_t bigEndian(const std::string& bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

bool isPng(const std::string& bytes) { return startsWith(bytes, "\x89PNG\r\n\x1a\n", 8); }
bool isJpeg(const std::string& bytes) { return startsWith(bytes, "\xff\xd8\xff", 3); }

}  // namespace

bool announcedSize(const std::string& bytes, std::uint32_t& width, std::uint32_t& height) {
    const bool png = isPng(bytes);
    if (!png && !isJpeg(bytes)) return false;
    if (png) {
        if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return false;
        width = bigEndian(bytes, 16, 4);
        height = bigEndian(bytes, 20, 4);
        return true;
    }
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xff) return false;
        const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {  // no length field
            at += 2;
            continue;
        }
        const std::size_t length = bigEndian(bytes, at + 2, 2);
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (at + 9 > bytes.size()) return false;
            height = bigEndian(bytes, at + 5, 2);
            width = bigEndian(bytes, at + 7, 2);
            return height != 0;  // 0: the height comes later, in the scan
        }
        if (marker == 0xda || length < 2) return false;
        at += 2 + length;
    }
    return false;
}

const char* const notAnImage = "not a PNG, JPEG, GIF, WebP, BMP, TIFF, PGM or PPM image";

bool mayBeImage(const std::string& start) {
    if (start.size() < 16) return true;  // too short to tell: the decoder will say
    return isPng(start) || isJpeg(start) || isPnm(start) || decoderByMagic(start) != nullptr;
}

bool loadImage(const std::string& bytes, BgrxImage& image, std::string& error) {
    if (bytes.empty()) {
        error = "empty input";
        return false;
    }
    if (isPng(bytes) || isJpeg(bytes)) {
        // Both backends refuse the same images with the same words before either decoder sees them.
        std::uint32_t width = 0, height = 0;
        if (announcedSize(bytes, width, height) && !checkImageSize(width, height, error)) return false;
        return isPng(bytes) ? decodePng(bytes, image, error) : decodeJpeg(bytes, image, error);
    }
    if (isPnm(bytes)) return decodePnm(bytes, image, error);
    if (const ImageDecoder decode = decoderByMagic(bytes)) return decode(bytes, image, error);
    error = notAnImage;
    return false;
}

}  // namespace cli

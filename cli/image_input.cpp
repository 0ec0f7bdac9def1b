/*
 * Tells image formats by their first bytes and passes the file to the matching decoder, for colour
 * pixels or for grey levels. PNG and JPEG files first have the size in their header checked
 * against the limits, so an oversized one is turned away before decoding. PNM is tested next to
 * them, and the other formats are looked up through decoderByMagic.
 */
#include "cli/image_input.h"

#include <algorithm>
#include <cstring>

#include "cli/codec.h"
#include "cli/codec_formats.h"
#include "qr/decode/decode.h"

namespace cli {

namespace {

bool startsWith(const std::string& bytes, const char* magic, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

// The third byte must be white space or the start of a comment, so a text that merely begins with
// "P5x" is not taken for an image.
bool isPnm(const std::string& bytes) {
    if (bytes.size() < 3 || bytes[0] != 'P') return false;
    const char kind = bytes[1];
    const unsigned char next = static_cast<unsigned char>(bytes[2]);
    const bool space = next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '#' ||
                       next == '\v' || next == '\f';
    return (kind == '2' || kind == '3' || kind == '5' || kind == '6') && space;
}

// The caller makes sure that at + length lies within bytes. The cast keeps bytes from 0x80 up from
// going negative: 02 80 gives 2 * 256 + 128 = 640.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

bool isPng(const std::string& bytes) { return startsWith(bytes, "\x89PNG\r\n\x1a\n", 8); }
bool isJpeg(const std::string& bytes) { return startsWith(bytes, "\xff\xd8\xff", 3); }

// Both backends refuse the same PNG and JPEG images with the same words before either decoder sees them.
bool refusedBySize(const std::string& bytes, std::string& error) {
    std::uint32_t width = 0, height = 0;
    // A header that tells no size is not refused here; the decoder gets to judge it.
    return announcedSize(bytes, width, height) && !checkImageSize(width, height, error);
}

}  // namespace

// PNG has its size at a fixed place, while JPEG is walked segment by segment up to the frame
// header. Width and height count only when the result is true, as a JPEG height of 0 is stored
// before false is returned.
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
        // C4, C8 and CC lie in the range of the frame markers but are not frame headers, so their
        // contents must not be read as a size.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // Marker, length and precision take 5 bytes, then height and width 2 each, so 9 must
            // be present.
            if (at + 9 > bytes.size()) return false;
            height = bigEndian(bytes, at + 5, 2);
            width = bigEndian(bytes, at + 7, 2);
            return height != 0;  // 0: the height comes later, in the scan
        }
        if (marker == 0xda || length < 2) return false;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // leads to 20. Lengths under 2 were rejected above.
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
        if (refusedBySize(bytes, error)) return false;
        return isPng(bytes) ? decodePng(bytes, image, error) : decodeJpeg(bytes, image, error);
    }
    if (isPnm(bytes)) return decodePnm(bytes, image, error);
    if (const ImageDecoder decode = decoderByMagic(bytes)) return decode(bytes, image, error);
    error = notAnImage;
    return false;
}

bool loadGrayImage(std::string bytes, qr::GrayImage& gray, std::string& error) {
    if (isPnm(bytes)) return decodePnmGray(bytes, gray, error);
    if (isPng(bytes)) return !refusedBySize(bytes, error) && decodePngGray(bytes, gray, error);
    if (isJpeg(bytes)) return !refusedBySize(bytes, error) && decodeJpegGray(bytes, gray, error);
    BgrxImage image;
    if (!loadImage(bytes, image, error)) return false;
    // Swapping with an empty string releases the buffer, where clear() could keep its capacity.
    std::string().swap(bytes);
    gray = qr::grayFromBgrx(image.pixels.data(), image.width, image.height);
    return true;
}

}  // namespace cli

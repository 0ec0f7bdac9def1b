// BMP without a library: the uncompressed forms (1, 4, 8, 16, 24 and 32 bits, colour masks),
// which is what screenshots and image tools write, and the run-length forms of 4 and 8 bits.
#include <cstring>
#include <vector>

#include "cli/codec_formats.h"

namespace cli {
namespace {

std::uint32_t little(const std::string& bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// A colour channel under its mask, scaled to 8 bits.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 255;
    int shift = 0;
    while (!((mask >> shift) & 1u)) ++shift;
    const std::uint64_t top = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * std::uint64_t{255} / top);
}

// Expands RLE8 (bits 8) or RLE4 (bits 4) data into palette indexes, a byte each, bottom row
// first as stored; pixels the runs skip get `skipped`. False for data that runs past the last
// row or ends before it.
bool expandRle(const std::string& bytes, std::size_t at, unsigned bits, std::size_t width, std::size_t height,
               std::vector<std::uint8_t>& indexes, std::uint8_t skipped) {
    indexes.assign(width * height, skipped);
    std::size_t x = 0, y = 0;
    const auto put = [&](unsigned index) {
        if (x < width && y < height) indexes[y * width + x] = static_cast<std::uint8_t>(index);
        ++x;
    };
    while (at + 1 < bytes.size()) {
        const unsigned count = static_cast<unsigned char>(bytes[at]);
        const unsigned value = static_cast<unsigned char>(bytes[at + 1]);
        at += 2;
        if (count > 0) {  // a run of one index, or of two alternating nibbles
            // Pixels past the row's end are dropped, as other readers do (some writers pad rows).
            for (unsigned i = 0; i < count; ++i) put(bits == 8 ? value : (i % 2 ? value & 15 : value >> 4));
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // move
            if (at + 1 >= bytes.size()) return false;
            x += static_cast<unsigned char>(bytes[at]);
            y += static_cast<unsigned char>(bytes[at + 1]);
            at += 2;
        } else {  // `value` literal indexes, padded to a 16-bit boundary
            const std::size_t length = bits == 8 ? value : (value + 1) / 2;
            if (at + length > bytes.size()) return false;
            for (unsigned i = 0; i < value; ++i) {
                const unsigned byte = static_cast<unsigned char>(bytes[at + (bits == 8 ? i : i / 2)]);
                put(bits == 8 ? byte : (i % 2 ? byte & 15 : byte >> 4));
            }
            at += (length + 1) / 2 * 2;
        }
        if (y > height) return false;
    }
    return y >= height;  // rows all given without the end mark
}

}  // namespace

bool decodeBmp(const std::string& bytes, BgrxImage& image, std::string& error) {
    const auto corrupt = [&](const char* why) {
        error = std::string("corrupt BMP: ") + why;
        return false;
    };
    if (bytes.size() < 26) return corrupt("file is truncated");
    const std::uint32_t dataOffset = little(bytes, 10, 4);
    const std::uint32_t headerSize = little(bytes, 14, 4);
    if (headerSize != 12 && (headerSize < 40 || headerSize > 255)) return corrupt("unknown header");
    if (bytes.size() < 14u + headerSize) return corrupt("file is truncated");
    std::int64_t width, height;
    unsigned bits, compression = 0, paletteCount = 0;
    if (headerSize == 12) {
        width = little(bytes, 18, 2);
        height = static_cast<std::int16_t>(little(bytes, 20, 2));
        bits = little(bytes, 24, 2);
    } else {
        width = static_cast<std::int32_t>(little(bytes, 18, 4));
        height = static_cast<std::int32_t>(little(bytes, 22, 4));
        bits = little(bytes, 28, 2);
        compression = little(bytes, 30, 4);
        paletteCount = little(bytes, 46, 4);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width < 0) return corrupt("negative width");
    if (!checkImageSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), error)) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return corrupt("unknown pixel size");

    // Masks: the defaults, or the three (four) words after the 40-byte header or inside a larger one.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (bits == 16) masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
    if (bits == 32) masks[0] = 0xff0000, masks[1] = 0xff00, masks[2] = 0xff;
    if (compression == 3 || compression == 6) {
        if (bits != 16 && bits != 32) return corrupt("colour masks on a palette image");
        // Headers from the fourth version on hold an alpha mask too.
        const int count = compression == 6 || headerSize >= 56 ? 4 : 3;
        if (bytes.size() < 54u + 4u * static_cast<unsigned>(count)) return corrupt("file is truncated");
        for (int i = 0; i < count; ++i) masks[i] = little(bytes, 54 + 4 * static_cast<std::size_t>(i), 4);
    } else if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4)) {
        return corrupt("run-length data of the wrong pixel size");
    } else if (compression > 2) {
        error = "compressed BMP files are not supported";
        return false;
    }
    const bool runLength = compression == 1 || compression == 2;

    const std::size_t entry = headerSize == 12 ? 3 : 4;
    std::size_t colours = bits <= 8 ? (paletteCount ? paletteCount : 1u << bits) : 0;
    if (colours > 256) return corrupt("palette too large");
    const std::size_t palette = 14 + headerSize + (compression == 3 && headerSize == 40 ? 12 : compression == 6 && headerSize == 40 ? 16 : 0);
    if (bytes.size() < palette + colours * entry) return corrupt("file is truncated");

    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    if (dataOffset > bytes.size() || (!runLength && (bytes.size() - dataOffset) / stride < static_cast<std::size_t>(height)))
        return corrupt("file is truncated");
    // A run makes at most 255 pixels from 2 bytes: more pixels than that cannot be in the file.
    if (runLength && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > (bytes.size() - dataOffset) / 2 * 255 + 255)
        return corrupt("file is truncated");
    std::vector<std::uint8_t> indexes;
    if (runLength) {
        if (topDown) return corrupt("run-length data top-down");
        // Skipped pixels take palette entry 0, as other readers show them.
        if (!expandRle(bytes, dataOffset, bits, static_cast<std::size_t>(width), static_cast<std::size_t>(height), indexes, 0))
            return corrupt("run-length data does not fit the image");
    }

    BgrxImage decoded;
    allocateImage(decoded, static_cast<int>(width), static_cast<int>(height));
    for (std::int64_t y = 0; y < height; ++y) {
        const std::size_t row = dataOffset + static_cast<std::size_t>(topDown ? y : height - 1 - y) * stride;
        std::uint8_t* out = decoded.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (std::int64_t x = 0; x < width; ++x, out += 4) {
            if (bits <= 8) {
                std::size_t index = 0;
                if (runLength) {
                    index = indexes[static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
                } else {
                    const std::size_t bit = static_cast<std::size_t>(x) * bits;
                    const unsigned byte = static_cast<unsigned char>(bytes[row + bit / 8]);
                    index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                }
                if (index >= colours) return corrupt("colour outside the palette");
                std::memcpy(out, bytes.data() + palette + index * entry, 3);
                out[3] = 255;
            } else if (bits == 24) {
                std::memcpy(out, bytes.data() + row + static_cast<std::size_t>(x) * 3, 3);
                out[3] = 255;
            } else {
                const std::uint32_t pixel = little(bytes, row + static_cast<std::size_t>(x) * (bits / 8), static_cast<int>(bits / 8));
                out[0] = channel(pixel, masks[2]);
                out[1] = channel(pixel, masks[1]);
                out[2] = channel(pixel, masks[0]);
                out[3] = masks[3] ? channel(pixel, masks[3]) : 255;
            }
        }
    }
    // An alpha mask whose alpha is 0 everywhere is a file that does not use it: opaque.
    if (masks[3] != 0) {
        bool anyAlpha = false;
        for (std::size_t i = 3; i < decoded.pixels.size() && !anyAlpha; i += 4) anyAlpha = decoded.pixels[i] != 0;
        if (!anyAlpha)
            for (std::size_t i = 3; i < decoded.pixels.size(); i += 4) decoded.pixels[i] = 255;
    }
    compositeOnWhite(decoded.pixels);
    image = std::move(decoded);
    return true;
}

}  // namespace cli

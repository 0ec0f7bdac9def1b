/*
 * Matches a file's first bytes against known signatures and returns the fitting decoder without
 * running it.
 */
#include "cli/codec_formats.h"

#include <string_view>

namespace cli {

ImageDecoder decoderByMagic(const std::string& bytes) {
    const auto starts = [&](std::string_view magic, std::size_t at = 0) { return bytes.compare(at, magic.size(), magic) == 0; };
    if (starts("GIF87a") || starts("GIF89a")) return decodeGif;
    // The size is tested first because compare throws when offset 8 lies past the end.
    if (bytes.size() >= 12 && starts("RIFF") && starts("WEBP", 8)) return decodeWebp;
    if (bytes.size() >= 14 && starts("BM")) return decodeBmp;
    // Without the explicit length 4, "MM\0*" would stop at its zero byte and match any file
    // starting "MM".
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return decodeTiff;
    if (starts(std::string_view("II+\0", 4)) || starts(std::string_view("MM\0+", 4))) return decodeTiff;  // BigTIFF
    return nullptr;
}

}  // namespace cli

/*
 * Walks a JPEG from marker to marker, jumping over segments by their stated length and over scan
 * data by searching for the next marker. Frame headers yield the size and sampling that
 * checkImageSize and checkJpegMemory judge. Only the offset and the scan count carry over between
 * markers, and the first failed check ends the walk.
 */
#include "platform/jpeg_check.h"

#include <cstdint>

#include "platform/image_limits.h"

namespace platform {

bool checkJpegFile(std::string_view bytes, std::string& error) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto corrupt = [&](const std::string& why) {
        error = "corrupt JPEG: " + why;
        return false;
    };
    if (bytes.size() < 2 || byte(0) != 0xff || byte(1) != 0xd8) return corrupt("not a JPEG file");
    int scans = 0;
    std::size_t at = 2;
    while (true) {
        if (at + 2 > bytes.size()) return corrupt("Premature end of JPEG file");
        if (byte(at) != 0xff) return corrupt("marker expected at byte " + std::to_string(at));
        const unsigned marker = byte(at + 1);
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd9) return true;  // end of image
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {  // no length field
            at += 2;
            continue;
        }
        if (at + 4 > bytes.size()) return corrupt("Premature end of JPEG file");
        // Big-endian, counting its own two bytes but not the marker: 00 11 gives 17, so 15 bytes
        // of data follow and the next marker is at + 19.
        const std::size_t length = std::size_t{byte(at + 2)} << 8 | byte(at + 3);
        if (length < 2) return corrupt("marker of length " + std::to_string(length));
        if (at + 2 + length > bytes.size()) return corrupt("Premature end of JPEG file");
        const std::size_t data = at + 4;
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (length < 8) return corrupt("frame header too short");
            const std::uint32_t height = std::uint32_t{byte(data + 1)} << 8 | byte(data + 2);
            const std::uint32_t width = std::uint32_t{byte(data + 3)} << 8 | byte(data + 4);
            const int count = byte(data + 5);
            // Eight bytes cover the length and the fixed fields, then three for each component: a
            // count of 3 needs 17. This keeps the sampling reads below inside the segment.
            if (length < 8 + 3 * static_cast<std::size_t>(count)) return corrupt("frame header too short");
            // The count comes from one byte, so 255 entries always suffice.
            JpegSampling sampling[255];
            for (int c = 0; c < count; ++c) {
                const unsigned factors = byte(data + 7 + 3 * static_cast<std::size_t>(c));
                // High four bits first: 0x21 gives 2 horizontal, 1 vertical.
                sampling[c] = {factors >> 4, factors & 15};
            }
            const bool progressive = (marker & 3) == 2;  // SOF2, SOF6, SOF10, SOF14
            if (height != 0 && !checkImageSize(width, height, error)) return false;
            if (height != 0 && !checkJpegMemory(width, height, progressive, sampling, count, error)) return false;
        }
        at += 2 + length;
        if (marker != 0xda) continue;
        // A scan: its entropy-coded data runs to the next marker that is not a restart.
        if (++scans > maxJpegScans) {
            error = "JPEG refused: more than " + std::to_string(maxJpegScans) + " scans (the limit for one image)";
            return false;
        }
        // Inside a scan, ff 00 stands for a data byte ff, and ff d0 to ff d7 are restarts; neither
        // ends it.
        while (at + 1 < bytes.size() && !(byte(at) == 0xff && byte(at + 1) != 0 && (byte(at + 1) < 0xd0 || byte(at + 1) > 0xd7)))
            ++at;
        if (at + 1 >= bytes.size()) return corrupt("Premature end of JPEG file");
    }
}

}  // namespace platform

// The layer that the app and the command line share: image limits, compositing, the JPEG
// marker check and the safe writer. Runs natively and, in the Windows build, under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/jpeg_check.h"
#include "platform/safe_write.h"
#include "tests/support/test_image.h"

namespace {

// ---- image limits and compositing ----

TEST(ImageLimits, RefusesOversizeDimensions) {
    // The pixel limit falls between 11585 x 11585 (134,212,225) and 11586 x 11586 (134,235,396),
    // while a single side may reach 20000. The product of the two 2^32 sides wraps to 0 in 64
    // bits, so a check that only multiplied them would see no pixels at all.
    const struct { std::uint64_t width, height; bool ok; } cases[] = {
        {1, 1, true},          {20000, 1, true},       {20001, 1, false},     {1, 20001, false},
        {11585, 11585, true},  {11586, 11586, false},  {20000, 20000, false}, {0, 10, false},
        {10, 0, false},        {1ull << 32, 1ull << 32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string error;
        EXPECT_EQ(platform::checkImageSize(c.width, c.height, error), c.ok) << error;
        // A refusal has to come with a message; for an accepted size the text is not checked.
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
}

// Each colour becomes (colour * alpha + 255 * (255 - alpha)) / 255, rounded to nearest. Blue 10 at
// alpha 200 is (2000 + 14025) / 255 = 62.84, hence 63.
TEST(CompositeOnWhite, RoundsToTheNearestLevel) {
    // blue, green, red, alpha in; the level of each colour out
    const struct { std::uint8_t in[4]; std::uint8_t out[3]; } cases[] = {
        {{0, 0, 0, 255}, {0, 0, 0}},         // opaque: unchanged
        {{7, 99, 200, 255}, {7, 99, 200}},
        {{0, 0, 0, 0}, {255, 255, 255}},     // transparent: white
        {{0, 0, 0, 128}, {127, 127, 127}},   // 127.0 exactly
        {{0, 100, 255, 1}, {254, 254, 255}}, // 254.0, 254.4, 255
        {{0, 0, 0, 127}, {128, 128, 128}},   // 128.0
        {{10, 0, 0, 200}, {63, 55, 55}},     // 62.8 and 55 exactly
        {{0, 0, 0, 3}, {252, 252, 252}},     // 252.0
        {{50, 0, 0, 3}, {253, 252, 252}},    // 252.6: rounded up, where truncating gives 252
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.in[0]) + "," + std::to_string(c.in[3]));
        // The call rewrites its buffer in place, so each case works on a copy. Alpha is expected
        // back as 255 whatever went in.
        std::vector<std::uint8_t> pixel(c.in, c.in + 4);
        platform::compositeOnWhite(pixel);
        EXPECT_EQ(pixel, (std::vector<std::uint8_t>{c.out[0], c.out[1], c.out[2], 255}));
    }
}

// ---- JPEG markers, read before the imaging component sees a file ----

// A JPEG's marker structure: a frame header of the given kind and size, then `scans` scans of
// a few entropy-coded bytes (with a stuffed 0xFF and a restart marker), then `end`.
std::string jpegMarkers(unsigned char frame, int side, int components, int scans, const std::string& end = "\xff\xd9") {
    // The length field counts its own two bytes but not the marker, high byte first: the 14 bytes
    // of JFIF data give 16, written as 00 10.
    const auto segment = [](unsigned char marker, const std::string& data) {
        const std::size_t length = data.size() + 2;
        return std::string{'\xff', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xff)} + data;
    };
    // Sample precision 8, then height and width, both `side`, as big-endian pairs: 11585 becomes
    // 2D 41. The brace list keeps zero bytes, at which a plain C string would end.
    std::string header{8, static_cast<char>(side >> 8), static_cast<char>(side & 0xff), static_cast<char>(side >> 8),
                       static_cast<char>(side & 0xff), static_cast<char>(components)};
    for (int c = 0; c < components; ++c) header += std::string{static_cast<char>(c + 1), '\x11', '\x00'};
    // The lengths 2 and 14 are spelled out because the JFIF data contains zero bytes and would
    // otherwise be cut after "JFIF".
    std::string file = std::string("\xff\xd8", 2) + segment(0xe0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) +
                       segment(frame, header);
    // In the scan data 0xFF is followed once by 00 and once by D0. Neither ends the scan, so the
    // checker has to step over both to find the next segment.
    for (int i = 0; i < scans; ++i)
        file += segment(0xda, std::string("\x01\x01\x00\x00\x3f\x00", 6)) + std::string("\x12\xff\x00\x34\xff\xd0\x56", 7);
    return file + end;
}

TEST(JpegMarkers, ScanLimitMemoryCapAndDamage) {
    const std::string progressive = jpegMarkers(0xc2, 64, 1, 10);
    std::string zeroLength = progressive;
    // Bytes 0-1 are the start marker and 2-3 the first segment's marker, so its length is at 4-5.
    // A length below 2 cannot cover even the field itself.
    zeroLength[4] = zeroLength[5] = '\0';  // the first segment's length
    // `said` also holds the verdict: empty means the file must be accepted. The cut at 30 bytes
    // falls inside the frame header, which takes bytes 20 to 32 of `progressive`.
    const struct { const char* what; std::string file; std::string said; } cases[] = {
        {"100 scans", jpegMarkers(0xc2, 64, 1, 100), ""},
        {"101 scans", jpegMarkers(0xc2, 64, 1, 101), "JPEG refused: more than 100 scans (the limit for one image)"},
        {"177 scans", jpegMarkers(0xc2, 64, 1, 177), "JPEG refused: more than 100 scans (the limit for one image)"},
        {"baseline at the pixel limit", jpegMarkers(0xc0, 11585, 3, 1), ""},
        // 512 MiB of pixels and 768 MiB of coefficients: as libjpeg's reader refuses it.
        {"progressive past the memory cap", jpegMarkers(0xc2, 11585, 3, 1),
         "image too large to decode: 11585 x 11585 pixels need 1280 MiB of decoder memory, more than 1024 MiB"},
        {"past the side limit", jpegMarkers(0xc0, 60000, 1, 1), "image too large: 60000 x 60000 pixels"},
        {"no end marker", jpegMarkers(0xc2, 64, 1, 3, ""), "corrupt JPEG: Premature end of JPEG file"},
        {"cut in a segment", progressive.substr(0, 30), "corrupt JPEG: Premature end of JPEG file"},
        {"a segment of length 0", zeroLength, "corrupt JPEG: "},
        {"bytes between segments", jpegMarkers(0xc2, 64, 1, 1).insert(2, "junk"), "corrupt JPEG: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(platform::checkJpegFile(c.file, error), c.said.empty());
        // This compares a prefix only, so "corrupt JPEG: " accepts whatever detail follows, and
        // the empty text of an accepted file matches any message.
        EXPECT_EQ(error.rfind(c.said, 0), 0u) << error;
    }
}

// ---- safe writing ----

std::vector<std::string> filesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted to make them comparable
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentsOf(const std::filesystem::path& path) {
    // Binary mode keeps line ends as they are on Windows. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SafeWrite, WritesReplacesAndFailsCleanly) {
    const std::filesystem::path directory = std::filesystem::path(qrtest::scratchDirectory()) / "safe_write";
    // A failed ASSERT leaves the test before the removal at its end, so files from an earlier run
    // may still be here.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::string target = (directory / "out.bin").string();
    std::string error;

    // The explicit length 6 takes in the zero byte, which shows that the writer goes by size and
    // does not stop at a terminator.
    ASSERT_TRUE(platform::writeFileSafely(target, std::string("first\0", 6), error)) << error;
    EXPECT_EQ(contentsOf(target), std::string("first\0", 6));
    ASSERT_TRUE(platform::writeFileSafely(target, "second", error)) << error;
    EXPECT_EQ(contentsOf(target), "second");
    // After a new file and a replacement only the target may be left, with no temporary file
    // beside it.
    EXPECT_EQ(filesIn(directory), std::vector<std::string>{"out.bin"});

    // Two ways to fail: the parent directory does not exist, and the target is itself a directory.
    // Afterwards the listing and the old contents must be as they were.
    EXPECT_FALSE(platform::writeFileSafely((directory / "missing" / "x.png").string(), "x", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::writeFileSafely(directory.string(), "x", error));
    EXPECT_EQ(filesIn(directory), std::vector<std::string>{"out.bin"});
    EXPECT_EQ(contentsOf(target), "second");
    std::filesystem::remove_all(directory);
}

}  // namespace

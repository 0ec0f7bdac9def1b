// The layer that the app and the command line share: image limits, compositing and the
// safe writer. Runs natively and, in the Windows build, under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/safe_write.h"
#include "tests/support/test_image.h"

namespace {

// ---- image limits and compositing ----

TEST(ImageLimits, RefusesOversizeDimensions) {
    const struct { std::uint64_t width, height; bool ok; } cases[] = {
        {1, 1, true},          {20000, 1, true},       {20001, 1, false},     {1, 20001, false},
        {11585, 11585, true},  {11586, 11586, false},  {20000, 20000, false}, {0, 10, false},
        {10, 0, false},        {1ull << 32, 1ull << 32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string error;
        EXPECT_EQ(platform::checkImageSize(c.width, c.height, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
}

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
        std::vector<std::uint8_t> pixel(c.in, c.in + 4);
        platform::compositeOnWhite(pixel);
        EXPECT_EQ(pixel, (std::vector<std::uint8_t>{c.out[0], c.out[1], c.out[2], 255}));
    }
}

// ---- safe writing ----

std::vector<std::string> filesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SafeWrite, WritesReplacesAndFailsCleanly) {
    const std::filesystem::path directory = std::filesystem::path(qrtest::scratchDirectory()) / "safe_write";
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::string target = (directory / "out.bin").string();
    std::string error;

    ASSERT_TRUE(platform::writeFileSafely(target, std::string("first\0", 6), error)) << error;
    EXPECT_EQ(contentsOf(target), std::string("first\0", 6));
    ASSERT_TRUE(platform::writeFileSafely(target, "second", error)) << error;
    EXPECT_EQ(contentsOf(target), "second");
    EXPECT_EQ(filesIn(directory), std::vector<std::string>{"out.bin"});

    EXPECT_FALSE(platform::writeFileSafely((directory / "missing" / "x.png").string(), "x", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::writeFileSafely(directory.string(), "x", error));
    EXPECT_EQ(filesIn(directory), std::vector<std::string>{"out.bin"});
    EXPECT_EQ(contentsOf(target), "second");
    std::filesystem::remove_all(directory);
}

}  // namespace

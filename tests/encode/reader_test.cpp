// Symbols from encodeText must be read back exactly by independent readers.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "qr/encode/encode.h"
#include "tests/support/test_image.h"

namespace {

struct ReaderCase {
    std::string name;
    std::string text;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name << " (" << c.text.size() << " bytes)"; }

std::string repeated(const std::string& unit, std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += unit;
    s.resize(bytes);
    return s;
}

std::vector<ReaderCase> readerCases() {
    std::vector<ReaderCase> cases;
    // Lengths that fill each version 1..40 at M exactly, then the L range.
    const int capacityM[] = {14,  26,  42,  62,  84,  106, 122, 152, 180, 213, 251, 287, 331, 362,
                             412, 450, 504, 560, 624, 666, 711, 779, 857, 911, 997, 1059, 1125,
                             1190, 1264, 1370, 1452, 1538, 1628, 1722, 1809, 1911, 1989, 2099, 2213, 2331};
    for (int v = 1; v <= 40; ++v)
        cases.push_back({"M_v" + std::to_string(v), repeated("https://example.com/q?v=" + std::to_string(v) + "&", static_cast<std::size_t>(capacityM[v - 1]))});
    cases.push_back({"L_2332", repeated("Lorem ipsum dolor sit amet. ", 2332)});
    cases.push_back({"L_2600", repeated("0123456789abcdef", 2600)});
    cases.push_back({"L_2953", repeated("The quick brown fox. ", 2953)});
    // UTF-8 beyond ASCII carries the UTF-8 ECI; the readers must still give back the bytes.
    cases.push_back({"utf8", "\xE4\xBD\xA0\xE5\xA5\xBD, dunia! \xF0\x9F\x98\x80 \xE2\x9A\xA0\xEF\xB8\x8F caf\xC3\xA9"});
    cases.push_back({"utf8_german_chinese", "Gr\xC3\xBC\xC3\x9F" "e \xE4\xBD\xA0\xE5\xA5\xBD"});
    cases.push_back({"utf8_emoji", "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xE2\x9D\xA4\xEF\xB8\x8F"});
    cases.push_back({"utf8_cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!"});
    cases.push_back({"utf8_v40_L", repeated("\xD0\x96", 2952)});
    cases.push_back({"latin1_binary", "Gr\xFC\xDF" "e"});
    cases.push_back({"empty_ish", "a"});
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    cases.push_back({"all_bytes", all});
    std::mt19937 rng(20261220);
    for (int i = 0; i < 6; ++i) {
        std::string random(std::uniform_int_distribution<int>(0, 2953)(rng), '\0');
        for (char& ch : random) ch = static_cast<char>(rng() & 0xFF);
        cases.push_back({"random_" + std::to_string(i), random});
    }
    return cases;
}

class IndependentReaders : public testing::TestWithParam<ReaderCase> {};

std::string stripNewline(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

TEST_P(IndependentReaders, ReadExactlyTheInputBytes) {
    const ReaderCase& c = GetParam();
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeText(symbol, c.text));
    const std::string path = qrtest::scratchDirectory() + "/" + c.name + ".pgm";
    ASSERT_TRUE(qrtest::writePgm(path, qrtest::renderModules(symbol.side, symbol.modules, 4, 4)));

    int status = 0;
    const std::string zbar = qrtest::runCommand(std::string(ZBARIMG) + " -q --raw -Sbinary '" + path + "'", status);
    EXPECT_EQ(status, 0) << "zbarimg found no symbol";
    EXPECT_EQ(stripNewline(zbar), c.text) << "zbarimg";

    const std::string zxing = qrtest::runCommand(std::string(ZXINGREADER) + " -format QRCode -bytes '" + path + "'", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(zxing, c.text) << "ZXingReader";
}

INSTANTIATE_TEST_SUITE_P(Symbols, IndependentReaders, testing::ValuesIn(readerCases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

}  // namespace

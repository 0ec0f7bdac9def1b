// The function-module map must leave exactly the data modules unmarked.
#include <gtest/gtest.h>

#include <algorithm>

#include "qr/decode/function_map.h"
#include "tests/decode/symbols.h"

namespace {

// Builds the map for versions 1 to 40 and checks it two ways. The count of modules left at zero
// must match the symbol's capacity, and the whole map must equal the marks the encoder sets when
// it lays out the same version. A second test pins alignment centres for chosen versions.
TEST(BuildFunctionMap, MatchesTheEncoderLayoutForEveryVersion) {
    for (int version = 1; version <= 40; ++version) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        const int side = 4 * version + 17;
        qr::FunctionMap map(static_cast<std::size_t>(side * side), 0);
        qr::buildFunctionMap(map, side, version);

        int total = 0, ecc = 0, blocks = 0;
        qr::lookupCapacity(version, 0, total, ecc, blocks);
        // Modules left over after the last whole codeword carry no data, yet are not function
        // modules, so the map leaves them at zero too. Version 2 has 359 such free modules: 44
        // codewords of 8, and 7 over.
        const int remainder = version == 1 || (version >= 7 && version <= 13) || version >= 35 ? 0
                              : version <= 6                                                ? 7
                              : version <= 20 || version >= 28                              ? 3
                                                                                            : 4;
        EXPECT_EQ(std::count(map.begin(), map.end(), 0), 8 * total + remainder);

        // The encoder's own function marks are an independent layout of the same symbol.
        qr::QrSymbol symbol;
        qr::layOutSymbol(symbol, version);
        ASSERT_EQ(symbol.side, side);
        EXPECT_EQ(map, symbol.isFunction);
    }
}

TEST(BuildFunctionMap, AlignmentCentres) {
    // Gaps need not be equal: version 32 steps by 28 first, then by 26.
    const std::pair<int, std::vector<int>> cases[] = {
        {1, {}}, {2, {6, 18}}, {7, {6, 22, 38}}, {14, {6, 26, 46, 66}}, {32, {6, 34, 60, 86, 112, 138}}, {40, {6, 30, 58, 86, 114, 142, 170}}};
    for (const auto& [version, centres] : cases) EXPECT_EQ(qr::alignmentCentres(version), centres) << "version " << version;
}

}  // namespace

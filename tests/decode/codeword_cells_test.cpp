// The cells of the codewords, read straight from a masked encoder symbol: every bit where the
// encoder put it, unmasked with the conditions listed for its cell, and only whole codewords.
#include <gtest/gtest.h>

#include "qr/decode/read/codeword_cells.h"
#include "tests/decode/symbols.h"

namespace {

TEST(CodewordCells, HoldTheEncodersBitsUnderEveryMask) {
    for (int version = 1; version <= 40; ++version) {
        const int mask = version % 8;
        SCOPED_TRACE(testing::Message() << "version " << version << " mask " << mask);
        const std::string text = decodetest::filler(static_cast<std::size_t>(qr::byteCapacity(version, 0)), static_cast<unsigned>(version));
        const std::vector<std::uint8_t> codewords = qr::addErrorCorrection(qr::buildDataCodewords(text, version, 0), version, 0);
        qr::QrSymbol symbol;
        qr::layOutSymbol(symbol, version);
        qr::placeCodewords(symbol, codewords);
        qr::applyMask(symbol, qr::functionMap(version), mask);

        const qr::CodewordCells& cells = qr::codewordCells(version);
        ASSERT_EQ(cells.rows.size(), 8 * codewords.size());
        ASSERT_EQ(cells.columns.size(), cells.rows.size());
        ASSERT_EQ(cells.masks.size(), cells.rows.size());
        for (std::size_t k = 0; k < cells.rows.size(); ++k) {
            const std::size_t at = static_cast<std::size_t>(cells.rows[k]) * static_cast<std::size_t>(symbol.side) + cells.columns[k];
            const unsigned read = symbol.modules[at] ^ ((cells.masks[k] >> mask) & 1u);
            ASSERT_EQ(read, (codewords[k / 8] >> (7 - k % 8)) & 1u) << "bit " << k;
        }
    }
}

}  // namespace

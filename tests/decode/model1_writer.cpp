#include "tests/decode/model1_writer.h"

#include <algorithm>
#include <cstdlib>

#include "qr/symbol/model1.h"
#include "qr/symbol/reed_solomon.h"
#include "qr/symbol/format_info.h"
#include "qr/symbol/mask.h"

namespace decodetest {
namespace {

struct Matrix {
    int n;
    std::vector<std::uint8_t> dark, reserved;
    void set(int r, int c, bool value) {
        dark[static_cast<std::size_t>(r * n + c)] = value ? 1 : 0;
        reserved[static_cast<std::size_t>(r * n + c)] = 1;
    }
    bool isReserved(int r, int c) const { return reserved[static_cast<std::size_t>(r * n + c)] != 0; }
};

void drawFunctionPatterns(Matrix& m, int level, int mask) {
    const int n = m.n;
    // Finders, separators and the format areas: the three 9 x 9 (8 x 9) corners.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const bool top = r <= 8, left = c <= 8, right = c >= n - 8, bottom = r >= n - 8;
            if (!((top && left) || (top && right) || (bottom && left))) continue;
            const int fr = r >= n - 8 ? r - (n - 7) : r, fc = c >= n - 8 ? c - (n - 7) : c;
            const bool inFinder = fr >= 0 && fr < 7 && fc >= 0 && fc < 7;
            const int ring = inFinder ? std::max(std::abs(fr - 3), std::abs(fc - 3)) : -1;
            m.set(r, c, ring == 3 || (ring >= 0 && ring <= 1));
        }
    for (int i = 8; i < n - 8; ++i) {
        m.set(6, i, i % 2 == 0);
        m.set(i, 6, i % 2 == 0);
    }
    m.set(n - 8, 8, true);
    // Extension patterns: outer line dark, inner light; the corner block likewise.
    for (int s = n - 12; s >= 13; s -= 8)
        for (int k = s; k < s + 4; ++k) {
            m.set(k, n - 1, true);
            m.set(k, n - 2, false);
            m.set(n - 1, k, true);
            m.set(n - 2, k, false);
        }
    m.set(n - 1, n - 1, true);
    m.set(n - 1, n - 2, true);
    m.set(n - 2, n - 1, true);
    m.set(n - 2, n - 2, false);
    // Format: five data bits, ten BCH check bits (generator 10100110111), the Model 1 mask.
    const unsigned data = static_cast<unsigned>(level * 8 + mask);
    unsigned check = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (check & (1u << bit)) check ^= 0x537u << (bit - 10);
    const unsigned word = ((data << 10) | check) ^ 0x2825u;
    for (int i = 0; i < 15; ++i) {
        const qr::ModuleCell a = qr::kFormatCells[static_cast<std::size_t>(i)], b = qr::secondFormatCell(i, n);
        m.set(a.row, a.column, (word >> i) & 1u);
        m.set(b.row, b.column, (word >> i) & 1u);
    }
}

// The rectangles of the codewords in placement order, those that meet a reserved module left out;
// each listed as its cells from the bottom right, right to left, upward.
std::vector<qr::ModuleCell> placementCells(const Matrix& m) {
    const int n = m.n;
    std::vector<qr::ModuleCell> cells;
    const auto rectangle = [&](int top, int left, int height, int width) {
        for (int r = top; r < top + height; ++r)
            for (int c = left; c < left + width; ++c)
                if (m.isReserved(r, c)) return;
        for (int r = top + height - 1; r >= top; --r)
            for (int c = left + width - 1; c >= left; --c) cells.push_back({r, c});
    };
    rectangle(n - 4, n - 2, 2, 2);
    for (int top = n - 8; top >= 9; top -= 4) rectangle(top, n - 2, 4, 2);
    for (int top = n - 4; top >= 9; top -= 4) rectangle(top, n - 4, 4, 2);
    std::vector<int> tops;  // two rows each, the timing row 6 between 7 and 4
    for (int top = n - 2; top >= 7; top -= 2) tops.push_back(top);
    tops.insert(tops.end(), {4, 2, 0});
    for (int left = n - 8; left >= 9; left -= 4)
        for (int top : tops) rectangle(top, left, 2, 4);
    for (int left : {7, 4, 2, 0})
        for (int top = n - 12; top >= 9; top -= 4) rectangle(top, left, 4, 2);
    return cells;
}

}  // namespace

int model1DataBits(int version, int level) {
    const qr::Model1Blocks b = qr::model1Blocks(version, level);
    return 8 * b.blockCount * b.dataPerBlock - 4;
}

std::vector<std::uint8_t> model1Symbol(const BitWriter& bits, int version, int level, int mask) {
    const qr::Model1Blocks blocks = qr::model1Blocks(version, level);
    const int capacity = model1DataBits(version, level);
    if (bits.used > capacity) return {};

    // The stream as a Model 1 encoder pads it: terminator, zeros to the codeword boundary (the
    // first codeword has four bits), then 11101100 and 00010001 in turn. Four zero bits in front
    // make it whole codewords.
    BitWriter stream;
    stream.put(0, 4);
    for (int i = 0; i < bits.used; ++i) stream.put((bits.bytes[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1u, 1);
    stream.put(0, std::min(4, capacity - bits.used));
    if (stream.used % 8) stream.put(0, 8 - stream.used % 8);
    for (unsigned pad = 0xEC; stream.used < capacity + 4; pad ^= 0xEC ^ 0x11) stream.put(pad, 8);

    // Blocks whole, one after the other: every block's data, then every block's error correction,
    // then leftover codewords of no meaning.
    const std::size_t d = static_cast<std::size_t>(blocks.dataPerBlock);
    std::vector<std::uint8_t> sequence(stream.bytes.begin(), stream.bytes.end());
    const std::vector<std::uint8_t> generator = qr::rsGenerator(blocks.eccPerBlock);
    for (int k = 0; k < blocks.blockCount; ++k) {
        const std::vector<std::uint8_t> data(stream.bytes.begin() + static_cast<std::ptrdiff_t>(k * d),
                                             stream.bytes.begin() + static_cast<std::ptrdiff_t>((k + 1) * d));
        const std::vector<std::uint8_t> ecc = qr::rsRemainder(data, generator);
        sequence.insert(sequence.end(), ecc.begin(), ecc.end());
    }
    while (sequence.size() < static_cast<std::size_t>(blocks.totalCodewords)) sequence.push_back(static_cast<std::uint8_t>(0xA5 ^ sequence.size()));

    Matrix m{17 + 4 * version, {}, {}};
    m.dark.assign(static_cast<std::size_t>(m.n * m.n), 0);
    m.reserved.assign(static_cast<std::size_t>(m.n * m.n), 0);
    drawFunctionPatterns(m, level, mask);
    const std::vector<qr::ModuleCell> cells = placementCells(m);
    // Every module is either reserved or holds one bit; the first codeword's top four bits have none.
    std::size_t free = 0;
    for (std::uint8_t r : m.reserved) free += r ? 0 : 1;
    if (cells.size() != free || cells.size() != 8 * sequence.size() - 4) return {};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t bit = i + 4;
        const bool value = (sequence[bit / 8] >> (7 - bit % 8)) & 1u;
        const qr::ModuleCell at = cells[i];
        m.dark[static_cast<std::size_t>(at.row * m.n + at.column)] = value != qr::maskCondition(mask, at.row, at.column) ? 1 : 0;
    }
    return m.dark;
}

std::vector<std::uint8_t> model1ByteSymbol(const std::string& payload, int version, int level, int mask) {
    BitWriter bits;
    putBytes(bits, payload, version <= 9 ? 8 : 16);
    return model1Symbol(bits, version, level, mask);
}

}  // namespace decodetest

#include "qr/encode/mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "qr/encode/layout.h"
#include "qr/symbol/format_info.h"
#include "qr/symbol/mask.h"
#include "qr/symbol/version.h"

namespace qr {
namespace {

constexpr auto kMaxSideCells = static_cast<std::size_t>(kMaxSide);

void checkShape(const QrSymbol& s) {
    const auto cells = static_cast<std::size_t>(s.side) * static_cast<std::size_t>(s.side);
    if (s.side < 0 || s.modules.size() != cells) throw std::out_of_range("symbol arrays do not match its side");
}

}  // namespace

void applyMask(QrSymbol& s, const FunctionMap& functionModules, int mask) {
    if (mask < 0 || mask > 7) return;
    checkShape(s);
    if (functionModules.size() != s.modules.size()) throw std::out_of_range("function map does not match the symbol");
    if (s.side > kMaxSide) throw std::out_of_range("symbol larger than version 40");
    applyDataMask(s.modules.data(), functionModules.data(), s.side, mask);
}

namespace {

// Rows are scored as bit sets: a 64-module stretch costs a few word operations
// instead of a branch per module.
using Word = std::uint64_t;

void packRow(const std::uint8_t* row, std::size_t n, Word* out) {
    std::size_t c = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight 0/1 bytes fold into one byte of bits, first module lowest.
        for (; c + 8 <= n; c += 8) {
            Word x;
            std::memcpy(&x, row + c, 8);
            x &= 0x0101010101010101u;
            x |= x >> 7;
            x |= x >> 14;
            x |= x >> 28;
            out[c >> 6] |= (x & 0xFFu) << (c & 63);
        }
    }
    for (; c < n; ++c) out[c >> 6] |= static_cast<Word>(row[c] & 1u) << (c & 63);
}

// Portable population count; the standard one becomes a library call on baseline x86-64.
constexpr int countBits(Word x) {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

template <std::size_t W>
using Line = std::array<Word, W>;

// Bit c of the result is bit c - k of x: a shift towards higher columns across words.
template <std::size_t W>
Line<W> shiftUp(const Line<W>& x, unsigned k) {
    Line<W> out;
    for (std::size_t w = 0; w < W; ++w) out[w] = (x[w] << k) | (w > 0 ? x[w - 1] >> (64 - k) : 0);
    return out;
}

// For a line whose bit c says "module c equals its predecessor", a run of L >= 5 equal
// modules is a run of L - 1 >= 4 ones and scores 3 + (L - 5) = (L - 4) + 2: one for each
// position that ends four ones in a row, plus 2 for the first such position of the stretch.
template <std::size_t W>
int runScore(const Line<W>& e, const Line<W>& e1, const Line<W>& e2, const Line<W>& e3, const Line<W>& e4) {
    int score = 0;
    for (std::size_t w = 0; w < W; ++w) {
        const Word four = e[w] & e1[w] & e2[w] & e3[w];
        score += countBits(four) + 2 * countBits(four & ~e4[w]);
    }
    return score;
}

template <std::size_t W>
using Rows = std::array<Line<W>, kMaxSideCells>;

// Rows of W words each, one bit a module.
template <std::size_t W>
int scoreLines(const Rows<W>& rows, std::size_t n) {
    Line<W> valid{}, validPairs{};
    for (std::size_t c = 0; c < n; ++c) valid[c >> 6] |= Word{1} << (c & 63);
    for (std::size_t c = 0; c + 1 < n; ++c) validPairs[c >> 6] |= Word{1} << (c & 63);
    Line<W> validLeft = valid;
    validLeft[0] &= ~Word{1};  // column 0 has no left neighbour

    int score = 0;
    // Row runs: equality with the left neighbour, then shifted along the row.
    for (std::size_t r = 0; r < n; ++r) {
        const Line<W> left = shiftUp(rows[r], 1);
        Line<W> e;
        for (std::size_t w = 0; w < W; ++w) e[w] = ~(rows[r][w] ^ left[w]) & validLeft[w];
        score += runScore(e, shiftUp(e, 1), shiftUp(e, 2), shiftUp(e, 3), shiftUp(e, 4));
    }

    // Column runs: equality with the row above; the previous rows' lines act as the shifts.
    Line<W> e1{}, e2{}, e3{}, e4{};
    for (std::size_t r = 1; r < n; ++r) {
        const Line<W>& row = rows[r];
        const Line<W>& above = rows[r - 1];
        Line<W> e;
        for (std::size_t w = 0; w < W; ++w) e[w] = ~(row[w] ^ above[w]) & valid[w];
        score += runScore(e, e1, e2, e3, e4);

        // 2x2 blocks: columns c and c + 1 agree vertically, and the upper pair agrees.
        for (std::size_t w = 0; w < W; ++w) {
            const Word right = (e[w] >> 1) | (w + 1 < W ? e[(w + 1) % W] << 63 : 0);
            const Word aboveRight = (above[w] >> 1) | (w + 1 < W ? above[(w + 1) % W] << 63 : 0);
            score += 3 * countBits(e[w] & right & ~(above[w] ^ aboveRight) & validPairs[w]);
        }
        e4 = e3;
        e3 = e2;
        e2 = e1;
        e1 = e;
    }
    return score;
}

template <std::size_t W>
void packRows(const std::uint8_t* cells, std::size_t n, Rows<W>& rows) {
    for (std::size_t r = 0; r < n; ++r) {
        rows[r].fill(0);
        packRow(cells + r * n, n, rows[r].data());
    }
}

template <std::size_t W>
int scoreRows(const std::uint8_t* modules, std::size_t n) {
    Rows<W> rows;
    packRows<W>(modules, n, rows);
    return scoreLines<W>(rows, n);
}

// Every mask pattern row as bits over the widest symbol, one per row modulo 12.
constexpr std::size_t kMaxWords = (kMaxSideCells + 63) / 64;
using PackedPatterns = std::array<std::array<std::array<Word, kMaxWords>, 12>, 8>;

constexpr PackedPatterns packedPatterns = [] {
    PackedPatterns p{};
    for (std::size_t m = 0; m < 8; ++m)
        for (std::size_t r = 0; r < 12; ++r)
            for (std::size_t c = 0; c < kMaxSideCells; ++c)
                if (kMaskPatterns[m][r][c % 6]) p[m][r][c >> 6] |= Word{1} << (c & 63);
    return p;
}();

// Row and column of both copies of format bit i, in drawFormatBits' order.
struct FormatCells {
    int row[2], column[2];
};

FormatCells formatCells(int i, int side) {
    const ModuleCell first = kFormatCells[static_cast<std::size_t>(i)], second = secondFormatCell(i, side);
    return {{first.row, second.row}, {first.column, second.column}};
}

template <std::size_t W>
void setBit(Line<W>& line, int column, bool dark) {
    const auto c = static_cast<std::size_t>(column);
    const Word bit = Word{1} << (c & 63);
    line[c >> 6] = dark ? line[c >> 6] | bit : line[c >> 6] & ~bit;
}

// Scores every mask on bit rows built from the unmasked symbol, which stays untouched until
// the winner is applied once: the same scores as masking the modules eight times over.
template <std::size_t W>
int chooseMask(const QrSymbol& s, const FunctionMap& functionModules, int level) {
    const auto n = static_cast<std::size_t>(s.side);
    std::array<std::uint8_t, kMaxSideCells> dataCells;
    Rows<W> base, data, masked;
    packRows<W>(s.modules.data(), n, base);
    for (std::size_t r = 0; r < n; ++r) {
        const std::uint8_t* function = functionModules.data() + r * n;
        for (std::size_t c = 0; c < n; ++c) dataCells[c] = static_cast<std::uint8_t>(function[c] ^ 1u);
        data[r].fill(0);
        packRow(dataCells.data(), n, data[r].data());
    }
    FormatCells cells[15];
    for (int i = 0; i < 15; ++i) cells[i] = formatCells(i, s.side);

    int best = 0;
    int bestScore = 1'000'000'000;
    for (int mask = 0; mask < 8; ++mask) {
        const auto& pattern = packedPatterns[static_cast<std::size_t>(mask)];
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t w = 0; w < W; ++w) masked[r][w] = base[r][w] ^ (pattern[r % 12][w] & data[r][w]);
        const int bits = formatInformation(level, mask);
        for (int i = 0; i < 15; ++i)
            for (int k = 0; k < 2; ++k)
                setBit<W>(masked[static_cast<std::size_t>(cells[i].row[k])], cells[i].column[k], ((bits >> i) & 1) != 0);
        setBit<W>(masked[n - 8], 8, true);
        const int score = scoreLines<W>(masked, n);
        if (score < bestScore) {
            best = mask;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace

int penaltyScore(const QrSymbol& s) {
    checkShape(s);
    const auto n = static_cast<std::size_t>(s.side);
    if (n == 0) return 0;
    if (n > kMaxSideCells) throw std::out_of_range("symbol larger than version 40");
    if (n <= 64) return scoreRows<1>(s.modules.data(), n);
    if (n <= 128) return scoreRows<2>(s.modules.data(), n);
    return scoreRows<3>(s.modules.data(), n);
}

int chooseAndApplyMask(QrSymbol& s, int version, int level) {
    checkShape(s);
    if (s.side < kMinSide || s.side > kMaxSide || version < kMinVersion || version > kMaxVersion || sideOfVersion(version) != s.side)
        throw std::out_of_range("symbol side outside versions 1 to 40");
    const FunctionMap& map = functionMap(version);
    // The version information is the same under every mask.
    if (version >= 7) drawVersionInfo(s, version);
    const int best = s.side <= 64 ? chooseMask<1>(s, map, level) : s.side <= 128 ? chooseMask<2>(s, map, level) : chooseMask<3>(s, map, level);
    applyMask(s, map, best);
    drawFormatBits(s, level, best);
    return best;
}

}  // namespace qr

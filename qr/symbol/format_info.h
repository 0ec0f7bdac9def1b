#pragma once
// Format and version information: their codes, the cells of both copies, and decoding a word
// read from a symbol within a number of wrong bits.
#include <array>
#include <cstddef>
#include <cstdint>

namespace qr {

struct ModuleCell {
    int row = 0, column = 0;
};

// The cell of format bit i (0 lowest) in the copy beside the top-left finder: up column 8,
// then left along row 8, stepping over the timing patterns.
constexpr std::array<ModuleCell, 15> kFormatCells = {{{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {7, 8}, {8, 8},
                                                      {8, 7}, {8, 5}, {8, 4}, {8, 3}, {8, 2}, {8, 1}, {8, 0}}};

// The cell of format bit i in the other copy: bits 0..7 in row 8 from the right edge inwards,
// bits 8..14 in column 8 from row side - 7 down to the bottom row.
constexpr ModuleCell secondFormatCell(int i, int side) { return i < 8 ? ModuleCell{8, side - 1 - i} : ModuleCell{side - 15 + i, 8}; }

// The cell of version bit i (0 lowest, 0..17) in copy 0, the block of six rows by three columns
// left of the top-right finder, or in copy 1, its transpose above the bottom-left finder.
constexpr ModuleCell versionCell(int i, int copy, int side) {
    return copy == 0 ? ModuleCell{i / 3, side - 11 + i % 3} : ModuleCell{side - 11 + i % 3, i / 3};
}

// XORed into every Model 2 format word, so that no symbol carries an all-light one.
constexpr int kFormatMask = 0x5412;

// The 15 format bits of level * 8 + mask (0..31): ten BCH check bits below the data, then
// masked so that no symbol carries an all-light format word.
constexpr int formatInfoBits(int data) {
    int rem = data;
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return ((data << 10) | rem) ^ kFormatMask;
}

// Every format word, indexed by level * 8 + mask.
constexpr std::array<unsigned, 32> kFormatCodes = [] {
    std::array<unsigned, 32> codes{};
    for (int data = 0; data < 32; ++data) codes[static_cast<std::size_t>(data)] = static_cast<unsigned>(formatInfoBits(data));
    return codes;
}();

// The 18 version bits of versions 7..40: the version above twelve BCH check bits.
constexpr int versionInfoBits(int version) {
    int rem = version;
    for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    return (version << 12) | rem;
}

// Every version word, indexed by version; 0 below version 7, which carries none.
constexpr std::array<unsigned, 41> kVersionCodes = [] {
    std::array<unsigned, 41> codes{};
    for (int v = 7; v <= 40; ++v) codes[static_cast<std::size_t>(v)] = static_cast<unsigned>(versionInfoBits(v));
    return codes;
}();

// The format code nearest to a 15-bit word, as level * 8 + mask; -1 when even the nearest
// differs in more than maxErrors (at most 3) bits.
int decodeFormatInfo(unsigned formatWord, int maxErrors = 3);

// The version 7..40 whose code lies within 3 bits of an 18-bit word, else 0.
int decodeVersionInfo(unsigned word);

}  // namespace qr

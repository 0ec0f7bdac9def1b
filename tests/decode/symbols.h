#pragma once
// Encoder-built symbols and codeword sequences at any version and level, for the decoder tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qr/symbol/capacity.h"
#include "qr/encode/data_codewords.h"
#include "qr/encode/encode.h"
#include "qr/encode/error_correction.h"
#include "qr/encode/layout.h"
#include "qr/encode/mask.h"

namespace decodetest {

inline std::string filler(std::size_t length, unsigned seed) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

// A complete masked symbol holding text as one byte segment at the given version and level.
inline qr::QrSymbol makeSymbol(const std::string& text, int version, int level) {
    qr::QrSymbol symbol;
    qr::layOutSymbol(symbol, version);
    qr::placeCodewords(symbol, qr::addErrorCorrection(qr::buildDataCodewords(text, version, level), version, level));
    qr::chooseAndApplyMask(symbol, version, level);
    return symbol;
}

// The modules of the symbol the encoder makes of text by itself, and its side.
inline std::vector<std::uint8_t> symbolGrid(const std::string& text, int& side) {
    qr::QrSymbol symbol;
    EXPECT_TRUE(qr::encodeText(symbol, text));
    side = symbol.side;
    return symbol.modules;
}

// Packs bits MSB first; padBlocks() completes the data codewords and adds error correction.
struct BitWriter {
    std::vector<std::uint8_t> bytes;
    int used = 0;
    void put(unsigned value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            if (used % 8 == 0) bytes.push_back(0);
            bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << (7 - used % 8));
            ++used;
        }
    }
    // Data codewords padded with 0xEC/0x11 to the symbol's count, then interleaved with their ECC.
    std::vector<std::uint8_t> sequence(int version, int level) const {
        int total = 0, ecc = 0, blocks = 0;
        qr::lookupCapacity(version, level, total, ecc, blocks);
        std::vector<std::uint8_t> data = bytes;
        const std::size_t dataCount = static_cast<std::size_t>(total - ecc * blocks);
        for (std::uint8_t pad = 0xEC; data.size() < dataCount; pad ^= 0xEC ^ 0x11) data.push_back(pad);
        data.resize(dataCount);
        return qr::addErrorCorrection(data, version, level);
    }
};

// A byte segment holding s.
inline void putBytes(BitWriter& w, const std::string& s, int countWidth = 8) {
    w.put(0b0100, 4);
    w.put(static_cast<unsigned>(s.size()), countWidth);
    for (char ch : s) w.put(static_cast<std::uint8_t>(ch), 8);
}

inline void putEci(BitWriter& w, unsigned designator, int width) {
    w.put(0b0111, 4);
    w.put(designator, width);
}

// A complete masked symbol carrying exactly these bits: for segments no encoder writes.
inline qr::QrSymbol symbolFromBits(const BitWriter& bits, int version, int level) {
    qr::QrSymbol symbol;
    qr::layOutSymbol(symbol, version);
    qr::placeCodewords(symbol, bits.sequence(version, level));
    qr::chooseAndApplyMask(symbol, version, level);
    return symbol;
}

// Damages `count` distinct codewords of v (each by a non-zero pattern) at positions from `positions`.
inline void damage(std::vector<std::uint8_t>& v, std::vector<std::size_t> positions, int count, std::mt19937& rng) {
    std::shuffle(positions.begin(), positions.end(), rng);
    for (int i = 0; i < count; ++i) v[positions[static_cast<std::size_t>(i)]] ^= static_cast<std::uint8_t>(1 + rng() % 255);
}

}  // namespace decodetest

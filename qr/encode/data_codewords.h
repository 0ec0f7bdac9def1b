#pragma once
// Version choice and the byte-mode data codewords.
#include <cstdint>
#include <string>
#include <vector>

namespace qr {

// Bytes a byte-mode segment can hold in this version and level.
int byteCapacity(int version, int level);

// Smallest version at M, else at L; false when the text fits neither.
bool chooseVersion(std::size_t length, int& version, int& level);

// Mode, count, bytes, terminator and padding: exactly dataCodewords bytes.
std::vector<std::uint8_t> buildDataCodewords(const std::string& text, int version, int level);

}  // namespace qr

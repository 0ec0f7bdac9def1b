/*
 * Spaces alignment centres back from the far edge in equal steps, after a fixed first 6.
 */
#include "qr/symbol/version.h"

namespace qr {

std::vector<int> alignmentPositions(int version) {
    if (version < 2) return {};
    const int count = version / 7 + 2;
    const int step = version == 32 ? 26 : 2 * ((4 * version + 2 * (version / 7) + 5) / (2 * (version / 7) + 2));
    std::vector<int> positions{6};
    // Version 7 inserts 38, then 22 before it: 6, 22, 38.
    for (int c = sideOfVersion(version) - 7; static_cast<int>(positions.size()) < count; c -= step)
        positions.insert(positions.begin() + 1, c);
    return positions;
}

}  // namespace qr

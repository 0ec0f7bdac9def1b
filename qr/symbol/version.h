#pragma once
// Versions: their side in modules and where their alignment patterns sit.
#include <vector>

namespace qr {

constexpr int kMinVersion = 1;
constexpr int kMaxVersion = 40;

// Modules along one side of a version's symbol.
constexpr int sideOfVersion(int version) { return 17 + 4 * version; }

// The version of a side that sideOfVersion gives (other sides round down).
constexpr int versionOfSide(int side) { return (side - 17) / 4; }

constexpr int kMinSide = sideOfVersion(kMinVersion);
constexpr int kMaxSide = sideOfVersion(kMaxVersion);

// Row and column coordinates of the alignment-pattern centres; empty for version 1.
std::vector<int> alignmentPositions(int version);

// Calls visit(row, column) for the centre of every alignment pattern the version carries: every
// pair of positions but the three that would meet a finder.
template <class Visit>
void forEachAlignmentCentre(int version, Visit visit) {
    const std::vector<int> centres = alignmentPositions(version);
    const std::size_t last = centres.empty() ? 0 : centres.size() - 1;
    for (std::size_t i = 0; i < centres.size(); ++i)
        for (std::size_t j = 0; j < centres.size(); ++j) {
            if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)) continue;
            visit(centres[j], centres[i]);
        }
}

}  // namespace qr

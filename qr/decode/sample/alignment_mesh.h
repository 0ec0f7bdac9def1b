#pragma once
// A piecewise module grid for large symbols on curved or bent paper: every alignment pattern
// located, each searched where its located neighbours say it should be, and each cell between
// four of them mapped by a projective mapping of its own. One mapping for the whole symbol
// cannot follow such a surface once a symbol has more than a few dozen modules a side.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qr/geom/grey_view.h"
#include "qr/geom/homography.h"

namespace qr {

struct AlignmentMesh {
    std::vector<double> lines;       // module coordinates of the mesh lines: the alignment centres
    std::vector<Homography> cells;   // (lines - 1)^2, row-major
    // Module coordinates to pixels with the cell holding (u, v); beyond the outer lines, the outer cells.
    bool map(double u, double v, double& x, double& y) const {
        return lines.size() >= 2 && cells[cellAlong(v) * (lines.size() - 1) + cellAlong(u)].map(u, v, x, y);
    }
    // The cell column holding u (or the cell row holding v).
    std::size_t cellAlong(double t) const;
};

// Where the finders put the mesh's corners at (6.5, 6.5), (side - 6.5, 6.5) and (6.5, side - 6.5).
using MeshFinders = std::array<Point, 3>;

// What building the mesh of a version costs, in work units; wide for the wider search below.
std::int64_t meshCost(int version, bool wide = false);

// Builds the mesh of a version 7..40 symbol from a mapping good near its finders (global),
// with contrast the grey difference of its light and dark modules. Patterns that do not show
// take the place their neighbours predict; false when too few show to trust the mesh.
// With finders, for paper bent more than any one mapping follows: the mesh's corners come
// from them, and each pattern is searched farther from its prediction.
bool buildAlignmentMesh(const GreyView& view, const Homography& global, int version, double contrast, AlignmentMesh& mesh,
                        const MeshFinders* finders = nullptr);

}  // namespace qr

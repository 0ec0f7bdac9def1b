#pragma once
// A finder pattern found by a finder scan, as the triple search and the samplers take it.

namespace qr {

struct FinderCentre {
    double x = 0;  // centre, in continuous pixel coordinates
    double y = 0;
    double moduleSize = 0;  // in pixels
    int hits = 0;           // rows and columns that showed it (tolerant scan)
    int crossings = 0;      // hits that showed the rings along both diagonals too
};

}  // namespace qr

#pragma once
// An affine module grid: one module along the columns is u, one along the rows v, both in
// pixels, from an origin where the module coordinates are (0, 0).
#include "qr/geom/point.h"

namespace qr {

struct ModuleFrame {
    Point origin;
    Vector u;
    Vector v;

    // The pixel du columns and dv rows from the origin. The sum runs in one order everywhere,
    // so a grid sampled from the precomputed terms below and one mapped point by point agree to
    // the last bit: (du u + origin) + dv v.
    Point at(double du, double dv) const { return columnTerm(du) + rowTerm(dv); }
    Point columnTerm(double du) const { return {du * u.x + origin.x, du * u.y + origin.y}; }
    Vector rowTerm(double dv) const { return {dv * v.x, dv * v.y}; }

    // Rows and columns exchanged: how a mirrored symbol lies.
    ModuleFrame transposed() const { return {origin, v, u}; }
};

}  // namespace qr

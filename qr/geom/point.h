#pragma once
// Points and displacements in continuous pixel (or module) coordinates, and the four corners of
// a quadrilateral.
#include <array>
#include <cmath>

namespace qr {

struct Point {
    double x = 0;
    double y = 0;
};

struct Vector {
    double x = 0;
    double y = 0;
};

inline Point operator+(Point p, Vector d) { return {p.x + d.x, p.y + d.y}; }
inline Vector operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Vector operator*(Vector d, double s) { return {d.x * s, d.y * s}; }
inline Vector operator/(Vector d, double s) { return {d.x / s, d.y / s}; }
inline double length(Vector d) { return std::hypot(d.x, d.y); }
inline double distance(Point a, Point b) { return length(b - a); }

// Top-left, top-right, bottom-right, bottom-left.
using Quadrilateral = std::array<Point, 4>;

// The same corners with rows and columns exchanged: a transposed symbol's top-right corner is
// the bottom-left one.
inline Quadrilateral transposed(Quadrilateral q) { return {q[0], q[3], q[2], q[1]}; }

}  // namespace qr

/*
 * Builds 3 x 3 projective maps, stored row by row with the last entry scaled to 1, from an affine
 * frame, from four point pairs or from a weighted fit of more, and reads a local frame back out of
 * a map. Both point-based builders turn each pair into two linear equations in the first eight
 * entries and share one elimination routine.
 */
#include "qr/geom/homography.h"

#include <cmath>
#include <utility>

namespace qr {
namespace {

// Solves the eight equations of m (the ninth column their right-hand side) by Gauss-Jordan
// elimination with partial pivoting; false when a pivot is smaller than tiny.
bool solveEight(double m[8][9], double tiny, double solution[8]) {
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
        if (std::abs(m[pivot][col]) < tiny) return false;
        if (pivot != col)
            for (int k = 0; k < 9; ++k) std::swap(m[col][k], m[pivot][k]);
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double f = m[r][col] / m[col][col];
            // Columns left of col are already zero in the pivot row, so the update can start at
            // col.
            for (int k = col; k < 9; ++k) m[r][k] -= f * m[col][k];
        }
    }
    // Elimination cleared entries above and below each pivot, so one division per row replaces
    // back substitution.
    for (int i = 0; i < 8; ++i) solution[i] = m[i][8] / m[i][i];
    return true;
}

}  // namespace

Homography affineHomography(const ModuleFrame& frame, double u0, double v0) {
    const Vector u = frame.u, v = frame.v;
    Homography h;
    // The offset makes (u0, v0) land on the origin: with origin.x = 100, u.x = 4, v.x = 0 and u0 =
    // 3 it is 88, and 4 * 3 + 88 = 100.
    h.h[0] = u.x, h.h[1] = v.x, h.h[2] = frame.origin.x - u0 * u.x - v0 * v.x;
    h.h[3] = u.y, h.h[4] = v.y, h.h[5] = frame.origin.y - u0 * u.y - v0 * v.y;
    h.h[6] = 0, h.h[7] = 0, h.h[8] = 1;
    return h;
}

bool localFrame(const Homography& h, double u, double v, ModuleFrame& frame) {
    Point p, a, b;
    if (!h.map(u, v, p.x, p.y) || !h.map(u + 1, v, a.x, a.y) || !h.map(u, v + 1, b.x, b.y)) return false;
    // Assigned only after all three points map, so a failure leaves frame untouched. The axes are
    // differences over one whole unit step, not derivatives.
    frame = {p, a - p, b - p};
    return true;
}

bool homographyFromPoints(const double from[8], const double to[8], Homography& out) {
    double m[8][9];
    for (int i = 0; i < 4; ++i) {
        const double u = from[2 * i], v = from[2 * i + 1], x = to[2 * i], y = to[2 * i + 1];
        double* a = m[2 * i];
        double* b = m[2 * i + 1];
        // This is x = (h0 u + h1 v + h2) / (h6 u + h7 v + 1) multiplied out, with the unknowns on
        // the left and x on the right.
        a[0] = u, a[1] = v, a[2] = 1, a[3] = 0, a[4] = 0, a[5] = 0, a[6] = -u * x, a[7] = -v * x, a[8] = x;
        b[0] = 0, b[1] = 0, b[2] = 0, b[3] = u, b[4] = v, b[5] = 1, b[6] = -u * y, b[7] = -v * y, b[8] = y;
    }
    if (!solveEight(m, 1e-12, out.h)) return false;
    out.h[8] = 1;
    return true;
}

bool fitHomography(const double* from, const double* to, const double* weights, int count, Homography& out) {
    if (count < 4) return false;
    // Both point sets moved to their centroid and scaled to a mean distance near one, so that the
    // normal equations stay well conditioned for pixel and module coordinates alike.
    const auto normalise = [&](const double* p, double& cx, double& cy, double& scale) {
        cx = 0, cy = 0;
        for (int i = 0; i < count; ++i) cx += p[2 * i], cy += p[2 * i + 1];
        cx /= count, cy /= count;
        double spread = 0;
        for (int i = 0; i < count; ++i) spread += std::hypot(p[2 * i] - cx, p[2 * i + 1] - cy);
        // A mean distance of 50 gives a scale of 0.02; coincident points give 0 and are refused.
        scale = spread > 0 ? count / spread : 0;
        return scale > 0 && std::isfinite(scale);
    };
    double fu, fv, fs, tx, ty, ts;
    if (!normalise(from, fu, fv, fs) || !normalise(to, tx, ty, ts)) return false;
    double n[8][9] = {};
    for (int i = 0; i < count; ++i) {
        const double u = (from[2 * i] - fu) * fs, v = (from[2 * i + 1] - fv) * fs;
        const double x = (to[2 * i] - tx) * ts, y = (to[2 * i + 1] - ty) * ts;
        const double rows[2][9] = {{u, v, 1, 0, 0, 0, -u * x, -v * x, x}, {0, 0, 0, u, v, 1, -u * y, -v * y, y}};
        for (const auto& r : rows)
            for (int j = 0; j < 8; ++j)
                for (int k = 0; k < 9; ++k) n[j][k] += weights[i] * r[j] * r[k];
    }
    double g[9];
    if (!solveEight(n, 1e-9, g)) return false;
    g[8] = 1;
    // Undo the normalisations: H = T_to^-1 G T_from.
    const double from3[9] = {fs, 0, -fs * fu, 0, fs, -fs * fv, 0, 0, 1};
    // Inverts the target normalisation, x = x' / ts + tx.
    const double back[9] = {1 / ts, 0, tx, 0, 1 / ts, ty, 0, 0, 1};
    double gf[9], h[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            gf[3 * r + c] = g[3 * r] * from3[c] + g[3 * r + 1] * from3[3 + c] + g[3 * r + 2] * from3[6 + c];
        }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) h[3 * r + c] = back[3 * r] * gf[c] + back[3 * r + 1] * gf[3 + c] + back[3 * r + 2] * gf[6 + c];
    // Written as a negated comparison so that NaN is refused too.
    if (!(std::abs(h[8]) > 1e-12)) return false;
    for (int i = 0; i < 9; ++i) {
        out.h[i] = h[i] / h[8];
        // Entries before this one are already stored, so out is unusable after a false return.
        if (!std::isfinite(out.h[i])) return false;
    }
    return true;
}

}  // namespace qr

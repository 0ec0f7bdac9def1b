#include "qr/decode/sample/alignment_mesh.h"

#include <algorithm>
#include <cmath>

#include "qr/decode/sample/alignment_search.h"
#include "qr/symbol/version.h"

namespace qr {
namespace {

constexpr double kReach = 2.5;   // modules searched around a prediction, each way
constexpr double kWideReach = 4; // the same, for the wider search
constexpr double kCoarse = 0.5;  // first search step, in modules
constexpr double kFine = 0.125;  // second search step, around the best of the first

struct Node {
    double x = 0, y = 0;
    bool found = false;
    bool known = false;  // found, or a finder's position
};

}  // namespace

std::size_t AlignmentMesh::cellAlong(double t) const {
    const std::size_t last = lines.size() - 2;
    std::size_t i = 0;
    while (i < last && t > lines[i + 1]) ++i;
    return i;
}

std::int64_t meshCost(int version, bool wide) {
    const std::int64_t across = static_cast<std::int64_t>(2 * (wide ? kWideReach : kReach) / kCoarse) + 1;
    const std::int64_t fine = static_cast<std::int64_t>(1 / kFine) + 1;
    const std::int64_t count = version / 7 + 2;
    // 25 bilinear samples a scored point, about 5 units each.
    return count * count * (across * across + fine * fine) * 25 * 5 + 1000;
}

bool buildAlignmentMesh(const GreyView& view, const Homography& global, int version, double contrast, AlignmentMesh& mesh,
                        const MeshFinders* finders) {
    const double reach = finders ? kWideReach : kReach;
    const std::vector<int> centres = alignmentPositions(version);
    const std::size_t n = centres.size();
    if (n < 3) return false;
    std::vector<Node> nodes(n * n);
    const auto node = [&](std::size_t i, std::size_t j) -> Node& { return nodes[i * n + j]; };
    const auto modulePoint = [&](std::size_t k) { return centres[k] + 0.5; };
    // The finders' corners of the mesh come from the global mapping, which they fixed, or from
    // the finders themselves.
    const std::pair<std::size_t, std::size_t> corners[3] = {{0, 0}, {0, n - 1}, {n - 1, 0}};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto [i, j] = corners[k];
        Node& f = node(i, j);
        if (finders) f.x = (*finders)[k].x, f.y = (*finders)[k].y;
        else if (!global.map(modulePoint(j), modulePoint(i), f.x, f.y)) return false;
        f.known = true;
    }
    int found = 0, wanted = 0;
    // Outward from the top-left corner, so that every pattern has located neighbours before it.
    for (std::size_t sum = 1; sum <= 2 * (n - 1); ++sum)
        for (std::size_t i = 0; i < n; ++i) {
            if (sum < i || sum - i >= n) continue;
            const std::size_t j = sum - i;
            Node& a = node(i, j);
            if (a.known) continue;
            ++wanted;
            const double u = modulePoint(j), v = modulePoint(i);
            ModuleFrame predicted;
            if (!localFrame(global, u, v, predicted)) return false;
            // Where the global mapping errs, its neighbours (above, left, and the diagonal ones
            // already placed) err alike: their mean displacement moves the prediction.
            double dx = 0, dy = 0, weight = 0;
            const int di[4] = {-1, 0, -1, -1}, dj[4] = {0, -1, -1, 1};
            for (int k = 0; k < 4; ++k) {
                const long ni = static_cast<long>(i) + di[k], nj = static_cast<long>(j) + dj[k];
                if (ni < 0 || nj < 0 || ni >= static_cast<long>(n) || nj >= static_cast<long>(n)) continue;
                const Node& b = node(static_cast<std::size_t>(ni), static_cast<std::size_t>(nj));
                if (!b.found && !b.known) continue;
                double bx, by;
                if (!global.map(modulePoint(static_cast<std::size_t>(nj)), modulePoint(static_cast<std::size_t>(ni)), bx, by)) continue;
                const double w = k < 2 ? 2 : 1;
                dx += w * (b.x - bx), dy += w * (b.y - by), weight += w;
            }
            predicted.origin = {predicted.origin.x + (weight > 0 ? dx / weight : 0), predicted.origin.y + (weight > 0 ? dy / weight : 0)};
            // Nearer the prediction wins ties: data modules can imitate the pattern farther off.
            // Every offset here is a short binary fraction, so the steps add up exactly.
            AlignmentPeak peak;
            raiseAlignmentPeak(view, predicted, 0, 0, static_cast<int>(reach / kCoarse), kCoarse, 0.05 * contrast, peak);
            raiseAlignmentPeak(view, predicted, peak.i, peak.j, static_cast<int>(0.5 / kFine), kFine, 0.05 * contrast, peak);
            a.found = peak.score >= 0.3 * contrast;
            const Point placed = a.found ? predicted.at(peak.i, peak.j) : predicted.origin;
            a.x = placed.x, a.y = placed.y;
            if (a.found) ++found;
        }
    if (2 * found < wanted) return false;

    mesh.lines.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) mesh.lines[k] = modulePoint(k);
    mesh.cells.assign((n - 1) * (n - 1), Homography{});
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (std::size_t j = 0; j + 1 < n; ++j) {
            const double from[8] = {modulePoint(j), modulePoint(i), modulePoint(j + 1), modulePoint(i),
                                    modulePoint(j + 1), modulePoint(i + 1), modulePoint(j), modulePoint(i + 1)};
            const Node &p = node(i, j), &q = node(i, j + 1), &r = node(i + 1, j + 1), &s = node(i + 1, j);
            const double to[8] = {p.x, p.y, q.x, q.y, r.x, r.y, s.x, s.y};
            if (!homographyFromPoints(from, to, mesh.cells[i * (n - 1) + j])) return false;
        }
    return true;
}

}  // namespace qr

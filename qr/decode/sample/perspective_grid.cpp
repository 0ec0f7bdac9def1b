#include "qr/decode/sample/perspective_grid.h"

#include <algorithm>
#include <utility>

#include "qr/decode/sample/alignment_mesh.h"
#include "qr/decode/sample/alignment_search.h"
#include "qr/decode/sample/finder_outline.h"
#include "qr/decode/sample/grey_grid.h"
#include "qr/decode/sample/side_choice.h"
#include "qr/decode/read/symbol_reader.h"
#include "qr/geom/homography.h"
#include "qr/geom/module_frame.h"
#include "qr/symbol/version.h"

namespace qr {
namespace {

Point centreOf(const FinderCentre& f) { return {f.x, f.y}; }

// The affine grid through the three finder centres.
Homography affine(const FinderCentre& a, const FinderCentre& b, const FinderCentre& c, int side) {
    const double span = side - 7;
    const ModuleFrame frame{centreOf(a), (centreOf(b) - centreOf(a)) / span, (centreOf(c) - centreOf(a)) / span};
    return affineHomography(frame, 3.5, 3.5);
}

// Samples the grid through the mapping and reads it each way it thresholds, until one reads;
// each read takes one of grids.
template <typename Mapping>
bool readThrough(const GreyView& view, const Mapping& mapping, int side, double modulePixels, int& grids, DecodeResult& result) {
    GreyGrid values;
    if (!sampleGreyGrid(view, mapping, side, modulePixels, values)) return false;
    SampledSymbol symbol;
    symbol.side = side;
    symbol.secondFormatCopy = true;
    const double s = side;
    const double corners[4][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
    for (std::size_t i = 0; i < 4; ++i) mapping.map(corners[i][0], corners[i][1], symbol.corners[i].x, symbol.corners[i].y);
    for (int way = 0; way < kThresholdWays; ++way) {
        if (grids <= 0) return false;
        --grids;
        symbol.grid = thresholdGreyGrid(values, way);
        if (readSampledSymbol(symbol, result)) return true;
    }
    return false;
}

}  // namespace

bool readPerspectiveSymbol(const GreyView& view, const BinaryImage& binary, const FinderCentre& a,
                           const FinderCentre& b, const FinderCentre& c, const ProjectiveLimits& limits, int& budget,
                           WorkBudget& work, DecodeResult& result, SearchNotes& notes) {
    const double ab = distance(centreOf(a), centreOf(b)), ac = distance(centreOf(a), centreOf(c));
    if (ab < limits.shortestLeg || ac < limits.shortestLeg) return false;
    if (!work.spend(limits.edgeWalkUnits +
                    static_cast<std::int64_t>(limits.edgeWalkUnitsPerPixel * (a.moduleSize + b.moduleSize + c.moduleSize))))
        return false;
    const Vector towardsB = (centreOf(b) - centreOf(a)) / ab, towardsC = (centreOf(c) - centreOf(a)) / ac;
    // Module sizes of each finder along both legs: the finders nearer the camera are larger.
    const FinderCentre* finders[3] = {&a, &b, &c};
    double along[3][2];
    for (int i = 0; i < 3; ++i) {
        along[i][0] = moduleAlong(binary, *finders[i], towardsB);
        along[i][1] = moduleAlong(binary, *finders[i], towardsC);
    }
    const double mAB = (along[0][0] + along[1][0]) / 2;
    const double mAC = (along[0][1] + along[2][1]) / 2;
    double estimate = (ab / mAB + ac / mAC) / 2 + 7;
    const double modulePixels = (mAB + mAC) / 2;

    std::array<FinderOutline, 3> outlines;
    bool outlined = true;
    for (int i = 0; i < 3 && outlined; ++i)
        outlined = work.spend(outlineCost(std::max(along[i][0], along[i][1]))) &&
                   outlineFinder(view, {centreOf(*finders[i]), towardsB * along[i][0], towardsC * along[i][1]},
                                 outlines[static_cast<std::size_t>(i)]);
    if (outlined) estimate = outlinedSide(outlines);

    // Rank the nearby sides by their timing patterns; the version information overrides.
    // Each side gets the mappings that its finders and alignment pattern allow, best first.
    struct Choice {
        int side;
        double score;
        double contrast;
        std::vector<Homography> mappings;
    };
    std::vector<Choice> choices;
    std::vector<int> sides = sideCandidates(estimate);
    for (std::size_t k = 0; k < sides.size(); ++k) {
        const int side = sides[k];
        const Homography flat = affine(a, b, c, side);
        Homography fitted;
        const bool hasFitted = outlined && fitOutlines(outlines, side, nullptr, fitted) && centresInside(view, fitted, side);
        const bool flatInside = centresInside(view, flat, side);
        if (!hasFitted && !flatInside) continue;
        // Probes: the finder, both timing patterns (for up to four mappings), the version fields.
        if (!work.spend(limits.probeUnits * (limits.probesPerModule * static_cast<std::int64_t>(side) + limits.probesPerSide)))
            return false;
        const Homography& primary = hasFitted ? fitted : flat;
        const Probe primaryProbe{view, primary, side};
        double dark, light;
        finderLevels(primaryProbe, dark, light);
        if (light - dark < limits.finderContrast) continue;
        const double mid = (dark + light) / 2;
        std::vector<std::pair<double, Homography>> mappings;
        mappings.push_back({timingScore(primaryProbe, mid), primary});
        // Without outlines, a side whose timing patterns do not show is not worth an alignment search.
        const bool searchAlignment = side >= 25 && (hasFitted || mappings.front().first >= limits.timingToSearch);
        if (hasFitted && flatInside) mappings.push_back({timingScore(Probe{view, flat, side}, mid), flat});
        Point d;
        // A mapping fitted to the finders' outlines puts the pattern within a few modules.
        const double wideReach = std::min(limits.reachMost, limits.reachBase + limits.reachPerModule * side);
        const double reach = hasFitted ? std::min(wideReach, limits.fittedReachBase + limits.fittedReachPerModule * side) : wideReach;
        if (searchAlignment && !work.spend(alignmentCost(reach))) return false;
        if (searchAlignment && findAlignment(view, primary, side, light - dark, reach, d)) {
            Homography h;
            if (hasFitted && fitOutlines(outlines, side, &d, h) && centresInside(view, h, side))
                mappings.push_back({timingScore(Probe{view, h, side}, mid), h});
            const double from[8] = {3.5, 3.5, side - 3.5, 3.5, 3.5, side - 3.5, side - 6.5, side - 6.5};
            const double to[8] = {a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y};
            if (homographyFromPoints(from, to, h) && centresInside(view, h, side))
                mappings.push_back({timingScore(Probe{view, h, side}, mid), h});
        }
        std::stable_sort(mappings.begin(), mappings.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        double score = mappings.front().first;
        if (side >= 45) {
            const int version = versionFromGrid(Probe{view, mappings.front().second, side}, mid);
            const int named = sideOfVersion(version);
            if (version && named == side) score += 1;
            if (version && named != side && std::find(sides.begin(), sides.end(), named) == sides.end())
                sides.push_back(named);
        }
        if (score < limits.scoreToRead) continue;
        Choice choice{side, score, light - dark, {}};
        // Where the timing patterns cannot tell mappings apart (all perfect on a small, sharp
        // symbol), the ones through the alignment pattern, pushed last, still get their read.
        for (std::size_t i = 0; i < mappings.size() && (i < limits.mappingsPerSide || mappings[i].first >= mappings.front().first); ++i)
            choice.mappings.push_back(mappings[i].second);
        choices.push_back(std::move(choice));
    }
    std::stable_sort(choices.begin(), choices.end(), [](const Choice& x, const Choice& y) { return x.score > y.score; });
    if (outlined && !choices.empty()) notes.symbolSeen = true;
    // Once the version information has named a side, the others are not read.
    if (!choices.empty() && choices.front().score >= 1)
        choices.erase(std::remove_if(choices.begin(), choices.end(), [](const Choice& x) { return x.score < 1; }), choices.end());

    const auto read = [&](const auto& mapping, int side) {
        return work.spend(limits.readUnitsPerModule * static_cast<std::int64_t>(side) * side) &&
               readThrough(view, mapping, side, modulePixels, budget, result);
    };
    // Large symbols whose version information read are remembered if they do not read now.
    if (outlined && !choices.empty() && choices.front().score >= 1 && choices.front().side >= 45)
        notes.unreadSymbols.push_back({a, b, c});
    for (const Choice& choice : choices) {
        for (std::size_t m = 0; m < choice.mappings.size(); ++m) {
            if (budget <= 0 || work.spent()) return false;
            if (read(choice.mappings[m], choice.side)) return true;
            // Large symbols whose version information reads: next the mesh of their alignment
            // patterns, where paper bends; where it bends more than one mapping follows, a mesh
            // pinned to the finders' own outlines that searches farther.
            if (m != 0 || choice.side < 45 || choice.score < 1) continue;
            const int version = versionOfSide(choice.side);
            AlignmentMesh mesh;
            if (budget > 0 && work.spend(meshCost(version)) &&
                buildAlignmentMesh(view, choice.mappings.front(), version, choice.contrast, mesh) && read(mesh, choice.side))
                return true;
            MeshFinders finders;
            if (outlined && budget > 0 && !work.spent() && outlinePoint(outlines[0], 6.5, 6.5, finders[0]) &&
                outlinePoint(outlines[1], 0.5, 6.5, finders[1]) && outlinePoint(outlines[2], 6.5, 0.5, finders[2]) &&
                work.spend(meshCost(version, true)) &&
                buildAlignmentMesh(view, choice.mappings.front(), version, choice.contrast, mesh, &finders) && read(mesh, choice.side))
                return true;
        }
    }
    return false;
}

}  // namespace qr

#pragma once
// Reads a symbol from the grey image with a projective module grid: the side chosen by the
// timing patterns and the version information, the fourth point from the bottom-right
// alignment pattern, every module averaged over its centre and compared with its surroundings,
// then, for blurred symbols, with its neighbours' share taken away.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qr/decode/decode.h"
#include "qr/decode/locate/finder_centre.h"
#include "qr/decode/work_budget.h"
#include "qr/geom/grey_view.h"
#include "qr/geom/image.h"

namespace qr {

// What the projective sampler charges, in work units, and where it gives up; the plan sets them.
struct ProjectiveLimits {
    double shortestLeg;              // pixels from the corner finder to either other one
    std::int64_t edgeWalkUnits;      // the twelve edge walks that measure the finders' modules,
    double edgeWalkUnitsPerPixel;    //   plus this for every pixel of the three module sizes
    std::int64_t probeUnits;         // one probe of five bilinear samples
    std::int64_t probesPerModule;    // probes a side costs for each module of it,
    std::int64_t probesPerSide;      //   plus these
    double finderContrast;           // grey levels between the corner finder's core and ring
    double timingToSearch;           // timing score a side without outlines needs for an alignment search
    double reachMost;                // modules around the prediction searched for the alignment
    double reachBase;                //   pattern: reachBase + reachPerModule * side, at most reachMost;
    double reachPerModule;           //   with outlines, at most the fitted reach below
    double fittedReachBase;
    double fittedReachPerModule;
    double scoreToRead;              // the least timing score (plus one when the version reads) read
    std::size_t mappingsPerSide;     // mappings read for one side: the best by their timing patterns
    std::int64_t readUnitsPerModule; // five samples and a window mean a module, three thresholds and reads
};

// What the searches of a harder pass saw, for the passes after it.
struct SearchNotes {
    // Three finders whose outlines showed clearly and whose grid has timing patterns: a symbol
    // is there in this polarity, whether or not it read.
    bool symbolSeen = false;
    // Three finder candidates whose rings showed along both diagonals too.
    bool findersSeen = false;
    // The finders (corner, column, row) of large symbols whose version information read but whose
    // grids did not: those grids come from the outlines in the grey image, with a mesh, so another
    // threshold of the same image would read them alike.
    std::vector<std::array<FinderCentre, 3>> unreadSymbols;
};

// Tries to read the symbol with these finders (corner, top-right, bottom-left). Every grid read
// takes one of grids; the outlines, the samples of side choices, alignment searches, meshes and
// grids are charged to work. False when none reads or either runs out.
bool readPerspectiveSymbol(const GreyView& view, const BinaryImage& binary, const FinderCentre& corner,
                           const FinderCentre& columnFinder, const FinderCentre& rowFinder, const ProjectiveLimits& limits,
                           int& grids, WorkBudget& work, DecodeResult& result, SearchNotes& notes);

}  // namespace qr

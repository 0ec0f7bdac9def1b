#pragma once
// A module grid sampled from the grey image: the mean grey of each module's centre and of its
// surroundings, and the ways of thresholding those values into modules.
#include <vector>

#include "qr/decode/sample/alignment_mesh.h"
#include "qr/decode/read/symbol_reader.h"
#include "qr/geom/grey_view.h"
#include "qr/geom/homography.h"

namespace qr {

// Module coordinates of the five points averaged for a module, from its centre.
inline constexpr double kSpot = 0.22;
inline constexpr double kSpotOffsets[5][2] = {{0, 0}, {-kSpot, 0}, {kSpot, 0}, {0, -kSpot}, {0, kSpot}};

struct GreyGrid {
    int side = 0;
    std::vector<double> values;  // mean grey of each module's centre
    std::vector<double> local;   // mean grey around each module
};

// Averages the five points of each module, the surroundings over a window of 3.5 modules
// (modulePixels pixels each) around it; false when a centre lies off the image.
bool sampleGreyGrid(const GreyView& view, const Homography& mapping, int side, double modulePixels, GreyGrid& grid);
bool sampleGreyGrid(const GreyView& view, const AlignmentMesh& mapping, int side, double modulePixels, GreyGrid& grid);

// The ways a grey grid is thresholded, in the order they are tried: every module against its
// surroundings, all against the Otsu level of their values, and the values with the
// neighbours' share of blur taken away against theirs.
inline constexpr int kThresholdWays = 3;
ModuleGrid thresholdGreyGrid(const GreyGrid& grid, int way);

}  // namespace qr

#include "app/symbol_geometry.h"

namespace tesmo {

PreviewGeometry previewGeometry(int side) {
    const int n = side + 4;
    PreviewGeometry g;
    g.moduleSize = n > 0 ? 220 / n : 1;
    if (g.moduleSize < 1) g.moduleSize = 1;
    const int width = previewBox.right - previewBox.left;
    const int off = (width - g.moduleSize * n) / 2;
    g.x0 = previewBox.left + off;
    g.y0 = previewBox.top + off;
    return g;
}

PixelRect previewModuleRect(const PreviewGeometry& g, int row, int column) {
    const int m = g.moduleSize;
    return {g.x0 + m * (column + 2), g.y0 + m * (row + 2), g.x0 + m * (column + 3), g.y0 + m * (row + 3)};
}

int exportPixelsPerModule(ExportKind kind, int side) {
    const bool small = side <= 80;
    if (kind == ExportKind::CopyImage) return small ? 10 : 5;
    return small ? 12 : 6;
}

int exportImageSide(int pixelsPerModule, int side) {
    return pixelsPerModule * (side + 8);
}

PixelRect exportModuleRect(int p, int row, int column) {
    return {p * (column + 4), p * (row + 4), p * (column + 5), p * (row + 5)};
}

}  // namespace tesmo

#pragma once
// Where the modules of a symbol go in the preview box and in the exported image.

namespace tesmo {

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

// The preview box in client pixels of the main window.
inline constexpr PixelRect previewBox{415, 15, 655, 255};

struct PreviewGeometry {
    int moduleSize = 1;  // pixels per module
    int x0 = 0, y0 = 0;  // top-left of the symbol's 2-module margin
};

// Fits a side-S symbol with a 2-module margin into the 220 inner pixels of the box, centred.
PreviewGeometry previewGeometry(int side);
PixelRect previewModuleRect(const PreviewGeometry& geometry, int row, int column);

enum class ExportKind { CopyImage, SavePng };

// Pixels per module: large symbols get half the size so the image stays manageable.
int exportPixelsPerModule(ExportKind kind, int side);
// Side of the export image: the symbol plus a 4-module quiet zone on every side.
int exportImageSide(int pixelsPerModule, int side);
PixelRect exportModuleRect(int pixelsPerModule, int row, int column);

}  // namespace tesmo

#pragma once
// Where the controls of the main window and the modules of a symbol go, at any DPI.

namespace tesmo {

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

inline constexpr int baseDpi = 96;

// A length of the 96-DPI layout at another DPI, rounded to the nearest pixel.
int scaledLength(int length, int dpi);
PixelRect scaledRect(const PixelRect& rect, int dpi);

// The preview box in client pixels of the main window at 96 DPI.
inline constexpr PixelRect previewBox{415, 15, 655, 255};

struct PreviewGeometry {
    int moduleSize = 1;  // whole pixels per module
    int x0 = 0, y0 = 0;  // top-left of the symbol's 2-module margin
};

// Fits a side-S symbol with a 2-module margin into the inner 220/240 of the box, centred.
PreviewGeometry previewGeometry(int side, const PixelRect& box = previewBox);
PixelRect previewModuleRect(const PreviewGeometry& geometry, int row, int column);

// What the layout must make room for, in pixels at the layout's DPI.
struct LayoutNeeds {
    int captionText = 0;      // width of the caption's text
    int languageMinimum = 0;  // narrowest list that still shows its longest item
    int actionText = 0;       // width of the action button's text; 0 while it is hidden
};

struct MainLayout {
    int windowWidth = 0, windowHeight = 0;  // outer size
    int fontHeight = 0;                     // cell height of the interface font
    PixelRect caption, language, edit, scan, copyText, copyImage, savePng, status, action, preview;
    bool actionShown = false;
};

// The 96-DPI layout scaled to dpi. The caption grows past its width when its text needs it, the
// list giving way on its left; while the action button shows, the status line ends before it.
// The status line's height is for one line; the window grows it when its text wraps.
MainLayout mainLayout(int dpi, const LayoutNeeds& needs);

enum class ExportKind { CopyImage, SavePng };

// Pixels per module: large symbols get half the size so the image stays manageable.
int exportPixelsPerModule(ExportKind kind, int side);
// Side of the export image: the symbol plus a 4-module quiet zone on every side.
int exportImageSide(int pixelsPerModule, int side);
PixelRect exportModuleRect(int pixelsPerModule, int row, int column);

}  // namespace tesmo

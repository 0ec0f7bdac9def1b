/*
 * Works out, in integer arithmetic alone, the pixel rectangles of the window's controls, of the
 * preview's modules and of the exported image's modules. A PreviewGeometry from previewGeometry is
 * what previewModuleRect needs to place a module. For an export, one result of
 * exportPixelsPerModule must go to both exportImageSide and exportModuleRect, or the modules will
 * not fit the image.
 */
#include "app/symbol_geometry.h"

#include <algorithm>

namespace tesmo {

int scaledLength(int length, int dpi) {
    // Widened before multiplying, so the product cannot overflow an int. Half is added to the
    // magnitude because division truncates towards zero: at 120 DPI, 15 gives 19 and -15 gives
    // -19.
    const long long product = static_cast<long long>(length) * dpi;
    const long long half = baseDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / baseDpi : -((-product + half) / baseDpi));
}

PixelRect scaledRect(const PixelRect& rect, int dpi) {
    return {scaledLength(rect.left, dpi), scaledLength(rect.top, dpi), scaledLength(rect.right, dpi),
            scaledLength(rect.bottom, dpi)};
}

PreviewGeometry previewGeometry(int side, const PixelRect& box) {
    const int n = side + 4;
    const int width = box.width();
    // 220 of 240 pixels at 96 DPI: a white border of at least 10 around the margin.
    const int inner = width * 220 / 240;
    PreviewGeometry g;
    // Side 21 in the default box: n is 25, a module gets 220 / 25 = 8 pixels, off is (240 - 200) /
    // 2 = 20, and the margin starts at 435, 35. The height is not read, so the box has to be
    // square.
    g.moduleSize = n > 0 ? inner / n : 1;
    if (g.moduleSize < 1) g.moduleSize = 1;
    const int off = (width - g.moduleSize * n) / 2;
    g.x0 = box.left + off;
    g.y0 = box.top + off;
    return g;
}

PixelRect previewModuleRect(const PreviewGeometry& g, int row, int column) {
    const int m = g.moduleSize;
    return {g.x0 + m * (column + 2), g.y0 + m * (row + 2), g.x0 + m * (column + 3), g.y0 + m * (row + 3)};
}

MainLayout mainLayout(int dpi, const LayoutNeeds& needs) {
    const auto s = [dpi](PixelRect r) { return scaledRect(r, dpi); };
    const auto px = [dpi](int v) { return scaledLength(v, dpi); };
    MainLayout l;
    l.windowWidth = px(685);
    l.windowHeight = px(340);
    l.fontHeight = px(18);
    l.caption = s({15, 16, 265, 38});
    l.language = s({275, 13, 395, 153});  // the height is that of the dropped-down list
    l.edit = s({15, 45, 395, 170});
    l.scan = s({15, 180, 255, 212});
    l.copyText = s({263, 180, 395, 212});
    l.copyImage = s({15, 220, 200, 252});
    l.savePng = s({210, 220, 395, 252});
    l.status = s({15, 265, 650, 287});
    l.preview = s(previewBox);

    const int gap = px(10);
    if (needs.captionText > l.caption.width()) {
        l.caption.right = l.caption.left + needs.captionText;
        // The list keeps its right edge in line with the box and shrinks, but never below its need.
        const int languageLeft = std::min(l.caption.right + gap, l.language.right - needs.languageMinimum);
        // At 96 DPI with a list minimum of 60, a caption text of 300 moves the list's left edge to
        // 325. A text of 350 moves it only to 335, and the next line cuts the caption back to 325.
        l.language.left = std::max(l.language.left, languageLeft);
        l.caption.right = std::min(l.caption.right, l.language.left - gap);
    }

    l.actionShown = needs.actionText > 0;
    if (l.actionShown) {
        const int width = std::max(px(110), needs.actionText + px(24));
        // Anchored to the preview's right edge, so a longer text grows to the left and shortens
        // the status line.
        l.action = {l.preview.right - width, px(261), l.preview.right, px(291)};
        l.status.right = l.action.left - gap;
    }
    return l;
}

int exportPixelsPerModule(ExportKind kind, int side) {
    // Side 77 copies as 10 * 85 = 850 pixels, side 81 as 5 * 89 = 445.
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

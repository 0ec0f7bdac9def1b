#include "app/preview.h"

#include "app/app_state.h"
#include "app/symbol_geometry.h"

namespace tesmo {

void drawPreview(HDC dc) {
    // The box scales with the window's DPI; the modules stay whole pixels.
    const PixelRect scaled = scaledRect(previewBox, currentDpi);
    const RECT box{scaled.left, scaled.top, scaled.right, scaled.bottom};
    // Refilled white on every paint, so no module of an earlier symbol survives.
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));

    const int side = currentSymbol.side;
    if (!symbolValid || side <= 0) return;
    const PreviewGeometry geometry = previewGeometry(side, scaled);
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            if (!currentSymbol.modules[static_cast<std::size_t>(r * side + c)]) continue;
            const PixelRect p = previewModuleRect(geometry, r, c);
            const RECT module{p.left, p.top, p.right, p.bottom};
            FillRect(dc, &module, black);
        }
}

}  // namespace tesmo

#include "qr/decode/binarize.h"
#include "qr/decode/decode.h"
#include "qr/decode/fallback_search.h"
#include "qr/decode/finder_search.h"
#include "qr/decode/work_budget.h"

namespace qr {

GrayImage grayFromBgrx(const std::uint8_t* pixels, int width, int height) {
    GrayImage gray;
    if (!pixels || width <= 0 || height <= 0) return gray;
    gray.width = width;
    gray.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    gray.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = pixels + 4 * i;
        gray.pixels[i] = static_cast<std::uint8_t>((77u * p[2] + 150u * p[1] + 29u * p[0]) >> 8);
    }
    return gray;
}

bool decodeGray(const GrayImage& gray, std::string& text) {
    if (gray.width < 21 || gray.height < 21) return false;
    if (gray.pixels.size() / static_cast<std::size_t>(gray.width) < static_cast<std::size_t>(gray.height)) return false;
    // One budget for the three thresholds: content that would keep the triple search busy for
    // seconds (a page of unreadable codes, a grid of finder-like squares) ends it with no result.
    WorkBudget budget;
    for (int percent : {88, 94, 80}) {
        if (locateSymbol(binarize(gray, percent), text, &budget)) return true;
        if (budget.spent()) break;
    }
    // Only when the standard search found nothing: inverted, blurred, tiny, skewed symbols.
    return searchHarder(gray, text);
}

}  // namespace qr

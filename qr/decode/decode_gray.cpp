#include "qr/decode/decode.h"
#include "qr/decode/plan/decode_plan.h"
#include "qr/decode/plan/multi_search.h"
#include "qr/decode/work_budget.h"

#include <utility>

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

namespace {

// One budget for the whole call, sized by the image: content that would keep a search busy for
// seconds (a page of unreadable codes, a grid of finder-like squares, a fine texture) ends it
// with no result.
bool findSymbol(const GrayImage& gray, DecodeResult& found, int threads = 1) {
    WorkBudget budget = WorkBudget::forImage(gray.width, gray.height);
    return searchPlan(gray, found, budget, threads);
}

}  // namespace

bool decodeSymbol(const GrayImage& gray, DecodeResult& result, const TextOptions& options, const SearchOptions& search) {
    DecodeResult found;
    if (!findSymbol(gray, found, search.threads)) return false;
    convertText(found, options);
    result = std::move(found);
    return true;
}

std::vector<DecodeResult> decodeAllSymbols(const GrayImage& gray, const TextOptions& options, const SearchOptions& search) {
    WorkBudget budget = WorkBudget::forImage(gray.width, gray.height);
    std::vector<DecodeResult> results = findAllSymbols(gray, budget, search.threads);
    for (DecodeResult& result : results) convertText(result, options);
    sortInReadingOrder(results);
    return results;
}

bool decodeGray(const GrayImage& gray, std::string& text) {
    DecodeResult result;
    if (!findSymbol(gray, result) || result.bytes.empty()) return false;
    text = std::move(result.bytes);
    return true;
}

}  // namespace qr

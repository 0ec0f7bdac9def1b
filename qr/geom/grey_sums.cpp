#include "qr/geom/grey_sums.h"

namespace qr {

GreySums buildGreySums(const GrayImage& gray) {
    GreySums table;
    table.width = gray.width;
    table.height = gray.height;
    const std::size_t stride = static_cast<std::size_t>(gray.width) + 1;
    table.sums.assign(stride * (static_cast<std::size_t>(gray.height) + 1), 0);
    for (int y = 0; y < gray.height; ++y) {
        const std::uint8_t* row = gray.row(y);
        const std::uint32_t* above = table.sums.data() + static_cast<std::size_t>(y) * stride;
        std::uint32_t* out = table.sums.data() + static_cast<std::size_t>(y + 1) * stride;
        std::uint32_t rowSum = 0;
        for (int x = 0; x < gray.width; ++x) {
            rowSum += row[x];
            out[x + 1] = above[x + 1] + rowSum;
        }
    }
    return table;
}

}  // namespace qr

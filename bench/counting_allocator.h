#pragma once
// The bytes that the global operator new of a benchmark binary holds, for memory per pixel.
// Only binaries that compile counting_allocator.cpp count; C allocations (zbar's) are not seen.
#include <cstddef>

namespace bench {

std::size_t liveBytes();
// Starts a new peak at the bytes live now and returns them.
std::size_t resetPeak();
// The most bytes live at once since the last resetPeak.
std::size_t peakBytes();

}  // namespace bench

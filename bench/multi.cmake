# decodeAllSymbols against zxing-cpp's ReadBarcodes on the same grey images: 3.1.1 when
# TESMO_ZXING3_BUILD names its build (zxing.cmake; built as ../shared/peers/README.md says, never
# linked into tesmo itself), Debian's 1.4 otherwise.
include(${CMAKE_CURRENT_LIST_DIR}/zxing.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/support.cmake)
add_executable(multi_bench ${CMAKE_CURRENT_LIST_DIR}/multi_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/counting_allocator.cpp)
target_link_libraries(multi_bench PRIVATE qr_decode tesmo_bench_scenes benchmark::benchmark tesmo_zxing)

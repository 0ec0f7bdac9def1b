# decodeGray against zxing-cpp (QR only) and zbar (Y800) on the same grey images.
pkg_check_modules(DECODE_BENCH_ZBAR REQUIRED IMPORTED_TARGET zbar)
include(${CMAKE_CURRENT_LIST_DIR}/zxing.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/support.cmake)
add_executable(decode_bench ${CMAKE_CURRENT_LIST_DIR}/decode_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/counting_allocator.cpp)
target_link_libraries(decode_bench PRIVATE qr_decode tesmo_bench_scenes benchmark::benchmark PkgConfig::DECODE_BENCH_ZBAR tesmo_zxing)

# decodeGray against zxing-cpp (QR only) and zbar (Y800) on the same grey images.
pkg_check_modules(DECODE_BENCH_ZBAR REQUIRED IMPORTED_TARGET zbar)
include(${CMAKE_CURRENT_LIST_DIR}/zxing.cmake)
add_executable(decode_bench ${CMAKE_CURRENT_LIST_DIR}/decode_bench.cpp)
target_link_libraries(decode_bench PRIVATE qr_decode qr_encode benchmark::benchmark PkgConfig::DECODE_BENCH_ZBAR tesmo_zxing)

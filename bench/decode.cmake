# decodeGray against zxing-cpp (QR only) and zbar (Y800) on the same grey images.
pkg_check_modules(DECODE_BENCH_ZBAR REQUIRED IMPORTED_TARGET zbar)
# Another fragment may have found it already.
if(NOT TARGET ZXing::ZXing)
  find_package(ZXing REQUIRED)
endif()
add_executable(decode_bench ${CMAKE_CURRENT_LIST_DIR}/decode_bench.cpp)
target_link_libraries(decode_bench PRIVATE qr_decode benchmark::benchmark PkgConfig::DECODE_BENCH_ZBAR ZXing::ZXing)

pkg_check_modules(LIBQRENCODE REQUIRED IMPORTED_TARGET libqrencode)
add_executable(encode_bench ${CMAKE_CURRENT_LIST_DIR}/encode_bench.cpp)
target_link_libraries(encode_bench PRIVATE qr_encode benchmark::benchmark PkgConfig::LIBQRENCODE)

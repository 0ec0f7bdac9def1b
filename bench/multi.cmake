# decodeAllSymbols on a 4K screen with ten codes, against zxing-cpp 3.1.1's ReadBarcodes when its
# source and build folders are given (built as ../shared/peers/README.md says; never linked
# into tesmo itself).
set(TESMO_ZXING3_SOURCE "" CACHE PATH "zxing-cpp 3.1.1 source folder, for multi_bench")
set(TESMO_ZXING3_BUILD "" CACHE PATH "zxing-cpp 3.1.1 build folder holding core/libZXing.a")
include(${PROJECT_SOURCE_DIR}/tests/support/screens.cmake)
add_executable(multi_bench ${CMAKE_CURRENT_LIST_DIR}/multi_bench.cpp)
target_link_libraries(multi_bench PRIVATE tesmo_screens benchmark::benchmark)
if(TESMO_ZXING3_SOURCE AND TESMO_ZXING3_BUILD)
  target_include_directories(multi_bench SYSTEM PRIVATE ${TESMO_ZXING3_SOURCE}/core/src ${TESMO_ZXING3_BUILD}/core)
  target_link_libraries(multi_bench PRIVATE ${TESMO_ZXING3_BUILD}/core/libZXing.a)
  target_compile_definitions(multi_bench PRIVATE TESMO_HAVE_ZXING3=1)
endif()

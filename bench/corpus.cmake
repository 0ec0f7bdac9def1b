# The reading corpus runner: tesmo, zbar and zxing-cpp on the same grey images.
# tools/corpus/run.sh generates the corpus and runs it.
pkg_check_modules(CORPUS_ZBAR REQUIRED IMPORTED_TARGET zbar)
find_package(ZXing REQUIRED)
include(${PROJECT_SOURCE_DIR}/tools/corpus/corpus.cmake)
add_executable(corpus_runner ${CMAKE_CURRENT_LIST_DIR}/corpus_runner.cpp)
target_link_libraries(corpus_runner PRIVATE PkgConfig::CORPUS_ZBAR ZXing::ZXing)
if(TARGET qr_decode)
  target_link_libraries(corpus_runner PRIVATE qr_decode)
  target_compile_definitions(corpus_runner PRIVATE TESMO_HAVE_DECODER=1)
endif()
# DEV: until the harder search is part of qr_decode.
target_sources(corpus_runner PRIVATE ${PROJECT_SOURCE_DIR}/qr/decode/fallback_search.cpp ${PROJECT_SOURCE_DIR}/qr/decode/tolerant_finders.cpp ${PROJECT_SOURCE_DIR}/qr/decode/perspective_grid.cpp ${PROJECT_SOURCE_DIR}/qr/decode/format_second_copy.cpp)
target_compile_definitions(corpus_runner PRIVATE TESMO_DEV_HARDER=1)

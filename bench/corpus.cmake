# The reading corpus runner: tesmo, zbar and zxing-cpp (1.4, or 3.1.1: zxing.cmake) on the same grey images.
# tools/corpus/run.sh generates the corpus and runs it.
pkg_check_modules(CORPUS_ZBAR REQUIRED IMPORTED_TARGET zbar)
include(${CMAKE_CURRENT_LIST_DIR}/zxing.cmake)
include(${PROJECT_SOURCE_DIR}/tools/corpus/corpus.cmake)
add_executable(corpus_runner ${CMAKE_CURRENT_LIST_DIR}/corpus_runner.cpp)
target_link_libraries(corpus_runner PRIVATE PkgConfig::CORPUS_ZBAR tesmo_zxing)
# zxing-cpp's public sample photographs, read in place (never copied into the project).
set(TESMO_SAMPLES_DIR "${PROJECT_SOURCE_DIR}/../shared/peers/zxing-cpp-samples" CACHE PATH
    "folder holding qrcode-1 ... qrcode-7, for the corpus runner's sample categories")
if(TARGET qr_decode)
  target_link_libraries(corpus_runner PRIVATE qr_decode tesmo_charset tesmo_cli_core)
  target_compile_definitions(corpus_runner PRIVATE TESMO_HAVE_DECODER=1 TESMO_SAMPLES_DEFAULT="${TESMO_SAMPLES_DIR}")
endif()

# What the decode and every-code benchmarks share: their scenes (drawn here, or photos of the
# generated corpus folder) and the closing table with ratios.
if(NOT TARGET tesmo_bench_scenes AND TARGET tesmo_cli_core)
  include(${PROJECT_SOURCE_DIR}/tests/support/screens.cmake)
  add_library(tesmo_bench_scenes STATIC ${CMAKE_CURRENT_LIST_DIR}/bench_scenes.cpp)
  target_link_libraries(tesmo_bench_scenes PUBLIC tesmo_screens tesmo_cli_core benchmark::benchmark)
  target_include_directories(tesmo_bench_scenes PUBLIC ${PROJECT_SOURCE_DIR})
  # tools/corpus/run.sh generates the corpus into the build folder's corpus/.
  target_compile_definitions(tesmo_bench_scenes PRIVATE TESMO_BENCH_CORPUS="${CMAKE_BINARY_DIR}/corpus")
endif()

include(${PROJECT_SOURCE_DIR}/tests/support/screens.cmake)
add_executable(worst_case_bench ${CMAKE_CURRENT_LIST_DIR}/worst_case_bench.cpp)
target_link_libraries(worst_case_bench PRIVATE tesmo_screens benchmark::benchmark)

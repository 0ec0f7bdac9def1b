include(${PROJECT_SOURCE_DIR}/tests/support/screens.cmake)
add_executable(worst_case_bench ${CMAKE_CURRENT_LIST_DIR}/worst_case_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/counting_allocator.cpp)
target_link_libraries(worst_case_bench PRIVATE tesmo_screens benchmark::benchmark)
target_include_directories(worst_case_bench PRIVATE ${PROJECT_SOURCE_DIR})

# Faults found by fuzzing and the worst-case benchmark, each kept as an ordinary test.
add_executable(decode_regression_test ${CMAKE_CURRENT_LIST_DIR}/regression_test.cpp)
target_link_libraries(decode_regression_test PRIVATE tesmo_screens GTest::gtest_main)
gtest_discover_tests(decode_regression_test DISCOVERY_MODE PRE_TEST)

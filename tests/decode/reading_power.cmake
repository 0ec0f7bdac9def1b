# Images that only the harder search reads: a few of the reading corpus, generated at build
# time by the corpus generator (Python, ImageMagick and qrencode, no committed images).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
find_program(QRENCODE_COMMAND qrencode REQUIRED)
# qrencode symbols only (odd indices), so the Windows build can use the same images.
# A blur of half a module; one of 0.6 module, whose finders show only sharpened. Photographs: tilted, steep versions 1 and 2, a highlight over the
# alignment pattern, curved, versions 9 and 40 at 2 to 3 pixels a module; uneven light and a
# steeper view whose finders show only in the standard window, and one whose far finders are
# sheared past the directions towards the others; a screen photographed whose grid
# reads only through its alignment pattern; a close-up whose border cuts a finder. The last
# stays a perspective sample (see the test).
set(reading_selection "blur:7,blur:17,tiny:1,contrast:5,inverted:1,inverted:9,angle:25,noise:5,tilt:23,tilt:17,steep:1,steep:7,glarealign:7,glarealign:19,curved:13,photohigh:1,photohigh:29,lighting:15,steeper:77,steeper:13,lcd:43,closeup:25,perspect:13,perspect:1")
set(reading_samples ${CMAKE_CURRENT_BINARY_DIR}/reading_samples)
add_custom_command(
  OUTPUT ${reading_samples}/manifest.tsv
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/corpus/generate.py
          --out ${reading_samples} --select ${reading_selection} --jobs 2
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/corpus/generate.py
  COMMENT "Generating reading-power sample images"
  VERBATIM)
add_custom_target(reading_power_samples ALL DEPENDS ${reading_samples}/manifest.tsv)

add_executable(reading_power_test ${CMAKE_CURRENT_LIST_DIR}/reading_power_test.cpp)
add_dependencies(reading_power_test reading_power_samples)
target_link_libraries(reading_power_test PRIVATE qr_decode qr_encode GTest::gtest_main)
target_compile_definitions(reading_power_test PRIVATE READING_SAMPLES="${reading_samples}"
                           READING_SELECTION="${reading_selection}")
gtest_discover_tests(reading_power_test DISCOVERY_MODE PRE_TEST)

# Screen-like test images, used by the decoder's tests and by the benchmarks (built without tests).
if(NOT TARGET tesmo_screens)
  add_library(tesmo_screens STATIC ${CMAKE_CURRENT_LIST_DIR}/screens.cpp)
  target_include_directories(tesmo_screens PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tesmo_screens PUBLIC qr_encode qr_decode)
endif()

# The zxing-cpp that the corpus runner and the decode benchmark compare with, as the target
# tesmo_zxing: Debian's 1.4, or 3.1.1 when TESMO_ZXING3_BUILD names a build folder of it (built
# as ../shared/peers/README.md says; its source folder from TESMO_ZXING3_SOURCE, or else the
# one that build was made from). Both define namespace ZXing, so a binary links only one; with
# 3.1.1 the column is called zxing3 and TESMO_ZXING3 is defined.
if(NOT TARGET tesmo_zxing)
  set(TESMO_ZXING3_SOURCE "" CACHE PATH "zxing-cpp 3.1.1 source folder")
  set(TESMO_ZXING3_BUILD "" CACHE PATH "zxing-cpp 3.1.1 build folder holding core/libZXing.a")
  add_library(tesmo_zxing INTERFACE)
  if(TESMO_ZXING3_BUILD)
    set(zxing3_source "${TESMO_ZXING3_SOURCE}")
    if(NOT zxing3_source)
      load_cache("${TESMO_ZXING3_BUILD}" READ_WITH_PREFIX zxing3_ CMAKE_HOME_DIRECTORY)
      set(zxing3_source "${zxing3_CMAKE_HOME_DIRECTORY}")
    endif()
    set(zxing3_library "${TESMO_ZXING3_BUILD}/core/${CMAKE_STATIC_LIBRARY_PREFIX}ZXing${CMAKE_STATIC_LIBRARY_SUFFIX}")
    if(NOT EXISTS "${zxing3_library}" OR NOT EXISTS "${zxing3_source}/core/src/ReadBarcode.h"
       OR NOT EXISTS "${TESMO_ZXING3_BUILD}/core/Version.h")
      message(FATAL_ERROR "TESMO_ZXING3_BUILD=${TESMO_ZXING3_BUILD}: no static zxing-cpp 3 build there "
                          "(${zxing3_library}, ${zxing3_source}/core/src/ReadBarcode.h, core/Version.h)")
    endif()
    find_package(Threads REQUIRED)
    target_include_directories(tesmo_zxing SYSTEM INTERFACE "${zxing3_source}/core/src" "${TESMO_ZXING3_BUILD}/core")
    target_link_libraries(tesmo_zxing INTERFACE "${zxing3_library}" Threads::Threads)
    target_compile_definitions(tesmo_zxing INTERFACE TESMO_ZXING3=1)
    message(STATUS "zxing3 column: zxing-cpp from ${zxing3_source}, built in ${TESMO_ZXING3_BUILD}")
  else()
    if(NOT TARGET ZXing::ZXing)
      find_package(ZXing REQUIRED)
    endif()
    target_link_libraries(tesmo_zxing INTERFACE ZXing::ZXing)
  endif()
endif()

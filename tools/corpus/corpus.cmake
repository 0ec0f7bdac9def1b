# The corpus generator's helper: renders our own encoder's symbols as PGM.
if(NOT TARGET corpus_symbol)
  add_executable(corpus_symbol ${CMAKE_CURRENT_LIST_DIR}/encode_symbol.cpp)
  target_link_libraries(corpus_symbol PRIVATE qr_encode)
endif()

# The media page's two private drag formats.
if(TARGET control_media_drag)
  ixor_fuzz(fuzz_media_drag
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/media_drag.cpp
    LIBS control_media_drag
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/mediadrag_corpus)
endif()

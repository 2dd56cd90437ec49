# AVI files read by the AVI parser.
if(TARGET medialib_file)
  ixor_fuzz(fuzz_avi_parser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/avi_parser.cpp
    LIBS medialib_file medialib_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/avi_corpus)
endif()

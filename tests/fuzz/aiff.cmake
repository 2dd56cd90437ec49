# AIFF files read by the AIFF parser.
if(TARGET medialib_file)
  ixor_fuzz(fuzz_aiff_parser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/aiff_parser.cpp
    LIBS medialib_file medialib_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/aiff_corpus)
endif()
